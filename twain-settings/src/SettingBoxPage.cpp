#include "SettingBoxPage.h"

#include "AddScannerDialog.h"
#include "Common/USB/USBPort.h"
#include "HostMessages.h"
#include "ModuleSettings.h"
#include "PaperSizes.h"
#include "PreviewImaging.h"
#include "RecordText.h"
#include "ResponsePage.h"
#include "Rounding.h"
#include "ScanConfigDialog.h"
#include "ToneAdjust.h"
#include "Trace.h"

#include "../res/resource.h"

#include <win/commctrl.h>
#include <win/kernel.h>
#include <win/loader.h>
#include <win/locale.h>
#include <win/profile.h>
#include <win/text.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kMaxDpiGlass = 19200;
constexpr int kMaxDpiLimited = 600;
constexpr int kListedDpis[] = {75, 100, 150, 200, 300, 400, 500, 600, 1200, 2400, 4800, 9600, 19200};
constexpr double kCmPerInch = 2.54;
constexpr double kAreaTolerance = 0.04;  // inch
constexpr int kTaskImageWidth = 15;
constexpr COLORREF kImageMask = RGB(255, 0, 255);

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

bool LetterLocale() {
  wchar_t value[8] = {};
  return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, value, 8) > 0 && _wtoi(value) == 1;
}

void SelectByData(CComboBox& combo, DWORD_PTR data) {
  combo.SetCurSel(-1);
  for (int i = 0; i < combo.GetCount(); ++i)
    if (combo.GetItemData(i) == data) {
      combo.SetCurSel(i);
      return;
    }
}

int ModeEntry(int mode) { return mode == kModeGrey ? 1 : mode == kModeBlackWhite ? 2 : 0; }
constexpr int kEntryModes[] = {kModeColour, kModeGrey, kModeBlackWhite};

CString Number(double value) {
  CString text;
  text.Format(L"%.2f", value);
  return text;
}

CString Whole(long long value) {
  CString text;
  text.Format(L"%d", static_cast<int>(value));
  return text;
}

}  // namespace

CSettingBoxPage& SettingPage() {
  static CSettingBoxPage page;
  return page;
}

CSettingBoxPage::CSettingBoxPage() : CGuardedWnd(IDD_SETTING_PAGE) {}

BEGIN_MESSAGE_MAP(CSettingBoxPage, CDialog)
ON_BN_CLICKED(IDC_REFRESH, OnClickedRefresh)
ON_CBN_SELCHANGE(IDC_SCANNER_LIST, OnSelchangeScanner)
ON_CBN_SELCHANGE(IDC_SOURCE_LIST, OnSelchangeScanSource)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_CONFIG_LIST, OnItemchangedScansettinglist)
ON_BN_CLICKED(IDC_SAVE_AS, OnClickedSaveAs)
ON_BN_CLICKED(IDC_DELETE, OnClickedDelete)
ON_CBN_SELCHANGE(IDC_MODE_LIST, OnSelchangeScanMode)
ON_CBN_SELCHANGE(IDC_RESOLUTION_LIST, OnSelchangeResolution)
ON_EN_KILLFOCUS(IDC_RESOLUTION_EDIT, OnKillfocusResolution)
ON_CBN_SELCHANGE(IDC_SIZE_LIST, OnSelchangeScanSizeList)
ON_CBN_SELCHANGE(IDC_UNIT_LIST, OnSelchangeUnit)
ON_EN_KILLFOCUS(IDC_WIDTH_EDIT, OnKillfocusWidth)
ON_EN_KILLFOCUS(IDC_HEIGHT_EDIT, OnKillfocusHeight)
ON_BN_CLICKED(IDC_REMOVE_TASK, OnClickedRemoveTask)
ON_BN_CLICKED(IDC_AUTO_CROP, OnClickedAutoCrop)
ON_BN_CLICKED(IDC_DUPLEX, OnClickedDuplex)
ON_CBN_SELCHANGE(IDC_BINDING_LIST, OnSelchangeBinding)
ON_NOTIFY(TCN_SELCHANGE, IDC_SCAN_TASKS, OnSelchangeScanTask)
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETCURSOR()
ON_MESSAGE(WM_SETTINGS_CHANGED, OnHostSettingsChanged)
ON_MESSAGE(WM_CLEAR_AUTOCROP, OnClearAutoCrop)
ON_MESSAGE(WM_SHOW_SETTINGS_PAGE, OnShowSettingsPage)
ON_MESSAGE(WM_HOST_QUERY, OnHostQuery)
ON_MESSAGE(WM_SELECT_UNIT, OnSelectUnit)
END_MESSAGE_MAP()

LRESULT CSettingBoxPage::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(owner_, message, wParam, lParam);
}

LRESULT CSettingBoxPage::SendRecord(UINT message, WPARAM wParam) const {
  return Send(message, wParam, reinterpret_cast<LPARAM>(record_));
}

void CSettingBoxPage::BindHost(HWND owner, ScanSettingRecord* record, CDib* preview) {
  minResolution_ = 75;
  maxResolution_ = kMaxDpiGlass;
  record_ = record;
  owner_ = owner;
  preview_ = preview;
  if (!preview_) return;
  preview_->m_nBrightness = record_->Brightness;
  preview_->m_nContrast = record_->Contrast;
  const bool separate = record_->SeparateGamma != 0;
  preview_->m_dGammaRed = separate ? record_->GammaRed : record_->Gamma;
  preview_->m_dGammaGreen = separate ? record_->GammaGreen : record_->Gamma;
  preview_->m_dGammaBlue = separate ? record_->GammaBlue : record_->Gamma;
}

void CSettingBoxPage::SetPageTexts() {
  const std::pair<int, UINT> texts[] = {
      {IDC_PAGE_FRAME, IDS_PAGE_FRAME},
      {IDC_SCANNER_LABEL, IDS_SCANNER_LABEL},
      {IDC_REFRESH, IDS_REFRESH},
      {IDC_SOURCE_LABEL, IDS_SOURCE_LABEL},
      {IDC_SAVE_AS, IDS_SAVE_AS},
      {IDC_DELETE, IDS_DELETE},
      {IDC_CONDITIONS_FRAME, IDS_CONDITIONS_FRAME},
      {IDC_MODE_LABEL, IDS_MODE_LABEL},
      {IDC_RESOLUTION_LABEL, IDS_RESOLUTION_LABEL},
      {IDC_SIZE_LABEL, IDS_SIZE_LABEL},
      {IDC_TASK_LABEL, IDS_TASK_LABEL},
      {IDC_REMOVE_TASK, IDS_REMOVE_TASK},
      {IDC_AUTO_CROP, IDS_AUTO_CROP},
      {IDC_DUPLEX, IDS_DUPLEX},
  };
  for (const auto& [id, text] : texts) SetDlgItemText(id, LoadText(text));
}

