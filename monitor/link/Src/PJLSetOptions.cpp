/*
 * Holds one option table per settings group, in which a page records an option's new value and
 * marks it. Each group can then be rendered into a set command and sent over the network or USB.
 * Set*Option writes a value through m_tables, and SendGroup finds the same table again by group
 * number through OptionTableOfGroup, renders only the marked rows and clears their marks. The
 * tables are namespace-scope arrays, so every CPJLSetOptions shares their values and marks. A
 * value is rendered to text only at send time, by the row's converter.
 */
#include "Src/PJLSetOptions.h"

#include "Data/LinkState.h"
#include "Src/Boundary.h"
#include "Src/CommandSenders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The zero-initialized keyword array keeps zeros after the copied characters. RenderGroup measures
// the keyword with strnlen bounded by the array, so a keyword that fills the array still reads
// correctly. Rows start unmarked.
constexpr tagSetOption Row(std::int32_t itemId, std::string_view keyword, OptionKeywordConverter converter) {
  tagSetOption row{itemId, -1, -1, 0, {}, converter};
  std::copy(keyword.begin(), keyword.end(), row.keyword);
  return row;
}

// The terminator every table ends with. Every walk stops at an item id of 0, so no real option can
// use 0.
constexpr tagSetOption EndRow() { return Row(0, "", nullptr); }

// The option tables: values and marks live in them for the whole run.
// Group 1, 19 options.
tagSetOption PaperInputOptionTable[] = {
    Row(0x10000, "INTRAY1SIZE", PaperSizeKeyword),
    Row(0x10001, "MEDIATYPETRAY1", PaperTypeKeyword),
    Row(0x10002, "INTRAY2SIZE", PaperSizeKeyword),
    Row(0x10003, "MEDIATYPETRAY2", PaperTypeKeyword),
    Row(0x10004, "INTRAYMSIZE", PaperSizeKeyword),
    Row(0x10005, "MEDIATYPEBP", PaperTypeKeyword),
    Row(0x10006, "TRAY1CUSTOMSIZEUNIT", CustomSizeUnitKeyword),
    Row(0x10007, "TRAY1CUSTOMWIDTHMM", NumberToText),
    Row(0x10008, "TRAY1CUSTOMLENGTHMM", NumberToText),
    Row(0x10009, "TRAY1CUSTOMWIDTHINCH", NumberToText),
    Row(0x1000A, "TRAY1CUSTOMLENGTHINCH", NumberToText),
    Row(0x1000C, "BPTRAYCUSTOMSIZEUNIT", CustomSizeUnitKeyword),
    Row(0x1000F, "BPTRAYCUSTOMWIDTHMM", NumberToText),
    Row(0x10010, "BPTRAYCUSTOMLENGTHMM", NumberToText),
    Row(0x1000D, "BPTRAYCUSTOMWIDTHINCH", NumberToText),
    Row(0x1000E, "BPTRAYCUSTOMLENGTHINCH", NumberToText),
    Row(0x1000B, "PRIORITYTRAY", PriorityTrayKeyword),
    Row(0x10011, "BYPASSSETTING", BypassSettingKeyword),
    Row(0x10012, "SIZEDETECTERROR", OnOffKeyword),
    EndRow(),
};

// Group 2, 10 options.
tagSetOption MaintenanceOptionTable[] = {
    Row(0x10014, "POSITIONREGTRAY2VERT", NumberToText),
    Row(0x10019, "POSITIONREGBYPASSTRAYHORIZ", NumberToText),
    Row(0x10015, "POSITIONREGDTRAYHORIZ", NumberToText),
    Row(0x10016, "POSITIONREGDTRAYVERT", NumberToText),
    Row(0x10017, "POSITIONREGTRAY1HORIZ", NumberToText),
    Row(0x10018, "POSITIONREGTRAY1VERT", NumberToText),
    Row(0x10013, "POSITIONREGTRAY2HORIZ", NumberToText),
    Row(0x1001A, "POSITIONREGBYPASSTRAYVERT", NumberToText),
    Row(0x1001B, "INSTLID", OptionTextLookup),
    Row(0x1001C, "INSTLREFSECTION", OptionTextLookup),
    EndRow(),
};

