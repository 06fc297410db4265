/*
 * Drives the paper input page. Fill rebuilds every combo box from the size and type tables,
 * filtered by tray and by the destination in the status bytes, and selects the device's codes by
 * item data. Tray 1 and the Bypass Tray also have custom width and length fields. Each of these
 * keeps a millimetre value in m_mm and an inch value in m_inch, both loaded from 32-bit fields of
 * block 2. Typing updates only the shown unit's value, and switching units redisplays the other
 * value unconverted. Spin, focus loss and SetOptions all hold typed sizes to the Dimension ranges.
 */
#include "PaperInput.h"

#include "resource.h"

#include <PaperTables.h>
#include <ResourceText.h>

#include <win/commctrl.h>
#include <win/text.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

constexpr int kBlock = 2;
constexpr int kDefaultTrayByte = 5, kPriorityByte = 6, kMismatchByte = 7;
// These offsets index record.NormalUse, not block 2.
constexpr int kTray1SizeByte = 45, kTray2SizeByte = 46, kBypassSizeByte = 44;  // of the status block
constexpr int kTray1TypeByte = 49, kTray2TypeByte = 50, kBypassTypeByte = 48;
constexpr int kDestinationByte = 9, kTrayOptionsByte = 57;
// Bit of status byte 57 that Fill reads to enable the Tray 2 controls and the Tray 2 entry of
// Default Tray.
constexpr BYTE kTray2Installed = 0x10;
// Size code whose selection enables a tray's custom-size controls.
constexpr BYTE kCustomSize = 255;
// Values of a tray's unit byte; Fill shows a unit list with no selection for any other value.
constexpr int kMillimetres = 1, kInches = 2;
constexpr int kDigitsMode = 6, kDecimalMode = 0;
// Five characters hold the longest values, such as "14.02" or "356".
constexpr int kMaxChars = 5;

// Which lists a paper size is offered in, and for which destinations.
enum class Region { All, Japan, Elsewhere };
struct SizeEntry {
  BYTE code;
  bool tray1, tray2, bypass;
  Region region;
};
// Table order is list order, and a false flag keeps a size out of that tray's list. Tray 2 never
// lists the custom size.
constexpr SizeEntry kSizes[] = {
    {9, true, true, true, Region::All},           {1, true, true, true, Region::All},
    {13, true, true, true, Region::All},          {88, true, false, true, Region::All},
    {78, true, false, true, Region::All},         {11, true, true, true, Region::All},
    {70, true, false, true, Region::All},         {5, true, true, true, Region::All},
    {14, true, false, true, Region::All},         {124, true, true, true, Region::Elsewhere},
    {126, true, false, true, Region::Elsewhere},  {93, true, false, true, Region::Elsewhere},
    {127, true, false, true, Region::Elsewhere},  {6, true, true, true, Region::All},
    {20, false, false, true, Region::Elsewhere},  {37, false, false, true, Region::Elsewhere},
    {27, false, false, true, Region::Elsewhere},  {31, false, false, true, Region::Elsewhere},
    {28, false, false, true, Region::Elsewhere},  {43, true, false, true, Region::Japan},
    {69, true, false, true, Region::Japan},       {82, true, false, true, Region::Japan},
    {73, false, false, true, Region::Japan},      {74, false, false, true, Region::Japan},
    {86, false, false, true, Region::Japan},      {91, false, false, true, Region::Japan},
    {kCustomSize, true, false, true, Region::All}};

struct TypeEntry {
  BYTE code;
  bool tray1, tray2, bypass;
};
constexpr TypeEntry kTypes[] = {{1, true, true, true},   {2, true, true, true},    {12, true, true, true},
                                {13, true, false, true}, {15, true, true, true},   {4, true, true, true},
                                {5, true, true, true},   {14, false, false, true}, {7, true, false, true},
                                {6, true, true, true},   {8, true, false, true},   {9, true, false, true},
                                {3, true, true, true},   {18, true, true, true}};

