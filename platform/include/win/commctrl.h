// The standard controls under their Win32 names: buttons, statics, edits,
// list and combo boxes, and the common controls (list view, tree view, tab,
// up-down, trackbar, progress bar, IP address). Image lists are GDI's
// (win/gdi.h).
//
// Every class is registered with the window manager when the layer loads, so
// a control is made by class name through CreateWindowExW, as a dialog
// template makes it. A control keeps its data in its window's state object,
// notifies its parent synchronously (WM_COMMAND, WM_NOTIFY, WM_HSCROLL/
// WM_VSCROLL) as Windows does, and draws itself on WM_PRINTCLIENT and
// WM_PAINT (BeginPaint's DC, or a DC given in wParam) in a plain Windows-like
// look.
//
// The scripted user's choice (PLATFORM_WM_USER_CHOOSE, platform/ui.h) is a
// click on the item through the control's window procedure: a list or combo
// box item, a tab, a tree item (counted among those shown), a list view
// row; for an up-down item 0 is the up arrow and 1 the down arrow; for a
// trackbar the index is the position the thumb is dragged to. The items a
// control shows in a dump (PLATFORM_WM_DUMP_ITEMS) read "[index] text
// (data N) selected"; ranges read "position P (low..high)".
//
// Records exchanged with the controls live in memory only; they keep the
// Windows field order. The control messages the dialog manager and the data
// exchange send too are declared in win/dialogs.h, once for both.
#pragma once

#include <win/dialogs.h>
#include <win/gdi.h>
#include <win/user.h>

// ---- Window messages the controls answer or send ----

constexpr UINT WM_DRAWITEM = 0x002B;
// Sent to the owner of an owner-draw control before an item is drawn; the owner writes the item's
// size into the MEASUREITEMSTRUCT that lParam points to.
constexpr UINT WM_MEASUREITEM = 0x002C;
// Clipboard messages an edit control answers. WM_CUT acts as WM_COPY followed by WM_CLEAR on the
// selection, and WM_PASTE replaces the selection.
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;

// Scroll codes (WM_HSCROLL / WM_VSCROLL from up-downs, trackbars and scroll bars).
constexpr WORD SB_LINEUP = 0;
// The horizontal names share the vertical ones' values (LINELEFT equals LINEUP, 0; RIGHT equals
// BOTTOM, 7). One switch on the code, the low word of wParam, therefore serves WM_HSCROLL and
// WM_VSCROLL alike.
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
// With SB_THUMBPOSITION and SB_THUMBTRACK, the high word of wParam carries the dragged-to
// position, which is limited to 16 bits. SBM_GETSCROLLINFO with SIF_TRACKPOS gives it as a full
// int.
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;

// Owner drawing.
constexpr UINT ODT_MENU = 1;
// CtlType in DRAWITEMSTRUCT and MEASUREITEMSTRUCT holds one of these ODT_ values, so the owner can
// tell which kind of control is asking.
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODT_STATIC = 5;
// itemAction says why the item is drawn. ODA_DRAWENTIRE means a full paint; ODA_SELECT or
// ODA_FOCUS means only that state changed, and the new state is read from itemState.
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
// itemState is a set of bits. An item that is both selected and focused arrives as 0x0011
// (ODS_SELECTED | ODS_FOCUS), so test each bit with & rather than ==.
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;
constexpr UINT ODS_DEFAULT = 0x0020;
// Marks a drawing of a combo box's selection field, as opposed to an item in its drop-down list.
constexpr UINT ODS_COMBOBOXEDIT = 0x1000;

// The owner draws into hDC within rcItem, which excludes its right and bottom edges like every
// RECT. itemData is the value stored with the item through LB_SETITEMDATA or CB_SETITEMDATA.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// The owner answers WM_MEASUREITEM by filling itemWidth and itemHeight; the other fields identify
// the control and the item.
struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// ---- Buttons ("Button") ----

