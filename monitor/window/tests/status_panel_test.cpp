/*
 * Checks the functions that turn raw status bytes into status panel cells and strings, and
 * StatusWatch's decision whether a new status block calls for a refresh. Each test builds blocks
 * with readBlock and the put helpers, overwrites the bytes under test, and compares the returned
 * wide strings. StatusWatch keeps its last block and busyTicks between Tick calls, so the order of
 * the Ticks in its test matters.
 */
#include "PaperTables.h"
#include "StatusPanelText.h"
#include "StatusWatch.h"

#include "block_builder.h"
#include "test_print.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusPanel, CartridgeLevels) {
  // Each row pins a boundary: 76 to 100 give level 5, 75 gives level 4, 26 gives level 3, 11 gives
  // level 2, 10 gives "Almost Empty", 0 gives "Empty" and 101 gives an empty text. b53 at 0 with
  // b54 at 1 gives "***", b42 also set gives a blank cell with picture 7, and b53 at 1 keeps the
  // level reading even when b54 is set.
  struct Case {
    BYTE toner, b53, b54, b42;
    const wchar_t* text;
    int picture;
  } cases[] = {
      {100, 1, 0, 0, L"Remaining Level 5", 3},
      {76, 1, 0, 0, L"Remaining Level 5", 3},
      {75, 1, 0, 0, L"Remaining Level 4", 2},
      {26, 1, 0, 0, L"Remaining Level 3", 1},
      {11, 1, 0, 0, L"Remaining Level 2", 0},
      {10, 1, 0, 0, L"Almost Empty", 4},
      {0, 1, 0, 0, L"Empty", 5},
      {101, 1, 0, 0, L"", 0},
      {80, 0, 1, 0, L"***", 5},
      {80, 0, 1, 1, L"", 7},
      {50, 1, 1, 0, L"Remaining Level 3", 1},
  };
  for (const auto& c : cases) {
    const PanelCell cell = CartridgeLevel(c.toner, c.b53, c.b54, c.b42);
    EXPECT_EQ(cell.text, c.text) << int(c.toner);
    EXPECT_EQ(cell.picture, c.picture) << int(c.toner);
  }
}

TEST(StatusPanel, MaintenanceLife) {
  // Only 0 and exactly 10 give replacement texts: 9 reads "Status OK" with picture 6, and from 11
  // the picture climbs 3, 4, 5, 6 at 11, 50, 75 and 76.
  struct Case {
    BYTE value;
    const wchar_t* text;
    int picture;
  } cases[] = {{0, L"Replace Now", 1}, {9, L"Status OK", 6},  {10, L"Replace Soon", 2}, {11, L"Status OK", 3},
               {50, L"Status OK", 4},  {75, L"Status OK", 5}, {76, L"Status OK", 6},    {255, L"Status OK", 6}};
  for (const auto& c : cases) {
    const PanelCell cell = MaintenanceLife(c.value);
    EXPECT_EQ(cell.text, c.text) << int(c.value);
    EXPECT_EQ(cell.picture, c.picture) << int(c.value);
  }
}

TEST(StatusPanel, InputTrays) {
  // Fills the paper size name table that InputTrayRows reads, so it must come first.
  FillPaperSizeNames();
  TestBlock status = readBlock(127);
  status[43] = 0x20;  // tray 1 out of paper
  status[44] = 9;
  status[45] = 7;  // no display name: element 0
  status[46] = 0;
  status[48] = 1;
  status[49] = 14;
  auto rows = InputTrayRows(status);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, L"Bypass Tray");
  EXPECT_EQ(rows[0].status.text, L"Status OK");
  EXPECT_EQ(rows[0].status.picture, 3);
  EXPECT_EQ(rows[0].paperSize, L"A4 (210 x 297 mm)");
  EXPECT_EQ(rows[0].paperType, L"Plain Paper");
  EXPECT_EQ(rows[1].name, L"Tray 1");
  EXPECT_EQ(rows[1].status.text, L"Out of paper");
  EXPECT_EQ(rows[1].status.picture, 5);
  EXPECT_EQ(rows[1].paperSize, L"Letter (8.5\" x 11\")");
  EXPECT_EQ(rows[1].paperType, L"Envelope");

  // Setting 0x10 here adds a Tray 2 row, and with no size written for it its paper size stays
  // empty.
  status[57] = 0x10;
  rows = InputTrayRows(status);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].name, L"Tray 2");
  EXPECT_EQ(rows[2].paperSize, L"");
}

