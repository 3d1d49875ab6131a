/*
 * Holds the rules behind the editor pages: which controls are enabled, which text is accepted, and
 * what the default buttons, spinners and samples produce. The models share one sheet, edit the
 * fields and texts in its pages and report edits through Changed. A sample calls PagesToPost, puts
 * its own codes into the shared sampleTable where the block needs them, and then expands the block
 * with that table. Many block texts sit in pages.texts and are found by comparing slot addresses
 * in a probe object. The Check functions return an empty string for accepted text and a message
 * for the user otherwise.
 */
#include "post/ZQPostGen/PpgPageModels.h"

#include "post/Tab.h"
#include "post/ZQPostGen/PpgIds.h"
#include "post/ZQPostGen/PpgStrings.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>

using namespace ppgid;

namespace {

// Strips spaces and tabs only. A line break stays in the text, so a number followed by one is
// refused by the checks below.
std::string trimmed(const std::string &text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

// One click of a Motion page spinner: 1.0 goes to 1.0001 or 0.9999.
constexpr double kScaleStep = 0.0001;
constexpr double kScaleFloor = 0.1;

}  // namespace

// Accepts one whole decimal integer with blanks around it and writes out only on success, so the
// caller's value survives bad input. " +5 " gives 5, while "5.0" and "5 mm" are refused.
std::string PpgCheckInt(const std::string &text, int minValue, int maxValue, int *out) {
  const std::string t = trimmed(text);
  // Wider than int, so that 2147483648 is read in full and refused by comparison instead of being
  // cut by the cast.
  long long value = 0;
  const char *first = t.data();
  // std::from_chars takes a minus sign but no plus sign, so the plus is stepped over here.
  if (!t.empty() && *first == '+') ++first;
  auto res = std::from_chars(first, t.data() + t.size(), value);
  const bool whole = !t.empty() && res.ec == std::errc() && res.ptr == t.data() + t.size();
  if (!whole || value < INT_MIN || value > INT_MAX) {
    // The full int range stands for no limit, and the message then names no bounds.
    if (minValue == INT_MIN && maxValue == INT_MAX) return "Please enter an integer.";
    return "Please enter an integer between " + std::to_string(minValue) + " and " + std::to_string(maxValue) + ".";
  }
  if (value < minValue || value > maxValue)
    return "Please enter an integer between " + std::to_string(minValue) + " and " + std::to_string(maxValue) + ".";
  if (out) *out = static_cast<int>(value);
  return {};
}

// Reads with a point as decimal sign whatever the locale, and takes exponents: "1e3" gives 1000.
// out may be null when only the verdict is wanted.
std::string PpgCheckReal(const std::string &text, double *out) {
  const std::string t = trimmed(text);
  double value = 0;
  const char *first = t.data();
  if (!t.empty() && *first == '+') ++first;
  auto res = std::from_chars(first, t.data() + t.size(), value);
  // std::from_chars also reads "inf" and "nan"; the isfinite test turns them away.
  if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(value))
    return "Please enter a number.";
  if (out) *out = value;
  return {};
}

// Both limits are themselves accepted. Text that is no number keeps the message of PpgCheckReal; a
// number outside the limits gets the one with the range.
std::string PpgCheckRealRange(const std::string &text, double minValue, double maxValue) {
  double value = 0;
  std::string message = PpgCheckReal(text, &value);
  if (!message.empty() || (value >= minValue && value <= maxValue)) return message;
  return "Please enter a number between " + PpgFormatReal(minValue) + " and " + PpgFormatReal(maxValue) + ".";
}

// Counts bytes, so a character stored in two bytes uses up two of the limit. maxChars must not be
// negative, because the cast would turn it into a huge limit.
std::string PpgCheckMaxChars(const std::string &text, int maxChars) {
  if (text.size() > size_t(maxChars)) return "Enter no more than " + std::to_string(maxChars) + " characters.";
  return {};
}

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3. Very small values
// take the exponent form, so a lower limit of 0.00001 appears in a message as 1e-05.
std::string PpgFormatReal(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0");
}

// ---- General

PpgGeneralModel::PpgGeneralModel(PpgSheetModel *sheet) : PpgPageModel(sheet, 107) {}

// Reads the stored fields and not the controls, so a field must be updated before the controls are
// refreshed. Ids without a rule count as enabled.
bool PpgGeneralModel::IsEnabled(int id) const {
  const PostGeneral &g = sheet_->pages.fields.GENERAL;
  switch (id) {
    case kPrefixLetter:
    case kIncrement:
    case kIncrementSpin:
    case kStartValue:
    case kStartValueSpin:
    case kShowLeadingZeros: return g.UseSequencNo != 0;
    case kNumOfDigits:
    case kNumOfDigitsSpin: return g.UseSequencNo != 0 && g.ShowLeadingZeros != 0;
    case kUserDelimiter: return g.Delimiter == 3;
    case kAbsCode: return g.Mode == 0;
    case kIncCode: return g.Mode == 1;
    case kInchCode: return g.Units == 0;
    case kMetricCode: return g.Units == 1;
    case kCommentStartChar:
    case kCommentEndChar:
    case kCommentSequence: return g.CommentOutput != 0;
    default: return true;
  }
}

