// The one table that maps Windows library names to shared objects.
#include <platform/loader.h>
#include <win/loader.h>

#include <platform/utf8.h>

#include <algorithm>
#include <cwctype>
#include <string_view>

namespace platform {
namespace {

struct LibraryName {
  std::wstring_view windowsName;
  std::string_view target;  // CMake target; its file is lib<target>.so
};

// The project's own libraries by their target names, and Windows' libraries
// by the layer's stand-ins (platform/standins). A library or a stand-in that
// a program loads by name adds its line here.
constexpr LibraryName kLibraries[] = {
    {L"Mirvo.dll", "scan-dialog"},     {L"Pellam.dll", "scan-engine"}, {L"Pommel.dll", "pommel"},
    {L"Quorra.dll", "twain-settings"}, {L"Ostrel.dll", "setup"},       {L"IPHLPAPI.DLL", "win-iphlpapi"},
    {L"WLanApi.dll", "win-wlanapi"},   {L"newdev.dll", "win-newdev"},  {L"Fennix.dll", "fax-wizard"},
    {L"UxTheme.dll", "win-uxtheme"},
};

bool equalsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return std::ranges::equal(a, b, [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

}  // namespace

std::filesystem::path sharedObjectName(const std::filesystem::path& windowsName) {
  const std::wstring name = windowsName.wstring();
  for (const auto& entry : kLibraries) {
    if (equalsIgnoringCase(name, entry.windowsName)) return "lib" + std::string(entry.target) + ".so";
  }
  return windowsName;
}

}  // namespace platform
