#include "TavrinPictures.h"

#include "PictureCanvas.h"

#include <platform/resources.h>
#include <string_view>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
// Light areas inside a drawing stay off pure white, which means "transparent"
// for the device layers and "background" for the list pictures.
constexpr COLORREF kPaper = RGB(250, 250, 246);
constexpr COLORREF kBody = RGB(196, 198, 204);
constexpr COLORREF kBodyDark = RGB(120, 124, 132);
constexpr COLORREF kOutline = RGB(60, 62, 70);
constexpr COLORREF kRed = RGB(220, 32, 32);
constexpr COLORREF kOrange = RGB(240, 140, 20);
constexpr COLORREF kYellow = RGB(250, 210, 30);
constexpr COLORREF kGreen = RGB(40, 170, 60);
constexpr COLORREF kBlue = RGB(40, 90, 200);
constexpr COLORREF kNight = RGB(30, 40, 110);
constexpr COLORREF kGrey = RGB(140, 140, 140);
constexpr COLORREF kBlack = RGB(20, 20, 20);
// The icons' transparent colour.
constexpr COLORREF kIconKey = RGB(255, 0, 255);

using Canvas = PictureCanvas;

// ---- The device drawing ---------------------------------------------------------

void drawPrinterBody(Canvas& c, COLORREF accent) {
  c.fill(20, 30, 80, 50, kBody);
  c.frame(20, 30, 80, 50, kOutline);
  c.fill(30, 24, 60, 7, kBodyDark);  // output tray
  c.fill(36, 22, 48, 3, kPaper);
  c.fill(80, 34, 16, 8, kBodyDark);  // control panel
  c.disc(84, 38, 2, kGreen);
  c.fill(30, 55, 60, 4, kOutline);    // bypass slot
  c.fill(24, 70, 72, 10, kBodyDark);  // tray 1
  c.fill(50, 73, 20, 3, kOutline);
  c.fill(20, 44, 4, 22, accent);
}

Canvas printerPicture(COLORREF accent) {
  Canvas c(kDeviceLayerSize, kDeviceLayerSize, kWhite);
  drawPrinterBody(c, accent);
  return c;
}

Canvas multifunctionPicture() {
  Canvas c(kDeviceLayerSize, kDeviceLayerSize, kWhite);
  drawPrinterBody(c, kBodyDark);
  c.fill(18, 8, 84, 18, kBody);  // scanner with its lid
  c.frame(18, 8, 84, 18, kOutline);
  c.fill(18, 8, 84, 4, kBodyDark);
  return c;
}

Canvas optionalTrayPicture() {
  Canvas c(kDeviceLayerSize, kDeviceLayerSize, kWhite);
  c.fill(22, 82, 76, 14, kBody);
  c.frame(22, 82, 76, 14, kOutline);
  c.fill(50, 87, 20, 3, kOutline);
  return c;
}

// The places that an indicator area marks, 1 to 7.
struct Area {
  int x, y, w, h;
};
constexpr Area kAreas[] = {{24, 70, 72, 10}, {30, 54, 60, 6},  {20, 44, 60, 24}, {30, 22, 60, 9},
                           {20, 30, 80, 50}, {22, 82, 76, 14}, {24, 44, 72, 36}};

Canvas areaPicture(const Area& area) {
  Canvas c(kDeviceLayerSize, kDeviceLayerSize, kWhite);
  c.frame(area.x - 2, area.y - 2, area.w + 4, area.h + 4, kRed, 3);
  return c;
}

// A state badge in the drawing's upper right corner.
Canvas badgePicture(COLORREF colour, std::string_view sign, COLORREF signColour) {
  Canvas c(kDeviceLayerSize, kDeviceLayerSize, kWhite);
  c.disc(100, 18, 16, kOutline);
  c.disc(100, 18, 15, colour);
  c.text(100 - Canvas::textWidth(sign, 3) / 2, 8, sign, signColour, 3);
  return c;
}

Canvas warningPicture() {
  Canvas c(kDeviceLayerSize, kDeviceLayerSize, kWhite);
  for (int row = 0; row < 30; ++row) c.fill(100 - row / 2, 4 + row, row + 1, 1, kYellow);
  c.line(100, 4, 85, 33, kOutline);
  c.line(100, 4, 115, 33, kOutline);
  c.fill(85, 33, 31, 1, kOutline);
  c.text(98, 12, "!", kBlack, 2);
  return c;
}

