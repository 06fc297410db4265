/*
 * Converts a record's UTF-16 ConfigName field to and from wide text through the platform extension
 * helpers.
 */
#include "RecordText.h"

#include <platform/ext.h>

std::wstring RecordName(const ScanSettingRecord& record) { return platform::ext::fromUtf16Field(record.ConfigName); }

void SetRecordName(ScanSettingRecord& record, std::wstring_view name) {
  platform::ext::toUtf16Field(record.ConfigName, name);
}
