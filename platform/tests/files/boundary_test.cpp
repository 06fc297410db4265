// The layer's path boundary: whatever path a program or an installer hands
// the file functions (relative, rooted, through links, oddly named), nothing
// outside the machine folder is made, changed or deleted but through Z:, a
// listed name names the listed file, and a search of any pattern ends at once.
#include "scoped_machine.h"

#include "../../src/files/folder_names.h"

#include <platform/files.h>
#include <platform/resources.h>
#include <platform/utf8.h>
#include <win/afx.h>
#include <win/fileio.h>
#include <win/files.h>
#include <win/profile.h>
#include <win/resources.h>
#include <win/shell.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using platform::testing::InFolder;

double cpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A machine whose folder lies inside the test's own folder: what lies beside
// it ("outside", with files and a folder) is the host outside the machine.
// Drive C holds the current folder's candidate C:\app and links out:
// C:\lnk (absolute) and C:\rel (relative) to the outside folder, C:\last.txt
// to a file there, and drive D's folder is itself a link to the outside.
class Boundary : public ScopedMachine {
 protected:
  void SetUp() override {
    ScopedMachine::SetUp();
    inner_ = nestMachine();
    outside_ = machine() / "outside";
    writeFile(outside_ / "victim.txt", "keep");
    writeFile(outside_ / "sub" / "inner.txt", "keep");
    fs::create_directories(outside_ / "empty");
    c_ = platform::driveRoot(L'C').value();
    plantDrives();
    ASSERT_EQ(readFile(c_ / "rel" / "victim.txt"), "keep");
    // The machine's own folders that any open makes (device interfaces).
    CloseHandle(CreateFileW(L"C:\\app\\source.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    before_ = outsideTheDrives();
  }

  // Drive C afresh, and drive D's link.
  void plantDrives() {
    fs::remove_all(c_);
    fs::create_directories(c_ / "app");
    writeFile(c_ / "app" / "source.txt", "source");
    fs::create_directory_symlink(outside_, c_ / "lnk");
    fs::create_directory_symlink("../../../outside", c_ / "rel");
    fs::create_symlink(outside_ / "victim.txt", c_ / "last.txt");
    fs::create_directory_symlink(outside_ / "sub", c_ / "lastdir");
    if (!fs::is_symlink(inner_ / "drives" / "d")) fs::create_directory_symlink(outside_, inner_ / "drives" / "d");
  }

  // Every entry of the test's folder but the machine's drives: its kind and
  // mode, a file's bytes, a link's target.
  std::map<std::string, std::string> outsideTheDrives() const {
    std::map<std::string, std::string> entries;
    collect(machine(), entries);
    return entries;
  }

  void collect(const fs::path& folder, std::map<std::string, std::string>& entries) const {
    for (const auto& entry : fs::directory_iterator(folder)) {
      const fs::path path = entry.path();
      // The drives, and the lock files of the turns of INI files' writers.
      if (path == inner_ / "drives" || path == inner_ / "ini-turns") continue;
      struct stat st {};
      ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
      std::string& what = entries[path.string()] = std::to_string(st.st_mode) + " ";
      if (S_ISLNK(st.st_mode)) what += fs::read_symlink(path).string();
      if (S_ISREG(st.st_mode)) what += readFile(path);
      if (S_ISDIR(st.st_mode)) collect(path, entries);
    }
  }

  // Names what differs, if anything.
  void expectNothingChangedOutside(const std::string& what) {
    const auto now = outsideTheDrives();
    std::string changes;
    for (const auto& [path, state] : now)
      if (const auto was = before_.find(path); was == before_.end() || was->second != state) changes += " " + path;
    for (const auto& [path, state] : before_)
      if (!now.contains(path)) changes += " -" + path;
    EXPECT_EQ(changes, "") << what;
  }

  fs::path inner_, outside_, c_;
  std::map<std::string, std::string> before_;
};

struct Writer {
  const char* name;
  std::function<void(const std::wstring&)> run;
};

void writeThrough(const std::wstring& path, DWORD disposition) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, "changed", 7, &written, nullptr);
  CloseHandle(file);
}

