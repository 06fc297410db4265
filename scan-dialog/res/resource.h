// Mirvo's resource ids: dialogs, controls, pictures and strings by name, shared
// by the resource data (res/), the dialog code and the tests.
#pragma once

namespace mirvo::res {

// Dialogs.
constexpr int kMainDialog = 2000;
constexpr int kGeneralPage = 2001;
constexpr int kOptionsPage = 2002;
constexpr int kConfigNameDialog = 2003;
constexpr int kProgressDialog = 2004;
constexpr int kWakeUpDialog = 2005;

// Main dialog.
constexpr int kScanButton = 3000;
constexpr int kPreviewButton = 3001;
constexpr int kExitButton = 3002;
constexpr int kClearButton = 3003;
constexpr int kTabs = 3004;
constexpr int kSettingsFrame = 3005;
constexpr int kUnitButton = 3006;
constexpr int kPreviewFrame = 3008;
constexpr int kPreviewWindow = 0xFFFF;

// General page.
constexpr int kScanForFrame = 3100;
constexpr int kSourceLabel = 3101;
constexpr int kSourceCombo = 3102;
constexpr int kConfigList = 3103;
constexpr int kSaveAsButton = 3104;
constexpr int kDeleteButton = 3105;
constexpr int kConfigFrame = 3106;
constexpr int kModeLabel = 3107;
constexpr int kModeCombo = 3108;
constexpr int kResolutionLabel = 3109;
constexpr int kResolutionCombo = 3110;
constexpr int kDpiEdit = 3111;
constexpr int kSizeLabel = 3112;
constexpr int kSizeCombo = 3113;
constexpr int kUnitCombo = 3114;
constexpr int kWidthPicture = 3115;
constexpr int kWidthEdit = 3116;
constexpr int kHeightPicture = 3117;
constexpr int kHeightEdit = 3118;
constexpr int kDuplexCheck = 3119;
constexpr int kDuplexCombo = 3120;

// Options page.
constexpr int kImageOptionFrame = 3200;
constexpr int kScanToLabel = 3201;
constexpr int kScanToEdit = 3202;
constexpr int kBrowseButton = 3203;
constexpr int kPrefixLabel = 3204;
constexpr int kPrefixEdit = 3205;
constexpr int kFormatLabel = 3206;
constexpr int kFormatCombo = 3207;

// Configuration-name dialog.
constexpr int kConfigNameLabel = 3300;
constexpr int kConfigNameEdit = 3301;
constexpr int kConfigSaveButton = 3302;
constexpr int kConfigCancelButton = 3303;

// Progress dialog.
constexpr int kProgressBar = 3400;
constexpr int kProgressText = 3500;
constexpr int kProgressCancel = 3501;

// Wake-up dialog.
constexpr int kWakeUpIcon = 3600;
constexpr int kWakeUpText = 3601;
constexpr int kWakeUpBar = 3602;
constexpr int kWakeUpCancel = 3603;

// Pictures.
constexpr int kHeightBitmap = 2013;
constexpr int kWidthBitmap = 2014;
constexpr int kUnitCmBitmap = 2015;
constexpr int kUnitInchBitmap = 2016;
constexpr int kUnitPixelBitmap = 2017;

// Strings.
constexpr int kStrScan = 10000;
constexpr int kStrPreview = 10001;
constexpr int kStrExit = 10002;
constexpr int kStrClear = 10003;
constexpr int kStrScannerSettings = 10004;
constexpr int kStrGeneral = 10005;
constexpr int kStrOptions = 10006;
constexpr int kStrScanPageFor = 10100;
constexpr int kStrOriginal = 10101;
constexpr int kStrGlass = 10102;
constexpr int kStrAdf = 10103;
constexpr int kStrGlassOcr = 10120;  // glass built-ins 10120-10125, ADF 10130-10133
constexpr int kStrGlassCustom = 10125;
constexpr int kStrAdfFaster = 10130;
constexpr int kStrAdfCustom = 10133;
constexpr int kStrSaveAs = 10150;
constexpr int kStrDelete = 10151;
constexpr int kStrScanConfiguration = 10200;
constexpr int kStrScanMode = 10210;
constexpr int kStrFullColour = 10212;  // 10212-10214 the three modes
constexpr int kStrResolution = 10220;
constexpr int kStr100Dpi = 10222;  // 10222-10226 the resolution rows
constexpr int kStrSize = 10230;
constexpr int kStrInches = 10251;  // 10251-10253 the three units
constexpr int kStrDuplex = 10270;
constexpr int kStrBindingFirst = 10271;  // 10271-10274 the bindings
constexpr int kStrImageOption = 10500;
constexpr int kStrScanTo = 10501;
constexpr int kStrBrowse = 10502;
constexpr int kStrFilePrefix = 10510;
constexpr int kStrFormat = 10520;
constexpr int kStrJpeg = 10521;
constexpr int kStrTiff = 10522;
constexpr int kStrPdf = 10523;
constexpr int kStrSelectFolder = 10524;
constexpr int kStrRangePixel = 10600;
constexpr int kStrRangeInch = 10601;
constexpr int kStrRangeCm = 10602;
constexpr int kStrSaveConfiguration = 10700;
constexpr int kStrEnterName = 10701;
constexpr int kStrSave = 10702;
constexpr int kStrCancelName = 10703;
constexpr int kStrNewNameHint = 10704;
constexpr int kStrCancel = 10801;
constexpr int kStrTransferring = 10803;
constexpr int kStrInvalidName = 20000;
constexpr int kStrTooManyConfigurations = 20001;
constexpr int kStrNameExists = 20002;
constexpr int kStrCannotOverwriteDefault = 20003;
constexpr int kStrConfirmDelete = 20004;
constexpr int kStrWarmingUp = 20005;
constexpr int kStrWakeUpCancel = 20007;
constexpr int kStrInformation = 21000;
constexpr int kStrErrorOther = 21017;

// Private window messages between the main dialog, its pages and the preview.
constexpr unsigned kMsgUnitChanged = 3024;
constexpr unsigned kMsgSelectionChanged = 3025;
constexpr unsigned kMsgSourceChanged = 3026;

}  // namespace mirvo::res
