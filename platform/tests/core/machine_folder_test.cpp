// The machine-state folder is the user's own: never a shared folder another
// user could make first, never another user's link, never one that others
// may write to; nor are its store folders links. Each case runs the layer in
// a child (machine-probe.exe) with the environment it needs; a refused folder
// fails the calls that need it (ERROR_ACCESS_DENIED, the probe's exit status)
// and ends no process: a plug-in host (host-machine-user.exe) that loaded the
// layer goes on.
#include <platform/test_folder.h>
#include <win/base.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path probeProgram() { return fs::read_symlink("/proc/self/exe").parent_path() / "machine-probe.exe"; }

constexpr int kNotPrepared = 111;  // the child's own set-up failed: no namespace, no other user

struct ProbeRun {
  int status = -1;  // the probe's exit status; kNotPrepared when it never ran
  std::string out, err;
};

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// Runs `path` with exactly `environment` and `arguments`. `prepare` runs in
// the forked child first (system calls only: the test process has threads)
// and answers false when it cannot.
ProbeRun runProgram(const fs::path& path, const std::vector<std::string>& environment,
                    const std::vector<std::string>& arguments, const std::function<bool()>& prepare = {}) {
  const std::string program = path.string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    if (prepare && !prepare()) ::_exit(kNotPrepared);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(kNotPrepared);
  }
  ::close(out[1]);
  ::close(err[1]);
  ProbeRun run;
  run.out = readAll(out[0]);
  run.err = readAll(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

ProbeRun runProbe(const std::vector<std::string>& environment, const std::vector<std::string>& arguments,
                  const std::function<bool()>& prepare = {}) {
  return runProgram(probeProgram(), environment, arguments, prepare);
}

mode_t modeOf(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool isEmptyFolder(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec) && fs::is_empty(folder, ec);
}

// The call that needed the refused folder failed with ERROR_ACCESS_DENIED,
// and the reason, naming the folder, went to stderr.
void expectRefused(const ProbeRun& run, const fs::path& folder) {
  EXPECT_EQ(run.status, static_cast<int>(ERROR_ACCESS_DENIED)) << run.out << run.err;
  EXPECT_NE(run.err.find(folder.string()), std::string::npos) << run.err;
}

std::optional<passwd> otherUser() {
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody || nobody->pw_uid == ::geteuid()) return std::nullopt;
  return *nobody;
}

// A group this user is not in as its private group (root may give a folder
// to it): "nogroup", else "users".
std::optional<gid_t> sharedGroup() {
  for (const char* name : {"nogroup", "users"})
    if (const group* found = ::getgrnam(name); found && found->gr_gid != ::getegid()) return found->gr_gid;
  return std::nullopt;
}

// A folder that others may write to is refused whoever made it: nothing is
// read or written there, not even its mode.
TEST(MachineFolder, AFolderOthersMayWriteToIsRefused) {
  const struct {
    const char* name;
    mode_t mode;
    bool sharedGroup;  // the folder's group is one of others
  } cases[] = {
      {"writable by another group", 0770, true},
      {"writable by all", 0777, false},
      {"a shared folder", 01777, false},
  };
  for (const auto& c : cases) {
    platform::testing::TempFolder folder;
    const fs::path machine = folder / "m";
    fs::create_directory(machine);
    ::chmod(machine.c_str(), c.mode);
    const auto shared = sharedGroup();
    if (c.sharedGroup && (!shared || ::chown(machine.c_str(), static_cast<uid_t>(-1), *shared) != 0)) {
      std::printf("skipped \"%s\": needs root and a group \"nogroup\" or \"users\"\n", c.name);
      continue;
    }
    const ProbeRun run = runProbe({"PLATFORM_MACHINE_DIR=" + machine.string()}, {"registry"});
    expectRefused(run, machine);
    EXPECT_TRUE(run.out.empty()) << c.name << ": " << run.out;
    EXPECT_TRUE(isEmptyFolder(machine)) << c.name;
    EXPECT_EQ(modeOf(machine), c.mode) << c.name;
  }
}