// The three trays' lists and status bytes, in the order Tray 1, Tray 2, Bypass.
struct TrayLists {
  int sizeList, typeList, sizeByte, typeByte;
  std::int32_t sizeItem, typeItem;
};
// Rows are indexed by kListTray1, kListTray2 and kListBypass.
constexpr TrayLists kTrays[3] = {
    {IDC_PAPER_TRAY1_SIZE, IDC_PAPER_TRAY1_TYPE, kTray1SizeByte, kTray1TypeByte, 0x10000, 0x10001},
    {IDC_PAPER_TRAY2_SIZE, IDC_PAPER_TRAY2_TYPE, kTray2SizeByte, kTray2TypeByte, 0x10002, 0x10003},
    {IDC_PAPER_BYPASS_SIZE, IDC_PAPER_BYPASS_TYPE, kBypassSizeByte, kBypassTypeByte, 0x10004, 0x10005}};
constexpr int kListTray1 = 0, kListTray2 = 1, kListBypass = 2;

// One custom-size field: its controls, its range and its device places.
struct Dimension {
  int edit, spin, label;
  int mmLow, mmHigh;      // whole millimetres
  int inchLow, inchHigh;  // hundredths of an inch
  int mmByte, inchByte;   // of block 2, 32-bit little-endian
  std::int32_t mmItem, inchItem;
  const wchar_t* caption;
};
struct CustomTray {
  int group, unitList, unitLabel, unitByte;
  std::int32_t unitItem;
  int sizeListIndex;
  bool keepsLeadingBlank;  // the Bypass Tray's inch fields keep "%5.2f"'s blank
  Dimension dims[2];
};
// For example, Tray 1's width runs from 100 to 216 mm, or 3.94 to 8.50 inches. Its unit is kept in
// byte 10 of block 2; the Bypass Tray's is kept in byte 11.
constexpr CustomTray kCustom[2] = {
    {IDC_PAPER_TRAY1_CUSTOM_GROUP,
     IDC_PAPER_TRAY1_UNIT,
     IDC_PAPER_TRAY1_UNIT_LABEL,
     10,
     0x10006,
     kListTray1,
     false,
     {{IDC_PAPER_TRAY1_WIDTH, IDC_PAPER_TRAY1_WIDTH_SPIN, IDC_PAPER_TRAY1_WIDTH_LABEL, 100, 216, 394, 850, 16, 48,
       0x10007, 0x10009, L"Horizontal:"},
      {IDC_PAPER_TRAY1_LENGTH, IDC_PAPER_TRAY1_LENGTH_SPIN, IDC_PAPER_TRAY1_LENGTH_LABEL, 148, 356, 583, 1402, 12, 44,
       0x10008, 0x1000A, L"Vertical:"}}},
    {IDC_PAPER_BYPASS_CUSTOM_GROUP,
     IDC_PAPER_BYPASS_UNIT,
     IDC_PAPER_BYPASS_UNIT_LABEL,
     11,
     0x1000C,
     kListBypass,
     true,
     {{IDC_PAPER_BYPASS_WIDTH, IDC_PAPER_BYPASS_WIDTH_SPIN, IDC_PAPER_BYPASS_WIDTH_LABEL, 90, 216, 354, 850, 24, 56,
       0x1000F, 0x1000D, L"Horizontal:"},
      {IDC_PAPER_BYPASS_LENGTH, IDC_PAPER_BYPASS_LENGTH_SPIN, IDC_PAPER_BYPASS_LENGTH_LABEL, 140, 356, 551, 1402, 20,
       52, 0x10010, 0x1000E, L"Vertical:"}}}};
constexpr std::int32_t kDefaultTrayItem = 0x1000B, kPriorityItem = 0x10011, kMismatchItem = 0x10012;

