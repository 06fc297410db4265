/*
 * Implements the IPv6 page. Fill reads three list bytes and the prefix length from settings block
 * 82, and fixed-width texts from the address blocks, into the controls. HasChanged compares the
 * controls with a fresh snapshot of the record. CheckInput checks only what SetOptions will send,
 * and SetOptions writes each chosen value both into the outgoing options and back into the record.
 * The DNS method and IPv6 lists switch which DNS texts are shown and which manual-address controls
 * are enabled; m_ipv6 and m_dnsMethod hold their last value so that a repeated selection does
 * nothing.
 */
#include "IPv6.h"

#include <PageText.h>
#include "resource.h"

#include <ResourceText.h>

#include <win/text.h>

#include <algorithm>

namespace {

constexpr int kSettingsBlock = 82;
constexpr int kDhcpByte = 5, kPrefixByte = 6, kEnableByte = 7, kDnsMethodByte = 9;
// A text occupies 58 bytes from byte 6 of its 64-byte block, so BlockField reads bytes 6 to 63.
constexpr int kTextFrom = 6, kTextWidth = 58;
constexpr int kDhcpBlock = 73, kStatelessBlock = 74, kRouterBlock = 75, kLinkLocalBlock = 76;
constexpr int kManualAddressBlock = 77, kGatewayBlock = 78;
// Both DNS block lists and kDnsEdits and kDnsItems share one order: primary, secondary, domain.
constexpr int kAutoDnsBlocks[3] = {79, 80, 81};
constexpr int kManualDnsBlocks[3] = {83, 84, 85};
constexpr int kDnsEdits[3] = {IDC_IPV6_PRIMARY_DNS, IDC_IPV6_SECONDARY_DNS, IDC_IPV6_DOMAIN};
constexpr std::int32_t kDnsItems[3] = {0x100F2, 0x100F4, 0x100F6};
constexpr std::int32_t kDhcpItem = 0x100E7, kManualAddressItem = 0x100EC, kPrefixItem = 0x100ED, kGatewayItem = 0x100EE,
                       kEnableItem = 0x100EF, kDnsMethodItem = 0x100F0;
// Index 1 is Auto in the DNS method list and Enable in the IPv6 list, as Fill fills them.
constexpr int kAuto = 1, kEnable = 1;
constexpr int kMaxPrefix = 128;
constexpr int kHexAddressMode = 8, kHostNameMode = 10;

// A list entry from its byte; none (-1) for a byte other than 0 or 1.
int ListValue(BYTE value) { return value <= 1 ? value : -1; }

CString BlockField(const tagTYVData& record, int block) {
  return BlockText(BlockBytes(BlockSlot(record, block), 64), kTextFrom, kTextFrom + kTextWidth - 1);
}

// An empty text has no character to fail, so it passes.
bool AllOf(const CString& text, bool (*allowed)(wchar_t)) {
  for (int i = 0; i < text.GetLength(); ++i) {
    if (!allowed(text[i])) return false;
  }
  return true;
}

}  // namespace

bool IsHostNameText(const CString& text) {
  return AllOf(text, [](wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'.' || c == L'-' ||
           c == L'_';
  });
}

bool IsIPv6Text(const CString& text) {
  return AllOf(text, [](wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F') || c == L':' || c == L'%';
  });
}

BEGIN_MESSAGE_MAP(CIPv6, CConfigPage)
ON_CBN_SELCHANGE(IDC_IPV6_DNS_METHOD, OnSelChangeDnsMethod)
ON_CBN_SELCHANGE(IDC_IPV6_ENABLE, OnSelChangeIPv6)
END_MESSAGE_MAP()

CIPv6::CIPv6() : CConfigPage(IDD_IPV6, {12, 46, WM_DATA_IPV6, IPv6Group, &IPv6Window, MB_ICONEXCLAMATION}) {}

