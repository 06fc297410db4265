// The layer's whole-file reader: what it reads and what it refuses, through
// a link and without following one.
#include "../../src/files/atomic.h"

#include <platform/test_folder.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using platform::detail::Link;
using platform::detail::readRegularFile;

constexpr const char* kText = "[Version]\r\nSignature=\"$Windows NT$\"\r\n";

// A Unix socket bound at `path`, open for the object's lifetime.
class BoundSocket {
 public:
  explicit BoundSocket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    bound_ = fd_ >= 0 && name.size() < sizeof address.sun_path;
    if (bound_) {
      std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
      bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
  }
  ~BoundSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

TEST(WholeFileReader, ReadsRegularFilesAndThroughLinksOnlyWhenTold) {
  platform::testing::TempFolder folder;
  std::ofstream(folder / "scanner.inf", std::ios::binary) << kText;
  fs::create_directory(folder / "Drivers");
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  const BoundSocket socket(folder / "sock");
  ASSERT_TRUE(socket.bound());
  fs::create_symlink(folder / "scanner.inf", folder / "link.inf");
  fs::create_symlink("link.inf", folder / "chain.inf");  // relative, to a link
  fs::create_symlink(folder / "missing.inf", folder / "dangling.inf");
  fs::create_symlink(folder / "Drivers", folder / "folder-link.inf");
  fs::create_symlink(folder / "pipe", folder / "pipe-link.inf");
  fs::create_symlink(folder / "sock", folder / "socket-link.inf");
  fs::create_symlink("/dev/null", folder / "device-link.inf");
  fs::create_symlink("self.inf", folder / "self.inf");

  const struct {
    fs::path file;
    Link link;
    int error;  // 0: the file's bytes are read
  } cases[] = {
      {folder / "scanner.inf", Link::Followed, 0},
      {folder / "link.inf", Link::Followed, 0},
      {folder / "chain.inf", Link::Followed, 0},
      {folder / "dangling.inf", Link::Followed, ENOENT},
      {folder / "self.inf", Link::Followed, ELOOP},
      {folder / "missing.inf", Link::Followed, ENOENT},
      {folder / "Drivers", Link::Followed, EISDIR},
      {folder / "folder-link.inf", Link::Followed, EISDIR},
      {folder / "pipe", Link::Followed, EINVAL},  // at once: no writer is waited for
      {folder / "pipe-link.inf", Link::Followed, EINVAL},
      {folder / "sock", Link::Followed, ENXIO},
      {folder / "socket-link.inf", Link::Followed, ENXIO},
      {"/dev/null", Link::Followed, EINVAL},
      {folder / "device-link.inf", Link::Followed, EINVAL},
      {folder / "scanner.inf", Link::NotFollowed, 0},
      {folder / "link.inf", Link::NotFollowed, ELOOP},
      {folder / "chain.inf", Link::NotFollowed, ELOOP},
      {folder / "pipe-link.inf", Link::NotFollowed, ELOOP},
      {folder / "Drivers", Link::NotFollowed, EISDIR},
      {folder / "pipe", Link::NotFollowed, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string() + (c.link == Link::Followed ? " followed" : " not followed"));
    std::string bytes = "left over";
    const int error = readRegularFile(c.file, bytes, 1024, c.link);
    EXPECT_EQ(error, c.error) << std::strerror(error);
    EXPECT_EQ(bytes, c.error ? "" : kText);
  }
}

}  // namespace
