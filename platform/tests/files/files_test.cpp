/*
 * Checks how the layer maps Windows paths to host paths and back, and how its module, folder,
 * file-operation, free-space and find calls behave on top of that mapping. Drive letters resolve
 * to folders under the fixture's machine folder (C: to drives/c), while Z: and paths with no drive
 * go to the host root, and existing names are matched without regard to case. Each test writes
 * host files through driveRoot or machine(), calls the Windows function, then inspects the host
 * side with std::filesystem, stat or readFile. Several tests set PLATFORM_TEMP_DIR around a single
 * GetTempPathW call and unset it at once, so no later call sees it.
 */
#include "scoped_machine.h"

#include <platform/files.h>
#include <platform/loader.h>
#include <platform/utf8.h>
#include <win/files.h>
#include <win/loader.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>

namespace {

namespace fs = std::filesystem;

using Paths = ScopedMachine;

TEST_F(Paths, MapDrivesRootsAndDotsOntoRealFolders) {
  // driveRoot gives an optional; value() throws when drive C has no root, so the test fails at
  // once.
  const fs::path c = platform::driveRoot(L'C').value();
  EXPECT_EQ(c, machine() / "drives" / "c");
  struct Case {
    std::wstring windows;
    fs::path host;
  } cases[] = {
      {L"C:\\Spool\\J1Ticket.ini", c / "Spool" / "J1Ticket.ini"},
      {L"c:/Spool/J1Ticket.ini", c / "Spool" / "J1Ticket.ini"},
      {L"C:\\a\\..\\..\\..\\b", c / "b"},  // never above the drive's root
      {L"C:\\a\\.\\b\\", c / "a" / "b"},
      {L"\\\\?\\C:\\x", c / "x"},
      {L"D:\\x", machine() / "drives" / "d" / "x"},
      {L"Z:\\tmp\\x", "/tmp/x"},
      {L"\\tmp\\x", "/tmp/x"},
      {L"/tmp/x", "/tmp/x"},
      {L"\\\\server\\share\\x", {}},
      {L"\\\\.\\usb#vid_1c4e", {}},
  };
  // Trace: C:\\a\\..\\..\\..\\b enters a and then climbs past the drive root twice; each extra ..
  // is dropped at the root, which leaves c/b. UNC and device paths have no host folder and map to
  // an empty path.
  for (const auto& c : cases) EXPECT_EQ(platform::hostPath(c.windows), c.host) << platform::toUtf8(c.windows);
}

TEST_F(Paths, RelativePathsCountFromTheCurrentFolder) {
  // The current folder belongs to the whole process, so it is saved here and put back at the end;
  // EXPECT failures do not return early, so the restore is still reached.
  const fs::path saved = fs::current_path();
  fs::create_directories(machine() / "work" / "sub");
  fs::current_path(machine() / "work" / "sub");
  EXPECT_EQ(platform::hostPath(L"a\\b.ini"), machine() / "work" / "sub" / "a" / "b.ini");
  // A relative name is joined to the current folder, and .. steps up from it, so ..\\b.ini lands
  // in work rather than sub.
  EXPECT_EQ(platform::hostPath(L"..\\b.ini"), machine() / "work" / "b.ini");
  fs::current_path(saved);
}

TEST_F(Paths, WindowsPathIsTheInverse) {
  EXPECT_EQ(platform::windowsPath(platform::driveRoot(L'C').value() / "Spool" / "J1Ticket.ini"),
            L"C:\\Spool\\J1Ticket.ini");
  EXPECT_EQ(platform::windowsPath(platform::driveRoot(L'D').value()), L"D:\\");
  // A host path outside every drive comes back under Z: with its trailing slash dropped, while the
  // host root keeps its separator as Z:\\.
  EXPECT_EQ(platform::windowsPath("/tmp/x/"), L"Z:\\tmp\\x");
  EXPECT_EQ(platform::windowsPath("/"), L"Z:\\");
  // A non-ASCII name outside the drives has to survive the round trip between UTF-8 and wide
  // characters unchanged.
  const std::wstring real = platform::windowsPath(machine() / "elsewhere" / "\xC3\xA9t\xC3\xA9.ini");
  EXPECT_EQ(platform::hostPath(real), machine() / "elsewhere" / "\xC3\xA9t\xC3\xA9.ini");
}

TEST_F(Paths, ExistingNamesAreFoundWithoutRegardToCase) {
  const fs::path dir = platform::driveRoot(L'C').value() / "Orvan Tools";
  writeFile(dir / "Tool.ini", "x");
  writeFile(dir / "\xC3\xA9t\xC3\xA9" / "Caf\xC3\xA9.ini", "y");  // non-ASCII folds too
  // Every component that exists is matched without regard to case and given back in its spelling
  // on disk.
  EXPECT_EQ(platform::hostPath(L"C:\\ORVAN TOOLS\\TOOL.INI"), dir / "Tool.ini");
  EXPECT_EQ(platform::hostPath(L"C:\\orvan tools\\\u00c9T\u00c9\\CAF\u00c9.INI"),
            dir / "\xC3\xA9t\xC3\xA9" / "Caf\xC3\xA9.ini");
  // A new name keeps its spelling below the folder that does exist.
  EXPECT_EQ(platform::hostPath(L"C:\\ORVAN TOOLS\\NEW\\TOOL.CHM"), dir / "NEW" / "TOOL.CHM");
}

TEST_F(Paths, SplitPathKeepsSeparatorsAndDot) {
  struct Case {
    const wchar_t* path;
    std::wstring drive, dir, name, ext;
  } cases[] = {
      {L"C:\\a\\Tool.exe", L"C:", L"\\a\\", L"Tool", L".exe"},
      {L"C:\\a.b\\Tool", L"C:", L"\\a.b\\", L"Tool", L""},
      {L"x.tar.gz", L"", L"", L"x.tar", L".gz"},
      {L"\\dir/", L"", L"\\dir/", L"", L""},
  };
  for (const auto& c : cases) {
    wchar_t drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    // Every part keeps its separators: dir keeps the slashes at both ends and ext keeps its dot.
    // Only the last dot splits name from ext, so x.tar.gz gives x.tar and .gz, while the dot in
    // a.b stays inside dir.
    _wsplitpath(c.path, drive, dir, name, ext);
    EXPECT_EQ(drive, c.drive);
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(ext, c.ext);
  }
  wchar_t dir[_MAX_DIR];
  // Null outputs are skipped, so only the parts that were asked for are written.
  _wsplitpath(L"C:\\a\\b.c", nullptr, dir, nullptr, nullptr);
  EXPECT_STREQ(dir, L"\\a\\");
}

using Modules = ScopedMachine;

TEST_F(Modules, ProgramPathIsThisExecutable) {
  wchar_t path[1024];
  // A null module handle asks for the program itself; the return is the length written, without
  // the terminator.
  const DWORD length = GetModuleFileNameW(nullptr, path, 1024);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(length, std::wcslen(path));
  EXPECT_EQ(path[1], L':');
  // The Windows name of the program must map back to the executable that the kernel reports
  // through /proc/self/exe.
  EXPECT_EQ(platform::hostPath(path), fs::read_symlink("/proc/self/exe"));

  // A path that does not fit is cut and reported as filling the buffer.
  wchar_t small[6];
  // Trace: with room for 6 wide characters, the first 5 are copied plus a terminator, and the
  // return is 6, the full buffer size, together with ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 6), 6u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::wstring(small), std::wstring(path, 5));
}

TEST_F(Modules, LibraryPathFromItsHandleOrAnAddressInside) {
  wchar_t byAddress[1024];
  // A code address inside a library is accepted as a module handle; the name found is that of the
  // shared object that holds GetTempPathW.
  ASSERT_GT(GetModuleFileNameW(reinterpret_cast<HMODULE>(reinterpret_cast<void*>(&GetTempPathW)), byAddress, 1024), 0u);
  EXPECT_EQ(platform::hostPath(byAddress).filename(), "libplatform.so");
  EXPECT_TRUE(fs::exists(platform::hostPath(byAddress)));

  // moduleContaining gives the handle of the library that holds the address, and asking by that
  // handle must give the same name as asking by the address.
  HMODULE module = platform::moduleContaining(reinterpret_cast<const void*>(&GetTempPathW));
  ASSERT_NE(module, nullptr);
  wchar_t byHandle[1024];
  ASSERT_GT(GetModuleFileNameW(module, byHandle, 1024), 0u);
  EXPECT_STREQ(byHandle, byAddress);

  // A heap address lies in no loaded module, so the lookup returns 0 with ERROR_MOD_NOT_FOUND.
  auto* heap = new int(0);
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(heap), byHandle, 1024), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  delete heap;
}

