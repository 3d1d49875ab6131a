#pragma once
// The operation parameter pages as tables: each row binds one control of a page template to a
// member of the page, the member to record fields, and says how the control steps, bounds,
// enables and pictures it. One engine runs every page: loading and storing the records, the
// text of the edits, the spin buttons, the picks and the control update in its fixed order.
// A page adds only the rules that depart from the pattern, as hooks beside the table.
//
// Members are held by name; rows of one radio group, or the check boxes of one bit set, name
// the same member. A member takes its type from its first row: float edits hold single
// precision, double edits full precision, everything else an int.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/bs.h"

enum class FieldKind {
  DoubleEdit,   // text, "%.15g"
  FloatEdit,    // text, "%.6g", single precision
  IntEdit,      // text, decimal
  Radio,        // checked while the member equals `code`; a click stores `code`
  CheckFlag,    // checked while the member is not 0; a click toggles it between 0 and 1
  CheckBit,     // checked while the member has bit `code`; a click toggles the bit
  List,         // the selected index; stored as listCodes[index] (the index when no codes)
  Picture,      // shows the picture of the member's value (`pictures`)
  Pick,         // a pick button: takes the member from a point picked in a view
};

// How a record field is stored.
enum class FieldType { None, Int32, Double, Float };

// A field of one of the records a page is given (`record` indexes them; -1: no field).
struct RecordField {
  int record = -1;
  std::size_t offset = 0;
  FieldType type = FieldType::None;
};

// Between member and record field.
enum class Conversion {
  Plain,         // numbers as they are (a float member stores its single-precision value)
  InvertedFlag,  // member 1 is record 0 and the other way round
  ZeroOneFlag,   // any non-zero record value loads as 1
};

enum class StepKind {
  None,
  Fixed,     // stepValue, whatever the unit system
  Unit,      // 1.0 in millimetres, 0.1 in inches
  Computed,  // computeStep at load time; a result that is not above 0 takes the unit step
};

enum class BoundKind {
  None,
  PositiveStepFloor,  // a result not above 0 becomes the step
  NotNegative,        // a result below 0 becomes 0
  NotNegativeStep,    // a result below 0 becomes the step
  IntegerCount,       // step 1; a result below 1 becomes 1
};

// Where a pick puts the picked point.
enum class PickRule {
  LevelZ,     // member = picked z
  DepthFromTop,  // member = the extra value `pickExtra` (a top Z given at load) - picked z
  PointXZ,    // member = picked x, the member named by `pickExtra` = picked z
};

class ParamPageModel;

// A rule keyed by a mode member: true while the member's value is one of `values` (a rule with
// no member always holds).
struct ModeRule {
  const char *member = nullptr;
  std::vector<int> values{};
};

struct PageField {
  const char *control = nullptr;  // the control's name in the page template
  FieldKind kind = FieldKind::DoubleEdit;
  const char *member = nullptr;
  double initial = 0;             // the member's value before anything is loaded
  int code = 0;                   // radio code, check bit
  std::vector<int> listCodes{};     // list index -> stored code
  std::vector<const char *> listItems{};  // fixed texts of a list, refilled by the update
  RecordField loadFrom{};           // read by Load (first row of the member that has one)
  RecordField storeTo{};            // written by Store (first row of the member that has one)
  Conversion conversion = Conversion::Plain;
  const char *spin = nullptr;     // the spin button beside an edit
  StepKind step = StepKind::None;
  double stepValue = 0;
  double (*computeStep)(const ParamPageModel &) = nullptr;
  BoundKind bound = BoundKind::None;
  bool hasUpper = false;          // the up arrow stops at `upper`
  double upper = 0;
  bool hasRange = false;          // the exchange refuses a number outside [rangeMin, rangeMax]
  double rangeMin = 0;
  double rangeMax = 0;
  bool checkOnFocusLoss = false;  // leaving the edit takes a changed value, bound and all
  bool waitWhileTyping = false;   // ... but not while the text is a number being typed
  bool exchangeBeforePick = false;  // the pick button takes the typed texts first
  ModeRule enable{};                // the control (and its spin) is enabled while this holds
  std::vector<std::pair<int, int>> pictures{};  // Picture: member value -> picture number
  PickRule pick = PickRule::LevelZ;
  const char *pickExtra = nullptr;
  bool ownCheck = false;            // the page's extra update sets the check state, not the table
  bool ownEnable = false;           // the page's extra update enables the control (and its spin)
};

class PageControls;