// Little-endian read; for example, bytes C0 4B 03 00 give 216000, which is 216 mm held in
// thousandths.
unsigned Dword(const BYTE* b, int at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<unsigned>(b[at + 3]) << 24);
}
void PutDword(BYTE* b, int at, unsigned v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// Only leading blanks go, so "%5.0f" of 210 turns "  210" into "210".
CString WithoutBlanks(CString text) {
  text.TrimLeft();
  return text;
}

// The locator of a custom field by its edit or spin.
struct FieldRef {
  int tray = -1, dimension = -1;
};
// Matches either the edit or the spin of a field. Any other id yields tray -1, which every caller
// treats as "not a custom field".
FieldRef FieldOf(int id) {
  for (int t = 0; t < 2; ++t)
    for (int d = 0; d < 2; ++d)
      if (kCustom[t].dims[d].edit == id || kCustom[t].dims[d].spin == id) return {t, d};
  return {};
}

// The item data carries the device code. Lists that hold no codes get 0.
void AddEntry(CWnd& page, int list, const CString& text, BYTE code = 0) {
  const LRESULT at = page.SendDlgItemMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
  page.SendDlgItemMessage(list, CB_SETITEMDATA, static_cast<WPARAM>(at), code);
}

// The entry of a device code; a code the list has no entry for (one the
// device table does not know, or one this tray does not take) shows no
// selection, so that nothing the page could not read is sent back.
void SelectByCode(CWnd& page, int list, BYTE code) {
  // The first entry whose item data equals the code wins; if none matches, found stays -1 and
  // CB_SETCURSEL clears the selection.
  const auto count = static_cast<int>(page.SendDlgItemMessage(list, CB_GETCOUNT));
  int found = -1;
  for (int i = 0; i < count && found < 0; ++i)
    if (page.SendDlgItemMessage(list, CB_GETITEMDATA, static_cast<WPARAM>(i)) == code) found = i;
  page.SendDlgItemMessage(list, CB_SETCURSEL, static_cast<WPARAM>(found));
}

}  // namespace

BEGIN_MESSAGE_MAP(CPaperInput, CConfigPage)
ON_CBN_SELCHANGE(IDC_PAPER_TRAY1_SIZE, OnTray1SizeChange)
ON_CBN_SELCHANGE(IDC_PAPER_BYPASS_SIZE, OnBypassSizeChange)
ON_CBN_SELCHANGE(IDC_PAPER_TRAY1_UNIT, OnTray1UnitChange)
ON_CBN_SELCHANGE(IDC_PAPER_BYPASS_UNIT, OnBypassUnitChange)
ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_PAPER_TRAY1_WIDTH_SPIN, IDC_PAPER_BYPASS_LENGTH_SPIN, OnDimensionSpin)
ON_CONTROL_RANGE(EN_KILLFOCUS, IDC_PAPER_TRAY1_WIDTH, IDC_PAPER_BYPASS_LENGTH, OnDimensionKillFocus)
ON_CONTROL_RANGE(EN_CHANGE, IDC_PAPER_TRAY1_WIDTH, IDC_PAPER_BYPASS_LENGTH, OnDimensionChange)
END_MESSAGE_MAP()

CPaperInput::CPaperInput()
    : CConfigPage(IDD_PAPER_INPUT, {1, 11, WM_DATA_PAPERINPUT, PaperInputGroup, &PaperInputWindow}) {
  FillPaperSizeNames();
}

void CPaperInput::DoDataExchange(CDataExchange* dx) {
  CConfigPage::DoDataExchange(dx);
  // The order here gives m_edits the layout [2 * tray + dimension] that Fill, UnitChanged and the
  // handlers index by.
  int i = 0;
  for (const CustomTray& tray : kCustom)
    for (const Dimension& dim : tray.dims) DDX_Control(dx, dim.edit, m_edits[i++]);
}

BOOL CPaperInput::OnInitDialog() {
  CConfigPage::OnInitDialog();
  for (CLimitEdit& edit : m_edits) edit.LimitText(kMaxChars);
  return TRUE;
}

bool CPaperInput::InInches(int tray) const { return Selection(kCustom[tray].unitList) == 1; }

