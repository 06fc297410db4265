// What every control class shares: its state object and window procedure,
// notifications to the parent, input rules and drawing helpers.
#pragma once

#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/commctrl.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::controls {

// The state of one control, kept as its window's state object. The window
// procedure of a class (controlProc<T>) creates it at WM_NCCREATE, answers
// the messages every control answers alike and hands the rest to handle().
class Control {
 public:
  explicit Control(HWND hwnd) : hwnd_(hwnd) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // The class's own messages; the default is DefWindowProcW.
  virtual LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  // Draws the whole client area on `hdc` (font selected, transparent text).
  virtual void paint(HDC hdc, const RECT& client) = 0;
  // The scripted user chose item `index`; false when there is no such item.
  virtual bool choose(int /*index*/) { return false; }
  // Appends one line per item for a text dump; false when there are none.
  virtual bool dumpItems(std::vector<std::wstring>& /*lines*/) const { return false; }
  // The focus came or went (after `focused()` changed).
  virtual void focusChanged() {}

  HWND hwnd() const { return hwnd_; }
  DWORD style() const { return static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)); }
  bool focused() const { return focused_; }
  HFONT font() const;

  // WM_COMMAND to the parent with this control's id and `code`.
  void command(WORD code) const;
  // WM_NOTIFY to the parent: fills the header of `record` and returns the
  // parent's answer.
  LRESULT notify(UINT code, NMHDR& record) const;

 private:
  friend LRESULT dispatch(Control& control, UINT message, WPARAM wParam, LPARAM lParam);
  HWND hwnd_;
  HFONT font_ = nullptr;
  bool focused_ = false;
};

LRESULT dispatch(Control& control, UINT message, WPARAM wParam, LPARAM lParam);

template <class T>
LRESULT controlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) setWindowState(hwnd, std::make_shared<T>(hwnd));
  std::shared_ptr<T> control = windowStateAs<T>(hwnd);  // kept alive while handling
  if (!control) return DefWindowProcW(hwnd, message, wParam, lParam);
  return dispatch(*control, message, wParam, lParam);
}

// The control and every window above it are enabled: it takes the user's
// clicks, keys and choices.
bool acceptsInput(HWND hwnd);

POINT pointFromLParam(LPARAM lParam);
// A click of the left button at `point` of the control, through its window
// procedure (so that a program's subclass sees it), as the user makes one.
void clickAt(HWND hwnd, POINT point);
bool contains(const RECT& rect, POINT point);
inline RECT inflated(const RECT& r, int d) { return {r.left - d, r.top - d, r.right + d, r.bottom + d}; }
inline RECT offset(const RECT& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// ---- Drawing ----

// The brush a parent gives for the control's background (WM_CTLCOLOR*), or
// null when it gives none.
HBRUSH parentBrush(HWND control, HDC hdc, UINT ctlColorMessage);
// The parent's brush, or the system colour's.
HBRUSH backgroundBrush(HWND control, HDC hdc, UINT ctlColorMessage, int sysColor);
void fillRect(HDC hdc, const RECT& rect, COLORREF color);
void frameRect(HDC hdc, const RECT& rect, COLORREF color);
void drawLine(HDC hdc, int x1, int y1, int x2, int y2, COLORREF color);
// The width of the sunken edge a control draws with WS_BORDER or
// WS_EX_CLIENTEDGE (0 without).
int frameWidth(HWND hwnd);
// The sunken edge of an edit, list or tree; returns the area inside it.
RECT drawSunkenFrame(HDC hdc, const RECT& rect);
void drawText(HDC hdc, std::wstring_view text, RECT rect, UINT format, COLORREF color);
int textHeight(HDC hdc);
int textWidth(HDC hdc, std::wstring_view text);
int fontHeight(HFONT font);
// A small filled triangle pointing up, down, left or right, centred in `box`.
enum class Arrow { Up, Down, Left, Right };
void drawArrow(HDC hdc, const RECT& box, Arrow direction, COLORREF color);
// A raised button face with an arrow (up-down and combo buttons).
void drawArrowButton(HDC hdc, const RECT& box, Arrow direction, bool pressed, bool enabled);

// One item of a list as the lists draw it: its text inset, on the highlight
// when it is selected.
void drawItemRow(HDC hdc, const RECT& row, std::wstring_view text, bool selected, bool enabled);
// Asks the parent of an owner-drawn list or combo box to draw item `index`
// (WM_DRAWITEM, ODA_DRAWENTIRE) in `rect` of `hdc`.
void drawOwnerItem(HWND control, UINT type, int index, UINT state, HDC hdc, const RECT& rect, LPARAM data);

// A bitmap or an icon (a button's or a static's picture), centred in `box`.
enum class ImageKind { Bitmap = 0, Icon = 1 };
void drawImageCentered(HDC hdc, HANDLE image, ImageKind kind, const RECT& box);

// ---- Items ----

// One line of an item dump: "[index] text", " (data N)" when the item
// carries data, and " selected" when it is selected.
std::wstring itemLine(int index, std::wstring_view text, LPARAM data, bool selected);
// The dump of a control with a position in a range: "position P (low..high)".
std::wstring positionLine(int position, int low, int high);

// Case-insensitive comparison of item texts, as sorted lists order them.
int compareText(std::wstring_view a, std::wstring_view b);
bool startsWithText(std::wstring_view text, std::wstring_view prefix);

// Copies `text` into a caller's buffer of `capacity` characters (terminated);
// returns the characters copied.
int copyText(std::wstring_view text, LPWSTR buffer, int capacity);

// The classes, for registration.
struct ClassEntry {
  LPCWSTR name;
  WNDPROC proc;
  UINT style = 0;  // CS_DBLCLKS for the classes that Windows gives double-clicks
};
std::vector<ClassEntry> buttonClasses();
std::vector<ClassEntry> editClasses();
std::vector<ClassEntry> listClasses();
std::vector<ClassEntry> tabClasses();
std::vector<ClassEntry> tooltipClasses();
std::vector<ClassEntry> rangeClasses();
std::vector<ClassEntry> scrollBarClasses();
std::vector<ClassEntry> ipAddressClasses();
std::vector<ClassEntry> listViewClasses();
std::vector<ClassEntry> treeViewClasses();

}  // namespace platform::controls
