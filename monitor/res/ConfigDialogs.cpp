/*
 * Builds the dialog templates of the nine configuration pages in code and registers them under
 * their dialog ids for one language. Each page function collects DialogItems in a vector and hands
 * them, with a title, width and height, to propertyPage. Most pages place their controls through a
 * lambda that puts a caption and a control on a running y captured by reference, so the order of
 * the calls is the order down the page. Repeated boxes for registration, alerts and trays are
 * described by a struct of control ids and laid out from a given corner by one function.
 */
#include "ConfigDialogs.h"

#include "resource.h"

#include <platform/dialog_builder.h>
#include <platform/resources.h>
#include <win/commctrl.h>
#include <win/dialogs.h>

namespace {

using namespace platform::res;

// One registration box of the Maintenance page: two offsets and the test
// sheet of the path.
struct RegistrationBox {
  int group;
  const wchar_t* title;
  // The label ids are 0 for Tray 1 and the Bypass Tray and ids of their own for Tray 2 and the
  // Duplex Tray.
  int horizontal, horizontalSpin, horizontalLabel;
  int vertical, verticalSpin, verticalLabel;
  int testButton;
};

// Lays out a 200 by 70 box from its corner: each caption sits 2 below its edit so the texts line
// up, each spin at x + 95 follows the 30-wide edit that ends at x + 94, and the 72-wide test
// button ends at x + 192, inside the box.
void AddRegistrationBox(std::vector<DialogItem>& items, const RegistrationBox& box, short x, short y) {
  items.push_back(groupBox(box.group, x, y, 200, 70, box.title));
  items.push_back(label(box.horizontalLabel, x + 10, y + 16, 50, L"Horizontal:"));
  items.push_back(editField(box.horizontal, x + 64, y + 14, 30));
  items.push_back(spin(box.horizontalSpin, x + 95, y + 14));
  items.push_back(label(box.verticalLabel, x + 10, y + 34, 50, L"Vertical:"));
  items.push_back(editField(box.vertical, x + 64, y + 32, 30));
  items.push_back(spin(box.verticalSpin, x + 95, y + 32));
  items.push_back(pushButton(box.testButton, x + 120, y + 50, 72, L"Print Test Sheet"));
}

// The four boxes form a two-by-two grid: x 7 and 214 (7 + 200 + 7), y 7 and 84 (7 + 70 + 7). The
// right column ends at 414, which leaves a margin of 7 to the page width of 421.
DialogTemplate Maintenance() {
  std::vector<DialogItem> items;
  AddRegistrationBox(items,
                     {IDC_MAINT_TRAY1_GROUP, L"Registration: Tray 1", IDC_MAINT_TRAY1_HORIZ, IDC_MAINT_TRAY1_HORIZ_SPIN,
                      0, IDC_MAINT_TRAY1_VERT, IDC_MAINT_TRAY1_VERT_SPIN, 0, IDC_MAINT_TRAY1_TEST},
                     7, 7);
  AddRegistrationBox(items,
                     {IDC_MAINT_TRAY2_GROUP, L"Registration: Tray 2", IDC_MAINT_TRAY2_HORIZ, IDC_MAINT_TRAY2_HORIZ_SPIN,
                      IDC_MAINT_TRAY2_HORIZ_LABEL, IDC_MAINT_TRAY2_VERT, IDC_MAINT_TRAY2_VERT_SPIN,
                      IDC_MAINT_TRAY2_VERT_LABEL, IDC_MAINT_TRAY2_TEST},
                     214, 7);
  AddRegistrationBox(
      items,
      {IDC_MAINT_BYPASS_GROUP, L"Registration: Bypass Tray", IDC_MAINT_BYPASS_HORIZ, IDC_MAINT_BYPASS_HORIZ_SPIN, 0,
       IDC_MAINT_BYPASS_VERT, IDC_MAINT_BYPASS_VERT_SPIN, 0, IDC_MAINT_BYPASS_TEST},
      7, 84);
  AddRegistrationBox(items,
                     {IDC_MAINT_DUPLEX_GROUP, L"Registration: Duplex Tray", IDC_MAINT_DUPLEX_HORIZ,
                      IDC_MAINT_DUPLEX_HORIZ_SPIN, IDC_MAINT_DUPLEX_HORIZ_LABEL, IDC_MAINT_DUPLEX_VERT,
                      IDC_MAINT_DUPLEX_VERT_SPIN, IDC_MAINT_DUPLEX_VERT_LABEL, IDC_MAINT_DUPLEX_TEST},
                     214, 84);
  return propertyPage(L"Maintenance", 421, 237, std::move(items));
}

// One alert of the Network 3 page.
struct AlertBox {
  // The title of the group box, then the control ids of the name and address edits and the six
  // event check boxes.
  const wchar_t* title;
  int name, address, jam, nearEmpty, empty, noPaper, service, coverOpen;
};

// Lays out one full-width alert from the top y given: a 422-wide box, the name and address edits
// at x 17 and 222 under two-line captions 18 high, and the six check boxes in those two columns on
// rows y + 52, y + 68 and y + 84.
void AddAlertBox(std::vector<DialogItem>& items, const AlertBox& box, short y) {
  items.push_back(groupBox(0, 7, y, 422, 108, box.title));
  items.push_back(control(L"Static", 0, 17, static_cast<short>(y + 12), 190, 18, SS_LEFT,
                          L"Display Name:\n(Up to 32 alphanumeric characters)"));
  items.push_back(editField(box.name, 17, static_cast<short>(y + 32), 190));
  items.push_back(control(L"Static", 0, 222, static_cast<short>(y + 12), 190, 18, SS_LEFT,
                          L"E-mail Address:\n(Up to 64 alphanumeric characters)"));
  items.push_back(editField(box.address, 222, static_cast<short>(y + 32), 197));
  items.push_back(checkBox(box.jam, 17, static_cast<short>(y + 52), 120, L"Paper Jam"));
  items.push_back(checkBox(box.nearEmpty, 222, static_cast<short>(y + 52), 120, L"Print Cartridge Near Empty"));
  items.push_back(checkBox(box.empty, 17, static_cast<short>(y + 68), 120, L"Print Cartridge Empty"));
  items.push_back(checkBox(box.noPaper, 222, static_cast<short>(y + 68), 120, L"No Paper"));
  items.push_back(checkBox(box.service, 17, static_cast<short>(y + 84), 120, L"Service Required"));
  items.push_back(checkBox(box.coverOpen, 222, static_cast<short>(y + 84), 120, L"Cover Open"));
}

// The second alert starts at 122 = 7 + 108 + 7 and ends at 230, inside the height of 237; the
// width 436 is 7 + 422 + 7.
DialogTemplate Network3() {
  std::vector<DialogItem> items;
  AddAlertBox(
      items,
      {L"Alert 1", IDC_NET3_ALERT1_NAME, IDC_NET3_ALERT1_ADDRESS, IDC_NET3_ALERT1_JAM, IDC_NET3_ALERT1_NEAR_EMPTY,
       IDC_NET3_ALERT1_EMPTY, IDC_NET3_ALERT1_NO_PAPER, IDC_NET3_ALERT1_SERVICE, IDC_NET3_ALERT1_COVER_OPEN},
      7);
  AddAlertBox(
      items,
      {L"Alert 2", IDC_NET3_ALERT2_NAME, IDC_NET3_ALERT2_ADDRESS, IDC_NET3_ALERT2_JAM, IDC_NET3_ALERT2_NEAR_EMPTY,
       IDC_NET3_ALERT2_EMPTY, IDC_NET3_ALERT2_NO_PAPER, IDC_NET3_ALERT2_SERVICE, IDC_NET3_ALERT2_COVER_OPEN},
      122);
  return propertyPage(L"Network 3", 436, 237, std::move(items));
}

// All PCL settings stand in one column inside a 300 by 200 box. The row lambda puts each caption
// at x 17, 2 below its control, the control at x 110 and an optional spin at x 162, then steps y
// by 20, so the nine rows start at 22, 42, ... 182.
DialogTemplate Printer() {
  std::vector<DialogItem> items{groupBox(0, 7, 7, 300, 200, L"PCL")};
  short y = 22;
  auto row = [&](const wchar_t* caption, DialogItem control, int spinId = 0) {
    items.push_back(label(0, 17, static_cast<short>(y + 2), 90, caption));
    // The factories are given 0, 0; the lambda takes the control by value and places its copy
    // before adding it.
    control.x = 110;
    control.y = y;
    items.push_back(control);
    // A spin id of 0 adds no spin; 162 is just right of the 50-wide edits, which end at 160.
    if (spinId != 0) items.push_back(spin(spinId, 162, y));
    y = static_cast<short>(y + 20);
  };
  row(L"Orientation:", dropList(IDC_PRN_ORIENTATION, 0, 0, 120, 100));
  row(L"Form Lines:", editField(IDC_PRN_FORM_LINES, 0, 0, 50, ES_NUMBER), IDC_PRN_FORM_LINES_SPIN);
  row(L"Font Number:", editField(IDC_PRN_FONT_NUMBER, 0, 0, 50, ES_NUMBER), IDC_PRN_FONT_NUMBER_SPIN);
  row(L"Point Size:", editField(IDC_PRN_POINT_SIZE, 0, 0, 50), IDC_PRN_POINT_SIZE_SPIN);
  row(L"Font Pitch:", editField(IDC_PRN_PITCH, 0, 0, 50), IDC_PRN_PITCH_SPIN);
  row(L"Symbol Set:", dropList(IDC_PRN_SYMBOL_SET, 0, 0, 120, 100));
  row(L"Courier Font:", dropList(IDC_PRN_COURIER, 0, 0, 120, 100));
  row(L"Ext. A4 Width:", dropList(IDC_PRN_WIDE_A4, 0, 0, 120, 100));
  row(L"Append CR to LF:", dropList(IDC_PRN_CR_TO_LF, 0, 0, 120, 100));
  return propertyPage(L"Printer", 421, 237, std::move(items));
}

// Thirteen rows, each a caption at x 7 and a control at x 140, stepped 17 from y 7, so the last
// row starts at 7 + 12 × 17 = 211.
DialogTemplate IPv6() {
  std::vector<DialogItem> items;
  short y = 7;
  auto row = [&](const wchar_t* caption, DialogItem control) {
    items.push_back(label(0, 7, static_cast<short>(y + 2), 130, caption));
    control.x = 140;
    control.y = y;
    items.push_back(control);
    y = static_cast<short>(y + 17);
  };
  // The four address fields after the two lists are read-only; the manual address, prefix,
  // gateway, DNS and domain fields can be edited.
  const DWORD readOnly = ES_READONLY;
  row(L"IPv6:", dropList(IDC_IPV6_ENABLE, 0, 0, 80, 100));
  row(L"IPv6 DHCP:", dropList(IDC_IPV6_DHCP, 0, 0, 80, 100));
  row(L"Address From DHCP:", editField(IDC_IPV6_DHCP_ADDRESS, 0, 0, 200, readOnly));
  row(L"Stateless Auto Address:", editField(IDC_IPV6_STATELESS_ADDRESS, 0, 0, 200, readOnly));
  row(L"Link local address:", editField(IDC_IPV6_LINK_LOCAL_ADDRESS, 0, 0, 200, readOnly));
  row(L"IPv6 default router (Gateway):", editField(IDC_IPV6_ROUTER, 0, 0, 200, readOnly));
  row(L"Manual address:", editField(IDC_IPV6_MANUAL_ADDRESS, 0, 0, 200));
  row(L"Prefix length:", editField(IDC_IPV6_PREFIX, 0, 0, 30));
  row(L"Gateway:", editField(IDC_IPV6_GATEWAY, 0, 0, 200));
  row(L"DNS  method:", dropList(IDC_IPV6_DNS_METHOD, 0, 0, 80, 100));
  row(L"IPv6 Primary DNS Server:", editField(IDC_IPV6_PRIMARY_DNS, 0, 0, 200));
  row(L"IPv6 Secondary DNS Server:", editField(IDC_IPV6_SECONDARY_DNS, 0, 0, 200));
  row(L"IPv6 Domain Name:", editField(IDC_IPV6_DOMAIN, 0, 0, 200));
  return propertyPage(L"IPv6", 421, 237, std::move(items));
}

// Two columns at x 17 and 215 inside the SMTP and SNMP boxes; the field lambda puts the caption at
// (x, y) and its control 11 below it.
DialogTemplate Network2() {
  std::vector<DialogItem> items{groupBox(0, 7, 7, 407, 150, L"SMTP"), groupBox(0, 7, 160, 407, 44, L"SNMP")};
  auto field = [&](const wchar_t* caption, DialogItem control, short x, short y) {
    items.push_back(label(0, x, y, 190, caption));
    control.x = x;
    control.y = static_cast<short>(y + 11);
    items.push_back(control);
  };
  field(L"SMTP Authentication:", dropList(IDC_NET2_SMTP_AUTH, 0, 0, 150, 100), 17, 19);
  field(L"Port Number (1 to 65535):", editField(IDC_NET2_PORT, 0, 0, 50), 215, 19);
  // The spin at 266, 30 follows the 50-wide port edit, which the field lambda placed at 215 and at
  // 19 + 11 = 30.
  items.push_back(spin(IDC_NET2_PORT_SPIN, 266, 30));
  field(L"SMTP Server Name: (Up to 64 alphanumeric characters)", editField(IDC_NET2_SERVER, 0, 0, 190), 17, 50);
  field(L"User Name: (Up to 32 alphanumeric characters)", editField(IDC_NET2_USER, 0, 0, 190), 215, 50);
  field(L"Password: (Up to 32 alphanumeric characters)", editField(IDC_NET2_PASSWORD, 0, 0, 190, ES_PASSWORD), 17, 81);
  field(L"E-mail Address: (Up to 64 alphanumeric characters)", editField(IDC_NET2_MAIL, 0, 0, 190), 215, 81);
  field(L"Get Community: (Up to 15 alphanumeric characters)", editField(IDC_NET2_COMMUNITY, 0, 0, 190), 17, 170);
  field(L"Manager IP Address:", editField(IDC_NET2_MANAGER, 0, 0, 190), 215, 170);
  // Unlike the SMTP and SNMP boxes, the IPsec box has an id of its own, and its list stands inside
  // it at 17, 218.
  items.push_back(groupBox(IDC_NET2_IPSEC_GROUP, 7, 207, 200, 28, L"IPsec Activated"));
  items.push_back(dropList(IDC_NET2_IPSEC, 17, 218, 100, 100));
  return propertyPage(L"Network 2", 421, 240, std::move(items));
}

// The paper set-up of one tray: size and type, and for Tray 1 and the
// Bypass Tray the custom size box.
struct TrayBox {
  int group;
  const wchar_t* title;
  int sizeLabel, size, typeLabel, type;
  // A customGroup of 0 means the tray has no custom size box, and the ids after it are then not
  // read.
  int customGroup, unitLabel, unit, widthLabel, width, widthSpin, lengthLabel, length, lengthSpin;
};

// Lays out one 140-wide tray box from y 7, with size and type lists under their captions. When
// customGroup is non-zero it adds a 124 by 90 custom size box from y 78, holding a unit list and
// width and length edits with spins. The heights given are 175 for Tray 1 and the Bypass Tray,
// whose custom box ends at 168, and 75 for Tray 2, whose type list is at 58.
void AddTrayBox(std::vector<DialogItem>& items, const TrayBox& box, short x, short height) {
  items.push_back(groupBox(box.group, x, 7, 140, height, box.title));
  const short left = static_cast<short>(x + 8);
  items.push_back(label(box.sizeLabel, left, 19, 120, L"Paper Size:"));
  items.push_back(dropList(box.size, left, 30, 124, 100));
  items.push_back(label(box.typeLabel, left, 47, 120, L"Paper Type:"));
  items.push_back(dropList(box.type, left, 58, 124, 100));
  if (box.customGroup == 0) return;
  items.push_back(groupBox(box.customGroup, left, 78, 124, 90, L"Custom Paper Size"));
  const short inner = static_cast<short>(left + 6);
  items.push_back(label(box.unitLabel, inner, 92, 40, L"Unit:"));
  items.push_back(dropList(box.unit, static_cast<short>(inner + 44), 90, 60, 100));
  items.push_back(label(box.widthLabel, inner, 110, 110, L"Horizontal:"));
  items.push_back(editField(box.width, inner, 121, 50));
  items.push_back(spin(box.widthSpin, static_cast<short>(inner + 51), 121));
  items.push_back(label(box.lengthLabel, inner, 138, 110, L"Vertical:"));
  items.push_back(editField(box.length, inner, 149, 50));
  items.push_back(spin(box.lengthSpin, static_cast<short>(inner + 51), 149));
}

// Three tray columns 150 apart, at x 7, 157 and 307. The last ends at 447 of the 455-wide page.
// Tray 2's short box ends at 82, which leaves its column free below for the Tray Priority box.
DialogTemplate PaperInput() {
  std::vector<DialogItem> items;
  AddTrayBox(
      items,
      {0, L"Tray 1", 1245, IDC_PAPER_TRAY1_SIZE, 1246, IDC_PAPER_TRAY1_TYPE, IDC_PAPER_TRAY1_CUSTOM_GROUP,
       IDC_PAPER_TRAY1_UNIT_LABEL, IDC_PAPER_TRAY1_UNIT, IDC_PAPER_TRAY1_WIDTH_LABEL, IDC_PAPER_TRAY1_WIDTH,
       IDC_PAPER_TRAY1_WIDTH_SPIN, IDC_PAPER_TRAY1_LENGTH_LABEL, IDC_PAPER_TRAY1_LENGTH, IDC_PAPER_TRAY1_LENGTH_SPIN},
      7, 175);
  AddTrayBox(items,
             {IDC_PAPER_TRAY2_GROUP, L"Tray 2", IDC_PAPER_TRAY2_SIZE_LABEL, IDC_PAPER_TRAY2_SIZE,
              IDC_PAPER_TRAY2_TYPE_LABEL, IDC_PAPER_TRAY2_TYPE, 0, 0, 0, 0, 0, 0, 0, 0, 0},
             157, 75);
  AddTrayBox(items,
             {0, L"Bypass Tray", 1259, IDC_PAPER_BYPASS_SIZE, 1260, IDC_PAPER_BYPASS_TYPE,
              IDC_PAPER_BYPASS_CUSTOM_GROUP, IDC_PAPER_BYPASS_UNIT_LABEL, IDC_PAPER_BYPASS_UNIT,
              IDC_PAPER_BYPASS_WIDTH_LABEL, IDC_PAPER_BYPASS_WIDTH, IDC_PAPER_BYPASS_WIDTH_SPIN,
              IDC_PAPER_BYPASS_LENGTH_LABEL, IDC_PAPER_BYPASS_LENGTH, IDC_PAPER_BYPASS_LENGTH_SPIN},
             307, 175);
  // The priority box spans y 88 to 182; the size-mismatch caption and list at 186 and 197 stand
  // below it.
  items.push_back(groupBox(1256, 157, 88, 140, 94, L"Tray Priority"));
  items.push_back(label(1257, 165, 100, 120, L"Default Tray:"));
  items.push_back(dropList(IDC_PAPER_DEFAULT_TRAY, 165, 111, 124, 100));
  items.push_back(label(1592, 165, 128, 120, L"Bypass Tray Priority:"));
  items.push_back(dropList(IDC_PAPER_BYPASS_PRIORITY, 165, 139, 124, 100));
  items.push_back(label(1594, 165, 186, 120, L"Size Mismatch Detection:"));
  items.push_back(dropList(IDC_PAPER_SIZE_MISMATCH, 165, 197, 124, 100));
  return propertyPage(L"Paper Input", 455, 237, std::move(items));
}

// The left box shows the wireless status in read-only edits. The right box holds the settings at
// fixed positions in two columns at x 170 and 300.
DialogTemplate Wireless() {
  std::vector<DialogItem> items{groupBox(0, 7, 7, 150, 220, L"Wireless LAN Status"),
                                groupBox(IDC_WL_SETTING_GROUP, 162, 7, 267, 220, L"Wireless LAN Setting")};
  short y = 19;
  // Each status entry puts its caption at y and its read-only edit 11 below, then moves y by 32.
  // Six entries give captions at 19, 51, ... 179 and a last edit at 190, inside the box that ends
  // at 227.
  auto status = [&](int labelId, const wchar_t* caption, int edit, short width) {
    items.push_back(label(labelId, 15, y, 135, caption));
    items.push_back(editField(edit, 15, static_cast<short>(y + 11), width, ES_READONLY));
    y = static_cast<short>(y + 32);
  };
  status(0, L"Wireless Status:", IDC_WL_STATUS, 130);
  status(0, L"MAC Address:", IDC_WL_MAC, 130);
  status(0, L"Communication Mode:", IDC_WL_MODE, 130);
  status(0, L"SSID:", IDC_WL_SSID_IN_USE, 130);
  status(IDC_WL_CHANNEL_LABEL, L"Channel:", IDC_WL_CHANNEL, 40);
  status(IDC_WL_SIGNAL_LABEL, L"Indication of Wireless Signal Strength:", IDC_WL_SIGNAL, 130);
  items.push_back(label(IDC_WL_SSID_LABEL, 170, 19, 120, L"SSID:"));
  items.push_back(editField(IDC_WL_SSID, 170, 30, 250));
  items.push_back(label(IDC_WL_COMM_MODE_LABEL, 170, 48, 120, L"Communication Mode:"));
  items.push_back(dropList(IDC_WL_COMM_MODE, 170, 59, 120, 100));
  items.push_back(label(IDC_WL_ADHOC_CHANNEL_LABEL, 300, 48, 120, L"Ad-Hoc Channel:"));
  items.push_back(dropList(IDC_WL_ADHOC_CHANNEL, 300, 59, 60, 100));
  items.push_back(label(IDC_WL_AUTHENTICATION_LABEL, 170, 77, 120, L"Authentication:"));
  items.push_back(dropList(IDC_WL_AUTHENTICATION, 170, 88, 120, 100));
  items.push_back(label(IDC_WL_ENCRYPTION_LABEL, 300, 77, 120, L"Encryption:"));
  items.push_back(dropList(IDC_WL_ENCRYPTION, 300, 88, 120, 100));
  items.push_back(label(IDC_WL_WPA_LABEL, 170, 110, 80, L"WPA Passphrase:"));
  // The passphrase and the WEP key use ES_PASSWORD, so their characters show masked.
  items.push_back(editField(IDC_WL_WPA, 252, 108, 168, ES_PASSWORD));
  items.push_back(label(IDC_WL_WEP_LENGTH_LABEL, 170, 132, 80, L"WEP Key Length:"));
  items.push_back(dropList(IDC_WL_WEP_LENGTH, 252, 130, 60, 100));
  items.push_back(label(IDC_WL_WEP_KEY_ID_LABEL, 318, 132, 60, L"WEP Transmit Key ID:"));
  items.push_back(dropList(IDC_WL_WEP_KEY_ID, 380, 130, 40, 100));
  items.push_back(label(IDC_WL_WEP_FORMAT_LABEL, 170, 152, 80, L"WEP Key Format:"));
  items.push_back(dropList(IDC_WL_WEP_FORMAT, 252, 150, 80, 100));
  items.push_back(label(IDC_WL_WEP_KEY_LABEL, 170, 172, 80, L"WEP Key:"));
  items.push_back(editField(IDC_WL_WEP_KEY, 252, 170, 168, ES_PASSWORD));
  return propertyPage(L"Wireless", 436, 237, std::move(items));
}

// The print controls stand in the left column; the page moves the energy
// saver, comment, humidity and density controls by the printer language,
// the energy saver column to 225 pixels beside them: the left column's
// labels end before that.
DialogTemplate System() {
  // The left column's x. The setting lambda gives captions here a width of 100 and captions at x
  // 150 and 280 a width of 125, and puts each control 12 below its caption.
  constexpr short kLeft = 17;
  std::vector<DialogItem> items;
  auto setting = [&](int labelId, const wchar_t* caption, DialogItem control, short x, short y) {
    items.push_back(label(labelId, x, y, x == kLeft ? 100 : 125, caption));
    control.x = x;
    control.y = static_cast<short>(y + 12);
    items.push_back(control);
  };
  setting(IDC_SYS_AUTO_CONTINUE_LABEL, L"Auto Continue:", dropList(IDC_SYS_AUTO_CONTINUE, 0, 0, 70, 100), kLeft, 22);
  setting(IDC_SYS_COPIES_LABEL, L"Copies:", editField(IDC_SYS_COPIES, 0, 0, 45), kLeft, 49);
  // The copies edit spans x 17 to 62 at y 49 + 12 = 61, so the spin at 63, 61 follows it.
  items.push_back(spin(IDC_SYS_COPIES_SPIN, 63, 61));
  setting(IDC_SYS_SUB_PAPER_LABEL, L"Sub Paper Size:", dropList(IDC_SYS_SUB_PAPER, 0, 0, 70, 100), kLeft, 76);
  setting(IDC_SYS_TWO_SIDED_LABEL, L"2 Sided Print:", dropList(IDC_SYS_TWO_SIDED, 0, 0, 90, 100), kLeft, 103);
  setting(IDC_SYS_BLANK_PAGES_LABEL, L"Blank Pages:", dropList(IDC_SYS_BLANK_PAGES, 0, 0, 70, 100), kLeft, 130);
  setting(IDC_SYS_ENERGY_SAVER1_LABEL, L"Energy Saver Mode 1:", dropList(IDC_SYS_ENERGY_SAVER1, 0, 0, 67, 100), 150,
          22);
  setting(IDC_SYS_ENERGY_SAVER2_LABEL, L"Energy Saver Mode 2:", dropList(IDC_SYS_ENERGY_SAVER2, 0, 0, 67, 100), 150,
          49);
  // The timer caption is 24 high and ends at 104, so its edit starts at 106.
  items.push_back(control(L"Static", IDC_SYS_TIMER_LABEL, 150, 80, 124, 24, SS_LEFT, L"Energy Saver Mode 2 Timer:"));
  items.push_back(editField(IDC_SYS_TIMER, 150, 106, 57));
  // 207 = 150 + 57, the end of the timer edit.
  items.push_back(spin(IDC_SYS_TIMER_SPIN, 207, 106));
  items.push_back(control(L"Static", IDC_SYS_COMMENT_LABEL, 150, 120, 160, 18, SS_LEFT,
                          L"Device Comment:\n(Up to 32 alphanumeric characters)"));
  items.push_back(editField(IDC_SYS_COMMENT, 150, 141, 120));
  setting(IDC_SYS_LOW_HUMIDITY_LABEL, L"Low Humidity Mode:", dropList(IDC_SYS_LOW_HUMIDITY, 0, 0, 67, 100), 280, 22);
  setting(IDC_SYS_DENSITY_LABEL, L"Image Density Adjustment:", editField(IDC_SYS_DENSITY, 0, 0, 57), 280, 49);
  // Same rule as the timer spin: 337 = 280 + 57, and 61 = 49 + 12 is the density edit's y.
  items.push_back(spin(IDC_SYS_DENSITY_SPIN, 337, 61));
  setting(IDC_SYS_ERROR_PAGE_LABEL, L"Print Error Page:", dropList(IDC_SYS_ERROR_PAGE, 0, 0, 67, 100), 280, 77);
  // The last row of lists at y 165 spans all three columns; its captions get id 0.
  setting(0, L"Language:", dropList(IDC_SYS_LANGUAGE, 0, 0, 90, 100), kLeft, 165);
  setting(0, L"Access Code:", dropList(IDC_SYS_ACCESS_CODE, 0, 0, 70, 100), 150, 165);
  setting(0, L"Options When Toner Finishes:", dropList(IDC_SYS_TONER_END, 0, 0, 100, 100), 280, 165);
  items.push_back(pushButton(IDC_SYS_CHANGE_ACCESS_CODE, 150, 195, 90, L"Change Access Code..."));
  items.push_back(pushButton(IDC_SYS_RESTORE_DEFAULTS, 17, 215, 100, L"Restore Factory Defaults"));
  // The portal caption and edit share the row of the restore button, near the bottom of the
  // 237-high page.
  items.push_back(label(IDC_SYS_PORTAL_LABEL, 150, 217, 60, L"NetORVAN URL:"));
  items.push_back(editField(IDC_SYS_PORTAL, 212, 215, 150));
  return propertyPage(L"System", 421, 237, std::move(items));
}

// A 100 by 12 control of the IP address common control class that Tab can reach, placed like the
// other factories.
DialogItem addressField(int id, short x, short y) { return control(WC_IPADDRESSW, id, x, y, 100, 12, WS_TABSTOP); }

// The left side holds a report-style list view in the Information box and, below it, the Interface
// box. The left lambda steps 15 from y 112, so its eight rows end with one at 217, inside the
// Interface box (100 to 230).
DialogTemplate Network1() {
  std::vector<DialogItem> items{
      groupBox(1324, 7, 7, 200, 90, L"Information"),
      control(WC_LISTVIEWW, IDC_NET1_INFO, 13, 18, 188, 74, WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER),
      groupBox(1427, 7, 100, 200, 130, L"Interface"), groupBox(1330, 212, 7, 210, 150, L"TCP/IP:")};
  short y = 112;
  auto left = [&](int labelId, const wchar_t* caption, DialogItem control) {
    items.push_back(label(labelId, 13, static_cast<short>(y + 2), 85, caption));
    control.x = 100;
    control.y = y;
    items.push_back(control);
    y = static_cast<short>(y + 15);
  };
  left(1327, L"I/O Timeout (USB):", dropList(IDC_NET1_USB_TIMEOUT, 0, 0, 100, 100));
  left(1328, L"I/O Timeout (Network):", dropList(IDC_NET1_NETWORK_TIMEOUT, 0, 0, 100, 100));
  // This list is built directly so it can take CBS_SORT, which keeps its entries sorted whatever
  // order they are added in; its drop-down is 60 high.
  left(1339, L"Fixed USB Port:",
       control(L"ComboBox", IDC_NET1_FIXED_USB_PORT, 0, 0, 100, 60,
               CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP));
  left(1329, L"Ethernet Speed:", dropList(IDC_NET1_ETHERNET_SPEED, 0, 0, 100, 100));
  left(IDC_NET1_WIRELESS_LABEL, L"Wireless Function:", dropList(IDC_NET1_WIRELESS, 0, 0, 100, 100));
  left(IDC_NET1_SSID_LABEL, L"Wi-Fi Direct SSID:", editField(IDC_NET1_SSID, 0, 0, 100));
  left(IDC_NET1_PASSWORD_LABEL, L"Wi-Fi Direct Password:", editField(IDC_NET1_PASSWORD, 0, 0, 100, ES_PASSWORD));
  left(IDC_NET1_WIFI_TYPE_LABEL, L"Wi-Fi Type:", dropList(IDC_NET1_WIFI_TYPE, 0, 0, 100, 100));
  // Both lambdas capture the same y by reference, so it is reset for the right column, whose seven
  // rows step 17 from 19 to 121, inside the TCP/IP box (7 to 157).
  y = 19;
  auto right = [&](int labelId, const wchar_t* caption, DialogItem control) {
    items.push_back(label(labelId, 218, static_cast<short>(y + 2), 95, caption));
    control.x = 315;
    control.y = y;
    items.push_back(control);
    y = static_cast<short>(y + 17);
  };
  right(1334, L"DHCP:", dropList(IDC_NET1_DHCP, 0, 0, 100, 100));
  right(IDC_NET1_IP_LABEL, L"IP Address:", addressField(IDC_NET1_IP, 0, 0));
  right(IDC_NET1_MASK_LABEL, L"Subnet Mask:", addressField(IDC_NET1_MASK, 0, 0));
  right(IDC_NET1_GATEWAY_LABEL, L"Default Gateway Address:", addressField(IDC_NET1_GATEWAY, 0, 0));
  right(1337, L"DNS Method:", dropList(IDC_NET1_DNS_METHOD, 0, 0, 100, 100));
  right(IDC_NET1_DNS_LABEL, L"Primary DNS Server IP:", addressField(IDC_NET1_DNS, 0, 0));
  right(IDC_NET1_DOMAIN_LABEL, L"DNS Domain Name: (Up to 32 alphanumeric characters)",
        editField(IDC_NET1_DOMAIN, 0, 0, 100));
  return propertyPage(L"Network 1", 430, 237, std::move(items));
}

}  // namespace

// Registers the nine page templates under their dialog ids for `language`, building each template
// anew on every call.
void AddConfigDialogs(platform::res::ResourceTable& table, WORD language) {
  table.dialog(IDD_PAPER_INPUT, language, PaperInput());
  table.dialog(IDD_MAINTENANCE, language, Maintenance());
  table.dialog(IDD_NETWORK3, language, Network3());
  table.dialog(IDD_PRINTER, language, Printer());
  table.dialog(IDD_IPV6, language, IPv6());
  table.dialog(IDD_NETWORK2, language, Network2());
  table.dialog(IDD_WIRELESS, language, Wireless());
  table.dialog(IDD_NETWORK1, language, Network1());
  table.dialog(IDD_SYSTEM, language, System());
}
