// The page engine over plain records: spins with every step and bound kind, the edits' text in
// any process locale, loading and storing with the conversions, the update's order and picks.
#include "app/ParamPageModel.h"
#include "app/SheetPick.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "model/CViewInteractor.h"

namespace {

// A record with a field of every storage type.
struct Rec {
  double d1;
  double d2;
  double d3;
  int32_t i1;
  int32_t i2;
  int32_t i3;
  int32_t i4;
  float f1;
  // Rounds the record up to 48 bytes, a multiple of eight. The tests also use it as an ordinary
  // flag field, and since it fills the last four bytes, it shows a write that starts too close to
  // the end.
  int32_t pad;
};

// Shorthands for a place in a record: the offset, the storage type and the index into the array of
// records given to Load() or Store(), where 0 is the first.
RecordField dbl(std::size_t offset, int record = 0) { return {record, offset, FieldType::Double}; }
RecordField i32(std::size_t offset, int record = 0) { return {record, offset, FieldType::Int32}; }
RecordField flt(std::size_t offset, int record = 0) { return {record, offset, FieldType::Float}; }

// Ten times the tolerance: 0.01 gives a step of 0.1. It reads another member of the same model, so
// the table needs a tol member.
double stepFromTolerance(const ParamPageModel &m) { return m.Get("tol") * 10; }

// One edit per step and bound kind, each with its own member.
std::vector<PageField> spinTable() {
  // The order counts: the spin test binds the tolerance to a record through index 2, so tolEdit
  // must stay third. The count edit asks for a step of 5 although integer counts move by one, and
  // noStep has no step at all.
  return {
      {.control = "fixedPos", .kind = FieldKind::DoubleEdit, .member = "a", .spin = "spinA", .step = StepKind::Fixed,
       .stepValue = 0.1, .bound = BoundKind::PositiveStepFloor},
      {.control = "unitPos", .kind = FieldKind::DoubleEdit, .member = "b", .step = StepKind::Unit,
       .bound = BoundKind::PositiveStepFloor},
      {.control = "tolEdit", .kind = FieldKind::DoubleEdit, .member = "tol"},
      {.control = "computed", .kind = FieldKind::DoubleEdit, .member = "c", .step = StepKind::Computed,
       .computeStep = stepFromTolerance, .bound = BoundKind::PositiveStepFloor},
      {.control = "notNeg", .kind = FieldKind::DoubleEdit, .member = "d", .step = StepKind::Fixed, .stepValue = 0.5,
       .bound = BoundKind::NotNegative},
      {.control = "notNegStep", .kind = FieldKind::DoubleEdit, .member = "e", .step = StepKind::Fixed,
       .stepValue = 0.5, .bound = BoundKind::NotNegativeStep},
      {.control = "count", .kind = FieldKind::IntEdit, .member = "n", .step = StepKind::Fixed, .stepValue = 5,
       .bound = BoundKind::IntegerCount},
      {.control = "free", .kind = FieldKind::DoubleEdit, .member = "g", .step = StepKind::Unit},
      {.control = "upper", .kind = FieldKind::DoubleEdit, .member = "h", .step = StepKind::Fixed, .stepValue = 10,
       .bound = BoundKind::NotNegative, .hasUpper = true, .upper = 90},
      {.control = "floatPos", .kind = FieldKind::FloatEdit, .member = "f", .step = StepKind::Fixed, .stepValue = 0.1,
       .bound = BoundKind::PositiveStepFloor},
      {.control = "noStep", .kind = FieldKind::DoubleEdit, .member = "x"},
  };
}

TEST(ParamPageModel, SpinsStepAndHoldTheirBounds) {
  struct Case {
    const char *name;
    const char *control;
    int unitMode;
    double tolerance;   // drives the computed step
    double start;
    bool up;
    double expected;
  };
  // The step comes first and the bound afterwards. fixedPos at 0.05 goes down to -0.05 and gets
  // its step, 0.1; a typed -3 goes up to -2.9 and gets 0.1 as well. notNegStep at 0.2 reaches -0.3
  // and gets 0.5, but from 0.5 it reaches exactly 0 and may keep it. upper at 85 reaches 95 and is
  // held at 90. The unit step is 1 in millimetres and 0.1 in inches.
  const Case cases[] = {
      {"fixed step up", "fixedPos", UNIT_MODE_INCH, 0, 1.0, true, 1.1},
      {"fixed step is the same in millimetres", "fixedPos", UNIT_MODE_MM, 0, 1.0, false, 0.9},
      {"spin control names its edit", "spinA", UNIT_MODE_MM, 0, 2.0, true, 2.1},
      {"down from the step gives the step", "fixedPos", UNIT_MODE_MM, 0, 0.1, false, 0.1},
      {"down below zero gives the step", "fixedPos", UNIT_MODE_MM, 0, 0.05, false, 0.1},
      {"up from a typed negative stays positive", "fixedPos", UNIT_MODE_MM, 0, -3, true, 0.1},
      {"unit step in millimetres", "unitPos", UNIT_MODE_MM, 0, 5, true, 6},
      {"unit step in inches", "unitPos", UNIT_MODE_INCH, 0, 5, true, 5.1},
      {"unit step floor", "unitPos", UNIT_MODE_MM, 0, 1, false, 1},
      {"computed step", "computed", UNIT_MODE_MM, 0.01, 1, true, 1.1},
      {"computed floor", "computed", UNIT_MODE_MM, 0.01, 0.1, false, 0.1},
      {"computed step of zero takes the unit step", "computed", UNIT_MODE_MM, 0, 3, false, 2},
      {"zero computed step never writes zero", "computed", UNIT_MODE_INCH, 0, 0.1, false, 0.1},
      {"negative computed step takes the unit step", "computed", UNIT_MODE_INCH, -1, 1, true, 1.1},
      {"not negative stops at zero", "notNeg", UNIT_MODE_MM, 0, 0.2, false, 0},
      {"not negative exact", "notNeg", UNIT_MODE_MM, 0, 0.5, false, 0},
      {"not negative keeps positive", "notNeg", UNIT_MODE_MM, 0, 2, false, 1.5},
      {"not negative with step floor", "notNegStep", UNIT_MODE_MM, 0, 0.2, false, 0.5},
      {"zero allowed with step floor", "notNegStep", UNIT_MODE_MM, 0, 0.5, false, 0},
      {"count steps by one", "count", UNIT_MODE_MM, 0, 3, true, 4},
      {"count down", "count", UNIT_MODE_MM, 0, 3, false, 2},
      {"count floor", "count", UNIT_MODE_MM, 0, 1, false, 1},
      {"no bound goes negative", "free", UNIT_MODE_MM, 0, 0.5, false, -0.5},
      {"upper bound on the up arrow", "upper", UNIT_MODE_MM, 0, 85, true, 90},
      {"below the upper bound", "upper", UNIT_MODE_MM, 0, 70, true, 80},
      {"float member down from its step gives the step", "floatPos", UNIT_MODE_MM, 0, 0.1, false, double(0.1f)},
      {"float member up", "floatPos", UNIT_MODE_MM, 0, 0.2, true, double(0.2f + 0.1f)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Rec rec{};
    rec.d1 = c.tolerance;
    // The table is changed before the model is built from it, so that Load() brings the tolerance
    // in from d1.
    ParamPageModel withTol([&] {
      auto t = spinTable();
      t[2].loadFrom = dbl(offsetof(Rec, d1));
      return t;
    }());
    const RecordRef records[] = {RecordOf(&rec)};
    withTol.Load(records, c.unitMode);
    // Finds the edit by its own name or by that of its spin control, so spinA leads to the field
    // of fixedPos.
    const PageField *f = withTol.Field(c.control);
    ASSERT_NE(f, nullptr);
    withTol.Set(f->member, c.start);
    EXPECT_TRUE(withTol.Spin(c.control, c.up));
    EXPECT_NEAR(withTol.Get(f->member), c.expected, 1e-12);
    // The margin above would let a tiny negative value through. This bound has to leave something
    // truly above zero, even when the computed step is zero or negative.
    if (f->bound == BoundKind::PositiveStepFloor) {
      EXPECT_GT(withTol.Get(f->member), 0);
    }
  }
}

TEST(ParamPageModel, SpinNeedsAStep) {
  ParamPageModel m(spinTable());
  m.Set("x", 4);
  EXPECT_FALSE(m.Spin("noStep", true));
  EXPECT_FALSE(m.Spin("unknown", true));
  EXPECT_EQ(m.Get("x"), 4);
}

TEST(ParamPageModel, TextIsWrittenAndReadInTheCLocale) {
  const char *previous = std::setlocale(LC_ALL, nullptr);
  // A copy is needed, since the next setlocale() call may overwrite the text that the pointer
  // leads to.
  const std::string saved = previous ? previous : "C";
  // German writes a comma as the decimal sign, so text made or read by the process locale would
  // show up here. A failed setlocale() changes nothing, so a skip needs no restoring.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  struct Case {
    const char *control;
    double value;
    const char *text;
  };
  const std::vector<PageField> fields = {
      {.control = "dbl", .kind = FieldKind::DoubleEdit, .member = "d"},
      {.control = "flt", .kind = FieldKind::FloatEdit, .member = "f"},
      {.control = "int", .kind = FieldKind::IntEdit, .member = "i"},
  };
  // Doubles are written with up to 15 significant digits and singles with 6, without trailing
  // zeros: 1.234567890123 in the float edit becomes 1.23457, and 0.5 stays 0.5.
  const Case cases[] = {
      {"dbl", 1.234567890123456789, "1.23456789012346"},
      {"dbl", 0.5, "0.5"},
      {"dbl", -1e-20, "-1e-20"},
      {"flt", 1.234567890123, "1.23457"},
      {"flt", 2.5, "2.5"},
      {"int", 42, "42"},
      {"int", -7, "-7"},
  };
  for (const Case &c : cases) {
    ParamPageModel m(fields);
    m.Set(m.Field(c.control)->member, c.value);
    EXPECT_EQ(m.Text(c.control), c.text) << c.control;
    // A second model reads the text and must write the same text again. The values are not
    // compared, because digits beyond the written ones are lost.
    ParamPageModel back(fields);
    EXPECT_EQ(back.ReadText(c.control, m.Text(c.control)), "") << c.text;
    EXPECT_EQ(back.Text(c.control), c.text);
  }
  ParamPageModel m(fields);
  EXPECT_EQ(m.ReadText("dbl", "2,5"), kEnterNumberText);
  EXPECT_EQ(m.ReadText("dbl", " 2.5 "), "");
  EXPECT_EQ(m.Get("d"), 2.5);
  // The locale belongs to the whole process, so later tests would inherit the German one. The
  // checks after the switch have to stay EXPECT, as a failed ASSERT would return before this line.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(ParamPageModel, UnreadableTextKeepsTheMemberAndNamesTheKind) {
  struct Case {
    const char *control;
    const char *text;
    const char *message;
  };
  // Besides plain rubbish there are texts that strtod() would take: nan and inf, and 1e999, which
  // overflows a double. 9999999999 is beyond 32 bits. In "3 4" the leading 3 is not taken either,
  // as the whole text has to be one number.
  const Case cases[] = {
      {"dbl", "", kEnterNumberText},     {"dbl", "abc", kEnterNumberText},   {"dbl", "1.2.3", kEnterNumberText},
      {"dbl", "nan", kEnterNumberText},  {"dbl", "inf", kEnterNumberText},   {"dbl", "1e999", kEnterNumberText},
      {"flt", "-", kEnterNumberText},    {"flt", "3 4", kEnterNumberText},   {"int", "1.5", kEnterIntegerText},
      {"int", "", kEnterIntegerText},    {"int", "9999999999", kEnterIntegerText},
      {"int", "x1", kEnterIntegerText},
  };
  const std::vector<PageField> fields = {
      {.control = "dbl", .kind = FieldKind::DoubleEdit, .member = "d", .initial = 7},
      {.control = "flt", .kind = FieldKind::FloatEdit, .member = "f", .initial = 7},
      {.control = "int", .kind = FieldKind::IntEdit, .member = "i", .initial = 7},
  };
  for (const Case &c : cases) {
    ParamPageModel m(fields);
    EXPECT_EQ(m.ReadText(c.control, c.text), c.message) << '"' << c.text << '"';
    EXPECT_EQ(m.Get(m.Field(c.control)->member), 7) << c.text;
  }
}

TEST(ParamPageModel, RangeChecksFillTheirMessageWithTheBounds) {
  // The bounds belong to the range, so 90 and 1 pass and 90.0001 does not. The ratio edit starts
  // at 7, outside its own range: a refused text keeps the old value, and that value is not checked
  // itself.
  const std::vector<PageField> fields = {
      {.control = "angle", .kind = FieldKind::DoubleEdit, .member = "a", .initial = 7, .hasRange = true,
       .rangeMin = 0, .rangeMax = 90},
      {.control = "ratio", .kind = FieldKind::FloatEdit, .member = "r", .initial = 7, .hasRange = true,
       .rangeMin = 0.5, .rangeMax = 1.25},
      {.control = "count", .kind = FieldKind::IntEdit, .member = "n", .initial = 7, .hasRange = true, .rangeMin = 1,
       .rangeMax = 10},
  };
  struct Case {
    const char *control;
    const char *text;
    const char *message;
    double member;
  };
  const Case cases[] = {
      {"angle", "45", "", 45},
      {"angle", "90", "", 90},
      {"angle", "90.0001", "Please enter a number between 0 and 90.", 7},
      {"angle", "-1", "Please enter a number between 0 and 90.", 7},
      {"angle", "x", kEnterNumberText, 7},
      {"ratio", "2", "Please enter a number between 0.5 and 1.25.", 7},
      {"count", "11", "Please enter an integer between 1 and 10.", 7},
      {"count", "1", "", 1},
      {"count", "1.5", kEnterIntegerText, 7},
  };
  for (const Case &c : cases) {
    ParamPageModel m(fields);
    EXPECT_EQ(m.ReadText(c.control, c.text), c.message) << c.control << ' ' << c.text;
    EXPECT_EQ(m.Get(m.Field(c.control)->member), c.member) << c.control << ' ' << c.text;
  }
}

TEST(ParamPageModel, LeavingACheckedEditTakesAChangedValueWithItsBound) {
  const std::vector<PageField> fields = {
      {.control = "depth", .kind = FieldKind::DoubleEdit, .member = "depth", .initial = 2, .step = StepKind::Fixed,
       .stepValue = 0.1, .bound = BoundKind::PositiveStepFloor, .checkOnFocusLoss = true, .waitWhileTyping = true},
      {.control = "angle", .kind = FieldKind::DoubleEdit, .member = "angle", .initial = 2,
       .bound = BoundKind::NotNegative, .hasUpper = true, .upper = 90, .checkOnFocusLoss = true},
      {.control = "plain", .kind = FieldKind::DoubleEdit, .member = "plain", .initial = 2},
  };
  struct Case {
    const char *control;
    const char *text;
    bool changes;
    double bounded;   // the member after the texts were taken and the bound applied
  };
  // The same -0 shows what waiting means: for depth it is an unfinished number and is ignored, for
  // angle it is read as zero, differs from 2 and is taken. 2.0 is another text for the same value,
  // so it is no change. For depth, -5 is taken and the bound then lifts it to the step of 0.1; for
  // angle, 120 is cut to 90.
  const Case cases[] = {
      {"depth", "2", false, 2},     {"depth", "2.0", false, 2},   {"depth", "3", true, 3},
      {"depth", "-0", false, 2},    {"depth", "-", false, 2},     {"depth", ".", false, 2},
      {"depth", "-5", true, 0.1},   {"depth", "abc", false, 2},   {"angle", "-0", true, 0},
      {"angle", "-3", true, 0},     {"angle", "120", true, 90},   {"plain", "5", false, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.control) + " " + c.text);
    ParamPageModel m(fields);
    EXPECT_EQ(m.FocusLossChanges(c.control, c.text), c.changes);
    if (!c.changes) continue;
    ASSERT_EQ(m.ReadText(c.control, c.text), "");
    // ReadText() takes the value as typed, even -5; the bound is a step of its own and has to come
    // after it.
    m.ApplyBound(c.control);
    EXPECT_EQ(m.Get(m.Field(c.control)->member), c.bounded);
  }
}

