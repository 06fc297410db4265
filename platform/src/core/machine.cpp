#include <platform/machine.h>

#include <platform/ext.h>
#include <platform/utf8.h>
#include <win/dialogs.h>
#include <win/user.h>

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;
using ext::Descriptor;

std::mutex dirMutex;
fs::path overrideDir;

bool isFolder(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The home folder the password database gives the user: a process started
// with an empty environment (by udev rules, env -i, some service managers)
// has no HOME.
fs::path passwordHome() {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  return found && found->pw_dir ? fs::path(found->pw_dir) : fs::path();
}

// A folder of the user's that the environment or the password database
// names, or none: only an absolute one (a relative one would follow the
// current folder, and the machine with it), and, for a home or runtime
// folder, only one that exists: never the layer's to make ("/nonexistent").
fs::path usersFolder(const fs::path& folder, bool existing) {
  return folder.is_absolute() && (!existing || isFolder(folder.c_str())) ? folder : fs::path();
}
fs::path variable(const char* name, bool existing) {
  const char* value = std::getenv(name);
  return value ? usersFolder(value, existing) : fs::path();
}

// Always a folder of the user's own, never a shared one such as /tmp, where
// another user could make it first; empty when there is none.
fs::path defaultDir() {
  if (const char* dir = std::getenv("PLATFORM_MACHINE_DIR"); dir && *dir) return dir;
  if (const fs::path state = variable("XDG_STATE_HOME", false); !state.empty()) return state / "orvan-machine";
  if (const fs::path home = variable("HOME", true); !home.empty()) return home / ".local/state/orvan-machine";
  if (const fs::path home = usersFolder(passwordHome(), true); !home.empty())
    return home / ".local/state/orvan-machine";
  if (const fs::path runtime = variable("XDG_RUNTIME_DIR", true); !runtime.empty()) return runtime / "orvan-machine";
  return {};
}

// Why the machine state cannot be used now, thrown within this file only and
// answered by the public functions as their failure: EACCES for a folder
// refused (a link of another user's, another user's folder, one that others
// may write to), else the errno that stopped the way there, which may pass.
struct Unusable {
  int error;
  std::string text;
};

// The machine state cannot be trusted: nothing is read or written there.
[[noreturn]] void refuse(const fs::path& folder, const std::string& why) {
  throw Unusable{EACCES, "the machine-state folder " + folder.string() + " is refused: " + why};
}

// The way to the folder failed (descriptors exhausted, an I/O error, a
// network folder gone stale): this call fails, the next one looks again.
[[noreturn]] void fail(const fs::path& folder, const std::string& where, int error) {
  throw Unusable{error, "the machine-state folder " + folder.string() + " cannot be reached: " + where +
                            (where.empty() ? "" : ": ") + std::strerror(error)};
}

// Whether `gid` is the user's private group: the user's primary group, named
// as the user, with no other member and the primary group of no other user
// (the default of many systems, whose umask 002 then gives new folders to
// that group alone).
bool isPrivateGroup(gid_t gid) {
  static std::mutex databaseMutex;  // getpwent's position is the process's
  std::lock_guard lock(databaseMutex);
  std::vector<char> buffer(1 << 16);
  passwd user{};
  passwd* foundUser = nullptr;
  if (::getpwuid_r(::geteuid(), &user, buffer.data(), buffer.size(), &foundUser) != 0 || !foundUser ||
      user.pw_gid != gid)
    return false;
  const std::string name = user.pw_name;
  const uid_t uid = user.pw_uid;
  group entry{};
  group* foundGroup = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &foundGroup) != 0 || !foundGroup || name != entry.gr_name)
    return false;
  for (char** member = entry.gr_mem; *member; ++member)
    if (name != *member) return false;
  bool alone = true;
  int read = 0;
  ::setpwent();
  for (passwd* other = nullptr; alone && (read = ::getpwent_r(&user, buffer.data(), buffer.size(), &other)) == 0;)
    alone = other->pw_gid != gid || other->pw_uid == uid;
  ::endpwent();
  return alone && read == ENOENT;  // the whole database read
}