TEST(StatusPanel, SystemAndCounterValues) {
  TestBlock block1 = readBlock(1), block2 = readBlock(2), block36 = readBlock(36), block37 = readBlock(37),
            block38 = readBlock(38), block44 = readBlock(44);
  putText(block44, 6, "ORVAN VX 6200");
  putText(block1, 36, "V1.23456");
  putWord(block1, 62, 128);
  putText(block36, 32, "PCL5e 2.0");
  putText(block38, 32, "PS 3.1");
  putDword(block1, 44, 123456);
  putDword(block2, 60, 42);
  // The last argument decides showsPs3: 2 shows it, while 0 and 4 do not, as the calls below
  // check.
  const SystemValues system = SystemStatusValues(block1, block36, block37, block38, block44, 2);
  EXPECT_EQ(system.modelName, L"ORVAN VX 6200");
  EXPECT_EQ(system.systemVersion, L"V1.23456");
  EXPECT_EQ(system.memorySize, L"128 MB");
  EXPECT_EQ(system.pcl5e, L"PCL5e 2.0");
  EXPECT_EQ(system.pclXl, L"");
  EXPECT_EQ(system.ps3, L"PS 3.1");
  EXPECT_TRUE(system.showsPs3);
  EXPECT_FALSE(SystemStatusValues(block1, block36, block37, block38, block44, 0).showsPs3);
  EXPECT_FALSE(SystemStatusValues(block1, block36, block37, block38, block44, 4).showsPs3);
  const CounterValues counters = CounterStatusValues(block1, block2);
  EXPECT_EQ(counters.total, L"123456");
  EXPECT_EQ(counters.duplex, L"42");
  // 2 gives three language rows, 1 gives two, and 0 or 7 gives none.
  EXPECT_EQ(LanguageRowCount(2), 3);
  EXPECT_EQ(LanguageRowCount(1), 2);
  EXPECT_EQ(LanguageRowCount(0), 0);
  EXPECT_EQ(LanguageRowCount(7), 0);
}

TEST(StatusPanel, NetworkValues) {
  TestBlock b4 = readBlock(4), b6 = readBlock(6), b44 = readBlock(44), b45 = readBlock(45), b73 = readBlock(73),
            b74 = readBlock(74), b76 = readBlock(76), b86 = readBlock(86);
  putText(b44, 6, "orvan-office");
  putText(b45, 6, " \t Second floor   ");
  const BYTE address4[] = {192, 168, 1, 20, 255, 255, 255, 0, 0x00, 0x1C, 0x4E, 0xAB, 0xCD, 0xEF};
  std::copy(std::begin(address4), std::end(address4), b4.begin() + 48);
  const BYTE address6[] = {10, 0, 0, 5, 255, 0, 0, 0};
  std::copy(std::begin(address6), std::end(address6), b6.begin() + 10);
  const BYTE wirelessMac[] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  std::copy(std::begin(wirelessMac), std::end(wirelessMac), b86.begin() + 5);
  putText(b73, 6, "2001:db8::5");
  putText(b76, 6, "fe80::21c:4eff:feab:cdef");
  // Byte 63 set selects the values at offset 48 of block 4. The comment is trimmed of leading and
  // trailing blanks and tabs, and block 74 holds no text, so the stateless address is empty.
  b4[63] = 1;
  NetworkValues values = NetworkStatusValues({b4, b6, b44, b45, b73, b74, b76, b86});
  EXPECT_EQ(values.deviceName, L"orvan-office");
  EXPECT_EQ(values.comment, L"Second floor");
  EXPECT_EQ(values.ipAddress, L"192.168.1.20");
  EXPECT_EQ(values.subnetMask, L"255.255.255.0");
  EXPECT_EQ(values.macAddress, L"00-1C-4E-AB-CD-EF");
  EXPECT_EQ(values.ipv6Dhcp, L"2001:db8::5");
  EXPECT_EQ(values.statelessAddress, L"");
  EXPECT_EQ(values.linkLocalAddress, L"fe80::21c:4eff:feab:cdef");

  b4[63] = 0;
  // With byte 63 cleared and this byte set, address and mask come from offset 10 of block 6 and
  // the MAC from offset 5 of block 86.
  b45[39] = 1;  // wireless
  values = NetworkStatusValues({b4, b6, b44, b45, b73, b74, b76, b86});
  EXPECT_EQ(values.ipAddress, L"10.0.0.5");
  EXPECT_EQ(values.subnetMask, L"255.0.0.0");
  EXPECT_EQ(values.macAddress, L"02-11-22-33-44-55");

  const TestBlock zeros{};
  // All-zero blocks still format as a full dotted address and six-pair MAC, not as empty strings.
  values = NetworkStatusValues({zeros, zeros, zeros, zeros, zeros, zeros, zeros, zeros});
  EXPECT_EQ(values.ipAddress, L"0.0.0.0");
  EXPECT_EQ(values.macAddress, L"00-00-00-00-00-00");
}

TEST(StatusWatch, ChangesOfTheBusyByteAndBusyTicks) {
  StatusWatch watch;
  TestBlock status = readBlock(127);
  EXPECT_TRUE(watch.Tick(status));  // differs from the zeros at start
  EXPECT_FALSE(watch.Tick(status));
  status[8] = 3;
  EXPECT_FALSE(watch.Tick(status));  // 0 to non-zero does not count
  status[8] = 4;
  EXPECT_FALSE(watch.Tick(status));  // 3 to 4 does not count
  status[8] = 0;
  EXPECT_TRUE(watch.Tick(status));  // to 0 does
  EXPECT_EQ(watch.busyTicks, 0);

  // While byte 8 stays non-zero, only the eleventh of 120 ticks asks for a refresh, and busyTicks
  // then reads 100, not 120.
  status[8] = 1;
  int refreshes = 0;
  for (int tick = 1; tick <= 120; ++tick) refreshes += watch.Tick(status) ? 1 : 0;
  EXPECT_EQ(refreshes, 1);  // the eleventh busy tick only
  EXPECT_EQ(watch.busyTicks, 100);
  // A change elsewhere in the block still asks for a refresh while busy.
  status[36] = 4;
  EXPECT_TRUE(watch.Tick(status));
}

}  // namespace
