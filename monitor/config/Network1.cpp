/*
 * Implements the first Network page. It holds a read-only list of the device name, comment, MAC
 * address, active interface and Wi-Fi Direct address. It also holds lists and fields for DHCP, the
 * IPv4 addresses, the DNS server and domain, the USB and network timeouts, the Ethernet speed, the
 * fixed USB port, wireless, and the Wi-Fi Direct SSID, password and band. Fill reads all of these
 * from fixed byte offsets of several record blocks, and HasChanged and SetOptions compare with and
 * write back to the same offsets. The DHCP and DNS method lists switch between the addresses
 * obtained automatically and the static ones, and the Wi-Fi controls are enabled once, at dialog
 * creation.
 */
#include "Network1.h"

#include <PageText.h>
#include "resource.h"

#include <ResourceText.h>

#include <win/commctrl.h>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

constexpr int kPrintableMode = 4, kDomainMode = 10;
// Timeouts in seconds, in the order of the IDS_TIMEOUT list entries.
constexpr int kTimeouts[3] = {15, 60, 300};
constexpr std::int32_t kDhcpItem = 0x10036, kDnsSetItem = 0x1003C, kUsbTimeoutItem = 0x1003F,
                       kNetworkTimeoutItem = 0x10040, kSpeedItem = 0x10045, kUsbPortItem = 0x10041,
                       kWirelessItem = 0x10047, kSsidItem = 0x10030, kPasswordItem = 0x10031, kWifiTypeItem = 0x10032,
                       kIpItem = 0x10039, kMaskItem = 0x1003A, kGatewayItem = 0x1003B, kDnsItem = 0x1003D,
                       kDomainItem = 0x1003E;

// An address field, the static address it is compared with and written
// back to (block 6), and the address shown while DHCP or automatic DNS is on.
struct AddressField {
  int control, label;
  int staticByte;  // of block 6
  int autoBlock, autoByte;
  std::int32_t item;
  bool isDeviceAddress;  // 0.0.0.0 and 127.0.0.1 are not allowed either
};
// For example, the IP is stored at bytes 10 to 13 of block 6 and, while DHCP is on, shown from
// bytes 48 to 51 of block 4.
constexpr AddressField kAddresses[3] = {{IDC_NET1_IP, IDC_NET1_IP_LABEL, 10, 4, 48, kIpItem, true},
                                        {IDC_NET1_MASK, IDC_NET1_MASK_LABEL, 14, 4, 52, kMaskItem, false},
                                        {IDC_NET1_GATEWAY, IDC_NET1_GATEWAY_LABEL, 18, 5, 10, kGatewayItem, false}};
// ShowDns reads both DNS addresses from block 6 directly: bytes 6 to 9 when automatic, bytes 22 to
// 25 when manual.
constexpr AddressField kDnsServer{IDC_NET1_DNS, IDC_NET1_DNS_LABEL, 22, 6, 6, kDnsItem, false};
constexpr int kWifiControls[] = {IDC_NET1_WIRELESS_LABEL,  IDC_NET1_SSID_LABEL, IDC_NET1_PASSWORD_LABEL,
                                 IDC_NET1_WIFI_TYPE_LABEL, IDC_NET1_WIRELESS,   IDC_NET1_SSID,
                                 IDC_NET1_PASSWORD,        IDC_NET1_WIFI_TYPE};

BlockBytes Block(const tagTYVData& record, int number) { return BlockBytes(BlockSlot(record, number), 64); }
// A little-endian 16-bit value: bytes 0x2C, 0x01 give 300.
unsigned Word(const BYTE* b, int at) { return b[at] | (b[at + 1] << 8); }
// The first byte is the first octet, in the high bits: 192, 168, 0, 1 give 0xC0A80001, the form
// the IP address control uses.
DWORD AddressOf(const BYTE* b) { return (DWORD{b[0]} << 24) | (b[1] << 16) | (b[2] << 8) | b[3]; }
CString AddressText(DWORD a) {
  CString text;
  text.Format(L"%d.%d.%d.%d", (a >> 24) & 0xFF, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  return text;
}
// Any value other than 15 or 300 shows as 60 seconds: a stored 120 shows the 60 s entry.
int TimeoutIndex(unsigned seconds) { return seconds == 15 ? 0 : seconds == 300 ? 2 : 1; }

// The manual domain spans bytes 5 to 36 of block 7, the same 32 bytes that SetOptions writes back.
CString ManualDomain(const tagTYVData& record) { return BlockText(Block(record, 7), 5, 36); }
CString AutoDomain(const tagTYVData& record) { return BlockText(Block(record, 5), 14, 45); }
CString DirectSsid(const tagTYVData& record) { return BlockText(Block(record, 90), 13, 44); }
CString DirectPassword(const tagTYVData& record) { return BlockText(Block(record, 69), 20, 51); }

// Only ASCII characters from space to '~' pass; an empty text passes.
bool IsPrintable(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] < L' ' || text[i] > L'~') return false;
  return true;
}

}  // namespace

