/*
 * Tests the resource layer from both sides. The static ModuleResources object below registers the
 * program's table under the null module: strings, dialogs, dialog-init data, bitmaps, icons,
 * cursors, a manifest and a bitmap drawn on demand. The tests then read that table back through
 * the Windows-style loaders and through the platform's dialog parser and builder. Several tests
 * also check the stored byte layouts, such as string blocks, group directories and cursor hot
 * spots, not only the decoded results. BmpFile writes .bmp files to a per-process temporary
 * folder, and the last test checks that a library's table comes and goes with LoadLibraryW and
 * FreeLibrary.
 */
#include <platform/dialog_builder.h>
#include <platform/draw.h>
#include <platform/files.h>
#include <platform/loader.h>
#include <platform/resources.h>
#include <win/gdi.h>
#include <win/loader.h>
#include <win/resources.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using platform::res::DialogInit;
using platform::res::DialogItem;
using platform::res::DialogTemplate;
using platform::res::ResourceTable;

constexpr WORD kDutch = MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT);        // 1043
constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);  // 1033
// The combo box add-string message number, which each dialog-init entry below carries as the
// message to send to control 131.
constexpr WORD kCbAddString = 0x143;

// A palette of four colours and an 8-bit picture: red left half, blue right,
// a white top row.
const std::vector<RGBQUAD> kPalette = {{0, 0, 255, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}};
// Palette index of each pixel: the top row is 2 (white), the left half 0 and the right half 1.
// RGBQUAD lists blue first, so index 0 is red and index 1 is blue. For width 40: (5,20) gives 0,
// red; (35,39) gives 1, blue; (0,0) gives 2, white. Bitmaps.LoadedWithSizeDepthAndPixels reads
// exactly these three.
DWORD picture(int x, int y, int width) { return y == 0 ? 2 : x < width / 2 ? 0 : 1; }

// Shared by the program's table (dialog 611) and the round-trip test. Its sizes are in dialog
// units, and UnitsConvertWithTheTemplateFont turns them into pixels.
DialogTemplate debuggingPage() {
  DialogTemplate d;
  d.style = 0x40000000 | 0x08000000 | 0x00C00000;  // child, disabled, caption
  d.cx = 435;
  d.cy = 291;
  d.caption = L"Debugging";
  d.faceName = L"MS Sans Serif";
  // Each item gives class, id, text, x, y, cx, cy and style, then two zero fields, in the same
  // order DialogItem is built with in the builder test.
  d.items = {
      {L"Button", 1530, L"&TextOut(...)", 10, 10, 100, 10, 0x50010003, 0, 0},
      {L"ComboBox", 1525, L"", 10, 30, 80, 60, 0x50210003, 0, 0},
      {L"msctls_updown32", 116, L"", 95, 30, 10, 14, 0x50000000, 0, 0},
      {L"Static", 1559, L"#130", 120, 10, 20, 20, 0x5000000E, 0, 0},
  };
  return d;
}

// A size-by-size, 24-bit, single-colour icon image whose mask is set on the left half. A set mask
// bit leaves the destination showing. For size 16, columns 0 to 7 are transparent and columns 8 to
// 15 show the colour, which GroupGivesTheNearestSize reads at x 2 and 12.
std::vector<BYTE> smallIcon(int size, COLORREF color) {
  return platform::res::makeIconImage(
      size, size, 24, {}, [&](int, int) { return color; }, [&](int x, int) { return x < size / 2; });
}

// How often the picture drawn on demand (370) was drawn.
int drawings = 0;

