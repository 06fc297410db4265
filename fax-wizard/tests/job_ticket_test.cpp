/*
 * Checks how WriteTicket turns a CRecipientArray and CoverPageSettings into the driver's job
 * ticket, how the sender's part of the cover sheet is kept in Cover.ini and read back by
 * ReadCoverDefaults, and where PrnFileFor and CoverIniFor put their files. Each JobTicketTest
 * starts from a Spool folder holding a ticket with the JOB keys the driver writes first. It fills
 * the recipient list through AddBookContact or AddTyped and calls WriteTicket with the fixed clock
 * kNow. It then parses the result with ParseIni and compares sections and keys in their order.
 * Cover.ini is checked beside the ticket, both as parsed keys and byte for byte where its
 * encoding, or its being left untouched, is what matters.
 */
#include "JobTicket.h"
#include "fennix_test_support.h"

#include <win/profile.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <functional>

namespace fennix::test {
namespace {

namespace fs = std::filesystem;

// The fields follow SYSTEMTIME order: year, month, day of week, day, hour, minute, second,
// milliseconds. The hour 21 is why %D in the JOB section ends in 9:05:09 PM, and the day of week
// plays no part in any expected text.
constexpr SYSTEMTIME kNow = {2026, 12, 1, 14, 21, 5, 9, 0};

// Each test gets a fresh TempFolder. Members are built in declaration order, so folder exists
// before ticket, ticketFile and coverFile are derived from it.
class JobTicketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // WriteTicket is not expected to create folders (see
    // AnUnwritableTicketIsAFailureWithNothingWritten), so Spool must exist before the driver's
    // keys are written into it.
    std::filesystem::create_directory(folder / "Spool");
    // What the driver writes before the call.
    for (const auto& [key, value] : IniKeys{{L"Resource", L"k3mzpa.ini"}, {L"PaperSize", L"9"}})
      ASSERT_TRUE(WritePrivateProfileStringW(L"JOB", key.c_str(), value.c_str(), ticket.c_str()));
  }
  // Book contacts carry the book's own index as their key and are added with the typed flag false,
  // so adding the same index again only raises its count.
  void AddBookContact(int index, const std::wstring& name, const std::wstring& fax, const std::wstring& company) {
    tagAddressRecord r = MakeContact(name, fax, company);
    r.index = index;
    recipients.AddEntry(r, false);
  }
  // Typed numbers take their key from NextTypedKey, which starts at 1000 and never hands a key out
  // twice, and are added with the typed flag true; name and company stay empty.
  void AddTyped(const std::wstring& number) {
    tagAddressRecord r = MakeContact(L"", number);
    r.index = recipients.NextTypedKey();
    recipients.AddEntry(r, true);
  }
  // Every To, From and Subject label and value is set, so each of the 24 CoverPage keys gets a
  // distinct value. The sender's company and name are non-ANSI characters, which shows what the
  // 8-bit ticket and the UTF-16LE Cover.ini each keep. The honorific position is left at its
  // default.
  static CoverPageSettings FilledCover() {
    CoverPageSettings c;
    c.m_nCoverEnable = 1;
    c.m_nTemplate = 1;
    c.m_strToTitle = L"To";
    c.m_strFromTitle = L"From";
    c.m_strSubjectTitle = L"Subject";
    c.m_strToCompanyLabel = L"Company:";
    c.m_strToCompany = L"Acme";
    c.m_strToDepartmentLabel = L"Dept:";
    c.m_strToDepartment = L"Sales";
    c.m_strToNameLabel = L"Name:";
    c.m_strToName = L"Eve";
    c.m_strFromCompanyLabel = L"Our company:";
    c.m_strFromCompany = L"\u682a\u5f0f\u4f1a\u793e";
    c.m_strFromDepartmentLabel = L"Our dept:";
    c.m_strFromDepartment = L"R&D";
    c.m_strFromNameLabel = L"Our name:";
    c.m_strFromName = L"\u5c71\u7530";
    c.m_strFromPhoneLabel = L"Phone:";
    c.m_strFromPhone = L"555";
    c.m_strFromFaxLabel = L"Fax:";
    c.m_strFromFax = L"556";
    c.m_strSubject = L"Offer";
    // The \x01 characters pass through WriteTicket unchanged, unlike CR and LF, which
    // LineBreaksInValuesNeverBecomeLinesOfTheirOwn shows replaced by blanks.
    c.m_strComment = L"line1\x01\x01line2";
    c.m_strBitmapFile = L"C:\\logo.bmp";
    return c;
  }