// Converts the feed limits together with the unit: a HighValue of 100 becomes 2540 on the change
// to unit 1. The early return matters, since choosing the same unit twice would otherwise scale
// the limits twice.
void PpgGeneralModel::SetUnits(int units) {
  PostGeneral &g = values();
  if (g.Units == units) return;
  g.Units = units;
  PostFeedrate &f = sheet_->pages.fields.FEEDRATE;
  // The second factor is 1 / 25.4, so changing there and back restores the limits apart from
  // rounding.
  const double factor = units == 1 ? 25.4 : 0.03937007874015748;
  f.HighValue *= factor;
  f.LowValue *= factor;
  Changed();
}

std::string PpgGeneralModel::Check(int id, const std::string &text) const {
  switch (id) {
    case kIncrement:
    // Negative numbers pass too.
    case kStartValue: return PpgCheckInt(text, INT_MIN, INT_MAX, nullptr);
    case kNumOfDigits: return PpgCheckInt(text, 0, 32767, nullptr);
    case kAbsCode:
    case kIncCode:
    case kInchCode:
    case kMetricCode: return PpgCheckMaxChars(text, 31);
    case kExtension:
    case kStartReadingChar:
    case kStopReadingChar:
    case kPrefixLetter:
    case kCommentStartChar:
    case kCommentEndChar:
    case kUserDelimiter:
    case kEndBlockChar: return PpgCheckMaxChars(text, 10);
    default: return {};
  }
}

// ---- Motion

