// Tavrin's resource ids: every dialog, control and string the program and its
// tests refer to, by name, declared here and nowhere else.
//
// A control id is unique within its dialog only, so two dialogs' controls may
// share a number. Two tables look their texts up by number instead of by name,
// because each row maps a device code to its text: the device states'
// messages (StatusDisplay.cpp, 751 and 801-970) and the paper sizes and types
// (PaperTables.cpp, 445-528 and 952-959).
#pragma once

#include <win/base.h>

// Dialogs.
constexpr UINT IDD_ABOUTBOX = 101;
// The Status, Job Log and User Tools pages are registered as child pages rather than modal
// dialogs, and none of them has an OK or Cancel button.
constexpr UINT IDD_STATUS_PAGE = 102;
// A 340 by 232 modal template whose frame also gets a minimize box.
constexpr UINT IDD_MAIN_WINDOW = 103;
constexpr UINT IDD_NET_PRN_SEARCH = 105;
constexpr UINT IDD_PRINTER_SELECT = 106;
constexpr UINT IDD_JOB_LOG_PAGE = 107;
constexpr UINT IDD_USER_TOOLS_PAGE = 108;
// Dialog ids and string ids are separate kinds of resource. IDD_REMOTE_EXECUTE = 337 and
// IDS_REMOTE_TEST_CALL_FAILED = 337 therefore name different resources.
constexpr UINT IDD_INPUT_ACCESS_CODE = 117;
constexpr UINT IDD_SET_ACCESS_CODE = 291;
constexpr UINT IDD_IP_ADDRESS_SET = 317;
// The busy notice "Executing... Please wait.": built disabled, with no buttons, around one centred
// static text.
constexpr UINT IDD_REMOTE_EXECUTE = 337;

// The main window's controls.
constexpr int IDC_DEVICE_PICTURE = 1213;
// A read-only, multiline, auto-scrolling edit with a vertical scroll bar, 221 by 62, to the right
// of the device picture.
constexpr int IDC_STATUS_TEXT = 1214;
constexpr int IDC_REFRESH_LABEL = 1576;
// A drop list created with CBS_SORT, so it shows its entries in sorted order whatever order they
// are added in. The number 1338 recurs in many templates below, which works because each control
// id only has to be distinct within its own dialog.
constexpr int IDC_REFRESH_LIST = 1338;
constexpr int IDC_CONNECT_PRINTER = 1574;
constexpr int IDC_TABS = 1217;
constexpr int IDC_ABOUT = 1210;
// Built hidden and disabled in the main window's template, so its style has to be changed at run
// time before it can appear or be clicked.
constexpr int IDC_PORTAL = 1211;
constexpr int IDC_MINIMIZE = 1577;
// 1533 is also IDC_IP_ADDRESS. The Close button and that field belong to different templates, so
// the two do not meet.
constexpr int IDC_CLOSE = 1533;

// The Status page: the category tree and one list per category.
constexpr int IDC_STATUS_TREE = 1200;
// The Status page adds its lists in the order maintenance, cartridge, counter, input tray,
// network, system, not in this numeric order. All six share one rectangle beside IDC_STATUS_TREE.
constexpr int IDC_SYSTEM_LIST = 1201;
constexpr int IDC_INPUT_TRAY_LIST = 1202;
constexpr int IDC_COUNTER_LIST = 1203;
constexpr int IDC_NETWORK_LIST = 1204;
// The cartridge and maintenance lists are numbered 1425 and 1426, apart from the 1201 to 1204 run
// of the other four.
constexpr int IDC_CARTRIDGE_LIST = 1425;
constexpr int IDC_MAINTENANCE_LIST = 1426;

// The Job Log page.
constexpr int IDC_JOB_LIST = 1225;

// The User Tools page.
constexpr int IDC_REPORT_GROUP = 1226;
// The label inside the report group box; both controls carry the text "List/Test Print".
constexpr int IDC_REPORT_LABEL = 1227;
constexpr int IDC_REPORT_LIST = 1228;
constexpr int IDC_PRINT_REPORT = 1229;
constexpr int IDC_PRINTER_CONFIGURATION = 1230;
// 1528 and 1529 (IDC_SCAN) are also the MAC and IP address labels in IDD_IP_ADDRESS_SET. Those are
// separate templates, so the ids do not clash.
constexpr int IDC_IP_ADDRESS_SETTING = 1528;
constexpr int IDC_SCAN = 1529;

// About.
constexpr int IDC_ABOUT_LINES = 1206;
// An owner-drawn, disabled button: it shows only what its owner paints and takes no clicks.
// IDC_DEVICE_PICTURE in the main window is built the same way.
constexpr int IDC_ABOUT_LOGO = 1208;

// The access code, and a new access code with its confirmation.
constexpr int IDC_CODE_PROMPT = 1416;
constexpr int IDC_CODE_LABEL = 1417;
// An ES_PASSWORD edit, so typed characters are masked. IDC_NEW_CODE and IDC_CONFIRM_CODE are built
// the same way.
constexpr int IDC_CODE = 1418;
// The Set Access Code controls use 309 to 313. 311 and 312 equal IDD_SPMODE3 and IDD_SPMODE4, but
// those are dialog resource ids, not control ids.
constexpr int IDC_NEW_CODE_PROMPT = 309;
constexpr int IDC_NEW_CODE_LABEL = 310;
constexpr int IDC_NEW_CODE = 311;
constexpr int IDC_CONFIRM_CODE_LABEL = 312;
constexpr int IDC_CONFIRM_CODE = 313;

// Printer Driver Selection.
constexpr int IDC_DRIVER_PROMPT = 1223;
// A drop list 205 wide, placed under the prompt label.
constexpr int IDC_DRIVER_LIST = 1224;
constexpr int IDC_ADDRESS_LABEL = 1575;
// 1565 is also IDC_WL_STATUS and IDC_SP4_ID2_CODE, which live in other templates.
constexpr int IDC_ADDRESS = 1565;
// The third button of Printer Driver Selection, after OK and Cancel, and the widest of the three
// at 94.
constexpr int IDC_SEARCH_NETWORK_PRINTER = 1219;

// Search Network Printer.
constexpr int IDC_PRINTER_LIST = 1221;
// The Update button of the search dialog. The list above it is built with LVS_SINGLESEL and
// LVS_SHOWSELALWAYS, so at most one printer is selected and the selection stays visible when the
// list loses focus.
constexpr int IDC_SEARCH_UPDATE = 1222;

