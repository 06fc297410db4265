/*
 * Runs the scanner settings page. BindHost must run before OnInitDialog, because set-up reads and
 * writes the host's record through record_. OnInitDialog reads the saved configurations, the
 * scanner list and the saved scanner choice, fills every control from the record, and reports once
 * what it could not read. Each later control change writes record_, usually stores it as the
 * Custom configuration, and sends a message to owner_; the host answers through
 * OnHostSettingsChanged and the other WM_ handlers. OnDestroy writes back the chosen scanner, the
 * scanner list and the configurations, but only the parts that were read without error.
 */
#include "SettingBoxPage.h"

#include "HostMessages.h"
#include "ModuleSettings.h"
#include "PreviewImaging.h"
#include "ResponsePage.h"
#include "SaveFailure.h"
#include "SettingBoxParts.h"
#include "Texts.h"
#include "ToneAdjust.h"
#include "Trace.h"

#include "../res/resource.h"

#include <win/commctrl.h>
#include <win/profile.h>

#include <cmath>

namespace {

using namespace setting_box;
using quorra::LoadText;

// The highest resolution the list allows when the feeder is the source, or in colour and grey with
// moiré reduction on.
constexpr int kMaxDpiLimited = 600;
constexpr double kAreaTolerance = 0.04;  // inch
// Each scan-task image in IDB_SCAN_TASKS is 15 pixels wide; pixels of kImageMask colour are drawn
// transparent.
constexpr int kTaskImageWidth = 15;
constexpr COLORREF kImageMask = RGB(255, 0, 255);

// Maps an image mode to its mode-list index: grey gives 1, black-and-white gives 2, and colour or
// any other value gives 0. kEntryModes is the reverse table, in the order FillLists adds the
// entries.
int ModeEntry(int mode) { return mode == kModeGrey ? 1 : mode == kModeBlackWhite ? 2 : 0; }
constexpr int kEntryModes[] = {kModeColour, kModeGrey, kModeBlackWhite};

}  // namespace

// A function-local static, built on the first call and shared by every caller.
CSettingBoxPage& SettingPage() {
  static CSettingBoxPage page;
  return page;
}

// Nothing is bound here: record_, owner_ and preview_ stay null until BindHost.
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
  // Synchronous: this returns only after the owner's handler has run, so the record the owner
  // reads is the one current at the call.
  return ::SendMessageW(owner_, message, wParam, lParam);
}

LRESULT CSettingBoxPage::SendRecord(UINT message, WPARAM wParam) const {
  // The owner receives a pointer to the live record, not a snapshot.
  return Send(message, wParam, reinterpret_cast<LPARAM>(record_));
}

void CSettingBoxPage::BindHost(HWND owner, ScanSettingRecord* record, CDib* preview) {
  // The full range is restored here; FillResolutionList narrows it for the source and mode.
  minResolution_ = kMinResolution;
  maxResolution_ = kMaxResolution;
  record_ = record;
  owner_ = owner;
  preview_ = preview;
  // Without a preview, only the pointers are stored.
  if (!preview_) return;
  preview_->m_nBrightness = record_->Brightness;
  preview_->m_nContrast = record_->Contrast;
  // With separate gamma, each channel takes its own value; otherwise the single Gamma goes to all
  // three channels.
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
  // Each pair is a control id and the string resource loaded into it.
  for (const auto& [id, text] : texts) SetDlgItemText(id, LoadText(text));
}

void CSettingBoxPage::AddToolTips() {
  // TTS_ALWAYSTIP shows tips even while the page is inactive; tips wait 1000 ms before appearing.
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
    // Only the window and message are filled in; the tool tip needs these to tell which tool the
    // pointer is over.
    MSG relayed{window->m_hWnd, message, 0, 0, 0, {}};
    toolTips_.RelayEvent(&relayed);
  }
  return CDialog::OnSetCursor(window, hitTest, message);
}

void CSettingBoxPage::OnSize(UINT type, int width, int height) {
  CDialog::OnSize(type, width, height);
  // A minimized window reports zero size, and laying the anchored controls out to that would
  // collapse them.
  if (type == SIZE_MINIMIZED || !m_hWnd) return;
  anchors_.OnSize(*this, width, height);
  // configList_ has a window only after OnInitDialog subclasses it, and WM_SIZE can arrive before
  // that.
  if (configList_.m_hWnd) FitConfigColumn();
}