void CSettingBoxPage::AddToolTips() {
  toolTips_.Create(this, TTS_ALWAYSTIP);
  toolTips_.Activate(TRUE);
  toolTips_.SetDelayTime(1000);
  const std::pair<int, UINT> tips[] = {
      {IDC_SAVE_AS, IDS_SAVE_AS_TIP},
      {IDC_DELETE, IDS_DELETE_TIP},
      {IDC_MODE_LIST, IDS_MODE_TIP},
      {IDC_RESOLUTION_LIST, IDS_RESOLUTION_TIP},
      {IDC_RESOLUTION_EDIT, IDS_RESOLUTION_TIP},
      {IDC_SIZE_LIST, IDS_SIZE_TIP},
      {IDC_UNIT_LIST, IDS_UNIT_TIP},
      {IDC_WIDTH_SYMBOL, IDS_WIDTH_TIP},
      {IDC_WIDTH_EDIT, IDS_WIDTH_TIP},
      {IDC_HEIGHT_SYMBOL, IDS_HEIGHT_TIP},
      {IDC_HEIGHT_EDIT, IDS_HEIGHT_TIP},
      {IDC_REMOVE_TASK, IDS_REMOVE_TASK_TIP},
      {IDC_AUTO_CROP, IDS_AUTO_CROP_TIP},
  };
  for (const auto& [id, text] : tips) toolTips_.AddTool(GetDlgItem(id), text);
}

BOOL CSettingBoxPage::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
  // The pointer's messages reach the tool tips.
  if (toolTips_.m_hWnd && window) {
    MSG relayed{window->m_hWnd, message, 0, 0, 0, {}};
    toolTips_.RelayEvent(&relayed);
  }
  return CDialog::OnSetCursor(window, hitTest, message);
}

void CSettingBoxPage::OnSize(UINT type, int width, int height) {
  CDialog::OnSize(type, width, height);
  if (type == SIZE_MINIMIZED || !m_hWnd) return;
  anchors_.OnSize(*this, width, height);
  if (configList_.m_hWnd) FitConfigColumn();
}

void CSettingBoxPage::FitConfigColumn() {
  CRect list;
  configList_.GetWindowRect(&list);
  int column = list.Width() - 5;
  if (configList_.GetCountPerPage() < configList_.GetItemCount()) column -= 14;  // a scroll bar takes room
  CClientDC dc(&configList_);
  for (int i = 0; i < configList_.GetItemCount(); ++i) {
    const int text = dc.GetTextExtent(configList_.GetItemText(i, 0)).cx;
    if (text > list.Width() + 19) column = std::max(column, text);
  }
  configList_.SetColumnWidth(0, column);
}

BOOL CSettingBoxPage::OnInitDialog() {
  CDialog::OnInitDialog();
  scannerList_.SubclassDlgItem(IDC_SCANNER_LIST, this);
  sourceList_.SubclassDlgItem(IDC_SOURCE_LIST, this);
  configList_.SubclassDlgItem(IDC_CONFIG_LIST, this);
  modeList_.Bind(IDC_MODE_LIST, this);
  resolutionList_.SubclassDlgItem(IDC_RESOLUTION_LIST, this);
  resolutionEdit_.SubclassDlgItem(IDC_RESOLUTION_EDIT, this);
  sizeList_.SubclassDlgItem(IDC_SIZE_LIST, this);
  unitList_.SubclassDlgItem(IDC_UNIT_LIST, this);
  widthEdit_.SubclassDlgItem(IDC_WIDTH_EDIT, this);
  heightEdit_.SubclassDlgItem(IDC_HEIGHT_EDIT, this);
  widthSymbol_.SubclassDlgItem(IDC_WIDTH_SYMBOL, this);
  heightSymbol_.SubclassDlgItem(IDC_HEIGHT_SYMBOL, this);
  autoCrop_.SubclassDlgItem(IDC_AUTO_CROP, this);
  duplex_.SubclassDlgItem(IDC_DUPLEX, this);
  bindingList_.SubclassDlgItem(IDC_BINDING_LIST, this);
  scanTasks_.SubclassDlgItem(IDC_SCAN_TASKS, this);
  SetPageTexts();
  AddToolTips();
  // The frame and the configuration list grow with the page; everything
  // below the list moves down.
  anchors_.Add(IDC_PAGE_FRAME, IDC_PAGE_FRAME, ResizeAnchors::kTaller);
  anchors_.Add(IDC_CONFIG_LIST, IDC_CONFIG_LIST, ResizeAnchors::kTaller);
  anchors_.Add(IDC_SAVE_AS, IDC_SCAN_TASKS, ResizeAnchors::kMoveDown);
  anchors_.Start(*this);

  record_->AreaCommand = nullptr;
  taskImages_.Create(IDB_SCAN_TASKS, kTaskImageWidth, 0, kImageMask);
  scanTasks_.SetImageList(&taskImages_);
  scanTasks_.SetMinTabWidth(18);
  scanTasks_.InsertItem(0, L"", 0);
  scanTasks_.SetPadding(CSize(2, 3));
  scanTasks_.SetCurSel(0);

  const ModuleConfig& config = QuorraConfig();
  store_.InitListControl(configList_);
  store_.LoadDefaults(!LetterLocale());
  store_.Load(config.profileFile);
  const int scanSource =
      static_cast<int>(GetPrivateProfileIntW(L"OPTION", L"ScanSource", 0, config.configurationFile.c_str()));

  LoadScannerList(config.scannerListFile, deviceList_);
  FillScannerList();
  if (config.networkMode()) {
    scannerList_.SetCurSel(0);
    ReadDefaultIP();
  }
  if (config.usbEnabled()) {
    OnClickedRefresh();
    if (scannerList_.GetCount() > 1) {
      wchar_t chosen[1024] = {};
      GetPrivateProfileStringW(L"Device", L"Default", L"", chosen, 1024, config.configurationFile.c_str());
      for (size_t i = 0; i < deviceList_.size(); ++i)
        if (DeviceAddress(deviceList_[i]) == chosen) scannerList_.SetCurSel(static_cast<int>(i));
    }
    const int selected = scannerList_.GetCurSel();
    currentDevice_ = tagDeviceInfo{};
    currentDevice_.Kind = kDeviceUsb;
    if (selected >= 0 && static_cast<size_t>(selected) < deviceList_.size())
      SetDeviceAddress(currentDevice_, DeviceAddress(deviceList_[static_cast<size_t>(selected)]));
    if (Host().DeviceWindow)
      ::SendMessageW(Host().DeviceWindow, WM_DEVICE_SELECTED, 0, reinterpret_cast<LPARAM>(&currentDevice_));
    ApplyCapabilities();
  }
  record_->Source = currentDevice_.HasAdf ? scanSource : kSourceGlass;

  FillLists();
  currentConfig_ = store_.ActiveIndex(record_->Source);
  ShowDuplexControls();
  ShowCropControls();
  if (currentConfig_ != -1) {
    tagSettingStructEx entry{};
    store_.Select(currentConfig_, &entry, record_->Source);
    CopySettings(*record_, entry.settings);
  }
  SelectConfigItem(currentConfig_);
  RefreshFromRecord();
  sourceList_.SetCurSel(record_->Source);
  Host().NotifyHost = 1;
  if (currentConfig_ >= configList_.GetItemCount()) currentConfig_ = configList_.GetItemCount() - 1;
  if (currentConfig_ != -1) {
    ShowConfigButtons(&store_.Entries(record_->Source)[static_cast<size_t>(currentConfig_)]);
  }
  ShowCropControls();
  modeList_.SelectItem(ModeEntry(record_->ImageMode));
  ResponsePage().LoadFromRecord(record_);
  UpdateRemoveButton();
  record_->WidthChanged = record_->HeightChanged = 1;
  SendRecord(WM_AREA_CHANGED, 0);
  ApplyCapabilities();
  return TRUE;
}

