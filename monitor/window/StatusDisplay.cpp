/*
 * Turns the 64-byte status block into what the main window shows. MatchStatusRow finds the table
 * row whose text, icon, indicator area and state picture stand for the device's state. WarningKind
 * picks one warning, which is used only while ShowsWarnings allows it. ModelDisplayFor and
 * ModelFromDriverName give a model's name and base picture. DevicePictureLayers stacks the device
 * drawing from a row's area and picture, adding tray and warning layers. No state is kept here;
 * the only value carried between calls is the tray2Seen flag that the caller passes in.
 */
#include "StatusDisplay.h"

#include <algorithm>
#include <iterator>

// Rows in search order; the first match decides. Rows of depth 1 compare the
// state only, so their sub-state column is 0 and unused.
const StatusRow StatusDisplayTable[kStatusRows] = {
    {1, 0, 0, 801, 302, 1, 0, 12},  {2, 0, 0, 802, 304, 2, 0, 13},  {2, 1, 0, 806, 302, 2, 0, 11},
    {3, 0, 0, 807, 302, 1, 0, 11},  {4, 0, 0, 803, 303, 1, 0, 14},  {5, 0, 0, 804, 302, 1, 0, 16},
    {6, 0, 0, 808, 302, 1, 0, 13},  {7, 0, 0, 809, 302, 1, 0, 17},  {9, 0, 0, 810, 302, 1, 0, 11},
    {10, 0, 0, 811, 302, 1, 0, 11}, {11, 0, 0, 751, 302, 1, 0, 0},  {13, 1, 0, 812, 302, 2, 0, 11},
    {13, 2, 0, 813, 302, 2, 0, 11}, {13, 3, 0, 814, 302, 2, 0, 9},  {14, 1, 0, 815, 302, 2, 0, 11},
    {14, 2, 0, 816, 302, 2, 0, 11}, {14, 3, 0, 817, 302, 2, 0, 9},  {15, 0, 0, 818, 302, 1, 0, 15},
    {38, 1, 0, 838, 305, 2, 1, 9},  {38, 2, 0, 839, 305, 2, 6, 9},  {38, 3, 0, 837, 305, 2, 2, 9},
    {18, 0, 0, 822, 305, 1, 0, 9},  {19, 0, 0, 868, 305, 1, 3, 21}, {22, 0, 0, 824, 305, 1, 6, 25},
    {29, 3, 0, 827, 305, 2, 0, 9},  {33, 0, 0, 828, 305, 1, 5, 18}, {34, 1, 0, 829, 305, 2, 7, 19},
    {34, 2, 0, 830, 305, 2, 2, 19}, {34, 3, 0, 831, 305, 2, 6, 19}, {34, 4, 0, 832, 305, 2, 3, 19},
    {34, 5, 0, 833, 305, 2, 5, 19}, {34, 6, 0, 834, 305, 2, 1, 19}, {35, 1, 0, 845, 305, 2, 1, 25},
    {35, 2, 0, 835, 305, 2, 6, 25}, {35, 3, 0, 836, 305, 2, 2, 20}, {37, 2, 0, 877, 305, 2, 6, 9},
    {37, 3, 0, 875, 305, 2, 2, 9},  {37, 1, 0, 876, 305, 2, 1, 9},  {39, 1, 0, 840, 305, 2, 3, 24},
    {40, 0, 0, 841, 305, 1, 0, 17}, {41, 0, 0, 842, 305, 1, 0, 17}, {42, 1, 0, 843, 305, 2, 3, 22},
    {43, 1, 0, 844, 305, 2, 1, 24}, {43, 2, 0, 845, 305, 2, 1, 25}, {54, 1, 0, 846, 305, 2, 0, 10},
    {56, 0, 0, 848, 305, 1, 0, 10}, {65, 1, 0, 849, 305, 2, 0, 10}, {65, 2, 0, 850, 305, 2, 0, 10},
    {65, 3, 0, 851, 305, 2, 0, 10}, {65, 4, 0, 852, 305, 2, 0, 10}, {66, 1, 0, 853, 305, 2, 0, 10},
    {66, 2, 0, 854, 305, 2, 0, 10}, {67, 1, 0, 855, 305, 2, 0, 10}, {67, 2, 0, 856, 305, 2, 0, 10},
    {67, 3, 0, 857, 305, 2, 0, 10}, {68, 1, 0, 858, 305, 2, 0, 10}, {68, 2, 0, 879, 305, 2, 0, 10},
    {68, 4, 0, 881, 305, 2, 0, 10}, {69, 0, 0, 859, 305, 1, 0, 10}, {70, 1, 0, 860, 305, 2, 0, 10},
    {71, 1, 0, 861, 305, 2, 0, 10}, {72, 1, 0, 862, 305, 2, 0, 10}, {73, 0, 0, 863, 305, 1, 0, 10},
    {80, 0, 0, 960, 305, 1, 0, 0},  {81, 0, 0, 967, 305, 1, 0, 10}, {82, 0, 0, 961, 305, 1, 0, 10},
    {83, 0, 0, 962, 305, 1, 0, 10}, {84, 0, 0, 963, 305, 1, 0, 10}, {85, 0, 0, 964, 305, 1, 0, 10},
    {86, 0, 0, 965, 305, 1, 0, 10}, {87, 0, 0, 966, 305, 1, 0, 10}, {88, 0, 0, 968, 305, 1, 0, 10},
    {89, 0, 0, 969, 305, 1, 0, 10}, {96, 0, 0, 970, 305, 1, 0, 10}, {255, 0, 0, 805, 306, 1, 0, 17},
};