// Group 3, 17 options.
tagSetOption SystemOptionTable[] = {
    Row(0x1001D, "MACHINECOMMENT", OptionTextLookup),
    Row(0x1001E, "AUTOCONTINUE", OnOffKeyword),
    Row(0x1001F, "COPIES", NumberToText),
    Row(0x10020, "SUBPAPER", OnOffKeyword),
    Row(0x10021, "2SIDEDPRINT", DuplexKeyword),
    Row(0x10023, "BLANKPAGES", OnOffKeyword),
    Row(0x10024, "LOWPOWERSTANDBY", OnOffKeyword),
    Row(0x10025, "POWERSAVE", PowerSaveKeyword),
    Row(0x10026, "POWERSAVETIMER", NumberToText),
    Row(0x10027, "BWPAGEDETECT", OnOffKeyword),
    Row(0x10028, "EMAIL", OnOffKeyword),
    Row(0x10029, "PRINTPSERR", OnOffKeyword),
    Row(0x1002A, "LANGUAGE", LanguageKeyword),
    Row(0x1002D, "LOWHUMIDITY", OnOffKeyword),
    Row(0x1002C, "ADJUSTIMAGEDENSITY", NumberToText),
    Row(0x1002B, "ACCESSCODE", OnOffKeyword),
    Row(0x1002E, "TONERENDSETTING", TonerEndKeyword),
    EndRow(),
};

// Group 4, 21 options.
tagSetOption Network1OptionTable[] = {
    Row(0x10036, "DHCP", OnOffKeyword),
    Row(0x1002F, "MACADDR", nullptr),
    Row(0x10033, "IPADDR", OptionTextLookup),
    Row(0x10034, "SUBNETMASK", OptionTextLookup),
    Row(0x10035, "GATEWAYADDR", OptionTextLookup),
    Row(0x1003C, "DNSSET", AutoManualKeyword),
    Row(0x10037, "DNSSERVERIP", OptionTextLookup),
    Row(0x10038, "DNSDOMAINNAME", OptionTextLookup),
    Row(0x10039, "IPADDR", OptionTextLookup),
    Row(0x1003A, "SUBNETMASK", OptionTextLookup),
    Row(0x1003B, "GATEWAYADDR", OptionTextLookup),
    Row(0x1003D, "DNSSERVERIP", OptionTextLookup),
    Row(0x1003E, "DNSDOMAINNAME", OptionTextLookup),
    Row(0x1003F, "USBTIMEOUT", NumberToText),
    Row(0x10040, "NETWORKTIMEOUT", NumberToText),
    Row(0x10041, "USBSERFLAG", OnOffKeyword),
    Row(0x10047, "WIFIACTIVATED", OnOffKeyword),
    Row(0x10045, "ETHERNETSPEED", EthernetSpeedKeyword),
    Row(0x10030, "WIFIDIRECTSSID", OptionTextLookup),
    Row(0x10031, "WIFIDIRECTPASSWORD", OptionTextLookup),
    Row(0x10032, "WIFITYPE", WifiTypeKeyword),
    EndRow(),
};

// Group 5, 9 options.
tagSetOption Network2OptionTable[] = {
    Row(0x10053, "SNMPCMMNAME", OptionTextLookup),  Row(0x10054, "SNMPIPADDR", OptionTextLookup),
    Row(0x1004D, "SMTPAUTH", SmtpAuthKeyword),      Row(0x1004E, "SMTPSERVERADDR", OptionTextLookup),
    Row(0x1004F, "SMTPPORTNO", NumberToText),       Row(0x10050, "SMTPUSERNAME", OptionTextLookup),
    Row(0x10051, "SMTPPASSWORD", OptionTextLookup), Row(0x10052, "SMTPADMINEMALADDR", OptionTextLookup),
    Row(0x10055, "IPSECACTIVATED", OnOffKeyword),   EndRow(),
};

