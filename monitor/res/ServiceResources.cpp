/*
 * Builds the dialog templates of five service pages, four SP Mode pages and a remote page, and
 * registers them with a block of message strings under one language. Each page function fills a
 * vector of items in order, and that order is also the order in which the dialog creates its
 * controls and tabs through them. The function then wraps the vector with propertyPage at a fixed
 * size in dialog units. Repeated layouts go through row helpers that place a label, a field and an
 * up-down control at fixed offsets from one origin, so moving a row means moving only its origin.
 * Labels that code never addresses get id 0.
 */
#include "ServiceResources.h"

#include "resource.h"

#include <platform/dialog_builder.h>

namespace {

using namespace platform::res;

// A row: its label, then a field with an up-down control beside it.
void AddSpinRow(std::vector<DialogItem>& items, const wchar_t* text, int edit, int spinId, short x, short y,
                short labelWidth, DWORD editStyle = 0) {
  // The label sits 2 units lower so its text is level with the field. The field starts where the
  // label's width ends, and the spin starts one unit past the 28-wide field: x 14 with labelWidth
  // 58 puts the field at 72 and the spin at 101.
  items.push_back(label(0, x, static_cast<short>(y + 2), labelWidth, text));
  items.push_back(editField(edit, static_cast<short>(x + labelWidth), y, 28, editStyle));
  items.push_back(spin(spinId, static_cast<short>(x + labelWidth + 29), y));
}

// A labelled drop-down list.
void AddListRow(std::vector<DialogItem>& items, const wchar_t* text, int list, short x, short y, short labelWidth,
                short width, DWORD style = 0) {
  items.push_back(label(0, x, static_cast<short>(y + 2), labelWidth, text));
  // Same layout as AddSpinRow, with the label lowered by 2 and the list starting where the label's
  // width ends.
  items.push_back(dropList(list, static_cast<short>(x + labelWidth), y, width, 100, style));
}

// LBS_NOTIFY makes the list box notify the page of selection changes. WS_VSCROLL lets long
// contents scroll, and callers may add WS_HSCROLL.
DialogItem listBox(int id, short x, short y, short cx, short cy, DWORD style = 0) {
  return control(L"ListBox", id, x, y, cx, cy, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | style);
}

// A zero horizontal id drops the horizontal row and shortens the box; the horizontal spin id is
// then ignored.
struct TrayRows {
  const wchar_t* title;
  int horizontal, horizontalSpin;  // 0: the box has no horizontal row
  int plain, plainSpin, thick, thickSpin, thin, thinSpin;
};

// Rows stack from y + 12 in this order: the horizontal row, a bare Vertical label, then three
// paper rows 14 apart. With y 14 and a horizontal row, the fields land at 26, 54, 68 and 82 and
// the box ends at 98. Without that row they land at 38, 52 and 66 and the box ends at 80, hence
// the heights of 84 and 66.
void AddTrayRows(std::vector<DialogItem>& items, const TrayRows& box, short x, short y) {
  const bool horizontal = box.horizontal != 0;
  items.push_back(groupBox(0, x, y, 110, horizontal ? 84 : 66, box.title));
  short row = static_cast<short>(y + 12);
  if (horizontal) {
    AddSpinRow(items, L"Horizontal:", box.horizontal, box.horizontalSpin, x + 6, row, 58);
    row = static_cast<short>(row + 16);
  }
  items.push_back(label(0, x + 6, row, 50, L"Vertical:"));
  row = static_cast<short>(row + 12);
  AddSpinRow(items, L"Plain Paper:", box.plain, box.plainSpin, x + 6, row, 58);
  AddSpinRow(items, L"Thick Paper:", box.thick, box.thickSpin, x + 6, static_cast<short>(row + 14), 58);
  AddSpinRow(items, L"Thin Paper:", box.thin, box.thinSpin, x + 6, static_cast<short>(row + 28), 58);
}

// The four tray boxes form a two-by-two grid inside Registration, with columns at x 8 and 122,
// each 110 wide. The rows sit at y 14 and 102, because a box with a horizontal row is 84 tall and
// ends at 98.
DialogTemplate SPMode1() {
  std::vector<DialogItem> items;
  items.push_back(groupBox(0, 4, 4, 232, 190, L"Registration"));
  AddTrayRows(items,
              {L"Tray 1", IDC_SP1_T1_HORIZ, IDC_SP1_T1_HORIZ_SPIN, IDC_SP1_T1_PLAIN, IDC_SP1_T1_PLAIN_SPIN,
               IDC_SP1_T1_THICK, IDC_SP1_T1_THICK_SPIN, IDC_SP1_T1_THIN, IDC_SP1_T1_THIN_SPIN},
              8, 14);
  AddTrayRows(items,
              {L"Bypass Tray", IDC_SP1_BP_HORIZ, IDC_SP1_BP_HORIZ_SPIN, IDC_SP1_BP_PLAIN, IDC_SP1_BP_PLAIN_SPIN,
               IDC_SP1_BP_THICK, IDC_SP1_BP_THICK_SPIN, IDC_SP1_BP_THIN, IDC_SP1_BP_THIN_SPIN},
              122, 14);
  AddTrayRows(items,
              {L"Tray 2", IDC_SP1_T2_HORIZ, IDC_SP1_T2_HORIZ_SPIN, IDC_SP1_T2_PLAIN, IDC_SP1_T2_PLAIN_SPIN,
               IDC_SP1_T2_THICK, IDC_SP1_T2_THICK_SPIN, IDC_SP1_T2_THIN, IDC_SP1_T2_THIN_SPIN},
              8, 102);
  AddTrayRows(items,
              {L"Duplex Tray", IDC_SP1_DP_HORIZ, IDC_SP1_DP_HORIZ_SPIN, IDC_SP1_DP_PLAIN, IDC_SP1_DP_PLAIN_SPIN,
               IDC_SP1_DP_THICK, IDC_SP1_DP_THICK_SPIN, IDC_SP1_DP_THIN, IDC_SP1_DP_THIN_SPIN},
              122, 102);
  // The right-hand column starts at x 240, just past the Registration box's right edge at 236.
  items.push_back(groupBox(0, 240, 4, 130, 52, L"Output Check Information"));
  items.push_back(label(0, 246, 14, 80, L"Output Check Items:"));
  items.push_back(dropList(IDC_SP1_OUTPUT_ITEMS, 246, 24, 118, 100));
  items.push_back(pushButton(IDC_SP1_OUTPUT_ON, 246, 40, 40, L"On"));
  items.push_back(pushButton(IDC_SP1_OUTPUT_OFF, 300, 40, 40, L"Off"));
  items.push_back(groupBox(0, 240, 58, 130, 100, L"Print Cartridge Information"));
  items.push_back(listBox(IDC_SP1_CARTRIDGE_INFO, 246, 68, 118, 84));
  items.push_back(label(0, 240, 164, 60, L"Brand ID:"));
  items.push_back(editField(IDC_SP1_BRAND_ID, 310, 162, 40));
  AddListRow(items, L"Auto IP Setting:", IDC_SP1_AUTO_IP, 240, 180, 70, 56);
  AddListRow(items, L"Debug Tool:", IDC_SP1_DEBUG_TOOL, 376, 8, 60, 56);
  items.push_back(label(0, 376, 26, 60, L"AirPrint:"));
  // CBS_DROPDOWN lets the user type a value as well as pick one, and CBS_SORT keeps added entries
  // in alphabetical order. Machine Type leaves out CBS_SORT, so its entries keep the order in
  // which they are added.
  items.push_back(comboBox(IDC_SP1_AIRPRINT, 436, 24, 56, 100, CBS_DROPDOWN | CBS_SORT));
  items.push_back(label(0, 376, 44, 60, L"Disable USB Port:"));
  items.push_back(comboBox(IDC_SP1_DISABLE_USB, 436, 42, 56, 100, CBS_DROPDOWN | CBS_SORT));
  items.push_back(label(0, 376, 62, 60, L"Machine Type:"));
  items.push_back(comboBox(IDC_SP1_MACHINE_TYPE, 436, 60, 56, 100, CBS_DROPDOWN));
  AddSpinRow(items, L"1beam LD Power:", IDC_SP1_LD1, IDC_SP1_LD1_SPIN, 376, 80, 60);
  AddSpinRow(items, L"2beam LD Power:", IDC_SP1_LD2, IDC_SP1_LD2_SPIN, 376, 96, 60);
  // The width of 497 must cover the rightmost column, which ends at 492, where the combo boxes at
  // 436 are 56 wide.
  return propertyPage(L"SP Mode 1", 497, 243, std::move(items));
}

// Same grid as SP Mode 1, but every tray has a zero horizontal id, so each box is 66 tall. The
// second row therefore moves up to y 84, 4 units below the first row's bottom at 80.
DialogTemplate SPMode2() {
  std::vector<DialogItem> items;
  items.push_back(groupBox(0, 4, 4, 232, 160, L"Amount of Paper Buckle at the Registration Roller"));
  AddTrayRows(items,
              {L"Tray 1", 0, 0, IDC_SP2_T1_PLAIN, IDC_SP2_T1_PLAIN_SPIN, IDC_SP2_T1_THICK, IDC_SP2_T1_THICK_SPIN,
               IDC_SP2_T1_THIN, IDC_SP2_T1_THIN_SPIN},
              8, 14);
  AddTrayRows(items,
              {L"Bypass Tray", 0, 0, IDC_SP2_BP_PLAIN, IDC_SP2_BP_PLAIN_SPIN, IDC_SP2_BP_THICK, IDC_SP2_BP_THICK_SPIN,
               IDC_SP2_BP_THIN, IDC_SP2_BP_THIN_SPIN},
              122, 14);
  AddTrayRows(items,
              {L"Tray 2", 0, 0, IDC_SP2_T2_PLAIN, IDC_SP2_T2_PLAIN_SPIN, IDC_SP2_T2_THICK, IDC_SP2_T2_THICK_SPIN,
               IDC_SP2_T2_THIN, IDC_SP2_T2_THIN_SPIN},
              8, 84);
  AddTrayRows(items,
              {L"Duplex Tray", 0, 0, IDC_SP2_DP_PLAIN, IDC_SP2_DP_PLAIN_SPIN, IDC_SP2_DP_THICK, IDC_SP2_DP_THICK_SPIN,
               IDC_SP2_DP_THIN, IDC_SP2_DP_THIN_SPIN},
              122, 84);
  AddListRow(items, L"SC559 Detection:", IDC_SP2_SC559, 8, 170, 70, 50);
  items.push_back(pushButton(IDC_SP2_TEST_PATTERN, 150, 170, 80, L"Print Test Pattern"));
  AddListRow(items, L"Refill mode settings:", IDC_SP2_REFILL_MODE, 8, 188, 80, 90, CBS_SORT);
  items.push_back(label(0, 8, 208, 200, L"Handling Mode on \"Waste Toner full\" of the refilled AIO:"));
  items.push_back(dropList(IDC_SP2_HANDLING_MODE, 8, 220, 50, 100, CBS_SORT));
  items.push_back(groupBox(0, 240, 4, 190, 170, L"Fusing Temperature"));
  struct Row {
    const wchar_t* text;
    int edit, spinId;
  };
  const Row rows[] = {{L"Plain Paper:", IDC_SP2_TEMP_PLAIN, IDC_SP2_TEMP_PLAIN_SPIN},
                      {L"Thick Paper 1:", IDC_SP2_TEMP_THICK1, IDC_SP2_TEMP_THICK1_SPIN},
                      {L"Thin Paper:", IDC_SP2_TEMP_THIN, IDC_SP2_TEMP_THIN_SPIN},
                      {L"Envelope:", IDC_SP2_TEMP_ENVELOPE, IDC_SP2_TEMP_ENVELOPE_SPIN},
                      {L"Postcard:", IDC_SP2_TEMP_POSTCARD, IDC_SP2_TEMP_POSTCARD_SPIN},
                      {L"Thick Paper 2:", IDC_SP2_TEMP_THICK2, IDC_SP2_TEMP_THICK2_SPIN},
                      {L"Recycled:", IDC_SP2_TEMP_RECYCLED, IDC_SP2_TEMP_RECYCLED_SPIN},
                      {L"Standby Mode:", IDC_SP2_TEMP_STANDBY, IDC_SP2_TEMP_STANDBY_SPIN},
                      {L"Low Power Mode:", IDC_SP2_TEMP_LOW_POWER, IDC_SP2_TEMP_LOW_POWER_SPIN},
                      {L"Special:", IDC_SP2_TEMP_SPECIAL, IDC_SP2_TEMP_SPECIAL_SPIN}};
  // Ten rows 15 apart from y 16 put the last row at 151, inside the group box that ends at 174. An
  // eleventh row at 166 would sit only 8 units above the box's bottom edge.
  short y = 16;
  for (const Row& row : rows) {
    AddSpinRow(items, row.text, row.edit, row.spinId, 246, y, 70);
    y = static_cast<short>(y + 15);
  }
  // The Jam Counter box starts at 178, 4 units below the fusing box, and its list is inset by 6
  // and 10 like the other framed lists.
  items.push_back(groupBox(0, 240, 178, 190, 66, L"Jam Counter"));
  items.push_back(listBox(IDC_SP2_JAM_COUNTERS, 246, 188, 178, 52));
  return propertyPage(L"SP Mode 2", 436, 250, std::move(items));
}

// Left-column rows step 16 units down from y 4, each with a 90-wide label and its control at x 94.
// The widest field, Serial No., ends at 164, just short of the counter box at 170.
DialogTemplate SPMode3() {
  std::vector<DialogItem> items;
  AddListRow(items, L"Destination:", IDC_SP3_DESTINATION, 4, 4, 90, 70);
  items.push_back(label(0, 4, 22, 90, L"PnP ID:"));
  items.push_back(editField(IDC_SP3_PNP_ID, 94, 20, 40));
  items.push_back(label(0, 4, 38, 90, L"Serial No.:"));
  items.push_back(editField(IDC_SP3_SERIAL, 94, 36, 70));
  items.push_back(label(0, 4, 54, 90, L"Main Motor Rotation Time:"));
  items.push_back(editField(IDC_SP3_MOTOR_TIME, 94, 52, 60, ES_NUMBER));
  AddSpinRow(items, L"Charge Bias Setting:", IDC_SP3_CHARGE_BIAS, IDC_SP3_CHARGE_BIAS_SPIN, 4, 68, 90);
  AddSpinRow(items, L"Adjust of Charge Bias:", IDC_SP3_ADJUST_CHARGE, IDC_SP3_ADJUST_CHARGE_SPIN, 4, 84, 90);
  AddSpinRow(items, L"Sub Scan Magnification:", IDC_SP3_SCAN_MAGNIFICATION, IDC_SP3_SCAN_MAGNIFICATION_SPIN, 4, 100,
             90);
  AddSpinRow(items, L"Development Bias Setting:", IDC_SP3_DEVELOPMENT_BIAS, IDC_SP3_DEVELOPMENT_BIAS_SPIN, 4, 116, 90);
  AddSpinRow(items, L"Transfer Roller Bias:", IDC_SP3_TRANSFER_BIAS, IDC_SP3_TRANSFER_BIAS_SPIN, 4, 132, 90);
  AddSpinRow(items, L"Curl Control mode:", IDC_SP3_CURL_MODE, IDC_SP3_CURL_MODE_SPIN, 4, 148, 90);
  AddListRow(items, L"PDL Menu:", IDC_SP3_PDL_MENU, 4, 164, 90, 50);
  // Two lines, ending before the counters' group box.
  items.push_back(label(0, 4, 178, 160, 16, L"Settings between near empty and empty of Toner status:"));
  AddSpinRow(items, L"Printable Sheets:", IDC_SP3_PRINTABLE_SHEETS, IDC_SP3_PRINTABLE_SHEETS_SPIN, 4, 194, 90);
  AddSpinRow(items, L"Printable Dot Count:", IDC_SP3_PRINTABLE_DOTS, IDC_SP3_PRINTABLE_DOTS_SPIN, 4, 210, 90);
  items.push_back(groupBox(0, 170, 4, 170, 196, L"Counter Information"));
  // Only this list adds WS_HSCROLL, so it can also scroll sideways when its lines are wider than
  // 158 units.
  items.push_back(listBox(IDC_SP3_COUNTERS, 176, 14, 158, 80, WS_HSCROLL));
  items.push_back(pushButton(IDC_SP3_CLEAR_TRANSFER, 176, 98, 158, L"Clear Transfer Roller EM Counter"));
  items.push_back(pushButton(IDC_SP3_CLEAR_FEED_ROLLER, 176, 114, 158, L"Clear Paper Feed Roller EM Counter"));
  items.push_back(pushButton(IDC_SP3_CLEAR_FUSING, 176, 130, 158, L"Clear Fusing Unit EM Counter"));
  items.push_back(pushButton(IDC_SP3_FACTORY_DEFAULT, 176, 146, 158, L"Factory Default for Service"));
  AddListRow(items, L"EM Life Display Setting:", IDC_SP3_EM_LIFE, 176, 166, 90, 50, CBS_SORT);
  items.push_back(pushButton(IDC_SP3_CLEAR_ENGINE, 176, 204, 76, L"Clear Engine Memory"));
  items.push_back(pushButton(IDC_SP3_RESET_FUSING_SC, 258, 204, 76, L"Reset Fusing Unit SC"));
  items.push_back(groupBox(0, 346, 4, 146, 110, L"Page dot coverage Info"));
  items.push_back(listBox(IDC_SP3_DOT_COVERAGE, 352, 14, 134, 94));
  AddListRow(items, L"Inrush Control:", IDC_SP3_INRUSH, 346, 122, 70, 50, CBS_SORT);
  AddListRow(items, L"Flicker Control:", IDC_SP3_FLICKER, 346, 140, 70, 50, CBS_SORT);
  // Unlike the other labels here, the Sleep Mode label has its own id, so it can be fetched from
  // the page by id along with its list.
  items.push_back(label(IDC_SP3_SLEEP_LABEL, 346, 160, 70, L"Sleep Mode Setting:"));
  items.push_back(dropList(IDC_SP3_SLEEP_MODE, 416, 158, 76, 100));
  return propertyPage(L"SP Mode 3", 497, 237, std::move(items));
}

// A label above its field.
void AddTextRow(std::vector<DialogItem>& items, const wchar_t* text, int edit, short x, short y, DWORD style = 0) {
  items.push_back(label(0, x, y, 200, text));
  items.push_back(editField(edit, x, static_cast<short>(y + 10), 230, style));
}

DialogTemplate SPMode4() {
  std::vector<DialogItem> items;
  struct Row {
    const wchar_t* text;
    int edit;
    DWORD style;
  };
  // ES_PASSWORD masks the proxy password as it is typed. WS_DISABLED leaves the last field visible
  // but not editable.
  const Row rows[] = {
      {L"ID2 Code Display:", IDC_SP4_ID2_CODE, 0},      {L"GW URL:", IDC_SP4_GW_URL, 0},
      {L"Rescue G/W URL:", IDC_SP4_RESCUE_GW_URL, 0},   {L"HTTP Proxy Host:", IDC_SP4_PROXY_HOST, 0},
      {L"HTTP Prox AutUsr:", IDC_SP4_PROXY_USER, 0},    {L"HTTP Prox AutPass:", IDC_SP4_PROXY_PASSWORD, ES_PASSWORD},
      {L"Cer Updt ReqID:", IDC_SP4_CERT_REQUEST_ID, 0}, {L"CERT:MacroVsn", IDC_SP4_CERT_MACRO_VERSION, 0},
      {L"CERT:PAC Vsn", IDC_SP4_CERT_PAC_VERSION, 0},   {L"CERT:GW URL", IDC_SP4_CERT_GW_URL, 0},
      {L"Instl:ID #", IDC_SP4_INSTALLATION_ID, 0},      {L"Instl:Ref Section", IDC_SP4_REF_SECTION, WS_DISABLED}};
  // The bound of 12 must match the number of rows. The first six go in the left column at x 8 and
  // the rest at x 256, each 32 below the last: i 7 gives x 256 and y 38. The sixth row of either
  // column sits at 166, leaving the buttons at 200 clear.
  for (int i = 0; i < 12; ++i) {
    const short x = i < 6 ? 8 : 256;
    AddTextRow(items, rows[i].text, rows[i].edit, x, static_cast<short>(6 + (i % 6) * 32), rows[i].style);
  }
  items.push_back(pushButton(IDC_SP4_CONFIRM, 8, 200, 70, L"Confirm"));
  items.push_back(pushButton(IDC_SP4_REGISTER, 86, 200, 70, L"Register"));
  items.push_back(pushButton(IDC_SP4_TEST_CALL, 164, 200, 80, L"Service Test Call"));
  return propertyPage(L"SP Mode 4", 497, 243, std::move(items));
}

DialogTemplate Remote() {
  std::vector<DialogItem> items;
  // Both group boxes on this page carry ids, unlike those on the SP pages, so code can fetch them
  // by id.
  items.push_back(groupBox(IDC_REMOTE_PROXY_GROUP, 6, 6, 240, 130, L"Tessel Hub Proxy Server"));
  items.push_back(label(0, 14, 22, 70, L"Proxy Server"));
  items.push_back(dropList(IDC_REMOTE_PROXY_USE, 90, 20, 70, 100, CBS_SORT));
  items.push_back(label(0, 14, 42, 70, L"Proxy Address"));
  items.push_back(editField(IDC_REMOTE_PROXY_HOST, 90, 40, 150));
  items.push_back(label(0, 14, 62, 70, L"Port Number"));
  items.push_back(editField(IDC_REMOTE_PORT, 90, 60, 40));
  // The spin sits at 131, one unit right of the 40-wide port field that starts at 90.
  items.push_back(spin(IDC_REMOTE_PORT_SPIN, 131, 60));
  items.push_back(label(0, 14, 82, 70, L"User Name"));
  items.push_back(editField(IDC_REMOTE_PROXY_USER, 90, 80, 150));
  items.push_back(label(0, 14, 102, 70, L"Password"));
  items.push_back(editField(IDC_REMOTE_PROXY_PASSWORD, 90, 100, 150, ES_PASSWORD));
  items.push_back(groupBox(IDC_REMOTE_UNIT_GROUP, 252, 6, 238, 110, L"Tessel Hub Unit Setup"));
  items.push_back(label(0, 260, 22, 80, L"Request No."));
  items.push_back(editField(IDC_REMOTE_REQUEST_NO, 340, 20, 144));
  items.push_back(label(0, 260, 42, 80, L"Tessel Hub Location"));
  // The location field is created disabled, so it can show a value that the user cannot edit.
  items.push_back(editField(IDC_REMOTE_LOCATION, 340, 40, 144, WS_DISABLED));
  items.push_back(pushButton(IDC_REMOTE_CONFIRM, 340, 90, 66, L"Confirm"));
  items.push_back(pushButton(IDC_REMOTE_REGISTER, 414, 90, 66, L"Register"));
  items.push_back(pushButton(IDC_REMOTE_TEST_CALL, 252, 124, 90, L"Service Test Call"));
  return propertyPage(L"@Corvane", 496, 237, std::move(items));
}

}  // namespace