// Two records: fields of every conversion, a field loaded from one place and stored to another.
std::vector<PageField> conversionTable() {
  // The radio buttons share one member, as do the check bits, and the first control of each group
  // names the place in the record for the whole group. The list keeps an index in its member,
  // while the record holds one of the codes 100, 110 and 120. The flag called off is set when its
  // record field is 0.
  return {
      {.control = "depth", .kind = FieldKind::DoubleEdit, .member = "depth", .loadFrom = dbl(offsetof(Rec, d1)),
       .storeTo = dbl(offsetof(Rec, d1))},
      {.control = "single", .kind = FieldKind::FloatEdit, .member = "single", .loadFrom = dbl(offsetof(Rec, d2)),
       .storeTo = dbl(offsetof(Rec, d2))},
      {.control = "moved", .kind = FieldKind::DoubleEdit, .member = "moved", .loadFrom = dbl(offsetof(Rec, d3)),
       .storeTo = dbl(offsetof(Rec, d3), 1)},
      {.control = "modeA", .kind = FieldKind::Radio, .member = "mode", .code = 4, .loadFrom = i32(offsetof(Rec, i1)),
       .storeTo = i32(offsetof(Rec, i1))},
      {.control = "modeB", .kind = FieldKind::Radio, .member = "mode", .code = 5},
      {.control = "off", .kind = FieldKind::CheckFlag, .member = "off", .loadFrom = i32(offsetof(Rec, i2)),
       .storeTo = i32(offsetof(Rec, i2)), .conversion = Conversion::InvertedFlag},
      {.control = "bitXY", .kind = FieldKind::CheckBit, .member = "planes", .code = 1,
       .loadFrom = i32(offsetof(Rec, i3)), .storeTo = i32(offsetof(Rec, i3))},
      {.control = "bitXZ", .kind = FieldKind::CheckBit, .member = "planes", .code = 2},
      {.control = "list", .kind = FieldKind::List, .member = "kind", .listCodes = {100, 110, 120},
       .listItems = {"Drill", "Tap", "Bore"}, .loadFrom = i32(offsetof(Rec, i4)), .storeTo = i32(offsetof(Rec, i4))},
      {.control = "flag", .kind = FieldKind::CheckFlag, .member = "flag", .loadFrom = i32(offsetof(Rec, pad)),
       .storeTo = i32(offsetof(Rec, pad)), .conversion = Conversion::ZeroOneFlag},
      {.control = "narrow", .kind = FieldKind::DoubleEdit, .member = "narrow", .loadFrom = flt(offsetof(Rec, f1)),
       .storeTo = flt(offsetof(Rec, f1))},
  };
}

