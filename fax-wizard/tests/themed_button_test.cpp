// The owner-drawn buttons, drawn with the visual-styles stand-in and without
// it, as the layer draws a window for its picture.
#include "ThemedButton.h"
#include "Wizard.h"

#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/dialogs.h>
#include <win/loader.h>

#include <gtest/gtest.h>

namespace fennix::test {
namespace {

namespace ui = platform::ui;

// The button's child ID, by which SubclassDlgItem finds it in the host.
constexpr int kButtonId = 100;
// The ground colour SquareOnMagenta paints around its square; no drawn pixel may keep it.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A top-level window of the framework holding one button, optionally with
// the visual styles loaded.
class ButtonHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The class is registered once per process, because a second RegisterClassW with the same name
    // would fail; each SetUp checks the stored atom.
    static const ATOM registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = DefWindowProcW;
      windowClass.lpszClassName = L"FennixButtonHost";
      return RegisterClassW(&windowClass);
    }();
    ASSERT_NE(registered, 0);
    ASSERT_TRUE(host.CreateEx(0, L"FennixButtonHost", L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 320, 200),
                              nullptr, 0));
  }
  void TearDown() override {
    host.DestroyWindow();
    // Unloading the styles here makes every test start classic unless it calls UseTheme(true).
    UseTheme(false);
  }
  static void UseTheme(bool themed) {
    // A library loaded earlier is freed first, so repeated calls hold at most one reference.
    // Whether g_hUxTheme is set decides, as ClassicWithoutTheVisualStylesThemedWithThem shows,
    // whether buttons draw classic or themed.
    if (g_hUxTheme) FreeLibrary(g_hUxTheme);
    g_hUxTheme = themed ? LoadLibraryW(L"UxTheme.dll") : nullptr;
    if (themed) {
      ASSERT_NE(g_hUxTheme, nullptr);
    }
  }
  template <typename Button>
  HWND Make(Button& button, const wchar_t* caption, DWORD style = BS_PUSHBUTTON) {
    HWND hwnd =
        CreateWindowExW(0, L"Button", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 20, 20, 140, 40,
                        host.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), nullptr, nullptr);
    // The button is made as a plain push button and subclassed afterwards, so the tests see what
    // CButtonVE changes, such as the type becoming owner-drawn.
    EXPECT_TRUE(button.SubclassDlgItem(kButtonId, &host));
    return hwnd;
  }
  // The button's pixels as the layer draws them.
  struct Picture {
    HDC dc;
    // Owns the memory DC returned by ui::render and deletes it when the picture leaves scope.
    ~Picture() { DeleteDC(dc); }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  };
  static Picture Draw(HWND button) { return {ui::render(button)}; }

  CWnd host;
};

TEST_F(ButtonHost, DialogCodesFollowTheDefaultAndEnabledStates) {
  CButtonVE button;
  HWND hwnd = Make(button, L"Go");
  // Only the low four style bits hold the button type, and subclassing set it to BS_OWNERDRAW.
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & 0x0F, BS_OWNERDRAW);
  // 0x2020 is DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON. After BM_SETSTYLE to BS_DEFPUSHBUTTON it becomes
  // DLGC_DEFPUSHBUTTON (0x2010) while the stored type stays owner-drawn, and a disabled button
  // answers DLGC_BUTTON alone.
  EXPECT_EQ(SendMessageW(hwnd, WM_GETDLGCODE, 0, 0), 0x2020);
  SendMessageW(hwnd, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(SendMessageW(hwnd, WM_GETDLGCODE, 0, 0), 0x2010);
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & 0x0F, BS_OWNERDRAW);
  EnableWindow(hwnd, FALSE);
  EXPECT_EQ(SendMessageW(hwnd, WM_GETDLGCODE, 0, 0), 0x2000);
}