// A machine folder given as a link of the user's own (or root's) is followed,
// as a link on the way is, and its target held to the same rules; another
// user's link is refused, and its target left alone.
TEST(MachineFolder, AMachineFolderGivenAsALinkIsTakenOnlyFromTheUser) {
  const auto other = otherUser();
  const struct {
    const char* name;
    bool othersLink;
    mode_t target;
    bool refused;
  } cases[] = {
      {"the user's own link", false, 0700, false},
      {"the user's own link to a folder all may write to", false, 0777, true},
      {"another user's link", true, 0700, true},
  };
  for (const auto& c : cases) {
    platform::testing::TempFolder folder;
    const fs::path machine = folder / "m", target = folder / "target";
    fs::create_directory(target);
    ::chmod(target.c_str(), c.target);
    fs::create_directory_symlink(target, machine);
    if (c.othersLink && (!other || ::lchown(machine.c_str(), other->pw_uid, other->pw_gid) != 0)) {
      std::printf("skipped \"%s\": needs root and a user \"nobody\"\n", c.name);
      continue;
    }
    const ProbeRun run = runProbe({"PLATFORM_MACHINE_DIR=" + machine.string()}, {"registry"});
    if (c.refused) {
      expectRefused(run, machine);
      EXPECT_TRUE(isEmptyFolder(target)) << c.name;
      EXPECT_EQ(modeOf(target), c.target) << c.name;
    } else {
      EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
      EXPECT_EQ(run.out, machine.string() + "\n" + (machine / "registry").string() + "\n") << c.name;
      EXPECT_TRUE(fs::is_directory(target / "registry")) << c.name;
    }
  }
}

TEST(MachineFolder, AnotherUsersFolderIsRefused) {
  const auto other = otherUser();
  platform::testing::TempFolder folder;
  const fs::path machine = folder / "m";
  fs::create_directory(machine);
  ::chmod(machine.c_str(), 0700);
  if (!other || ::chown(machine.c_str(), other->pw_uid, other->pw_gid) != 0)
    GTEST_SKIP() << "needs root and a user \"nobody\" to give the folder to";
  expectRefused(runProbe({"PLATFORM_MACHINE_DIR=" + machine.string()}, {}), machine);
  EXPECT_TRUE(isEmptyFolder(machine));
}

// The folders on the way to the machine folder are checked too: one that
// another user may change (theirs, or writable by all without the sticky bit
// of /tmp) could put another folder in the checked one's place between the
// check and the use of its path. A link on the way is followed, unless
// another user may change it.
TEST(MachineFolder, AFolderOnTheWayThatAnotherUserMayChangeIsRefused) {
  const auto other = otherUser();
  enum class Owner { User, Other };
  const struct {
    const char* name;
    mode_t mode;  // of the folder on the way, "way"
    Owner way;
    std::optional<Owner> link;  // a link in "way" (to a private folder) that the machine folder lies below
    bool refused;
  } cases[] = {
      {"writable by all", 0777, Owner::User, {}, true},
      {"sticky and writable by all", 01777, Owner::User, {}, false},
      {"another user's", 0755, Owner::Other, {}, true},
      {"a link of another user's in a sticky folder", 01777, Owner::User, Owner::Other, true},
      {"a link of the user's own", 0755, Owner::User, Owner::User, false},
  };
  for (const auto& c : cases) {
    platform::testing::TempFolder folder;
    const fs::path way = folder / "way", target = folder / "private";
    fs::create_directory(way);
    ::chmod(way.c_str(), c.mode);
    fs::create_directory(target);
    ::chmod(target.c_str(), 0700);
    const fs::path machine = c.link ? way / "link" / "m" : way / "m";
    if (c.link) fs::create_directory_symlink(target, way / "link");
    const fs::path given = c.way == Owner::Other ? way : way / "link";
    if ((c.way == Owner::Other || c.link == Owner::Other) &&
        (!other || ::lchown(given.c_str(), other->pw_uid, other->pw_gid) != 0)) {
      std::printf("skipped \"%s\": needs root and a user \"nobody\"\n", c.name);
      continue;
    }
    const ProbeRun run = runProbe({"PLATFORM_MACHINE_DIR=" + machine.string()}, {"registry"});
    if (c.refused) {
      expectRefused(run, machine);
      EXPECT_TRUE(run.out.empty()) << c.name << ": " << run.out;
      EXPECT_FALSE(fs::exists(fs::symlink_status(machine))) << c.name;
    } else {
      EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
      EXPECT_EQ(run.out, machine.string() + "\n" + (machine / "registry").string() + "\n") << c.name;
    }
  }
}

