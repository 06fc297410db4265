// LaunchApplication starts a program through the shell for real.
#include "ostrel_fixture.h"

#include <devsim/testing.h>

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

TEST_F(Launch, AMissingProgramGivesTheShellsError) {
  const std::wstring missing = platform::windowsPath(machine_ / "missing.exe");
  EXPECT_LE(x.LaunchApplication(missing.c_str(), nullptr), 32);
  EXPECT_NE(Trace().find(L"Enter: LaunchApplication\r\nExit : LaunchApplication\r\n"), std::wstring::npos);
}

}  // namespace
}  // namespace ostreltest
