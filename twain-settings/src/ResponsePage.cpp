/*
 * Runs the image-quality page: three inner tabs each show two items (gamma and sharpness,
 * brightness and contrast, saturation and hue) on edits, sliders and spins, beside a graph area,
 * moire radios and a fast-transfer check. The page holds copies of the values; slider, edit and
 * spin handlers funnel into SetItem, which shows the value, pushes it to the host's preview and
 * commits. CommitToRecord writes the page's values into the host record only when one differs,
 * sends WM_SETTINGS_CHANGED to the owner and saves to Custom.
 */
#include "ResponsePage.h"

#include "HostMessages.h"
#include "SettingBoxPage.h"
#include "Texts.h"
#include "Trace.h"

#include "../res/resource.h"

#include <win/commctrl.h>
#include <win/text.h>

#include <cmath>

namespace {

using quorra::LoadText;

// One row of values an item shows: its range, its slider's range and steps.
struct ItemRow {
  // minimum and maximum bound typed and spun values; the slider's range, tick spacing, page and
  // line steps are in slider units.
  double minimum, maximum;
  int sliderMin, sliderMax, tick, page, line;
};
// Gamma slides in hundredths: slider 10 to 1000 is gamma 0.10 to 10.00, with a tick and a page
// step each 1.00 and a line step of 0.10.
constexpr ItemRow kGammaRow{0.1, 10.0, 10, 1000, 100, 100, 10};
constexpr ItemRow kPercentRow{-100, 100, -100, 100, 20, 20, 1};
constexpr ItemRow kHueRow{-180, 180, -180, 180, 36, 36, 1};

// Gamma is tab 0's first item and hue tab 2's second; every other item, sharpness included, uses
// the -100 to 100 row.
const ItemRow& RowOf(int tab, int item) {
  if (tab == 0 && item == 1) return kGammaRow;
  if (tab == 2 && item == 2) return kHueRow;
  return kPercentRow;
}

// Gamma as "%d.%02d" of its hundredths.
CString GammaText(int hundredths) {
  CString text;
  // For example 205 shows as "2.05" and 100 as "1.00".
  text.Format(L"%d.%02d", hundredths / 100, hundredths % 100);
  return text;
}

constexpr int kTabImageWidth = 42;
constexpr int kNearCurve = 35;  // pixels above or below the curve point

// A float gamma of 1.15 is about 1.1499999762, so times 100 gives about 114.9999976; the small
// bias lifts it past 115 before truncation.
int Hundredths(double gamma) { return static_cast<int>(gamma * 100 + 0.00001); }

// Rejects NaN, infinities and anything outside 0.1 to 10.0, the span the gamma slider covers.
bool UsableGamma(double gamma) { return std::isfinite(gamma) && gamma >= 0.1 && gamma <= 10.0; }

// Each item's label, edit, spin and slider, enabled or disabled together by RefreshChecks.
constexpr int kItem1Controls[] = {IDC_ITEM1_LABEL, IDC_ITEM1_EDIT, IDC_ITEM1_SPIN, IDC_ITEM1_SLIDER};
constexpr int kItem2Controls[] = {IDC_ITEM2_LABEL, IDC_ITEM2_EDIT, IDC_ITEM2_SPIN, IDC_ITEM2_SLIDER};

}  // namespace

// A function-local static: one page object for the process, built on first use.
CResponsePage& ResponsePage() {
  static CResponsePage page;
  return page;
}

CResponsePage::CResponsePage() : CGuardedWnd(IDD_RESPONSE_PAGE) {}

// Both edits' focus loss and both spins' changes go to shared per-item handlers; the three moire
// radios share OnClickedPattern over their id range.
BEGIN_MESSAGE_MAP(CResponsePage, CDialog)
ON_BN_CLICKED(IDC_MOIRE, OnClickedMoire)
ON_BN_CLICKED(IDC_RESET, OnClickedReset)
ON_COMMAND_RANGE(IDC_MOIRE_MAGAZINE, IDC_MOIRE_PHOTO, OnClickedPattern)
ON_BN_CLICKED(IDC_FAST_TRANSFER, OnClickedFastTransfer)
ON_NOTIFY(TCN_SELCHANGING, IDC_QUALITY_TABS, OnSelchangingTab)
ON_NOTIFY(TCN_SELCHANGE, IDC_QUALITY_TABS, OnSelchangeTab)
ON_WM_HSCROLL()
ON_EN_KILLFOCUS(IDC_ITEM1_EDIT, OnKillfocusItem1)
ON_EN_KILLFOCUS(IDC_ITEM2_EDIT, OnKillfocusItem2)
ON_NOTIFY(UDN_DELTAPOS, IDC_ITEM1_SPIN, OnDeltaposItem1)
ON_NOTIFY(UDN_DELTAPOS, IDC_ITEM2_SPIN, OnDeltaposItem2)
ON_CBN_SELCHANGE(IDC_CHANNEL_LIST, OnSelchangeChannel)
ON_WM_SHOWWINDOW()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