// A way once walked is not taken on trust: a folder on it that the user
// removed, and that another user put a link in the place of (a sticky folder
// as /tmp lets them), is refused on the next call of the same process, never
// followed to a folder of the user's that the link names; also where the way
// passes a link of the user's.
TEST(MachineFolder, AFolderOnTheWayReplacedByAnotherUsersLinkIsRefusedOnTheNextCall) {
  const auto other = otherUser();
  if (!other) GTEST_SKIP() << "needs root and a user \"nobody\" to give the link to";
  for (const bool behindALink : {false, true}) {
    SCOPED_TRACE(behindALink ? "behind a link of the user's" : "without a link on the way");
    platform::testing::TempFolder folder;
    const fs::path shared = folder / "shared", mine = shared / "mine";
    const fs::path named = folder / "named";  // the user's own, as the link's target
    fs::create_directories(named / "m");
    ::chmod(named.c_str(), 0700);
    ::chmod((named / "m").c_str(), 0700);
    fs::create_directories(mine);
    ::chmod(shared.c_str(), 01777);
    fs::create_directory_symlink(shared, folder / "to-shared");
    const fs::path machine = (behindALink ? folder / "to-shared" : shared) / "mine" / "m";
    platform::setMachineDir(machine);
    ASSERT_TRUE(platform::machinePath("registry"));
    fs::rename(mine, folder / "removed");
    fs::create_directory_symlink(named, mine);
    if (::lchown(mine.c_str(), other->pw_uid, other->pw_gid) != 0)
      GTEST_SKIP() << "needs root to give the link to \"nobody\"";
    errno = 0;
    EXPECT_FALSE(platform::machinePath("spooler"));
    EXPECT_EQ(errno, EACCES);
    EXPECT_FALSE(platform::machineDir());
    EXPECT_TRUE(isEmptyFolder(named / "m"));
  }
}

// A link of the user's that the user points elsewhere while a program runs,
// the machine folder given as one or one on its way: the program's next call
// takes the folder the link names now, as every program started since does,
// never two machines at once.
TEST(MachineFolder, ALinkPointedElsewhereIsFollowedOnTheNextCall) {
  for (const bool onTheWay : {false, true}) {
    SCOPED_TRACE(onTheWay ? "a link on the way" : "the machine folder given as a link");
    platform::testing::TempFolder folder;
    const fs::path link = folder / "m", first = folder / "first", second = folder / "second";
    for (const fs::path& target : {first, second}) {
      fs::create_directory(target);
      ::chmod(target.c_str(), 0700);
    }
    fs::create_directory_symlink(first, link);
    const fs::path machine = onTheWay ? link / "state" : link;
    const fs::path reached = onTheWay ? fs::path("state") : fs::path();
    platform::setMachineDir(machine);
    ASSERT_TRUE(platform::machinePath("registry"));
    fs::remove(link);
    fs::create_directory_symlink(second, link);
    EXPECT_TRUE(platform::machinePath("spooler"));
    EXPECT_TRUE(fs::is_directory(second / reached / "spooler"));
    EXPECT_FALSE(fs::exists(first / reached / "spooler"));
  }
}

// Threads of one program calling while the user points the machine folder's
// link back and forth (each time in one rename, so that it always names one
// of the two): each call finds a folder, whichever the link named, as the
// way kept is checked, walked again and replaced under the others' feet.
TEST(MachineFolder, ThreadsCallingWhileALinkIsRepointedEachFindTheirFolder) {
  platform::testing::TempFolder folder;
  const fs::path link = folder / "m", next = folder / "next";
  const fs::path targets[] = {folder / "first", folder / "second"};
  for (const fs::path& target : targets) {
    fs::create_directory(target);
    ::chmod(target.c_str(), 0700);
  }
  fs::create_directory_symlink(targets[0], link);
  platform::setMachineDir(link);
  ASSERT_TRUE(platform::machinePath("registry"));
  constexpr int kThreads = 3, kCalls = 300, kRepoints = 100;
  std::atomic<int> failed{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t)
    callers.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i)
        if (!platform::machinePath("registry")) ++failed;
    });
  for (int i = 1; i <= kRepoints; ++i) {
    fs::create_directory_symlink(targets[i % 2], next);
    fs::rename(next, link);
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_TRUE(platform::machinePath("spooler"));
  EXPECT_TRUE(fs::is_directory(targets[kRepoints % 2] / "spooler"));
}

