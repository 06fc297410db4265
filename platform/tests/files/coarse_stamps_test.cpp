#include "coarse_stamps.h"
#include "scoped_machine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The fixture's folder is what its users take it for: time stamps of whole
// seconds, and one folder for this process and a forked one.
TEST(CoarseStamps, FolderHasWholeSecondStampsAndServesTwoProcesses) {
  fs::path left;
  {
    CoarseStampFolder coarse;
    if (!coarse.made()) GTEST_SKIP() << coarse.whyNot();
    left = coarse.folder();
    EXPECT_TRUE(fs::is_empty(coarse.folder()));
    const fs::path file = coarse.folder() / "child.txt";
    ASSERT_TRUE(inChild([&] { return static_cast<bool>(std::ofstream(file) << "from the child"); }));
    std::ifstream in(file);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, "from the child");
    for (int i = 0; i < 3; ++i) {
      std::ofstream(file, std::ios::app) << i;
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mtim.tv_nsec, 0);
      EXPECT_EQ(st.st_ctim.tv_nsec, 0);
    }
  }
  EXPECT_FALSE(fs::exists(left)) << "the mount ends with the object";
}

}  // namespace
