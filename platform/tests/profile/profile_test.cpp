#include "../../src/files/atomic.h"
#include "../files/caller_limits.h"
#include "../files/coarse_stamps.h"
#include "../files/scoped_machine.h"
#include "hostile_ini.h"

#include <devsim/testing.h>

#include <platform/files.h>
#include <platform/utf8.h>
#include <platform/window_manager.h>
#include <win/files.h>
#include <win/profile.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string_view>
#include <thread>

namespace {

namespace fs = std::filesystem;

class Profile : public ScopedMachine {
 protected:
  void SetUp() override {
    ScopedMachine::SetUp();
    folder_ = platform::driveRoot(L'C').value() / "Spool";
    fs::create_directories(folder_);
  }
  // The Windows name and the real file of an INI in the test's folder.
  std::wstring name(const std::wstring& file) const { return L"C:\\Spool\\" + file; }
  fs::path real(const std::string& file) const { return folder_ / file; }

  void put(const std::string& file, const std::string& bytes) const {
    std::ofstream(real(file), std::ios::binary) << bytes;
  }
  std::string bytes(const std::string& file) const {
    std::ifstream in(real(file), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::wstring get(const std::wstring& file, const wchar_t* section, const wchar_t* key, const wchar_t* fallback = L"",
                   DWORD size = 260) const {
    std::vector<wchar_t> buffer(size + 1, L'#');
    const DWORD length = GetPrivateProfileStringW(section, key, fallback, buffer.data(), size, name(file).c_str());
    return std::wstring(buffer.data(), length);
  }

 private:
  fs::path folder_;
};

// The processor time this thread has spent, in seconds.
double threadCpuSeconds() {
  timespec time{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// The processor time this thread spends in `work`, in seconds.
template <class Work>
double cpuSecondsOf(Work&& work) {
  const double start = threadCpuSeconds();
  work();
  return threadCpuSeconds() - start;
}

// Waits until the file's last change is old enough for the reader to keep
// its parse (100 ms), so that each read finds it parsed.
void waitUntilSettled(const fs::path& file) {
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  const auto changed = std::chrono::system_clock::time_point(std::chrono::seconds(st.st_ctim.tv_sec) +
                                                             std::chrono::nanoseconds(st.st_ctim.tv_nsec));
  std::this_thread::sleep_until(changed + std::chrono::milliseconds(150));
}

std::wstring widen(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

std::string utf16(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t unit : text) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

TEST_F(Profile, Utf16FileWithMarkRoundTripsAnyText) {
  put("ui.ini", utf16(u"[STRING]\r\n10106=Erreur \u00e9 \u0436\r\n"));
  EXPECT_EQ(get(L"ui.ini", L"STRING", L"10106"), L"Erreur \u00e9 \u0436");

  const std::wstring text = L"\u8aad\u307f\u53d6\u308a \U0001F5A8 \u00fc";
  ASSERT_TRUE(WritePrivateProfileStringW(L"STRING", L"10107", text.c_str(), name(L"ui.ini").c_str()));
  EXPECT_EQ(get(L"ui.ini", L"STRING", L"10107"), text);
  EXPECT_EQ(bytes("ui.ini"), utf16(u"[STRING]\r\n10106=Erreur \u00e9 \u0436\r\n"
                                   u"10107=\u8aad\u307f\u53d6\u308a \U0001F5A8 \u00fc\r\n"));
}

TEST_F(Profile, MarkOnlyFileTakesUtf16Writes) {
  put("config.ini", "\xFF\xFE");
  ASSERT_TRUE(WritePrivateProfileStringW(L"CommonConfig", L"ScanTo", L"C:\\Scans", name(L"config.ini").c_str()));
  EXPECT_EQ(bytes("config.ini"), utf16(u"[CommonConfig]\r\nScanTo=C:\\Scans\r\n"));
}

TEST_F(Profile, AnsiFileUsesWindows1252) {
  put("tool.ini", "[URL]\r\nnetORVAN=caf\xE9 \x80 \x9F\r\n");
  EXPECT_EQ(get(L"tool.ini", L"URL", L"netORVAN"), L"caf\u00e9 \u20ac \u0178");
  ASSERT_TRUE(WritePrivateProfileStringW(L"URL", L"other", L"\u00fc\u20ac\u0436", name(L"tool.ini").c_str()));
  // A character outside the code page is stored as '?', as Windows stores it.
  EXPECT_EQ(bytes("tool.ini"), "[URL]\r\nnetORVAN=caf\xE9 \x80 \x9F\r\nother=\xFC\x80?\r\n");
}

TEST_F(Profile, NewFileIsAnsiAndKeysGoInOrder) {
  const std::wstring ticket = name(L"J1Ticket.ini");
  ASSERT_TRUE(WritePrivateProfileStringW(L"JOB", L"PrnFile", L"C:\\Spool\\J1Data.prn", ticket.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"Recipient1", L"Name", L"A", ticket.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"job", L"Date", L"2026-12-14", ticket.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"JOB", L"prnfile", L"C:\\Spool\\J2Data.prn", ticket.c_str()));
  EXPECT_EQ(bytes("J1Ticket.ini"),
            "[JOB]\r\nPrnFile=C:\\Spool\\J2Data.prn\r\nDate=2026-12-14\r\n[Recipient1]\r\nName=A\r\n");

  // A new key goes after the section's last line, before a blank separator.
  put("spaced.ini", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(L"a", L"z", L"3", name(L"spaced.ini").c_str()));
  EXPECT_EQ(bytes("spaced.ini"), "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n");
}

TEST_F(Profile, MissingFileSectionOrKeyGivesTheDefault) {
  put("cfg.ini", "[MODULE_CONFIG]\r\nConfigPath=\r\nPDFFileName=Mine\r\n");
  struct Case {
    const wchar_t* file;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* fallback;
    std::wstring expected;
  } cases[] = {
      {L"cfg.ini", L"MODULE_CONFIG", L"BMPFileName", L"TYVBMP", L"TYVBMP"},
      {L"cfg.ini", L"MODULE_CONFIG", L"ConfigPath", L"dflt", L""},  // present and empty
      {L"cfg.ini", L"module_config", L"pdffilename", L"TYVPDF", L"Mine"},
      {L"cfg.ini", L"LUT", L"CmFileNameRef", L"", L""},
      {L"none.ini", L"MODULE_CONFIG", L"PDFFileName", L"TYVPDF", L"TYVPDF"},
      {L"none.ini", L"A", L"B", L"trailing   ", L"trailing"},
      {L"none.ini", L"A", L"B", L"  lead", L"  lead"},
      {L"none.ini", L"A", L"B", nullptr, L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(get(c.file, c.section, c.key, c.fallback), c.expected) << c.file << " " << c.key;
}

TEST_F(Profile, LinesAreTrimmedUnquotedAndCommentsSkipped) {
  put("quote.ini",
      "; comment=1\r\n"
      "  [ Device ]  \r\n"
      "  Default  =  \"  192.0.2.7  \"  \r\n"
      "single='x'\r\n"
      "half=\"x\r\n"
      "mixed=\"x'\r\n"
      ";hidden=1\r\n"
      "bare\r\n"
      "Default=second\r\n"
      "[DEVICE]\r\n"
      "later=1\r\n");
  EXPECT_EQ(get(L"quote.ini", L"device", L"DEFAULT"), L"  192.0.2.7  ");
  EXPECT_EQ(get(L"quote.ini", L"Device", L"single"), L"x");
  EXPECT_EQ(get(L"quote.ini", L"Device", L"half"), L"\"x");
  EXPECT_EQ(get(L"quote.ini", L"Device", L"mixed"), L"\"x'");
  EXPECT_EQ(get(L"quote.ini", L"Device", L";hidden", L"none"), L"none");
  EXPECT_EQ(get(L"quote.ini", L"Device", L"bare", L"none"), L"");
  EXPECT_EQ(get(L"quote.ini", L"Device", L"later", L"none"), L"none");  // the first section counts
}

TEST_F(Profile, ValueIsCutToTheBuffer) {
  put("cut.ini", "[s]\r\nk=abcdef\r\n");
  wchar_t buffer[4];
  EXPECT_EQ(GetPrivateProfileStringW(L"s", L"k", L"", buffer, 4, name(L"cut.ini").c_str()), 3u);
  EXPECT_STREQ(buffer, L"abc");
  EXPECT_EQ(GetPrivateProfileStringW(L"s", L"none", L"defaults", buffer, 4, name(L"cut.ini").c_str()), 3u);
  EXPECT_STREQ(buffer, L"def");
  EXPECT_EQ(get(L"cut.ini", L"s", L"k", L"", 7), L"abcdef");
}

TEST_F(Profile, SectionAndKeyListsEndInTwoNuls) {
  put("list.ini", "[one]\r\na=1\r\nB=2\r\nb=3\r\n[Two]\r\n[ONE]\r\nc=4\r\n");
  EXPECT_EQ(get(L"list.ini", nullptr, nullptr), std::wstring(L"one\0Two\0", 8));
  EXPECT_EQ(get(L"list.ini", L"One", nullptr), std::wstring(L"a\0B\0", 4));
  wchar_t buffer[16];
  std::fill(std::begin(buffer), std::end(buffer), L'#');
  EXPECT_EQ(GetPrivateProfileStringW(L"ONE", nullptr, L"", buffer, 16, name(L"list.ini").c_str()), 4u);
  EXPECT_EQ(std::wstring(buffer, 6), std::wstring(L"a\0B\0\0#", 6));
  EXPECT_EQ(get(L"none.ini", nullptr, nullptr), L"");

  // Cut: size - 2, and the buffer still ends in two NULs.
  wchar_t small[7];
  std::fill(std::begin(small), std::end(small), L'#');
  EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, L"", small, 7, name(L"list.ini").c_str()), 5u);
  EXPECT_EQ(std::wstring(small, 7), std::wstring(L"one\0T\0\0", 7));
  std::fill(std::begin(small), std::end(small), L'#');
  EXPECT_EQ(GetPrivateProfileStringW(L"one", nullptr, L"", small, 4, name(L"list.ini").c_str()), 2u);
  EXPECT_EQ(std::wstring(small, 4), std::wstring(L"a\0\0\0", 4));
}

TEST_F(Profile, ASectionsKeyLinesComeFromOneRead) {
  put("section.ini", "[one]\r\n a = 1 \r\n; note\r\nbare\r\nB=\"2\"\r\n[Two]\r\nc=3\r\n");
  std::vector<wchar_t> buffer(64, L'#');
  const auto section = [&](const wchar_t* name, const std::wstring& file, DWORD size) {
    std::fill(buffer.begin(), buffer.end(), L'#');
    const DWORD length = GetPrivateProfileSectionW(name, buffer.data(), size, this->name(file).c_str());
    return std::wstring(buffer.data(), length);
  };
  EXPECT_EQ(section(L"ONE", L"section.ini", 64), std::wstring(L"a=1\0bare=\0B=\"2\"\0", 16));
  EXPECT_EQ(buffer[16], L'\0');
  EXPECT_EQ(section(L"three", L"section.ini", 64), L"");
  EXPECT_EQ(buffer[0], L'\0');
  EXPECT_EQ(section(L"one", L"none.ini", 64), L"");
  // Cut: size - 2, and the buffer still ends in two NULs.
  EXPECT_EQ(section(L"one", L"section.ini", 6), std::wstring(L"a=1\0", 4));
  EXPECT_EQ(std::wstring(buffer.data(), 6), std::wstring(L"a=1\0\0\0", 6));
}

TEST_F(Profile, IntegersAreDecimalWithOptionalSign) {
  put("int.ini", "[TYV]\r\nplain=42\r\nneg=-5\r\nplus=+7\r\ntail=12abc\r\nword=abc\r\nempty=\r\nhex=0x10\r\n");
  struct Case {
    const wchar_t* key;
    int expected;
  } cases[] = {{L"plain", 42}, {L"neg", -5},  {L"plus", 7},    {L"tail", 12},
               {L"word", 0},   {L"empty", 9}, {L"missing", 9}, {L"hex", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(L"tyv", c.key, 9, name(L"int.ini").c_str())), c.expected) << c.key;
  EXPECT_EQ(GetPrivateProfileIntW(L"TYV", L"tyvscan", 1, name(L"none.ini").c_str()), 1u);
}

TEST_F(Profile, DeletesKeysAndSections) {
  put("del.ini", "[Config_Reflect]\r\nConfigCount=2\r\nItem0=aa\r\nItem1=bb\r\n[Config_ADF]\r\nItem0=cc\r\n");
  const std::wstring file = name(L"del.ini");
  ASSERT_TRUE(WritePrivateProfileStringW(L"config_reflect", L"ITEM0", nullptr, file.c_str()));
  EXPECT_EQ(bytes("del.ini"), "[Config_Reflect]\r\nConfigCount=2\r\nItem1=bb\r\n[Config_ADF]\r\nItem0=cc\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(L"Config_Reflect", nullptr, nullptr, file.c_str()));
  EXPECT_EQ(bytes("del.ini"), "[Config_ADF]\r\nItem0=cc\r\n");
  // Deleting what is not there changes nothing and creates nothing.
  EXPECT_TRUE(WritePrivateProfileStringW(L"Config_Reflect", nullptr, nullptr, file.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringW(L"x", L"y", nullptr, name(L"absent.ini").c_str()));
  EXPECT_FALSE(fs::exists(real("absent.ini")));
  EXPECT_EQ(bytes("del.ini"), "[Config_ADF]\r\nItem0=cc\r\n");
}

// A section written whole replaces its lines in one write, leaving the
// other sections' bytes; one the file refuses stays as it was.
TEST_F(Profile, ASectionIsWrittenWholeInOneWrite) {
  put("sec.ini", "[a]\r\nx=1\r\n; old\r\n\r\n[B]\r\nItem0=old\r\nItem1=stale\r\n[c]\nz=3");
  const std::wstring file = name(L"sec.ini");
  ASSERT_TRUE(WritePrivateProfileSectionW(L"b", L"ConfigCount=1\0Item0=new\0", file.c_str()));
  EXPECT_EQ(bytes("sec.ini"), "[a]\r\nx=1\r\n; old\r\n\r\n[B]\r\nConfigCount=1\r\nItem0=new\r\n[c]\nz=3");
  ASSERT_TRUE(WritePrivateProfileSectionW(L"c", L"\0", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileSectionW(L"d", L"k=v\0", file.c_str()));
  EXPECT_EQ(bytes("sec.ini"), "[a]\r\nx=1\r\n; old\r\n\r\n[B]\r\nConfigCount=1\r\nItem0=new\r\n[c]\n[d]\r\nk=v\r\n");

  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WritePrivateProfileSectionW(L"B", L"ConfigCount=0\0", file.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(get(L"sec.ini", L"B", L"Item0"), L"new");
  EXPECT_FALSE(WritePrivateProfileSectionW(nullptr, L"k=v\0", file.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Profile, BareFileNameLivesInTheWindowsFolder) {
  const fs::path inWindows = platform::driveRoot(L'C').value() / "Windows" / "TNX_Faxdebug.ini";
  fs::create_directories(inWindows.parent_path());
  std::ofstream(inWindows, std::ios::binary) << "[Debug]\r\nRun_Local_Setting=1\r\n";
  EXPECT_EQ(GetPrivateProfileIntW(L"Debug", L"Run_Local_Setting", 0, L"tnx_faxdebug.INI"), 1u);
  ASSERT_TRUE(WritePrivateProfileStringW(L"CoverPage", L"%T", L"2", L"Cover.ini"));
  EXPECT_TRUE(fs::exists(platform::driveRoot(L'C').value() / "Windows" / "Cover.ini"));
}

TEST_F(Profile, WritesThatCannotBeMadeFail) {
  EXPECT_FALSE(WritePrivateProfileStringW(L"s", L"k", L"v", L"C:\\Missing\\x.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, L"k", L"v", name(L"x.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  put("locked.ini", "[s]\r\nk=1\r\n");
  ASSERT_TRUE(SetFileAttributesW(name(L"locked.ini").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WritePrivateProfileStringW(L"s", L"k", L"2", name(L"locked.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(bytes("locked.ini"), "[s]\r\nk=1\r\n");
}

// What each read leaves as the last error: a file read, or missing, answers
// what it holds (defaults for a missing one); a file that could not be read
// answers the defaults too, but says why, so that no caller writes them back
// over the file. Each write of such a file fails with the same code and leaves
// it as it was.
TEST_F(Profile, AReadThatFailedSaysWhyAndItsFileIsNotWritten) {
  const std::string kept = "[s]\r\nk=v\r\n";
  std::string big = kept;
  big.resize((4u << 20) + 1, ';');
  const fs::path drive = platform::driveRoot(L'C').value();
  struct Case {
    const char* what;
    std::wstring file;
    fs::path host;
    std::function<void()> make;      // puts the file, or what stands in its place
    std::function<bool()> inCaller;  // what the calling process lacks, or does
    DWORD expected;
  } cases[] = {
      {"a file read", name(L"read.ini"), real("read.ini"), [&] { put("read.ini", kept); }, [] { return true; },
       ERROR_SUCCESS},
      {"a missing file", name(L"none.ini"), real("none.ini"), [] {}, [] { return true; }, ERROR_FILE_NOT_FOUND},
      {"a missing folder", L"C:\\Missing\\x.ini", drive / "Missing" / "x.ini", [] {}, [] { return true; },
       ERROR_FILE_NOT_FOUND},
      {"the machine folder refused", name(L"refused.ini"), real("refused.ini"), [&] { put("refused.ini", kept); },
       [&] { return ::chmod(machine().c_str(), 0777) == 0; }, ERROR_ACCESS_DENIED},
      {"the Windows folder of a bare name refused", L"refused.ini", drive / "Windows" / "refused.ini", [] {},
       [&] { return ::chmod(machine().c_str(), 0777) == 0; }, ERROR_ACCESS_DENIED},
      {"a file its user may not read", name(L"locked.ini"), real("locked.ini"),
       [&] {
         put("locked.ini", kept);
         fs::permissions(real("locked.ini"), fs::perms::none);
       },
       dropFileCapabilities, ERROR_ACCESS_DENIED},
      {"no descriptor left", name(L"many.ini"), real("many.ini"), [&] { put("many.ini", kept); },
       [] { return leaveDescriptors(0); }, ERROR_TOO_MANY_OPEN_FILES},
      {"a folder in its place", name(L"folder.ini"), real("folder.ini"),
       [&] { fs::create_directory(real("folder.ini")); }, [] { return true; }, ERROR_ACCESS_DENIED},
      {"a file past the bound", name(L"big.ini"), real("big.ini"), [&] { put("big.ini", big); }, [] { return true; },
       ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const fs::path& host = c.host;
    const bool present = fs::exists(host);
    const std::string before = fs::is_regular_file(host) ? readFile(host) : "";
    // In a process of its own, which keeps what it lacks; it reads the file
    // for the first time, so that no parse kept of it answers.
    EXPECT_TRUE(inChild([&] {
      ::alarm(60);  // a call that waits for ever fails the case
      if (!c.inCaller()) return false;
      const wchar_t* file = c.file.c_str();
      const bool read = c.expected == ERROR_SUCCESS;
      bool all = true;
      const auto check = [&](const char* call, bool answered) {
        const DWORD error = GetLastError();
        if (!answered || error != c.expected)
          std::fprintf(stderr, "%s answered %s, last error %u\n", call, answered ? "as it should" : "wrongly",
                       static_cast<unsigned>(error));
        all &= answered && error == c.expected;
      };
      wchar_t value[16] = {};
      SetLastError(12345);
      GetPrivateProfileStringW(L"s", L"k", L"none", value, 16, file);
      check("a value", std::wstring(value) == (read ? L"v" : L"none"));
      SetLastError(12345);
      GetPrivateProfileStringW(L"s", L"other", L"none", value, 16, file);
      check("a missing key", std::wstring(value) == L"none");
      SetLastError(12345);
      GetPrivateProfileStringW(nullptr, nullptr, L"", value, 16, file);
      check("the section names", std::wstring(value) == (read ? L"s" : L""));
      SetLastError(12345);
      check("a number", GetPrivateProfileIntW(L"s", L"k", 7, file) == (read ? 0u : 7u));
      SetLastError(12345);
      check("a section", GetPrivateProfileSectionW(L"s", value, 16, file) == (read ? 4u : 0u));
      if (read || c.expected == ERROR_FILE_NOT_FOUND) return all;
      check("a key written", !WritePrivateProfileStringW(L"s", L"k", L"w", file));
      check("a section written", !WritePrivateProfileSectionW(L"s", L"k=w\0", file));
      return all;
    }));
    ASSERT_EQ(::chmod(machine().c_str(), 0700), 0);
    EXPECT_EQ(fs::exists(host), present);
    if (fs::is_regular_file(host)) {
      EXPECT_EQ(readFile(host), before) << "the file as it was";
    }
  }
}

// A file above the 4 MB an INI file may have answers as a missing one, says
// why in the trace, and is never written over.
TEST_F(Profile, AFileAboveTheBoundAnswersAsMissing) {
  std::string big = "[s]\r\nk=v\r\n";
  big.resize((4u << 20) + 1, ';');
  put("big.ini", big);
  put("edge.ini", std::string("[s]\r\nk=v\r\n").append((4u << 20) - 12, ';'));
  platform::trace::Capture trace;
  EXPECT_EQ(get(L"edge.ini", L"s", L"k", L"none"), L"v") << "4 MB exactly is read";
  EXPECT_EQ(get(L"big.ini", L"s", L"k", L"none"), L"none");
  EXPECT_EQ(GetPrivateProfileIntW(L"s", L"k", 7, name(L"big.ini").c_str()), 7u);
  EXPECT_EQ(get(L"big.ini", nullptr, nullptr), L"");
  EXPECT_EQ(get(L"big.ini", L"s", nullptr), L"");
  // Named once, however often it is read.
  EXPECT_EQ(std::ranges::count_if(trace.lines(),
                                  [](const std::wstring& line) {
                                    return line.find(
                                               L"big.ini is larger than the 4 MB an INI file may have: read "
                                               L"as missing") != std::wstring::npos;
                                  }),
            1);
  EXPECT_FALSE(WritePrivateProfileStringW(L"s", L"k", L"w", name(L"big.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(bytes("big.ini"), big);
}

// A file read while unchanged for a while is kept parsed; any change to it,
// by this process or another writer, in place or replaced, is read.
TEST_F(Profile, AFileKeptParsedIsReadAgainOnceChanged) {
  put("kept.ini", "[s]\r\nk=1\r\n");
  // Past the time-stamp granularity after which a read keeps the file parsed.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(get(L"kept.ini", L"s", L"k"), L"1");
  EXPECT_EQ(get(L"kept.ini", L"s", L"k"), L"1");
  put("kept.ini", "[s]\r\nk=2\r\n");  // in place, the same size, at once
  EXPECT_EQ(get(L"kept.ini", L"s", L"k"), L"2");
  ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"k", L"3", name(L"kept.ini").c_str()));
  EXPECT_EQ(get(L"kept.ini", L"s", L"k"), L"3");
}

// A write whose file would pass the bound is refused and leaves the file as
// it was, so that it stays readable and writable; one that reaches the bound
// exactly is made. Each file is a section and a comment padding it to the
// size that the appended section ("[Fuzz]", "Written=a value") brings to the
// bound, or one character past it.
TEST_F(Profile, AWriteBeyondTheBoundIsRefusedAndChangesNothing) {
  constexpr std::size_t kBound = 4u << 20;
  const std::string head = "[s]\r\nk=v\r\n;";
  struct Case {
    bool wide;
    std::size_t over;  // bytes past the bound
  } cases[] = {{false, 0}, {false, 1}, {false, 15}, {true, 0}, {true, 2}};
  for (const auto& c : cases) {
    const std::size_t unit = c.wide ? 2 : 1;
    const std::size_t appended = (sizeof "[Fuzz]\r\nWritten=a value\r\n" - 1) * unit;
    const std::size_t padding = (kBound + c.over - appended) / unit - head.size() - 2 - (c.wide ? 1 : 0);
    const std::string text = head + std::string(padding, 'p') + "\r\n";
    const std::string stored = c.wide ? utf16(std::u16string(text.begin(), text.end())) : text;
    ASSERT_EQ(stored.size() + appended, kBound + c.over);
    put("bound.ini", stored);
    const std::wstring file = name(L"bound.ini");
    SCOPED_TRACE(std::string(c.wide ? "UTF-16, " : "ANSI, ") + std::to_string(c.over) + " over");

    const BOOL written = WritePrivateProfileStringW(L"Fuzz", L"Written", L"a value", file.c_str());
    if (c.over == 0) {
      EXPECT_TRUE(written);
      EXPECT_EQ(fs::file_size(real("bound.ini")), kBound);
      EXPECT_EQ(get(L"bound.ini", L"Fuzz", L"Written"), L"a value");
    } else {
      EXPECT_FALSE(written);
      EXPECT_EQ(GetLastError(), ERROR_FILE_TOO_LARGE);
      EXPECT_EQ(bytes("bound.ini"), stored);
      EXPECT_EQ(get(L"bound.ini", L"Fuzz", L"Written", L"none"), L"none");
    }
    EXPECT_EQ(get(L"bound.ini", L"s", L"k"), L"v");
    EXPECT_EQ(get(L"bound.ini", nullptr, nullptr), c.over ? std::wstring(L"s\0", 2) : std::wstring(L"s\0Fuzz\0", 7));
    // A write that makes the file smaller is still made.
    EXPECT_TRUE(WritePrivateProfileStringW(L"s", L"k", nullptr, file.c_str()));
    EXPECT_EQ(get(L"bound.ini", L"s", L"k", L"gone"), L"gone");
  }
}

// A write splices the bytes of the line it concerns: every other line keeps
// its bytes, line ends and blanks; new lines end in CR LF. A lone last byte
// of a UTF-16 file, read as U+FFFD, is written as that character before a
// line that follows it.
TEST_F(Profile, AWriteChangesOnlyTheLinesItConcerns) {
  put("lf.ini", "; note\n[a]\nx=1\n  y = 2 \n\n[b]\nz=3");
  const std::wstring lf = name(L"lf.ini");
  ASSERT_TRUE(WritePrivateProfileStringW(L"A", L"Y", L"5", lf.c_str()));
  EXPECT_EQ(bytes("lf.ini"), "; note\n[a]\nx=1\n  y=5\n\n[b]\nz=3");
  ASSERT_TRUE(WritePrivateProfileStringW(L"a", L"w", L"", lf.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"b", L"v", L"4", lf.c_str()));
  EXPECT_EQ(bytes("lf.ini"), "; note\n[a]\nx=1\n  y=5\nw=\r\n\n[b]\nz=3\r\nv=4\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(L"a", L"x", nullptr, lf.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"b", nullptr, nullptr, lf.c_str()));
  EXPECT_EQ(bytes("lf.ini"), "; note\n[a]\n  y=5\nw=\r\n\n");

  put("odd.ini", utf16(u"[a]\r\n") + "A");
  ASSERT_TRUE(WritePrivateProfileStringW(L"a", L"k", L"\u00e9", name(L"odd.ini").c_str()));
  EXPECT_EQ(bytes("odd.ini"), utf16(u"[a]\r\n\uFFFD\r\nk=\u00e9\r\n"));
  EXPECT_EQ(get(L"odd.ini", L"a", nullptr), std::wstring(L"\uFFFD\0k\0", 4));
}

// Files kept parsed hold about their own size: five just under the bound,
// of small sections, are all kept, and what is kept stays under its bound
// however many large files are read.
TEST_F(Profile, FilesKeptParsedHoldBoundedMemory) {
  constexpr std::size_t kBytes = (4u << 20) - 1;
  std::string sections;
  char line[16];
  for (int i = 0; sections.size() + 16 < kBytes; ++i)
    sections.append(line, std::snprintf(line, sizeof line, "[S%X]\r\n", i));
  sections.append(kBytes - sections.size(), '\n');
  const std::string comments = ";" + std::string(kBytes - 3, 'c') + "\r\n";
  for (int i = 0; i < 5; ++i) put("near" + std::to_string(i) + ".ini", sections);
  for (int i = 0; i < 8; ++i) put("comment" + std::to_string(i) + ".ini", comments);
  // Past the time-stamp granularity after which a read keeps the file parsed.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));

  const std::size_t before = platform::parsedIniBytes();
  for (int i = 0; i < 5; ++i) {
    const std::wstring file = L"near" + std::to_wstring(i) + L".ini";
    EXPECT_EQ(get(file, L"s4e20", nullptr, L"", 4), L"") << "the section exists, with no keys";
    const std::size_t held = platform::parsedIniBytes() - before;
    EXPECT_GE(held, (i + 1) * kBytes) << "every file so far is kept";
    EXPECT_LE(held, (i + 1) * 3 * kBytes) << "at most three times its size each";
  }
  EXPECT_LE(platform::parsedIniBytes(), 64u << 20);
  for (int i = 0; i < 8; ++i) {
    get(L"comment" + std::to_wstring(i) + L".ini", L"s", L"k");
    EXPECT_GE(platform::parsedIniBytes(), kBytes) << "the last file read is kept";
    EXPECT_LE(platform::parsedIniBytes(), 64u << 20);
  }
}

// A write over a file kept parsed starts from the file as another process
// left it.
TEST_F(Profile, AWriteStartsFromAnotherProcesssChange) {
  put("shared.ini", "[s]\r\na=1\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const std::wstring file = name(L"shared.ini");
  EXPECT_EQ(get(L"shared.ini", L"s", L"a"), L"1");  // now kept parsed
  const pid_t child = ::fork();
  if (child == 0) ::_exit(WritePrivateProfileStringW(L"s", L"b", L"2", file.c_str()) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(get(L"shared.ini", L"s", L"b"), L"2");
  ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"c", L"3", file.c_str()));
  EXPECT_EQ(bytes("shared.ini"), "[s]\r\na=1\r\nb=2\r\nc=3\r\n");
}

TEST_F(Profile, WritersInTwoProcessesLoseNoUpdate) {
  const std::wstring file = name(L"TYVTMP.ini");
  constexpr int kWrites = 60;
  ASSERT_TRUE(inTwoProcesses([&](bool inChild) {
    bool ok = true;
    for (int i = 0; i < kWrites; ++i) {
      const std::wstring key = (inChild ? L"USB" : L"IP_") + std::to_wstring(i);
      ok &= WritePrivateProfileStringW(L"TYVData", key.c_str(), std::to_wstring(i).c_str(), file.c_str()) != 0;
    }
    return ok;
  }));
  for (const wchar_t* prefix : {L"USB", L"IP_"})
    for (int i = 0; i < kWrites; ++i) {
      const std::wstring key = prefix + std::to_wstring(i);
      EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(L"TYVData", key.c_str(), -1, file.c_str())), i)
          << platform::toUtf8(key);
    }
  for (const auto& entry : fs::directory_iterator(real("").parent_path()))
    EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
}

// On a file system whose time stamps are whole seconds, another program's
// change made within the second keeps the file's size and stamps, and a
// replaced file may get the freed inode number back: a read still sees the
// change, and a write starts from it. In each round the file is read here
// (and kept parsed), changed by another process, in place or by two writes
// of its own, then read and written here.
TEST_F(Profile, AnotherProgramsChangeWithinTheSecondIsNeverLost) {
  CoarseStampFolder coarse;
  if (!coarse.made()) GTEST_SKIP() << coarse.whyNot();
  const fs::path real = coarse.folder() / "shared.ini";
  const std::wstring file = platform::windowsPath(real);
  const auto read = [&] {
    wchar_t value[16] = {};
    GetPrivateProfileStringW(L"S", L"k", L"", value, 16, file.c_str());
    return std::wstring(value);
  };
  for (int round = 0; round < 20; ++round) {
    const bool inPlace = round % 2 == 0;
    SCOPED_TRACE("round " + std::to_string(round) + (inPlace ? ", changed in place" : ", replaced twice"));
    std::ofstream(real, std::ios::binary | std::ios::trunc) << "[S]\r\nk=AAAA\r\n";
    ASSERT_EQ(read(), L"AAAA");
    ASSERT_TRUE(inChild([&] {
      if (inPlace)
        return static_cast<bool>(std::ofstream(real, std::ios::binary | std::ios::trunc) << "[S]\r\nk=BBBB\r\n");
      return WritePrivateProfileStringW(L"S", L"k", L"CCCC", file.c_str()) &&
             WritePrivateProfileStringW(L"S", L"k", L"BBBB", file.c_str());
    }));
    EXPECT_EQ(read(), L"BBBB");
    ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"other", L"1", file.c_str()));
    std::ifstream in(real, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "[S]\r\nk=BBBB\r\nother=1\r\n");
  }
}

// Runs `work` in `count` forked processes at once, each given its number;
// true when every one succeeded.
bool inProcesses(int count, const std::function<bool(int)>& work) {
  std::vector<pid_t> children;
  for (int n = 0; n < count; ++n) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(work(n) ? 0 : 1);
    if (child > 0) children.push_back(child);
  }
  bool succeeded = static_cast<int>(children.size()) == count;
  for (const pid_t child : children) {
    int status = 0;
    succeeded = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && succeeded;
  }
  return succeeded;
}

// Several programs writing one file at once on a file system whose stamps
// are whole seconds: each writes keys of its own, and all rewrite one key
// with values of one size, so that the file keeps its size and stamps
// within a second. Every write starts from the file as the last one left
// it, so that no program's key is lost.
TEST_F(Profile, WritersInSeveralProcessesAtOnceLoseNoKeyOnWholeSecondStamps) {
  CoarseStampFolder coarse;
  if (!coarse.made()) GTEST_SKIP() << coarse.whyNot();
  const fs::path real = coarse.folder() / "shared.ini";
  const std::wstring file = platform::windowsPath(real);
  std::ofstream(real, std::ios::binary) << "[S]\r\nk=v\r\n";
  constexpr int kWriters = 3, kKeys = 25;
  const auto keyOf = [](int writer, int key) { return L"w" + std::to_wstring(writer) + L"k" + std::to_wstring(key); };
  EXPECT_TRUE(inProcesses(kWriters, [&](int writer) {
    bool written = true;
    for (int key = 0; key < kKeys; ++key) {
      // A read first, so that the file is kept parsed when the write comes.
      written = GetPrivateProfileIntW(L"S", L"k", 0, file.c_str()) == 0 &&
                WritePrivateProfileStringW(L"S", keyOf(writer, key).c_str(), L"1", file.c_str()) &&
                WritePrivateProfileStringW(L"T", L"same", key % 2 ? L"AAAA" : L"BBBB", file.c_str()) && written;
    }
    return written;
  }));
  for (int writer = 0; writer < kWriters; ++writer)
    for (int key = 0; key < kKeys; ++key)
      EXPECT_EQ(GetPrivateProfileIntW(L"S", keyOf(writer, key).c_str(), 0, file.c_str()), 1u)
          << platform::toUtf8(keyOf(writer, key));
}

// How many descriptors of this process are open on the file `file` was.
int openHere(const struct stat& file) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    struct stat opened {};
    if (::stat(entry.path().c_str(), &opened) == 0 && opened.st_dev == file.st_dev && opened.st_ino == file.st_ino)
      ++count;
  }
  return count;
}

// The lock of the file itself, held as by the writer before past its turn
// at the file (or by a program that takes no turns): the lock of the whole
// file on a descriptor of its own.
class FileItselfHeld {
 public:
  explicit FileItselfHeld(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &whole) == 0;
  }
  ~FileItselfHeld() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileItselfHeld(const FileItselfHeld&) = delete;
  FileItselfHeld& operator=(const FileItselfHeld&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// Writers of one file wait for each other on the file itself: a writer that
// waits while the one before replaces the file takes the new file's lock and
// writes from what that one wrote.
TEST_F(Profile, AWriterWaitingWhileTheFileIsReplacedWritesFromTheNewFile) {
  put("shared.ini", "[s]\r\na=1\r\n");
  struct stat original {};
  ASSERT_EQ(::stat(real("shared.ini").c_str(), &original), 0);
  auto before = std::make_unique<FileItselfHeld>(real("shared.ini"));
  ASSERT_TRUE(before->held());
  const std::wstring file = name(L"shared.ini");
  auto writer =
      std::async(std::launch::async, [&] { return WritePrivateProfileStringW(L"s", L"c", L"3", file.c_str()); });
  // The writer has the file open: it waits for the lock on it.
  ASSERT_TRUE(devsim::testing::eventually([&] { return openHere(original) == 2; }));
  ASSERT_EQ(platform::detail::replaceFile(real("shared.ini"), "[s]\r\na=1\r\nb=2\r\n"), 0);
  before.reset();
  EXPECT_TRUE(writer.get());
  EXPECT_EQ(bytes("shared.ini"), "[s]\r\na=1\r\nb=2\r\nc=3\r\n");
}

// The one before keeps the old file's lock (a program holding it, a writer
// past its turn stopped after its rename): a writer waiting for it sees the file replaced or
// removed meanwhile and writes what is at the name now, without waiting out
// the bound.
TEST_F(Profile, AWriterWaitingForAFileThatIsReplacedOrRemovedLeavesItsOldHolder) {
  struct Case {
    const char* what;
    const char* now;  // what is at the name once the writer waits; null: nothing
    const char* written;
  };
  for (const Case& c :
       {Case{"replaced", "[s]\r\nb=2\r\n", "[s]\r\nb=2\r\nc=3\r\n"}, Case{"removed", nullptr, "[s]\r\nc=3\r\n"}}) {
    SCOPED_TRACE(c.what);
    put("held.ini", "[s]\r\na=1\r\n");
    struct stat original {};
    ASSERT_EQ(::stat(real("held.ini").c_str(), &original), 0);
    const FileItselfHeld held(real("held.ini"));
    ASSERT_TRUE(held.held());
    const std::wstring file = name(L"held.ini");
    auto writer = std::async(std::launch::async, [&] {
      const bool written = WritePrivateProfileStringW(L"s", L"c", L"3", file.c_str());
      return std::pair{written, GetLastError()};
    });
    ASSERT_TRUE(devsim::testing::eventually([&] { return openHere(original) == 2; }));
    if (c.now)
      ASSERT_EQ(platform::detail::replaceFile(real("held.ini"), c.now), 0);
    else
      fs::rename(real("held.ini"), real("moved.ini"));
    const auto [written, error] = writer.get();
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(bytes("held.ini"), c.written);
  }
}

// A process stopped while it creates a file of the folder holds its
// temporary (no lock of the layer can be on a folder, which is never open
// for writing): writers of the folder's other files, new ones included, and
// of that very file go on.
TEST_F(Profile, AStoppedCreatorHoldsUpNoWriterOfTheFolder) {
  put("other.ini", "[s]\r\na=1\r\n");
  fs::path temporary;
  const int made = platform::detail::createBeside(real("new.ini"), temporary);
  ASSERT_GE(made, 0);
  for (const wchar_t* file : {L"other.ini", L"another.ini", L"new.ini"}) {
    std::wstring path = name(file);
    auto writer = std::async(std::launch::async, [&] {
      const bool written = WritePrivateProfileStringW(L"s", L"b", L"2", path.c_str());
      return std::pair{written, GetLastError()};
    });
    const auto [written, error] = writer.get();
    EXPECT_TRUE(written) << platform::toUtf8(file) << ": " << error;
    EXPECT_EQ(get(file, L"s", L"b"), L"2");
  }
  ::close(made);
}

// Programs creating the same new files at once: each file is made by one of
// them, and the others write into it; no program's key is lost.
TEST_F(Profile, WritersCreatingOneNewFileAtOnceLoseNoKey) {
  constexpr int kWriters = 4, kFiles = 25;
  const auto fileOf = [&](int n) { return name(L"new" + std::to_wstring(n) + L".ini"); };
  const auto keyOf = [](int writer) { return L"w" + std::to_wstring(writer); };
  EXPECT_TRUE(inProcesses(kWriters, [&](int writer) {
    bool written = true;
    for (int n = 0; n < kFiles; ++n)
      written = WritePrivateProfileStringW(L"S", keyOf(writer).c_str(), L"1", fileOf(n).c_str()) && written;
    return written;
  }));
  for (int n = 0; n < kFiles; ++n)
    for (int writer = 0; writer < kWriters; ++writer)
      EXPECT_EQ(GetPrivateProfileIntW(L"S", keyOf(writer).c_str(), 0, fileOf(n).c_str()), 1u) << n << " " << writer;
}

// A pipe, a folder or a link to a pipe where the file should be: a read
// answers the default at once (opening a pipe must not wait for a writer), a
// write fails, and what is there stays.
TEST_F(Profile, APipeOrAFolderInPlaceOfTheFileIsNeitherWaitedOnNorWritten) {
  const fs::path pipe = real("pipe"), there = real("node.ini");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::function<void()> makers[] = {
      [&] { ASSERT_EQ(::mkfifo(there.c_str(), 0600), 0); },
      [&] { fs::create_directory(there); },
      [&] { fs::create_symlink(pipe, there); },
  };
  for (const auto& make : makers) {
    make();
    const fs::file_type type = fs::symlink_status(there).type();
    SCOPED_TRACE(static_cast<int>(type));
    EXPECT_EQ(get(L"node.ini", L"S", L"k", L"none"), L"none");
    EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"k", L"1", name(L"node.ini").c_str()));
    EXPECT_EQ(fs::symlink_status(there).type(), type);
    EXPECT_TRUE(fs::is_fifo(pipe));
    fs::remove(there);
  }
}

// A file at the bound of the most sections it can hold, two million
// "[" lines, each a section of the empty name: read in a small part of a
// second.
TEST_F(Profile, AFileAtTheBoundOfEmptySectionNamesReadsInBoundedTime) {
  put("empty.ini", [] {
    std::string text;
    text.reserve(4u << 20);
    while (text.size() < (4u << 20)) text += "[\n";
    return text;
  }());
  std::wstring value;
  // 0.3 s in a plain build; the margin is for the sanitizers' build.
  EXPECT_LE(cpuSecondsOf([&] { value = get(L"empty.ini", L"", L"k", L"none"); }), 3.0);
  EXPECT_EQ(value, L"none");
  EXPECT_EQ(get(L"empty.ini", nullptr, nullptr), std::wstring(1, L'\0'));
  // Its parse, 36 MB, is let go, as a read of a missing file does, so that
  // other tests of the process find room for theirs.
  fs::remove(real("empty.ini"));
  EXPECT_EQ(get(L"empty.ini", L"", L"k", L"none"), L"none");
}

// 20,000 sections named against the reader's former index, which took 20 s
// of processor time to read, read in a small part of a second.
TEST_F(Profile, SectionsNamedToCollideReadInLinearTime) {
  const auto names = collidingNames();
  put("collide.ini", sectionsOf(names));
  std::wstring value;
  const double cpu = cpuSecondsOf([&] { value = get(L"collide.ini", widen(names.back()).c_str(), L"k"); });
  EXPECT_EQ(value, L"v");
  EXPECT_LE(cpu, 0.5);
}

// A file at the 4 MB bound of names chosen against the former index and
// sections of one name spelt in cases that differ in bytes: each later
// section of a name finds the first, which answers every read, and the file
// reads in bounded time.
TEST_F(Profile, AFileAtTheBoundOfDuplicateAndCollidingNamesReadsInBoundedTime) {
  std::vector<std::string> names;
  const std::string text = duplicatesAtTheBound(names);
  ASSERT_EQ(text.size(), 4u << 20);
  put("bound.ini", text);
  std::wstring value;
  // 0.3 s in a plain build; the margin is for the sanitizers' build.
  const double cpu = cpuSecondsOf([&] { value = get(L"bound.ini", L"DUP\u00c9", L"k"); });
  EXPECT_EQ(value, L"first");
  EXPECT_LE(cpu, 3.0);
  EXPECT_EQ(get(L"bound.ini", widen(names.back()).c_str(), L"k"), L"v");
  const std::wstring sections = get(L"bound.ini", nullptr, nullptr, L"", 1 << 20);
  EXPECT_EQ(sections.size(), names.size() * 11 + 5);
  EXPECT_TRUE(sections.ends_with(std::wstring(L"Dup\u00e9\0", 5)));
}

// Sections of one name, case aside, answer from the first, which a write
// changes: in an ANSI file, and in a UTF-16 one where halves of characters
// that stand alone, different bytes, read as the same U+FFFD.
TEST_F(Profile, DuplicateSectionsAnswerFromTheFirst) {
  struct Case {
    const char* file;
    std::string bytes;
    std::wstring asked;
    std::wstring listed;
  } cases[] = {
      {"ansi.ini", "[Dup\xE9]\r\nk=1\r\n[DUP\xC9]\r\nk=2\r\nj=3\r\n", L"dUP\u00e9", L"Dup\u00e9"},
      {"wide.ini", utf16(u"[\xD800x]\r\nk=1\r\n[\xDC00X]\r\nk=2\r\nj=3\r\n"), L"\uFFFDX", L"\uFFFDx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    put(c.file, c.bytes);
    const std::wstring file = widen(c.file);
    EXPECT_EQ(get(file, c.asked.c_str(), L"k"), L"1");
    EXPECT_EQ(get(file, c.asked.c_str(), L"j", L"none"), L"none");
    EXPECT_EQ(get(file, nullptr, nullptr), c.listed + L'\0');
    ASSERT_TRUE(WritePrivateProfileStringW(c.asked.c_str(), L"k", L"4", name(file).c_str()));
    EXPECT_EQ(get(file, c.asked.c_str(), L"k"), L"4");
    EXPECT_EQ(get(file, c.asked.c_str(), nullptr), std::wstring(L"k\0", 2));
  }
}

// A name an ANSI file cannot hold is stored as '?' for each character beyond
// the code page, and so is the name asked for, as the file would store it:
// a second write replaces what the first wrote, and reads and deletes find
// it. A UTF-16 file stores any character but half of one, which it stores
// as U+FFFD.
TEST_F(Profile, NamesAreFoundAsTheFileStoresThem) {
  const std::wstring lone(1, static_cast<wchar_t>(0xD800));
  struct Case {
    const char* file;
    std::string start;
    std::wstring section;
    std::wstring key;
    std::string stored;  // after the writes
    std::wstring listed;
  } cases[] = {
      {"ansi.ini", "", L"\u0130stanbul", L"\u011Fehir", "[?stanbul]\r\n?ehir=2\r\n", L"?stanbul"},
      {"wide.ini", "\xFF\xFE", L"x" + lone, lone + L"k", utf16(u"[x\uFFFD]\r\n\uFFFDk=2\r\n"), L"x\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    put(c.file, c.start);
    const std::wstring file = name(widen(c.file));
    ASSERT_TRUE(WritePrivateProfileStringW(c.section.c_str(), c.key.c_str(), L"1", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(c.section.c_str(), c.key.c_str(), L"2", file.c_str()));
    EXPECT_EQ(bytes(c.file), c.stored);
    EXPECT_EQ(get(widen(c.file), c.section.c_str(), c.key.c_str()), L"2");
    EXPECT_EQ(get(widen(c.file), nullptr, nullptr), c.listed + L'\0');
    ASSERT_TRUE(WritePrivateProfileStringW(c.section.c_str(), c.key.c_str(), nullptr, file.c_str()));
    EXPECT_EQ(get(widen(c.file), c.section.c_str(), c.key.c_str(), L"gone"), L"gone");
    ASSERT_TRUE(WritePrivateProfileStringW(c.section.c_str(), nullptr, nullptr, file.c_str()));
    EXPECT_EQ(bytes(c.file), c.start);
  }
}

// A section of two million keys at the 4 MB bound, its keys read one by one
// as a program reads a list it numbers (Entry0, Entry1...): through the
// section's index of its keys, made at the first read, 10,000 reads take
// about 0.3 s. A search of the section's lines took 60 to 70 ms a read: the
// loop stops once past the bound rather than spend ten minutes.
TEST_F(Profile, KeysOfASectionAtTheBoundAreEachFoundWithoutASearch) {
  put("keys.ini", keysAtTheBound());
  waitUntilSettled(real("keys.ini"));
  constexpr int kReads = 10000;
  constexpr double kBound = 10.0;  // the margin is for the sanitizers' build (a few seconds)
  int read = 0, found = 0;
  const double start = threadCpuSeconds();
  for (; read < kReads && threadCpuSeconds() - start <= kBound; ++read)
    found += get(L"keys.ini", L"BIG", (L"entry" + std::to_wstring(read)).c_str(), L"none") != L"none";
  const double cpu = threadCpuSeconds() - start;
  EXPECT_EQ(read, kReads) << "stopped after " << cpu << " s of processor time";
  EXPECT_LE(cpu, kBound);
  EXPECT_EQ(found, read == kReads ? 1 : 0);
  EXPECT_EQ(get(L"keys.ini", L"Big", L"  eNTRY9999 "), L"last");
  EXPECT_EQ(get(L"keys.ini", L"Big", L"z", L"none"), L"");
  // Its parse is let go, so that other tests of the process find room.
  fs::remove(real("keys.ini"));
  EXPECT_EQ(get(L"keys.ini", L"Big", L"z", L"none"), L"none");
}

// Reads of many small files, each once, as a program that keeps a settings
// file per job reads them: each costs what one read does, however many
// files were read before (a search of every file kept made the last
// thousands cost ten times the first).
TEST_F(Profile, ManySmallFilesReadOnceEachCostWhatOneReadDoes) {
  constexpr int kFiles = 20000, kMeasured = 2000;
  fs::create_directory(real("many"));
  std::vector<std::wstring> files;
  for (int i = 0; i < kFiles; ++i) {
    put("many/job" + std::to_string(i) + ".ini", "[JOB]\r\nNumber=" + std::to_string(i) + "\r\n");
    files.push_back(name(L"many\\job" + std::to_wstring(i) + L".ini"));
  }
  int wrong = 0;
  const auto readFiles = [&](int from, int to) {
    for (int i = from; i < to; ++i)
      wrong += static_cast<int>(GetPrivateProfileIntW(L"JOB", L"Number", -1, files[i].c_str())) != i;
  };
  const double first = cpuSecondsOf([&] { readFiles(0, kMeasured); });
  readFiles(kMeasured, kFiles - kMeasured);
  const double last = cpuSecondsOf([&] { readFiles(kFiles - kMeasured, kFiles); });
  EXPECT_EQ(wrong, 0);
  EXPECT_LE(last, 2 * first + 0.05) << "the first " << first << " s, the last " << last << " s";
}

}  // namespace
