// Hives the registry did not write as they stand: damaged lines, a newer
// version's, files that are no hive at all. No value is ever filed under
// another key or lost by a rewrite; a hive the registry cannot rewrite whole
// is never written over; one that reads as nothing fails every call, so that
// no program takes it for a first run. Each is named once in the trace.
#include "../files/scoped_machine.h"

#include <platform/registry.h>
#include <platform/utf8.h>
#include <platform/window_manager.h>
#include <win/registry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::registry::getDword;
using platform::registry::setDword;

using DamagedHive = ScopedMachine;

// A machine-state folder of its own for one case of a table, its hive of
// HKEY_LOCAL_MACHINE holding `text`: no case meets another's cache or trace.
class CaseMachine {
 public:
  CaseMachine(const fs::path& folder, const std::string& text)
      : environment_((fs::create_directories(folder), folder)), hive_(folder / "registry" / "HKEY_LOCAL_MACHINE") {
    writeFile(hive_, text);
  }
  const fs::path& hive() const { return hive_; }

 private:
  platform::testing::MachineEnvironment environment_;
  fs::path hive_;
};

// The lines traced that name `file`.
std::vector<std::wstring> naming(const platform::trace::Capture& trace, const fs::path& file) {
  std::vector<std::wstring> lines = trace.lines();
  const std::wstring name = platform::fromUtf8(file.string()) + L" ";
  std::erase_if(lines, [&](const std::wstring& line) { return line.find(name) == std::wstring::npos; });
  return lines;
}

// A value's bytes as stored, or nothing when it cannot be read.
std::optional<std::string> bytesOf(const wchar_t* path, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  std::string data(64, '\0');
  auto size = static_cast<DWORD>(data.size());
  const LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(data.data()), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  data.resize(size);
  return data;
}

// Text as UTF-16LE with its terminator, as the report's hive holds it.
std::string utf16(std::string_view text) {
  std::string bytes;
  for (const char c : text) bytes += {c, '\0'};
  return bytes + std::string(2, '\0');
}

LSTATUS setValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value) {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, &key);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return status;
}

// The hive of the report: the values under a key line whose name does not
// decode went to the key above, replaced its value of the same name, and the
// next write on an unrelated key made that permanent.
TEST_F(DamagedHive, AKeyLineThatDoesNotDecodeFilesNoValueUnderTheKeyAbove) {
  const CaseMachine seeded(machine() / "report",
                           "ORVAN-REGISTRY 1\n"
                           "K =\n"
                           "K =Software\\A\n"
                           "V =v 1 4100760061006c00750065000000\n"
                           "K =Software\\B%zz\n"
                           "V =v 1 4200760061006c00750065000000\n"
                           "V =only 1 42006f006e006c0079000000\n"
                           "K =Software\\C\n"
                           "V =w 1 4300760061006c00750065000000\n");
  const std::string bytes = readFile(seeded.hive());
  platform::trace::Capture trace;

  EXPECT_EQ(bytesOf(L"Software\\A", L"v"), utf16("Avalue"));
  EXPECT_FALSE(bytesOf(L"Software\\A", L"only"));
  EXPECT_EQ(bytesOf(L"Software\\C", L"w"), utf16("Cvalue"));
  EXPECT_EQ(setValue(HKEY_LOCAL_MACHINE, L"Software\\C", L"x", 1), LSTATUS(ERROR_BADDB));
  EXPECT_EQ(readFile(seeded.hive()), bytes);
  EXPECT_EQ(bytesOf(L"Software\\A", L"v"), utf16("Avalue"));
  const auto lines = naming(trace, seeded.hive());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(L"has a damaged key line"), std::wstring::npos) << platform::toUtf8(lines[0]);
}

