// Identifiers of the program's dialogs, controls, menu items and images.
#pragma once

#include "platform/win32/win_types.h"

namespace res {

// Dialogs.
constexpr int kAboutBox = 100;
constexpr int kImagePage = 142;
constexpr int kScanModePage = 152;
constexpr int kVolumeListPage = 134;
constexpr int kRecoveryModePage = 136;
constexpr int kResultsPage = 139;
constexpr int kRawRecoveryPage = 151;
constexpr int kAdvancedOptionsPage = 153;
constexpr int kSignatureEditor = 155;

// Controls every page has.
constexpr int kExitButton = 1;   // hidden; the page's exit action
constexpr int kCloseBox = 2;     // the caption's close box
constexpr int kHelpButton = 1326;

// The Help menu.
constexpr int kHelpMenu = 128;
constexpr UINT kHelpMenuHelp = 32771;
constexpr UINT kHelpMenuHomepage = 32774;
constexpr UINT kHelpMenuAbout = 32775;

// Image page.
namespace image_page {
constexpr int kPathEdit = 1276;
constexpr int kBrowse = 1106;
constexpr int kInformationGroup = 1111;
constexpr int kSizeLabel = 1112;
constexpr int kVersionLabel = 1113;
constexpr int kSectorsLabel = 1114;
constexpr int kHeadsLabel = 1116;
constexpr int kCylindersLabel = 1117;
constexpr int kVersionValue = 1118;
constexpr int kSizeValue = 1119;
constexpr int kSectorsValue = 1120;
constexpr int kHeadsValue = 1121;
constexpr int kCylindersValue = 1122;
constexpr int kNext = 1053;
constexpr int kDynamicDisk = 1270;
constexpr int kFixedDisk = 1271;
// The ten statics of the image's information.
constexpr int kInformationStatics[] = {kSizeLabel,  kVersionLabel, kSectorsLabel, kHeadsLabel, kCylindersLabel,
                                       kVersionValue, kSizeValue, kSectorsValue, kHeadsValue, kCylindersValue};
} // namespace image_page

// Scan-mode page.
namespace scan_mode_page {
constexpr int kSelectedDriveLabel = 1028;
constexpr int kImagePath = 1263;
constexpr int kStandardScan = 1322;
constexpr int kAdvanceScan = 1323;
constexpr int kGptFormat = 1253;
constexpr int kDoNotSkipVolumes = 1144;
constexpr int kCustomSetting = 1153;
constexpr int kStartLabel = 1155;
constexpr int kEndLabel = 1156;
constexpr int kStartSector = 1157;
constexpr int kEndSector = 1158;
constexpr int kStatus = 1074;
constexpr int kSaveDiskImage = 1255;
constexpr int kProgress = 1027;
constexpr int kNext = 1229;
constexpr int kBack = 1051;
// Hidden buttons whose commands start the two scans.
constexpr int kStandardScanCommand = 1025;
constexpr int kAdvancedScanCommand = 1026;
// The disk-image save's own buttons and path edit: their identifiers
// differ between the editions.
struct SaveControls {
    int saveImage;
    int savePath;
    int stop;
};
constexpr SaveControls kCalvetherSaveControls{1335, 1336, 1334};
constexpr SaveControls kBrunsoltSaveControls{1327, 1328, 1329};
} // namespace scan_mode_page

// Volume list page.
namespace volume_list_page {
constexpr int kList = 1031;
constexpr int kFilterEntries = 1229;
constexpr int kAddCustomVolume = 1160;
constexpr int kCustomSettings = 1131;
constexpr int kCustomGroup = 1133;
constexpr int kSelectedVolumeLabel = 1142;
constexpr int kSelectedVolume = 1143;
constexpr int kStartLabel = 1147;
constexpr int kStartSector = 1146;
constexpr int kStartSpin = 1145;
constexpr int kEndLabel = 1148;
constexpr int kEndSector = 1149;
constexpr int kEndSpin = 1151;
constexpr int kFileSystemLabel = 1134;
constexpr int kFileSystem = 1152;
constexpr int kProgress = 1254;
constexpr int kStatus = 1316;
constexpr int kStop = 1034;
constexpr int kBack = 1036;
constexpr int kNext = 1046;
// The controls the custom check box enables and disables.
constexpr int kCustomControls[] = {kSelectedVolumeLabel, kSelectedVolume, kFileSystemLabel, kCustomGroup,
                                   kFileSystem,          kStartSector,    kStartLabel,      kStartSpin,
                                   kEndLabel,            kEndSector,      kEndSpin};
} // namespace volume_list_page

// Recovery-mode page.
namespace recovery_mode_page {
constexpr int kModeGroup = 1050;
constexpr int kStandard = 1047;
constexpr int kAdvanced = 1048;
constexpr int kDeep = 1049;
constexpr int kMaxFindLabel = 1128;
constexpr int kMaxFind = 1129;
constexpr int kMaxFindHint = 1130;
constexpr int kDriveFormatted = 1255;
constexpr int kNext = 1053;
constexpr int kBack = 1051;
} // namespace recovery_mode_page

// Advanced-options page.
namespace advanced_options_page {
constexpr int kGroup = 1070;
constexpr int kCandidateLabel = 1062;
constexpr int kCandidateCombo = 1063;
constexpr int kClusterLabel = 1068;
constexpr int kClusterCombo = 1069;
constexpr int kHeapLabel = 1076;
constexpr int kHeapCombo = 1077;
constexpr int kProgress = 1055;
constexpr int kPause = 1060;
constexpr int kResume = 1061;
constexpr int kStop = 1059;
constexpr int kStatus = 1033;
constexpr int kNext = 1067;
constexpr int kBack = 1051;
} // namespace advanced_options_page

// Results page.
namespace results_page {
constexpr int kVolumeDataLabel = 1056;
constexpr int kVolumeLabel = 1325;
constexpr int kSearchEdit = 1319;
constexpr int kSearchButton = 1318;
constexpr int kTree = 1042;
constexpr int kFileList = 1268;
constexpr int kProgress = 1055;
constexpr int kStatus = 1033;
constexpr int kFileSize = 1119;
constexpr int kBack = 1057;
constexpr int kCandidateLabel = 1062;
constexpr int kCandidateCombo = 1063;
constexpr int kClusterLabel = 1068;
constexpr int kClusterCombo = 1069;
constexpr int kAdvancedGroup = 1070;
constexpr int kHeapLabel = 1076;
constexpr int kHeapCombo = 1077;
constexpr int kOutputFolder = 1107;
// Save, Stop, Pause and Resume: the editions use different identifiers,
// and each template also holds the other's (hidden in Calvether, missing
// in Brunsolt).
struct WorkButtons {
    int save;
    int stop;
    int pause;
    int resume;
};
constexpr WorkButtons kCalvetherButtons{1327, 1331, 1333, 1332};
constexpr WorkButtons kBrunsoltButtons{1269, 1059, 1060, 1061};
} // namespace results_page

// Raw-recovery page.
namespace raw_recovery_page {
constexpr int kOutputFolder = 1240;
constexpr int kProgress = 1027;
constexpr int kTree = 1251;
constexpr int kFileList = 1281;
constexpr int kLoadDefaultItems = 1255;
constexpr int kSettingsPath = 1304;
constexpr int kBack = 1229;
constexpr int kBrowseSettings = 1237;
constexpr int kSetting = 1282;
constexpr int kPause = 1060;
constexpr int kResume = 1250;
constexpr int kStop = 1248;
constexpr int kStatus = 1033;
constexpr int kParse = 1238;
constexpr int kBrowseOutputFolder = 1239;
} // namespace raw_recovery_page

// Signature editor.
namespace signature_editor {
constexpr int kExtension = 1292;
constexpr int kStartSignature = 1293;
constexpr int kEndSignature = 1294;
constexpr int kSizeFieldOffset = 1295;
constexpr int kSizeFieldBytes = 1296;
constexpr int kHeaderSize = 1297;
constexpr int kSkipSize = 1298;
constexpr int kApproxSize = 1299;
constexpr int kCategory = 1300;
constexpr int kFilePath = 1303;
constexpr int kSizeIncludesHeader = 1255;
constexpr int kStartSignatureOffset = 1325;
constexpr int kChooseFile = 1229;
constexpr int kSave = 1269;
constexpr int kOk = 1;
constexpr int kCancel = 2;
// The question-mark buttons beside the fields.
constexpr int kExtensionHelp = 1306;
constexpr int kStartSignatureHelp = 1307;
constexpr int kEndSignatureHelp = 1308;
constexpr int kSizeFieldOffsetHelp = 1309;
constexpr int kSizeFieldBytesHelp = 1310;
constexpr int kSizeIncludesHeaderHelp = 1311;
constexpr int kHeaderSizeHelp = 1312;
constexpr int kSkipSizeHelp = 1313;
constexpr int kApproxSizeHelp = 1314;
constexpr int kCategoryHelp = 1315;
constexpr int kStartSignatureOffsetHelp = 1324;
} // namespace signature_editor

// About box.
namespace about_box {
constexpr int kOk = 1;
constexpr int kWebSite = 1229;
constexpr int kSupportMail = 1003;
constexpr int kSalesMail = 1010;
constexpr int kRightsNotice = 1026;
constexpr int kProductName = 1027;
} // namespace about_box

// Our own pictures, drawn by the backend that shows windows.
constexpr UINT kBannerImage = 300;
constexpr UINT kNextImage = 301;
constexpr UINT kBackImage = 302;
constexpr UINT kHelpImage = 303;
constexpr UINT kMakerImage = 304;
constexpr UINT kStopImage = 305;
constexpr UINT kFilterImage = 306;
constexpr UINT kAddImage = 307;
constexpr UINT kSearchImage = 308;
constexpr UINT kSaveImage = 309;
constexpr UINT kPauseImage = 310;
constexpr UINT kResumeImage = 311;
constexpr UINT kOkImage = 312;
constexpr UINT kCancelImage = 313;
constexpr UINT kSettingImage = 314;

// The header check box of the file list: 16 x 16 images, magenta
// transparent; 0 empty, 1 an unchecked box, 2 a box with a green tick.
constexpr UINT kHeaderCheckBitmapCalvether = 163;
constexpr UINT kHeaderCheckBitmapBrunsolt = 180;

} // namespace res