void CSettingBoxPage::FillLists() {
  sourceList_.ResetContent();
  sourceList_.AddString(LoadText(IDS_SOURCE_GLASS));
  sourceList_.AddString(LoadText(IDS_SOURCE_ADF));
  FillConfigList();
  modeList_.ResetContent();
  for (const auto& [icon, text] : {std::pair{IDI_MODE_COLOUR, IDS_MODE_COLOUR},
                                   {IDI_MODE_GREY, IDS_MODE_GREY},
                                   {IDI_MODE_BLACK_WHITE, IDS_MODE_BLACK_WHITE}})
    modeList_.AddIconItem(icon, LoadText(text));
  FillResolutionList();
  FillSizeList();
  unitList_.ResetContent();
  for (UINT id : {IDS_UNIT_INCH, IDS_UNIT_CM, IDS_UNIT_PIXEL}) unitList_.AddString(LoadText(id));
  widthSymbol_.LoadBitmaps(L"SWIDTHU");
  heightSymbol_.LoadBitmaps(L"SHEIGHTU");
  bindingList_.ResetContent();
  for (UINT id = IDS_BINDING_FIRST; id < IDS_BINDING_FIRST + 4; ++id) bindingList_.AddString(LoadText(id));
}

void CSettingBoxPage::FillConfigList() {
  configList_.DeleteAllItems();
  store_.FillListControl(configList_, record_->Source);
}

void CSettingBoxPage::SelectConfigItem(int index) {
  if (index < 0) return;
  configList_.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  configList_.EnsureVisible(index, FALSE);
}

void CSettingBoxPage::ShowConfigButtons(const tagSettingStructEx* entry) {
  GetDlgItem(IDC_SAVE_AS)->EnableWindow(!entry || entry->Editable == 1);
  GetDlgItem(IDC_DELETE)->EnableWindow(entry && entry->UserEntry == 1);
}

void CSettingBoxPage::RefreshFromRecord() {
  FillResolutionList();
  if (OnGlass()) {
    autoCrop_.SetCheck(record_->AutoCrop ? BST_CHECKED : BST_UNCHECKED);
  } else {
    ShowDuplexState();
  }
  BindHost(owner_, record_, preview_);
  SelectModeFromRecord();
  unitList_.SetCurSel(record_->Unit);
  SelectByData(sizeList_, static_cast<DWORD_PTR>(record_->PaperSize));
  ShowSize();
  SetSizeRanges();
  const int notify = Host().NotifyHost;
  Host().NotifyHost = 0;
  OnSelchangeScanSizeList();
  Host().NotifyHost = notify;
  if (currentConfig_ != -1) {
    tagSettingStructEx scratch{};
    store_.Select(currentConfig_, &scratch, record_->Source);
    ShowConfigButtons(&scratch);
  }
  Send(WM_IMAGE_MODE_CHANGED, 0, record_->ImageMode);
  record_->AreaCommand = nullptr;
  SendRecord(WM_SETTINGS_CHANGED, 0);
  SendScannerChanged();
  CResponsePage& quality = ResponsePage();
  quality.LoadFromRecord(record_);
  if (quality.m_hWnd) {
    quality.RefreshChecks();
    quality.RefreshValues();
  }
  UpdatePreview();
}

void CSettingBoxPage::SelectModeFromRecord() {
  if (record_->ImageMode == lastMode_) return;
  lastMode_ = record_->ImageMode;
  if (record_->ImageMode == kModeBlackWhite) {
    record_->AreaCommand = nullptr;
    SendRecord(WM_SETTINGS_CHANGED, 0);
  }
  if (record_->ImageMode == kModeColour || record_->ImageMode == kModeGrey || record_->ImageMode == kModeBlackWhite)
    modeList_.SelectItem(ModeEntry(record_->ImageMode));
}

void CSettingBoxPage::SaveToCustom() {
  const int custom = store_.CustomIndex(record_->Source);
  tagSettingStructEx scratch{};
  CopySettings(scratch.settings, *record_);
  scratch.Editable = 1;
  scratch.UserEntry = 0;
  store_.Overwrite(custom, record_->Source, &configList_, scratch);
  currentConfig_ = custom;
  ShowConfigButtons(&scratch);
  SelectConfigItem(custom);
}

void CSettingBoxPage::UpdatePreview() {
  if (!preview_) return;
  WriteTrace(L"Brightness =%d \n", preview_->m_nBrightness);
  if (!HasPreviewPixels(*preview_)) return;
  ApplyTones(*preview_, record_->ImageMode);
  // Sharpness, saturation and hue while they are or were in play, so that
  // going back to 0 still recomputes once.
  const ScanSettingRecord& r = *record_;
  const bool colour = r.ImageMode == kModeColour;
  const bool imaging =
      (colour && (r.Sharpness || r.Saturation || r.Hue || lastSharpness_ || lastSaturation_ || lastHue_)) ||
      (r.ImageMode == kModeGrey && (r.Sharpness || lastSharpness_));
  if (imaging) {
    if (r.Sharpness != 0 || r.Sharpness != lastSharpness_) SharpenPreview(*preview_, r.Sharpness * 10);
    if (colour && (r.Saturation != 0 || r.Saturation != lastSaturation_)) SaturatePreview(*preview_, r.Saturation * 10);
    if (colour && (r.Hue != 0 || r.Hue != lastHue_)) TurnPreviewHue(*preview_, r.Hue);
    lastSaturation_ = r.Saturation;
    lastHue_ = r.Hue;
    lastSharpness_ = r.Sharpness;
    WriteTrace(L"Update lead tools Success\n");
  }
  if (record_->ImageMode == kModeGrey) RenderGrey(*preview_);
  if (record_->ImageMode == kModeBlackWhite) RenderBlackWhite(*preview_);
  ::InvalidateRect(owner_, nullptr, TRUE);
}

void CSettingBoxPage::OnItemchangedScansettinglist(NMHDR*, LRESULT* result) {
  TraceScope scope(L"CSettingBoxPage::OnItemchangedScansettinglist");
  *result = 0;
  if (!m_hWnd) return;
  const int index = configList_.GetNextItem(-1, LVNI_SELECTED | LVNI_FOCUSED);
  if (index < 0) {
    WriteTrace(L"Kill focus from scan setting\r\n");
    return;
  }
  WriteTrace(L"set focus from scan setting\r\n");
  SetFocusScanConfig(index);
}

void CSettingBoxPage::SetFocusScanConfig(int index) {
  TraceScope scope(L"CSettingBoxPage::SetFocusScanConfig");
  if (index == currentConfig_) return;
  currentConfig_ = index;
  ClearScanTasks();
  tagSettingStructEx entry{};
  store_.Select(index, &entry, record_->Source);
  CopySettings(*record_, entry.settings);
  ShowConfigButtons(&entry);
  AreaFollowsSize();
}

