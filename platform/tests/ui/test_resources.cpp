#include "test_resources.h"

#include <platform/resources.h>
#include <win/commctrl.h>
#include <win/gdi.h>

#include <map>
#include <mutex>
#include <string>

namespace uitest {
namespace {

platform::res::DialogItem item(const wchar_t* cls, int id, const wchar_t* text, short x, short y, short cx, short cy,
                               DWORD style) {
  return {cls, static_cast<WORD>(id), text, x, y, cx, cy, style | WS_VISIBLE};
}

platform::res::ResourceTable buildTable() {
  using platform::res::DialogTemplate;
  constexpr WORD kLang = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
  DialogTemplate sample;
  sample.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  sample.cx = 200;
  sample.cy = 90;
  sample.caption = L"Sample";
  sample.items = {
      item(L"Static", IDC_STATIC, L"Name:", 7, 9, 40, 8, SS_LEFT),
      item(L"Edit", kEditId, L"", 50, 7, 100, 14, WS_TABSTOP | WS_BORDER),
      item(L"Button", kCheckId, L"&Remember", 50, 27, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP),
      item(L"Button", kButtonId, L"&Test", 50, 45, 50, 14, BS_PUSHBUTTON | WS_TABSTOP),
      item(L"Button", IDOK, L"OK", 89, 69, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
      item(L"Button", IDCANCEL, L"Cancel", 143, 69, 50, 14, BS_PUSHBUTTON | WS_TABSTOP),
  };
  DialogTemplate number = sample;
  number.caption = L"Number";
  number.items = {
      item(L"Edit", kEditId, L"", 7, 7, 100, 14, WS_TABSTOP),
      item(L"Button", IDOK, L"OK", 89, 69, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
      item(L"Button", IDCANCEL, L"Cancel", 143, 69, 50, 14, BS_PUSHBUTTON | WS_TABSTOP),
  };
  DialogTemplate controls = sample;
  controls.caption = L"Controls";
  controls.cx = 300;
  controls.cy = 160;
  controls.items = {
      item(L"ComboBox", 1010, L"", 7, 7, 100, 80, CBS_DROPDOWNLIST | WS_TABSTOP),
      item(L"SysListView32", 1011, L"", 7, 25, 180, 60, LVS_REPORT | WS_BORDER),
      item(L"SysTabControl32", 1012, L"", 190, 7, 100, 40, 0),
      item(L"SysIPAddress32", 1013, L"", 190, 55, 100, 14, WS_TABSTOP),
      item(L"Button", 1014, L"", 190, 75, 50, 20, BS_OWNERDRAW),
      item(L"Edit", kEditId, L"", 7, 90, 100, 14, WS_TABSTOP),
      item(L"Button", IDOK, L"OK", 190, 140, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
  };
  auto page = [](const wchar_t* caption) {
    DialogTemplate t;
    t.style = WS_CHILD | DS_CONTROL | WS_CAPTION;
    t.cx = 180;
    t.cy = 80;
    t.caption = caption;
    t.items = {item(L"Edit", kEditId, L"", 7, 7, 100, 14, WS_TABSTOP)};
    return t;
  };
  platform::res::ResourceTable table;
  table.dialog(kSampleDialog, kLang, sample)
      .dialog(kNumberDialog, kLang, number)
      .dialog(kControlsDialog, kLang, controls)
      .dialog(kPageOne, kLang, page(L"First"))
      .dialog(kPageTwo, kLang, page(L"Second"))
      .dialog(kPageThree, kLang, page(L"Third"))
      .bitmap(kGreenBitmap, kLang, platform::res::makePackedDib(4, 4, 24, {}, [](int, int) { return RGB(0, 255, 0); }))
      .strings(kLang, {{kTipString, L"Saves the page"}})
      .bitmap(kBlueBitmapName, kLang,
              platform::res::makePackedDib(3, 2, 24, {}, [](int, int) { return RGB(0, 0, 255); }));
  return table;
}

}  // namespace

void registerTestResources() { static platform::res::Registration registration(nullptr, buildTable()); }

LPCWSTR plainWindowClass(HBRUSH background) {
  static std::mutex mutex;
  static std::map<HBRUSH, std::wstring> names;
  std::lock_guard lock(mutex);
  std::wstring& name = names[background];
  if (name.empty()) {
    name = L"UiTestPlain" + std::to_wstring(names.size());
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name.c_str();
    RegisterClassW(&windowClass);
  }
  return name.c_str();
}

}  // namespace uitest