constexpr DWORD BS_LEFTTEXT = 0x0020;
// BS_ICON and BS_BITMAP make the button show the image set with BM_SETIMAGE in place of its text;
// BM_GETIMAGE reads that image back.
constexpr DWORD BS_ICON = 0x0040;
constexpr DWORD BS_BITMAP = 0x0080;
// Alignment is a two-bit field, not a set of flags. BS_CENTER (0x0300) is BS_LEFT | BS_RIGHT, and
// BS_VCENTER (0x0C00) is BS_TOP | BS_BOTTOM. A centered style therefore also passes (style &
// BS_LEFT), so compare (style & BS_CENTER) == BS_LEFT instead.
constexpr DWORD BS_LEFT = 0x0100;
constexpr DWORD BS_RIGHT = 0x0200;
constexpr DWORD BS_CENTER = 0x0300;
constexpr DWORD BS_TOP = 0x0400;
constexpr DWORD BS_BOTTOM = 0x0800;
constexpr DWORD BS_VCENTER = 0x0C00;
// BS_PUSHLIKE draws a check box or radio button as a push button that stays down while it is
// checked.
constexpr DWORD BS_PUSHLIKE = 0x1000;
constexpr DWORD BS_MULTILINE = 0x2000;
// BS_NOTIFY is needed before the button sends BN_DOUBLECLICKED, BN_SETFOCUS and BN_KILLFOCUS to
// its parent in WM_COMMAND.
constexpr DWORD BS_NOTIFY = 0x4000;
constexpr DWORD BS_FLAT = 0x8000;

constexpr UINT BM_GETIMAGE = 0x00F6;
constexpr UINT BM_SETIMAGE = 0x00F7;

// These bits of the button's state accompany the check state: BST_PUSHED while the button is held
// down, and BST_FOCUS while it has the keyboard focus.
constexpr UINT BST_PUSHED = 0x0004;
constexpr UINT BST_FOCUS = 0x0008;

constexpr WORD BN_DOUBLECLICKED = 5;
constexpr WORD BN_SETFOCUS = 6;
constexpr WORD BN_KILLFOCUS = 7;

// ---- Statics ("Static") ----

constexpr DWORD SS_RIGHT = 0x0002;
// The RECT kinds fill the whole control with one colour, the FRAME kinds draw only its border, and
// the ETCHED kinds draw sunken lines.
constexpr DWORD SS_BLACKRECT = 0x0004;
constexpr DWORD SS_GRAYRECT = 0x0005;
constexpr DWORD SS_WHITERECT = 0x0006;
constexpr DWORD SS_BLACKFRAME = 0x0007;
constexpr DWORD SS_GRAYFRAME = 0x0008;
constexpr DWORD SS_WHITEFRAME = 0x0009;
constexpr DWORD SS_SIMPLE = 0x000B;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
constexpr DWORD SS_OWNERDRAW = 0x000D;
// An SS_BITMAP static shows the bitmap set with STM_SETIMAGE; adding SS_CENTERIMAGE centers that
// bitmap in the control.
constexpr DWORD SS_BITMAP = 0x000E;
constexpr DWORD SS_ETCHEDHORZ = 0x0010;
constexpr DWORD SS_ETCHEDVERT = 0x0011;
constexpr DWORD SS_ETCHEDFRAME = 0x0012;
// The static's kind is a number in the low five bits, not a set of flags. SS_BLACKFRAME (0x0007)
// shares bits with SS_RIGHT (0x0002) and SS_BLACKRECT (0x0004), so test (style & SS_TYPEMASK) ==
// SS_BLACKFRAME.
constexpr DWORD SS_TYPEMASK = 0x001F;
// SS_NOTIFY is needed before the static sends STN_CLICKED and STN_DBLCLK to its parent.
constexpr DWORD SS_NOTIFY = 0x0100;
constexpr DWORD SS_CENTERIMAGE = 0x0200;
constexpr DWORD SS_SUNKEN = 0x1000;

// STM_SETICON and STM_SETIMAGE return the image the static showed before the call.
constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_GETICON = 0x0171;
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
constexpr WORD STN_CLICKED = 0;
constexpr WORD STN_DBLCLK = 1;

// ---- Edits ("Edit") ----

constexpr DWORD ES_LEFT = 0x0000;
// ES_LEFT is 0, so left alignment is simply the absence of ES_CENTER and ES_RIGHT and cannot be
// tested with &.
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
// ES_PASSWORD shows each character as the password character. EM_SETPASSWORDCHAR changes that
// character and EM_GETPASSWORDCHAR reads it.
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_NUMBER = 0x2000;

// EM_GETSEL returns the selection's start in the low word and its end, one past the last selected
// character, in the high word. The DWORD pointers in wParam and lParam, when not null, receive the
// same values at full width.
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SCROLLCARET = 0x00B7;
// EM_GETMODIFY reports whether the text has changed since the flag was last cleared with
// EM_SETMODIFY(FALSE).
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
// EM_REPLACESEL puts lParam's text in place of the selection, or at the caret when nothing is
// selected.
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;

// ---- List boxes ("ListBox") ----

