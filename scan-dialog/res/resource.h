// Mirvo's resource ids: every dialog (IDD_), control (IDC_), picture (IDB_) and
// string (IDS_) that the resource data (res/), the dialog code and the tests
// refer to, by name, declared here and nowhere else. They live in a namespace
// of their own because Tavrin's tests drive both programs' windows. A control
// id is unique within its dialog only. The built-in configurations' names,
// the paper sizes and the resolutions are looked up by number from the first
// of each range (IDS_GLASS_OCR.., IDS_ADF_FASTER.., the paper table's numbers,
// IDS_100DPI..), and the scan job's texts by the engine's result codes.
#pragma once

namespace mirvo::res {

// Dialogs.
constexpr int IDD_SCAN_DIALOG = 2000;
constexpr int IDD_GENERAL_PAGE = 2001;
constexpr int IDD_OPTIONS_PAGE = 2002;
constexpr int IDD_CONFIG_NAME = 2003;
constexpr int IDD_PROGRESS = 2004;
constexpr int IDD_WAKE_UP = 2005;

// Main dialog.
constexpr int IDC_SCAN_BUTTON = 3000;
constexpr int IDC_PREVIEW_BUTTON = 3001;
constexpr int IDC_EXIT_BUTTON = 3002;
constexpr int IDC_CLEAR_BUTTON = 3003;
constexpr int IDC_TABS = 3004;
constexpr int IDC_SETTINGS_FRAME = 3005;
constexpr int IDC_UNIT_BUTTON = 3006;
constexpr int IDC_PREVIEW_FRAME = 3008;
constexpr int IDC_PREVIEW_WINDOW = 0xFFFF;

// General page.
constexpr int IDC_SCAN_FOR_FRAME = 3100;
constexpr int IDC_SOURCE_LABEL = 3101;
constexpr int IDC_SOURCE_COMBO = 3102;
constexpr int IDC_CONFIG_LIST = 3103;
constexpr int IDC_SAVE_AS_BUTTON = 3104;
constexpr int IDC_DELETE_BUTTON = 3105;
constexpr int IDC_CONFIG_FRAME = 3106;
constexpr int IDC_MODE_LABEL = 3107;
constexpr int IDC_MODE_COMBO = 3108;
constexpr int IDC_RESOLUTION_LABEL = 3109;
constexpr int IDC_RESOLUTION_COMBO = 3110;
constexpr int IDC_DPI_EDIT = 3111;
constexpr int IDC_SIZE_LABEL = 3112;
constexpr int IDC_SIZE_COMBO = 3113;
constexpr int IDC_UNIT_COMBO = 3114;
constexpr int IDC_WIDTH_PICTURE = 3115;
constexpr int IDC_WIDTH_EDIT = 3116;
constexpr int IDC_HEIGHT_PICTURE = 3117;
constexpr int IDC_HEIGHT_EDIT = 3118;
constexpr int IDC_DUPLEX_CHECK = 3119;
constexpr int IDC_DUPLEX_COMBO = 3120;

// Options page.
constexpr int IDC_IMAGE_OPTION_FRAME = 3200;
constexpr int IDC_SCAN_TO_LABEL = 3201;
constexpr int IDC_SCAN_TO_EDIT = 3202;
constexpr int IDC_BROWSE_BUTTON = 3203;
constexpr int IDC_PREFIX_LABEL = 3204;
constexpr int IDC_PREFIX_EDIT = 3205;
constexpr int IDC_FORMAT_LABEL = 3206;
constexpr int IDC_FORMAT_COMBO = 3207;

// Configuration-name dialog.
constexpr int IDC_CONFIG_NAME_LABEL = 3300;
constexpr int IDC_CONFIG_NAME_EDIT = 3301;
constexpr int IDC_CONFIG_SAVE_BUTTON = 3302;
constexpr int IDC_CONFIG_CANCEL_BUTTON = 3303;

// Progress dialog.
constexpr int IDC_PROGRESS_BAR = 3400;
constexpr int IDC_PROGRESS_TEXT = 3500;
constexpr int IDC_PROGRESS_CANCEL = 3501;

// Wake-up dialog.
constexpr int IDC_WAKE_UP_ICON = 3600;
constexpr int IDC_WAKE_UP_TEXT = 3601;
constexpr int IDC_WAKE_UP_BAR = 3602;
constexpr int IDC_WAKE_UP_CANCEL = 3603;

// Pictures.
constexpr int IDB_HEIGHT = 2013;
constexpr int IDB_WIDTH = 2014;
constexpr int IDB_UNIT_CM = 2015;
constexpr int IDB_UNIT_INCH = 2016;
constexpr int IDB_UNIT_PIXEL = 2017;

// Strings.
constexpr int IDS_SCAN = 10000;
constexpr int IDS_PREVIEW = 10001;
constexpr int IDS_EXIT = 10002;
constexpr int IDS_CLEAR = 10003;
constexpr int IDS_SCANNER_SETTINGS = 10004;
constexpr int IDS_GENERAL = 10005;
constexpr int IDS_OPTIONS = 10006;
constexpr int IDS_SCAN_PAGE_FOR = 10100;
constexpr int IDS_ORIGINAL = 10101;
constexpr int IDS_GLASS = 10102;
constexpr int IDS_ADF = 10103;
constexpr int IDS_GLASS_OCR = 10120;  // glass built-ins 10120-10125, ADF 10130-10133
constexpr int IDS_GLASS_CUSTOM = 10125;
constexpr int IDS_ADF_FASTER = 10130;
constexpr int IDS_ADF_CUSTOM = 10133;
constexpr int IDS_SAVE_AS = 10150;
constexpr int IDS_DELETE = 10151;
constexpr int IDS_SCAN_CONFIGURATION = 10200;
constexpr int IDS_SCAN_MODE = 10210;
constexpr int IDS_FULL_COLOUR = 10212;  // 10212-10214 the three modes
constexpr int IDS_RESOLUTION = 10220;
constexpr int IDS_100DPI = 10222;  // 10222-10226 the resolution rows
constexpr int IDS_SIZE = 10230;
constexpr int IDS_INCHES = 10251;  // 10251-10253 the three units
constexpr int IDS_DUPLEX = 10270;
constexpr int IDS_BINDING_FIRST = 10271;  // 10271-10274 the bindings
constexpr int IDS_IMAGE_OPTION = 10500;
constexpr int IDS_SCAN_TO = 10501;
constexpr int IDS_BROWSE = 10502;
constexpr int IDS_FILE_PREFIX = 10510;
constexpr int IDS_FORMAT = 10520;
constexpr int IDS_JPEG = 10521;
constexpr int IDS_TIFF = 10522;
constexpr int IDS_PDF = 10523;
constexpr int IDS_SELECT_FOLDER = 10524;
constexpr int IDS_RANGE_PIXEL = 10600;
constexpr int IDS_RANGE_INCH = 10601;
constexpr int IDS_RANGE_CM = 10602;
constexpr int IDS_SAVE_CONFIGURATION = 10700;
constexpr int IDS_ENTER_NAME = 10701;
constexpr int IDS_SAVE = 10702;
constexpr int IDS_CANCEL_NAME = 10703;
constexpr int IDS_NEW_NAME_HINT = 10704;
constexpr int IDS_CANCEL = 10801;
constexpr int IDS_TRANSFERRING = 10803;
constexpr int IDS_INVALID_NAME = 20000;
constexpr int IDS_TOO_MANY_CONFIGURATIONS = 20001;
constexpr int IDS_NAME_EXISTS = 20002;
constexpr int IDS_CANNOT_OVERWRITE_DEFAULT = 20003;
constexpr int IDS_CONFIRM_DELETE = 20004;
constexpr int IDS_WARMING_UP = 20005;
constexpr int IDS_WAKE_UP_CANCEL = 20007;
constexpr int IDS_INFORMATION = 21000;
constexpr int IDS_ERROR_OTHER = 21017;

// Private window messages between the main dialog, its pages and the preview.
constexpr unsigned WM_UNIT_CHANGED = 3024;
constexpr unsigned WM_SELECTION_CHANGED = 3025;
constexpr unsigned WM_SOURCE_CHANGED = 3026;

}  // namespace mirvo::res