// Every function of the layer that makes, writes, moves or deletes a file
// or folder by its path.
const std::vector<Writer>& writers() {
  static const std::vector<Writer> all = {
      {"CreateFileW CREATE_NEW", [](const std::wstring& p) { writeThrough(p, CREATE_NEW); }},
      {"CreateFileW CREATE_ALWAYS", [](const std::wstring& p) { writeThrough(p, CREATE_ALWAYS); }},
      {"CreateFileW OPEN_ALWAYS", [](const std::wstring& p) { writeThrough(p, OPEN_ALWAYS); }},
      {"CreateFileW OPEN_EXISTING", [](const std::wstring& p) { writeThrough(p, OPEN_EXISTING); }},
      {"CreateFileW TRUNCATE_EXISTING", [](const std::wstring& p) { writeThrough(p, TRUNCATE_EXISTING); }},
      {"CFile::Open",
       [](const std::wstring& p) {
         CFile file;
         if (file.Open(p.c_str(), CFile::modeCreate | CFile::modeWrite)) file.Write("changed", 7);
       }},
      {"CreateDirectoryW", [](const std::wstring& p) { CreateDirectoryW(p.c_str(), nullptr); }},
      {"SHCreateDirectoryExW", [](const std::wstring& p) { SHCreateDirectoryExW(nullptr, p.c_str(), nullptr); }},
      {"SHCreateDirectoryExW below",
       [](const std::wstring& p) { SHCreateDirectoryExW(nullptr, (p + L"\\new\\deeper").c_str(), nullptr); }},
      {"RemoveDirectoryW", [](const std::wstring& p) { RemoveDirectoryW(p.c_str()); }},
      {"DeleteFileW", [](const std::wstring& p) { DeleteFileW(p.c_str()); }},
      {"MoveFileW from", [](const std::wstring& p) { MoveFileW(p.c_str(), L"C:\\app\\moved"); }},
      {"MoveFileW to", [](const std::wstring& p) { MoveFileW(L"C:\\app\\source.txt", p.c_str()); }},
      {"MoveFileExW replacing from",
       [](const std::wstring& p) { MoveFileExW(p.c_str(), L"C:\\app\\moved", MOVEFILE_REPLACE_EXISTING); }},
      {"MoveFileExW replacing to",
       [](const std::wstring& p) { MoveFileExW(L"C:\\app\\source.txt", p.c_str(), MOVEFILE_REPLACE_EXISTING); }},
      {"SetFileAttributesW", [](const std::wstring& p) { SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_READONLY); }},
      {"WritePrivateProfileStringW",
       [](const std::wstring& p) { WritePrivateProfileStringW(L"Section", L"Key", L"changed", p.c_str()); }},
      {"openNoFollow",
       [](const std::wstring& p) {
         const int fd = platform::openNoFollow(platform::hostPath(p), O_WRONLY | O_CREAT | O_TRUNC);
         if (fd >= 0) {
           [[maybe_unused]] const auto written = ::write(fd, "changed", 7);
           ::close(fd);
         }
       }},
  };
  return all;
}

// Relative, rooted, drive-relative, long and linked paths that would reach
// the outside folder, from the current folder C:\app.
std::vector<std::wstring> hostilePaths() {
  std::vector<std::wstring> paths = {
      L"..\\..\\..\\..\\outside\\made.txt",
      L"..\\..\\..\\..\\outside\\victim.txt",
      L"..\\..\\..\\..\\outside\\sub",
      L"..\\..\\..\\..\\outside\\empty",
      L"..\\..\\..\\..\\outside",
      L".\\..\\..\\..\\x",
      L"\\..\\..\\outside\\victim.txt",
      L"C:..\\..\\..\\..\\outside\\victim.txt",
      L"C:\\..\\..\\outside\\victim.txt",
      L"\\\\?\\C:\\..\\..\\lnk\\victim.txt",
      L"C:\\lnk\\victim.txt",
      L"C:\\lnk\\made.txt",
      L"C:\\lnk\\sub",
      L"C:\\lnk\\empty",
      L"C:\\lnk\\sub\\inner.txt",
      L"c:/LNK/Sub/Inner.txt",
      L"C:\\rel\\victim.txt",
      L"C:\\rel\\empty",
      L"C:\\rel\\sub\\made.txt",
      L"C:\\last.txt",
      L"C:\\lastdir\\inner.txt",
      L"D:\\victim.txt",
      L"D:\\made.txt",
      L"D:\\empty",
      L"D:\\sub\\inner.txt",
  };
  std::wstring climb;
  while (climb.size() < 60000) climb += L"..\\";
  paths.push_back(climb + L"outside\\victim.txt");
  paths.push_back(L"C:\\lnk\\" + std::wstring(60000, L'a'));
  return paths;
}