// IP Address Setting: four labelled fields and a note.
constexpr int IDC_MAC_ADDRESS_LABEL = 1528;
// Labels 1528 to 1531 and fields 1532 to 1535 pair up by position, field = label + 4. For example,
// the IP address label 1529 goes with field 1533. The template pairs them through two parallel
// arrays, not through this arithmetic.
constexpr int IDC_IP_ADDRESS_LABEL = 1529;
constexpr int IDC_SUBNET_MASK_LABEL = 1530;
constexpr int IDC_GATEWAY_LABEL = 1531;
// The MAC address is a plain edit field; the other three fields are WC_IPADDRESSW controls.
constexpr int IDC_MAC_ADDRESS = 1532;
constexpr int IDC_IP_ADDRESS = 1533;
constexpr int IDC_SUBNET_MASK = 1534;
constexpr int IDC_GATEWAY = 1535;
// The note is a 225 by 49 label below the four rows and above OK and Cancel.
constexpr int IDC_REQUIRED_NOTE = 1536;

// "Executing... Please wait."
constexpr int IDC_EXECUTING_TEXT = 1638;

// Strings.
constexpr UINT IDS_EXECUTING = 361;
// Strings are a different kind of resource from bitmaps. IDS_EXECUTING = 361 and the picture
// registered as 361 in TavrinPictures.cpp therefore do not collide.
constexpr UINT IDS_ABOUT_MENU = 401;
constexpr UINT IDS_INFORMATION = 402;
constexpr UINT IDS_SEARCH_NETWORK_PRINTER = 405;
constexpr UINT IDS_SELECT_DRIVER = 407;
// The category names run from 413 to 416 for input tray, system, counter and network. Cartridge
// and maintenance follow much later, at 664 and 665.
constexpr UINT IDS_INPUT_TRAY_CATEGORY = 413;
constexpr UINT IDS_SYSTEM_CATEGORY = 414;
constexpr UINT IDS_COUNTER_CATEGORY = 415;
constexpr UINT IDS_NETWORK_CATEGORY = 416;
// Column headings come in runs: 417 to 421, then 435 to 438 for user name, file name, pages and
// start date, and 585 to 586 for printer name and IP address.
constexpr UINT IDS_STATUS_COLUMN = 417;
constexpr UINT IDS_INPUT_TRAY_COLUMN = 418;
constexpr UINT IDS_PAPER_SIZE_COLUMN = 419;
constexpr UINT IDS_PAPER_TYPE_COLUMN = 420;
constexpr UINT IDS_ITEM_COLUMN = 421;
constexpr UINT IDS_DEVICE_NAME = 422;
constexpr UINT IDS_COMMENT = 423;
constexpr UINT IDS_IP_ADDRESS = 424;
constexpr UINT IDS_SUBNET_MASK = 425;
constexpr UINT IDS_MAC_ADDRESS = 426;
constexpr UINT IDS_TOTAL = 427;
constexpr UINT IDS_MODEL_NAME = 428;
constexpr UINT IDS_SYSTEM_VERSION = 429;
constexpr UINT IDS_MEMORY_SIZE = 430;
// 431 to 433 are named for three page description languages: PCL5E, PCLXL and PS3.
constexpr UINT IDS_PCL5E = 431;
constexpr UINT IDS_PCLXL = 432;
constexpr UINT IDS_PS3 = 433;
constexpr UINT IDS_USER_NAME_COLUMN = 435;
constexpr UINT IDS_FILE_NAME_COLUMN = 436;
constexpr UINT IDS_PAGES_COLUMN = 437;
constexpr UINT IDS_START_DATE_COLUMN = 438;
constexpr UINT IDS_ABOUT_TITLE = 439;
constexpr UINT IDS_PROGRAM_NAME = 440;
constexpr UINT IDS_VERSION = 441;
constexpr UINT IDS_COPYRIGHT = 442;
constexpr UINT IDS_COPYRIGHT_WARNING = 443;
// 510 to 512 are named for the access-code prompt, its label and the invalid-code message. 583 is
// named for that dialog's title.
constexpr UINT IDS_ENTER_ACCESS_CODE = 510;
constexpr UINT IDS_ACCESS_CODE_LABEL = 511;
constexpr UINT IDS_INVALID_ACCESS_CODE = 512;
// 513 and 581 are named OK and Cancel. The dialog templates in TavrinDialogs.cpp give their OK and
// Cancel buttons literal captions instead.
constexpr UINT IDS_OK = 513;
// The three IPv6 address kinds, named like the IPv6 page's DHCP, stateless and link-local address
// fields.
constexpr UINT IDS_IPV6_DHCP = 514;
constexpr UINT IDS_IPV6_STATELESS = 515;
constexpr UINT IDS_IPV6_LINK_LOCAL = 516;
constexpr UINT IDS_MEGABYTES = 535;
constexpr UINT IDS_BYPASS_TRAY = 538;
constexpr UINT IDS_TRAY1 = 572;
constexpr UINT IDS_TRAY2 = 573;
constexpr UINT IDS_CANCEL = 581;
constexpr UINT IDS_CONNECT_PRINTER = 582;
constexpr UINT IDS_ACCESS_CODE_TITLE = 583;
constexpr UINT IDS_PRINTER_NAME_COLUMN = 585;
constexpr UINT IDS_IP_ADDRESS_COLUMN = 586;
constexpr UINT IDS_DRIVER_SELECTION_TITLE = 591;
constexpr UINT IDS_INVALID_FORMAT = 611;
// 615, 616, 618 and 619 are named for printable pages: configuration, test, PCL font and PS font.
constexpr UINT IDS_CONFIGURATION_PAGE = 615;
constexpr UINT IDS_TEST_PAGE = 616;
constexpr UINT IDS_PCL_FONT_PAGE = 618;
constexpr UINT IDS_PS_FONT_PAGE = 619;
// 621 to 624 are named for job states (cancelled, completed, processing, error), and 625 and 626
// for tray states.
constexpr UINT IDS_JOB_CANCELLED = 621;
constexpr UINT IDS_JOB_COMPLETED = 622;
constexpr UINT IDS_JOB_PROCESSING = 623;
constexpr UINT IDS_JOB_ERROR = 624;
constexpr UINT IDS_OUT_OF_PAPER = 625;
constexpr UINT IDS_TRAY_OK = 626;
constexpr UINT IDS_ENTER_NEW_ACCESS_CODE = 655;
constexpr UINT IDS_CONFIRM_ACCESS_CODE_LABEL = 656;
constexpr UINT IDS_NEW_ACCESS_CODE_LABEL = 657;
// 661 to 663 are named for error messages: differing access codes, printer in use and wrong
// communication.
constexpr UINT IDS_ACCESS_CODES_DIFFER = 661;
constexpr UINT IDS_PRINTER_IN_USE = 662;
constexpr UINT IDS_WRONG_COMMUNICATION = 663;
constexpr UINT IDS_CARTRIDGE_CATEGORY = 664;
constexpr UINT IDS_MAINTENANCE_CATEGORY = 665;
constexpr UINT IDS_BLACK = 667;
constexpr UINT IDS_COLOR = 668;
// The three tabs' texts in the order Status, Job Log, User Tools, numbered 669 to 671.
constexpr UINT IDS_STATUS_TAB = 669;
constexpr UINT IDS_JOB_LOG_TAB = 670;
constexpr UINT IDS_USER_TOOLS_TAB = 671;
// Toner strings are 672 to 674. Maintenance part strings are 677 and 683 to 685, with replace soon
// and replace now at 873 and 874.
constexpr UINT IDS_REMAINING_LEVEL = 672;
constexpr UINT IDS_TONER_EMPTY = 673;
constexpr UINT IDS_TONER_ALMOST_EMPTY = 674;
constexpr UINT IDS_PART_OK = 677;
constexpr UINT IDS_FUSER_UNIT = 683;
constexpr UINT IDS_TRANSFER_ROLLER_UNIT = 684;
constexpr UINT IDS_FEED_ROLLER_UNIT = 685;
constexpr UINT IDS_REPLACE_SOON = 873;
constexpr UINT IDS_REPLACE_NOW = 874;
constexpr UINT IDS_DUPLEX_COUNTER = 938;
// 941 to 948 are named for IP Address Setting's title, its four labels, the required-fields note,
// and a failure and a success message.
constexpr UINT IDS_IP_ADDRESS_SETTING = 941;
constexpr UINT IDS_MAC_ADDRESS_LABEL = 942;
constexpr UINT IDS_IP_ADDRESS_LABEL = 943;
constexpr UINT IDS_SUBNET_MASK_LABEL = 944;
constexpr UINT IDS_GATEWAY_LABEL = 945;
constexpr UINT IDS_REQUIRED_NOTE = 946;
constexpr UINT IDS_SET_IP_FAILED = 947;
constexpr UINT IDS_SET_IP_DONE = 948;