// The test program's own resources, registered as a module does it: by a
// static object, under the program's module (HINSTANCE null).
ResourceTable programResources() {
  // Strings are stored in blocks of sixteen: id n sits in block n / 16 + 1 at entry n % 16. So
  // 3009 is entry 1 of block 189, and 50300 is entry 12 of block 3144.
  ResourceTable t;
  t.strings(kDutch, {{1100, L"DUT"},
                     {3009, L"A4 (210 x 297 mm)"},
                     {4031, L"5"},
                     {4032, L"Autom. ladekeuze"},
                     {50300, L"\uFF7D\uFF77\uFF6C\uFF85 \U0001F5A8"}});
  // Registered in Dutch only, so a find in US English fails with a language error while a find
  // without a language succeeds.
  t.dialog(611, kDutch, debuggingPage());
  // Init data for resource 100: two add-string entries for control 131. No dialog is registered as
  // 100, so loadDialog on that number fails.
  t.dialogInit(100, kDutch, {{131, kCbAddString, "Right, then Down"}, {131, kCbAddString, "Down, then Right"}});
  t.bitmap(350, kDutch,
           platform::res::makePackedDib(40, 40, 8, kPalette, [](int x, int y) { return picture(x, y, 40); }));
  // Named by a string rather than a number; finds compare this name without case.
  t.bitmap(L"SWIDTHU", kDutch, platform::res::makePackedDib(4, 2, 24, {}, [](int, int) { return RGB(0, 128, 0); }));
  // A neutral-language group of two images, 16 and 32 pixels wide, numbered 1 and 2. The loader
  // picks between them by the size asked for.
  t.icon(301, LANG_NEUTRAL, {{1, smallIcon(16, RGB(255, 0, 0))}, {2, smallIcon(32, RGB(0, 0, 255))}});
  const std::vector<RGBQUAD> blackWhite = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  // Cursor group 386. Image 1 is a 4-bit colour image with hot spot (12,3) whose mask covers x >
  // 20. Image 2 is a 1-bit image with hot spot (0,0) whose mask covers y > 16.
  t.cursor(386, kDutch,
           {{1, 12, 3,
             platform::res::makeIconImage(
                 32, 32, 4, kPalette, [](int, int) { return 1u; }, [](int x, int) { return x > 20; })},
            {2, 0, 0,
             platform::res::makeIconImage(
                 32, 32, 1, blackWhite, [](int, int) { return 0u; }, [](int, int y) { return y > 16; })}});
  // Four raw bytes under type RT_MANIFEST, name 2, US English; Find.ByLanguage compares them byte
  // for byte.
  t.raw(RT_MANIFEST, 2, kEnglishUs, {'<', 'a', '/', '>'});
  const std::vector<RGBQUAD> blueYellow = {{255, 0, 0, 0}, {0, 255, 255, 0}};
  // A 2 by 1 one-bit picture whose palette is blue then yellow. Its two colours load as a one-bit
  // bitmap whose index 0 reads black and index 1 white.
  t.bitmap(361, LANG_NEUTRAL, platform::res::makePackedDib(2, 1, 1, blueYellow, [](int x, int) { return DWORD(x); }));
  // Two 16 x 16 pictures on magenta, a list's strip.
  const std::vector<RGBQUAD> stripColours = {{255, 0, 255, 0}, {0, 160, 0, 0}};
  // A 32 by 16 strip of two 16-pixel images. Each image has an 8 by 8 green square in its top left
  // corner on magenta, and the image-list test masks the magenta out.
  t.bitmap(112, LANG_NEUTRAL, platform::res::makePackedDib(32, 16, 8, stripColours, [](int x, int y) {
             return (x % 16) < 8 && y < 8 ? 1u : 0u;
           }));
  // Given as a function rather than bytes. Registering does not call it; the first find does,
  // once. Each call counts in drawings.
  t.bitmap(370, LANG_NEUTRAL, [] {
    ++drawings;
    return platform::res::makePackedDib(6, 3, 24, {},
                                        [](int x, int) { return x < 3 ? RGB(0, 0, 255) : RGB(255, 0, 0); });
  });
  return t;
}

// Built during static initialisation, so the table is in place before any test runs.
platform::res::ModuleResources registered(programResources);

TEST(Modules, TheProgramIsTheNullInstance) {
  static int inProgram;
  // An address inside the program maps to the program's module. LoadStringW's own address lies in
  // another module, the one that implements it.
  EXPECT_EQ(platform::res::moduleOf(&inProgram), platform::res::programModule());
  EXPECT_NE(platform::res::moduleOf(reinterpret_cast<const void*>(&LoadStringW)), platform::res::programModule());
  void* self = dlopen(nullptr, RTLD_NOW);
  // dlopen with a null name returns the main program's handle, which must map to the same module
  // as a program address.
  EXPECT_EQ(platform::res::moduleOfHandle(self), platform::res::programModule());
  dlclose(self);
  // RTLD_NOLOAD returns null unless the library is already loaded, so this only checks that cairo
  // came in with the graphics layer.
  void* cairo = dlopen("libcairo.so.2", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(cairo, nullptr);  // loaded with the layer
  // Looking up a library handle and looking up the address of one of its symbols must give the
  // same module.
  EXPECT_EQ(platform::res::moduleOfHandle(cairo), platform::res::moduleOf(dlsym(cairo, "cairo_create")));
  dlclose(cairo);
  wchar_t buffer[8];
  EXPECT_EQ(LoadStringW(platform::res::programModule(), 1100, buffer, 8), 3);
  EXPECT_STREQ(buffer, L"DUT");
}

TEST(Strings, LoadStringCopiesTruncatesAndPoints) {
  wchar_t buffer[64];
  EXPECT_EQ(LoadStringW(nullptr, 3009, buffer, 64), 17);
  EXPECT_STREQ(buffer, L"A4 (210 x 297 mm)");
  struct Case {
    int bufferMax;
    int expected;
    const wchar_t* text;
  } cases[] = {{4, 3, L"A4 "}, {1, 0, L""}, {18, 17, L"A4 (210 x 297 mm)"}};
  for (const Case& c : cases) {
    // Filling with '#' first means a missing terminator would show up in the compared text.
    wmemset(buffer, L'#', 64);
    EXPECT_EQ(LoadStringW(nullptr, 3009, buffer, c.bufferMax), c.expected) << c.bufferMax;
    EXPECT_STREQ(buffer, c.text);
  }
  const wchar_t* inModule = nullptr;
  // A size of 0 makes LoadStringW store a pointer to the stored text in the buffer and return its
  // length. That text need not be terminated, so it is read with an explicit count.
  EXPECT_EQ(LoadStringW(nullptr, 3009, reinterpret_cast<LPWSTR>(&inModule), 0), 17);
  ASSERT_NE(inModule, nullptr);
  EXPECT_EQ(std::wstring(inModule, 17), L"A4 (210 x 297 mm)");
}

TEST(Strings, MissingStringsGiveNothing) {
  wchar_t buffer[8] = L"junk";
  // 3002 is in block 189 like 3009, so the block exists but that entry is empty. 9999 would be in
  // block 625, which does not exist. Both calls clear the buffer and return 0.
  EXPECT_EQ(LoadStringW(nullptr, 3002, buffer, 8), 0);  // same block as 3009, no text
  EXPECT_STREQ(buffer, L"");
  wcscpy(buffer, L"junk");
  EXPECT_EQ(LoadStringW(nullptr, 9999, buffer, 8), 0);  // no such block
  EXPECT_STREQ(buffer, L"");
  // A null buffer gives 0 rather than writing anything.
  EXPECT_EQ(LoadStringW(nullptr, 3009, nullptr, 8), 0);
}

TEST(Strings, TextOutsideTheBasicPlaneSurvives) {
  wchar_t buffer[16];
  // wchar_t is 32 bits here, so the printer sign is one unit in the buffer. That makes six: four
  // half-width characters, a space and the sign.
  EXPECT_EQ(LoadStringW(nullptr, 50300, buffer, 16), 6);
  EXPECT_STREQ(buffer, L"\uFF7D\uFF77\uFF6C\uFF85 \U0001F5A8");
  // Stored as UTF-16: the printer sign takes two code units.
  HRSRC block = FindResourceW(nullptr, MAKEINTRESOURCEW(50300 / 16 + 1), RT_STRING);
  ASSERT_NE(block, nullptr);
  auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, block)));
  WORD length;
  // Entries 0 to 11 of block 3144 are empty, and each is just a zero length word, so entry 12's
  // length word starts at byte 24. Its 7 counts the sign as a surrogate pair.
  std::memcpy(&length, bytes + (50300 % 16) * 2, 2);  // the strings before it are empty
  EXPECT_EQ(length, 7);
}

