/*
 * Tests the StatusDisplay functions that turn a 64-byte status block and model data into what the
 * monitor shows. These cover the matched status-table row (text, icon, area, picture), the warning
 * kind by priority, the model's display name and picture, the tray tooltip, the window title, the
 * tray digest, the picture's layer list and the About logo. Most tests are table-driven: each case
 * holds inputs and expected outputs, and a loop checks the function against every case.
 * statusBlock gives a block with only the state bytes set, so each test adds just the bytes it
 * exercises.
 */
#include "StatusDisplay.h"

#include "ResourceText.h"
#include "test_print.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// All other bytes are zero, so no warning, tray or option bit is set unless a test sets it.
std::array<BYTE, 64> statusBlock(BYTE state, BYTE subState = 0) {
  std::array<BYTE, 64> block{};
  block[kStateByte] = state;
  block[kSubStateByte] = subState;
  return block;
}

// MatchStatusRow compares the sub-state only for depth-2 rows: state 1 with sub-state 77 still
// matches its depth-1 row.
TEST(StatusTable, RowsMatchByDepthInOrder) {
  struct Case {
    BYTE state, subState;
    WORD textId, iconId;
    int area, picture;
  } cases[] = {
      {1, 77, 801, kIconNormal, 0, 12},  // depth 1 ignores the sub-state
      {2, 0, 802, kIconWarmingUp, 0, 13},
      {2, 1, 806, kIconNormal, 0, 11},
      {4, 0, 803, kIconPrinting, 0, 14},
      {38, 2, 839, kIconError, 6, 9},
      {34, 6, 834, kIconError, 1, 19},
      {43, 2, 845, kIconError, 1, 25},
      {kNotAnswering, 3, 805, kIconNoResponse, 0, 17},
  };
  for (const auto& c : cases) {
    const StatusRow* row = MatchStatusRow(c.state, c.subState, 0);
    ASSERT_NE(row, nullptr) << int(c.state);
    EXPECT_EQ(row->textId, c.textId);
    EXPECT_EQ(row->iconId, c.iconId);
    EXPECT_EQ(row->area, c.area);
    EXPECT_EQ(row->picture, c.picture);
  }
  // A state with no row for that sub-state, or an unknown state such as 0, yields nullptr rather
  // than a default row.
  EXPECT_EQ(MatchStatusRow(2, 5, 0), nullptr);
  EXPECT_EQ(MatchStatusRow(0, 0, 0), nullptr);
  EXPECT_EQ(MatchStatusRow(38, 0, 0), nullptr);
  EXPECT_EQ(GetStatusTableLast(3), kStatusRows);
}

TEST(StatusTable, EveryRowHasItsTextAndAKnownIcon) {
  // Every row must load a non-empty text, use an icon between kIconNormal and kIconNoResponse, and
  // have depth 1 or 2.
  for (const StatusRow& row : StatusDisplayTable) {
    EXPECT_FALSE(LoadText(row.textId).IsEmpty()) << row.textId;
    EXPECT_GE(row.iconId, kIconNormal);
    EXPECT_LE(row.iconId, kIconNoResponse);
    EXPECT_TRUE(row.depth == 1 || row.depth == 2);
  }
  EXPECT_EQ(LoadText(846), CString(L"Functional problem within the printer.\n\nTurn power switch off, then on.\n\n"
                                   L"If the error appears again, please call service.\n\nSC857"));
  EXPECT_EQ(LoadText(970), CString(L"Functional problem with the printer.\n\nTurn power switch off, then on.\n\n"
                                   L"If the error appears again, please call service.\n\nSC990"));
}

TEST(StatusDisplay, WarningKindsByPriority) {
  struct Case {
    int byte;
    BYTE mask;
    int kind;
    UINT text;
  } cases[] = {{42, 0x01, 1, 872}, {41, 0x10, 2, 878}, {40, 0x40, 3, 878}, {42, 0x04, 4, 871},
               {41, 0x04, 5, 869}, {41, 0x08, 6, 870}, {40, 0x80, 7, 866}, {42, 0x02, 8, 866}};
  for (const auto& c : cases) {
    auto block = statusBlock(1);
    block[c.byte] = c.mask;
    EXPECT_EQ(WarningKind(block), c.kind);
    EXPECT_EQ(WarningTextId(c.kind), c.text);
  }
  auto both = statusBlock(1);
  both[42] = 0x01;
  both[40] = 0x80;
  // With both the kind-1 and kind-7 bits set, the lower kind wins.
  EXPECT_EQ(WarningKind(both), 1);
  EXPECT_EQ(WarningKind(statusBlock(1)), 0);
  EXPECT_EQ(WarningTextId(0), 0u);
  // Warnings are shown in states 1 and 14 but not in 0, 5 or 15.
  EXPECT_TRUE(ShowsWarnings(1));
  EXPECT_TRUE(ShowsWarnings(14));
  EXPECT_FALSE(ShowsWarnings(5));
  EXPECT_FALSE(ShowsWarnings(15));
  EXPECT_FALSE(ShowsWarnings(0));
}