// The configuration sheet's page templates; a page's tab text is its
// template's caption.
constexpr UINT IDD_MAINTENANCE = 110;

// The configuration sheet's strings.
constexpr UINT IDS_PRINTER_CONFIGURATION = 444;
// Stored as a string, like every IDS_ id, and loaded by number.
constexpr UINT IDS_RESTART_TO_TAKE_EFFECT = 612;

// Maintenance: group boxes, edits, spins, labels and the test-sheet buttons.
constexpr int IDC_MAINT_TRAY1_GROUP = 1274;
// Each of the four maintenance groups has a horizontal and a vertical edit, each with a spin. The
// test-sheet buttons run 1342 to 1345 for tray 1, tray 2, bypass and duplex. Only tray 2 and
// duplex define labels for their edits.
constexpr int IDC_MAINT_TRAY1_HORIZ = 1268;
constexpr int IDC_MAINT_TRAY1_HORIZ_SPIN = 1276;
constexpr int IDC_MAINT_TRAY1_VERT = 1269;
constexpr int IDC_MAINT_TRAY1_VERT_SPIN = 1282;
constexpr int IDC_MAINT_TRAY1_TEST = 1342;
constexpr int IDC_MAINT_TRAY2_GROUP = 1285;
constexpr int IDC_MAINT_TRAY2_HORIZ = 1275;
constexpr int IDC_MAINT_TRAY2_HORIZ_SPIN = 1286;
constexpr int IDC_MAINT_TRAY2_HORIZ_LABEL = 1284;
constexpr int IDC_MAINT_TRAY2_VERT = 1283;
constexpr int IDC_MAINT_TRAY2_VERT_SPIN = 1288;
constexpr int IDC_MAINT_TRAY2_VERT_LABEL = 1287;
constexpr int IDC_MAINT_TRAY2_TEST = 1343;
constexpr int IDC_MAINT_BYPASS_GROUP = 1277;
constexpr int IDC_MAINT_BYPASS_HORIZ = 1289;
constexpr int IDC_MAINT_BYPASS_HORIZ_SPIN = 1291;
constexpr int IDC_MAINT_BYPASS_VERT = 1271;
constexpr int IDC_MAINT_BYPASS_VERT_SPIN = 1280;
constexpr int IDC_MAINT_BYPASS_TEST = 1344;
constexpr int IDC_MAINT_DUPLEX_GROUP = 1293;
// The duplex horizontal edit is 1419, far from its spin 1298 and from the 1292 to 1298 run of the
// rest of its group.
constexpr int IDC_MAINT_DUPLEX_HORIZ = 1419;
constexpr int IDC_MAINT_DUPLEX_HORIZ_SPIN = 1298;
constexpr int IDC_MAINT_DUPLEX_HORIZ_LABEL = 1297;
constexpr int IDC_MAINT_DUPLEX_VERT = 1292;
constexpr int IDC_MAINT_DUPLEX_VERT_SPIN = 1295;
constexpr int IDC_MAINT_DUPLEX_VERT_LABEL = 1294;
constexpr int IDC_MAINT_DUPLEX_TEST = 1345;

