// The program's entry lets no exception out: memory run out inside ends the
// run with the failure exit code instead of ending the process.
#include <Halvard.h>
#include <tests/failing_allocations.h>

#include <gtest/gtest.h>

namespace {

TEST(HalvardEntry, AnExceptionInsideEndsTheRunWith5) {
  char program[] = "halvard", keyword[] = "Install", inf[] = "C:\\Drivers\\scanner.inf";
  char* argv[] = {program, keyword, inf, nullptr};
  int exitCode = -1;
  {
    FailingAllocations outOfMemory;
    exitCode = HalvardMain(3, argv);
  }
  EXPECT_EQ(exitCode, 5);
  char* noKeyword[] = {program, nullptr};
  EXPECT_EQ(HalvardMain(1, noKeyword), 12);
}

}  // namespace
