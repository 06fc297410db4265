// The job settings' texts and the help call.
#include "Wizard.h"
#include "fax_driver.h"

#include <gtest/gtest.h>

namespace fennix::test {
namespace {

// Paper codes 5, 8, 9 and 12 have texts of their own, as do orientation code 2 and quality codes 1
// and 2. Any other code, negative included, gets the first text of its kind.
TEST(JobSettingTexts, EachCodeHasItsTextAndAnyOtherTheFirst) {
  const struct {
    int code, paper, orientation, quality;
  } cases[] = {{0, 3001, 14351, 14361},  {1, 3001, 14351, 14362}, {2, 3001, 14352, 14363}, {5, 3005, 14351, 14361},
               {7, 3001, 14351, 14361},  {8, 3008, 14351, 14361}, {9, 3009, 14351, 14361}, {11, 3001, 14351, 14361},
               {12, 3012, 14351, 14361}, {-1, 3001, 14351, 14361}};
  for (const auto& each : cases) {
    EXPECT_EQ(PaperSizeTextNumber(each.code), each.paper) << each.code;
    EXPECT_EQ(OrientationTextNumber(each.code), each.orientation) << each.code;
    EXPECT_EQ(FaxQualityTextNumber(each.code), each.quality) << each.code;
  }
}

// The address is the help file, "::/Orvfaxgr/" and the topic. With a 240-character file name it no
// longer fits and ShowHelpTopic opens nothing, so only the first call is recorded.
TEST(Help, APageAddressTooLongForItsBufferOpensNothing) {
  FaxDriver driver;  // a machine of its own
  ui::clearShellRecords();
  Files().m_strHelpFile = L"C:\\Help\\ORVFAXIM.chm";
  ShowHelpTopic(L"IDH_DESTINATION_DLG.htm");
  Files().m_strHelpFile = L"C:\\" + std::wstring(240, L'h') + L".chm";
  ShowHelpTopic(L"IDH_DESTINATION_DLG.htm");
  const auto help = ui::helpRequests();
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].file, L"C:\\Help\\ORVFAXIM.chm::/Orvfaxgr/IDH_DESTINATION_DLG.htm");
  EXPECT_EQ(help[0].command, HH_DISPLAY_TOPIC);
}

TEST(Texts, ALongTextToShowIsCutToItsBufferAndALongPathIsRefused) {
  FaxDriver driver;
  auto texts = DriverTexts();
  texts[14001] = std::wstring(300, L'w');
  texts[14004] = std::wstring(259, L'v');
  driver.WriteTexts(texts);
  Files().m_strTextFile = driver.folder.win("ui.ini");
  Files().m_strTicketFile = driver.ticket;
  WritePrivateProfileStringW(L"JOB", L"Resource", (L"C:\\" + std::wstring(300, L'r')).c_str(), driver.ticket.c_str());
  ui::AnsweredBoxes boxes;
  // A 300-character text is cut to 259 characters, and one of exactly 259 is kept whole.
  EXPECT_EQ(GetUIText(14001), CString(std::wstring(259, L'w').c_str()));
  EXPECT_EQ(GetUIText(14004), CString(std::wstring(259, L'v').c_str()));
  // A Resource path too long for its buffer is refused: GetJobString returns empty and warns once,
  // naming the key.
  EXPECT_EQ(GetJobString(L"Resource"), CString());
  EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{L"Resource\n\n\n\n"});
}

}  // namespace
}  // namespace fennix::test