namespace {

// The edits with a key filter, in the order of the page's members: their
// filter mode and length limit.
struct FilteredField {
  int edit, mode, limit;
};
// Index i belongs to m_edits[i]. An address takes up to 39 characters, eight groups of four hex
// digits with seven colons; the prefix takes three digits and is held to 128 on Apply.
constexpr FilteredField kFilteredFields[6] = {
    {IDC_IPV6_MANUAL_ADDRESS, kHexAddressMode, 39}, {IDC_IPV6_PREFIX, 0, 3},
    {IDC_IPV6_GATEWAY, kHexAddressMode, 39},        {IDC_IPV6_PRIMARY_DNS, kHexAddressMode, 39},
    {IDC_IPV6_SECONDARY_DNS, kHexAddressMode, 39},  {IDC_IPV6_DOMAIN, kHostNameMode, 32}};

}  // namespace

void CIPv6::DoDataExchange(CDataExchange* dx) {
  CConfigPage::DoDataExchange(dx);
  // Binding by index means kFilteredFields must keep the order of m_edits.
  for (std::size_t i = 0; i < m_edits.size(); ++i) DDX_Control(dx, kFilteredFields[i].edit, m_edits[i]);
}

BOOL CIPv6::OnInitDialog() {
  CConfigPage::OnInitDialog();
  // The base OnInitDialog has already run the data exchange, so m_edits are attached to their
  // windows before the mode and limit are set.
  for (std::size_t i = 0; i < m_edits.size(); ++i) {
    m_edits[i].m_nMode = kFilteredFields[i].mode;
    m_edits[i].LimitText(kFilteredFields[i].limit);
  }
  return TRUE;
}

void CIPv6::Fill(const tagTYVData& record) {
  const BYTE* settings = BlockSlot(record, kSettingsBlock);
  // A byte above 1, e.g. 7, gives -1, which shows no selection in the list.
  m_dhcp = ListValue(settings[kDhcpByte]);
  m_ipv6 = ListValue(settings[kEnableByte]);
  m_dnsMethod = ListValue(settings[kDnsMethodByte]);
  const CString manualAddress = BlockField(record, kManualAddressBlock);
  CString prefix;
  // The prefix shows only with a manual address and a length of at most 128: byte 64 shows "64",
  // byte 200 shows an empty field.
  if (!manualAddress.IsEmpty() && settings[kPrefixByte] <= kMaxPrefix) prefix.Format(L"%d", settings[kPrefixByte]);

  FillList(IDC_IPV6_DHCP, {IDS_DISABLE, IDS_ENABLE}, m_dhcp);
  FillList(IDC_IPV6_ENABLE, {IDS_DISABLE, IDS_ENABLE}, m_ipv6);
  FillList(IDC_IPV6_DNS_METHOD, {IDS_MANUAL, IDS_AUTO}, m_dnsMethod);
  SetDlgItemText(IDC_IPV6_DHCP_ADDRESS, BlockField(record, kDhcpBlock));
  SetDlgItemText(IDC_IPV6_STATELESS_ADDRESS, BlockField(record, kStatelessBlock));
  SetDlgItemText(IDC_IPV6_ROUTER, BlockField(record, kRouterBlock));
  SetDlgItemText(IDC_IPV6_LINK_LOCAL_ADDRESS, BlockField(record, kLinkLocalBlock));
  SetDlgItemText(IDC_IPV6_MANUAL_ADDRESS, manualAddress);
  SetDlgItemText(IDC_IPV6_PREFIX, prefix);
  SetDlgItemText(IDC_IPV6_GATEWAY, BlockField(record, kGatewayBlock));
  // A method of -1 counts as manual here: the manual blocks are shown and the edits are enabled.
  ShowDnsTexts(record, m_dnsMethod);
  // With an invalid IPv6 byte (-1) the manual-address controls are disabled as they are when IPv6
  // is off.
  EnableManualAddress(m_ipv6 == kEnable);
}

