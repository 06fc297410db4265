#include "halvard_fixture.h"

#include <Halvard.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace {

using halvardtest::Halvard;

const std::wstring kInf = L"C:\\Drivers\\Orvan AirPrint\\airprint.inf";

// A machine where the AirPrint update has work: an interface without a
// driver. Without the INF the update ends with 11, which shows it ran.
class CommandLine : public Halvard {
 protected:
  void SetUp() override {
    Halvard::SetUp();
    addDevice(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2", {L"USB\\VID_1C4E&PID_0463&MI_02"});
  }
};

TEST_F(CommandLine, TheFirstKeywordWithEnoughEntriesBehindItWins) {
  struct Case {
    const char* what;
    std::vector<std::wstring> entries;
    int exitCode;
  };
  const Case cases[] = {
      {"empty", {}, 12},
      {"no keyword", {L"Update", kInf}, 12},
      {"keyword last", {L"UpdateAPPDriver"}, 12},
      {"two-argument keyword with one", {L"UpdatePrinterDriver", kInf}, 12},
      {"keyword first", {L"UpdateAPPDriver", kInf}, 11},
      {"any case", {L"updateappdriver", kInf}, 11},
      {"the program's name first", {L"C:\\Orvan\\Halvard64.exe", L"UpdateAPPDriver", kInf}, 11},
      {"entries behind the arguments ignored", {L"UpdateAPPDriver", kInf, L"UpdatePrinterDriver", kInf, L"x"}, 11},
      {"printer update with a missing INF", {L"UpdatePrinterDriver", kInf, L"Orvan VX520SF"}, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.entries), c.exitCode);
  }
}

TEST_F(CommandLine, AKeywordTakesTheNextKeywordAsItsArgument) {
  writeFile(kInf,
            L"[Version]\r\nSignature=$Windows NT$\r\nClass=USBDevice\r\n[Manufacturer]\r\nOrvan=Models\r\n"
            L"[Models]\r\nIPP=Ipp, USB\\VID_1C4E&PID_0463&MI_02\r\n");
  // The printer update gets "UpdateAPPDriver" as its INF path, which does not exist.
  EXPECT_EQ(run({L"UpdatePrinterDriver", L"UpdateAPPDriver", kInf}), 11);
  EXPECT_EQ(driverClass(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2"), L"");
  EXPECT_EQ(run({L"UpdateAPPDriver", kInf, L"UpdatePrinterDriver"}), 0);
  EXPECT_EQ(driverClass(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2"), L"USBDevice");
}

// Blanks and the characters a shell would take (a Windows name holds no
// quote, which Windows refuses in names).
TEST_F(CommandLine, AnInfPathWithBlanksAndShellCharactersStaysOneEntry) {
  const std::wstring inf = L"C:\\Drivers\\Orvan 'AirPrint' & co %x% ^ (1)\\air print.inf";
  writeFile(inf,
            L"[Version]\r\nSignature=$Windows NT$\r\nClass=USBDevice\r\n[Manufacturer]\r\nOrvan=Models\r\n"
            L"[Models]\r\nIPP=Ipp, USB\\VID_1C4E&PID_0463&MI_02\r\n");
  EXPECT_EQ(run({L"UpdateAPPDriver", inf}), 0);
  EXPECT_EQ(driverClass(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2"), L"USBDevice");
}

// A machine folder the layer refuses (all users may write to it): Halvard
// says why on one line, naming the folder, and ends as when the device
// installation functions cannot start, installing nothing.
TEST_F(CommandLine, ARefusedMachineFolderEndsHalvardSayingWhy) {
  ASSERT_EQ(::chmod(machine().c_str(), 0777), 0);
  const platform::testing::TempFolder folder;
  const std::filesystem::path errors = folder / "errors";
  EXPECT_EQ(run({L"UpdateAPPDriver", kInf}, errors), kInstallerNoClassLibrary);
  std::ifstream said(errors);
  std::string line, more;
  std::getline(said, line);
  EXPECT_TRUE(line.starts_with("halvard: the machine-state folder " + machine().string() + " is refused: ")) << line;
  EXPECT_FALSE(std::getline(said, more)) << more;
  ::chmod(machine().c_str(), 0700);
}

}  // namespace