constexpr DWORD LBS_NOTIFY = 0x0001;
// With LBS_SORT, LB_ADDSTRING places each string in sorted order; LB_INSERTSTRING still inserts at
// the index it is given.
constexpr DWORD LBS_SORT = 0x0002;
// LBS_MULTIPLESEL toggles each clicked item, while LBS_EXTENDEDSEL selects ranges with Shift and
// Ctrl. With either style, read the selection through LB_GETSELCOUNT and LB_GETSELITEMS, not
// LB_GETCURSEL.
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
// All owner-drawn items share one height, which is measured once through WM_MEASUREITEM. Without
// LBS_HASSTRINGS, the value passed for an item is kept as its data rather than as text.
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
// Without LBS_NOINTEGRALHEIGHT, the box shrinks so that it shows only whole items.
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
// A sorted list box that notifies its parent and has a vertical scroll bar and a border.
constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;

// LB_ADDSTRING returns the new item's index (its sorted place under LBS_SORT), or LB_ERR or
// LB_ERRSPACE on failure.
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
// LB_SETSEL selects (wParam TRUE) or deselects the item at lParam in a multiple-selection box; an
// lParam of -1 applies to every item.
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
// The length excludes the terminating null, so LB_GETTEXT needs a buffer one character larger. For
// "abc" this returns 3, and the buffer must hold 4.
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_GETTOPINDEX = 0x018E;
// LB_FINDSTRING matches a prefix and LB_FINDSTRINGEXACT the whole text, both ignoring case. Each
// starts after the item at wParam (-1 for the start) and wraps around. LB_SELECTSTRING finds the
// same way and then selects the item.
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;
constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;

// Results are signed LRESULTs, so compare against LB_ERR (-1) and LB_ERRSPACE (-2) before using a
// result as an index.
constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;

constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// ---- Combo boxes ("ComboBox") ----

constexpr DWORD CBS_SIMPLE = 0x0001;
// CBS_OWNERDRAWFIXED measures one height for all items with WM_MEASUREITEM; CBS_OWNERDRAWVARIABLE
// asks once for each item.
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;
constexpr DWORD CBS_UPPERCASE = 0x2000;
constexpr DWORD CBS_LOWERCASE = 0x4000;

// CB_GETEDITSEL packs the edit field's selection the way EM_GETSEL does. CB_SETEDITSEL takes the
// start and end as the low and high words of lParam.
constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
// CB_SHOWDROPDOWN opens (TRUE) or closes the list, and CB_GETDROPPEDSTATE tells whether it is
// open.
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_SETITEMHEIGHT = 0x0153;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CB_GETHORIZONTALEXTENT = 0x015D;
constexpr UINT CB_SETHORIZONTALEXTENT = 0x015E;
constexpr UINT CB_GETDROPPEDWIDTH = 0x015F;
constexpr UINT CB_SETDROPPEDWIDTH = 0x0160;

constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERRSPACE = -2;

// The list closed without the user's choice being taken.
constexpr WORD CBN_SELENDCANCEL = 10;

// The edit field of a drop-down combo box is its child with this id.
constexpr int COMBOBOX_EDIT_ID = 1001;

// ---- Scroll bars ("ScrollBar") ----
// The bar tells its parent what the user asks for (WM_HSCROLL or WM_VSCROLL
// with a scroll code, the bar as lParam) and moves only when the parent sets
// its position; while the user drags the thumb, the thumb follows the mouse
// and SB_THUMBTRACK/SB_THUMBPOSITION carry the position it is dragged to.
// An arrow or the channel held down repeats its code (after 400 ms, then
// every 50 ms) while the mouse stays on it. Arrow keys, Page Up/Down, Home
// and End act when the bar has the focus. The range of a new bar is 0..0.

constexpr DWORD SBS_HORZ = 0x0000;
// SBS_HORZ is 0, so a bar is horizontal unless SBS_VERT is set.
constexpr DWORD SBS_VERT = 0x0001;

// SBM_SETPOS returns the previous position. SBM_SETRANGE takes the minimum in wParam and the
// maximum in lParam; SBM_SETRANGEREDRAW does the same and also redraws.
constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
constexpr UINT SBM_GETRANGE = 0x00E3;
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

// fMask picks which SCROLLINFO fields SBM_SETSCROLLINFO reads and SBM_GETSCROLLINFO fills. SIF_ALL
// works out to 0x0017.
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// cbSize holds sizeof(SCROLLINFO). nTrackPos is the thumb's position during a drag and is only
// returned, not set.
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// ---- Common controls ----

constexpr UINT NM_CLICK = static_cast<UINT>(-2);
// Notification codes are small negative numbers stored as UINT; NM_DBLCLK, for example, is
// 0xFFFFFFFD. Compare NMHDR's code as a UINT, and note that each control's codes count downward
// from its _FIRST value.
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT NM_RETURN = static_cast<UINT>(-4);
constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
constexpr UINT NM_SETFOCUS = static_cast<UINT>(-7);
constexpr UINT NM_KILLFOCUS = static_cast<UINT>(-8);