void CIPv6::ShowDnsTexts(const tagTYVData& record, int method) {
  for (int i = 0; i < 3; ++i) {
    SetDlgItemText(kDnsEdits[i], BlockField(record, method == kAuto ? kAutoDnsBlocks[i] : kManualDnsBlocks[i]));
    // Automatic DNS values are shown but greyed; only manual ones can be edited.
    GetDlgItem(kDnsEdits[i])->EnableWindow(method != kAuto);
  }
}

void CIPv6::EnableManualAddress(bool enable) {
  for (int id : {IDC_IPV6_DHCP, IDC_IPV6_MANUAL_ADDRESS, IDC_IPV6_PREFIX, IDC_IPV6_GATEWAY})
    GetDlgItem(id)->EnableWindow(enable);
}

void CIPv6::OnSelChangeDnsMethod() {
  const int method = Selection(IDC_IPV6_DNS_METHOD);
  // Picking the method already shown does nothing, so it does not wipe the DNS texts.
  if (method == m_dnsMethod || method < 0) return;
  // The texts come from the record: what was typed into the DNS fields goes.
  m_dnsMethod = method;
  ShowDnsTexts(TYVDataSnapshot(), method);
}

void CIPv6::OnSelChangeIPv6() {
  const int value = Selection(IDC_IPV6_ENABLE);
  if (value == m_ipv6 || value < 0) return;
  m_ipv6 = value;
  EnableManualAddress(value == kEnable);
}

// The read-only address fields are not listed, so only the three lists and the six edits can mark
// the page.
bool CIPv6::IsWatched(UINT code, int controlId) const {
  if (code == CBN_SELCHANGE)
    return controlId == IDC_IPV6_DHCP || controlId == IDC_IPV6_ENABLE || controlId == IDC_IPV6_DNS_METHOD;
  return code == EN_CHANGE &&
         (controlId == IDC_IPV6_PRIMARY_DNS || controlId == IDC_IPV6_SECONDARY_DNS || controlId == IDC_IPV6_DOMAIN ||
          controlId == IDC_IPV6_MANUAL_ADDRESS || controlId == IDC_IPV6_PREFIX || controlId == IDC_IPV6_GATEWAY);
}

bool CIPv6::HasChanged() const {
  const tagTYVData record = TYVDataSnapshot();
  const BYTE* settings = BlockSlot(record, kSettingsBlock);
  if (ListDiffers(IDC_IPV6_DHCP, settings[kDhcpByte]) || ListDiffers(IDC_IPV6_ENABLE, settings[kEnableByte]) ||
      ListDiffers(IDC_IPV6_DNS_METHOD, settings[kDnsMethodByte]))
    return true;
  const CString address = FieldText(IDC_IPV6_MANUAL_ADDRESS);
  if (address != BlockField(record, kManualAddressBlock)) return true;
  const CString prefix = FieldText(IDC_IPV6_PREFIX);
  // An empty prefix counts as unchanged only while the address is empty too; otherwise the typed
  // number is compared with the stored byte, and _wtoi reads text that is not a number as 0.
  if (prefix.IsEmpty() ? !address.IsEmpty() : _wtoi(prefix.GetString()) != settings[kPrefixByte]) return true;
  if (FieldText(IDC_IPV6_GATEWAY) != BlockField(record, kGatewayBlock)) return true;
  // A changed method has already returned true above, so the texts on screen came from the blocks
  // of the stored method.
  const bool automatic = settings[kDnsMethodByte] == kAuto;
  for (int i = 0; i < 3; ++i) {
    if (FieldText(kDnsEdits[i]) != BlockField(record, automatic ? kAutoDnsBlocks[i] : kManualDnsBlocks[i])) return true;
  }
  return false;
}