TEST(ParamPageModel, UntouchedLoadAndStoreGivesTheRecordsBack) {
  Rec a{};
  a.d1 = 12.345678901234567;
  a.d2 = 0.375;   // exact in single precision
  a.d3 = -4.25;
  a.i1 = 5;
  a.i2 = 0;
  // Bits 2 and 4. The table has controls for bits 1 and 2, so this also shows that a bit without a
  // control survives loading and storing.
  a.i3 = 6;
  a.i4 = 120;
  a.f1 = 1.5f;
  a.pad = 1;
  Rec out{};
  out = a;
  Rec second{};
  // A value that must not be picked up: d3 is loaded from the first record, and a mix-up would
  // show 99.
  second.d3 = 99;
  const RecordRef in[] = {RecordOf(&a), RecordOf(&second)};
  ParamPageModel m(conversionTable());
  m.Load(in, UNIT_MODE_MM);
  EXPECT_EQ(m.Get("off"), 1);
  EXPECT_EQ(m.Get("kind"), 2);
  // The targets start out as zero, so a non-zero value found below was written by Store() and is
  // not left over.
  Rec stored{};
  Rec storedSecond{};
  const RecordRef back[] = {RecordOf(&stored), RecordOf(&storedSecond)};
  m.Store(back);
  EXPECT_EQ(stored.d1, a.d1);
  EXPECT_EQ(stored.d2, a.d2);
  EXPECT_EQ(stored.i1, a.i1);
  EXPECT_EQ(stored.i2, a.i2);
  EXPECT_EQ(stored.i3, a.i3);
  EXPECT_EQ(stored.i4, a.i4);
  EXPECT_EQ(stored.f1, a.f1);
  EXPECT_EQ(stored.pad, a.pad);
  EXPECT_EQ(stored.d3, 0) << "moved field stores into the second record";
  EXPECT_EQ(storedSecond.d3, a.d3);
}

