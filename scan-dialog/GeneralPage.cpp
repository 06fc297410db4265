/*
 * Runs the General tab. Every handler reads and changes the settings record from CurrentSettings,
 * which it shares with the main dialog. It then writes the record back into the active item of the
 * current source through StoreActive, and refreshes the controls that depend on the change. Any
 * edit of a single value first moves the selection to the source's custom entry through
 * SelectCustomEntry. Unit and source changes are passed to the main dialog by SendMessage, so the
 * unit picture and rulers update before the handler goes on. Saved items are written back when the
 * page is destroyed, and only if they were read without error.
 */
#include "GeneralPage.h"

#include "ConfigDialog.h"
#include "MirvoConfig.h"
#include "SaveFailure.h"
#include "Texts.h"
#include "res/resource.h"

#include <win/text.h>

namespace mirvo {

namespace {

tagScanSettings& S() { return CurrentSettings(); }

// A linear search by item data. When no item matches, the current selection is left unchanged.
void SelectByData(CComboBox& combo, int data) {
  for (int i = 0; i < combo.GetCount(); ++i)
    if (static_cast<int>(combo.GetItemData(i)) == data) {
      combo.SetCurSel(i);
      return;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CGeneralPage, CDialog)
ON_CBN_SELCHANGE(res::IDC_SOURCE_COMBO, OnSelchangePaperSource)
ON_LBN_SELCHANGE(res::IDC_CONFIG_LIST, OnSelchangeConfig)
ON_BN_CLICKED(res::IDC_SAVE_AS_BUTTON, OnSaveAs)
ON_BN_CLICKED(res::IDC_DELETE_BUTTON, OnDelete)
ON_CBN_SELCHANGE(res::IDC_MODE_COMBO, OnSelchangeMode)
ON_CBN_SELCHANGE(res::IDC_RESOLUTION_COMBO, OnSelchangeResolution)
ON_CBN_SELCHANGE(res::IDC_SIZE_COMBO, OnSelchangePaperSize)
ON_CBN_SELCHANGE(res::IDC_UNIT_COMBO, OnSelchangeUnit)
ON_EN_KILLFOCUS(res::IDC_WIDTH_EDIT, OnKillfocusWidth)
ON_EN_KILLFOCUS(res::IDC_HEIGHT_EDIT, OnKillfocusHeight)
ON_CBN_SELCHANGE(res::IDC_DUPLEX_COMBO, OnSelchangeDuplex)
ON_BN_CLICKED(res::IDC_DUPLEX_CHECK, OnDuplex)
ON_WM_DESTROY()
ON_MESSAGE(res::WM_UNIT_CHANGED, OnUnitChanged)
ON_MESSAGE(res::WM_SELECTION_CHANGED, OnSelectionChanged)
END_MESSAGE_MAP()

BOOL CGeneralPage::OnInitDialog() {
  CDialog::OnInitDialog();
  for (auto [id, text] : {std::pair{res::IDC_SCAN_FOR_FRAME, res::IDS_SCAN_PAGE_FOR},
                          {res::IDC_SOURCE_LABEL, res::IDS_ORIGINAL},
                          {res::IDC_SAVE_AS_BUTTON, res::IDS_SAVE_AS},
                          {res::IDC_DELETE_BUTTON, res::IDS_DELETE},
                          {res::IDC_CONFIG_FRAME, res::IDS_SCAN_CONFIGURATION},
                          {res::IDC_MODE_LABEL, res::IDS_SCAN_MODE},
                          {res::IDC_RESOLUTION_LABEL, res::IDS_RESOLUTION},
                          {res::IDC_SIZE_LABEL, res::IDS_SIZE},
                          {res::IDC_DUPLEX_CHECK, res::IDS_DUPLEX}})
    SetDlgItemText(id, LoadText(text));
  m_cbPaperSource.SubclassDlgItem(res::IDC_SOURCE_COMBO, this);
  m_lbConfig.SubclassDlgItem(res::IDC_CONFIG_LIST, this);
  m_cbMode.SubclassDlgItem(res::IDC_MODE_COMBO, this);
  m_cbResolution.SubclassDlgItem(res::IDC_RESOLUTION_COMBO, this);
  m_editDpi.SubclassDlgItem(res::IDC_DPI_EDIT, this);
  m_cbPaperSize.SubclassDlgItem(res::IDC_SIZE_COMBO, this);
  m_cbUnit.SubclassDlgItem(res::IDC_UNIT_COMBO, this);
  m_editWidth.SubclassDlgItem(res::IDC_WIDTH_EDIT, this);
  m_editHeight.SubclassDlgItem(res::IDC_HEIGHT_EDIT, this);
  m_chkDuplex.SubclassDlgItem(res::IDC_DUPLEX_CHECK, this);
  m_cbDuplex.SubclassDlgItem(res::IDC_DUPLEX_COMBO, this);
  // The resolution edit stays hidden, but ShowResolution still keeps its text current.
  m_editDpi.ShowWindow(SW_HIDE);

  // Glass is added first and ADF second, because RefreshControls selects by index, with 0 for
  // glass and 1 for ADF.
  m_cbPaperSource.SetItemData(m_cbPaperSource.AddString(LoadText(res::IDS_GLASS)), kGlass);
  m_cbPaperSource.SetItemData(m_cbPaperSource.AddString(LoadText(res::IDS_ADF)), kAdf);
  m_lbConfig.ResetContent();
  m_items.AddDefaultItems(IsNonLetterPaperLocale());
  // A configuration that could not be read may name another file than the
  // user's: nothing is then written either.
  const DWORD configError = MirvoConfig().readError;
  // When the configuration itself failed to load, LoadItems is not called and that error is kept.
  // Otherwise LoadItems' result is kept. Any value other than ERROR_SUCCESS stops OnDestroy from
  // writing the items.
  m_itemsUnread = configError != ERROR_SUCCESS ? configError : m_items.LoadItems(MirvoConfig().uiSettingsFile);
  m_items.FillListBox(&m_lbConfig, kGlass);
  // Mode strings are consecutive ids from IDS_FULL_COLOUR, and each item's data is its mode.
  for (int mode = kColour; mode <= kBlackWhite; ++mode)
    m_cbMode.SetItemData(m_cbMode.AddString(LoadText(res::IDS_FULL_COLOUR + mode)), static_cast<DWORD_PTR>(mode));
  FitDroppedWidth(&m_cbMode, false);
  m_resolutions.Build();
  m_resolutions.FillComboBox(&m_cbResolution);
  m_paperSizes.Build();
  m_paperSizes.FillComboBox(&m_cbPaperSize, S().nPaperSource);
  // Units get no item data: OnSelchangeUnit takes the combo index as the unit, so the order here
  // must follow the unit numbers.
  for (int unit = kInch; unit <= kPixel; ++unit) m_cbUnit.AddString(LoadText(res::IDS_INCHES + unit));
  FitDroppedWidth(&m_cbUnit, false);
  // The selected index of this combo is stored as nDuplexOrientation.
  for (int binding = 0; binding < 4; ++binding) m_cbDuplex.AddString(LoadText(res::IDS_BINDING_FIRST + binding));
  FitDroppedWidth(&m_cbDuplex, false);
  // Loads the active item of the current source into the settings before RefreshControls shows
  // them.
  m_items.ApplyActiveItem(S().nPaperSource, &S());
  RefreshControls();
  UpdateEditRanges();
  ShowSelection();
  // The preview's m_hNotify is pointed at this page. OnSelectionChanged reads a SelectionNotice
  // from WM_SELECTION_CHANGED.
  if (m_pPreview) m_pPreview->m_hNotify = m_hWnd;
  return TRUE;
}

void CGeneralPage::SendToMain(UINT message) {
  // Does nothing until the main dialog sets m_hMainWnd. It sets it only after this page's Create,
  // so the sends made during OnInitDialog go nowhere.
  if (m_hMainWnd) ::SendMessageW(m_hMainWnd, message, 0, 0);
}

void CGeneralPage::StoreActive() { m_items.StoreActiveItem(S().nPaperSource, &S()); }

void CGeneralPage::RefillList() {
  m_lbConfig.ResetContent();
  m_items.FillListBox(&m_lbConfig, S().nPaperSource);
  m_lbConfig.SetCurSel(m_items.Active(S().nPaperSource));
}

void CGeneralPage::RefreshControls() {
  const tagScanSettings& s = S();
  // ADF is shown only when it is chosen and the scanner reported one, and the source combo is
  // disabled without an ADF.
  const bool adf = s.nPaperSource == kAdf && s.bHasADF;
  m_cbPaperSource.SetCurSel(adf ? 1 : 0);
  m_cbPaperSource.EnableWindow(s.bHasADF);
  RefillList();
  UpdateButtons();
  m_cbMode.SetCurSel(s.nPixelType);
  ShowResolution();
  ShowPaperSize();
  ShowAreaValues(true, true);
  ShowSelection();
  m_cbUnit.SetCurSel(s.nUnit);
  // Sent after the unit combo changes, so the main dialog's picture and rulers follow the
  // settings.
  SendToMain(res::WM_UNIT_CHANGED);
  UpdateEditRanges();
  ShowDuplex();
}

void CGeneralPage::UpdateButtons() {
  const auto& items = m_items.Items(S().nPaperSource);
  const int index = S().nConfigIndex;
  // An nConfigIndex of -1 or past the end disables both Save As and Delete.
  const bool inList = index >= 0 && index < static_cast<int>(items.size());
  GetDlgItem(res::IDC_SAVE_AS_BUTTON)->EnableWindow(inList && items[static_cast<size_t>(index)].bCustom);
  GetDlgItem(res::IDC_DELETE_BUTTON)->EnableWindow(inList && items[static_cast<size_t>(index)].bDeletable);
}

void CGeneralPage::ShowResolution() {
  m_cbResolution.SetCurSel(m_resolutions.FindIndex(S().nPaperSource, S().nResolution));
  m_editDpi.SetWindowText(std::to_wstring(S().nResolution).c_str());
  // In pixels the rulers depend on the resolution, so the main dialog is told again.
  if (S().nUnit == kPixel) {
    m_cbUnit.SetCurSel(kPixel);
    SendToMain(res::WM_UNIT_CHANGED);
  }
}

void CGeneralPage::ShowPaperSize() {
  const int selected = m_cbPaperSize.GetCurSel();
  // Re-selects only when the shown paper size differs from the settings.
  if (selected < 0 || static_cast<int>(m_cbPaperSize.GetItemData(selected)) != S().nPaperSize)
    SelectByData(m_cbPaperSize, S().nPaperSize);
  // Width and height can be typed only for the glass.
  const bool glass = S().nPaperSource == kGlass;
  m_editWidth.EnableWindow(glass);
  m_editHeight.EnableWindow(glass);
}

CString CGeneralPage::SideText(bool width) const {
  const tagScanSettings& s = S();
  // Any unit other than cm or pixels is shown in inches.
  switch (s.nUnit) {
    case kCm:
      return FormatLength(width ? s.dWidthCm : s.dHeightCm);
    case kPixel:
      return CString(std::to_wstring(width ? s.nWidthPixel : s.nHeightPixel));
    default:
      return FormatLength(width ? s.dWidthInch : s.dHeightInch);
  }
}

void CGeneralPage::ShowAreaValues(bool width, bool height) {
  if (width) m_editWidth.SetWindowText(SideText(true));
  if (height) m_editHeight.SetWindowText(SideText(false));
}

void CGeneralPage::ShowSelection() {
  if (!m_pPreview) return;
  const tagScanSettings& s = S();
  // The preview always takes the area in inches, whatever the unit.
  m_pPreview->SetSelectionInches(s.dLeftInch, s.dTopInch, s.dWidthInch, s.dHeightInch);
  m_pPreview->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CGeneralPage::ShowDuplex() {
  tagScanSettings& s = S();
  const bool shown = s.nPaperSource == kAdf && s.bHasDuplex;
  // An ADF without duplex forces two-sided scanning off. On the glass, bDuplex keeps its value and
  // the controls are only hidden.
  if (s.nPaperSource == kAdf && !s.bHasDuplex) {
    m_chkDuplex.SetCheck(0);
    s.bDuplex = 0;
  }
  m_chkDuplex.ShowWindow(shown ? SW_SHOW : SW_HIDE);
  m_cbDuplex.ShowWindow(shown ? SW_SHOW : SW_HIDE);
  if (!shown) return;
  m_chkDuplex.SetCheck(s.bDuplex ? 1 : 0);
  m_cbDuplex.EnableWindow(s.bDuplex);
  m_cbDuplex.SetCurSel(s.nDuplexOrientation);
}

void CGeneralPage::UpdateEditRanges() {
  const tagScanSettings& s = S();
  const AreaLimits& limits = LimitsOf(s.nPaperSource);
  auto set = [&](CDoubleEdit& edit, double least, double greatest, int kind) {
    // The minimum is never checked while typing, so typing "1" on the way to "12" is not refused
    // when the minimum is 2. OnKillfocusSide checks both bounds.
    edit.m_dMin = least, edit.m_dMax = greatest, edit.m_bCheckMin = 0, edit.m_nKind = kind, edit.m_nDigits = 2;
  };
  switch (s.nUnit) {
    case kCm:
      set(m_editWidth, limits.minCm, limits.maxWidthCm, 2);
      set(m_editHeight, limits.minCm, limits.maxHeightCm, 2);
      break;
    // Pixel bounds are the inch bounds times the resolution. For example, 8.5 inches at 300 dpi
    // gives 2550.
    case kPixel:
      set(m_editWidth, PixelRound(s.nResolution * limits.minInch), PixelRound(s.nResolution * limits.maxWidthInch), 1);
      set(m_editHeight, PixelRound(s.nResolution * limits.minInch), PixelRound(s.nResolution * limits.maxHeightInch),
          1);
      break;
    default:
      set(m_editWidth, limits.minInch, limits.maxWidthInch, 2);
      set(m_editHeight, limits.minInch, limits.maxHeightInch, 2);
      break;
  }
}

void CGeneralPage::SelectCustomEntry() {
  const int source = S().nPaperSource;
  const int custom = m_items.Custom(source);
  // When the custom entry is out of range, the active item is left alone, but nConfigIndex still
  // takes the value. A -1 then disables both buttons.
  if (custom >= 0 && custom < static_cast<int>(m_items.Items(source).size())) m_items.Active(source) = custom;
  S().nConfigIndex = custom;
}

void CGeneralPage::SyncListSelection() {
  const int active = m_items.Active(S().nPaperSource);
  // The list is touched only when its selection differs and the active index is one of its rows.
  if (m_lbConfig.GetCurSel() != active && active < m_lbConfig.GetCount()) m_lbConfig.SetCurSel(active);
}

void CGeneralPage::OnSelchangePaperSource() {
  const int selected = m_cbPaperSource.GetCurSel();
  if (selected < 0) return;
  const int source = static_cast<int>(m_cbPaperSource.GetItemData(selected));
  if (source == S().nPaperSource) return;
  // The new source's active item is applied before nPaperSource changes.
  m_items.ApplyActiveItem(source, &S());
  S().nPaperSource = source;
  SendToMain(res::WM_SOURCE_CHANGED);
  // Each source has its own paper sizes, so the combo is rebuilt.
  m_cbPaperSize.ResetContent();
  m_paperSizes.Build();
  m_paperSizes.FillComboBox(&m_cbPaperSize, source);
  RefreshControls();
}

void CGeneralPage::OnSelchangeConfig() {
  const int index = m_lbConfig.GetCurSel();
  if (index == S().nConfigIndex) return;
  const int source = S().nPaperSource;
  S().nConfigIndex = index;
  // A selection of -1 (none) leaves the active item unchanged but is still stored in nConfigIndex.
  if (index >= 0 && index < static_cast<int>(m_items.Items(source).size())) m_items.Active(source) = index;
  m_items.ApplyActiveItem(source, &S());
  UpdateButtons();
  m_cbMode.SetCurSel(S().nPixelType);
  ShowResolution();
  m_cbUnit.SetCurSel(S().nUnit);
  SendToMain(res::WM_UNIT_CHANGED);
  UpdateEditRanges();
  ShowPaperSize();
  ShowAreaValues(true, true);
  if (m_pPreview) m_pPreview->SetPreviewColourMode(S().nPixelType);
  ShowSelection();
  ShowDuplex();
}

void CGeneralPage::OnSaveAs() {
  const int source = S().nPaperSource;
  if (m_items.Items(source).size() >= kMaxConfigurations) {
    MessageBoxW(m_hWnd, LoadText(res::IDS_TOO_MANY_CONFIGURATIONS), LoadText(res::IDS_INFORMATION),
                MB_OK | MB_ICONERROR);
    return;
  }
  CConfigDialog dialog(this);
  dialog.m_nSource = source;
  // The dialog opens with the selected configuration's name as its suggestion.
  dialog.m_strName = m_items.GetItemName(source, m_lbConfig.GetCurSel());
  dialog.m_pItems = &m_items;
  if (dialog.DoModal() != IDOK) return;
  m_items.SaveItemAs(source, dialog.m_strName, &S());
  // index starts at 0 and keeps whatever FindItem leaves in it. It is then range-checked before it
  // becomes active.
  int index = 0;
  m_items.FindItem(source, dialog.m_strName, &index);
  if (index >= 0 && index < static_cast<int>(m_items.Items(source).size())) m_items.Active(source) = index;
  S().nConfigIndex = index;
  RefreshControls();
}

void CGeneralPage::OnDelete() {
  const int source = S().nPaperSource;
  int index = m_lbConfig.GetCurSel();
  const auto& items = m_items.Items(source);
  if (index < 0 || index >= static_cast<int>(items.size()) || !items[static_cast<size_t>(index)].bDeletable) return;
  CString name, question;
  m_lbConfig.GetText(index, name);
  question.Format(LoadText(res::IDS_CONFIRM_DELETE), name.GetString());
  if (MessageBoxW(m_hWnd, question, LoadText(res::IDS_INFORMATION), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  m_items.RemoveItem(source, index);
  // After removing the last row, the selection moves up one. An emptied list leaves -1.
  if (index >= static_cast<int>(m_items.Items(source).size()))
    index = static_cast<int>(m_items.Items(source).size()) - 1;
  m_items.Active(source) = index;
  m_items.ApplyActiveItem(source, &S());
  RefreshControls();
}

void CGeneralPage::OnSelchangeMode() {
  const int selected = m_cbMode.GetCurSel();
  if (selected < 0) return;
  const int mode = static_cast<int>(m_cbMode.GetItemData(selected));
  if (mode == S().nPixelType) return;
  SelectCustomEntry();
  S().nPixelType = mode;
  StoreActive();
  SyncListSelection();
  UpdateButtons();
  if (m_pPreview) m_pPreview->SetPreviewColourMode(mode);
}

void CGeneralPage::OnSelchangeResolution() {
  const int dpi = m_resolutions.GetResolution(S().nPaperSource, m_cbResolution.GetCurSel());
  // A dpi of 0 or less means no usable selection and is ignored.
  if (dpi == S().nResolution || dpi <= 0) return;
  SelectCustomEntry();
  ApplyResolution(S(), dpi);
  StoreActive();
  // Ranges are reset because the pixel bounds scale with the resolution.
  UpdateEditRanges();
  SyncListSelection();
  UpdateButtons();
  ShowResolution();
  ShowPaperSize();
  ShowAreaValues(true, true);
}

void CGeneralPage::OnSelchangePaperSize() {
  const int selected = m_cbPaperSize.GetCurSel();
  if (selected < 0) return;
  const int id = static_cast<int>(m_cbPaperSize.GetItemData(selected));
  const tagPaperSize* row = m_paperSizes.Find(id);
  // The same size, the user-defined entry or an id with no row only records the id. The area keeps
  // its values.
  if (id == S().nPaperSize || id == kUserDefinedSize || !row) {
    S().nPaperSize = id;
    return;
  }
  S().nPaperSize = id;
  ApplyPaperSize(S(), *row, S().nPaperSource);
  SelectCustomEntry();
  StoreActive();
  SyncListSelection();
  UpdateButtons();
  ShowPaperSize();
  ShowAreaValues(true, true);
  ShowSelection();
}

void CGeneralPage::OnSelchangeUnit() {
  const int unit = m_cbUnit.GetCurSel();
  // The combo index is the unit, as set up in OnInitDialog.
  if (unit < 0 || unit == S().nUnit) return;
  SelectCustomEntry();
  S().nUnit = unit;
  StoreActive();
  UpdateEditRanges();
  SendToMain(res::WM_UNIT_CHANGED);
  SyncListSelection();
  UpdateButtons();
  ShowPaperSize();
  ShowAreaValues(true, true);
}

// Sent by the main dialog after its unit button has already changed nUnit, so this handler only
// catches the page up.
LRESULT CGeneralPage::OnUnitChanged(WPARAM, LPARAM) {
  m_cbUnit.SetCurSel(S().nUnit);
  SelectCustomEntry();
  StoreActive();
  UpdateEditRanges();
  RefillList();
  UpdateButtons();
  ShowPaperSize();
  ShowAreaValues(true, true);
  return 0;
}

void CGeneralPage::OnKillfocusSide(bool width) {
  CDoubleEdit& edit = width ? m_editWidth : m_editHeight;
  CString typed;
  edit.GetWindowText(typed);
  const CString current = SideText(width);
  // Equal text means focus only passed through, and nothing changes.
  if (typed == current) return;
  tagScanSettings& s = S();
  const AreaLimits& limits = LimitsOf(s.nPaperSource);
  const double greatestInch = width ? limits.maxWidthInch : limits.maxHeightInch;
  double least = 0, greatest = 0, edge = 0;
  int message = res::IDS_RANGE_INCH;
  CString leastText, greatestText;
  const double value = _wtof(typed);
  switch (s.nUnit) {
    case kCm:
      least = limits.minCm, greatest = width ? limits.maxWidthCm : limits.maxHeightCm;
      edge = width ? s.dLeftCm : s.dTopCm, message = res::IDS_RANGE_CM;
      leastText = FormatLength(least), greatestText = FormatLength(greatest);
      break;
    case kPixel:
      least = PixelRound(s.nResolution * limits.minInch), greatest = PixelRound(s.nResolution * greatestInch);
      edge = width ? s.nLeftPixel : s.nTopPixel, message = res::IDS_RANGE_PIXEL;
      leastText = std::to_wstring(static_cast<int>(least)), greatestText = std::to_wstring(static_cast<int>(greatest));
      break;
    default:
      least = limits.minInch, greatest = greatestInch, edge = width ? s.dLeftInch : s.dTopInch;
      leastText = FormatLength(least), greatestText = FormatLength(greatest);
      break;
  }
  // Pixels are parsed as a whole number, so "12.7" counts as 12.
  const double v = s.nUnit == kPixel ? static_cast<double>(_wtoi(typed)) : value;
  // When the left or top edge plus the new side passes the greatest value, the old text comes back
  // without a message. For example, in inches, an edge of 1.0 plus 8 exceeds a greatest of 8.5.
  if (edge + v > greatest) {
    edit.SetWindowText(current);
    return;
  }
  if (v > greatest || v < least) {
    CString text;
    text.Format(LoadText(message), leastText.GetString(), greatestText.GetString());
    MessageBoxW(m_hWnd, text, LoadText(res::IDS_INFORMATION), MB_OK | MB_ICONERROR);
    edit.SetWindowText(current);
    GotoDlgCtrl(&edit);
    return;
  }
  // Only the side being edited is passed. The other stays as it is.
  SetAreaSize(s, width ? &v : nullptr, width ? nullptr : &v, s.nUnit);
  SelectCustomEntry();
  // A typed side no longer matches any paper size.
  s.nPaperSize = kUserDefinedSize;
  StoreActive();
  SyncListSelection();
  UpdateButtons();
  ShowPaperSize();
  ShowSelection();
}

void CGeneralPage::OnDuplex() {
  S().bDuplex = m_chkDuplex.GetCheck() == BST_CHECKED ? 1 : 0;
  m_cbDuplex.EnableWindow(S().bDuplex);
  StoreActive();
}

void CGeneralPage::OnSelchangeDuplex() {
  // No selection (-1) stores orientation 0.
  S().nDuplexOrientation = std::max(0, m_cbDuplex.GetCurSel());
  StoreActive();
}

LRESULT CGeneralPage::OnSelectionChanged(WPARAM wParam, LPARAM) {
  if (const auto* notice = reinterpret_cast<const SelectionNotice*>(wParam); notice && m_pPreview) {
    CRect client;
    m_pPreview->GetClientRect(&client);
    const RECT rect{notice->left, notice->top, notice->right, notice->bottom};
    ApplySelection(S(), rect, notice->kind, client.Size(), notice->scale);
    SelectCustomEntry();
    // Kind 3 keeps the paper size and leaves the edits alone. Otherwise the area becomes
    // user-defined. Kind 0 rewrites only the width, kind 1 only the height, and any other kind
    // both.
    if (notice->kind != 3) S().nPaperSize = kUserDefinedSize;
    StoreActive();
    if (notice->kind != 3) ShowAreaValues(notice->kind != 1, notice->kind != 0);
  }
  // Even without a notice or a preview, the list, buttons and paper size are resynchronised.
  SyncListSelection();
  UpdateButtons();
  ShowPaperSize();
  return 0;
}

void CGeneralPage::OnDestroy() {
  CDialog::OnDestroy();
  // The page's window is going: the box has no owner.
  if (m_itemsUnread == ERROR_SUCCESS && !m_items.SaveItems(MirvoConfig().uiSettingsFile))
    ReportFailedSave(nullptr, L"the saved scan configurations", GetLastError());
}

}  // namespace mirvo