BOOL CSettingBoxPage::OnInitDialog() {
  // The base call comes first so the dialog items exist before they are subclassed.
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
  // Texts and tips are set after subclassing, so they go through the wrappers.
  SetPageTexts();
  AddToolTips();
  // The frame and the configuration list grow with the page; everything
  // below the list moves down.
  anchors_.Add(IDC_PAGE_FRAME, IDC_PAGE_FRAME, ResizeAnchors::kTaller);
  anchors_.Add(IDC_CONFIG_LIST, IDC_CONFIG_LIST, ResizeAnchors::kTaller);
  anchors_.Add(IDC_SAVE_AS, IDC_SCAN_TASKS, ResizeAnchors::kMoveDown);
  anchors_.Start(*this);

  // This dereferences record_, so BindHost must already have run. No area command is pending as
  // the page opens.
  record_->AreaCommand = nullptr;
  taskImages_.Create(IDB_SCAN_TASKS, kTaskImageWidth, 0, kImageMask);
  scanTasks_.SetImageList(&taskImages_);
  scanTasks_.SetMinTabWidth(18);
  // The task tab control starts with one tab showing image 0.
  scanTasks_.InsertItem(0, L"", 0);
  scanTasks_.SetPadding(CSize(2, 3));
  scanTasks_.SetCurSel(0);

  const ModuleConfig& config = QuorraConfig();
  store_.InitListControl(configList_);
  store_.LoadDefaults(!LetterLocale());
  // A configuration that could not be read may name other files than the
  // user's: the page then writes none.
  choiceReads_ = {};
  choiceReads_.Note(config.readError);
  // When the configuration could not be read, the profile is not loaded and profileUnread_ keeps
  // the error, which later stops OnDestroy from saving the store over the file.
  profileUnread_ = config.readError != ERROR_SUCCESS ? config.readError : store_.Load(config.profileFile);
  const int scanSource = static_cast<int>(choiceReads_.Number(L"OPTION", L"ScanSource", 0, config.configurationFile));
  scannersUnread_ = config.readError;
  // A failed scanner-list read records GetLastError only when the configuration read had not
  // already set an error.
  if (LoadScannerList(config.scannerListFile, deviceList_) == ScannerListFile::kUnread && !scannersUnread_)
    scannersUnread_ = GetLastError();
  FillScannerList();
  if (config.networkMode()) {
    scannerList_.SetCurSel(0);
    ReadDefaultIP();
  }
  if (config.usbEnabled()) {
    // The refresh runs first, so the saved choice below is matched against the list it fills.
    OnClickedRefresh();
    if (scannerList_.GetCount() > 1) {
      // The saved [Device] Default is matched against deviceList_ by address, and combo entry i is
      // taken to hold deviceList_[i]. When several entries match, the last one is selected.
      const std::wstring chosen = choiceReads_.Text(L"Device", L"Default", L"", config.configurationFile, 1024);
      for (size_t i = 0; i < deviceList_.size(); ++i)
        if (DeviceAddress(deviceList_[i]) == chosen) scannerList_.SetCurSel(static_cast<int>(i));
    }
    const int selected = scannerList_.GetCurSel();
    // The current device starts as a blank USB device; it gets an address only when the selection
    // indexes deviceList_.
    currentDevice_ = tagDeviceInfo{};
    currentDevice_.Kind = kDeviceUsb;
    if (selected >= 0 && static_cast<size_t>(selected) < deviceList_.size())
      SetDeviceAddress(currentDevice_, DeviceAddress(deviceList_[static_cast<size_t>(selected)]));
    if (Host().DeviceWindow)
      ::SendMessageW(Host().DeviceWindow, WM_DEVICE_SELECTED, 0, reinterpret_cast<LPARAM>(&currentDevice_));
    ApplyCapabilities();
  }
  // Without a feeder, the saved ScanSource is ignored and glass is used.
  record_->Source = currentDevice_.HasAdf ? scanSource : kSourceGlass;

  FillLists();
  // ActiveIndex can give -1; the record then keeps its own settings instead of a stored entry's.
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
  // The source value is used directly as the source-list index.
  sourceList_.SetCurSel(record_->Source);
  Host().NotifyHost = 1;
  // Clamps the index to the list's last item; an empty list makes it -1, which skips the buttons
  // below.
  if (currentConfig_ >= configList_.GetItemCount()) currentConfig_ = configList_.GetItemCount() - 1;
  if (currentConfig_ != -1) {
    ShowConfigButtons(&store_.Entries(record_->Source)[static_cast<size_t>(currentConfig_)]);
  }
  ShowCropControls();
  modeList_.SelectItem(ModeEntry(record_->ImageMode));
  ResponsePage().LoadFromRecord(record_);
  UpdateRemoveButton();
  record_->WidthChanged = record_->HeightChanged = 1;
  // Sent after both side flags are set, so the host receives the area with both sides marked
  // changed.
  SendRecord(WM_AREA_CHANGED, 0);
  // Runs again now that FillLists has filled the source list and the duplex and crop controls have
  // been set.
  ApplyCapabilities();
  ReportUnread();
  return TRUE;
}

