/*
 * Shows the device's wireless LAN state and settings from the record's blocks, and turns the
 * user's edits into wireless options. Fill reads the state, settings, key and WEP-key blocks,
 * writes the status fields, rebuilds the lists and enables only the controls that fit the stored
 * authentication and encryption. The selection handlers keep those lists and enable states in step
 * as the user changes them. CheckInput and SetOptions both go by whether a control is enabled, so
 * a greyed field is neither checked nor sent. Nothing is checked while wireless LAN is off, and
 * nothing is sent unless the settings are manual.
 */
#include "Wireless.h"

#include <PageText.h>
#include "resource.h"

#include <win/text.h>

#include <algorithm>
#include <array>

namespace {

// Record blocks read through BlockSlot; a nonzero kLanOnByte in kLanBlock means wireless LAN is
// on.
constexpr int kStateBlock = 86, kSettingsBlock = 87, kKeysBlock = 88, kWepKeyBlock = 89, kLanBlock = 5;
constexpr int kLanOnByte = 58;
constexpr int kPrintableMode = 4;
// A 64-character passphrase is taken as hex, while 8 to 63 characters are taken as printable text
// (CheckInput).
constexpr int kSsidChars = 32, kPassphraseChars = 64;

// Indexed by state byte 46; a value past the table leaves the status text as it was.
constexpr const wchar_t* kStates[] = {L"Inactive",       L"Connecting",     L"Connected",    L"Disconnected",
                                      L"Hardware Error", L"Not Configured", L"Initializing", L"Configured"};
// Positions here are the values sent for authentication and the cases tested by the selection
// handlers.
constexpr const wchar_t* kAuthentications[] = {L"Open System", L"Shared Key", L"WPA2-PSK", L"Mix Mode WPA/WPA2"};
// Fill shows a reduced list per authentication, so the stored encryption is offset by the
// authentication before it is selected.
constexpr const wchar_t* kEncryptions[] = {L"None", L"WEP", L"CCMP (AES)", L"TKIP/AES"};

// All of these are greyed when the settings cannot be edited.
constexpr int kSettingControls[] = {IDC_WL_SETTING_GROUP,        IDC_WL_SSID_LABEL,       IDC_WL_SSID,
                                    IDC_WL_COMM_MODE_LABEL,      IDC_WL_COMM_MODE,        IDC_WL_ADHOC_CHANNEL,
                                    IDC_WL_AUTHENTICATION_LABEL, IDC_WL_AUTHENTICATION,   IDC_WL_ENCRYPTION_LABEL,
                                    IDC_WL_ENCRYPTION,           IDC_WL_WPA_LABEL,        IDC_WL_WPA,
                                    IDC_WL_WEP_LENGTH_LABEL,     IDC_WL_WEP_LENGTH,       IDC_WL_WEP_FORMAT_LABEL,
                                    IDC_WL_WEP_FORMAT,           IDC_WL_WEP_KEY_ID_LABEL, IDC_WL_WEP_KEY_ID,
                                    IDC_WL_WEP_KEY_LABEL,        IDC_WL_WEP_KEY};

// The index of a text in a table, -1 when it holds none.
template <std::size_t N>
int IndexOf(const wchar_t* const (&table)[N], const CString& text) {
  // Linear search; -1 also serves as "nothing selected" because setList skips negative values.
  for (std::size_t i = 0; i < N; ++i)
    if (text == table[i]) return static_cast<int>(i);
  return -1;
}

bool IsHex(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }
bool IsPrintable(wchar_t c) { return c >= L' ' && c <= L'~'; }
// An empty text passes, so an empty SSID is accepted.
bool AllOf(const CString& text, bool (*allowed)(wchar_t)) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (!allowed(text[i])) return false;
  return true;
}

// The WEP key's length for (key length, format) positions; 0 for a pair
// that names none.
int WepKeyChars(int length, int format) {
  // For example, 128 bit (1) in ASCII (1) gives 13 characters, and 64 bit (0) in hexadecimal (0)
  // gives 10.
  if (length == 0) return format == 0 ? 10 : format == 1 ? 5 : 0;
  if (length == 1) return format == 0 ? 26 : format == 1 ? 13 : 0;
  return 0;
}

}  // namespace

// Each selection change rebuilds the lists and enable states that depend on it.
BEGIN_MESSAGE_MAP(CWireless, CConfigPage)
ON_CBN_SELCHANGE(IDC_WL_COMM_MODE, OnSelchangeCommMode)
ON_CBN_SELCHANGE(IDC_WL_AUTHENTICATION, OnSelchangeAuthentication)
ON_CBN_SELCHANGE(IDC_WL_ENCRYPTION, OnSelchangeEncryption)
END_MESSAGE_MAP()