// ---- List view ("SysListView32") ----

#define WC_LISTVIEWW L"SysListView32"
// LVM_ messages are 0x1000 plus an offset; LVM_GETITEMW is 0x1000 + 75 = 0x104B.
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0;
constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_SETCOLUMNORDERARRAY = LVM_FIRST + 58;
constexpr UINT LVM_GETCOLUMNORDERARRAY = LVM_FIRST + 59;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_FINDITEMW = LVM_FIRST + 83;
constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
constexpr UINT LVM_SETCOLUMNW = LVM_FIRST + 96;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;
// The names without W map to the wide messages, because text here is wchar_t.
constexpr UINT LVM_GETITEM = LVM_GETITEMW;
constexpr UINT LVM_SETITEM = LVM_SETITEMW;
constexpr UINT LVM_INSERTITEM = LVM_INSERTITEMW;
constexpr UINT LVM_FINDITEM = LVM_FINDITEMW;
constexpr UINT LVM_GETCOLUMN = LVM_GETCOLUMNW;
constexpr UINT LVM_SETCOLUMN = LVM_SETCOLUMNW;
constexpr UINT LVM_INSERTCOLUMN = LVM_INSERTCOLUMNW;
constexpr UINT LVM_GETITEMTEXT = LVM_GETITEMTEXTW;
constexpr UINT LVM_SETITEMTEXT = LVM_SETITEMTEXTW;

// The view is a number held in the low two bits, with LVS_ICON as 0. Test it with (style &
// LVS_TYPEMASK) == LVS_REPORT.
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_SORTASCENDING = 0x0010;
constexpr DWORD LVS_SORTDESCENDING = 0x0020;
constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
constexpr DWORD LVS_NOLABELWRAP = 0x0080;
constexpr DWORD LVS_NOSCROLL = 0x2000;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;

// Extended styles are separate from the window style, since LVS_EX_GRIDLINES and LVS_REPORT are
// both 1. They are set with LVM_SETEXTENDEDLISTVIEWSTYLE, where wParam is the mask of bits to
// change and lParam their new values.
constexpr DWORD LVS_EX_GRIDLINES = 0x00000001;
constexpr DWORD LVS_EX_SUBITEMIMAGES = 0x00000002;
// Shows a check box as the item's state image: index 1 when unchecked, index 2 when checked.
constexpr DWORD LVS_EX_CHECKBOXES = 0x00000004;
constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x00000010;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;
constexpr DWORD LVS_EX_INFOTIP = 0x00000400;
constexpr DWORD LVS_EX_LABELTIP = 0x00004000;
constexpr DWORD LVS_EX_DOUBLEBUFFER = 0x00010000;

// LVITEMW.mask picks which fields are read or filled. LVIF_TEXT uses pszText and cchTextMax,
// LVIF_STATE uses state under stateMask, and LVIF_PARAM, LVIF_IMAGE and LVIF_INDENT use lParam,
// iImage and iIndent.
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIF_INDENT = 0x0010;

constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_CUT = 0x0004;
constexpr UINT LVIS_DROPHILITED = 0x0008;
// Besides the LVIS_ flags, state holds an overlay index in bits 8 to 11 and a state-image index in
// bits 12 to 15.
constexpr UINT LVIS_OVERLAYMASK = 0x0F00;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
// Shifts an index into the state-image bits. INDEXTOSTATEIMAGEMASK(2) gives 0x2000, the checked
// box under LVS_EX_CHECKBOXES. An index above 15 lands outside LVIS_STATEIMAGEMASK; 16, for
// instance, gives 0x10000.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

// These flags go in LVM_GETNEXTITEM's lParam. LVNI_SELECTED with wParam -1 finds the first
// selected item, and LVNI_ALL (0) takes the next item in index order.
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVNI_ABOVE = 0x0100;
constexpr UINT LVNI_BELOW = 0x0200;

constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr UINT LVCF_IMAGE = 0x0010;
constexpr UINT LVCF_ORDER = 0x0020;
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;
// Special widths for LVM_SETCOLUMNWIDTH: LVSCW_AUTOSIZE fits the widest item, and
// LVSCW_AUTOSIZE_USEHEADER also fits the header text.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

// wParam of LVM_SETIMAGELIST picks which list is set: normal icons, small icons or state images.
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;

// For LVM_GETITEMRECT, the caller puts one of these in the RECT's left field before sending; the
// rectangle then overwrites it.
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr int LVIR_SELECTBOUNDS = 3;

