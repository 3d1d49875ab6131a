/*
 * Reads, writes, fills with defaults and upgrades post definitions, text files whose lines carry a
 * section name, an underscore and a key. One table of Field entries per section ties each key to a
 * member of the section's struct, and the same table drives reading, writing and length cutting.
 * ppgReadFile splits a line and sends it to its section's reader, which stores a value or reads on
 * in the file up to a text's End line. Records have to come from ppgCreatePost, because readers
 * append to line arrays that already exist. Writing goes through a SafeWriter, so a failed write
 * leaves the target alone.
 */
#include "post/ppg.h"

#include "core/array.h"
#include "core/fileio.h"
#include "core/numtext.h"
#include "core/status.h"
#include "post/MStr.h"
#include "post/Tab.h"
#include "post/postnum.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <sys/stat.h>

namespace {

// A post definition is a few kilobytes; anything this large is not one.
constexpr int64_t kMaxFileBytes = int64_t(64) << 20;

// Lengths the file format allows: codes, the extension, single characters, one-line blocks.
constexpr size_t kCodeChars = 31;
// Longer input is cut, not refused: the extension "TAPE" is stored as "TAP".
constexpr size_t kExtensionChars = 3;
constexpr size_t kCharChars = 1;
constexpr size_t kBlockChars = 1023;

// The kind picks the member pointer in use and the reading rule. FK_CODE, FK_EXTENSION and FK_CHAR
// differ just in the length they are cut to, FK_BLOCK also keeps leading blanks, and FK_TEXT spans
// the lines between a Start and an End line.
enum FieldKind { FK_INT, FK_REAL, FK_CODE, FK_EXTENSION, FK_CHAR, FK_BLOCK, FK_TEXT };

// How the End line of a text is recognised.
enum EndMatch {
  END_EXACT,   // the line is exactly the End line
  END_PREFIX,  // the line begins with the End line (or with its first `prefix` characters)
};

// One key of the section struct G. Exactly one of i, d, s and t is set, as the kind says, and the
// others are null, so code has to look at the kind before it goes through a member pointer. The
// template parameter keeps a table from naming a member of another section's struct.
template <class G>
struct Field {
  // The key without its section: "Units" stands for "GENERAL_Units" in the file. For a text, Start
  // and End are appended to it.
  const char *key;
  FieldKind kind;
  int32_t G::*i;
  double G::*d;
  std::string G::*s;
  PtrArray *G::*t;
  int places;  // FK_REAL: decimal places written (6 for "%f")
  bool readOnly;
  EndMatch end;
  size_t prefix;  // END_PREFIX: characters of the End line compared; 0 for all of them
};

// The builders set the pointers their kind does not use to null. END_EXACT and 0 are fillers for
// values, since the End rule is looked at for texts alone.
template <class G>
Field<G> fInt(const char *key, int32_t G::*m, bool readOnly = false) {
  return {key, FK_INT, m, nullptr, nullptr, nullptr, 0, readOnly, END_EXACT, 0};
}
template <class G>
Field<G> fReal(const char *key, double G::*m, int places = 6) {
  return {key, FK_REAL, nullptr, m, nullptr, nullptr, places, false, END_EXACT, 0};
}
// The kind is an argument because four kinds share the string member.
template <class G>
Field<G> fString(const char *key, FieldKind kind, std::string G::*m) {
  return {key, kind, nullptr, nullptr, m, nullptr, 0, false, END_EXACT, 0};
}
template <class G>
Field<G> fCode(const char *key, std::string G::*m) { return fString(key, FK_CODE, m); }
template <class G>
Field<G> fChar(const char *key, std::string G::*m) { return fString(key, FK_CHAR, m); }
// The prefix counts with END_PREFIX alone, and 0 there compares the whole End line.
template <class G>
Field<G> fText(const char *key, PtrArray *G::*m, EndMatch end, size_t prefix = 0) {
  return {key, FK_TEXT, nullptr, nullptr, nullptr, m, 0, false, end, prefix};
}

// The fields of each section in the order they are written; read-only keys come last.
using GE = PostGeneral;
// Reading looks keys up by name, so a file may hold them in any order. The two read-only entries
// are taken from a file but passed over by writeSection, so they are lost when a record is written
// and read back.
const Field<GE> kGeneralFields[] = {
    fString("Extension", FK_EXTENSION, &GE::Extension),
    fChar("StartReadingChar", &GE::StartReadingChar),
    fChar("StopReadingChar", &GE::StopReadingChar),
    fInt("UseSequencNo", &GE::UseSequencNo),
    fChar("PrefixLetter", &GE::PrefixLetter),
    fInt("Increment", &GE::Increment),
    fInt("SequenceStartNo", &GE::SequenceStartNo),
    fInt("ShowLeadingZeros", &GE::ShowLeadingZeros),
    fInt("LeadingZerosNumOfDigit", &GE::LeadingZerosNumOfDigit),
    fInt("Mode", &GE::Mode),
    fCode("AbsCode", &GE::AbsCode),
    fCode("IncCode", &GE::IncCode),
    fCode("AbsCenterCode", &GE::AbsCenterCode),
    fInt("Units", &GE::Units),
    fCode("InchCode", &GE::InchCode),
    fCode("MetricCode", &GE::MetricCode),
    fInt("ModalGCode", &GE::ModalGCode),
    fInt("ModalXYZ", &GE::ModalXYZ),
    fInt("ModalFeedrate", &GE::ModalFeedrate),
    fInt("ModalSpindle", &GE::ModalSpindle),
    fInt("Delimiter", &GE::Delimiter),
    fChar("UserDefinedDelimiter", &GE::UserDefinedDelimiter),
    fChar("EndBlockCharacter", &GE::EndBlockCharacter),
    fInt("OutputPlusSign", &GE::OutputPlusSign),
    fInt("CommentOutput", &GE::CommentOutput),
    fCode("CommentStartChar", &GE::CommentStartChar),
    fCode("CommentEndChar", &GE::CommentEndChar),
    fInt("CommentSequenceMode", &GE::CommentSequenceMode),
    fChar("XRegister", &GE::XRegister),
    fChar("YRegister", &GE::YRegister),
    fChar("ZRegister", &GE::ZRegister),
    fInt("XYZShowLeadingZeros", &GE::XYZShowLeadingZeros, true),
    fInt("XYZLeadingZerosNumOfDigit", &GE::XYZLeadingZerosNumOfDigit, true),
};

using MO = PostMotion;
// RapidBlock compares 18 characters of "MOTION_RapidBlockEnd", that is "MOTION_RapidBlockE", so
// any line that begins like this ends the text. LinearBlock is a one-line string here, unlike the
// text of the same name in kFourthAxisFields.
const Field<MO> kMotionFields[] = {
    fCode("BlockPrefix", &MO::BlockPrefix),
    fCode("LinearMotionCode", &MO::LinearMotionCode),
    fCode("RapidMotionCode", &MO::RapidMotionCode),
    fCode("BlockPostfix", &MO::BlockPostfix),
    fInt("Order", &MO::Order),
    fInt("RapidFormat", &MO::RapidFormat),
    fReal("ScaleFactorX", &MO::ScaleFactorX),
    fReal("ScaleFactorY", &MO::ScaleFactorY),
    fReal("ScaleFactorZ", &MO::ScaleFactorZ),
    fInt("NumOfDecimalPlaces", &MO::NumOfDecimalPlaces),
    fString("LinearBlock", FK_BLOCK, &MO::LinearBlock),
    fInt("ShowMotionTrailingZeros", &MO::ShowMotionTrailingZeros),
    fText("RapidBlock", &MO::RapidBlock, END_PREFIX, 18),
};

using CI = PostCircle;
// ActivePlane has no entry, so it is neither read nor written. The three plane texts can also be
// filled together from one old text, which ppgReadCircle handles before this table is used.
const Field<CI> kCircleFields[] = {
    fCode("ClockwiseArcCode", &CI::ClockwiseArcCode),
    fCode("CClockwiseArcCode", &CI::CClockwiseArcCode),
    fCode("XYPlaneCode", &CI::XYPlaneCode),
    fCode("YZPlaneCode", &CI::YZPlaneCode),
    fCode("ZXPlaneCode", &CI::ZXPlaneCode),
    fText("BlockXY", &CI::BlockXY, END_EXACT),
    fText("BlockZX", &CI::BlockZX, END_EXACT),
    fText("BlockYZ", &CI::BlockYZ, END_EXACT),
    fInt("ArcCenterCoordinate", &CI::ArcCenterCoordinate),
    fInt("Modal", &CI::Modal),
    fInt("Format", &CI::Format),
    fInt("SignedRadius", &CI::SignedRadius),
    fInt("SwitchPlanes", &CI::SwitchPlanes),
    fInt("LimitArcs", &CI::LimitArcs),
    fReal("LimitAngle", &CI::LimitAngle),
    fCode("IRegister", &CI::IRegister),
    fCode("JRegister", &CI::JRegister),
    fCode("KRegister", &CI::KRegister),
    fCode("RRegister", &CI::RRegister),
};

using HS = PostHelixSpiral;
const Field<HS> kHelixSpiralFields[] = {
    fCode("ClockwiseArcCodeHelix", &HS::ClockwiseArcCodeHelix),
    fCode("CClockwiseArcCodeHelix", &HS::CClockwiseArcCodeHelix),
    fCode("ClockwiseArcCodeSpiral", &HS::ClockwiseArcCodeSpiral),
    fCode("CClockwiseArcCodeSpiral", &HS::CClockwiseArcCodeSpiral),
    fText("BlockXYHelix", &HS::BlockXYHelix, END_EXACT),
    fText("BlockZXHelix", &HS::BlockZXHelix, END_EXACT),
    fText("BlockYZHelix", &HS::BlockYZHelix, END_EXACT),
    fText("BlockXYSpiral", &HS::BlockXYSpiral, END_EXACT),
    fText("BlockZXSpiral", &HS::BlockZXSpiral, END_EXACT),
    fText("BlockYZSpiral", &HS::BlockYZSpiral, END_EXACT),
};

using GM = PostGeneralMotion;
// ScaleFactor is written with 12 decimals to keep the default 57.295779513082 whole; with the
// usual 6 it would come back as 57.295780. Both texts compare their full End line as a prefix, so
// blanks after it do no harm.
const Field<GM> kFourthAxisFields[] = {
    fCode("ClockwiseRotation", &GM::ClockwiseRotation),
    fCode("CClockwiseRotation", &GM::CClockwiseRotation),
    fCode("Aaxis", &GM::Aaxis),
    fCode("Baxis", &GM::Baxis),
    fCode("Caxis", &GM::Caxis),
    fReal("ScaleFactor", &GM::ScaleFactor, 12),
    fInt("ShowTrailingZeros", &GM::ShowTrailingZeros),
    fInt("NumOfDecimalPlaces", &GM::NumOfDecimalPlaces),
    fInt("RestrictToPositiveAngles", &GM::RestrictToPositiveAngles),
    fText("LinearBlock", &GM::LinearBlock, END_PREFIX),
    fText("RapidBlock", &GM::RapidBlock, END_PREFIX),
};

using SP = PostSpindle;
// Block is kept as a string of its own. It is not rebuilt when a file changes BlockPrefix, Code or
// BlockPostfix.
const Field<SP> kSpindleFields[] = {
    fCode("BlockPrefix", &SP::BlockPrefix),
    fCode("Code", &SP::Code),
    fCode("BlockPostfix", &SP::BlockPostfix),
    fCode("ClockwiseRotationCode", &SP::ClockwiseRotationCode),
    fCode("CClockwiseRotationCode", &SP::CClockwiseRotationCode),
    fCode("OffCode", &SP::OffCode),
    fReal("HighValue", &SP::HighValue),
    fReal("LowValue", &SP::LowValue),
    fReal("ScaleFactor", &SP::ScaleFactor),
    fInt("NumOfDecimalPlaces", &SP::NumOfDecimalPlaces),
    fString("Block", FK_BLOCK, &SP::Block),
    fInt("ShowSpindleTrailingZeros", &SP::ShowSpindleTrailingZeros),
    fCode("ConstantSurfaceSpeed", &SP::ConstantSurfaceSpeed),
    fCode("ConstantRotationSpeed", &SP::ConstantRotationSpeed),
};

using FE = PostFeedrate;
// The three Feed... format keys can also arrive through the fourth-axis section of older files;
// ppgReadFourthAxis stores them in the same members. They are written under this section alone.
const Field<FE> kFeedrateFields[] = {
    fCode("BlockPrefix", &FE::BlockPrefix),
    fCode("Code", &FE::Code),
    fCode("BlockPostfix", &FE::BlockPostfix),
    fReal("HighValue", &FE::HighValue),
    fReal("LowValue", &FE::LowValue),
    fReal("ScaleFactor", &FE::ScaleFactor),
    fInt("NumOfDecimalPlaces", &FE::NumOfDecimalPlaces),
    fString("Block", FK_BLOCK, &FE::Block),
    fInt("OutputPlace", &FE::OutputPlace),
    fInt("ShowTrailingZeros", &FE::ShowTrailingZeros),
    fReal("FeedScaleFactor", &FE::FeedScaleFactor),
    fInt("FeedShowTrailingZeros", &FE::FeedShowTrailingZeros),
    fInt("FeedNumOfDecimalPlaces", &FE::FeedNumOfDecimalPlaces),
    fReal("ZScaleFactor", &FE::ZScaleFactor),
    fCode("UnitsPerRevolution", &FE::UnitsPerRevolution),
    fCode("UnitsPerMinute", &FE::UnitsPerMinute),
};

using MI = PostMiscellaneous;
const Field<MI> kMiscellaneousFields[] = {
    fCode("CoolantOff", &MI::CoolantOff),
    fCode("CoolantOn", &MI::CoolantOn),
    fCode("CoolantMist", &MI::CoolantMist),
    fCode("CoolantFlood", &MI::CoolantFlood),
    fCode("CoolantThru", &MI::CoolantThru),
    fCode("CoolantTap", &MI::CoolantTap),
    fCode("CompensationOff", &MI::CompensationOff),
    fCode("CompensationLeft", &MI::CompensationLeft),
    fCode("CompensationRight", &MI::CompensationRight),
    fCode("CompensationLength", &MI::CompensationLength),
};

using IN = PostInformation;
// Three decimals are enough for the thresholds 1.02, 1.1 and 3 that these numbers are compared
// with; 1.02 is written as 1.020.
const Field<IN> kInformationFields[] = {
    fReal("Version", &IN::Version, 3),
    fReal("MacroVersion", &IN::MacroVersion, 3),
};

using ST = PostStartup;
const Field<ST> kStartupFields[] = {
    fText("ProgramCode", &ST::ProgramCode, END_PREFIX),
};

using EN = PostEnd;
const Field<EN> kEndFields[] = {
    fText("ProgramCode", &EN::ProgramCode, END_PREFIX),
};

using TC = PostToolChange;
// A prefix of 19 stops inside the key: FirstMacro ends at a line beginning "TOOLCHANGE_FirstMac"
// and CutComLeft at one beginning "TOOLCHANGE_CutComLe". The 19 characters still tell the three
// CutCom texts apart; a prefix of 17 would not.
const Field<TC> kToolChangeFields[] = {
    fChar("AdjustRegister", &TC::AdjustRegister),
    fText("FirstMacro", &TC::FirstMacro, END_PREFIX, 19),
    fText("Macro", &TC::Macro, END_PREFIX),
    fText("CutComLeft", &TC::CutComLeft, END_PREFIX, 19),
    fText("CutComRight", &TC::CutComRight, END_PREFIX, 19),
    fText("CutComOff", &TC::CutComOff, END_PREFIX, 19),
    fInt("Use2DigitFormat", &TC::Use2DigitFormat),
};

using CY = PostCycles;
// Most codes have a text beside them, as DrillDwell has DrillDwellCode. The strings are the
// spelling used in the files, so a changed key would leave the lines of existing definitions
// unread.
const Field<CY> kCyclesFields[] = {
    fCode("DrillDwell", &CY::DrillDwell),
    fCode("DrillNoDwell", &CY::DrillNoDwell),
    fCode("Deep", &CY::Deep),
    fCode("BreakChip", &CY::BreakChip),
    fCode("CounterSink", &CY::CounterSink),
    fCode("TapClockwise", &CY::TapClockwise),
    fCode("TapCClockwise", &CY::TapCClockwise),
    fCode("BoreDragDwell", &CY::BoreDragDwell),
    fCode("BoreDragNoDwell", &CY::BoreDragNoDwell),
    fCode("BoreNoDragDwellOrient", &CY::BoreNoDragDwellOrient),
    fCode("BoreNoDragDwellNoOrient", &CY::BoreNoDragDwellNoOrient),
    fCode("BoreNoDragNoDwellOrient", &CY::BoreNoDragNoDwellOrient),
    fCode("BoreNoDragNoDwellNoOrient", &CY::BoreNoDragNoDwellNoOrient),
    fCode("BoreManualDwell", &CY::BoreManualDwell),
    fCode("BoreManualNoDwell", &CY::BoreManualNoDwell),
    fCode("BoreReverseDwell", &CY::BoreReverseDwell),
    fCode("BoreReverseNoDwell", &CY::BoreReverseNoDwell),
    fCode("CycleOff", &CY::CycleOff),
    fCode("RigidTapClockwise", &CY::RigidTapClockwise),
    fCode("RigidTapCClockwise", &CY::RigidTapCClockwise),
    fCode("UDDrill01", &CY::UDDrill01),
    fCode("UDDrill02", &CY::UDDrill02),
    fCode("UDTap01", &CY::UDTap01),
    fCode("UDTap02", &CY::UDTap02),
    fCode("UDBore01", &CY::UDBore01),
    fCode("UDBore02", &CY::UDBore02),
    fCode("UDRBore01", &CY::UDRBore01),
    fCode("UDRBore02", &CY::UDRBore02),
    fCode("TurnCycleThreadAutomatic", &CY::TurnCycleThreadAutomatic),
    fCode("TurnCycleThreadBoxCycle", &CY::TurnCycleThreadBoxCycle),
    fCode("TurnCycleThreadSingleBlock", &CY::TurnCycleThreadSingleBlock),
    fReal("ScaleFactor", &CY::ScaleFactor),
    fInt("Optimize", &CY::Optimize),
    fChar("FeedrateRegister", &CY::FeedrateRegister),
    fChar("IncRegister", &CY::IncRegister),
    fChar("DwellRegister", &CY::DwellRegister),
    fChar("ClearRegister", &CY::ClearRegister),
    fChar("OrientRegister", &CY::OrientRegister),
    fText("DrillDwellCode", &CY::DrillDwellCode, END_EXACT),
    fText("DrillNoDwellCode", &CY::DrillNoDwellCode, END_EXACT),
    fText("DeepCode", &CY::DeepCode, END_EXACT),
    fText("BreakChipCode", &CY::BreakChipCode, END_EXACT),
    fText("TapCWCode", &CY::TapCWCode, END_EXACT),
    fText("CounterSinkCode", &CY::CounterSinkCode, END_EXACT),
    fText("TapCCWode", &CY::TapCCWode, END_EXACT),
    fText("BoreDragDwellCode", &CY::BoreDragDwellCode, END_EXACT),
    fText("BoreDragNoDwellCode", &CY::BoreDragNoDwellCode, END_EXACT),
    fText("BoreNoDragDOCode", &CY::BoreNoDragDOCode, END_EXACT),
    fText("BoreNoDragDNOCode", &CY::BoreNoDragDNOCode, END_EXACT),
    fText("BoreNoDragNDOCode", &CY::BoreNoDragNDOCode, END_EXACT),
    fText("BoreNoDragNDNOCode", &CY::BoreNoDragNDNOCode, END_EXACT),
    fText("BoreManualDwellCode", &CY::BoreManualDwellCode, END_EXACT),
    fText("BoreManualNoDwellCode", &CY::BoreManualNoDwellCode, END_EXACT),
    fText("BoreReverseDwellCode", &CY::BoreReverseDwellCode, END_EXACT),
    fText("BoreReverseNoDwellCode", &CY::BoreReverseNoDwellCode, END_EXACT),
    fText("RigidTapClockwiseCode", &CY::RigidTapClockwiseCode, END_EXACT),
    fText("RigidTapCClockwiseCode", &CY::RigidTapCClockwiseCode, END_EXACT),
    fText("UDDrill01Code", &CY::UDDrill01Code, END_EXACT),
    fText("UDDrill02Code", &CY::UDDrill02Code, END_EXACT),
    fText("UDTap01Code", &CY::UDTap01Code, END_EXACT),
    fText("UDTap02Code", &CY::UDTap02Code, END_EXACT),
    fText("UDBore01Code", &CY::UDBore01Code, END_EXACT),
    fText("UDBore02Code", &CY::UDBore02Code, END_EXACT),
    fText("UDRBore01Code", &CY::UDRBore01Code, END_EXACT),
    fText("UDRBore02Code", &CY::UDRBore02Code, END_EXACT),
    fText("TurnCycleThreadAutomaticCode", &CY::TurnCycleThreadAutomaticCode, END_EXACT),
    fText("TurnCycleThreadBoxCycleCode", &CY::TurnCycleThreadBoxCycleCode, END_EXACT),
    fText("TurnCycleThreadSingleBlockCode", &CY::TurnCycleThreadSingleBlockCode, END_EXACT),
    fText("CycleOffCode", &CY::CycleOffCode, END_EXACT),
};

// ---- Texts

// Every text a record owns.
std::array<PtrArray **, kPpgTextCount> textArrays(PostDefinition *p) {
  // The position in this list is the index ppgTextSlot takes, so reordering it changes what its
  // callers get. The array has kPpgTextCount places: a list one short still compiles and leaves a
  // null entry, which the loops over it would dereference. A text left out here is not created,
  // cleared or freed with the others.
  PostCycles &c = p->CYCLES;
  PostHelixSpiral &h = p->HELIXSPIRAL;
  return {&p->STARTUP.ProgramCode, &p->MOTION.RapidBlock, &p->CIRCLE.BlockXY, &p->CIRCLE.BlockZX,
          &p->CIRCLE.BlockYZ, &p->TOOLCHANGE.FirstMacro, &p->TOOLCHANGE.Macro, &p->TOOLCHANGE.CutComLeft,
          &p->TOOLCHANGE.CutComRight, &p->TOOLCHANGE.CutComOff, &p->GENERALMOTION.LinearBlock,
          &p->GENERALMOTION.RapidBlock, &p->END.ProgramCode, &c.DrillDwellCode, &c.DrillNoDwellCode, &c.DeepCode,
          &c.BreakChipCode, &c.TapCWCode, &c.TapCCWode, &c.BoreDragDwellCode, &c.BoreDragNoDwellCode,
          &c.BoreNoDragDOCode, &c.BoreNoDragDNOCode, &c.BoreNoDragNDOCode, &c.BoreNoDragNDNOCode,
          &c.BoreManualDwellCode, &c.BoreManualNoDwellCode, &c.BoreReverseDwellCode, &c.BoreReverseNoDwellCode,
          &c.CounterSinkCode, &c.CycleOffCode, &c.RigidTapClockwiseCode, &c.RigidTapCClockwiseCode,
          &c.UDDrill01Code, &c.UDDrill02Code, &c.UDTap01Code, &c.UDTap02Code, &c.UDBore01Code, &c.UDBore02Code,
          &c.UDRBore01Code, &c.UDRBore02Code, &c.TurnCycleThreadAutomaticCode, &c.TurnCycleThreadBoxCycleCode,
          &c.TurnCycleThreadSingleBlockCode, &h.BlockXYHelix, &h.BlockZXHelix, &h.BlockYZHelix, &h.BlockXYSpiral,
          &h.BlockZXSpiral, &h.BlockYZSpiral};
}

// The strings go first, because arrayClearPtr leaves no way to reach them. The array itself stays
// and can take new lines.
void freeLines(PtrArray *array) {
  if (!array) return;
  for (int i = 0; i < array->count; ++i) std::free(array->data[i]);
  arrayClearPtr(array);
}

// Appends a copy of the line; false without memory (nothing appended).
bool appendLine(PtrArray *array, std::string_view line) {
  if (!array) return false;
  // The array stores the pointer, so each entry needs a heap copy that freeLines can release.
  // Until the append succeeds the copy belongs to this function.
  char *copy = MStrDup(line);
  if (!copy) return false;
  if (arrayAppendPtr(copy, array) != ST_OK) {
    std::free(copy);
    return false;
  }
  return true;
}

// ---- Reading

// One line without its end (LF, CR LF or CR), cut at a NUL byte; 0 at the end of the file.
int readLine(FILE *file, std::string *line) {
  if (!numtextReadLine(file, line)) return 0;
  size_t nul = line->find('\0');
  if (nul != std::string::npos) line->resize(nul);
  return 1;
}

FILE *openForReading(const char *path) {
  if (!path || !*path) return nullptr;
  // Binary mode hands over the line ends as they stand in the file; readLine removes them.
  FILE *file = std::fopen(path, "rb");
  if (!file) return nullptr;
  // Only a regular file can be a post definition (not a folder, a device or a pipe).
  struct stat info;
  // fstat asks about the file that is already open, so the answer cannot belong to another file
  // put under the same path in the meantime.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

// One way for a text to end: the complete End line with section and key, and how much of it has to
// match.
struct TextEnd {
  std::string line;
  EndMatch match;
  size_t prefix;
};

bool isEndLine(const std::string &line, const TextEnd &end) {
  if (end.match == END_EXACT) return line == end.line;
  // A prefix of 0, or one longer than the End line, means the whole End line. A line shorter than
  // n never matches. Comparing all of "END_ProgramCodeEnd" this way accepts the line with blanks
  // behind it, where END_EXACT would read on.
  size_t n = end.prefix == 0 || end.prefix > end.line.size() ? end.line.size() : end.prefix;
  return line.size() >= n && line.compare(0, n, end.line, 0, n) == 0;
}

// Reads the lines of a text up to its End line (consumed) or the end of the file, appending each
// to every target. Without memory for a line the text ends there.
void readTextLines(FILE *file, int cutComments, std::initializer_list<TextEnd> ends,
                   std::initializer_list<PtrArray *> targets) {
  // Sections without texts pass a null file.
  if (!file) return;
  std::string line;
  while (readLine(file, &line)) {
    // The End line is looked for in the line as read, before a comment is cut from it. Several End
    // lines may be given, and whichever comes first ends the text.
    for (const TextEnd &end : ends) {
      if (isEndLine(line, end)) return;
    }
    if (cutComments != 0) {
      // The comment rules depend on the line end, as in ppgReadFile, so it is put back for the cut
      // and removed again below.
      line.push_back('\n');
      MStrCutComment(&line);
    }
    MStrChompNewline(&line);
    // Each target receives a copy of its own, so that every array can free its lines without
    // regard to the others. If memory fails at the second target, the first already holds the
    // line.
    for (PtrArray *target : targets) {
      if (!appendLine(target, line)) {
        TraceError(ST_NO_MEMORY, __FILE__, __LINE__);
        return;
      }
    }
  }
}

std::string cut(std::string value, size_t n) {
  if (value.size() > n) value.resize(n);
  return value;
}

// The key and value of a line's key part. False when the section skips lines without "=".
bool splitKey(std::string_view keyPart, bool needsEquals, std::string *key, std::string *tail) {
  std::string head;
  // "Units = 1" splits into the key "Units" and a tail that starts with the blank before 1.
  // "BlockXYStart" has no "=", so where the section allows it the whole part becomes the key and
  // the tail is empty; the sections that hold values alone skip such a line.
  if (MStrSplit(keyPart, '=', &head, tail) < 0) {
    if (needsEquals) return false;
    head.assign(keyPart);
    tail->clear();
  }
  // Table keys are compared exactly, so the blanks between key and "=" have to go. A line with
  // nothing there gives an empty key and is refused.
  MStrFirstWord(&head);
  key->swap(head);
  return !key->empty();
}

template <class G, size_t N>
const Field<G> *findField(const Field<G> (&fields)[N], std::string_view key, bool text) {
  // Texts and values are looked up apart: "BlockXYStart" asks for the text BlockXY, while "BlockXY
  // = 1" asks for a value of that name and finds none. An unknown key gives null, and its line is
  // dropped without a message.
  for (const Field<G> &f : fields) {
    if ((f.kind == FK_TEXT) == text && key == f.key) return &f;
  }
  return nullptr;
}

template <class G>
void storeValue(const Field<G> &f, G *group, const std::string &tail) {
  // For "Block = S[SPINDLE_SPD]" the tail is " S[SPINDLE_SPD]" and its first character, the blank
  // writeSection puts there, is dropped. With two blanks after "=" one stays in the block. The
  // test for an empty tail is needed because substr(1) throws on an empty string.
  if (f.kind == FK_BLOCK) {
    // A block keeps everything after the one character that follows "=", leading blanks included.
    std::string block = tail.empty() ? std::string() : tail.substr(1);
    MStrChompNewline(&block);
    group->*f.s = cut(std::move(block), kBlockChars);
    return;
  }
  std::string value;
  MStrSkipLeading(tail, ' ', &value);
  MStrChompNewline(&value);
  // FK_BLOCK has returned above, and readSectionLine sends no FK_TEXT here, so the default does
  // nothing.
  switch (f.kind) {
    case FK_INT: group->*f.i = postnumParseInt(value); break;
    case FK_REAL: group->*f.d = postnumParseReal(value); break;
    case FK_CODE: group->*f.s = cut(std::move(value), kCodeChars); break;
    case FK_EXTENSION: group->*f.s = cut(std::move(value), kExtensionChars); break;
    case FK_CHAR: group->*f.s = cut(std::move(value), kCharChars); break;
    default: break;
  }
}

// base is a view into key and is valid only while key lives unchanged. The word "Start" alone is
// refused, since it would leave an empty name.
bool endsWithStart(const std::string &key, std::string_view *base) {
  constexpr std::string_view kStart = "Start";
  if (key.size() <= kStart.size() || key.compare(key.size() - kStart.size(), kStart.size(), kStart) != 0) return false;
  *base = std::string_view(key).substr(0, key.size() - kStart.size());
  return true;
}

// One line of a section: a value stored in its field or a text read from the file.
template <class G, size_t N>
void readSectionLine(const Field<G> (&fields)[N], G *group, const char *section, std::string_view keyPart,
                     bool needsEquals, int cutComments, FILE *file) {
  std::string key, tail;
  if (!splitKey(keyPart, needsEquals, &key, &tail)) return;
  std::string_view base;
  if (endsWithStart(key, &base)) {
    // A key that ends in Start but names no text of this section falls through to the values
    // below.
    if (const Field<G> *f = findField(fields, base, true)) {
      // For section CIRCLE and key BlockXY the End line is "CIRCLE_BlockXYEnd". The text is read
      // from the caller's own file, so the main loop goes on with the line behind it.
      TextEnd end{std::string(section) + "_" + f->key + "End", f->end, f->prefix};
      readTextLines(file, cutComments, {end}, {group->*f->t});
      return;
    }
  }
  if (const Field<G> *f = findField(fields, key, false)) storeValue(*f, group, tail);
}

int versionResult(const PostInformation &info) {
  // MacroVersion 1.02 with Version 3 gives 1. With Version 2.5 instead the result is -3,
  // MacroVersion 1.0 with Version 3 gives -4, and when both are older it is -5.
  const bool macroCurrent = info.MacroVersion >= 1.02;
  const bool versionCurrent = info.Version >= 3;
  if (macroCurrent) return versionCurrent ? 1 : -3;
  return versionCurrent ? -4 : -5;
}

// ---- Writing

int writeLine(SafeWriter *writer, std::string line) {
  // The files always get CR LF, whatever the platform. The line is taken by value so that the end
  // can be appended to it.
  line.append("\r\n");
  return binWriteBytes(writer, line.data(), line.size());
}

// A value ends at its first line break, so that it stays on its own line.
std::string_view oneLine(const std::string &value) {
  // Without a line break find_first_of returns npos, and substr then takes the whole value. The
  // view points into the caller's string.
  return std::string_view(value).substr(0, value.find_first_of("\r\n"));
}

int writeText(SafeWriter *writer, const std::string &prefix, const PtrArray *text) {
  // A missing or empty text still gets its Start and End lines, so a reader finds a complete pair.
  int st = writeLine(writer, prefix + "Start");
  for (int i = 0; st == ST_OK && text && i < text->count; ++i) {
    // A null entry is written as an empty line.
    std::string entry = text->data[i] ? static_cast<const char *>(text->data[i]) : "";
    // One line end at the back of the entry is removed, or it would turn into an additional empty
    // line.
    MStrChompNewline(&entry);
    // An entry may hold several lines; each is written with our own line end.
    size_t start = 0;
    // "a\r\nb" is written as two lines: the break is found at 1, "a" goes out, start moves to 3,
    // and the next search finds no break, so "b" is the last piece. An empty entry passes through
    // once and gives an empty line.
    for (;;) {
      size_t brk = entry.find_first_of("\r\n", start);
      st = writeLine(writer, entry.substr(start, brk == std::string::npos ? std::string::npos : brk - start));
      if (st != ST_OK || brk == std::string::npos) break;
      // CR LF counts as one break; a lone CR or LF steps on by one character.
      start = brk + (entry.compare(brk, 2, "\r\n") == 0 ? 2 : 1);
    }
  }
  if (st == ST_OK) st = writeLine(writer, prefix + "End");
  return st;
}

template <class G, size_t N>
int writeSection(const Field<G> (&fields)[N], const G *group, const char *section, SafeWriter *writer) {
  // The first failed write ends the section, and its status reaches ppgWriteFile, which abandons
  // the file.
  for (const Field<G> &f : fields) {
    if (f.readOnly) continue;
    std::string prefix = std::string(section) + "_" + f.key;
    int st = ST_OK;
    switch (f.kind) {
      case FK_INT: st = writeLine(writer, prefix + " = " + std::to_string(group->*f.i)); break;
      // The number of places comes from the table, since a fixed 6 would round the fourth-axis
      // factor.
      case FK_REAL: st = writeLine(writer, prefix + " = " + numtextString("%.*f", f.places, group->*f.d)); break;
      case FK_TEXT: st = writeText(writer, prefix, group->*f.t); break;
      // All string kinds come here. The single blank after "=" matters for blocks, because
      // storeValue drops exactly one character there.
      default: st = writeLine(writer, prefix + " = " + std::string(oneLine(group->*f.s))); break;
    }
    if (st != ST_OK) return st;
  }
  return ST_OK;
}

// A section with its banner and the two empty lines after it.
template <class G, size_t N>
int writeFramed(const char *title, const Field<G> (&fields)[N], const G *group, const char *section,
                SafeWriter *writer) {
  int st = ppgWriteBanner(title, '-', writer);
  if (st == ST_OK) st = writeSection(fields, group, section, writer);
  if (st == ST_OK) st = writeLine(writer, "");
  if (st == ST_OK) st = writeLine(writer, "");
  return st;
}

// ---- Old formats

std::string axisWords(int order) {
  // The number is the Order value of the motion section: 2 puts Y first, then X and Z. Any other
  // number gives no axis words, so the blocks built from it hold none.
  switch (order) {
    case 0: return "[NEXT_X][NEXT_Y][NEXT_Z]";
    case 1: return "[NEXT_X][NEXT_Z][NEXT_Y]";
    case 2: return "[NEXT_Y][NEXT_X][NEXT_Z]";
    case 3: return "[NEXT_Y][NEXT_Z][NEXT_X]";
    case 4: return "[NEXT_Z][NEXT_X][NEXT_Y]";
    case 5: return "[NEXT_Z][NEXT_Y][NEXT_X]";
    default: return "";
  }
}

}  // namespace

int ppgCreatePost(PostDefinition **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // The parentheses value-initialise the record, and nothrow turns a failed allocation into a
  // status instead of an exception.
  auto *post = new (std::nothrow) PostDefinition();
  if (!post) return STATUS_ERR(ST_NO_MEMORY);
  for (PtrArray **text : textArrays(post)) {
    // The arrays start empty with the capacity 25 and grow by 5. They must exist before a file is
    // read, as appendLine refuses a null array.
    int st = arrayCreatePtr(25, 5, text);
    if (st != ST_OK) {
      // ppgFreePost also sets the local pointer to null; *out has not been touched.
      ppgFreePost(&post);
      return STATUS_ERR(st);
    }
  }
  *out = post;
  return ST_OK;
}

// Sets the values a definition falls back on. It has to run before ppgReadFile, which overwrites
// only what the file names. Texts are left alone, and so are the INFORMATION and HELIXSPIRAL
// sections, so those keep what the record already holds.
void ppgSetDefaults(PostDefinition *post) {
  if (!post) return;
  PostGeneral &g = post->GENERAL;
  g.Extension = "NC";
  g.StartReadingChar = "%";
  g.StopReadingChar = "%";
  g.UseSequencNo = 1;
  g.PrefixLetter = "N";
  g.Increment = 1;
  g.SequenceStartNo = 1;
  g.ShowLeadingZeros = 1;
  g.LeadingZerosNumOfDigit = 3;
  g.Mode = 0;
  g.AbsCode = "G90";
  g.IncCode = "G91";
  g.AbsCenterCode = "G92";
  g.Units = 0;
  g.InchCode = "G20";
  g.MetricCode = "G21";
  g.ModalGCode = 1;
  g.ModalXYZ = 1;
  g.ModalFeedrate = 1;
  g.ModalSpindle = 1;
  g.Delimiter = 1;
  g.UserDefinedDelimiter.clear();
  g.EndBlockCharacter.clear();
  g.OutputPlusSign = 0;
  g.CommentOutput = 0;
  g.CommentStartChar = "(";
  g.CommentEndChar = ")";
  g.CommentSequenceMode = 0;
  g.XRegister = "X";
  g.YRegister = "Y";
  g.ZRegister = "Z";
  g.XYZShowLeadingZeros = 0;
  g.XYZLeadingZerosNumOfDigit = 3;

  PostMotion &m = post->MOTION;
  m.BlockPrefix.clear();
  m.LinearMotionCode = "G01";
  m.RapidMotionCode = "G00";
  m.BlockPostfix.clear();
  m.Order = 0;
  m.RapidFormat = 1;
  m.ScaleFactorX = 1.0;
  m.ScaleFactorY = 1.0;
  m.ScaleFactorZ = 1.0;
  m.NumOfDecimalPlaces = 6;
  // The motion block has no default of its own; it comes from the file or from
  // ppgConvertOldFormats.
  m.LinearBlock.clear();

  PostCircle &c = post->CIRCLE;
  c.ClockwiseArcCode = "G02";
  c.CClockwiseArcCode = "G03";
  c.XYPlaneCode = "G17";
  c.YZPlaneCode = "G19";
  c.ZXPlaneCode = "G18";
  c.ArcCenterCoordinate = 0;
  c.Format = 0;
  c.Modal = 0;
  c.SignedRadius = 0;
  c.SwitchPlanes = 0;
  c.LimitArcs = 0;
  c.LimitAngle = 180.0;
  c.ActivePlane = 0;
  c.IRegister = "I";
  c.JRegister = "J";
  c.KRegister = "K";
  c.RRegister = "R";

  PostSpindle &s = post->SPINDLE;
  s.BlockPrefix.clear();
  s.Code = "S";
  s.BlockPostfix.clear();
  s.ClockwiseRotationCode = "M03";
  s.CClockwiseRotationCode = "M04";
  s.OffCode = "M05";
  s.HighValue = 10000.0;
  s.LowValue = 100.0;
  s.ScaleFactor = 1.0;
  s.NumOfDecimalPlaces = 2;
  // Built from the parts assigned just above, so it has to follow them. With empty prefix and
  // postfix the result is "S[SPINDLE_SPD][SPINDLE_ARC]".
  s.Block = s.BlockPrefix + s.Code + "[SPINDLE_SPD]" + "[SPINDLE_ARC]" + s.BlockPostfix;
  s.ConstantRotationSpeed.clear();
  s.ConstantSurfaceSpeed.clear();

  PostFeedrate &f = post->FEEDRATE;
  f.BlockPrefix.clear();
  f.Code = "F";
  f.BlockPostfix.clear();
  f.HighValue = 10000.0;
  f.LowValue = 100.0;
  f.OutputPlace = 1;
  // Likewise after its parts; the result is "F[FEEDRATE]".
  f.Block = f.BlockPrefix + f.Code + "[FEEDRATE]" + f.BlockPostfix;
  f.ScaleFactor = 1.0;
  f.NumOfDecimalPlaces = 2;
  f.FeedScaleFactor = 1.0;
  f.FeedNumOfDecimalPlaces = 2;
  f.ZScaleFactor = 1.0;
  f.UnitsPerRevolution.clear();
  f.UnitsPerMinute.clear();

  post->TOOLCHANGE.AdjustRegister = "H";
  post->TOOLCHANGE.Use2DigitFormat = 0;

  PostGeneralMotion &a = post->GENERALMOTION;
  a.ClockwiseRotation = "-";
  a.CClockwiseRotation.clear();
  a.Aaxis = "A";
  a.Baxis = "B";
  a.Caxis = "C";
  a.ScaleFactor = 57.295779513082;
  a.NumOfDecimalPlaces = 1;
  a.ShowTrailingZeros = 1;

  PostMiscellaneous &x = post->MISCELLANEOUS;
  x.CoolantOff = "M09";
  x.CoolantOn = "M51";
  x.CoolantMist = "M07";
  x.CoolantFlood = "M08";
  x.CoolantThru = "M50";
  x.CoolantTap = "M51";
  x.CompensationOff = "G40";
  x.CompensationLeft = "G41";
  x.CompensationRight = "G42";
  x.CompensationLength = "G43";

  PostCycles &y = post->CYCLES;
  y.DrillDwell = "G82";
  y.DrillNoDwell = "G81";
  y.Deep = "G83";
  y.BreakChip = "G83";
  y.TapClockwise = "G84";
  y.TapCClockwise = "G84";
  y.BoreDragDwell = "G89";
  y.BoreDragNoDwell = "G85";
  y.BoreNoDragDwellOrient = "G76";
  y.BoreNoDragNoDwellOrient = "G76";
  y.BoreNoDragDwellNoOrient = "G86";
  y.BoreNoDragNoDwellNoOrient = "G86";
  y.BoreManualDwell = "G87";
  y.BoreManualNoDwell = "G87";
  y.BoreReverseDwell = "G86";
  y.BoreReverseNoDwell = "G86";
  y.CounterSink = "G82";
  y.CycleOff = "G80";
  y.RigidTapClockwise = "T00";
  y.RigidTapCClockwise = "T01";
  y.Optimize = 0;
  y.ScaleFactor = 1.0;
  y.FeedrateRegister = "F";
  y.IncRegister = "Q";
  y.DwellRegister = "P";
  y.OrientRegister = "Q";
  y.ClearRegister = "R";
}

int ppgFreePost(PostDefinition **post) {
  if (!post || !*post) return ST_OK;
  // The lines go before the array that points to them, and the arrays before the record that holds
  // them. Null, or a pointer already set to null by an earlier call, is accepted.
  for (PtrArray **text : textArrays(*post)) {
    freeLines(*text);
    arrayFree(*text);
    *text = nullptr;
  }
  delete *post;
  *post = nullptr;
  return ST_OK;
}

PtrArray **ppgTextSlot(PostDefinition *post, int index) {
  if (!post || index < 0 || index >= kPpgTextCount) return nullptr;
  // The list is a temporary, but its entries point at the members of the record, so the returned
  // address stays good as long as the record does.
  return textArrays(post)[static_cast<size_t>(index)];
}

namespace {
// Applies the limits of storeValue to strings already in the record. Numbers and texts have no
// limit here and are passed over.
template <class G, size_t N>
void cutFields(const Field<G> (&fields)[N], G *group) {
  for (const Field<G> &f : fields) {
    switch (f.kind) {
      // The move empties the member into the parameter, and the cut result is then assigned back,
      // so no second copy of the string is made.
      case FK_CODE: group->*f.s = cut(std::move(group->*f.s), kCodeChars); break;
      case FK_EXTENSION: group->*f.s = cut(std::move(group->*f.s), kExtensionChars); break;
      case FK_CHAR: group->*f.s = cut(std::move(group->*f.s), kCharChars); break;
      case FK_BLOCK: group->*f.s = cut(std::move(group->*f.s), kBlockChars); break;
      default: break;
    }
  }
}
}  // namespace

// For records whose strings did not come through the readers. INFORMATION, STARTUP and END are
// left out because their tables hold no string fields.
void ppgCutToFields(PostDefinition *post) {
  if (!post) return;
  cutFields(kGeneralFields, &post->GENERAL);
  cutFields(kMotionFields, &post->MOTION);
  cutFields(kCircleFields, &post->CIRCLE);
  cutFields(kHelixSpiralFields, &post->HELIXSPIRAL);
  cutFields(kFourthAxisFields, &post->GENERALMOTION);
  cutFields(kSpindleFields, &post->SPINDLE);
  cutFields(kFeedrateFields, &post->FEEDRATE);
  cutFields(kMiscellaneousFields, &post->MISCELLANEOUS);
  cutFields(kToolChangeFields, &post->TOOLCHANGE);
  cutFields(kCyclesFields, &post->CYCLES);
}

// Empties the texts and nothing else: numbers and strings keep their values. That lets ppgReadFile
// call it after ppgSetDefaults without losing the defaults.
int ppgClearPost(PostDefinition *post) {
  if (!post) return ST_OK;
  for (PtrArray **text : textArrays(post)) freeLines(*text);
  return ST_OK;
}

void ppgReadInformation(std::string_view keyPart, PostInformation *group) {
  // This section has no texts, so no file is passed, and a line without "=" is skipped.
  if (group) readSectionLine(kInformationFields, group, "INFORMATION", keyPart, true, 0, nullptr);
}

void ppgReadGeneral(std::string_view keyPart, PostGeneral *group) {
  if (group) readSectionLine(kGeneralFields, group, "GENERAL", keyPart, true, 0, nullptr);
}

void ppgReadMotion(std::string_view keyPart, PostMotion *group, int cutTextComments, FILE *file) {
  // needsEquals is false for sections with texts, because Start lines have no "=".
  if (group) readSectionLine(kMotionFields, group, "MOTION", keyPart, false, cutTextComments, file);
}

void ppgReadCircle(std::string_view keyPart, PostCircle *group, int cutTextComments, FILE *file) {
  if (!group) return;
  std::string key, tail;
  // "BlockStart" has to be caught before the table is asked: its base "Block" is no entry of
  // kCircleFields, so readSectionLine would drop the line and treat the body as ordinary lines.
  if (splitKey(keyPart, false, &key, &tail) && key == "BlockStart") {
    // The single block text of old files goes to all three planes.
    readTextLines(file, cutTextComments, {TextEnd{"CIRCLE_BlockEnd", END_EXACT, 0}},
                  {group->BlockXY, group->BlockZX, group->BlockYZ});
    return;
  }
  // The line is split a second time there, as this function used key and tail just for its own
  // test.
  readSectionLine(kCircleFields, group, "CIRCLE", keyPart, false, cutTextComments, file);
}

void ppgReadHelixSpiral(std::string_view keyPart, PostHelixSpiral *group, int cutTextComments, FILE *file) {
  if (group) readSectionLine(kHelixSpiralFields, group, "HELIXSPIRAL", keyPart, false, cutTextComments, file);
}

void ppgReadSpindle(std::string_view keyPart, PostSpindle *group) {
  if (group) readSectionLine(kSpindleFields, group, "SPINDLE", keyPart, true, 0, nullptr);
}

void ppgReadFeedrate(std::string_view keyPart, PostFeedrate *group) {
  if (group) readSectionLine(kFeedrateFields, group, "FEEDRATE", keyPart, true, 0, nullptr);
}

void ppgReadMiscellaneous(std::string_view keyPart, PostMiscellaneous *group) {
  if (group) readSectionLine(kMiscellaneousFields, group, "MISCELLANEOUS", keyPart, true, 0, nullptr);
}

void ppgReadStartup(std::string_view keyPart, PostStartup *group, int cutTextComments, FILE *file) {
  // OperationCodeStart opens no text: the lines after it are read as ordinary lines.
  if (group) readSectionLine(kStartupFields, group, "STARTUP", keyPart, false, cutTextComments, file);
}

void ppgReadToolChange(std::string_view keyPart, PostToolChange *group, int cutTextComments, FILE *file) {
  // The file is passed on because the macros are texts, and readTextLines moves it past their End
  // lines.
  if (group) readSectionLine(kToolChangeFields, group, "TOOLCHANGE", keyPart, false, cutTextComments, file);
}

void ppgReadCycles(std::string_view keyPart, PostCycles *group, int cutTextComments, FILE *file) {
  if (group) readSectionLine(kCyclesFields, group, "CYCLES", keyPart, false, cutTextComments, file);
}

void ppgReadEnd(std::string_view keyPart, PostEnd *group, int cutTextComments, FILE *file) {
  if (group) readSectionLine(kEndFields, group, "END", keyPart, false, cutTextComments, file);
}

void ppgReadFourthAxis(std::string_view keyPart, PostGeneralMotion *group, PostFeedrate *feedrate,
                       int cutTextComments, FILE *file) {
  if (!group) return;
  std::string key, tail;
  if (!splitKey(keyPart, false, &key, &tail)) return;
  // These three Start lines fill one text. Lines are appended, so a file with both a table and a
  // head text gets them one after the other in LinearBlock, in file order.
  if (key == "LinearBlockStart" || key == "TableCodeStart" || key == "HeadCodeStart") {
    readTextLines(file, cutTextComments,
                  {TextEnd{"GENERALMOTION_LinearBlockEnd", END_PREFIX, 0},
                   TextEnd{"TOOLAXIS_TableCodeEnd", END_PREFIX, 0}, TextEnd{"TOOLAXIS_HeadCodeEnd", END_PREFIX, 0}},
                  {group->LinearBlock});
    return;
  }
  // These keys sit in the fourth-axis section but belong to the feed rate record. Without that
  // record they reach the table below, which does not know them, and are ignored.
  if (feedrate) {
    // The angular feed format was kept under these keys by older files.
    std::string value;
    MStrSkipLeading(tail, ' ', &value);
    MStrChompNewline(&value);
    if (key == "FeedValueScaleFactor") {
      feedrate->FeedScaleFactor = postnumParseReal(value);
      return;
    }
    if (key == "ShowFeedTrailingZeros") {
      feedrate->FeedShowTrailingZeros = postnumParseInt(value);
      return;
    }
    if (key == "FeedValNumOfDecimalPlaces") {
      feedrate->FeedNumOfDecimalPlaces = postnumParseInt(value);
      return;
    }
  }
  // Everything else goes by the table. The End line of RapidBlock is therefore built with
  // GENERALMOTION.
  readSectionLine(kFourthAxisFields, group, "GENERALMOTION", keyPart, false, cutTextComments, file);
}

// Returns 0 when the file cannot be opened, a status when reading or memory fails, and otherwise
// the version result. The record needs its arrays from ppgCreatePost, and its defaults have to be
// in place already.
int ppgReadFile(const char *path, int cutTextComments, PostDefinition *post) {
  if (!post) return STATUS_ERR(ST_BAD_ARGS);
  FILE *file = openForReading(path);
  if (!file) return 0;
  // Refused before anything in the record changes, so its old texts are still there.
  if (fileioBytesLeft(file) > kMaxFileBytes) {
    std::fclose(file);
    return STATUS_ERR(ST_READ_FAILED);
  }
  // The strings used while parsing can throw; catching it here is what gets the file closed. The
  // record then holds whatever was read up to that point.
  try {
    // Texts are appended to while reading, so those of an earlier file have to go first.
    ppgClearPost(post);
    std::string line, section, keyPart;
    while (readLine(file, &line)) {
      // Lines are handled as read with their line end, which decides the comment and key rules.
      line.push_back('\n');
      MStrCutComment(&line);
      // A line that does not split at an underscore is passed over, empty lines among them.
      // "CIRCLE_BlockXYStart" gives the section "CIRCLE" and the key part "BlockXYStart".
      if (MStrSplit(line, '_', &section, &keyPart) <= 0) continue;
      // Section names are compared exactly. A line of an unknown section is ignored, and if it
      // opened a text, the lines of that text are looked at one by one like any others.
      if (section == "GENERAL") {
        ppgReadGeneral(keyPart, &post->GENERAL);
      } else if (section == "MOTION") {
        ppgReadMotion(keyPart, &post->MOTION, cutTextComments, file);
      } else if (section == "CIRCLE") {
        ppgReadCircle(keyPart, &post->CIRCLE, cutTextComments, file);
      } else if (section == "HELIXSPIRAL") {
        ppgReadHelixSpiral(keyPart, &post->HELIXSPIRAL, cutTextComments, file);
      } else if (section == "SPINDLE") {
        ppgReadSpindle(keyPart, &post->SPINDLE);
      } else if (section == "FEEDRATE") {
        ppgReadFeedrate(keyPart, &post->FEEDRATE);
      } else if (section == "MISCELLANEOUS") {
        ppgReadMiscellaneous(keyPart, &post->MISCELLANEOUS);
      } else if (section == "STARTUP") {
        ppgReadStartup(keyPart, &post->STARTUP, cutTextComments, file);
      } else if (section == "TOOLCHANGE") {
        ppgReadToolChange(keyPart, &post->TOOLCHANGE, cutTextComments, file);
      } else if (section == "CYCLES") {
        ppgReadCycles(keyPart, &post->CYCLES, cutTextComments, file);
      } else if (section == "END") {
        ppgReadEnd(keyPart, &post->END, cutTextComments, file);
      } else if (section == "INFORMATION") {
        ppgReadInformation(keyPart, &post->INFORMATION);
      } else if (section == "TOOLAXIS" || section == "GENERALMOTION") {
        ppgReadFourthAxis(keyPart, &post->GENERALMOTION, &post->FEEDRATE, cutTextComments, file);
      }
    }
  } catch (const std::bad_alloc &) {
    std::fclose(file);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  // readLine returns 0 for the end of the file and for a failed read alike; ferror tells them
  // apart and has to be asked before the file is closed.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return STATUS_ERR(ST_READ_FAILED);
  // Waits for the end of the file, because the conversion needs Order, the prefixes and the circle
  // format, and the version line may stand anywhere.
  if (post->INFORMATION.Version < 1.1) ppgConvertOldFormats(post);
  // Conversion does not raise the stored version: a file with Version 1.0 and MacroVersion 1.02 is
  // converted and still gives -3.
  return versionResult(post->INFORMATION);
}

int ppgWriteBanner(const char *title, char fill, SafeWriter *writer) {
  // Two slashes and 98 fill characters make a rule of 100. The slashes mark it as a comment line
  // for the reader.
  const std::string rule = "//" + std::string(98, fill);
  int st = writeLine(writer, rule);
  if (st == ST_OK) st = writeLine(writer, std::string("// ") + (title ? title : ""));
  // The rule is used twice, so writeLine receives a copy each time.
  if (st == ST_OK) st = writeLine(writer, rule);
  return st;
}

int ppgWriteInformation(const PostInformation *group, SafeWriter *writer) {
  // The section string is the word in front of the underscore and has to equal the one ppgReadFile
  // compares; the title is for people only. The group must not be null here, while the readers
  // accept that.
  return writeFramed("INFORMATION SECTION", kInformationFields, group, "INFORMATION", writer);
}
int ppgWriteGeneral(const PostGeneral *group, SafeWriter *writer) {
  return writeFramed("GENERAL DEFINITION SECTION", kGeneralFields, group, "GENERAL", writer);
}
int ppgWriteMotion(const PostMotion *group, SafeWriter *writer) {
  return writeFramed("MOTION DEFINITION SECTION", kMotionFields, group, "MOTION", writer);
}
int ppgWriteCircle(const PostCircle *group, SafeWriter *writer) {
  return writeFramed("CIRCLE DEFINITION SECTION", kCircleFields, group, "CIRCLE", writer);
}
int ppgWriteHelixSpiral(const PostHelixSpiral *group, SafeWriter *writer) {
  return writeFramed("HELIXSPIRAL DEFINITION SECTION", kHelixSpiralFields, group, "HELIXSPIRAL", writer);
}
int ppgWriteFourthAxis(const PostGeneralMotion *group, SafeWriter *writer) {
  // Lines read under TOOLAXIS are written under GENERALMOTION, so the older section name
  // disappears when a file is saved.
  return writeFramed("4AXIS MOTION DEFINITION SECTION", kFourthAxisFields, group, "GENERALMOTION", writer);
}
int ppgWriteSpindle(const PostSpindle *group, SafeWriter *writer) {
  return writeFramed("SPINDLE DEFINITION SECTION", kSpindleFields, group, "SPINDLE", writer);
}
int ppgWriteFeedrate(const PostFeedrate *group, SafeWriter *writer) {
  return writeFramed("FEEDRATE DEFINITION SECTION", kFeedrateFields, group, "FEEDRATE", writer);
}
int ppgWriteMiscellaneous(const PostMiscellaneous *group, SafeWriter *writer) {
  return writeFramed("MISCELLANEOUS DEFINITION SECTION", kMiscellaneousFields, group, "MISCELLANEOUS", writer);
}
int ppgWriteStartup(const PostStartup *group, SafeWriter *writer) {
  return writeFramed("STARTUP DEFINITION SECTION", kStartupFields, group, "STARTUP", writer);
}
int ppgWriteToolChange(const PostToolChange *group, SafeWriter *writer) {
  return writeFramed("TOOLCHANGE DEFINITION SECTION", kToolChangeFields, group, "TOOLCHANGE", writer);
}
int ppgWriteCycles(const PostCycles *group, SafeWriter *writer) {
  return writeFramed("CYCLES DEFINITION SECTION", kCyclesFields, group, "CYCLES", writer);
}
int ppgWriteEnd(const PostEnd *group, SafeWriter *writer) {
  return writeFramed("END DEFINITION SECTION", kEndFields, group, "END", writer);
}

// Returns 1 after a complete write, -1 for a record without a version and 0 for any failure.
int ppgWriteFile(const char *path, const PostDefinition *post) {
  if (!post) {
    TraceError(ST_BAD_ARGS, __FILE__, __LINE__);
    return 0;
  }
  // Tested before the writer opens, so nothing is created for such a record.
  if (post->INFORMATION.Version == 0) return -1;
  SafeWriter writer;
  if (safeWriterOpen(path, &writer) != ST_OK) return 0;
  int st = ST_OK;
  try {
    // This has to be the very first line, because ppgCheckFile compares the start of the file with
    // it.
    st = writeLine(&writer, kPpgHeaderLine);
    if (st == ST_OK) st = ppgWriteBanner("Created by Post-Processor Generator", '*', &writer);
    if (st == ST_OK) st = writeLine(&writer, "");
    if (st == ST_OK) st = writeLine(&writer, "");
    // The version comes first among the sections, though the reader would accept any order.
    if (st == ST_OK) st = ppgWriteInformation(&post->INFORMATION, &writer);
    // Each step runs only while the status is ST_OK, so the first failure is the one that gets
    // traced.
    if (st == ST_OK) st = ppgWriteGeneral(&post->GENERAL, &writer);
    if (st == ST_OK) st = ppgWriteMotion(&post->MOTION, &writer);
    if (st == ST_OK) st = ppgWriteCircle(&post->CIRCLE, &writer);
    if (st == ST_OK) st = ppgWriteHelixSpiral(&post->HELIXSPIRAL, &writer);
    if (st == ST_OK) st = ppgWriteFourthAxis(&post->GENERALMOTION, &writer);
    if (st == ST_OK) st = ppgWriteSpindle(&post->SPINDLE, &writer);
    if (st == ST_OK) st = ppgWriteFeedrate(&post->FEEDRATE, &writer);
    if (st == ST_OK) st = ppgWriteMiscellaneous(&post->MISCELLANEOUS, &writer);
    if (st == ST_OK) st = ppgWriteStartup(&post->STARTUP, &writer);
    if (st == ST_OK) st = ppgWriteToolChange(&post->TOOLCHANGE, &writer);
    if (st == ST_OK) st = ppgWriteCycles(&post->CYCLES, &writer);
    if (st == ST_OK) st = ppgWriteEnd(&post->END, &writer);
  } catch (const std::bad_alloc &) {
    st = ST_NO_MEMORY;
  }
  if (st != ST_OK) {
    // Abandoning leaves an existing definition at the path as it was.
    safeWriterAbandon(&writer);
    TraceError(st, __FILE__, __LINE__);
    return 0;
  }
  // The target is replaced at this point alone, and a failed commit counts as a failed write.
  return safeWriterCommit(&writer) == ST_OK ? 1 : 0;
}

void ppgCheckFile(const char *path, int *missing, int *unreadable, int *badHeader) {
  // The flags start at 1 and are cleared as checks pass. openForReading does not tell why it
  // failed, so missing and unreadable always have the same value.
  int m = 1, u = 1, b = 1;
  if (FILE *file = openForReading(path)) {
    m = 0;
    u = 0;
    const size_t n = std::strlen(kPpgHeaderLine);
    std::string head(n, '\0');
    // A file shorter than the header line gives a short read and keeps badHeader at 1. Only the
    // characters of the header are compared, so either kind of line end may follow.
    if (std::fread(head.data(), 1, n, file) == n && head == kPpgHeaderLine) b = 0;
    std::fclose(file);
  }
  if (missing) *missing = m;
  if (unreadable) *unreadable = u;
  if (badHeader) *badHeader = b;
}

// Exists means that a regular file can be opened for reading; a folder or a file without read
// permission gives 0.
int ppgFileExists(const char *path) {
  FILE *file = openForReading(path);
  if (!file) return 0;
  std::fclose(file);
  return 1;
}

// Builds the block texts that definitions before Version 1.1 described by single settings. The
// motion block is replaced, while the circle and rapid blocks are appended behind any lines the
// file supplied.
void ppgConvertOldFormats(PostDefinition *post) {
  if (!post) return;
  try {
    PostMotion &m = post->MOTION;
    const std::string axes = axisWords(m.Order);
    // With Order 2 and empty prefix and postfix this gives "[G_CODE][NEXT_Y][NEXT_X][NEXT_Z]".
    m.LinearBlock = m.BlockPrefix + "[G_CODE]" + axes + m.BlockPostfix;

    // The line break sits inside one entry of the text; writeText later splits it into two lines.
    std::string circle = "[CIR_PLANE]\r\n[G_CODE]" + axes;
    // Format 0 writes centre and radius words, 1 the centre words alone, and any other number the
    // radius word alone.
    switch (post->CIRCLE.Format) {
      case 0: circle += "[NEXT_I][NEXT_J][NEXT_K][NEXT_R]"; break;
      case 1: circle += "[NEXT_I][NEXT_J][NEXT_K]"; break;
      default: circle += "[NEXT_R]"; break;
    }
    // The same block serves all three planes, with a separate copy in each array.
    for (PtrArray *text : {post->CIRCLE.BlockXY, post->CIRCLE.BlockZX, post->CIRCLE.BlockYZ}) {
      if (!appendLine(text, circle)) {
        TraceError(ST_NO_MEMORY, __FILE__, __LINE__);
        return;
      }
    }

    std::string rapid = "[G_CODE][NEXT_Z]\r\n";
    // When G codes are not modal the second line needs its own: the result is then
    // "[G_CODE][NEXT_Z]", a line break and "[G_CODE][NEXT_X][NEXT_Y]". Otherwise the code of the
    // first line covers both.
    if (post->GENERAL.ModalGCode == 0) rapid += "[G_CODE]";
    rapid += "[NEXT_X][NEXT_Y]";
    if (!appendLine(m.RapidBlock, rapid)) TraceError(ST_NO_MEMORY, __FILE__, __LINE__);
  } catch (const std::bad_alloc &) {
    TraceError(ST_NO_MEMORY, __FILE__, __LINE__);
  }
}

// Replaces each bracketed name by the text of its variable. Inserted text is not searched again,
// so a value that contains brackets stays as it is and cannot cause an endless loop.
void ppgExpandVariables(std::string *text, PostVarTable *table) {
  if (!text || text->empty()) return;
  // A view of the original, which is why the result is collected apart and swapped in only at the
  // end.
  const std::string_view t = *text;
  std::string result;
  std::string name;
  size_t rest = 0;  // start of the text not yet taken
  bool taken = false;
  for (;;) {
    size_t open = t.find('[', rest);
    if (open == std::string_view::npos) break;
    size_t close = t.find(']', open + 1);
    // An unclosed bracket or an empty pair ends the search, and everything from rest onwards is
    // kept as it stands.
    if (close == std::string_view::npos || close == open + 1) break;
    result.append(t.substr(rest, open - rest));
    // The name is looked up with its brackets. If [NEXT_X] holds "X5" and [FOO] is unknown,
    // "G1[NEXT_X][FOO]" becomes "G1X5[FOO]".
    name.assign(t.substr(open, close - open + 1));
    PostVar *var = nullptr;
    if (TabFind(table, name, &var)) {
      result.append(var->text);
    } else {
      result.append(name);
    }
    rest = close + 1;
    taken = true;
  }
  // Without a single bracketed name the caller's string is left untouched.
  if (!taken) return;
  // Adds what follows the last closing bracket; when that bracket ends the text, this is empty.
  result.append(t.substr(rest));
  text->swap(result);
}
