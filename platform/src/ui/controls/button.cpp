// "Button" (push buttons, check boxes, radio buttons, group boxes, owner-drawn
// buttons, by style) and "Static" (texts, pictures, frames).
#include "control.h"

#include <platform/resources.h>
#include <win/resources.h>

#include <algorithm>

namespace platform::controls {
namespace {

enum class ButtonKind { Push, Check, Radio, Group, OwnerDraw };

// Only the BS_TYPEMASK bits choose the kind; BS_PUSHBUTTON, BS_DEFPUSHBUTTON and any type not
// listed are handled and drawn as push buttons.
ButtonKind kindOf(DWORD style) {
  switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
      return ButtonKind::Check;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return ButtonKind::Radio;
    case BS_GROUPBOX:
      return ButtonKind::Group;
    case BS_OWNERDRAW:
      return ButtonKind::OwnerDraw;
    default:
      return ButtonKind::Push;
  }
}

bool isThreeState(DWORD style) {
  const DWORD type = style & BS_TYPEMASK;
  return type == BS_3STATE || type == BS_AUTO3STATE;
}

// The text's format from the alignment styles, for texts of every control.
UINT textFormat(DWORD style, UINT horizontalDefault) {
  UINT format = 0;
  // BS_CENTER is BS_LEFT | BS_RIGHT, so the masked value is one of four; with neither bit set the
  // caller's default applies, DT_CENTER for push buttons and DT_LEFT for check boxes.
  switch (style & BS_CENTER) {
    case BS_LEFT:
      format |= DT_LEFT;
      break;
    case BS_RIGHT:
      format |= DT_RIGHT;
      break;
    case BS_CENTER:
      format |= DT_CENTER;
      break;
    default:
      format |= horizontalDefault;
      break;
  }
  // Without BS_MULTILINE the text stays on one line, centred vertically; with it, words wrap from
  // the top.
  format |= (style & BS_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
  return format;
}

class Button final : public Control {
 public:
  using Control::Control;

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The kind is read from the current style on each message, so BM_SETSTYLE takes effect at
    // once.
    const ButtonKind kind = kindOf(style());
    switch (message) {
      case BM_GETCHECK:
        return (kind == ButtonKind::Check || kind == ButtonKind::Radio) ? check_ : BST_UNCHECKED;
      case BM_SETCHECK:
        if (kind == ButtonKind::Check || kind == ButtonKind::Radio) {
          // An indeterminate state asked of a two-state box becomes checked; other values keep
          // their low two bits.
          check_ =
              (wParam == BST_INDETERMINATE && !isThreeState(style())) ? BST_CHECKED : static_cast<UINT>(wParam & 3);
        }
        return 0;
      case BM_GETSTATE:
        return check_ | (pushed_ ? BST_PUSHED : 0) | (focused() ? BST_FOCUS : 0);
      case BM_SETSTATE:
        pushed_ = wParam != 0;
        return 0;
      case BM_SETSTYLE:
        // Only the low word holding the BS_ styles is replaced; window styles in the high word are
        // kept.
        SetWindowLongW(hwnd(), GWL_STYLE, static_cast<LONG>((style() & 0xFFFF0000u) | (wParam & 0xFFFF)));
        return 0;
      case BM_CLICK: {
        RECT r{};
        GetClientRect(hwnd(), &r);
        // A click is simulated as press and release at the centre, so it passes the same
        // inside-the-button test and auto-check handling as a mouse click.
        const LPARAM centre = MAKELPARAM(r.right / 2, r.bottom / 2);
        SendMessageW(hwnd(), WM_LBUTTONDOWN, 0, centre);
        SendMessageW(hwnd(), WM_LBUTTONUP, 0, centre);
        return 0;
      }
      case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(wParam == static_cast<WPARAM>(imageKind_) ? image_ : nullptr);
      case BM_SETIMAGE: {
        HANDLE previous = image_;
        image_ = reinterpret_cast<HANDLE>(lParam);
        imageKind_ = static_cast<ImageKind>(wParam);
        // The previous handle goes back to the caller; the button itself never frees either one.
        return reinterpret_cast<LRESULT>(previous);
      }
      case WM_GETDLGCODE:
        switch (kind) {
          // A dialog finds its default button by these codes: only BS_DEFPUSHBUTTON answers
          // DLGC_DEFPUSHBUTTON.
          case ButtonKind::Push:
            return DLGC_BUTTON |
                   ((style() & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
          case ButtonKind::Radio:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
          case ButtonKind::Group:
            return DLGC_STATIC;
          default:
            return DLGC_BUTTON;
        }
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // A group box takes no focus and never becomes pushed, so a later button-up cannot click
        // it.
        if (kind == ButtonKind::Group) return 0;
        SetFocus(hwnd());
        pushed_ = true;
        return 0;
      case WM_LBUTTONUP:
        // A release clicks only if the press began here and the pointer is still inside the client
        // area; dragging off before releasing cancels.
        if (pushed_) {
          pushed_ = false;
          RECT r{};
          GetClientRect(hwnd(), &r);
          if (contains(r, pointFromLParam(lParam))) click();
        }
        return 0;
      case WM_KEYDOWN:
        // Space presses like the mouse button; the click itself comes on key-up.
        if (wParam == VK_SPACE && kind != ButtonKind::Group) pushed_ = true;
        return 0;
      case WM_KEYUP:
        if (wParam == VK_SPACE && pushed_) {
          pushed_ = false;
          click();
        }
        return 0;
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  void focusChanged() override {
    if (style() & BS_NOTIFY) command(focused() ? BN_SETFOCUS : BN_KILLFOCUS);
  }

  void paint(HDC hdc, const RECT& client) override {
    const DWORD s = style();
    const bool enabled = IsWindowEnabled(hwnd());
    const COLORREF textColor = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const std::wstring text = windowText(hwnd());
    switch (kindOf(s)) {
      case ButtonKind::OwnerDraw: {
        // The button draws nothing itself; the parent gets WM_DRAWITEM with the state bits set
        // below.
        DRAWITEMSTRUCT item{
            ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(hwnd())), 0, ODA_DRAWENTIRE, 0, hwnd(), hdc, client, 0};
        if (pushed_) item.itemState |= ODS_SELECTED;
        if (focused()) item.itemState |= ODS_FOCUS;
        if (!enabled) item.itemState |= ODS_DISABLED;
        if (HWND parent = GetParent(hwnd())) {
          SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        }
        return;
      }
      case ButtonKind::Push: {
        FillRect(hdc, &client, backgroundBrush(hwnd(), hdc, WM_CTLCOLORBTN, COLOR_BTNFACE));
        RECT face = client;
        // A default button gets a one-pixel outer frame, and its face shrinks by one pixel all
        // round.
        if ((s & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
          frameRect(hdc, face, GetSysColor(COLOR_WINDOWFRAME));
          face = inflated(face, -1);
        }
        DrawFrameControl(hdc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed_ ? DFCS_PUSHED : 0));
        RECT content = inflated(face, -3);
        if (pushed_) content = offset(content, 1, 1);
        // The image is drawn only with BS_BITMAP or BS_ICON set; otherwise the text is drawn even
        // if an image is stored.
        if (image_ && (s & (BS_BITMAP | BS_ICON))) {
          drawImageCentered(hdc, image_, imageKind_, content);
        } else {
          drawText(hdc, text, content, textFormat(s, DT_CENTER), textColor);
        }
        if (focused()) {
          RECT focus = inflated(face, -3);
          DrawFocusRect(hdc, &focus);
        }
        return;
      }
      case ButtonKind::Group: {
        // The etched frame starts half a text line down so that the caption sits across its top
        // edge; the caption's background is filled first to hide the line behind it.
        const int half = textHeight(hdc) / 2;
        RECT frame{client.left, client.top + half, client.right, client.bottom};
        DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
        if (!text.empty()) {
          RECT label{client.left + 8, client.top, client.left + 8 + textWidth(hdc, text) + 4,
                     client.top + 2 * half + 1};
          FillRect(hdc, &label, backgroundBrush(hwnd(), hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
          drawText(hdc, text, {label.left + 2, label.top, label.right, label.bottom}, DT_LEFT | DT_SINGLELINE,
                   textColor);
        }
        return;
      }
      case ButtonKind::Check:
      case ButtonKind::Radio: {
        FillRect(hdc, &client, backgroundBrush(hwnd(), hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
        constexpr int kBox = 13;
        const bool leftText = s & BS_LEFTTEXT;
        // The 13-pixel box is centred vertically: in a client 20 high, top is 3 and the box spans
        // 3 to 16.
        const int top = client.top + (client.bottom - client.top - kBox) / 2;
        // BS_LEFTTEXT puts the box at the right edge and the text to its left.
        RECT box{leftText ? client.right - kBox : client.left, top, 0, top + kBox};
        box.right = box.left + kBox;
        UINT state = kindOf(s) == ButtonKind::Check ? DFCS_BUTTONCHECK : DFCS_BUTTONRADIO;
        if (check_ != BST_UNCHECKED) state |= DFCS_CHECKED;
        // An indeterminate box is drawn checked and greyed.
        if (!enabled || check_ == BST_INDETERMINATE) state |= DFCS_INACTIVE;
        if (pushed_) state |= DFCS_PUSHED;
        DrawFrameControl(hdc, &box, DFC_BUTTON, state);
        RECT label = leftText ? RECT{client.left, client.top, box.left - 4, client.bottom}
                              : RECT{box.right + 4, client.top, client.right, client.bottom};
        drawText(hdc, text, label, textFormat(s, DT_LEFT), textColor);
        if (focused() && !text.empty()) {
          RECT calc = label;
          // The focus rectangle hugs the measured text rather than the whole label area.
          DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &calc, textFormat(s, DT_LEFT) | DT_CALCRECT);
          const int height = calc.bottom - calc.top;
          RECT focus{label.left - 1, (client.top + client.bottom - height) / 2 - 1, calc.right + 1,
                     (client.top + client.bottom + height) / 2 + 1};
          DrawFocusRect(hdc, &focus);
        }
        return;
      }
    }
  }

 private:
  // What a click does: an automatic check box or radio button changes its
  // state first, then the parent hears BN_CLICKED.
  void click() {
    switch (style() & BS_TYPEMASK) {
      case BS_AUTOCHECKBOX:
        // A two-state auto box toggles; from indeterminate it becomes checked.
        check_ = check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        break;
      case BS_AUTO3STATE:
        // Cycles unchecked, checked, indeterminate (0, 1, 2) and back to 0.
        check_ = (check_ + 1) % 3;
        break;
      case BS_AUTORADIOBUTTON:
        checkInGroup();
        break;
      default:
        break;
    }
    // BN_CLICKED follows the state change, so the parent reads the new check.
    command(BN_CLICKED);
  }

  // Checks this radio button and clears the other radio buttons of its
  // group: the siblings from the last WS_GROUP before it to the next one.
  void checkInGroup() {
    const std::vector<HWND> siblings = childWindows(GetParent(hwnd()));
    auto self = std::find(siblings.begin(), siblings.end(), hwnd());
    // A button not among its parent's children has no group, and nothing changes.
    if (self == siblings.end()) return;
    // The backward walk stops on a sibling with WS_GROUP, including this button itself, so the
    // group begins at the nearest WS_GROUP at or before it.
    auto first = self;
    while (first != siblings.begin() && !(GetWindowLongW(*first, GWL_STYLE) & WS_GROUP)) --first;
    // The forward search stops before the next WS_GROUP, which starts the following group.
    auto last = self + 1;
    while (last != siblings.end() && !(GetWindowLongW(*last, GWL_STYLE) & WS_GROUP)) ++last;
    check_ = BST_CHECKED;
    for (auto it = first; it != last; ++it) {
      // Only siblings answering DLGC_RADIOBUTTON are cleared, so other controls in the range are
      // left alone.
      if (*it != hwnd() && (SendMessageW(*it, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) {
        SendMessageW(*it, BM_SETCHECK, BST_UNCHECKED, 0);
      }
    }
  }

  // Changed only for check boxes and radio buttons; other kinds stay BST_UNCHECKED.
  UINT check_ = BST_UNCHECKED;
  // True between a press and its release, by mouse or by space key.
  bool pushed_ = false;
  HANDLE image_ = nullptr;
  ImageKind imageKind_ = ImageKind::Bitmap;
};

class Static final : public Control {
 public:
  using Control::Control;
  ~Static() override {
    // Only a bitmap loaded from the template is freed; icons and pictures set by a program are
    // not.
    if (ownedBitmap_) DeleteObject(image_);
  }

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_CREATE:
        loadPicture(*reinterpret_cast<const CREATESTRUCTW*>(lParam));
        return 0;
      case STM_SETICON:
        // STM_SETICON carries the icon in wParam, STM_SETIMAGE carries it in lParam with its type
        // in wParam.
        return exchangeImage(reinterpret_cast<HANDLE>(wParam), ImageKind::Icon);
      case STM_GETICON:
        return reinterpret_cast<LRESULT>(imageKind_ == ImageKind::Icon ? image_ : nullptr);
      case STM_SETIMAGE:
        return exchangeImage(reinterpret_cast<HANDLE>(lParam), static_cast<ImageKind>(wParam));
      case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(wParam == static_cast<WPARAM>(imageKind_) ? image_ : nullptr);
      case WM_GETDLGCODE:
        return DLGC_STATIC;
      case WM_LBUTTONUP:
        // Clicks reach the parent only with SS_NOTIFY.
        if (style() & SS_NOTIFY) command(STN_CLICKED);
        return 0;
      case WM_LBUTTONDBLCLK:
        if (style() & SS_NOTIFY) command(STN_DBLCLK);
        return 0;
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  void paint(HDC hdc, const RECT& client) override {
    const DWORD s = style();
    const DWORD type = s & SS_TYPEMASK;
    auto solid = [&](int sysColor) { fillRect(hdc, client, GetSysColor(sysColor)); };
    auto frame = [&](int sysColor) { frameRect(hdc, client, GetSysColor(sysColor)); };
    switch (type) {
      case SS_BLACKRECT:
        return solid(COLOR_WINDOWFRAME);
      case SS_GRAYRECT:
        return solid(COLOR_BTNSHADOW);
      case SS_WHITERECT:
        return solid(COLOR_WINDOW);
      case SS_BLACKFRAME:
        return frame(COLOR_WINDOWFRAME);
      case SS_GRAYFRAME:
        return frame(COLOR_BTNSHADOW);
      case SS_WHITEFRAME:
        return frame(COLOR_WINDOW);
      case SS_ETCHEDHORZ: {
        RECT r = client;
        DrawEdge(hdc, &r, EDGE_ETCHED, BF_TOP);
        return;
      }
      case SS_ETCHEDVERT: {
        RECT r = client;
        DrawEdge(hdc, &r, EDGE_ETCHED, BF_LEFT);
        return;
      }
      case SS_ETCHEDFRAME: {
        RECT r = client;
        DrawEdge(hdc, &r, EDGE_ETCHED, BF_RECT);
        return;
      }
      case SS_OWNERDRAW: {
        DRAWITEMSTRUCT item{ODT_STATIC,
                            static_cast<UINT>(GetDlgCtrlID(hwnd())),
                            0,
                            ODA_DRAWENTIRE,
                            IsWindowEnabled(hwnd()) ? 0u : ODS_DISABLED,
                            hwnd(),
                            hdc,
                            client,
                            0};
        if (HWND parent = GetParent(hwnd()))
          SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        return;
      }
      default:
        break;
    }
    // Texts and pictures: the parent may choose the background and the text
    // colour (WM_CTLCOLORSTATIC sets it on the DC).
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    // The parent's WM_CTLCOLORSTATIC runs after the default text colour is set, so a colour it
    // chooses wins; a disabled static still draws grey.
    FillRect(hdc, &client, backgroundBrush(hwnd(), hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
    const COLORREF textColor = IsWindowEnabled(hwnd()) ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
    RECT area = client;
    // BF_ADJUST shrinks the area by the edge, so content is drawn inside the sunken border.
    if (s & SS_SUNKEN) DrawEdge(hdc, &area, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    if (type == SS_ICON || type == SS_BITMAP) {
      drawImageCentered(hdc, image_, imageKind_, area);
      return;
    }
    UINT format = (s & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    if (type == SS_CENTER) format |= DT_CENTER;
    if (type == SS_RIGHT) format |= DT_RIGHT;
    // SS_CENTERIMAGE centres one line vertically; SS_SIMPLE and SS_LEFTNOWORDWRAP keep one line at
    // the top; every other text wraps.
    if (s & SS_CENTERIMAGE)
      format |= DT_SINGLELINE | DT_VCENTER;
    else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
      format |= DT_SINGLELINE;
    else
      format |= DT_WORDBREAK;
    drawText(hdc, windowText(hwnd()), area, format, textColor);
  }

 private:
  // A picture static of a dialog template names its icon or bitmap in its
  // text ("#301" or a name), a resource of the module that creates it.
  void loadPicture(const CREATESTRUCTW& create) {
    const DWORD type = static_cast<DWORD>(create.style) & SS_TYPEMASK;
    // Only icon and bitmap statics with non-empty text load anything.
    if ((type != SS_ICON && type != SS_BITMAP) || !create.lpszName || !*create.lpszName) return;
    if (type == SS_ICON)
      exchangeImage(LoadIconW(create.hInstance, create.lpszName), ImageKind::Icon);
    else
      exchangeImage(LoadBitmapW(create.hInstance, create.lpszName), ImageKind::Bitmap);
    // exchangeImage clears the ownership flag, so it is set afterwards; a failed load leaves
    // nothing to free.
    ownedBitmap_ = image_ && type == SS_BITMAP;  // loaded here, so freed here
  }

  // A picture set by a program belongs to it; the previous one goes back to
  // the caller.
  LRESULT exchangeImage(HANDLE image, ImageKind kind) {
    // Replacing a loaded bitmap hands it back to the caller and drops ownership, so the destructor
    // will not free it.
    ownedBitmap_ = false;
    HANDLE previous = image_;
    image_ = image;
    imageKind_ = kind;
    return reinterpret_cast<LRESULT>(previous);
  }

  HANDLE image_ = nullptr;
  ImageKind imageKind_ = ImageKind::Bitmap;
  bool ownedBitmap_ = false;
};

}  // namespace

// Two classes: one window procedure covers every button style and one every static style.
std::vector<ClassEntry> buttonClasses() { return {{L"Button", controlProc<Button>}, {L"Static", controlProc<Static>}}; }

}  // namespace platform::controls