// Network 3: the two e-mail alerts, each a name, an address and six
// conditions.
constexpr UINT IDD_NETWORK3 = 308;
// Alert 2's ids are alert 1's plus 22 throughout. For example, name 1341 becomes 1363 and cover
// open 1349 becomes 1371.
constexpr int IDC_NET3_ALERT1_NAME = 1341;
constexpr int IDC_NET3_ALERT1_ADDRESS = 1343;
constexpr int IDC_NET3_ALERT1_JAM = 1344;
constexpr int IDC_NET3_ALERT1_NEAR_EMPTY = 1345;
constexpr int IDC_NET3_ALERT1_EMPTY = 1346;
constexpr int IDC_NET3_ALERT1_NO_PAPER = 1347;
constexpr int IDC_NET3_ALERT1_SERVICE = 1348;
constexpr int IDC_NET3_ALERT1_COVER_OPEN = 1349;
constexpr int IDC_NET3_ALERT2_NAME = 1363;
constexpr int IDC_NET3_ALERT2_ADDRESS = 1365;
constexpr int IDC_NET3_ALERT2_JAM = 1366;
constexpr int IDC_NET3_ALERT2_NEAR_EMPTY = 1367;
constexpr int IDC_NET3_ALERT2_EMPTY = 1368;
constexpr int IDC_NET3_ALERT2_NO_PAPER = 1369;
constexpr int IDC_NET3_ALERT2_SERVICE = 1370;
constexpr int IDC_NET3_ALERT2_COVER_OPEN = 1371;

// Printer: the PCL defaults.
constexpr UINT IDD_PRINTER = 114;
// Form lines, font number, point size and pitch (1357 to 1360) have spins at 1368, 1370, 1372 and
// 1374. Orientation, symbol set and the last three switches have none.
constexpr int IDC_PRN_ORIENTATION = 1356;
constexpr int IDC_PRN_FORM_LINES = 1357;
constexpr int IDC_PRN_FORM_LINES_SPIN = 1368;
constexpr int IDC_PRN_FONT_NUMBER = 1358;
constexpr int IDC_PRN_FONT_NUMBER_SPIN = 1370;
constexpr int IDC_PRN_POINT_SIZE = 1359;
constexpr int IDC_PRN_POINT_SIZE_SPIN = 1372;
constexpr int IDC_PRN_PITCH = 1360;
constexpr int IDC_PRN_PITCH_SPIN = 1374;
constexpr int IDC_PRN_SYMBOL_SET = 1361;
constexpr int IDC_PRN_COURIER = 1362;
constexpr int IDC_PRN_WIDE_A4 = 1363;
constexpr int IDC_PRN_CR_TO_LF = 1364;
// 980 lies outside the other string runs.
constexpr UINT IDS_POINT_SIZE_GRID = 980;

// IPv6: the addresses the device obtained, the manual address, IPv6 and
// DHCPv6 on or off, and the DNS settings.
constexpr UINT IDD_IPV6 = 319;
// 1338 is shared with many controls on other pages, which is allowed because each page is its own
// template.
constexpr int IDC_IPV6_DHCP = 1338;
constexpr int IDC_IPV6_DHCP_ADDRESS = 1543;
constexpr int IDC_IPV6_STATELESS_ADDRESS = 1546;
constexpr int IDC_IPV6_LINK_LOCAL_ADDRESS = 1548;
constexpr int IDC_IPV6_ROUTER = 1556;
constexpr int IDC_IPV6_MANUAL_ADDRESS = 1566;
constexpr int IDC_IPV6_PREFIX = 1568;
constexpr int IDC_IPV6_GATEWAY = 1570;
constexpr int IDC_IPV6_ENABLE = 1558;
constexpr int IDC_IPV6_DNS_METHOD = 1571;
constexpr int IDC_IPV6_PRIMARY_DNS = 1550;
constexpr int IDC_IPV6_SECONDARY_DNS = 1552;
constexpr int IDC_IPV6_DOMAIN = 1554;
// 680 and 681 name automatic and manual, 949 and 950 enable and disable, and 951 the prefix range
// message.
constexpr UINT IDS_AUTO = 680;
constexpr UINT IDS_MANUAL = 681;
constexpr UINT IDS_ENABLE = 949;
constexpr UINT IDS_DISABLE = 950;
constexpr UINT IDS_PREFIX_OUT_OF_RANGE = 951;

// Network 2: SMTP, SNMP and IPsec.
constexpr UINT IDD_NETWORK2 = 113;
// The SMTP controls are 1337 to 1342, with the port's spin at 1346. SNMP is 1351 and 1352, and
// IPsec is a group at 1563 holding 1564.
constexpr int IDC_NET2_SMTP_AUTH = 1337;
constexpr int IDC_NET2_SERVER = 1338;
constexpr int IDC_NET2_PORT = 1339;
constexpr int IDC_NET2_PORT_SPIN = 1346;
constexpr int IDC_NET2_USER = 1340;
constexpr int IDC_NET2_PASSWORD = 1341;
constexpr int IDC_NET2_MAIL = 1342;
constexpr int IDC_NET2_COMMUNITY = 1351;
constexpr int IDC_NET2_MANAGER = 1352;
constexpr int IDC_NET2_IPSEC_GROUP = 1563;
constexpr int IDC_NET2_IPSEC = 1564;
// The three SMTP authentication choices: anonymous, authentication, and POP before SMTP.
constexpr UINT IDS_SMTP_ANONYMOUS = 935;
constexpr UINT IDS_SMTP_AUTHENTICATION = 936;
constexpr UINT IDS_POP_BEFORE_SMTP = 937;