TEST_F(ButtonHost, APushLikeButtonTogglesAndAPlainOneReturnsToUnchecked) {
  CButtonVE pushLike;
  HWND hwnd = Make(pushLike, L"Toggle", BS_PUSHLIKE);
  const POINT centre{70, 20};
  // A push-like button flips its check on each press and release: 1, then 0, then 1.
  for (int expected : {1, 0, 1}) {
    EXPECT_TRUE(ui::mouse(hwnd, ui::Mouse::Press, centre));
    EXPECT_TRUE(ui::mouse(hwnd, ui::Mouse::Release, centre));
    EXPECT_EQ(SendMessageW(hwnd, BM_GETCHECK, 0, 0), expected);
  }
  DestroyWindow(hwnd);
  CButtonVE plain;
  hwnd = Make(plain, L"Plain");
  // A checked plain push button is unchecked by a click.
  SendMessageW(hwnd, BM_SETCHECK, 1, 0);
  EXPECT_EQ(SendMessageW(hwnd, BM_GETCHECK, 0, 0), 1);
  EXPECT_TRUE(ui::mouse(hwnd, ui::Mouse::Press, centre));
  EXPECT_TRUE(ui::mouse(hwnd, ui::Mouse::Release, centre));
  EXPECT_EQ(SendMessageW(hwnd, BM_GETCHECK, 0, 0), 0);
}

TEST_F(ButtonHost, CaptionsAreMeasuredWithoutTheirMarks) {
  CButtonVE button;
  Make(button, L"x");
  CClientDC dc(&button);
  // The & marking an access key is not measured, and && counts as a single &.
  EXPECT_EQ(button.MeasureText(dc, L"&Add", DT_SINGLELINE), dc.GetTextExtent(CString(L"Add")));
  EXPECT_EQ(button.MeasureText(dc, L"A&&B", DT_SINGLELINE), dc.GetTextExtent(CString(L"A&B")));
}

TEST_F(ButtonHost, ClassicWithoutTheVisualStylesThemedWithThem) {
  CButtonVE classic;
  HWND hwnd = Make(classic, L"");
  {
    const Picture picture = Draw(hwnd);
    EXPECT_EQ(picture.At(70, 20), GetSysColor(COLOR_BTNFACE));
  }
  // -1 is the state of a button drawn without the visual styles.
  EXPECT_EQ(classic.m_nThemeState, -1);
  EnableWindow(hwnd, FALSE);
  Draw(hwnd);
  // Disabling a classic button starts no fade.
  EXPECT_EQ(classic.m_nFadeSteps, 0);  // no fade without styles
  DestroyWindow(hwnd);

  UseTheme(true);
  CButtonVE themed;
  hwnd = Make(themed, L"");
  {
    const Picture picture = Draw(hwnd);
    EXPECT_EQ(themed.m_nThemeState, CButtonVE::kNormal);
    // With the styles, the corner pixel shows the border colour and the centre the normal face.
    EXPECT_EQ(picture.At(0, 0), RGB(173, 173, 173));
    EXPECT_EQ(picture.At(70, 20), RGB(225, 225, 225));
  }
  // Disabled: the disabled face, faded in over four steps from the normal one.
  EnableWindow(hwnd, FALSE);
  Draw(hwnd);
  EXPECT_EQ(themed.m_nThemeState, CButtonVE::kDisabled);
  // Disabling from the normal state fades over four steps of 62 alpha each.
  EXPECT_EQ(themed.m_nFadeSteps, 4);
  EXPECT_EQ(themed.m_nFadeAlphaStep, 62);
  // Each WM_TIMER with ID 200 spends one step; after four, none remain and the centre shows the
  // disabled face.
  for (int tick = 0; tick < 4; ++tick) SendMessageW(hwnd, WM_TIMER, 200, 0);
  EXPECT_EQ(themed.m_nFadeSteps, 0);
  EXPECT_EQ(Draw(hwnd).At(70, 20), RGB(204, 204, 204));
}

