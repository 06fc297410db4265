// A folder whose files' attributes the kernel keeps for an hour, as the
// client of a network file system (a network home folder) keeps them in its
// attribute cache: a file another machine changed, seen here behind the
// mount (in backing()), keeps the size, inode and time stamps stat gave
// before, while its bytes read as they now are. For tests of a cache that
// must not take a stamp for the file's content.
//
//   CachedAttributesFolder cached("registry");
//   if (!cached.made()) GTEST_SKIP() << cached.whyNot();
//   ... write and read under cached.folder(), change files in cached.backing() ...
//
// The folder is a FUSE file system passing every call through to the
// backing folder (one level: files, no subfolders), served by a child
// process that mounts it in a mount namespace of its own: no mount outlives
// the test however it ends. Every process reaches it by the same path,
// through that child's view of the files (/proc/<child>/root/...). The child
// is forked, so it allocates nothing and takes no lock: it serves from
// fixed tables. Made where the process may mount (root); elsewhere whyNot()
// says why not.
#pragma once

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

class CachedAttributesFolder {
 public:
  // The folder is named `name`, in a folder of its own (folder().parent_path()).
  explicit CachedAttributesFolder(const std::string& name = "mount") {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "orvan-cached-XXXXXX").string();
    if (ec || ::mkdtemp(pattern.data()) == nullptr) {
      why_ = "no temporary folder for the file system's backing folder";
      return;
    }
    base_ = pattern;
    backing_ = base_ / "backing";
    const std::filesystem::path mountPoint = base_ / name;
    std::filesystem::create_directory(backing_, ec);
    std::filesystem::create_directory(mountPoint, ec);
    if (::geteuid() != 0) {
      why_ = "mounting a FUSE file system needs root";
      return;
    }
    if (!start(mountPoint)) return;
    folder_ = std::filesystem::path("/proc") / std::to_string(server_) / "root" / mountPoint.relative_path();
  }

  ~CachedAttributesFolder() {
    // The server ends at the end of its input, and the mount with it.
    if (toServer_ >= 0) ::close(toServer_);
    if (server_ > 0) {
      int status = 0;
      while (::waitpid(server_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    std::error_code ec;
    if (!base_.empty()) std::filesystem::remove_all(base_, ec);
  }

  CachedAttributesFolder(const CachedAttributesFolder&) = delete;
  CachedAttributesFolder& operator=(const CachedAttributesFolder&) = delete;

  bool made() const { return why_.empty(); }
  const std::string& whyNot() const { return why_; }
  // The mounted folder, the same path for every process.
  const std::filesystem::path& folder() const { return folder_; }
  // The files behind it, as another machine changes them.
  const std::filesystem::path& backing() const { return backing_; }

 private:
  static constexpr std::uint64_t kValidSeconds = 3600;
  static constexpr int kFuse = 3, kBacking = 4, kAlive = 5, kReady = 6;

  bool start(const std::filesystem::path& mountPoint) {
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
      why_ = std::string("no /dev/fuse here: ") + std::strerror(errno);
      return false;
    }
    const int backing = ::open(backing_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int alive[2], ready[2];
    if (backing < 0 || ::pipe2(alive, O_CLOEXEC) != 0 || ::pipe2(ready, O_CLOEXEC) != 0) {
      why_ = "no descriptors for the file system's server";
      return false;
    }
    // Made here: the child allocates nothing.
    char options[128];
    std::snprintf(options, sizeof options, "fd=%d,rootmode=40000,user_id=0,group_id=0", kFuse);
    const std::string mountText = mountPoint.string();
    server_ = ::fork();
    if (server_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // Only what it serves with: a lock this process holds must not live
      // on in the child.
      ::dup2(fuse, kFuse);
      ::dup2(backing, kBacking);
      ::dup2(alive[0], kAlive);
      ::dup2(ready[1], kReady);
      ::syscall(SYS_close_range, kReady + 1, ~0u, 0);
      int error = 0;
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("orvan-cached", mountText.c_str(), "fuse", MS_NOSUID | MS_NODEV, options) != 0)
        error = errno;
      (void)!::write(kReady, &error, sizeof error);
      ::close(kReady);
      if (error == 0) serve();
      ::_exit(0);
    }
    ::close(fuse);
    ::close(backing);
    ::close(alive[0]);
    ::close(ready[1]);
    toServer_ = alive[1];
    int error = -1;
    const bool answered = server_ > 0 && ::read(ready[0], &error, sizeof error) == sizeof error;
    ::close(ready[0]);
    if (!answered || error != 0) {
      why_ = std::string("cannot mount a FUSE file system here: ") + (answered ? std::strerror(error) : "no server");
      return false;
    }
    return true;
  }

  // --- The server, in the child: fixed tables, no allocation. -------------

  // The files the kernel knows, by node id (2 up; 1 is the folder): a name
  // in the backing folder, or none once it was removed or renamed over.
  struct Node {
    char name[256];
  };
  static constexpr std::size_t kNodes = 512;
  static inline Node nodes[kNodes];
  static inline std::size_t nodeCount = 0;
  static inline char request[1 << 20];

  static const char* nameOf(std::uint64_t node) {
    return node >= 2 && node - 2 < nodeCount && nodes[node - 2].name[0] ? nodes[node - 2].name : nullptr;
  }

  static std::uint64_t nodeFor(const char* name) {
    for (std::size_t i = 0; i < nodeCount; ++i)
      if (std::strcmp(nodes[i].name, name) == 0) return i + 2;
    if (nodeCount == kNodes || std::strlen(name) >= sizeof nodes[0].name) return 0;
    std::strcpy(nodes[nodeCount].name, name);
    return ++nodeCount + 1;
  }

  static void forget(const char* name) {
    for (std::size_t i = 0; i < nodeCount; ++i)
      if (std::strcmp(nodes[i].name, name) == 0) nodes[i].name[0] = '\0';
  }

  static void reply(std::uint64_t unique, int error, const void* body = nullptr, std::size_t size = 0,
                    const void* more = nullptr, std::size_t moreSize = 0) {
    fuse_out_header header{};
    header.unique = unique;
    header.error = -error;
    iovec parts[3] = {{&header, sizeof header}, {const_cast<void*>(body), size}, {const_cast<void*>(more), moreSize}};
    const int count = error ? 1 : (more ? 3 : (body ? 2 : 1));
    header.len = static_cast<std::uint32_t>(sizeof header + (error ? 0 : size + moreSize));
    (void)!::writev(kFuse, parts, count);
  }

  static void fill(fuse_attr& attr, const struct stat& st) {
    attr = {};
    attr.ino = st.st_ino;
    attr.size = static_cast<std::uint64_t>(st.st_size);
    attr.blocks = static_cast<std::uint64_t>(st.st_blocks);
    attr.atime = static_cast<std::uint64_t>(st.st_atim.tv_sec);
    attr.mtime = static_cast<std::uint64_t>(st.st_mtim.tv_sec);
    attr.ctime = static_cast<std::uint64_t>(st.st_ctim.tv_sec);
    attr.atimensec = static_cast<std::uint32_t>(st.st_atim.tv_nsec);
    attr.mtimensec = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
    attr.ctimensec = static_cast<std::uint32_t>(st.st_ctim.tv_nsec);
    attr.mode = st.st_mode;
    attr.nlink = static_cast<std::uint32_t>(st.st_nlink);
    attr.uid = st.st_uid;
    attr.gid = st.st_gid;
    attr.rdev = static_cast<std::uint32_t>(st.st_rdev);
    attr.blksize = static_cast<std::uint32_t>(st.st_blksize);
  }

  // The attributes of a node: of the open file `fh` when given (>= 0).
  static int statOf(std::uint64_t node, long fh, struct stat& st) {
    if (fh >= 0) return ::fstat(static_cast<int>(fh), &st) == 0 ? 0 : errno;
    if (node == FUSE_ROOT_ID) return ::fstat(kBacking, &st) == 0 ? 0 : errno;
    const char* name = nameOf(node);
    if (!name) return ENOENT;
    return ::fstatat(kBacking, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
  }

  static void replyAttr(std::uint64_t unique, std::uint64_t node, long fh) {
    struct stat st {};
    if (const int error = statOf(node, fh, st)) return reply(unique, error);
    fuse_attr_out out{};
    out.attr_valid = kValidSeconds;
    fill(out.attr, st);
    reply(unique, 0, &out, sizeof out);
  }

  static bool entryOf(const char* name, fuse_entry_out& entry) {
    struct stat st {};
    if (::fstatat(kBacking, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    entry = {};
    entry.nodeid = nodeFor(name);
    entry.entry_valid = entry.attr_valid = kValidSeconds;
    fill(entry.attr, st);
    return entry.nodeid != 0;
  }

  static void serve() {
    for (;;) {
      pollfd waits[2] = {{kFuse, POLLIN, 0}, {kAlive, POLLIN, 0}};
      if (::poll(waits, 2, -1) < 0) continue;
      if (waits[1].revents) return;  // the test is done
      const ssize_t got = ::read(kFuse, request, sizeof request);
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == ENOENT) continue;
        return;
      }
      if (got < static_cast<ssize_t>(sizeof(fuse_in_header))) continue;
      const auto& in = *reinterpret_cast<const fuse_in_header*>(request);
      const char* body = request + sizeof in;
      if (!handle(in, body)) return;
    }
  }

  // Answers one request; false once the file system is done.
  static bool handle(const fuse_in_header& in, const char* body) {
    const std::uint64_t unique = in.unique;
    switch (in.opcode) {
      case FUSE_INIT: {
        fuse_init_out out{};
        out.major = FUSE_KERNEL_VERSION;
        out.minor = FUSE_KERNEL_MINOR_VERSION;
        out.max_write = 1 << 16;
        out.time_gran = 1;
        reply(unique, 0, &out, sizeof out);
        return true;
      }
      case FUSE_DESTROY:
        reply(unique, 0);
        return false;
      case FUSE_FORGET:
      case FUSE_BATCH_FORGET:
      case FUSE_INTERRUPT:
        return true;
      case FUSE_LOOKUP: {
        fuse_entry_out entry{};
        if (in.nodeid != FUSE_ROOT_ID) return reply(unique, ENOENT), true;
        if (!entryOf(body, entry)) return reply(unique, errno ? errno : ENOENT), true;
        reply(unique, 0, &entry, sizeof entry);
        return true;
      }
      case FUSE_GETATTR: {
        const auto& args = *reinterpret_cast<const fuse_getattr_in*>(body);
        replyAttr(unique, in.nodeid, args.getattr_flags & FUSE_GETATTR_FH ? static_cast<long>(args.fh) : -1);
        return true;
      }
      case FUSE_SETATTR: {
        const auto& args = *reinterpret_cast<const fuse_setattr_in*>(body);
        const long fh = args.valid & FATTR_FH ? static_cast<long>(args.fh) : -1;
        const char* name = nameOf(in.nodeid);
        if (in.nodeid != FUSE_ROOT_ID && fh < 0 && !name) return reply(unique, ENOENT), true;
        int error = 0;
        if (in.nodeid != FUSE_ROOT_ID && (args.valid & FATTR_MODE) &&
            (fh >= 0 ? ::fchmod(static_cast<int>(fh), args.mode & 07777)
                     : ::fchmodat(kBacking, name, args.mode & 07777, 0)) != 0)
          error = errno;
        if (!error && (args.valid & FATTR_SIZE)) {
          const int fd = fh >= 0 ? static_cast<int>(fh) : ::openat(kBacking, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
          if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(args.size)) != 0) error = errno;
          if (fd >= 0 && fh < 0) ::close(fd);
        }
        if (error) return reply(unique, error), true;
        replyAttr(unique, in.nodeid, fh);
        return true;
      }
      case FUSE_OPEN: {
        const auto& args = *reinterpret_cast<const fuse_open_in*>(body);
        const char* name = nameOf(in.nodeid);
        if (!name) return reply(unique, ENOENT), true;
        const int fd = ::openat(kBacking, name, (args.flags & ~O_CREAT & ~O_EXCL) | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return reply(unique, errno), true;
        fuse_open_out out{};
        out.fh = static_cast<std::uint64_t>(fd);
        out.open_flags = FOPEN_DIRECT_IO;  // every read asks the backing file
        reply(unique, 0, &out, sizeof out);
        return true;
      }
      case FUSE_CREATE: {
        const auto& args = *reinterpret_cast<const fuse_create_in*>(body);
        const char* name = body + sizeof args;
        const int fd = ::openat(kBacking, name, static_cast<int>(args.flags) | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                                static_cast<mode_t>(args.mode & ~args.umask));
        if (fd < 0) return reply(unique, errno), true;
        fuse_entry_out entry{};
        if (!entryOf(name, entry)) {
          ::close(fd);
          return reply(unique, EIO), true;
        }
        fuse_open_out out{};
        out.fh = static_cast<std::uint64_t>(fd);
        out.open_flags = FOPEN_DIRECT_IO;
        reply(unique, 0, &entry, sizeof entry, &out, sizeof out);
        return true;
      }
      case FUSE_READ: {
        const auto& args = *reinterpret_cast<const fuse_read_in*>(body);
        static char data[1 << 20];
        const ssize_t got = ::pread(static_cast<int>(args.fh), data, std::min<std::size_t>(args.size, sizeof data),
                                    static_cast<off_t>(args.offset));
        if (got < 0) return reply(unique, errno), true;
        reply(unique, 0, data, static_cast<std::size_t>(got));
        return true;
      }
      case FUSE_WRITE: {
        const auto& args = *reinterpret_cast<const fuse_write_in*>(body);
        const ssize_t put =
            ::pwrite(static_cast<int>(args.fh), body + sizeof args, args.size, static_cast<off_t>(args.offset));
        if (put < 0) return reply(unique, errno), true;
        fuse_write_out out{};
        out.size = static_cast<std::uint32_t>(put);
        reply(unique, 0, &out, sizeof out);
        return true;
      }
      case FUSE_FSYNC: {
        const auto& args = *reinterpret_cast<const fuse_fsync_in*>(body);
        reply(unique, ::fsync(static_cast<int>(args.fh)) == 0 ? 0 : errno);
        return true;
      }
      case FUSE_RELEASE: {
        const auto& args = *reinterpret_cast<const fuse_release_in*>(body);
        ::close(static_cast<int>(args.fh));
        reply(unique, 0);
        return true;
      }
      case FUSE_FLUSH:
      case FUSE_ACCESS:
        reply(unique, 0);
        return true;
      case FUSE_UNLINK:
        if (::unlinkat(kBacking, body, 0) != 0) return reply(unique, errno), true;
        forget(body);
        reply(unique, 0);
        return true;
      case FUSE_RENAME:
      case FUSE_RENAME2: {
        const bool two = in.opcode == FUSE_RENAME2;
        const unsigned flags = two ? reinterpret_cast<const fuse_rename2_in*>(body)->flags : 0;
        const char* from = body + (two ? sizeof(fuse_rename2_in) : sizeof(fuse_rename_in));
        const char* to = from + std::strlen(from) + 1;
        if (::syscall(SYS_renameat2, kBacking, from, kBacking, to, flags) != 0) return reply(unique, errno), true;
        // The node renamed takes the name; the one it replaced has none.
        forget(to);
        for (std::size_t i = 0; i < nodeCount; ++i)
          if (std::strcmp(nodes[i].name, from) == 0) std::strcpy(nodes[i].name, to);
        reply(unique, 0);
        return true;
      }
      case FUSE_STATFS: {
        struct statvfs vfs {};
        if (::fstatvfs(kBacking, &vfs) != 0) return reply(unique, errno), true;
        fuse_statfs_out out{};
        out.st.blocks = vfs.f_blocks;
        out.st.bfree = vfs.f_bfree;
        out.st.bavail = vfs.f_bavail;
        out.st.files = vfs.f_files;
        out.st.ffree = vfs.f_ffree;
        out.st.bsize = static_cast<std::uint32_t>(vfs.f_bsize);
        out.st.namelen = static_cast<std::uint32_t>(vfs.f_namemax);
        out.st.frsize = static_cast<std::uint32_t>(vfs.f_frsize);
        reply(unique, 0, &out, sizeof out);
        return true;
      }
      default:
        reply(unique, ENOSYS);
        return true;
    }
  }

  std::filesystem::path base_, backing_, folder_;
  std::string why_;
  pid_t server_ = -1;
  int toServer_ = -1;
};