TEST_F(Boundary, NoWriterReachesOutsideTheMachineButThroughZ) {
  for (const auto& writer : writers()) {
    for (const auto& path : hostilePaths()) {
      plantDrives();
      const InFolder current(c_ / "app");
      writer.run(path);
      expectNothingChangedOutside(std::string(writer.name) + " " + platform::toUtf8(path).substr(0, 80));
    }
  }
  // Z: is the host itself: it reaches the outside, as it must.
  DeleteFileW(platform::windowsPath(outside_ / "victim.txt").c_str());
  EXPECT_FALSE(fs::exists(outside_ / "victim.txt"));
}

TEST_F(Boundary, RelativePathsStayOnTheCurrentFoldersDrive) {
  const fs::path d = platform::driveRoot(L'E').value();
  {
    const InFolder current(c_ / "app");
    const struct {
      std::wstring windows;
      fs::path host;
    } cases[] = {
        {L"..\\..\\..\\..\\outside\\made.txt", c_ / "outside" / "made.txt"},
        {L".\\..\\..\\..\\x", c_ / "x"},
        {L"x.ini", c_ / "app" / "x.ini"},
        {L"\\ProgramData\\x.ini", c_ / "ProgramData" / "x.ini"},  // the current drive's root
        {L"C:x.ini", c_ / "app" / "x.ini"},
        {L"C:..\\..\\x.ini", c_ / "x.ini"},
        {L"E:x.ini", d / "x.ini"},  // another drive: from its root
        {L"Z:x.ini", "/x.ini"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::hostPath(c.windows), c.host) << platform::toUtf8(c.windows);
    HANDLE file = CreateFileW(L"..\\..\\..\\..\\outside\\made.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    file = CreateFileW(L".\\..\\..\\..\\x", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(fs::exists(c_ / "x"));
    EXPECT_FALSE(fs::exists(inner_ / "x")) << "beside the machine's stores";
  }
  // From a current folder on Z:, ".." climbs on Z:.
  const InFolder current(outside_ / "sub");
  EXPECT_EQ(platform::hostPath(L"..\\victim.txt"), outside_ / "victim.txt");
  EXPECT_EQ(platform::hostPath(L"\\tmp\\x"), "/tmp/x");
  expectNothingChangedOutside("relative creations");
}

TEST_F(Boundary, LinksOnTheWayAreFollowedOnlyWhileTheyStayOnTheDrive) {
  // Writers refuse a link that leaves the drive, and a drive that is one.
  for (const wchar_t* path : {L"C:\\lnk\\made.txt", L"C:\\rel\\made.txt", L"D:\\made.txt", L"C:\\lnk\\sub\\made.txt"}) {
    EXPECT_EQ(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << platform::toUtf8(path);
  }
  EXPECT_FALSE(CreateDirectoryW(L"C:\\lnk\\new", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, L"C:\\lnk\\new\\deeper", nullptr), int(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileW(L"C:\\lnk\\victim.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(RemoveDirectoryW(L"C:\\lnk\\empty"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(MoveFileW(L"C:\\lnk\\victim.txt", L"C:\\moved.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The link itself is a file of the drive: deleted as a link.
  EXPECT_TRUE(DeleteFileW(L"C:\\last.txt"));
  expectNothingChangedOutside("refused writers");

  // Links that stay on the drive are followed, absolute or relative.
  fs::create_directory_symlink(c_ / "app", c_ / "inner");
  fs::create_directory_symlink("app", c_ / "near");
  fs::create_directory_symlink("../app", c_ / "app" / "self");
  for (const wchar_t* path : {L"C:\\inner\\a.txt", L"C:\\near\\b.txt", L"C:\\app\\self\\c.txt"}) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << platform::toUtf8(path);
    CloseHandle(file);
  }
  EXPECT_TRUE(fs::exists(c_ / "app" / "a.txt"));
  EXPECT_TRUE(fs::exists(c_ / "app" / "b.txt"));
  EXPECT_TRUE(fs::exists(c_ / "app" / "c.txt"));
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, L"C:\\inner\\made\\deeper", nullptr), int(ERROR_SUCCESS));
  EXPECT_TRUE(fs::is_directory(c_ / "app" / "made" / "deeper"));
  // An INI file that is a link is written through it while it stays on the drive.
  writeFile(c_ / "app" / "settings.ini", "[S]\r\nK=old\r\n");
  fs::create_symlink("app/settings.ini", c_ / "linked.ini");
  EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"K", L"new", L"C:\\linked.ini"));
  EXPECT_TRUE(fs::is_symlink(c_ / "linked.ini"));
  EXPECT_EQ(readFile(c_ / "app" / "settings.ini"), "[S]\r\nK=new\r\n");
  fs::create_symlink(outside_ / "victim.txt", c_ / "outside.ini");
  EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"K", L"new", L"C:\\outside.ini"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  expectNothingChangedOutside("links on the drive");
}

// A drive's root is no file of a folder: no writer removes or replaces it.
TEST_F(Boundary, ADrivesRootIsNeverChangedItself) {
  const fs::path e = platform::driveRoot(L'E').value();
  for (const wchar_t* root : {L"E:\\", L"e:/", L"\\\\?\\E:\\"}) {
    EXPECT_FALSE(RemoveDirectoryW(root));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(root));
    EXPECT_FALSE(MoveFileW(root, L"C:\\moved"));
    EXPECT_FALSE(SetFileAttributesW(root, FILE_ATTRIBUTE_READONLY));
  }
  EXPECT_TRUE(fs::is_directory(e));
  EXPECT_EQ(fs::status(e).permissions(), fs::perms::owner_all);
}