// Group 6, 16 options.
tagSetOption Network3OptionTable[] = {
    Row(0x10056, "EMAIL1NAME", OptionTextLookup),
    Row(0x10057, "EMAIL1ADDRESS", OptionTextLookup),
    Row(0x10058, "EMAIL2NAME", OptionTextLookup),
    Row(0x10059, "EMAIL2ADDRESS", OptionTextLookup),
    Row(0x1005A, "EMAIL1LOWTONER", OnOffKeyword),
    Row(0x1005B, "EMAIL1NOTONER", OnOffKeyword),
    Row(0x1005C, "EMAIL1NOPAPER", OnOffKeyword),
    Row(0x1005D, "EMAIL1JAM", OnOffKeyword),
    Row(0x1005E, "EMAIL1DOOROPEN", OnOffKeyword),
    Row(0x1005F, "EMAIL1SC", OnOffKeyword),
    Row(0x10060, "EMAIL2LOWTONER", OnOffKeyword),
    Row(0x10061, "EMAIL2NOTONER", OnOffKeyword),
    Row(0x10062, "EMAIL2NOPAPER", OnOffKeyword),
    Row(0x10063, "EMAIL2JAM", OnOffKeyword),
    Row(0x10064, "EMAIL2DOOROPEN", OnOffKeyword),
    Row(0x10065, "EMAIL2SC", OnOffKeyword),
    EndRow(),
};

// Group 7, 9 options.
tagSetOption PrinterOptionTable[] = {
    Row(0x10066, "ORIENTATION", OrientationKeyword),
    Row(0x10067, "FORMLINES", NumberToText),
    Row(0x10068, "FONTNUMBER", NumberToText),
    Row(0x10069, "PTSIZE", PointSizeText),
    Row(0x1006A, "PITCH", PitchText),
    Row(0x1006B, "SYMSET", SymbolSetKeyword),
    Row(0x1006C, "COURIER", CourierKeyword),
    Row(0x1006D, "WIDEA4", OnOffKeyword),
    Row(0x1006E, "CRTOLF", OnOffKeyword),
    EndRow(),
};

// Group 8, 24 options.
tagSetOption SPMode1OptionTable[] = {
    Row(0x1007E, "POSITIONREGTRAY1HORIZSP", NumberToText),
    Row(0x1007F, "POSITIONREGTRAY1PLAINVERTSP", NumberToText),
    Row(0x10080, "POSITIONREGTRAY1THICKVERTSP", NumberToText),
    Row(0x10081, "POSITIONREGTRAY1THINVERTSP", NumberToText),
    Row(0x10082, "POSITIONREGTRAY2HORIZSP", NumberToText),
    Row(0x10083, "POSITIONREGTRAY2PLAINVERTSP", NumberToText),
    Row(0x10084, "POSITIONREGTRAY2THICKVERTSP", NumberToText),
    Row(0x10085, "POSITIONREGTRAY2THINVERTSP", NumberToText),
    Row(0x10086, "POSITIONREGBYPASSTRAYHORIZSP", NumberToText),
    Row(0x10087, "POSITIONREGBPTRAYPLAINVERTSP", NumberToText),
    Row(0x10088, "POSITIONREGBPTRAYTHICKVERTSP", NumberToText),
    Row(0x10089, "POSITIONREGBPTRAYTHINVERTSP", NumberToText),
    Row(0x1008A, "POSITIONREGDTRAYHORIZSP", NumberToText),
    Row(0x1008B, "POSITIONREGDTRAYPLAINVERTSP", NumberToText),
    Row(0x1008C, "POSITIONREGDTRAYTHICKVERTSP", NumberToText),
    Row(0x1008D, "POSITIONREGDTRAYTHINVERTSP", NumberToText),
    Row(0x100C9, "BRANDID", NumberToText),
    Row(0x100A3, "AUTOIP", OnOffKeyword),
    Row(0x100A4, "DEBUGTOOL", DebugToolKeyword),
    Row(0x100A5, "AIRPRINT", EnableDisableKeyword),
    Row(0x100A6, "DISABLEUSBPORT", OnOffKeyword),
    Row(0x100A7, "MACHINETYPE", MachineTypeKeyword),
    Row(0x100A8, "1BEAMLDPOWER", NumberToText),
    Row(0x100A9, "2BEAMLDPOWER", NumberToText),
    EndRow(),
};