// The model index is not read, so every model searches all 75 rows.
int GetStatusTableLast(int) { return kStatusRows; }

const StatusRow* MatchStatusRow(BYTE state, BYTE subState, BYTE thirdState) {
  const int last = GetStatusTableLast(0);
  for (int i = 0; i < last; ++i) {
    const StatusRow& row = StatusDisplayTable[i];
    // Depth 1 compares the state alone, depth 2 adds the sub-state, and depth 3 adds the third
    // byte. For state 38 with sub-state 2, the search passes row 38/1 and returns the row with
    // text 839. State 38 with sub-state 9 matches no row.
    const bool matches = row.status == state && (row.depth < 2 || row.subStatus == subState) &&
                         (row.depth < 3 || row.third == thirdState);
    if (matches) return &row;
  }
  // Any state that the table does not list, such as 12, gives nullptr.
  return nullptr;
}

namespace {

// One warning: the status byte to test, the bit within it, and the text appended when it is the
// first set bit.
struct WarningBit {
  int byte;
  BYTE mask;
  UINT textId;
};

// In priority order; kind = index + 1.
constexpr WarningBit kWarnings[] = {
    {42, 0x01, 872}, {41, 0x10, 878}, {40, 0x40, 878}, {42, 0x04, 871},
    {41, 0x04, 869}, {41, 0x08, 870}, {40, 0x80, 866}, {42, 0x02, 866},
};

}  // namespace