void CSettingBoxPage::AreaFollowsSize() {
  record_->AreaWidth = record_->Width;
  record_->AreaHeight = record_->Height;
  record_->WidthChanged = record_->HeightChanged = 1;
  SendRecord(WM_AREA_CHANGED, 0);
  Send(WM_UNIT_CHANGED, static_cast<WPARAM>(record_->Unit), record_->Resolution);
  SendRecord(WM_AUTOCROP_CHANGED, record_->AutoCrop != 1 ? 1 : 0);
  RefreshFromRecord();
}

void CSettingBoxPage::OnClickedSaveAs() {
  const std::wstring caption = QuorraConfig().ProductName;
  if (configList_.GetItemCount() >= CScanConfigStore::kMaxEntries) {
    MessageBoxW(m_hWnd, LoadText(IDS_CONFIG_LIMIT), caption.c_str(), MB_ICONERROR);
    return;
  }
  const int selected = configList_.GetNextItem(-1, LVNI_SELECTED);
  CScanConfig dialog(store_, record_->Source, this);
  dialog.m_name = selected >= 0 ? configList_.GetItemText(selected, 0) : LoadText(IDS_NAME_PROMPT);
  if (dialog.DoModal() != IDOK) return;
  tagSettingStructEx scratch{};
  CopySettings(scratch.settings, *record_);
  scratch.Editable = 1;
  scratch.UserEntry = 1;
  CString name = dialog.m_name;
  name.Trim();
  SetRecordName(scratch.settings, name.GetString());
  int index = -1;
  const int found = store_.FindByName(record_->Source, name.GetString(), &index);
  if (found == 0) store_.Add(record_->Source, &configList_, scratch);
  if (found == 2) store_.Overwrite(index, record_->Source, &configList_, scratch);
  currentConfig_ = store_.ActiveIndex(record_->Source);
  SelectConfigItem(currentConfig_);
  ShowConfigButtons(&store_.Entries(record_->Source)[static_cast<size_t>(currentConfig_)]);
}

void CSettingBoxPage::OnClickedDelete() {
  const int selected = configList_.GetNextItem(-1, LVNI_SELECTED);
  if (configList_.GetItemCount() <= 1 || selected < 0) return;
  CString question;
  question.Format(LoadText(IDS_CONFIG_DELETE), configList_.GetItemText(selected, 0).GetString());
  if (MessageBoxW(m_hWnd, question, QuorraConfig().ProductName.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  if (!store_.Remove(selected, record_->Source, &configList_)) return;
  const int next = std::min(currentConfig_, configList_.GetItemCount() - 1);
  currentConfig_ = -1;
  SelectConfigItem(next);
}

void CSettingBoxPage::OnSelchangeScanSource() {
  const int source = sourceList_.GetCurSel();
  if (source == record_->Source || source < 0) return;
  record_->Source = source;
  ShowDuplexControls();
  record_->AreaCommand = nullptr;
  if (!OnGlass()) record_->AutoCrop = 0;
  ShowCropControls();
  FillSizeList();
  FillConfigList();
  currentConfig_ = std::min(store_.ActiveIndex(source), configList_.GetItemCount() - 1);
  const int kept = currentConfig_;
  SelectConfigItem(kept);
  tagSettingStructEx entry{};
  store_.Select(currentConfig_, &entry, source);
  const int duplex = record_->Duplex;
  CopySettings(*record_, entry.settings);
  record_->Duplex = duplex;
  record_->AreaCommand = nullptr;
  SendRecord(WM_SETTINGS_CHANGED, 1);
  ApplyConfiguration(store_.CustomIndex(source));
}

void CSettingBoxPage::ApplyConfiguration(int index) {
  ClearScanTasks();
  currentConfig_ = index;
  tagSettingStructEx scratch{};
  store_.Select(index, &scratch, record_->Source);
  const int duplex = record_->Duplex;
  CopySettings(*record_, scratch.settings);
  record_->Duplex = duplex;
  record_->AreaWidth = record_->Width;
  record_->AreaHeight = record_->Height;
  record_->WidthChanged = record_->HeightChanged = 1;
  ShowConfigButtons(&scratch);
  RefreshFromRecord();
  SendRecord(WM_AREA_CHANGED, 0);
  Send(WM_UNIT_CHANGED, static_cast<WPARAM>(record_->Unit), record_->Resolution);
  if (record_->AutoCrop) {
    record_->AutoCrop = 0;
    OnClickedAutoCrop();
  }
  SelectConfigItem(index);
}

void CSettingBoxPage::OnSelchangeScanMode() {
  const int entry = modeList_.GetCurSel();
  if (entry >= 0 && entry < 3 && record_->ImageMode != kEntryModes[entry]) {
    record_->ImageMode = kEntryModes[entry];
    SaveToCustom();
    FillResolutionList();
    UpdatePreview();
    Send(WM_IMAGE_MODE_CHANGED, 0, record_->ImageMode);
    ResponsePage().RefreshChecks();
    ResponsePage().LoadFromRecord(record_);
  }
  lastMode_ = record_->ImageMode;
}

void CSettingBoxPage::FillResolutionList() {
  resolutionList_.ResetContent();
  for (UINT i = 0; i < 8; ++i)
    resolutionList_.SetItemData(resolutionList_.AddString(LoadText(IDS_DPI_75 + i)),
                                static_cast<DWORD_PTR>(kListedDpis[i]));
  int upper = kMaxDpiLimited;
  if (OnGlass() && (record_->ImageMode == kModeBlackWhite || record_->MoireReduction == 0)) {
    for (UINT i = 0; i < 4; ++i)
      resolutionList_.SetItemData(resolutionList_.AddString(LoadText(IDS_DPI_1200 + i)),
                                  static_cast<DWORD_PTR>(kListedDpis[8 + i]));
    resolutionList_.SetItemData(resolutionList_.AddString(LoadText(IDS_DPI_19200)), kMaxDpiGlass);
    upper = kMaxDpiGlass;
  }
  resolutionList_.SetItemData(resolutionList_.AddString(LoadText(IDS_DPI_USER)), kUserResolution);
  const bool limited = !OnGlass() || ((record_->ImageMode == kModeColour || record_->ImageMode == kModeGrey) &&
                                      record_->MoireReduction == 1);
  if (limited && record_->Resolution > kMaxDpiLimited) {
    SelectByData(resolutionList_, kMaxDpiLimited);
    record_->ResolutionChoice = record_->Resolution = kMaxDpiLimited;
    Send(WM_UNIT_CHANGED, static_cast<WPARAM>(record_->Unit), record_->Resolution);
  }
  minResolution_ = 75;
  maxResolution_ = upper;
  resolutionEdit_.SetLimits(minResolution_, maxResolution_, 1, 0, 0);
  if (record_->Resolution > upper) {
    record_->ResolutionChoice = kUserResolution;
    record_->Resolution = upper;
  }
  SelectByData(resolutionList_, static_cast<DWORD_PTR>(record_->ResolutionChoice));
  if (resolutionList_.GetCurSel() >= 0 && record_->ResolutionChoice != kUserResolution)
    record_->Resolution = record_->ResolutionChoice;
  lastResolutionText_ = Whole(record_->Resolution);
  resolutionEdit_.SetWindowText(lastResolutionText_);
}

void CSettingBoxPage::OnSelchangeResolution() {
  const int old = record_->ResolutionChoice;
  const int selected = resolutionList_.GetCurSel();
  if (selected < 0) return;
  record_->ResolutionChoice = static_cast<int>(resolutionList_.GetItemData(selected));
  if (record_->ResolutionChoice == old) return;
  if (record_->ResolutionChoice != kUserResolution) record_->Resolution = record_->ResolutionChoice;
  lastResolutionText_ = Whole(record_->Resolution);
  resolutionEdit_.SetWindowText(lastResolutionText_);
  ShowSize();
  SetSizeRanges();
  SaveToCustom();
  Send(WM_RESOLUTION_CHANGED, static_cast<WPARAM>(record_->Unit), record_->Resolution);
}

void CSettingBoxPage::OnKillfocusResolution() {
  CString text;
  resolutionEdit_.GetWindowText(text);
  if (text == lastResolutionText_) return;
  const int value = _wtoi(text);
  if (value < minResolution_ || value > maxResolution_) {
    resolutionEdit_.SetWindowText(Whole(record_->Resolution));
    CString warning;
    warning.Format(LoadText(IDS_RANGE_DPI), Whole(minResolution_).GetString(), Whole(maxResolution_).GetString());
    ShowRangeWarning(warning);
    return;
  }
  lastResolutionText_ = text;
  record_->Resolution = value;
  SelectByData(resolutionList_, static_cast<DWORD_PTR>(value));
  if (resolutionList_.GetCurSel() >= 0) {
    record_->ResolutionChoice = value;
  } else {
    record_->ResolutionChoice = kUserResolution;
    SelectByData(resolutionList_, kUserResolution);
  }
  SaveToCustom();
  ShowSize();
  SetSizeRanges();
  Send(WM_RESOLUTION_CHANGED, static_cast<WPARAM>(record_->Unit), record_->Resolution);
}

namespace {

struct RangeWarning {
  HWND owner;
  std::wstring text;
  std::wstring caption;
  HMODULE library;  // the reference the warning's thread holds on this library
};

// The warning's thread runs this library's code until its very end, so it
// holds a reference that keeps the library loaded while a host that unloads
// it meanwhile goes on; it drops the reference only as it ends.
DWORD WINAPI ShowRangeWarningBox(LPVOID parameter) {
  HMODULE library = nullptr;
  {
    const std::unique_ptr<RangeWarning> warning(static_cast<RangeWarning*>(parameter));
    library = warning->library;
    quorra::Guarded(L"range warning thread", 0, [&] {
      return MessageBoxW(warning->owner, warning->text.c_str(), warning->caption.c_str(), MB_ICONERROR);
    });
  }
  FreeLibraryAndExitThread(library, 0);
}

}  // namespace

void CSettingBoxPage::ShowRangeWarning(const CString& text) {
  // The warning comes from a thread of its own; the handler goes on at once.
  // The reference is taken here, before the host can unload the library.
  auto warning = std::make_unique<RangeWarning>(
      RangeWarning{m_hWnd, std::wstring(text.GetString()).substr(0, 254), QuorraConfig().ProductName, nullptr});
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ShowRangeWarningBox),
                          &warning->library))
    return;
  const HMODULE library = warning->library;
  if (HANDLE thread = CreateThread(nullptr, 0, ShowRangeWarningBox, warning.get(), 0, nullptr)) {
    warning.release();  // the thread's now
    CloseHandle(thread);
  } else {
    FreeLibrary(library);
  }
}

