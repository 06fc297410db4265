// A folder on a file system whose time stamps are whole seconds, as ext4
// made with 128-byte inodes keeps them (FAT keeps two): there a file changed
// within one second, to the same size, keeps its size and time stamps, and
// a replaced file may even get the freed inode number back. For tests of a
// writer or a cache that must not take such a file for unchanged.
//
//   CoarseStampFolder coarse;
//   if (!coarse.made()) GTEST_SKIP() << coarse.whyNot();
//   ... write and read under coarse.folder() ...
//
// The file system is an image in the temporary folder, mounted through a
// loop device in a mount namespace of its own, which a child process holds
// for the object's life: no mount outlives the test however it ends (the
// child ends when this process does, and the namespace and its mount with
// it). Every process reaches the folder by the same path, through that
// child's view of the files (/proc/<child>/root/...), so a forked child or a
// program the test starts writes there as the test does, and this process
// needs no namespace of its own (a namespace needs a single thread). Made
// where the process may mount a loop device (root); elsewhere whyNot() says
// why not.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

extern char** environ;

class CoarseStampFolder {
 public:
  explicit CoarseStampFolder(std::size_t megabytes = 16) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "orvan-coarse-XXXXXX").string();
    if (ec || ::mkdtemp(pattern.data()) == nullptr) {
      why_ = "no temporary folder for the file system's image";
      return;
    }
    base_ = pattern;
    const std::filesystem::path image = base_ / "image", mountPoint = base_ / "mount";
    std::filesystem::create_directory(mountPoint, ec);
    if (::geteuid() != 0) {
      why_ = "mounting a file system with whole-second time stamps needs root";
      return;
    }
    std::string output;
    if (!startHolder(image, mountPoint, megabytes, output)) {
      why_ = "cannot mount a file system with whole-second time stamps here: " + output;
      return;
    }
    folder_ = std::filesystem::path("/proc") / std::to_string(holder_) / "root" / mountPoint.relative_path() / "folder";
    if (!std::filesystem::create_directory(folder_, ec))
      why_ = "the mounted file system takes no folder: " + ec.message();
  }

  ~CoarseStampFolder() {
    // The holder ends at the end of its input, and the mount with it.
    if (toHolder_ >= 0) ::close(toHolder_);
    if (holder_ > 0) {
      int status = 0;
      while (::waitpid(holder_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    std::error_code ec;
    if (!base_.empty()) std::filesystem::remove_all(base_, ec);
  }

  CoarseStampFolder(const CoarseStampFolder&) = delete;
  CoarseStampFolder& operator=(const CoarseStampFolder&) = delete;

  bool made() const { return why_.empty(); }
  const std::string& whyNot() const { return why_; }
  // An empty folder on the file system, the same path for every process.
  const std::filesystem::path& folder() const { return folder_; }

 private:
  // Makes the image and starts the child that mounts it in a namespace of its
  // own and holds it until its input ends; false, with what the child said,
  // when it could not.
  bool startHolder(const std::filesystem::path& image, const std::filesystem::path& mountPoint, std::size_t megabytes,
                   std::string& output) {
    static constexpr const char* kScript =
        "PATH=$PATH:/usr/sbin:/sbin\n"
        "truncate -s \"$3\"M \"$1\" 2>&1 || exit 1\n"
        "made=$(mkfs.ext4 -q -F -I 128 \"$1\" 2>&1) || { echo \"$made\"; exit 1; }\n"
        "mount -o loop \"$1\" \"$2\" 2>&1 || exit 1\n"
        "echo ready\n"
        "exec cat >/dev/null\n";
    int input[2], answer[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return false;
    if (::pipe2(answer, O_CLOEXEC) != 0) {
      ::close(input[0]);
      ::close(input[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, answer[1], 1);
    posix_spawn_file_actions_adddup2(&actions, answer[1], 2);
    // Nothing else of this process's: a lock it holds must not live on in
    // the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const std::string size = std::to_string(megabytes), imageText = image.string(), mountText = mountPoint.string();
    std::array<const char*, 12> argv{"unshare",    "--mount", "--propagation", "private",         "sh",
                                     "-c",         kScript,   "coarse-stamps", imageText.c_str(), mountText.c_str(),
                                     size.c_str(), nullptr};
    pid_t child = -1;
    const int spawned =
        ::posix_spawnp(&child, "unshare", &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(answer[1]);
    toHolder_ = input[1];
    if (spawned != 0) {
      ::close(answer[0]);
      output = "unshare could not be started";
      return false;
    }
    holder_ = child;
    char buffer[256];
    for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      output.append(buffer, static_cast<std::size_t>(got));
      if (output.ends_with("ready\n")) break;
    }
    ::close(answer[0]);
    if (output.ends_with("ready\n")) return true;
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return false;
  }

  std::filesystem::path base_;    // the image and the mount point, in the temporary folder
  std::filesystem::path folder_;  // through the holder's view of the files
  std::string why_;
  pid_t holder_ = -1;
  int toHolder_ = -1;
};
