/*
 * Machine-wide system settings, kept as "key=value" records in a store file, are read into
 * SystemSettings and written back from it through a table of keys and member pointers. Reading
 * starts from a default SystemSettings and overwrites only the fields whose keys appear. Writing
 * puts the known keys first, in table order, and then keeps every unknown line. GetVersionExW and
 * GetNativeSystemInfo fill their Win32 structures from these settings and from the host.
 */
#include "../files/record_text.h"
#include "../files/store_text.h"

#include <platform/machine.h>
#include <platform/system.h>
#include <win/version.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include <unistd.h>

namespace platform {
namespace {

// File format (files/store_text.h): "ORVAN-SYSTEM 1", then one "key=value"
// line per setting.
constexpr detail::StoreFormat kFormat{"ORVAN-SYSTEM", 1};

struct Setting {
  std::string_view key;
  // A pointer to the DWORD field that this key fills, applied with .* on a SystemSettings.
  DWORD SystemSettings::*member;
};
constexpr Setting kSettings[] = {
    {"architecture", &SystemSettings::architecture},
    {"major", &SystemSettings::majorVersion},
    {"minor", &SystemSettings::minorVersion},
    {"build", &SystemSettings::buildNumber},
};

// The setting a "key=value" line sets, or nullptr for a line this version does not know.
const Setting* settingOf(std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return nullptr;
  // Matches the part before the first '=' exactly, case included, against the table's keys.
  const auto found = std::ranges::find(kSettings, line.substr(0, equals), &Setting::key);
  return found == std::end(kSettings) ? nullptr : found;
}

std::optional<std::filesystem::path> settingsFile() { return machineFile("system", "settings"); }

}  // namespace

SystemSettings systemSettings() {
  std::string bytes;
  detail::StoreText text;
  // The result is not checked: a missing or unreadable file leaves text empty, and the defaults
  // stand.
  detail::readStore(settingsFile(), kFormat, bytes, text);
  SystemSettings settings;
  for (const auto line : text.records)
    if (const Setting* setting = settingOf(line))
      detail::readNumber(line.substr(setting->key.size() + 1), settings.*setting->member);
  return settings;
}

// Writes every setting this version knows; the lines it does not know stay, in order.
bool setSystemSettings(const SystemSettings& settings) {
  // editStore returns 0 on success. The new records are built from scratch, so a known key
  // appearing twice in the old file is written once.
  return detail::editStore(settingsFile(), kFormat, [&](const detail::StoreText& text, std::string& records) {
           for (const auto& setting : kSettings)
             records += std::string(setting.key) + "=" + std::to_string(settings.*setting.member) + "\n";
           for (const auto line : text.records)
             if (!settingOf(line)) (records += line) += '\n';
           return true;
         }) == 0;
}

}  // namespace platform

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD size = info->dwOSVersionInfoSize;
  // Only the two structure sizes are accepted, since the size decides how many bytes are cleared
  // and whether the extended field is written.
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const platform::SystemSettings settings = platform::systemSettings();
  // Clears only the bytes the caller declared, so a plain OSVERSIONINFOW is never written past its
  // end.
  std::memset(info, 0, size);
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = settings.majorVersion;
  info->dwMinorVersion = settings.minorVersion;
  info->dwBuildNumber = settings.buildNumber;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  if (size == sizeof(OSVERSIONINFOEXW)) reinterpret_cast<OSVERSIONINFOEXW*>(info)->wProductType = 1;  // workstation
  return TRUE;
}

void GetNativeSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  info->wProcessorArchitecture = static_cast<WORD>(platform::systemSettings().architecture);
  info->dwPageSize = static_cast<DWORD>(::sysconf(_SC_PAGESIZE));
  info->dwAllocationGranularity = 65536;
  // hardware_concurrency may return 0 when unknown, and at least one processor is reported.
  info->dwNumberOfProcessors = std::max(1u, std::thread::hardware_concurrency());
  // With 4 processors the mask is (1<<4)-1 = 0xF. At 64 or more, every bit is set instead of
  // shifting by 64.
  info->dwActiveProcessorMask =
      info->dwNumberOfProcessors >= 64 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << info->dwNumberOfProcessors) - 1;
}
