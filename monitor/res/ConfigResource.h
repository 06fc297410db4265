// Dialog, control and string ids of the configuration sheet and its pages.
#pragma once

// Page templates; a page's tab text is its template's caption.
constexpr int IDD_PAPER_INPUT = 109;
// The page ids run 109 to 114 and then jump to 308, 319 and 321, so no code can walk the pages as
// one numeric range.
constexpr int IDD_MAINTENANCE = 110;
constexpr int IDD_SYSTEM = 111;
constexpr int IDD_NETWORK1 = 112;
constexpr int IDD_NETWORK2 = 113;
constexpr int IDD_PRINTER = 114;
constexpr int IDD_NETWORK3 = 308;
constexpr int IDD_IPV6 = 319;
constexpr int IDD_WIRELESS = 321;

// Strings.
constexpr int IDS_INFORMATION = 402;
// String ids are looked up in the string table, a resource type apart from dialogs and controls,
// so they only need to be distinct from other string ids.
constexpr int IDS_PRINTER_CONFIGURATION = 444;
constexpr int IDS_INVALID_FORMAT_INPUT = 611;
constexpr int IDS_RESTART_TO_TAKE_EFFECT = 612;
constexpr int IDS_WRONG_COMMUNICATION = 663;

// Maintenance: group boxes, edits, spins, labels and the test-sheet buttons.
constexpr int IDC_MAINT_TRAY1_GROUP = 1274;
// Control ids only need to be unique within their page, and they do not follow screen order: tray
// 1's fields are 1268 and 1269, but tray 2's are 1275 and 1283, so no id can be derived from
// another.
constexpr int IDC_MAINT_TRAY1_HORIZ = 1268;
constexpr int IDC_MAINT_TRAY1_HORIZ_SPIN = 1276;
constexpr int IDC_MAINT_TRAY1_VERT = 1269;
constexpr int IDC_MAINT_TRAY1_VERT_SPIN = 1282;
constexpr int IDC_MAINT_TRAY1_TEST = 1342;
constexpr int IDC_MAINT_TRAY2_GROUP = 1285;
constexpr int IDC_MAINT_TRAY2_HORIZ = 1275;
constexpr int IDC_MAINT_TRAY2_HORIZ_SPIN = 1286;
// Only the tray 2 and duplex rows give their labels ids, so only these labels can be fetched from
// the page by id.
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
constexpr int IDC_MAINT_DUPLEX_HORIZ = 1419;
constexpr int IDC_MAINT_DUPLEX_HORIZ_SPIN = 1298;
constexpr int IDC_MAINT_DUPLEX_HORIZ_LABEL = 1297;
constexpr int IDC_MAINT_DUPLEX_VERT = 1292;
constexpr int IDC_MAINT_DUPLEX_VERT_SPIN = 1295;
constexpr int IDC_MAINT_DUPLEX_VERT_LABEL = 1294;
constexpr int IDC_MAINT_DUPLEX_TEST = 1345;
