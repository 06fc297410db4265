// How the device's state is shown: the status table that turns the status
// block into a text, an icon and the pictures over the device, the warnings,
// the model's display name, the tooltip and title texts, and the pictures of
// the device drawing and the About box.
#pragma once

#include <win/cstring.h>

#include <array>
#include <span>
#include <vector>

using StatusBlock = std::span<const BYTE, 64>;

// Bytes of the status block that the display reads.
constexpr int kBusyByte = 8;
constexpr int kBrandByte = 9;
constexpr int kModelByte = 10;
constexpr int kStateByte = 36;
constexpr int kSubStateByte = 37;
constexpr int kWarningBytes[] = {40, 41, 42};
constexpr int kTrayPaperOutByte = 43;
constexpr int kTonerByte = 52;
constexpr int kOptionsByte = 57;  // bit 4: the optional second tray is installed
constexpr int kThirdStateByte = 59;
constexpr BYTE kNotAnswering = 0xFF;

// Status icons.
constexpr WORD kIconNormal = 302;
constexpr WORD kIconPrinting = 303;
constexpr WORD kIconWarmingUp = 304;
constexpr WORD kIconError = 305;
constexpr WORD kIconNoResponse = 306;

struct StatusRow {
  BYTE status;     // the device state
  BYTE subStatus;  // compared when depth is 2 or 3
  BYTE third;      // compared when depth is 3
  WORD textId;
  WORD iconId;
  BYTE depth;   // how many of the three bytes must match
  int area;     // indicator area 1 to 7, 0 none
  int picture;  // state picture 9 to 25, 0 none
};

constexpr int kStatusRows = 75;
extern const StatusRow StatusDisplayTable[kStatusRows];

// The number of rows searched for a model.
int GetStatusTableLast(int modelIndex);

// The first row that matches the state bytes, or nullptr.
const StatusRow* MatchStatusRow(BYTE state, BYTE subState, BYTE thirdState);

// The warning to append to the status text: 0 none, 1 to 8 by priority.
int WarningKind(StatusBlock normalUse);
UINT WarningTextId(int kind);
// Warnings are shown (and marked on the picture) in the states 1 to 14 but 5.
bool ShowsWarnings(BYTE state);

// An error state brings the window that monitors the port to the front.
bool BringsMonitorForward(BYTE state);

struct ModelDisplay {
  CString name;
  int pictureId;
};
constexpr int kPictureOfPrinter = 201;
constexpr int kPictureOf520SN = 202;
constexpr int kPictureOfMultifunction = 323;

// The model's display name ("ORVAN " in front where the brand is shown) and
// its base picture.
ModelDisplay ModelDisplayFor(int modelIndex, BYTE modelVariant, BYTE brandCode);
// Models 4 to 8 have a scanner.
bool IsMultifunctionModel(int modelIndex);
// Models 0 to 3 are printers alone; every other index may have a scanner,
// so the Scan button is offered for it.
bool IsPrinterOnlyModel(int modelIndex);

// The model a printer driver's name stands for, by the code it begins with;
// false when it begins with none.
bool ModelFromDriverName(std::wstring_view driverName, int& pictureId, int& modelIndex);

// The status text for the tray icon's tooltip: a text over 60 characters is
// cut before its last blank within the first 60 and ends in "...".
CString TrayTooltipText(const CString& statusText);

// The window title.
CString MainWindowTitle(BYTE state, const CString& modelDisplayName, const CString& printerDisplayName);

// The status text as the text box shows it: line feeds become CR LF.
CString StatusBoxText(const CString& text);

// The digest of the tray bytes: the Input Tray list is rebuilt when it changes.
std::array<BYTE, 64> TrayDigest(StatusBlock normalUse);

// The bitmaps of the device drawing, bottom layer first. `tray2Seen` keeps,
// across drawings, that the optional tray was seen while the device answered.
struct DevicePicture {
  int modelPictureId;
  bool multifunction;
  int statusArea;
  int statusPicture;
};
std::vector<int> DevicePictureLayers(const DevicePicture& picture, StatusBlock normalUse, int& tray2Seen);

// The About box's logo for the execution mode and the driver family.
int AboutLogoBitmap(int execMode, const CString& driverFilePrefix);