TEST(Strings, BlocksHoldSixteenCountedStrings) {
  HRSRC block = FindResourceW(nullptr, MAKEINTRESOURCEW(4031 / 16 + 1), RT_STRING);
  ASSERT_NE(block, nullptr);
  // 4031 is entry 15 of block 252, 4032 entry 0 of block 253.
  auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, block)));
  // Block 252 holds 15 empty length words (30 bytes), then entry 15: its length word 1 and the
  // single UTF-16 unit '5'. That makes 34 bytes, with the length at offset 30 and the character at
  // 32.
  EXPECT_EQ(SizeofResource(nullptr, block), 15 * 2 + 2 + 2u);
  WORD word;
  std::memcpy(&word, bytes + 30, 2);
  EXPECT_EQ(word, 1);
  std::memcpy(&word, bytes + 32, 2);
  EXPECT_EQ(word, u'5');
}

TEST(Find, ByLanguage) {
  EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(611), RT_DIALOG), nullptr);
  EXPECT_NE(FindResourceExW(nullptr, RT_DIALOG, MAKEINTRESOURCEW(611), kDutch), nullptr);
  SetLastError(0);
  // Clearing the last error first shows the failed find sets it. Each failure names the level that
  // missed: the language, then the name (612), then the type (99).
  EXPECT_EQ(FindResourceExW(nullptr, RT_DIALOG, MAKEINTRESOURCEW(611), kEnglishUs), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
  EXPECT_NE(FindResourceExW(nullptr, RT_MANIFEST, MAKEINTRESOURCEW(2), kEnglishUs), nullptr);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(612), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(99)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  HRSRC manifest = FindResourceW(nullptr, MAKEINTRESOURCEW(2), RT_MANIFEST);
  EXPECT_EQ(SizeofResource(nullptr, manifest), 4u);
  EXPECT_EQ(std::memcmp(LockResource(LoadResource(nullptr, manifest)), "<a/>", 4), 0);
}

TEST(Find, NamesCompareWithoutCaseAndHashNumbers) {
  EXPECT_NE(FindResourceW(nullptr, L"swidthu", RT_BITMAP), nullptr);
  // A name of the form "#digits" is read as that number, so "#350" finds bitmap 350. "#5" is the
  // numeric dialog type, so dialog 611 is found through it.
  EXPECT_NE(FindResourceW(nullptr, L"#350", RT_BITMAP), nullptr);
  EXPECT_NE(FindResourceW(nullptr, L"#611", L"#5"), nullptr);
  // Names must match whole: a prefix of "SWIDTHU" finds nothing.
  EXPECT_EQ(FindResourceW(nullptr, L"SWIDTH", RT_BITMAP), nullptr);
}

