/*
 * Runs the "SP Mode 2" service page the way the other service pages do. kFields and kLists tie
 * each control to a device block byte and an option item; Fill loads them from a record,
 * HasChanged compares them with a fresh snapshot, and SetOptions sends them and writes them back
 * into the record. Before anything is sent, CheckInput refuses Apply when one of eight
 * temperatures is not a multiple of 5. The jam counters are only shown, and the test-pattern
 * button sends a single command with no wait.
 */
#include "SPMode2.h"

#include <resource.h>

#include <algorithm>

namespace {

// Buckle amounts range from −8 to 8.
constexpr int kBuckleLimit = 8;

// A signed byte with the range −8 to 8 and a replacement of 0 unless one is given, as with the
// Tray 1 thin field's −2.
constexpr NumberField Buckle(int edit, int spin, int block, int byte, std::int32_t item, int replacement = 0) {
  return {edit,          spin,         -kBuckleLimit, kBuckleLimit, block, byte, Stored::SignedByte,
          -kBuckleLimit, kBuckleLimit, replacement,   item,         1,     true};
}
// An unsigned byte whose range and replacement are each field's own, e.g. standby runs from 120 to
// 175 with 155.
constexpr NumberField Temperature(int edit, int spin, int block, int byte, int low, int high, int replacement,
                                  std::int32_t item) {
  return {edit, spin, low, high, block, byte, Stored::Byte, low, high, replacement, item};
}

// Option-table order: the buckle amounts, then the temperatures.
constexpr NumberField kFields[] = {
    Buckle(IDC_SP2_T1_PLAIN, IDC_SP2_T1_PLAIN_SPIN, 70, 22, 0x100AD),
    Buckle(IDC_SP2_T1_THICK, IDC_SP2_T1_THICK_SPIN, 70, 23, 0x100AE),
    Buckle(IDC_SP2_T1_THIN, IDC_SP2_T1_THIN_SPIN, 70, 24, 0x100AF, -2),
    Buckle(IDC_SP2_T2_PLAIN, IDC_SP2_T2_PLAIN_SPIN, 70, 25, 0x100B0),
    Buckle(IDC_SP2_T2_THIN, IDC_SP2_T2_THIN_SPIN, 70, 26, 0x100B1),
    Buckle(IDC_SP2_T2_THICK, IDC_SP2_T2_THICK_SPIN, 72, 5, 0x100B2),
    Buckle(IDC_SP2_BP_PLAIN, IDC_SP2_BP_PLAIN_SPIN, 70, 19, 0x100B3),
    Buckle(IDC_SP2_BP_THICK, IDC_SP2_BP_THICK_SPIN, 70, 20, 0x100B4),
    Buckle(IDC_SP2_BP_THIN, IDC_SP2_BP_THIN_SPIN, 70, 21, 0x100B5),
    Buckle(IDC_SP2_DP_PLAIN, IDC_SP2_DP_PLAIN_SPIN, 70, 27, 0x100B6),
    Buckle(IDC_SP2_DP_THICK, IDC_SP2_DP_THICK_SPIN, 72, 6, 0x100B7),
    Buckle(IDC_SP2_DP_THIN, IDC_SP2_DP_THIN_SPIN, 70, 28, 0x100B8),
    Temperature(IDC_SP2_TEMP_PLAIN, IDC_SP2_TEMP_PLAIN_SPIN, 70, 29, 150, 200, 170, 0x100B9),
    Temperature(IDC_SP2_TEMP_THICK1, IDC_SP2_TEMP_THICK1_SPIN, 70, 30, 175, 200, 185, 0x100BA),
    Temperature(IDC_SP2_TEMP_THICK2, IDC_SP2_TEMP_THICK2_SPIN, 39, 40, 170, 200, 185, 0x100BB),
    Temperature(IDC_SP2_TEMP_RECYCLED, IDC_SP2_TEMP_RECYCLED_SPIN, 39, 41, 160, 180, 160, 0x100BC),
    Temperature(IDC_SP2_TEMP_STANDBY, IDC_SP2_TEMP_STANDBY_SPIN, 72, 9, 120, 175, 155, 0x100BD),
    Temperature(IDC_SP2_TEMP_LOW_POWER, IDC_SP2_TEMP_LOW_POWER_SPIN, 72, 10, 80, 135, 100, 0x100BE),
    // The replacement lies inside the range, so that it is sent as shown.
    Temperature(IDC_SP2_TEMP_THIN, IDC_SP2_TEMP_THIN_SPIN, 70, 31, 155, 180, 155, 0x100BF),
    Temperature(IDC_SP2_TEMP_ENVELOPE, IDC_SP2_TEMP_ENVELOPE_SPIN, 70, 32, 170, 200, 190, 0x100C0),
    Temperature(IDC_SP2_TEMP_POSTCARD, IDC_SP2_TEMP_POSTCARD_SPIN, 70, 33, 170, 200, 185, 0x100C1),
    Temperature(IDC_SP2_TEMP_SPECIAL, IDC_SP2_TEMP_SPECIAL_SPIN, 72, 17, 150, 200, 175, 0x100C2),
};
// The twelve buckle fields come first, so m_temperatures[i] is bound to kFields[12 + i].
static_assert(std::size(kFields) == CSPMode2::kBuckleFields + CSPMode2::kTemperatureFields);

// The temperatures Apply requires in steps of 5, in the order it checks them.
struct StepCheck {
  int edit;
  UINT message;
};
// The first failing entry stops the check with its own message: with plain at 172 and thin at 157,
// only the plain message appears. The standby and special temperatures are not in this list.
constexpr StepCheck kStepChecks[] = {
    {IDC_SP2_TEMP_PLAIN, IDS_SP2_PLAIN_BY_5},       {IDC_SP2_TEMP_THICK1, IDS_SP2_THICK1_BY_5},
    {IDC_SP2_TEMP_THIN, IDS_SP2_THIN_BY_5},         {IDC_SP2_TEMP_POSTCARD, IDS_SP2_POSTCARD_BY_5},
    {IDC_SP2_TEMP_THICK2, IDS_SP2_THICK2_BY_5},     {IDC_SP2_TEMP_RECYCLED, IDS_SP2_RECYCLED_BY_5},
    {IDC_SP2_TEMP_ENVELOPE, IDS_SP2_ENVELOPE_BY_5}, {IDC_SP2_TEMP_LOW_POWER, IDS_SP2_LOW_POWER_BY_5},
};

// There is no base here, so the list index is the device byte itself.
struct OptionList {
  int list, block, byte;
  std::int32_t item;
  std::initializer_list<const wchar_t*> items;
};
const OptionList kLists[CSPMode2::kOptionLists] = {
    {IDC_SP2_SC559, 39, 37, 0x100C5, {L"Off", L"On"}},
    {IDC_SP2_HANDLING_MODE, 70, 38, 0x100CB, {L"Off", L"On"}},
    {IDC_SP2_REFILL_MODE, kStatusBlock, 54, 0x100CC, {L"Auto refill mode", L"Pure refill mode"}},
};

// Counters from block 39: six as double words at offsets 12 to 32, and Tray 2 as a signed count at
// offset 60.
std::vector<CString> JamLines(const BYTE* b39) {
  const BlockBytes b(b39, kDeviceBlockSize);
  return {CounterLine(L"Total Jam", 3, BlockDword(b, 24)),     CounterLine(L"Tray 1 Jam", 3, BlockDword(b, 28)),
          CounterLine(L"Tray 2 Jam", 3, SignedCount(b39, 60)), CounterLine(L"Bypass Tray Jam", 2, BlockDword(b, 32)),
          CounterLine(L"Duplex Jam", 2, BlockDword(b, 16)),    CounterLine(L"Inner Jam", 2, BlockDword(b, 12)),
          CounterLine(L"Outer Jam", 2, BlockDword(b, 20))};
}

}  // namespace

