// The host's settings record for the next scan and a saved configuration of
// the pages, both shared byte for byte.
//
// ScanSettingRecord is owned by the TWAIN host and handed over by pointer: 448
// bytes, little-endian, 4-byte integers and 8-byte doubles. In memory the
// record keeps the host's field offsets up to AreaCommand at 440, the one
// pointer, which takes bytes 440-447 in a 64-bit build. Wherever 448 bytes are
// taken from or written to a file, the pointer bytes are zero: no pointer is
// ever read from a file (ClearPointer on every load, copy and save).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The pair AreaCommand points to while the page tells the host of a removed
// scan area, or the host tells the page what changed in its preview.
struct AreaCommandPair {
  int32_t index;
  int32_t op;
};

enum ScanSource : int32_t { kSourceGlass = 0, kSourceAdf = 1 };
enum ScanImageMode : int32_t { kModeColour = 1, kModeGrey = 2, kModeBlackWhite = 4 };
enum ScanUnit : int32_t { kUnitInch = 0, kUnitCm = 1, kUnitPixel = 2 };
constexpr int32_t kUserResolution = 99999;  // ResolutionChoice of the user-defined entry
constexpr int32_t kMinResolution = 75;      // dpi
constexpr int32_t kMaxResolution = 19200;
// The resolutions the settings page lists, in dpi; a listed ResolutionChoice
// equals Resolution.
constexpr int32_t kListedResolutions[] = {75, 100, 150, 200, 300, 400, 500, 600, 1200, 2400, 4800, 9600, 19200};
constexpr int32_t kUserPaperSize = 99;  // PaperSize of the user-defined size
constexpr int kConfigNameLength = 136;  // UTF-16 units of ConfigName

struct ScanSettingRecord {
  char16_t ConfigName[kConfigNameLength];
  int32_t Source;
  int32_t ImageMode;
  int32_t ResolutionChoice;
  int32_t Resolution;
  int32_t ToneFlag;
  int32_t Brightness;
  int32_t Contrast;
  int32_t SeparateGamma;
  double Gamma;
  double GammaRed;
  double GammaGreen;
  double GammaBlue;
  int32_t PaperSize;
  uint8_t Reserved340[4];
  double Width;
  double Height;
  int32_t Unit;
  uint8_t Reserved364[4];
  double AreaWidth;
  double AreaHeight;
  int32_t AreaLeft;
  int32_t AreaTop;
  int32_t AutoCrop;
  int32_t MoireReduction;
  int32_t MoirePattern;
  int32_t PresetValue;
  int32_t Saturation;
  int32_t Hue;
  int32_t Sharpness;
  int32_t HeightChanged;
  int32_t WidthChanged;
  int32_t Duplex;
  int32_t DuplexBinding;
  int32_t JpegTransfer;
  AreaCommandPair* AreaCommand;
};

static_assert(sizeof(ScanSettingRecord) == 448);
static_assert(offsetof(ScanSettingRecord, Source) == 272);
static_assert(offsetof(ScanSettingRecord, Gamma) == 304);
static_assert(offsetof(ScanSettingRecord, PaperSize) == 336);
static_assert(offsetof(ScanSettingRecord, Width) == 344);
static_assert(offsetof(ScanSettingRecord, Unit) == 360);
static_assert(offsetof(ScanSettingRecord, AreaWidth) == 368);
static_assert(offsetof(ScanSettingRecord, AreaLeft) == 384);
static_assert(offsetof(ScanSettingRecord, AutoCrop) == 392);
static_assert(offsetof(ScanSettingRecord, PresetValue) == 404);
static_assert(offsetof(ScanSettingRecord, Sharpness) == 416);
static_assert(offsetof(ScanSettingRecord, JpegTransfer) == 436);
static_assert(offsetof(ScanSettingRecord, AreaCommand) == 440);

// One saved configuration: the record's 448 bytes and two flags, 456 bytes,
// stored byte for byte in the profile INI.
struct tagSettingStructEx {
  ScanSettingRecord settings;
  int32_t Editable;   // Save As enabled while chosen (Custom and user entries)
  int32_t UserEntry;  // Delete enabled while chosen (user entries)
};
static_assert(sizeof(tagSettingStructEx) == 456);
static_assert(offsetof(tagSettingStructEx, Editable) == 448);

// Zeroes the pointer bytes of a record that came from, or goes to, a file.
inline void ClearPointer(ScanSettingRecord& record) { record.AreaCommand = nullptr; }

// Lays a stored configuration's 448 bytes over the host's record; the
// pointer is never taken from a stored entry.
inline void CopySettings(ScanSettingRecord& to, const ScanSettingRecord& from) {
  std::memcpy(&to, &from, sizeof to);
  ClearPointer(to);
}