// Paper Input: the three trays' sizes and types, the custom sizes of Tray 1
// and the Bypass Tray, and the tray priority settings.
constexpr UINT IDD_PAPER_INPUT = 109;
// The bypass controls mirror tray 1. Size, type, unit, width and length are tray 1's ids plus 8
// (1232 becomes 1240, 1236 becomes 1244). The custom group, labels and spins are tray 1's plus 14
// (1247 becomes 1261, 1252 becomes 1266).
constexpr int IDC_PAPER_TRAY1_SIZE = 1232;
constexpr int IDC_PAPER_TRAY1_TYPE = 1233;
constexpr int IDC_PAPER_TRAY1_CUSTOM_GROUP = 1247;
constexpr int IDC_PAPER_TRAY1_UNIT_LABEL = 1248;
constexpr int IDC_PAPER_TRAY1_UNIT = 1234;
constexpr int IDC_PAPER_TRAY1_WIDTH_LABEL = 1249;
constexpr int IDC_PAPER_TRAY1_WIDTH = 1235;
constexpr int IDC_PAPER_TRAY1_WIDTH_SPIN = 1250;
constexpr int IDC_PAPER_TRAY1_LENGTH_LABEL = 1251;
constexpr int IDC_PAPER_TRAY1_LENGTH = 1236;
constexpr int IDC_PAPER_TRAY1_LENGTH_SPIN = 1252;
// Tray 2 has only a size and a type, each with a label, inside its own group and with no custom
// size.
constexpr int IDC_PAPER_TRAY2_GROUP = 1253;
constexpr int IDC_PAPER_TRAY2_SIZE_LABEL = 1254;
constexpr int IDC_PAPER_TRAY2_SIZE = 1237;
constexpr int IDC_PAPER_TRAY2_TYPE_LABEL = 1255;
constexpr int IDC_PAPER_TRAY2_TYPE = 1238;
constexpr int IDC_PAPER_DEFAULT_TRAY = 1239;
// 1500 and 1338 also appear on other pages, such as IDC_NET1_WIRELESS and IDC_IPV6_DHCP.
constexpr int IDC_PAPER_BYPASS_PRIORITY = 1500;
constexpr int IDC_PAPER_SIZE_MISMATCH = 1338;
constexpr int IDC_PAPER_BYPASS_SIZE = 1240;
constexpr int IDC_PAPER_BYPASS_TYPE = 1241;
constexpr int IDC_PAPER_BYPASS_CUSTOM_GROUP = 1261;
constexpr int IDC_PAPER_BYPASS_UNIT_LABEL = 1262;
constexpr int IDC_PAPER_BYPASS_UNIT = 1242;
constexpr int IDC_PAPER_BYPASS_WIDTH_LABEL = 1263;
constexpr int IDC_PAPER_BYPASS_WIDTH = 1243;
constexpr int IDC_PAPER_BYPASS_WIDTH_SPIN = 1264;
constexpr int IDC_PAPER_BYPASS_LENGTH_LABEL = 1265;
constexpr int IDC_PAPER_BYPASS_LENGTH = 1244;
constexpr int IDC_PAPER_BYPASS_LENGTH_SPIN = 1266;

// Wireless: the wireless interface's state and its manual settings.
constexpr UINT IDD_WIRELESS = 321;
// The state fields are 1565 to 1569 with MAC and labels at 1602 to 1604. The manual settings use
// 1338 to 1344 and 1570 to 1572, and their labels use 1581 to 1590.
constexpr int IDC_WL_STATUS = 1565;
constexpr int IDC_WL_MAC = 1602;
constexpr int IDC_WL_MODE = 1566;
constexpr int IDC_WL_SSID_IN_USE = 1567;
constexpr int IDC_WL_CHANNEL_LABEL = 1603;
constexpr int IDC_WL_CHANNEL = 1568;
constexpr int IDC_WL_SIGNAL_LABEL = 1604;
constexpr int IDC_WL_SIGNAL = 1569;
constexpr int IDC_WL_SETTING_GROUP = 1575;
constexpr int IDC_WL_SSID_LABEL = 1582;
constexpr int IDC_WL_SSID = 1570;
constexpr int IDC_WL_COMM_MODE_LABEL = 1581;
constexpr int IDC_WL_COMM_MODE = 1338;
constexpr int IDC_WL_ADHOC_CHANNEL_LABEL = 1583;
constexpr int IDC_WL_ADHOC_CHANNEL = 1339;
constexpr int IDC_WL_AUTHENTICATION_LABEL = 1584;
constexpr int IDC_WL_AUTHENTICATION = 1340;
constexpr int IDC_WL_ENCRYPTION_LABEL = 1585;
constexpr int IDC_WL_ENCRYPTION = 1341;
constexpr int IDC_WL_WPA_LABEL = 1586;
constexpr int IDC_WL_WPA = 1571;
constexpr int IDC_WL_WEP_LENGTH_LABEL = 1587;
constexpr int IDC_WL_WEP_LENGTH = 1342;
constexpr int IDC_WL_WEP_FORMAT_LABEL = 1588;
constexpr int IDC_WL_WEP_FORMAT = 1343;
constexpr int IDC_WL_WEP_KEY_ID_LABEL = 1589;
constexpr int IDC_WL_WEP_KEY_ID = 1344;
constexpr int IDC_WL_WEP_KEY_LABEL = 1590;
constexpr int IDC_WL_WEP_KEY = 1572;

// Network 1: the device's identity, its interfaces and TCP/IP.
constexpr UINT IDD_NETWORK1 = 112;
// For the five TCP/IP fields from IP to domain, each label is its control plus 13. For example, IP
// 1318 has its label at 1331 and DNS 1322 has its label at 1335.
constexpr int IDC_NET1_INFO = 1325;
constexpr int IDC_NET1_USB_TIMEOUT = 1315;
constexpr int IDC_NET1_NETWORK_TIMEOUT = 1316;
constexpr int IDC_NET1_FIXED_USB_PORT = 1340;
constexpr int IDC_NET1_ETHERNET_SPEED = 1317;
constexpr int IDC_NET1_WIRELESS_LABEL = 1593;
constexpr int IDC_NET1_WIRELESS = 1500;
constexpr int IDC_NET1_SSID_LABEL = 1594;
constexpr int IDC_NET1_SSID = 1596;
constexpr int IDC_NET1_PASSWORD_LABEL = 1595;
constexpr int IDC_NET1_PASSWORD = 1597;
constexpr int IDC_NET1_WIFI_TYPE_LABEL = 1598;
constexpr int IDC_NET1_WIFI_TYPE = 1326;
constexpr int IDC_NET1_DHCP = 1321;
constexpr int IDC_NET1_IP_LABEL = 1331;
constexpr int IDC_NET1_IP = 1318;
constexpr int IDC_NET1_MASK_LABEL = 1332;
constexpr int IDC_NET1_MASK = 1319;
constexpr int IDC_NET1_GATEWAY_LABEL = 1333;
constexpr int IDC_NET1_GATEWAY = 1320;
constexpr int IDC_NET1_DNS_METHOD = 1338;
constexpr int IDC_NET1_DNS_LABEL = 1335;
constexpr int IDC_NET1_DNS = 1322;
constexpr int IDC_NET1_DOMAIN_LABEL = 1336;
constexpr int IDC_NET1_DOMAIN = 1323;
// The two Wi-Fi band texts. As strings they do not collide with the bitmaps of the same numbers.
constexpr UINT IDS_WIFI_24GHZ = 352;
constexpr UINT IDS_WIFI_5GHZ = 353;
constexpr UINT IDS_ON = 536;
constexpr UINT IDS_OFF = 537;
// 599 to 601 are named for three timeouts (15, 60 and 300), and 602 to 606 for the Ethernet speed
// choices.
constexpr UINT IDS_TIMEOUT_15 = 599;
constexpr UINT IDS_TIMEOUT_60 = 600;
constexpr UINT IDS_TIMEOUT_300 = 601;
constexpr UINT IDS_SPEED_AUTO = 602;
constexpr UINT IDS_SPEED_10_HALF = 603;
constexpr UINT IDS_SPEED_10_FULL = 604;
constexpr UINT IDS_SPEED_100_HALF = 605;
constexpr UINT IDS_SPEED_100_FULL = 606;
constexpr UINT IDS_DATA_COLUMN = 607;
constexpr UINT IDS_DEVICE_NAME_LABEL = 608;
constexpr UINT IDS_COMMENT_LABEL = 609;
constexpr UINT IDS_MAC_ADDRESS_ROW = 610;
// 761 and 762 name the wireless state, and 781 to 785 the active interface and its kinds.
constexpr UINT IDS_WIRELESS_ACTIVE = 761;
constexpr UINT IDS_WIRELESS_INACTIVE = 762;
constexpr UINT IDS_ACTIVE_INTERFACE = 781;
constexpr UINT IDS_WIFI_DIRECT_ADDRESS = 782;
constexpr UINT IDS_ETHERNET = 783;
constexpr UINT IDS_WIRELESS = 784;
constexpr UINT IDS_WIFI_DIRECT = 785;