// Opens `name` in `at` as a folder of the user's own, made private (0700):
// refused when it is a link, another user's, or writable by others but the
// user's private group. Answers no descriptor, with errno, when it cannot be
// opened otherwise (missing, a file, descriptors exhausted).
Descriptor openPrivateFolder(int at, const char* name, const fs::path& shown) {
  Descriptor folder(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) {
    const int error = errno;
    struct stat st {};
    if (::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) refuse(shown, "it is a link");
    errno = error;
    return folder;
  }
  struct stat st {};
  if (::fstat(folder.get(), &st) != 0) fail(shown, "", errno);
  if (st.st_uid != ::geteuid()) refuse(shown, "it belongs to another user (uid " + std::to_string(st.st_uid) + ")");
  if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !isPrivateGroup(st.st_gid)))
    refuse(shown, "users other than its owner may write to it");
  if ((st.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0) fail(shown, "making it private", errno);
  return folder;
}

// openPrivateFolder, the folder made (0700) when it is missing.
Descriptor openOrMakePrivateFolder(int at, const fs::path& name, const fs::path& shown) {
  Descriptor folder = openPrivateFolder(at, name.c_str(), shown);
  if (!folder && errno == ENOENT && (::mkdirat(at, name.c_str(), 0700) == 0 || errno == EEXIST))
    folder = openPrivateFolder(at, name.c_str(), shown);
  return folder;
}

// The id that owners outside this process's user namespace show as, when it
// leaves ids unmapped (a rootless container, a sandbox, an unprivileged
// unshare): root's folders ("/", /tmp) show as it there too, so it tells no
// other user apart. None in the first namespace, which maps every id.
std::optional<uid_t> unmappedOwner() {
  std::ifstream map("/proc/self/uid_map");
  unsigned long inside = 0, outside = 0, count = 0;
  if (!(map >> inside >> outside >> count) || (inside == 0 && outside == 0 && count == 4294967295ul))
    return std::nullopt;
  std::ifstream overflow("/proc/sys/kernel/overflowuid");
  uid_t uid = 65534;
  overflow >> uid;
  return uid;
}

// What the way to the machine folder is judged by, for each entry on it: the
// very file (its mount too, which another mount namespace or a mount over a
// folder on the way changes while the file stays), its type and mode, and
// its owner.
struct Status {
  std::uint32_t devMajor, devMinor;
  std::uint64_t ino;
  std::uint64_t mount;  // 0 where the kernel does not tell (before Linux 5.8)
  std::uint32_t mode;
  uid_t uid;
  gid_t gid;
  bool operator==(const Status&) const = default;
  bool sameFile(const Status& other) const {
    return devMajor == other.devMajor && devMinor == other.devMinor && ino == other.ino && mount == other.mount;
  }
};

// The status of `name` in `at` (a link itself, not its target), or nullopt
// with errno.
std::optional<Status> statusOf(int at, const char* name, int flags = 0) {
  struct statx st {};
  if (::statx(at, name, flags | AT_SYMLINK_NOFOLLOW,
              STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO | STATX_MNT_ID, &st) != 0)
    return std::nullopt;
  return Status{st.stx_dev_major, st.stx_dev_minor, st.stx_ino, (st.stx_mask & STATX_MNT_ID) ? st.stx_mnt_id : 0,
                st.stx_mode,      st.stx_uid,       st.stx_gid};
}

// Why users other than this one and root could change what a folder on the
// way to the machine folder holds, or a link there, and so put another
// machine folder in place of the one checked before its path is used: one of
// another user's, or one that all may write to but for the sticky bit (as
// /tmp, where only an entry's owner may move or remove it). A group that may
// write to it is trusted, as the user's own group is.
std::optional<std::string> othersMayChange(const Status& st) {
  if (st.uid != ::geteuid() && st.uid != 0 && st.uid != unmappedOwner())
    return "belongs to another user (uid " + std::to_string(st.uid) + ")";
  if (!S_ISLNK(st.mode) && (st.mode & S_IWOTH) && !(st.mode & S_ISVTX)) return "all users may write to it";
  return std::nullopt;
}

