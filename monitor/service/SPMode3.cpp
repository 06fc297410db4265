/*
 * Backs the SP Mode 3 service page from two tables: kFields gives each numeric field its place in
 * the device record and its option item, and kLists does the same for each option list. Fill
 * copies the record into the members and the controls, then starts watching edits. HasChanged
 * compares the controls with a fresh record snapshot. CheckInput holds every number to its range
 * and refuses a charge bias that is not a multiple of 25. SetOptions then sends the numbers, the
 * serial and the list selections, and writes the sent values into the record. The counters, the
 * dot coverage and the command buttons are read-only or fire-and-forget.
 */
#include "SPMode3.h"

#include <resource.h>

#include <DeviceBlocks.h>
#include <MonitorGlobals.h>
#include <ResourceText.h>

#include <win/user.h>

#include <algorithm>

namespace {

// This step is used both as the up-down step and as the divisor CheckInput demands, so the range
// 1100..1300 admits nine values: 1100, 1125, and so on up to 1300.
constexpr int kChargeBiasStep = 25;

// Option-table order.
constexpr NumberField kFields[] = {
    {IDC_SP3_PNP_ID, 0, 0, 255, 71, 15, Stored::Byte, 0, 255, 0, 0x100CE, 1, false, false},
    {IDC_SP3_CHARGE_BIAS, IDC_SP3_CHARGE_BIAS_SPIN, 1100, 1300, 70, 52, Stored::Word, 1100, 1300, 1200, 0x100D1,
     kChargeBiasStep},
    {IDC_SP3_SCAN_MAGNIFICATION, IDC_SP3_SCAN_MAGNIFICATION_SPIN, -8, 8, 70, 34, Stored::SignedByte, -8, 8, 0, 0x100D2,
     1, true},
    {IDC_SP3_DEVELOPMENT_BIAS, IDC_SP3_DEVELOPMENT_BIAS_SPIN, 220, 280, 70, 54, Stored::Word, 220, 280, 250, 0x100DC,
     15},
    {IDC_SP3_PRINTABLE_DOTS, IDC_SP3_PRINTABLE_DOTS_SPIN, 50, 150, 70, 36, Stored::Byte, 50, 150, 100, 0x100DE, 25},
    {IDC_SP3_PRINTABLE_SHEETS, IDC_SP3_PRINTABLE_SHEETS_SPIN, 50, 250, 70, 35, Stored::Byte, 50, 250, 200, 0x100DD, 25},
    {IDC_SP3_CURL_MODE, IDC_SP3_CURL_MODE_SPIN, 0, 255, 72, 11, Stored::Byte, 0, 2, 0, 0x100E0, 1, true},
    {IDC_SP3_ADJUST_CHARGE, IDC_SP3_ADJUST_CHARGE_SPIN, 0, 255, 72, 12, Stored::Byte, 0, 255, 0, 0x100E1, 1, true},
    {IDC_SP3_TRANSFER_BIAS, IDC_SP3_TRANSFER_BIAS_SPIN, -6, 6, 70, 37, Stored::SignedByte, -6, 6, 0, 0x100E3, 1, true},
};
// m_numbers is indexed in the same order as kFields, so a new field needs both the table entry and
// kNumberFields raised.
static_assert(std::size(kFields) == CSPMode3::kNumberFields);
// The entries pair by index with m_limitEdits in DoDataExchange and PrepareActivation, so there
// must be exactly nine. Serial and motor time are limit edits but not NumberFields.
constexpr int kLimitEditIds[] = {IDC_SP3_PNP_ID,         IDC_SP3_SERIAL,           IDC_SP3_MOTOR_TIME,
                                 IDC_SP3_CHARGE_BIAS,    IDC_SP3_DEVELOPMENT_BIAS, IDC_SP3_PRINTABLE_SHEETS,
                                 IDC_SP3_PRINTABLE_DOTS, IDC_SP3_CURL_MODE,        IDC_SP3_ADJUST_CHARGE};
// The two signed fields get adjust edits instead of limit edits, and OnInitDialog gives them no
// length limit.
constexpr int kAdjustEditIds[] = {IDC_SP3_SCAN_MAGNIFICATION, IDC_SP3_TRANSFER_BIAS};

constexpr std::int32_t kSerialItem = 0x100CF;
// Serial bytes 42..53 give 12 characters, and kSerialLength is also the serial edit's text limit.
constexpr int kSerialFirst = 42, kSerialLast = 53;  // of block 39
constexpr int kSerialLength = kSerialLast - kSerialFirst + 1;

// The lists: where each shows its value from (the destination comes from
// the status block's brand bits, and is not written back).
enum ListIndex { kDestination, kEmLife, kPdlMenu, kInrush, kFlicker, kSleepMode };
// For one combo box, this holds the option item it sets and the block and byte its value comes
// from. Block 0 marks the destination, which is read from the status brand bits and never written
// into the record.
struct OptionList {
  int list;
  std::int32_t item;
  int block, byte;  // block 0: not written back
};
// This is indexed by ListIndex, so its rows must stay in the enum's order.
constexpr OptionList kLists[CSPMode3::kOptionLists] = {
    {IDC_SP3_DESTINATION, 0x100CD, 0, 0},
    {IDC_SP3_EM_LIFE, 0x100DF, 71, 8},
    {IDC_SP3_PDL_MENU, 0x100E2, kStatusBlock, kStatusPdlMenuByte},
    {IDC_SP3_INRUSH, 0x100E4, 72, 56},
    {IDC_SP3_FLICKER, 0x100E5, 72, 57},
    {IDC_SP3_SLEEP_MODE, 0x100E6, 1, 8},
};
// kDestinations matches the six names Fill shows, and kDestinationUnknown is above it so
// DeviceSelection maps it to -1.
constexpr int kDestinations = 6;
constexpr int kSleepModes = 4;
constexpr BYTE kDestinationUnknown = 255;

// The device's destination: the brand bits of the status block, unknown
// while the device does not answer.
int DestinationCode(const tagTYVData& record) {
  const BYTE* status = BlockSlot(record, kStatusBlock);
  if (status[kStatusStateByte] == kStateNotAnswering) return kDestinationUnknown;
  // The code is bits 3..5 of the brand byte. For example, 0x1A shifted right by 3 is 3, and 3 & 7
  // gives 3, which selects "ASIA". Codes 6 and 7 fall outside the names.
  return (status[kStatusBrandByte] >> 3) & 7;
}

// The value a list shows for the device, before it is selected: -1 when
// it names no item.
int DeviceSelection(int list, const tagTYVData& record) {
  if (list == kDestination) {
    const int code = DestinationCode(record);
    return code < kDestinations ? code : -1;
  }
  // Every list except the destination reads a single byte from its block.
  const BYTE value = BlockSlot(record, kLists[list].block)[kLists[list].byte];
  switch (list) {
    case kPdlMenu:
      // Any nonzero byte shows as On, but SelectedValue sends it back as 1.
      return value != 0 ? 1 : 0;
    case kSleepMode:
      // Device values 1..4 map to indexes 0..3, so 3 selects "Limited mid". A value of 0 or above
      // 4 falls back to index 0.
      return value == 0 ? 0 : value > kSleepModes ? 0 : value - 1;
    default:
      // Only 0 and 1 name an entry; any other byte leaves the list unselected (-1).
      return value <= 1 ? value : -1;
  }
}

// The device value a list's selection stands for.
int SelectedValue(int list, int selected) { return list == kSleepMode ? selected + 1 : selected; }

// Fill and HasChanged both use this, so the comparison sees the same text that was shown.
CString SerialNumber(const tagTYVData& record) {
  return BlockText(BlockBytes(BlockSlot(record, 39), kDeviceBlockSize), kSerialFirst, kSerialLast);
}

std::vector<CString> CounterLines(const tagTYVData& record) {
  // Each line is a label, padding blanks and a value. Counts are 32-bit values at the given byte
  // offsets, while the remaining levels are single bytes 5..7 of block 71.
  const BYTE *b70 = BlockSlot(record, 70), *b71 = BlockSlot(record, 71), *b72 = BlockSlot(record, 72);
  return {CounterLine(L"Transfer Roller: time", 7, SignedCount(b70, 60)),
          CounterLine(L"Paper Feed Roller: pages", 7, SignedCount(b71, 60)),
          CounterLine(L"Fusing Unit: time", 12, SignedCount(b71, 32)),
          CounterLine(L"Transfer Roller: pages", 7, SignedCount(b71, 36)),
          CounterLine(L"Fusing Unit: pages", 11, SignedCount(b71, 40)),
          CounterLine(L"Remaining Level of Transfer Unit:", 3, b71[5]),
          CounterLine(L"Remaining Level of Paper Feed Roller:", 0, b71[6]),
          CounterLine(L"Remaining Level of Fusing Unit:", 6, b71[7]),
          CounterLine(L"Total Engine Counter", 7, SignedCount(b71, 56)),
          CounterLine(L"Power On Count:", 12, SignedCount(b72, 48)),
          CounterLine(L"Sleep Recovery Count:", 6, SignedCount(b72, 52))};
}

std::vector<CString> DotCoverageLines(const tagTYVData& record) {
  const BYTE* b72 = BlockSlot(record, 72);
  // The blanks drop from 9 to 7 when the range in the label gains two digits.
  return {CounterLine(L"(0%\xFF5E"
                      L"2%):",
                      9, SignedCount(b72, 20)),
          CounterLine(L"(3%\xFF5E"
                      L"4%):",
                      9, SignedCount(b72, 24)),
          CounterLine(L"(5%\xFF5E"
                      L"7%):",
                      9, SignedCount(b72, 28)),
          CounterLine(L"(8%\xFF5E"
                      L"9%):",
                      9, SignedCount(b72, 32)),
          CounterLine(L"(10%\xFF5E"
                      L"19%):",
                      7, SignedCount(b72, 36)),
          CounterLine(L"(20%\xFF5E"
                      L"29%):",
                      7, SignedCount(b72, 40)),
          CounterLine(L"(above 30%):", 6, SignedCount(b72, 44))};
}

}  // namespace