TEST(Modules, EachModuleHasItsOwnTable) {
  // The address of a private static serves as a module handle that no real module can share.
  static char fakeModule;
  HMODULE other = reinterpret_cast<HMODULE>(&fakeModule);
  wchar_t buffer[16];
  {
    ResourceTable t;
    t.strings(LANG_NEUTRAL, {{1100, L"ENU"}});
    // The registration lives only in this block. While it does, "other" has its own string 1100
    // and none of the program's resources, so dialog 611 is not found there.
    platform::res::Registration registration(other, std::move(t));
    EXPECT_EQ(LoadStringW(other, 1100, buffer, 16), 3);
    EXPECT_STREQ(buffer, L"ENU");
    LoadStringW(nullptr, 1100, buffer, 16);
    EXPECT_STREQ(buffer, L"DUT");
    EXPECT_EQ(FindResourceW(other, MAKEINTRESOURCEW(611), RT_DIALOG), nullptr);
  }
  // The registration's destruction at the block's end removed the table, so the same handle now
  // finds nothing.
  EXPECT_EQ(LoadStringW(other, 1100, buffer, 16), 0);  // withdrawn with its module
}

TEST(Dialogs, TemplateRoundTripsThroughItsByteFormat) {
  DialogTemplate d = debuggingPage();
  auto bytes = platform::res::serializeDialog(d);
  auto back = platform::res::parseDialog(bytes.data(), bytes.size());
  ASSERT_TRUE(back);
  // The serializer sets DS_SETFONT whenever a face name is present, so the original gains that bit
  // before the two are compared.
  d.style |= 0x40;  // DS_SETFONT, added because the template names a font
  EXPECT_EQ(*back, d);
  // Standard classes are stored as atoms: "Button" is 0xFFFF 0x0080.
  const BYTE atom[] = {0xFF, 0xFF, 0x80, 0x00};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(atom), std::end(atom)), bytes.end());
  // Every proper prefix of the bytes must be refused, so the parser has to check the remaining
  // length before each field it reads.
  for (size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(platform::res::parseDialog(bytes.data(), cut)) << cut;
}

// The builder's pieces carry the style words that a resource script's
// statements compile to (LTEXT, EDITTEXT, DEFPUSHBUTTON, GROUPBOX...), so that
// the programs' templates are the ones their scripts would give.
TEST(Dialogs, BuiltPiecesCarryTheStylesOfTheirKind) {
  using namespace platform::res;
  // The builder fills in defaults for each piece: a label with text is 10 units high, an edit
  // field 12, buttons 14, a check box 10, and a spin control 10 by 12. A label given a number
  // instead of text takes that number as its height and has empty text.
  const DialogTemplate d =
      modal(200, 90,
            {label(1, 10, 8, 180, L"Code:"), label(2, 10, 20, 180, 24), editField(3, 66, 26, 120, ES_PASSWORD),
             defaultButton(IDOK, 40, 54, 50, L"OK"), pushButton(IDCANCEL, 110, 54, 50, L"Cancel"),
             groupBox(4, 4, 2, 192, 80, L"Access"), checkBox(5, 10, 40, 60, L"Keep"), dropList(6, 10, 60, 80, 100),
             comboBox(7, 100, 60, 80, 80, CBS_DROPDOWN | CBS_SORT), spin(8, 186, 26, UDS_ARROWKEYS),
             control(WC_LISTVIEWW, 9, 4, 4, 100, 40, WS_BORDER | LVS_REPORT)});
  // WS_POPUP, WS_CAPTION and WS_SYSMENU give 0x80C80000. DS_MODALFRAME (0x80) and DS_SETFONT
  // (0x40) add the low 0xC0.
  EXPECT_EQ(d.style, 0x80C800C0u);
  EXPECT_EQ(d.cx, 200);
  EXPECT_EQ(d.cy, 90);
  EXPECT_TRUE(d.caption.empty());
  struct Expected {
    const wchar_t* className;
    WORD id;
    const wchar_t* text;
    short x, y, cx, cy;
    DWORD style;
  };
  // Child controls start from WS_CHILD and WS_VISIBLE (0x50000000). Tab stops (0x00010000) go on
  // the edit field, the push buttons, the check box and both combo boxes, but not on the labels,
  // group box, spin or list. For the edit field, WS_BORDER and ES_AUTOHSCROLL are added to the
  // caller's ES_PASSWORD (0x20), giving 0x508100A0. Style bits the caller passes are ORed on, as
  // with CBS_SORT in item 7.
  const Expected kItems[] = {
      {L"Static", 1, L"Code:", 10, 8, 180, 10, 0x50000000},
      {L"Static", 2, L"", 10, 20, 180, 24, 0x50000000},
      {L"Edit", 3, L"", 66, 26, 120, 12, 0x508100A0},
      {L"Button", IDOK, L"OK", 40, 54, 50, 14, 0x50010001},
      {L"Button", IDCANCEL, L"Cancel", 110, 54, 50, 14, 0x50010000},
      {L"Button", 4, L"Access", 4, 2, 192, 80, 0x50000007},
      {L"Button", 5, L"Keep", 10, 40, 60, 10, 0x50010003},
      {L"ComboBox", 6, L"", 10, 60, 80, 100, 0x50210003},
      {L"ComboBox", 7, L"", 100, 60, 80, 80, 0x50210102},
      {L"msctls_updown32", 8, L"", 186, 26, 10, 12, 0x50000020},
      {L"SysListView32", 9, L"", 4, 4, 100, 40, 0x50800001},
  };
  ASSERT_EQ(d.items.size(), std::size(kItems));
  for (size_t i = 0; i < d.items.size(); ++i) {
    const Expected& e = kItems[i];
    EXPECT_EQ(d.items[i], (DialogItem{e.className, e.id, e.text, e.x, e.y, e.cx, e.cy, e.style, 0, 0})) << i;
  }
  // A child page is WS_CHILD plus DS_CONTROL (0x400) and DS_SETFONT. A property page adds
  // WS_CAPTION on top of that.
  EXPECT_EQ(childPage(166, 238, {}).style, 0x40000440u);
  const DialogTemplate page = propertyPage(L"Network", 421, 237, {});
  EXPECT_EQ(page.style, 0x40C00440u);
  EXPECT_EQ(page.caption, L"Network");
}