// Group 9, 25 options.
tagSetOption SPMode2OptionTable[] = {
    Row(0x100AD, "BUCKLEAMOUNTTRAY1PLAIN", NumberToText),    Row(0x100AE, "BUCKLEAMOUNTTRAY1THICK", NumberToText),
    Row(0x100AF, "BUCKLEAMOUNTTRAY1THIN", NumberToText),     Row(0x100B0, "BUCKLEAMOUNTTRAY2PLAIN", NumberToText),
    Row(0x100B1, "BUCKLEAMOUNTTRAY2THIN", NumberToText),     Row(0x100B2, "BUCKLEAMOUNTTRAY2THICK", NumberToText),
    Row(0x100B3, "BUCKLEAMOUNTBPTRAYPLAIN", NumberToText),   Row(0x100B4, "BUCKLEAMOUNTBPTRAYTHICK", NumberToText),
    Row(0x100B5, "BUCKLEAMOUNTBPTRAYTHIN", NumberToText),    Row(0x100B6, "BUCKLEAMOUNTDPTRAYPLAIN", NumberToText),
    Row(0x100B7, "BUCKLEAMOUNTDPTRAYTHICK", NumberToText),   Row(0x100B8, "BUCKLEAMOUNTDPTRAYTHIN", NumberToText),
    Row(0x100B9, "FUSINGTEMPERATUREPLAIN", NumberToText),    Row(0x100BA, "FUSINGTEMPERATURETHICK", NumberToText),
    Row(0x100BB, "FUSINGTEMPERATURETHICK2", NumberToText),   Row(0x100BC, "FUSINGTEMPERATURERECYCLED", NumberToText),
    Row(0x100BD, "FUSINGTEMPERATURESTANDBY", NumberToText),  Row(0x100BE, "FUSINGTEMPERATURELOWPOWER", NumberToText),
    Row(0x100BF, "FUSINGTEMPERATURETHIN", NumberToText),     Row(0x100C0, "FUSINGTEMPERATUREENVELOPE", NumberToText),
    Row(0x100C1, "FUSINGTEMPERATUREPOSTCARD", NumberToText), Row(0x100C2, "FUSINGTEMPERATURESPECIAL", NumberToText),
    Row(0x100C5, "SETTINGSC559DETECTION", OnOffKeyword),     Row(0x100CB, "SETTINGHANDINGMODE", OnOffKeyword),
    Row(0x100CC, "REFILLMODESETTING", RefillModeKeyword),    EndRow(),
};

