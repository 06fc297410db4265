// The dialog templates of the driver's settings pages and dialogs, and the
// initial list of the page-order box. Most controls carry no text: the
// driver fills them from the string table.
#include "pommel.h"

#include <platform/dialog_builder.h>
#include <algorithm>
#include <string>
#include <utility>

namespace pommel {
namespace {

using platform::res::control;
using platform::res::DialogItem;
using platform::res::DialogTemplate;

// Window and control styles as the templates carry them.
constexpr DWORD kChild = 0x40000000, kDisabled = 0x08000000, kPopup = 0x80000000;
constexpr DWORD kCaption = 0x00C00000, kBorder = 0x00800000, kSysMenu = 0x00080000, kModalFrame = 0x80;
constexpr DWORD kVScroll = 0x00200000, kGroup = 0x00020000, kTabStop = 0x00010000;

// Every settings page shares this style and the size below.
constexpr DWORD kPageStyle = kChild | kDisabled | kCaption;
// Dialogs opened on their own over a page use this style instead.
constexpr DWORD kModalStyle = kPopup | kCaption | kSysMenu | kModalFrame;
// Sizes and positions are in the template's dialog units, not pixels.
constexpr short kPageWidth = 435, kPageHeight = 291;

// Every template gets the same face and 8-point size. The caption is empty unless one is given.
DialogTemplate dialog(DWORD style, short width, short height, std::wstring caption = {}) {
  DialogTemplate d;
  d.style = style;
  d.cx = width;
  d.cy = height;
  d.caption = std::move(caption);
  d.faceName = L"MS Sans Serif";
  d.pointSize = 8;
  return d;
}
DialogTemplate page(std::wstring caption = {}) {
  return dialog(kPageStyle, kPageWidth, kPageHeight, std::move(caption));
}

// Controls placed one below the other in a column of the dialog.
class Column {
 public:
  // The column keeps a reference to the template, so it must not outlive it. Each call appends one
  // control at the current y and moves y down by the control's height plus spacing.
  Column(DialogTemplate& d, short x, short y, short width) : d_(d), x_(x), y_(y), width_(width) {}

  // A label is 8 high and advances 10, leaving 2 units below it.
  Column& label(WORD id, std::wstring text = {}) {
    return place(control(L"Static", id, x_, y_, width_, 8, 0, std::move(text)), 10);
  }
  // Advancing 16 for a 12-high box leaves 4 units before the next control.
  Column& text(WORD id) { return place(control(L"Static", id, x_, y_, width_, 12, 0x1000 /* sunken */), 16); }
  // A drop-down list; its height is that of the open list.
  Column& combo(WORD id) { return place(control(L"ComboBox", id, x_, y_, width_, 100, 0x3 | kVScroll | kTabStop), 16); }
  // An edit takes the column's width, unlike field, which takes its own.
  Column& edit(WORD id) { return place(control(L"Edit", id, x_, y_, width_, 12, 0x80 | kBorder | kTabStop), 16); }
  // A number field with its spin box to the right of it.
  Column& field(WORD editId, WORD spinId, short width = 50) {
    // The edit is appended without advancing, and its spin box then sits at x + width and advances
    // the row. For example, field(115, 116) in a column at x 7 puts the edit at 7–57 and the spin
    // at 57–67.
    d_.items.push_back(control(L"Edit", editId, x_, y_, width, 12, 0x2080 | kBorder | kTabStop));
    return place(control(L"msctls_updown32", spinId, static_cast<short>(x_ + width), y_, 10, 12, 0x36), 16);
  }
  // Check boxes and radios advance 13 for a 10-high control.
  Column& check(WORD id, std::wstring text = {}) {
    return place(control(L"Button", id, x_, y_, width_, 10, 0x3 | kTabStop, std::move(text)), 13);
  }
  Column& radio(WORD id, bool firstOfGroup = false) {
    // Only the first radio of a group carries the group and tab-stop bits, so Tab reaches the
    // group once and later radios join the group above them.
    return place(control(L"Button", id, x_, y_, width_, 10, 0x9 | (firstOfGroup ? kGroup | kTabStop : 0)), 13);
  }
  Column& list(WORD id, short height) {
    // A list advances its own height plus 4, so list(1381, 40) moves y by 44.
    return place(control(L"ListBox", id, x_, y_, width_, height, 0x1 | kBorder | kVScroll | kTabStop), height + 4);
  }
  Column& button(WORD id, std::wstring text = {}, short width = 60) {
    // Buttons take their own width, 60 by default, not the column's, and advance 18 for a 14-high
    // button.
    return place(control(L"Button", id, x_, y_, width, 14, kTabStop, std::move(text)), 18);
  }
  Column& slider(WORD id) { return place(control(L"msctls_trackbar32", id, x_, y_, width_, 14, 0x1 | kTabStop), 16); }
  // A bitmap picture; the static takes the bitmap's own size when shown.
  Column& picture(WORD id, WORD bitmap, short width, short height) {
    // The static's text names the bitmap by number, so bitmap 353 gives "#353".
    return place(control(L"Static", id, x_, y_, width, height, 0xE, L"#" + std::to_wstring(bitmap)), height + 4);
  }
  Column& gap(short height) {
    // Moves down without a control, for lining a control up with others in a neighbouring column.
    y_ += height;
    return *this;
  }
  short y() const { return y_; }

