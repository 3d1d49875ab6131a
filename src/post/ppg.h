#pragma once
// The post definition: one NC controller's codes, number formats, block formats and macro texts,
// in memory (PostDefinition) and in its ".spm" text file.
//
// Groups are named by their file sections, fields by their keys, so the line GENERAL_Extension
// of a file is post->GENERAL.Extension. Codes and blocks are std::strings; reading applies the
// file's length rules (codes 31 characters, Extension 3, single characters 1, one-line blocks
// 1023). A text (macro or multi-line block format) is a PtrArray of malloc'ed lines that the
// record owns.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct PtrArray;
struct PostVarTable;
struct SafeWriter;

// The first line of every post definition file.
inline constexpr const char *kPpgHeaderLine = "//This file is Quor Vane Post-Processor Macro File";

struct PostGeneral {
  std::string Extension;        // output file extension, at most 3 characters
  std::string StartReadingChar;
  std::string StopReadingChar;
  int32_t UseSequencNo = 0;
  std::string PrefixLetter;
  int32_t Increment = 0;
  int32_t SequenceStartNo = 0;
  int32_t ShowLeadingZeros = 0;
  int32_t LeadingZerosNumOfDigit = 0;
  int32_t Mode = 0;             // 0 absolute, 1 incremental
  std::string AbsCode;
  std::string IncCode;
  std::string AbsCenterCode;
  int32_t Units = 0;            // 0 inch, 1 metric
  std::string InchCode;
  std::string MetricCode;
  int32_t ModalGCode = 0;
  int32_t ModalXYZ = 0;
  int32_t ModalFeedrate = 0;
  int32_t ModalSpindle = 0;
  int32_t Delimiter = 0;        // 0 none, 1 space, 2 tab, 3 UserDefinedDelimiter
  std::string UserDefinedDelimiter;
  std::string EndBlockCharacter;
  int32_t OutputPlusSign = 0;
  int32_t CommentOutput = 0;
  std::string CommentStartChar;
  std::string CommentEndChar;
  int32_t CommentSequenceMode = 0;
  std::string XRegister;
  std::string YRegister;
  std::string ZRegister;
  int32_t XYZShowLeadingZeros = 0;        // read, never written
  int32_t XYZLeadingZerosNumOfDigit = 0;  // read, never written
};

struct PostStartup {
  PtrArray *ProgramCode = nullptr;
};

struct PostMotion {
  std::string BlockPrefix;
  std::string LinearMotionCode;
  std::string RapidMotionCode;
  std::string BlockPostfix;
  int32_t Order = 0;            // axis words: 0 XYZ, 1 XZY, 2 YXZ, 3 YZX, 4 ZXY, 5 ZYX
  int32_t RapidFormat = 0;
  double ScaleFactorX = 0.0;
  double ScaleFactorY = 0.0;
  double ScaleFactorZ = 0.0;
  int32_t NumOfDecimalPlaces = 0;
  std::string LinearBlock;
  PtrArray *RapidBlock = nullptr;
  int32_t ShowMotionTrailingZeros = 0;
};

struct PostCircle {
  std::string ClockwiseArcCode;
  std::string CClockwiseArcCode;
  std::string XYPlaneCode;
  std::string YZPlaneCode;
  std::string ZXPlaneCode;
  int32_t ArcCenterCoordinate = 0;
  int32_t Format = 0;
  int32_t Modal = 0;
  int32_t SignedRadius = 0;
  int32_t SwitchPlanes = 0;
  int32_t LimitArcs = 0;
  double LimitAngle = 0.0;
  PtrArray *BlockXY = nullptr;
  PtrArray *BlockZX = nullptr;
  PtrArray *BlockYZ = nullptr;
  int32_t ActivePlane = 0;      // working state of a run: 0 XY, 1 ZX, 2 YZ; not in the file
  std::string IRegister;
  std::string JRegister;
  std::string KRegister;
  std::string RRegister;
};