// LVHT_ONITEM is 0x000E, meaning any of the three parts of an item. LVHT_NOWHERE means the point
// is inside the control but on no item.
constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;

// LVFI_PARAM compares lParam, LVFI_STRING compares psz with the whole text, and adding
// LVFI_PARTIAL compares only a prefix.
constexpr UINT LVFI_PARAM = 0x0001;
constexpr UINT LVFI_STRING = 0x0002;
constexpr UINT LVFI_PARTIAL = 0x0008;

// I_IMAGECALLBACK has the parent supply the image when it is needed; I_IMAGENONE shows no image.
constexpr int I_IMAGECALLBACK = -1;
constexpr int I_IMAGENONE = -2;

// To read text, pszText points to a buffer of cchTextMax characters including the null. iSubItem 0
// is the item itself, and 1 and above are its columns.
struct LVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
  int iGroupId;
  UINT cColumns;
  UINT* puColumns;
};
using LVITEM = LVITEMW;
using LPLVITEMW = LVITEMW*;

// mask works as in LVITEMW. cx is the width in pixels, fmt an LVCFMT_ value, and iOrder the
// column's place counted from the left.
struct LVCOLUMNW {
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
};
using LVCOLUMN = LVCOLUMNW;
using LPLVCOLUMNW = LVCOLUMNW*;

struct LVFINDINFOW {
  UINT flags;
  LPCWSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
};
using LVFINDINFO = LVFINDINFOW;

// pt goes in, in the control's client coordinates. flags, iItem and iSubItem come back, with iItem
// set to -1 when no item is hit.
struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};

using PFNLVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);

// LVN_ codes count down from -100, so LVN_ITEMCHANGED is -101, or 0xFFFFFF9B as a UINT.
constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
// LVN_ITEMCHANGING comes before an item changes, and returning TRUE refuses the change;
// LVN_ITEMCHANGED follows once the change is made.
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;

// Each notify record starts with NMHDR, so WM_NOTIFY's lParam, read as NMHDR*, is cast to the
// record its code names. A newly selected item has uChanged containing LVIF_STATE, with
// LVIS_SELECTED set in uNewState and clear in uOldState.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;

// Has the same layout as NMLISTVIEW, plus uKeyFlags for the modifier keys held at a click notice.
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;

// wVKey is the virtual-key code of the pressed key.
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
using LPNMLVKEYDOWN = NMLVKEYDOWN*;

// ---- Tree view ("SysTreeView32") ----

#define WC_TREEVIEWW L"SysTreeView32"
// An incomplete type, so an HTREEITEM can only be compared and passed back, never dereferenced.
struct TREEITEM;
using HTREEITEM = TREEITEM*;

// Four consecutive sentinel values at the top of the address range. TVI_ROOT goes in hParent for a
// top-level item; the other three go in hInsertAfter.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD)))

// TVM_INSERTITEMW works out to 0x1100 + 50 = 0x1132.
constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;
constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
constexpr UINT TVM_HITTEST = TV_FIRST + 17;
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;
constexpr UINT TVM_INSERTITEM = TVM_INSERTITEMW;
constexpr UINT TVM_GETITEM = TVM_GETITEMW;
constexpr UINT TVM_SETITEM = TVM_SETITEMW;

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_NOTOOLTIPS = 0x0080;
constexpr DWORD TVS_CHECKBOXES = 0x0100;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;

// TVIF_HANDLE says that hItem names the item to read or set, and TVIF_CHILDREN makes cChildren
// count.
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;

// TVIS_EXPANDED is set while the item's children are shown; TVIS_EXPANDEDONCE is set after its
// first expansion.
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_CUT = 0x0004;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;

// wParam of TVM_GETNEXTITEM holds the relation, taken from the item in lParam. TVGN_ROOT,
// TVGN_FIRSTVISIBLE, TVGN_CARET (the selected item), TVGN_DROPHILITE and TVGN_LASTVISIBLE ignore
// that item.
constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_DROPHILITE = 0x0008;
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVGN_LASTVISIBLE = 0x000A;

// TVE_TOGGLE (3) is TVE_COLLAPSE | TVE_EXPAND, so it expands a collapsed item and collapses an
// expanded one.
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;

// Tells how the selection moved in TVN_SELCHANGING and TVN_SELCHANGED; a move made by
// TVM_SELECTITEM reports TVC_UNKNOWN.
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

// TVHT_ONITEM is 0x0046, meaning the icon, label or state icon. TVHT_ONITEMBUTTON is the expand
// button, and TVHT_ONITEMINDENT the space to its left.
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;

