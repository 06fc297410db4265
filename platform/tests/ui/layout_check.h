// The layout of a window's controls as the user sees it: the shown controls
// that cover part of one another, in a window as a program shows it, or in
// each dialog template of a program as the template alone lays it out.
// Header-only, for the programs' tests.
#pragma once

#include <platform/resources.h>
#include <platform/window_manager.h>
#include <win/dialogs.h>
#include <win/user.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace layout {

inline std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The shown children of `parent` that cover part of one another, a line
// each, empty when none does; a group box may hold controls whole.
inline std::string controlsCovering(HWND parent) {
  struct Shown {
    HWND control;
    RECT place;
  };
  std::vector<Shown> shown;
  for (HWND child : platform::childWindows(parent)) {
    RECT r{};
    if (IsWindowVisible(child) && GetWindowRect(child, &r) && r.right > r.left && r.bottom > r.top)
      shown.push_back({child, r});
  }
  auto frames = [](const Shown& box, const Shown& inner) {
    const auto style = static_cast<DWORD>(GetWindowLongW(box.control, GWL_STYLE));
    const RECT& b = box.place;
    const RECT& i = inner.place;
    return platform::windowClassName(box.control) == L"Button" && (style & BS_TYPEMASK) == BS_GROUPBOX &&
           i.left >= b.left && i.top >= b.top && i.right <= b.right && i.bottom <= b.bottom;
  };
  auto describe = [parent](const Shown& s) {
    POINT corner{s.place.left, s.place.top};
    ScreenToClient(parent, &corner);
    return std::to_string(GetDlgCtrlID(s.control)) + " " + narrow(platform::windowClassName(s.control)) + " \"" +
           narrow(platform::windowText(s.control)) + "\" at " + std::to_string(corner.x) + "," +
           std::to_string(corner.y) + " " + std::to_string(s.place.right - s.place.left) + "x" +
           std::to_string(s.place.bottom - s.place.top);
  };
  std::string found;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const RECT& a = shown[i].place;
      const RECT& b = shown[j].place;
      const bool meet = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      if (!meet || frames(shown[i], shown[j]) || frames(shown[j], shown[i])) continue;
      found += describe(shown[i]) + " covers " + describe(shown[j]) + "\n";
    }
  }
  return found;
}

// Each dialog template `module` holds by number (as the programs name
// theirs), made from the template alone and shown, under a window of its
// own (a page needs a parent): its controls that cover part of one another,
// under the dialog's number, or that it could not be made. Controls that a
// template puts at one very corner are alternatives a program shows one at
// a time (a list of values or a field for any value): the first stands for
// them all.
inline std::string templatesCovering(HINSTANCE module) {
  HWND parent =
      CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 800, nullptr, nullptr, nullptr, nullptr);
  std::string found;
  for (int id = 1; id <= 0x7FFF; ++id) {
    if (!platform::res::loadDialog(module, MAKEINTRESOURCEW(id))) continue;
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(id), parent, nullptr, 0);
    if (!dialog) {
      found += "dialog " + std::to_string(id) + ": not made from its template\n";
      continue;
    }
    ShowWindow(dialog, SW_SHOWNA);
    std::set<std::pair<LONG, LONG>> corners;
    for (HWND child : platform::childWindows(dialog)) {
      RECT r{};
      GetWindowRect(child, &r);
      if (!corners.insert({r.left, r.top}).second) ShowWindow(child, SW_HIDE);
    }
    if (const std::string covering = controlsCovering(dialog); !covering.empty())
      found += "dialog " + std::to_string(id) + ":\n" + covering;
    DestroyWindow(dialog);
  }
  DestroyWindow(parent);
  return found;
}

}  // namespace layout