  TempFolder folder;
  // The same file twice: as the Windows path the code under test is given, and as the host path
  // that ParseIni and std::filesystem read.
  std::wstring ticket = folder.win("Spool\\J1Ticket.ini");
  std::filesystem::path ticketFile = folder / "Spool" / "J1Ticket.ini";
  std::filesystem::path coverFile = folder / "Spool" / "Cover.ini";
  CRecipientArray recipients;
};

// With the cover sheet off, CoverPage holds only %E=0 and no Cover.ini is made. Recipients become
// Recipient1 and Recipient2 in list order, the book contact first.
TEST_F(JobTicketTest, RecipientsFromTheBookAndTypedWithTheCoverOff) {
  AddBookContact(4, L"Eve", L"03-555", L"Acme");
  AddTyped(L"0P123");
  ASSERT_TRUE(WriteTicket(ticket, recipients, CoverPageSettings{}, L"", kNow));

  const IniFile ini = ParseIni(ticketFile);
  EXPECT_FALSE(ini.unicode);  // the driver's own file keeps its encoding
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::wstring>{L"JOB", L"Recipient1", L"Recipient2", L"CoverPage"}));
  // The driver's two JOB keys come first and keep their values; the wizard's keys follow them.
  // PrnFile is derived from the ticket's name: J1Ticket.ini gives J1Data.prn in the same folder.
  const std::wstring prn = folder.win("Spool\\J1Data.prn");
  EXPECT_EQ(ini.Section(L"JOB")->keys, (IniKeys{{L"Resource", L"k3mzpa.ini"},
                                                {L"PaperSize", L"9"},
                                                {L"JobName", L""},
                                                {L"UserName", L""},
                                                {L"NumRecipients", L"2"},
                                                {L"PrnFile", prn},
                                                {L"JobPort", L""},
                                                {L"%D", L"12/14/2026,9:05:09 PM"},
                                                {L"%T", L"12/14/2026"},
                                                {L"%E", L""}}));
  EXPECT_EQ(ini.Section(L"Recipient1")->keys, (IniKeys{{L"%N", L"Eve"}, {L"%F", L"03-555"}, {L"%C", L"Acme"}}));
  // A typed number has no name or company, so %N and %C are written empty rather than left out.
  EXPECT_EQ(ini.Section(L"Recipient2")->keys, (IniKeys{{L"%N", L""}, {L"%F", L"0P123"}, {L"%C", L""}}));
  EXPECT_EQ(ini.Section(L"CoverPage")->keys, (IniKeys{{L"%E", L"0"}}));
  EXPECT_FALSE(std::filesystem::exists(coverFile));
}

// Honorific position 2 appends the honorific to the To name after two blanks. Template 7 lies past
// the last template and is written as 2.
TEST_F(JobTicketTest, TheCoverOnWritesItsKeysAndTheSendersDetailsBesideTheTicket) {
  AddTyped(L"1");
  CoverPageSettings cover = FilledCover();
  cover.m_nHonorific = 2;
  cover.m_nTemplate = 7;  // out of range: the last template
  ASSERT_TRUE(WriteTicket(ticket, recipients, cover, L"Sama", kNow));

  const IniFile ini = ParseIni(ticketFile);
  // Titles and labels come first, then the matching values under keys ending in C, then subject,
  // comment and picture. The ticket stays 8-bit, so each character it cannot hold becomes one '?':
  // four for the company, two for the name.
  EXPECT_EQ(ini.Section(L"CoverPage")->keys,
            (IniKeys{{L"%E", L"1"},           {L"%T", L"2"},          {L"%TT", L"To"},
                     {L"%FT", L"From"},       {L"%ST", L"Subject"},   {L"%TC", L"Company:"},
                     {L"%TD", L"Dept:"},      {L"%TN", L"Name:"},     {L"%FC", L"Our company:"},
                     {L"%FD", L"Our dept:"},  {L"%FN", L"Our name:"}, {L"%FP", L"Phone:"},
                     {L"%FF", L"Fax:"},       {L"%TCC", L"Acme"},     {L"%TDC", L"Sales"},
                     {L"%TNC", L"Eve  Sama"}, {L"%FCC", L"????"},  // the driver's ANSI ticket cannot hold them
                     {L"%FDC", L"R&D"},       {L"%FNC", L"??"},       {L"%FPC", L"555"},
                     {L"%FFC", L"556"},       {L"%S", L"Offer"},      {L"%C", L"line1\x01\x01line2"},
                     {L"%B", L"C:\\logo.bmp"}}));

  // Cover.ini: in the ticket's folder, UTF-16LE, with the sender's values.
  const IniFile saved = ParseIni(coverFile);
  // Unlike the ticket, Cover.ini is UTF-16LE, so the sender's company and name survive whole. It
  // holds only the template, the five sender values and the picture.
  EXPECT_TRUE(saved.unicode);
  EXPECT_EQ(saved.Section(L"CoverPage")->keys, (IniKeys{{L"%T", L"2"},
                                                        {L"%FC", L"\u682a\u5f0f\u4f1a\u793e"},
                                                        {L"%FD", L"R&D"},
                                                        {L"%FN", L"\u5c71\u7530"},
                                                        {L"%FP", L"555"},
                                                        {L"%FF", L"556"},
                                                        {L"%B", L"C:\\logo.bmp"}}));

  // The next job starts with the cover off and the sender's details back.
  CoverPageSettings next;
  // Both fields start non-zero, so the checks below show ReadCoverDefaults resetting them rather
  // than a default left in place.
  next.m_nCoverEnable = 1;
  next.m_nHonorific = 3;
  // ReadCoverDefaults turns the cover off and sets the honorific to 0 whatever they held. It
  // restores the template, the sender's fields and the picture from Cover.ini. The To fields are
  // never stored there, so the To name stays empty.
  ReadCoverDefaults(ticket, next);
  EXPECT_EQ(next.m_nCoverEnable, 0);
  EXPECT_EQ(next.m_nHonorific, 0);
  EXPECT_EQ(next.m_nTemplate, 2);
  EXPECT_EQ(next.m_strFromCompany, L"\u682a\u5f0f\u4f1a\u793e");
  EXPECT_EQ(next.m_strFromName, L"\u5c71\u7530");
  EXPECT_EQ(next.m_strBitmapFile, L"C:\\logo.bmp");
  EXPECT_EQ(next.m_strToName, L"");
}