constexpr int TVSIL_NORMAL = 0;
constexpr int TVSIL_STATE = 2;

// cChildren decides whether an expand button shows before any children are inserted.
struct TVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
using TVITEM = TVITEMW;
using LPTVITEMW = TVITEMW*;

// Has TVITEMW's fields in the same order, plus iIntegral, the item's height as a multiple of the
// standard height.
struct TVITEMEXW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
  int iIntegral;
};

// The union lets the caller fill either item or itemex, whose common leading fields share storage.
// hInsertAfter names a sibling under hParent, or is one of TVI_FIRST, TVI_LAST or TVI_SORT.
struct TVINSERTSTRUCTW {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  union {
    TVITEMEXW itemex;
    TVITEMW item;
  };
};
using TVINSERTSTRUCT = TVINSERTSTRUCTW;
using LPTVINSERTSTRUCTW = TVINSERTSTRUCTW*;

// pt goes in, in client coordinates; flags and hItem come back, with hItem null when no item is
// hit.
struct TVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
};

// TVN_ codes count down from -400, so TVN_SELCHANGEDW is -451.
constexpr UINT TVN_FIRST = static_cast<UINT>(-400);
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;
constexpr UINT TVN_SELCHANGINGW = TVN_FIRST - 50;
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;
// TVN_ITEMEXPANDING arrives before children are shown or hidden, and returning TRUE stops the
// change. TVN_ITEMEXPANDED follows once it is done.
constexpr UINT TVN_ITEMEXPANDINGW = TVN_FIRST - 54;
constexpr UINT TVN_ITEMEXPANDEDW = TVN_FIRST - 55;
constexpr UINT TVN_SELCHANGING = TVN_SELCHANGINGW;
constexpr UINT TVN_SELCHANGED = TVN_SELCHANGEDW;
constexpr UINT TVN_ITEMEXPANDING = TVN_ITEMEXPANDINGW;
constexpr UINT TVN_ITEMEXPANDED = TVN_ITEMEXPANDEDW;

// itemOld and itemNew carry hItem, state and lParam of the item before and after the change. For
// selection notices, action holds a TVC_ value.
struct NMTREEVIEWW {
  NMHDR hdr;
  UINT action;
  TVITEMW itemOld;
  TVITEMW itemNew;
  POINT ptDrag;
};
using NMTREEVIEW = NMTREEVIEWW;
using LPNMTREEVIEWW = NMTREEVIEWW*;
using LPNMTREEVIEW = NMTREEVIEWW*;

struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
using LPNMTVKEYDOWN = NMTVKEYDOWN*;

// ---- Tooltips ("tooltips_class32") ----
// The control keeps its tools and their texts; there is no pointer to
// hover with, so it never pops up.

#define TOOLTIPS_CLASSW L"tooltips_class32"
// TTM_ACTIVATE turns the tooltip on (wParam TRUE) or off.
constexpr UINT TTM_ACTIVATE = WM_USER + 1;
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
constexpr UINT TTM_POP = WM_USER + 28;
// Only the wide records exist, so the unsuffixed names map to the W messages.
constexpr UINT TTM_ADDTOOLW = WM_USER + 50;
constexpr UINT TTM_DELTOOLW = WM_USER + 51;
constexpr UINT TTM_NEWTOOLRECTW = WM_USER + 52;
constexpr UINT TTM_GETTEXTW = WM_USER + 56;
constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;
constexpr UINT TTM_ADDTOOL = TTM_ADDTOOLW;
constexpr UINT TTM_DELTOOL = TTM_DELTOOLW;
constexpr UINT TTM_NEWTOOLRECT = TTM_NEWTOOLRECTW;
constexpr UINT TTM_GETTEXT = TTM_GETTEXTW;
constexpr UINT TTM_UPDATETIPTEXT = TTM_UPDATETIPTEXTW;

constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;
// With TTF_IDISHWND, uId is a window handle and the tool is that whole window; otherwise uId is an
// id and rect is the tool's area within hwnd.
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_SUBCLASS = 0x0010;
// wParam of TTM_SETDELAYTIME picks which delay lParam sets, in milliseconds. TTDT_AUTOMATIC
// derives all three delays from lParam.
constexpr WPARAM TTDT_AUTOMATIC = 0;
constexpr WPARAM TTDT_RESHOW = 1;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr WPARAM TTDT_INITIAL = 3;