using Folders = ScopedMachine;

TEST_F(Folders, TempIsPrivateAndEndsInASeparator) {
  wchar_t temp[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  ASSERT_GT(length, 3u);
  EXPECT_EQ(temp[length - 1], L'\\');
  const fs::path host = platform::hostPath(temp);
  // The temporary folder lies inside the machine folder, and lstat, which does not follow links,
  // shows that it is a real folder with mode 0700, open to its owner alone.
  EXPECT_TRUE(host.string().starts_with(machine().string()));
  struct stat st {};
  ASSERT_EQ(::lstat(host.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Too small: the size needed, terminator included, and nothing written.
  wchar_t small[4] = L"abc";
  // Trace: the path is length characters long, so a 4-character buffer is too small; the call
  // returns length + 1, the room needed with the terminator, and leaves abc as it was.
  EXPECT_EQ(GetTempPathW(4, small), length + 1);
  EXPECT_STREQ(small, L"abc");
}

TEST_F(Folders, TempFollowsTheLayerSetting) {
  const fs::path chosen = machine() / "chosen-temp";
  ::setenv("PLATFORM_TEMP_DIR", chosen.c_str(), 1);
  wchar_t temp[MAX_PATH];
  // The variable is unset right after this one call, so it cannot reach later calls or other
  // tests.
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  ::unsetenv("PLATFORM_TEMP_DIR");
  EXPECT_EQ(platform::hostPath(temp), chosen);
  // The chosen folder is created for the caller with owner-only permissions.
  EXPECT_EQ(fs::status(chosen).permissions() & fs::perms::all, fs::perms::owner_all);

  // A link in its place is not taken as the private folder.
  fs::create_directories(machine() / "target");
  fs::create_directory_symlink(machine() / "target", machine() / "link");
  ::setenv("PLATFORM_TEMP_DIR", (machine() / "link").c_str(), 1);
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  ::unsetenv("PLATFORM_TEMP_DIR");
  // A chosen folder that is a link is not used; the test checks only that the result is not the
  // link, not which folder replaces it.
  EXPECT_NE(platform::hostPath(temp), machine() / "link");
}

// The user's local application data folder, as the layer gives it.
fs::path localAppData() {
  wchar_t path[MAX_PATH];
  // EXPECT_TRUE records a failure but does not return, so a path is built even when the call
  // fails.
  EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_LOCAL_APPDATA, FALSE));
  return platform::hostPath(path);
}

std::optional<fs::path> tempPath() {
  wchar_t temp[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  // Gives nothing when the call fails with 0 or when the return is MAX_PATH or more, because then
  // it is the size needed and nothing was written.
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  return platform::hostPath(temp);
}

// A setting whose folder has no Windows name of its own is passed over: its
// name given back would name another folder ("x." names "x") or none.
TEST_F(Folders, TempIsGivenOutOnlyByANameThatNamesIt) {
  // The profile's Temp folder is the result expected whenever the chosen name is passed over.
  const fs::path profileTemp = localAppData() / "Temp";
  fs::create_directories(machine() / "temps" / "x");
  // Trace: under Windows naming, x. and x with a trailing space read back as x, the sibling folder
  // made above, and a:b and a?b hold characters that a Windows name cannot carry; only plain is
  // used as given.
  for (const char* name : {"plain", "x.", "x ", "a:b", "a?b"}) {
    SCOPED_TRACE(name);
    const fs::path chosen = machine() / "temps" / name;
    ::setenv("PLATFORM_TEMP_DIR", chosen.c_str(), 1);
    const auto temp = tempPath();
    ::unsetenv("PLATFORM_TEMP_DIR");
    ASSERT_TRUE(temp);
    EXPECT_EQ(*temp, name == std::string_view("plain") ? chosen : profileTemp);
    // Nothing is created inside x, the folder that the trailing-dot and trailing-space names would
    // point to.
    EXPECT_FALSE(fs::exists(machine() / "temps" / "x" / "x"));
  }
}

// The profile's temporary folder made a link that leaves the drive: the
// Windows folder's is the private folder instead, and with that one a link
// too there is none; nothing is made outside.
TEST_F(Folders, TempIsNeverAFolderBehindALinkLeavingTheDrive) {
  const fs::path outside = machine() / "outside";
  fs::create_directories(outside);
  const fs::perms mode = fs::status(outside).permissions();
  // The profile's Temp is made a link to a folder outside the drives before the layer is asked for
  // anything.
  fs::create_directory_symlink(outside, localAppData() / "Temp");
  const fs::path windowsTemp = platform::driveRoot(L'C').value() / "Windows" / "Temp";
  // With the profile's Temp refused, C:\\Windows\\Temp is given instead, and lstat shows it is a
  // real folder with mode 0700.
  EXPECT_EQ(tempPath(), windowsTemp);
  struct stat st {};
  ASSERT_EQ(::lstat(windowsTemp.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The real Windows Temp folder is replaced by a link, so both candidates are now links.
  fs::remove(windowsTemp);
  fs::create_directory_symlink(outside, windowsTemp);
  wchar_t temp[MAX_PATH] = L"unchanged";
  // With no usable folder left, the call returns 0 with ERROR_ACCESS_DENIED and leaves the buffer
  // untouched, and the outside folder gains no entry and keeps its mode.
  EXPECT_EQ(GetTempPathW(MAX_PATH, temp), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_STREQ(temp, L"unchanged");
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(fs::status(outside).permissions(), mode);
}

TEST_F(Folders, WindowsAndKnownFoldersExistOnDriveC) {
  wchar_t windows[MAX_PATH];
  // The return is the length without the terminator: C:\\Windows is 10 characters.
  ASSERT_EQ(GetWindowsDirectoryW(windows, MAX_PATH), 10u);
  EXPECT_STREQ(windows, L"C:\\Windows");
  EXPECT_TRUE(fs::is_directory(platform::hostPath(windows)));

  std::vector<std::wstring> seen;
  for (int csidl : {CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA, CSIDL_PERSONAL}) {
    wchar_t path[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) << csidl;
    EXPECT_EQ(std::wstring(path).substr(0, 3), L"C:\\");
    EXPECT_TRUE(fs::is_directory(platform::hostPath(path)));
    seen.push_back(path);
  }
  // Index 1 is CSIDL_COMMON_APPDATA by the loop's order; the count then shows the local
  // application data path equals neither of the other two.
  EXPECT_EQ(seen[1], L"C:\\ProgramData");
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [&](const auto& p) { return p == seen[0]; }), 1);
  wchar_t path[MAX_PATH];
  // A CSIDL value the layer does not map is refused with FALSE.
  EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, 0x7F, FALSE));
}

TEST_F(Folders, CreateDirectoryWithParents) {
  // SHCreateDirectoryExW makes every missing parent and returns an error code rather than a BOOL.
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, L"C:\\ProgramData\\Orvan\\Scan", nullptr), int(ERROR_SUCCESS));
  EXPECT_TRUE(fs::is_directory(platform::driveRoot(L'C').value() / "ProgramData" / "Orvan" / "Scan"));
  // Given in another case, the same path finds the folder that exists and reports
  // ERROR_ALREADY_EXISTS.
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, L"C:\\PROGRAMDATA\\orvan\\scan", nullptr), int(ERROR_ALREADY_EXISTS));
  // A relative path is refused with ERROR_BAD_PATHNAME instead of being joined to the current
  // folder.
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, L"Orvan\\Scan", nullptr), int(ERROR_BAD_PATHNAME));
  writeFile(platform::driveRoot(L'C').value() / "file", "x");
  // A file standing at the path gives ERROR_FILE_EXISTS.
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, L"C:\\file", nullptr), int(ERROR_FILE_EXISTS));

  // CreateDirectoryW, unlike SHCreateDirectoryExW, makes one level only, so a missing parent gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_TRUE(CreateDirectoryW(L"C:\\One", nullptr));
  EXPECT_FALSE(CreateDirectoryW(L"C:\\One", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryW(L"C:\\Missing\\Two", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

using FileOps = ScopedMachine;

TEST_F(FileOps, MoveNeverReplacesUnlessAsked) {
  const fs::path c = platform::driveRoot(L'C').value();
  writeFile(c / "a.pdf", "new");
  writeFile(c / "b.pdf", "old");
  // MoveFileW never replaces a target, and both files keep their contents.
  EXPECT_FALSE(MoveFileW(L"C:\\a.pdf", L"C:\\b.pdf"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(readFile(c / "a.pdf"), "new");
  EXPECT_EQ(readFile(c / "b.pdf"), "old");

  EXPECT_TRUE(MoveFileExW(L"C:\\a.pdf", L"C:\\b.pdf", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(readFile(c / "b.pdf"), "new");
  EXPECT_FALSE(fs::exists(c / "a.pdf"));

  // The source is found without regard to case, and the target does not exist yet.
  EXPECT_TRUE(MoveFileW(L"C:\\B.PDF", L"C:\\c.pdf"));
  EXPECT_EQ(readFile(c / "c.pdf"), "new");
  EXPECT_FALSE(MoveFileW(L"C:\\none.pdf", L"C:\\d.pdf"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileOps, MoveAcrossFileSystemsCopiesWithoutReplacing) {
  // fileOnAnotherFileSystem gives an empty path when no second file system is available, and the
  // test is then skipped.
  const fs::path source = fileOnAnotherFileSystem(machine());
  if (source.empty()) GTEST_SKIP() << "no second file system to move across";
  writeFile(source, "page");
  writeFile(platform::driveRoot(L'C').value() / "taken.jpg", "kept");
  const std::wstring from = platform::windowsPath(source);
  // Across file systems the move has to copy, and that copy refuses an existing target too,
  // leaving both files where they were.
  EXPECT_FALSE(MoveFileW(from.c_str(), L"C:\\taken.jpg"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(readFile(platform::driveRoot(L'C').value() / "taken.jpg"), "kept");
  EXPECT_TRUE(fs::exists(source));
  // Without MOVEFILE_COPY_ALLOWED the move may only rename, which cannot cross file systems.
  EXPECT_FALSE(MoveFileExW(from.c_str(), L"C:\\out.jpg", 0));  // no copy allowed

  EXPECT_TRUE(MoveFileW(from.c_str(), L"C:\\out.jpg"));
  EXPECT_EQ(readFile(platform::driveRoot(L'C').value() / "out.jpg"), "page");
  EXPECT_FALSE(fs::exists(source));
  // After a copied move, no .tmp file is left in the drive root.
  for (const auto& entry : fs::directory_iterator(platform::driveRoot(L'C').value()))
    EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
}

TEST_F(FileOps, DeleteAttributesAndFolders) {
  const fs::path c = platform::driveRoot(L'C').value();
  writeFile(c / "Data" / "locked.dat", "x");
  // A plain file reports FILE_ATTRIBUTE_ARCHIVE and a folder FILE_ATTRIBUTE_DIRECTORY; a missing
  // last part gives ERROR_FILE_NOT_FOUND, while a missing folder on the way gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(GetFileAttributesW(L"C:\\Data\\locked.dat"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesW(L"C:\\Data"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(L"C:\\Data\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(L"C:\\None\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  ASSERT_TRUE(SetFileAttributesW(L"C:\\Data\\locked.dat", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(L"C:\\Data\\locked.dat"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  if (::geteuid() != 0) {  // root writes anything; the emulated bit still holds below
    EXPECT_EQ(::open((c / "Data" / "locked.dat").c_str(), O_WRONLY), -1);
  }
  // DeleteFileW keeps to the read-only bit, and RemoveDirectoryW refuses a folder that still holds
  // a file.
  EXPECT_FALSE(DeleteFileW(L"C:\\Data\\locked.dat"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(RemoveDirectoryW(L"C:\\Data"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  ASSERT_TRUE(SetFileAttributesW(L"C:\\Data\\locked.dat", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(L"C:\\DATA\\LOCKED.DAT"));
  EXPECT_FALSE(DeleteFileW(L"C:\\Data\\locked.dat"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // DeleteFileW refuses a folder with ERROR_ACCESS_DENIED; only RemoveDirectoryW removes it.
  EXPECT_FALSE(DeleteFileW(L"C:\\Data"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(RemoveDirectoryW(L"C:\\Data"));
}

TEST_F(FileOps, MovesAtRestartAreRecorded) {
  // Delayed moves are recorded rather than done, so neither path has to exist; a null target
  // records a deletion, stored as an empty string.
  EXPECT_TRUE(MoveFileExW(L"C:\\busy.dat", L"C:\\busy.dat.tmp", MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_TRUE(MoveFileExW(L"C:\\busy.dat.tmp", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  // The moves come back in the order in which they were asked for.
  const auto moves = platform::pendingRebootMoves();
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].from, L"C:\\busy.dat");
  EXPECT_EQ(moves[0].to, L"C:\\busy.dat.tmp");
  EXPECT_EQ(moves[1].from, L"C:\\busy.dat.tmp");
  EXPECT_EQ(moves[1].to, L"");
}

TEST_F(FileOps, TemporaryFilesAreNotOpenedThroughLinks) {
  const fs::path target = machine() / "victim";
  writeFile(target, "keep");
  fs::create_symlink(target, machine() / "TYVBMP.bmp");
  // With the link as its last part, the open fails with ELOOP and the target keeps its text; with
  // O_CREAT and O_EXCL, an existing file gives EEXIST.
  EXPECT_EQ(platform::openNoFollow(machine() / "TYVBMP.bmp", O_WRONLY | O_TRUNC), -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(readFile(target), "keep");
  EXPECT_EQ(platform::openNoFollow(target, O_WRONLY | O_CREAT | O_EXCL), -1);
  EXPECT_EQ(errno, EEXIST);
}

// A file written whole is made, or replaced with its mode kept; a read-only
// file, a folder of its name and a path whose folder is missing keep what they
// were, each with its error, and no temporary stays beside them.
TEST_F(FileOps, FilesAreWrittenWholeOrNotAtAll) {
  const fs::path folder = platform::driveRoot(L'C').value() / "whole";
  fs::create_directory(folder);
  writeFile(folder / "kept.dat", "old");
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(folder / "kept.dat", mode);
  // Replacing a file keeps its mode, here 0640, and a missing file is made.
  ASSERT_TRUE(platform::ext::replaceFileContent(L"C:\\whole\\kept.dat", "new"));
  EXPECT_EQ(readFile(folder / "kept.dat"), "new");
  EXPECT_EQ(fs::status(folder / "kept.dat").permissions(), mode);
  ASSERT_TRUE(platform::ext::replaceFileContent(L"C:\\whole\\made.dat", "made"));
  EXPECT_EQ(readFile(folder / "made.dat"), "made");

  writeFile(folder / "read-only.dat", "old");
  fs::permissions(folder / "read-only.dat", fs::perms::owner_read);
  fs::create_directory(folder / "folder.dat");
  const struct {
    const wchar_t* path;
    DWORD error;
  } refused[] = {
      {L"C:\\whole\\read-only.dat", ERROR_ACCESS_DENIED},
      {L"C:\\whole\\folder.dat", ERROR_ACCESS_DENIED},
      {L"C:\\whole\\missing\\new.dat", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(platform::toUtf8(c.path));
    // LastError is cleared first so that each code checked is known to come from this call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(platform::ext::replaceFileContent(c.path, "new"));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(readFile(folder / "read-only.dat"), "old");
  EXPECT_TRUE(fs::is_empty(folder / "folder.dat"));
  // Exactly four entries remain, so no temporary was left behind by any write or refusal.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 4) << "kept, made, read-only and folder alone";
}

TEST_F(FileOps, FreeSpaceIsRealOrSetPerDrive) {
  ULARGE_INTEGER available{}, total{}, free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\", &available, &total, &free));
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs(platform::driveRoot(L'C').value().c_str(), &vfs), 0);
  // The total comes from statvfs: blocks times fragment size.
  EXPECT_EQ(total.QuadPart, std::uint64_t{vfs.f_blocks} * vfs.f_frsize);
  EXPECT_LE(available.QuadPart, free.QuadPart);

  // 49ull << 20 is 49 × 1048576 = 51,380,224 bytes. The value is set for a drive letter in either
  // case, holds for any path on that drive but not for Z:, and nullopt brings back the real
  // figure.
  platform::setDiskFreeSpace(L'c', 49ull << 20);
  ASSERT_TRUE(SHCreateDirectoryExW(nullptr, L"C:\\Scans", nullptr) == int(ERROR_SUCCESS));
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\Scans", &available, nullptr, nullptr));
  EXPECT_EQ(available.QuadPart, 49ull << 20);
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"Z:\\", &available, nullptr, nullptr));
  EXPECT_NE(available.QuadPart, 49ull << 20);
  platform::setDiskFreeSpace(L'C', std::nullopt);
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\Scans", &available, nullptr, nullptr));
  EXPECT_NE(available.QuadPart, 49ull << 20);

  // A missing path fails with ERROR_PATH_NOT_FOUND rather than reporting the space of its drive.
  EXPECT_FALSE(GetDiskFreeSpaceExW(L"C:\\Missing", &available, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

using Find = ScopedMachine;

// Collects every name a pattern matches in the order the layer gives them, then checks that the
// search ended with ERROR_NO_MORE_FILES, that the handle closes once and that a second close
// fails; an unmatched pattern gives an empty list.
std::vector<std::wstring> findAll(const wchar_t* pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.emplace_back(data.cFileName);
  while (FindNextFileW(find, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(find));
  EXPECT_FALSE(FindClose(find));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  return names;
}

TEST_F(Find, WildcardsMatchWithoutRegardToCase) {
  const fs::path inf = platform::driveRoot(L'C').value() / "Windows" / "inf";
  for (const char* name : {"OEM12.INF", "oem3.inf", "other.inf", "oem4.txt"}) writeFile(inf / name, "x");
  fs::create_directories(inf / "oemdir.inf");

  struct Case {
    const wchar_t* pattern;
    std::vector<std::wstring> names;
  } cases[] = {
      {L"C:\\Windows\\inf\\oem*.inf", {L"OEM12.INF", L"oem3.inf", L"oemdir.inf"}},
      {L"C:\\WINDOWS\\INF\\OEM?.INF", {L"oem3.inf"}},
      {L"C:\\Windows\\inf\\*.*", {L".", L"..", L"OEM12.INF", L"oem3.inf", L"oem4.txt", L"oemdir.inf", L"other.inf"}},
      {L"C:\\Windows\\inf\\oem4*.*", {L"oem4.txt"}},
      {L"C:\\Windows\\inf\\nothing*", {}},
  };
  // The lists compare in order, so the listing order is checked too; oem*.inf also matches the
  // folder oemdir.inf, and OEM?.INF takes exactly one character, which rules out OEM12.INF.
  for (const auto& c : cases) EXPECT_EQ(findAll(c.pattern), c.names) << platform::toUtf8(c.pattern);

  WIN32_FIND_DATAW data;
  // No match in a folder that exists gives ERROR_FILE_NOT_FOUND, while a missing folder gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(FindFirstFileW(L"C:\\Windows\\inf\\nothing*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileW(L"C:\\Missing\\*.*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Find, EntriesCarryKindSizeAndNoLinkedFolders) {
  const fs::path twain = platform::driveRoot(L'C').value() / "twain_32";
  writeFile(twain / "HZMTNU1", "12345");
  fs::create_directories(twain / "hzmtnu.dir");
  fs::create_directories(machine() / "outside");
  fs::create_directory_symlink(machine() / "outside", twain / "HZMTNU-link");

  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(L"C:\\twain_32\\HZMTNU*.*", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::map<std::wstring, WIN32_FIND_DATAW> entries;
  // Entries are keyed by name so that each one can be checked without depending on the listing
  // order.
  do entries[data.cFileName] = data;
  while (FindNextFileW(find, &data));
  FindClose(find);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[L"HZMTNU1"].dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(entries[L"HZMTNU1"].nFileSizeLow, 5u);
  EXPECT_EQ(entries[L"hzmtnu.dir"].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  // In a listing, a link to a folder is marked as a reparse point but not as a folder, so code
  // that walks the listing does not descend into it.
  EXPECT_FALSE(entries[L"HZMTNU-link"].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(entries[L"HZMTNU-link"].dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  // Asked by name, a link tells its target's kind and that it is a link.
  EXPECT_EQ(GetFileAttributesW(L"C:\\twain_32\\HZMTNU-link"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesW(L"C:\\twain_32\\hzmtnu.dir"), FILE_ATTRIBUTE_DIRECTORY);
  // The link itself goes, not what it points to.
  EXPECT_TRUE(DeleteFileW(L"C:\\twain_32\\HZMTNU-link"));
  EXPECT_TRUE(fs::exists(machine() / "outside"));
}

}  // namespace
