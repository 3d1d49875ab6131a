#include "post/ZQPostGen/PpgPageModels.h"

#include "post/Tab.h"
#include "post/ZQPostGen/PpgIds.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>

using namespace ppgid;

namespace {

std::string trimmed(const std::string &text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

constexpr double kScaleStep = 0.0001;
constexpr double kScaleFloor = 0.1;

}  // namespace

std::string PpgCheckInt(const std::string &text, int minValue, int maxValue, int *out) {
  const std::string t = trimmed(text);
  long long value = 0;
  const char *first = t.data();
  if (!t.empty() && *first == '+') ++first;
  auto res = std::from_chars(first, t.data() + t.size(), value);
  const bool whole = !t.empty() && res.ec == std::errc() && res.ptr == t.data() + t.size();
  if (!whole || value < INT_MIN || value > INT_MAX) {
    if (minValue == INT_MIN && maxValue == INT_MAX) return "Please enter an integer.";
    return "Please enter an integer between " + std::to_string(minValue) + " and " + std::to_string(maxValue) + ".";
  }
  if (value < minValue || value > maxValue)
    return "Please enter an integer between " + std::to_string(minValue) + " and " + std::to_string(maxValue) + ".";
  if (out) *out = static_cast<int>(value);
  return {};
}

std::string PpgCheckReal(const std::string &text, double *out) {
  const std::string t = trimmed(text);
  double value = 0;
  const char *first = t.data();
  if (!t.empty() && *first == '+') ++first;
  auto res = std::from_chars(first, t.data() + t.size(), value);
  if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(value))
    return "Please enter a number.";
  if (out) *out = value;
  return {};
}

std::string PpgCheckMaxChars(const std::string &text, int maxChars) {
  if (text.size() > size_t(maxChars)) return "Enter no more than " + std::to_string(maxChars) + " characters.";
  return {};
}

std::string PpgFormatReal(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0");
}

// ---- General

PpgGeneralModel::PpgGeneralModel(PpgSheetModel *sheet) : PpgPageModel(sheet, 107) {}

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

void PpgGeneralModel::SetUnits(int units) {
  PostGeneral &g = values();
  if (g.Units == units) return;
  g.Units = units;
  PostFeedrate &f = sheet_->pages.fields.FEEDRATE;
  const double factor = units == 1 ? 25.4 : 0.03937007874015748;
  f.HighValue *= factor;
  f.LowValue *= factor;
  Changed();
}

std::string PpgGeneralModel::Check(int id, const std::string &text) const {
  switch (id) {
    case kIncrement:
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

int rapidBlockIndex() {
  static const int index = [] {
    PostDefinition probe;
    for (int n = 0; n < kPpgTextCount; ++n) {
      if (ppgTextSlot(&probe, n) == &probe.MOTION.RapidBlock) return n;
    }
    return 0;
  }();
  return index;
}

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

void PpgMotionModel::LinearDefault() {
  PostMotion &m = values();
  m.LinearBlock = m.BlockPrefix + "[G_CODE]" + axisWords(m.Order) + m.BlockPostfix;
  Changed();
}

void PpgMotionModel::RapidDefault() {
  std::string block = "[G_CODE][NEXT_Z]\r\n";
  if (sheet_->pages.fields.GENERAL.ModalGCode == 0) block += "[G_CODE]";
  block += "[NEXT_X][NEXT_Y]";
  rapidBlock() = block;
  Changed();
}

void PpgMotionModel::Spin(int spinId, int delta) {
  PostMotion &m = values();
  double *value = spinId == kScaleXSpin   ? &m.ScaleFactorX
                  : spinId == kScaleYSpin ? &m.ScaleFactorY
                  : spinId == kScaleZSpin ? &m.ScaleFactorZ
                                          : nullptr;
  if (!value || delta == 0) return;
  double next = delta < 0 ? *value + kScaleStep : *value - kScaleStep;
  if (next <= kScaleFloor) next = kScaleFloor;
  *value = next;
  sheet_->Changed();
}

std::string PpgMotionModel::LinearSample() {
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

// ---- Variables

std::string PpgListShownText(const std::string &text) {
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
    if (var) rows.emplace_back(var->name, PpgListShownText(var->text));
  }
  return rows;
}

std::vector<PpgListRow> PpgVariablesModel::Rows() {
  sheet_->PagesToPost();
  Activated();
  return PpgListRows(sheet_->sampleTable);
}
