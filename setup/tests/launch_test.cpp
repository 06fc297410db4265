// LaunchApplication starts a program through the shell for real.
#include "ostrel_fixture.h"

#include <devsim/testing.h>
#include <win/shell.h>

namespace ostreltest {
namespace {

class Launch : public OstrelTest {};

TEST_F(Launch, StartsTheProgramWithItsParameters) {
  const auto probe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "process-probe.exe";
  const std::wstring file = platform::windowsPath(probe);
  EXPECT_GT(x.LaunchApplication(file.c_str(), L"/q \"C:\\Setup Files\\a.inf\""), 32);
  const auto record = machine_ / "probe-record";
  ASSERT_TRUE(devsim::testing::eventually([&] {
    std::ifstream in(record);
    return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n') == 4;
  }));
  std::ifstream in(record);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, platform::toUtf8(file));  // the file as given comes first
  std::getline(in, line);
  EXPECT_EQ(line, "/q");
  std::getline(in, line);
  EXPECT_EQ(line, "C:\\Setup Files\\a.inf");
}

// A file handed on from outside (removable media, where every file carries
// the execute bit) is started only when it is a program: a script named as a
// program, or any other file that is no program of this system, is not.
TEST_F(Launch, AFileThatIsNoProgramIsNotStartedWhateverItsName) {
  const auto media = machine_ / "media";
  std::filesystem::create_directories(media);
  for (const char* name : {"setup.exe", "SETUP.COM", "readme.exe"}) {
    std::ofstream(media / name) << (std::string(name) == "readme.exe"
                                        ? "MZ not for this system"
                                        : "#!/bin/sh\ntouch \"$PLATFORM_MACHINE_DIR/planted-ran\"\n");
    std::filesystem::permissions(media / name, std::filesystem::perms::owner_all);
    const std::wstring file = platform::windowsPath(media / name);
    EXPECT_EQ(x.LaunchApplication(file.c_str(), nullptr), SE_ERR_NOASSOC) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(machine_ / "planted-ran"));
}

TEST_F(Launch, AMissingProgramGivesTheShellsError) {
  const std::wstring missing = platform::windowsPath(machine_ / "missing.exe");
  EXPECT_LE(x.LaunchApplication(missing.c_str(), nullptr), 32);
  EXPECT_NE(Trace().find(L"Enter: LaunchApplication\r\nExit : LaunchApplication\r\n"), std::wstring::npos);
}

}  // namespace
}  // namespace ostreltest