// A Cover.ini without the mark (here 8-bit text from an earlier writer) is
// replaced whole: the mark and the wizard's keys alone, in UTF-16LE, and
// nothing left beside it; a read-only one is kept as it is.
TEST_F(JobTicketTest, AnEightBitCoverIniIsRewrittenAsUnicode) {
  // 8-bit text with no FF FE mark at its start.
  const std::string eightBit = "[CoverPage]\r\n%T=0\r\n%FC=Old Co\r\n";
  WriteBytes(coverFile, std::vector<uint8_t>(eightBit.begin(), eightBit.end()));
  AddTyped(L"1");
  ASSERT_TRUE(WriteTicket(ticket, recipients, FilledCover(), L"", kNow));
  const std::u16string text =
      u"\uFEFF[CoverPage]\r\n%T=1\r\n%FC=\u682a\u5f0f\u4f1a\u793e\r\n%FD=R&D\r\n"
      u"%FN=\u5c71\u7530\r\n%FP=555\r\n%FF=556\r\n%B=C:\\logo.bmp\r\n";
  std::vector<uint8_t> expected;
  // Each UTF-16 code unit is stored low byte first, so the leading U+FEFF becomes the bytes FF FE
  // that the rewritten file must start with.
  for (const char16_t unit : text) expected.insert(expected.end(), {uint8_t(unit & 0xFF), uint8_t(unit >> 8)});
  EXPECT_EQ(ReadBytes(coverFile), expected);
  // Only these two files remain in Spool: no other file is left beside Cover.ini after the
  // rewrite.
  EXPECT_EQ(FileNames(folder / "Spool"), (std::set<std::string>{"Cover.ini", "J1Ticket.ini"}));

  WriteBytes(coverFile, std::vector<uint8_t>(eightBit.begin(), eightBit.end()));
  // A read-only Cover.ini makes WriteTicket return false as a whole, and the old 8-bit bytes stay
  // as they were.
  std::filesystem::permissions(coverFile, std::filesystem::perms::owner_read);
  EXPECT_FALSE(WriteTicket(ticket, recipients, FilledCover(), L"", kNow));
  EXPECT_EQ(ReadBytes(coverFile), std::vector<uint8_t>(eightBit.begin(), eightBit.end()));
}