// Returns the 1-based position of the first entry whose bit is set, so an earlier entry hides
// later ones. With byte 41 bit 0x10 and byte 42 bit 0x04 both set, the result is 2, not 4. When no
// bit is set, the result is 0.
int WarningKind(StatusBlock normalUse) {
  for (std::size_t i = 0; i < std::size(kWarnings); ++i) {
    if (normalUse[kWarnings[i].byte] & kWarnings[i].mask) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Kinds outside 1 to 8 give 0. Kinds 2 and 3 share one text, as do kinds 7 and 8.
UINT WarningTextId(int kind) {
  return kind >= 1 && kind <= static_cast<int>(std::size(kWarnings)) ? kWarnings[kind - 1].textId : 0;
}

bool ShowsWarnings(BYTE state) { return state >= 1 && state <= 14 && state != 5; }

// The not-answering value 255 also passes, like every state above 9 except 15.
bool BringsMonitorForward(BYTE state) { return state > 9 && state != 15; }

namespace {

// Whether the brand word stands before a model's name, for one kind of
// variant.
enum class Brand { Never, Always, WhenBrandCodeZero };

struct ModelRow {
  const wchar_t* name;
  int pictureId;
  Brand variant0;
  Brand variant1to3;
  Brand otherVariant;
};

// Indexed by model index 0 to 8. These are the same indexes that ModelFromDriverName returns and
// that the two model-kind tests check.
constexpr ModelRow kModels[] = {
    {L"VX 4100L", kPictureOfPrinter, Brand::WhenBrandCodeZero, Brand::Never, Brand::WhenBrandCodeZero},
    {L"VX 520DN", kPictureOfPrinter, Brand::Always, Brand::Never, Brand::Never},
    {L"VX 6200", kPictureOfPrinter, Brand::Always, Brand::Never, Brand::Always},
    {L"VX 6300DN", kPictureOfPrinter, Brand::Always, Brand::Never, Brand::Never},
    {L"VX 4100SFL", kPictureOfMultifunction, Brand::Always, Brand::Never, Brand::Always},
    {L"VX 520SN", kPictureOf520SN, Brand::Always, Brand::Never, Brand::Never},
    {L"VX 520SFN", kPictureOfMultifunction, Brand::Always, Brand::Never, Brand::Never},
    {L"VX 6200SF", kPictureOfMultifunction, Brand::Always, Brand::Always, Brand::Always},
    {L"VX 6300SF", kPictureOfMultifunction, Brand::Always, Brand::Never, Brand::Never},
};
// An unknown model index is shown as this model.
constexpr int kFallbackModel = 1;

}  // namespace

ModelDisplay ModelDisplayFor(int modelIndex, BYTE modelVariant, BYTE brandCode) {
  // A negative index or one above 8 is shown as model 1, using that model's brand rules.
  const bool known = modelIndex >= 0 && modelIndex < static_cast<int>(std::size(kModels));
  const ModelRow& model = kModels[known ? modelIndex : kFallbackModel];
  // Model 7 with variant 2 takes its variant1to3 rule, Always, while model 2 with the same variant
  // gets Never.
  const Brand brand = modelVariant == 0                        ? model.variant0
                      : modelVariant >= 1 && modelVariant <= 3 ? model.variant1to3
                                                               : model.otherVariant;
  // Model 0 with variant 0 gets the brand word when the brand code is 0 but not when it is 1.
  const bool branded = brand == Brand::Always || (brand == Brand::WhenBrandCodeZero && brandCode == 0);
  return {branded ? CString(L"ORVAN ") + model.name : CString(model.name), model.pictureId};
}

// An index outside 0 to 8 is neither printer-only nor multifunction.
bool IsMultifunctionModel(int modelIndex) { return modelIndex >= 4 && modelIndex <= 8; }
bool IsPrinterOnlyModel(int modelIndex) { return modelIndex >= 0 && modelIndex <= 3; }

bool ModelFromDriverName(std::wstring_view driverName, int& pictureId, int& modelIndex) {
  struct DriverCode {
    std::wstring_view code;
    int pictureId;
    int modelIndex;
  };
  // "6200SF" before "6200": the first code the name begins with decides.
  static constexpr DriverCode kCodes[] = {
      {L"4100SFL", kPictureOfMultifunction, 4}, {L"6200SF", kPictureOfMultifunction, 7},
      {L"520SFN", kPictureOfMultifunction, 6},  {L"6300SF", kPictureOfMultifunction, 8},
      {L"520SN", kPictureOf520SN, 5},           {L"4100L", kPictureOfPrinter, 0},
      {L"520DN", kPictureOfPrinter, 1},         {L"6200", kPictureOfPrinter, 2},
      {L"6300DN", kPictureOfPrinter, 3},
  };
  // The code must stand at the very start of the name. On false, pictureId and modelIndex keep
  // whatever they held.
  for (const DriverCode& entry : kCodes) {
    if (driverName.starts_with(entry.code)) {
      pictureId = entry.pictureId;
      modelIndex = entry.modelIndex;
      return true;
    }
  }
  return false;
}

CString TrayTooltipText(const CString& statusText) {
  constexpr int kTooltipCut = 60;
  // A text of exactly 60 characters is kept whole.
  if (statusText.GetLength() <= kTooltipCut) return statusText;
  CString cut = statusText.Left(kTooltipCut);
  const int blank = cut.ReverseFind(L' ');
  // Take a 75-character text whose last blank within the first 60 is at index 52: it becomes its
  // first 52 characters plus "...". With no blank in that range, only "..." is left.
  return (blank < 0 ? CString() : cut.Left(blank)) + L"...";
}

CString MainWindowTitle(BYTE state, const CString& modelDisplayName, const CString& printerDisplayName) {
  // For state 0 or 255 the model name is left out, so the title starts with " - ".
  const bool answering = state != kNotAnswering && state != 0;
  return (answering ? modelDisplayName : CString()) + L" - " + printerDisplayName;
}

CString StatusBoxText(const CString& text) {
  CString shown = text;
  // Multi-line edit controls break lines only at CR LF.
  shown.Replace(L"\n", L"\r\n");
  return shown;
}

// Every other slot stays 0, so a change elsewhere in the block leaves the digest equal. The kept
// fields are: the three out-of-paper bits of byte 43, the size bytes 44 to 46, the type bytes 48
// to 50, the second-tray bit as 0 or 1 in slot 57, and the top two bits of the brand byte in slot
// 58.
std::array<BYTE, 64> TrayDigest(StatusBlock normalUse) {
  std::array<BYTE, 64> digest{};
  digest[43] = normalUse[43] & 0x70;
  for (int i : {44, 45, 46, 48, 49, 50}) digest[i] = normalUse[i];
  digest[57] = (normalUse[kOptionsByte] >> 4) & 1;
  digest[58] = normalUse[kBrandByte] >> 6;
  return digest;
}

namespace {

constexpr int kWarningMark = 227;
constexpr int kTrayPicturePrinter = 215;
constexpr int kTrayPictureMultifunction = 214;
// Area pictures 1 to 7: {printer model, multifunction model}.
constexpr int kAreaPictures[7][2] = {{216, 324}, {218, 325}, {220, 326}, {221, 327},
                                     {223, 328}, {351, 350}, {370, 369}};
// State pictures 9 to 25.
constexpr int kStatePictures[17] = {227, 228, 355, 361, 367, 360, 362, 363, 354,
                                    352, 356, 359, 368, 365, 364, 358, 357};

}  // namespace

std::vector<int> DevicePictureLayers(const DevicePicture& picture, StatusBlock normalUse, int& tray2Seen) {
  std::vector<int> layers{picture.modelPictureId};
  const BYTE state = normalUse[kStateByte];
  const bool answering = state != kNotAnswering;
  const bool tray2Installed = normalUse[kOptionsByte] & 0x10;
  // State 29/1 (memory overflow) draws no optional tray.
  const bool trayHidden = state == 29 && normalUse[kSubStateByte] == 1;

  // The flag is cleared when an answering device reports no second tray, and in state 29/1. It is
  // set only while an answering device reports the tray. Once set, a device that stops answering
  // keeps its tray drawn.
  if ((answering && !tray2Installed) || trayHidden) tray2Seen = 0;
  // State 22 draws the tray whether or not it is installed.
  if (!trayHidden && (tray2Installed || state == 22 || (!answering && tray2Seen == 1))) {
    layers.push_back(picture.multifunction ? kTrayPictureMultifunction : kTrayPicturePrinter);
    if (answering && tray2Installed) tray2Seen = 1;
  }
  if (picture.statusArea >= 1 && picture.statusArea <= 7) {
    // Area 3 gives 220 for a printer and 326 for a multifunction model.
    layers.push_back(kAreaPictures[picture.statusArea - 1][picture.multifunction ? 1 : 0]);
  }
  if (picture.statusPicture >= 9 && picture.statusPicture <= 25) {
    // Picture 12 gives the fourth entry, 361. Values outside 9 to 25 add nothing.
    layers.push_back(kStatePictures[picture.statusPicture - 9]);
  }
  // The warning mark goes on top, under the same state rule that lets the status text carry a
  // warning.
  if (ShowsWarnings(state) && WarningKind(normalUse) != 0) layers.push_back(kWarningMark);
  return layers;
}

int AboutLogoBitmap(int execMode, const CString& driverFilePrefix) {
  constexpr int kDefaultLogo = 316;
  if (execMode == 0) return kDefaultLogo;
  struct Family {
    const wchar_t* prefix;
    int logo;
  };
  static constexpr Family kFamilies[] = {
      {L"OTM4B", 211}, {L"OTMQB", 211}, {L"OWMQB", 211}, {L"OTK4B", 211}, {L"OTKQB", 211}, {L"OWKQB", 211},
      {L"KTM4B", 313}, {L"KTMQB", 313}, {L"KWMQB", 313}, {L"CTM4B", 315}, {L"CTMQB", 315}, {L"CWMQB", 315},
  };
  for (const Family& family : kFamilies) {
    // The prefix must equal a family code as a whole string. An unknown prefix falls back to the
    // default logo.
    if (driverFilePrefix == family.prefix) return family.logo;
  }
  return kDefaultLogo;
}