void CPaperInput::Fill(const tagTYVData& record) {
  const BYTE* status = record.NormalUse;
  const BYTE* block = BlockSlot(record, kBlock);
  m_tray2 = (status[kTrayOptionsByte] & kTray2Installed) != 0;
  const bool answering = status[kStatusStateByte] != kStateNotAnswering;
  // The destination is bits 3 to 5 of byte 9; for example, 0x08 gives 1. A device that is not
  // answering gives 255, which hides the Japan sizes and shows the Elsewhere ones.
  const int destination = answering ? (status[kDestinationByte] >> 3) & 7 : 255;

  for (int t = 0; t < 2; ++t) {
    const BYTE unit = block[kCustom[t].unitByte];
    const bool inches = unit == kInches;
    for (int d = 0; d < 2; ++d) {
      // Block 2 keeps millimetres in thousandths and inches in hundredths; for example, 216000
      // becomes 216.0 and 850 becomes 8.5.
      m_mm[t][d] = Dword(block, kCustom[t].dims[d].mmByte) / 1000.0;
      m_inch[t][d] = Dword(block, kCustom[t].dims[d].inchByte) / 100.0;
      // The edit mode follows the stored unit, so inch fields take decimals and millimetre fields
      // take digits.
      m_edits[2 * t + d].m_nMode = inches ? kDecimalMode : kDigitsMode;
    }
  }
  // The lists, anew.
  for (const TrayLists& tray : kTrays) {
    SendDlgItemMessage(tray.sizeList, CB_RESETCONTENT);
    SendDlgItemMessage(tray.typeList, CB_RESETCONTENT);
  }
  for (const SizeEntry& e : kSizes) {
    if (e.region == Region::Japan && destination != 0) continue;
    if (e.region == Region::Elsewhere && destination == 0) continue;
    const CString name = GetPaperSizeByID(e.code);
    if (e.tray1) AddEntry(*this, IDC_PAPER_TRAY1_SIZE, name, e.code);
    if (e.tray2) AddEntry(*this, IDC_PAPER_TRAY2_SIZE, name, e.code);
    if (e.bypass) AddEntry(*this, IDC_PAPER_BYPASS_SIZE, name, e.code);
  }
  for (const TypeEntry& e : kTypes) {
    const CString name = GetPaperTypeByID(e.code);
    if (e.tray1) AddEntry(*this, IDC_PAPER_TRAY1_TYPE, name, e.code);
    if (e.tray2) AddEntry(*this, IDC_PAPER_TRAY2_TYPE, name, e.code);
    if (e.bypass) AddEntry(*this, IDC_PAPER_BYPASS_TYPE, name, e.code);
  }
  for (const CustomTray& tray : kCustom) {
    SendDlgItemMessage(tray.unitList, CB_RESETCONTENT);
    AddEntry(*this, tray.unitList, L"mm");
    AddEntry(*this, tray.unitList, L"inch");
  }
  auto fillSetting = [&](int list, std::initializer_list<const wchar_t*> entries, BYTE value) {
    SendDlgItemMessage(list, CB_RESETCONTENT);
    for (const wchar_t* entry : entries) AddEntry(*this, list, entry);
    // A stored value beyond the entries, for example 3 for Size Mismatch, leaves the list
    // unselected.
    SendDlgItemMessage(list, CB_SETCURSEL, value < entries.size() ? value : static_cast<WPARAM>(-1));
  };
  fillSetting(IDC_PAPER_BYPASS_PRIORITY, {L"Machine Setting(s)", L"Any Size/Type", L"Any Custom Size/Type"},
              block[kPriorityByte]);
  fillSetting(IDC_PAPER_SIZE_MISMATCH, {L"Off", L"On"}, block[kMismatchByte]);

  for (int id : {IDC_PAPER_TRAY2_GROUP, IDC_PAPER_TRAY2_SIZE_LABEL, IDC_PAPER_TRAY2_SIZE, IDC_PAPER_TRAY2_TYPE_LABEL,
                 IDC_PAPER_TRAY2_TYPE})
    GetDlgItem(id)->EnableWindow(m_tray2);
  // Both custom groups are disabled first. The loop below enables only a tray whose stored size
  // code is 255; Tray 2 has no custom group.
  EnableCustomSize(kTray1, false);
  EnableCustomSize(kBypass, false);

  for (int list : {kListBypass, kListTray1, kListTray2}) {
    const BYTE code = status[kTrays[list].sizeByte];
    SelectByCode(*this, kTrays[list].sizeList, code);
    if (code == kCustomSize && list != kListTray2) EnableCustomSize(list == kListTray1 ? kTray1 : kBypass, true);
  }
  for (int list : {kListBypass, kListTray1, kListTray2})
    SelectByCode(*this, kTrays[list].typeList, status[kTrays[list].typeByte]);

  for (int t = 0; t < 2; ++t) {
    const BYTE unit = block[kCustom[t].unitByte];
    // An unknown unit byte gives no selection. InInches is then false, so the millimetre values
    // are shown.
    const int unitIndex = unit == kInches ? 1 : unit == kMillimetres ? 0 : -1;
    SendDlgItemMessage(kCustom[t].unitList, CB_SETCURSEL, static_cast<WPARAM>(unitIndex));
    // Recording the shown unit lets UnitChanged ignore a reselection of the same unit.
    m_lastUnit[t] = unitIndex;
    ShowDimensions(t);
    ShowRanges(t);
  }

  SendDlgItemMessage(IDC_PAPER_DEFAULT_TRAY, CB_RESETCONTENT);
  AddEntry(*this, IDC_PAPER_DEFAULT_TRAY, LoadText(IDS_TRAY1));
  if (m_tray2) AddEntry(*this, IDC_PAPER_DEFAULT_TRAY, LoadText(IDS_TRAY2));
  AddEntry(*this, IDC_PAPER_DEFAULT_TRAY, LoadText(IDS_BYPASS_TRAY));
  const BYTE tray = block[kDefaultTrayByte];
  // The entry depends on whether Tray 2 is listed. For example, code 3 selects entry 2 with Tray 2
  // and entry 1 without it. Code 2 without Tray 2, or any code other than 1 to 3, selects nothing.
  const int entry = tray == 1 ? 0 : tray == 2 ? (m_tray2 ? 1 : -1) : tray == 3 ? (m_tray2 ? 2 : 1) : -1;
  SendDlgItemMessage(IDC_PAPER_DEFAULT_TRAY, CB_SETCURSEL, static_cast<WPARAM>(entry));
}

