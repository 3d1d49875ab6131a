/*
 * Names the dialog and control numbers by which the page models tell controls apart. A control
 * number is unique only within its page: 1141 is kAbsCode on the General page, kLinearDefault on
 * the Motion page and kArcDefault on the Circle page. Code that receives an id must therefore
 * already know the page, as the IsEnabled and Check methods of the page models do. Two names of
 * one page must differ, because a switch that lists both would not compile with equal values.
 */
#pragma once
// Dialog and control ids of the post definition editor's pages; the dialog numbers are also the
// help topics.

namespace ppgid {

// Dialogs (and help topics).
inline constexpr int kGeneralPage = 107;
// The General and Motion page models pass 107 and 108 to their base class as plain numbers, so a
// change to either constant must be made there too.
inline constexpr int kMotionPage = 108;
inline constexpr int kVariablesPage = 136;
inline constexpr int kVariablesList = 158;
inline constexpr int kPostList = 132;
inline constexpr int kCirclePage = 159;
inline constexpr int kHelixSpiralPage = 174;
inline constexpr int kRotaryPage = 172;

// General page.
inline constexpr int kExtension = 1002;
inline constexpr int kStartReadingChar = 1035;
inline constexpr int kStopReadingChar = 1037;
inline constexpr int kUseSequenceNo = 1004;
inline constexpr int kPrefixLetter = 1005;
inline constexpr int kIncrement = 1008;
// An edit and its spinner are separate ids, and IsEnabled has to list both or only one of them is
// greyed out. The spinner is not always the next number: kStartValue is 1017 and its spinner 1020.
inline constexpr int kIncrementSpin = 1009;
inline constexpr int kStartValue = 1017;
inline constexpr int kStartValueSpin = 1020;
inline constexpr int kShowLeadingZeros = 1010;
// Enabled only while both sequence numbers and leading zeros are on; accepts 0 to 32767.
inline constexpr int kNumOfDigits = 1012;
inline constexpr int kNumOfDigitsSpin = 1013;
inline constexpr int kCommentOutput = 1014;
inline constexpr int kCommentStartChar = 1025;
// 1038 is also kRapidCode on the Motion page; the text limit is 10 characters here and 31 there.
inline constexpr int kCommentEndChar = 1038;
inline constexpr int kCommentSequence = 1024;
inline constexpr int kAbsolute = 1015;
inline constexpr int kIncremental = 1016;
inline constexpr int kAbsCode = 1141;
inline constexpr int kIncCode = 1142;
inline constexpr int kInch = 1018;
inline constexpr int kMetric = 1019;
inline constexpr int kInchCode = 1137;
inline constexpr int kMetricCode = 1138;
inline constexpr int kDelimiterNone = 1028;
inline constexpr int kDelimiterSpace = 1026;
inline constexpr int kDelimiterTabs = 1027;
inline constexpr int kDelimiterUser = 1029;
// Enabled only while the Delimiter field is 3.
inline constexpr int kUserDelimiter = 1030;
inline constexpr int kEndBlockChar = 1033;
inline constexpr int kPlusSign = 1021;
inline constexpr int kModalGCode = 1133;
inline constexpr int kModalXYZ = 1134;
inline constexpr int kModalFeedrate = 1135;
inline constexpr int kModalSpindle = 1136;

// Motion page.
inline constexpr int kLinearCode = 1036;
// The numbers 1140, 1141 and 1103 for block, default and sample serve the Motion, Circle and
// Spindle pages alike.
inline constexpr int kLinearBlock = 1140;
inline constexpr int kLinearDefault = 1141;
inline constexpr int kLinearSample = 1103;
inline constexpr int kRapidCode = 1038;
inline constexpr int kRapidBlock = 1142;
inline constexpr int kRapidDefault = 1143;
inline constexpr int kRapidSample = 1104;
inline constexpr int kScaleX = 1200;
inline constexpr int kScaleXSpin = 1201;
// 1060 and 1061 are the Y scale and its spinner here, but the YZ and ZX plane codes on the Circle
// page.
inline constexpr int kScaleY = 1060;
inline constexpr int kScaleYSpin = 1061;
inline constexpr int kScaleZ = 1063;
inline constexpr int kScaleZSpin = 1064;
// Accepts 0 to 8. At 0 there are no decimals for zeros to trail in, so kTrailingZeros is disabled.
inline constexpr int kDecimalPlaces = 1051;
inline constexpr int kDecimalPlacesSpin = 1052;
inline constexpr int kTrailingZeros = 1167;

// Circle page.
inline constexpr int kCwArcCode = 1054;
inline constexpr int kCcwArcCode = 1056;
inline constexpr int kXYPlaneCode = 1058;
inline constexpr int kZXPlaneCode = 1061;
inline constexpr int kYZPlaneCode = 1060;
// In PpgArcBlock, format 0 writes centre words and radius, 1 the centre words alone and 2 the
// radius alone.
inline constexpr int kFormatIJKR = 1125;
inline constexpr int kFormatIJK = 1126;
inline constexpr int kFormatR = 1127;
inline constexpr int kCircleModal = 1131;
inline constexpr int kSignedRadius = 1213;
// The four centre choices are enabled only for formats 0 and 1, as format 2 puts no I, J or K
// words in the default block.
inline constexpr int kCenterAbsolute = 1094;
inline constexpr int kCenterToStart = 1096;
inline constexpr int kStartToCenter = 1095;
inline constexpr int kStartToCenterUnsigned = 1097;
inline constexpr int kPlaneList = 1210;
inline constexpr int kArcBlock = 1140;
inline constexpr int kArcSample = 1103;
inline constexpr int kArcDefault = 1141;
inline constexpr int kLimitArcs = 1174;
// Enabled only while LimitArcs is set; accepts 0 to 360.
inline constexpr int kLimitAngle = 1145;

// Helical/Spiral page (codes, plane list, block, sample and default as on the Circle page).
inline constexpr int kTypeList = 1209;

// 4th Axis Motion page.
inline constexpr int kAAxis = 1182;
inline constexpr int kBAxis = 1183;
inline constexpr int kCAxis = 1184;
inline constexpr int kCwRotation = 1185;
inline constexpr int kCcwRotation = 1186;
inline constexpr int kRotaryScale = 1187;
inline constexpr int kRotaryScaleSpin = 1188;
inline constexpr int kRotaryDecimals = 1189;
inline constexpr int kRotaryDecimalsSpin = 1190;
inline constexpr int kRotaryTrailingZeros = 1191;
inline constexpr int kRotaryMotionBlock = 1198;
inline constexpr int kRotaryMotionDefault = 1193;
inline constexpr int kRotaryMotionSample = 1199;
// Only the default button shares its number with the Motion page's rapid group: 1143 on both,
// while the block is 1144 against 1142 and the sample 1105 against 1104.
inline constexpr int kRotaryRapidBlock = 1144;
inline constexpr int kRotaryRapidDefault = 1143;
inline constexpr int kRotaryRapidSample = 1105;

// Spindle page (block 1140, default 1141, sample 1103 as on the Motion page).
inline constexpr int kSpindlePage = 109;
inline constexpr int kSpindleCode = 1070;
inline constexpr int kSpindleCwCode = 1062;
inline constexpr int kSpindleCcwCode = 1063;
inline constexpr int kSpindleOffCode = 1072;
inline constexpr int kSurfaceSpeedCode = 1061;
inline constexpr int kRotationSpeedCode = 1066;
inline constexpr int kSpindleTrailingZeros = 1164;

// Spindle and Feed Rate pages: the number edits and their spinners.
inline constexpr int kHighValue = 1068;
inline constexpr int kHighValueSpin = 1069;
// The two pages share the id but not the limits: Spindle accepts 0 to 1000000, Feed Rate 0 to
// 100000.
inline constexpr int kLowValue = 1014;
inline constexpr int kLowValueSpin = 1015;
inline constexpr int kNumberScale = 1049;
inline constexpr int kNumberScaleSpin = 1050;
inline constexpr int kNumberDecimals = 1051;
inline constexpr int kNumberDecimalsSpin = 1052;

// Feed Rate page.
inline constexpr int kFeedRatePage = 110;
inline constexpr int kFeedCode = 1076;
inline constexpr int kFeedAfterMotion = 1134;
inline constexpr int kUnitsPerMinuteCode = 1216;
inline constexpr int kUnitsPerRevCode = 1217;
inline constexpr int kFeedSample = 1102;
inline constexpr int kFeedTrailingZeros = 1161;
inline constexpr int kZFeedScale = 1055;
inline constexpr int kZFeedScaleSpin = 1056;
inline constexpr int kAngularScale = 1157;
inline constexpr int kAngularScaleSpin = 1158;
inline constexpr int kAngularDecimals = 1172;
inline constexpr int kAngularDecimalsSpin = 1160;
inline constexpr int kAngularTrailingZeros = 1173;

// Misc page.
inline constexpr int kMiscPage = 133;
inline constexpr int kCoolantOff = 1039;
inline constexpr int kCoolantMist = 1043;
inline constexpr int kCoolantFlood = 1042;
inline constexpr int kCoolantOn = 1041;
inline constexpr int kCoolantTap = 1049;
inline constexpr int kCoolantThru = 1047;
inline constexpr int kCompensationOff = 1046;
inline constexpr int kCompensationLeft = 1051;
inline constexpr int kCompensationRight = 1050;
inline constexpr int kCompensationLength = 1145;

// Cycles page.
inline constexpr int kCyclesPage = 135;
inline constexpr int kCycleList = 1215;
// 1052 is a spinner on the Motion, Spindle and Feed Rate pages, but a text edit here.
inline constexpr int kCycleCode = 1052;
inline constexpr int kCycleText = 1112;
inline constexpr int kDwellScale = 1145;
inline constexpr int kDwellScaleSpin = 1050;
inline constexpr int kOptimizeCycles = 1174;

// Start / End page.
inline constexpr int kStartEndPage = 160;
inline constexpr int kStartUpCode = 1132;
inline constexpr int kEndCode = 1002;

// Tool Change page.
inline constexpr int kToolChangePage = 112;
inline constexpr int kUse2DigitFormat = 1174;
// Each macro edit needs an entry in PpgToolChangeModel::text, which returns null for an id it does
// not list.
inline constexpr int kFirstToolMacro = 1089;
inline constexpr int kToolChangeMacro = 1088;
inline constexpr int kCutComLeft = 1090;
inline constexpr int kCutComRight = 1092;
inline constexpr int kCutComOff = 1091;

// Variables page and list.
inline constexpr int kVariableList = 1001;
inline constexpr int kListAdd = 1121;
inline constexpr int kListUndo = 1124;
inline constexpr int kListUndoAll = 1123;
inline constexpr int kListHelp = 9;

// Post list.
inline constexpr int kListEdit = 1104;
inline constexpr int kListPath = 1106;
inline constexpr int kListBrowse = 1107;
inline constexpr int kListFiles = 1110;

}  // namespace ppgid