TEST_F(ButtonHost, TheCursorOverTheButtonMakesItHot) {
  UseTheme(true);
  CButtonVE button;
  HWND hwnd = Make(button, L"");
  CRect screen;
  GetWindowRect(hwnd, &screen);
  platform::setCursorPosition(screen.left + 5, screen.top + 5);
  // HotTest follows the cursor: 5 pixels inside the top-left corner is hot and draws the hot face,
  // and 5 pixels right of the button is not.
  EXPECT_TRUE(button.HotTest());
  EXPECT_EQ(Draw(hwnd).At(70, 20), RGB(229, 241, 251));
  platform::setCursorPosition(screen.right + 5, screen.top + 5);
  EXPECT_FALSE(button.HotTest());
}

TEST(FadeSteps, ByNewAndPreviousState) {
  using B = CButtonVE;
  const struct {
    int now, before, steps;
  } cases[] = {{B::kNormal, B::kHot, 20},      {B::kNormal, B::kPressed, 4}, {B::kHot, B::kPressed, 4},
               {B::kHot, B::kNormal, 2},       {B::kPressed, B::kHot, 2},    {B::kDefaulted, B::kHot, 20},
               {B::kDefaulted, B::kNormal, 2}, {B::kDisabled, B::kHot, 4}};
  // Taken as FadeSteps(now, before): 20 steps from hot into normal or defaulted, and 4 from
  // pressed into normal or hot and from hot into disabled. It is 2 from normal into hot or
  // defaulted, and from hot into pressed.
  for (const auto& each : cases) EXPECT_EQ(B::FadeSteps(each.now, each.before), each.steps);
}

TEST(SoftShadow, AOnePixelPictureDarkensMostBelowItself) {
  // A 1 x 1 picture gives 25 factors, a 5 x 5 grid indexed as row * 5 + column. A picture with no
  // set pixels leaves every factor at 255: nothing darkened.
  const std::vector<uint8_t> factors = ShadowFactors({true}, 1, 1);
  ASSERT_EQ(factors.size(), 25u);
  EXPECT_EQ(factors[2 * 5 + 2], 242);  // the pixel right of and below the picture
  EXPECT_EQ(factors[0], 253);          // two pixels off, the kernel's corner
  const std::vector<uint8_t> none = ShadowFactors({false, false, false, false}, 2, 2);
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint8_t t) { return t == 255; }));
}

// A 16 x 16 bitmap: a magenta ground with a dark square in the middle.
HBITMAP SquareOnMagenta(HDC reference) {
  // Made compatible with the button's DC, so the bitmap has the format the button draws with.
  HBITMAP bitmap = CreateCompatibleBitmap(reference, 16, 16);
  HDC dc = CreateCompatibleDC(reference);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) SetPixel(dc, x, y, x >= 4 && x < 12 && y >= 4 && y < 12 ? RGB(0, 64, 0) : kMagenta);
  }
  // The old bitmap goes back before the DC is deleted, so the square is selected into no DC when
  // SetPicture receives it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

TEST_F(ButtonHost, APictureShowsNoTransparentPixelsAndCastsAShadow) {
  CButtonVE_Image button;
  HWND hwnd = Make(button, L"Add");
  HDC screen = GetDC(hwnd);
  HBITMAP square = SquareOnMagenta(screen);
  ReleaseDC(hwnd, screen);
  button.SetPicture(square, CButtonVE_Image::kImageRight, TRUE);
  const Picture picture = Draw(hwnd);
  int dark = 0, shadowed = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 140; ++x) {
      const COLORREF c = picture.At(x, y);
      // Every pixel of the 140 x 40 button is checked, and none may keep the magenta ground.
      EXPECT_NE(c, kMagenta) << x << "," << y;
      dark += c == RGB(0, 64, 0);
      const COLORREF face = GetSysColor(COLOR_BTNFACE);
      shadowed += c != face && GetRValue(c) < GetRValue(face) && GetRValue(c) > 0 && GetGValue(c) != 64;
    }
  }
  // All 64 pixels of the 8 x 8 square appear unchanged, and at least one pixel is darker than the
  // face without belonging to the square: the shadow.
  EXPECT_EQ(dark, 64);
  EXPECT_GT(shadowed, 0);
  DeleteObject(square);
}

}  // namespace
}  // namespace fennix::test
