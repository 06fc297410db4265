// Tavrin's device blocks as the window decodes them, holding whatever a device
// sent: the status panel, the tray list, the job history, the status text and
// title, the device drawing and the status watch.
#include <JobHistory.h>
#include <PaperTables.h>
#include <StatusDisplay.h>
#include <StatusPanelText.h>
#include <StatusWatch.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

namespace {

constexpr size_t kBlock = 64;
// The blocks the panels read, in the order the input fills them, then the
// two job arrays.
enum Slot { kNormalUse, k1, k2, k4, k6, k36, k37, k38, k44, k45, k73, k74, k76, k86, kSlots };
constexpr size_t kJobBytes = kJobEntries * kBlock;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool filled = (FillPaperSizeNames(), true);
  (void)filled;
  std::array<BYTE, kSlots * kBlock + 2 * kJobBytes> record{};
  std::memcpy(record.data(), data, std::min(size, record.size()));
  auto block = [&](Slot slot) { return BlockBytes(record.data() + slot * kBlock, kBlock); };
  const JobArray jobsA(record.data() + kSlots * kBlock, kJobBytes);
  const JobArray jobsB(record.data() + kSlots * kBlock + kJobBytes, kJobBytes);
  const StatusBlock status = block(kNormalUse);
  const int modelIndex = status[10];

  BlockWasRead(status, 127);
  BlockText(block(k44), 6, 37);
  CartridgeLevel(status[52], status[53], status[54], status[42]);
  MaintenanceLife(status[55]);
  InputTrayRows(status);
  SystemStatusValues(block(k1), block(k36), block(k37), block(k38), block(k44), modelIndex);
  CounterStatusValues(block(k1), block(k2));
  NetworkStatusValues({block(k4), block(k6), block(k44), block(k45), block(k73), block(k74), block(k76), block(k86)});
  for (const JobRow& row : JobHistoryRows(jobsA, jobsB)) (void)row;

  if (const StatusRow* row = MatchStatusRow(status[36], status[37], status[38])) (void)row->textId;
  WarningTextId(WarningKind(status));
  ShowsWarnings(status[36]);
  const ModelDisplay model = ModelDisplayFor(modelIndex, status[63], status[9]);
  MainWindowTitle(status[36], model.name, L"Orvan printer");
  TrayDigest(status);
  int tray2Seen = 0;
  DevicePictureLayers({0, IsMultifunctionModel(modelIndex), 0, 0}, status, tray2Seen);
  StatusWatch watch;
  for (int tick = 0; tick < 12; ++tick) watch.Tick(status);
  return 0;
}