// Each label between dots must be non-empty and made of letters, digits, '-' or '_'. "a.b" passes;
// "a..b", ".a" and "a." fail; an empty name passes.
bool IsDomainNameValid(const CString& name) {
  int labelStart = 0;
  for (int i = 0; i <= name.GetLength(); ++i) {
    if (i < name.GetLength() && name[i] != L'.') {
      const wchar_t c = name[i];
      const bool allowed =
          (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'-' || c == L'_';
      if (!allowed) return false;
      continue;
    }
    // The end of the text and each dot close a label, and a label that closes where it started is
    // empty.
    if (i == labelStart && !name.IsEmpty()) return false;
    labelStart = i + 1;
  }
  return true;
}

BEGIN_MESSAGE_MAP(CNetwork1, CConfigPage)
ON_CBN_SELCHANGE(IDC_NET1_DHCP, OnSelChangeDhcp)
ON_CBN_SELCHANGE(IDC_NET1_DNS_METHOD, OnSelChangeDnsMethod)
END_MESSAGE_MAP()

CNetwork1::CNetwork1()
    : CConfigPage(IDD_NETWORK1, {4, 14, WM_DATA_NETWORK1, Network1Group, &Network1Window, MB_ICONEXCLAMATION}) {}

void CNetwork1::DoDataExchange(CDataExchange* dx) {
  CConfigPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_NET1_INFO, m_info);
  DDX_Control(dx, IDC_NET1_DOMAIN, m_edits[0]);
  DDX_Control(dx, IDC_NET1_SSID, m_edits[1]);
  DDX_Control(dx, IDC_NET1_PASSWORD, m_edits[2]);
}

BOOL CNetwork1::OnInitDialog() {
  CConfigPage::OnInitDialog();
  m_edits[0].m_nMode = kDomainMode;
  // The domain and the SSID are held to 32 characters as typed; the password's 8 to 32 characters
  // are checked on Apply.
  m_edits[0].LimitText(32);
  m_edits[1].m_nMode = kPrintableMode;
  m_edits[1].LimitText(32);
  m_edits[2].m_nMode = kPrintableMode;
  CListCtrl* info = &m_info;
  info->InsertColumn(0, LoadText(IDS_ITEM_COLUMN), LVCFMT_LEFT, 150);
  info->InsertColumn(1, LoadText(IDS_DATA_COLUMN), LVCFMT_LEFT, 170);
  const UINT rows[] = {IDS_DEVICE_NAME_LABEL, IDS_COMMENT_LABEL, IDS_MAC_ADDRESS_ROW, IDS_ACTIVE_INTERFACE,
                       IDS_WIFI_DIRECT_ADDRESS};
  // The rows' order gives the row indices 0 to 4 that Fill writes to.
  for (int i = 0; i < 5; ++i) info->InsertItem(i, LoadText(rows[i]));
  // The Wi-Fi controls follow the snapshot taken at this point and are not updated by later fills.
  const BOOL wireless = TYVDataSnapshot().WirelessCapable == 1;
  for (int id : kWifiControls) GetDlgItem(id)->EnableWindow(wireless);
  return TRUE;
}