void CSettingBoxPage::FillSizeList() {
  if (!m_hWnd) return;
  sizeList_.ResetContent();
  for (const PaperSize& size : PaperSizesOf(record_->Source))
    sizeList_.SetItemData(sizeList_.AddString(LoadText(size.stringId)), static_cast<DWORD_PTR>(size.code));
  widthEdit_.EnableWindow(OnGlass());
  heightEdit_.EnableWindow(OnGlass());
}

void CSettingBoxPage::SelectSizeEntry(int code) { SelectByData(sizeList_, static_cast<DWORD_PTR>(code)); }

void CSettingBoxPage::ShowSize() {
  const auto text = [&](double inches) {
    switch (record_->Unit) {
      case kUnitInch:
        return Number(RoundHalfAwayFromZero(inches, 2));
      case kUnitCm:
        return Number(RoundHalfAwayFromZero(inches * kCmPerInch, 2));
      default:
        return Whole(static_cast<long long>(RoundHalfAwayFromZero(inches * record_->Resolution, 0)));
    }
  };
  if (record_->Unit < kUnitInch || record_->Unit > kUnitPixel) return;
  lastWidthText_ = text(record_->Width);
  lastHeightText_ = text(record_->Height);
  widthEdit_.SetWindowText(lastWidthText_);
  heightEdit_.SetWindowText(lastHeightText_);
}

void CSettingBoxPage::SetSizeRanges() {
  struct Range {
    double minWidth, maxWidth, minHeight, maxHeight;
  };
  const bool glass = OnGlass();
  Range range = glass ? Range{0.3, 8.5, 0.3, 11.693} : Range{5.5, 8.5, 5.5, 8.5};
  if (record_->Unit == kUnitCm) range = glass ? Range{0.76, 21.59, 0.76, 29.7} : Range{13.97, 21.59, 13.97, 35.56};
  if (record_->Unit == kUnitPixel) {
    const auto pixels = [&](double inches) { return RoundHalfAwayFromZero(inches * record_->Resolution, 0); };
    range = {pixels(range.minWidth), pixels(range.maxWidth), pixels(range.minHeight), pixels(range.maxHeight)};
  }
  widthEdit_.SetLimits(range.minWidth, range.maxWidth, 2, 2, 0);
  heightEdit_.SetLimits(range.minHeight, range.maxHeight, 2, 2, 0);
}

int CSettingBoxPage::PreviewDpi() const {
  const BITMAPINFOHEADER* header = preview_ ? preview_->Header() : nullptr;
  if (!header) return 0;
  // Nearest whole dpi, an exact half rounding down.
  const double dpi = header->biXPelsPerMeter * 2.54 / 100;
  return static_cast<int>(std::ceil(dpi - 0.5));
}