// Every kind of damaged key line ends the key above it: the values under it
// read under no key, and the hive is kept as it is. In a hive of a version
// this one knows, a line of no kind it writes may be a key line damaged.
TEST_F(DamagedHive, EveryDamagedKeyLineEndsTheKeyAboveAndKeepsTheHive) {
  using namespace std::string_view_literals;
  const std::string_view lines[] = {
      "K =Below%zz",
      "K =Below%4",
      "K =Below%",
      "K =Below%G0",
      "K",
      "K ",
      "K Below",
      "K =Below extra",
      "K =Below 4 02000000",  // a value's fields on a key line
      "K =Below%FF",          // a name that is no UTF-8, which would read as another name
      "K =Below%C3%28",
      "K=Below",  // a line of no kind this version writes
      "k =Below",
      "\0\0\0\0\0\0\0\0"sv,  // zeroed, as a power loss can leave a block
  };
  int round = 0;
  for (const std::string_view line : lines) {
    SCOPED_TRACE(line);
    const CaseMachine seeded(machine() / std::to_string(round++), std::string("ORVAN-REGISTRY 1\n"
                                                                              "K =Above\n"
                                                                              "V =v 4 01000000\n") +
                                                                      std::string(line) +
                                                                      "\n"
                                                                      "V =v 4 02000000\n"
                                                                      "V =under 4 03000000\n"
                                                                      "K =Next\n"
                                                                      "V =w 4 04000000\n");
    const std::string bytes = readFile(seeded.hive());
    platform::trace::Capture trace;

    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"Above", L"v"), 1u);
    EXPECT_FALSE(getDword(HKEY_LOCAL_MACHINE, L"Above", L"under"));
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"Next", L"w"), 4u);
    EXPECT_EQ(setValue(HKEY_LOCAL_MACHINE, L"Next", L"x", 5), LSTATUS(ERROR_BADDB));
    EXPECT_FALSE(setDword(HKEY_LOCAL_MACHINE, L"New", L"x", 5));
    EXPECT_FALSE(platform::registry::deleteTree(HKEY_LOCAL_MACHINE, L"Above"));
    EXPECT_EQ(readFile(seeded.hive()), bytes);
    EXPECT_EQ(naming(trace, seeded.hive()).size(), 1u);
  }
}

// A damaged value line (its name, type or data unreadable, or a field past
// its data) is kept with its key as it stands: the key's other values read,
// a write goes through, and the line is written back under its key.
TEST_F(DamagedHive, EveryDamagedValueLineIsKeptWithItsKeyThroughAWrite) {
  const char* const lines[] = {
      "V =%zz 4 02000000",
      "V",
      "V =d",
      "V d 4 02000000",
      "V =d x 02000000",
      "V =d 99999999999 02000000",
      "V =d -1 02000000",
      "V =d 4 0",
      "V =d 4 0200000g",
      "V =d 4 02000000 extra",
  };
  int round = 0;
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const CaseMachine seeded(machine() / std::to_string(round++), std::string("ORVAN-REGISTRY 1\n"
                                                                              "K =\n"
                                                                              "K =Key\n"
                                                                              "V =first 4 01000000\n") +
                                                                      line +
                                                                      "\n"
                                                                      "V =last 4 03000000\n"
                                                                      "K =Next\n"
                                                                      "V =w 4 04000000\n");
    platform::trace::Capture trace;

    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"Key", L"first"), 1u);
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"Key", L"last"), 3u);
    EXPECT_FALSE(getDword(HKEY_LOCAL_MACHINE, L"Key", L"d"));
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"Next", L"w"), 4u);
    ASSERT_TRUE(setDword(HKEY_LOCAL_MACHINE, L"Key", L"added", 5));

    const std::string after = readFile(seeded.hive());
    const auto key = after.find("\nK =Key\n"), next = after.find("\nK =Next\n");
    const auto kept = after.find("\n" + std::string(line) + "\n");
    EXPECT_TRUE(key < kept && kept < next) << after;
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"Key", L"first"), 1u);
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"Key", L"added"), 5u);
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"Key", L"last"), 3u);
    EXPECT_TRUE(naming(trace, seeded.hive()).empty()) << "nothing refused";
    // Kept once more through a second write, and not twice.
    ASSERT_TRUE(setDword(HKEY_LOCAL_MACHINE, L"Key", L"first", 6));
    const std::string again = readFile(seeded.hive());
    EXPECT_NE(again.find("\n" + std::string(line) + "\n"), std::string::npos);
    EXPECT_EQ(again.find("\n" + std::string(line) + "\n"), again.rfind("\n" + std::string(line) + "\n"));
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"Key", L"first"), 6u);
  }
}

// A value of a type Windows does not define is a value all the same: it
// reads with its type and data, and a write elsewhere keeps it as it is.
TEST_F(DamagedHive, AValueOfATypeNoOneDefinedReadsAndIsWrittenBack) {
  const CaseMachine seeded(machine() / "type", "ORVAN-REGISTRY 1\nK =\nK =Key\nV =odd 4000000000 0102\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Key", 0, KEY_ALL_ACCESS, &key), LSTATUS(ERROR_SUCCESS));
  DWORD type = 0, size = 2;
  BYTE data[2] = {};
  EXPECT_EQ(RegQueryValueExW(key, L"odd", nullptr, &type, data, &size), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(type, 4000000000u);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[1], 2);
  const DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(key, L"added", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            LSTATUS(ERROR_SUCCESS));
  RegCloseKey(key);
  EXPECT_NE(readFile(seeded.hive()).find("\nV =odd 4000000000 0102\n"), std::string::npos) << readFile(seeded.hive());
}