namespace {
// order numbers the six sequences of the three axes alphabetically, so 3 gives Y, Z, X. Another
// value gives no axis words at all.
const char *axisWords(int order) {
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

// Where a record text sits among the page texts.
int textIndexOf(PtrArray **(*slot)(PostDefinition *)) {
  // Only the addresses inside the probe matter, not its contents: slot names a member, and the
  // text whose ppgTextSlot has the same address is the one wanted. No match gives 0, the first
  // text, so a slot passed here must be one that ppgTextSlot knows.
  PostDefinition probe;
  for (int n = 0; n < kPpgTextCount; ++n) {
    if (ppgTextSlot(&probe, n) == slot(&probe)) return n;
  }
  return 0;
}

int rapidBlockIndex() {
  // Searched once and kept, because member positions do not change while the program runs. The
  // lambda captures nothing, which lets it convert to the plain function pointer.
  static const int index = textIndexOf([](PostDefinition *p) { return &p->MOTION.RapidBlock; });
  return index;
}

// Sets the code that the next sample shows for [G_CODE]. A table without that entry is left as it
// is.
void setGCode(PostVarTable *table, const std::string &code) {
  PostVar *var = nullptr;
  if (TabFind(table, "[G_CODE]", &var) && var) TabSetText(var, code);
}
}  // namespace

PpgMotionModel::PpgMotionModel(PpgSheetModel *sheet) : PpgPageModel(sheet, 108) {}

std::string &PpgMotionModel::rapidBlock() { return sheet_->pages.texts[size_t(rapidBlockIndex())]; }

bool PpgMotionModel::IsEnabled(int id) const {
  if (id == kTrailingZeros) return sheet_->pages.fields.MOTION.NumOfDecimalPlaces != 0;
  return true;
}

// Replaces the whole block but keeps the stored prefix and postfix around it. With order 0 and
// both empty the result is [G_CODE][NEXT_X][NEXT_Y][NEXT_Z].
void PpgMotionModel::LinearDefault() {
  PostMotion &m = values();
  m.LinearBlock = m.BlockPrefix + "[G_CODE]" + axisWords(m.Order) + m.BlockPostfix;
  Changed();
}

// Z gets a line of its own ahead of X and Y, whatever the axis order. The second line repeats
// [G_CODE] only when ModalGCode is 0, as a modal code stays in force from the line before.
void PpgMotionModel::RapidDefault() {
  std::string block = "[G_CODE][NEXT_Z]\r\n";
  if (sheet_->pages.fields.GENERAL.ModalGCode == 0) block += "[G_CODE]";
  block += "[NEXT_X][NEXT_Y]";
  rapidBlock() = block;
  Changed();
}

// Only the sign of delta counts: negative raises the scale by one step, positive lowers it. An
// unknown spinner or a zero delta changes nothing and reports nothing.
void PpgMotionModel::Spin(int spinId, int delta) {
  PostMotion &m = values();
  double *value = spinId == kScaleXSpin   ? &m.ScaleFactorX
                  : spinId == kScaleYSpin ? &m.ScaleFactorY
                  : spinId == kScaleZSpin ? &m.ScaleFactorZ
                                          : nullptr;
  if (!value || delta == 0) return;
  double next = delta < 0 ? *value + kScaleStep : *value - kScaleStep;
  // From 0.10005 a step down would give 0.09995, which is held at 0.1.
  if (next <= kScaleFloor) next = kScaleFloor;
  *value = next;
  sheet_->Changed();
}

std::string PpgMotionModel::LinearSample() {
  // Must come before setGCode: if PagesToPost refreshes the table, a code set earlier could be
  // lost.
  sheet_->PagesToPost();
  const PostMotion &m = sheet_->pages.fields.MOTION;
  if (m.LinearBlock.empty()) return {};
  setGCode(sheet_->sampleTable, m.LinearMotionCode);
  return PpgSampleOfLine(m.LinearBlock, sheet_->sampleTable);
}

std::string PpgMotionModel::RapidSample() {
  sheet_->PagesToPost();
  const std::string &block = rapidBlock();
  if (block.empty()) return {};
  setGCode(sheet_->sampleTable, sheet_->pages.fields.MOTION.RapidMotionCode);
  // This block may span several lines, as the default one does, so it is expanded line by line and
  // not with PpgSampleOfLine.
  return PpgSampleOfLines(block, sheet_->sampleTable);
}

std::string PpgMotionModel::Check(int id, const std::string &text) const {
  switch (id) {
    case kLinearCode:
    case kRapidCode: return PpgCheckMaxChars(text, 31);
    case kScaleX:
    case kScaleY:
    case kScaleZ: return PpgCheckReal(text, nullptr);
    case kDecimalPlaces: return PpgCheckInt(text, 0, 8, nullptr);
    default: return {};
  }
}

// ---- Arc previews and blocks

std::string PpgArcCodePreview(const std::string &cw, const std::string &ccw) {
  // The sample stands for both directions, so differing codes are shown together: G02 and G03 give
  // {G02/G03}, while G02 twice gives G02.
  if (cw.empty()) return ccw;
  if (cw == ccw) return cw;
  return "{" + cw + "/" + ccw + "}";
}

// Joins the distinct, non-empty codes in the order XY, ZX, YZ. G17, G18, G17 gives {G17/G18}; a
// single distinct code has no braces, and three empty ones give an empty string.
std::string PpgPlaneCodePreview(const std::string &xy, const std::string &zx, const std::string &yz) {
  // Holds pointers to the arguments, which outlive the vector, so no text is copied.
  std::vector<const std::string *> taken;
  for (const std::string *code : {&xy, &zx, &yz}) {
    if (code->empty()) continue;
    bool seen = false;
    for (const std::string *t : taken) seen = seen || *t == *code;
    if (!seen) taken.push_back(code);
  }
  std::string joined;
  for (size_t n = 0; n < taken.size(); ++n) joined += (n ? "/" : "") + *taken[n];
  return taken.size() > 1 ? "{" + joined + "}" : joined;
}

// Writes a plane line and then a motion line. For plane 0, order 0 and format 0 the motion line is
// [G_CODE][NEXT_X][NEXT_Y][NEXT_Z][NEXT_I][NEXT_J][NEXT_R].
std::string PpgArcBlock(int plane, int order, int format) {
  static const char *const centre[3] = {"[NEXT_I][NEXT_J]", "[NEXT_K][NEXT_I]", "[NEXT_J][NEXT_K]"};
  std::string block = "[CIR_PLANE]\r\n[G_CODE]";
  block += axisWords(order);
  // A plane outside 0 to 2 leaves out the centre words instead of reading past the array.
  if ((format == 0 || format == 1) && plane >= 0 && plane < 3) block += centre[plane];
  if (format == 0 || format == 2) block += "[NEXT_R]";
  return block;
}

namespace {
// Sets the two table entries that an arc sample needs. They are looked up separately, so a table
// that lacks one still gets the other.
void setArcSamples(PostVarTable *table, const std::string &gCode, const PostCircle &circle) {
  setGCode(table, gCode);
  PostVar *var = nullptr;
  if (TabFind(table, "[CIR_PLANE]", &var) && var)
    TabSetText(var, PpgPlaneCodePreview(circle.XYPlaneCode, circle.ZXPlaneCode, circle.YZPlaneCode));
}

int circleBlockIndex(int plane) {
  static const int index[3] = {
      textIndexOf([](PostDefinition *p) { return &p->CIRCLE.BlockXY; }),
      textIndexOf([](PostDefinition *p) { return &p->CIRCLE.BlockZX; }),
      textIndexOf([](PostDefinition *p) { return &p->CIRCLE.BlockYZ; }),
  };
  // plane is not checked here; block brings it into range first.
  return index[plane];
}
}  // namespace

// ---- Circle

PpgCircleModel::PpgCircleModel(PpgSheetModel *sheet) : PpgPageModel(sheet, kCirclePage) { initialised = 1; }

// Starts on the XY plane and keeps SwitchPlanes equal to plane_. Changed is not called, so this
// reset does not report an edit.
void PpgCircleModel::Init() {
  plane_ = 0;
  values().SwitchPlanes = plane_;
}

std::string &PpgCircleModel::block(int plane) {
  return sheet_->pages.texts[size_t(circleBlockIndex(plane >= 0 && plane < 3 ? plane : 0))];
}

// A row outside 0 to 2, such as -1, keeps the current plane. The plane is stored in SwitchPlanes,
// which is why switching it counts as an edit.
void PpgCircleModel::SelectPlane(int row) {
  if (row >= 0 && row < 3) plane_ = row;
  values().SwitchPlanes = plane_;
  sheet_->Changed();
}

void PpgCircleModel::BlockEdited(const std::string &text) {
  block() = text;
  sheet_->Changed();
}

// A new format rewrites the blocks of all three planes, since their centre and radius words depend
// on it, and hand edits in them are lost. Choosing the current format again returns early and
// keeps them.
void PpgCircleModel::SetFormat(int format) {
  if (values().Format == format) return;
  values().Format = format;
  sheet_->Changed();
  Default();
}

// Takes the axis order from the Motion page and the format from this one. It does not report a
// change; that is left to the callers, which know whether there was one.
void PpgCircleModel::Default() {
  const int order = sheet_->pages.fields.MOTION.Order;
  for (int p = 0; p < 3; ++p) block(p) = PpgArcBlock(p, order, values().Format);
}

void PpgCircleModel::DefaultPressed() {
  // These must be copies, because block returns references to the texts that Default overwrites.
  const std::array<std::string, 3> before = {block(0), block(1), block(2)};
  Default();
  // Pressing the button on blocks that already hold the default leaves the sheet unmarked.
  if (before != std::array<std::string, 3>{block(0), block(1), block(2)}) sheet_->Changed();
}

bool PpgCircleModel::IsEnabled(int id) const {
  const PostCircle &c = sheet_->pages.fields.CIRCLE;
  switch (id) {
    case kLimitAngle: return c.LimitArcs != 0;
    case kCenterAbsolute:
    case kCenterToStart:
    case kStartToCenter:
    case kStartToCenterUnsigned: return c.Format == 0 || c.Format == 1;
    default: return true;
  }
}

std::string PpgCircleModel::Sample() {
  if (block().empty()) return {};
  sheet_->PagesToPost();
  const PostCircle &c = sheet_->pages.fields.CIRCLE;
  // Has to follow PagesToPost and precede the expansion, which reads both codes from the table.
  setArcSamples(sheet_->sampleTable, PpgArcCodePreview(c.ClockwiseArcCode, c.CClockwiseArcCode), c);
  return PpgSampleOfLines(block(), sheet_->sampleTable);
}

std::string PpgCircleModel::Check(int id, const std::string &text) const {
  switch (id) {
    case kCwArcCode:
    case kCcwArcCode:
    case kXYPlaneCode:
    case kZXPlaneCode:
    case kYZPlaneCode: return PpgCheckMaxChars(text, 31);
    case kLimitAngle: return PpgCheckRealRange(text, 0, 360);
    default: return {};
  }
}

// ---- Helical/Spiral

namespace {
// type is 0 for helix and 1 for spiral, giving six separate texts. Neither index is checked here;
// block does that.
int helixBlockIndex(int type, int plane) {
  static const int index[2][3] = {
      {textIndexOf([](PostDefinition *p) { return &p->HELIXSPIRAL.BlockXYHelix; }),
       textIndexOf([](PostDefinition *p) { return &p->HELIXSPIRAL.BlockZXHelix; }),
       textIndexOf([](PostDefinition *p) { return &p->HELIXSPIRAL.BlockYZHelix; })},
      {textIndexOf([](PostDefinition *p) { return &p->HELIXSPIRAL.BlockXYSpiral; }),
       textIndexOf([](PostDefinition *p) { return &p->HELIXSPIRAL.BlockZXSpiral; }),
       textIndexOf([](PostDefinition *p) { return &p->HELIXSPIRAL.BlockYZSpiral; })},
  };
  return index[type][plane];
}
}  // namespace

// A row out of range goes back to 0, where the Circle page would keep its current plane. No post
// field is written, so selecting is not an edit.
void PpgHelixSpiralModel::Select(int typeRow, int planeRow) {
  type_ = typeRow >= 0 && typeRow < 2 ? typeRow : 0;
  plane_ = planeRow >= 0 && planeRow < 3 ? planeRow : 0;
}

// The code depends on the type alone: the three planes of a type share it, while each plane has
// its own block.
std::string &PpgHelixSpiralModel::cwCode() {
  return type_ == 0 ? values().ClockwiseArcCodeHelix : values().ClockwiseArcCodeSpiral;
}

std::string &PpgHelixSpiralModel::ccwCode() {
  return type_ == 0 ? values().CClockwiseArcCodeHelix : values().CClockwiseArcCodeSpiral;
}

std::string &PpgHelixSpiralModel::block(int type, int plane) {
  const int t = type >= 0 && type < 2 ? type : 0;
  const int p = plane >= 0 && plane < 3 ? plane : 0;
  return sheet_->pages.texts[size_t(helixBlockIndex(t, p))];
}

// Writes to the type and plane selected at this moment, so pending edits must be handed over
// before Select moves to another row.
void PpgHelixSpiralModel::Edited(const std::string &cw, const std::string &ccw, const std::string &blockText) {
  sheet_->Changed();
  cwCode() = cw;
  ccwCode() = ccw;
  block() = blockText;
}

// Rewrites all six blocks with the format of the Circle page, but with the axes fixed as X, Y, Z.
// For the XY plane and format 1 the helix block ends in [NEXT_I][NEXT_J]K[HELIX_LEAD].
void PpgHelixSpiralModel::Default() {
  const int format = sheet_->pages.fields.CIRCLE.Format;
  for (int p = 0; p < 3; ++p) {
    const std::string base = PpgArcBlock(p, 0, format);  // X, Y, Z
    block(0, p) = base + "K[HELIX_LEAD]";
    block(1, p) = base + "Q[SPIRAL_LEAD]";
  }
}

void PpgHelixSpiralModel::DefaultPressed() {
  std::array<std::string, 6> before;
  // n / 3 is the type and n % 3 the plane, so 4 is the spiral block of the ZX plane.
  for (int n = 0; n < 6; ++n) before[size_t(n)] = block(n / 3, n % 3);
  Default();
  bool changed = false;
  for (int n = 0; n < 6; ++n) changed = changed || before[size_t(n)] != block(n / 3, n % 3);
  if (changed) sheet_->Changed();
}

std::string PpgHelixSpiralModel::Sample() {
  if (block().empty()) return {};
  sheet_->PagesToPost();
  // The arc codes are those of the selected type; the plane codes come from the fields of the
  // Circle page.
  setArcSamples(sheet_->sampleTable, PpgArcCodePreview(cwCode(), ccwCode()), sheet_->pages.fields.CIRCLE);
  return PpgSampleOfLines(block(), sheet_->sampleTable);
}

std::string PpgHelixSpiralModel::Check(int id, const std::string &text) const {
  if (id == kCwArcCode || id == kCcwArcCode) return PpgCheckMaxChars(text, 31);
  return {};
}

// ---- 4th Axis Motion

namespace {
int rotaryMotionIndex() {
  static const int index = textIndexOf([](PostDefinition *p) { return &p->GENERALMOTION.LinearBlock; });
  return index;
}
int rotaryRapidIndex() {
  // This is the RapidBlock of GENERALMOTION, a different text from the one the Motion page edits.
  static const int index = textIndexOf([](PostDefinition *p) { return &p->GENERALMOTION.RapidBlock; });
  return index;
}
// The two default blocks share these words and differ only in the leading [LINEAR] or [RAPID].
constexpr const char *kRotaryWords = "[NEXT_X][NEXT_Y][NEXT_Z][ROTATION_AXIS][ROTATION_DIR][ANGLE][FEEDRATE_CODE][ROTATION_FEEDVALUE]";
}  // namespace

std::string &PpgRotaryModel::motionBlock() { return sheet_->pages.texts[size_t(rotaryMotionIndex())]; }
std::string &PpgRotaryModel::rapidBlock() { return sheet_->pages.texts[size_t(rotaryRapidIndex())]; }

bool PpgRotaryModel::IsEnabled(int id) const {
  if (id == kRotaryTrailingZeros) return sheet_->pages.fields.GENERALMOTION.NumOfDecimalPlaces != 0;
  return true;
}

void PpgRotaryModel::MotionDefault() {
  motionBlock() = std::string("[LINEAR]") + kRotaryWords;
  Changed();
}

void PpgRotaryModel::RapidDefault() {
  rapidBlock() = std::string("[RAPID]") + kRotaryWords;
  Changed();
}

// Moves in whole units with a floor of 1.0: 2.5 goes down to 1.5 and then to 1.0.
void PpgRotaryModel::Spin(int delta) {
  if (delta == 0) return;
  double &value = values().ScaleFactor;
  double next = delta < 0 ? value + 1.0 : value - 1.0;
  if (next <= 1.0) next = 1.0;
  value = next;
  Changed();
}

// Puts no code into the table, since the default blocks of this page start with [LINEAR] or
// [RAPID] and not with [G_CODE].
std::string PpgRotaryModel::MotionSample() {
  sheet_->PagesToPost();
  return motionBlock().empty() ? std::string() : PpgSampleOfLines(motionBlock(), sheet_->sampleTable);
}

std::string PpgRotaryModel::RapidSample() {
  sheet_->PagesToPost();
  return rapidBlock().empty() ? std::string() : PpgSampleOfLines(rapidBlock(), sheet_->sampleTable);
}

std::string PpgRotaryModel::Check(int id, const std::string &text) const {
  switch (id) {
    case kRotaryScale: return PpgCheckReal(text, nullptr);
    case kRotaryDecimals: return PpgCheckInt(text, 0, 8, nullptr);
    default: return {};
  }
}

// ---- Spindle and Feed Rate

namespace {
// The decimal spinner rule: a negative delta adds the step, a positive one subtracts it.
bool spinReal(double *value, int delta, double step, double floor) {
  // False tells the caller that nothing was written, so no change is reported. A click that is
  // held at the floor still returns true.
  if (delta == 0) return false;
  double next = delta < 0 ? *value + step : *value - step;
  if (next <= floor) next = floor;
  *value = next;
  return true;
}
}  // namespace

bool PpgSpindleModel::IsEnabled(int id) const {
  if (id == kSpindleTrailingZeros) return sheet_->pages.fields.SPINDLE.NumOfDecimalPlaces != 0;
  return true;
}

// Only the words between the stored prefix and postfix are fixed; the old Block is replaced whole.
void PpgSpindleModel::Default() {
  PostSpindle &s = values();
  s.Block = s.BlockPrefix + "[SPINDLE_CODE][SPINDLE_SPD][SPINDLE_ARC]" + s.BlockPostfix;
  Changed();
}

void PpgSpindleModel::Spin(int delta) {
  if (spinReal(&values().ScaleFactor, delta, 0.0001, 0.1)) Changed();
}

std::string PpgSpindleModel::Sample() {
  if (values().Block.empty()) return {};
  sheet_->PagesToPost();
  return PpgSampleOfLine(values().Block, sheet_->sampleTable);
}

std::string PpgSpindleModel::Check(int id, const std::string &text) const {
  switch (id) {
    case kSpindleCode:
    case kSpindleCwCode:
    case kSpindleCcwCode:
    case kSpindleOffCode:
    case kSurfaceSpeedCode:
    case kRotationSpeedCode: return PpgCheckMaxChars(text, 31);
    // 0 is refused here, although it is accepted as the low value.
    case kHighValue: return PpgCheckRealRange(text, 0.1, 10000000);
    case kLowValue: return PpgCheckRealRange(text, 0, 1000000);
    case kNumberScale: return PpgCheckRealRange(text, 0.00001, 10000000);
    case kNumberDecimals: return PpgCheckInt(text, 0, 8, nullptr);
    default: return {};
  }
}

// The page has two counts of decimal places, and each governs its own trailing zeros box.
bool PpgFeedRateModel::IsEnabled(int id) const {
  const PostFeedrate &f = sheet_->pages.fields.FEEDRATE;
  if (id == kFeedTrailingZeros) return f.NumOfDecimalPlaces != 0;
  if (id == kAngularTrailingZeros) return f.FeedNumOfDecimalPlaces != 0;
  return true;
}

void PpgFeedRateModel::Default() {
  PostFeedrate &f = values();
  f.Block = f.BlockPrefix + "[FEEDRATE_CODE][FEEDRATE]" + f.BlockPostfix;
  Changed();
}

// Turns an arrow into the sign that Spin expects. Spin raises the value on a negative delta, so up
// gives -1; the angular scale runs the other way, and its up arrow lowers the value.
int PpgFeedRateModel::ArrowDelta(int spinId, bool up) {
  if (spinId == kAngularScaleSpin) return up ? 1 : -1;
  return up ? -1 : 1;
}

void PpgFeedRateModel::Spin(int spinId, int delta) {
  PostFeedrate &f = values();
  double *value = spinId == kNumberScaleSpin    ? &f.ScaleFactor
                  : spinId == kZFeedScaleSpin   ? &f.ZScaleFactor
                  : spinId == kAngularScaleSpin ? &f.FeedScaleFactor
                                                : nullptr;
  // value must be tested first, because spinReal writes through it without a check. An unknown
  // spinner leaves it null and nothing happens.
  if (value && spinReal(value, delta, 0.1, 0.1)) Changed();
}

std::string PpgFeedRateModel::Sample() {
  if (values().Block.empty()) return {};
  sheet_->PagesToPost();
  return PpgSampleOfLine(values().Block, sheet_->sampleTable);
}

std::string PpgFeedRateModel::Check(int id, const std::string &text) const {
  switch (id) {
    case kFeedCode:
    case kUnitsPerMinuteCode:
    case kUnitsPerRevCode: return PpgCheckMaxChars(text, 31);
    case kHighValue: return PpgCheckRealRange(text, 0, 1000000);
    case kLowValue: return PpgCheckRealRange(text, 0, 100000);
    case kNumberScale:
    case kZFeedScale:
    case kAngularScale: return PpgCheckRealRange(text, 0.00001, 10000000);
    case kNumberDecimals:
    case kAngularDecimals: return PpgCheckInt(text, 0, 8, nullptr);
    default: return {};
  }
}

// ---- Misc

bool PpgMiscModel::IsEnabled(int id) const {
  switch (id) {
    case kCompensationOff:
    case kCompensationLeft:
    case kCompensationRight:
    case kCompensationLength: return false;
    default: return true;
  }
}

std::string PpgMiscModel::Check(int id, const std::string &text) const {
  // Any other id, even one this page does not know, is held to 31 characters.
  if (id == kCompensationLength) return {};
  return PpgCheckMaxChars(text, 31);
}

// ---- Cycles

namespace {
// Ties a cycle's title, a string number for PpgString, to its code field and to the slot of its
// longer text. Pointers to members let one constant table serve any PostCycles object.
struct CycleEntry {
  int title;
  std::string PostCycles::*code;
  PtrArray *PostCycles::*text;
};

// The position in this table is the entry number that Select, code and text work with, so moving a
// row changes which cycle an entry means. The titles are string numbers and not dialog ids: 133
// here is unrelated to kMiscPage. A row too few would leave null member pointers at the end.
const CycleEntry kCycleEntries[kPpgCycleCount] = {
    {146, &PostCycles::CycleOff, &PostCycles::CycleOffCode},
    {130, &PostCycles::DrillNoDwell, &PostCycles::DrillNoDwellCode},
    {129, &PostCycles::DrillDwell, &PostCycles::DrillDwellCode},
    {131, &PostCycles::Deep, &PostCycles::DeepCode},
    {132, &PostCycles::BreakChip, &PostCycles::BreakChipCode},
    {133, &PostCycles::CounterSink, &PostCycles::CounterSinkCode},
    {134, &PostCycles::TapClockwise, &PostCycles::TapCWCode},
    {135, &PostCycles::TapCClockwise, &PostCycles::TapCCWode},
    {147, &PostCycles::RigidTapClockwise, &PostCycles::RigidTapClockwiseCode},
    {148, &PostCycles::RigidTapCClockwise, &PostCycles::RigidTapCClockwiseCode},
    {137, &PostCycles::BoreDragNoDwell, &PostCycles::BoreDragNoDwellCode},
    {136, &PostCycles::BoreDragDwell, &PostCycles::BoreDragDwellCode},
    {140, &PostCycles::BoreNoDragNoDwellOrient, &PostCycles::BoreNoDragNDOCode},
    {138, &PostCycles::BoreNoDragDwellOrient, &PostCycles::BoreNoDragDOCode},
    {141, &PostCycles::BoreNoDragNoDwellNoOrient, &PostCycles::BoreNoDragNDNOCode},
    {139, &PostCycles::BoreNoDragDwellNoOrient, &PostCycles::BoreNoDragDNOCode},
    {143, &PostCycles::BoreManualNoDwell, &PostCycles::BoreManualNoDwellCode},
    {142, &PostCycles::BoreManualDwell, &PostCycles::BoreManualDwellCode},
    {145, &PostCycles::BoreReverseNoDwell, &PostCycles::BoreReverseNoDwellCode},
    {144, &PostCycles::BoreReverseDwell, &PostCycles::BoreReverseDwellCode},
    {400, &PostCycles::UDDrill01, &PostCycles::UDDrill01Code},
    {401, &PostCycles::UDDrill02, &PostCycles::UDDrill02Code},
    {402, &PostCycles::UDTap01, &PostCycles::UDTap01Code},
    {403, &PostCycles::UDTap02, &PostCycles::UDTap02Code},
    {404, &PostCycles::UDBore01, &PostCycles::UDBore01Code},
    {405, &PostCycles::UDBore02, &PostCycles::UDBore02Code},
    {406, &PostCycles::UDRBore01, &PostCycles::UDRBore01Code},
    {407, &PostCycles::UDRBore02, &PostCycles::UDRBore02Code},
    {416, &PostCycles::TurnCycleThreadAutomatic, &PostCycles::TurnCycleThreadAutomaticCode},
    {417, &PostCycles::TurnCycleThreadBoxCycle, &PostCycles::TurnCycleThreadBoxCycleCode},
    {418, &PostCycles::TurnCycleThreadSingleBlock, &PostCycles::TurnCycleThreadSingleBlockCode},
};

int cycleTextIndex(int entry) {
  // Filled on first use for all cycles at once and only read afterwards. The array starts zeroed,
  // so a slot that matches no text keeps index 0.
  static const std::array<int, kPpgCycleCount> index = [] {
    std::array<int, kPpgCycleCount> out{};
    PostDefinition probe;
    for (int e = 0; e < kPpgCycleCount; ++e) {
      // Applying the member pointer to the probe gives the address that ppgTextSlot returns for
      // the same text.
      PtrArray **slot = &(probe.CYCLES.*kCycleEntries[e].text);
      for (int n = 0; n < kPpgTextCount; ++n) {
        if (ppgTextSlot(&probe, n) == slot) out[size_t(e)] = n;
      }
    }
    return out;
  }();
  return index[size_t(entry)];
}

// Maps an entry out of range to 0, so the tables are not read past their ends.
int validEntry(int entry) { return entry >= 0 && entry < kPpgCycleCount ? entry : 0; }
}  // namespace

const char *PpgCycleTitle(int entry) { return PpgString(kCycleEntries[validEntry(entry)].title); }

// Ignores an invalid entry and keeps the current cycle, where validEntry would fall back to entry
// 0.
void PpgCyclesModel::Select(int entry) {
  if (entry >= 0 && entry < kPpgCycleCount) selected_ = entry;
}

std::string &PpgCyclesModel::code(int entry) { return values().*kCycleEntries[validEntry(entry)].code; }

std::string &PpgCyclesModel::text(int entry) {
  return sheet_->pages.texts[size_t(cycleTextIndex(validEntry(entry)))];
}

// Writes to the cycle selected at this moment, so it must run before Select moves on.
void PpgCyclesModel::Edited(const std::string &codeText, const std::string &textText) {
  sheet_->Changed();
  code() = codeText;
  text() = textText;
}

void PpgCyclesModel::Spin(int delta) {
  if (delta == 0) return;
  double &value = values().ScaleFactor;
  double next = delta < 0 ? value + 0.1 : value - 0.1;
  // Step and floor are both 0.1: 0.25 goes down to 0.15 and then stops at 0.1.
  if (next <= 0.1) next = 0.1;
  value = next;
  sheet_->Changed();
}

std::string PpgCyclesModel::Check(int id, const std::string &text) const {
  switch (id) {
    case kCycleCode: return PpgCheckMaxChars(text, 31);
    case kDwellScale: return PpgCheckReal(text, nullptr);
    default: return {};
  }
}

// ---- Start / End and Tool Change

namespace {
using TextSlot = PtrArray **(*)(PostDefinition *);

// Returns a pointer to the sheet's own text, so writing through it edits the page, or null when
// the control is not in the list. Callers must test for null.
std::string *textOf(PpgSheetModel *sheet, int id, std::initializer_list<std::pair<int, TextSlot>> slots) {
  for (const auto &[control, slot] : slots) {
    // Only the matching slot is resolved, as textIndexOf builds a probe and scans the texts on
    // each call.
    if (control == id) return &sheet->pages.texts[size_t(textIndexOf(slot))];
  }
  return nullptr;
}
}  // namespace

std::string *PpgStartEndModel::text(int id) {
  return textOf(sheet_, id,
                {{kStartUpCode, [](PostDefinition *p) { return &p->STARTUP.ProgramCode; }},
                 {kEndCode, [](PostDefinition *p) { return &p->END.ProgramCode; }}});
}

// Another macro edit needs an entry here and a slot that ppgTextSlot knows.
std::string *PpgToolChangeModel::text(int id) {
  return textOf(sheet_, id,
                {{kFirstToolMacro, [](PostDefinition *p) { return &p->TOOLCHANGE.FirstMacro; }},
                 {kToolChangeMacro, [](PostDefinition *p) { return &p->TOOLCHANGE.Macro; }},
                 {kCutComLeft, [](PostDefinition *p) { return &p->TOOLCHANGE.CutComLeft; }},
                 {kCutComRight, [](PostDefinition *p) { return &p->TOOLCHANGE.CutComRight; }},
                 {kCutComOff, [](PostDefinition *p) { return &p->TOOLCHANGE.CutComOff; }}});
}

// ---- Variables

std::string PpgListShownText(const std::string &text) {
  // A lone tab or space could not be seen in a list row, so it is shown in quotes, the tab as four
  // spaces. Only these exact texts are changed; two spaces stay as they are.
  if (text == "\t") return "\"    \"";
  if (text == " ") return "\" \"";
  return text;
}

std::vector<PpgListRow> PpgListRows(const PostVarTable *table) {
  std::vector<PpgListRow> rows;
  const int count = TabCount(table);
  rows.reserve(size_t(count));
  for (int n = 0; n < count; ++n) {
    const PostVar *var = TabAt(table, n);
    // Null entries are skipped, so a row number need not equal the table index.
    if (var) rows.emplace_back(var->name, PpgListShownText(var->text));
  }
  return rows;
}

std::vector<PpgListRow> PpgVariablesModel::Rows() {
  // This and Activated run before the table is read, as the rows could otherwise show its earlier
  // state.
  sheet_->PagesToPost();
  Activated();
  return PpgListRows(sheet_->sampleTable);
}