// The parts of `path` ("" and "." left out) put before the parts to come.
void prependParts(std::deque<std::string>& todo, const fs::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path.relative_path())
    if (!part.empty() && part != ".") parts.push_back(part.string());
  todo.insert(todo.begin(), parts.begin(), parts.end());
}

// What a walk from "/" to a machine folder found, kept so that later calls
// need not walk again: each entry it looked up on the way (folders and links,
// "/" first) with the status it judged it by, held open (O_PATH) so that no
// other file takes its inode number meanwhile. A call checks that each name
// still leads to that very entry with that status (one statx an entry), and
// that it calls as the user the way was judged for, and walks again
// otherwise: after a link the user pointed elsewhere, a folder on the way
// replaced (by another user's link too), a mode or owner changed, another
// mount namespace taken, another effective user.
struct Way {
  static constexpr std::size_t kRoot = SIZE_MAX;  // the folder "/" is looked up in
  // A way of more entries is walked at each call rather than hold as many
  // descriptors for the process's life.
  static constexpr std::size_t kMostKept = 64;

  struct Entry {
    std::size_t in;  // the entry it was looked up in
    std::string name;
    Descriptor held;  // O_PATH
    Status seen;
  };
  fs::path given;            // the machine folder asked for, absolute
  uid_t user = ::geteuid();  // whom the way was judged for
  std::vector<Entry> entries;
  std::size_t reached = 0;  // the entry of the machine folder
  Descriptor machine;       // the machine folder, open to look in
  bool lasting = true;      // false once a process's link in /proc was followed, which its name does not tell
  // Set when the way is dropped with a descriptor that is no longer its file:
  // the host closed it (close_range) and may hold a file of its own in that
  // number, which is not the layer's to close. Its descriptors are then left.
  mutable std::atomic<bool> forsaken = false;

  Way() = default;
  Way(const Way&) = delete;
  Way& operator=(const Way&) = delete;
  ~Way() {
    if (!forsaken) return;
    for (Entry& entry : entries) entry.held.release();
    machine.release();
  }