// cbSize holds sizeof(TTTOOLINFOW). hwnd and uId identify the tool for TTM_DELTOOL,
// TTM_NEWTOOLRECT and TTM_UPDATETIPTEXT.
struct TTTOOLINFOW {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPWSTR lpszText;  // a text, or MAKEINTRESOURCE of a string of `hinst`
  LPARAM lParam;
  void* lpReserved;
};
using TOOLINFOW = TTTOOLINFOW;
using TTTOOLINFO = TTTOOLINFOW;

// ---- Tab control ("SysTabControl32") ----

constexpr UINT TCM_GETIMAGELIST = TCM_FIRST + 2;
constexpr UINT TCM_SETIMAGELIST = TCM_FIRST + 3;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
constexpr UINT TCM_GETTOOLTIPS = TCM_FIRST + 45;
constexpr UINT TCM_SETTOOLTIPS = TCM_FIRST + 46;
// Converts the RECT at lParam in place. wParam TRUE turns a display area into the window rectangle
// that holds it along with the tabs; FALSE does the reverse.
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr UINT TCM_SETITEMSIZE = TCM_FIRST + 41;
constexpr UINT TCM_SETPADDING = TCM_FIRST + 43;
constexpr UINT TCM_GETROWCOUNT = TCM_FIRST + 44;
constexpr UINT TCM_GETCURFOCUS = TCM_FIRST + 47;
constexpr UINT TCM_SETCURFOCUS = TCM_FIRST + 48;
constexpr UINT TCM_SETMINTABWIDTH = TCM_FIRST + 49;
constexpr UINT TCM_GETITEM = TCM_GETITEMW;
constexpr UINT TCM_SETITEM = TCM_SETITEMW;
constexpr UINT TCM_INSERTITEM = TCM_INSERTITEMW;

// TCS_TABS is 0, the default look; TCS_BUTTONS shows the tabs as buttons.
constexpr DWORD TCS_TABS = 0x0000;
constexpr DWORD TCS_MULTILINE = 0x0200;
constexpr DWORD TCS_BUTTONS = 0x0100;
constexpr DWORD TCS_FIXEDWIDTH = 0x0400;
constexpr DWORD TCS_FOCUSNEVER = 0x8000;

constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_STATE = 0x0010;

// TCHT_ONITEM (0x0006) means the icon or the label. TCM_HITTEST returns the tab's index, or -1
// together with TCHT_NOWHERE.
constexpr UINT TCHT_NOWHERE = 0x0001;
constexpr UINT TCHT_ONITEMICON = 0x0002;
constexpr UINT TCHT_ONITEMLABEL = 0x0004;
constexpr UINT TCHT_ONITEM = TCHT_ONITEMICON | TCHT_ONITEMLABEL;

using TCITEM = TCITEMW;
using LPTCITEMW = TCITEMW*;

// pt goes in, in client coordinates; flags comes back, and the tab index is the message's result.
struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};

constexpr UINT TCN_KEYDOWN = TCN_FIRST - 0;

// ---- Up-down ("msctls_updown32") ----

#define UPDOWN_CLASSW L"msctls_updown32"
// UDM_SETRANGE packs the bounds into 16-bit halves of lParam (maximum low, minimum high), which
// keeps them within UD_MINVAL..UD_MAXVAL. UDM_SETRANGE32 instead takes the minimum in wParam and
// the maximum in lParam as full ints.
constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETBASE = WM_USER + 109;
constexpr UINT UDM_GETBASE = WM_USER + 110;
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
constexpr UINT UDM_GETPOS32 = WM_USER + 114;

// UDS_WRAP jumps from one end of the range to the other instead of stopping at the end.
constexpr DWORD UDS_WRAP = 0x0001;
// UDS_SETBUDDYINT writes the position as text into the buddy window, with thousands separators
// unless UDS_NOTHOUSANDS is set.
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
// UDS_AUTOBUDDY takes the previous window in z-order as the buddy.
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;

// 0x7FFF is 32767, the largest 16-bit signed value, which makes UD_MINVAL -32767.
constexpr int UD_MAXVAL = 0x7FFF;
constexpr int UD_MINVAL = -UD_MAXVAL;

constexpr UINT UDN_FIRST = static_cast<UINT>(-721);
// UDN_DELTAPOS is -722. It arrives before the position changes, with iPos the current position and
// iDelta the proposed step; returning nonzero stops the change.
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;

struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;
using NM_UPDOWN = NMUPDOWN;

// ---- Trackbar ("msctls_trackbar32") ----

