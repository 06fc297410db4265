// "SysIPAddress32": four fields of 0 to 255; a blank field reads 0.
#include "control.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <optional>

namespace platform::controls {
namespace {

// fields_ holds the four values, nullopt meaning blank; field_ is the field being typed in;
// committed_ holds each field as it was when last left, so commitField notifies only on a change.
class IpAddress final : public Control {
 public:
  using Control::Control;

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_CREATE:
        storeText();
        return 0;
      case IPM_SETADDRESS: {
        const auto address = static_cast<DWORD>(lParam);
        // The top byte goes to field 0: 0xC0A80001 gives 192, 168, 0, 1. ranges_ is not applied
        // here.
        for (int i = 0; i < 4; ++i) fields_[i] = static_cast<int>((address >> (24 - 8 * i)) & 0xFF);
        changed();
        return TRUE;
      }
      case IPM_GETADDRESS: {
        DWORD address = 0;
        int filled = 0;
        for (int i = 0; i < 4; ++i) {
          // Blank fields give 0 but are not counted: 10, blank, 3, 4 yields 0x0A000304 and returns
          // 3.
          address = (address << 8) | static_cast<DWORD>(fields_[i].value_or(0));
          if (fields_[i]) ++filled;
        }
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = address;
        return filled;
      }
      case IPM_CLEARADDRESS:
        fields_.fill(std::nullopt);
        changed();
        return 0;
      case IPM_ISBLANK:
        return std::none_of(fields_.begin(), fields_.end(), [](const auto& f) { return f.has_value(); });
      case IPM_SETRANGE:
        if (wParam > 3) return FALSE;
        // The low byte is the minimum and the high byte the maximum: 0xFE01 gives {1, 254}. Values
        // already held are not clamped again here.
        ranges_[wParam] = {LOBYTE(lParam), HIBYTE(lParam)};
        return TRUE;
      case IPM_SETFOCUS:
        SetFocus(hwnd());
        // A wParam above 3 lands on the last field. field_ is set without committing the field it
        // leaves.
        field_ = std::min<int>(static_cast<int>(wParam), 3);
        return 0;
      case WM_SETTEXT:
        parse(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
        changed();
        return TRUE;
      case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_WANTARROWS;
      case WM_LBUTTONDOWN: {
        SetFocus(hwnd());
        RECT r{};
        GetClientRect(hwnd(), &r);
        // The width is split into quarters: x 150 on a 200-wide control gives 600/200 = 3, the
        // last field. max keeps the divisor at least 1.
        moveTo(std::clamp(static_cast<int>(pointFromLParam(lParam).x * 4 / std::max<LONG>(1, r.right)), 0, 3));
        return 0;
      }
      case WM_CHAR:
        typeCharacter(static_cast<wchar_t>(wParam));
        return 0;
      case WM_KEYDOWN:
        if (wParam == VK_LEFT && field_ > 0) moveTo(field_ - 1);
        if (wParam == VK_RIGHT && field_ < 3) moveTo(field_ + 1);
        return 0;
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  void focusChanged() override {
    if (focused()) {
      command(EN_SETFOCUS);
    } else {
      // The field is committed first, so the parent gets IPN_FIELDCHANGED before EN_KILLFOCUS.
      commitField();
      command(EN_KILLFOCUS);
    }
  }

  void paint(HDC hdc, const RECT& client) override {
    const bool enabled = IsWindowEnabled(hwnd());
    fillRect(hdc, client, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    const RECT inner = drawSunkenFrame(hdc, client);
    const int width = (inner.right - inner.left) / 4;
    const COLORREF color = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    for (int i = 0; i < 4; ++i) {
      RECT cell{inner.left + i * width, inner.top, inner.left + (i + 1) * width, inner.bottom};
      if (fields_[i]) drawText(hdc, std::to_wstring(*fields_[i]), cell, DT_SINGLELINE | DT_VCENTER | DT_CENTER, color);
      if (i < 3)
        drawText(hdc, L".", {cell.right - 3, cell.top, cell.right + 3, cell.bottom},
                 DT_SINGLELINE | DT_VCENTER | DT_CENTER, color);
    }
  }

 private:
  struct Range {
    int low = 0;
    int high = 255;
  };

  // The text is "a.b.c.d", a blank field reading 0; it is kept as the
  // window's text too, for dumps.
  std::wstring text() const {
    std::wstring out;
    for (int i = 0; i < 4; ++i) {
      if (i) out += L'.';
      out += std::to_wstring(fields_[i].value_or(0));
    }
    return out;
  }

  void storeText() const {
    const std::wstring t = text();
    // DefWindowProcW stores the text directly, bypassing this class's WM_SETTEXT, which would
    // parse it again.
    DefWindowProcW(hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }

  void changed() {
    storeText();
    command(EN_CHANGE);
  }

  void parse(std::wstring_view text) {
    fields_.fill(std::nullopt);
    // "10.x.300.4" gives 10, blank, 255 (clamped to the default range) and 4. A fifth part is
    // ignored.
    for (int i = 0; i < 4 && !text.empty(); ++i) {
      const auto dot = text.find(L'.');
      const std::wstring part(text.substr(0, dot));
      if (!part.empty() && part.size() <= 3 &&
          std::all_of(part.begin(), part.end(), [](wchar_t c) { return std::iswdigit(c); })) {
        fields_[i] = std::clamp(std::stoi(part), ranges_[i].low, ranges_[i].high);
      }
      text = dot == std::wstring_view::npos ? std::wstring_view{} : text.substr(dot + 1);
    }
  }

  void typeCharacter(wchar_t c) {
    if (std::iswdigit(c)) {
      // A full field moves typing on to the next field; in the last field the digit is dropped.
      const int digits = fields_[field_] ? static_cast<int>(std::to_wstring(*fields_[field_]).size()) : 0;
      if (digits >= 3) {
        if (field_ == 3) return;
        moveTo(field_ + 1);
      }
      // A field holds three digits at most, and no more than its range allows.
      fields_[field_] = std::min(fields_[field_].value_or(0) * 10 + (c - L'0'), ranges_[field_].high);
      changed();
      if (digits + 1 == 3 && field_ < 3) moveTo(field_ + 1);
      return;
    }
    if ((c == L'.' || c == L' ') && fields_[field_] && field_ < 3) {
      moveTo(field_ + 1);
      return;
    }
    if (c == VK_BACK) {
      if (!fields_[field_]) {
        if (field_ > 0) moveTo(field_ - 1);
        return;
      }
      const int value = *fields_[field_];
      // Backspace drops the last digit: 123 becomes 12, and 7 becomes blank.
      fields_[field_] = value >= 10 ? std::optional<int>(value / 10) : std::nullopt;
      changed();
    }
  }

  void moveTo(int field) {
    if (field == field_) return;
    commitField();
    field_ = field;
  }

  // Leaving a field clamps it to its range and tells the parent, which may
  // change the value (IPN_FIELDCHANGED).
  void commitField() {
    auto& value = fields_[field_];
    if (value == committed_[field_]) return;
    // The low bound applies only here; typing caps the value only at the high bound.
    if (value) value = std::clamp(*value, ranges_[field_].low, ranges_[field_].high);
    // A blank field is reported as -1.
    NMIPADDRESS record{{}, field_, value.value_or(-1)};
    notify(IPN_FIELDCHANGED, record.hdr);
    if (record.iValue != value.value_or(-1)) {
      // A negative value from the parent blanks the field; any other is clamped to 0 to 255, not
      // to the field's range.
      value = record.iValue < 0 ? std::nullopt : std::optional<int>(std::clamp(record.iValue, 0, 255));
      changed();
    } else {
      storeText();
    }
    committed_[field_] = value;
  }

  std::array<std::optional<int>, 4> fields_{};
  std::array<std::optional<int>, 4> committed_{};
  std::array<Range, 4> ranges_{};
  int field_ = 0;
};

}  // namespace

std::vector<ClassEntry> ipAddressClasses() { return {{L"SysIPAddress32", controlProc<IpAddress>}}; }

}  // namespace platform::controls