  // The entry `name` in the entry `in`, looked up once a walk: a missing one
  // is made a private folder.
  std::size_t lookUp(std::size_t in, const std::string& name, const fs::path& shown) {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].in == in && entries[i].name == name) return i;
    const int at = entries[in].held.get();
    Descriptor next(::openat(at, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!next && errno == ENOENT && (::mkdirat(at, name.c_str(), 0700) == 0 || errno == EEXIST))
      next = Descriptor(::openat(at, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    return add(in, name, std::move(next), shown);
  }
  std::size_t add(std::size_t in, const std::string& name, Descriptor held, const fs::path& shown) {
    const auto st = held ? statusOf(held.get(), "", AT_EMPTY_PATH) : std::nullopt;
    if (!st) fail(given, shown.string(), errno);
    entries.push_back({in, name, std::move(held), *st});
    return entries.size() - 1;
  }

  // Whether every entry is still where, and as, the walk found it, for the
  // same user, and the folder the call acts on is still the machine folder.
  bool unchanged() const {
    if (::geteuid() != user) return false;
    for (const Entry& entry : entries)
      if (statusOf(entry.in == kRoot ? AT_FDCWD : entries[entry.in].held.get(),
                   entry.in == kRoot ? "/" : entry.name.c_str()) != entry.seen)
        return false;
    return statusOf(machine.get(), "", AT_EMPTY_PATH) == entries[reached].seen;
  }

  // Whether each descriptor is still the file it was opened on: closed, or
  // another file, it is not; one that fails otherwise (a network folder's EIO
  // or ESTALE) is.
  bool stillHeld() const {
    const auto same = [](const Descriptor& held, const Status& seen) {
      const auto now = statusOf(held.get(), "", AT_EMPTY_PATH);
      return now ? now->sameFile(seen) : errno != EBADF;
    };
    for (const Entry& entry : entries)
      if (!same(entry.held, entry.seen)) return false;
    return same(machine, entries[reached].seen);
  }
};

// Opens the machine folder `dir` (absolute) from "/" down as the kernel would
// (a link on the way followed, ".." the parent of the folder reached), each
// folder on the way opened as itself and refused, as a link on the way or the
// machine folder given as a link, when others may change it; a folder missing
// on the way or at the end is made private (0700), as for a user's own state
// whatever the umask. The folder reached is then held to openPrivateFolder's
// rules.
std::shared_ptr<const Way> walkToMachineDir(const fs::path& dir) {
  auto way = std::make_shared<Way>();
  way->given = dir;
  struct Step {
    std::size_t entry;
    fs::path path;
  };
  std::vector<Step> steps{
      {way->add(Way::kRoot, "/", Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)), "/"), "/"}};
  std::deque<std::string> todo;
  prependParts(todo, dir);
  if (todo.empty()) refuse(dir, "it is the root folder");
  int links = 0;
  while (!todo.empty()) {
    const std::string part = std::move(todo.front());
    todo.pop_front();
    if (part == "..") {
      if (steps.size() > 1) steps.pop_back();
      continue;
    }
    const Step at = steps.back();
    if (const auto why = othersMayChange(way->entries[at.entry].seen))
      refuse(dir, "the folder on its way " + at.path.string() + " " + *why);
    const fs::path path = at.path / part;
    const std::size_t next = way->lookUp(at.entry, part, path);
    const Status& st = way->entries[next].seen;
    if (S_ISLNK(st.mode)) {
      if (const auto why = othersMayChange(st))
        refuse(dir, (todo.empty() ? "it is a link that " : "the link on its way " + path.string() + " ") + *why);
      if (++links > 40) fail(dir, path.string(), ELOOP);
      const int folder = way->entries[at.entry].held.get();
      struct statfs fs {};
      if (::fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
        // A process's own link (/proc/<pid>/root, cwd, fd/<n>) names what
        // that process holds, which its text does not tell: the system
        // follows it. /proc/<pid> is its process's user's, checked above.
        way->lasting = false;
        steps.push_back({way->add(at.entry, part,
                                  Descriptor(::openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), path),
                         path});
        continue;
      }
      char target[PATH_MAX];
      const ssize_t size = ::readlinkat(way->entries[next].held.get(), "", target, sizeof target);
      if (size < 0 || static_cast<std::size_t>(size) >= sizeof target)
        fail(dir, path.string(), size < 0 ? errno : ENAMETOOLONG);
      const fs::path targetPath(std::string(target, static_cast<std::size_t>(size)));
      if (targetPath.is_absolute()) steps.resize(1);
      prependParts(todo, targetPath);
      continue;
    }
    if (!S_ISDIR(st.mode)) fail(dir, path.string(), ENOTDIR);
    steps.push_back({next, path});
  }
  if (steps.size() == 1) refuse(dir, "it is the root folder");
  way->reached = steps.back().entry;
  Way::Entry& reached = way->entries[way->reached];
  way->machine = openPrivateFolder(reached.held.get(), ".", dir);
  // Its status as made private, for the calls to come.
  const auto made = way->machine ? statusOf(way->machine.get(), "", AT_EMPTY_PATH) : std::nullopt;
  if (!made) fail(dir, "", errno);
  reached.seen = *made;
  if (way->entries.size() > Way::kMostKept) way->lasting = false;
  return way;
}

// The way to the machine folder last walked, while it lasts (under
// dirMutex; kept until the process ends, for threads still calling then).
std::shared_ptr<const Way>& keptWay() {
  static auto& kept = *new std::shared_ptr<const Way>;
  return kept;
}

// Drops the way kept (under dirMutex), judged before any walk after it opens
// descriptors that could take the numbers of those a host closed.
void forgetKeptWay() {
  if (keptWay() && !keptWay()->stillHeld()) keptWay()->forsaken = true;
  keptWay().reset();
}