// ---- The status panel's list pictures ----------------------------------------------

Canvas trayListPicture(COLORREF trayColour, int paperHeight, bool bypass) {
  Canvas c(kTrayPictureSize, kTrayPictureSize, kWhite);
  if (bypass) {
    c.line(2, 13, 13, 6, trayColour, 2);
    if (paperHeight > 0) c.line(3, 10, 12, 4, kPaper, 2);
    return c;
  }
  c.fill(1, 6, 14, 8, trayColour);
  c.frame(1, 6, 14, 8, kOutline);
  if (paperHeight > 0) c.fill(3, 8 - paperHeight, 10, paperHeight + 1, kPaper);
  return c;
}

Canvas gaugeScale() {
  Canvas c(kGaugeWidth, kGaugeHeight, kWhite);
  const int left = 20, right = 160;
  c.fill(left, 12, right - left + 1, 1, kOutline);
  for (int mark : {0, 50, 100}) {
    const int x = left + (right - left) * mark / 100;
    c.fill(x, 9, 1, 4, kOutline);
  }
  c.text(left - 2, 1, "0", kOutline);
  c.text(left + (right - left) / 2 - 5, 1, "50", kOutline);
  c.text(right - 16, 1, "100", kOutline);
  return c;
}

// A gauge filled to `percent`, with a warning sign in front unless
// `signColour` is white.
Canvas gauge(int percent, COLORREF barColour, COLORREF signColour) {
  Canvas c(kGaugeWidth, kGaugeHeight, kWhite);
  const int left = 20, right = 160;
  if (signColour != kWhite) {
    c.disc(8, 8, 7, signColour);
    c.text(6, 1, "!", kPaper);
  }
  c.frame(left, 3, right - left + 1, 10, kOutline);
  c.fill(left + 1, 4, (right - left - 1) * percent / 100, 8, barColour);
  return c;
}

// ---- Icons ---------------------------------------------------------------------------

Canvas iconPicture(int size, COLORREF body, std::string_view sign, COLORREF signColour) {
  Canvas c(size, size, kIconKey);
  const int unit = size / 16;
  c.fill(2 * unit, 5 * unit, 12 * unit, 7 * unit, body);
  c.frame(2 * unit, 5 * unit, 12 * unit, 7 * unit, kOutline);
  c.fill(4 * unit, 2 * unit, 8 * unit, 3 * unit, kPaper);
  c.frame(4 * unit, 2 * unit, 8 * unit, 3 * unit, kOutline);
  c.fill(4 * unit, 10 * unit, 8 * unit, 3 * unit, kPaper);
  if (!sign.empty()) {
    c.disc(12 * unit, 12 * unit, 4 * unit - 1, signColour);
    if (size >= 32) c.text(12 * unit - 2, 12 * unit - 3, sign, kWhite);
  }
  return c;
}

// ---- The About box's logos ---------------------------------------------------------------

Canvas logoPicture(COLORREF band, COLORREF letters) {
  Canvas c(kLogoWidth, kLogoHeight, kPaper);
  c.fill(0, 0, kLogoWidth, 8, band);
  c.fill(0, kLogoHeight - 8, kLogoWidth, 8, band);
  c.text((kLogoWidth - Canvas::textWidth("ORVAN", 3)) / 2, 10, "ORVAN", letters, 3);
  return c;
}

}  // namespace