 private:
  Column& place(DialogItem item, short advance) {
    d_.items.push_back(std::move(item));
    y_ += advance;
    return *this;
  }
  DialogTemplate& d_;
  short x_, y_, width_;
};

void groupBox(DialogTemplate& d, WORD id, short x, short y, short width, short height, std::wstring text = {}) {
  // A group box is placed by absolute position and does not move any column; the columns inside it
  // are given coordinates that fall within its frame.
  d.items.push_back(control(L"Button", id, x, y, width, height, 0x7, std::move(text)));
}

// The restore-defaults button at the same place on every page.
void defaultsButton(DialogTemplate& d) { d.items.push_back(control(L"Button", 1377, 360, 270, 68, 14, kTabStop)); }

void okCancel(DialogTemplate& d, short y, std::wstring okText = L"OK", bool withCancel = true) {
  // Buttons are aligned 7 units in from the right edge. Cancel (id 2) sits at right − 50, and OK
  // (id 1) sits 4 units left of it at right − 104, or in Cancel's place when there is none. For
  // the 336-wide colour dialog that puts Cancel at 279 and OK at 225.
  short right = static_cast<short>(d.cx - 7);
  if (withCancel) d.items.push_back(control(L"Button", 2, right - 50, y, 50, 14, kTabStop, L"Annul."));
  short okX = static_cast<short>(withCancel ? right - 104 : right - 50);
  d.items.push_back(control(L"Button", 1, okX, y, 50, 14, 0x1 /* default */ | kTabStop, std::move(okText)));
}

DialogTemplate setupPage() {
  DialogTemplate d = page();
  groupBox(d, 1101, 7, 7, 200, 52);
  // The three radios form one group started by 1102.
  Column(d, 14, 18, 110).radio(1102, true).radio(1103).radio(1104);
  Column(d, 150, 18, 40).picture(1105, 353, 40, 44);
  // Combo 131 in this column is the page-order box that addDialogs fills with its initial list.
  Column(d, 7, 66, 95)
      .label(1106)
      .field(115, 116)
      .check(1107)
      .label(1109)
      .combo(1110)
      .label(1111)
      .combo(131)
      .check(1112)
      .picture(1108, 357, 16, 16);
  Column(d, 110, 66, 97)
      .label(1113)
      .combo(1114)
      .check(1116)
      .label(1117)
      .combo(1118)
      .label(1119)
      .combo(1120)
      .picture(1115, 350, 40, 40);
  groupBox(d, 1121, 215, 7, 212, 110);
  Column(d, 240, 18, 170).picture(1122, 391, 160, 90);
  Column(d, 215, 122, 100).label(1123).text(1124).label(1125).text(1126).label(1133).combo(1134);
  // The 40-high list advances 44, and both buttons below it are 100 wide to match the column.
  Column(d, 325, 122, 100).label(1127).list(1381, 40).button(1128, {}, 100).button(1129, {}, 100);
  Column(d, 215, 218, 100).button(1130).button(1131);
  Column(d, 325, 222, 100).text(1132);
  groupBox(d, 1135, 7, 238, 200, 46);
  Column(d, 14, 248, 60).check(1136).label(1137).edit(1138);
  Column(d, 80, 248, 60).label(1139).edit(1140);
  Column(d, 145, 248, 55).label(1141).edit(1142);
  Column(d, 215, 254, 70).check(1143).check(1144);
  Column(d, 290, 246, 65).label(1145).combo(1146);
  Column(d, 290, 270, 65).check(1147);
  Column(d, 215, 278, 70).check(1148);
  // Every page ends with the defaults button at the same spot near its bottom-right corner.
  defaultsButton(d);
  return d;
}

DialogTemplate paperPage() {
  DialogTemplate d = page();
  groupBox(d, 203, 7, 7, 200, 128);
  Column(d, 14, 18, 186)
      .label(202)
      .combo(201)
      .label(211)
      .combo(212)
      .label(215)
      .combo(216)
      .label(219)
      .combo(217)
      .label(220)
      .combo(218);
  groupBox(d, 221, 7, 140, 200, 66);
  // The field lands at y 186 (check, radio, then label, from 150), with its spin ending at x 74.
  Column(d, 14, 150, 120).check(1302).radio(1309, true).label(1303).field(1304, 1305);
  // At x 80 and y 189, the "%" sits just right of that field, 3 units below its top.
  Column(d, 80, 189, 20).label(1306, L"%");
  Column(d, 140, 150, 60).label(1398).combo(1399).button(1307, {}, 60);
  groupBox(d, 222, 215, 7, 212, 110);
  Column(d, 240, 18, 170).picture(223, 449, 160, 80).label(224).label(225);
  // The list advances 44, so the check below it starts at y 166.
  Column(d, 215, 122, 100).label(1400).list(1401, 40).check(226).combo(227);
  Column(d, 325, 122, 100).check(228).combo(229).check(230).combo(231);
  groupBox(d, 232, 7, 210, 200, 52);
  Column(d, 14, 220, 40).picture(233, 350, 40, 40);
  Column(d, 60, 220, 40).picture(234, 351, 40, 40);
  Column(d, 106, 220, 40).picture(235, 352, 40, 40);
  Column(d, 150, 220, 50).label(236).label(237);
  Column(d, 325, 190, 100).check(238).label(239).combo(240).check(241).check(242);
  Column(d, 215, 222, 100).label(243).picture(244, 359, 56, 20);
  defaultsButton(d);
  return d;
}

DialogTemplate qualityPage() {
  DialogTemplate d = page();
  groupBox(d, 401, 7, 7, 200, 112);
  Column(d, 14, 18, 186).label(404).combo(402).label(406).combo(403).label(407).combo(405).check(408).check(409);
  groupBox(d, 410, 7, 124, 200, 56);
  Column(d, 14, 136, 100).radio(411, true).radio(412);
  Column(d, 120, 132, 40).picture(413, 371, 40, 40);
  Column(d, 162, 132, 40).picture(414, 374, 40, 40);
  Column(d, 7, 186, 200).label(1427).combo(1428).label(1437).combo(1438).check(425).check(426);
  Column(d, 215, 7, 180).label(415).slider(416).label(418).slider(419).label(421).slider(422);
  // The value labels fall at y 17, 43 and 69 (10 for a label, then a gap of 16), the same y as the
  // three sliders in the column at x 215 (label 7→17, slider 17→33, label 33→43 and so on).
  Column(d, 400, 17, 27).label(417).gap(16).label(420).gap(16).label(423);
  Column(d, 215, 90, 100).button(424).check(427);
  groupBox(d, 428, 215, 124, 212, 110);
  Column(d, 222, 134, 198).picture(429, 601, 198, 90);
  Column(d, 215, 240, 140).label(430).button(431);
  Column(d, 360, 240, 68).label(432);
  defaultsButton(d);
  return d;
}

// The print-quality page of the simpler models: a part of the colour page,
// with the same numbers.
DialogTemplate printQualityPage() {
  // These twenty ids keep the first group, the mode radios and their pictures, the first slider
  // with its labels, button 431, label 432 and the defaults button 1377. Every other control of
  // the quality page is dropped.
  static constexpr WORD kKept[] = {401, 404, 402, 406, 403, 407, 405, 408, 409, 410,
                                   411, 412, 413, 414, 415, 416, 417, 431, 432, 1377};
  DialogTemplate d = qualityPage();
  // The quality page it starts from has no caption, so one is set here.
  d.caption = L"Print Quality";
  // Removes every item whose id is not in kKept, keeping the order of the rest.
  std::erase_if(d.items, [](const DialogItem& item) { return std::ranges::find(kKept, item.id) == std::end(kKept); });
  return d;
}

DialogTemplate colourSettingsDialog() {
  DialogTemplate d = dialog(kModalStyle, 336, 159);
  groupBox(d, 1445, 7, 7, 226, 128);
  Column(d, 14, 20, 90).label(1480).label(1481).label(1482).label(1483).label(1484).label(1485).label(1486).label(1449);
  Column(d, 106, 18, 120).combo(1444).combo(1452).combo(1453).combo(1454).combo(1455).combo(1456).combo(1457);
  Column(d, 240, 7, 89).picture(1447, 372, 50, 50).label(1446).label(1450).check(1448);
  // The buttons go at y 138, just below the group box, which ends at 135.
  okCancel(d, 138);
  return d;
}

DialogTemplate optionsPage() {
  DialogTemplate d = page();
  groupBox(d, 1478, 7, 7, 200, 120);
  Column(d, 14, 18, 186).label(1479).picture(1487, 610, 40, 40).check(1488).check(1489);
  defaultsButton(d);
  return d;
}

DialogTemplate userSettingsPage() {
  DialogTemplate d = page();
  groupBox(d, 1496, 7, 7, 420, 150);
  Column(d, 14, 18, 190).label(1490).combo(1491).label(1492).combo(1493).check(1494).check(1495).label(1497);
  Column(d, 215, 18, 200).label(1501).list(1502, 80).picture(1498, 387, 20, 20);
  Column(d, 215, 140, 60).button(1503);
  Column(d, 280, 140, 60).button(1504);
  Column(d, 345, 140, 60).button(1505);
  defaultsButton(d);
  return d;
}

DialogTemplate watermarksPage() {
  DialogTemplate d = page();
  groupBox(d, 1001, 7, 7, 200, 64);
  Column(d, 14, 18, 186).label(1002).combo(1005);
  Column(d, 14, 52, 60).button(1006);
  Column(d, 80, 52, 60).button(1007);
  groupBox(d, 1031, 7, 76, 200, 150);
  Column(d, 14, 86, 186).label(1008).edit(1009).label(1010).combo(1467);
  // Label 1011 is at y 150, field 1519 at 160, label 1012 at 176 and field 1521 at 186; each spin
  // ends at x 64, left of the unit labels at x 70.
  Column(d, 14, 150, 60).label(1011).field(1519, 1520, 40).label(1012).field(1521, 1522, 40);
  Column(d, 70, 166, 12).label(1032, L"pt");
  Column(d, 70, 192, 12).label(1033, L"°");
  // The range labels "6" and "300" share y 150, while the three angle labels "-90", "0" and "+90"
  // share y 186 through the gaps (150 + 10 + 26, and 150 + 36).
  Column(d, 90, 150, 20).label(1458, L"6").gap(26).label(1460, L"-90");
  Column(d, 120, 150, 20).gap(36).label(1462, L"0");
  Column(d, 150, 150, 20).label(1459, L"300").gap(26).label(1461, L"+90");
  Column(d, 14, 206, 90).check(1013).check(1014);
  Column(d, 110, 206, 60).button(1019);
  Column(d, 175, 208, 20).label(1020);
  groupBox(d, 1027, 215, 7, 212, 150);
  Column(d, 232, 18, 170).picture(1028, 391, 160, 110);
  // Scroll bars are pushed directly because their sizes do not follow a column; style 0 lays them
  // out horizontally and 1 vertically.
  d.items.push_back(control(L"ScrollBar", 1015, 232, 130, 170, 9, 0x0));  // horizontal position
  d.items.push_back(control(L"ScrollBar", 1016, 404, 18, 9, 110, 0x1));   // vertical position
  d.items.push_back(control(L"ScrollBar", 1017, 232, 141, 170, 9, 0x0));  // fine horizontal step
  d.items.push_back(control(L"ScrollBar", 1018, 415, 18, 9, 110, 0x1));   // fine vertical step
  Column(d, 215, 162, 100).label(1021).label(1022).field(1515, 1517, 40).label(1023).field(1516, 1518, 40);
  Column(d, 325, 162, 100).check(1024).check(1025).check(1026).check(1030);
  defaultsButton(d);
  return d;
}

DialogTemplate layoutPage() {
  DialogTemplate d = page();
  groupBox(d, 1472, 7, 7, 200, 110);
  Column(d, 14, 18, 186).label(1471).combo(1470).picture(1473, 395, 40, 40).label(1474).check(1475).check(1476);
  Column(d, 215, 18, 100).button(1477).label(1478);
  defaultsButton(d);
  return d;
}

DialogTemplate debuggingPage() {
  DialogTemplate d = page(L"Debugging");
  // The ampersand in each caption marks its access-key letter.
  static constexpr const wchar_t* kCaptures[] = {L"&TextOut(...)",
                                                 L"Stro&kePath(...)",
                                                 L"&BitBlt(...)",
                                                 L"&StretchBlt(...)",
                                                 L"StretchBlt&Rop(...)",
                                                 L"&FillPath(...)",
                                                 L"Stroke&AndFillPath(...)",
                                                 L"&Output(...)",
                                                 L"&Pixel(...)",
                                                 L"&DeviceBitmapBits(...)",
                                                 L"SetD&IBitsToDevice(...)",
                                                 L"St&retchDIB(...)"};
  groupBox(d, 1526, 7, 7, 200, 190, L"Capture Calls");
  Column captures(d, 14, 20, 186);
  WORD id = 1530;
  // The twelve check boxes get consecutive ids 1530 to 1541 and run from y 20 to 163, inside the
  // group box ending at 197; the next id used, 1542, follows them.
  for (const wchar_t* caption : kCaptures) captures.check(id++, caption);
  groupBox(d, 1527, 215, 7, 212, 110, L"Capture File");
  Column(d, 222, 20, 198)
      .label(1542, L"Compress Mode")
      .combo(1525)
      .check(1543, L"Save &Capture File")
      .label(1528, L"File name:")
      .edit(1544)
      .button(1529, L"&Browse...");
  Column(d, 215, 124, 100).button(1545, L"Restore &Defaults", 100);
  return d;
}

DialogTemplate messageWindow() {
  // This popup has a border but no caption bits, so it shows no title bar.
  DialogTemplate d = dialog(kPopup | kBorder, 182, 64);
  d.items.push_back(control(L"Static", 1559, 7, 20, 168, 24, 0x1 /* centred */));
  return d;
}

DialogTemplate commentPage() {
  DialogTemplate d = page();
  groupBox(d, 1567, 7, 7, 420, 120);
  Column(d, 14, 18, 400).label(1568);
  // The multi-line edit is pushed directly so it can be wider (406) than the column above it.
  d.items.push_back(
      control(L"Edit", 1569, 14, 30, 406, 60, 0x1004 /* multi-line, want return */ | kBorder | kVScroll | kTabStop));
  Column(d, 14, 96, 200).check(1570).check(1571);
  Column(d, 220, 96, 200).label(1572);
  defaultsButton(d);
  return d;
}

DialogTemplate customSizeDialog() {
  DialogTemplate d = dialog(kModalStyle, 273, 195);
  // gap(6) separates the width fields from the height fields.
  Column(d, 14, 14, 60).label(302).field(300, 301, 60).label(310).gap(6).label(303).field(304, 305, 60).label(311);
  Column(d, 160, 14, 100).radio(308, true).radio(309);
  Column(d, 160, 50, 100).button(1321, {}, 100).button(1512, {}, 100).button(1513, {}, 100);
  okCancel(d, 174);
  return d;
}

DialogTemplate listDialog() {
  DialogTemplate d = dialog(kModalStyle, 299, 220);
  Column(d, 7, 7, 285).list(1388, 180);
  Column(d, 7, 199, 60).button(1318);
  // Without Cancel, the OK button takes the right-hand place at x 242, on the same row as button
  // 1318.
  okCancel(d, 199, L"OK", false);
  return d;
}

constexpr WORD kAddString = 0x143;  // CB_ADDSTRING

}  // namespace

// Each template is paired with its resource id; page 715 is built from the template of page 300,
// so both change together.
void addDialogs(platform::res::ResourceTable& table) {
  const std::pair<int, DialogTemplate> dialogs[] = {
      {100, setupPage()},     {200, paperPage()},        {300, qualityPage()},    {346, colourSettingsDialog()},
      {347, optionsPage()},   {348, userSettingsPage()}, {400, watermarksPage()}, {600, layoutPage()},
      {611, debuggingPage()}, {614, messageWindow()},    {617, commentPage()},    {702, customSizeDialog()},
      {714, listDialog()},    {715, printQualityPage()},
  };
  // All templates are registered under kDutch.
  for (const auto& [id, d] : dialogs) table.dialog(id, kDutch, d);
  // These four entries are sent in order to combo 131 of dialog 100 when the dialog is created, so
  // they are its initial items.
  table.dialogInit(100, kDutch,
                   {{131, kAddString, "Right, then Down"},
                    {131, kAddString, "Down, then Right"},
                    {131, kAddString, "Left, then Down"},
                    {131, kAddString, "Down, then Left"}});
}

}  // namespace pommel
