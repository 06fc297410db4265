// The program orvan-devsim as a child process: where it listens, a block
// query and a setting text from plain clients, stdin commands, clean end.
#include "test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>

extern char** environ;

namespace devsim::test {
namespace {

constexpr std::uint8_t kFile = 16;

class Program {
 public:
  explicit Program(std::vector<std::string> args) {
    int out[2], in[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    args.insert(args.begin(), ORVAN_DEVSIM_PROGRAM);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, ORVAN_DEVSIM_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    output_ = out[0];
    input_ = in[1];
  }
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(output_);
    close(input_);
  }

  // Reads output until a line containing `text` arrives; false after 5 s.
  bool waitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (seen_.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{output_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
      char buffer[1024];
      ssize_t n = read(output_, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  void command(const std::string& line) { ASSERT_EQ(write(input_, (line + "\n").data(), line.size() + 1), ssize_t(line.size() + 1)); }

  // Sends `signal` and returns the exit status (-1 when it does not end in 5 s).
  int end(int signal) {
    kill(pid_, signal);
    for (int i = 0; i < 500; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(10000);
    }
    return -1;
  }
  const std::string& output() const { return seen_; }

 private:
  pid_t pid_ = -1;
  int output_ = -1, input_ = -1;
  std::string seen_;
};

TEST(ProgramTest, ServesPlainClientsAndEndsCleanlyOnSigterm) {
  const std::string address = testAddress(kFile);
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
  const std::string address = testAddress(kFile);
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

TEST(ProgramTest, RefusesUnknownOptions) {
  Program program({"--no-such-option"});
  EXPECT_EQ(program.end(0), 2);
}

}  // namespace
}  // namespace devsim::test