// The six buttons send commands; the numeric and list handling comes from CServicePage.
BEGIN_MESSAGE_MAP(CSPMode3, CServicePage)
ON_BN_CLICKED(IDC_SP3_CLEAR_ENGINE, OnClearEngineMemory)
ON_BN_CLICKED(IDC_SP3_RESET_FUSING_SC, OnResetFusingUnitSC)
ON_BN_CLICKED(IDC_SP3_CLEAR_FUSING, OnClearFusingUnit)
ON_BN_CLICKED(IDC_SP3_CLEAR_FEED_ROLLER, OnClearPaperFeedRoller)
ON_BN_CLICKED(IDC_SP3_CLEAR_TRANSFER, OnClearTransferRoller)
ON_BN_CLICKED(IDC_SP3_FACTORY_DEFAULT, OnFactoryDefault)
END_MESSAGE_MAP()

CSPMode3::CSPMode3()
    : CServicePage(IDD_SPMODE3, {10, 44, WM_DATA_SPMODE3, SPMode3Group, &SPMode3Window, MB_ICONEXCLAMATION}) {}

// The base class uses this table for the up-down controls, focus loss, ShowNumbers and SetNumbers.
std::span<const NumberField> CSPMode3::NumberFields() const { return kFields; }

BOOL CSPMode3::OnInitDialog() {
  CServicePage::OnInitDialog();
  // Motor time is display-only: Fill shows it, but it is neither watched nor sent.
  GetDlgItem(IDC_SP3_MOTOR_TIME)->EnableWindow(FALSE);
  // The limits are character counts: 4 fits the charge bias's 1300, and 3 fits byte values up to
  // 255.
  const std::pair<int, UINT> limits[] = {
      {IDC_SP3_MOTOR_TIME, 8},       {IDC_SP3_SERIAL, kSerialLength}, {IDC_SP3_CHARGE_BIAS, 4},
      {IDC_SP3_PNP_ID, 3},           {IDC_SP3_DEVELOPMENT_BIAS, 3},   {IDC_SP3_PRINTABLE_DOTS, 3},
      {IDC_SP3_PRINTABLE_SHEETS, 3}, {IDC_SP3_CURL_MODE, 3},          {IDC_SP3_ADJUST_CHARGE, 3}};
  for (auto [edit, chars] : limits) SendDlgItemMessage(edit, EM_LIMITTEXT, chars);
  return TRUE;
}

