/*
 * Implements the Maintenance page of eight paper-registration offsets, a horizontal and a vertical
 * one for each of tray 1, tray 2, bypass and duplex. Each offset is a signed byte of record block
 * 2. Fill shows the offsets, the spin buttons and the loss of focus keep the typed values within
 * plus or minus kLimit, HasChanged compares the typed numbers with the record, and SetOptions
 * clamps, sends and stores them. PrepareActivation enables the tray 2 controls from the status
 * block on each activation, and each test button sends a single TESTPAGE command.
 */
#include "Maintenance.h"

#include <resource.h>

#include <win/commctrl.h>

#include <algorithm>
#include <cwchar>

namespace {

struct Field {
  int edit;
  int spin;
  int byte;  // of block 2, a signed offset
  std::int32_t itemId;
};

// The index into kFields is also the index into m_edits and m_values; it does not follow the order
// of the bytes.
constexpr Field kFields[CMaintenance::kFieldCount] = {
    {IDC_MAINT_TRAY1_HORIZ, IDC_MAINT_TRAY1_HORIZ_SPIN, 32, 0x10017},
    {IDC_MAINT_TRAY1_VERT, IDC_MAINT_TRAY1_VERT_SPIN, 33, 0x10018},
    {IDC_MAINT_TRAY2_HORIZ, IDC_MAINT_TRAY2_HORIZ_SPIN, 28, 0x10013},
    {IDC_MAINT_TRAY2_VERT, IDC_MAINT_TRAY2_VERT_SPIN, 29, 0x10014},
    {IDC_MAINT_BYPASS_HORIZ, IDC_MAINT_BYPASS_HORIZ_SPIN, 34, 0x10019},
    {IDC_MAINT_BYPASS_VERT, IDC_MAINT_BYPASS_VERT_SPIN, 35, 0x1001A},
    {IDC_MAINT_DUPLEX_HORIZ, IDC_MAINT_DUPLEX_HORIZ_SPIN, 30, 0x10015},
    {IDC_MAINT_DUPLEX_VERT, IDC_MAINT_DUPLEX_VERT_SPIN, 31, 0x10016},
};

constexpr int kRegistrationBlock = 2;
constexpr int kTrayOptionsByte = 57;  // of the status block
// Bit of the status block's byte 57 that enables the tray 2 controls.
constexpr BYTE kTray2Installed = 0x10;

constexpr int kTray2Controls[] = {IDC_MAINT_TRAY2_GROUP,      IDC_MAINT_TRAY2_TEST,        IDC_MAINT_TRAY2_HORIZ,
                                  IDC_MAINT_TRAY2_VERT,       IDC_MAINT_TRAY2_HORIZ_LABEL, IDC_MAINT_TRAY2_VERT_LABEL,
                                  IDC_MAINT_TRAY2_HORIZ_SPIN, IDC_MAINT_TRAY2_VERT_SPIN};
constexpr int kDuplexControls[] = {
    IDC_MAINT_DUPLEX_GROUP,       IDC_MAINT_DUPLEX_TEST,       IDC_MAINT_DUPLEX_HORIZ,      IDC_MAINT_DUPLEX_VERT,
    IDC_MAINT_DUPLEX_HORIZ_LABEL, IDC_MAINT_DUPLEX_VERT_LABEL, IDC_MAINT_DUPLEX_HORIZ_SPIN, IDC_MAINT_DUPLEX_VERT_SPIN};

// For example, 20 becomes 15 and -17 becomes -15.
int Clamp(int value) { return std::clamp(value, -CMaintenance::kLimit, CMaintenance::kLimit); }

// The device's offset; one outside the range shows as 0.
int DeviceOffset(const tagTYVData& record, int field) {
  const int value = SignExtendByte(BlockSlot(record, kRegistrationBlock)[kFields[field].byte], nullptr);
  return value > CMaintenance::kLimit || value < -CMaintenance::kLimit ? 0 : value;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMaintenance, CConfigPage)
ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_MAINT_TRAY1_HORIZ_SPIN, IDC_MAINT_DUPLEX_HORIZ_SPIN, OnSpin)
ON_CONTROL_RANGE(EN_KILLFOCUS, IDC_MAINT_TRAY1_HORIZ, IDC_MAINT_DUPLEX_HORIZ, OnFieldKillFocus)
ON_BN_CLICKED(IDC_MAINT_TRAY1_TEST, OnPrintTestSheetTray1)
ON_BN_CLICKED(IDC_MAINT_TRAY2_TEST, OnPrintTestSheetTray2)
ON_BN_CLICKED(IDC_MAINT_BYPASS_TEST, OnPrintTestSheetBypass)
ON_BN_CLICKED(IDC_MAINT_DUPLEX_TEST, OnPrintTestSheetDuplex)
END_MESSAGE_MAP()

CMaintenance::CMaintenance()
    : CConfigPage(IDD_MAINTENANCE, {2, 12, WM_DATA_MAINTENANCE, MaintenanceGroup, &MaintenanceWindow}) {}