struct PostSpindle {
  std::string BlockPrefix;
  std::string Code;
  std::string BlockPostfix;
  std::string ClockwiseRotationCode;
  std::string CClockwiseRotationCode;
  std::string OffCode;
  double HighValue = 0.0;
  double LowValue = 0.0;
  double ScaleFactor = 0.0;
  int32_t NumOfDecimalPlaces = 0;
  std::string Block;
  int32_t ShowSpindleTrailingZeros = 0;
  std::string ConstantRotationSpeed;
  std::string ConstantSurfaceSpeed;
};

struct PostFeedrate {
  std::string BlockPrefix;
  std::string Code;
  std::string BlockPostfix;
  double HighValue = 0.0;
  double LowValue = 0.0;
  int32_t OutputPlace = 0;
  std::string Block;
  double ScaleFactor = 0.0;
  int32_t NumOfDecimalPlaces = 0;
  int32_t ShowTrailingZeros = 0;
  double FeedScaleFactor = 0.0;
  int32_t FeedNumOfDecimalPlaces = 0;
  int32_t FeedShowTrailingZeros = 0;
  double ZScaleFactor = 0.0;
  std::string UnitsPerRevolution;
  std::string UnitsPerMinute;
};

struct PostToolChange {
  PtrArray *FirstMacro = nullptr;
  PtrArray *Macro = nullptr;
  PtrArray *CutComLeft = nullptr;
  PtrArray *CutComRight = nullptr;
  PtrArray *CutComOff = nullptr;
  std::string AdjustRegister;
  int32_t Use2DigitFormat = 0;
};

// The rotary axis (sections GENERALMOTION and TOOLAXIS).
struct PostGeneralMotion {
  std::string ClockwiseRotation;
  std::string CClockwiseRotation;
  std::string Aaxis;
  std::string Baxis;
  std::string Caxis;
  double ScaleFactor = 0.0;
  int32_t NumOfDecimalPlaces = 0;
  int32_t ShowTrailingZeros = 0;
  int32_t RestrictToPositiveAngles = 0;
  PtrArray *LinearBlock = nullptr;
  PtrArray *RapidBlock = nullptr;
};

struct PostEnd {
  PtrArray *ProgramCode = nullptr;
};

struct PostMiscellaneous {
  std::string CoolantOff;
  std::string CoolantOn;
  std::string CoolantMist;
  std::string CoolantFlood;
  std::string CoolantThru;
  std::string CoolantTap;
  std::string CompensationOff;
  std::string CompensationLeft;
  std::string CompensationRight;
  std::string CompensationLength;
};

struct PostInformation {
  double Version = 0.0;         // of the definition format
  double MacroVersion = 0.0;    // of the block-format language
};