TEST(Dialogs, LoadedByNumberWithControlsAndInitData) {
  auto d = platform::res::loadDialog(nullptr, MAKEINTRESOURCEW(611));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->caption, L"Debugging");
  EXPECT_EQ(d->cx, 435);
  EXPECT_EQ(d->faceName, L"MS Sans Serif");
  // debuggingPage sets no point size, yet the loaded template has 8.
  EXPECT_EQ(d->pointSize, 8);
  ASSERT_EQ(d->items.size(), 4u);
  EXPECT_EQ(d->items[0].text, L"&TextOut(...)");
  EXPECT_EQ(d->items[1].className, L"ComboBox");
  EXPECT_EQ(d->items[2].className, L"msctls_updown32");
  EXPECT_EQ(d->items[3].text, L"#130");
  EXPECT_FALSE(platform::res::loadDialog(nullptr, MAKEINTRESOURCEW(100)));
  auto init = platform::res::loadDialogInit(nullptr, MAKEINTRESOURCEW(100));
  ASSERT_EQ(init.size(), 2u);
  EXPECT_EQ(init[1], (DialogInit{131, kCbAddString, "Down, then Right"}));
  HRSRC raw = FindResourceW(nullptr, MAKEINTRESOURCEW(100), RT_DLGINIT);
  // Each entry: id, message, length with the terminator, text; then a zero id.
  EXPECT_EQ(SizeofResource(nullptr, raw), 2 * (8 + 17) + 2u);
}

TEST(Dialogs, UnitsConvertWithTheTemplateFont) {
  auto d = platform::res::loadDialog(nullptr, MAKEINTRESOURCEW(611));
  ASSERT_TRUE(d);
  HFONT font = platform::createDialogFont(d->faceName, d->pointSize);
  SIZE base = platform::dialogBaseUnits(font);
  RECT px = platform::dialogUnitsToPixels(RECT{0, 0, d->cx, d->cy}, base);
  // Horizontal units are quarters of the base width and vertical ones eighths of the base height,
  // both rounded to the nearest pixel. With a base width of 6, for example, 435 units give (2610 +
  // 2) / 4 = 653 pixels.
  EXPECT_EQ(px.right, (435 * base.cx + 2) / 4);
  EXPECT_EQ(px.bottom, (291 * base.cy + 4) / 8);
  DeleteObject(font);
}