void CPaperInput::EnableCustomSize(int tray, bool enable) {
  const CustomTray& t = kCustom[tray];
  for (int id : {t.group, t.unitLabel, t.unitList, t.dims[0].label, t.dims[0].edit, t.dims[0].spin, t.dims[1].label,
                 t.dims[1].edit, t.dims[1].spin})
    GetDlgItem(id)->EnableWindow(enable);
}

void CPaperInput::ShowDimensions(int tray) {
  const bool inches = InInches(tray);
  for (int d = 0; d < 2; ++d) {
    CString text;
    // For example, 8.5 inches prints as " 8.50" and is shown as "8.50".
    text.Format(inches ? L"%5.2f" : L"%5.0f", inches ? m_inch[tray][d] : m_mm[tray][d]);
    SetDlgItemText(kCustom[tray].dims[d].edit, WithoutBlanks(text));
  }
}

void CPaperInput::ShowRanges(int tray) {
  const bool inches = InInches(tray);
  for (const Dimension& dim : kCustom[tray].dims) {
    CString range;
    if (inches)
      range.Format(L"%s%.2f - %.2f", dim.caption, dim.inchLow / 100.0, dim.inchHigh / 100.0);
    else
      range.Format(L"%s%d - %d", dim.caption, dim.mmLow, dim.mmHigh);
    SetDlgItemText(dim.label, range);
  }
}

void CPaperInput::OnTray1SizeChange() {
  const int selected = Selection(IDC_PAPER_TRAY1_SIZE);
  // The custom controls are enabled only when the chosen entry's code is 255. With no selection,
  // their state is left as it is.
  if (selected >= 0)
    EnableCustomSize(kTray1, SendDlgItemMessage(IDC_PAPER_TRAY1_SIZE, CB_GETITEMDATA, selected) == kCustomSize);
}

void CPaperInput::OnBypassSizeChange() {
  const int selected = Selection(IDC_PAPER_BYPASS_SIZE);
  if (selected >= 0)
    EnableCustomSize(kBypass, SendDlgItemMessage(IDC_PAPER_BYPASS_SIZE, CB_GETITEMDATA, selected) == kCustomSize);
}

void CPaperInput::OnTray1UnitChange() { UnitChanged(kTray1); }
void CPaperInput::OnBypassUnitChange() { UnitChanged(kBypass); }

void CPaperInput::UnitChanged(int tray) {
  const int unit = Selection(kCustom[tray].unitList);
  if (unit == m_lastUnit[tray]) return;
  m_lastUnit[tray] = unit;
  // Each unit shows its own pair: nothing is converted.
  for (int d = 0; d < 2; ++d) m_edits[2 * tray + d].m_nMode = unit == 1 ? kDecimalMode : kDigitsMode;
  ShowDimensions(tray);
  ShowRanges(tray);
}