void CSPMode3::DoDataExchange(CDataExchange* dx) {
  CServicePage::DoDataExchange(dx);
  // Subclasses the edits by index, pairing each id table with its member array.
  for (std::size_t i = 0; i < std::size(kLimitEditIds); ++i) DDX_Control(dx, kLimitEditIds[i], m_limitEdits[i]);
  for (std::size_t i = 0; i < std::size(kAdjustEditIds); ++i) DDX_Control(dx, kAdjustEditIds[i], m_adjustEdits[i]);
  for (int i = 0; i < kNumberFields; ++i) DDX_Text(dx, kFields[i].edit, m_numbers[i]);
  DDX_Text(dx, IDC_SP3_SERIAL, m_serial);
  // DDX_CBIndex uses -1 for no selection, which is why m_lists starts at -1 for the destination
  // and the PDL menu.
  for (int i = 0; i < kOptionLists; ++i) DDX_CBIndex(dx, kLists[i].list, m_lists[i]);
}

// Changes are followed only once the data has arrived, and after a refused
// Apply.
void CSPMode3::PrepareActivation() {
  // The index pairs each id with the edit that DoDataExchange bound to it, so the serial edit gets
  // its own mode.
  for (std::size_t i = 0; i < std::size(kLimitEditIds); ++i)
    m_limitEdits[i].m_nMode = kLimitEditIds[i] == IDC_SP3_SERIAL ? 7 : 6;
}

