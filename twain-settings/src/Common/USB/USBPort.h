// The USB scanners: still-image interfaces whose device matches one of the
// identifiers of MFPCFG.INI [DeviceID].
#pragma once

#include "../../ScannerList.h"

#include <string>
#include <vector>

// The identifiers DeviceID0 .. DeviceID<DeviceCount - 1> that are present and
// not empty, each with "&MI_01" appended, in upper case.
std::vector<std::wstring> ScannerDeviceIds(const std::wstring& mfpConfigFile);
// Appends a record (kind USB, the interface path) for every matching
// interface and answers how many matched.
int EnumUsbScanners(const std::wstring& mfpConfigFile, std::vector<tagDeviceInfo>& devices);