// System: the device's general settings, its factory defaults, the access
// code and the maker's portal address.
constexpr UINT IDD_SYSTEM = 111;
// Labels 1299 to 1308 pair with their controls by name, not by a fixed offset. For example, copies
// goes 1300 to 1284, but timer goes 1307 to 1335.
constexpr int IDC_SYS_AUTO_CONTINUE_LABEL = 1299;
constexpr int IDC_SYS_AUTO_CONTINUE = 1283;
constexpr int IDC_SYS_COPIES_LABEL = 1300;
constexpr int IDC_SYS_COPIES = 1284;
constexpr int IDC_SYS_COPIES_SPIN = 1301;
constexpr int IDC_SYS_SUB_PAPER_LABEL = 1302;
constexpr int IDC_SYS_SUB_PAPER = 1285;
constexpr int IDC_SYS_TWO_SIDED_LABEL = 1303;
constexpr int IDC_SYS_TWO_SIDED = 1286;
constexpr int IDC_SYS_BLANK_PAGES_LABEL = 1304;
constexpr int IDC_SYS_BLANK_PAGES = 1287;
constexpr int IDC_SYS_ENERGY_SAVER1_LABEL = 1305;
constexpr int IDC_SYS_ENERGY_SAVER1 = 1288;
constexpr int IDC_SYS_ENERGY_SAVER2_LABEL = 1306;
constexpr int IDC_SYS_ENERGY_SAVER2 = 1289;
constexpr int IDC_SYS_TIMER_LABEL = 1307;
constexpr int IDC_SYS_TIMER = 1335;
constexpr int IDC_SYS_TIMER_SPIN = 1336;
constexpr int IDC_SYS_ERROR_PAGE_LABEL = 1308;
constexpr int IDC_SYS_ERROR_PAGE = 1291;
constexpr int IDC_SYS_LANGUAGE = 1296;
constexpr int IDC_SYS_LOW_HUMIDITY_LABEL = 1313;
constexpr int IDC_SYS_LOW_HUMIDITY = 1314;
constexpr int IDC_SYS_DENSITY_LABEL = 1521;
constexpr int IDC_SYS_DENSITY = 1522;
constexpr int IDC_SYS_DENSITY_SPIN = 1523;
constexpr int IDC_SYS_ACCESS_CODE = 1294;
constexpr int IDC_SYS_CHANGE_ACCESS_CODE = 1295;
constexpr int IDC_SYS_RESTORE_DEFAULTS = 1293;
constexpr int IDC_SYS_TONER_END = 1338;
constexpr int IDC_SYS_COMMENT_LABEL = 1312;
// 308 equals IDD_NETWORK3, but that is a dialog id, not a control id.
constexpr int IDC_SYS_COMMENT = 308;
constexpr int IDC_SYS_PORTAL_LABEL = 1311;
constexpr int IDC_SYS_PORTAL = 1297;
// A string named as a question about resetting settings, numbered apart from the other system
// strings.
constexpr UINT IDS_RESET_SETTINGS_QUESTION = 986;

// The service pages (SP Mode 1 to 4) and the remote-service page "@Corvane".
constexpr UINT IDD_SPMODE1 = 115;
// The five service page templates are 115, 116, 311, 312 and 335; only the first two follow the
// 110 to 114 run.
constexpr UINT IDD_SPMODE2 = 116;
constexpr UINT IDD_SPMODE3 = 311;
constexpr UINT IDD_SPMODE4 = 312;
constexpr UINT IDD_REMOTE = 335;