// Joins the names of the failed parts into one message and reports the first failure's error code.
// Example with three failures: i=1 adds ", " and i=2 adds " and ", giving "A, B and C".
void CSettingBoxPage::ReportUnread() {
  const std::pair<DWORD, const wchar_t*> parts[] = {{profileUnread_, L"the saved scan configurations"},
                                                    {scannersUnread_, L"the list of scanners"},
                                                    {choiceReads_.Error(), L"the chosen scanner"}};
  std::vector<CString> unread;
  DWORD error = ERROR_SUCCESS;
  for (const auto& [failure, what] : parts) {
    if (failure == ERROR_SUCCESS) continue;
    unread.emplace_back(what);
    if (error == ERROR_SUCCESS) error = failure;
  }
  if (unread.empty()) return;
  CString what = unread.front();
  for (size_t i = 1; i < unread.size(); ++i) what += (i + 1 == unread.size() ? L" and " : L", ") + unread[i];
  quorra::ReportFailedRead(m_hWnd, what, error);
}

void CSettingBoxPage::FillLists() {
  // The order of entries matters elsewhere: glass is 0 and the feeder 1; the mode entries follow
  // kEntryModes; units are inch, cm, pixel, so record_->Unit indexes the unit list directly.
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
  // The four binding texts are consecutive string ids starting at IDS_BINDING_FIRST; DuplexBinding
  // is an index into them.
  for (UINT id = IDS_BINDING_FIRST; id < IDS_BINDING_FIRST + 4; ++id) bindingList_.AddString(LoadText(id));
}

