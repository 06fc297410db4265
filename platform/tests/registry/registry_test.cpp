/*
 * Exercises the Windows-style registry calls against the store under the fixture's machine()
 * folder, one file per root plus a lock file, as the file-listing test shows. The tests cover
 * creating and finding keys regardless of case, typed values and the buffer-size answers, error
 * codes, enumeration order, deletion, names the store must keep literally, damaged records, and
 * changes seen across processes. The create helper opens keys with full access and leaves closing
 * them to the caller. Child processes come from inChild and inTwoProcesses, so each cross-process
 * check reads the store from the file rather than from this process's memory.
 */
#include "../files/scoped_machine.h"

#include <platform/registry.h>
#include <platform/utf8.h>
#include <win/registry.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

using platform::registry::getDword;
using platform::registry::getString;
using platform::registry::setDword;
using platform::registry::setString;

using Registry = ScopedMachine;

// The trailing separator is accepted: the first test opens the same key through a differently
// cased path without it.
constexpr const wchar_t* kChoice = L"Software\\ORVAN\\MIRDTYVInformation\\";

// A failed creation is reported with a non-fatal EXPECT, so the test goes on and gets nullptr
// back. The caller owns the handle and must close it.
HKEY create(HKEY root, const wchar_t* path, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  EXPECT_EQ(
      RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, disposition),
      LSTATUS(ERROR_SUCCESS));
  return key;
}

// The second creation differs in case and drops the trailing backslash, yet reports
// REG_OPENED_EXISTING_KEY. So keys are matched without regard to case, while the stored name keeps
// its first spelling.
TEST_F(Registry, KeysAreCreatedOnceAndFoundWithoutRegardToCase) {
  DWORD disposition = 0;
  HKEY key = create(HKEY_CURRENT_USER, kChoice, &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  key = create(HKEY_CURRENT_USER, L"SOFTWARE\\orvan\\mirdtyvinformation", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);

  HKEY software = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"software", 0, KEY_READ, &software), LSTATUS(ERROR_SUCCESS));
  wchar_t name[256];
  DWORD length = 256;
  ASSERT_EQ(RegEnumKeyExW(software, 0, name, &length, nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_SUCCESS));
  EXPECT_STREQ(name, L"ORVAN");  // the case it was created with
  // The returned length counts characters without the terminator: 5 for "ORVAN".
  EXPECT_EQ(length, 5u);
  RegCloseKey(software);

  // The two roots are separate.
  HKEY other = nullptr;
  // The key exists only under HKEY_CURRENT_USER, so the lookup under HKEY_LOCAL_MACHINE fails and
  // leaves the handle null.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kChoice, 0, KEY_READ, &other), LSTATUS(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(other, nullptr);
}