void CSPMode3::Fill(const tagTYVData& record) {
  // The member values are set first; the controls themselves are updated directly below, not by
  // UpdateData.
  for (int i = 0; i < kNumberFields; ++i) m_numbers[i] = LoadedNumber(kFields[i], record);
  m_serial = SerialNumber(record);
  for (int i = 0; i < kOptionLists; ++i) m_lists[i] = DeviceSelection(i, record);
  FillLines(IDC_SP3_COUNTERS, CounterLines(record));
  FillLines(IDC_SP3_DOT_COVERAGE, DotCoverageLines(record));
  ShowNumbers(record);
  SetDlgItemText(IDC_SP3_SERIAL, m_serial);
  // Motor time is not in kFields, so it is shown here from block 70 offset 56.
  ShowNumber(IDC_SP3_MOTOR_TIME, SignedCount(BlockSlot(record, 70), 56));
  FillList(IDC_SP3_DESTINATION, {L"JAPAN", L"USA", L"EUROPE", L"ASIA", L"CHINA", L"TAIWAN"}, m_lists[kDestination]);
  for (int list : {kEmLife, kPdlMenu, kInrush, kFlicker}) FillList(kLists[list].list, {L"Off", L"On"}, m_lists[list]);
  // Support is judged from the same byte that holds the sleep mode: when it is zero, the list gets
  // a single "Unsupported" entry and is disabled.
  const bool sleepModes = BlockSlot(record, 1)[kLists[kSleepMode].byte] != 0;
  if (sleepModes) {
    FillList(IDC_SP3_SLEEP_MODE, {L"Not Limited", L"Limited high", L"Limited mid", L"Limited low"},
             m_lists[kSleepMode]);
  } else {
    FillList(IDC_SP3_SLEEP_MODE, {L"Unsupported"}, 0);
  }
  GetDlgItem(IDC_SP3_SLEEP_MODE)->EnableWindow(sleepModes);
  GetDlgItem(IDC_SP3_SLEEP_LABEL)->EnableWindow(sleepModes);
  // This is set last so the control updates above are not taken as user edits.
  m_bWatchChanges = 1;
}

// Reads the enabled state Fill left, so HasChanged and SetOptions skip the sleep mode exactly when
// the page showed it as unsupported.
bool CSPMode3::SleepModeSupported() const { return GetDlgItem(IDC_SP3_SLEEP_MODE)->IsWindowEnabled() != FALSE; }

// Watches a selection change in any of the six combos and a text change in the serial or any of
// the nine numeric edits; motor time is not watched.
bool CSPMode3::IsWatched(UINT code, int controlId) const {
  if (code == CBN_SELCHANGE)
    return std::any_of(std::begin(kLists), std::end(kLists), [&](const OptionList& l) { return l.list == controlId; });
  return code == EN_CHANGE &&
         (controlId == IDC_SP3_SERIAL || std::any_of(std::begin(kFields), std::end(kFields),
                                                     [&](const NumberField& f) { return f.edit == controlId; }));
}

