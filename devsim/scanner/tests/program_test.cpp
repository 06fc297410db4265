// The device program serves the scan side beside its own services.
#include "test_support.h"

#include <devsim/testing.h>
#include <devsim_scanner/scanner.h>

#include <gtest/gtest.h>

namespace devsim::scanner {
namespace {

TEST(DeviceProgram, ServesTheScanProtocolAndItsStatus) {
  const std::string address = devsim::testing::testAddress();  // this process's own network
  test::Program program({"--address", address});
  ASSERT_TRUE(program.waitFor("ready"));

  // The status request on the device's UDP 53550.
  const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in to = test::inet(address, kScanPort);
  const uint8_t request[12] = {'N', 'E', 'T', 'D', 0x10, 0, 0, 0, 1, 2, 3, 4};
  ASSERT_EQ(::sendto(udp, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 12);
  uint8_t reply[128];
  pollfd p{udp, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 3000), 1);
  ASSERT_EQ(::recv(udp, reply, sizeof reply, 0), 80);
  EXPECT_EQ(reply[4], 0x20);
  EXPECT_EQ(reply[8], 1);
  ::close(udp);

  // The scan protocol on its TCP 53550.
  const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(tcp, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
  const uint8_t openJob[12] = {2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(::send(tcp, openJob, sizeof openJob, 0), 12);
  uint8_t job[36];
  size_t have = 0;
  while (have < sizeof job) {
    pollfd q{tcp, POLLIN, 0};
    ASSERT_EQ(::poll(&q, 1, 3000), 1);
    const ssize_t n = ::recv(tcp, job + have, sizeof job - have, 0);
    ASSERT_GT(n, 0);
    have += static_cast<size_t>(n);
  }
  EXPECT_EQ(job[32], 1);
  ::close(tcp);
}

// A typed line leaves the scanner's status command unanswered, and
// clear-faults answers it again.
TEST(DeviceProgram, TypedLinesSilenceTheScannersStatusCommand) {
  const std::string address = devsim::testing::testAddress();
  test::Program program({"--address", address});
  ASSERT_TRUE(program.waitFor("ready"));
  const sockaddr_in to = test::inet(address, kScanPort);
  auto statusAnswered = [&] {
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(::connect(tcp, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    const uint8_t status[8] = {1, 0, 0, 0, 9, 0, 0, 0};
    EXPECT_EQ(::send(tcp, status, sizeof status, 0), 8);
    pollfd q{tcp, POLLIN, 0};
    const bool answered = ::poll(&q, 1, 500) == 1;
    ::close(tcp);
    return answered;
  };
  EXPECT_TRUE(statusAnswered());
  program.command("scanner-fault silent-data-status");
  ASSERT_TRUE(program.waitFor("scanner fault silent-data-status"));
  EXPECT_FALSE(statusAnswered());
  program.command("scanner-fault sings");
  EXPECT_TRUE(program.waitFor("unknown scanner fault: sings"));
  program.command("clear-faults");
  EXPECT_TRUE(devsim::testing::eventually(statusAnswered));
}

// Every scanner fault is typed as it is listed in the help: here a scanner
// that takes one job at a time refuses a second job, on a connection of its
// own, while the first is open.
TEST(DeviceProgram, TypedLinesTakeEveryScannerFault) {
  {
    test::Program help({"--help"});
    EXPECT_TRUE(help.waitFor("  one-job-at-a-time another job is refused"));
    EXPECT_TRUE(help.waitFor("  after-cancel=stops|ends-page|drips|junk-headers"));
  }
  const std::string address = devsim::testing::testAddress();
  test::Program program({"--address", address});
  ASSERT_TRUE(program.waitFor("ready"));
  program.command("scanner-fault one-job-at-a-time");
  ASSERT_TRUE(program.waitFor("scanner fault one-job-at-a-time"));
  const sockaddr_in to = test::inet(address, kScanPort);
  auto openJob = [&] {
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(::connect(tcp, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    const uint8_t openJob[12] = {2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(::send(tcp, openJob, sizeof openJob, 0), 12);
    uint8_t job[36] = {};
    size_t have = 0;
    while (have < sizeof job) {
      pollfd q{tcp, POLLIN, 0};
      if (::poll(&q, 1, 3000) != 1) break;
      const ssize_t n = ::recv(tcp, job + have, sizeof job - have, 0);
      if (n <= 0) break;
      have += static_cast<size_t>(n);
    }
    ::close(tcp);
    int32_t id = 0;
    std::memcpy(&id, job + 32, 4);
    return have == sizeof job ? id : 0;
  };
  EXPECT_EQ(openJob(), 1);
  EXPECT_EQ(openJob(), -1) << "refused while job 1 is open";
  program.command("scanner-fault open-job-late=soon");
  EXPECT_TRUE(program.waitFor("unknown scanner fault: open-job-late=soon"));
}

}  // namespace
}  // namespace devsim::scanner
