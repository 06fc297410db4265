#include "RecordText.h"

#include <platform/text.h>

#include <algorithm>

std::wstring RecordName(const ScanSettingRecord& record) {
  const char16_t* begin = record.ConfigName;
  const char16_t* end = std::find(begin, begin + kConfigNameLength, u'\0');
  return platform::fromUtf16le(std::u16string_view(begin, static_cast<size_t>(end - begin)));
}

void SetRecordName(ScanSettingRecord& record, std::wstring_view name) {
  std::u16string text = platform::toUtf16le(name);
  if (text.size() > kConfigNameLength - 1) text.resize(kConfigNameLength - 1);
  std::fill(std::begin(record.ConfigName), std::end(record.ConfigName), u'\0');
  std::copy(text.begin(), text.end(), record.ConfigName);
}