TEST(Bitmaps, LoadedWithSizeDepthAndPixels) {
  HBITMAP b = LoadBitmapW(nullptr, MAKEINTRESOURCEW(350));
  ASSERT_NE(b, nullptr);
  BITMAP bm{};
  GetObject(b, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 40);
  EXPECT_EQ(bm.bmHeight, 40);
  EXPECT_EQ(bm.bmBitsPixel, 8);
  EXPECT_EQ(platform::bitmapPixel(b, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(platform::bitmapPixel(b, 5, 20), RGB(255, 0, 0));
  EXPECT_EQ(platform::bitmapPixel(b, 35, 39), RGB(0, 0, 255));
  DeleteObject(b);
  // Asking LoadImageW for an 8 by 6 image stretches the 4 by 2 picture to that size, so even the
  // far corner is green.
  HBITMAP stretched = static_cast<HBITMAP>(LoadImageW(nullptr, L"SWIDTHU", IMAGE_BITMAP, 8, 6, 0));
  ASSERT_NE(stretched, nullptr);
  GetObject(stretched, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 8);
  EXPECT_EQ(bm.bmHeight, 6);
  EXPECT_EQ(platform::bitmapPixel(stretched, 7, 5), RGB(0, 128, 0));
  DeleteObject(stretched);
  EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(351)), nullptr);
  // A two-colour picture loads black and white, as a monochrome bitmap.
  HBITMAP mono = LoadBitmapW(nullptr, MAKEINTRESOURCEW(361));
  GetObject(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(platform::bitmapPixel(mono, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(platform::bitmapPixel(mono, 1, 0), RGB(255, 255, 255));
  DeleteObject(mono);
}

TEST(Bitmaps, APictureDrawnOnDemandIsDrawnOnceWhenFirstFound) {
  // Only this test touches 370, so the count still reads 0 here. Finding 370 in any earlier test
  // would break that.
  EXPECT_EQ(drawings, 0);  // registering drew nothing
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(370), RT_BITMAP);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(drawings, 1);
  BITMAPINFOHEADER header{};
  ASSERT_GE(SizeofResource(nullptr, found), sizeof header);
  // The drawn bytes are a packed DIB, so they start with a BITMAPINFOHEADER.
  std::memcpy(&header, LockResource(LoadResource(nullptr, found)), sizeof header);
  EXPECT_EQ(header.biWidth, 6);
  EXPECT_EQ(header.biHeight, 3);
  HBITMAP b = LoadBitmapW(nullptr, MAKEINTRESOURCEW(370));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(platform::bitmapPixel(b, 0, 2), RGB(0, 0, 255));
  EXPECT_EQ(platform::bitmapPixel(b, 5, 0), RGB(255, 0, 0));
  DeleteObject(b);
  EXPECT_EQ(drawings, 1);  // kept, not drawn again
}

class BmpFile : public ::testing::Test {
 protected:
  // Named by process id, so that runs of the test program in parallel do not share one folder.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("res-bmp-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path write(const std::string& name, const std::vector<BYTE>& bytes) {
    auto path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  // A .bmp file: file header, then the packed DIB.
  static std::vector<BYTE> bmp(const std::vector<BYTE>& dib) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof h);
    // The file header is the signature word, the total size (14 + the DIB's size), two reserved
    // zeros and the offset of the pixels. That offset assumes a full palette of 2^bits entries for
    // depths up to 8. An 8-bit picture gets 14 + 40 + 1024 = 1078, and a 24-bit one gets 54.
    BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(14 + dib.size()), 0, 0,
                        static_cast<DWORD>(14 + 40 + 4 * (h.biBitCount <= 8 ? (1u << h.biBitCount) : 0))};
    std::vector<BYTE> out(reinterpret_cast<BYTE*>(&fh), reinterpret_cast<BYTE*>(&fh) + 14);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
  }
};