TEST(ParamPageModel, ConversionsOnTheWayIn) {
  struct Case {
    const char *name;
    double d2;       // into the float member
    int32_t i2;      // inverted flag
    int32_t i4;      // list code
    int32_t pad;     // 0/1 flag
    double single, off, kind, flag;
  };
  // Into the float member, 1.23456789 is rounded to the nearest single and 1e300 is held at
  // FLT_MAX. For flags any value but 0 counts as set, so 7 and -2 give 1, and the inverted one
  // turns -3 into 0. In the list, 110 is the second code and gives index 1, while 999 is not in
  // the table and falls back to 0.
  const Case cases[] = {
      {"more than six digits round to single precision", 1.23456789, 1, 110, 7, double(1.23456789f), 0, 1, 1},
      {"beyond the float range clamps", 1e300, 0, 999, 0, double(FLT_MAX), 1, 0, 0},
      {"below the float range clamps", -1e300, -3, 100, -2, -double(FLT_MAX), 0, 0, 1},
      {"infinity is never stored", std::numeric_limits<double>::infinity(), 0, 120, 0, double(FLT_MAX), 1, 2, 0},
      {"NaN stores 0", std::numeric_limits<double>::quiet_NaN(), 0, 120, 0, 0, 1, 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Rec a{};
    a.d2 = c.d2;
    a.i2 = c.i2;
    a.i4 = c.i4;
    a.pad = c.pad;
    Rec unused{};
    const RecordRef in[] = {RecordOf(&a), RecordOf(&unused)};
    ParamPageModel m(conversionTable());
    m.Load(in, UNIT_MODE_MM);
    EXPECT_EQ(m.Get("single"), c.single);
    EXPECT_EQ(m.Get("off"), c.off);
    EXPECT_EQ(m.Get("kind"), c.kind);
    EXPECT_EQ(m.Get("flag"), c.flag);
    Rec out{};
    const RecordRef back[] = {RecordOf(&out), RecordOf(&unused)};
    m.Store(back);
    // The record gets the value the member holds and not the one it was loaded with, so an
    // infinity comes back as FLT_MAX and a NaN as 0.
    EXPECT_TRUE(std::isfinite(out.d2));
    EXPECT_EQ(out.d2, c.single);
  }
}

TEST(ParamPageModel, FieldsOutsideTheirRecordAreLeftAlone) {
  // A double takes eight bytes, so one that starts four bytes before the end would run past the
  // record. Field b names record 5 where the array has a single entry. Both must be skipped in
  // either direction.
  const std::vector<PageField> fields = {
      {.control = "a", .kind = FieldKind::DoubleEdit, .member = "a", .initial = 3, .loadFrom = dbl(sizeof(Rec) - 4),
       .storeTo = dbl(sizeof(Rec) - 4)},
      {.control = "b", .kind = FieldKind::DoubleEdit, .member = "b", .initial = 3, .loadFrom = dbl(0, 5),
       .storeTo = dbl(0, 5)},
  };
  Rec a{};
  // Lies in just the bytes that a double stored at that offset would overwrite first.
  a.pad = 77;
  const RecordRef in[] = {RecordOf(&a)};
  ParamPageModel m(fields);
  m.Load(in, UNIT_MODE_MM);
  EXPECT_EQ(m.Get("a"), 3);
  EXPECT_EQ(m.Get("b"), 3);
  m.Store(in);
  EXPECT_EQ(a.pad, 77);
}

TEST(ParamPageModel, ClicksSetModesAndFlags) {
  int changes = 0;
  ParamPageModel hooked(conversionTable(), {.afterChange = [&](ParamPageModel &) { ++changes; }});
  hooked.Click("modeB");
  EXPECT_EQ(hooked.Get("mode"), 5);
  hooked.Click("modeA");
  EXPECT_EQ(hooked.Get("mode"), 4);
  // Check bits toggle their own bit in the shared member: 1 and 2 together give 3, and the second
  // click on bitXY leaves 2.
  hooked.Click("bitXY");
  hooked.Click("bitXZ");
  EXPECT_EQ(hooked.Get("planes"), 3);
  hooked.Click("bitXY");
  EXPECT_EQ(hooked.Get("planes"), 2);
  hooked.Click("flag");
  EXPECT_EQ(hooked.Get("flag"), 1);
  hooked.Click("flag");
  EXPECT_EQ(hooked.Get("flag"), 0);
  hooked.SelectListIndex("list", 1);
  EXPECT_EQ(hooked.Get("kind"), 1);
  // Two radio clicks, three on bits, two on the flag and one list choice make 8, so the hook runs
  // once for each action.
  EXPECT_EQ(changes, 8);
}

struct Recorded {
  std::string what;
  std::string control;
  int value;
};

class RecordingControls : public PageControls {
public:
  void SetChecked(const char *c, bool on) override { calls.push_back({"check", c, on}); }
  void EnableControl(const char *c, bool on) override { calls.push_back({"enable", c, on}); }
  void ShowPicture(const char *c, int p) override { calls.push_back({"picture", c, p}); }
  void FillList(const char *c, const std::vector<const char *> &items, int sel) override {
    // Packs selection and item count into one number: index 1 of two items gives 102.
    calls.push_back({"list", c, sel * 100 + int(items.size())});
  }
  void SetModified() override { calls.push_back({"modified", "", 1}); }
  int find(const std::string &what, const std::string &control) const {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].what == what && calls[i].control == control) return int(i);
    }
    return -1;
  }
  // Gives -1 for a call that was not made. That differs from the 0 of a false, so a forgotten
  // control also fails a check that expects it disabled.
  int value(const std::string &what, const std::string &control) const {
    const int at = find(what, control);
    return at < 0 ? -1 : calls[std::size_t(at)].value;
  }
  std::vector<Recorded> calls;
};

