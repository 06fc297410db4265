// Case-insensitive lookup of names, with the folded names of large folders
// kept while inotify watches them.
#include "folder_names.h"

#include "beneath.h"
#include "nocase.h"

#include <platform/utf8.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform::detail {
namespace {

// A folder of fewer entries is read at each lookup, which costs less than
// a watch; the rest are kept, up to these bounds. A kept name costs its
// spelling, its folded wide text (4 bytes a character) and about 128 bytes
// of the map's own: a bound on the count alone would let long names take
// about 300 MB.
constexpr std::size_t kKeptFromEntries = 256;
constexpr std::size_t kMaxKeptFolders = 64;
constexpr std::size_t kMaxKeptBytes = std::size_t{20} << 20;

std::size_t keptBytes(const std::string& name) { return 128 + name.size() * (1 + sizeof(wchar_t)); }

// Names changed since a folder's last lookup wait for it to be looked at;
// past this many, a fresh read costs less than looking at each.
constexpr std::size_t kMaxChanged = 1024;

constexpr std::uint32_t kWatched =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// File systems whose every change passes through this kernel, so that a
// watch sees it: local disks and memory, and the read-only ones. Any other
// (NFS, SMB, FUSE, 9p, cluster file systems, a virtual machine's shared
// folders, /proc and /sys, whose entries come and go with no event) is read
// at each lookup: a list of the ones to leave out would miss some.
bool changesAllSeen(const struct statfs& fs) {
  constexpr unsigned long kLocal[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // XFS
      0x9123683E,  // btrfs
      0xF2F52010,  // F2FS
      0x01021994,  // tmpfs
      0x858458F6,  // ramfs
      0x794C7630,  // overlayfs
      0x4D44,      // FAT
      0x2011BAB0,  // exFAT
      0x5346544E,  // NTFS
      0x7366746E,  // NTFS (ntfs3)
      0x482B,      // HFS+
      0x3153464A,  // JFS
      0x52654973,  // ReiserFS
      0x3434,      // NILFS
      0x2FC12FC1,  // ZFS
      0xCA451A4E,  // bcachefs
      0x9660,      // ISO 9660
      0x15013346,  // UDF
      0x73717368,  // squashfs
      0xE0F5E1E2,  // EROFS
      0x28CD3D45,  // cramfs
  };
  const auto type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFu;
  return std::ranges::find(kLocal, type) != std::end(kLocal);
}

}  // namespace

bool folderNames(int folder, std::vector<std::string>& names) {
  names.clear();
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  errno = error;
  return error == 0;
}

namespace {

// A real name as Windows text, if it has a spelling of its own there: bytes
// that are not UTF-8 convert to U+FFFD, which names a file of its own, so
// such a name is found only by its exact bytes, never without regard to case.
std::optional<std::wstring> wideName(std::string_view name) {
  std::wstring wide = fromUtf8(name);
  if (toUtf8(wide) != name) return std::nullopt;
  return wide;
}

// The first in byte order of the names that fold to the same.
template <class Names>
std::optional<std::string> first(const Names& names) {
  std::optional<std::string> best;
  for (const std::string& name : names)
    if (!best || name < *best) best = name;
  return best;
}

// The watched folders' names, by folded name. An event says which name
// changed, never what it became: an exchange of two names (renameat2's
// RENAME_EXCHANGE) queues "a moved out, b moved in, b moved out, a moved in",
// which taken as facts would drop b. So each event only marks its name, and
// the folder's next lookup asks the folder itself (fstatat) about each
// marked name. The invariant relied on by a lookup: once the events queued
// so far are read and the marked names looked at, a folder's kept names are
// the ones it holds, since a change to a name queues its event before the
// call that made it returns.
class KeptFolders {
 public:
  struct Answer {
    bool kept = false;
    std::optional<std::string> name;
  };

  // `fd` is an open descriptor of `folder`.
  Answer find(int fd, const struct stat& folder, const std::wstring& name) {
    std::lock_guard lock(mutex_);
    ownProcess();
    applyEvents();
    const auto inode = byInode_.find({folder.st_dev, folder.st_ino});
    if (inode == byInode_.end()) return {};
    const int watch = inode->second;
    Folder& kept = folders_.at(watch);
    if (!settle(watch, kept, fd)) return {};
    kept.lastUse = ++uses_;
    const auto found = kept.names.find(name);
    return {true, found == kept.names.end() ? std::nullopt : first(found->second)};
  }

  // Watches the open folder and keeps its names, read once the watch is on.
  void keep(int fd, const struct stat& folder) {
    struct statfs fileSystem {};
    if (::fstatfs(fd, &fileSystem) != 0 || !changesAllSeen(fileSystem)) return;
    std::lock_guard lock(mutex_);
    ownProcess();
    if (inotify_ < 0) inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) return;  // no instance left: every lookup reads the folder
    const int watch = ::inotify_add_watch(inotify_, ("/proc/self/fd/" + std::to_string(fd)).c_str(), kWatched);
    if (watch < 0) return;
    forget(watch, false);
    std::vector<std::string> names;
    std::size_t bytes = 0;
    const bool read = folderNames(fd, names);
    for (const std::string& name : names) bytes += keptBytes(name);
    if (!read || bytes > kMaxKeptBytes) {
      ::inotify_rm_watch(inotify_, watch);
      return;
    }
    while (!folders_.empty() && (folders_.size() >= kMaxKeptFolders || bytes_ + bytes > kMaxKeptBytes))
      forgetLeastUsed();
    Folder& kept = folders_[watch];
    kept.inode = {folder.st_dev, folder.st_ino};
    kept.lastUse = ++uses_;
    byInode_[kept.inode] = watch;
    for (std::string& name : names) add(kept, std::move(name));
  }