// Two values of one name in a key, in one run of lines or under two lines of
// the key: a rewrite would keep one, so the hive is kept as it is.
TEST_F(DamagedHive, TwoValuesOfOneNameInAKeyKeepTheHive) {
  const char* const hives[] = {
      "ORVAN-REGISTRY 1\nK =A\nV =v 4 01000000\nV =V 4 03000000\nK =B\nV =w 4 02000000\n",
      "ORVAN-REGISTRY 1\nK =A\nV =v 4 01000000\nK =B\nV =w 4 02000000\nK =a\nV =v 4 03000000\n",
  };
  int round = 0;
  for (const char* text : hives) {
    SCOPED_TRACE(text);
    const CaseMachine seeded(machine() / std::to_string(round++), text);
    platform::trace::Capture trace;

    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"A", L"v"), 3u);
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"B", L"w"), 2u);
    EXPECT_EQ(setValue(HKEY_LOCAL_MACHINE, L"B", L"x", 5), LSTATUS(ERROR_BADDB));
    EXPECT_EQ(readFile(seeded.hive()), text);
    EXPECT_EQ(naming(trace, seeded.hive()).size(), 1u);
  }
}

// A hive a newer version wrote reads by what this version knows of it, and
// is never written: a rewrite would drop the fields and value encodings the
// newer version added, under a header that tells it nothing was lost.
TEST_F(DamagedHive, AHiveOfANewerVersionReadsAndIsNeverWritten) {
  const CaseMachine seeded(machine() / "newer",
                           "ORVAN-REGISTRY 2\n"
                           "K =\n"
                           "K =Software later\n"
                           "V =v 4 01000000 later\n"
                           "V =coded 4 b64:AQAAAA==\n"
                           "T =later 2026\n"
                           "K =Software\\Sub\n"
                           "V =w 4 02000000\n");
  const std::string bytes = readFile(seeded.hive());
  platform::trace::Capture trace;

  EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"Software", L"v"), 1u);
  EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"Software\\Sub", L"w"), 2u);
  EXPECT_FALSE(getDword(HKEY_LOCAL_MACHINE, L"Software", L"coded"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS, &key), LSTATUS(ERROR_SUCCESS));
  const DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(key, L"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            LSTATUS(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteValueW(key, L"v"), LSTATUS(ERROR_ACCESS_DENIED));
  HKEY created = nullptr;
  EXPECT_EQ(RegCreateKeyExW(key, L"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
            LSTATUS(ERROR_ACCESS_DENIED));
  EXPECT_EQ(created, nullptr);
  RegCloseKey(key);
  EXPECT_FALSE(platform::registry::deleteTree(HKEY_LOCAL_MACHINE, L"Software\\Sub"));
  EXPECT_EQ(readFile(seeded.hive()), bytes);
  const auto lines = naming(trace, seeded.hive());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(L"newer version"), std::wstring::npos) << platform::toUtf8(lines[0]);
}

// A file the registry reads as nothing (zero-filled, as a power loss can
// leave it; garbage; another store) fails every call, reads as writes, with
// ERROR_BADDB: a program that found no key would take its first-run path and
// then fail to save. The file is kept and named once in the trace.
TEST_F(DamagedHive, AFileThatReadsAsNothingFailsEveryCall) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"zero-filled", std::string(4096, '\0')},
      {"garbage", "settings of mine\nK =SOFTWARE\n"},
      {"another store", "ORVAN-SPOOLER 1\nK =SOFTWARE\n"},
      {"version 0", "ORVAN-REGISTRY 0\nK =SOFTWARE\n"},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CaseMachine seeded(machine() / std::to_string(round++), c.text);
    platform::trace::Capture trace;

    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_READ, &key), LSTATUS(ERROR_BADDB));
    EXPECT_EQ(key, nullptr);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(HKEY_LOCAL_MACHINE, L"x", nullptr, nullptr, nullptr, &size), LSTATUS(ERROR_BADDB));
    wchar_t name[16];
    DWORD length = 16;
    EXPECT_EQ(RegEnumKeyExW(HKEY_LOCAL_MACHINE, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              LSTATUS(ERROR_BADDB));
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              LSTATUS(ERROR_BADDB));
    EXPECT_EQ(setValue(HKEY_LOCAL_MACHINE, L"", L"x", 1), LSTATUS(ERROR_BADDB));
    EXPECT_EQ(RegDeleteValueW(HKEY_LOCAL_MACHINE, L"x"), LSTATUS(ERROR_BADDB));
    EXPECT_FALSE(platform::registry::deleteTree(HKEY_LOCAL_MACHINE, L"SOFTWARE"));
    EXPECT_EQ(readFile(seeded.hive()), c.text);
    EXPECT_EQ(naming(trace, seeded.hive()).size(), 1u);
  }
}

}  // namespace
