/*
 * Manages and draws the icon combo box's items, where each item's data is the icon shown for it.
 * Icons loaded from resources are not kept in fileIcons_ and are never destroyed here. Icons
 * extracted from files are kept there and destroyed when their item is deleted or the control
 * goes. DrawItem paints the background and colours for the item's state, then DrawItemContent
 * draws the icon at a fixed left position and the text after it. Bind applies the measured item
 * height once the control is subclassed.
 */
#include "IconComboBox.h"

#include "Trace.h"

#include <win/resources.h>
#include <win/shell.h>

#include <algorithm>

namespace {

constexpr COLORREF kDisabledGrey = 0xC0C0C0;
constexpr int kIconLeft = 5;
constexpr int kTextGap = 9;  // between the icon's left edge plus its width and the text

}  // namespace

BOOL CIconComboBox::Bind(UINT id, CWnd* parent) {
  if (!SubclassDlgItem(id, parent)) return FALSE;
  // MeasureItem writes only itemHeight, so the other fields are filled just to make a valid
  // structure.
  MEASUREITEMSTRUCT measure{ODT_COMBOBOX, id, 0, 0, 0, 0};
  MeasureItem(&measure);
  // Index 0 sets the height of the list's items (the selection field is -1). With 16-pixel icons
  // the height becomes 18.
  SetItemHeight(0, measure.itemHeight);
  return TRUE;
}

int CIconComboBox::AddIconItem(UINT iconId, LPCWSTR text) {
  HICON icon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(iconId));
  if (!icon) return -1;
  const int index = AddString(text);
  if (index >= 0) SetItemData(index, reinterpret_cast<DWORD_PTR>(icon));
  return index;
}

CIconComboBox::~CIconComboBox() {
  for (HICON icon : fileIcons_) ::DestroyIcon(icon);
}

int CIconComboBox::InsertFileIcon(int index, LPCWSTR path) {
  HICON icon = ::ExtractIconW(AfxGetInstanceHandle(), path, 0);
  if (!icon) return -1;
  // A negative index appends. AddFileIconItem passes -1, while InsertFileIconItem clamps to 0 and
  // so inserts at the top instead.
  const int item = index < 0 ? AddString(path) : InsertString(index, path);
  if (item < 0) {
    ::DestroyIcon(icon);
    return item;
  }
  SetItemData(item, reinterpret_cast<DWORD_PTR>(icon));
  fileIcons_.push_back(icon);
  return item;
}

int CIconComboBox::AddFileIconItem(LPCWSTR path) { return InsertFileIcon(-1, path); }

int CIconComboBox::InsertFileIconItem(int index, LPCWSTR path) { return InsertFileIcon(std::max(index, 0), path); }

void CIconComboBox::SelectItemByText(LPCWSTR text) {
  const int found = FindStringExact(-1, text);
  if (found != CB_ERR) {
    SetCurSel(found);
  } else if (GetCount() > 0) {
    SetCurSel(0);
  }
}

int CIconComboBox::DeleteIconItem(int index) {
  // The check also turns away the CB_ERR (-1) that DeleteIconItemByText passes when no item has
  // the text.
  if (index < 0 || index >= GetCount()) return CB_ERR;
  // The item's icon is read before the item is deleted, because its data is gone afterwards.
  const auto icon = reinterpret_cast<HICON>(GetItemData(index));
  const int left = DeleteString(static_cast<UINT>(index));
  // Only icons extracted by this control are destroyed. Resource icons from AddIconItem are left
  // as they are.
  if (const auto made = std::find(fileIcons_.begin(), fileIcons_.end(), icon); made != fileIcons_.end()) {
    ::DestroyIcon(icon);
    fileIcons_.erase(made);
  }
  return left;
}

int CIconComboBox::DeleteIconItemByText(LPCWSTR text) { return DeleteIconItem(FindStringExact(-1, text)); }

void CIconComboBox::MeasureItem(LPMEASUREITEMSTRUCT item) { item->itemHeight = static_cast<UINT>(iconHeight_ + 2); }

void CIconComboBox::DrawItem(LPDRAWITEMSTRUCT item) {
  CDC* dc = CDC::FromHandle(item->hDC);
  // A disabled item selects grey tools but paints no background rectangle, and draws its content
  // as not selected.
  if (item->itemState & ODS_DISABLED) {
    CBrush brush(kDisabledGrey);
    CPen pen(PS_SOLID, 1, kDisabledGrey);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&pen);
    DrawItemContent(item, FALSE);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    return;
  }
  // Focus-only changes skip the background and content, and only toggle the focus rectangle below.
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const COLORREF back = ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    CBrush brush(back);
    CPen pen(PS_SOLID, 1, back);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&pen);
    // The brush and the pen share a colour, so the rectangle fills the item in one solid colour,
    // outline included.
    dc->Rectangle(&item->rcItem);
    dc->SetBkColor(back);
    dc->SetTextColor(::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawItemContent(item, selected);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
  }
  // DrawFocusRect inverts pixels, so drawing it again for the same item erases it.
  if (item->itemAction & ODA_FOCUS) dc->DrawFocusRect(&item->rcItem);
}

void CIconComboBox::DrawItemContent(LPDRAWITEMSTRUCT item, BOOL) {
  // With no current selection, no item's icon or text is drawn, the list's items included.
  if (GetCurSel() == CB_ERR) {
    WriteTrace(L"CB_ERR\n");
    return;
  }
  if (GetCount() == 0) {
    WriteTrace(L"GetCount()\n");
    return;
  }
  const int index = static_cast<int>(item->itemID);
  HICON icon = index >= 0 && index < GetCount() ? reinterpret_cast<HICON>(GetItemData(index)) : nullptr;
  if (!icon) {
    WriteTrace(L"hIcon is null\n");
    return;
  }
  const RECT& area = item->rcItem;
  // The icon is centred vertically. An item from 0 to 18 with a 16-pixel icon gives top 9 - 8 = 1.
  const int top = (area.top + area.bottom) / 2 - iconHeight_ / 2;
  ::DrawIconEx(item->hDC, kIconLeft, top, icon, iconWidth_, iconHeight_, 0, nullptr, DI_NORMAL);
  CString text;
  GetLBText(index, text);
  CRect textArea(area);
  // The text starts at rcItem.left + 16 + 9 = 25 for a 16-pixel icon at left 0. The icon ends at
  // 21, leaving a 4-pixel gap.
  textArea.left += iconWidth_ + kTextGap;
  CDC::FromHandle(item->hDC)->DrawText(text, textArea, DT_SINGLELINE | DT_VCENTER);
}