TEST_F(BmpFile, LoadedFromFileAndAsMonochrome) {
  // All 256 entries are written so that the palette really matches the offset bmp() computes.
  // Entry 0 is red and entry 1 light grey.
  std::vector<RGBQUAD> palette(256);
  palette[0] = {0, 0, 255, 0};
  palette[1] = {240, 240, 240, 0};
  auto path = write("logo.bmp",
                    bmp(platform::res::makePackedDib(6, 4, 8, palette, [](int x, int) { return x < 3 ? 0u : 1u; })));
  HBITMAP colour =
      static_cast<HBITMAP>(LoadImageW(nullptr, path.wstring().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(platform::bitmapPixel(colour, 0, 0), RGB(255, 0, 0));
  DeleteObject(colour);
  HBITMAP mono = static_cast<HBITMAP>(
      LoadImageW(nullptr, path.wstring().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_MONOCHROME));
  ASSERT_NE(mono, nullptr);
  BITMAP bm{};
  GetObject(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // Converted to one bit, the red left half reads black and the light grey right half reads white.
  EXPECT_EQ(platform::bitmapPixel(mono, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(platform::bitmapPixel(mono, 5, 3), RGB(255, 255, 255));
  DeleteObject(mono);
  // By its Windows name, as a program names it, and through a link to it.
  std::filesystem::create_symlink(path, dir / "link.bmp");
  for (const auto& file : {path, dir / "link.bmp"}) {
    HBITMAP named = static_cast<HBITMAP>(
        LoadImageW(nullptr, platform::windowsPath(file).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(named, nullptr) << file;
    EXPECT_EQ(platform::bitmapPixel(named, 0, 0), RGB(255, 0, 0));
    DeleteObject(named);
  }
}

TEST_F(BmpFile, BrokenFilesAreRefused) {
  auto good = bmp(platform::res::makePackedDib(6, 4, 24, {}, [](int, int) { return 0u; }));
  auto notBmp = good;
  // Each broken copy breaks one thing. One corrupts the signature, one cuts off the last 10 bytes,
  // and one sets biWidth, at offset 18, to 2^30. Last comes an empty file.
  notBmp[0] = 'X';
  auto truncated = good;
  truncated.resize(good.size() - 10);
  auto hugeWidth = good;
  LONG w = 1 << 30;
  std::memcpy(hugeWidth.data() + 14 + 4, &w, 4);
  for (const auto& [name, bytes] : {std::pair{"notbmp.bmp", notBmp}, std::pair{"short.bmp", truncated},
                                    std::pair{"wide.bmp", hugeWidth}, std::pair{"empty.bmp", std::vector<BYTE>{}}}) {
    auto path = write(name, bytes);
    EXPECT_EQ(LoadImageW(nullptr, path.wstring().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr) << name;
  }
  EXPECT_EQ(LoadImageW(nullptr, (dir / "missing.bmp").wstring().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  // A folder whose name ends in .bmp must give null like a missing file.
  std::filesystem::create_directory(dir / "folder.bmp");  // read, a folder would throw from a file stream
  EXPECT_EQ(LoadImageW(nullptr, (dir / "folder.bmp").wstring().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

TEST_F(BmpFile, APictureWiderThanASurfaceIsRefused) {
  // One bit a pixel, two rows: 32,767 pixels wide loads, one more is refused.
  for (const LONG width : {0x7FFF, 0x8000}) {
    auto bytes =
        bmp(platform::res::makePackedDib(8, 2, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, [](int, int) { return 0u; }));
    // One-bit rows are padded to 32 bits. Widths 32,767 and 32,768 both give (width + 31) / 32 × 4
    // = 4,096 bytes a row, so only the width differs between the two files.
    const size_t stride = (static_cast<size_t>(width) + 31) / 32 * 4;
    std::memcpy(bytes.data() + 14 + 4, &width, 4);
    // The 8-pixel picture's two 4-byte rows are swapped for two 4,096-byte rows, filled with 0xFF.
    bytes.resize(bytes.size() - 2 * 4 + 2 * stride, 0xFF);
    auto path = write("wide.bmp", bytes);
    HBITMAP picture = static_cast<HBITMAP>(
        LoadImageW(nullptr, path.wstring().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_MONOCHROME));
    if (width == 0x7FFF) {
      ASSERT_NE(picture, nullptr);
      BITMAP bm{};
      GetObject(picture, sizeof bm, &bm);
      EXPECT_EQ(bm.bmWidth, 0x7FFF);
      DeleteObject(picture);
    } else {
      EXPECT_EQ(picture, nullptr);
    }
  }
}

TEST(Icons, GroupGivesTheNearestSize) {
  // LoadIconW without a size takes the 32-pixel image of group 301.
  HICON large = LoadIconW(nullptr, MAKEINTRESOURCEW(301));
  ASSERT_NE(large, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(large, &info));
  BITMAP bm{};
  GetObject(info.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_TRUE(info.fIcon);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  HICON small = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(301), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(small, nullptr);
  HDC s = platform::createSurfaceDC(20, 20);
  const RECT all{0, 0, 20, 20};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(s, &all, blue);
  // The destination is ANDed with the mask, then XORed with the image.
  ASSERT_TRUE(DrawIconEx(s, 0, 0, small, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(s, 2, 2), RGB(0, 0, 255));  // left half transparent
  EXPECT_EQ(GetPixel(s, 12, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(s, 17, 2), RGB(0, 0, 255));  // beyond the icon

  // An image list keeps the icon with its mask.
  FillRect(s, &all, blue);
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  EXPECT_EQ(ImageList_AddIcon(list, small), 0);
  ASSERT_TRUE(ImageList_Draw(list, 0, s, 0, 0, ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(s, 2, 2), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(s, 12, 2), RGB(255, 0, 0));
  ImageList_Destroy(list);

  EXPECT_TRUE(DestroyIcon(small));
  // Once destroyed, the handle is refused rather than drawn.
  EXPECT_FALSE(DrawIcon(s, 0, 0, small));  // a destroyed icon is no icon
  DeleteObject(blue);
  DeleteDC(s);
  DestroyIcon(large);
}

// A program that loads its icon on every status change (Tavrin's tray icon)
// gets the one shared icon each time, not a new one: loading stays flat.
TEST(Icons, LoadIconAndLoadCursorShareOneImagePerResource) {
  HICON first = LoadIconW(nullptr, MAKEINTRESOURCEW(301));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(301)), first);
  // LR_SHARED gives the same handle as LoadIconW.
  EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(301), IMAGE_ICON, 32, 32, LR_SHARED), first);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(386)), LoadCursorW(nullptr, MAKEINTRESOURCEW(386)));
  // A shared icon outlives DestroyIcon; an image loaded without LR_SHARED is
  // the caller's own.
  DestroyIcon(first);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(LoadIconW(nullptr, MAKEINTRESOURCEW(301)), &info));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  HICON own = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(301), IMAGE_ICON, 32, 32, 0));
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, first);
  EXPECT_TRUE(DestroyIcon(own));
  // An unshared image is really freed: after DestroyIcon, its handle fails.
  EXPECT_FALSE(GetIconInfo(own, &info));
}

TEST(Icons, CursorsKeepHotSpotsAndMonochromeImages) {
  // LoadCursorW takes image 1 of group 386, whose hot spot (12,3) the group keeps.
  HCURSOR colour = LoadCursorW(nullptr, MAKEINTRESOURCEW(386));
  ASSERT_NE(colour, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(colour), &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 12u);
  EXPECT_EQ(info.yHotspot, 3u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(reinterpret_cast<HICON>(colour));

  // The group's monochrome image, as a monochrome display would choose it.
  HRSRC group = FindResourceW(nullptr, MAKEINTRESOURCEW(386), RT_GROUP_CURSOR);
  ASSERT_NE(group, nullptr);
  // A 6-byte directory header and a 14-byte entry for each of the two images.
  EXPECT_EQ(SizeofResource(nullptr, group), 6 + 2 * 14u);
  HRSRC image = FindResourceW(nullptr, MAKEINTRESOURCEW(2), RT_CURSOR);
  ASSERT_NE(image, nullptr);
  auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, image)));
  WORD hot[2];
  std::memcpy(hot, bytes, 4);
  EXPECT_EQ(hot[0], 0);
  EXPECT_EQ(hot[1], 0);
  BITMAPINFOHEADER h;
  // A cursor image starts with its two hot-spot words; its bitmap header follows at byte 4.
  std::memcpy(&h, bytes + 4, sizeof h);
  EXPECT_EQ(h.biBitCount, 1);
  // 32 rows of colour plus 32 rows of mask make 64.
  EXPECT_EQ(h.biHeight, 64);  // colour and mask
  // The group's entry counts the whole cursor resource, hot spot included.
  auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, group)));
  DWORD bytesInResource;
  // Byte 6 + 14 starts the second directory entry, and that entry's resource size is at byte 8
  // within it. It must equal image 2's full size, including the hot-spot words.
  std::memcpy(&bytesInResource, directory + 6 + 14 + 8, 4);
  EXPECT_EQ(bytesInResource, SizeofResource(nullptr, image));
}

TEST(ImageLists, LoadedFromABitmapResource) {
  // With a width of 16, the 32-pixel strip splits into two images, and magenta pixels become
  // transparent.
  HIMAGELIST list = ImageList_LoadImageW(nullptr, MAKEINTRESOURCEW(112), 16, 1, RGB(255, 0, 255), IMAGE_BITMAP, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  HDC s = platform::createSurfaceDC(16, 16);
  ImageList_Draw(list, 1, s, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(GetPixel(s, 2, 2), RGB(0, 160, 0));
  // The magenta part of image 1 is masked, so the new surface's white shows through.
  EXPECT_EQ(GetPixel(s, 12, 12), RGB(255, 255, 255));
  DeleteDC(s);
  ImageList_Destroy(list);
  // CLR_DEFAULT takes the mask colour from the picture's corner pixel, which is magenta here too.
  HIMAGELIST byCorner = ImageList_LoadImageW(nullptr, MAKEINTRESOURCEW(112), 16, 1, CLR_DEFAULT, IMAGE_BITMAP, 0);
  EXPECT_EQ(ImageList_GetImageCount(byCorner), 2);
  ImageList_Destroy(byCorner);
  // No bitmap 113 is registered, so no list is made.
  EXPECT_EQ(ImageList_LoadImageW(nullptr, MAKEINTRESOURCEW(113), 16, 1, CLR_NONE, IMAGE_BITMAP, 0), nullptr);
}

TEST(Icons, StandardCursorsAndIconsAreShared) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
  EXPECT_NE(LoadCursorW(nullptr, IDC_SIZEWE), arrow);
  // DestroyIcon reports success on a standard cursor, yet the next load returns the same handle,
  // still alive.
  EXPECT_TRUE(DestroyIcon(reinterpret_cast<HICON>(arrow)));
  EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
  HDC s = platform::createSurfaceDC(32, 32);
  EXPECT_TRUE(DrawIcon(s, 0, 0, LoadIconW(nullptr, IDI_ERROR)));
  EXPECT_EQ(GetPixel(s, 16, 16), RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(s, 0, 0), RGB(255, 255, 255));
  DeleteDC(s);
  // The only cursor group in the program's table is 386.
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}

}  // namespace

namespace {

// The resource-only library built beside this test program.
std::filesystem::path besideProgram(const char* name) {
  // /proc/self/exe links to the running program, so the library is looked for in the program's own
  // folder.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

TEST(Modules, ALoadedLibraryBringsItsResourcesAndTakesThemAway) {
  // Loaded as a program loads a resource library: by LoadLibrary,
  // whose module handle the resource functions take as it is.
  HMODULE module = LoadLibraryW(besideProgram("resource_module.so").wstring().c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_NE(module, platform::res::programModule());
  wchar_t buffer[32];
  EXPECT_EQ(LoadStringW(module, 10106, buffer, 32), 4);
  EXPECT_STREQ(buffer, L"Fout");
  // String 10106 is only in the library's table; the program's own table has no such string.
  EXPECT_EQ(LoadStringW(nullptr, 10106, buffer, 32), 0);  // not the program's
  auto page = platform::res::loadDialog(module, MAKEINTRESOURCEW(611));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->caption, L"Debugging");
  EXPECT_NE(FindResourceExW(module, RT_DIALOG, MAKEINTRESOURCEW(611), kDutch), nullptr);
  ASSERT_TRUE(FreeLibrary(module));
  // FreeLibrary unloads the library, and its table goes with it, so the old handle finds nothing.
  EXPECT_EQ(LoadStringW(module, 10106, buffer, 32), 0);
}

}  // namespace
