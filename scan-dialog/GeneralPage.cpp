#include "GeneralPage.h"

#include "ConfigDialog.h"
#include "MirvoConfig.h"
#include "res/resource.h"

#include <win/text.h>

namespace mirvo {

namespace {

CString LoadText(int id) {
  CString text;
  text.LoadString(static_cast<UINT>(id));
  return text;
}

tagScanSettings& S() { return CurrentSettings(); }

void SelectByData(CComboBox& combo, int data) {
  for (int i = 0; i < combo.GetCount(); ++i)
    if (static_cast<int>(combo.GetItemData(i)) == data) {
      combo.SetCurSel(i);
      return;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CGeneralPage, CDialog)
ON_CBN_SELCHANGE(res::kSourceCombo, OnSelchangePaperSource)
ON_LBN_SELCHANGE(res::kConfigList, OnSelchangeConfig)
ON_BN_CLICKED(res::kSaveAsButton, OnSaveAs)
ON_BN_CLICKED(res::kDeleteButton, OnDelete)
ON_CBN_SELCHANGE(res::kModeCombo, OnSelchangeMode)
ON_CBN_SELCHANGE(res::kResolutionCombo, OnSelchangeResolution)
ON_CBN_SELCHANGE(res::kSizeCombo, OnSelchangePaperSize)
ON_CBN_SELCHANGE(res::kUnitCombo, OnSelchangeUnit)
ON_EN_KILLFOCUS(res::kWidthEdit, OnKillfocusWidth)
ON_EN_KILLFOCUS(res::kHeightEdit, OnKillfocusHeight)
ON_CBN_SELCHANGE(res::kDuplexCombo, OnSelchangeDuplex)
ON_BN_CLICKED(res::kDuplexCheck, OnDuplex)
ON_WM_DESTROY()
ON_MESSAGE(res::kMsgUnitChanged, OnUnitChanged)
ON_MESSAGE(res::kMsgSelectionChanged, OnSelectionChanged)
END_MESSAGE_MAP()

BOOL CGeneralPage::OnInitDialog() {
  CDialog::OnInitDialog();
  for (auto [id, text] : {std::pair{res::kScanForFrame, res::kStrScanPageFor},
                          {res::kSourceLabel, res::kStrOriginal},
                          {res::kSaveAsButton, res::kStrSaveAs},
                          {res::kDeleteButton, res::kStrDelete},
                          {res::kConfigFrame, res::kStrScanConfiguration},
                          {res::kModeLabel, res::kStrScanMode},
                          {res::kResolutionLabel, res::kStrResolution},
                          {res::kSizeLabel, res::kStrSize},
                          {res::kDuplexCheck, res::kStrDuplex}})
    SetDlgItemText(id, LoadText(text));
  m_cbPaperSource.SubclassDlgItem(res::kSourceCombo, this);
  m_lbConfig.SubclassDlgItem(res::kConfigList, this);
  m_cbMode.SubclassDlgItem(res::kModeCombo, this);
  m_cbResolution.SubclassDlgItem(res::kResolutionCombo, this);
  m_editDpi.SubclassDlgItem(res::kDpiEdit, this);
  m_cbPaperSize.SubclassDlgItem(res::kSizeCombo, this);
  m_cbUnit.SubclassDlgItem(res::kUnitCombo, this);
  m_editWidth.SubclassDlgItem(res::kWidthEdit, this);
  m_editHeight.SubclassDlgItem(res::kHeightEdit, this);
  m_chkDuplex.SubclassDlgItem(res::kDuplexCheck, this);
  m_cbDuplex.SubclassDlgItem(res::kDuplexCombo, this);
  m_editDpi.ShowWindow(SW_HIDE);

  m_cbPaperSource.SetItemData(m_cbPaperSource.AddString(LoadText(res::kStrGlass)), kGlass);
  m_cbPaperSource.SetItemData(m_cbPaperSource.AddString(LoadText(res::kStrAdf)), kAdf);
  m_lbConfig.ResetContent();
  m_items.AddDefaultItems(IsNonLetterPaperLocale());
  m_items.LoadItems(MirvoConfig().uiSettingsFile);
  m_items.FillListBox(&m_lbConfig, kGlass);
  for (int mode = kColour; mode <= kBlackWhite; ++mode)
    m_cbMode.SetItemData(m_cbMode.AddString(LoadText(res::kStrFullColour + mode)), static_cast<DWORD_PTR>(mode));
  FitDroppedWidth(&m_cbMode, false);
  m_resolutions.Build();
  m_resolutions.FillComboBox(&m_cbResolution);
  m_paperSizes.Build();
  m_paperSizes.FillComboBox(&m_cbPaperSize, S().nPaperSource);
  for (int unit = kInch; unit <= kPixel; ++unit) m_cbUnit.AddString(LoadText(res::kStrInches + unit));
  FitDroppedWidth(&m_cbUnit, false);
  for (int binding = 0; binding < 4; ++binding) m_cbDuplex.AddString(LoadText(res::kStrBindingFirst + binding));
  FitDroppedWidth(&m_cbDuplex, false);
  m_items.ApplyActiveItem(S().nPaperSource, &S());
  RefreshControls();
  UpdateEditRanges();
  ShowSelection();
  if (m_pPreview) m_pPreview->m_hNotify = m_hWnd;
  return TRUE;
}

void CGeneralPage::SendToMain(UINT message) {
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
  SendToMain(res::kMsgUnitChanged);
  UpdateEditRanges();
  ShowDuplex();
}

void CGeneralPage::UpdateButtons() {
  const auto& items = m_items.Items(S().nPaperSource);
  const int index = S().nConfigIndex;
  const bool inList = index >= 0 && index < static_cast<int>(items.size());
  GetDlgItem(res::kSaveAsButton)->EnableWindow(inList && items[static_cast<size_t>(index)].bCustom);
  GetDlgItem(res::kDeleteButton)->EnableWindow(inList && items[static_cast<size_t>(index)].bDeletable);
}

void CGeneralPage::ShowResolution() {
  m_cbResolution.SetCurSel(m_resolutions.FindIndex(S().nPaperSource, S().nResolution));
  m_editDpi.SetWindowText(std::to_wstring(S().nResolution).c_str());
  if (S().nUnit == kPixel) {
    m_cbUnit.SetCurSel(kPixel);
    SendToMain(res::kMsgUnitChanged);
  }
}

void CGeneralPage::ShowPaperSize() {
  const int selected = m_cbPaperSize.GetCurSel();
  if (selected < 0 || static_cast<int>(m_cbPaperSize.GetItemData(selected)) != S().nPaperSize)
    SelectByData(m_cbPaperSize, S().nPaperSize);
  const bool glass = S().nPaperSource == kGlass;
  m_editWidth.EnableWindow(glass);
  m_editHeight.EnableWindow(glass);
}

CString CGeneralPage::SideText(bool width) const {
  const tagScanSettings& s = S();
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
  m_pPreview->SetSelectionInches(s.dLeftInch, s.dTopInch, s.dWidthInch, s.dHeightInch);
  m_pPreview->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CGeneralPage::ShowDuplex() {
  tagScanSettings& s = S();
  const bool shown = s.nPaperSource == kAdf && s.bHasDuplex;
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
    edit.m_dMin = least, edit.m_dMax = greatest, edit.m_bCheckMin = 0, edit.m_nKind = kind, edit.m_nDigits = 2;
  };
  switch (s.nUnit) {
    case kCm:
      set(m_editWidth, limits.minCm, limits.maxWidthCm, 2);
      set(m_editHeight, limits.minCm, limits.maxHeightCm, 2);
      break;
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
  if (custom >= 0 && custom < static_cast<int>(m_items.Items(source).size())) m_items.Active(source) = custom;
  S().nConfigIndex = custom;
}

void CGeneralPage::SyncListSelection() {
  const int active = m_items.Active(S().nPaperSource);
  if (m_lbConfig.GetCurSel() != active && active < m_lbConfig.GetCount()) m_lbConfig.SetCurSel(active);
}

void CGeneralPage::OnSelchangePaperSource() {
  const int selected = m_cbPaperSource.GetCurSel();
  if (selected < 0) return;
  const int source = static_cast<int>(m_cbPaperSource.GetItemData(selected));
  if (source == S().nPaperSource) return;
  m_items.ApplyActiveItem(source, &S());
  S().nPaperSource = source;
  SendToMain(res::kMsgSourceChanged);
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
  if (index >= 0 && index < static_cast<int>(m_items.Items(source).size())) m_items.Active(source) = index;
  m_items.ApplyActiveItem(source, &S());
  UpdateButtons();
  m_cbMode.SetCurSel(S().nPixelType);
  ShowResolution();
  m_cbUnit.SetCurSel(S().nUnit);
  SendToMain(res::kMsgUnitChanged);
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
    MessageBoxW(m_hWnd, LoadText(res::kStrTooManyConfigurations), LoadText(res::kStrInformation), MB_OK | MB_ICONERROR);
    return;
  }
  CConfigDialog dialog(this);
  dialog.m_nSource = source;
  dialog.m_strName = m_items.GetItemName(source, m_lbConfig.GetCurSel());
  dialog.m_pItems = &m_items;
  if (dialog.DoModal() != IDOK) return;
  m_items.SaveItemAs(source, dialog.m_strName, &S());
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
  question.Format(LoadText(res::kStrConfirmDelete), name.GetString());
  if (MessageBoxW(m_hWnd, question, LoadText(res::kStrInformation), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  m_items.RemoveItem(source, index);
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
  if (dpi == S().nResolution || dpi <= 0) return;
  SelectCustomEntry();
  ApplyResolution(S(), dpi);
  StoreActive();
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
  if (unit < 0 || unit == S().nUnit) return;
  SelectCustomEntry();
  S().nUnit = unit;
  StoreActive();
  UpdateEditRanges();
  SendToMain(res::kMsgUnitChanged);
  SyncListSelection();
  UpdateButtons();
  ShowPaperSize();
  ShowAreaValues(true, true);
}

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
  if (typed == current) return;
  tagScanSettings& s = S();
  const AreaLimits& limits = LimitsOf(s.nPaperSource);
  const double greatestInch = width ? limits.maxWidthInch : limits.maxHeightInch;
  double least = 0, greatest = 0, edge = 0;
  int message = res::kStrRangeInch;
  CString leastText, greatestText;
  const double value = _wtof(typed);
  switch (s.nUnit) {
    case kCm:
      least = limits.minCm, greatest = width ? limits.maxWidthCm : limits.maxHeightCm;
      edge = width ? s.dLeftCm : s.dTopCm, message = res::kStrRangeCm;
      leastText = FormatLength(least), greatestText = FormatLength(greatest);
      break;
    case kPixel:
      least = PixelRound(s.nResolution * limits.minInch), greatest = PixelRound(s.nResolution * greatestInch);
      edge = width ? s.nLeftPixel : s.nTopPixel, message = res::kStrRangePixel;
      leastText = std::to_wstring(static_cast<int>(least)), greatestText = std::to_wstring(static_cast<int>(greatest));
      break;
    default:
      least = limits.minInch, greatest = greatestInch, edge = width ? s.dLeftInch : s.dTopInch;
      leastText = FormatLength(least), greatestText = FormatLength(greatest);
      break;
  }
  const double v = s.nUnit == kPixel ? static_cast<double>(_wtoi(typed)) : value;
  if (edge + v > greatest) {
    edit.SetWindowText(current);
    return;
  }
  if (v > greatest || v < least) {
    CString text;
    text.Format(LoadText(message), leastText.GetString(), greatestText.GetString());
    MessageBoxW(m_hWnd, text, LoadText(res::kStrInformation), MB_OK | MB_ICONERROR);
    edit.SetWindowText(current);
    GotoDlgCtrl(&edit);
    return;
  }
  SetAreaSize(s, width ? &v : nullptr, width ? nullptr : &v, s.nUnit);
  SelectCustomEntry();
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
    if (notice->kind != 3) S().nPaperSize = kUserDefinedSize;
    StoreActive();
    if (notice->kind != 3) ShowAreaValues(notice->kind != 1, notice->kind != 0);
  }
  SyncListSelection();
  UpdateButtons();
  ShowPaperSize();
  return 0;
}

void CGeneralPage::OnDestroy() {
  CDialog::OnDestroy();
  m_items.SaveItems(MirvoConfig().uiSettingsFile);
}

}  // namespace mirvo
