/*
 * Turns device setting values into the keyword or number text shown for them, each converter
 * writing a zero-ended text into a caller's area of kValueTextAreaSize bytes. Keyword lists of
 * consecutive values go through writeSequence, counted from a first value. Sparse paper size and
 * paper type codes are looked up in the two tables. Text-valued options live in one static block
 * that kTextBuffers divides into per-item buffers, some items sharing another's buffer.
 * SetOptionText fills a buffer, and OptionTextLookup copies it out by item id.
 */
#include "Src/KeywordConverters.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <utility>

// Looked up by code, the first matching row winning; codes 35 and 88 both give "B6".
const PaperKeywordRow PaperSizeKeywordTable[32] = {
    {"LETTER", 1},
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
    {"B6", 88},
    {"YOH4ENV", 91},
    {"K16", 93},
    {"GLEGAL", 124},
    {"FS", 126},
    {"AFOOLSCAP", 127},
    {"ANYSIZE", 254},
    {"CUSTOM", 255},
};

// Codes 1 to 18 run without gaps, then 254 stands for any type.
const PaperKeywordRow PaperTypeKeywordTable[19] = {
    {"PLAIN", 1},       {"RECYCLED", 2}, {"COLOR", 3},       {"LETTERHEAD", 4}, {"PREPRINTED", 5},
    {"PREPUNCHED", 6},  {"LABELS", 7},   {"BOND", 8},        {"CARDSTOCK", 9},  {"TABSTOCK", 10},
    {"OHP", 11},        {"THICK", 12},   {"THICKPAPER", 13}, {"ENVELOPE", 14},  {"THIN", 15},
    {"THICKPLAIN", 16}, {"THINNER", 17}, {"SPECIAL", 18},    {"ANYTYPE", 254},
};

namespace {

// How a converter treats a value outside its list: most write an empty text,
// a few leave the area as it is.
enum class Unlisted { EmptyText, NothingWritten };

// A text longer than the area loses its tail, so the zero always fits in kValueTextAreaSize bytes.
void writeText(char* area, const char* text) {
  std::size_t length = std::min(std::strlen(text), kValueTextAreaSize - 1);
  std::memcpy(area, text, length);
  area[length] = '\0';
}

// The first row with the code; nothing is written when no row has it.
void writePaperKeyword(std::int32_t value, char* area, std::span<const PaperKeywordRow> rows) {
  // Linear search; an unlisted code leaves the area untouched, unlike writeSequence's default.
  auto row = std::find_if(rows.begin(), rows.end(), [value](const PaperKeywordRow& r) { return r.code == value; });
  if (row != rows.end()) writeText(area, row->keyword);
}

// Keywords listed by consecutive values starting at `first`.
void writeSequence(std::int32_t value, char* area, std::int32_t first, std::initializer_list<const char*> keywords,
                   Unlisted unlisted = Unlisted::EmptyText) {
  // Computed in 64 bits so that value minus first cannot overflow at the ends of the 32-bit range.
  // Example: LanguageKeyword gets value 3 with first 1, which gives index 2, "GERMAN".
  std::int64_t index = static_cast<std::int64_t>(value) - first;
  if (index >= 0 && index < static_cast<std::int64_t>(keywords.size())) {
    writeText(area, keywords.begin()[index]);
  } else if (unlisted == Unlisted::EmptyText) {
    // An unlisted value, such as 2 given to OnOffKeyword, writes an empty text.
    area[0] = '\0';
  }
}

// "%5.2f" of value * scale, in the C locale whatever the process locale.
void writeFixed2(double number, char* area) {
  char digits[64];
  // Fixed notation with two decimals: 2.5 gives "2.50".
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed, 2);
  std::size_t length = ec == std::errc() ? static_cast<std::size_t>(end - digits) : 0;
  // Pads on the left to a width of five, as "%5.2f" does: "2.50" gets one space and becomes "
  // 2.50", while "12.00" gets none. If the conversion failed, length 0 leaves five spaces only.
  std::size_t pad = length < 5 ? 5 - length : 0;
  std::memset(area, ' ', pad);
  std::memcpy(area + pad, digits, length);
  area[pad + length] = '\0';
}

// Places one text item in textStorage.
struct TextBufferEntry {
  std::int32_t itemId;
  std::int32_t sharesWith;  // the item whose buffer this one uses, or 0
  // The bytes this item's buffer holds, its zero included. An item that shares another's buffer
  // uses the owner's size instead, so 0x1003E gets 33 bytes from 0x10038.
  std::size_t size;
};

