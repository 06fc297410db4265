// The program orvan-devsim as a child process: where it listens, a block
// query and a setting text from plain clients, stdin commands, clean end.
#include "test_support.h"

#include <signal.h>

#include <chrono>
#include <thread>

namespace devsim::test {
namespace {

TEST(ProgramTest, ServesPlainClientsAndEndsCleanlyOnSigterm) {
  const std::string address = testAddress();
  Program program({"--address", address, "--profile", "model=6,wifi=1,tray2=0"});
  ASSERT_TRUE(program.waitFor("ready")) << program.output();
  EXPECT_NE(program.output().find("udp " + address + ":49999"), std::string::npos);
  EXPECT_NE(program.output().find("tcp " + address + ":49999"), std::string::npos);
  EXPECT_NE(program.output().find("udp " + address + ":53550"), std::string::npos);

  auto status = queryBlock(address, kStatusBlock);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->substr(0, 3), "PCL");
  EXPECT_EQ((*status)[10], 6) << "the profile's model";
  EXPECT_TRUE(program.waitFor("block query 127"));

  ASSERT_TRUE(sendText(address, tyvElement("MACHINECOMMENT", "Lobby") + tyvElement("TESTPAGE", "SELFTEST")));
  ASSERT_TRUE(program.waitFor("text of 2 element(s) taken")) << program.output();
  EXPECT_NE(program.output().find("MACHINECOMMENT = \"Lobby\""), std::string::npos);
  auto comment = queryBlock(address, 45);
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->substr(6, 5), "Lobby");

  program.command("jam");
  ASSERT_TRUE(program.waitFor("status: jam"));
  EXPECT_EQ(queryBlock(address, kStatusBlock).value_or("")[36], 34);

  EXPECT_EQ(program.end(SIGTERM), 0);
  EXPECT_TRUE(program.waitFor("stopped"));
}

TEST(ProgramTest, EndsOnSigintAndServesUsbOnItsSocket) {
  TempDir dir;
  const std::string address = testAddress();
  Program program({"--address", address, "--services", "query", "--usb-socket", dir / "usb", "--fault", "wrong-block"});
  ASSERT_TRUE(program.waitFor("ready")) << program.output();
  EXPECT_EQ(program.output().find("tcp "), std::string::npos) << "only the services asked for";
  UsbClient client(dir / "usb");
  auto reply = client.get(usb::kBlockRead, 4);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->payload.size(), kBlockSize);
  EXPECT_EQ(reply->payload[4], 5) << "the fault given on the command line";
  EXPECT_EQ(program.end(SIGINT), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "usb"));
}

// --cycle walks the device through a round of statuses, one a period, until
// a status typed meanwhile ends it: what the user set stays.
TEST(ProgramTest, ATypedStatusEndsTheCycle) {
  const std::string address = testAddress();
  Program program({"--address", address, "--services", "query", "--cycle", "1"});
  ASSERT_TRUE(program.waitFor("status: printing")) << program.output();
  ASSERT_TRUE(program.waitFor("status: ready")) << program.output();
  program.command("toner-low");
  ASSERT_TRUE(program.waitFor("status: toner-low")) << program.output();
  // Long enough for two more steps of the round, had it gone on.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  program.command("quit");
  ASSERT_TRUE(program.waitFor("stopped")) << program.output();
  const std::string& output = program.output();
  EXPECT_EQ(output.find("status: ", output.find("status: toner-low") + 1), std::string::npos) << output;
}

TEST(ProgramTest, RefusesUnknownOptions) {
  Program program({"--no-such-option"});
  EXPECT_EQ(program.end(0), 2);
}

}  // namespace
}  // namespace devsim::test