std::vector<PageField> modeTable() {
  // An enable rule names a member and the codes for which the control is usable; without a rule it
  // stays usable. length and pickZ share a member but not a rule: code 5 disables the edit and
  // keeps the pick usable.
  return {
      {.control = "linear", .kind = FieldKind::Radio, .member = "move", .code = 4},
      {.control = "radial", .kind = FieldKind::Radio, .member = "move", .code = 5},
      {.control = "none", .kind = FieldKind::Radio, .member = "move", .code = 0},
      {.control = "length", .kind = FieldKind::DoubleEdit, .member = "length", .spin = "lengthSpin",
       .step = StepKind::Unit, .enable = {"move", {4}}},
      {.control = "radius", .kind = FieldKind::DoubleEdit, .member = "radius", .enable = {"move", {5}}},
      {.control = "pickZ", .kind = FieldKind::Pick, .member = "length", .enable = {"move", {4, 5}}},
      {.control = "picture", .kind = FieldKind::Picture, .member = "move", .pictures = {{4, 601}, {5, 602}, {0, 600}}},
      {.control = "cycle", .kind = FieldKind::List, .member = "cycle", .listItems = {"a", "b"}},
  };
}

TEST(ParamPageModel, UpdateRunsChecksEnablingPicturesListsThenTheMark) {
  struct Case {
    int move;
    bool length, radius, pick;
    int picture;
  };
  // Code 9 is not in the table: no radio button is on, the controls with an enable rule are
  // disabled, and the picture falls back to the first in its list, 601.
  const Case cases[] = {{4, true, false, true, 601}, {5, false, true, true, 602}, {0, false, false, false, 600},
                        {9, false, false, false, 601}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.move);
    int extra = 0;
    ParamPageModel m(modeTable(), {.extraUpdate = [&](const ParamPageModel &, PageControls *) { ++extra; },
                                   .markModified = true});
    m.Set("move", c.move);
    m.Set("cycle", 1);
    RecordingControls rc;
    m.UpdateControls(&rc);
    EXPECT_EQ(rc.value("check", "linear"), c.move == 4);
    EXPECT_EQ(rc.value("check", "radial"), c.move == 5);
    EXPECT_EQ(rc.value("check", "none"), c.move == 0);
    EXPECT_EQ(rc.value("enable", "length"), c.length);
    // The spin control has no entry of its own and follows its edit.
    EXPECT_EQ(rc.value("enable", "lengthSpin"), c.length);
    EXPECT_EQ(rc.value("enable", "radius"), c.radius);
    EXPECT_EQ(rc.value("enable", "pickZ"), c.pick);
    EXPECT_EQ(rc.value("enable", "linear"), 1);
    EXPECT_EQ(rc.value("picture", "picture"), c.picture);
    EXPECT_EQ(rc.value("list", "cycle"), 102);
    EXPECT_EQ(extra, 1);
    // The order of the steps.
    EXPECT_LT(rc.find("check", "none"), rc.find("enable", "linear"));
    // A call that was not made has position -1 and would pass as the earlier one, but the value
    // checks above fail in that case.
    EXPECT_LT(rc.find("enable", "pickZ"), rc.find("picture", "picture"));
    EXPECT_LT(rc.find("picture", "picture"), rc.find("list", "cycle"));
    EXPECT_EQ(rc.calls.back().what, "modified");
  }
}

