// Which "@TYV_SET" keyword sets which block bytes. One table: a new keyword
// is one more row.
#include "model.h"

#include <arpa/inet.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>

namespace devsim {
namespace {

// Pairs a keyword a setting may carry with the byte written for it. apply compares the text
// exactly, so case and spelling must match, and the first matching row wins.
struct Choice {
  std::string_view text;
  // This is the device code that gets stored, not the row's position in its list: kSizeUnit starts
  // at 1, and kPaperSize skips numbers.
  std::uint8_t value;
};

// Also serves single-bit rules. With mask 0x20, ON's 1 is shifted up to bit 5, and OFF's 0 clears
// that bit.
constexpr Choice kOnOff[] = {{"OFF", 0}, {"ON", 1}};
constexpr Choice kAutoManual[] = {{"MANUAL", 0}, {"AUTO", 1}};
constexpr Choice kEnableDisable[] = {{"DISABLE", 0}, {"ENABLE", 1}};
constexpr Choice kTonerEnd[] = {{"CONTINUEPRINTING", 0}, {"STOPPRINTING", 1}};
constexpr Choice kDuplex[] = {{"OFF", 0}, {"SHORTEDGE", 1}, {"LONGEDGE", 2}};
constexpr Choice kBypass[] = {{"MACHINE", 0}, {"ANY", 1}, {"CUSTOM", 2}};
constexpr Choice kConfigMethod[] = {{"MANUAL", 0}, {"WPS", 1}};
constexpr Choice kCommunication[] = {{"INFRASTRUCTURE", 0}, {"AD-HOC", 1}};
constexpr Choice kAuthentication[] = {{"OPENSYSTEM", 0}, {"SHAREDKEY", 1}, {"WPA2-PSK", 2}, {"MIXEDWPAWPA2", 3}};
constexpr Choice kEncryption[] = {{"NONE", 0}, {"WEP", 1}, {"AES", 2}, {"MIXEDTKIPAES", 3}};
constexpr Choice kWepKeyLength[] = {{"64BITS", 0}, {"128BITS", 1}};
constexpr Choice kWepFormat[] = {{"HEX", 0}, {"ASCII", 1}};
constexpr Choice kWepKeyId[] = {{"#1", 0}, {"#2", 1}, {"#3", 2}, {"#4", 3}};
constexpr Choice kSmtpAuth[] = {{"ANONYMOUS", 0}, {"SMTPAUTH", 1}, {"POPBEFORESMTP", 2}};
constexpr Choice kEthernetSpeed[] = {{"AUTO", 0}, {"10MHALF", 1}, {"10MFULL", 2}, {"100MHALF", 3}, {"100MFULL", 4}};
constexpr Choice kSizeUnit[] = {{"MM", 1}, {"INCH", 2}};
constexpr Choice kOrientation[] = {{"PORTRAIT", 0}, {"LANDSCAPE", 1}};
constexpr Choice kCourier[] = {{"REGULAR", 1}, {"DARK", 2}};
constexpr Choice kPriorityTray[] = {{"TRAY1", 1}, {"TRAY2", 2}, {"BYPASSTRAY", 3}};
constexpr Choice kPowerSave[] = {{"OFF", 0}, {"30S", 1}, {"ON", 2}};
constexpr Choice kWifiType[] = {{"24GHZ", 0}, {"5GHZ", 1}};
constexpr Choice kSleepMode[] = {{"NOTLIMITED", 1}, {"LIMITEDHIGH", 2}, {"LIMITEDMID", 3}, {"LIMITEDLOW", 4}};
// MARKETING stores these with mask 0x38, so the codes land in bits 3 to 5. CHINA's 4 becomes 0x20,
// and any code up to 7 fits.
constexpr Choice kMarketing[] = {{"JAPAN", 0}, {"USA", 1}, {"EUROPE", 2}, {"ASIA", 3}, {"CHINA", 4}, {"TAIWAN", 5}};
constexpr Choice kConnectMode[] = {{"WIFI", 1}};  // block 45 byte 39: 1 wireless
constexpr Choice kDebugTool[] = {{"OFF", 0}, {"TCP", 1}, {"USB", 2}};
constexpr Choice kMachineType[] = {{"REMOTE", 1}, {"PAAS", 2}};
constexpr Choice kRefillMode[] = {{"AUTOREFILL", 0}, {"PUREREFILL", 1}};
constexpr Choice kLanguage[] = {{"ENGLISH", 1},
                                {"FRENCH", 2},
                                {"GERMAN", 3},
                                {"ITALIAN", 4},
                                {"SPANISH", 5},
                                {"DUTCH", 6},
                                {"DANISH", 7},
                                {"SWEDISH", 8},
                                {"NORWEGIAN", 9},
                                {"PORTUGUESE", 10},
                                {"POLISH", 11},
                                {"CZECH", 12},
                                {"HUNGARIAN", 13},
                                {"FINNISH", 14},
                                {"JAPANESE", 15},
                                {"SIMPLIFIEDCHINESE", 16},
                                {"TRADITIONALCHINESE", 17},
                                {"RUSSIAN", 18},
                                {"TURKISH", 19},
                                {"BRAZIL", 20},
                                {"ARABIC", 21},
                                {"KAZAKH", 22}};
// SYMSET writes these codes through putNumber with width 4 at block 10 offset 12, not as a single
// byte.
constexpr Choice kSymbolSet[] = {
    {"ROMAN8", 0},   {"ROMAN9", 1},  {"ISOL1", 2},   {"ISOL2", 3},    {"ISOL5", 4},   {"PC8", 5},     {"PC8DN", 6},
    {"PC850", 7},    {"PC852", 8},   {"PC858", 9},   {"PC8TK", 10},   {"WINL1", 11},  {"WINL2", 12},  {"WINL5", 13},
    {"DESKTOP", 14}, {"PSTEXT", 15}, {"VNINTL", 16}, {"VNUS", 17},    {"MSPUBL", 18}, {"MATH8", 19},  {"PSMATH", 20},
    {"VNMATH", 21},  {"PIFONT", 22}, {"LEGAL", 23},  {"ISO4", 24},    {"ISO6", 25},   {"ISO11", 26},  {"ISO15", 27},
    {"ISO17", 28},   {"ISO21", 29},  {"ISO60", 30},  {"ISO69", 31},   {"WIN30", 32},  {"MCTEXT", 33}, {"ISOL6", 34},
    {"ISOL9", 35},   {"PC775", 36},  {"PC1004", 37}, {"WINBALT", 38}, {"SYMBOL", 39}, {"WDINGS", 40}, {"ITCZD", 41}};
// The device's paper codes by keyword ("B6" is code 35 and 88; the first wins).
constexpr Choice kPaperSize[] = {{"LETTER", 1},
                                 {"LEGAL", 5},
                                 {"HALFLETTER", 6},
                                 {"EXECUTIVE", 7},
                                 {"A4", 9},
                                 {"A5", 11},
                                 {"B5", 13},
                                 {"FOOLSCAP", 14},
                                 {"FOLIO", 15},
                                 {"FGL", 16},
                                 {"COM10", 20},
                                 {"DL", 27},
                                 {"C5", 28},
                                 {"C6", 31},
                                 {"B6", 35},
                                 {"MONARCH", 37},
                                 {"POSTCARDS", 43},
                                 {"REPLYPAIDCARD", 69},
                                 {"A6", 70},
                                 {"JPNENV3", 73},
                                 {"JPNENV4", 74},
                                 {"A5L", 78},
                                 {"REPLYPAIDCARDR", 82},
                                 {"YOH0ENV", 86},
                                 {"YOH4ENV", 91},
                                 {"K16", 93},
                                 {"GLEGAL", 124},
                                 {"FS", 126},
                                 {"AFOOLSCAP", 127},
                                 {"ANYSIZE", 254},
                                 {"CUSTOM", 255}};
// Codes 1 to 18, plus 254. Each tray's media-type rule writes one of them as one byte in the
// status block.
constexpr Choice kPaperType[] = {{"PLAIN", 1},       {"RECYCLED", 2},   {"COLOR", 3},    {"LETTERHEAD", 4},
                                 {"PREPRINTED", 5},  {"PREPUNCHED", 6}, {"LABELS", 7},   {"BOND", 8},
                                 {"CARDSTOCK", 9},   {"TABSTOCK", 10},  {"OHP", 11},     {"THICK", 12},
                                 {"THICKPAPER", 13}, {"ENVELOPE", 14},  {"THIN", 15},    {"THICKPLAIN", 16},
                                 {"THINNER", 17},    {"SPECIAL", 18},   {"ANYTYPE", 254}};

// A place in the blocks: `width` bytes of block `block` from `offset`.
struct Place {
  // A default-constructed place has width 0. The Text loop stops at the first such place, which is
  // how the unused slots of a rule's places are marked.
  std::uint8_t block = 0, offset = 0, width = 0;
};

// apply switches on this. Choice reads the choices and mask, Number reads scale and bias, Decimal
// reads scale only, and Address and Text read only the places.
enum class Form {
  Choice,   // a keyword of `choices`, stored as its byte (within `mask`)
  Number,   // signed decimal, stored times `scale` plus `bias`, little-endian
  Decimal,  // "%5.2f"-style number, stored times `scale`, rounded
  Address,  // dotted IPv4 address, four bytes
  Text,     // 8-bit text, zero-padded; a longer text continues in the next places
};

// One table row: how one keyword's value is checked, converted and where its bytes go.
struct Rule {
  // Compared exactly with the element's keyword, so input must use the spelling listed in the
  // table.
  std::string_view keyword;
  Form form;
  // Only Text reads past the first entry. Every other form writes at places[0] alone.
  std::array<Place, 3> places;
  // Views one of the constexpr arrays above, which live for the whole program. It is empty for
  // every form other than Choice.
  std::span<const Choice> choices{};
  // 0xFF writes the code over the place's full width. Any other mask rewrites only the masked bits
  // of the single byte at the place's offset, keeps the rest of that byte, and ignores the width.
  std::uint8_t mask = 0xFF;
  // Number stores value * scale + bias. CHANNELSET "5" with scale 1 and bias 1 stores 6, and
  // TRAY1CUSTOMWIDTHMM "2100" with scale 100 stores 210000. Decimal uses scale alone.
  int scale = 1;
  int bias = 0;
};

// Width defaults to 1, so most rows name a single byte.
constexpr Place at(std::uint8_t block, std::uint8_t offset, std::uint8_t width = 1) { return {block, offset, width}; }

// Only the first place is set; the other two keep width 0.
Rule choice(std::string_view k, Place p, std::span<const Choice> c, std::uint8_t mask = 0xFF) {
  return {k, Form::Choice, {p}, c, mask};
}
Rule number(std::string_view k, Place p, int scale = 1, int bias = 0) {
  return {k, Form::Number, {p}, {}, 0xFF, scale, bias};
}
// Bias stays 0, and apply's Decimal case never reads it anyway.
Rule decimal(std::string_view k, Place p, int scale) { return {k, Form::Decimal, {p}, {}, 0xFF, scale}; }
// The place's width is not used here: apply always hands putAddress exactly four bytes.
Rule address(std::string_view k, Place p) { return {k, Form::Address, {p}}; }
// Pieces of the value fill first, then second, then third, in that order. An omitted place has
// width 0 and ends the split.
Rule text(std::string_view k, Place first, Place second = {}, Place third = {}) {
  return {k, Form::Text, {first, second, third}};
}

// Built once, on the first call, as a function-local static, and returned by reference for the
// rest of the program. applySetting searches it front to back, so if a keyword appeared in two
// rows only the first would ever apply. Rows may share one byte when their masks differ, as the
// e-mail alert flags at offset 5 of blocks 11 and 12 do.
const std::vector<Rule>& rules() {
  static const std::vector<Rule> table = {
      // Paper input: sizes and types in the status block, the rest in block 2.
      choice("INTRAY1SIZE", at(127, 45), kPaperSize),
      choice("MEDIATYPETRAY1", at(127, 49), kPaperType),
      choice("INTRAY2SIZE", at(127, 46), kPaperSize),
      choice("MEDIATYPETRAY2", at(127, 50), kPaperType),
      choice("INTRAYMSIZE", at(127, 44), kPaperSize),
      choice("MEDIATYPEBP", at(127, 48), kPaperType),
      choice("TRAY1CUSTOMSIZEUNIT", at(2, 10), kSizeUnit),
      number("TRAY1CUSTOMWIDTHMM", at(2, 16, 4), 100),  // tenths sent, thousandths kept
      number("TRAY1CUSTOMLENGTHMM", at(2, 12, 4), 100),
      number("TRAY1CUSTOMWIDTHINCH", at(2, 48, 4)),
      number("TRAY1CUSTOMLENGTHINCH", at(2, 44, 4)),
      choice("BPTRAYCUSTOMSIZEUNIT", at(2, 11), kSizeUnit),
      number("BPTRAYCUSTOMWIDTHMM", at(2, 24, 4), 100),
      number("BPTRAYCUSTOMLENGTHMM", at(2, 20, 4), 100),
      number("BPTRAYCUSTOMWIDTHINCH", at(2, 56, 4)),
      number("BPTRAYCUSTOMLENGTHINCH", at(2, 52, 4)),
      choice("PRIORITYTRAY", at(2, 5), kPriorityTray),
      choice("BYPASSSETTING", at(2, 6), kBypass),
      choice("SIZEDETECTERROR", at(2, 7), kOnOff),
      // Maintenance: registration offsets, signed bytes.
      number("POSITIONREGTRAY2HORIZ", at(2, 28)),
      number("POSITIONREGTRAY2VERT", at(2, 29)),
      number("POSITIONREGDTRAYHORIZ", at(2, 30)),
      number("POSITIONREGDTRAYVERT", at(2, 31)),
      number("POSITIONREGTRAY1HORIZ", at(2, 32)),
      number("POSITIONREGTRAY1VERT", at(2, 33)),
      number("POSITIONREGBYPASSTRAYHORIZ", at(2, 34)),
      number("POSITIONREGBYPASSTRAYVERT", at(2, 35)),
      // System.
      text("MACHINECOMMENT", at(45, 6, 32)),
      choice("AUTOCONTINUE", at(1, 48), kOnOff),
      number("COPIES", at(1, 60, 2)),
      choice("SUBPAPER", at(1, 49), kOnOff),
      choice("2SIDEDPRINT", at(1, 58), kDuplex),
      choice("BLANKPAGES", at(1, 50), kOnOff),
      choice("LOWPOWERSTANDBY", at(1, 51), kOnOff),
      choice("POWERSAVE", at(1, 52), kPowerSave),
      number("POWERSAVETIMER", at(1, 53)),
      choice("PRINTPSERR", at(1, 59), kOnOff),
      choice("LANGUAGE", at(1, 56), kLanguage),
      choice("LOWHUMIDITY", at(45, 38), kOnOff),
      number("ADJUSTIMAGEDENSITY", at(45, 5)),
      choice("ACCESSCODE", at(1, 57), kOnOff),
      choice("TONERENDSETTING", at(127, 53), kTonerEnd),
      text("ADMINACCESSCODE", at(5, 46, 8)),
      // Network 1.
      choice("DHCP", at(4, 63), kOnOff),
      address("IPADDR", at(6, 10, 4)),
      address("SUBNETMASK", at(6, 14, 4)),
      address("GATEWAYADDR", at(6, 18, 4)),
      choice("DNSSET", at(7, 56), kAutoManual),
      address("DNSSERVERIP", at(6, 22, 4)),
      text("DNSDOMAINNAME", at(7, 5, 32)),
      number("USBTIMEOUT", at(5, 8, 2)),
      number("NETWORKTIMEOUT", at(5, 6, 2)),
      choice("USBSERFLAG", at(7, 57), kOnOff),
      choice("WIFIACTIVATED", at(5, 58), kOnOff),
      choice("ETHERNETSPEED", at(5, 5), kEthernetSpeed),
      text("WIFIDIRECTSSID", at(90, 13, 32)),
      text("WIFIDIRECTPASSWORD", at(69, 20, 32)),
      choice("WIFITYPE", at(90, 45), kWifiType),
      choice("NWCONNECTMODE", at(45, 39), kConnectMode),
      // Network 2.
      text("SNMPCMMNAME", at(9, 5, 15)),
      text("SNMPIPADDR", at(8, 38, 26), at(41, 26, 38)),
      choice("SMTPAUTH", at(6, 39), kSmtpAuth),
      text("SMTPSERVERADDR", at(68, 6, 50), at(69, 6, 14)),
      number("SMTPPORTNO", at(6, 40, 2)),
      text("SMTPUSERNAME", at(9, 20, 32)),
      text("SMTPPASSWORD", at(10, 26, 32)),
      text("SMTPADMINEMALADDR", at(6, 42, 22), at(42, 6, 42)),
      choice("IPSECACTIVATED", at(82, 8), kOnOff),
      // Network 3: e-mail alerts.
      text("EMAIL1NAME", at(11, 6, 32)),
      text("EMAIL1ADDRESS", at(11, 42, 20), at(13, 6, 44)),
      text("EMAIL2NAME", at(12, 6, 32)),
      text("EMAIL2ADDRESS", at(12, 38, 20), at(14, 6, 44)),
      choice("EMAIL1NOPAPER", at(11, 5), kOnOff, 0x02),
      choice("EMAIL1LOWTONER", at(11, 5), kOnOff, 0x04),
      choice("EMAIL1NOTONER", at(11, 5), kOnOff, 0x08),
      choice("EMAIL1DOOROPEN", at(11, 5), kOnOff, 0x10),
      choice("EMAIL1JAM", at(11, 5), kOnOff, 0x20),
      choice("EMAIL1SC", at(11, 5), kOnOff, 0x80),
      choice("EMAIL2NOPAPER", at(12, 5), kOnOff, 0x02),
      choice("EMAIL2LOWTONER", at(12, 5), kOnOff, 0x04),
      choice("EMAIL2NOTONER", at(12, 5), kOnOff, 0x08),
      choice("EMAIL2DOOROPEN", at(12, 5), kOnOff, 0x10),
      choice("EMAIL2JAM", at(12, 5), kOnOff, 0x20),
      choice("EMAIL2SC", at(12, 5), kOnOff, 0x80),
      // Printer (PCL).
      choice("ORIENTATION", at(10, 5), kOrientation),
      number("FORMLINES", at(10, 18)),
      number("FONTNUMBER", at(10, 6, 2)),
      decimal("PTSIZE", at(10, 8, 4), 4),    // quarter points
      decimal("PITCH", at(10, 16, 2), 100),  // hundredths
      choice("SYMSET", at(10, 12, 4), kSymbolSet),
      choice("COURIER", at(10, 19), kCourier),
      choice("WIDEA4", at(10, 20), kOnOff),
      choice("CRTOLF", at(10, 21), kOnOff),
      // SP mode 1: registration by tray and paper, switches, laser power.
      number("POSITIONREGTRAY1HORIZSP", at(70, 16)),
      number("POSITIONREGTRAY1PLAINVERTSP", at(70, 8)),
      number("POSITIONREGTRAY1THICKVERTSP", at(70, 9)),
      number("POSITIONREGTRAY1THINVERTSP", at(70, 10)),
      number("POSITIONREGTRAY2HORIZSP", at(70, 17)),
      number("POSITIONREGTRAY2PLAINVERTSP", at(70, 11)),
      number("POSITIONREGTRAY2THICKVERTSP", at(72, 7)),
      number("POSITIONREGTRAY2THINVERTSP", at(70, 12)),
      number("POSITIONREGBYPASSTRAYHORIZSP", at(70, 15)),
      number("POSITIONREGBPTRAYPLAINVERTSP", at(70, 5)),
      number("POSITIONREGBPTRAYTHICKVERTSP", at(70, 6)),
      number("POSITIONREGBPTRAYTHINVERTSP", at(70, 7)),
      number("POSITIONREGDTRAYHORIZSP", at(70, 18)),
      number("POSITIONREGDTRAYPLAINVERTSP", at(70, 13)),
      number("POSITIONREGDTRAYTHICKVERTSP", at(72, 8)),
      number("POSITIONREGDTRAYTHINVERTSP", at(70, 14)),
      number("BRANDID", at(39, 36)),
      choice("AUTOIP", at(71, 18), kOnOff),
      choice("DEBUGTOOL", at(71, 16), kDebugTool),
      choice("AIRPRINT", at(71, 17), kEnableDisable),
      choice("DISABLEUSBPORT", at(72, 15), kOnOff),
      choice("MACHINETYPE", at(72, 16), kMachineType),
      number("1BEAMLDPOWER", at(72, 18)),
      number("2BEAMLDPOWER", at(72, 19)),
      // SP mode 2: buckle amounts and fusing temperatures.
      number("BUCKLEAMOUNTTRAY1PLAIN", at(70, 22)),
      number("BUCKLEAMOUNTTRAY1THICK", at(70, 23)),
      number("BUCKLEAMOUNTTRAY1THIN", at(70, 24)),
      number("BUCKLEAMOUNTTRAY2PLAIN", at(70, 25)),
      number("BUCKLEAMOUNTTRAY2THIN", at(70, 26)),
      number("BUCKLEAMOUNTTRAY2THICK", at(72, 5)),
      number("BUCKLEAMOUNTBPTRAYPLAIN", at(70, 19)),
      number("BUCKLEAMOUNTBPTRAYTHICK", at(70, 20)),
      number("BUCKLEAMOUNTBPTRAYTHIN", at(70, 21)),
      number("BUCKLEAMOUNTDPTRAYPLAIN", at(70, 27)),
      number("BUCKLEAMOUNTDPTRAYTHICK", at(72, 6)),
      number("BUCKLEAMOUNTDPTRAYTHIN", at(70, 28)),
      number("FUSINGTEMPERATUREPLAIN", at(70, 29)),
      number("FUSINGTEMPERATURETHICK", at(70, 30)),
      number("FUSINGTEMPERATURETHICK2", at(39, 40)),
      number("FUSINGTEMPERATURERECYCLED", at(39, 41)),
      number("FUSINGTEMPERATURESTANDBY", at(72, 9)),
      number("FUSINGTEMPERATURELOWPOWER", at(72, 10)),
      number("FUSINGTEMPERATURETHIN", at(70, 31)),
      number("FUSINGTEMPERATUREENVELOPE", at(70, 32)),
      number("FUSINGTEMPERATUREPOSTCARD", at(70, 33)),
      number("FUSINGTEMPERATURESPECIAL", at(72, 17)),
      choice("SETTINGSC559DETECTION", at(39, 37), kOnOff),
      choice("SETTINGHANDINGMODE", at(70, 38), kOnOff),
      choice("REFILLMODESETTING", at(127, 54), kRefillMode),
      // SP mode 3: engine values, destination, serial number.
      choice("MARKETING", at(127, 9), kMarketing, 0x38),
      number("MODULEID", at(71, 15)),
      text("SERIALNO", at(39, 42, 12)),
      number("SETTINGCHARGEBIAS", at(70, 52, 2)),
      number("ADJUSTSCANMAGNIFICATION", at(70, 34)),
      number("SETTINGDEVELOPMENTBIAS", at(70, 54, 2)),
      number("SETTINGPRINRABLEDOT", at(70, 36)),
      number("SETTINGPRINRABLESHEET", at(70, 35)),
      choice("SETTINGEMLIFE", at(71, 8), kOnOff),
      number("CURLCONTROLMODE", at(72, 11)),
      number("ADJUSTCHARGEBIAS", at(72, 12)),
      choice("PDLMENU", at(127, 51), kOnOff),
      number("SETTINGTRANSFERROLLERBIAS", at(70, 37)),
      choice("INRUSHCONTROL", at(72, 56), kOnOff),
      choice("FLICKERCONTROL", at(72, 57), kOnOff),
      choice("SLEEPMODESETTING", at(1, 8), kSleepMode),
      // SP mode 4 and the remote-service page: gateway values.
      text("ID2CODEDISPLAY", at(91, 5, 18)),
      text("GWURL", at(92, 5, 58), at(93, 5, 24)),
      text("RESCUEGWURL", at(94, 5, 58), at(95, 5, 24)),
      text("HTTPPROXYHOST", at(102, 5, 52), at(103, 5, 52), at(104, 8, 24)),
      text("HTTPPROXAUTUSR", at(91, 23, 32)),
      text("HTTPPROXAUTPASS", at(95, 29, 32)),
      text("CERUPDTREQID", at(96, 5, 58), at(97, 5, 6)),
      text("CERTMACROVSN", at(91, 55, 9)),
      text("CERTPACVSN", at(97, 11, 17)),
      text("CERTGWURL", at(97, 28, 34), at(98, 5, 48)),
      text("INSTLID", at(93, 29, 32)),
      text("INSTLREFSECTION", at(99, 5, 52), at(100, 5, 52), at(101, 5, 24)),
      choice("HTTPPROXYUSE", at(104, 34), kEnableDisable),
      number("HTTPPROXPORTNO", at(104, 32, 2)),
      // IPv6.
      choice("IPV6DHCP", at(82, 5), kOnOff),
      text("MANUALADDRESS", at(77, 6, 58)),
      number("PREFIXLENGTH", at(82, 6)),
      text("IPV6GATEWAY", at(78, 6, 58)),
      choice("IPV6ACTIVIVATED", at(82, 7), kOnOff),
      choice("IPV6DNSMETHOD", at(82, 9), kAutoManual),
      text("IPV6MANAULPRIMARYDNS", at(83, 6, 58)),
      text("IPV6MANUALSECONDARYDNS", at(84, 6, 58)),
      text("IPV6MANUALDOMAINNAME", at(85, 6, 58)),
      // Wireless.
      choice("CONFIGMETHOD", at(87, 5), kConfigMethod),
      text("SSIDSET", at(87, 6, 32)),
      choice("COMMUNIMODESET", at(87, 38), kCommunication),
      number("CHANNELSET", at(87, 39), 1, 1),  // list position sent, channel kept
      choice("AUTHENTICATION", at(87, 40), kAuthentication),
      choice("ENCRYPTION", at(87, 41), kEncryption),
      text("WPAPASS", at(87, 42, 22), at(88, 5, 40), at(88, 49, 2)),
      choice("WEPKEYLEN", at(88, 45), kWepKeyLength),
      choice("WEPKEYID", at(88, 46), kWepKeyId),
      choice("WEPFORMAT", at(88, 47), kWepFormat),
      text("WEPKEY", at(89, 5, 26)),
  };
  return table;
}

// Succeeds only when from_chars consumes the whole text: an optional minus sign and decimal
// digits. A leading plus, blanks, an empty text, trailing characters and values beyond the range
// of long long all give nullopt.
std::optional<long long> parseInteger(std::string_view text) {
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Skips only leading blanks; trailing blanks or any other leftover character fail the end check.
// "inf" or "nan", which from_chars can parse, are refused by isfinite.
std::optional<double> parseDecimal(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);  // "%5.2f" pads with blanks
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Returns false without writing when the value does not fit width bytes as either an unsigned or a
// signed number. Width 1 takes -128 to 255, width 2 takes -32768 to 65535, and width 4 or more
// takes -2147483648 to 4294967295.
bool storeNumber(Blocks& blocks, Place p, long long value) {
  // Capping at 32 bits keeps the shift in range and matches the uint32_t handed to putNumber.
  const long long limit = p.width >= 4 ? 0xFFFFFFFFLL : (1LL << (8 * p.width)) - 1;
  const long long lowest = -(limit / 2) - 1;  // the signed range of the width
  if (value > limit || value < lowest) return false;
  // A negative value becomes its two's-complement pattern, so -3 is passed as 0xFFFFFFFD together
  // with the width.
  putNumber(blocks[p.block], p.offset, p.width, static_cast<std::uint32_t>(value));
  return true;
}

// Checks and writes one value according to the rule's form. Every BadValue return happens before
// any write, so a rejected value leaves the blocks exactly as they were; Applied means bytes were
// written.
ElementOutcome apply(Blocks& blocks, const Rule& rule, std::string_view value) {
  const Place& first = rule.places[0];
  switch (rule.form) {
    case Form::Choice: {
      auto found =
          std::find_if(rule.choices.begin(), rule.choices.end(), [&](const Choice& c) { return c.text == value; });
      // Any text not in the list, including one that differs only in letter case, gives BadValue
      // and nothing is written.
      if (found == rule.choices.end()) return ElementOutcome::BadValue;
      if (rule.mask != 0xFF) {
        std::uint8_t& byte = blocks[first.block][first.offset];
        // Shifting by the mask's lowest set bit lines the code up with its field. MARKETING's mask
        // 0x38 gives shift 3, so EUROPE's 2 becomes 0x10. Bits outside 0x38 are kept, and bits of
        // the code that fall beyond the mask are dropped.
        const int shift = std::countr_zero(rule.mask);
        // The masked bits are cleared before the new ones are set, so OFF really turns a flag off:
        // EMAIL1JAM OFF leaves the byte ANDed with ~0x20.
        byte = static_cast<std::uint8_t>((byte & ~rule.mask) | ((found->value << shift) & rule.mask));
        return ElementOutcome::Applied;
      }
      // Whole-field store: kSymbolSet codes go to four bytes, and every other choice row here goes
      // to one.
      putNumber(blocks[first.block], first.offset, first.width, found->value);
      return ElementOutcome::Applied;
    }
    case Form::Number: {
      auto number = parseInteger(value);
      // Bounding the magnitude before multiplying keeps value * scale + bias inside long long even
      // at scale 100. storeNumber then checks the result against the width.
      if (!number || std::llabs(*number) > 0xFFFFFFFFLL) return ElementOutcome::BadValue;
      return storeNumber(blocks, first, *number * rule.scale + rule.bias) ? ElementOutcome::Applied
                                                                          : ElementOutcome::BadValue;
    }
    case Form::Decimal: {
      auto number = parseDecimal(value);
      // The 1e9 bound keeps the scaled product inside long long for llround. For example, PTSIZE "
      // 12.13" times 4 is 48.52, which rounds to 49, and PITCH "10.00" times 100 is 1000.
      if (!number || std::fabs(*number) > 1e9) return ElementOutcome::BadValue;
      return storeNumber(blocks, first, std::llround(*number * rule.scale)) ? ElementOutcome::Applied
                                                                            : ElementOutcome::BadValue;
    }
    case Form::Address: {
      in_addr parsed{};
      // inet_pton needs a null-terminated string, hence the copy. AF_INET accepts only a
      // dotted-decimal address of four parts.
      if (inet_pton(AF_INET, std::string(value).c_str(), &parsed) != 1) return ElementOutcome::BadValue;
      std::array<std::uint8_t, 4> bytes;
      std::memcpy(bytes.data(), &parsed, 4);
      putAddress(blocks[first.block], first.offset, bytes);
      return ElementOutcome::Applied;
    }
    case Form::Text: {
      // For example, a 60-character SMTPSERVERADDR puts 50 characters in block 68 and the last 10
      // in block 69. Characters beyond the places' total width are dropped, and the result is
      // still Applied. A short or empty value still reaches every later place as an empty piece,
      // so each of those places is rewritten.
      std::string_view rest = value;
      for (const Place& p : rule.places) {
        // The first unused place ends the loop, so a rule with one place writes once.
        if (p.width == 0) break;
        putText(blocks[p.block], p.offset, p.width, rest.substr(0, std::min<std::size_t>(p.width, rest.size())));
        rest.remove_prefix(std::min<std::size_t>(p.width, rest.size()));
      }
      return ElementOutcome::Applied;
    }
  }
  // Reached only by a form value that none of the cases names.
  return ElementOutcome::Ignored;
}

// Keywords that name actions rather than settings; isCommand matches against this list.
constexpr std::string_view kCommands[] = {
    "TESTPAGE",         "ADMINACCESSCODE",     "INITIALIZE",        "SPINITIALIZE",  "CLEARENGINEMEMORY",
    "FUSINGSCRESET",    "CLEARFUSINGUINT",     "CLEARPAPERCOUNTER", "CLEARTRANSFER", "COMMUTEST",
    "EXECUTEREFERENCE", "EXECUTEREGISTRATION", "REMOTECONFIRM"};

}  // namespace

// Finds the keyword's row and applies the value to it. A keyword with no row is Ignored and leaves
// the blocks untouched, while a known keyword with an unacceptable value yields BadValue.
ElementOutcome applySetting(Blocks& blocks, const TyvElement& element) {
  const auto& table = rules();
  auto rule = std::find_if(table.begin(), table.end(), [&](const Rule& r) { return r.keyword == element.keyword; });
  if (rule == table.end()) return ElementOutcome::Ignored;
  return apply(blocks, *rule, element.value);
}

// True for each listed keyword and for any keyword that begins with "OUTPUTCHECK". Both tests are
// exact and case-sensitive.
bool isCommand(std::string_view keyword) {
  return std::find(std::begin(kCommands), std::end(kCommands), keyword) != std::end(kCommands) ||
         keyword.starts_with("OUTPUTCHECK");
}

}  // namespace devsim