TEST(StatusDisplay, ModelDisplayNamesFollowVariantAndBrand) {
  struct Case {
    int model;
    BYTE variant, brand;
    const wchar_t* name;
    int picture;
  } cases[] = {
      {0, 0, 0, L"ORVAN VX 4100L", kPictureOfPrinter},  {0, 0, 2, L"VX 4100L", kPictureOfPrinter},
      {0, 2, 0, L"VX 4100L", kPictureOfPrinter},        {0, 9, 0, L"ORVAN VX 4100L", kPictureOfPrinter},
      {1, 4, 0, L"VX 520DN", kPictureOfPrinter},        {2, 4, 0, L"ORVAN VX 6200", kPictureOfPrinter},
      {5, 0, 7, L"ORVAN VX 520SN", kPictureOf520SN},    {7, 1, 0, L"ORVAN VX 6200SF", kPictureOfMultifunction},
      {8, 3, 0, L"VX 6300SF", kPictureOfMultifunction}, {42, 0, 0, L"ORVAN VX 520DN", kPictureOfPrinter},
      {-1, 1, 0, L"VX 520DN", kPictureOfPrinter},
  };
  for (const auto& c : cases) {
    const ModelDisplay shown = ModelDisplayFor(c.model, c.variant, c.brand);
    EXPECT_EQ(shown.name, c.name) << c.model;
    EXPECT_EQ(shown.pictureId, c.picture) << c.model;
  }
  // The multifunction check is true at 4 and 8 and false just outside them, at 3 and 9.
  EXPECT_FALSE(IsMultifunctionModel(3));
  EXPECT_TRUE(IsMultifunctionModel(4));
  EXPECT_TRUE(IsMultifunctionModel(8));
  EXPECT_FALSE(IsMultifunctionModel(9));
}

TEST(StatusDisplay, ModelFromTheDriverNamesLeadingCode) {
  int picture = -1, model = -1;
  ASSERT_TRUE(ModelFromDriverName(L"6200SF PS", picture, model));
  EXPECT_EQ(model, 7);
  EXPECT_EQ(picture, kPictureOfMultifunction);
  ASSERT_TRUE(ModelFromDriverName(L"6200 PCL", picture, model));
  EXPECT_EQ(model, 2);
  ASSERT_TRUE(ModelFromDriverName(L"520SN", picture, model));
  EXPECT_EQ(picture, kPictureOf520SN);
  // Reset to -1 so the failing calls can be shown to leave both outputs untouched.
  picture = model = -1;
  // The code must lead the name: a prefix such as "XX" or an empty name returns false.
  EXPECT_FALSE(ModelFromDriverName(L"XX520SN", picture, model));
  EXPECT_FALSE(ModelFromDriverName(L"", picture, model));
  EXPECT_EQ(model, -1);
  EXPECT_EQ(picture, -1);
}

TEST(StatusDisplay, TooltipsAreCutAtAWordBoundary) {
  EXPECT_EQ(TrayTooltipText(L"Ready"), L"Ready");
  const CString sixty(L'a', 60);
  EXPECT_EQ(TrayTooltipText(sixty), sixty);
  // Sixty-one characters with no blank among the first 60 leave nothing to keep, so only the
  // ellipsis remains.
  EXPECT_EQ(TrayTooltipText(sixty + L"b"), L"...");  // no blank among the first 60
  const CString text = LoadText(838);                // "Paper Size Mismatch\n\nPaper of the selected ..."
  const CString tip = TrayTooltipText(text);
  EXPECT_EQ(tip, L"Paper Size Mismatch\n\nPaper of the selected paper size is...");
  // The cut keeps at most 60 characters and adds three dots, so a tip never exceeds 63.
  EXPECT_LE(tip.GetLength(), 63);
}

TEST(StatusDisplay, TitleNamesTheModelWhileTheDeviceAnswers) {
  EXPECT_EQ(MainWindowTitle(1, L"ORVAN VX 6200", L"Office"), L"ORVAN VX 6200 - Office");
  // While the state is kNotAnswering or 0 the model name is left out, but the separator and the
  // printer or port name stay.
  EXPECT_EQ(MainWindowTitle(kNotAnswering, L"ORVAN VX 6200", L"Office"), L" - Office");
  EXPECT_EQ(MainWindowTitle(0, L"ORVAN VX 6200", L"10.0.0.5"), L" - 10.0.0.5");
  // Line feeds become CR LF pairs for the multi-line status box.
  EXPECT_EQ(StatusBoxText(L"a\nb\n\nc"), L"a\r\nb\r\n\r\nc");
}

