/*
 * Builds the Network 2 page from a device record and writes it back. Fill reads the SMTP settings,
 * the SNMP community and manager, and IPsec from numbered blocks through the TextPlace tables.
 * HasChanged compares the controls with a fresh snapshot of the record. CheckInput refuses a
 * malformed mail address or server name and clamps the port. SetOptions then sends each value as a
 * numbered option and writes the same value into the record. The IPsec controls are shown,
 * compared and sent only while the access block's protection byte is 1.
 */
#include "Network2.h"

#include <PageText.h>
#include "resource.h"

#include <ResourceText.h>

#include <win/commctrl.h>
#include <win/text.h>

#include <algorithm>

namespace {

// Input modes that PrepareActivation gives the edits' m_nMode through kFields.
constexpr int kPrintableMode = 4, kDigitsMode = 2, kHostMode = 9;
// Upper bound of the port; CheckInput, SetOptions and the spin handler all hold the port to
// 1..65535.
constexpr int kMaxPort = 65535;

// A text the device keeps in one or two fields: `first` bytes of a block
// from a byte, then the rest in a second block. `always` joins the second
// part even when the first field is not full.
struct TextPlace {
  int block, from, width;
  int secondBlock, secondFrom, secondWidth;
  bool always;
};
// Server, mail and manager each total 64 bytes (50+14, 22+42, 26+38), the same as the limit their
// edits get in kFields.
constexpr TextPlace kServer{68, 6, 50, 69, 6, 14, false};
constexpr TextPlace kMail{6, 42, 22, 42, 6, 42, true};
constexpr TextPlace kManager{8, 38, 26, 41, 26, 38, false};
// A secondWidth of 0 marks a one-field text: DeviceText and PutDeviceText stop after the first
// field.
constexpr TextPlace kUser{9, 20, 32, 0, 0, 0, false};
constexpr TextPlace kPassword{10, 26, 32, 0, 0, 0, false};
constexpr TextPlace kCommunity{9, 5, 15, 0, 0, 0, false};

constexpr int kSmtpBlock = 6, kAuthByte = 39, kPortByte = 40;
constexpr int kIPsecBlock = 82, kIPsecByte = 8;
constexpr int kAccessBlock = 1, kProtectionByte = 57;

constexpr std::int32_t kAuthItem = 0x1004D, kServerItem = 0x1004E, kPortItem = 0x1004F, kUserItem = 0x10050,
                       kPasswordItem = 0x10051, kMailItem = 0x10052, kCommunityItem = 0x10053, kManagerItem = 0x10054,
                       kIPsecItem = 0x10055;

// Every block is handed on with a length of 64.
BlockBytes Block(const tagTYVData& record, int number) { return BlockBytes(BlockSlot(record, number), 64); }

CString DeviceText(const tagTYVData& record, const TextPlace& p) {
  // The end passed is inclusive of from + width - 1, so for kServer the first part spans bytes 6
  // to 55 of block 68.
  const CString first = BlockText(Block(record, p.block), p.from, p.from + p.width - 1);
  if (p.secondWidth == 0) return first;
  const CString second = BlockText(Block(record, p.secondBlock), p.secondFrom, p.secondFrom + p.secondWidth - 1);
  if (p.always) return first + second;
  return JoinedBlockText(Block(record, p.block), p.from, p.from + p.width - 1, Block(record, p.secondBlock),
                         p.secondFrom, p.secondFrom + p.secondWidth - 1);
}

void PutDeviceText(tagTYVData& record, const TextPlace& p, std::string_view text) {
  PutBlockText(BlockSlot(record, p.block), p.from, p.width, text);
  if (p.secondWidth == 0) return;
  // The second field gets whatever lies past the first width. For example, a 60-character server
  // name puts 50 characters in block 68 and the last 10 in block 69. A name of 50 or fewer
  // characters writes an empty text to the second field.
  const std::string_view rest = text.size() > static_cast<std::size_t>(p.width) ? text.substr(p.width) : "";
  PutBlockText(BlockSlot(record, p.secondBlock), p.secondFrom, p.secondWidth, rest);
}

bool IsServerLabelCharacter(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'-' || c == L'_' ||
         c == L':';
}

}  // namespace

// The loop runs one past the end so that the last label is closed too. For example, "a.b" passes
// and "" passes, but "a..b", ".a" and "a." each fail on an empty label.
bool IsServerNameValid(const CString& name) {
  int labelStart = 0;
  for (int i = 0; i <= name.GetLength(); ++i) {
    if (i < name.GetLength() && name[i] != L'.') {
      if (!IsServerLabelCharacter(name[i])) return false;
      continue;
    }
    // A label ends: it may be empty only when the whole name is.
    if (i == labelStart && !name.IsEmpty()) return false;
    labelStart = i + 1;
  }
  return true;
}

