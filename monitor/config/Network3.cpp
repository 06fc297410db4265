/*
 * Maps the two e-mail alerts between the device record and the page. Each alert's name, address
 * and condition bits live in the blocks listed in kAlertPlaces. The check boxes follow
 * kConditionRows, one bit per condition in byte 5 of the alert's block. Fill loads the members and
 * the controls, and HasChanged compares the controls with a fresh snapshot. CheckInput vets only
 * the addresses, and SetOptions sends every value as an option while writing it back into the
 * record.
 */
#include "Network3.h"

#include <PageText.h>
#include "resource.h"

#include <algorithm>

namespace {

// The name occupies bytes 6 to 37 of the alert's block.
constexpr int kNameChars = 32;
constexpr int kAddressChars = 64;
constexpr int kAddressFirstPart = 20;
// The two parts add up to kAddressChars: 20 bytes in the alert's block and 44 in its second block.
constexpr int kAddressSecondPart = 44;
constexpr int kPrintableMode = 4;

// Where one alert lives in the device's blocks.
struct AlertPlace {
  int block;        // conditions, name and the address's first part
  int addressFrom;  // the first part's first byte
  int secondBlock;  // the address's second part, from byte 6
  int nameEdit, addressEdit;
  std::int32_t nameItem, addressItem;
};
constexpr int kConditionByte = 5;
constexpr int kNameFrom = 6;
constexpr int kSecondPartFrom = 6;

// Alert 1's address starts at byte 42, so it spans bytes 42 to 61. Alert 2's starts at byte 38, so
// it spans 38 to 57, right after the name ends at 37.
constexpr AlertPlace kAlertPlaces[CNetwork3::kAlerts] = {
    {11, 42, 13, IDC_NET3_ALERT1_NAME, IDC_NET3_ALERT1_ADDRESS, 0x10056, 0x10057},
    {12, 38, 14, IDC_NET3_ALERT2_NAME, IDC_NET3_ALERT2_ADDRESS, 0x10058, 0x10059},
};

// The conditions in the order of the option table: near empty, empty, no
// paper, jam, cover open, service required.
struct Condition {
  BYTE bit;
  int box[CNetwork3::kAlerts];
  std::int32_t item[CNetwork3::kAlerts];
};
// Each row pairs one bit of the condition byte with a box and an option item for each alert. Row
// order is the order in which SetOptions sends the items.
constexpr Condition kConditionRows[CNetwork3::kConditions] = {
    {0x04, {IDC_NET3_ALERT1_NEAR_EMPTY, IDC_NET3_ALERT2_NEAR_EMPTY}, {0x1005A, 0x10060}},
    {0x08, {IDC_NET3_ALERT1_EMPTY, IDC_NET3_ALERT2_EMPTY}, {0x1005B, 0x10061}},
    {0x02, {IDC_NET3_ALERT1_NO_PAPER, IDC_NET3_ALERT2_NO_PAPER}, {0x1005C, 0x10062}},
    {0x20, {IDC_NET3_ALERT1_JAM, IDC_NET3_ALERT2_JAM}, {0x1005D, 0x10063}},
    {0x10, {IDC_NET3_ALERT1_COVER_OPEN, IDC_NET3_ALERT2_COVER_OPEN}, {0x1005E, 0x10064}},
    {0x80, {IDC_NET3_ALERT1_SERVICE, IDC_NET3_ALERT2_SERVICE}, {0x1005F, 0x10065}},
};

// Every block is handed on with a length of 64.
BlockBytes Block(const tagTYVData& record, int number) { return BlockBytes(BlockSlot(record, number), 64); }

CString DeviceName(const tagTYVData& record, const AlertPlace& alert) {
  return BlockText(Block(record, alert.block), kNameFrom, kNameFrom + kNameChars - 1);
}

CString DeviceAddress(const tagTYVData& record, const AlertPlace& alert) {
  return JoinedBlockText(Block(record, alert.block), alert.addressFrom, alert.addressFrom + kAddressFirstPart - 1,
                         Block(record, alert.secondBlock), kSecondPartFrom, kSecondPartFrom + kAddressSecondPart - 1);
}

}  // namespace

CNetwork3::CNetwork3() : CConfigPage(IDD_NETWORK3, {9, 16, WM_DATA_NETWORK3, Network3Group, &Network3Window}) {}

void CNetwork3::DoDataExchange(CDataExchange* dx) {
  CConfigPage::DoDataExchange(dx);
  for (int a = 0; a < kAlerts; ++a) {
    const AlertPlace& alert = kAlertPlaces[a];
    // m_edits holds each alert's name and address side by side, at 2*a and 2*a+1.
    DDX_Control(dx, alert.nameEdit, m_edits[2 * a]);
    DDX_Control(dx, alert.addressEdit, m_edits[2 * a + 1]);
    DDX_Text(dx, alert.nameEdit, m_names[a]);
    // The DDV limits match the byte room the device gives: 32 for the name, 64 for the address.
    DDV_MaxChars(dx, m_names[a], kNameChars);
    DDX_Text(dx, alert.addressEdit, m_addresses[a]);
    DDV_MaxChars(dx, m_addresses[a], kAddressChars);
    for (int c = 0; c < kConditions; ++c) DDX_Check(dx, kConditionRows[c].box[a], m_conditions[a][c]);
  }
}