TEST(StatusDisplay, TrayDigestTakesOnlyTheTrayBytes) {
  auto block = statusBlock(1);
  block[43] = 0xFF;
  block[44] = 9;
  block[47] = 5;  // not a tray byte
  block[57] = 0x1F;
  block[9] = 0xC1;
  const auto digest = TrayDigest(block);
  // The tray bytes are masked rather than copied: 0xFF in byte 43 becomes 0x70, and 0x1F in byte
  // 57 becomes 1.
  EXPECT_EQ(digest[43], 0x70);
  EXPECT_EQ(digest[44], 9);
  // Byte 47 is set in the block but not a tray byte, so it reads 0 in the digest.
  EXPECT_EQ(digest[47], 0);
  EXPECT_EQ(digest[57], 1);
  EXPECT_EQ(digest[58], 3);
  EXPECT_EQ(digest[36], 0);
}

TEST(StatusDisplay, PictureLayersDrawTheTrayAreaStateAndWarning) {
  int tray2Seen = 0;
  auto block = statusBlock(34, 6);
  block[kOptionsByte] = 0x10;
  block[40] = 0x80;  // no warning mark in an error state
  const StatusRow* row = MatchStatusRow(34, 6, 0);
  ASSERT_NE(row, nullptr);
  DevicePicture printer{kPictureOfPrinter, false, row->area, row->picture};
  // The option bit 0x10 adds tray layer 215 and sets tray2Seen, which the function updates through
  // the reference.
  EXPECT_EQ(DevicePictureLayers(printer, block, tray2Seen), (std::vector<int>{201, 215, 216, 356}));
  EXPECT_EQ(tray2Seen, 1);
  auto printing = statusBlock(4);
  printing[40] = 0x80;
  EXPECT_EQ(DevicePictureLayers(DevicePicture{kPictureOfPrinter, false, 0, 14}, printing, tray2Seen),
            (std::vector<int>{201, 360, 227}));
  EXPECT_EQ(tray2Seen, 0);
  tray2Seen = 1;

  // The device stops answering: the tray seen before is still drawn.
  const StatusRow* silent = MatchStatusRow(kNotAnswering, 0, 0);
  DevicePicture multifunction{kPictureOfMultifunction, true, silent->area, silent->picture};
  // While the device is silent, tray2Seen stays 1 and the tray seen before is drawn.
  EXPECT_EQ(DevicePictureLayers(multifunction, statusBlock(kNotAnswering), tray2Seen),
            (std::vector<int>{323, 214, 354}));

  // Answering without the tray forgets it; state 22 draws it anyway.
  EXPECT_EQ(DevicePictureLayers(printer, statusBlock(1), tray2Seen), (std::vector<int>{201, 216, 356}));
  EXPECT_EQ(tray2Seen, 0);
  // State 22 draws tray layer 215 without remembering it: tray2Seen stays 0.
  EXPECT_EQ(DevicePictureLayers(DevicePicture{201, false, 6, 25}, statusBlock(22), tray2Seen),
            (std::vector<int>{201, 215, 351, 357}));
  EXPECT_EQ(tray2Seen, 0);

  // Memory overflow hides the tray and forgets it.
  tray2Seen = 1;
  auto overflow = statusBlock(29, 1);
  overflow[kOptionsByte] = 0x10;
  EXPECT_EQ(DevicePictureLayers(DevicePicture{201, false, 0, 9}, overflow, tray2Seen), (std::vector<int>{201, 227}));
  EXPECT_EQ(tray2Seen, 0);

  // No warning mark in energy saver mode 2.
  auto saver = statusBlock(5);
  saver[42] = 1;
  // The warning bit in byte 42 adds no layer in state 5.
  EXPECT_EQ(DevicePictureLayers(DevicePicture{201, false, 0, 16}, saver, tray2Seen), (std::vector<int>{201, 363}));
}

TEST(StatusDisplay, AboutLogoByModeAndDriverFamily) {
  // In mode 0 the logo is 316 whatever the driver; in mode 1 it follows the driver name's family.
  EXPECT_EQ(AboutLogoBitmap(0, L"OTM4B"), 316);
  EXPECT_EQ(AboutLogoBitmap(1, L"OTM4B"), 211);
  EXPECT_EQ(AboutLogoBitmap(1, L"OWKQB"), 211);
  EXPECT_EQ(AboutLogoBitmap(1, L"KWMQB"), 313);
  EXPECT_EQ(AboutLogoBitmap(1, L"CTMQB"), 315);
  EXPECT_EQ(AboutLogoBitmap(1, L"HTM4B"), 316);
  // A lower-case or empty name falls back to 316, so the family match is case-sensitive.
  EXPECT_EQ(AboutLogoBitmap(1, L"otm4b"), 316);
  EXPECT_EQ(AboutLogoBitmap(1, L""), 316);
}

TEST(StatusDisplay, ErrorStatesBringTheMonitorForward) {
  // States 10, 34 and kNotAnswering bring the monitor forward; the neighbouring states 9 and 15 do
  // not.
  EXPECT_FALSE(BringsMonitorForward(9));
  EXPECT_TRUE(BringsMonitorForward(10));
  EXPECT_FALSE(BringsMonitorForward(15));
  EXPECT_TRUE(BringsMonitorForward(34));
  EXPECT_TRUE(BringsMonitorForward(kNotAnswering));
}

}  // namespace