TEST(ParamPageModel, SpinsBesideDisabledEditsStillAct) {
  ParamPageModel m(modeTable());
  m.Set("move", 0);
  m.Set("length", 2);
  ASSERT_FALSE(m.IsEnabled(*m.Field("length")));
  EXPECT_TRUE(m.Spin("lengthSpin", true));
  // Without a Load() the unit step is the millimetre one, so 2 + 1 = 3.
  EXPECT_EQ(m.Get("length"), 3);
}

// A sheet as the picker sees it: hidden while the pick runs.
class FakeSheet : public PickerDialog {
public:
  void Hide() override { shown = false; }
  void Show() override { shown = true; }
  // Asks first whether the picker belongs to this page and fetches the result only then. Finish()
  // tells whether a clicked point was taken, so a cancel can share this path.
  void OnPickFinished(CViewInteractor *picker) override {
    finished = true;
    if (page && page->IsPicker(picker)) set = page->Finish(model);
  }
  void OnPickerCancelled(CViewInteractor *picker) override { OnPickFinished(picker); }
  bool shown = true;
  bool finished = false;
  bool set = false;
  PagePicks *page = nullptr;
  ParamPageModel *model = nullptr;
};

TEST(ParamPageModel, PicksTakeThePointOnlyAfterAClick) {
  // DepthFromTop measures downwards from an extra value: topZ 10 and a point at Z -3.5 give 10 -
  // (-3.5) = 13.5. Without a rule the member gets the point's Z itself, rounded to single
  // precision for a float edit.
  const std::vector<PageField> fields = {
      {.control = "depth", .kind = FieldKind::DoubleEdit, .member = "depth", .initial = 5},
      {.control = "pickDepth", .kind = FieldKind::Pick, .member = "depth", .pick = PickRule::DepthFromTop,
       .pickExtra = "topZ"},
      {.control = "level", .kind = FieldKind::FloatEdit, .member = "level", .initial = 7},
      {.control = "pickLevel", .kind = FieldKind::Pick, .member = "level"},
  };
  enum class End { Click, RightButton, Cancel };
  struct Case {
    const char *name;
    const char *button;
    End end;
    // Left at the origin for the endings without a click. Taking it by mistake would show as 10
    // for depth or 0 for level instead of 5 and 7.
    Point3 point;
    const char *member;
    double expected;
  };
  const Case cases[] = {
      {"depth from the top Z", "pickDepth", End::Click, {1, 2, -3.5}, "depth", 13.5},
      {"level in single precision", "pickLevel", End::Click, {0, 0, 0.1}, "level", double(0.1f)},
      {"a click at the origin counts", "pickLevel", End::Click, {0, 0, 0}, "level", 0},
      {"right button keeps the value", "pickDepth", End::RightButton, {}, "depth", 5},
      {"a cancel keeps the value", "pickLevel", End::Cancel, {}, "level", 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Begin() is not handed this slot, yet the picker turns up in it below.
    CInteractorSlot slot;
    ParamPageModel m(fields);
    m.SetExtra("topZ", 10);
    PagePicks picks;
    FakeSheet sheet;
    sheet.page = &picks;
    sheet.model = &m;
    picks.Begin(c.button, &sheet);
    ASSERT_TRUE(picks.Pending());
    EXPECT_FALSE(sheet.shown);
    EXPECT_EQ(slot.m_picking, 1);
    CViewInteractor *active = slot.GetActive();
    ASSERT_NE(active, nullptr);
    switch (c.end) {
      case End::Click: active->OnLButtonDown(nullptr, 10, 20, c.point); break;
      case End::RightButton: active->OnRButtonDown(nullptr, 10, 20, c.point); break;
      // Replacing the running command with none is how a cancel reaches the picker.
      case End::Cancel: slot.ReplaceActiveCommand(nullptr); break;
    }
    EXPECT_TRUE(sheet.shown);
    EXPECT_TRUE(sheet.finished);
    EXPECT_FALSE(picks.Pending());
    EXPECT_EQ(sheet.set, c.end == End::Click);
    EXPECT_EQ(m.Get(c.member), c.expected);
    EXPECT_EQ(slot.m_picking, 0);
    EXPECT_EQ(slot.GetActive(), nullptr);
  }
}

TEST(ParamPageModel, ARestoreWhilePendingKeepsTheValue) {
  const std::vector<PageField> fields = {
      {.control = "level", .kind = FieldKind::DoubleEdit, .member = "level", .initial = 7},
      {.control = "pickLevel", .kind = FieldKind::Pick, .member = "level"},
  };
  ParamPageModel m(fields);
  PagePicks picks;
  // No page is set, so this sheet cannot fetch a result by itself and the test calls Finish()
  // directly.
  FakeSheet sheet;
  picks.Begin("pickLevel", &sheet);
  // The sheet comes back by another road: no click, so no (0,0,0).
  sheet.Show();
  // Finish() without a click leaves the member alone but still ends the pick.
  EXPECT_FALSE(picks.Finish(&m));
  EXPECT_EQ(m.Get("level"), 7);
  EXPECT_FALSE(picks.Pending());
}

}  // namespace