bool CIPv6::CheckInput() {
  // Only what is sent is checked: the address with IPv6 on, the DNS fields
  // when they are set by hand.
  if (Selection(IDC_IPV6_ENABLE) == kEnable) {
    const CString address = FieldText(IDC_IPV6_MANUAL_ADDRESS);
    const CString prefix = FieldText(IDC_IPV6_PREFIX);
    if (address.IsEmpty()) {
      // With no address the prefix is blanked; SetOptions then sends a prefix of 0.
      SetDlgItemText(IDC_IPV6_PREFIX, L"");
    } else if (prefix.IsEmpty() || _wtoi(prefix.GetString()) > kMaxPrefix) {
      return Refuse(IDS_PREFIX_OUT_OF_RANGE, IDC_IPV6_PREFIX, 0);
    }
  }
  if (Selection(IDC_IPV6_DNS_METHOD) == kAuto) return true;
  // The fields are checked in this order, and only the first bad one gets the message and the
  // focus.
  if (!IsHostNameText(FieldText(IDC_IPV6_DOMAIN))) return Refuse(IDS_INVALID_FORMAT, IDC_IPV6_DOMAIN);
  if (!IsIPv6Text(FieldText(IDC_IPV6_PRIMARY_DNS))) return Refuse(IDS_INVALID_FORMAT, IDC_IPV6_PRIMARY_DNS);
  if (!IsIPv6Text(FieldText(IDC_IPV6_SECONDARY_DNS))) return Refuse(IDS_INVALID_FORMAT, IDC_IPV6_SECONDARY_DNS);
  return true;
}

void CIPv6::SetOptions(CPJLSetOptions& options, tagTYVData& record) {
  BYTE* settings = BlockSlot(record, kSettingsBlock);
  auto setList = [&](int list, std::int32_t item, int byte) {
    const int value = Selection(list);
    // A list with no selection sends nothing and leaves its byte as it was.
    if (value < 0) return;
    options.SetIPv6Option(item, value);
    settings[byte] = static_cast<BYTE>(value);
  };
  // A text goes out and is kept as its 57-character buffer holds it.
  auto setText = [&](int edit, std::int32_t item, int block) {
    // The cut counts bytes of the converted text: a 60-byte text keeps its first 57.
    std::string text = AnsiText(FieldText(edit)).substr(0, kTextWidth - 1);
    SetTextOption(options, &CPJLSetOptions::SetIPv6Option, item, text);
    PutBlockText(BlockSlot(record, block), kTextFrom, kTextWidth, text);
  };
  setList(IDC_IPV6_DHCP, kDhcpItem, kDhcpByte);
  setList(IDC_IPV6_ENABLE, kEnableItem, kEnableByte);
  setList(IDC_IPV6_DNS_METHOD, kDnsMethodItem, kDnsMethodByte);
  // With IPv6 off, the address, prefix and gateway are neither sent nor written to the record.
  if (Selection(IDC_IPV6_ENABLE) == kEnable) {
    const bool noAddress = FieldText(IDC_IPV6_MANUAL_ADDRESS).IsEmpty();
    setText(IDC_IPV6_MANUAL_ADDRESS, kManualAddressItem, kManualAddressBlock);
    // CheckInput has already held a non-empty address's prefix to 0 to 128, so the byte cast below
    // keeps the value.
    const int prefix = noAddress ? 0 : _wtoi(FieldText(IDC_IPV6_PREFIX).GetString());
    options.SetIPv6Option(kPrefixItem, prefix);
    settings[kPrefixByte] = static_cast<BYTE>(prefix);
    setText(IDC_IPV6_GATEWAY, kGatewayItem, kGatewayBlock);
  }
  // Only a manual method (0) sends the DNS texts, and they go to the manual blocks; the automatic
  // blocks are never written.
  if (Selection(IDC_IPV6_DNS_METHOD) == 0) {
    for (int i = 0; i < 3; ++i) setText(kDnsEdits[i], kDnsItems[i], kManualDnsBlocks[i]);
  }
}