struct PostCycles {
  std::string DrillDwell;
  std::string DrillNoDwell;
  std::string Deep;
  std::string BreakChip;
  std::string TapClockwise;
  std::string TapCClockwise;
  std::string BoreDragDwell;
  std::string BoreDragNoDwell;
  std::string BoreNoDragDwellOrient;
  std::string BoreNoDragNoDwellOrient;
  std::string BoreNoDragDwellNoOrient;
  std::string BoreNoDragNoDwellNoOrient;
  std::string BoreManualDwell;
  std::string BoreManualNoDwell;
  std::string BoreReverseDwell;
  std::string BoreReverseNoDwell;
  std::string CounterSink;
  std::string CycleOff;
  std::string RigidTapClockwise;
  std::string RigidTapCClockwise;
  std::string UDDrill01;
  std::string UDDrill02;
  std::string UDTap01;
  std::string UDTap02;
  std::string UDBore01;
  std::string UDBore02;
  std::string UDRBore01;
  std::string UDRBore02;
  int32_t Optimize = 0;
  double ScaleFactor = 0.0;
  PtrArray *DrillDwellCode = nullptr;
  PtrArray *DrillNoDwellCode = nullptr;
  PtrArray *DeepCode = nullptr;
  PtrArray *BreakChipCode = nullptr;
  PtrArray *TapCWCode = nullptr;
  PtrArray *TapCCWode = nullptr;
  PtrArray *BoreDragDwellCode = nullptr;
  PtrArray *BoreDragNoDwellCode = nullptr;
  PtrArray *BoreNoDragDOCode = nullptr;
  PtrArray *BoreNoDragDNOCode = nullptr;
  PtrArray *BoreNoDragNDOCode = nullptr;
  PtrArray *BoreNoDragNDNOCode = nullptr;
  PtrArray *BoreManualDwellCode = nullptr;
  PtrArray *BoreManualNoDwellCode = nullptr;
  PtrArray *BoreReverseDwellCode = nullptr;
  PtrArray *BoreReverseNoDwellCode = nullptr;
  PtrArray *CounterSinkCode = nullptr;
  PtrArray *CycleOffCode = nullptr;
  PtrArray *RigidTapClockwiseCode = nullptr;
  PtrArray *RigidTapCClockwiseCode = nullptr;
  PtrArray *UDDrill01Code = nullptr;
  PtrArray *UDDrill02Code = nullptr;
  PtrArray *UDTap01Code = nullptr;
  PtrArray *UDTap02Code = nullptr;
  PtrArray *UDBore01Code = nullptr;
  PtrArray *UDBore02Code = nullptr;
  PtrArray *UDRBore01Code = nullptr;
  PtrArray *UDRBore02Code = nullptr;
  std::string TurnCycleThreadAutomatic;
  PtrArray *TurnCycleThreadAutomaticCode = nullptr;
  std::string TurnCycleThreadBoxCycle;
  PtrArray *TurnCycleThreadBoxCycleCode = nullptr;
  std::string TurnCycleThreadSingleBlock;
  PtrArray *TurnCycleThreadSingleBlockCode = nullptr;
  std::string FeedrateRegister;
  std::string IncRegister;
  std::string DwellRegister;
  std::string OrientRegister;
  std::string ClearRegister;
};

struct PostHelixSpiral {
  std::string ClockwiseArcCodeHelix;
  std::string CClockwiseArcCodeHelix;
  PtrArray *BlockXYHelix = nullptr;
  PtrArray *BlockZXHelix = nullptr;
  PtrArray *BlockYZHelix = nullptr;
  std::string ClockwiseArcCodeSpiral;
  std::string CClockwiseArcCodeSpiral;
  PtrArray *BlockXYSpiral = nullptr;
  PtrArray *BlockZXSpiral = nullptr;
  PtrArray *BlockYZSpiral = nullptr;
};

struct PostDefinition {
  PostGeneral GENERAL;
  PostStartup STARTUP;
  PostMotion MOTION;
  PostCircle CIRCLE;
  PostSpindle SPINDLE;
  PostFeedrate FEEDRATE;
  PostToolChange TOOLCHANGE;
  PostGeneralMotion GENERALMOTION;
  PostEnd END;
  PostMiscellaneous MISCELLANEOUS;
  PostInformation INFORMATION;
  PostCycles CYCLES;
  PostHelixSpiral HELIXSPIRAL;
};

// The number of texts a record owns.
inline constexpr int kPpgTextCount = 50;