void CNetwork1::Fill(const tagTYVData& record) {
  CListCtrl* info = &m_info;
  const BYTE* b4 = BlockSlot(record, 4);
  const BYTE* b5 = BlockSlot(record, 5);
  const BYTE* b7 = BlockSlot(record, 7);
  const BYTE* b45 = BlockSlot(record, 45);
  CString text;
  info->SetItemText(0, 1, BlockText(Block(record, 44), 6, 63));
  text = BlockText(Block(record, 45), 6, 63);
  // Only the comment is trimmed; the device name is shown as stored.
  text.Trim();
  info->SetItemText(1, 1, text);
  text.Format(L"%02X-%02X-%02X-%02X-%02X-%02X", b4[56], b4[57], b4[58], b4[59], b4[60], b4[61]);
  info->SetItemText(2, 1, text);
  // Byte 39 of block 45 gives the interface: 2 is Wi-Fi Direct, 1 is wireless and any other value
  // is Ethernet.
  info->SetItemText(3, 1, LoadText(b45[39] == 2 ? IDS_WIFI_DIRECT : b45[39] == 1 ? IDS_WIRELESS : IDS_ETHERNET));
  text = BlockText(Block(record, 45), 40, 55);
  // An empty stored address shows the fixed default instead.
  info->SetItemText(4, 1, text.IsEmpty() ? CString(L"192.168.19.1") : text);

  // A byte above 1 gives -1, which ShowAddresses and ShowDns treat as manual: the static values
  // are shown and enabled.
  m_dhcp = b4[63] <= 1 ? b4[63] : -1;
  m_dnsMethod = b7[56] <= 1 ? b7[56] : -1;
  ShowAddresses(record, m_dhcp);
  ShowDns(record, m_dnsMethod);

  // The timeouts are 16-bit words at byte 8 (USB) and byte 6 (network) of block 5.
  FillList(IDC_NET1_USB_TIMEOUT, {IDS_TIMEOUT_15, IDS_TIMEOUT_60, IDS_TIMEOUT_300}, TimeoutIndex(Word(b5, 8)));
  FillList(IDC_NET1_NETWORK_TIMEOUT, {IDS_TIMEOUT_15, IDS_TIMEOUT_60, IDS_TIMEOUT_300}, TimeoutIndex(Word(b5, 6)));
  FillList(IDC_NET1_FIXED_USB_PORT, {IDS_OFF, IDS_ON}, b7[57]);
  FillList(IDC_NET1_ETHERNET_SPEED,
           {IDS_SPEED_AUTO, IDS_SPEED_10_HALF, IDS_SPEED_10_FULL, IDS_SPEED_100_HALF, IDS_SPEED_100_FULL}, b5[5]);
  FillList(IDC_NET1_WIRELESS, {IDS_WIRELESS_INACTIVE, IDS_WIRELESS_ACTIVE}, b5[58]);
  FillList(IDC_NET1_WIFI_TYPE, {IDS_WIFI_24GHZ, IDS_WIFI_5GHZ}, BlockSlot(record, 90)[45]);
  FillList(IDC_NET1_DHCP, {IDS_OFF, IDS_ON}, b4[63]);
  FillList(IDC_NET1_DNS_METHOD, {IDS_MANUAL, IDS_AUTO}, b7[56]);
  SetDlgItemText(IDC_NET1_SSID, DirectSsid(record));
  SetDlgItemText(IDC_NET1_PASSWORD, DirectPassword(record));
}

void CNetwork1::ShowAddress(int control, const BYTE* bytes) {
  SendDlgItemMessage(control, IPM_SETADDRESS, 0, static_cast<LPARAM>(AddressOf(bytes)));
}

void CNetwork1::ShowAddresses(const tagTYVData& record, int dhcp) {
  for (const AddressField& f : kAddresses) {
    // With DHCP on, the obtained addresses are shown greyed; otherwise the static ones from block
    // 6 are shown and can be edited.
    ShowAddress(f.control,
                dhcp == 1 ? BlockSlot(record, f.autoBlock) + f.autoByte : BlockSlot(record, 6) + f.staticByte);
    GetDlgItem(f.control)->EnableWindow(dhcp != 1);
    GetDlgItem(f.label)->EnableWindow(dhcp != 1);
  }
}

void CNetwork1::ShowDns(const tagTYVData& record, int method) {
  const bool automatic = method == 1;
  ShowAddress(IDC_NET1_DNS,
              automatic ? BlockSlot(record, 6) + kDnsServer.autoByte : BlockSlot(record, 6) + kDnsServer.staticByte);
  SetDlgItemText(IDC_NET1_DOMAIN, automatic ? AutoDomain(record) : ManualDomain(record));
  for (int id : {IDC_NET1_DNS, IDC_NET1_DNS_LABEL, IDC_NET1_DOMAIN, IDC_NET1_DOMAIN_LABEL})
    GetDlgItem(id)->EnableWindow(!automatic);
}

void CNetwork1::OnSelChangeDhcp() {
  const int dhcp = Selection(IDC_NET1_DHCP);
  // Picking the value already shown does nothing, so it does not overwrite addresses that have
  // been typed.
  if (dhcp == m_dhcp || dhcp < 0) return;
  m_dhcp = dhcp;
  ShowAddresses(TYVDataSnapshot(), dhcp);
}