BEGIN_MESSAGE_MAP(CSPMode2, CServicePage)
ON_BN_CLICKED(IDC_SP2_TEST_PATTERN, OnPrintTestPattern)
END_MESSAGE_MAP()

CSPMode2::CSPMode2()
    : CServicePage(IDD_SPMODE2, {8, 19, WM_DATA_SPMODE2, SPMode2Group, &SPMode2Window, MB_ICONEXCLAMATION}) {}

std::span<const NumberField> CSPMode2::NumberFields() const { return kFields; }

BOOL CSPMode2::OnInitDialog() {
  CServicePage::OnInitDialog();
  // Three characters cover the highest temperature, 200.
  for (CLimitEdit& edit : m_temperatures) edit.SetLimitText(3);
  return TRUE;
}

void CSPMode2::DoDataExchange(CDataExchange* dx) {
  CServicePage::DoDataExchange(dx);
  for (int i = 0; i < kBuckleFields; ++i) DDX_Control(dx, kFields[i].edit, m_buckles[i]);
  // Temperature edits are bound by their offset past the buckle fields.
  for (int i = 0; i < kTemperatureFields; ++i) DDX_Control(dx, kFields[kBuckleFields + i].edit, m_temperatures[i]);
  for (std::size_t i = 0; i < std::size(kFields); ++i) DDX_Text(dx, kFields[i].edit, m_numbers[i]);
  for (int i = 0; i < kOptionLists; ++i) DDX_CBIndex(dx, kLists[i].list, m_lists[i]);
}

