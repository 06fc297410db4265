#include "../files/atomic.h"
#include "../files/record_text.h"

#include <platform/machine.h>
#include <platform/system.h>
#include <win/version.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <thread>

#include <unistd.h>

namespace platform {
namespace {

// File format: "ORVAN-SYSTEM 1", then one "key=value" line per setting.
constexpr std::string_view kHeader = "ORVAN-SYSTEM 1";

struct Setting {
  std::string_view key;
  DWORD SystemSettings::*member;
};
constexpr Setting kSettings[] = {
    {"architecture", &SystemSettings::architecture},
    {"major", &SystemSettings::majorVersion},
    {"minor", &SystemSettings::minorVersion},
    {"build", &SystemSettings::buildNumber},
};

void readNumber(std::string_view text, DWORD& number) {
  DWORD value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc{} && end == text.data() + text.size()) number = value;
}

std::filesystem::path settingsFile() { return machinePath("system") / "settings"; }

}  // namespace

SystemSettings systemSettings() {
  std::string bytes;
  detail::readWholeFile(settingsFile(), bytes);
  SystemSettings settings;
  const auto lines = detail::splitText(bytes, '\n');
  if (lines.front() != kHeader) return settings;
  for (const auto line : lines) {
    const auto equals = line.find('=');
    for (const auto& setting : kSettings)
      if (equals != std::string_view::npos && line.substr(0, equals) == setting.key)
        readNumber(line.substr(equals + 1), settings.*setting.member);
  }
  return settings;
}

bool setSystemSettings(const SystemSettings& settings) {
  std::string bytes(kHeader);
  bytes += '\n';
  for (const auto& setting : kSettings)
    bytes += std::string(setting.key) + "=" + std::to_string(settings.*setting.member) + "\n";
  return detail::replaceFile(settingsFile(), bytes) == 0;
}

}  // namespace platform

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const platform::SystemSettings settings = platform::systemSettings();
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
  info->dwNumberOfProcessors = std::max(1u, std::thread::hardware_concurrency());
  info->dwActiveProcessorMask =
      info->dwNumberOfProcessors >= 64 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << info->dwNumberOfProcessors) - 1;
}
