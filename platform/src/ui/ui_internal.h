// Shared by the UI layer's own sources: the state of a dialog window and the
// creation of dialogs from templates.
#pragma once

#include "../user/rect_union.h"

#include <platform/resources.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/dialogs.h>
#include <win/gdi.h>
#include <win/resources.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace platform::ui::detail {

// What the dialog manager keeps for each dialog it made (the window state of
// a "#32770" window).
struct DialogState {
  ~DialogState();
  std::atomic<bool> ended{false};
  std::atomic<INT_PTR> result{0};
  HFONT font = nullptr;  // owned
  SIZE baseUnits{};
  WORD defaultId = 0;
  int templateId = 0;  // 0 for a named template or a dialog built in code
  bool messageBox = false;
  UINT messageBoxType = 0;
};

// The dialog's state; null for a window the dialog manager did not make.
std::shared_ptr<DialogState> dialogState(HWND hwnd);

// Called once the dialog window exists, before its controls and
// WM_INITDIALOG: the framework attaches its C++ object here.
using AttachFn = std::function<void(HWND)>;

// Makes a dialog from a template: the window, its font, its controls, the
// combo boxes' init data, WM_INITDIALOG and the first focus. A modeless one
// is shown when the template says so and (top-level) raises
// WindowEvent::Ready; a modal one is left hidden for runModal.
HWND createDialog(const res::DialogTemplate& dialog, HINSTANCE instance, int templateId,
                  const std::vector<res::DialogInit>& init, HWND parent, DLGPROC proc, LPARAM param,
                  const AttachFn& attach, bool modal);

// The template of a dialog resource, with its numeric id (0 for a name).
struct FoundTemplate {
  res::DialogTemplate dialog;
  std::vector<res::DialogInit> init;
  int id = 0;
};
std::optional<FoundTemplate> findTemplate(HINSTANCE instance, LPCWSTR name);

// The owner a modal dialog gets: the top-level window of `parent`.
HWND modalOwner(HWND parent);

// Placement (placement.cpp, which says which size each rectangle is): the
// rectangle a top-level window takes on the screen, frame and caption bar
// included.
RECT framedRect(HWND window);
// What a top-level window is centred on: its owner as the user sees it, or
// the screen when it has none or the owner is hidden or minimized.
RECT centringArea(HWND owner);
// The top-left corner that centres a window of framed size `size` on `around`.
POINT centredOn(const RECT& around, SIZE size);
// Where a drop-down list of `size` goes for a control shown at `anchor` (on
// the screen): below it, else above it where the screen ends below, else on
// the side with more room, cut to that room; moved across into the screen.
RECT dropDownPlace(const RECT& anchor, SIZE size);
// Every top-level window the layer places goes through here: its top-left
// corner `origin` moved so that the window, `framed` in size with its frame
// and caption bar, lies inside the screen's work area, or, when it is
// larger, so that its top-left corner does.
POINT keptOnScreen(POINT origin, SIZE framed);

// Runs a dialog modally: disables `owner` (when enabled), shows the dialog,
// raises WindowEvent::Ready, runs the nested loop until EndDialog, then hides the dialog and enables
// the owner again. Returns the EndDialog result (-1 when the dialog went
// away without one, IDCANCEL after WM_QUIT). Does not destroy the dialog.
INT_PTR runModal(HWND dialog, HWND owner);

// The window a child sits in; null for a top-level window (whose GetParent
// is its owner).
HWND containerOf(HWND hwnd);

// The text without its mnemonic marks ("&Yes" -> "Yes", "&&" -> "&").
std::wstring withoutMnemonics(std::wstring_view text);

// Installs the layer's pre-translate hook (idempotent): the framework's
// PreTranslateMessage walk, else the dialog keys of the innermost dialog.
void installPreTranslate();

// The framework's part of the hook (set by the MFC classes): true when a
// window object on the path from msg.hwnd upwards handled the message.
using FrameworkPreTranslate = bool (*)(MSG&);
void setFrameworkPreTranslate(FrameworkPreTranslate fn);

