// "tooltips_class32": the tools of a window and their texts.
#include "control.h"

#include <platform/resources.h>
#include <win/resources.h>

#include <algorithm>
#include <utility>

namespace platform::controls {
namespace {

// One tool: owner and id together identify it, while rect, flags and data are kept as given. The
// text is either stored directly or held as a string-resource number of `instance`.
struct Tool {
  UINT flags = 0;
  HWND owner = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE instance = nullptr;
  std::wstring text;
  UINT textId = 0;  // a string of `instance`, when the text was given by number
  LPARAM data = 0;
};

// Tools are kept in a vector in the order added. The control stores tool data and answers
// questions about it. Activation, delay, relay and pop messages are accepted and return 0, and
// paint draws only the background and frame.
class Tooltip final : public Control {
 public:
  using Control::Control;

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    // lParam is read as a tool description for every message, but only the tool messages use it.
    const auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
    switch (message) {
      case TTM_ADDTOOLW: {
        if (!info) return FALSE;
        // Adding the same owner and id twice keeps both entries, and find() then returns the
        // earlier one.
        Tool tool{info->uFlags, info->hwnd, info->uId, info->rect, info->hinst, {}, 0, info->lParam};
        setText(tool, *info);
        tools_.push_back(std::move(tool));
        return TRUE;
      }
      case TTM_DELTOOLW:
        // Removes every tool matching the owner and id, duplicates included.
        if (info) std::erase_if(tools_, [&](const Tool& t) { return same(t, *info); });
        return 0;
      case TTM_NEWTOOLRECTW:
        if (Tool* tool = find(info)) tool->rect = info->rect;
        return 0;
      case TTM_UPDATETIPTEXTW:
        if (Tool* tool = find(info)) setText(*tool, *info);
        return 0;
      case TTM_GETTEXTW: {
        auto* out = reinterpret_cast<TTTOOLINFOW*>(lParam);
        const Tool* tool = find(out);
        if (tool && out->lpszText) {
          // wParam gives the buffer length in characters; zero falls back to 80.
          copyText(textOf(*tool), out->lpszText, wParam ? static_cast<int>(wParam) : 80);
        }
        return 0;
      }
      case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(tools_.size());
      case TTM_SETMAXTIPWIDTH:
        // Returns the previous maximum width, which starts at -1.
        return std::exchange(maxWidth_, static_cast<int>(lParam));
      case TTM_ACTIVATE:
      case TTM_SETDELAYTIME:
      case TTM_RELAYEVENT:
      case TTM_POP:
        return 0;
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  bool dumpItems(std::vector<std::wstring>& lines) const override {
    for (std::size_t i = 0; i < tools_.size(); ++i) {
      lines.push_back(itemLine(static_cast<int>(i), textOf(tools_[i]), static_cast<LPARAM>(tools_[i].id), false));
    }
    return !tools_.empty();
  }

  void paint(HDC hdc, const RECT& client) override {
    fillRect(hdc, client, GetSysColor(COLOR_INFOBK));
    frameRect(hdc, client, GetSysColor(COLOR_INFOTEXT));
  }

 private:
  // A tool is identified by owner window and id alone; rect and flags play no part.
  static bool same(const Tool& tool, const TTTOOLINFOW& info) { return tool.owner == info.hwnd && tool.id == info.uId; }

  Tool* find(const TTTOOLINFOW* info) {
    if (!info) return nullptr;
    const auto it = std::find_if(tools_.begin(), tools_.end(), [&](const Tool& t) { return same(t, *info); });
    return it == tools_.end() ? nullptr : &*it;
  }

  static void setText(Tool& tool, const TTTOOLINFOW& info) {
    // Both kinds of text are cleared first, so a new setting of either kind replaces the old one.
    tool.text.clear();
    tool.textId = 0;
    // A value that fits IS_INTRESOURCE is a string-resource number, kept with hinst and loaded on
    // each read. The value -1, the Windows text-callback marker, leaves the text empty.
    if (info.lpszText && IS_INTRESOURCE(info.lpszText)) {
      tool.instance = info.hinst;
      tool.textId = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText));
    } else if (info.lpszText && info.lpszText != reinterpret_cast<LPWSTR>(-1)) {
      tool.text = info.lpszText;
    }
  }

  static std::wstring textOf(const Tool& tool) {
    if (!tool.textId) return tool.text;
    const wchar_t* text = nullptr;
    // With a buffer length of 0, LoadStringW stores a read-only pointer to the resource text and
    // returns its length. Resource strings are not null-terminated, so the length bounds the copy;
    // a failed load gives an empty string.
    const int length = LoadStringW(tool.instance, tool.textId, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 && text ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
  }

  std::vector<Tool> tools_;
  // The initial value -1 is what the first TTM_SETMAXTIPWIDTH returns.
  int maxWidth_ = -1;
};

}  // namespace

// Binds the class name to the window procedure that creates a Tooltip per window.
std::vector<ClassEntry> tooltipClasses() { return {{L"tooltips_class32", controlProc<Tooltip>}}; }

}  // namespace platform::controls