// A folder on the way that the user opens to all while a program runs, before
// a link of the user's on the way, past it, or without one: the next call is
// refused, as a program started then is refused, and makes nothing there;
// the call after the folder is closed again passes.
TEST(MachineFolder, AFolderOnTheWayOpenedToAllIsRefusedOnTheNextCall) {
  const struct {
    const char* name;
    const char* given;   // the machine folder, in the test's folder
    const char* opened;  // the folder opened to all
  } cases[] = {
      {"without a link on the way", "way/state/m", "way/state"},
      {"before a link on the way", "way/link/m", "way"},
      {"the target of a link on the way", "way/link/m", "target"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::TempFolder folder;
    fs::create_directories(folder / "way" / "state");
    fs::create_directory(folder / "target");
    fs::create_directory_symlink(folder / "target", folder / "way" / "link");
    const fs::path machine = folder / c.given, opened = folder / c.opened;
    ::chmod(opened.c_str(), 0755);
    platform::setMachineDir(machine);
    ASSERT_TRUE(platform::machinePath("registry"));
    ASSERT_EQ(::chmod(opened.c_str(), 0777), 0);
    errno = 0;
    EXPECT_FALSE(platform::machinePath("spooler"));
    EXPECT_EQ(errno, EACCES);
    EXPECT_FALSE(fs::exists(machine / "spooler"));
    const ProbeRun fresh = runProbe({"PLATFORM_MACHINE_DIR=" + machine.string()}, {});
    expectRefused(fresh, machine);
    ASSERT_EQ(::chmod(opened.c_str(), 0755), 0);
    EXPECT_TRUE(platform::machinePath("spooler"));
    EXPECT_TRUE(fs::is_directory(machine / "spooler"));
  }
}

// The machine folder removed while a program runs (the user starting over),
// with a link on its way or without: the next call makes it again, private,
// and its store folder in it.
TEST(MachineFolder, AMachineFolderRemovedIsMadeAgainOnTheNextCall) {
  for (const bool behindALink : {false, true}) {
    SCOPED_TRACE(behindALink ? "behind a link" : "without a link on the way");
    platform::testing::TempFolder folder;
    fs::create_directory(folder / "home");
    fs::create_directory_symlink(folder / "home", folder / "link");
    const fs::path machine = folder / (behindALink ? "link" : "home") / "m";
    platform::setMachineDir(machine);
    ASSERT_TRUE(platform::machinePath("registry"));
    fs::remove_all(folder / "home" / "m");
    EXPECT_TRUE(platform::machinePath("spooler"));
    EXPECT_TRUE(fs::is_directory(folder / "home" / "m" / "spooler"));
    EXPECT_EQ(modeOf(folder / "home" / "m"), 0700u);
  }
}

// The folders the layer makes on the way to the machine folder, as the
// machine folder itself, are the user's own (0700) whatever the umask: 002,
// the default of many systems, would give them to the group.
TEST(MachineFolder, TheFoldersMadeOnTheWayArePrivateWhateverTheUmask) {
  platform::testing::TempFolder folder;
  const fs::path machine = folder / "state" / "deeper" / "m";
  const ProbeRun run = runProbe({"PLATFORM_MACHINE_DIR=" + machine.string()}, {"registry"}, [] {
    ::umask(002);
    return true;
  });
  EXPECT_EQ(run.status, 0) << run.err;
  for (const fs::path& made : {folder / "state", folder / "state" / "deeper", machine, machine / "registry"})
    EXPECT_EQ(modeOf(made), 0700u) << made;
}

// A store folder that is a link would take the store outside the machine
// folder, and its mode change (to 0700) to the folder it names.
TEST(MachineFolder, AStoreFolderThatIsALinkIsRefused) {
  for (const char* store : {"files", "registry", "spooler", "pnp"}) {
    platform::testing::TempFolder folder;
    const fs::path machine = folder / "m", outside = folder / "outside";
    fs::create_directory(machine);
    ::chmod(machine.c_str(), 0700);
    fs::create_directory(outside);
    ::chmod(outside.c_str(), 0755);
    fs::create_directory_symlink(outside, machine / store);
    const std::string probe = std::string(store) == "files" ? "delete-at-reboot" : store;
    const ProbeRun run = runProbe({"PLATFORM_MACHINE_DIR=" + machine.string()}, {probe});
    expectRefused(run, machine / store);
    EXPECT_EQ(run.out, machine.string() + "\n") << store;
    EXPECT_TRUE(isEmptyFolder(outside)) << store;
    EXPECT_EQ(modeOf(outside), 0755u) << store;
  }
}

// A folder that others were let write to while a program ran: its next call
// that needs the machine state fails, and the program goes on to its end.
TEST(MachineFolder, AFolderOpenedToOthersWhileAProgramRunsFailsItsNextCall) {
  platform::testing::TempFolder folder;
  const fs::path machine = folder / "m";
  const ProbeRun run = runProbe({"PLATFORM_MACHINE_DIR=" + machine.string()}, {"registry", "opened-to-all", "spooler"});
  expectRefused(run, machine);
  EXPECT_EQ(run.out, machine.string() + "\n" + (machine / "registry").string() + "\n");
  EXPECT_FALSE(fs::exists(machine / "spooler"));
}

// Every descriptor taken for a moment: the call fails with that error
// (ERROR_TOO_MANY_OPEN_FILES), not a refusal, and the next call, with
// descriptors again, finds the folder.
TEST(MachineFolder, AFailureOnTheWayFailsThatCallOnly) {
  platform::testing::TempFolder folder;
  const fs::path machine = folder / "m";
  const ProbeRun run = runProbe({"PLATFORM_MACHINE_DIR=" + machine.string()}, {"descriptors-exhausted"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, machine.string() + "\n" + std::to_string(ERROR_TOO_MANY_OPEN_FILES) + "\n" +
                         (machine / "registry").string() + "\n");
  EXPECT_NE(run.err.find("Too many open files"), std::string::npos) << run.err;
}

// The folder checked once is kept for the calls after, with links on its
// way too: a call that finds the way as it was walks no more, so it answers
// even with every descriptor taken, which a walk needs.
TEST(MachineFolder, TheWayCheckedIsKeptWithLinksOnItToo) {
  for (const char* given : {"home/m", "link/m", "home/link-to-m"}) {
    SCOPED_TRACE(given);
    platform::testing::TempFolder folder;
    fs::create_directories(folder / "home" / "target");
    fs::create_directory_symlink(folder / "home", folder / "link");
    fs::create_directory_symlink("target", folder / "home" / "link-to-m");
    const fs::path machine = folder / given;
    const ProbeRun run = runProbe({"PLATFORM_MACHINE_DIR=" + machine.string()}, {"without-descriptors"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, machine.string() + "\n" + machine.string() + "\n");
  }
}

// A host that closes descriptors it did not open (close_range before it goes
// on, or a descriptor of its own closed twice) and opens files of its own in
// their numbers: the layer's next calls neither act on the host's files nor
// close them, and find the machine folder again.
TEST(MachineFolder, AHostThatTakesTheLayersDescriptorsKeepsItsOwn) {
  for (const char* host : {"descriptors-closed", "machine-descriptors-reused"}) {
    SCOPED_TRACE(host);
    platform::testing::TempFolder folder;
    const fs::path machine = folder / "home" / "m";
    const ProbeRun run = runProbe({"PLATFORM_MACHINE_DIR=" + machine.string()}, {"registry", host, "spooler", "pnp"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, machine.string() + "\n" + (machine / "registry").string() + "\n" +
                           (machine / "spooler").string() + "\n" + (machine / "pnp").string() + "\n");
    EXPECT_TRUE(fs::is_directory(machine / "spooler"));
    EXPECT_FALSE(fs::exists(folder / "home" / "host-folder" / "spooler"));
  }
}

// A process that takes a mount namespace of its own while it runs, where
// another folder (here one that all may write to) covers one on the way: the
// next call judges the way the process sees now, as a program started there
// does, never the folder its earlier namespace had in that place.
TEST(MachineFolder, AWayCoveredInAMountNamespaceTakenSinceIsJudgedAgain) {
  platform::testing::TempFolder folder;
  const fs::path machine = folder / "home" / "m";
  const ProbeRun run = runProbe({"PLATFORM_MACHINE_DIR=" + machine.string()}, {"registry", "way-covered", "spooler"});
  if (run.status == kNotPrepared) GTEST_SKIP() << "needs a mount namespace of its own (root)";
  expectRefused(run, machine);
  EXPECT_EQ(run.out, machine.string() + "\n" + (machine / "registry").string() + "\n");
}

// In the child: a mount namespace of its own, where a fresh, empty file
// system covers `folder` (the test's own copy, gone with the child).
bool coverWithEmptyFolder(const char* folder, const char* options) {
  return ::mount("tmpfs", folder, "tmpfs", 0, options) == 0;
}
bool ownMounts() {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool lies(const fs::path& file, const fs::path& folder) {
  const std::string text = (fs::absolute(file).lexically_normal() / "").string();
  return text.starts_with((folder.lexically_normal() / "").string());
}

// A process started with an empty environment (env -i, udev rules) has no
// HOME: its machine is under the home folder the password database gives,
// never in the shared /tmp, where another user may have made the folder first.
TEST(MachineFolder, WithAnEmptyEnvironmentTheMachineIsUnderTheUsersHome) {
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  const std::string home = user->pw_dir;
  const std::string planted = "/tmp/orvan-machine-" + std::to_string(::geteuid());
  if (lies(probeProgram(), home) || lies(probeProgram(), "/tmp"))
    GTEST_SKIP() << "the probe lies in a folder the test covers";
  const ProbeRun run = runProbe({}, {}, [&] {
    return ownMounts() && coverWithEmptyFolder(home.c_str(), "mode=0700") &&
           coverWithEmptyFolder("/tmp", "mode=1777") && ::mkdir(planted.c_str(), 0777) == 0 &&
           ::chmod(planted.c_str(), 0777) == 0;
  });
  if (run.status == kNotPrepared) GTEST_SKIP() << "needs a mount namespace of its own (root)";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, (fs::path(home) / ".local/state/orvan-machine").string() + "\n");
}

// A variable that names no folder of the user's is passed over as if unset:
// a relative one (the machine would follow the current folder, and change
// with it) or a HOME that does not exist (as "/nonexistent", which the layer
// must not make).
TEST(MachineFolder, AVariableThatNamesNoFolderIsPassedOver) {
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  const std::string home = user->pw_dir;
  if (lies(probeProgram(), home)) GTEST_SKIP() << "the probe lies in a folder the test covers";
  platform::testing::TempFolder folder;
  const fs::path working = folder / "working", existing = folder / "home", missing = folder / "missing";
  fs::create_directory(working);
  fs::create_directory(existing);
  const std::string users = (fs::path(home) / ".local/state/orvan-machine").string();
  const struct {
    std::vector<std::string> environment;
    std::string machine;
  } cases[] = {
      {{"HOME=home"}, users},
      {{"HOME=" + missing.string()}, users},
      {{"XDG_STATE_HOME=state"}, users},
      {{"XDG_STATE_HOME=state", "HOME=" + existing.string()}, (existing / ".local/state/orvan-machine").string()},
  };
  for (const auto& c : cases) {
    const ProbeRun run = runProbe(c.environment, {}, [&] {
      return ownMounts() && coverWithEmptyFolder(home.c_str(), "mode=0700") && ::chdir(working.c_str()) == 0;
    });
    if (run.status == kNotPrepared) GTEST_SKIP() << "needs a mount namespace of its own (root)";
    EXPECT_EQ(run.status, 0) << c.environment.front() << ": " << run.err;
    EXPECT_EQ(run.out, c.machine + "\n") << c.environment.front();
  }
  EXPECT_TRUE(isEmptyFolder(working));
  EXPECT_FALSE(fs::exists(missing));
}

// In a user namespace that leaves ids unmapped (a rootless container, a
// sandbox, the tests' own isolation without root) every owner outside it
// shows as one id, root's folders ("/", /tmp) among them: that id tells no
// other user apart there, and a machine folder below them is taken.
TEST(MachineFolder, InAUserNamespaceTheFoldersOfUnmappedOwnersAreTaken) {
  const auto other = otherUser();
  if (!other || ::geteuid() != 0) GTEST_SKIP() << "needs root and a user \"nobody\" to run as";
  if (lies(probeProgram(), "/tmp")) GTEST_SKIP() << "the probe lies in a folder the test covers";
  const std::string machine = "/tmp/state/m";
  const ProbeRun run = runProbe({"PLATFORM_MACHINE_DIR=" + machine}, {"registry"}, [&] {
    if (!ownMounts() || !coverWithEmptyFolder("/tmp", "mode=1777") || ::setgroups(0, nullptr) != 0 ||
        ::setgid(other->pw_gid) != 0 || ::setuid(other->pw_uid) != 0 || ::unshare(CLONE_NEWUSER) != 0 ||
        ::prctl(PR_SET_DUMPABLE, 1) != 0)  // the change of user made /proc/self root's
      return false;
    // This user is root in the namespace; every other id is unmapped.
    const std::string map = "0 " + std::to_string(other->pw_uid) + " 1\n";
    const int fd = ::open("/proc/self/uid_map", O_WRONLY | O_CLOEXEC);
    const bool mapped = fd >= 0 && ::write(fd, map.data(), map.size()) == static_cast<ssize_t>(map.size());
    if (fd >= 0) ::close(fd);
    return mapped;
  });
  if (run.status == kNotPrepared) GTEST_SKIP() << "needs a user namespace of its own";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, machine + "\n" + machine + "/registry\n");
}

// A user of its own, "orvanprobe" (uid and gid 61234), in the user and group
// databases of a mount namespace of the probe's own, with its group as
// `members` and `alsoPrimaryOf` (another user whose primary group it is) make
// it: a private group when both are empty.
struct ProbeUser {
  static constexpr uid_t kId = 61234;
  std::string members;
  bool alsoPrimaryOf = false;
};

bool writeText(const fs::path& file, const std::string& text) {
  std::ofstream out(file);
  out << text;
  return static_cast<bool>(out.flush());
}

// Where the probe's user sees the test's folder (mounted there): the
// temporary folder of a test run may be closed to other users.
const fs::path kSeenAs = "/mnt";

// Writes the databases into `folder` and answers what runs in the probe's
// child: the databases mounted over /etc's, `folder` over kSeenAs, the user
// taken, umask 002.
std::function<bool()> asProbeUser(const fs::path& folder, const ProbeUser& user) {
  const std::string id = std::to_string(ProbeUser::kId);
  const fs::path passwdFile = folder / "passwd", groupFile = folder / "group";
  std::string users = "root:x:0:0:root:/root:/bin/sh\norvanprobe:x:" + id + ":" + id + "::/nonexistent:/bin/sh\n";
  if (user.alsoPrimaryOf) users += "orvanother:x:" + std::to_string(ProbeUser::kId + 1) + ":" + id + "::/:/bin/sh\n";
  const bool written = writeText(passwdFile, users) &&
                       writeText(groupFile, "root:x:0:\norvanprobe:x:" + id + ":" + user.members + "\n") &&
                       ::chmod(passwdFile.c_str(), 0644) == 0 && ::chmod(groupFile.c_str(), 0644) == 0;
  return [=] {
    return written && ownMounts() && ::mount(passwdFile.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(groupFile.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(folder.c_str(), kSeenAs.c_str(), nullptr, MS_BIND, nullptr) == 0 && ::setgroups(0, nullptr) == 0 &&
           ::setgid(ProbeUser::kId) == 0 && ::setuid(ProbeUser::kId) == 0 && (::umask(002), true);
  };
}

// A folder made by mkdir under umask 002 (0775) by a user whose primary group
// is private (named as the user, no other member, no other user's primary
// group: the default of many systems) is the user's: made private and used.
// A group shared with another user is refused as before.
TEST(MachineFolder, AFolderWritableByTheUsersPrivateGroupIsTheUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of its own";
  if (lies(probeProgram(), "/etc") || lies(probeProgram(), kSeenAs))
    GTEST_SKIP() << "the probe lies in a folder the test covers";
  if (!fs::is_directory(kSeenAs)) GTEST_SKIP() << "needs a folder " << kSeenAs << " to mount the test's folder over";
  const struct {
    const char* name;
    ProbeUser user;
    bool used;
  } cases[] = {
      {"a private group", {"", false}, true},
      {"a private group listing the user", {"orvanprobe", false}, true},
      {"a group with another member", {"orvanprobe,nobody", false}, false},
      {"another user's primary group", {"", true}, false},
  };
  for (const auto& c : cases) {
    platform::testing::TempFolder folder;
    ::chmod(folder.path().c_str(), 0755);  // for the probe's user to pass
    const fs::path machine = folder / "m", seen = kSeenAs / "m";
    ASSERT_EQ(::mkdir(machine.c_str(), 0775), 0);
    ASSERT_EQ(::chmod(machine.c_str(), 0775), 0);
    ASSERT_EQ(::chown(machine.c_str(), ProbeUser::kId, ProbeUser::kId), 0);
    const ProbeRun run =
        runProbe({"PLATFORM_MACHINE_DIR=" + seen.string()}, {"registry"}, asProbeUser(folder.path(), c.user));
    if (run.status == kNotPrepared) GTEST_SKIP() << "needs a mount namespace of its own";
    if (c.used) {
      EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
      EXPECT_EQ(run.out, seen.string() + "\n" + (seen / "registry").string() + "\n") << c.name;
      EXPECT_EQ(modeOf(machine), 0700u) << c.name;
      EXPECT_EQ(modeOf(machine / "registry"), 0700u) << c.name;
    } else {
      expectRefused(run, seen);
      EXPECT_NE(run.err.find("users other than its owner may write to it"), std::string::npos) << c.name << run.err;
      EXPECT_EQ(modeOf(machine), 0775u) << c.name;
      EXPECT_TRUE(isEmptyFolder(machine)) << c.name;
    }
  }
}

// A process of root's that made its first call as another user (its
// effective user) and its next as root again: the way is judged for the user
// that calls, so the other user's folder taken then is refused now, as a
// program root starts there refuses it, and nothing is made in it.
TEST(MachineFolder, AChangeOfEffectiveUserJudgesTheWayAgain) {
  const auto other = otherUser();
  if (!other || ::geteuid() != 0) GTEST_SKIP() << "needs root and a user \"nobody\" to run as";
  if (lies(probeProgram(), kSeenAs)) GTEST_SKIP() << "the probe lies in a folder the test covers";
  if (!fs::is_directory(kSeenAs)) GTEST_SKIP() << "needs a folder " << kSeenAs << " to mount the test's folder over";
  platform::testing::TempFolder folder;
  ::chmod(folder.path().c_str(), 0755);  // for the other user to pass
  const fs::path home = folder / "home", machine = kSeenAs / "home" / "m";
  fs::create_directory(home);
  ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
  ASSERT_EQ(::chown(home.c_str(), other->pw_uid, other->pw_gid), 0);
  const ProbeRun run = runProbe({"PLATFORM_MACHINE_DIR=" + machine.string()}, {"effective-user-real", "registry"}, [&] {
    return ownMounts() && ::mount(folder.path().c_str(), kSeenAs.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::setresgid(0, other->pw_gid, 0) == 0 && ::setresuid(0, other->pw_uid, 0) == 0;
  });
  if (run.status == kNotPrepared) GTEST_SKIP() << "needs a mount namespace of its own";
  expectRefused(run, machine);
  EXPECT_EQ(run.out, machine.string() + "\n");
  EXPECT_TRUE(isEmptyFolder(home / "m"));
}

// A host program not on the layer (a plug-in host) that loaded it and calls
// RegOpenKeyExW beside a refused machine folder: the call fails with
// ERROR_ACCESS_DENIED, the reason is said once on stderr, and the host goes
// on to its own end.
TEST(MachineFolder, AHostOfTheLayerGoesOnBesideARefusedFolder) {
  const auto other = otherUser();
  const auto shared = sharedGroup();
  const fs::path bin = probeProgram().parent_path();
  enum class Kind { WritableByAll, WritableByAnotherGroup, AnotherUsers, AnotherUsersLink };
  const struct {
    const char* name;
    Kind kind;
  } cases[] = {
      {"writable by all", Kind::WritableByAll},
      {"writable by another group", Kind::WritableByAnotherGroup},
      {"another user's", Kind::AnotherUsers},
      {"another user's link", Kind::AnotherUsersLink},
  };
  for (const auto& c : cases) {
    platform::testing::TempFolder folder;
    const fs::path machine = folder / "m", target = folder / "target";
    fs::create_directory(target);
    ::chmod(target.c_str(), 0700);
    bool made = true;
    if (c.kind == Kind::AnotherUsersLink) {
      fs::create_directory_symlink(target, machine);
      made = other && ::lchown(machine.c_str(), other->pw_uid, other->pw_gid) == 0;
    } else {
      fs::rename(target, machine);
      if (c.kind == Kind::WritableByAll) ::chmod(machine.c_str(), 0777);
      if (c.kind == Kind::WritableByAnotherGroup)
        made = shared && ::chmod(machine.c_str(), 0770) == 0 &&
               ::chown(machine.c_str(), static_cast<uid_t>(-1), *shared) == 0;
      if (c.kind == Kind::AnotherUsers) made = other && ::chown(machine.c_str(), other->pw_uid, other->pw_gid) == 0;
    }
    if (!made) {
      std::printf("skipped \"%s\": needs root, a user \"nobody\" and a group \"nogroup\" or \"users\"\n", c.name);
      continue;
    }
    const ProbeRun run = runProgram(bin / "host-machine-user.exe", {"PLATFORM_MACHINE_DIR=" + machine.string()},
                                    {(bin / "libplatform.so").string()});
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    const std::string denied = std::to_string(ERROR_ACCESS_DENIED);
    EXPECT_EQ(run.out, denied + "\n" + denied + "\ngoes on\n") << c.name;
    const std::size_t said = run.err.find(machine.string());
    EXPECT_NE(said, std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(run.err.find(machine.string(), said + 1), std::string::npos) << c.name << ": said once: " << run.err;
    EXPECT_TRUE(isEmptyFolder(fs::is_symlink(machine) ? target : machine)) << c.name;
  }
}

// A user without a home folder (as "nobody") takes XDG_RUNTIME_DIR's folder,
// and without one has no machine: its calls fail saying so, and the folder
// another user made in /tmp is never taken.
TEST(MachineFolder, WithoutAHomeTheRuntimeFolderOrNone) {
  const auto other = otherUser();
  if (!other || ::geteuid() != 0) GTEST_SKIP() << "needs root and a user \"nobody\" to run as";
  if (fs::exists(other->pw_dir)) GTEST_SKIP() << "\"nobody\" has a home folder here";
  if (lies(probeProgram(), "/tmp")) GTEST_SKIP() << "the probe lies in a folder the test covers";
  const std::string planted = "/tmp/orvan-machine-" + std::to_string(other->pw_uid), runtime = "/tmp/run";
  const auto asNobody = [&] {
    return ownMounts() && coverWithEmptyFolder("/tmp", "mode=1777") && ::mkdir(planted.c_str(), 0777) == 0 &&
           ::chmod(planted.c_str(), 0777) == 0 && ::mkdir(runtime.c_str(), 0700) == 0 &&
           ::chown(runtime.c_str(), other->pw_uid, other->pw_gid) == 0 && ::setgroups(0, nullptr) == 0 &&
           ::setgid(other->pw_gid) == 0 && ::setuid(other->pw_uid) == 0;
  };
  const ProbeRun none = runProbe({}, {}, asNobody);
  if (none.status == kNotPrepared) GTEST_SKIP() << "needs a mount namespace of its own";
  EXPECT_EQ(none.status, static_cast<int>(ERROR_ACCESS_DENIED)) << none.out;
  EXPECT_NE(none.err.find("XDG_RUNTIME_DIR"), std::string::npos) << none.err;
  EXPECT_TRUE(none.out.empty()) << none.out;

  const ProbeRun withRuntime = runProbe({"XDG_RUNTIME_DIR=" + runtime}, {}, asNobody);
  EXPECT_EQ(withRuntime.status, 0) << withRuntime.err;
  EXPECT_EQ(withRuntime.out, runtime + "/orvan-machine\n");
}

}  // namespace