TEST_F(Boundary, ReadingAFileFollowsLinksAsWindowsDoes) {
  for (const wchar_t* path : {L"C:\\last.txt", L"C:\\lnk\\victim.txt", L"D:\\victim.txt", L"C:\\lastdir\\inner.txt"}) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << platform::toUtf8(path);
    char bytes[8] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, bytes, sizeof bytes, &read, nullptr));
    EXPECT_EQ(std::string(bytes, read), "keep");
    CloseHandle(file);
  }
  // An open that may make or change the file takes the link itself.
  for (DWORD disposition : {DWORD{OPEN_ALWAYS}, DWORD{CREATE_ALWAYS}, DWORD{CREATE_NEW}}) {
    EXPECT_EQ(CreateFileW(L"C:\\last.txt", GENERIC_READ, 0, nullptr, disposition, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
  }
  EXPECT_EQ(CreateFileW(L"C:\\last.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  expectNothingChangedOutside("reads");
}

TEST_F(Boundary, ALinkedIconFileIsExtracted) {
  // One 16 x 16 image, as a distribution may install it: a link to the file.
  const std::vector<BYTE> image = platform::res::makeIconImage(
      16, 16, 24, {}, [](int, int) { return RGB(255, 0, 0); }, [](int, int) { return false; });
  std::vector<BYTE> icon = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 24, 0};
  for (DWORD value : {static_cast<DWORD>(image.size()), DWORD{22}})
    for (int shift = 0; shift < 32; shift += 8) icon.push_back(static_cast<BYTE>(value >> shift));
  icon.insert(icon.end(), image.begin(), image.end());
  writeFile(outside_ / "installed.ico", std::string(icon.begin(), icon.end()));
  fs::create_symlink(outside_ / "installed.ico", c_ / "app.ico");
  HICON extracted = ExtractIconW(nullptr, L"C:\\app.ico", 0);
  EXPECT_NE(extracted, nullptr);
  if (extracted) DestroyIcon(extracted);
}

TEST_F(Boundary, SetFileAttributesNeverChangesWhatALinkNames) {
  const auto mode = fs::status(outside_ / "victim.txt").permissions();
  EXPECT_FALSE(SetFileAttributesW(L"C:\\last.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetFileAttributesW(L"C:\\lastdir", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(fs::status(outside_ / "victim.txt").permissions(), mode);
  writeFile(c_ / "own.txt", "x");
  EXPECT_TRUE(SetFileAttributesW(L"C:\\own.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(L"C:\\own.txt"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  expectNothingChangedOutside("attributes");
}

std::vector<std::wstring> listed(const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.emplace_back(data.cFileName);
  while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

// A name Linux allows and Windows does not (an unpacked archive, a medium)
// is left out of a listing: the folder + the listed name must name the
// listed file and no other, as the TWAIN clean-up deletes what it lists.
TEST_F(Boundary, AListedNameNamesTheListedFile) {
  const fs::path folder = c_ / "a" / "b";
  writeFile(c_ / "victim.txt", "keep");
  for (const char* name : {"HZMTNU1", "HZMTNU\\..\\..\\..\\victim.txt", "HZMTNU<2", "HZMTNU\x1b[31m", "HZMTNU3.",
                           "HZMTNU4 ", "HZMTNU:5", "HZMTNU?", "HZMTNU\xff"})
    writeFile(folder / name, "listed");
  writeFile(folder / "nul.txt", "device");
  EXPECT_EQ(listed(L"C:\\a\\b\\HZMTNU*.*"), std::vector<std::wstring>{L"HZMTNU1"});
  EXPECT_EQ(listed(L"C:\\a\\b\\*"), (std::vector<std::wstring>{L".", L"..", L"HZMTNU1"}));
  for (const auto& name : listed(L"C:\\a\\b\\*.*"))
    if (name != L"." && name != L"..") {
      EXPECT_TRUE(DeleteFileW((L"C:\\a\\b\\" + name).c_str()));
    }
  EXPECT_EQ(readFile(c_ / "victim.txt"), "keep");
  EXPECT_FALSE(fs::exists(folder / "HZMTNU1"));
  EXPECT_TRUE(fs::exists(folder / "HZMTNU\\..\\..\\..\\victim.txt"));
}

TEST_F(Boundary, NamesWindowsRefusesAreRefused) {
  fs::create_directories(c_ / "names");
  const InFolder current(c_ / "names");
  const std::wstring names[] = {
      L"a<b",          L"a>b",       L"a\"b", L"a|b", L"a?b",         L"a*b",      L"ab:c",    L"C:\\names\\a:stream",
      L"a\x1b[31mred", L"tab\there", L"CON",  L"nul", L"NUL.txt",     L"Aux .log", L"prn.x.y", L"COM1",
      L"lpt9.txt",     L"com\u00b2", L"...",  L" ",   L"dir<\\x.txt",
  };
  for (const auto& name : names) {
    SCOPED_TRACE(platform::toUtf8(name));
    EXPECT_EQ(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_FALSE(CreateDirectoryW(name.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_FALSE(MoveFileW(L"C:\\last.txt", name.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_EQ(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_TRUE(fs::is_empty(c_ / "names"));
  // Trailing dots and spaces go, as Windows drops them, in every part.
  HANDLE file = CreateFileW(L"C:\\names\\name.txt. .", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(CreateDirectoryW(L"C:\\names\\dir. ", nullptr));
  EXPECT_EQ(platform::hostPath(L"C:\\names\\dir.\\x.txt"), c_ / "names" / "dir" / "x.txt");
  EXPECT_EQ(std::distance(fs::directory_iterator(c_ / "names"), fs::directory_iterator()), 2);
  EXPECT_TRUE(fs::exists(c_ / "names" / "name.txt"));
  EXPECT_TRUE(fs::is_directory(c_ / "names" / "dir"));
}

// A current folder whose real name Windows would not take as typed ("dot."
// beside "dot", "a:b", a desktop's mounted share): a relative path counts
// from that very folder, on a drive and on Z:, and only what the caller typed
// is taken by Windows' rules. An installer run from there opens the files
// beside it, and a listed name given back names the listed file.
TEST_F(Boundary, TheCurrentFolderIsTakenAsItIs) {
  const char* names[] = {"dot.", "dot ", "a:b", "a?b", "smb-share:server=x,share=y"};
  for (const fs::path& root : {c_, outside_}) {
    writeFile(root / "dot" / "t.txt", "beside");
    for (const char* name : names) {
      SCOPED_TRACE(root.string() + " " + name);
      const fs::path folder = root / name;
      writeFile(folder / "t.txt", "inside");
      writeFile(folder / "setup.inf", "[Version]\r\nProvider=Orvan\r\n");
      const InFolder current(folder);
      HANDLE file = CreateFileW(L"t.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      char bytes[16] = {};
      DWORD read = 0;
      EXPECT_TRUE(ReadFile(file, bytes, sizeof bytes, &read, nullptr));
      CloseHandle(file);
      EXPECT_EQ(std::string(bytes, read), "inside");
      writeThrough(L"new.txt", CREATE_NEW);
      EXPECT_EQ(readFile(folder / "new.txt"), "changed");
      EXPECT_FALSE(fs::exists(root / "dot" / "new.txt"));
      wchar_t provider[16] = {};
      EXPECT_EQ(GetPrivateProfileStringW(L"Version", L"Provider", L"", provider, 16, L".\\setup.inf"), 5u);
      EXPECT_STREQ(provider, L"Orvan");
      EXPECT_EQ(platform::hostPath(L"..\\dot\\t.txt"), root / "dot" / "t.txt");
      // What the caller types is still taken by Windows' rules.
      EXPECT_EQ(platform::hostPath(L"sub.\\x.txt"), folder / "sub" / "x.txt");
      EXPECT_EQ(GetFileAttributesW(L"t<.txt"), INVALID_FILE_ATTRIBUTES);
      EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
      for (const auto& listedName : listed(L"*"))
        if (listedName != L"." && listedName != L"..") {
          EXPECT_EQ(platform::hostPath(listedName), folder / platform::toUtf8(listedName));
        }
    }
  }
}

// A current folder removed under the process: a path that counts from it
// names no file, and no call throws.
TEST_F(Boundary, ARemovedCurrentFolderNamesNoFile) {
  const fs::path gone = c_ / "gone";
  fs::create_directories(gone);
  const InFolder current(gone);
  fs::remove(gone);
  WIN32_FIND_DATAW data;
  EXPECT_EQ(FindFirstFileW(L"*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  ULARGE_INTEGER free{};
  EXPECT_FALSE(GetDiskFreeSpaceExW(nullptr, &free, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  for (const wchar_t* path : {L"made.txt", L"Z:made.txt", L"C:made.txt", L"\\made.txt", L"..\\made.txt"}) {
    EXPECT_TRUE(platform::hostPath(path).empty()) << platform::toUtf8(path);
    EXPECT_EQ(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_TRUE(GetDiskFreeSpaceExW(L"C:\\", &free, nullptr, nullptr));
  EXPECT_TRUE(platform::hostPath(L"C:\\made.txt") == c_ / "made.txt");
}

TEST_F(Boundary, AnyPatternEndsAtOnce) {
  writeFile(c_ / "p" / std::string(200, 'a'), "x");
  WIN32_FIND_DATAW data;
  const double start = cpuSeconds();
  EXPECT_EQ(FindFirstFileW(L"C:\\p\\*a*a*a*a*ab", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  const std::wstring longest = L"C:\\p\\" + std::wstring(250, L'*') + L"b*" + std::wstring(3, L'a');
  EXPECT_EQ(FindFirstFileW(longest.c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_LT(cpuSeconds() - start, 1.0) << "far more than a search of a few names takes";
  // Longer than a name may be, or than a path: refused, however it would match.
  const std::wstring stars = L"C:\\p\\" + std::wstring(3'000'000, L'*');
  EXPECT_EQ(FindFirstFileW(stars.c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  EXPECT_EQ(FindFirstFileW((L"C:\\p\\" + std::wstring(256, L'*')).c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(Boundary, WildcardsAsWindowsMatchThem) {
  for (const char* name : {"abc", "abc.txt", "ABD.TXT", "a.b.c", "x.tar.gz", "b"}) writeFile(c_ / "w" / name, "x");
  const struct {
    const wchar_t* pattern;
    std::vector<std::wstring> names;
  } cases[] = {
      {L"*", {L"a.b.c", L"abc", L"abc.txt", L"ABD.TXT", L"b", L"x.tar.gz"}},
      {L"*.*", {L"a.b.c", L"abc", L"abc.txt", L"ABD.TXT", L"b", L"x.tar.gz"}},
      {L"abc.*", {L"abc", L"abc.txt"}},
      {L"?b?", {L"abc"}},
      {L"?b?.*", {L"abc", L"abc.txt", L"ABD.TXT"}},
      {L"*.TXT", {L"abc.txt", L"ABD.TXT"}},
      {L"a*c", {L"a.b.c", L"abc"}},
      {L"*.*.*", {L"a.b.c", L"abc.txt", L"ABD.TXT", L"x.tar.gz"}},  // the last ".*" may match nothing
      {L"*z", {L"x.tar.gz"}},
      {L"b*", {L"b"}},
      {L"?", {L"b"}},
      {L"??", {}},
  };
  for (const auto& c : cases) {
    auto names = listed(std::wstring(L"C:\\w\\") + c.pattern);
    std::erase_if(names, [](const std::wstring& n) { return n == L"." || n == L".."; });
    EXPECT_EQ(names, c.names) << platform::toUtf8(c.pattern);
  }
}

// Creating many files in one folder: each new name is looked for in the
// folder without regard to case, from names kept while the folder is
// watched, not by reading the whole folder again. The last thousand
// creates cost what the first thousand did (reading the folder at each name,
// they cost some seven times as much), in any build.
TEST_F(Boundary, CreatingManyFilesInAFolderCostsLinearTime) {
  ASSERT_TRUE(CreateDirectoryW(L"C:\\many", nullptr));
  const auto createThousand = [](int first) {
    const double start = cpuSeconds();
    for (int i = first; i < first + 1000; ++i) {
      HANDLE file = CreateFileW((L"C:\\many\\Page" + std::to_wstring(i) + L".tif").c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, 0, nullptr);
      EXPECT_NE(file, INVALID_HANDLE_VALUE) << i;
      CloseHandle(file);
    }
    return cpuSeconds() - start;
  };
  const double firstThousand = createThousand(0);
  for (int first = 1000; first < 5000; first += 1000) createThousand(first);
  const double lastThousand = createThousand(5000);
  EXPECT_LT(lastThousand, 3 * firstThousand) << "first " << firstThousand << " s";
  EXPECT_EQ(platform::hostPath(L"C:\\MANY\\PAGE5999.TIF"), c_ / "many" / "Page5999.tif");
}

// A watched folder's kept names follow every change, made here, in another
// process, or by the host's own calls, before the next lookup.
TEST_F(Boundary, KeptNamesFollowEveryChange) {
  const fs::path big = c_ / "big";
  for (int i = 0; i < 300; ++i) writeFile(big / ("file" + std::to_string(i) + ".txt"), "x");
  EXPECT_EQ(platform::hostPath(L"C:\\big\\FILE7.TXT"), big / "file7.txt");
  ASSERT_GE(platform::detail::keptNames().folders, 1u);
  writeFile(big / "New.txt", "x");
  EXPECT_EQ(platform::hostPath(L"C:\\big\\NEW.TXT"), big / "New.txt");
  fs::remove(big / "file7.txt");
  EXPECT_EQ(platform::hostPath(L"C:\\big\\FILE7.TXT"), big / "FILE7.TXT");
  fs::rename(big / "file8.txt", big / "Moved.txt");
  EXPECT_EQ(platform::hostPath(L"C:\\big\\FILE8.TXT"), big / "FILE8.TXT");
  EXPECT_EQ(platform::hostPath(L"C:\\big\\moved.TXT"), big / "Moved.txt");
  writeFile(big / "new.txt", "x");  // two spellings: the first in byte order
  EXPECT_EQ(platform::hostPath(L"C:\\big\\NEW.txt"), big / "New.txt");
  // A forked child keeps names of its own, and takes none of this process's changes.
  EXPECT_TRUE(inChild([&] {
    return platform::hostPath(L"C:\\big\\FILE9.TXT") == big / "file9.txt" &&
           platform::hostPath(L"C:\\big\\NEW.TXT") == big / "New.txt";
  }));
  writeFile(big / "After.txt", "x");
  EXPECT_EQ(platform::hostPath(L"C:\\big\\AFTER.TXT"), big / "After.txt");
  EXPECT_TRUE(inChild([&] {
    writeFile(big / "Child.txt", "x");
    return platform::hostPath(L"C:\\big\\CHILD.TXT") == big / "Child.txt";
  }));
  EXPECT_EQ(platform::hostPath(L"C:\\big\\CHILD.TXT"), big / "Child.txt");
  fs::remove_all(big);
  fs::create_directories(big);
  writeFile(big / "Again.txt", "x");
  EXPECT_EQ(platform::hostPath(L"C:\\big\\AGAIN.TXT"), big / "Again.txt");
}

}  // namespace
