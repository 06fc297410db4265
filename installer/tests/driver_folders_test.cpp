// The scanner removal's folder policy and its deletion, in the test's own
// process on a private machine.
#include "halvard_fixture.h"

#include <DriverFolders.h>

#include <win/files.h>

namespace {

namespace fs = std::filesystem;
using halvardtest::Halvard;

// symlink_status does not follow links, so a link, even a dangling one, counts as present.
bool exists(const std::wstring& windowsPath) {
  std::error_code ec;
  return fs::symlink_status(platform::hostPath(windowsPath), ec).type() != fs::file_type::not_found;
}

using DriverFolders = Halvard;

TEST_F(DriverFolders, OnlyFoldersStrictlyBelowTheMakersRootsAreTheDrivers) {
  // Without an INF, the roots are only the fixed maker folders.
  const auto roots = DriverOwnedRoots(nullptr);
  const struct {
    const wchar_t* folder;
    bool deletable;
  } cases[] = {
      {L"C:\\Program Files\\Orvan\\Scanner", true},
      {L"c:/program files/ORVAN/Scanner/", true},
      {L"C:\\Program Files (x86)\\Orvan\\Scanner\\Data", true},
      {L"C:\\ProgramData\\Orvan\\Scan Data", true},
      {L"C:\\Windows\\twain_32\\Orvan\\VX520SF", true},
      {L"C:\\Program Files\\Orvan", false},  // a root itself
      {L"C:\\Windows\\twain_32\\Orvan", false},
      {L"C:\\Windows\\twain_32\\Other", false},
      {L"C:\\Program Files\\Orvanx\\Scanner", false},
      {L"C:\\Program Files\\Common Files", false},
      {L"C:\\Program Files\\Orvan\\..\\Other", false},
      {L"C:\\Program Files\\Orvan\\.\\Scanner", false},
      {L"C:\\Program Files\\Orvan\\\\Scanner", false},
      {L"C:\\Program Files\\Orvan\\Scanner:stream", false},
      {L"Z:\\Program Files\\Orvan\\Scanner", false},  // the real machine
      {L"D:\\Program Files\\Orvan\\Scanner", false},
      {L"\\Program Files\\Orvan\\Scanner", false},
      {L"Program Files\\Orvan\\Scanner", false},
      {L"C:\\Windows\\Fonts\\Sub", false},
      {L"C:\\Users\\other", false},
      {L"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsDeletableDriverFolder(c.folder, roots), c.deletable) << platform::toUtf8(c.folder);
}

TEST_F(DriverFolders, TheInfsOwnDestinationsCountOnlyWhenTheyNameTheMaker) {
  // The expectations show dirid 11 as C:\Windows\System32. Own names the maker and becomes a root,
  // Fonts names no maker, Climb climbs out through "..", and Apps names another maker, so only
  // Own's folder counts.
  writeFile(L"C:\\Drivers\\scan.inf",
            L"[Version]\r\nSignature=\"$Windows NT$\"\r\n"
            L"[DestinationDirs]\r\nDefaultDestDir=11\r\nFonts=10,Fonts\r\nOwn=11,Orvan\\Scan\r\n"
            L"Climb=11,Orvan\\..\\..\r\nApps=16422,Acme\r\n");
  HINF inf = SetupOpenInfFileW(L"C:\\Drivers\\scan.inf", nullptr, INF_STYLE_WIN4, nullptr);
  ASSERT_NE(inf, INVALID_HANDLE_VALUE);
  const auto roots = DriverOwnedRoots(inf);
  SetupCloseInfFile(inf);
  EXPECT_TRUE(IsDeletableDriverFolder(L"C:\\Windows\\System32\\Orvan\\Scan\\Data", roots));
  // Own's destination is a root, so only folders below it are deletable.
  EXPECT_FALSE(IsDeletableDriverFolder(L"C:\\Windows\\System32\\Orvan\\Scan", roots));
  EXPECT_FALSE(IsDeletableDriverFolder(L"C:\\Windows\\System32\\drivers", roots));
  EXPECT_FALSE(IsDeletableDriverFolder(L"C:\\Windows\\Fonts\\Sub", roots));
  EXPECT_FALSE(IsDeletableDriverFolder(L"C:\\Windows\\Fonts", roots));
  EXPECT_FALSE(IsDeletableDriverFolder(L"C:\\Program Files\\Acme\\Sub", roots));
}

// A folder that passed the check is swapped for a link, or a folder on the
// way to it is, before the deletion runs: nothing the link reaches goes.
TEST_F(DriverFolders, ALinkSwappedInAfterTheCheckIsNotFollowed) {
  // Lies outside the machine's drive, so deleting anything in it would show a link was followed.
  const fs::path elsewhere = platform::machineDir().value() / "elsewhere";
  fs::create_directories(elsewhere / "Scanner");
  std::ofstream(elsewhere / "Scanner" / "keep.txt") << "x";
  // In one round the checked folder itself is swapped, and in the other the folder on the way to
  // it.
  for (const wchar_t* swapped : {L"C:\\Program Files\\Orvan\\Scanner", L"C:\\Program Files\\Orvan"}) {
    SCOPED_TRACE(platform::toUtf8(swapped));
    writeFile(L"C:\\Program Files\\Orvan\\Scanner\\scan.exe", L"x");
    ASSERT_TRUE(IsDeletableDriverFolder(L"C:\\Program Files\\Orvan\\Scanner", DriverOwnedRoots(nullptr)));
    const fs::path link = platform::hostPath(swapped);
    fs::remove_all(link);
    // Either link makes the checked path reach elsewhere\Scanner.
    fs::create_directory_symlink(link.filename() == "Scanner" ? elsewhere / "Scanner" : elsewhere, link);
    // The deletion refuses the link on its way: the result is false and keep.txt stays.
    EXPECT_FALSE(DeleteDirectoryTree(L"C:\\Program Files\\Orvan\\Scanner"));
    EXPECT_TRUE(fs::exists(elsewhere / "Scanner" / "keep.txt"));
    // Removes only the link, so the next round starts from a real folder.
    fs::remove(link);
  }
}

TEST_F(DriverFolders, LinksInsideTheFolderGoAsLinks) {
  const fs::path outside = platform::machineDir().value() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "x";
  writeFile(L"C:\\Program Files\\Orvan\\Scanner\\Data\\scan.ini", L"x");
  const fs::path scanner = platform::hostPath(L"C:\\Program Files\\Orvan\\Scanner");
  // Links at two depths, one to a folder and one to a file, both pointing outside.
  fs::create_directory_symlink(outside, scanner / "Data" / "folder-link");
  fs::create_symlink(outside / "keep.txt", scanner / "file-link");
  // Read-only, the file must still be deleted.
  fs::permissions(scanner / "Data" / "scan.ini", fs::perms::owner_read);  // read-only goes too
  // The path is given in other case than it was created, and the folder still goes.
  EXPECT_TRUE(DeleteDirectoryTree(L"C:\\Program Files\\ORVAN\\scanner"));
  EXPECT_FALSE(exists(L"C:\\Program Files\\Orvan\\Scanner"));
  // The links went as links, and what they reached was kept.
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

}  // namespace
