// The machine's system settings as the layer keeps them: the processor
// architecture the programs are told (GetNativeSystemInfo) and the Windows
// version (GetVersionExW). A file in the machine-state folder, so that a
// program that a test starts sees the machine the test describes. Without
// it: x64, version 6.2.9200 (what a program without a compatibility manifest
// is told on any later Windows).
#pragma once

#include <win/version.h>

namespace platform {

struct SystemSettings {
  DWORD architecture = PROCESSOR_ARCHITECTURE_AMD64;
  DWORD majorVersion = 6;
  DWORD minorVersion = 2;
  DWORD buildNumber = 9200;
};

SystemSettings systemSettings();
bool setSystemSettings(const SystemSettings& settings);

}  // namespace platform
