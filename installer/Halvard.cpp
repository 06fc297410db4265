/*
 * Matches the command line against a fixed keyword table and runs the operation of the first entry
 * that names a keyword with enough entries behind it. The entries right behind the keyword become
 * the operation's arguments, and its result becomes the exit code. HalvardMain turns the program
 * arguments into entries and runs this inside a guard that turns an exception into the
 * update-failed code.
 */
#include "Halvard.h"

#include "PrinterDevice.h"
#include "Scanner.h"

#include <Common/Guard.h>

#include <platform/ext.h>

#include <iterator>

namespace {

// A keyword's name, how many entries it takes right behind it, and its operation, which gets
// exactly that many entries, so the lambdas never index past the count.
struct Keyword {
  const wchar_t* name;
  std::size_t arguments;
  int (*run)(const std::vector<CString>& arguments);
};

const Keyword kKeywords[] = {
    {L"Install", 1, [](const std::vector<CString>& a) { return PScanner::InstallScannerDriver(a[0]); }},
    {L"Uninstall", 1, [](const std::vector<CString>& a) { return PScanner::UninstallScannerDriver(a[0]); }},
    {L"UpdateAPPDriver", 1, [](const std::vector<CString>& a) { return PPrinterDevice::UpdateAirPrintDriver(a[0]); }},
    {L"UpdatePrinterDriver", 2,
     [](const std::vector<CString>& a) { return PPrinterDevice::UpdatePrinterDriver(a[0], a[1]); }},
};

}  // namespace

int RunCommandLine(const std::vector<CString>& entries) {
  for (std::size_t at = 0; at < entries.size(); ++at) {
    for (const Keyword& keyword : kKeywords) {
      // Because at < size, the subtraction cannot wrap. For example, with 3 entries and a keyword
      // at 1, one entry follows it: enough for a one-argument keyword but not for
      // UpdatePrinterDriver, so the walk goes on.
      if (entries[at].CompareNoCase(keyword.name) != 0 || entries.size() - at - 1 < keyword.arguments) continue;
      const auto first = entries.begin() + static_cast<std::ptrdiff_t>(at + 1);
      // Entries beyond the arguments are dropped, and an argument may itself be a keyword's name.
      return keyword.run(std::vector<CString>(first, first + static_cast<std::ptrdiff_t>(keyword.arguments)));
    }
  }
  return kInstallerNoKeyword;
}

int HalvardMain(int argc, char** argv) noexcept {
  return Guarded(
      L"Halvard",
      [&] {
        std::vector<CString> entries;
        for (const auto& argument : platform::ext::programArguments(argc, argv)) entries.emplace_back(argument.c_str());
        return RunCommandLine(entries);
      },
      Fails(kInstallerUpdateFailed));
}