ScanSettingRecord* CResponsePage::HostRecord() const { return SettingPage().Record(); }

BOOL CResponsePage::OnInitDialog() {
  CDialog::OnInitDialog();
  // Subclassing binds the dialog's controls to these members so later calls on them reach the real
  // windows.
  tabs_.SubclassDlgItem(IDC_QUALITY_TABS, this);
  channelList_.SubclassDlgItem(IDC_CHANNEL_LIST, this);
  itemEdit_[0].SubclassDlgItem(IDC_ITEM1_EDIT, this);
  itemEdit_[1].SubclassDlgItem(IDC_ITEM2_EDIT, this);
  itemSlider_[0].SubclassDlgItem(IDC_ITEM1_SLIDER, this);
  itemSlider_[1].SubclassDlgItem(IDC_ITEM2_SLIDER, this);
  // The graph and the frame grow with the page; the controls below move down.
  anchors_.Add(IDC_GRAPH, IDC_GRAPH, ResizeAnchors::kTaller);
  anchors_.Add(IDC_QUALITY_FRAME, IDC_QUALITY_FRAME, ResizeAnchors::kTaller);
  anchors_.Add(IDC_X_LABEL, IDC_MOIRE_PHOTO, ResizeAnchors::kMoveDown);
  // Started after every Add, the anchors take this client size as the base later WM_SIZE changes
  // are measured from.
  anchors_.Start(*this);
  // Tabs must exist before RefreshValues, since each item's range and value are chosen by Tab();
  // with no tab selected Tab() is -1.
  SetupTabs();
  // The item labels start as texts IDS_ITEM_LABEL_FIRST and +1, tab 0's pair; OnSelchangeTab picks
  // the pair of the tab shown.
  for (const auto& [id, text] : {std::pair{IDC_GRAPH_LABEL, IDS_CHANNEL_LABEL},
                                 {IDC_X_LABEL, IDS_X},
                                 {IDC_Y_LABEL, IDS_Y},
                                 {IDC_RESET, IDS_RESET},
                                 {IDC_ITEM1_LABEL, IDS_ITEM_LABEL_FIRST},
                                 {IDC_ITEM2_LABEL, IDS_ITEM_LABEL_FIRST + 1},
                                 {IDC_BLURRED_LABEL, IDS_BLURRED},
                                 {IDC_SHARP_LABEL, IDS_SHARP},
                                 {IDC_FAST_TRANSFER, IDS_FAST_TRANSFER},
                                 {IDC_MOIRE, IDS_MOIRE},
                                 {IDC_MOIRE_MAGAZINE, IDS_MOIRE_MAGAZINE},
                                 {IDC_MOIRE_NEWSPAPER, IDS_MOIRE_NEWSPAPER},
                                 {IDC_MOIRE_PHOTO, IDS_MOIRE_PHOTO}})
    SetDlgItemText(id, LoadText(static_cast<UINT>(text)));
  const ScanSettingRecord* record = HostRecord();
  // With a null record the member defaults stay (gammas 1, the others 0).
  LoadFromRecord(record);
  RefreshValues();
  // The picture is tab 2's graph; if it fails to load, DrawGraph fills the area with the face
  // colour only.
  if (picture_.LoadBitmap(IDB_RESPONSE_PICTURE)) WriteTrace(L"Load Image successfully\n");
  // Without a record the page is treated as colour.
  const int mode = record ? record->ImageMode : kModeColour;
  for (int id : {IDC_ITEM2_SLIDER, IDC_ITEM2_EDIT, IDC_ITEM2_SPIN, IDC_BLURRED_LABEL, IDC_SHARP_LABEL})
    GetDlgItem(id)->EnableWindow(mode == kModeColour || mode == kModeGrey);
  // Pattern 1 checks newspaper, 3 photo, and any other value, 0 included, magazine.
  const int pattern = record ? record->MoirePattern : 0;
  CheckRadioButton(IDC_MOIRE_MAGAZINE, IDC_MOIRE_PHOTO,
                   pattern == 1   ? IDC_MOIRE_NEWSPAPER
                   : pattern == 3 ? IDC_MOIRE_PHOTO
                                  : IDC_MOIRE_MAGAZINE);
  CheckDlgButton(IDC_FAST_TRANSFER, record && record->JpegTransfer ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CResponsePage::SetupTabs() {
  // Magenta in the strip is drawn transparent; each tab icon is 42 pixels wide.
  tabImages_.Create(IDB_RESPONSE_TABS, kTabImageWidth, 0, RGB(255, 0, 255));
  tabs_.SetImageList(&tabImages_);
  // Three tabs with no text, image i on tab i.
  for (int i = 0; i < 3; ++i) tabs_.InsertItem(i, L"", i);
  tabs_.SetPadding(CSize(1, 2));
  tabs_.SetCurSel(0);
  toolTips_.Create(this, TTS_ALWAYSTIP);
  tabs_.SetToolTips(&toolTips_);
  for (int i = 0; i < 3; ++i) {
    CRect item;
    tabs_.GetItemRect(i, &item);
    // Each tab gets a tooltip over its rectangle as laid out now, its text the string
    // IDS_QUALITY_TIP_FIRST + i.
    toolTips_.AddTool(&tabs_, IDS_QUALITY_TIP_FIRST + static_cast<UINT>(i), &item, IDC_QUALITY_TABS);
  }
}

void CResponsePage::LoadFromRecord(const ScanSettingRecord* record) {
  if (!record) return;
  brightness_ = record->Brightness;
  contrast_ = record->Contrast;
  moire_ = record->MoireReduction;
  const double gammas[4] = {record->Gamma, record->GammaRed, record->GammaGreen, record->GammaBlue};
  // Gamma, red, green and blue go to gamma_[0..3]; for example a red gamma of 0 or NaN becomes
  // 1.0.
  for (int i = 0; i < 4; ++i) gamma_[i] = UsableGamma(gammas[i]) ? static_cast<float>(gammas[i]) : 1.0f;
  saturation_ = record->Saturation >= -100 && record->Saturation <= 100 ? record->Saturation : 0;
  hue_ = record->Hue >= -180 && record->Hue <= 180 ? record->Hue : 0;
  // Brightness, contrast, sharpness and fast transfer are taken as they are, with no range check.
  sharpness_ = record->Sharpness;
  fastTransfer_ = record->JpegTransfer;
  // Before the dialog window exists only the values are taken; the channel list is filled once the
  // controls are bound.
  if (!m_hWnd) return;
  // The chosen channel survives a refill when the new list still has it: green (2) stays in
  // colour, but other modes list one entry and the choice falls to 0.
  const int chosen = channelList_.GetCurSel();
  channelList_.ResetContent();
  const int channels = record->ImageMode == kModeColour ? 4 : 1;
  for (int i = 0; i < channels; ++i) channelList_.AddString(LoadText(IDS_CHANNEL_ALL + static_cast<UINT>(i)));
  channelList_.SetCurSel(chosen >= 0 && chosen < channels ? chosen : 0);
}

float& CResponsePage::ChannelGamma() {
  const int channel = channelList_.GetCurSel();
  // No selection (-1) reads and writes the all-channels gamma.
  return gamma_[channel >= 0 && channel < 4 ? channel : 0];
}

int& CResponsePage::Item(int item) {
  static int unused = 0;
  // Tab * 2 + item numbers the six items 1 to 6: tab 0 item 1 is 1, tab 2 item 2 is 6; with no tab
  // (Tab() -1) writes go to a function-static slot instead of a setting.
  switch (Tab() * 2 + item) {
    case 1:
      return gammaHundredths_;
    case 2:
      return sharpness_;
    case 3:
      return brightness_;
    case 4:
      return contrast_;
    case 5:
      return saturation_;
    case 6:
      return hue_;
    default:
      return unused;
  }
}

void CResponsePage::SetupItemRange(int item) {
  const ItemRow& row = RowOf(Tab(), item);
  CSliderCtrl& slider = itemSlider_[item - 1];
  slider.SetRange(row.sliderMin, row.sliderMax);
  slider.SetTicFreq(row.tick);
  slider.SetPageSize(row.page);
  slider.SetLineSize(row.line);
  CFloatEdit& edit = itemEdit_[item - 1];
  // Gamma's edit limits are set apart from its row, 0 to 10.0; the other items take the row's
  // minimum and maximum.
  if (Tab() == 0 && item == 1) {
    edit.SetLimits(0, 10.0, 2, 2, 0);
  } else {
    edit.SetLimits(row.minimum, row.maximum, 1, 0, 1);
  }
}

void CResponsePage::ShowItem(int item) {
  // Gamma's slider value is worked out again from the chosen channel's float each time, so a
  // channel change shows that channel's gamma.
  if (Tab() == 0 && item == 1) gammaHundredths_ = Hundredths(ChannelGamma());
  const int value = Item(item);
  itemSlider_[item - 1].SetPos(value);
  CString text;
  if (Tab() == 0 && item == 1) {
    // For example 250 hundredths shows "2.50" with the slider at 250.
    text = GammaText(value);
  } else {
    text.Format(L"%d", value);
  }
  itemEdit_[item - 1].SetWindowText(text);
}

void CResponsePage::RefreshValues() {
  if (!m_hWnd) return;
  // Each range is set before its position so the slider does not clamp a value to the previous
  // tab's range: hue 150 would clip to 100.
  for (int item : {1, 2}) {
    SetupItemRange(item);
    ShowItem(item);
  }
}

void CResponsePage::RefreshChecks() {
  const ScanSettingRecord* record = HostRecord();
  if (!m_hWnd || !record) return;
  // Any pattern other than 1 or 2 is taken as 3.
  pattern_ = record->MoirePattern == 1 || record->MoirePattern == 2 ? record->MoirePattern : 3;
  CheckRadioButton(IDC_MOIRE_MAGAZINE, IDC_MOIRE_PHOTO,
                   pattern_ == 1   ? IDC_MOIRE_NEWSPAPER
                   : pattern_ == 2 ? IDC_MOIRE_MAGAZINE
                                   : IDC_MOIRE_PHOTO);
  fastTransfer_ = record->JpegTransfer;
  CheckDlgButton(IDC_FAST_TRANSFER, fastTransfer_ ? BST_CHECKED : BST_UNCHECKED);
  const int mode = record->ImageMode;
  const bool colourOrGrey = mode == kModeColour || mode == kModeGrey;
  struct States {
    bool item1, item2, labels, moire;
  };
  States states{true, true, true, true};
  // Each tab picks which parts work: tab 0's items need colour or grey, tab 1 keeps only item 1
  // otherwise, tab 2 works only in colour and never enables the sharpness labels.
  switch (Tab()) {
    case 0:
      states = colourOrGrey ? States{true, true, true, true} : States{false, false, false, true};
      break;
    case 1:
      states = colourOrGrey ? States{true, true, true, true} : States{true, false, false, false};
      break;
    default:
      states = mode == kModeColour ? States{true, true, false, true} : States{false, false, false, false};
  }
  for (int id : kItem1Controls) GetDlgItem(id)->EnableWindow(states.item1);
  for (int id : kItem2Controls) GetDlgItem(id)->EnableWindow(states.item2);
  for (int id : {IDC_BLURRED_LABEL, IDC_SHARP_LABEL}) GetDlgItem(id)->EnableWindow(states.labels);
  GetDlgItem(IDC_MOIRE)->EnableWindow(states.moire);
  CheckDlgButton(IDC_MOIRE, moire_ ? BST_CHECKED : BST_UNCHECKED);
  // The mode then overrides the moire check: in colour or grey it is enabled and the radios follow
  // it; in black and white the check and radios are all disabled.
  if (colourOrGrey) {
    GetDlgItem(IDC_MOIRE)->EnableWindow(TRUE);
    // The loops rely on IDC_MOIRE through IDC_MOIRE_PHOTO being consecutive ids.
    for (int id = IDC_MOIRE_MAGAZINE; id <= IDC_MOIRE_PHOTO; ++id) GetDlgItem(id)->EnableWindow(moire_ != 0);
  } else if (mode == kModeBlackWhite) {
    for (int id = IDC_MOIRE; id <= IDC_MOIRE_PHOTO; ++id) GetDlgItem(id)->EnableWindow(FALSE);
  }
}

void CResponsePage::OnSelchangingTab(NMHDR*, LRESULT* result) {
  tabs_.SetFocus();  // an edit being typed in is checked and committed
  *result = 0;
}

void CResponsePage::OnSelchangeTab(NMHDR*, LRESULT* result) {
  const int tab = Tab();
  // Tabs 0 and 1 draw graphs with channel and pointer readouts; tab 2 shows the picture, so those
  // controls hide.
  const bool graphs = tab != 2;
  for (int id : {IDC_GRAPH_LABEL, IDC_CHANNEL_LIST, IDC_X_LABEL, IDC_Y_LABEL, IDC_X_VALUE, IDC_Y_VALUE})
    GetDlgItem(id)->ShowWindow(graphs ? SW_SHOW : SW_HIDE);
  for (int id : {IDC_BLURRED_LABEL, IDC_SHARP_LABEL}) GetDlgItem(id)->ShowWindow(tab == 0 ? SW_SHOW : SW_HIDE);
  if (graphs) SetDlgItemText(IDC_GRAPH_LABEL, LoadText(tab == 0 ? IDS_CHANNEL_LABEL : IDS_HISTOGRAM_LABEL));
  // Tab t's labels are texts 2t and 2t + 1 after IDS_ITEM_LABEL_FIRST: tab 1 takes +2 and +3.
  SetDlgItemText(IDC_ITEM1_LABEL, LoadText(IDS_ITEM_LABEL_FIRST + static_cast<UINT>(2 * tab)));
  SetDlgItemText(IDC_ITEM2_LABEL, LoadText(IDS_ITEM_LABEL_FIRST + static_cast<UINT>(2 * tab + 1)));
  // Values first, then the graph, then the enable states, which read the record afresh.
  RefreshValues();
  RedrawGraph();
  RefreshChecks();
  *result = 0;
}

void CResponsePage::GammasFollowAll() {
  // While "all" is chosen on tab 0 the colour gammas copy it, so setting all to 1.8 leaves red,
  // green and blue at 1.8; a single channel changes only itself.
  if (Tab() == 0 && channelList_.GetCurSel() == 0) gamma_[1] = gamma_[2] = gamma_[3] = gamma_[0];
}

void CResponsePage::PreviewItem(int item) {
  CSettingBoxPage& settings = SettingPage();
  ScanSettingRecord* record = HostRecord();
  CDib* preview = settings.Preview();
  // Without a record nothing is marked or previewed; without a preview the page is still marked
  // modified but nothing is pushed.
  if (!record) return;
  modified_ = 1;
  const int tab = Tab();
  if (tab == 0 && item == 1) {
    if (!preview) return;
    double* targets[3] = {&preview->m_dGammaRed, &preview->m_dGammaGreen, &preview->m_dGammaBlue};
    const int channel = channelList_.GetCurSel();
    bool changed = false;
    // With all (0) or no selection (-1) every target takes gamma_[0]; with channel c only target c
    // takes gamma_[c], so green (2) writes only m_dGammaGreen.
    for (int c = 1; c <= 3; ++c) {
      if (channel > 0 && channel != c) continue;
      const double value = gamma_[channel > 0 ? c : 0];
      // Unchanged targets are skipped so the preview is rebuilt only on a real change.
      if (*targets[c - 1] == value) continue;
      *targets[c - 1] = value;
      changed = true;
    }
    if (changed) settings.UpdatePreview();
  } else if (tab == 1) {
    if (!preview) return;
    // Brightness and contrast go to the preview's own fields, again updating only on change.
    int& field = item == 1 ? preview->m_nBrightness : preview->m_nContrast;
    if (field != Item(item)) {
      field = Item(item);
      settings.UpdatePreview();
    }
  } else {
    // Sharpness, saturation and hue reach the preview through the record
    // for the length of the update.
    int32_t& field = tab == 0 ? record->Sharpness : item == 1 ? record->Saturation : record->Hue;
    // Tab 0 gets here only for item 2, sharpness. The record's value is put back after the update,
    // so only CommitToRecord changes it for good.
    const int32_t kept = field;
    field = Item(item);
    settings.UpdatePreview();
    field = kept;
  }
}

void CResponsePage::SetItem(int item, double value) {
  // The value is stored and shown, the preview rebuilt, the graph redrawn, and only then is "all"
  // copied to the colour channels and everything committed.
  if (Tab() == 0 && item == 1) {
    ChannelGamma() = static_cast<float>(value);
    // The slider's hundredths stay in step: 2.5 gives 250.
    gammaHundredths_ = Hundredths(value);
  } else {
    // Callers pass whole numbers for these items, so the cast loses nothing.
    Item(item) = static_cast<int>(value);
  }
  ShowItem(item);
  PreviewItem(item);
  if ((Tab() == 0 && item == 1) || Tab() == 1) RedrawGraph();  // the curve, or the histogram of the new tones
  GammasFollowAll();
  CommitToRecord();
}

void CResponsePage::OnHScroll(UINT, UINT, CScrollBar* bar) {
  // Only the two item sliders count; any other horizontal scroll source returns.
  const int item = bar && bar->m_hWnd == itemSlider_[0].m_hWnd   ? 1
                   : bar && bar->m_hWnd == itemSlider_[1].m_hWnd ? 2
                                                                 : 0;
  if (item == 0) return;
  const int position = itemSlider_[item - 1].GetPos();
  // Gamma's slider counts hundredths: position 180 sets gamma 1.8.
  SetItem(item, Tab() == 0 && item == 1 ? position * 0.01 : position);
}

void CResponsePage::OnKillfocusItem(int item) {
  CString text;
  itemEdit_[item - 1].GetWindowText(text);
  const ItemRow& row = RowOf(Tab(), item);
  if (Tab() == 0 && item == 1) {
    // _wtof gives 0 for text that is not a number, which fails the range check.
    const double value = _wtof(text);
    if (value >= 0.1 && value <= 10.0) return SetItem(item, value);
  } else if (!text.IsEmpty() && text != L"-") {
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    // The whole text must be a number: "12a" stops at "a" and is rejected, as is 150 for
    // saturation.
    if (end && *end == L'\0' && value >= row.minimum && value <= row.maximum) return SetItem(item, value);
  }
  ShowItem(item);  // anything else brings the kept value back
}

void CResponsePage::OnDeltapos(int item, NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
  const int step = change->iDelta < 0 ? 1 : -1;  // a negative delta steps up
  if (Tab() == 0 && item == 1) {
    // Gamma steps by 0.01 from the channel's value rounded to the nearest hundredth: 1.15 held as
    // 1.1499999 gives 115, and an up step sets 1.16.
    const int hundredths = static_cast<int>(ChannelGamma() * 100 + 0.005) + step;
    // Steps below 0.10 or above 10.00 are ignored.
    if (hundredths >= 10 && hundredths <= 1000) SetItem(item, hundredths * 0.01);
    return;
  }
  const ItemRow& row = RowOf(Tab(), item);
  const int value = Item(item) + step;
  // Hue at 180 stepping up gives 181, outside the row, so nothing changes.
  if (value >= row.minimum && value <= row.maximum) SetItem(item, value);
}

void CResponsePage::OnSelchangeChannel() {
  // Only tab 0's first item depends on the channel; tabs 0 and 1 graph the chosen channel.
  if (Tab() == 0) ShowItem(1);
  if (Tab() != 2) RedrawGraph();
}

int CResponsePage::Channel() const {
  const int channel = channelList_.GetCurSel();
  // No selection or anything past blue falls back to 0, the all channel.
  return channel >= 0 && channel < 4 ? channel : 0;
}

CRect CResponsePage::GraphArea() const {
  CRect area;
  CWnd* graph = GetDlgItem(IDC_GRAPH);
  if (!graph) return area;
  // The control's client rectangle is mapped through screen coordinates into the page's, then
  // shrunk by a pixel each side.
  graph->GetClientRect(&area);
  graph->ClientToScreen(&area);
  ScreenToClient(&area);
  area.DeflateRect(1, 1);
  return area;
}

void CResponsePage::DrawGraph(CDC& dc) {
  const CRect area = GraphArea();
  if (area.IsRectEmpty()) return;
  switch (Tab()) {
    case 0:
      // Tab 0: the chosen channel's gamma curve in that channel's colour.
      DrawGammaCurve(dc, area, gamma_[Channel()], ChannelColour(Channel()));
      break;
    case 1: {
      const CDib* preview = SettingPage().Preview();
      // The histogram is counted again on every paint from the current preview; with no preview it
      // is empty, and OnMouseMove reads this same copy.
      histogram_ = preview ? CountPreview(*preview) : Histogram{};
      const auto channel = static_cast<size_t>(Channel());
      DrawHistogram(dc, area, histogram_.counts[channel], histogram_.scales[channel], ChannelColour(Channel()));
      break;
    }
    default: {
      // Tab 2 clears to the button face, then stretches the picture over the area with halftone
      // filtering.
      dc.FillSolidRect(&area, ::GetSysColor(COLOR_BTNFACE));
      BITMAP size{};
      if (!picture_.m_hObject || !picture_.GetBitmap(&size)) break;
      CDC memory;
      memory.CreateCompatibleDC(&dc);
      CBitmap* old = memory.SelectObject(&picture_);
      dc.SetStretchBltMode(HALFTONE);
      dc.StretchBlt(area.left, area.top, area.Width(), area.Height(), &memory, 0, 0, size.bmWidth, size.bmHeight,
                    SRCCOPY);
      // The memory DC gets its first bitmap back so the picture is not left selected into it.
      memory.SelectObject(old);
    }
  }
}

void CResponsePage::RedrawGraph() {
  if (!m_hWnd) return;
  const CRect area = GraphArea();
  // Only the graph area is invalidated, without erasing, and painted at once so readouts and drags
  // show straight away.
  InvalidateRect(&area, FALSE);
  UpdateWindow();
}

void CResponsePage::OnPaint() {
  CPaintDC dc(this);
  DrawGraph(dc);
}

void CResponsePage::OnMouseMove(UINT flags, CPoint point) {
  CDialog::OnMouseMove(flags, point);
  const CRect area = GraphArea();
  // Only the graph area of tabs 0 and 1 reports values.
  if (!area.PtInRect(point) || Tab() == 2) return;
  const int column = point.x - area.left;
  // Column to level 0..255: in a 256-wide area column 128 gives 127.
  int level = column * 255 / area.Width();
  CString x, y;
  if (Tab() == 1) {
    // The histogram's own column mapping replaces the level, and Y is that bar's count.
    level = HistogramLevelAt(column, area.Width());  // the bar under the pointer
    y.Format(L"%u", histogram_.counts[static_cast<size_t>(Channel())][static_cast<size_t>(level)]);
  } else {
    const double gamma = gamma_[Channel()];
    // A zero gamma is skipped before the curve is worked out.
    if (std::fabs(gamma) <= 0.000001) return;
    const int output = GammaCurveLevel(level, gamma);
    y.Format(L"%d", output);
    // Output 255 maps to the top and 0 to the bottom: with top 10 and height 200, output 51 is y
    // 170.
    const int curveY = area.top + area.Height() - output * area.Height() / 255;
    // Within 35 pixels of the curve the graph is redrawn and the spot traced.
    if (std::abs(point.y - curveY) <= kNearCurve) {
      RedrawGraph();
      WriteTrace(L"rect1 (%d %d %d %d)\n", point.x - 5, curveY - 5, point.x + 5, curveY + 5);
    }
  }
  x.Format(L"%d", level);
  SetDlgItemText(IDC_X_VALUE, x);
  SetDlgItemText(IDC_Y_VALUE, y);
}

void CResponsePage::OnSize(UINT type, int width, int height) {
  CDialog::OnSize(type, width, height);
  // Minimize sizes are not passed on, so the anchors keep measuring from the last real size.
  if (type != SIZE_MINIMIZED) anchors_.OnSize(*this, width, height);
}

void CResponsePage::OnClickedReset() {
  // The channel goes back to "all" before ShowItem reads the gamma.
  channelList_.SetCurSel(0);
  // Only the shown tab's items reset (tab 0 resets all four gammas); the moire and fast-transfer
  // controls reset whatever the tab.
  switch (Tab()) {
    case 0:
      for (float& gamma : gamma_) gamma = 1.0f;
      sharpness_ = 0;
      break;
    case 1:
      brightness_ = contrast_ = 0;
      break;
    default:
      saturation_ = hue_ = 0;
      break;
  }
  // Items are shown and previewed directly rather than through SetItem, so the graph is redrawn
  // once at the end.
  for (int item : {1, 2}) {
    ShowItem(item);
    PreviewItem(item);
  }
  // The tone values are committed here; the moire values follow through OnClickedMoire below.
  CommitToRecord();
  CheckDlgButton(IDC_MOIRE, BST_UNCHECKED);
  CheckRadioButton(IDC_MOIRE_MAGAZINE, IDC_MOIRE_PHOTO, IDC_MOIRE_PHOTO);
  CheckDlgButton(IDC_FAST_TRANSFER, BST_UNCHECKED);
  fastTransfer_ = 0;
  RedrawGraph();
  // OnClickedMoire reads the cleared check and the photo radio back into moire_ and pattern_,
  // commits them and refreshes the settings page.
  OnClickedMoire();
}

void CResponsePage::OnClickedMoire() {
  // Radios map to pattern codes: magazine 2, newspaper 1, photo or none 3.
  pattern_ = IsDlgButtonChecked(IDC_MOIRE_MAGAZINE) ? 2 : IsDlgButtonChecked(IDC_MOIRE_NEWSPAPER) ? 1 : 3;
  moire_ = IsDlgButtonChecked(IDC_MOIRE) == BST_CHECKED ? 1 : 0;
  // The pattern radios work only while the moire check is on.
  for (int id = IDC_MOIRE_MAGAZINE; id <= IDC_MOIRE_PHOTO; ++id) GetDlgItem(id)->EnableWindow(moire_ != 0);
  CommitToRecord();
  SettingPage().RefreshFromRecord();
}

void CResponsePage::OnClickedPattern(UINT id) {
  // Same codes as OnClickedMoire.
  pattern_ = id == IDC_MOIRE_MAGAZINE ? 2 : id == IDC_MOIRE_NEWSPAPER ? 1 : 3;
  CommitToRecord();
}

void CResponsePage::OnClickedFastTransfer() {
  // The member is toggled rather than read from the button, and the button is then set to match.
  fastTransfer_ = fastTransfer_ ? 0 : 1;
  CheckDlgButton(IDC_FAST_TRANSFER, fastTransfer_ ? BST_CHECKED : BST_UNCHECKED);
  CommitToRecord();
  SettingPage().RefreshFromRecord();
}

void CResponsePage::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  if (show) {
    // Showing starts a fresh session: modified_ records changes from here.
    modified_ = 0;
    return;
  }
  // Taking focus commits an edit still being typed in before the page hides, which may mark the
  // page modified.
  tabs_.SetFocus();
  if (modified_) SettingPage().SaveToCustom();
}

void CResponsePage::CommitToRecord() {
  ScanSettingRecord* record = HostRecord();
  if (!record) return;
  // Every page value is compared with the record; the float gammas compare against the record's
  // values after widening.
  const bool differs =
      record->Brightness != brightness_ || record->Contrast != contrast_ || record->MoireReduction != moire_ ||
      record->Gamma != gamma_[0] || record->GammaRed != gamma_[1] || record->GammaGreen != gamma_[2] ||
      record->GammaBlue != gamma_[3] || record->Saturation != saturation_ || record->Hue != hue_ ||
      record->Sharpness != sharpness_ || record->MoirePattern != pattern_ || record->JpegTransfer != fastTransfer_;
  // With moire on, the pattern is written even when nothing differs.
  if (moire_) record->MoirePattern = pattern_;
  // Any difference marks the page modified, so hiding it saves to Custom again.
  if (differs) modified_ = 1;
  if (!differs) return;
  record->Brightness = brightness_;
  record->Contrast = contrast_;
  // Each commit turns separate gamma on, the tone flag off, and clears the area command.
  record->SeparateGamma = 1;
  record->ToneFlag = 0;
  record->MoireReduction = moire_;
  record->MoirePattern = pattern_;
  record->Gamma = gamma_[0];
  record->GammaRed = gamma_[1];
  record->GammaGreen = gamma_[2];
  record->GammaBlue = gamma_[3];
  record->Saturation = saturation_;
  record->Hue = hue_;
  record->Sharpness = sharpness_;
  record->JpegTransfer = fastTransfer_;
  record->AreaCommand = nullptr;
  ::SendMessageW(SettingPage().Owner(), WM_SETTINGS_CHANGED, 0, reinterpret_cast<LPARAM>(record));
  SettingPage().SaveToCustom();
}