// A Cover.ini the wizard could not read as it opened (the machine folder
// refused for a moment, a file past the 4 MB an INI file may have) holds the
// sender's details it did not see: the ticket is written with the cover sheet
// as the user left it, and Cover.ini stays as it is, byte for byte.
TEST_F(JobTicketTest, ACoverIniThatCouldNotBeReadIsLeftAsItIs) {
  const fs::path machine = folder / "machine";
  // The first case needs a ticket on drive C, so its Cover.ini lies in the host folder that
  // platform::driveRoot maps to C:\.
  const fs::path onDriveC = platform::driveRoot(L'C').value() / "Spool";
  fs::create_directories(onDriveC);
  // Each case names a ticket and its Cover.ini, what to do just before ReadCoverDefaults reads,
  // and what to do right after. It also gives the error that must end up in m_nCoverIniUnread. The
  // second case grows Cover.ini to 4 << 20 plus 1, that is 4,194,305 bytes.
  struct Case {
    const char* what;
    std::wstring ticket;
    fs::path cover;
    std::function<void()> before;  // as the wizard reads Cover.ini
    std::function<void()> after;   // before the ticket is written
    DWORD expected;
  } cases[] = {
      {"the machine folder refused for a moment", L"C:\\Spool\\J1Ticket.ini", onDriveC / "Cover.ini",
       [&] { ASSERT_EQ(::chmod(machine.c_str(), 0777), 0); }, [&] { ASSERT_EQ(::chmod(machine.c_str(), 0700), 0); },
       ERROR_ACCESS_DENIED},
      {"a file past the bound", ticket, coverFile, [&] { fs::resize_file(coverFile, (4u << 20) + 1); }, [] {},
       ERROR_NOT_ENOUGH_MEMORY},
  };
  AddTyped(L"1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // This first write with the filled cover stores the sender's details in Cover.ini, so the
    // unread file holds something that must not be lost.
    ASSERT_TRUE(WriteTicket(c.ticket, recipients, FilledCover(), L"", kNow));  // the sender's details kept
    c.before();
    // Taken before ReadCoverDefaults; Cover.ini must still match these bytes after the second
    // WriteTicket.
    const std::vector<uint8_t> kept = ReadBytes(c.cover);
    CoverPageSettings cover;
    ReadCoverDefaults(c.ticket, cover);
    c.after();
    // When Cover.ini could not be read, m_nCoverIniUnread holds the Win32 error and the sender's
    // fields stay empty.
    EXPECT_EQ(cover.m_nCoverIniUnread, c.expected);
    EXPECT_EQ(cover.m_strFromCompany, L"");
    cover.m_nCoverEnable = 1;
    cover.m_strFromName = L"Typed";
    // The cover is switched on with a typed sender name. The ticket must carry it as %FNC, while
    // Cover.ini, unread this time, is left byte for byte as it was.
    ASSERT_TRUE(WriteTicket(c.ticket, recipients, cover, L"", kNow));
    const IniFile written = ParseIni(platform::hostPath(c.ticket));
    const auto& keys = written.Section(L"CoverPage")->keys;
    EXPECT_EQ(std::ranges::find(keys, L"%FNC", &IniKeys::value_type::first)->second, L"Typed");
    EXPECT_EQ(ReadBytes(c.cover), kept);
  }
}

// Position 0 adds no honorific, 1 puts it after the To company, and 2 and 3 after the To name,
// each time after two blanks.
TEST_F(JobTicketTest, TheHonorificGoesWhereItsPositionPutsItOnce) {
  CoverPageSettings cover = FilledCover();
  const struct {
    int position;
    const wchar_t *company, *name;
  } cases[] = {{0, L"Acme", L"Eve"}, {1, L"Acme  Hon", L"Eve"}, {2, L"Acme", L"Eve  Hon"}, {3, L"Acme", L"Eve  Hon"}};
  for (const auto& each : cases) {
    cover.m_nHonorific = each.position;
    ASSERT_TRUE(WriteTicket(ticket, recipients, cover, L"Hon", kNow));
    // A second call with the same settings must give the same values, so the honorific is not
    // appended to what the first call wrote.
    ASSERT_TRUE(WriteTicket(ticket, recipients, cover, L"Hon", kNow));  // written twice, appended once
    const IniFile ini = ParseIni(ticketFile);
    const auto& keys = ini.Section(L"CoverPage")->keys;
    EXPECT_EQ(std::ranges::find(keys, L"%TCC", &IniKeys::value_type::first)->second, each.company);
    EXPECT_EQ(std::ranges::find(keys, L"%TNC", &IniKeys::value_type::first)->second, each.name);
  }
}

