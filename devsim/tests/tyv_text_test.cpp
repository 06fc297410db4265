// Splitting "@TYV_SET" text into elements.
#include <devsim/tyv_text.h>

#include <gtest/gtest.h>

namespace devsim {
namespace {

// Each element is the marker, a three-digit keyword count, the keyword, a three-digit value count
// and the value, e.g. 004 then DHCP, 003 then OFF.
TEST(TyvText, SplitsRunTogetherElements) {
  const std::string text = "@TYV_SET004DHCP003OFF@TYV_SET006IPADDR012192.168.1.20";
  ASSERT_EQ(text.size(), 53u);
  TyvParse p = parseTyvText(text);
  EXPECT_TRUE(p.error.empty());
  // complete equals the whole length because nothing is left unparsed.
  EXPECT_EQ(p.complete, text.size());
  ASSERT_EQ(p.elements.size(), 2u);
  EXPECT_EQ(p.elements[0], (TyvElement{"DHCP", "OFF"}));
  EXPECT_EQ(p.elements[1], (TyvElement{"IPADDR", "192.168.1.20"}));
}

TEST(TyvText, TakesEmptyValuesAndValuesThatLookLikeElements) {
  // Count 007 takes WEPKEY0 as the keyword and 000 gives an empty value. PASSWORD's count 008 then
  // takes the eight characters @TYV_SET as its value.
  TyvParse p = parseTyvText("@TYV_SET007WEPKEY0000@TYV_SET008PASSWORD008@TYV_SET");
  EXPECT_TRUE(p.error.empty());
  ASSERT_EQ(p.elements.size(), 2u);
  EXPECT_EQ(p.elements[0].keyword, "WEPKEY0");  // the counts decide, not the look of the text
  EXPECT_EQ(p.elements[0].value, "");
  EXPECT_EQ(p.elements[1].value, "@TYV_SET");
}

TEST(TyvText, AnUnfinishedElementIsLeftForLater) {
  for (std::string text : {"@TYV_S", "@TYV_SET00", "@TYV_SET006COPI", "@TYV_SET006COPIES0", "@TYV_SET006COPIES0023"}) {
    // The prefix is one whole 16-byte element, so complete stays 16 however far the cut-off
    // element got, and no error is reported.
    TyvParse p = parseTyvText("@TYV_SET001A001B" + text);
    EXPECT_TRUE(p.error.empty()) << text;
    EXPECT_EQ(p.elements.size(), 1u) << text;
    EXPECT_EQ(p.complete, 16u) << text;
  }
}

TEST(TyvText, MalformedTextIsReportedWhereItGoesWrong) {
  for (std::string text : {"X", "@TYV_SET0A1COPIES", "@TYV_SET000", "@TYV_SET006COPIESxyz", "@TYV_SEX"}) {
    // Bad text after the good prefix sets error, while complete still marks the 16 bytes parsed
    // before it.
    TyvParse p = parseTyvText("@TYV_SET001A001B" + text);
    EXPECT_FALSE(p.error.empty()) << text;
    EXPECT_EQ(p.complete, 16u) << text;
  }
}

TEST(TyvText, ElementsAreWrittenWithThreeDigitCounts) {
  // Both counts are zero-padded to three digits.
  EXPECT_EQ(tyvElement("TESTPAGE", "CRREGTRAY1"), "@TYV_SET008TESTPAGE010CRREGTRAY1");
  EXPECT_EQ(tyvElement("2SIDEDPRINT", ""), "@TYV_SET0112SIDEDPRINT000");
  EXPECT_EQ(tyvElement("X", std::string(1000, 'v')), "") << "a count above 999 cannot be written";
}

}  // namespace
}  // namespace devsim