// A new record, all zero and empty, with every text created (capacity 25, grow-by 5).
// 0, or -7 without memory (nothing kept, out unchanged).
int ppgCreatePost(PostDefinition **out);
// Stores the defaults in place; texts, INFORMATION and the fields without a default keep theirs.
void ppgSetDefaults(PostDefinition *post);
// Frees the lines of every text, the texts and the record; nulls the pointer. 0.
int ppgFreePost(PostDefinition **post);
// Frees the lines of every text and empties the texts; nothing else changes. 0.
int ppgClearPost(PostDefinition *post);
// The text at an index 0 .. kPpgTextCount - 1 (a fixed order of all texts); null outside.
PtrArray **ppgTextSlot(PostDefinition *post, int index);
// Cuts every code, extension, single character and one-line block to the length the file keeps.
void ppgCutToFields(PostDefinition *post);
// Reads a file over the record (set the defaults first so that keys the file lacks keep them).
// cutTextComments 1 cuts "//" comments from the lines of texts too. Results: 0 the file cannot be
// opened (record untouched); 1 current versions; -3 old Version; -4 old MacroVersion; -5 both
// old (the record is filled in every one of these cases); -18 the file cannot be read through or
// is too large to be a post definition, -7 without memory (the record may be partly filled);
// -2 for a null record.
int ppgReadFile(const char *path, int cutTextComments, PostDefinition *post);
// -1 when Version is 0 (nothing written); 1 written; 0 when the file cannot be written. The file
// is written beside the target and replaces it only when complete, so a failure keeps the old file.
int ppgWriteFile(const char *path, const PostDefinition *post);
// Sets all three flags to 1, then missing and unreadable to 0 when the file can be opened for
// reading and badHeader to 0 when its first line begins with the header line.
void ppgCheckFile(const char *path, int *missing, int *unreadable, int *badHeader);
// 1 when the file can be opened for reading.
int ppgFileExists(const char *path);
// Builds the block formats of a definition older than Version 1.1.
void ppgConvertOldFormats(PostDefinition *post);
// Replaces every bracketed variable name of the text by that variable's text in the table; a
// name the table lacks stays bracketed.
void ppgExpandVariables(std::string *text, PostVarTable *table);

// Section readers: the key part of a line (after "SECTION_") and the group it fills; those of
// sections with texts also take the comment flag and the open file to read the texts' lines.
void ppgReadInformation(std::string_view keyPart, PostInformation *group);
void ppgReadGeneral(std::string_view keyPart, PostGeneral *group);
void ppgReadMotion(std::string_view keyPart, PostMotion *group, int cutTextComments, FILE *file);
void ppgReadCircle(std::string_view keyPart, PostCircle *group, int cutTextComments, FILE *file);
void ppgReadHelixSpiral(std::string_view keyPart, PostHelixSpiral *group, int cutTextComments, FILE *file);
void ppgReadSpindle(std::string_view keyPart, PostSpindle *group);
void ppgReadFeedrate(std::string_view keyPart, PostFeedrate *group);
void ppgReadMiscellaneous(std::string_view keyPart, PostMiscellaneous *group);
void ppgReadStartup(std::string_view keyPart, PostStartup *group, int cutTextComments, FILE *file);
void ppgReadToolChange(std::string_view keyPart, PostToolChange *group, int cutTextComments, FILE *file);
void ppgReadCycles(std::string_view keyPart, PostCycles *group, int cutTextComments, FILE *file);
void ppgReadEnd(std::string_view keyPart, PostEnd *group, int cutTextComments, FILE *file);
// The rotary-axis reader also sets the angular feed format of FEEDRATE from its older keys.
void ppgReadFourthAxis(std::string_view keyPart, PostGeneralMotion *group, PostFeedrate *feedrate,
                       int cutTextComments, FILE *file);

// Section writers: 0, or the writer's failure status.
int ppgWriteInformation(const PostInformation *group, SafeWriter *writer);
int ppgWriteGeneral(const PostGeneral *group, SafeWriter *writer);
int ppgWriteMotion(const PostMotion *group, SafeWriter *writer);
int ppgWriteCircle(const PostCircle *group, SafeWriter *writer);
int ppgWriteHelixSpiral(const PostHelixSpiral *group, SafeWriter *writer);
int ppgWriteFourthAxis(const PostGeneralMotion *group, SafeWriter *writer);
int ppgWriteSpindle(const PostSpindle *group, SafeWriter *writer);
int ppgWriteFeedrate(const PostFeedrate *group, SafeWriter *writer);
int ppgWriteMiscellaneous(const PostMiscellaneous *group, SafeWriter *writer);
int ppgWriteStartup(const PostStartup *group, SafeWriter *writer);
int ppgWriteToolChange(const PostToolChange *group, SafeWriter *writer);
int ppgWriteCycles(const PostCycles *group, SafeWriter *writer);
int ppgWriteEnd(const PostEnd *group, SafeWriter *writer);
// "//" and 98 fill characters, "// " and the title, "//" and 98 fill characters.
int ppgWriteBanner(const char *title, char fill, SafeWriter *writer);