bool CSPMode3::HasChanged() const {
  // A new snapshot is taken on each call, so the comparison reflects the record as it is now.
  const tagTYVData record = TYVDataSnapshot();
  for (const NumberField& field : kFields) {
    int value = Number(field.edit);
    // A typed PnP id such as "999" is compared as 255. Other fields compare the raw typed number
    // against DeviceNumber, not the loaded value: a device charge bias of 0 shows as 1200 and
    // therefore counts as changed.
    if (field.edit == IDC_SP3_PNP_ID) value = std::clamp(value, 0, 255);
    if (value != DeviceNumber(field, record)) return true;
  }
  CString serial;
  GetDlgItemText(IDC_SP3_SERIAL, serial);
  if (serial != SerialNumber(record)) return true;
  // A list the page could not fill from the device counts as unchanged.
  for (int list = 0; list < kOptionLists; ++list) {
    const int selected = Selection(kLists[list].list);
    if (selected < 0 || (list == kSleepMode && !SleepModeSupported())) continue;
    const int device =
        list == kDestination ? DestinationCode(record) : BlockSlot(record, kLists[list].block)[kLists[list].byte];
    if (SelectedValue(list, selected) != device) return true;
  }
  return false;
}

bool CSPMode3::CheckInput() {
  // Every edit is pulled into its range first, so the text shown after a refusal is already
  // clamped.
  for (const NumberField& field : kFields) HoldNumber(field);
  // For example, 1210 % 25 is 10, so the page refuses it and puts the focus on the charge bias
  // edit.
  if (Number(IDC_SP3_CHARGE_BIAS) % kChargeBiasStep == 0) return true;
  // The page's modified flag is cleared before refusing, and Refuse's result is what CheckInput
  // returns.
  SetModified(FALSE);
  return Refuse(IDS_SP3_CHARGE_BIAS_BY_25, IDC_SP3_CHARGE_BIAS, 0);
}

void CSPMode3::SetOptions(CPJLSetOptions& options, tagTYVData& record) {
  // SetNumbers holds, sends and writes back each field; fields with writtenBack false, here the
  // PnP id, are only sent.
  SetNumbers(options, &CPJLSetOptions::SetSPMode3Option, record);
  CString serial;
  GetDlgItemText(IDC_SP3_SERIAL, serial);
  // The serial is sent on every Apply, whether changed or not.
  SetTextOption(options, &CPJLSetOptions::SetSPMode3Option, kSerialItem, AnsiText(serial));
  // A list that shows no device value, or a sleep mode the device does not
  // have, is not sent: the device keeps what it holds.
  for (int list = 0; list < kOptionLists; ++list) {
    const int selected = Selection(kLists[list].list);
    if (selected < 0 || (list == kSleepMode && !SleepModeSupported())) continue;
    const int value = SelectedValue(list, selected);
    options.SetSPMode3Option(kLists[list].item, value);
    // The destination (block 0) is sent but never stored; the other values are written so the
    // record matches what was sent.
    if (kLists[list].block != 0) BlockSlot(record, kLists[list].block)[kLists[list].byte] = static_cast<BYTE>(value);
  }
}

// Engine memory is cleared through the restart command path, while the unit counters below use
// one-shot commands.
void CSPMode3::OnClearEngineMemory() { SendRestartCommand("CLEARENGINEMEMORY", "ON"); }

void CSPMode3::OnResetFusingUnitSC() { SendOneShotCommand("FUSINGSCRESET", "ON"); }
void CSPMode3::OnClearFusingUnit() { SendOneShotCommand("CLEARFUSINGUINT", "ON"); }
void CSPMode3::OnClearPaperFeedRoller() { SendOneShotCommand("CLEARPAPERCOUNTER", "ON"); }
void CSPMode3::OnClearTransferRoller() { SendOneShotCommand("CLEARTRANSFER", "ON"); }

void CSPMode3::OnFactoryDefault() {
  // Any answer other than Yes leaves the page untouched.
  if (::MessageBoxW(m_hWnd, LoadText(IDS_RESET_SETTINGS_QUESTION), LoadText(IDS_INFORMATION),
                    MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;
  // The sheet closes only when the restart command reports success.
  if (SendRestartCommand("SPINITIALIZE", "ON")) CloseSheet();
}