// Values holding CR or LF, or text shaped like a section header or a key, must stay inside their
// own key.
TEST_F(JobTicketTest, LineBreaksInValuesNeverBecomeLinesOfTheirOwn) {
  AddBookContact(0, L"Eve\r\n[JOB]", L"1", L"Co\rNumRecipients=99");
  CoverPageSettings cover = FilledCover();
  cover.m_strComment = L"a\nb\rc";
  cover.m_strFromName = L"x\n%T=0";
  ASSERT_TRUE(WriteTicket(ticket, recipients, cover, L"", kNow));
  const IniFile ini = ParseIni(ticketFile);
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::wstring>{L"JOB", L"Recipient1", L"CoverPage"}));
  // Each CR and each LF becomes one blank: "\r\n" gives two blanks, and a lone "\r" gives one.
  EXPECT_EQ(ini.Section(L"Recipient1")->keys,
            (IniKeys{{L"%N", L"Eve  [JOB]"}, {L"%F", L"1"}, {L"%C", L"Co NumRecipients=99"}}));
  const auto& keys = ini.Section(L"CoverPage")->keys;
  // Still 24 keys: the "%T=0" inside the sender's name did not become a key of its own, and
  // Cover.ini likewise keeps its 7 keys.
  EXPECT_EQ(keys.size(), 24u);
  EXPECT_EQ(std::ranges::find(keys, L"%C", &IniKeys::value_type::first)->second, L"a b c");
  EXPECT_EQ(ParseIni(coverFile).Section(L"CoverPage")->keys.size(), 7u);
}

// A ticket in a folder that does not exist makes WriteTicket return false, and the folder is not
// created.
TEST_F(JobTicketTest, AnUnwritableTicketIsAFailureWithNothingWritten) {
  const std::wstring missing = folder.win("Gone\\J2Ticket.ini");
  CoverPageSettings cover = FilledCover();
  EXPECT_FALSE(WriteTicket(missing, recipients, cover, L"", kNow));
  EXPECT_FALSE(std::filesystem::exists(folder / "Gone"));
}

// Template values are clamped to 0..2: "9" becomes 2 and "-1" becomes 0, and an empty or
// non-numeric value reads as 0.
TEST_F(JobTicketTest, CoverDefaultsReadValuesOfAnyLengthAndClampTheTemplate) {
  const std::wstring cover = CoverIniFor(ticket);
  const struct {
    const wchar_t* value;
    int expected;
  } templates[] = {{L"1", 1}, {L"9", 2}, {L"-1", 0}, {L"", 0}, {L"x", 0}};
  for (const auto& each : templates) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"CoverPage", L"%T", each.value, cover.c_str()));
    CoverPageSettings read;
    ReadCoverDefaults(ticket, read);
    EXPECT_EQ(read.m_nTemplate, each.expected);
  }
  // Whole, however long (a value cut would be written back cut).
  for (const size_t length : {599u, 600u, 601u, 1199u, 1200u, 70000u}) {
    // Lengths on both sides of 600 and 1200, and 70000, which is past 65535, must each come back
    // whole with no read error recorded.
    SCOPED_TRACE(length);
    const std::wstring name(length, L'a'), picture = L"C:\\" + std::wstring(length, L'b') + L".bmp";
    ASSERT_TRUE(WritePrivateProfileStringW(L"CoverPage", L"%FN", name.c_str(), cover.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"CoverPage", L"%B", picture.c_str(), cover.c_str()));
    CoverPageSettings read;
    ReadCoverDefaults(ticket, read);
    EXPECT_EQ(read.m_strFromName, name);
    EXPECT_EQ(read.m_strBitmapFile, picture);
    EXPECT_EQ(read.m_nCoverIniUnread, ERROR_SUCCESS);
  }
}

// A trailing "Ticket.ini", matched without regard to case, is replaced by "Data.prn" in the same
// folder; a name without that ending gets no data file. Cover.ini goes in the ticket's folder, or
// in C:\Windows when the path has no folder, an empty path included.
TEST(TicketPaths, DataFileAndCoverIniFollowTheTicket) {
  TempFolder folder;
  const struct {
    const wchar_t *ticket, *prn, *cover;
  } cases[] = {
      {L"C:\\Jobs\\Fax7Ticket.ini", L"C:\\Jobs\\Fax7Data.prn", L"C:\\Jobs\\Cover.ini"},
      {L"Q52816Ticket.ini", L"Q52816Data.prn", L"C:\\Windows\\Cover.ini"},
      {L"C:\\J\\TICKET.INI", L"C:\\J\\Data.prn", L"C:\\J\\Cover.ini"},
      {L"T.ini", L"", L"C:\\Windows\\Cover.ini"},
      {L"C:\\Jobs\\job.ini", L"", L"C:\\Jobs\\Cover.ini"},
      {L"", L"", L"C:\\Windows\\Cover.ini"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(PrnFileFor(each.ticket), each.prn);
    EXPECT_EQ(CoverIniFor(each.ticket), each.cover);
  }
}

}  // namespace
}  // namespace fennix::test
