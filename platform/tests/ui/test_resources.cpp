/*
 * Builds the tests' resource table and registers it once for the whole process through a
 * function-local static. The table holds dialog templates, two one-colour bitmaps and a string.
 * The file also hands out window classes that differ only in background brush: one class per
 * brush, registered on first request. The classes are remembered under a mutex, so later calls
 * from any thread get back the same class name.
 */
#include "test_resources.h"

#include <platform/dialog_builder.h>
#include <platform/resources.h>
#include <win/commctrl.h>
#include <win/gdi.h>

#include <map>
#include <mutex>
#include <string>

namespace uitest {
namespace {

using platform::res::control;

// Templates are plain values. number and controls start as copies of sample, so they keep its
// popup style, and number keeps its size too; each then replaces its caption and items.
platform::res::ResourceTable buildTable() {
  using platform::res::DialogTemplate;
  constexpr WORD kLang = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
  DialogTemplate sample;
  sample.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  sample.cx = 200;
  sample.cy = 90;
  sample.caption = L"Sample";
  sample.items = {
      control(L"Static", IDC_STATIC, 7, 9, 40, 8, SS_LEFT, L"Name:"),
      control(L"Edit", kEditId, 50, 7, 100, 14, WS_TABSTOP | WS_BORDER),
      control(L"Button", kCheckId, 50, 27, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP, L"&Remember"),
      control(L"Button", kButtonId, 50, 45, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, L"&Test"),
      control(L"Button", IDOK, 89, 69, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, L"OK"),
      control(L"Button", IDCANCEL, 143, 69, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, L"Cancel"),
  };
  DialogTemplate number = sample;
  number.caption = L"Number";
  number.items = {
      control(L"Edit", kEditId, 7, 7, 100, 14, WS_TABSTOP),
      control(L"Button", IDOK, 89, 69, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, L"OK"),
      control(L"Button", IDCANCEL, 143, 69, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, L"Cancel"),
  };
  // The controls dialog doubles the sample's size so that the combo, list view, tab, IP address
  // and owner-drawn button fit beside the edit.
  DialogTemplate controls = sample;
  controls.caption = L"Controls";
  controls.cx = 300;
  controls.cy = 160;
  controls.items = {
      control(L"ComboBox", 1010, 7, 7, 100, 80, CBS_DROPDOWNLIST | WS_TABSTOP),
      control(L"SysListView32", 1011, 7, 25, 180, 60, LVS_REPORT | WS_BORDER),
      control(L"SysTabControl32", 1012, 190, 7, 100, 40, 0),
      control(L"SysIPAddress32", 1013, 190, 55, 100, 14, WS_TABSTOP),
      control(L"Button", 1014, 190, 75, 50, 20, BS_OWNERDRAW),
      control(L"Edit", kEditId, 7, 90, 100, 14, WS_TABSTOP),
      control(L"Button", IDOK, 190, 140, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, L"OK"),
  };
  // Each page is a child template with DS_CONTROL and a single edit with the same id, so the three
  // pages differ only in caption.
  auto page = [](const wchar_t* caption) {
    DialogTemplate t;
    t.style = WS_CHILD | DS_CONTROL | WS_CAPTION;
    t.cx = 180;
    t.cy = 80;
    t.caption = caption;
    t.items = {control(L"Edit", kEditId, 7, 7, 100, 14, WS_TABSTOP)};
    return t;
  };
  platform::res::ResourceTable table;
  // Every builder call returns the table, so the entries are chained. All of them use the neutral
  // language under numeric ids, except the blue bitmap, which is filed under a name.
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

// The static is constructed on the first call only, so every test may call this while the table is
// registered just once; the registration lives until the program exits.
void registerTestResources() { static platform::res::Registration registration(nullptr, buildTable()); }

LPCWSTR plainWindowClass(HBRUSH background) {
  static std::mutex mutex;
  static std::map<HBRUSH, std::wstring> names;
  std::lock_guard lock(mutex);
  // operator[] inserts an empty name for a brush not seen before, so an empty string marks a class
  // not yet registered.
  std::wstring& name = names[background];
  if (name.empty()) {
    // size() already counts the new entry: the first brush gets "UiTestPlain1", a second distinct
    // brush "UiTestPlain2". A null brush is a key like any other.
    name = L"UiTestPlain" + std::to_wstring(names.size());
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hbrBackground = background;
    // The class name points into the map's string. Map nodes do not move and the string is not
    // assigned again, so the pointer returned below stays valid for later calls.
    windowClass.lpszClassName = name.c_str();
    RegisterClassW(&windowClass);
  }
  return name.c_str();
}

}  // namespace uitest