// Changes are followed only once the data has arrived, and after a refused
// Apply.
void CSPMode2::PrepareActivation() {
  for (CLimitEdit& edit : m_temperatures) edit.m_nMode = 6;
}

void CSPMode2::Fill(const tagTYVData& record) {
  for (std::size_t i = 0; i < std::size(kFields); ++i) m_numbers[i] = LoadedNumber(kFields[i], record);
  FillLines(IDC_SP2_JAM_COUNTERS, JamLines(BlockSlot(record, 39)));
  ShowNumbers(record);
  for (int i = 0; i < kOptionLists; ++i) {
    // A byte the list has no entry for shows no selection.
    m_lists[i] = BlockSlot(record, kLists[i].block)[kLists[i].byte];
    FillList(kLists[i].list, kLists[i].items, m_lists[i]);
  }
  // Set last so that the filling above is not taken for user changes.
  m_bWatchChanges = 1;
}

// The test-pattern button is not watched; it leaves nothing for Apply to send.
bool CSPMode2::IsWatched(UINT code, int controlId) const {
  if (code == CBN_SELCHANGE)
    return std::any_of(std::begin(kLists), std::end(kLists), [&](const OptionList& l) { return l.list == controlId; });
  return code == EN_CHANGE &&
         std::any_of(std::begin(kFields), std::end(kFields), [&](const NumberField& f) { return f.edit == controlId; });
}

// The page has changed if any number differs from the snapshot, or if any list's selection differs
// from its raw device byte.
bool CSPMode2::HasChanged() const {
  const tagTYVData record = TYVDataSnapshot();
  return std::any_of(std::begin(kFields), std::end(kFields),
                     [&](const NumberField& f) { return NumberDiffers(f, record); }) ||
         std::any_of(std::begin(kLists), std::end(kLists),
                     [&](const OptionList& l) { return ListDiffers(l.list, BlockSlot(record, l.block)[l.byte]); });
}

bool CSPMode2::CheckInput() {
  // Every field is held before any step check, so this runs even when Apply is refused.
  for (const NumberField& field : kFields) HoldNumber(field);
  for (const StepCheck& check : kStepChecks) {
    // Example: 175 % 5 is 0 and passes; 172 % 5 is 2 and refuses.
    if (Number(check.edit) % 5 == 0) continue;
    // The page is marked unmodified before the refusal is returned.
    SetModified(FALSE);
    return Refuse(check.message, check.edit, 0);
  }
  return true;
}

void CSPMode2::SetOptions(CPJLSetOptions& options, tagTYVData& record) {
  SetNumbers(options, &CPJLSetOptions::SetSPMode2Option, record);
  // A mode the page could not show holds no value to send.
  for (const OptionList& l : kLists) {
    const int selected = Selection(l.list);
    if (selected < 0) continue;
    options.SetSPMode2Option(l.item, selected);
    // The record takes the sent index as the device byte, matching how Fill reads it.
    BlockSlot(record, l.block)[l.byte] = static_cast<BYTE>(selected);
  }
}

// Sent once; nothing waits for an answer or marks data pending.
void CSPMode2::OnPrintTestPattern() { SendOneShotCommand("TESTPAGE", "TESTPATTERN"); }
