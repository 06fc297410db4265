/*
 * Provides the numeric-field and list helpers that the service pages share. Each page supplies its
 * NumberField table through NumberFields(). The base class routes up-down notifications and edit
 * focus loss from control ids 1300..1700 to the field whose spin or edit matches. Numbers are
 * parsed leniently, clamped to the field's range and shown back. Device values are read by block,
 * byte and storage kind, and SetNumbers sends each held value and writes it into the record.
 */
#include "ServicePage.h"

#include <DeviceBlocks.h>

#include <win/commctrl.h>

#include <algorithm>
#include <climits>
#include <cwchar>

namespace {

// The control ids of the service pages' templates.
constexpr UINT kFirstControl = 1300, kLastControl = 1700;

}  // namespace

// Controls outside 1300..1700 never reach OnSpin or OnFieldKillFocus.
BEGIN_MESSAGE_MAP(CServicePage, CConfigPage)
ON_NOTIFY_RANGE(UDN_DELTAPOS, kFirstControl, kLastControl, OnSpin)
ON_CONTROL_RANGE(EN_KILLFOCUS, kFirstControl, kLastControl, OnFieldKillFocus)
END_MESSAGE_MAP()

int CServicePage::Number(int edit) const {
  CString text;
  GetDlgItemText(edit, text);
  // Parsing stops at the first non-digit: "12ab" reads 12, "" reads 0, and "99999999999" is
  // clamped to INT_MAX below.
  const long long value = std::wcstoll(text.GetString(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void CServicePage::ShowNumber(int edit, long long value) {
  CString text;
  text.Format(L"%lld", value);
  SetDlgItemText(edit, text);
}

int CServicePage::HoldNumber(const NumberField& field) {
  // For example, a charge bias typed as 1500 is shown and returned as 1300.
  const int value = std::clamp(Number(field.edit), field.low, field.high);
  ShowNumber(field.edit, value);
  return value;
}

int CServicePage::DeviceNumber(const NumberField& field, const tagTYVData& record) {
  const BYTE* b = BlockSlot(record, field.block);
  switch (field.stored) {
    case Stored::SignedByte:
      return SignExtendByte(b[field.byte], nullptr);
    case Stored::Word:
      return BlockWord(BlockBytes(b, kDeviceBlockSize), field.byte);
    case Stored::Byte:
      break;
  }
  // Byte fields return the raw byte, 0..255.
  return b[field.byte];
}

int CServicePage::LoadedNumber(const NumberField& field, const tagTYVData& record) {
  const int value = DeviceNumber(field, record);
  // For example, a charge bias stored as 0 lies outside 1100..1300 and shows as 1200.
  return value < field.loadLow || value > field.loadHigh ? field.replacement : value;
}

void CServicePage::ShowNumbers(const tagTYVData& record) {
  for (const NumberField& field : NumberFields()) ShowNumber(field.edit, LoadedNumber(field, record));
}

bool CServicePage::NumberDiffers(const NumberField& field, const tagTYVData& record) const {
  // This compares the raw typed number, not the held one.
  return Number(field.edit) != DeviceNumber(field, record);
}

void CServicePage::SetNumbers(CPJLSetOptions& options, GroupSetter setter, tagTYVData& record) {
  for (const NumberField& field : NumberFields()) {
    const int value = HoldNumber(field);
    (options.*setter)(field.item, value);
    if (!field.writtenBack) continue;
    BYTE* b = BlockSlot(record, field.block);
    // A negative signed byte such as -6 is stored as 0xFA. A Word field is written low byte first,
    // so 1250 (0x04E2) stores 0xE2 and then 0x04.
    b[field.byte] = static_cast<BYTE>(value);
    if (field.stored == Stored::Word) b[field.byte + 1] = static_cast<BYTE>(value >> 8);
  }
}

void CServicePage::FillLines(int listBox, const std::vector<CString>& lines) {
  // The list is emptied first, so a refill replaces the lines instead of appending to them.
  SendDlgItemMessage(listBox, LB_RESETCONTENT);
  for (const CString& line : lines)
    SendDlgItemMessage(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.GetString()));
}

void CServicePage::OnSpin(UINT spinId, NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto fields = NumberFields();
  const auto field = std::find_if(fields.begin(), fields.end(),
                                  [&](const NumberField& f) { return f.spin == static_cast<int>(spinId); });
  if (field == fields.end()) return;
  // Works on the edit text, not the control's position: with an iDelta of -1, a charge bias of
  // 1200 moves to 1225, and the result is clamped to low..high.
  const long long moved = static_cast<long long>(Number(field->edit)) -
                          static_cast<long long>(reinterpret_cast<NMUPDOWN*>(header)->iDelta) * field->step;
  ShowNumber(field->edit, std::clamp<long long>(moved, field->low, field->high));
}

void CServicePage::OnFieldKillFocus(UINT editId) {
  const auto fields = NumberFields();
  const auto field = std::find_if(fields.begin(), fields.end(), [&](const NumberField& f) {
    // Only fields marked holdOnLeave react to focus loss.
    return f.holdOnLeave && f.edit == static_cast<int>(editId);
  });
  if (field == fields.end()) return;
  const int value = Number(field->edit);
  // When the typed value was out of range, the corrected text is shown and the focus goes back, so
  // a scan magnification of 12 becomes 8 and stays focused.
  if (HoldNumber(*field) != value) GetDlgItem(field->edit)->SetFocus();
}

std::int32_t SignedCount(const BYTE* block, int at) {
  // The unsigned 32-bit value is reinterpreted as signed, so 0xFFFFFFFF reads as -1.
  return static_cast<std::int32_t>(BlockDword(BlockBytes(block, kDeviceBlockSize), at));
}

CString CounterLine(const wchar_t* label, int blanks, long long value) {
  CString line;
  // For example, "Power On Count:" with 12 blanks and 345 yields the label, twelve spaces, then
  // "345".
  line.Format(L"%s%s%lld", label, CString(L' ', blanks).GetString(), value);
  return line;
}
