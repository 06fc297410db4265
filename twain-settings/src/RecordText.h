// The UTF-16 name of a record, as wide text and back.
#pragma once

#include "ScanSettingRecord.h"

#include <string>
#include <string_view>

// The name up to its terminator (or the end of the field).
std::wstring RecordName(const ScanSettingRecord& record);
// Stores the name, cut to the field and terminated; the rest is zeroed.
void SetRecordName(ScanSettingRecord& record, std::wstring_view name);
