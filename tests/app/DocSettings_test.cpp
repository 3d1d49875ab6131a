/*
 * Checks how the document settings and feeds go to and from a profile of text values. A map in
 * memory takes the place of the profile, so each test plants texts, runs a read and looks at the
 * fields, or runs a write and looks at the texts. The read cases start from default objects,
 * because a refused text shows itself by the default that remains. The round trip writes, reads
 * and writes again, and compares the two profiles whole. The locale is shared by the process, so
 * the test that changes it puts it back.
 */
#include "app/DocSettings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <string>

namespace {

// Keeps the profile in a map. Read tells a missing key (returns 0, text untouched) from a key that
// is present, and a later Write to the same key replaces the earlier text.
class MapProfile : public SettingsProfile {
public:
  std::map<std::string, std::string> values;
  int Read(const char *key, std::string *text) override {
    auto it = values.find(key);
    if (it == values.end()) return 0;
    *text = it->second;
    return 1;
  }
  void Write(const char *key, const std::string &text) override { values[key] = text; }
};

// One profile value and the field it must leave (read back through a getter).
struct ReadCase {
  const char *key, *text;
  double expected;
  // Returns double so that one table can hold int, colour and floating fields; a 32-bit integer
  // converts to double exactly, so the comparison loses nothing.
  double (*field)(const DocSettings &);
};

double modelUnits(const DocSettings &s) { return s.modelUnits; }
double stockTolEnglish(const DocSettings &s) { return s.stockTol[0]; }
double stockTolMetric(const DocSettings &s) { return s.stockTol[1]; }
double stockTransparency(const DocSettings &s) { return s.stockTransparency; }
double displayMode(const DocSettings &s) { return s.displayMode; }
double partTolMetric(const DocSettings &s) { return s.partTol[1]; }
double partTolEnglish(const DocSettings &s) { return s.partTol[0]; }
double sampling(const DocSettings &s) { return s.partSamplingFactor; }
double hookupEnglish(const DocSettings &s) { return s.hookupTol[0]; }
double toolDisplayMode(const DocSettings &s) { return s.toolDisplayMode; }
double linearized(const DocSettings &s) { return s.outputLinearizedArcs; }
double simulationModule(const DocSettings &s) { return s.simulationModule; }
double snapMode(const DocSettings &s) { return s.snapMode; }
double simSpeed(const DocSettings &s) { return s.simulationSpeed; }
// Red is the low byte of the colour, so 300 in the profile comes back as 300 - 256 = 44.
double partRed(const DocSettings &s) { return s.partColor & 0xFF; }
// Read after the same PartColor key as partRed, which shows that one key fills both part colours.
double partRed2(const DocSettings &s) { return s.partColor2 & 0xFF; }
double background(const DocSettings &s) { return s.backgroundColor; }
double hideGrid(const DocSettings &s) { return s.hideGrid; }

// The table sits on the edges of each rule: a stock tolerance of 10 is taken and 11 is refused,
// tool display mode 3 is taken and 4 refused. Colours follow another rule: components are cut to
// their low byte, not refused, so "-1,256,511" gives 255, 0, 255, while a text with only two
// components leaves the default 0, 0, 64.
TEST(DocSettingsRead, EachKeyKeepsItsRule) {
  const ReadCase cases[] = {
      {"ModelUnits", "5", 0, modelUnits},
      {"ModelUnits", "1", 1, modelUnits},
      {"StockTolEnglish", "0", 1, stockTolEnglish},
      {"StockTolEnglish", "11", 1, stockTolEnglish},
      {"StockTolMetric", "10", 10, stockTolMetric},
      {"StockTransparency", "20", 16, stockTransparency},
      {"StockTransparency", "0", 0, stockTransparency},
      {"DisplayMode", "32797", 32799, displayMode},
      {"DisplayMode", "32798", 32798, displayMode},
      {"PartTolMetric", "0", 0.04, partTolMetric},
      {"PartTolMetric", "abc", 0.04, partTolMetric},
      {"PartTolMetric", "", 0.04, partTolMetric},
      {"PartTolEnglish", "0.005", 0.005, partTolEnglish},
      {"PartSamplingFactor", "0.1", 0.1, sampling},
      {"PartSamplingFactor", "1.5", 1.0, sampling},
      {"HookupTolEnglish", "1e-15", 1e-6, hookupEnglish},
      {"ToolDisplayMode", "3", 3, toolDisplayMode},
      {"ToolDisplayMode", "4", 0, toolDisplayMode},
      {"OutputLinearizedArcs", "7", 7, linearized},
      {"OutputLinearizedArcs", "8", 0, linearized},
      {"SimulationModule", "0", 1, simulationModule},
      {"SimulationModule", "2", 2, simulationModule},
      {"SnapMode", "-42", -42, snapMode},
      {"SimulationSpeed", "1e-7", 0.5, simSpeed},
      {"PartColor", "300,0,0", 44, partRed},
      {"PartColor", "300,0,0", 44, partRed2},
      {"BackgroundColor", "10,20", double(MakeColorRef(0, 0, 64)), background},
      {"BackgroundColor", "1,2,3", double(MakeColorRef(1, 2, 3)), background},
      {"BackgroundColor", "-1,256,511", double(MakeColorRef(255, 0, 255)), background},
      {"HideGrid", "2", 0, hideGrid},
      {"HideGrid", "1", 1, hideGrid},
  };
  for (const ReadCase &c : cases) {
    MapProfile profile;
    profile.values[c.key] = c.text;
    // New for every case, so a value accepted earlier cannot pass for the default.
    DocSettings s;
    DocSettingsRead(&profile, &s);
    EXPECT_DOUBLE_EQ(c.field(s), c.expected) << c.key << " = \"" << c.text << "\"";
  }
}

TEST(DocSettingsRead, StringsAndTheViewer) {
  MapProfile profile;
  profile.values["OutputFolder"] = "";
  profile.values["PartsFolder"] = "/home/m/parts";
  profile.values["PostViewer"] = "<NONE>";
  DocSettings s;
  // Set beforehand so that a read which ignored the PostViewer key would leave this text behind
  // and fail.
  s.postViewer = "gedit";
  DocSettingsRead(&profile, &s);
  EXPECT_EQ(s.outputFolder, "C:");   // an empty text is not taken
  EXPECT_EQ(s.partsFolder, "/home/m/parts");
  EXPECT_EQ(s.postViewer, "");

  MapProfile written;
  // Writes to a second, empty profile; in the first one the planted keys would hide what the write
  // itself leaves out.
  DocSettingsWrite(&written, s, DocFeeds{});
  EXPECT_EQ(written.values.at("PostViewer"), "<NONE>");
  EXPECT_EQ(written.values.count("StockFolder"), 0u);   // empty strings are not written
  EXPECT_EQ(written.values.at("PostOutputFile"), "\\QuorvaneOutput");
}

// A refused value and a missing key end differently for the spindle speed. SpindleSpeed "0" is
// refused and 1200.7 stays whole, but in the rows that set another key the missing speed is
// replaced by its own truncated value, 1200. Direction 0 and a cut feed of 0.0000001 are refused
// and leave the table's values.
TEST(DocSettingsRead, FeedsKeepTheTableValueWhenTheProfileIsOutOfRange) {
  DocFeeds table;
  table.cutFeed = 20;
  table.spindleSpeed = 1200.7;
  table.spindleDirection = 1;
  struct Case {
    const char *key, *text;
    double cut, spindle;
    int direction;
  };
  // The spindle speeds are profile integers whose default is the current value truncated: a
  // profile without the key stores 1200.
  const Case cases[] = {
      {"SpindleSpeed", "0", 20, 1200.7, 1},  {"SpindleSpeed", "-5", 20, 1200.7, 1},
      {"SpindleSpeed", "900", 20, 900, 1},   {"SpindleDirection", "0", 20, 1200, 1},
      {"CutFeed", "0.0000001", 20, 1200, 1}, {"CutFeed", "35.5", 35.5, 1200, 1},
  };
  for (const Case &c : cases) {
    MapProfile profile;
    profile.values[c.key] = c.text;
    // A copy, since the read changes the feeds in place and each case needs the table's original
    // values.
    DocFeeds f = table;
    DocSettingsReadFeeds(&profile, &f);
    EXPECT_DOUBLE_EQ(f.cutFeed, c.cut) << c.key << "=" << c.text;
    EXPECT_DOUBLE_EQ(f.spindleSpeed, c.spindle) << c.key << "=" << c.text;
    EXPECT_EQ(f.spindleDirection, c.direction) << c.key << "=" << c.text;
  }
}

// With a decimal comma locale active, ordinary C formatting would print 12,5 and parse only up to
// the comma. The profile must use a point regardless, all the more as commas separate the parts of
// colours and vectors.
TEST(DocSettingsWrite, FormsAndARoundTripInADecimalCommaLocale) {
  const char *old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied into a string because the next setlocale call may overwrite the buffer that old points
  // to.
  const std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");   // stays C when the locale is missing
  DocSettings s;
  DocFeeds f;
  f.cutFeed = 12.5;
  // Written as 1500: spindle speeds are stored as whole numbers, cut off and not rounded.
  f.spindleSpeed = 1500.9;
  MapProfile profile;
  DocSettingsWrite(&profile, s, f);
  EXPECT_EQ(profile.values.at("PartTolEnglish"), "0.002000");
  // The lighting values have one decimal and the lighting vector below has three, so a finer value
  // loses digits in the file.
  EXPECT_EQ(profile.values.at("Lighting"), "0.3,0.5,1.0");
  EXPECT_EQ(profile.values.at("LightingVector"), "0.707,0.000,0.707");
  EXPECT_EQ(profile.values.at("StockColor"), "255,155,0");
  EXPECT_EQ(profile.values.at("BackgroundColor"), "0,0,64");
  EXPECT_EQ(profile.values.at("SpindleSpeed"), "1500");
  EXPECT_EQ(profile.values.at("CutFeed"), "12.500000");
  EXPECT_EQ(profile.values.at("DisplayMode"), "32799");
  EXPECT_EQ(profile.values.count("PartColor"), 1u);

  // Read back, the defaults come out as they went in (Lighting with one decimal included).
  DocSettings back;
  // Replaces the defaults with 9, so that the 0.3, 0.5 and 1.0 checked below can only come from
  // the profile.
  back.lighting[0] = back.lighting[1] = back.lighting[2] = 9;
  DocFeeds backFeeds;
  DocSettingsRead(&profile, &back);
  DocSettingsReadFeeds(&profile, &backFeeds);
  EXPECT_DOUBLE_EQ(back.lighting[0], 0.3);
  EXPECT_DOUBLE_EQ(back.lighting[1], 0.5);
  EXPECT_DOUBLE_EQ(back.lighting[2], 1.0);
  EXPECT_DOUBLE_EQ(backFeeds.cutFeed, 12.5);
  EXPECT_DOUBLE_EQ(backFeeds.spindleSpeed, 1500);
  MapProfile again;
  DocSettingsWrite(&again, back, backFeeds);
  // The second profile must equal the first key for key. The fraction of 1500.9 was lost in the
  // first write, so nothing is left to change in the second.
  EXPECT_EQ(again.values, profile.values);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// The count is maximum times speed, cut to a whole number and at least 1. 100 * 0.001 = 0.1 would
// give 0 and -10 * 0.5 gives -5; both become 1, so a step always advances.
TEST(DocSettings, SimulationStepCount) {
  struct Case {
    int max;
    double speed;
    int steps;
  };
  const Case cases[] = {{100, 0.001, 1}, {100, 0.5, 50}, {100, 1.0, 100}, {0, 0.5, 1}, {-10, 0.5, 1}};
  for (const Case &c : cases) {
    DocSettings s;
    s.simulationSpeedMax = c.max;
    s.simulationSpeed = c.speed;
    EXPECT_EQ(DocSimulationStepCount(s), c.steps) << c.max << " x " << c.speed;
  }
}

}  // namespace