// Each template is stored under its page's dialog id and the given language, and then the pages'
// strings follow in one block for the same language.
void AddServiceResources(platform::res::ResourceTable& table, WORD language) {
  table.dialog(IDD_SPMODE1, language, SPMode1());
  table.dialog(IDD_SPMODE2, language, SPMode2());
  table.dialog(IDD_SPMODE3, language, SPMode3());
  table.dialog(IDD_SPMODE4, language, SPMode4());
  table.dialog(IDD_REMOTE, language, Remote());
  // The remote page and SP Mode 4 carry the same result texts under separate ids, so each page
  // looks up its own text, and either text can change without touching the other.
  table.strings(
      language,
      {
          {IDS_REMOTE_TEST_CALL_SUCCEEDED, L"The service test call has succeeded."},
          {IDS_REMOTE_TEST_CALL_FAILED, L"The service test call has failed."},
          {IDS_REMOTE_CONFIRM_SUCCEEDED, L"Confirmation has succeeded."},
          {IDS_REMOTE_CONFIRM_FAILED, L"Confirmation has failed."},
          {IDS_REMOTE_REGISTER_SUCCEEDED, L"Registration has succeeded."},
          {IDS_REMOTE_REGISTER_FAILED, L"Registration has failed."},
          {IDS_REMOTE_FAILED_TO_EXECUTE, L"Failed to execute."},
          {IDS_SP4_TEST_CALL_SUCCEEDED, L"The service test call has succeeded."},
          {IDS_SP4_TEST_CALL_FAILED, L"The service test call has failed."},
          {IDS_SP4_CONFIRM_SUCCEEDED, L"Confirmation has succeeded."},
          {IDS_SP4_CONFIRM_FAILED, L"Confirmation has failed."},
          {IDS_SP4_REGISTER_SUCCEEDED, L"Registration has succeeded."},
          {IDS_SP4_REGISTER_FAILED, L"Registration has failed."},
          {IDS_SP4_FAILED_TO_EXECUTE, L"Failed to execute."},
          {IDS_SP2_PLAIN_BY_5, L"Please enter a number which can be divided by 5 exactly for Plain Paper Temperature!"},
          {IDS_SP2_THICK1_BY_5,
           L"Please enter a number which can be divided by 5 exactly for Thick Paper 1 Temperature!"},
          {IDS_SP2_THICK2_BY_5,
           L"Please enter a number which can be divided by 5 exactly for Thick Paper 2 Temperature."},
          {IDS_SP2_RECYCLED_BY_5,
           L"Please enter a number which can be divided by 5 exactly for Recycled Paper Temperature."},
          {IDS_SP2_LOW_POWER_BY_5,
           L"Please enter a number which can be divided by 5 exactly for Low Power Mode Temperature!"},
          {IDS_SP2_THIN_BY_5, L"Please enter a number which can be divided by 5 exactly for Thin Paper Temperature!"},
          {IDS_SP2_ENVELOPE_BY_5, L"Please enter a number which can be divided by 5 exactly for Envelope Temperature!"},
          {IDS_SP2_POSTCARD_BY_5, L"Please enter a number which can be divided by 5 exactly for Postcard Temperature!"},
          {IDS_SP3_CHARGE_BIAS_BY_25, L"Please enter a number which can be divided by 25 exactly for Charge Bias."},
      });
}