// Where things lie in a window's picture (render): its size, the client
// area's origin (after the frame and caption bar the layer draws for a
// top-level window with a caption) and the caption's close box (empty when
// there is none).
struct PictureLayout {
  SIZE size;
  POINT client;
  RECT closeBox;
};
PictureLayout pictureLayout(HWND window);
// The size of the picture (and of the X window on a display) of a window of
// `style` whose client area is `client` in size.
SIZE framedSize(SIZE client, DWORD style);

// A DC its holder deletes.
struct DeleteDCOf {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
using OwnedDC = std::unique_ptr<std::remove_pointer_t<HDC>, DeleteDCOf>;

// A window of a top-level window's tree as its picture draws it, in the
// picture's coordinates: the part of the picture it takes (its client area;
// the whole picture for the top-level window), its client area's origin,
// the part of its client area that is shown (cut to its ancestors'), and
// its style. A picture's places list the visible windows in the order they
// are painted: each window before its children, siblings from the bottom of
// the z-order up.
struct PicturePlace {
  HWND window;
  RECT rect;
  POINT client;
  RECT shown;
  LONG style;
};
std::vector<PicturePlace> picturePlaces(HWND window, const PictureLayout& layout);

// A top-level window's picture kept from one look to the next (the
// on-screen front end's, on the window's own thread): drawn again only where
// something may look different, as a fresh picture (render) would be drawn
// there. What the window table holds is compared with the last look; what
// the windows changed otherwise is noted for it (look_changes.h).
class KeptPicture {
 public:
  // Brings the picture up to date with the window; returns the part drawn
  // again (empty when nothing may look different).
  RectUnion update(HWND window);
  // The picture (null before the first update, or when it could not be made).
  HDC dc() const { return dc_.get(); }

 private:
  // The part of the picture where windows came, went, moved, were restacked
  // or changed style.
  static RECT placesChanged(const std::vector<PicturePlace>& before, const std::vector<PicturePlace>& now);

  OwnedDC dc_;
  SIZE size_{};
  std::vector<PicturePlace> placed_;
};

// Where a point of a window's client area lies on the screen the user sees,
// and back: a top-level window's picture, shown with its corner at the
// window's position, holds the frame and caption bar the layer draws around
// the client area (pictureLayout's `client`).
POINT shownOnScreen(HWND hwnd, POINT client);
POINT shownInClient(HWND hwnd, POINT screen);

// A pop-up the layer shows above every other window and that the desktop's
// window manager neither frames nor places (override-redirect on X): a
// top-level tool window without a caption, such as a combo box's dropped list.
bool isPopup(HWND hwnd);
// The pop-up that holds the mouse capture of `window`'s thread, if one does:
// it takes the mouse wherever the user points, as the capture does on
// Windows, so that a press beyond a dropped list closes it. (The programs'
// own captures, a busy dialog's, leave the mouse where the user points.)
HWND capturingPopup(HWND window);

// Lets what an action posted be handled by the thread the window lives on:
// until that thread is idle (up to 10 s) or the window is gone.
void settle(HWND hwnd);

// The font a window draws with: its own, else the nearest container's.
HFONT fontOf(HWND hwnd);

// Sends WM_PAINT for a picture: BeginPaint and GetDC of `hwnd` hand out
// `hdc` (as it stands: origin and clipping at the window's place) meanwhile,
// BeginPaint with `area` (of the client area) as the part to paint.
void paintForPicture(HWND hwnd, HDC hdc, const RECT& area);

// Paints the windows of `root`'s tree that wait for a paint (their WM_PAINT
// sent at once, nothing else of their queue handled) and shows the tree on
// the screen when any did, or when `showAnyway`.
void paintPending(HWND root, bool showAnyway);

// Whether the window's thread stands in a lock wait that shows the wait
// cursor: the screen shows that cursor over the window meanwhile.
bool waitCursorOver(HWND window);

}  // namespace platform::ui::detail

class CWnd;

// What the framework classes share.
namespace platform::ui::framework {

// The module of an object's most derived class (where its vtable lives);
// the program for the framework's own classes.
HMODULE moduleOfObject(const void* object);

// The owner of a modal dialog or sheet object: the top-level window of its
// parent, else of the main window of its module's application.
HWND modalOwnerFor(const CWnd* object, const CWnd* parent);

}  // namespace platform::ui::framework