// Sizes include the terminating zero; the Wi-Fi Direct SSID and the DNS
// domain name hold 32 characters.
constexpr TextBufferEntry kTextBuffers[] = {
    {0x1001B, 0, 32},
    {0x1001C, 0, 128},
    {0x1001D, 0, 40},
    {0x10030, 0, 33},
    {0x10031, 0, 33},
    {0x10033, 0, 32},
    {0x10039, 0x10033, 32},
    {0x10034, 0, 32},
    {0x1003A, 0x10034, 32},
    {0x10035, 0, 32},
    {0x1003B, 0x10035, 32},
    {0x10037, 0, 32},
    {0x1003D, 0x10037, 32},
    {0x10038, 0, 33},
    {0x1003E, 0x10038, 32},
    {0x1004E, 0, 65},
    {0x10050, 0, 33},
    {0x10051, 0, 33},
    {0x10052, 0, 91},
    {0x10053, 0, 16},
    {0x10054, 0, 65},
    {0x10056, 0, 40},
    {0x10057, 0, 72},
    {0x10058, 0, 40},
    {0x10059, 0, 72},
    {0x100CF, 0, 13},
    {0x100EC, 0, 58},
    {0x100EE, 0, 58},
    {0x100F2, 0, 58},
    {0x100F4, 0, 58},
    {0x100F6, 0, 58},
    {0x100F8, 0, 33},
    {0x100FD, 0, 72},
    {0x10101, 0, 32},
    {0x10103, 0, 16},
    // The remote-service texts: each field's width and the zero.
    {0x10104, 0, 19},
    {0x10105, 0, 83},
    {0x10106, 0, 83},
    {0x10107, 0, 129},
    {0x10108, 0, 33},
    {0x10109, 0, 33},
    {0x1010A, 0, 65},
    {0x1010B, 0, 10},
    {0x1010C, 0, 18},
    {0x1010D, 0, 83},
    {0x1010E, 0, 33},
    {0x1010F, 0, 129},
    {0x10112, 0, 129},
    {0x10113, 0, 33},
    {0x10114, 0, 33},
    {0x10115, 0, 33},
    {0x10116, 0, 129},
};

// Only items with a buffer of their own add their size; shared items take no space.
constexpr std::size_t kTextStorageSize = [] {
  std::size_t total = 0;
  for (const auto& entry : kTextBuffers)
    if (entry.sharesWith == 0) total += entry.size;
  return total;
}();

// All buffers live in one zero-initialised block for the whole run.
char textStorage[kTextStorageSize];

}  // namespace

// Each converter maps a value to the keyword at its position from the first value, so OnOffKeyword
// writes "ON" for 1 and "OFF" for 0.
void OnOffKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"OFF", "ON"}); }
void TonerEndKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"CONTINUEPRINTING", "STOPPRINTING"}); }
void RefillModeKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"AUTOREFILL", "PUREREFILL"}); }
void AutoManualKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"MANUAL", "AUTO"}); }
void EnableDisableKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"DISABLE", "ENABLE"}); }
void DuplexKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"OFF", "SHORTEDGE", "LONGEDGE"}); }
void BypassSettingKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"MACHINE", "ANY", "CUSTOM"}); }
void ConfigMethodKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"MANUAL", "WPS"}); }
void CommunicationModeKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"INFRASTRUCTURE", "AD-HOC"}); }
void AuthenticationKeyword(std::int32_t v, char* a) {
  writeSequence(v, a, 0, {"OPENSYSTEM", "SHAREDKEY", "WPA2-PSK", "MIXEDWPAWPA2"});
}
void EncryptionKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"NONE", "WEP", "AES", "MIXEDTKIPAES"}); }
void WepKeyLengthKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"64BITS", "128BITS"}); }
void WepFormatKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"HEX", "ASCII"}); }
void WepKeyIdKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"#1", "#2", "#3", "#4"}); }
void WpsMethodKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"PUSH", "ENROLLEE"}); }
void SmtpAuthKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"ANONYMOUS", "SMTPAUTH", "POPBEFORESMTP"}); }
void EthernetSpeedKeyword(std::int32_t v, char* a) {
  writeSequence(v, a, 0, {"AUTO", "10MHALF", "10MFULL", "100MHALF", "100MFULL"});
}
// Counting starts at 1 here: 1 gives "MM", 2 gives "INCH" and 0 gives an empty text.
void CustomSizeUnitKeyword(std::int32_t v, char* a) { writeSequence(v, a, 1, {"MM", "INCH"}); }
void OrientationKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"PORTRAIT", "LANDSCAPE"}); }
void CourierKeyword(std::int32_t v, char* a) { writeSequence(v, a, 1, {"REGULAR", "DARK"}); }
void PriorityTrayKeyword(std::int32_t v, char* a) { writeSequence(v, a, 1, {"TRAY1", "TRAY2", "BYPASSTRAY"}); }
void PowerSaveKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"OFF", "30S", "ON"}); }
void LanguageKeyword(std::int32_t v, char* a) {
  writeSequence(v, a, 1,
                {"ENGLISH",
                 "FRENCH",
                 "GERMAN",
                 "ITALIAN",
                 "SPANISH",
                 "DUTCH",
                 "DANISH",
                 "SWEDISH",
                 "NORWEGIAN",
                 "PORTUGUESE",
                 "POLISH",
                 "CZECH",
                 "HUNGARIAN",
                 "FINNISH",
                 "JAPANESE",
                 "SIMPLIFIEDCHINESE",
                 "TRADITIONALCHINESE",
                 "RUSSIAN",
                 "TURKISH",
                 "BRAZIL",
                 "ARABIC",
                 "KAZAKH"});
}
// 42 keywords cover values 0 to 41.
void SymbolSetKeyword(std::int32_t v, char* a) {
  writeSequence(v, a, 0, {"ROMAN8", "ROMAN9", "ISOL1",   "ISOL2",  "ISOL5",  "PC8",     "PC8DN",  "PC850",  "PC852",
                          "PC858",  "PC8TK",  "WINL1",   "WINL2",  "WINL5",  "DESKTOP", "PSTEXT", "VNINTL", "VNUS",
                          "MSPUBL", "MATH8",  "PSMATH",  "VNMATH", "PIFONT", "LEGAL",   "ISO4",   "ISO6",   "ISO11",
                          "ISO15",  "ISO17",  "ISO21",   "ISO60",  "ISO69",  "WIN30",   "MCTEXT", "ISOL6",  "ISOL9",
                          "PC775",  "PC1004", "WINBALT", "SYMBOL", "WDINGS", "ITCZD"});
}
// This converter and the four after it leave the area as it was for a value off their list.
void MarketingKeyword(std::int32_t v, char* a) {
  writeSequence(v, a, 0, {"JAPAN", "USA", "EUROPE", "ASIA", "CHINA", "TAIWAN"}, Unlisted::NothingWritten);
}
void DebugToolKeyword(std::int32_t v, char* a) {
  writeSequence(v, a, 0, {"OFF", "TCP", "USB"}, Unlisted::NothingWritten);
}
void MachineTypeKeyword(std::int32_t v, char* a) {
  writeSequence(v, a, 1, {"REMOTE", "PAAS"}, Unlisted::NothingWritten);
}
void WifiTypeKeyword(std::int32_t v, char* a) { writeSequence(v, a, 0, {"24GHZ", "5GHZ"}, Unlisted::NothingWritten); }
void SleepModeKeyword(std::int32_t v, char* a) {
  writeSequence(v, a, 1, {"NOTLIMITED", "LIMITEDHIGH", "LIMITEDMID", "LIMITEDLOW"}, Unlisted::NothingWritten);
}