void CNetwork1::OnSelChangeDnsMethod() {
  const int method = Selection(IDC_NET1_DNS_METHOD);
  if (method == m_dnsMethod || method < 0) return;
  m_dnsMethod = method;
  ShowDns(TYVDataSnapshot(), method);
}

BOOL CNetwork1::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The Wi-Fi Direct texts can only mark the page.
  const int id = LOWORD(wParam);
  // HasChanged ignores these texts, so a later notification from a watched control can reset the
  // mark to what the other controls give.
  if (Watching() && (id == IDC_NET1_SSID || id == IDC_NET1_PASSWORD) && GetDlgItem(id)->IsWindowEnabled()) {
    const tagTYVData record = TYVDataSnapshot();
    if (FieldText(id) != (id == IDC_NET1_SSID ? DirectSsid(record) : DirectPassword(record))) SetModified(TRUE);
  }
  return CConfigPage::OnCommand(wParam, lParam);
}

bool CNetwork1::IsWatched(UINT code, int controlId) const {
  if (code == CBN_SELCHANGE) {
    return controlId == IDC_NET1_USB_TIMEOUT || controlId == IDC_NET1_NETWORK_TIMEOUT ||
           controlId == IDC_NET1_ETHERNET_SPEED || controlId == IDC_NET1_DHCP || controlId == IDC_NET1_WIFI_TYPE ||
           controlId == IDC_NET1_DNS_METHOD || controlId == IDC_NET1_FIXED_USB_PORT || controlId == IDC_NET1_WIRELESS;
  }
  const bool field = controlId == IDC_NET1_IP || controlId == IDC_NET1_MASK || controlId == IDC_NET1_GATEWAY ||
                     controlId == IDC_NET1_DNS || controlId == IDC_NET1_DOMAIN;
  // A disabled field, e.g. an address shown while DHCP is on, never marks the page.
  return code == EN_CHANGE && field && GetDlgItem(controlId)->IsWindowEnabled();
}

bool CNetwork1::HasChanged() const {
  const tagTYVData record = TYVDataSnapshot();
  const BYTE* b5 = BlockSlot(record, 5);
  const BYTE* b6 = BlockSlot(record, 6);
  auto timeoutDiffers = [&](int list, unsigned device) {
    const int i = Selection(list);
    // A timeout list with no selection counts as unchanged.
    return i >= 0 && kTimeouts[i] != static_cast<int>(device);
  };
  if (timeoutDiffers(IDC_NET1_USB_TIMEOUT, Word(b5, 8))) return true;
  if (timeoutDiffers(IDC_NET1_NETWORK_TIMEOUT, Word(b5, 6))) return true;
  if (ListDiffers(IDC_NET1_ETHERNET_SPEED, b5[5])) return true;
  if (ListDiffers(IDC_NET1_DHCP, BlockSlot(record, 4)[63])) return true;
  if (ListDiffers(IDC_NET1_DNS_METHOD, BlockSlot(record, 7)[56])) return true;
  if (ListDiffers(IDC_NET1_FIXED_USB_PORT, BlockSlot(record, 7)[57])) return true;
  // The DNS server and the domain count only in manual mode; in automatic mode the obtained values
  // are shown and would always differ.
  if (Selection(IDC_NET1_DNS_METHOD) == 0 &&
      (FieldText(IDC_NET1_DOMAIN) != ManualDomain(record) || Address(IDC_NET1_DNS) != AddressOf(b6 + 22)))
    return true;
  if (Selection(IDC_NET1_DHCP) == 0) {
    for (const AddressField& f : kAddresses)
      if (Address(f.control) != AddressOf(b6 + f.staticByte)) return true;
  }
  return ListDiffers(IDC_NET1_WIRELESS, b5[58]) || ListDiffers(IDC_NET1_WIFI_TYPE, BlockSlot(record, 90)[45]);
}

bool CNetwork1::CheckInput() {
  if (Selection(IDC_NET1_DNS_METHOD) == 0 && !IsDomainNameValid(FieldText(IDC_NET1_DOMAIN)))
    return Refuse(IDS_INVALID_FORMAT, IDC_NET1_DOMAIN);
  // The Wi-Fi Direct texts are checked only where they are sent: a greyed
  // password never blocks Apply.
  if (GetDlgItem(IDC_NET1_PASSWORD)->IsWindowEnabled()) {
    const CString password = FieldText(IDC_NET1_PASSWORD);
    // For example, a 7-character password is refused, as is one with a character outside space to
    // '~'.
    if (password.GetLength() < 8 || password.GetLength() > 32 || !IsPrintable(password))
      return Refuse(IDS_INVALID_FORMAT, IDC_NET1_PASSWORD);
  }
  if (GetDlgItem(IDC_NET1_SSID)->IsWindowEnabled() && !IsPrintable(FieldText(IDC_NET1_SSID)))
    return Refuse(IDS_INVALID_FORMAT, IDC_NET1_SSID);
  return true;
}