BEGIN_MESSAGE_MAP(CNetwork2, CConfigPage)
ON_NOTIFY(UDN_DELTAPOS, IDC_NET2_PORT_SPIN, OnDeltaPosPort)
END_MESSAGE_MAP()

CNetwork2::CNetwork2() : CConfigPage(IDD_NETWORK2, {5, 15, WM_DATA_NETWORK2, Network2Group, &Network2Window}) {}

namespace {

// The filtered edits, in the order of the page's members: mode and limit.
struct FilteredField {
  int edit, mode, limit;
};
// Indexed in step with m_edits by DoDataExchange, OnInitDialog and PrepareActivation, so the order
// here must match the member's order.
constexpr FilteredField kFields[7] = {{IDC_NET2_PASSWORD, kPrintableMode, 32}, {IDC_NET2_USER, kPrintableMode, 32},
                                      {IDC_NET2_SERVER, kHostMode, 64},        {IDC_NET2_PORT, kDigitsMode, 5},
                                      {IDC_NET2_MANAGER, kHostMode, 64},       {IDC_NET2_MAIL, kPrintableMode, 64},
                                      {IDC_NET2_COMMUNITY, kPrintableMode, 15}};

}  // namespace

void CNetwork2::DoDataExchange(CDataExchange* dx) {
  CConfigPage::DoDataExchange(dx);
  for (std::size_t i = 0; i < m_edits.size(); ++i) DDX_Control(dx, kFields[i].edit, m_edits[i]);
  // An empty port is no number: the framework's exchange refuses it.
  DDX_Text(dx, IDC_NET2_PORT, m_port);
}

BOOL CNetwork2::OnInitDialog() {
  CConfigPage::OnInitDialog();
  for (std::size_t i = 0; i < m_edits.size(); ++i) m_edits[i].LimitText(kFields[i].limit);
  return TRUE;
}

void CNetwork2::PrepareActivation() {
  CConfigPage::PrepareActivation();
  // The modes are set again on every activation, not only at init.
  for (std::size_t i = 0; i < m_edits.size(); ++i) m_edits[i].m_nMode = kFields[i].mode;
  const int show = IPsecOffered() ? SW_SHOW : SW_HIDE;
  GetDlgItem(IDC_NET2_IPSEC_GROUP)->ShowWindow(show);
  GetDlgItem(IDC_NET2_IPSEC)->ShowWindow(show);
}

bool CNetwork2::IPsecOffered() const {
  // The access block is copied into a zeroed local buffer, not read from the record that Fill
  // gets.
  BYTE block[kDeviceBlockSize] = {};
  CopyBlockSlot(kAccessBlock, block);
  return block[kProtectionByte] == 1;
}

void CNetwork2::Fill(const tagTYVData& record) {
  const BYTE* smtp = BlockSlot(record, kSmtpBlock);
  // SetOptions writes this word back low byte first, at bytes 40 and 41.
  m_port = BlockWord(Block(record, kSmtpBlock), kPortByte);
  SetDlgItemText(IDC_NET2_COMMUNITY, WithoutLeadingSpace(DeviceText(record, kCommunity)));
  CString port;
  port.Format(L"%d", m_port);
  SetDlgItemText(IDC_NET2_PORT, port);
  SetDlgItemText(IDC_NET2_USER, DeviceText(record, kUser));
  SetDlgItemText(IDC_NET2_PASSWORD, DeviceText(record, kPassword));
  SetDlgItemText(IDC_NET2_MAIL, DeviceText(record, kMail));
  SetDlgItemText(IDC_NET2_SERVER, DeviceText(record, kServer));
  SetDlgItemText(IDC_NET2_MANAGER, DeviceText(record, kManager));
  FillList(IDC_NET2_SMTP_AUTH, {IDS_SMTP_ANONYMOUS, IDS_SMTP_AUTHENTICATION, IDS_POP_BEFORE_SMTP}, smtp[kAuthByte]);
  const bool ipsec = IPsecOffered();
  GetDlgItem(IDC_NET2_IPSEC_GROUP)->ShowWindow(ipsec ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_NET2_IPSEC)->ShowWindow(ipsec ? SW_SHOW : SW_HIDE);
  // Without IPsec the list stays unfilled, matching HasChanged and SetOptions, which skip it.
  if (!ipsec) return;
  FillList(IDC_NET2_IPSEC, {IDS_DISABLE, IDS_ENABLE}, BlockSlot(record, kIPsecBlock)[kIPsecByte]);
}

bool CNetwork2::IsWatched(UINT code, int controlId) const {
  if (code == CBN_SELCHANGE) return controlId == IDC_NET2_SMTP_AUTH || controlId == IDC_NET2_IPSEC;
  return code == EN_CHANGE && std::any_of(std::begin(kFields), std::end(kFields),
                                          [&](const FilteredField& f) { return f.edit == controlId; });
}

