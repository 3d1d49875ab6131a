/*
 * Feeds comma-separated command texts to the parsers and checks the fields they fill in plain
 * structs. A struct is first initialised or cleared, then parsed; keywords select codes or decide
 * which field the following number goes to, while the tool data and cutter texts go by position.
 * Fields the text does not name keep their starting values.
 */
#include "post/PostCommand.h"

#include "core/status.h"

#include <gtest/gtest.h>

namespace {

// EXPECT_EQ is used because the fatal ASSERT form cannot stand in a function that returns a value.
// Each call starts from a fresh word, so nothing carries over between texts.
SpindleWord spindle(const char *text) {
  SpindleWord w;
  PostCommandInitSpindle(&w);
  EXPECT_EQ(PostCommandParseSpindle(text, &w), ST_OK);
  return w;
}

TEST(PostCommandSpindle, KeywordsChooseWhatTheNumbersAre) {
  const SpindleWord rpm = spindle("RPM,1200,CLW");
  EXPECT_EQ(rpm.speed, 1200.0);
  EXPECT_EQ(rpm.speedTypeCode, 10);
  EXPECT_EQ(rpm.direction, 5);
  EXPECT_EQ(rpm.maxSpeed, 1200.0);  // no MAXRPM: the speed

  EXPECT_EQ(spindle("1500.5").speed, 1500.5);  // a real when no unit precedes it
  EXPECT_EQ(spindle("RPM,1500.5").speed, 1500.0);  // a whole number after a unit

  const SpindleWord css = spindle("CSS,200,MAXRPM,3000,CCLW");
  EXPECT_EQ(css.speedMode, 8);
  EXPECT_EQ(css.speedTypeCode, 11);
  EXPECT_EQ(css.speed, 200.0);
  EXPECT_EQ(css.maxSpeed, 3000.0);
  EXPECT_EQ(css.direction, 6);

  // HIGH between RANGE and its number does not break the link: 2 still becomes the range.
  const SpindleWord other = spindle("SMM,80,RANGE,HIGH,2,OFF,7,LOCK,9,,ON");
  EXPECT_EQ(other.speedMode, 9);
  EXPECT_EQ(other.speedTypeCode, 10);
  EXPECT_EQ(other.range, 2.0);
  EXPECT_EQ(other.offValue, 7.0);
  EXPECT_EQ(other.lockValue, 9.0);
  EXPECT_EQ(other.state, 1);

  // An empty text shows the plain starting values.
  const SpindleWord start = spindle("");
  EXPECT_EQ(start.speedMode, 7);
  EXPECT_EQ(start.state, 1);
  EXPECT_EQ(start.direction, 5);
  EXPECT_EQ(start.speed, 0.0);
}

TEST(PostCommandWords, CoolantToolLoadUnitsDataAndCutter) {
  CoolantWord c;
  PostCommandInitCoolant(&c);
  PostCommandParseCoolant("FLOOD,NEXT", &c);
  EXPECT_EQ(c.mode, 2);
  EXPECT_EQ(c.timing, 7);
  PostCommandInitCoolant(&c);
  PostCommandParseCoolant("OFF", &c);
  EXPECT_EQ(c.mode, 6);
  EXPECT_EQ(c.timing, 8);
  PostCommandInitCoolant(&c);
  PostCommandParseCoolant("2.5,MIST,7", &c);  // only a first field is a value
  EXPECT_EQ(c.value, 2.5);
  EXPECT_EQ(c.mode, 1);

  ToolLoadWord t;
  PostCommandInitToolLoad(&t);
  int state = 0;
  // RADIUS is followed by two numbers: the later one, 3, ends up as the radius and the earlier
  // one, 2, as the previous radius.
  PostCommandParseToolLoad("5,LENGTH,4.5,ADJUST,5,RADIUS,2,3,OFF,NOW,MANUAL", &t, &state);
  EXPECT_EQ(t.toolNumber, 5);
  EXPECT_EQ(t.length, 4.5);
  EXPECT_EQ(t.adjustRegister, 5);
  EXPECT_EQ(t.radius, 3.0);
  EXPECT_EQ(t.previousRadius, 2.0);
  EXPECT_EQ(t.compensation, 2);
  EXPECT_EQ(t.timing, 8);
  EXPECT_EQ(t.manual, 1);
  EXPECT_EQ(state, 3);

  UnitsWord u;
  PostCommandInitUnits(&u);
  PostCommandParseUnits("METRIC", &u);
  EXPECT_EQ(u.units, 0);
  PostCommandParseUnits("UNIT,4,NOW", &u);
  EXPECT_EQ(u.units, 4);
  EXPECT_EQ(u.timing, 8);

  ToolDataWord d;
  PostCommandClearToolData(&d);
  PostCommandParseToolData("1,2,3,4", &d);  // four fields: nothing
  EXPECT_EQ(d.numFlutes, 0);
  // Without the empty field five values remain: 1, 2, 3, 4 and 0.75. The flutes come from the
  // second, not the first.
  PostCommandParseToolData("1,,2,3,4,0.75", &d);  // empty fields are skipped
  EXPECT_EQ(d.numFlutes, 2);
  EXPECT_EQ(d.adjustRegister, 3);
  EXPECT_EQ(d.cutcomRegister, 4);
  EXPECT_EQ(d.zOffset, 0.75);

  CutterWord w;
  PostCommandClearCutter(&w);
  // Six values are one too few, so the cleared word stays as it is.
  PostCommandParseCutter("10,1,2,3,4,5", &w);
  EXPECT_EQ(w.value[0], 0.0);
  PostCommandParseCutter("10,1,2,3,4,5,75", &w);
  // The first value is also halved, from 10 to 5.
  const double expected[7] = {5, 1, 2, 3, 5, 4, 75};  // the fifth and sixth values change places
  for (int i = 0; i < 7; ++i) EXPECT_EQ(w.value[i], expected[i]) << i;
}

}  // namespace