void CMaintenance::DoDataExchange(CDataExchange* dx) {
  CConfigPage::DoDataExchange(dx);
  for (int i = 0; i < kFieldCount; ++i) {
    DDX_Control(dx, kFields[i].edit, m_edits[i]);
    DDX_Text(dx, kFields[i].edit, m_values[i]);
  }
}

void CMaintenance::PrepareActivation() {
  CConfigPage::PrepareActivation();
  // The status block is read again on each activation, so the tray 2 controls follow the device's
  // current state.
  BYTE status[kDeviceBlockSize] = {};
  CopyBlockSlot(kStatusBlock, status);
  const BOOL tray2 = (status[kTrayOptionsByte] & kTray2Installed) != 0;
  for (int id : kTray2Controls) GetDlgItem(id)->EnableWindow(tray2);
  // The duplex controls are always enabled.
  for (int id : kDuplexControls) GetDlgItem(id)->EnableWindow(TRUE);
}

void CMaintenance::Fill(const tagTYVData& record) {
  for (int i = 0; i < kFieldCount; ++i) {
    m_values[i] = DeviceOffset(record, i);
    ShowValue(i, m_values[i]);
  }
}

bool CMaintenance::IsWatched(UINT code, int controlId) const {
  // Spin clicks arrive here as well, because ShowValue's SetDlgItemText raises EN_CHANGE.
  return code == EN_CHANGE &&
         std::any_of(std::begin(kFields), std::end(kFields), [&](const Field& f) { return f.edit == controlId; });
}

bool CMaintenance::HasChanged() const {
  const tagTYVData record = TYVDataSnapshot();
  for (int i = 0; i < kFieldCount; ++i) {
    // Unlike Fill, a stored value out of range is not mapped to 0 here, so a field that shows 0
    // for a stored 20 counts as changed.
    if (FieldValue(i) != SignExtendByte(BlockSlot(record, kRegistrationBlock)[kFields[i].byte], nullptr)) return true;
  }
  return false;
}

void CMaintenance::SetOptions(CPJLSetOptions& options, tagTYVData& record) {
  // A value confirmed with Enter never lost the focus: it is held to the
  // range here as well.
  for (int i = 0; i < kFieldCount; ++i) {
    const int value = Clamp(FieldValue(i));
    options.SetMaintenanceOption(kFields[i].itemId, value);
    // The low byte holds the value in two's complement: -3 is stored as 0xFD.
    BlockSlot(record, kRegistrationBlock)[kFields[i].byte] = static_cast<BYTE>(value & 0xFF);
  }
}

int CMaintenance::FieldValue(int field) const {
  CString text;
  GetDlgItemText(kFields[field].edit, text);
  // wcstol stops at the first character that is not part of the number: "12a" reads 12.
  return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10));
}

void CMaintenance::ShowValue(int field, int value) {
  CString text;
  text.Format(L"%d", value);
  SetDlgItemText(kFields[field].edit, text);
}

void CMaintenance::OnSpin(UINT spinId, NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* field = std::find_if(std::begin(kFields), std::end(kFields),
                                   [&](const Field& f) { return f.spin == static_cast<int>(spinId); });
  if (field == std::end(kFields)) return;
  const int index = static_cast<int>(field - std::begin(kFields));
  const auto* updown = reinterpret_cast<NMUPDOWN*>(header);
  // The delta is subtracted and the result clamped: 14 with iDelta 1 becomes 13, and 15 with
  // iDelta -1 stays 15.
  ShowValue(index, Clamp(FieldValue(index) - updown->iDelta));
}

void CMaintenance::OnFieldKillFocus(UINT editId) {
  const auto* field = std::find_if(std::begin(kFields), std::end(kFields),
                                   [&](const Field& f) { return f.edit == static_cast<int>(editId); });
  if (field == std::end(kFields)) return;
  const int index = static_cast<int>(field - std::begin(kFields));
  const int value = FieldValue(index);
  const int clamped = Clamp(value);
  ShowValue(index, clamped);
  // A value out of range is replaced by the nearest limit and the focus is kept in the field:
  // typing 40 shows 15.
  if (clamped != value) GetDlgItem(field->edit)->SetFocus();
}

// Each test button sends one TESTPAGE command that names its paper path.
void CMaintenance::OnPrintTestSheetTray1() { SendOneShotCommand("TESTPAGE", "CRREGTRAY1"); }
void CMaintenance::OnPrintTestSheetTray2() { SendOneShotCommand("TESTPAGE", "CRREGTRAY2"); }
void CMaintenance::OnPrintTestSheetBypass() { SendOneShotCommand("TESTPAGE", "CRREGBYPASSTRAY"); }
void CMaintenance::OnPrintTestSheetDuplex() { SendOneShotCommand("TESTPAGE", "CRREGDUPLEX"); }
