// "Edit": single- and multi-line text with a selection, a limit for what
// the user types, password, read-only, upper/lower-case and digit-only
// styles. The text is the window's own text.
#include "control.h"

#include <win/shell.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>

namespace platform::controls {
namespace {

// The limit of what the user may type before EM_LIMITTEXT is sent, and
// after EM_LIMITTEXT 0.
constexpr std::size_t kDefaultLimit = 32767;
constexpr std::size_t kSingleLineMaximum = 0x7FFFFFFE;
constexpr std::size_t kMultiLineMaximum = 0xFFFFFFFF;

class Edit final : public Control {
 public:
  using Control::Control;

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_CREATE:
        if (style() & ES_PASSWORD) passwordChar_ = L'*';
        anchor_ = caret_ = text().size();
        return 0;
      case WM_SETTEXT: {
        // A program's text is taken whole, past the limit too, and the parent
        // hears of the change as for the user's. The caret goes to its end,
        // so that what the user types next follows it.
        LRESULT ok = Control::handle(message, wParam, lParam);
        anchor_ = caret_ = text().size();
        modified_ = false;
        changed();
        return ok;
      }
      case WM_CHAR:
        typeCharacter(static_cast<wchar_t>(wParam));
        return 0;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (HWND combo = comboOfField(); combo && comboTakes(combo, message, wParam))
          return SendMessageW(combo, message, wParam, lParam);
        if (message == WM_SYSKEYDOWN) return Control::handle(message, wParam, lParam);
        pressKey(static_cast<int>(wParam));
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        SetFocus(hwnd());
        anchor_ = caret_ = positionAt(pointFromLParam(lParam).x);
        return 0;
      case WM_CLEAR:
        if (!readOnly()) replaceSelection(L"");
        return 0;
      case WM_COPY:
        copySelection();
        return 0;
      case WM_CUT:
        if (!readOnly() && copySelection()) replaceSelection(L"");
        return 0;
      case WM_PASTE:
        if (!readOnly()) paste();
        return 0;
      case WM_GETDLGCODE: {
        LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
        if ((style() & ES_MULTILINE) && (style() & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
        if (HWND combo = comboOfField()) code |= SendMessageW(combo, message, wParam, lParam) & DLGC_WANTMESSAGE;
        return code;
      }
      case EM_GETSEL: {
        const auto [start, end] = selection();
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
        return MAKELONG(std::min<std::size_t>(start, 0xFFFF), std::min<std::size_t>(end, 0xFFFF));
      }
      case EM_SETSEL:
        setSelection(static_cast<LONG>(wParam), static_cast<LONG>(lParam));
        return 0;
      case EM_REPLACESEL:
        replaceSelection(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
        return 0;
      case EM_LIMITTEXT:
        limit_ = wParam ? static_cast<std::size_t>(wParam)
                        : ((style() & ES_MULTILINE) ? kMultiLineMaximum : kSingleLineMaximum);
        return 0;
      case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(limit_);
      case EM_SETPASSWORDCHAR:
        passwordChar_ = static_cast<wchar_t>(wParam);
        SetWindowLongW(hwnd(), GWL_STYLE,
                       static_cast<LONG>(passwordChar_ ? style() | ES_PASSWORD : style() & ~ES_PASSWORD));
        return 0;
      case EM_GETPASSWORDCHAR:
        return passwordChar_;
      case EM_SETREADONLY:
        SetWindowLongW(hwnd(), GWL_STYLE, static_cast<LONG>(wParam ? style() | ES_READONLY : style() & ~ES_READONLY));
        return TRUE;
      case EM_GETMODIFY:
        return modified_;
      case EM_SETMODIFY:
        modified_ = wParam != 0;
        return 0;
      case EM_GETLINECOUNT:
        return (style() & ES_MULTILINE) ? std::count(text().begin(), text().end(), L'\n') + 1 : 1;
      case EM_SCROLLCARET:
        return TRUE;
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  void focusChanged() override { command(focused() ? EN_SETFOCUS : EN_KILLFOCUS); }

  // The combo box whose edit field this is (child COMBOBOX_EDIT_ID of a
  // "ComboBox"); null for any other edit.
  HWND comboOfField() const {
    HWND parent = GetParent(hwnd());
    return parent && GetDlgCtrlID(hwnd()) == COMBOBOX_EDIT_ID && windowClassName(parent) == L"ComboBox" ? parent
                                                                                                        : nullptr;
  }

  // The keys the edit field of a combo box leaves to it: those of its list
  // (F4, Alt+Down, Alt+Up; the arrows, which choose the next item or move in
  // the open list; Page Up and Down, Enter and Escape while it is open).
  static bool comboTakes(HWND combo, UINT message, WPARAM key) {
    if (message == WM_SYSKEYDOWN) return key == VK_DOWN || key == VK_UP;
    if (key == VK_F4 || key == VK_DOWN || key == VK_UP) return true;
    const bool open = SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
    return open && (key == VK_PRIOR || key == VK_NEXT || key == VK_RETURN || key == VK_ESCAPE);
  }

  // A dump shows the limit a program set.
  bool dumpItems(std::vector<std::wstring>& lines) const override {
    if (limit_ == kDefaultLimit) return false;
    lines.push_back(L"limit " + std::to_wstring(limit_));
    return true;
  }

  void paint(HDC hdc, const RECT& client) override {
    const bool enabled = IsWindowEnabled(hwnd());
    const bool plain = enabled && !readOnly();
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    FillRect(hdc, &client,
             backgroundBrush(hwnd(), hdc, plain ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                             plain ? COLOR_WINDOW : COLOR_BTNFACE));
    const COLORREF textColor = enabled ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
    RECT area = client;
    if (frameWidth(hwnd())) {
      area = drawSunkenFrame(hdc, client);
    }
    area = {area.left + 2, area.top + 1, area.right - 2, area.bottom - 1};
    const std::wstring shown = passwordChar_ ? std::wstring(text().size(), passwordChar_) : text();
    UINT format = DT_NOPREFIX | DT_EXPANDTABS;
    format |= (style() & ES_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    if ((style() & 3) == ES_CENTER) format |= DT_CENTER;
    if ((style() & 3) == ES_RIGHT) format |= DT_RIGHT;
    if (!(style() & ES_MULTILINE) && !(format & (DT_CENTER | DT_RIGHT))) {
      paintSingleLine(hdc, area, shown, textColor);
      return;
    }
    drawText(hdc, shown, area, format, textColor);
  }

 private:
  const std::wstring& text() {
    text_ = windowText(hwnd());
    return text_;
  }
  bool readOnly() const { return style() & ES_READONLY; }

  std::pair<std::size_t, std::size_t> selection() {
    const std::size_t size = text().size();
    const std::size_t a = std::min(anchor_, size);
    const std::size_t c = std::min(caret_, size);
    return {std::min(a, c), std::max(a, c)};
  }

  void setSelection(LONG start, LONG end) {
    const std::size_t size = text().size();
    if (start < 0) {  // no selection: the caret stays
      anchor_ = caret_ = std::min(caret_, size);
      return;
    }
    anchor_ = std::min(static_cast<std::size_t>(start), size);
    caret_ = end < 0 ? size : std::min(static_cast<std::size_t>(end), size);
  }

  void changed() {
    command(EN_UPDATE);
    command(EN_CHANGE);
  }

  // Puts `insert` in place of the selection. Only what fits under the limit
  // goes in; a cut insertion sends EN_MAXTEXT. Sends EN_UPDATE and EN_CHANGE
  // when the text changed.
  void replaceSelection(std::wstring insert) {
    const auto [start, end] = selection();
    std::wstring value = text();
    const std::size_t kept = value.size() - (end - start);
    const std::size_t room = kept >= limit_ ? 0 : limit_ - kept;
    bool cut = false;
    if (insert.size() > room) {
      insert.resize(room);
      cut = true;
    }
    if (cut) command(EN_MAXTEXT);
    if (insert.empty() && start == end) return;
    value.replace(start, end - start, insert);
    DefWindowProcW(hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
    anchor_ = caret_ = start + insert.size();
    modified_ = true;
    changed();
  }

  // The character boundary nearest to `x` on a single line shown from its
  // start; a multi-line edit puts the caret at the end.
  std::size_t positionAt(int x) {
    const std::wstring& value = text();
    if (style() & ES_MULTILINE) return value.size();
    HDC hdc = CreateCompatibleDC(nullptr);
    SelectObject(hdc, font());
    const int left = frameWidth(hwnd()) + 2;
    std::size_t best = 0;
    int bestDistance = std::abs(left - x);
    for (std::size_t i = 1; i <= value.size(); ++i) {
      const int distance = std::abs(left + textWidth(hdc, std::wstring_view(value).substr(0, i)) - x);
      if (distance >= bestDistance) break;
      best = i;
      bestDistance = distance;
    }
    DeleteDC(hdc);
    return best;
  }

  // Puts the selection on the clipboard as text; a password edit keeps it.
  bool copySelection() {
    const auto [start, end] = selection();
    if (start == end || passwordChar_) return false;
    const std::wstring part = text().substr(start, end - start);
    if (!OpenClipboard(hwnd())) return false;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (part.size() + 1) * sizeof(wchar_t));
    auto* out = static_cast<wchar_t*>(GlobalLock(memory));
    part.copy(out, part.size());
    out[part.size()] = L'\0';
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    return true;
  }

  // The clipboard's text replaces the selection, as typing would but
  // unfiltered; a single-line edit takes the first line only.
  void paste() {
    if (!OpenClipboard(hwnd())) return;
    std::wstring pasted;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      const auto* text = static_cast<const wchar_t*>(GlobalLock(static_cast<HGLOBAL>(data)));
      const std::size_t capacity = GlobalSize(static_cast<HGLOBAL>(data)) / sizeof(wchar_t);
      if (text) pasted.assign(text, std::find(text, text + capacity, L'\0'));
      GlobalUnlock(static_cast<HGLOBAL>(data));
    }
    CloseClipboard();
    if (!(style() & ES_MULTILINE)) pasted = pasted.substr(0, pasted.find_first_of(L"\r\n"));
    std::transform(pasted.begin(), pasted.end(), pasted.begin(), [this](wchar_t c) { return cased(c); });
    if (!pasted.empty()) replaceSelection(std::move(pasted));
  }

  // A character as ES_UPPERCASE or ES_LOWERCASE turns it.
  wchar_t cased(wchar_t c) const {
    if (style() & ES_UPPERCASE) return static_cast<wchar_t>(std::towupper(c));
    if (style() & ES_LOWERCASE) return static_cast<wchar_t>(std::towlower(c));
    return c;
  }

  void typeCharacter(wchar_t c) {
    // Ctrl+C, Ctrl+V and Ctrl+X reach the edit as characters.
    constexpr wchar_t kCopy = 0x03, kPaste = 0x16, kCut = 0x18;
    if (c == kCopy || c == kPaste || c == kCut) {
      SendMessageW(hwnd(), c == kCopy ? WM_COPY : c == kPaste ? WM_PASTE : WM_CUT, 0, 0);
      return;
    }
    if (readOnly()) return;
    const DWORD s = style();
    if (c == VK_BACK) {
      const auto [start, end] = selection();
      if (start == end) {
        if (start == 0) return;
        anchor_ = start - 1;
        caret_ = start;
      }
      replaceSelection(L"");
      return;
    }
    if (c == L'\r') {
      if (s & ES_MULTILINE) replaceSelection(L"\r\n");
      return;
    }
    if ((c < L' ' && !(c == L'\t' && (s & ES_MULTILINE))) || c == 0x7F) return;
    if ((s & ES_NUMBER) && !std::iswdigit(c)) return;
    replaceSelection(std::wstring(1, cased(c)));
  }

  void pressKey(int key) {
    const std::size_t size = text().size();
    const bool extend = GetKeyState(VK_SHIFT) < 0;
    std::size_t caret = std::min(caret_, size);
    switch (key) {
      case VK_DELETE: {
        if (readOnly()) return;
        const auto [start, end] = selection();
        if (start == end) {
          if (start >= size) return;
          anchor_ = start;
          caret_ = start + 1;
        }
        replaceSelection(L"");
        return;
      }
      case VK_LEFT:
        caret = caret > 0 ? caret - 1 : 0;
        break;
      case VK_RIGHT:
        caret = std::min(caret + 1, size);
        break;
      case VK_HOME:
        caret = 0;
        break;
      case VK_END:
        caret = size;
        break;
      default:
        return;
    }
    caret_ = caret;
    if (!extend) anchor_ = caret;
  }

  // One line, scrolled so that the caret is visible, with the selection
  // shown while the edit has the focus.
  void paintSingleLine(HDC hdc, const RECT& area, const std::wstring& shown, COLORREF textColor) {
    const auto [start, end] = selection();
    const int width = area.right - area.left;
    const std::wstring_view beforeCaret = std::wstring_view(shown).substr(0, std::min(caret_, shown.size()));
    const int scroll = std::max(0, textWidth(hdc, beforeCaret) - width + 2);
    const int top = area.top + std::max(0, static_cast<int>(area.bottom - area.top - textHeight(hdc)) / 2);
    auto xAt = [&](std::size_t i) {
      return area.left - scroll + textWidth(hdc, std::wstring_view(shown).substr(0, i));
    };
    RECT line{area.left - scroll, top, area.right, area.bottom};
    drawText(hdc, shown, line, DT_SINGLELINE | DT_NOPREFIX, textColor);
    if (!focused()) return;
    if (start != end) {
      RECT highlight{xAt(start), top, xAt(end), top + textHeight(hdc)};
      fillRect(hdc, highlight, GetSysColor(COLOR_HIGHLIGHT));
      drawText(hdc, std::wstring_view(shown).substr(start, end - start), highlight, DT_SINGLELINE | DT_NOPREFIX,
               GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      const int x = xAt(start);
      drawLine(hdc, x, top, x, top + textHeight(hdc), textColor);
    }
  }

  std::wstring text_;
  std::size_t anchor_ = 0;
  std::size_t caret_ = 0;
  std::size_t limit_ = kDefaultLimit;
  wchar_t passwordChar_ = 0;
  bool modified_ = false;
};

}  // namespace

std::vector<ClassEntry> editClasses() { return {{L"Edit", controlProc<Edit>}}; }

}  // namespace platform::controls
