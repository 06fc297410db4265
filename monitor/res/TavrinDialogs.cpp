/*
 * Builds the monitor window's dialog templates from the platform::res helpers and registers each
 * one in a ResourceTable under its IDD id from resource.h and the caller's language. Most
 * templates are a single modal or childPage call over an initializer list of items. The IP Address
 * Setting and Status templates first gather their items into a vector in a loop. The main, search
 * and busy templates are built into a local that has its style, caption or items edited, and any
 * such edit must come before that template's table.dialog call.
 */
#include "TavrinDialogs.h"

#include "resource.h"

#include <platform/dialog_builder.h>
#include <win/commctrl.h>
#include <win/dialogs.h>

// buildTable in TavrinResources.cpp calls this once with its single English language id, after the
// pictures and before the configuration dialogs. Each table.dialog call registers one template,
// and the eleven IDD ids used here are all distinct.
void AddTavrinDialogs(platform::res::ResourceTable& table, WORD language) {
  using namespace platform::res;
  // The access code.
  table.dialog(IDD_INPUT_ACCESS_CODE, language,
               modal(200, 78,
                     {label(IDC_CODE_PROMPT, 10, 8, 180, 10), label(IDC_CODE_LABEL, 10, 28, 52, 10),
                      editField(IDC_CODE, 66, 26, 120, ES_PASSWORD), defaultButton(IDOK, 40, 54, 50, L"OK"),
                      pushButton(IDCANCEL, 110, 54, 50, L"Cancel")}));
  // A new access code and its confirmation.
  table.dialog(IDD_SET_ACCESS_CODE, language,
               modal(220, 96,
                     {label(IDC_NEW_CODE_PROMPT, 10, 8, 200, 10), label(IDC_NEW_CODE_LABEL, 10, 28, 90, 10),
                      editField(IDC_NEW_CODE, 104, 26, 104, ES_PASSWORD), label(IDC_CONFIRM_CODE_LABEL, 10, 46, 90, 10),
                      editField(IDC_CONFIRM_CODE, 104, 44, 104, ES_PASSWORD), defaultButton(IDOK, 50, 72, 50, L"OK"),
                      pushButton(IDCANCEL, 120, 72, 50, L"Cancel")}));
  // The Job Log tab.
  table.dialog(IDD_JOB_LOG_PAGE, language,
               childPage(322, 89,
                         {control(WC_LISTVIEWW, IDC_JOB_LIST, 2, 0, 315, 82,
                                  WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_NOSORTHEADER)}));
  // The User Tools tab.
  table.dialog(
      IDD_USER_TOOLS_PAGE, language,
      childPage(322, 89,
                {groupBox(IDC_REPORT_GROUP, 6, 4, 196, 48, L"List/Test Print"),
                 label(IDC_REPORT_LABEL, 14, 16, 120, 10, L"List/Test Print"),
                 dropList(IDC_REPORT_LIST, 14, 28, 120, 80), pushButton(IDC_PRINT_REPORT, 142, 27, 52, L"Print"),
                 pushButton(IDC_PRINTER_CONFIGURATION, 212, 8, 100, L"Printer Configuration"),
                 pushButton(IDC_SCAN, 212, 28, 100, L"Scan"),
                 pushButton(IDC_IP_ADDRESS_SETTING, 212, 48, 100, L"IP Address")}));
  // IP Address Setting.
  std::vector<DialogItem> ipItems;
  // Parallel arrays: entry i of labelIds and entry i of fieldIds form one row, in MAC, IP, subnet
  // mask, gateway order.
  const WORD labelIds[] = {IDC_MAC_ADDRESS_LABEL, IDC_IP_ADDRESS_LABEL, IDC_SUBNET_MASK_LABEL, IDC_GATEWAY_LABEL};
  const WORD fieldIds[] = {IDC_MAC_ADDRESS, IDC_IP_ADDRESS, IDC_SUBNET_MASK, IDC_GATEWAY};
  // Row i sits at y = 8 + 16 * i, giving rows at 8, 24, 40 and 56. The sum is cast back to short
  // because the arithmetic yields int.
  for (short i = 0; i < 4; ++i) {
    ipItems.push_back(label(labelIds[i], 21, static_cast<short>(8 + 16 * i), 134, 12));
    // Row 0 gets a plain edit field at the same y of 8, because a MAC address has six bytes and
    // the WC_IPADDRESSW control holds four. Rows 1 to 3 use that control.
    ipItems.push_back(
        i == 0 ? editField(fieldIds[i], 158, 8, 100)
               : control(WC_IPADDRESSW, fieldIds[i], 158, static_cast<short>(8 + 16 * i), 100, 12, WS_TABSTOP));
  }
  // The note starts at y 73, below the last row's bottom at 56 + 12 = 68, and ends at 73 + 49 =
  // 122, just above the buttons at 127.
  ipItems.push_back(label(IDC_REQUIRED_NOTE, 21, 73, 225, 49));
  ipItems.push_back(defaultButton(IDOK, 58, 127, 63, L"OK"));
  ipItems.push_back(pushButton(IDCANCEL, 135, 127, 63, L"Cancel"));
  // The vector is moved into the template, so ipItems must not be read after this.
  table.dialog(IDD_IP_ADDRESS_SET, language, modal(263, 153, std::move(ipItems)));
  // About.
  table.dialog(IDD_ABOUTBOX, language,
               modal(220, 120,
                     {control(L"Static", 0, 8, 8, 20, 20, SS_ICON, L"#348"),
                      control(L"ListBox", IDC_ABOUT_LINES, 36, 8, 176, 48, WS_BORDER | WS_VSCROLL),
                      control(L"Button", IDC_ABOUT_LOGO, 36, 62, 176, 30, BS_OWNERDRAW | WS_DISABLED),
                      defaultButton(IDOK, 85, 100, 50, L"OK")}));
  // The Status tab: the categories and one list per category.
  std::vector<DialogItem> statusItems{
      control(WC_TREEVIEWW, IDC_STATUS_TREE, 2, 0, 80, 82,
              WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT)};
  // The six lists are added in this order after the tree, and all share one rectangle starting at
  // x 85, just right of the tree's edge at 2 + 80 = 82. They therefore lie exactly on top of one
  // another.
  for (WORD list : {IDC_MAINTENANCE_LIST, IDC_CARTRIDGE_LIST, IDC_COUNTER_LIST, IDC_INPUT_TRAY_LIST, IDC_NETWORK_LIST,
                    IDC_SYSTEM_LIST}) {
    statusItems.push_back(
        control(WC_LISTVIEWW, list, 85, 0, 231, 82, WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_NOSORTHEADER));
  }
  table.dialog(IDD_STATUS_PAGE, language, childPage(323, 92, std::move(statusItems)));
  // The main window.
  DialogTemplate main = modal(
      340, 232,
      {control(L"Button", IDC_DEVICE_PICTURE, 7, 7, 100, 88, BS_OWNERDRAW | WS_DISABLED),
       control(L"Edit", IDC_STATUS_TEXT, 112, 7, 221, 62,
               WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL),
       label(IDC_REFRESH_LABEL, 112, 78, 30, 10, L"Refresh:"), dropList(IDC_REFRESH_LIST, 144, 76, 40, 80, CBS_SORT),
       pushButton(IDC_CONNECT_PRINTER, 258, 75, 75, L"Connect Printer"),
       control(WC_TABCONTROLW, IDC_TABS, 7, 100, 326, 106, WS_TABSTOP), pushButton(IDC_ABOUT, 7, 212, 62, L"About..."),
       pushButton(IDC_PORTAL, 74, 212, 62, L"NetORVAN..."), pushButton(IDC_MINIMIZE, 206, 212, 62, L"Minimize"),
       pushButton(IDC_CLOSE, 271, 212, 62, L"Close")});
  // Adds a minimize box to the main window's own frame, in addition to the Minimize push button
  // among its items.
  main.style |= WS_MINIMIZEBOX;
  for (auto& item : main.items) {
    // The portal button keeps its place in the layout but is built hidden and disabled. It shows
    // nothing and takes no clicks until its style is changed at run time.
    if (item.id == IDC_PORTAL) item.style = (item.style & ~WS_VISIBLE) | WS_DISABLED;
  }
  table.dialog(IDD_MAIN_WINDOW, language, main);
  // Printer Driver Selection.
  table.dialog(IDD_PRINTER_SELECT, language,
               modal(276, 102,
                     {label(IDC_DRIVER_PROMPT, 15, 12, 201, 10), dropList(IDC_DRIVER_LIST, 37, 23, 205, 52),
                      label(IDC_ADDRESS_LABEL, 31, 40, 56, 13, L"IP Address:"), editField(IDC_ADDRESS, 38, 54, 205),
                      defaultButton(IDOK, 18, 76, 74, L"OK"), pushButton(IDCANCEL, 96, 76, 74, L"Cancel"),
                      pushButton(IDC_SEARCH_NETWORK_PRINTER, 176, 76, 94, L"Search Network Printer")}));
  // Search Network Printer.
  DialogTemplate search =
      modal(276, 139,
            {control(WC_LISTVIEWW, IDC_PRINTER_LIST, 7, 7, 262, 100,
                     WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS),
             pushButton(IDC_SEARCH_UPDATE, 11, 111, 90, L"Update"), defaultButton(IDOK, 162, 111, 50, L"OK"),
             pushButton(IDCANCEL, 215, 111, 50, L"Cancel")});
  // No other template in this file is given a caption.
  search.caption = L"Search Network Printer";
  table.dialog(IDD_NET_PRN_SEARCH, language, search);
  // "Executing... Please wait.", which the user cannot close or move.
  DialogTemplate executing = modal(
      160, 40, {control(L"Static", IDC_EXECUTING_TEXT, 10, 14, 140, 10, SS_CENTER, L"Executing... Please wait.")});
  // The template has no buttons, only its centred static text, so it offers no way to close
  // itself.
  executing.style |= WS_DISABLED;
  table.dialog(IDD_REMOTE_EXECUTE, language, executing);
}