// Group 11, 26 options.
tagSetOption SPMode3OptionTable[] = {
    Row(0x100CD, "MARKETING", MarketingKeyword),
    Row(0x100CE, "MODULEID", NumberToText),
    Row(0x100D0, "MOTORROTATIONTIME", NumberToText),
    Row(0x100CF, "SERIALNO", OptionTextLookup),
    Row(0x100D1, "SETTINGCHARGEBIAS", NumberToText),
    Row(0x100D2, "ADJUSTSCANMAGNIFICATION", NumberToText),
    Row(0x100D3, "DISPLAYTRANSFERTIME", NumberToText),
    Row(0x100D4, "DISPLAYPAPERFEEDPAGE", NumberToText),
    Row(0x100D5, "DISPLAYFUSINGTIME", NumberToText),
    Row(0x100D6, "DISPLAYTRANSFERPAGE", NumberToText),
    Row(0x100D7, "DISPLAYFUSINGPAGE", NumberToText),
    Row(0x100D8, "DISPLAYREMAINTRANSFER", NumberToText),
    Row(0x100D9, "DISPLAYREMAINPAPERFEED", NumberToText),
    Row(0x100DB, "DISPLAYREMAINFUSING", NumberToText),
    Row(0x100DA, "DISPLAYTOTALCOUNTER", NumberToText),
    Row(0x100DC, "SETTINGDEVELOPMENTBIAS", NumberToText),
    Row(0x100DE, "SETTINGPRINRABLEDOT", NumberToText),
    Row(0x100DD, "SETTINGPRINRABLESHEET", NumberToText),
    Row(0x100DF, "SETTINGEMLIFE", OnOffKeyword),
    Row(0x100E0, "CURLCONTROLMODE", NumberToText),
    Row(0x100E1, "ADJUSTCHARGEBIAS", NumberToText),
    Row(0x100E2, "PDLMENU", OnOffKeyword),
    Row(0x100E3, "SETTINGTRANSFERROLLERBIAS", NumberToText),
    Row(0x100E4, "INRUSHCONTROL", OnOffKeyword),
    Row(0x100E5, "FLICKERCONTROL", OnOffKeyword),
    Row(0x100E6, "SLEEPMODESETTING", SleepModeKeyword),
    EndRow(),
};

// Group 12, 16 options.
tagSetOption IPv6OptionTable[] = {
    Row(0x100E7, "IPV6DHCP", OnOffKeyword),
    Row(0x100E8, "DHCPV6ADDRESS", OptionTextLookup),
    Row(0x100E9, "STATELESSADDRESS", OptionTextLookup),
    Row(0x100EA, "LINKLOCALADDRESS", OptionTextLookup),
    Row(0x100EB, "IPV6DEFAULTGATEWAY", OptionTextLookup),
    Row(0x100EC, "MANUALADDRESS", OptionTextLookup),
    Row(0x100ED, "PREFIXLENGTH", NumberToText),
    Row(0x100EE, "IPV6GATEWAY", OptionTextLookup),
    Row(0x100EF, "IPV6ACTIVIVATED", OnOffKeyword),
    Row(0x100F0, "IPV6DNSMETHOD", AutoManualKeyword),
    Row(0x100F1, "IPV6AUTOPRIMARYDNS", OptionTextLookup),
    Row(0x100F2, "IPV6MANAULPRIMARYDNS", OptionTextLookup),
    Row(0x100F3, "IPV6AUTOSECONDARYDNS", OptionTextLookup),
    Row(0x100F4, "IPV6MANUALSECONDARYDNS", OptionTextLookup),
    Row(0x100F5, "IPV6AUTODOMAINNAME", OptionTextLookup),
    Row(0x100F6, "IPV6MANUALDOMAINNAME", OptionTextLookup),
    EndRow(),
};

// Group 13, 13 options.
tagSetOption WirelessOptionTable[] = {
    Row(0x100F8, "SSIDSET", OptionTextLookup),         Row(0x100F9, "COMMUNIMODESET", CommunicationModeKeyword),
    Row(0x100FA, "CHANNELSET", NumberToText),          Row(0x100FB, "AUTHENTICATION", AuthenticationKeyword),
    Row(0x100FC, "ENCRYPTION", EncryptionKeyword),     Row(0x100FD, "WPAPASS", OptionTextLookup),
    Row(0x100FE, "WEPKEYLEN", WepKeyLengthKeyword),    Row(0x100FF, "WEPKEYID", WepKeyIdKeyword),
    Row(0x10100, "WEPFORMAT", WepFormatKeyword),       Row(0x10101, "WEPKEY", OptionTextLookup),
    Row(0x100F7, "CONFIGMETHOD", ConfigMethodKeyword), Row(0x10103, "PINCODE", OptionTextLookup),
    Row(0x10102, "WPSMETHOD", WpsMethodKeyword),       EndRow(),
};