void CSettingBoxPage::OnSelchangeScanSizeList() {
  TraceScope scope(L"CSettingBoxPage::OnSelchangeScanSizeList()");
  const int selected = sizeList_.GetCurSel();
  const int value = selected >= 0 ? static_cast<int>(sizeList_.GetItemData(selected)) : -1;
  if (value == record_->PaperSize) return;
  record_->PaperSize = value;
  if (OnGlass()) {
    record_->AutoCrop = 0;
    autoCrop_.SetCheck(BST_UNCHECKED);
    SendRecord(WM_AUTOCROP_CHANGED, 0);
  }
  if (value != kUserPaperSize) record_->AreaLeft = record_->AreaTop = 0;
  if (const PaperSize* size = FindPaperSize(value)) {
    record_->Width = size->width;
    record_->Height = size->height;
    record_->AutoCrop = 0;
    autoCrop_.SetCheck(BST_UNCHECKED);
  } else {
    record_->Width = record_->AreaWidth;
    record_->Height = record_->AreaHeight;
    if (Host().NotifyHost == 1) SendRecord(WM_AREA_CHANGED, 0);
  }
  if (value != kUserPaperSize) {
    record_->AreaWidth = record_->Width;
    record_->AreaHeight = record_->Height;
  }
  if (!OnGlass() && value != kUserPaperSize) {
    const int dpi = PreviewDpi();
    const int previewWidth = dpi > 0 ? preview_->Header()->biWidth : 0;
    const int left = (previewWidth - static_cast<int>(std::trunc(dpi * record_->Width))) / 2;
    record_->AreaLeft = dpi > 0 && left > 0 ? left : 0;
  }
  SaveToCustom();
  if (Host().NotifyHost == 1 && value != kUserPaperSize) {
    ShowSize();
    record_->AreaWidth = record_->Width;
    record_->AreaHeight = record_->Height;
    record_->WidthChanged = record_->HeightChanged = 1;
    SendRecord(WM_AREA_CHANGED, 0);
  }
  ShowSize();
  UpdatePreview();
}

void CSettingBoxPage::OnSelchangeUnit() {
  const int unit = unitList_.GetCurSel();
  if (unit == record_->Unit || unit < 0) return;
  record_->Unit = unit;
  ShowSize();
  SetSizeRanges();
  Send(WM_UNIT_CHANGED, static_cast<WPARAM>(record_->Unit), record_->Resolution);
  SaveToCustom();
}

void CSettingBoxPage::OnKillfocusSide(bool width) {
  CFloatEdit& edit = width ? widthEdit_ : heightEdit_;
  CString& last = width ? lastWidthText_ : lastHeightText_;
  CString text;
  edit.GetWindowText(text);
  if (text == last) return;
  const double typed = _wtof(text);
  double inches = typed;
  if (record_->Unit == kUnitCm) inches = typed / kCmPerInch;
  if (record_->Unit == kUnitPixel) inches = typed / record_->Resolution;
  double& side = width ? record_->Width : record_->Height;
  const auto restore = [&] {
    ShowSize();
    edit.SetWindowText(width ? lastWidthText_ : lastHeightText_);
  };
  // A value that would push the area out of the preview is refused silently.
  const int offset = width ? record_->AreaLeft : record_->AreaTop;
  const int dpi = PreviewDpi();
  if (offset != 0 && dpi > 0) {
    const int extent = width ? preview_->Header()->biWidth : preview_->Header()->biHeight;
    if (offset + RoundHalfAwayFromZero(inches * dpi, 0) > extent) return restore();
  }
  const double low = 0.3, high = width ? 8.5 : 11.693;
  if (!(inches >= low && inches <= high)) {
    CString warning;
    if (record_->Unit == kUnitPixel) {
      warning.Format(LoadText(IDS_RANGE_PIXEL),
                     Whole(static_cast<long long>(RoundHalfAwayFromZero(low * record_->Resolution, 0))).GetString(),
                     Whole(static_cast<long long>(RoundHalfAwayFromZero(high * record_->Resolution, 0))).GetString());
    } else {
      const double scale = record_->Unit == kUnitCm ? kCmPerInch : 1.0;
      const CString lowText = record_->Unit == kUnitCm ? L"0.76" : Number(low);
      const CString highText = Number(RoundHalfAwayFromZero(high * scale, 2));
      warning.Format(LoadText(record_->Unit == kUnitCm ? IDS_RANGE_CM : IDS_RANGE_INCH), lowText.GetString(),
                     highText.GetString());
    }
    ShowRangeWarning(warning);
    return restore();
  }
  side = inches;
  record_->AutoCrop = 0;
  autoCrop_.SetCheck(BST_UNCHECKED);
  SendRecord(WM_AUTOCROP_CHANGED, 1);
  (width ? record_->AreaWidth : record_->AreaHeight) = side;
  last = text;
  (width ? record_->WidthChanged : record_->HeightChanged) = 1;
  record_->PaperSize = kUserPaperSize;
  SelectSizeEntry(kUserPaperSize);
  SaveToCustom();
  SendRecord(WM_AREA_CHANGED, 0);
}

void CSettingBoxPage::OnClickedAutoCrop() {
  record_->AutoCrop = autoCrop_.GetCheck() == BST_CHECKED ? 1 : 0;
  SendRecord(WM_AUTOCROP_CHANGED, 0);
  if (record_->AutoCrop) {
    record_->Width = record_->AreaWidth;
    record_->Height = record_->AreaHeight;
    record_->PaperSize = kUserPaperSize;
    SelectSizeEntry(kUserPaperSize);
    ShowSize();
    ClearScanTasks();
  } else {
    record_->AreaLeft = record_->AreaTop = 0;
    const bool letter = LetterLocale();
    record_->Width = letter ? 8.5 : 8.268;
    record_->Height = letter ? 11.0 : 11.693;
    record_->PaperSize = letter ? 4 : 6;
    record_->AreaWidth = record_->Width;
    record_->AreaHeight = record_->Height;
    record_->WidthChanged = record_->HeightChanged = 1;
    SelectSizeEntry(record_->PaperSize);
    ShowSize();
    SendRecord(WM_AREA_CHANGED, 0);
  }
  UpdateRemoveButton();
  SaveToCustom();
}

void CSettingBoxPage::ShowCropControls() {
  const bool glass = OnGlass();
  if (!glass) autoCrop_.SetCheck(BST_UNCHECKED);
  autoCrop_.ShowWindow(glass ? SW_SHOW : SW_HIDE);
  autoCrop_.EnableWindow(glass);
  for (int id : {IDC_TASK_LABEL, IDC_SCAN_TASKS, IDC_REMOVE_TASK})
    GetDlgItem(id)->ShowWindow(glass ? SW_SHOW : SW_HIDE);
  UpdateRemoveButton();
}

void CSettingBoxPage::UpdateRemoveButton() {
  if (!OnGlass()) return;
  GetDlgItem(IDC_REMOVE_TASK)->EnableWindow(scanTasks_.GetItemCount() > 0 && record_->AutoCrop == 0);
}

void CSettingBoxPage::RemoveSelectedTask(bool notifySelection) {
  int selected = scanTasks_.GetCurSel();
  AreaCommandPair pair{selected, 3};
  scanTasks_.DeleteItem(scanTasks_.GetItemCount() - 1);
  if (selected > scanTasks_.GetItemCount() - 1) selected = scanTasks_.GetItemCount() - 1;
  scanTasks_.SetCurSel(selected);
  UpdateRemoveButton();
  record_->AreaCommand = &pair;
  SendRecord(WM_SETTINGS_CHANGED, 0);
  record_->AreaCommand = nullptr;
  if (!notifySelection) return;
  int current = scanTasks_.GetCurSel();
  WriteTrace(L"ActiveSCanTask =%d\n", current);
  Send(WM_SCANTASK_SELECTED, static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(&current));
}

