#pragma once
// The editor's pages without their windows: enable rules, unit switch, spinners, block defaults,
// selections, sample output and the list rows. Each works on the values the sheet holds for its
// page (PpgSheetModel::pages).

#include "post/ZQPostGen/PpgSheetModel.h"

#include <string>
#include <utility>
#include <vector>

// Checks of typed values with the framework's messages. Empty message: accepted.
std::string PpgCheckInt(const std::string &text, int minValue, int maxValue, int *out);
std::string PpgCheckReal(const std::string &text, double *out);
std::string PpgCheckMaxChars(const std::string &text, int maxChars);
std::string PpgCheckRealRange(const std::string &text, double minValue, double maxValue);
// A real as the pages show it ("%.*g" with 15 digits, C locale).
std::string PpgFormatReal(double value);

class PpgPageModel {
 public:
  PpgPageModel(PpgSheetModel *sheet, int topic) : sheet_(sheet), topic_(topic) {}
  virtual ~PpgPageModel() = default;
  // The change step: counts one change once the page is initialised.
  void Changed() {
    if (initialised) sheet_->Changed();
  }
  // The page became active: its help topic becomes the sheet's.
  void Activated() { sheet_->helpContext = topic_; }
  int topic() const { return topic_; }
  // True when the control may be used under the page's rules.
  virtual bool IsEnabled(int) const { return true; }
  int initialised = 0;

 protected:
  PpgSheetModel *sheet_;
  int topic_;
};

class PpgGeneralModel : public PpgPageModel {
 public:
  explicit PpgGeneralModel(PpgSheetModel *sheet);
  PostGeneral &values() { return sheet_->pages.fields.GENERAL; }
  bool IsEnabled(int id) const override;
  // The unit choice: switching converts the Feed Rate limits (Metric x 25.4, Inch x 1/25.4).
  void SetUnits(int units);
  // Checks the text typed into a control; the message of a refused value, else empty.
  std::string Check(int id, const std::string &text) const;
};

class PpgMotionModel : public PpgPageModel {
 public:
  explicit PpgMotionModel(PpgSheetModel *sheet);
  PostMotion &values() { return sheet_->pages.fields.MOTION; }
  std::string &rapidBlock();
  bool IsEnabled(int id) const override;
  void LinearDefault();
  void RapidDefault();
  // A scale spinner's step: a negative delta adds 0.0001, a positive one subtracts it; floor 0.1.
  void Spin(int spinId, int delta);
  std::string LinearSample();
  std::string RapidSample();
  std::string Check(int id, const std::string &text) const;
};

// The arc pages' previews: "[G_CODE]" of a clockwise and a counter-clockwise code, and
// "[CIR_PLANE]" of the three plane codes (distinct non-empty codes joined by "/", braced when
// more than one).
std::string PpgArcCodePreview(const std::string &cw, const std::string &ccw);
std::string PpgPlaneCodePreview(const std::string &xy, const std::string &zx, const std::string &yz);
// "[CIR_PLANE]", CR LF, "[G_CODE]", the axis words of a motion order (none for an unknown one),
// then the plane's centre words and "[NEXT_R]" as the output format asks.
std::string PpgArcBlock(int plane, int order, int format);

// The Circle page. It has no initialised step: every change counts, also while it fills.
class PpgCircleModel : public PpgPageModel {
 public:
  explicit PpgCircleModel(PpgSheetModel *sheet);
  PostCircle &values() { return sheet_->pages.fields.CIRCLE; }
  // The page is shown: plane XY selected.
  void Init();
  int plane() const { return plane_; }
  // A click or key in the plane list; row is the list's first selected row, -1 when the click
  // hit no row: the current plane then stays selected.
  void SelectPlane(int row);
  // The block of a plane (0 XY, 1 ZX, 2 YZ); the selected one without argument.
  std::string &block(int plane);
  std::string &block() { return block(plane_); }
  // The block edit's text became text.
  void BlockEdited(const std::string &text);
  // The change step of any other control.
  void Edited() { sheet_->Changed(); }
  // The output format choice; a new format counts as a change and rebuilds the blocks.
  void SetFormat(int format);
  // Rebuilds the three blocks (not a change by itself).
  void Default();
  // The Default button: the rebuild counts as one change when a block's text changed, so that
  // Save and the question of Close see it.
  void DefaultPressed();
  bool IsEnabled(int id) const override;
  std::string Sample();
  std::string Check(int id, const std::string &text) const;

 private:
  int plane_ = 0;
};

// The Helical/Spiral page: codes of the selected type, block of the selected type and plane.
// Selecting changes nothing stored; edits count as changes from the start.
class PpgHelixSpiralModel : public PpgPageModel {
 public:
  explicit PpgHelixSpiralModel(PpgSheetModel *sheet) : PpgPageModel(sheet, 174) { initialised = 1; }
  PostHelixSpiral &values() { return sheet_->pages.fields.HELIXSPIRAL; }
  // The selection step: the lists' first selected rows; a list without one counts as row 0.
  void Select(int typeRow, int planeRow);
  int type() const { return type_; }
  int plane() const { return plane_; }
  std::string &cwCode();
  std::string &ccwCode();
  // type 0 helix, 1 spiral; plane 0 XY, 1 ZX, 2 YZ.
  std::string &block(int type, int plane);
  std::string &block() { return block(type_, plane_); }
  // The change step: the edits' texts become the selected type's codes and block.
  void Edited(const std::string &cw, const std::string &ccw, const std::string &blockText);
  // Rebuilds the six blocks (X, Y, Z order whatever the motion order).
  void Default();
  // The Default button: one change when a block's text changed.
  void DefaultPressed();
  std::string Sample();
  std::string Check(int id, const std::string &text) const;