// Each value is checked three ways: a size-only query, a buffer one byte short, and a buffer with
// 8 spare bytes. Only the last may return data, and all three report the stored size.
TEST_F(Registry, ValuesOfEveryTypeWithWindowsBufferRules) {
  HKEY key = create(HKEY_LOCAL_MACHINE, L"SYSTEM\\Test");
  const std::wstring text = L"USB001 \u00e9";
  // Six characters: "a", "bc", and the two terminators that end the list, all of which count in
  // the stored size.
  const std::wstring multi(L"a\0bc\0\0", 6);
  const DWORD number = 0x12345678;
  const ULONGLONG wide = 0x1122334455667788ULL;
  const BYTE binary[] = {0, 1, 2, 0xFF};
  // String sizes include the terminator, so the 8-character text is stored as (8 + 1) *
  // sizeof(WCHAR) bytes. The empty name sets the default value.
  struct Case {
    const wchar_t* name;
    DWORD type;
    const void* data;
    DWORD size;
  } cases[] = {
      {L"Port Description", REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(WCHAR))},
      {L"Path", REG_EXPAND_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(WCHAR))},
      {L"List", REG_MULTI_SZ, multi.data(), DWORD(multi.size() * sizeof(WCHAR))},
      {L"Port Number", REG_DWORD, &number, sizeof number},
      {L"Wide", REG_QWORD, &wide, sizeof wide},
      {L"Blob", REG_BINARY, binary, sizeof binary},
      {L"", REG_SZ, L"default", 8 * sizeof(WCHAR)},
  };
  for (const auto& c : cases)
    ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, static_cast<const BYTE*>(c.data), c.size), LSTATUS(ERROR_SUCCESS));

  for (const auto& c : cases) {
    SCOPED_TRACE(platform::toUtf8(c.name));
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &size), LSTATUS(ERROR_SUCCESS));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.size);

    // For the 4-byte Blob this buffer holds 3 bytes. ERROR_MORE_DATA must still write the needed 4
    // back into size.
    std::vector<BYTE> small(c.size - 1, 0xEE);
    size = static_cast<DWORD>(small.size());
    EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, nullptr, small.data(), &size), LSTATUS(ERROR_MORE_DATA));
    EXPECT_EQ(size, c.size);

    std::vector<BYTE> room(c.size + 8);
    size = static_cast<DWORD>(room.size());
    EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, room.data(), &size), LSTATUS(ERROR_SUCCESS));
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(std::memcmp(room.data(), c.data, c.size), 0);
  }
  DWORD size = 4;
  BYTE buffer[4];
  // The size of 4 passed in is ignored when no data buffer is given; the default value's full size
  // comes back.
  EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &size), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(size, 8 * sizeof(WCHAR));  // NULL names the default value
  EXPECT_EQ(RegQueryValueExW(key, L"missing", nullptr, nullptr, buffer, &size), LSTATUS(ERROR_FILE_NOT_FOUND));
  // A data buffer without a size pointer is refused, even though the value exists.
  EXPECT_EQ(RegQueryValueExW(key, L"Blob", nullptr, nullptr, buffer, nullptr), LSTATUS(ERROR_INVALID_PARAMETER));
  RegCloseKey(key);
}