void NumberToText(std::int32_t value, char* area) {
  // One byte is held back for the zero, and -42 gives "-42". When the digits do not fit, the area
  // gets an empty text.
  auto [end, ec] = std::to_chars(area, area + kValueTextAreaSize - 1, value);
  *(ec == std::errc() ? end : area) = '\0';
}
// Quarter units: 48 gives "12.00".
void PointSizeText(std::int32_t value, char* area) { writeFixed2(value * 0.25, area); }
// Hundredths: 1000 gives "10.00", and 5 gives " 0.05".
void PitchText(std::int32_t value, char* area) { writeFixed2(value * 0.01, area); }

void PaperSizeKeyword(std::int32_t v, char* a) { writePaperKeyword(v, a, PaperSizeKeywordTable); }
void PaperTypeKeyword(std::int32_t v, char* a) { writePaperKeyword(v, a, PaperTypeKeywordTable); }

// Walks the table adding the sizes of the owning entries met before the item, which gives its
// offset in the block. 0x1001B takes bytes 0 to 31, so 0x1001C starts at 32 and 0x1001D at 160. A
// sharing item restarts the walk for its owner and gets the owner's place and size. An unknown id
// gives an empty span.
std::span<char> OptionTextBuffer(std::int32_t itemId) {
  std::size_t offset = 0;
  for (const auto& entry : kTextBuffers) {
    if (entry.itemId == itemId) {
      if (entry.sharesWith != 0) return OptionTextBuffer(entry.sharesWith);
      return {textStorage + offset, entry.size};
    }
    if (entry.sharesWith == 0) offset += entry.size;
  }
  return {};
}

bool SetOptionText(std::int32_t itemId, const char* text) {
  std::span<char> buffer = OptionTextBuffer(itemId);
  if (buffer.empty()) return false;
  // At most size minus one characters are copied, and text must not be null. 0x10053 holds 16
  // bytes, so a 20-character text keeps its first 15.
  std::size_t length = strnlen(text, buffer.size() - 1);
  std::memcpy(buffer.data(), text, length);
  buffer[length] = '\0';
  return true;
}

// Here value is an item id, not a setting value, and an unknown id gives an empty text.
void OptionTextLookup(std::int32_t value, char* area) {
  std::span<const char> buffer = OptionTextBuffer(value);
  // A buffer is read up to its own end even when a writer left no zero in it.
  std::size_t length = buffer.empty() ? 0 : strnlen(buffer.data(), buffer.size());
  // The area must take up to the buffer's size plus the zero, for example 130 bytes for the
  // 129-byte buffer of 0x10107.
  if (length > 0) std::memcpy(area, buffer.data(), length);
  area[length] = '\0';
}