// The way to the machine-state folder (made when missing), whose folder is
// held open while its store folders are checked: the way kept while it is as
// it was, else walked again.
std::shared_ptr<const Way> openMachineDir(fs::path& dir) {
  std::shared_ptr<const Way> kept;
  {
    std::lock_guard lock(dirMutex);
    dir = overrideDir.empty() ? defaultDir() : overrideDir;
    kept = keptWay();
  }
  if (dir.empty()) refuse("(none)", "no home folder (HOME, the password database) and no XDG_RUNTIME_DIR");
  std::error_code ec;
  const fs::path absolute = fs::absolute(dir, ec);
  if (ec) fail(dir, "", ec.value());
  if (kept && kept->given == absolute && kept->unchanged()) return kept;
  {
    // Its descriptors go now: a walk that fails keeps no folder gone by busy.
    std::lock_guard lock(dirMutex);
    if (keptWay() == kept) forgetKeptWay();
    kept.reset();
  }
  std::shared_ptr<const Way> walked = walkToMachineDir(absolute);
  std::lock_guard lock(dirMutex);
  if (walked->lasting) keptWay() = walked;
  return walked;
}

// Whether `text` is new to this process: each reason is said once (up to a
// few: a process that meets ever new ones says no more).
bool firstTime(const std::string& text) {
  static std::mutex& mutex = *new std::mutex;  // used until the process ends
  static std::set<std::string>& said = *new std::set<std::string>;
  std::lock_guard lock(mutex);
  return said.size() < 16 && said.insert(text).second;
}

void trace(const std::string& line) { OutputDebugStringW(fromUtf8("[platform] " + line + "\n").c_str()); }

void writeLine(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

// Runs `use` on the open machine folder. A failure is answered as nullopt
// with errno; its reason is said on stderr and in the trace, once, or handed
// to `shown` for the caller to show.
template <typename Use>
std::optional<fs::path> withMachineDir(Use use, std::string* shown = nullptr) {
  try {
    fs::path dir;
    const std::shared_ptr<const Way> way = openMachineDir(dir);
    return use(way->machine, dir);
  } catch (const Unusable& unusable) {
    try {
      if (shown) *shown = unusable.text;
      if (firstTime(unusable.text)) {
        trace(unusable.text);
        if (!shown) writeLine("orvan: " + unusable.text);
      }
    } catch (const std::bad_alloc&) {
      // Saying why is no reason to fail otherwise.
    }
    errno = unusable.error;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> machineDir() {
  return withMachineDir([](const Descriptor&, const fs::path& dir) { return dir; });
}

// A store folder is held to the machine folder's rules, so that a link there
// never takes the store, or a change of mode, outside. One that is no folder
// (a file in its place) is left for the store's calls to fail on.
std::optional<fs::path> machinePath(const fs::path& relative) {
  return withMachineDir([&](const Descriptor& machine, const fs::path& dir) {
    const fs::path store = dir / relative;
    const Descriptor folder = openOrMakePrivateFolder(machine.get(), relative, store);
    if (!folder && errno != ENOENT && errno != ENOTDIR) fail(store, "", errno);
    return store;
  });
}

std::optional<fs::path> machineFile(const fs::path& store, const fs::path& name) {
  auto file = machinePath(store);
  if (file) *file /= name;
  return file;
}

bool ext::machineStateUsable(std::wstring_view program, Tell tell) {
  std::string why;
  if (withMachineDir([](const Descriptor&, const fs::path& dir) { return dir; }, &why)) return true;
  try {
    if (why.empty()) why = std::strerror(errno);
    if (tell == Tell::Console) {
      writeLine(toUtf8(program) + ": " + why);
    } else {
      const std::wstring text = std::wstring(program) + L" cannot start: " + fromUtf8(why) + L".";
      MessageBoxW(nullptr, text.c_str(), std::wstring(program).c_str(), MB_OK | MB_ICONERROR);
    }
  } catch (const std::bad_alloc&) {
    // The program ends all the same.
  }
  return false;
}

bool makePrivateFolders(const fs::path& folder) {
  fs::path made;
  for (const auto& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return isFolder(folder.c_str());
}

void setMachineDir(const fs::path& dir) {
  std::lock_guard lock(dirMutex);
  overrideDir = dir;
  forgetKeptWay();
}

}  // namespace platform