TEST_F(Registry, ErrorsAreReturnedAsWindowsReturnsThem) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kChoice, 0, KEY_READ, &key), LSTATUS(ERROR_FILE_NOT_FOUND));
  // A handle value that was never handed out is answered with ERROR_INVALID_HANDLE rather than a
  // crash.
  EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(0x4242), L"x", nullptr, nullptr, nullptr, nullptr),
            LSTATUS(ERROR_INVALID_HANDLE));

  RegCloseKey(create(HKEY_CURRENT_USER, kChoice));
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kChoice, 0, KEY_READ, &key), LSTATUS(ERROR_SUCCESS));
  const DWORD one = 1;
  // The handle was opened with KEY_READ only, so a write through it is denied even though the key
  // exists.
  EXPECT_EQ(RegSetValueExW(key, L"PortName", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            LSTATUS(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegCloseKey(key), LSTATUS(ERROR_SUCCESS));
  // A second close of the same handle fails, while closing a predefined root always succeeds.
  EXPECT_EQ(RegCloseKey(key), LSTATUS(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), LSTATUS(ERROR_SUCCESS));
}

TEST_F(Registry, EnumerationOrderAndShortBuffers) {
  HKEY ports =
      create(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports");
  for (const wchar_t* name : {L"IP_192.0.2.9", L"b", L"IP_192.0.2.10", L"A"}) RegCloseKey(create(ports, name));
  std::vector<std::wstring> keys;
  wchar_t name[256];
  DWORD length = 256;
  for (DWORD i = 0; RegEnumKeyExW(ports, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++i, length = 256)
    keys.emplace_back(name);
  // Order is by name without regard to case, not by creation. Character by character, "1" sorts
  // before "9", so .10 precedes .9.
  EXPECT_EQ(keys, (std::vector<std::wstring>{L"A", L"b", L"IP_192.0.2.10", L"IP_192.0.2.9"}));
  length = 5;
  EXPECT_EQ(RegEnumKeyExW(ports, 2, name, &length, nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_MORE_DATA));
  length = 256;
  // Index 4 equals the number of subkeys, which ends the enumeration.
  EXPECT_EQ(RegEnumKeyExW(ports, 4, name, &length, nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_NO_MORE_ITEMS));

  // Creating an existing key reopens it. Each value is an empty string of one terminator.
  HKEY port = create(ports, L"IP_192.0.2.9");
  for (const wchar_t* value : {L"IPAddress", L"HostName", L"Server Name"})
    ASSERT_EQ(RegSetValueExW(port, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(WCHAR)),
              LSTATUS(ERROR_SUCCESS));
  RegCloseKey(port);
  RegCloseKey(ports);
}

TEST_F(Registry, DeletingValuesAndKeys) {
  HKEY parent = create(HKEY_CURRENT_USER, L"Software\\ORVAN");
  HKEY child = create(parent, L"MIRDTYVInformation");
  ASSERT_TRUE(setString(HKEY_CURRENT_USER, kChoice, L"PortName", L"USB001"));
  // Value deletion matches names without regard to case. A second delete finds nothing to remove.
  EXPECT_EQ(RegDeleteValueW(child, L"portname"), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(RegDeleteValueW(child, L"PortName"), LSTATUS(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(getString(HKEY_CURRENT_USER, kChoice, L"PortName"));

  EXPECT_TRUE(platform::registry::deleteTree(HKEY_CURRENT_USER, L"Software\\ORVAN\\mirdtyvinformation"));
  // A handle whose key is gone says so.
  const DWORD one = 1;
  // The child handle stays open across deleteTree and from then on answers ERROR_KEY_DELETED.
  EXPECT_EQ(RegSetValueExW(child, L"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            LSTATUS(ERROR_KEY_DELETED));
  RegCloseKey(child);

  RegCloseKey(create(parent, L"a\\b\\c"));
  // Deleting "a" removes its whole chain of subkeys, b and c included.
  EXPECT_TRUE(platform::registry::deleteTree(HKEY_CURRENT_USER, L"Software\\ORVAN\\a"));
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExW(parent, L"a", 0, KEY_READ, &gone), LSTATUS(ERROR_FILE_NOT_FOUND));
  RegCloseKey(parent);
}

TEST_F(Registry, OddNamesStayNamesInTheStore) {
  const wchar_t* path = L"..\\..\\..\\etc/passwd\\%2e 100% \u00e9";
  // The value name holds "=" and a newline, the store's own separators. It still reads back,
  // looked up in upper case.
  ASSERT_TRUE(setString(HKEY_LOCAL_MACHINE, path, L"name with = and\nline", L"v"));
  ASSERT_TRUE(setDword(HKEY_LOCAL_MACHINE, path, L"%", 7));
  EXPECT_EQ(getString(HKEY_LOCAL_MACHINE, path, L"NAME WITH = AND\nLINE"), L"v");
  EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, path, L"%"), 7u);
  HKEY dots = nullptr;
  // ".." is an ordinary key name here, created as the path's first component, not a step to a
  // parent.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"..", 0, KEY_READ, &dots), LSTATUS(ERROR_SUCCESS));
  RegCloseKey(dots);
  // Nothing outside the store's own files was written.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(machine()))
    files.push_back(std::filesystem::relative(entry.path(), machine()).string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files,
            (std::vector<std::string>{"registry", "registry/HKEY_LOCAL_MACHINE", "registry/HKEY_LOCAL_MACHINE.lock"}));
  // A key name longer than Windows allows is refused.
  EXPECT_FALSE(setDword(HKEY_LOCAL_MACHINE, std::wstring(256, L'k'), L"x", 1));
}

// The hive holds names as UTF-8 text: a name with half of a surrogate pair,
// or a code point past Unicode, would be written as U+FFFD, so that two such
// names of a key became one and the hive could never be written again. Such
// a name is refused; the hive, read afresh, still takes writes.
TEST_F(Registry, ANameTheHiveCannotHoldIsRefused) {
  HKEY key = create(HKEY_CURRENT_USER, L"Software\\App");
  const DWORD one = 1;
  // A lone high surrogate, a lone low surrogate, and a code point past U+10FFFF. Each is refused
  // both as a value name and inside a key path.
  for (const std::wstring& name : {std::wstring(L"name\xD800"), std::wstring(L"name\xDC00"),
                                   std::wstring(L"name") + static_cast<wchar_t>(0x110000)}) {
    EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one),
              LSTATUS(ERROR_INVALID_PARAMETER));
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExW(key, (L"Sub\\" + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              LSTATUS(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(sub, nullptr);
    if (sub) RegCloseKey(sub);
  }
  RegCloseKey(key);
  HKEY sub = nullptr;
  // The refused paths left no partial "Sub" key behind.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\App\\Sub", 0, KEY_READ, &sub), LSTATUS(ERROR_FILE_NOT_FOUND));
  // A blank line changes the file's bytes: it is read again, as another
  // process would read it.
  std::ofstream(machine() / "registry" / "HKEY_CURRENT_USER", std::ios::app) << "\n";
  EXPECT_TRUE(setDword(HKEY_CURRENT_USER, L"Software\\Else", L"Other", 3));
  EXPECT_EQ(getDword(HKEY_CURRENT_USER, L"Software\\Else", L"Other"), 3u);
}

TEST_F(Registry, DamagedStoreLosesOnlyTheDamagedRecords) {
  ASSERT_TRUE(setDword(HKEY_LOCAL_MACHINE, L"SYSTEM\\Kept", L"Port Number", 1));
  const auto file = machine() / "registry" / "HKEY_LOCAL_MACHINE";
  std::ofstream(file, std::ios::app) << "V =bad 99999999999999999999 00\n"
                                        "V =odd 4 0\n"
                                        "V =%zz 4 01000000\n"
                                        "garbage\n"
                                        "K =SYSTEM\\Kept\n"
                                        "V =Port%20Number 4 02000000\n"
                                        "V =Extra 1 \n";
  // The malformed records are skipped. The later "K =" line re-enters SYSTEM\Kept, and its
  // percent-escaped name sets Port Number to 2, since the hex is little-endian.
  EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"SYSTEM\\Kept", L"Port Number"), 2u);
  // A type 1 (REG_SZ) record with no data reads as an empty string.
  EXPECT_EQ(getString(HKEY_LOCAL_MACHINE, L"SYSTEM\\Kept", L"Extra"), L"");
  for (const wchar_t* name : {L"bad", L"odd"}) EXPECT_FALSE(getDword(HKEY_LOCAL_MACHINE, L"SYSTEM\\Kept", name));

  // With no valid header on the first line, the whole file is refused as ERROR_BADDB, however good
  // the lines after it are.
  std::ofstream(file, std::ios::trunc) << "not a registry\nK =SYSTEM\n";
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM", 0, KEY_READ, &key), LSTATUS(ERROR_BADDB));
}

TEST_F(Registry, AnotherProcessSeesEveryChange) {
  // The handle was opened before the child wrote, yet queries through it see the child's values.
  HKEY key = create(HKEY_CURRENT_USER, kChoice);  // opened before the other process writes
  ASSERT_TRUE(inChild([] {
    return setString(HKEY_CURRENT_USER, kChoice, L"PortName", L"192.0.2.7") &&
           setString(HKEY_CURRENT_USER, kChoice, L"PrinterName", std::wstring(L"\u0001\u0002"));
  }));
  wchar_t port[20];
  DWORD size = sizeof port;
  ASSERT_EQ(RegQueryValueExW(key, L"PortName", nullptr, nullptr, reinterpret_cast<LPBYTE>(port), &size),
            LSTATUS(ERROR_SUCCESS));
  EXPECT_STREQ(port, L"192.0.2.7");
  EXPECT_EQ(getString(HKEY_CURRENT_USER, kChoice, L"PrinterName"), L"\u0001\u0002");

  // And this process's change reaches the other one.
  ASSERT_TRUE(setDword(HKEY_CURRENT_USER, kChoice, L"Port Number", 3));
  EXPECT_TRUE(inChild([] { return getDword(HKEY_CURRENT_USER, kChoice, L"Port Number") == 3u; }));
  RegCloseKey(key);
}

TEST_F(Registry, WritersInTwoProcessesLoseNoUpdate) {
  constexpr DWORD kWrites = 40;
  // Both processes write 40 distinct values each to the same key at once. All 80 must survive, so
  // no writer may overwrite the other's read-modify-write.
  ASSERT_TRUE(inTwoProcesses([](bool inChild) {
    bool ok = true;
    for (DWORD i = 0; i < kWrites; ++i)
      ok &= setDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Load", (inChild ? L"child" : L"parent") + std::to_wstring(i), i);
    return ok;
  }));
  for (const wchar_t* prefix : {L"child", L"parent"})
    for (DWORD i = 0; i < kWrites; ++i)
      EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Load", prefix + std::to_wstring(i)), i);
}

}  // namespace
