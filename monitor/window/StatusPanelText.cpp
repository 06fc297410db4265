/*
 * Turns bytes of the device's 64-byte blocks into the texts and picture indexes of the status
 * panel's list cells, without touching a window. Each function reads only the bytes passed to it
 * and returns values for the caller to place.
 */
#include "StatusPanelText.h"

#include "PaperTables.h"
#include "ResourceText.h"
#include "resource.h"

namespace {

// Pictures of the cartridge and maintenance image lists.
constexpr int kTrayWithPaper = 3;
constexpr int kTrayOrange = 5;

CString dotted(BlockBytes block, int at) {
  CString text;
  text.Format(L"%d.%d.%d.%d", block[at], block[at + 1], block[at + 2], block[at + 3]);
  return text;
}

CString number(unsigned value) {
  CString text;
  text.Format(L"%d", static_cast<int>(value));
  return text;
}

}  // namespace

PanelCell CartridgeLevel(BYTE tonerLeft, BYTE byte53, BYTE byte54, BYTE byte42) {
  PanelCell cell{CString(), 0};
  struct Band {
    int low, high, level, picture;
  };
  static constexpr Band kBands[] = {{76, 100, 5, 3}, {51, 75, 4, 2}, {26, 50, 3, 1}, {11, 25, 2, 0}};
  // The bands do not overlap, so at most one sets the cell. Toner 60 falls in 51 to 75 and shows
  // level 4 with picture 2. A value above 100 matches none and keeps the empty text with picture
  // 0.
  for (const Band& band : kBands) {
    if (tonerLeft >= band.low && tonerLeft <= band.high) {
      cell.text.Format(L"%s %d", LoadText(IDS_REMAINING_LEVEL).GetString(), band.level);
      cell.picture = band.picture;
    }
  }
  // Each later check overrides everything before it, so bit 0 of byte 42 wins over all of them.
  if (tonerLeft >= 1 && tonerLeft <= 10) cell = {LoadText(IDS_TONER_ALMOST_EMPTY), 4};
  if (tonerLeft == 0) cell = {LoadText(IDS_TONER_EMPTY), 5};
  if (byte54 == 1 && byte53 == 0) cell = {L"***", 5};
  if (byte42 & 0x01) cell = {CString(), 7};
  return cell;
}

PanelCell MaintenanceLife(BYTE remaining) {
  // Only the exact values 0 and 10 give the replace texts. Every value outside the ranges below
  // gets the OK text with picture 6.
  if (remaining == 0) return {LoadText(IDS_REPLACE_NOW), 1};
  if (remaining == 10) return {LoadText(IDS_REPLACE_SOON), 2};
  const CString ok = LoadText(IDS_PART_OK);
  if (remaining >= 11 && remaining <= 25) return {ok, 3};
  if (remaining >= 26 && remaining <= 50) return {ok, 4};
  if (remaining >= 51 && remaining <= 75) return {ok, 5};
  return {ok, 6};
}

std::vector<TrayRow> InputTrayRows(BlockBytes normalUse) {
  struct Tray {
    BYTE outOfPaperBit;
    UINT nameId;
    int sizeByte, typeByte;
  };
  static constexpr Tray kTrays[] = {
      {0x10, IDS_BYPASS_TRAY, 44, 48}, {0x20, IDS_TRAY1, 45, 49}, {0x40, IDS_TRAY2, 46, 50}};
  const bool tray2Installed = normalUse[57] & 0x10;
  std::vector<TrayRow> rows;
  for (const Tray& tray : kTrays) {
    // Tray 2 is the last entry, so stopping here drops only tray 2, and only when bit 4 of byte 57
    // is clear.
    if (tray.nameId == IDS_TRAY2 && !tray2Installed) break;
    // Byte 43 holds one bit per tray. With only 0x20 set, tray 1 shows the out-of-paper text and
    // kTrayOrange, and the others show the OK text.
    const bool out = normalUse[43] & tray.outOfPaperBit;
    rows.push_back(
        {out ? PanelCell{LoadText(IDS_OUT_OF_PAPER), kTrayOrange} : PanelCell{LoadText(IDS_TRAY_OK), kTrayWithPaper},
         LoadText(tray.nameId), GetPaperSizeByID(normalUse[tray.sizeByte]),
         GetPaperTypeByID(normalUse[tray.typeByte])});
  }
  return rows;
}

// PDLMenu 2 gives 3 rows, 1 gives 2, and any other value gives 0.
int LanguageRowCount(int pdlMenu) { return pdlMenu == 2 ? 3 : pdlMenu == 1 ? 2 : 0; }

SystemValues SystemStatusValues(BlockBytes block1, BlockBytes block36, BlockBytes block37, BlockBytes block38,
                                BlockBytes block44, int modelIndex) {
  CString memory;
  // The memory size is the word at byte 62 of block 1, followed by the megabyte text.
  memory.Format(L"%s %s", number(BlockWord(block1, 62)).GetString(), LoadText(IDS_MEGABYTES).GetString());
  return {BlockText(block44, 6, 37),         BlockText(block1, 36, 43),  memory,
          BlockText(block36, 32, 63),        BlockText(block37, 32, 63), BlockText(block38, 32, 63),
          modelIndex != 0 && modelIndex != 4};
}

CounterValues CounterStatusValues(BlockBytes block1, BlockBytes block2) {
  return {number(BlockDword(block1, 44)), number(BlockDword(block2, 60))};
}

NetworkValues NetworkStatusValues(const NetworkBlocks& b) {
  // When byte 63 of block 4 is non-zero, the address and mask come from block 4 at bytes 48 and
  // 52. Otherwise they come from block 6 at bytes 10 and 14.
  const bool fromBlock4 = b.block4[63] != 0;
  // The active interface: 0 Ethernet, 1 Wireless, 2 Wi-Fi Direct.
  const BYTE interfaceKind = b.block45[39];
  // Wireless and Wi-Fi Direct read the MAC from block 86 at byte 5. Ethernet and any other value
  // read it from block 4 at byte 56.
  const BlockBytes macBlock = interfaceKind == 1 || interfaceKind == 2 ? b.block86 : b.block4;
  const int macAt = interfaceKind == 1 || interfaceKind == 2 ? 5 : 56;
  CString mac;
  mac.Format(L"%02X-%02X-%02X-%02X-%02X-%02X", macBlock[macAt], macBlock[macAt + 1], macBlock[macAt + 2],
             macBlock[macAt + 3], macBlock[macAt + 4], macBlock[macAt + 5]);
  CString comment = BlockText(b.block45, 6, 37);
  // Leading white space of any kind is dropped, but on the right only blanks are trimmed.
  comment.TrimLeft();
  comment.TrimRight(L' ');
  return {BlockText(b.block44, 6, 37),
          comment,
          fromBlock4 ? dotted(b.block4, 48) : dotted(b.block6, 10),
          fromBlock4 ? dotted(b.block4, 52) : dotted(b.block6, 14),
          mac,
          BlockText(b.block73, 6, 63),
          BlockText(b.block74, 6, 63),
          BlockText(b.block76, 6, 63)};
}