void CSettingBoxPage::OnClickedRemoveTask() {
  if (scanTasks_.GetItemCount() > 0) RemoveSelectedTask(true);
}

void CSettingBoxPage::ClearScanTasks() {
  while (scanTasks_.GetItemCount() > 0) RemoveSelectedTask(false);
}

void CSettingBoxPage::AddScanTask() {
  scanTasks_.SetMinTabWidth(18);
  scanTasks_.InsertItem(scanTasks_.GetItemCount(), L"", scanTasks_.GetItemCount());
  scanTasks_.SetPadding(CSize(2, 3));
  scanTasks_.SetCurSel(scanTasks_.GetItemCount() - 1);
}

void CSettingBoxPage::OnSelchangeScanTask(NMHDR*, LRESULT*) {
  if (!m_hWnd) return;
  int current = scanTasks_.GetCurSel();
  WriteTrace(L"ActiveSCanTask =%d\n", current);
  Send(WM_SCANTASK_SELECTED, static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(&current));
}

void CSettingBoxPage::OnClickedDuplex() {
  record_->Duplex = record_->Duplex ? 0 : 1;
  duplex_.SetCheck(record_->Duplex ? BST_CHECKED : BST_UNCHECKED);
  bindingList_.EnableWindow(record_->Duplex == 1);
  SaveToCustom();
}

void CSettingBoxPage::OnSelchangeBinding() {
  record_->DuplexBinding = bindingList_.GetCurSel();
  SaveToCustom();
}

void CSettingBoxPage::ShowDuplexControls() {
  const bool shown = !OnGlass() && currentDevice_.HasDuplex != 0;
  duplex_.ShowWindow(shown ? SW_SHOW : SW_HIDE);
  duplex_.EnableWindow(shown);
  bindingList_.ShowWindow(shown ? SW_SHOW : SW_HIDE);
  bindingList_.EnableWindow(shown);
  if (!OnGlass() && !shown) {
    duplex_.SetCheck(BST_UNCHECKED);
    bindingList_.SetCurSel(0);
  }
}

void CSettingBoxPage::ShowDuplexState() {
  duplex_.SetCheck(record_->Duplex ? BST_CHECKED : BST_UNCHECKED);
  bindingList_.EnableWindow(record_->Duplex == 1);
  bindingList_.SetCurSel(record_->DuplexBinding);
}

void CSettingBoxPage::ApplyCapabilities() {
  if (!currentDevice_.HasAdf) {
    sourceList_.EnableWindow(FALSE);
    if (sourceList_.GetCount() > 0 && sourceList_.GetCurSel() != 0) {
      sourceList_.SetCurSel(0);
      OnSelchangeScanSource();
    }
    return;
  }
  sourceList_.EnableWindow(TRUE);
  if (OnGlass()) return;
  const bool duplex = currentDevice_.HasDuplex != 0;
  if (!duplex) duplex_.SetCheck(BST_UNCHECKED);
  duplex_.ShowWindow(duplex ? SW_SHOW : SW_HIDE);
  duplex_.EnableWindow(duplex);
  bindingList_.ShowWindow(duplex ? SW_SHOW : SW_HIDE);
  bindingList_.EnableWindow(duplex && record_->Duplex == 1);
}

void CSettingBoxPage::UserDefinedSize() {
  record_->PaperSize = kUserPaperSize;
  SelectSizeEntry(kUserPaperSize);
}

LRESULT CSettingBoxPage::OnHostSettingsChanged(WPARAM wParam, LPARAM lParam) {
  if (wParam == kHostCroppingNotice && record_->AutoCrop) {
    ClearScanTasks();
    AreaFollowsSize();
    return 0;
  }
  const auto* host = reinterpret_cast<const ScanSettingRecord*>(lParam);
  if (!host) return 0;
  ScanSettingRecord copy;
  std::memcpy(&copy, host, sizeof copy);
  if (copy.AutoCrop || std::fabs(record_->Width - copy.AreaWidth) > kAreaTolerance + 1e-9 ||
      std::fabs(record_->Height - copy.AreaHeight) > kAreaTolerance + 1e-9)
    UserDefinedSize();
  record_->Width = copy.AreaWidth;
  record_->Height = copy.AreaHeight;
  record_->AreaLeft = copy.AreaLeft;
  record_->AreaTop = copy.AreaTop;
  if (const AreaCommandPair* command = copy.AreaCommand) {
    switch (command->op) {
      case 0:
        if (copy.AutoCrop == 0) {
          UserDefinedSize();
          SaveToCustom();
        }
        break;
      case 1:
        scanTasks_.SetCurSel(command->index);
        if (currentConfig_ == store_.CustomIndex(record_->Source)) SaveToCustom();
        break;
      case 2:
        AddScanTask();
        UpdateRemoveButton();
        break;
      case 3:
        scanTasks_.DeleteItem(scanTasks_.GetItemCount() - 1);
        UpdateRemoveButton();
        break;
      case 4:
        scanTasks_.DeleteAllItems();
        break;
      case 5:
        SaveToCustom();
        break;
      case 6:
      case 7:
      case 8:
        UserDefinedSize();
        SaveToCustom();
        break;
      case 9:
        UpdateRemoveButton();
        break;
      default:
        break;
    }
  }
  ShowSize();
  SetSizeRanges();
  return 0;
}

LRESULT CSettingBoxPage::OnClearAutoCrop(WPARAM, LPARAM) {
  record_->AutoCrop = 0;
  autoCrop_.SetCheck(BST_UNCHECKED);
  return 0;
}

LRESULT CSettingBoxPage::OnShowSettingsPage(WPARAM wParam, LPARAM) {
  if (wParam > 1) return 0;
  CResponsePage& quality = ResponsePage();
  CDialog& shown = wParam == 0 ? static_cast<CDialog&>(*this) : quality;
  ShowWindow(wParam == 0 ? SW_SHOW : SW_HIDE);
  if (quality.m_hWnd) quality.ShowWindow(wParam == 1 ? SW_SHOW : SW_HIDE);
  shown.SendMessage(WM_NEXTDLGCTL, 0, FALSE);
  return 0;
}

LRESULT CSettingBoxPage::OnSelectUnit(WPARAM wParam, LPARAM) {
  unitList_.SetCurSel(static_cast<int>(wParam));
  OnSelchangeUnit();
  return 0;
}

// --- Scanners ---------------------------------------------------------------------

CString CSettingBoxPage::DeviceText(const tagDeviceInfo& device, size_t index) const {
  // Each scanner is labelled by its kind: a network scanner by its address.
  if (device.Kind != kDeviceUsb) return DeviceAddress(device).c_str();
  const size_t usbCount = static_cast<size_t>(std::count_if(
      deviceList_.begin(), deviceList_.end(), [](const tagDeviceInfo& d) { return d.Kind == kDeviceUsb; }));
  if (usbCount == 1) return L"USB";
  size_t usbIndex = 0;
  for (size_t i = 0; i < index; ++i) usbIndex += deviceList_[i].Kind == kDeviceUsb;
  CString text;
  text.Format(L"USB%d", static_cast<int>(usbIndex));
  return text;
}