void CSettingBoxPage::RefreshFromRecord() {
  // Filled first, because it can clamp record_->Resolution before the size shown is computed from
  // it.
  FillResolutionList();
  // Only the controls of the current source are set: auto crop on glass, duplex on the feeder.
  if (OnGlass()) {
    autoCrop_.SetCheck(record_->AutoCrop ? BST_CHECKED : BST_UNCHECKED);
  } else {
    ShowDuplexState();
  }
  // Re-applies the record's tone values to the preview.
  BindHost(owner_, record_, preview_);
  SelectModeFromRecord();
  unitList_.SetCurSel(record_->Unit);
  SelectByData(sizeList_, static_cast<DWORD_PTR>(record_->PaperSize));
  ShowSize();
  SetSizeRanges();
  const int notify = Host().NotifyHost;
  // The size handler runs with NotifyHost at 0; the earlier value is then restored rather than
  // forced to 1.
  Host().NotifyHost = 0;
  OnSelchangeScanSizeList();
  Host().NotifyHost = notify;
  if (currentConfig_ != -1) {
    // scratch only feeds the buttons; unlike set-up, the record is not overwritten from the stored
    // entry.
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
  // The quality page may not have a window yet; its values still load from the record.
  if (quality.m_hWnd) {
    quality.RefreshChecks();
    quality.RefreshValues();
  }
  // Last, so the preview is computed from the tones bound above.
  UpdatePreview();
}

void CSettingBoxPage::SelectModeFromRecord() {
  // lastMode_ holds the mode last shown, so repeated refreshes with the same mode do nothing.
  if (record_->ImageMode == lastMode_) return;
  lastMode_ = record_->ImageMode;
  if (record_->ImageMode == kModeBlackWhite) {
    record_->AreaCommand = nullptr;
    SendRecord(WM_SETTINGS_CHANGED, 0);
  }
  // A mode outside the three known ones updates lastMode_ but leaves the list's selection as it
  // was.
  if (record_->ImageMode == kModeColour || record_->ImageMode == kModeGrey || record_->ImageMode == kModeBlackWhite)
    modeList_.SelectItem(ModeEntry(record_->ImageMode));
}

void CSettingBoxPage::UpdatePreview() {
  // Without a preview or its pixels, nothing is computed and the owner is not repainted.
  if (!preview_) return;
  WriteTrace(L"Brightness =%d \n", preview_->m_nBrightness);
  if (!HasPreviewPixels(*preview_)) return;
  ApplyTones(*preview_, record_->ImageMode);
  // Sharpness, saturation and hue while they are or were in play, so that
  // going back to 0 still recomputes once.
  const ScanSettingRecord& r = *record_;
  const bool colour = r.ImageMode == kModeColour;
  // Example: Sharpness was 3 and is now 0. lastSharpness_ is 3, so this is true, SharpenPreview(0)
  // runs, and lastSharpness_ becomes 0; the next call with 0 skips it.
  const bool imaging =
      (colour && (r.Sharpness || r.Saturation || r.Hue || lastSharpness_ || lastSaturation_ || lastHue_)) ||
      (r.ImageMode == kModeGrey && (r.Sharpness || lastSharpness_));
  if (imaging) {
    // True when the value is nonzero or has changed; the filters receive the setting scaled by 10.
    if (r.Sharpness != 0 || r.Sharpness != lastSharpness_) SharpenPreview(*preview_, r.Sharpness * 10);
    if (colour && (r.Saturation != 0 || r.Saturation != lastSaturation_)) SaturatePreview(*preview_, r.Saturation * 10);
    if (colour && (r.Hue != 0 || r.Hue != lastHue_)) TurnPreviewHue(*preview_, r.Hue);
    // The last values are updated only inside this branch, so they always match what the filters
    // last received.
    lastSaturation_ = r.Saturation;
    lastHue_ = r.Hue;
    lastSharpness_ = r.Sharpness;
    WriteTrace(L"Update lead tools Success\n");
  }
  // Grey and black-and-white rendering run after the tone and filter steps.
  if (record_->ImageMode == kModeGrey) RenderGrey(*preview_);
  if (record_->ImageMode == kModeBlackWhite) RenderBlackWhite(*preview_);
  ::InvalidateRect(owner_, nullptr, TRUE);
}

void CSettingBoxPage::OnSelchangeScanMode() {
  const int entry = modeList_.GetCurSel();
  // Acts only on a valid entry whose mode differs from the record's.
  if (entry >= 0 && entry < 3 && record_->ImageMode != kEntryModes[entry]) {
    record_->ImageMode = kEntryModes[entry];
    SaveToCustom();
    FillResolutionList();
    UpdatePreview();
    Send(WM_IMAGE_MODE_CHANGED, 0, record_->ImageMode);
    ResponsePage().RefreshChecks();
    ResponsePage().LoadFromRecord(record_);
  }
  // Updated even when nothing changed, so SelectModeFromRecord does not act on this mode again.
  lastMode_ = record_->ImageMode;
}

void CSettingBoxPage::FillResolutionList() {
  resolutionList_.ResetContent();
  // The eight basic entries are always listed; string id IDS_DPI_75+i pairs with
  // kListedResolutions[i].
  for (UINT i = 0; i < 8; ++i)
    resolutionList_.SetItemData(resolutionList_.AddString(LoadText(IDS_DPI_75 + i)),
                                static_cast<DWORD_PTR>(kListedResolutions[i]));
  int upper = kMaxDpiLimited;
  // Higher entries are offered only on glass with black-and-white or moiré reduction off; they
  // also raise the edit's upper bound.
  if (OnGlass() && (record_->ImageMode == kModeBlackWhite || record_->MoireReduction == 0)) {
    for (UINT i = 0; i < 4; ++i)
      resolutionList_.SetItemData(resolutionList_.AddString(LoadText(IDS_DPI_1200 + i)),
                                  static_cast<DWORD_PTR>(kListedResolutions[8 + i]));
    resolutionList_.SetItemData(resolutionList_.AddString(LoadText(IDS_DPI_19200)), kMaxResolution);
    upper = kMaxResolution;
  }
  // The user entry's data is kUserResolution, which means the edit field holds the value.
  resolutionList_.SetItemData(resolutionList_.AddString(LoadText(IDS_DPI_USER)), kUserResolution);
  const bool limited = !OnGlass() || ((record_->ImageMode == kModeColour || record_->ImageMode == kModeGrey) &&
                                      record_->MoireReduction == 1);
  // Example: on the feeder at 1200 dpi, limited is true, so both resolution fields become 600 and
  // the host hears of it.
  if (limited && record_->Resolution > kMaxDpiLimited) {
    SelectByData(resolutionList_, kMaxDpiLimited);
    record_->ResolutionChoice = record_->Resolution = kMaxDpiLimited;
    Send(WM_UNIT_CHANGED, static_cast<WPARAM>(record_->Unit), record_->Resolution);
  }
  minResolution_ = kMinResolution;
  maxResolution_ = upper;
  resolutionEdit_.SetLimits(minResolution_, maxResolution_, 1, 0, 0);
  // A resolution above the list's range is cut to the top and is then held as a user value.
  if (record_->Resolution > upper) {
    record_->ResolutionChoice = kUserResolution;
    record_->Resolution = upper;
  }
  SelectByData(resolutionList_, static_cast<DWORD_PTR>(record_->ResolutionChoice));
  // A selected listed entry decides the resolution; the user entry keeps the record's own value.
  if (resolutionList_.GetCurSel() >= 0 && record_->ResolutionChoice != kUserResolution)
    record_->Resolution = record_->ResolutionChoice;
  // Kept so a later kill-focus with unchanged text returns early.
  lastResolutionText_ = Whole(record_->Resolution);
  resolutionEdit_.SetWindowText(lastResolutionText_);
}

void CSettingBoxPage::OnSelchangeResolution() {
  const int old = record_->ResolutionChoice;
  const int selected = resolutionList_.GetCurSel();
  if (selected < 0) return;
  record_->ResolutionChoice = static_cast<int>(resolutionList_.GetItemData(selected));
  // Picking the entry that is already chosen changes nothing.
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
  // Leaving the field without editing does nothing.
  if (text == lastResolutionText_) return;
  const int value = _wtoi(text);
  // An out-of-range value restores the record's resolution in the field and warns; the record and
  // lastResolutionText_ are unchanged.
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
  // A typed value that selects a listed entry becomes the choice; any other value selects the user
  // entry.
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

void CSettingBoxPage::OnClickedDuplex() {
  // Toggles the record, not the checkbox state, then makes the checkbox follow.
  record_->Duplex = record_->Duplex ? 0 : 1;
  duplex_.SetCheck(record_->Duplex ? BST_CHECKED : BST_UNCHECKED);
  bindingList_.EnableWindow(record_->Duplex == 1);
  SaveToCustom();
}

void CSettingBoxPage::OnSelchangeBinding() {
  // The binding index; GetCurSel gives CB_ERR (-1) when nothing is selected.
  record_->DuplexBinding = bindingList_.GetCurSel();
  SaveToCustom();
}

void CSettingBoxPage::ShowDuplexControls() {
  // Duplex controls appear only on the feeder of a device that has duplex.
  const bool shown = !OnGlass() && currentDevice_.HasDuplex != 0;
  duplex_.ShowWindow(shown ? SW_SHOW : SW_HIDE);
  duplex_.EnableWindow(shown);
  bindingList_.ShowWindow(shown ? SW_SHOW : SW_HIDE);
  bindingList_.EnableWindow(shown);
  // On a feeder without duplex, the checkbox and binding are reset but record_->Duplex is left
  // unchanged.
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
  // Without a feeder, the source is forced to glass through the normal source handler, so the
  // record and controls follow. The count check avoids selecting in an empty list.
  if (!currentDevice_.HasAdf) {
    sourceList_.EnableWindow(FALSE);
    if (sourceList_.GetCount() > 0 && sourceList_.GetCurSel() != 0) {
      sourceList_.SetCurSel(0);
      OnSelchangeScanSource();
    }
    return;
  }
  sourceList_.EnableWindow(TRUE);
  // On glass, the duplex controls are not touched.
  if (OnGlass()) return;
  const bool duplex = currentDevice_.HasDuplex != 0;
  if (!duplex) duplex_.SetCheck(BST_UNCHECKED);
  duplex_.ShowWindow(duplex ? SW_SHOW : SW_HIDE);
  duplex_.EnableWindow(duplex);
  bindingList_.ShowWindow(duplex ? SW_SHOW : SW_HIDE);
  // Binding stays disabled unless the record's duplex is 1.
  bindingList_.EnableWindow(duplex && record_->Duplex == 1);
}

LRESULT CSettingBoxPage::OnHostSettingsChanged(WPARAM wParam, LPARAM lParam) {
  // While auto crop is on, a cropping notice only clears the tasks and resets the area to the
  // size; the lParam record is not read.
  if (wParam == kHostCroppingNotice && record_->AutoCrop) {
    ClearScanTasks();
    AreaFollowsSize();
    return 0;
  }
  const auto* host = reinterpret_cast<const ScanSettingRecord*>(lParam);
  if (!host) return 0;
  ScanSettingRecord copy;
  // A byte copy of the host's record; the host's area fields then replace the record's.
  std::memcpy(&copy, host, sizeof copy);
  if (copy.AutoCrop || std::fabs(record_->Width - copy.AreaWidth) > kAreaTolerance + 1e-9 ||
      std::fabs(record_->Height - copy.AreaHeight) > kAreaTolerance + 1e-9)
    UserDefinedSize();
  record_->Width = copy.AreaWidth;
  record_->Height = copy.AreaHeight;
  record_->AreaLeft = copy.AreaLeft;
  record_->AreaTop = copy.AreaTop;
  // Each operation code gets its own handling; any code not listed changes nothing more than the
  // area copied above.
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
        // A task selection is saved only while the Custom configuration is current.
        if (currentConfig_ == store_.CustomIndex(record_->Source)) SaveToCustom();
        break;
      case 2:
        AddScanTask();
        UpdateRemoveButton();
        break;
      case 3:
        // Removes the last tab.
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
  // Runs for every host record, with or without a command.
  ShowSize();
  SetSizeRanges();
  return 0;
}

LRESULT CSettingBoxPage::OnClearAutoCrop(WPARAM, LPARAM) {
  // Clears the record and the checkbox; the Custom configuration is not saved.
  record_->AutoCrop = 0;
  autoCrop_.SetCheck(BST_UNCHECKED);
  return 0;
}

LRESULT CSettingBoxPage::OnShowSettingsPage(WPARAM wParam, LPARAM) {
  // wParam 0 shows this page and 1 shows the quality page; any other value is ignored.
  if (wParam > 1) return 0;
  CResponsePage& quality = ResponsePage();
  CDialog& shown = wParam == 0 ? static_cast<CDialog&>(*this) : quality;
  ShowWindow(wParam == 0 ? SW_SHOW : SW_HIDE);
  if (quality.m_hWnd) quality.ShowWindow(wParam == 1 ? SW_SHOW : SW_HIDE);
  // WM_NEXTDLGCTL with wParam 0 and lParam FALSE moves focus to the next control of the shown
  // page.
  shown.SendMessage(WM_NEXTDLGCTL, 0, FALSE);
  return 0;
}

LRESULT CSettingBoxPage::OnSelectUnit(WPARAM wParam, LPARAM) {
  // Uses the same handler as a user's pick; wParam is a unit-list index.
  unitList_.SetCurSel(static_cast<int>(wParam));
  OnSelchangeUnit();
  return 0;
}

void CSettingBoxPage::OnDestroy() {
  const ModuleConfig& config = QuorraConfig();
  const int selected = scannerList_.GetCurSel();
  // The combo's item data, not its index, indexes deviceList_. With no selection, CB_ERR converted
  // to DWORD_PTR is the largest value, so the size check below skips the write.
  const DWORD_PTR item = selected >= 0 ? scannerList_.GetItemData(selected) : CB_ERR;
  // True, with nothing written, when the choice reads failed, the selection has no device, or
  // there is no configuration file; otherwise it is the result of the write.
  const bool scannerSaved = choiceReads_.Error() != ERROR_SUCCESS || item >= deviceList_.size() ||
                            config.configurationFile.empty() ||
                            WritePrivateProfileStringW(L"Device", L"Default", DeviceAddress(deviceList_[item]).c_str(),
                                                       config.configurationFile.c_str());
  // The page's window is going: the boxes have no owner.
  if (!scannerSaved) quorra::ReportFailedSave(nullptr, L"the chosen scanner", GetLastError());
  SaveScanners(nullptr);
  // The store is written only if it was read, so an unread file is never overwritten.
  if (profileUnread_ == ERROR_SUCCESS && !store_.Save(config.profileFile))
    quorra::ReportFailedSave(nullptr, L"the saved scan configurations", GetLastError());
  CDialog::OnDestroy();
  // Cleared after the base handler, once the scanner list has been saved from it.
  deviceList_.clear();
}
