// Converters that turn an option's integer value into the value text of its
// "@TYV_SET" element, the paper keyword tables they look up, and the text
// buffers through which the pages hand text values to the builder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Writes a zero-terminated narrow text into `area` (kValueTextAreaSize bytes).
using OptionKeywordConverter = void (*)(std::int32_t value, char* area);

constexpr std::size_t kValueTextAreaSize = 256;

struct PaperKeywordRow {
  const char* keyword;
  std::int32_t code;
};

extern const PaperKeywordRow PaperSizeKeywordTable[32];
extern const PaperKeywordRow PaperTypeKeywordTable[19];

// Keyword converters.
void OnOffKeyword(std::int32_t value, char* area);
void TonerEndKeyword(std::int32_t value, char* area);
void RefillModeKeyword(std::int32_t value, char* area);
void AutoManualKeyword(std::int32_t value, char* area);
void EnableDisableKeyword(std::int32_t value, char* area);
void DuplexKeyword(std::int32_t value, char* area);
void BypassSettingKeyword(std::int32_t value, char* area);
void ConfigMethodKeyword(std::int32_t value, char* area);
void CommunicationModeKeyword(std::int32_t value, char* area);
void AuthenticationKeyword(std::int32_t value, char* area);
void EncryptionKeyword(std::int32_t value, char* area);
void WepKeyLengthKeyword(std::int32_t value, char* area);
void WepFormatKeyword(std::int32_t value, char* area);
void WepKeyIdKeyword(std::int32_t value, char* area);
void WpsMethodKeyword(std::int32_t value, char* area);
void SmtpAuthKeyword(std::int32_t value, char* area);
void EthernetSpeedKeyword(std::int32_t value, char* area);
void CustomSizeUnitKeyword(std::int32_t value, char* area);
void OrientationKeyword(std::int32_t value, char* area);
void CourierKeyword(std::int32_t value, char* area);
void PriorityTrayKeyword(std::int32_t value, char* area);
void PowerSaveKeyword(std::int32_t value, char* area);
void LanguageKeyword(std::int32_t value, char* area);
void SymbolSetKeyword(std::int32_t value, char* area);
void MarketingKeyword(std::int32_t value, char* area);
void DebugToolKeyword(std::int32_t value, char* area);
void MachineTypeKeyword(std::int32_t value, char* area);
void WifiTypeKeyword(std::int32_t value, char* area);
void SleepModeKeyword(std::int32_t value, char* area);

// Number converters.
void NumberToText(std::int32_t value, char* area);
void PointSizeText(std::int32_t value, char* area);  // quarter points, "%5.2f"
void PitchText(std::int32_t value, char* area);      // hundredths, "%5.2f"

// Lookup converters.
void PaperSizeKeyword(std::int32_t value, char* area);
void PaperTypeKeyword(std::int32_t value, char* area);
void OptionTextLookup(std::int32_t value, char* area);

// The text buffer of a text option (zero-terminated narrow text, `size` bytes
// with the zero), or an empty span for an item without one. The five pairs of
// network rows that share a keyword share one buffer.
std::span<char> OptionTextBuffer(std::int32_t itemId);

// Stores `text` in the option's buffer, cut to what the buffer holds. Returns
// false when the item has no buffer.
bool SetOptionText(std::int32_t itemId, const char* text);