double CPaperInput::Typed(int tray, int dimension) const {
  CString text;
  GetDlgItemText(kCustom[tray].dims[dimension].edit, text);
  // Text that is not a number reads as 0.0.
  return _wtof(text.GetString());
}

// Each keystroke stores the typed value into the array of the unit currently shown.
void CPaperInput::OnDimensionChange(UINT editId) {
  const FieldRef f = FieldOf(static_cast<int>(editId));
  if (f.tray < 0) return;
  (InInches(f.tray) ? m_inch : m_mm)[f.tray][f.dimension] = Typed(f.tray, f.dimension);
}

int CPaperInput::DeviceUnits(int tray, int dimension) const {
  const Dimension& dim = kCustom[tray].dims[dimension];
  const double v = Typed(tray, dimension);
  // Adding 0.005 before truncating rounds to the nearest hundredth. For example, 3.949 gives
  // 395.4, which truncates to 395; 9.0 gives 900, which is held to 850.
  if (InInches(tray)) return std::clamp(static_cast<int>(std::trunc((v + 0.005) * 100)), dim.inchLow, dim.inchHigh);
  // Millimetres are truncated to thousandths; for example, 100.5 becomes 100500, while 300 on Tray
  // 1's width is held to 216000.
  return std::clamp(static_cast<int>(std::trunc(v * 1000)), dim.mmLow * 1000, dim.mmHigh * 1000);
}

void CPaperInput::OnDimensionKillFocus(UINT editId) {
  const FieldRef f = FieldOf(static_cast<int>(editId));
  if (f.tray < 0 || ActivePage != 1) return;
  CString text;
  if (InInches(f.tray)) {
    // For example, typing 9 in Tray 1's width gives " 8.50", shown as "8.50". The Bypass Tray
    // keeps the leading blank.
    text.Format(L"%5.2f", DeviceUnits(f.tray, f.dimension) / 100.0);
    if (!kCustom[f.tray].keepsLeadingBlank) text = WithoutBlanks(text);
  } else {
    text.Format(L"%5.0f", DeviceUnits(f.tray, f.dimension) / 1000.0);
    text = WithoutBlanks(text);
  }
  SetDlgItemText(static_cast<int>(editId), text);
}

void CPaperInput::OnDimensionSpin(UINT spinId, NMHDR* header, LRESULT* result) {
  *result = 0;
  const FieldRef f = FieldOf(static_cast<int>(spinId));
  if (f.tray < 0) return;
  const Dimension& dim = kCustom[f.tray].dims[f.dimension];
  const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
  CString text;
  if (InInches(f.tray)) {
    // Hundredths are rounded, shifted by iDelta and held to the range; for example, 8.50 with
    // iDelta -1 gives 851, which is held to 850.
    const long long hundredths = std::llround(Typed(f.tray, f.dimension) * 100) - delta;
    text.Format(L"%5.2f", std::clamp<long long>(hundredths, dim.inchLow, dim.inchHigh) / 100.0);
    text = WithoutBlanks(text);
  } else {
    // The typed millimetres are truncated before the step, so 120.7 with iDelta 1 becomes 119.
    const long long mm = static_cast<long long>(std::trunc(Typed(f.tray, f.dimension))) - delta;
    text.Format(L"%d", static_cast<int>(std::clamp<long long>(mm, dim.mmLow, dim.mmHigh)));
  }
  SetDlgItemText(dim.edit, text);
}