// Group 14, 12 options.
tagSetOption SPMode4OptionTable[] = {
    Row(0x10104, "ID2CODEDISPLAY", OptionTextLookup),
    Row(0x10105, "GWURL", OptionTextLookup),
    Row(0x10106, "RESCUEGWURL", OptionTextLookup),
    Row(0x10107, "HTTPPROXYHOST", OptionTextLookup),
    Row(0x10108, "HTTPPROXAUTUSR", OptionTextLookup),
    Row(0x10109, "HTTPPROXAUTPASS", OptionTextLookup),
    Row(0x1010A, "CERUPDTREQID", OptionTextLookup),
    Row(0x1010B, "CERTMACROVSN", OptionTextLookup),
    Row(0x1010C, "CERTPACVSN", OptionTextLookup),
    Row(0x1010D, "CERTGWURL", OptionTextLookup),
    Row(0x1010E, "INSTLID", OptionTextLookup),
    Row(0x1010F, "INSTLREFSECTION", OptionTextLookup),
    EndRow(),
};

// Group 15, 7 options.
tagSetOption RemoteOptionTable[] = {
    Row(0x10110, "HTTPPROXYUSE", EnableDisableKeyword), Row(0x10111, "HTTPPROXPORTNO", NumberToText),
    Row(0x10112, "HTTPPROXYHOST", OptionTextLookup),    Row(0x10113, "HTTPPROXAUTUSR", OptionTextLookup),
    Row(0x10114, "HTTPPROXAUTPASS", OptionTextLookup),  Row(0x10115, "INSTLID", OptionTextLookup),
    Row(0x10116, "INSTLREFSECTION", OptionTextLookup),  EndRow(),
};
// Pairs a group number, as callers pass it to SendGroup, with the table that renders it.
struct GroupTable {
  int group;
  SetOptionGroup table;
};

// In the order the builder refers to them.
constexpr GroupTable kGroupTables[] = {
    {PaperInputGroup, PaperInputOptionTable}, {MaintenanceGroup, MaintenanceOptionTable},
    {SystemGroup, SystemOptionTable},         {Network1Group, Network1OptionTable},
    {Network2Group, Network2OptionTable},     {Network3Group, Network3OptionTable},
    {PrinterGroup, PrinterOptionTable},       {WirelessGroup, WirelessOptionTable},
    {SPMode1Group, SPMode1OptionTable},       {SPMode2Group, SPMode2OptionTable},
    {SPMode3Group, SPMode3OptionTable},       {IPv6Group, IPv6OptionTable},
    {SPMode4Group, SPMode4OptionTable},       {RemoteGroup, RemoteOptionTable},
};

// Linear search up to the terminator row. The first row with the id takes the value and is marked,
// and 1 is returned; an id missing from the table returns 0 and changes nothing. Setting the same
// option again before a send only replaces the value, so just the last one is rendered.
int SetOption(SetOptionGroup table, std::int32_t itemId, std::int32_t value) {
  for (tagSetOption* row = table; row->itemId != 0; ++row) {
    if (row->itemId == itemId) {
      row->value = value;
      row->changed = 1;
      return 1;
    }
  }
  return 0;
}

}  // namespace

// Returns the first entry with the group number, or nullptr for a number in no entry. The table
// returned is the same array the matching Set*Option writes to.
SetOptionGroup OptionTableOfGroup(int group) {
  for (const auto& entry : kGroupTables)
    if (entry.group == group) return entry.table;
  return nullptr;
}

SendStatus SendSetCommand(const SetCommandText& text) {
  // A send that fails inside tells its caller that nothing reached the
  // device: the page keeps its values and says so.
  return Guarded(L"command sender", SendStatus::NotConnected, [&] {
    // NetworkMode decides the channel at send time: nonzero goes to the network sender, zero to
    // the USB vendor command.
    if (NetworkMode != 0) return SendNetworkCommand(text.Length(), text.Data());
    return SendUsbVendorCommand(text.Length(), text.Data());
  });
}