// SP Mode 1: registration by tray and paper weight, switches, laser power,
// the output checks and the print cartridge's information.
constexpr int IDC_SP1_T1_HORIZ = 1349, IDC_SP1_T1_HORIZ_SPIN = 1350;
// Each value edit has a spin. Most spins are their edit plus 1, such as 1349 and 1350. Tray 2
// thick (1397 to 1399) and duplex thick (1403 to 1405) skip a number.
constexpr int IDC_SP1_T1_PLAIN = 1353, IDC_SP1_T1_PLAIN_SPIN = 1354;
constexpr int IDC_SP1_T1_THICK = 1356, IDC_SP1_T1_THICK_SPIN = 1357;
constexpr int IDC_SP1_T1_THIN = 1359, IDC_SP1_T1_THIN_SPIN = 1360;
constexpr int IDC_SP1_T2_HORIZ = 1363, IDC_SP1_T2_HORIZ_SPIN = 1364;
constexpr int IDC_SP1_T2_PLAIN = 1367, IDC_SP1_T2_PLAIN_SPIN = 1368;
constexpr int IDC_SP1_T2_THICK = 1397, IDC_SP1_T2_THICK_SPIN = 1399;
constexpr int IDC_SP1_T2_THIN = 1373, IDC_SP1_T2_THIN_SPIN = 1374;
constexpr int IDC_SP1_BP_HORIZ = 1377, IDC_SP1_BP_HORIZ_SPIN = 1378;
constexpr int IDC_SP1_BP_PLAIN = 1381, IDC_SP1_BP_PLAIN_SPIN = 1382;
constexpr int IDC_SP1_BP_THICK = 1384, IDC_SP1_BP_THICK_SPIN = 1385;
constexpr int IDC_SP1_BP_THIN = 1387, IDC_SP1_BP_THIN_SPIN = 1388;
constexpr int IDC_SP1_DP_HORIZ = 1391, IDC_SP1_DP_HORIZ_SPIN = 1392;
constexpr int IDC_SP1_DP_PLAIN = 1395, IDC_SP1_DP_PLAIN_SPIN = 1396;
constexpr int IDC_SP1_DP_THICK = 1403, IDC_SP1_DP_THICK_SPIN = 1405;
constexpr int IDC_SP1_DP_THIN = 1401, IDC_SP1_DP_THIN_SPIN = 1402;
// The output check items use 1338, with separate on and off buttons at 1517 and 1518.
constexpr int IDC_SP1_OUTPUT_ITEMS = 1338, IDC_SP1_OUTPUT_ON = 1517, IDC_SP1_OUTPUT_OFF = 1518;
constexpr int IDC_SP1_CARTRIDGE_INFO = 1455;
constexpr int IDC_SP1_BRAND_ID = 1520;
// The switches are 1558 and 1500 to 1503, the same numbers some other pages use for their own
// controls.
constexpr int IDC_SP1_AUTO_IP = 1558, IDC_SP1_DEBUG_TOOL = 1500, IDC_SP1_AIRPRINT = 1501;
constexpr int IDC_SP1_DISABLE_USB = 1502, IDC_SP1_MACHINE_TYPE = 1503;
// The two laser power edits, each with its spin at edit plus 1.
constexpr int IDC_SP1_LD1 = 1408, IDC_SP1_LD1_SPIN = 1409;
constexpr int IDC_SP1_LD2 = 1411, IDC_SP1_LD2_SPIN = 1412;

// SP Mode 2: paper buckle, fusing temperatures, three switches, jam counters.
constexpr int IDC_SP2_T1_PLAIN = 1404, IDC_SP2_T1_PLAIN_SPIN = 1405;
// SP Mode 2 reuses SP Mode 1's numbers, such as 1405, which is SP1's duplex thick spin and SP2's
// tray 1 plain spin; they are separate templates. Tray 2 defines thin before thick.
constexpr int IDC_SP2_T1_THICK = 1407, IDC_SP2_T1_THICK_SPIN = 1408;
constexpr int IDC_SP2_T1_THIN = 1410, IDC_SP2_T1_THIN_SPIN = 1411;
constexpr int IDC_SP2_T2_PLAIN = 1418, IDC_SP2_T2_PLAIN_SPIN = 1419;
constexpr int IDC_SP2_T2_THIN = 1421, IDC_SP2_T2_THIN_SPIN = 1422;
constexpr int IDC_SP2_T2_THICK = 1424, IDC_SP2_T2_THICK_SPIN = 1426;
constexpr int IDC_SP2_BP_PLAIN = 1429, IDC_SP2_BP_PLAIN_SPIN = 1430;
constexpr int IDC_SP2_BP_THICK = 1432, IDC_SP2_BP_THICK_SPIN = 1433;
constexpr int IDC_SP2_BP_THIN = 1435, IDC_SP2_BP_THIN_SPIN = 1436;
constexpr int IDC_SP2_DP_PLAIN = 1443, IDC_SP2_DP_PLAIN_SPIN = 1444;
constexpr int IDC_SP2_DP_THICK = 1473, IDC_SP2_DP_THICK_SPIN = 1475;
constexpr int IDC_SP2_DP_THIN = 1446, IDC_SP2_DP_THIN_SPIN = 1447;
// Five temperature spins are edit plus 1, such as plain 1450 and 1451. The other five are edit
// plus 2, such as standby 1476 and 1478.
constexpr int IDC_SP2_TEMP_PLAIN = 1450, IDC_SP2_TEMP_PLAIN_SPIN = 1451;
constexpr int IDC_SP2_TEMP_THICK1 = 1453, IDC_SP2_TEMP_THICK1_SPIN = 1454;
constexpr int IDC_SP2_TEMP_THICK2 = 1467, IDC_SP2_TEMP_THICK2_SPIN = 1469;
constexpr int IDC_SP2_TEMP_RECYCLED = 1470, IDC_SP2_TEMP_RECYCLED_SPIN = 1472;
constexpr int IDC_SP2_TEMP_STANDBY = 1476, IDC_SP2_TEMP_STANDBY_SPIN = 1478;
constexpr int IDC_SP2_TEMP_LOW_POWER = 1479, IDC_SP2_TEMP_LOW_POWER_SPIN = 1481;
constexpr int IDC_SP2_TEMP_THIN = 1456, IDC_SP2_TEMP_THIN_SPIN = 1457;
constexpr int IDC_SP2_TEMP_ENVELOPE = 1459, IDC_SP2_TEMP_ENVELOPE_SPIN = 1460;
constexpr int IDC_SP2_TEMP_POSTCARD = 1462, IDC_SP2_TEMP_POSTCARD_SPIN = 1463;
constexpr int IDC_SP2_TEMP_SPECIAL = 1482, IDC_SP2_TEMP_SPECIAL_SPIN = 1484;
// Three switches share numbers with other pages: 1338, 1500 and 1558.
constexpr int IDC_SP2_SC559 = 1338, IDC_SP2_HANDLING_MODE = 1500, IDC_SP2_REFILL_MODE = 1558;
constexpr int IDC_SP2_JAM_COUNTERS = 1512, IDC_SP2_TEST_PATTERN = 1526;