void AddTavrinPictures(platform::res::ResourceTable& table, WORD language) {
  // Each picture is drawn when it is first loaded: most are never shown.
  const auto bitmap = [&](int id, auto draw, auto... how) {
    table.bitmap(id, language, [=] { return draw(how...).bitmap(); });
  };

  // Base pictures and the optional tray (the same drawing for both model kinds).
  bitmap(201, printerPicture, kBodyDark);
  bitmap(202, printerPicture, kBlue);
  bitmap(323, multifunctionPicture);
  bitmap(214, optionalTrayPicture);
  bitmap(215, optionalTrayPicture);

  // Indicator areas 1 to 7 for printer and multifunction models.
  constexpr int kPrinterAreas[] = {216, 218, 220, 221, 223, 351, 370};
  constexpr int kMultifunctionAreas[] = {324, 325, 326, 327, 328, 350, 369};
  for (int i = 0; i < 7; ++i) {
    bitmap(kPrinterAreas[i], areaPicture, kAreas[i]);
    bitmap(kMultifunctionAreas[i], areaPicture, kAreas[i]);
  }

  // State pictures; 227 is also the warning mark.
  bitmap(227, warningPicture);
  bitmap(228, badgePicture, kRed, "+", kPaper);      // service call
  bitmap(355, badgePicture, kBlue, "~", kPaper);     // processing
  bitmap(361, badgePicture, kGreen, "0", kPaper);    // ready
  bitmap(367, badgePicture, kOrange, "~", kPaper);   // warming up, waiting
  bitmap(360, badgePicture, kGreen, "/", kPaper);    // printing
  bitmap(362, badgePicture, kNight, "Z", kYellow);   // energy saver 1
  bitmap(363, badgePicture, kNight, "ZZ", kYellow);  // energy saver 2
  bitmap(354, badgePicture, kGrey, "X", kPaper);     // not ready, no response
  bitmap(352, badgePicture, kRed, "O", kPaper);      // cover open
  bitmap(356, badgePicture, kRed, "Z", kPaper);      // paper misfeed
  bitmap(359, badgePicture, kOrange, "0", kBlack);   // no paper
  bitmap(368, badgePicture, kRed, "V", kPaper);      // waste toner full
  bitmap(365, badgePicture, kRed, "!", kBlack);      // no toner
  bitmap(364, badgePicture, kRed, "1", kPaper);
  bitmap(358, badgePicture, kRed, "?", kPaper);     // unit not detected
  bitmap(357, badgePicture, kOrange, "?", kBlack);  // tray not detected

  // The Input Tray list: 203 empty tray, 205 with paper, 208 paper to add
  // (orange), 207 red, 209 and 210 the bypass tray.
  bitmap(203, trayListPicture, kBodyDark, 0, false);
  bitmap(204, trayListPicture, kBodyDark, 1, false);
  bitmap(205, trayListPicture, kBodyDark, 3, false);
  bitmap(206, trayListPicture, kBodyDark, 5, false);
  bitmap(207, trayListPicture, kRed, 0, false);
  bitmap(208, trayListPicture, kOrange, 0, false);
  bitmap(209, trayListPicture, kBodyDark, 0, true);
  bitmap(210, trayListPicture, kBodyDark, 1, true);

  // Gauges: the scale, toner levels and the maintenance parts' life.
  bitmap(229, gaugeScale);
  bitmap(230, gauge, 25, kBlack, kWhite);
  bitmap(231, gauge, 50, kBlack, kWhite);
  bitmap(232, gauge, 75, kBlack, kWhite);
  bitmap(233, gauge, 100, kBlack, kWhite);
  bitmap(234, gauge, 8, kBlack, kOrange);
  bitmap(235, gauge, 0, kBlack, kRed);
  bitmap(242, gauge, 0, kGreen, kRed);
  bitmap(243, gauge, 8, kGreen, kOrange);
  bitmap(244, gauge, 25, kGreen, kWhite);
  bitmap(245, gauge, 50, kGreen, kWhite);
  bitmap(246, gauge, 75, kGreen, kWhite);
  bitmap(247, gauge, 100, kGreen, kWhite);

  // The About box's logos by driver family.
  bitmap(211, logoPicture, kRed, kOutline);
  bitmap(313, logoPicture, kBlue, kOutline);
  bitmap(315, logoPicture, kGreen, kOutline);
  bitmap(316, logoPicture, kOutline, kBlue);

  // Icons in 32 and 16 pixels: the program, the status icons (normal,
  // printing, warming up, error, no response), the tray list's icon and the
  // About box's.
  struct IconDesign {
    int id;
    COLORREF body;
    std::string_view sign;
    COLORREF signColour;
  };
  constexpr IconDesign kIcons[] = {
      {292, kBody, "", kWhite},     {301, kBody, "", kWhite},     {302, kBody, "0", kGreen},
      {303, kBody, "/", kBlue},     {304, kBody, "~", kOrange},   {305, kBody, "!", kRed},
      {306, kGrey, "X", kBodyDark}, {307, kBodyDark, "", kWhite}, {348, kBlue, "", kWhite},
  };
  WORD imageId = 1;
  for (const IconDesign& design : kIcons) {
    const WORD large = imageId++, small = imageId++;
    table.icon(design.id, language,
               {{large, iconPicture(32, design.body, design.sign, design.signColour).icon()},
                {small, iconPicture(16, design.body, design.sign, design.signColour).icon()}});
  }
}