void CSettingBoxPage::FillScannerList() {
  scannerList_.ResetContent();
  for (size_t i = 0; i < deviceList_.size(); ++i) {
    if (deviceList_[i].Kind == kDeviceUsb && !QuorraConfig().usbEnabled()) continue;
    scannerList_.SetItemData(scannerList_.AddString(DeviceText(deviceList_[i], i)), i);
  }
  if (QuorraConfig().networkMode())
    scannerList_.SetItemData(scannerList_.AddString(LoadText(IDS_ADD_ADDRESS_ENTRY)), CB_ERR);
  scannerList_.SetCurSel(0);
}

void CSettingBoxPage::SetCapabilitiesFromReply(const uint8_t* reply) { SetCapabilities(currentDevice_, reply[12]); }

void CSettingBoxPage::SendScannerChanged() {
  const int selected = scannerList_.GetCurSel();
  const DWORD_PTR item = selected >= 0 ? scannerList_.GetItemData(selected) : CB_ERR;
  if (item != static_cast<DWORD_PTR>(CB_ERR) && item < deviceList_.size()) {
    SetDeviceAddress(currentDevice_, DeviceAddress(deviceList_[item]));
  } else if (selected >= 0 && QuorraConfig().networkMode()) {
    CString text;
    scannerList_.GetLBText(selected, text);
    SetDeviceAddress(currentDevice_, text.GetString());
  }
  Send(WM_SCANNER_CHANGED, QuorraConfig().networkMode() ? 1 : 0,
       reinterpret_cast<LPARAM>(DeviceAddress(currentDevice_).c_str()));
}

void CSettingBoxPage::ReadDefaultIP() {
  wchar_t chosen[256] = {};
  GetPrivateProfileStringW(L"Device", L"Default", L"", chosen, 256, QuorraConfig().configurationFile.c_str());
  std::wstring address = chosen;
  uint8_t reply[kStatusReplySize] = {};
  int answered = 0;
  if (ParseIPv4Address(address)) {
    answered = CheckScannerIP(search_, address, reply);
  } else if (IsIPv6Address(address)) {
    answered = CheckScannerIP_v6(address, search_, reply);
  } else {
    WriteTrace(L"ReadDefaultIP error!\r\n");
    if (Host().DeviceWindow)
      ::SendMessageW(Host().DeviceWindow, WM_DEVICE_SELECTED, 1, reinterpret_cast<LPARAM>(&currentDevice_));
    return;
  }
  if (answered) {
    currentDevice_ = DeviceFromReply(kDeviceChecked, address, reply);
    SetCapabilitiesFromReply(reply);
    AppendIfNew(deviceList_, currentDevice_);
    FillScannerList();
    const int entry = scannerList_.FindStringExact(-1, address.c_str());
    scannerList_.SetCurSel(entry >= 0 ? entry : 0);
  }
  if (Host().DeviceWindow)
    ::SendMessageW(Host().DeviceWindow, WM_DEVICE_SELECTED, 1, reinterpret_cast<LPARAM>(&currentDevice_));
}

void CSettingBoxPage::OnClickedRefresh() {
  const ModuleConfig& config = QuorraConfig();
  deviceList_.clear();
  if (config.usbEnabled()) {
    CSearchDialog notice;
    notice.Show(this, IDS_SEARCH_LOCAL);
    EnumUsbScanners(config.mfpConfigFile, deviceList_);
  }
  if (config.networkMode()) {
    CSearchDialog notice;
    notice.Show(this, IDS_SEARCH_NETWORK);
    std::vector<tagDeviceInfo> found;
    SearchScannerIP_In_LAN(search_, found);
    SearchScannerIP_In_LAN_v6(search_, found);
    for (const tagDeviceInfo& device : found) AppendIfNew(deviceList_, device);
  }
  SaveScannerList(config.scannerListFile, deviceList_);
  FillScannerList();
  ScannerChosen();
}

void CSettingBoxPage::AddScannerByAddress() {
  CAddScannerIP dialog(this);
  const int addEntry = scannerList_.GetCount() - 1;
  if (dialog.DoModal() == IDOK) {
    const std::wstring address = DeviceAddress(dialog.m_device);
    AppendIfNew(deviceList_, dialog.m_device);
    FillScannerList();
    scannerList_.SetCurSel(scannerList_.FindStringExact(-1, address.c_str()));
    return;
  }
  if (addEntry == 0) return;
  const int current = scannerList_.FindStringExact(-1, DeviceAddress(currentDevice_).c_str());
  scannerList_.SetCurSel(current >= 0 && current != addEntry ? current : 0);
}

void CSettingBoxPage::OnSelchangeScanner() {
  const int chosen = scannerList_.GetCurSel();
  if (chosen >= 0 && scannerList_.GetItemData(chosen) == static_cast<DWORD_PTR>(CB_ERR)) AddScannerByAddress();
  ScannerChosen();
}

void CSettingBoxPage::ScannerChosen() {
  const ModuleConfig& config = QuorraConfig();
  SendScannerChanged();
  const int selected = scannerList_.GetCurSel();
  const DWORD_PTR item = selected >= 0 ? scannerList_.GetItemData(selected) : CB_ERR;
  const bool usbDevice = item < deviceList_.size() && deviceList_[item].Kind == kDeviceUsb;
  if (config.networkMode() && !usbDevice) {
    std::wstring address = DeviceAddress(currentDevice_);
    uint8_t reply[kStatusReplySize] = {};
    if (ParseIPv4Address(address)) {
      CheckScannerIP(search_, address, reply);
    } else if (IsIPv6Address(address)) {
      CheckScannerIP_v6(address, search_, reply);
    }
    // The host hears of the scanner once its capabilities are known.
    SetCapabilitiesFromReply(reply);
    if (!currentDevice_.HasDuplex) record_->Duplex = 0;
    ::SendMessageW(Host().DeviceWindow, WM_DEVICE_SELECTED, 1, reinterpret_cast<LPARAM>(&currentDevice_));
  } else if (config.usbEnabled() && Host().DeviceWindow) {
    ::SendMessageW(Host().DeviceWindow, WM_DEVICE_SELECTED, 0, reinterpret_cast<LPARAM>(&currentDevice_));
  }
  ApplyCapabilities();
}

void CSettingBoxPage::OnDestroy() {
  const ModuleConfig& config = QuorraConfig();
  const int selected = scannerList_.GetCurSel();
  const DWORD_PTR item = selected >= 0 ? scannerList_.GetItemData(selected) : CB_ERR;
  if (item < deviceList_.size() && !config.configurationFile.empty()) {
    WritePrivateProfileStringW(L"Device", L"Default", DeviceAddress(deviceList_[item]).c_str(),
                               config.configurationFile.c_str());
  }
  SaveScannerList(config.scannerListFile, deviceList_);
  store_.Save(config.profileFile);
  CDialog::OnDestroy();
  deviceList_.clear();
}