CWireless::CWireless() : CConfigPage(IDD_WIRELESS, {14, 47, WM_DATA_WIRELESS, WirelessGroup, &WirelessWindow}) {}

void CWireless::DoDataExchange(CDataExchange* dx) {
  CConfigPage::DoDataExchange(dx);
  // m_ssid must be attached here before OnInitDialog sets its mode and text limit.
  DDX_Control(dx, IDC_WL_SSID, m_ssid);
}

BOOL CWireless::OnInitDialog() {
  CConfigPage::OnInitDialog();
  // The channel controls stay hidden; Fill still fills the channel list, and SetOptions sends its
  // selection whenever it is enabled.
  GetDlgItem(IDC_WL_ADHOC_CHANNEL_LABEL)->ShowWindow(SW_HIDE);
  GetDlgItem(IDC_WL_ADHOC_CHANNEL)->ShowWindow(SW_HIDE);
  m_ssid.m_nMode = kPrintableMode;
  m_ssid.LimitText(kSsidChars);
  SendDlgItemMessage(IDC_WL_WPA, EM_LIMITTEXT, kPassphraseChars);
  return TRUE;
}

void CWireless::Fill(const tagTYVData& record) {
  // Cleared so the texts and lists set below are not taken as user changes; set again at the end.
  m_bWatchChanges = 0;
  const BYTE* state = BlockSlot(record, kStateBlock);
  const BYTE* settings = BlockSlot(record, kSettingsBlock);
  const BYTE* keys = BlockSlot(record, kKeysBlock);
  const BlockBytes stateBytes(state, 64), settingBytes(settings, 64), keyBytes(keys, 64);
  // Settings byte 5 equal to 0 means manual configuration, the only case in which the settings can
  // be edited and are sent.
  m_manual = settings[5] == 0;
  m_wirelessOn = BlockSlot(record, kLanBlock)[kLanOnByte] != 0;

  // The status.
  if (state[46] < std::size(kStates)) SetDlgItemText(IDC_WL_STATUS, kStates[state[46]]);
  CString text;
  // MAC address bytes 5 to 10; six zero bytes are shown as "Unavailable".
  if (std::all_of(state + 5, state + 11, [](BYTE b) { return b == 0; })) {
    text = L"Unavailable";
  } else {
    text.Format(L"%02X:%02X:%02X:%02X:%02X:%02X", state[5], state[6], state[7], state[8], state[9], state[10]);
  }
  SetDlgItemText(IDC_WL_MAC, text);
  // Byte 11: 1 is Ad-Hoc, 2 is Wi-Fi Direct, and any other value is Infrastructure.
  SetDlgItemText(IDC_WL_MODE, state[11] == 1 ? L"Ad-Hoc" : state[11] == 2 ? L"Wi-Fi Direct" : L"Infrastructure");
  // Bytes 12 to 43 hold the 32-character SSID in use.
  SetDlgItemText(IDC_WL_SSID_IN_USE, BlockText(stateBytes, 12, 43));
  if (state[44] == 0)
    text = L"Unavailable";
  else
    text.Format(L"%d", state[44]);
  SetDlgItemText(IDC_WL_CHANNEL, text);
  const int signal = state[45];
  // Outside 41 to 100 the percentage is still shown, for example 30 gives "30% Unavailable".
  const wchar_t* rating = signal >= 81 && signal <= 100  ? L"Good"
                          : signal >= 61 && signal <= 80 ? L"Fair"
                          : signal >= 41 && signal <= 60 ? L"Poor"
                                                         : L"Unavailable";
  text.Format(L"%d%% %s", signal, rating);
  SetDlgItemText(IDC_WL_SIGNAL, text);
  // In Wi-Fi Direct mode the channel and signal fields are greyed.
  const BOOL linkShown = state[11] != 2;
  for (int id : {IDC_WL_CHANNEL_LABEL, IDC_WL_CHANNEL, IDC_WL_SIGNAL_LABEL, IDC_WL_SIGNAL})
    GetDlgItem(id)->EnableWindow(linkShown);

  // The settings.
  SetDlgItemText(IDC_WL_SSID, BlockText(settingBytes, 6, 37));
  // The passphrase is stored in three pieces: 22 settings bytes (42 to 63), 40 key bytes (5 to 44)
  // and 2 key bytes (49 to 50), which make up the 64 characters.
  SetDlgItemText(IDC_WL_WPA,
                 BlockText(settingBytes, 42, 63) + BlockText(keyBytes, 5, 44) + BlockText(keyBytes, 49, 50));
  const int keyChars = WepKeyChars(keys[45], keys[47]);
  // The WEP key starts at byte 5 of its block; for 128 bit hexadecimal that is bytes 5 to 30. An
  // unknown length/format pair shows an empty key.
  SetDlgItemText(IDC_WL_WEP_KEY,
                 keyChars > 0 ? BlockText(BlockBytes(BlockSlot(record, kWepKeyBlock), 64), 5, 5 + keyChars - 1) : L"");
  // Settings bytes 38 to 41 hold the mode, channel, authentication and encryption.
  const int mode = settings[38], authentication = settings[40], encryption = settings[41];
  FillList(IDC_WL_COMM_MODE, {L"Infrastructure"}, mode);
  SendDlgItemMessage(IDC_WL_ADHOC_CHANNEL, CB_RESETCONTENT);
  for (int channel = 1; channel <= 11; ++channel) {
    text.Format(L"%d", channel);
    SendDlgItemMessage(IDC_WL_ADHOC_CHANNEL, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
  }
  // The stored channel is 1-based, so channel 1 selects item 0; a stored 0 passes -1, which clears
  // the selection.
  SendDlgItemMessage(IDC_WL_ADHOC_CHANNEL, CB_SETCURSEL, static_cast<WPARAM>(settings[39] - 1));
  // Only mode 0 offers the WPA authentications.
  if (mode == 0)
    FillList(IDC_WL_AUTHENTICATION,
             {kAuthentications[0], kAuthentications[1], kAuthentications[2], kAuthentications[3]}, authentication);
  else
    FillList(IDC_WL_AUTHENTICATION, {kAuthentications[0], kAuthentications[1]}, authentication);
  // Example: WPA2-PSK (2) with CCMP (2) selects item 0, the only entry; Open System (0) with WEP
  // (1) selects item 1.
  const int shownEncryption = encryption - authentication;
  switch (authentication) {
    case 0:
      FillEncryption({kEncryptions[0], kEncryptions[1]}, shownEncryption);
      break;
    case 1:
      FillEncryption({kEncryptions[1]}, shownEncryption);
      break;
    case 2:
      FillEncryption({kEncryptions[2]}, shownEncryption);
      break;
    case 3:
      FillEncryption({kEncryptions[3]}, shownEncryption);
      break;
    default:
      FillEncryption({kEncryptions[0], kEncryptions[1], kEncryptions[2], kEncryptions[3]}, shownEncryption);
      break;
  }
  FillList(IDC_WL_WEP_LENGTH, {L"64 bit", L"128 bit"}, keys[45]);
  FillList(IDC_WL_WEP_KEY_ID, {L"#1", L"#2", L"#3", L"#4"}, keys[46]);
  FillList(IDC_WL_WEP_FORMAT, {L"Hexadecimal", L"ASCII"}, keys[47]);

  // Editable only when the snapshot reports WirelessCapable == 1 and the settings are manual.
  const bool editable = TYVDataSnapshot().WirelessCapable == 1 && m_manual;
  if (!editable) {
    for (int id : kSettingControls) GetDlgItem(id)->EnableWindow(FALSE);
  } else {
    for (int id : {IDC_WL_SETTING_GROUP, IDC_WL_SSID_LABEL, IDC_WL_SSID, IDC_WL_COMM_MODE_LABEL, IDC_WL_COMM_MODE,
                   IDC_WL_AUTHENTICATION_LABEL, IDC_WL_AUTHENTICATION, IDC_WL_ENCRYPTION_LABEL, IDC_WL_ENCRYPTION})
      GetDlgItem(id)->EnableWindow(TRUE);
    GetDlgItem(IDC_WL_ADHOC_CHANNEL)->EnableWindow(mode != 0);
    // A pair that none of these cases covers leaves the WPA and WEP controls enabled or greyed as
    // they were.
    if (authentication == 0 && encryption == 0) EnableWpa(false), EnableWep(false);
    if (authentication == 0 && encryption == 1) EnableWpa(false), EnableWep(true);
    if (authentication == 1) EnableWpa(false), EnableWep(true);
    if (authentication == 2 || authentication == 3) EnableWpa(true), EnableWep(false);
  }
  m_bWatchChanges = 1;
}

void CWireless::FillEncryption(std::initializer_list<const wchar_t*> entries, int selected) {
  SendDlgItemMessage(IDC_WL_ENCRYPTION, CB_RESETCONTENT);
  for (const wchar_t* entry : entries)
    SendDlgItemMessage(IDC_WL_ENCRYPTION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  SendDlgItemMessage(IDC_WL_ENCRYPTION, CB_SETCURSEL, static_cast<WPARAM>(selected));
}

void CWireless::EnableWpa(bool enable) {
  for (int id : {IDC_WL_WPA_LABEL, IDC_WL_WPA}) GetDlgItem(id)->EnableWindow(enable);
}

void CWireless::EnableWep(bool enable) {
  for (int id : {IDC_WL_WEP_LENGTH_LABEL, IDC_WL_WEP_LENGTH, IDC_WL_WEP_FORMAT_LABEL, IDC_WL_WEP_FORMAT,
                 IDC_WL_WEP_KEY_ID_LABEL, IDC_WL_WEP_KEY_ID, IDC_WL_WEP_KEY_LABEL, IDC_WL_WEP_KEY})
    GetDlgItem(id)->EnableWindow(enable);
}

// Any change of communication mode resets authentication to Open System and encryption to None,
// greying the channel, WPA and WEP fields.
void CWireless::OnSelchangeCommMode() {
  SendDlgItemMessage(IDC_WL_AUTHENTICATION, CB_RESETCONTENT);
  for (const wchar_t* entry : kAuthentications)
    SendDlgItemMessage(IDC_WL_AUTHENTICATION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  SendDlgItemMessage(IDC_WL_AUTHENTICATION, CB_SETCURSEL, 0);
  GetDlgItem(IDC_WL_ADHOC_CHANNEL)->EnableWindow(FALSE);
  FillEncryption({kEncryptions[0], kEncryptions[1]}, 0);
  EnableWpa(false);
  EnableWep(false);
}

void CWireless::OnSelchangeAuthentication() {
  // Mirrors Fill's lists, selecting the first entry each time; text not found in the table changes
  // nothing.
  switch (IndexOf(kAuthentications, ListText(IDC_WL_AUTHENTICATION))) {
    case 0:
      FillEncryption({kEncryptions[0], kEncryptions[1]}, 0), EnableWpa(false), EnableWep(false);
      break;
    case 1:
      FillEncryption({kEncryptions[1]}, 0), EnableWpa(false), EnableWep(true);
      break;
    case 2:
      FillEncryption({kEncryptions[2]}, 0), EnableWpa(true), EnableWep(false);
      break;
    case 3:
      FillEncryption({kEncryptions[3]}, 0), EnableWpa(true), EnableWep(false);
      break;
    default:
      break;
  }
}

void CWireless::OnSelchangeEncryption() {
  // TKIP/AES (3) goes to the default case, so the enable states set by the authentication handler
  // stay.
  switch (IndexOf(kEncryptions, ListText(IDC_WL_ENCRYPTION))) {
    case 0:
      EnableWpa(false), EnableWep(false);
      break;
    case 1:
      EnableWpa(false), EnableWep(true);
      break;
    case 2:
      EnableWpa(true), EnableWep(false);
      break;
    default:
      break;
  }
}

bool CWireless::IsWatched(UINT code, int controlId) const {
  // Every combo box whose resource id lies between the communication mode and WEP key id lists
  // counts.
  if (code == CBN_SELCHANGE) return controlId >= IDC_WL_COMM_MODE && controlId <= IDC_WL_WEP_KEY_ID;
  return code == EN_CHANGE && (controlId == IDC_WL_SSID || controlId == IDC_WL_WPA || controlId == IDC_WL_WEP_KEY);
}

bool CWireless::CheckInput() {
  // Wireless LAN off: nothing is checked or sent.
  if (!m_wirelessOn) return true;
  // Only what is sent is checked: a greyed field never blocks Apply.
  CString text;
  const int encryption = IndexOf(kEncryptions, ListText(IDC_WL_ENCRYPTION));
  // The passphrase must be either 64 hex digits or 8 to 63 printable characters; for example, a
  // 7-character text is refused.
  if ((encryption == 2 || encryption == 3) && Enabled(IDC_WL_WPA)) {
    GetDlgItemText(IDC_WL_WPA, text);
    const bool valid = text.GetLength() == kPassphraseChars              ? AllOf(text, IsHex)
                       : text.GetLength() >= 8 && text.GetLength() <= 63 ? AllOf(text, IsPrintable)
                                                                         : false;
    if (!valid) return Refuse(IDS_INVALID_FORMAT, IDC_WL_WPA);
  }
  if (encryption == 1 && Enabled(IDC_WL_WEP_KEY)) {
    GetDlgItemText(IDC_WL_WEP_KEY, text);
    const int length = Selection(IDC_WL_WEP_LENGTH);
    const int format = Selection(IDC_WL_WEP_FORMAT);
    const int chars = WepKeyChars(length, format);
    // A key whose length and format are unknown cannot be checked: it is not
    // sent either (SetOptions).
    if (chars > 0 && (text.GetLength() != chars || !AllOf(text, format == 0 ? IsHex : IsPrintable)))
      return Refuse(IDS_INVALID_FORMAT, IDC_WL_WEP_KEY);
  }
  // The SSID's length is bounded by the edit's limit; here only its characters are tested.
  if (Enabled(IDC_WL_SSID)) {
    GetDlgItemText(IDC_WL_SSID, text);
    if (!AllOf(text, IsPrintable)) return Refuse(IDS_INVALID_FORMAT, IDC_WL_SSID);
  }
  return true;
}

void CWireless::SetOptions(CPJLSetOptions& options, tagTYVData&) {
  // Wireless LAN off or settings not manual: no wireless option is added.
  if (!m_wirelessOn || !m_manual) return;
  const GroupSetter setter = &CPJLSetOptions::SetWirelessOption;
  CString text;
  // A greyed list, or one with no selection or unknown text (-1), sends nothing.
  auto setList = [&](int id, std::int32_t item, int value) {
    if (Enabled(id) && value >= 0) options.SetWirelessOption(item, value);
  };
  if (Enabled(IDC_WL_SSID)) {
    GetDlgItemText(IDC_WL_SSID, text);
    // The SSID is cut to 32 characters after conversion by AnsiText.
    SetTextOption(options, setter, 0x100F8, AnsiText(text).substr(0, kSsidChars));
  }
  setList(IDC_WL_COMM_MODE, 0x100F9, Selection(IDC_WL_COMM_MODE));
  setList(IDC_WL_ADHOC_CHANNEL, 0x100FA, Selection(IDC_WL_ADHOC_CHANNEL));
  setList(IDC_WL_AUTHENTICATION, 0x100FB, IndexOf(kAuthentications, ListText(IDC_WL_AUTHENTICATION)));
  setList(IDC_WL_ENCRYPTION, 0x100FC, IndexOf(kEncryptions, ListText(IDC_WL_ENCRYPTION)));
  if (Enabled(IDC_WL_WPA)) {
    GetDlgItemText(IDC_WL_WPA, text);
    SetTextOption(options, setter, 0x100FD, AnsiText(text).substr(0, kPassphraseChars));
  }
  setList(IDC_WL_WEP_LENGTH, 0x100FE, Selection(IDC_WL_WEP_LENGTH));
  setList(IDC_WL_WEP_KEY_ID, 0x100FF, Selection(IDC_WL_WEP_KEY_ID));
  setList(IDC_WL_WEP_FORMAT, 0x10100, Selection(IDC_WL_WEP_FORMAT));
  // Like CheckInput, a key is sent only when its length and format are known, and is cut to the
  // length they give.
  const int keyChars = WepKeyChars(Selection(IDC_WL_WEP_LENGTH), Selection(IDC_WL_WEP_FORMAT));
  if (Enabled(IDC_WL_WEP_KEY) && keyChars > 0) {
    GetDlgItemText(IDC_WL_WEP_KEY, text);
    SetTextOption(options, setter, 0x10101, AnsiText(text).substr(0, static_cast<std::size_t>(keyChars)));
  }
  options.SetWirelessOption(0x100F7, 0);  // CONFIGMETHOD: manual
}

// Returns empty when nothing is selected or when the entry would not fit the buffer with its
// terminator (64 characters or more).
CString CWireless::ListText(int list) const {
  const int at = Selection(list);
  if (at < 0) return {};
  std::array<wchar_t, 64> text{};  // the longest entry is "Mix Mode WPA/WPA2"
  if (SendDlgItemMessage(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(at)) >= static_cast<LRESULT>(text.size()))
    return {};
  SendDlgItemMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.data()));
  return CString(text.data());
}

bool CWireless::Enabled(int id) const { return GetDlgItem(id)->IsWindowEnabled() != FALSE; }
