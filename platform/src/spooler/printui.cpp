// printui.dll's PrintUIEntry over the spooler's store.
#include "store.h"

#include "../files/atomic.h"
#include "../pnp/inf_file.h"

#include <platform/files.h>
#include <platform/process.h>
#include <platform/text.h>
#include <win/files.h>
#include <win/winspool.h>

#include <filesystem>
#include <map>
#include <set>

namespace platform::spooler {
namespace {

namespace fs = std::filesystem;

constexpr std::wstring_view kDriverFolder = L"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\";

// The switches of a command line: those without a value in `flags`, the
// others with the entry that follows them.
struct Switches {
  std::set<std::wstring> flags;
  std::map<std::wstring, std::wstring> values;

  bool has(const wchar_t* name) const { return flags.count(name) > 0; }
  std::wstring value(const wchar_t* name) const {
    const auto found = values.find(name);
    return found == values.end() ? std::wstring() : found->second;
  }
};

Switches parseSwitches(LPCWSTR commandLine) {
  static const std::set<std::wstring> kWithValue = {L"/b", L"/f", L"/r", L"/m", L"/n"};
  Switches switches;
  const auto entries = splitCommandLine(commandLine ? commandLine : L"");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (kWithValue.count(entries[i]) && i + 1 < entries.size()) {
      switches.values[entries[i]] = entries[i + 1];
      ++i;
    } else {
      switches.flags.insert(entries[i]);
    }
  }
  return switches;
}

// The INF's bytes, when it names `model`: a value in double quotes equal to it.
std::optional<std::string> infNaming(const fs::path& inf, const std::wstring& model) {
  std::string bytes;
  if (model.empty() ||
      platform::detail::readRegularFile(inf, bytes, platform::inf::kMaxFileBytes, platform::detail::Link::Followed) !=
          0 ||
      decodeWindowsText(bytes).find(L"\"" + model + L"\"") == std::wstring::npos)
    return std::nullopt;
  return bytes;
}

// Installs the model's driver from the INF: its file is a copy of the INF,
// written as every file of the layer is, never through a link.
std::optional<Driver> installDriverFrom(const std::wstring& inf, const std::wstring& model) {
  const fs::path source = hostPath(inf);
  const auto bytes = source.empty() ? std::nullopt : infNaming(source, model);
  if (!bytes) return std::nullopt;
  const std::wstring driverFile = std::wstring(kDriverFolder) + source.filename().wstring();
  const auto made = static_cast<DWORD>(SHCreateDirectoryExW(nullptr, std::wstring(kDriverFolder).c_str(), nullptr));
  if ((made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) ||
      platform::detail::replaceFile(hostPath(driverFile), *bytes) != 0)
    return std::nullopt;
  Driver driver;
  driver.name = model;
  driver.driverPath = driverFile;
  if (!installDriver(driver)) return std::nullopt;
  return driver;
}

}  // namespace
}  // namespace platform::spooler

using namespace platform::spooler;

void PrintUIEntryW(HWND, HINSTANCE, LPCWSTR commandLine, int) {
  const Switches switches = parseSwitches(commandLine);
  if (switches.has(L"/ia")) {
    installDriverFrom(switches.value(L"/f"), switches.value(L"/m"));
  } else if (switches.has(L"/if")) {
    Printer printer;
    printer.name = switches.value(L"/b");
    printer.portName = switches.value(L"/r");
    const Contents now = contents();
    if (printer.name.empty() || now.printer(printer.name) || !now.port(printer.portName)) return;
    const auto driver = installDriverFrom(switches.value(L"/f"), switches.value(L"/m"));
    if (!driver) return;
    printer.driverName = driver->name;
    printer.portName = now.port(printer.portName)->name;
    addQueue(printer);
  } else if (switches.has(L"/k")) {
    addJob(switches.value(L"/n"), L"Test Page");
  }
}