 private:
  int type_ = 0;
  int plane_ = 0;
};

// The 4th Axis Motion page.
class PpgRotaryModel : public PpgPageModel {
 public:
  explicit PpgRotaryModel(PpgSheetModel *sheet) : PpgPageModel(sheet, 172) {}
  PostGeneralMotion &values() { return sheet_->pages.fields.GENERALMOTION; }
  std::string &motionBlock();
  std::string &rapidBlock();
  bool IsEnabled(int id) const override;
  void MotionDefault();
  void RapidDefault();
  // The scale spinner: a negative delta adds 1, a positive one subtracts it; floor 1.
  void Spin(int delta);
  std::string MotionSample();
  std::string RapidSample();
  std::string Check(int id, const std::string &text) const;
};

// The Spindle page.
class PpgSpindleModel : public PpgPageModel {
 public:
  explicit PpgSpindleModel(PpgSheetModel *sheet) : PpgPageModel(sheet, 109) {}
  PostSpindle &values() { return sheet_->pages.fields.SPINDLE; }
  bool IsEnabled(int id) const override;
  // Prefix, code, speed and direction words, postfix.
  void Default();
  // The scale spinner: a negative delta adds 0.0001, a positive one subtracts it; floor 0.1.
  void Spin(int delta);
  std::string Sample();
  std::string Check(int id, const std::string &text) const;
};

// The Feed Rate page.
class PpgFeedRateModel : public PpgPageModel {
 public:
  explicit PpgFeedRateModel(PpgSheetModel *sheet) : PpgPageModel(sheet, 110) {}
  PostFeedrate &values() { return sheet_->pages.fields.FEEDRATE; }
  bool IsEnabled(int id) const override;
  void Default();
  // The delta an arrow of a scale spinner reports: the angular one has a range and reports +1
  // for its up arrow; the others report -1.
  static int ArrowDelta(int spinId, bool up);
  // A scale spinner (1050, 1056, 1158): a negative delta adds 0.1, a positive one subtracts it;
  // floor 0.1.
  void Spin(int spinId, int delta);
  std::string Sample();
  std::string Check(int id, const std::string &text) const;
};

// The Misc page: coolant codes; the compensation group stays disabled.
class PpgMiscModel : public PpgPageModel {
 public:
  explicit PpgMiscModel(PpgSheetModel *sheet) : PpgPageModel(sheet, 133) {}
  PostMiscellaneous &values() { return sheet_->pages.fields.MISCELLANEOUS; }
  bool IsEnabled(int id) const override;
  std::string Check(int id, const std::string &text) const;
};

// The Cycles page: 31 entries, each a one-line code and a multi-line text; entry 0 ("Cycle Off ")
// selected when the page is created. Selecting changes nothing stored.
inline constexpr int kPpgCycleCount = 31;
// The entry's title in the list (string table).
const char *PpgCycleTitle(int entry);

class PpgCyclesModel : public PpgPageModel {
 public:
  explicit PpgCyclesModel(PpgSheetModel *sheet) : PpgPageModel(sheet, 135) { initialised = 1; }
  PostCycles &values() { return sheet_->pages.fields.CYCLES; }
  int selected() const { return selected_; }
  // The list's selection; an index outside the list keeps the selected entry.
  void Select(int entry);
  std::string &code(int entry);
  std::string &text(int entry);
  std::string &code() { return code(selected_); }
  std::string &text() { return text(selected_); }
  // The change step: the edits' texts become the selected entry's code and text.
  void Edited(const std::string &codeText, const std::string &textText);
  // The dwell scale spinner: a negative delta adds 0.1, a positive one subtracts it; floor 0.1.
  void Spin(int delta);
  std::string Check(int id, const std::string &text) const;

 private:
  int selected_ = 0;
};

// The Start / End page: the program start and end texts.
class PpgStartEndModel : public PpgPageModel {
 public:
  explicit PpgStartEndModel(PpgSheetModel *sheet) : PpgPageModel(sheet, 160) {}
  // The text of an edit (1132 start, 1002 end); null for another id.
  std::string *text(int id);
};

// The Tool Change page: the two-digit switch and the five macro texts.
class PpgToolChangeModel : public PpgPageModel {
 public:
  explicit PpgToolChangeModel(PpgSheetModel *sheet) : PpgPageModel(sheet, 112) {}
  PostToolChange &values() { return sheet_->pages.fields.TOOLCHANGE; }
  // The text of a macro edit (1089, 1088, 1090, 1092, 1091); null for another id.
  std::string *text(int id);
};

// One row of a variables list: the bracketed name and the text shown.
using PpgListRow = std::pair<std::string, std::string>;

// The Variables page: every variable of the sample table with its present value.
class PpgVariablesModel : public PpgPageModel {
 public:
  explicit PpgVariablesModel(PpgSheetModel *sheet) : PpgPageModel(sheet, 136) {}
  // Refreshes the record from all pages and lists the sample table.
  std::vector<PpgListRow> Rows();
};

// A value as a list shows it: a lone tab as a quote, four blanks and a quote; a lone blank quoted.
std::string PpgListShownText(const std::string &text);
std::vector<PpgListRow> PpgListRows(const PostVarTable *table);