bool CNetwork2::HasChanged() const {
  const tagTYVData record = TYVDataSnapshot();
  const BYTE* smtp = BlockSlot(record, kSmtpBlock);
  if (FieldText(IDC_NET2_COMMUNITY) != DeviceText(record, kCommunity)) return true;
  if (ListDiffers(IDC_NET2_SMTP_AUTH, smtp[kAuthByte])) return true;
  if (FieldText(IDC_NET2_SERVER) != DeviceText(record, kServer)) return true;
  // An empty or non-numeric field reads as 0 and so differs from any stored port other than 0.
  if (static_cast<unsigned>(_wtoi(FieldText(IDC_NET2_PORT).GetString())) !=
      BlockWord(Block(record, kSmtpBlock), kPortByte))
    return true;
  if (FieldText(IDC_NET2_USER) != DeviceText(record, kUser)) return true;
  if (FieldText(IDC_NET2_PASSWORD) != DeviceText(record, kPassword)) return true;
  if (FieldText(IDC_NET2_MAIL) != DeviceText(record, kMail)) return true;
  if (FieldText(IDC_NET2_MANAGER) != DeviceText(record, kManager)) return true;
  // Hidden IPsec controls show nothing that could differ.
  return IPsecOffered() && ListDiffers(IDC_NET2_IPSEC, BlockSlot(record, kIPsecBlock)[kIPsecByte]);
}

bool CNetwork2::CheckInput() {
  if (IsMailAddressMalformed(FieldText(IDC_NET2_MAIL))) return Refuse(IDS_INVALID_FORMAT, IDC_NET2_MAIL);
  if (!IsServerNameValid(FieldText(IDC_NET2_SERVER))) return Refuse(IDS_INVALID_FORMAT, IDC_NET2_SERVER);
  CString port;
  // The field is rewritten before UpdateData, so DDX_Text into the UINT always sees a number. For
  // example, "70000" becomes 65535, and "" or "0" becomes 1.
  port.Format(L"%d", std::clamp(_wtoi(FieldText(IDC_NET2_PORT).GetString()), 1, kMaxPort));
  SetDlgItemText(IDC_NET2_PORT, port);
  return UpdateData(TRUE) != FALSE;
}

void CNetwork2::SetOptions(CPJLSetOptions& options, tagTYVData& record) {
  const GroupSetter setter = &CPJLSetOptions::SetNetwork2Option;
  // Each text goes out as an option and is also written into the record, split over its one or two
  // fields.
  auto setText = [&](int edit, std::int32_t item, const TextPlace& place) {
    const std::string text = AnsiText(FieldText(edit));
    SetTextOption(options, setter, item, text);
    PutDeviceText(record, place, text);
  };
  BYTE* smtp = BlockSlot(record, kSmtpBlock);
  setText(IDC_NET2_COMMUNITY, kCommunityItem, kCommunity);
  setText(IDC_NET2_MANAGER, kManagerItem, kManager);
  // With no selection, neither the option nor the record byte is touched.
  if (const int auth = Selection(IDC_NET2_SMTP_AUTH); auth >= 0) {
    options.SetNetwork2Option(kAuthItem, auth);
    smtp[kAuthByte] = static_cast<BYTE>(auth);
  }
  setText(IDC_NET2_SERVER, kServerItem, kServer);
  const int port = std::clamp(_wtoi(FieldText(IDC_NET2_PORT).GetString()), 1, kMaxPort);
  options.SetNetwork2Option(kPortItem, port);
  // The port is stored low byte first; for example, 587 (0x024B) gives 0x4B at byte 40 and 0x02 at
  // byte 41.
  smtp[kPortByte] = static_cast<BYTE>(port), smtp[kPortByte + 1] = static_cast<BYTE>(port >> 8);
  setText(IDC_NET2_USER, kUserItem, kUser);
  setText(IDC_NET2_PASSWORD, kPasswordItem, kPassword);
  setText(IDC_NET2_MAIL, kMailItem, kMail);
  // Hidden IPsec controls hold no device value: nothing of them goes out.
  if (const int ipsec = Selection(IDC_NET2_IPSEC); IPsecOffered() && ipsec >= 0) {
    options.SetNetwork2Option(kIPsecItem, ipsec);
    BlockSlot(record, kIPsecBlock)[kIPsecByte] = static_cast<BYTE>(ipsec);
  }
}

void CNetwork2::OnDeltaPosPort(NMHDR* header, LRESULT* result) {
  const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
  CString port;
  // The new value is the typed value minus iDelta, held to 1..65535.
  port.Format(L"%d", std::clamp(_wtoi(FieldText(IDC_NET2_PORT).GetString()) - delta, 1, kMaxPort));
  SetDlgItemText(IDC_NET2_PORT, port);
  *result = 0;
}