// The Set*Option indexes below follow the order of kGroupTables. Reordering that array changes
// which table each setter writes, while SendGroup still finds tables by group number.
CPJLSetOptions::CPJLSetOptions() : m_valid(1) {
  for (std::size_t i = 0; i < std::size(kGroupTables); ++i) m_tables[i] = kGroupTables[i].table;
}

// Each setter returns 1 when the id belongs to its group's table and 0 otherwise.
int CPJLSetOptions::SetPaperInputOption(std::int32_t id, std::int32_t v) { return SetOption(m_tables[0], id, v); }
int CPJLSetOptions::SetMaintenanceOption(std::int32_t id, std::int32_t v) { return SetOption(m_tables[1], id, v); }
int CPJLSetOptions::SetSystemOption(std::int32_t id, std::int32_t v) { return SetOption(m_tables[2], id, v); }
int CPJLSetOptions::SetNetwork1Option(std::int32_t id, std::int32_t v) { return SetOption(m_tables[3], id, v); }
int CPJLSetOptions::SetNetwork2Option(std::int32_t id, std::int32_t v) { return SetOption(m_tables[4], id, v); }
int CPJLSetOptions::SetNetwork3Option(std::int32_t id, std::int32_t v) { return SetOption(m_tables[5], id, v); }
int CPJLSetOptions::SetPrinterOption(std::int32_t id, std::int32_t v) { return SetOption(m_tables[6], id, v); }
int CPJLSetOptions::SetWirelessOption(std::int32_t id, std::int32_t v) { return SetOption(m_tables[7], id, v); }
int CPJLSetOptions::SetSPMode1Option(std::int32_t id, std::int32_t v) { return SetOption(m_tables[8], id, v); }
int CPJLSetOptions::SetSPMode2Option(std::int32_t id, std::int32_t v) { return SetOption(m_tables[9], id, v); }
int CPJLSetOptions::SetSPMode3Option(std::int32_t id, std::int32_t v) { return SetOption(m_tables[10], id, v); }
int CPJLSetOptions::SetIPv6Option(std::int32_t id, std::int32_t v) { return SetOption(m_tables[11], id, v); }
int CPJLSetOptions::SetSPMode4Option(std::int32_t id, std::int32_t v) { return SetOption(m_tables[12], id, v); }
int CPJLSetOptions::SetRemoteOption(std::int32_t id, std::int32_t v) { return SetOption(m_tables[13], id, v); }

// Returns false for an unknown group or when no row is marked. In both cases `text` gets nothing.
bool CPJLSetOptions::RenderGroup(int group, SetCommandText& text) {
  SetOptionGroup table = OptionTableOfGroup(group);
  if (table == nullptr) return false;
  bool marked = false;
  for (tagSetOption* row = table; row->itemId != 0; ++row) {
    if (row->changed != 1) continue;
    marked = true;
    // The mark is cleared as the row is rendered, before any send. A later SendGroup renders the
    // row again only after it is set again.
    row->changed = 0;
    std::string_view keyword(row->keyword, strnlen(row->keyword, sizeof row->keyword));
    if (row->converter == nullptr) {
      // MACADDR: the value itself stands in for the count and the text.
      text.AppendNumber(keyword, row->value);
      continue;
    }
    // The area starts empty, so a converter that knows no text for the value
    // sends an empty value rather than stray digits.
    char valueText[kValueTextAreaSize] = {};
    row->converter(row->value, valueText);
    // The value text is bounded by the area, so a converter that fills all 256 bytes without a
    // zero still yields at most 256 characters.
    text.Append(keyword, std::string_view(valueText, strnlen(valueText, sizeof valueText)));
  }
  return marked;
}

// m_lastSend is emptied first. After a 0 return, which means an unknown group or nothing marked,
// it holds no status. After a 1 return it holds the result of the send.
int CPJLSetOptions::SendGroup(int group) {
  m_lastSend.reset();
  SetCommandText text;
  if (!RenderGroup(group, text)) return 0;
  m_lastSend = SendSetCommand(text);
  return 1;
}