  KeptNames size() {
    std::lock_guard lock(mutex_);
    ownProcess();
    applyEvents();
    return {folders_.size(), names_};
  }

 private:
  using Inode = std::pair<dev_t, ino_t>;
  struct Folder {
    Inode inode;
    std::uint64_t lastUse = 0;
    std::size_t count = 0;
    std::size_t bytes = 0;  // of its names and of its changed names
    std::unordered_map<std::wstring, std::vector<std::string>> names;
    std::unordered_set<std::string> changed;  // to look at before its next lookup
  };

  // A forked child holds its parent's instance: it neither reads it (the
  // parent's events would be lost to the parent) nor removes its watches.
  void ownProcess() {
    if (owner_ == ::getpid()) return;
    if (inotify_ >= 0) ::close(inotify_);
    inotify_ = -1;
    folders_.clear();
    byInode_.clear();
    names_ = 0;
    bytes_ = 0;
    owner_ = ::getpid();
  }

  void applyEvents() {
    if (inotify_ < 0) return;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        return;  // EAGAIN: nothing more
      }
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) {
          forgetAll();
          continue;
        }
        const auto kept = folders_.find(event->wd);
        if (kept == folders_.end()) continue;
        if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
          forget(event->wd, !(event->mask & IN_IGNORED));
          continue;
        }
        if (event->len > 0) mark(event->wd, kept->second, event->name);
      }
    }
  }

  void mark(int watch, Folder& kept, std::string name) {
    if (kept.changed.contains(name)) return;
    if (kept.changed.size() >= kMaxChanged || bytes_ + keptBytes(name) > kMaxKeptBytes) {
      forget(watch, true);
      return;
    }
    kept.bytes += keptBytes(name);
    bytes_ += keptBytes(name);
    kept.changed.insert(std::move(name));
  }

  // Looks at each changed name in the folder; false when it could not tell
  // and the folder is forgotten.
  bool settle(int watch, Folder& kept, int fd) {
    const std::unordered_set<std::string> changed = std::move(kept.changed);
    kept.changed.clear();
    for (const std::string& name : changed) {
      kept.bytes -= keptBytes(name);
      bytes_ -= keptBytes(name);
    }
    for (const std::string& name : changed) {
      struct stat st {};
      if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (bytes_ + keptBytes(name) > kMaxKeptBytes) {
          forget(watch, true);
          return false;
        }
        add(kept, name);
      } else if (errno == ENOENT) {
        remove(kept, name);
      } else {
        forget(watch, true);
        return false;
      }
    }
    return true;
  }

  void add(Folder& kept, std::string name) {
    const auto wide = wideName(name);
    if (!wide) return;
    auto& spellings = kept.names[foldCase(*wide)];
    if (std::find(spellings.begin(), spellings.end(), name) != spellings.end()) return;
    kept.bytes += keptBytes(name);
    bytes_ += keptBytes(name);
    spellings.push_back(std::move(name));
    ++kept.count;
    ++names_;
  }

  void remove(Folder& kept, const std::string& name) {
    const auto wide = wideName(name);
    if (!wide) return;
    const auto entry = kept.names.find(foldCase(*wide));
    if (entry == kept.names.end()) return;
    auto& spellings = entry->second;
    const auto spelling = std::find(spellings.begin(), spellings.end(), name);
    if (spelling == spellings.end()) return;
    spellings.erase(spelling);
    if (spellings.empty()) kept.names.erase(entry);
    kept.bytes -= keptBytes(name);
    bytes_ -= keptBytes(name);
    --kept.count;
    --names_;
  }

  void forget(int watch, bool removeWatch) {
    const auto kept = folders_.find(watch);
    if (kept == folders_.end()) return;
    if (removeWatch) ::inotify_rm_watch(inotify_, watch);
    names_ -= kept->second.count;
    bytes_ -= kept->second.bytes;
    byInode_.erase(kept->second.inode);
    folders_.erase(kept);
  }

  void forgetLeastUsed() {
    auto oldest = folders_.begin();
    for (auto it = folders_.begin(); it != folders_.end(); ++it)
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    forget(oldest->first, true);
  }

  void forgetAll() {
    while (!folders_.empty()) forget(folders_.begin()->first, true);
  }

  std::mutex mutex_;
  pid_t owner_ = 0;
  int inotify_ = -1;
  std::uint64_t uses_ = 0;
  std::size_t names_ = 0;
  std::size_t bytes_ = 0;
  std::unordered_map<int, Folder> folders_;  // by watch
  std::map<Inode, int> byInode_;
};

KeptFolders& keptFolders() {
  static KeptFolders* folders = new KeptFolders;  // used until the process ends, never destroyed
  return *folders;
}

}  // namespace

std::optional<std::string> findNoCase(const std::filesystem::path& folder, std::wstring_view name, int& error) {
  error = 0;
  const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) error = errno;  // a folder not there holds no name
    return std::nullopt;
  }
  const std::wstring wanted = foldCase(name);
  if (const auto answer = keptFolders().find(fd.get(), st, wanted); answer.kept) return answer.name;
  std::vector<std::string> names;
  const bool whole = folderNames(fd.get(), names);
  const int readError = errno;
  std::vector<std::string> matching;
  for (std::string& candidate : names)
    if (const auto wide = wideName(candidate); wide && equalsNoCase(*wide, name))
      matching.push_back(std::move(candidate));
  if (whole && names.size() >= kKeptFromEntries) keptFolders().keep(fd.get(), st);
  std::optional<std::string> found = first(matching);
  if (!found && !whole) error = readError ? readError : EIO;
  return found;
}

KeptNames keptNames() { return keptFolders().size(); }

}  // namespace platform::detail