void CNetwork1::SetOptions(CPJLSetOptions& options, tagTYVData& record) {
  BYTE* b4 = BlockSlot(record, 4);
  BYTE* b5 = BlockSlot(record, 5);
  BYTE* b6 = BlockSlot(record, 6);
  BYTE* b7 = BlockSlot(record, 7);
  const GroupSetter setter = &CPJLSetOptions::SetNetwork1Option;
  // A list the page could not fill from the device goes out with nothing
  // (and so do the addresses and DNS texts of a DHCP or DNS method it could
  // not show).
  auto setList = [&](int list, std::int32_t item, BYTE& place) {
    const int selected = Selection(list);
    if (selected < 0) return selected;
    options.SetNetwork1Option(item, selected);
    place = static_cast<BYTE>(selected);
    return selected;
  };
  const int dhcp = setList(IDC_NET1_DHCP, kDhcpItem, b4[63]);
  const int dns = setList(IDC_NET1_DNS_METHOD, kDnsSetItem, b7[56]);
  for (auto [list, item, byte] : {std::tuple{IDC_NET1_USB_TIMEOUT, kUsbTimeoutItem, 8},
                                  std::tuple{IDC_NET1_NETWORK_TIMEOUT, kNetworkTimeoutItem, 6}}) {
    const int selected = Selection(list);
    if (selected < 0) continue;
    const int seconds = kTimeouts[selected];
    options.SetNetwork1Option(item, seconds);
    // Stored little-endian: 300 becomes 0x2C, 0x01.
    b5[byte] = static_cast<BYTE>(seconds), b5[byte + 1] = static_cast<BYTE>(seconds >> 8);
  }
  setList(IDC_NET1_ETHERNET_SPEED, kSpeedItem, b5[5]);
  setList(IDC_NET1_FIXED_USB_PORT, kUsbPortItem, b7[57]);
  setList(IDC_NET1_WIRELESS, kWirelessItem, b5[58]);
  // An enabled SSID or password is sent on every Apply, whether or not it changed.
  if (GetDlgItem(IDC_NET1_SSID)->IsWindowEnabled())
    SetTextOption(options, setter, kSsidItem, AnsiText(FieldText(IDC_NET1_SSID)));
  if (GetDlgItem(IDC_NET1_PASSWORD)->IsWindowEnabled())
    SetTextOption(options, setter, kPasswordItem, AnsiText(FieldText(IDC_NET1_PASSWORD)));
  setList(IDC_NET1_WIFI_TYPE, kWifiTypeItem, BlockSlot(record, 90)[45]);

  // An address the device cannot take is put back to the stored one and not sent.
  auto setAddress = [&](const AddressField& f) {
    const DWORD address = Address(f.control);
    const bool allowed = address != 0xFFFFFFFF && (!f.isDeviceAddress || (address != 0 && address != 0x7F000001));
    if (!allowed) {
      ShowAddress(f.control, b6 + f.staticByte);
      return;
    }
    // An address equal to the stored one is not sent.
    if (address == AddressOf(b6 + f.staticByte)) return;
    SetTextOption(options, setter, f.item, AnsiText(AddressText(address)));
    for (int i = 0; i < 4; ++i) b6[f.staticByte + i] = static_cast<BYTE>(address >> (24 - 8 * i));
  };
  // Only DHCP off (0) sends the static addresses; a DHCP list with no selection (-1) skips them.
  if (dhcp == 0)
    for (const AddressField& f : kAddresses) setAddress(f);
  if (dns == 0) {
    setAddress(kDnsServer);
    const CString domain = FieldText(IDC_NET1_DOMAIN);
    // The domain is sent and stored only when it differs from the stored manual domain.
    if (domain != ManualDomain(record)) {
      const std::string text = AnsiText(domain);
      SetTextOption(options, setter, kDomainItem, text);
      PutBlockText(b7, 5, 32, text);
    }
  }
}

DWORD CNetwork1::Address(int control) const {
  DWORD address = 0;
  SendDlgItemMessage(control, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
  return address;
}