// SP Mode 3: engine values, destination and serial number, counters, and the
// clearing buttons.
constexpr int IDC_SP3_DESTINATION = 1500, IDC_SP3_PNP_ID = 1469, IDC_SP3_SERIAL = 1474, IDC_SP3_MOTOR_TIME = 1477;
// Engine value edits mostly take a spin at edit plus 1. Adjust charge (1511 to 1513) and curl mode
// (1499 to 1507) are exceptions.
constexpr int IDC_SP3_CHARGE_BIAS = 1481, IDC_SP3_CHARGE_BIAS_SPIN = 1482;
constexpr int IDC_SP3_ADJUST_CHARGE = 1511, IDC_SP3_ADJUST_CHARGE_SPIN = 1513;
constexpr int IDC_SP3_SCAN_MAGNIFICATION = 1484, IDC_SP3_SCAN_MAGNIFICATION_SPIN = 1485;
constexpr int IDC_SP3_DEVELOPMENT_BIAS = 1487, IDC_SP3_DEVELOPMENT_BIAS_SPIN = 1488;
constexpr int IDC_SP3_TRANSFER_BIAS = 1490, IDC_SP3_TRANSFER_BIAS_SPIN = 1491;
constexpr int IDC_SP3_CURL_MODE = 1499, IDC_SP3_CURL_MODE_SPIN = 1507;
constexpr int IDC_SP3_PRINTABLE_SHEETS = 1494, IDC_SP3_PRINTABLE_SHEETS_SPIN = 1495;
constexpr int IDC_SP3_PRINTABLE_DOTS = 1497, IDC_SP3_PRINTABLE_DOTS_SPIN = 1498;
constexpr int IDC_SP3_PDL_MENU = 1525, IDC_SP3_EM_LIFE = 1338, IDC_SP3_INRUSH = 1339, IDC_SP3_FLICKER = 1340;
constexpr int IDC_SP3_SLEEP_LABEL = 1470, IDC_SP3_SLEEP_MODE = 1526;
constexpr int IDC_SP3_COUNTERS = 1502, IDC_SP3_DOT_COVERAGE = 1519;
// The six clearing and reset buttons are 1503 to 1505 and 1508 to 1510.
constexpr int IDC_SP3_CLEAR_TRANSFER = 1503, IDC_SP3_CLEAR_FEED_ROLLER = 1504, IDC_SP3_CLEAR_FUSING = 1505;
constexpr int IDC_SP3_FACTORY_DEFAULT = 1508, IDC_SP3_RESET_FUSING_SC = 1509, IDC_SP3_CLEAR_ENGINE = 1510;

// SP Mode 4: the twelve remote-service texts and the three actions.
constexpr int IDC_SP4_ID2_CODE = 1565, IDC_SP4_GW_URL = 1566, IDC_SP4_RESCUE_GW_URL = 1567;
// The twelve texts are 1565 to 1574, 1610 and 1612. The actions are confirm 1623, register 1622
// and test call 1637.
constexpr int IDC_SP4_PROXY_HOST = 1568, IDC_SP4_PROXY_USER = 1569, IDC_SP4_PROXY_PASSWORD = 1570;
constexpr int IDC_SP4_CERT_REQUEST_ID = 1571, IDC_SP4_CERT_MACRO_VERSION = 1572, IDC_SP4_CERT_PAC_VERSION = 1573;
constexpr int IDC_SP4_CERT_GW_URL = 1574, IDC_SP4_INSTALLATION_ID = 1610, IDC_SP4_REF_SECTION = 1612;
constexpr int IDC_SP4_CONFIRM = 1623, IDC_SP4_REGISTER = 1622, IDC_SP4_TEST_CALL = 1637;

// "@Corvane": the proxy, the Tessel Hub Unit and the three actions.
constexpr int IDC_REMOTE_PROXY_USE = 1338, IDC_REMOTE_PORT = 1613, IDC_REMOTE_PORT_SPIN = 1631;
constexpr int IDC_REMOTE_PROXY_HOST = 1615, IDC_REMOTE_PROXY_USER = 1614, IDC_REMOTE_PROXY_PASSWORD = 1616;
constexpr int IDC_REMOTE_REQUEST_NO = 1617, IDC_REMOTE_LOCATION = 1619;
// 1622 is also IDC_SP4_REGISTER, on a different page.
constexpr int IDC_REMOTE_PROXY_GROUP = 1622, IDC_REMOTE_UNIT_GROUP = 1624;
constexpr int IDC_REMOTE_CONFIRM = 1632, IDC_REMOTE_REGISTER = 1633, IDC_REMOTE_TEST_CALL = 1621;

// The service pages' strings: the remote actions' outcomes (the remote page's
// and SP Mode 4's own numbers) and the checks' messages.
constexpr UINT IDS_REMOTE_TEST_CALL_SUCCEEDED = 336, IDS_REMOTE_TEST_CALL_FAILED = 337;
// SP Mode 4's outcome strings are the remote page's plus 18 throughout. Test call succeeded goes
// from 336 to 354, and failed to execute from 342 to 360. IDS_EXECUTING follows at 361.
constexpr UINT IDS_REMOTE_CONFIRM_SUCCEEDED = 338, IDS_REMOTE_CONFIRM_FAILED = 339;
constexpr UINT IDS_REMOTE_REGISTER_SUCCEEDED = 340, IDS_REMOTE_REGISTER_FAILED = 341;
constexpr UINT IDS_REMOTE_FAILED_TO_EXECUTE = 342;
constexpr UINT IDS_SP4_TEST_CALL_SUCCEEDED = 354, IDS_SP4_TEST_CALL_FAILED = 355;
constexpr UINT IDS_SP4_CONFIRM_SUCCEEDED = 356, IDS_SP4_CONFIRM_FAILED = 357;
constexpr UINT IDS_SP4_REGISTER_SUCCEEDED = 358, IDS_SP4_REGISTER_FAILED = 359;
constexpr UINT IDS_SP4_FAILED_TO_EXECUTE = 360;
// The checks' messages start at 3001, above every other string id here. Eight are named for SP
// Mode 2's temperatures (all except standby and special), and 3009 for SP Mode 3's charge bias.
constexpr UINT IDS_SP2_PLAIN_BY_5 = 3001, IDS_SP2_THICK1_BY_5 = 3002, IDS_SP2_THICK2_BY_5 = 3003;
constexpr UINT IDS_SP2_RECYCLED_BY_5 = 3004, IDS_SP2_LOW_POWER_BY_5 = 3005, IDS_SP2_THIN_BY_5 = 3006;
constexpr UINT IDS_SP2_ENVELOPE_BY_5 = 3007, IDS_SP2_POSTCARD_BY_5 = 3008;
constexpr UINT IDS_SP3_CHARGE_BIAS_BY_25 = 3009;
