// Plain socket clients and small helpers for the simulated device's tests.
#pragma once

#include <devsim/device.h>
#include <devsim/usb_wire.h>
#include <platform/unix_socket.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <devsim/testing.h>

extern char** environ;

namespace devsim::test {

using devsim::testing::eventually;
using devsim::testing::testAddress;

inline sockaddr_in inet(const std::string& address, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  return a;
}

// Sends one datagram and returns the first reply within `waitMs` real ms.
inline std::optional<std::string> exchange(const std::string& address, std::uint16_t port, const std::string& request,
                                           int waitMs = 1000) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = inet(address, port);
  connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  send(fd, request.data(), request.size(), 0);
  pollfd p{fd, POLLIN, 0};
  std::optional<std::string> reply;
  if (poll(&p, 1, waitMs) == 1) {
    char buffer[2048];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n >= 0) reply = std::string(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return reply;
}

inline std::optional<std::string> queryBlock(const std::string& address, std::uint8_t block, int waitMs = 1000) {
  return exchange(address, kCommandPort, std::string(1, static_cast<char>(block)), waitMs);
}

// Sends a setting text over one TCP connection as the monitor does: connect,
// send, shut down the sending side, close. False when no connection was made.
inline bool sendText(const std::string& address, const std::string& text) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to = inet(address, kCommandPort);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return false;
  }
  send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  shutdown(fd, SHUT_WR);
  close(fd);
  return true;
}

inline std::string bytesOf(const Block& b) { return std::string(b.begin(), b.end()); }

// The client side of the USB wire protocol, as the platform layer speaks it.
class UsbClient {
 public:
  explicit UsbClient(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    connected_ = platform::connectUnixSocket(fd_, path) == 0;
    timeval t{2, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  }
  ~UsbClient() { close(fd_); }
  bool connected() const { return connected_; }

  void sendRaw(const std::vector<std::uint8_t>& bytes) { send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

  // The reply to one request; std::nullopt when none arrives in time.
  std::optional<usb::Reply> call(const usb::Request& request) {
    sendRaw(usb::encodeRequest(request));
    return readReply();
  }
  std::optional<usb::Reply> readReply() {
    std::array<std::uint8_t, usb::kReplyHeaderSize> header;
    if (!readAll(header.data(), header.size())) return std::nullopt;
    auto [status, length] = usb::decodeReplyHeader(header);
    usb::Reply reply{status, std::vector<std::uint8_t>(length)};
    if (length && !readAll(reply.payload.data(), length)) return std::nullopt;
    return reply;
  }
  std::optional<usb::Reply> get(std::uint8_t request, std::uint8_t block) {
    return call({usb::RequestType::VendorIn, request, block, 0, 64, {}});
  }
  std::optional<usb::Reply> set(const std::string& text) {
    return call({usb::RequestType::VendorOut, usb::kSetText, usb::kSetTextValue, 0, 0,
                 std::vector<std::uint8_t>(text.begin(), text.end())});
  }

 private:
  bool readAll(std::uint8_t* to, std::size_t n) {
    while (n > 0) {
      ssize_t got = recv(fd_, to, n, 0);
      if (got <= 0) return false;
      to += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }
  int fd_ = -1;
  bool connected_ = false;
};

// A temporary folder removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "devsim-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The program orvan-devsim as a child process, its output read and its
// standard input written by the test.
class Program {
 public:
  // What output() reads: the program's standard output, or its errors too.
  enum class Output { Standard, WithErrors };
  explicit Program(std::vector<std::string> args, Output read = Output::Standard) {
    int out[2], in[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (read == Output::WithErrors) posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    std::string program = ORVAN_DEVSIM_PROGRAM;
    std::vector<char*> argv{program.data()};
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
  void command(const std::string& line) {
    ASSERT_EQ(write(input_, (line + "\n").data(), line.size() + 1), ssize_t(line.size() + 1));
  }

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

}  // namespace devsim::test