#define TRACKBAR_CLASSW L"msctls_trackbar32"
// TBM_GETPOS is WM_USER itself.
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_SETPOS = WM_USER + 5;
// TBM_SETRANGE takes the minimum in lParam's low word and the maximum in its high word, redrawing
// when wParam is TRUE. TBM_SETRANGEMIN and TBM_SETRANGEMAX take full ints in lParam.
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
constexpr UINT TBM_CLEARTICS = WM_USER + 9;
constexpr UINT TBM_GETNUMTICS = WM_USER + 16;
// With TBS_AUTOTICKS, TBM_SETTICFREQ places a tick every wParam positions.
constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
constexpr UINT TBM_GETLINESIZE = WM_USER + 24;

constexpr DWORD TBS_AUTOTICKS = 0x0001;
constexpr DWORD TBS_VERT = 0x0002;
constexpr DWORD TBS_HORZ = 0x0000;
// TBS_TOP and TBS_LEFT share 0x0004, read as left for a TBS_VERT bar and as top for a horizontal
// one. TBS_HORZ, TBS_BOTTOM and TBS_RIGHT are 0, the default.
constexpr DWORD TBS_TOP = 0x0004;
constexpr DWORD TBS_BOTTOM = 0x0000;
constexpr DWORD TBS_LEFT = 0x0004;
constexpr DWORD TBS_RIGHT = 0x0000;
constexpr DWORD TBS_BOTH = 0x0008;
constexpr DWORD TBS_NOTICKS = 0x0010;
constexpr DWORD TBS_NOTHUMB = 0x0080;

// The TB_ codes equal the SB_ codes (0 to 8) and arrive in the low word of WM_HSCROLL or
// WM_VSCROLL's wParam. One handler can therefore serve both trackbars and scroll bars.
constexpr WORD TB_LINEUP = 0;
constexpr WORD TB_LINEDOWN = 1;
constexpr WORD TB_PAGEUP = 2;
constexpr WORD TB_PAGEDOWN = 3;
constexpr WORD TB_THUMBPOSITION = 4;
constexpr WORD TB_THUMBTRACK = 5;
constexpr WORD TB_TOP = 6;
constexpr WORD TB_BOTTOM = 7;
constexpr WORD TB_ENDTRACK = 8;

// ---- Progress bar ("msctls_progress32") ----

#define PROGRESS_CLASSW L"msctls_progress32"
// PBM_SETRANGE packs a 16-bit low and high into lParam and returns the old range packed the same
// way. PBM_SETRANGE32 takes full ints in wParam and lParam.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
// PBM_DELTAPOS adds wParam to the position, and PBM_STEPIT adds the step set with PBM_SETSTEP;
// each returns the previous position.
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
// Fills a PBRANGE at lParam when lParam is not null. It returns the low bound when wParam is TRUE
// and the high bound otherwise.
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;
// A fixed value outside the WM_USER range used by the other PBM_ messages.
constexpr UINT PBM_SETBKCOLOR = 0x2001;

constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;

struct PBRANGE {
  int iLow;
  int iHigh;
};

// ---- IP address control ("SysIPAddress32") ----

#define WC_IPADDRESSW L"SysIPAddress32"
// IPM_SETADDRESS takes a MAKEIPADDRESS value in lParam. IPM_GETADDRESS stores the address at the
// DWORD pointer in lParam and returns how many fields are filled.
constexpr UINT IPM_CLEARADDRESS = WM_USER + 100;
constexpr UINT IPM_SETADDRESS = WM_USER + 101;
constexpr UINT IPM_GETADDRESS = WM_USER + 102;
constexpr UINT IPM_SETRANGE = WM_USER + 103;
constexpr UINT IPM_SETFOCUS = WM_USER + 104;
// IPM_ISBLANK returns nonzero when all four fields are empty.
constexpr UINT IPM_ISBLANK = WM_USER + 105;

constexpr UINT IPN_FIRST = static_cast<UINT>(-860);
constexpr UINT IPN_FIELDCHANGED = IPN_FIRST - 0;

// iField counts the fields 0 to 3 from the left, and iValue is the new value of that field.
struct NMIPADDRESS {
  NMHDR hdr;
  int iField;
  int iValue;
};
using LPNMIPADDRESS = NMIPADDRESS*;

// Packs the first octet into the top byte, so MAKEIPADDRESS(10, 0, 0, 1) is 0x0A000001.
constexpr LPARAM MAKEIPADDRESS(BYTE b1, BYTE b2, BYTE b3, BYTE b4) {
  // The OR is done in DWORD and only then widened. A first octet of 128 or more (192 gives
  // 0xC0000000) therefore stays positive in a 64-bit LPARAM rather than being sign-extended.
  return static_cast<LPARAM>((static_cast<DWORD>(b1) << 24) | (static_cast<DWORD>(b2) << 16) |
                             (static_cast<DWORD>(b3) << 8) | b4);
}