bool CPaperInput::IsWatched(UINT code, int controlId) const {
  if (code == CBN_SELCHANGE) {
    // The unit lists count as changes only while the custom controls are enabled.
    if (controlId == IDC_PAPER_TRAY1_UNIT || controlId == IDC_PAPER_BYPASS_UNIT)
      return GetDlgItem(controlId)->IsWindowEnabled() != FALSE;
    return controlId == IDC_PAPER_TRAY1_SIZE || controlId == IDC_PAPER_TRAY1_TYPE ||
           controlId == IDC_PAPER_TRAY2_SIZE || controlId == IDC_PAPER_TRAY2_TYPE ||
           controlId == IDC_PAPER_DEFAULT_TRAY || controlId == IDC_PAPER_BYPASS_SIZE ||
           controlId == IDC_PAPER_BYPASS_TYPE || controlId == IDC_PAPER_SIZE_MISMATCH ||
           controlId == IDC_PAPER_BYPASS_PRIORITY;
  }
  // Custom edits count only while enabled, so text rewritten in disabled fields is ignored.
  return code == EN_CHANGE && FieldOf(controlId).tray >= 0 && GetDlgItem(controlId)->IsWindowEnabled() != FALSE;
}

void CPaperInput::SetOptions(CPJLSetOptions& options, tagTYVData& record) {
  BYTE* status = record.NormalUse;
  BYTE* block = BlockSlot(record, kBlock);
  // A list without a selection holds nothing the device gave: nothing of it goes out.
  auto setCode = [&](int list, std::int32_t item, BYTE& place) {
    const int selected = Selection(list);
    if (selected < 0) return;
    const auto code = static_cast<std::int32_t>(SendDlgItemMessage(list, CB_GETITEMDATA, selected));
    options.SetPaperInputOption(item, code);
    // The item data is written back into the status byte that Fill selected from.
    place = static_cast<BYTE>(code);
  };
  for (const TrayLists& tray : kTrays) setCode(tray.sizeList, tray.sizeItem, status[tray.sizeByte]);
  for (const TrayLists& tray : kTrays) setCode(tray.typeList, tray.typeItem, status[tray.typeByte]);

  // The Default Tray list was built by the Tray 2 bit of the fill.
  if (const int entry = Selection(IDC_PAPER_DEFAULT_TRAY); entry >= 0) {
    // This reverses Fill's mapping: entry 1 means Tray 2 when it is listed and the Bypass Tray
    // otherwise; entry 2 is always the Bypass Tray.
    const BYTE defaultTray = entry == 0 ? 1 : entry == 1 ? (m_tray2 ? 2 : 3) : 3;
    options.SetPaperInputOption(kDefaultTrayItem, defaultTray);
    block[kDefaultTrayByte] = defaultTray;
  }
  // Priority and Size Mismatch store the list index itself, matching Fill's fillSetting.
  for (auto [list, item, byte] : {std::tuple{IDC_PAPER_BYPASS_PRIORITY, kPriorityItem, kPriorityByte},
                                  std::tuple{IDC_PAPER_SIZE_MISMATCH, kMismatchItem, kMismatchByte}}) {
    const int selected = Selection(list);
    if (selected < 0) continue;
    options.SetPaperInputOption(item, selected);
    block[byte] = static_cast<BYTE>(selected);
  }

  for (int t = 0; t < 2; ++t) {
    const CustomTray& tray = kCustom[t];
    // A disabled group, where the custom size is not selected, sends neither its unit nor its
    // sizes.
    if (!GetDlgItem(tray.unitList)->IsWindowEnabled()) continue;
    // With no unit selected, InInches is false and millimetres are used.
    const int unit = InInches(t) ? kInches : kMillimetres;
    // A unit the page could not read is not sent; the sizes are, in the
    // millimetres the page shows.
    if (Selection(tray.unitList) >= 0) {
      options.SetPaperInputOption(tray.unitItem, unit);
      block[tray.unitByte] = static_cast<BYTE>(unit);
    }
    // Held to the range here as well: Enter confirms a field that never lost the focus.
    for (int d = 0; d < 2; ++d) {
      const Dimension& dim = tray.dims[d];
      // The value is held to the range of the current unit, in hundredths of an inch or
      // thousandths of a millimetre.
      const int value = DeviceUnits(t, d);
      if (unit == kInches) {
        options.SetPaperInputOption(dim.inchItem, value);
        PutDword(block, dim.inchByte, static_cast<unsigned>(value));
      } else {
        options.SetPaperInputOption(dim.mmItem, value / 100);  // tenths go out, thousandths are kept
        // For example, 210 mm is stored as 210000 while 2100 goes out as the option.
        PutDword(block, dim.mmByte, static_cast<unsigned>(value));
      }
    }
  }
}
