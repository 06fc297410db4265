// What the status panel's lists show, from the device's blocks: the toner
// gauge, the maintenance parts' remaining life, the input trays, and the
// system, counter and network values.
#pragma once

#include "DeviceBlocks.h"

#include <vector>

// A list cell: its text and the index of its picture in the list's image list.
struct PanelCell {
  CString text;
  int picture;
};

// The Print Cartridge row from status bytes 52 (toner left, percent), 53, 54
// and 42.
PanelCell CartridgeLevel(BYTE tonerLeft, BYTE byte53, BYTE byte54, BYTE byte42);

// A maintenance part's row from its remaining-life byte.
PanelCell MaintenanceLife(BYTE remaining);

// The rows of the Input Tray list: bypass tray, tray 1 and, when installed,
// tray 2. Names of paper sizes and types come from the paper display tables.
struct TrayRow {
  PanelCell status;
  CString name;
  CString paperSize;
  CString paperType;
};
std::vector<TrayRow> InputTrayRows(BlockBytes normalUse);

// The System list's printer-language rows for a PDLMenu value: 3 ("PCL 5e",
// "PCL XL", "PS3"), 2 (without "PS3") or none.
int LanguageRowCount(int pdlMenu);

struct SystemValues {
  CString modelName, systemVersion, memorySize, pcl5e, pclXl, ps3;
  bool showsPs3;  // not for models 0 and 4
};
SystemValues SystemStatusValues(BlockBytes block1, BlockBytes block36, BlockBytes block37, BlockBytes block38,
                                BlockBytes block44, int modelIndex);

struct CounterValues {
  CString total, duplex;
};
CounterValues CounterStatusValues(BlockBytes block1, BlockBytes block2);

struct NetworkValues {
  CString deviceName, comment, ipAddress, subnetMask, macAddress, ipv6Dhcp, statelessAddress, linkLocalAddress;
};
struct NetworkBlocks {
  BlockBytes block4, block6, block44, block45, block73, block74, block76, block86;
};
NetworkValues NetworkStatusValues(const NetworkBlocks& blocks);