void CNetwork3::PrepareActivation() {
  CConfigPage::PrepareActivation();
  // The same mode is used for all four edits and is set again on every activation.
  for (CLimitEdit& edit : m_edits) edit.m_nMode = kPrintableMode;
}

void CNetwork3::Fill(const tagTYVData& record) {
  for (int a = 0; a < kAlerts; ++a) {
    const AlertPlace& alert = kAlertPlaces[a];
    m_names[a] = WithoutLeadingSpace(DeviceName(record, alert));
    SetDlgItemText(alert.nameEdit, m_names[a]);
  }
  for (int a = 0; a < kAlerts; ++a) {
    const AlertPlace& alert = kAlertPlaces[a];
    m_addresses[a] = WithoutLeadingSpace(DeviceAddress(record, alert));
    SetDlgItemText(alert.addressEdit, m_addresses[a]);
  }
  for (int a = 0; a < kAlerts; ++a) {
    const BYTE bits = BlockSlot(record, kAlertPlaces[a].block)[kConditionByte];
    for (int c = 0; c < kConditions; ++c) {
      // A box is checked exactly when its row's bit is set; for example, bits 0x24 check Jam and
      // No Paper.
      m_conditions[a][c] = (bits & kConditionRows[c].bit) != 0 ? BST_CHECKED : BST_UNCHECKED;
      CheckDlgButton(kConditionRows[c].box[a], m_conditions[a][c]);
    }
  }
}

bool CNetwork3::IsWatched(UINT code, int controlId) const {
  if (code == EN_CHANGE) {
    // Only the four alert edits and the twelve condition boxes count as changes.
    return std::any_of(std::begin(kAlertPlaces), std::end(kAlertPlaces),
                       [&](const AlertPlace& a) { return a.nameEdit == controlId || a.addressEdit == controlId; });
  }
  if (code == BN_CLICKED) {
    return std::any_of(std::begin(kConditionRows), std::end(kConditionRows),
                       [&](const Condition& c) { return c.box[0] == controlId || c.box[1] == controlId; });
  }
  return false;
}

bool CNetwork3::HasChanged() const {
  const tagTYVData record = TYVDataSnapshot();
  CString text;
  for (const AlertPlace& alert : kAlertPlaces) {
    GetDlgItemText(alert.addressEdit, text);
    if (text != DeviceAddress(record, alert)) return true;
  }
  for (const AlertPlace& alert : kAlertPlaces) {
    GetDlgItemText(alert.nameEdit, text);
    if (text != DeviceName(record, alert)) return true;
  }
  for (int a = 0; a < kAlerts; ++a) {
    const BYTE bits = BlockSlot(record, kAlertPlaces[a].block)[kConditionByte];
    for (const Condition& c : kConditionRows) {
      // A box differs when its checked state and its bit disagree.
      if ((IsDlgButtonChecked(c.box[a]) == BST_CHECKED) != ((bits & c.bit) != 0)) return true;
    }
  }
  return false;
}

bool CNetwork3::CheckInput() {
  CString address;
  for (const AlertPlace& alert : kAlertPlaces) {
    GetDlgItemText(alert.addressEdit, address);
    // The first malformed address is refused with that edit named; the names are not checked.
    if (IsMailAddressMalformed(address)) return Refuse(IDS_INVALID_FORMAT, alert.addressEdit);
  }
  return true;
}

void CNetwork3::SetOptions(CPJLSetOptions& options, tagTYVData& record) {
  CString text;
  for (const AlertPlace& alert : kAlertPlaces) {
    BYTE* block = BlockSlot(record, alert.block);
    GetDlgItemText(alert.nameEdit, text);
    const std::string name = AnsiText(text);
    SetTextOption(options, &CPJLSetOptions::SetNetwork3Option, alert.nameItem, name);
    PutBlockText(block, kNameFrom, kNameChars, name);
    GetDlgItemText(alert.addressEdit, text);
    const std::string address = AnsiText(text);
    SetTextOption(options, &CPJLSetOptions::SetNetwork3Option, alert.addressItem, address);
    PutBlockText(block, alert.addressFrom, kAddressFirstPart, address);
    // An address longer than 20 bytes spills into the second block; for example, 30 characters put
    // 20 in the alert's block and 10 in the second. A shorter address writes an empty text there.
    PutBlockText(BlockSlot(record, alert.secondBlock), kSecondPartFrom, kAddressSecondPart,
                 address.size() > kAddressFirstPart ? std::string_view(address).substr(kAddressFirstPart) : "");
  }
  for (int a = 0; a < kAlerts; ++a) {
    // The byte is changed in place, so bits outside kConditionRows are kept.
    BYTE& bits = BlockSlot(record, kAlertPlaces[a].block)[kConditionByte];
    for (const Condition& c : kConditionRows) {
      const bool on = IsDlgButtonChecked(c.box[a]) == BST_CHECKED;
      options.SetNetwork3Option(c.item[a], on ? 1 : 0);
      // For example, bits 0x06 with Jam turned on become 0x26, and then turning No Paper off gives
      // 0x24.
      bits = static_cast<BYTE>(on ? bits | c.bit : bits & ~c.bit);
    }
  }
}