// A page's rules beside the table; each may be empty.
struct PageHooks {
  std::function<void(ParamPageModel &)> afterLoad{};     // repairs while loading
  std::function<void(ParamPageModel &)> beforeStore{};   // codes the page alone decides
  std::function<void(ParamPageModel &)> afterChange{};   // dependent fields after a click or spin
  // Further control rules, run by the update after the table's steps and before the mark.
  std::function<void(const ParamPageModel &, PageControls *)> extraUpdate{};
  bool markModified = false;                           // the update marks the page modified
};

// What the update does to a page's controls; the window page implements it, tests record it.
class PageControls {
public:
  virtual ~PageControls() = default;
  virtual void SetChecked(const char * /*control*/, bool /*checked*/) {}
  virtual void EnableControl(const char * /*control*/, bool /*enabled*/) {}
  virtual void ShowPicture(const char * /*control*/, int /*picture*/) {}
  virtual void FillList(const char * /*control*/, const std::vector<const char *> & /*items*/, int /*selected*/) {}
  virtual void SetModified() {}
};

// A record a page loads from or stores into.
struct RecordRef {
  void *data = nullptr;
  std::size_t size = 0;
};
template <class T> RecordRef RecordOf(T *record) { return {record, sizeof(T)}; }

// Unit modes of the document.
enum : int { UNIT_MODE_INCH = 0, UNIT_MODE_MM = 1 };

// Texts of the exchange.
extern const char *const kEnterNumberText;   // "Please enter a number."
extern const char *const kEnterIntegerText;  // "Please enter an integer."
extern const char *const kEnterNumberRangeText;   // "Please enter a number between %1 and %2."
extern const char *const kEnterIntegerRangeText;  // "Please enter an integer between %1 and %2."

class ParamPageModel {
public:
  ParamPageModel(std::vector<PageField> fields, PageHooks hooks = {});

  const std::vector<PageField> &Fields() const { return fields_; }
  const PageField *Field(const std::string &control) const;

  // Members from the records; then the steps (unit mode as the document holds it). A field
  // outside its record is left alone.
  void Load(std::span<const RecordRef> records, int unitMode);
  // Members into the records.
  void Store(std::span<const RecordRef> records);
  // The steps alone, for pages filled member by member by their caller.
  void ComputeSteps(int unitMode);

  // Members by name (0 for an unknown name). Set rounds a float member to single precision
  // and an int member to the int range.
  double Get(const std::string &member) const;
  void Set(const std::string &member, double value);
  bool Has(const std::string &member) const { return members_.count(member) != 0; }
  // Values given at load time that the page does not store (a top Z, ...).
  void SetExtra(const std::string &name, double value) { extras_[name] = value; }
  double Extra(const std::string &name) const;

  // The edit's text for its member, in the C locale.
  std::string Text(const std::string &control) const;
  // Reads an edit's text into its member: "" when taken, else the message (the member keeps
  // its value). Non-edits take nothing.
  std::string ReadText(const std::string &control, const std::string &text);

  // Focus left an edit that checks it: true when the text reads as a number other than the
  // member (and, for a field that waits, is no longer being typed); the caller then takes the
  // page's texts and calls ApplyBound.
  bool FocusLossChanges(const std::string &control, const std::string &text) const;
  // The field's bound on its member (as a step down applies it), then the change hook.
  void ApplyBound(const std::string &control);

  // A click on a radio button, a check box, or a list selection; then the change hook.
  void Click(const std::string &control);
  void SelectListIndex(const std::string &control, int index);
  // A spin of the edit or spin control (up: the up arrow); then the change hook. Spins act
  // whether the edit is enabled or not. False for a control with no step.
  bool Spin(const std::string &control, bool up);
  // The step of an edit (0 for none).
  double StepOf(const std::string &control) const;
  // A pick of the pick button's member from the picked point.
  void Pick(const std::string &control, const Point3 &picked);

  // The update in the fixed order: check states, enabling, pictures, lists, modified.
  void UpdateControls(PageControls *controls) const;
  bool IsEnabled(const PageField &field) const;

private:
  enum class MemberType { Int, Float, Double };
  struct Member {
    MemberType type = MemberType::Int;
    double value = 0;
  };
  void bound(const PageField &field, double step, double *value) const;
  double rounded(MemberType type, double value) const;

  std::vector<PageField> fields_;
  PageHooks hooks_;
  std::map<std::string, Member> members_;
  std::map<std::string, double> steps_;   // by control
  std::map<std::string, double> extras_;
  int unitMode_ = UNIT_MODE_MM;
};

// A double into single precision: finite values beyond the float range are clamped to it, a
// value that is not finite stores 0 (NaN) or the clamped end (infinities).
float ParamToFloat(double value);
// A double into an int field: clamped to the int range, NaN gives 0, fractions cut.
int32_t ParamToInt(double value);
// The unit step of a unit mode.
double ParamUnitStep(int unitMode);
