#include "post/ZQPostGen/PpgPageModels.h"

#include "core/array.h"
#include "core/status.h"
#include "post/Tab.h"
#include "post/ZQPostGen/PpgIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ppgid;

namespace {

struct PagesFixture : ::testing::Test {
  PpgSheetModel sheet;
  void SetUp() override {
    ASSERT_EQ(sheet.Init(), ST_OK);
    ppgSetDefaults(sheet.post);
    sheet.PostToPages();
  }
  std::string expand(const char *name) {
    std::string text = name;
    ppgExpandVariables(&text, sheet.sampleTable);
    return text;
  }
};

using GeneralPage = PagesFixture;

TEST_F(GeneralPage, EnableRules) {
  PpgGeneralModel page(&sheet);
  PostGeneral &g = page.values();
  struct Case {
    int seq, zeros, delimiter, mode, units, comment;
    int id;
    bool enabled;
  };
  const Case cases[] = {
      {0, 1, 0, 0, 0, 0, kPrefixLetter, false},   {1, 0, 0, 0, 0, 0, kPrefixLetter, true},
      {1, 0, 0, 0, 0, 0, kIncrementSpin, true},   {0, 0, 0, 0, 0, 0, kStartValue, false},
      {0, 1, 0, 0, 0, 0, kShowLeadingZeros, false}, {0, 1, 0, 0, 0, 0, kNumOfDigits, false},
      {1, 0, 0, 0, 0, 0, kNumOfDigits, false},    {1, 1, 0, 0, 0, 0, kNumOfDigitsSpin, true},
      {0, 0, 2, 0, 0, 0, kUserDelimiter, false},  {0, 0, 3, 0, 0, 0, kUserDelimiter, true},
      {0, 0, 0, 0, 0, 0, kAbsCode, true},         {0, 0, 0, 0, 0, 0, kIncCode, false},
      {0, 0, 0, 1, 0, 0, kAbsCode, false},        {0, 0, 0, 1, 0, 0, kIncCode, true},
      {0, 0, 0, 0, 0, 0, kInchCode, true},        {0, 0, 0, 0, 1, 0, kInchCode, false},
      {0, 0, 0, 0, 1, 0, kMetricCode, true},      {0, 0, 0, 0, 0, 0, kCommentStartChar, false},
      {0, 0, 0, 0, 0, 1, kCommentEndChar, true},  {0, 0, 0, 0, 0, 1, kCommentSequence, true},
      {0, 0, 0, 0, 0, 0, kExtension, true},
  };
  for (const Case &c : cases) {
    g.UseSequencNo = c.seq;
    g.ShowLeadingZeros = c.zeros;
    g.Delimiter = c.delimiter;
    g.Mode = c.mode;
    g.Units = c.units;
    g.CommentOutput = c.comment;
    EXPECT_EQ(page.IsEnabled(c.id), c.enabled) << "control " << c.id << " seq " << c.seq << " zeros " << c.zeros;
  }
}

TEST_F(GeneralPage, UnitSwitchConvertsTheFeedLimitsAndCounts) {
  PpgGeneralModel page(&sheet);
  page.initialised = 1;
  PostFeedrate &f = sheet.pages.fields.FEEDRATE;
  page.values().Units = 0;
  f.HighValue = 200.0;
  f.LowValue = 0.5;
  page.SetUnits(1);
  EXPECT_DOUBLE_EQ(f.HighValue, 5080.0);
  EXPECT_DOUBLE_EQ(f.LowValue, 12.7);
  EXPECT_EQ(sheet.modified, 1);
  page.SetUnits(1);  // no change of choice: nothing converted
  EXPECT_DOUBLE_EQ(f.HighValue, 5080.0);
  EXPECT_EQ(sheet.modified, 1);
  page.SetUnits(0);
  EXPECT_NEAR(f.HighValue, 200.0, 1e-9);
  EXPECT_NEAR(f.LowValue, 0.5, 1e-12);
  EXPECT_EQ(sheet.modified, 2);
  // The converted limits are what the sheet stores.
  ASSERT_EQ(sheet.PagesToPost(), ST_OK);
  EXPECT_NEAR(sheet.post->FEEDRATE.HighValue, 200.0, 1e-9);
  EXPECT_EQ(sheet.post->GENERAL.Units, 0);
}

TEST_F(GeneralPage, ChangesCountOnlyOnceInitialised) {
  PpgGeneralModel page(&sheet);
  page.Changed();
  EXPECT_EQ(sheet.modified, 0);
  page.initialised = 1;
  page.Changed();
  page.Changed();
  EXPECT_EQ(sheet.modified, 2);
  page.Activated();
  EXPECT_EQ(sheet.helpContext, 107);
}

TEST(PageChecks, TypedValues) {
  PpgSheetModel sheet;
  ASSERT_EQ(sheet.Init(), ST_OK);
  PpgGeneralModel general(&sheet);
  PpgMotionModel motion(&sheet);
  struct Case {
    const PpgPageModel *page;
    int id;
    const char *text;
    const char *message;
  };
  const std::string code32(32, 'G'), code31(31, 'G');
  const Case cases[] = {
      {&general, kIncrement, "10", ""},
      {&general, kIncrement, " -5 ", ""},
      {&general, kIncrement, "1.5", "Please enter an integer."},
      {&general, kIncrement, "", "Please enter an integer."},
      {&general, kIncrement, "99999999999", "Please enter an integer."},
      {&general, kNumOfDigits, "32767", ""},
      {&general, kNumOfDigits, "32768", "Please enter an integer between 0 and 32767."},
      {&general, kNumOfDigits, "-1", "Please enter an integer between 0 and 32767."},
      {&general, kExtension, "ABCDEFGHIJ", ""},
      {&general, kExtension, "ABCDEFGHIJK", "Enter no more than 10 characters."},
      {&general, kAbsCode, code32.c_str(), "Enter no more than 31 characters."},
      {&motion, kScaleX, "1.25", ""},
      {&motion, kScaleX, "+2e-3", ""},
      {&motion, kScaleY, "1,25", "Please enter a number."},
      {&motion, kScaleZ, "abc", "Please enter a number."},
      {&motion, kScaleZ, "inf", "Please enter a number."},
      {&motion, kDecimalPlaces, "8", ""},
      {&motion, kDecimalPlaces, "9", "Please enter an integer between 0 and 8."},
      {&motion, kLinearCode, code31.c_str(), ""},
  };
  for (const Case &c : cases) {
    std::string got = c.page == &general ? general.Check(c.id, c.text) : motion.Check(c.id, c.text);
    EXPECT_EQ(got, c.message) << c.id << " '" << c.text << "'";
  }
}

using MotionPage = PagesFixture;

TEST_F(MotionPage, LinearDefaultFollowsTheAxisOrder) {
  PpgMotionModel page(&sheet);
  page.initialised = 1;
  const char *expected[] = {"[NEXT_X][NEXT_Y][NEXT_Z]", "[NEXT_X][NEXT_Z][NEXT_Y]", "[NEXT_Y][NEXT_X][NEXT_Z]",
                            "[NEXT_Y][NEXT_Z][NEXT_X]", "[NEXT_Z][NEXT_X][NEXT_Y]", "[NEXT_Z][NEXT_Y][NEXT_X]", ""};
  page.values().BlockPrefix = "";
  page.values().BlockPostfix = "";
  for (int order = 0; order <= 6; ++order) {
    page.values().Order = order;
    page.LinearDefault();
    EXPECT_EQ(page.values().LinearBlock, std::string("[G_CODE]") + expected[order]) << order;
  }
  page.values().Order = 4;
  page.values().BlockPrefix = "[SEQ_NUM] ";
  page.values().BlockPostfix = " ;";
  page.LinearDefault();
  EXPECT_EQ(page.values().LinearBlock, "[SEQ_NUM] [G_CODE][NEXT_Z][NEXT_X][NEXT_Y] ;");
  EXPECT_EQ(sheet.modified, 8);
}

TEST_F(MotionPage, RapidDefaultFollowsModalGCodes) {
  PpgMotionModel page(&sheet);
  sheet.pages.fields.GENERAL.ModalGCode = 1;
  page.RapidDefault();
  EXPECT_EQ(page.rapidBlock(), "[G_CODE][NEXT_Z]\r\n[NEXT_X][NEXT_Y]");
  sheet.pages.fields.GENERAL.ModalGCode = 0;
  page.RapidDefault();
  EXPECT_EQ(page.rapidBlock(), "[G_CODE][NEXT_Z]\r\n[G_CODE][NEXT_X][NEXT_Y]");
  EXPECT_EQ(sheet.modified, 0);  // not initialised
}

TEST_F(MotionPage, ScaleSpinnersStepAndStopAtTheFloor) {
  PpgMotionModel page(&sheet);
  PostMotion &m = page.values();
  m.ScaleFactorX = 1.0;
  page.Spin(kScaleXSpin, -1);
  EXPECT_DOUBLE_EQ(m.ScaleFactorX, 1.0001);
  page.Spin(kScaleXSpin, 1);
  page.Spin(kScaleXSpin, 1);
  EXPECT_DOUBLE_EQ(m.ScaleFactorX, 0.9999);
  m.ScaleFactorY = 0.1;
  page.Spin(kScaleYSpin, 1);
  EXPECT_DOUBLE_EQ(m.ScaleFactorY, 0.1);
  m.ScaleFactorZ = 0.10005;
  page.Spin(kScaleZSpin, 1);
  EXPECT_DOUBLE_EQ(m.ScaleFactorZ, 0.1);
  EXPECT_EQ(sheet.modified, 5);  // a spinner step always counts
}

TEST_F(MotionPage, TrailingZerosNeedDecimalPlaces) {
  PpgMotionModel page(&sheet);
  page.values().NumOfDecimalPlaces = 0;
  EXPECT_FALSE(page.IsEnabled(kTrailingZeros));
  page.values().NumOfDecimalPlaces = 3;
  EXPECT_TRUE(page.IsEnabled(kTrailingZeros));
}

TEST_F(MotionPage, SamplesExpandWithTheCurrentSettings) {
  PpgMotionModel page(&sheet);
  PostMotion &m = page.values();
  m.LinearMotionCode = "G01";
  m.RapidMotionCode = "G00";
  m.LinearBlock = "[G_CODE] [NEXT_X] [NO_SUCH_NAME]";
  page.rapidBlock() = "[G_CODE][NEXT_Z]\r\n\r\n[UNKNOWN]\r\n[NEXT_X]";
  // Names of the table are replaced by what they expand to alone; other names stay.
  const std::string linear = page.LinearSample(), rapid = page.RapidSample();
  EXPECT_EQ(linear, "G01 " + expand("[NEXT_X]") + " [NO_SUCH_NAME]");
  EXPECT_EQ(rapid, "G00" + expand("[NEXT_Z]") + "\r\n[UNKNOWN]\r\n" + expand("[NEXT_X]") + "\r\n");
  EXPECT_NE(expand("[NEXT_X]"), "[NEXT_X]");
  m.LinearBlock.clear();
  page.rapidBlock().clear();
  EXPECT_EQ(page.LinearSample(), "");
  EXPECT_EQ(page.RapidSample(), "");
  page.rapidBlock() = "\r\n\r\n";
  EXPECT_EQ(page.RapidSample(), "");
}

TEST(VariablesList, ShownTexts) {
  EXPECT_EQ(PpgListShownText("\t"), "\"    \"");
  EXPECT_EQ(PpgListShownText(" "), "\" \"");
  EXPECT_EQ(PpgListShownText("\t\t"), "\t\t");
  EXPECT_EQ(PpgListShownText("G01"), "G01");
}

TEST_F(PagesFixture, VariablesPageListsTheSampleTableAfterAllPages) {
  PpgVariablesModel page(&sheet);
  sheet.pages.fields.GENERAL.Delimiter = 2;  // tabs
  const auto rows = page.Rows();
  ASSERT_EQ(int(rows.size()), TabCount(sheet.sampleTable));
  EXPECT_EQ(sheet.helpContext, 136);
  for (size_t n = 0; n < rows.size(); ++n) {
    EXPECT_EQ(rows[n].first, TabAt(sheet.sampleTable, int(n))->name);
    EXPECT_EQ(rows[n].second, PpgListShownText(TabAt(sheet.sampleTable, int(n))->text));
  }
}

TEST(ArcPreviews, CodesAndPlanes) {
  struct ArcCase {
    const char *cw, *ccw, *shown;
  };
  const ArcCase arcs[] = {
      {"G02", "G03", "{G02/G03}"}, {"G02", "G02", "G02"}, {"", "G03", "G03"}, {"", "", ""}, {"G02", "", "{G02/}"},
  };
  for (const ArcCase &c : arcs) EXPECT_EQ(PpgArcCodePreview(c.cw, c.ccw), c.shown) << c.cw << "|" << c.ccw;
  struct PlaneCase {
    const char *xy, *zx, *yz, *shown;
  };
  const PlaneCase planes[] = {
      {"G17", "G18", "G19", "{G17/G18/G19}"}, {"G17", "G18", "G18", "{G17/G18}"}, {"G17", "G17", "G17", "G17"},
      {"", "G18", "G19", "{G18/G19}"},         {"", "", "", ""},                    {"", "", "G19", "G19"},
      {"G18", "G17", "G18", "{G18/G17}"},
  };
  for (const PlaneCase &c : planes)
    EXPECT_EQ(PpgPlaneCodePreview(c.xy, c.zx, c.yz), c.shown) << c.xy << "|" << c.zx << "|" << c.yz;
}

// The bracketed words of a block's second line, and its first line.
std::vector<std::string> wordsAfterPlaneLine(const std::string &block, std::string *first) {
  const size_t eol = block.find("\r\n");
  *first = block.substr(0, eol);
  std::vector<std::string> words;
  if (eol == std::string::npos) return words;
  for (size_t at = eol + 2; at < block.size();) {
    const size_t close = block.find(']', at);
    if (block[at] != '[' || close == std::string::npos) {
      words.push_back(block.substr(at));
      break;
    }
    words.push_back(block.substr(at, close - at + 1));
    at = close + 1;
  }
  return words;
}

struct CirclePage : PagesFixture {
  PpgCircleModel page{&sheet};
  void SetUp() override {
    PagesFixture::SetUp();
    page.Init();
  }
};

TEST_F(CirclePage, OutputFormatSwitchesCentreChoicesAndRebuildsEveryPlane) {
  const char *const centre[3][2] = {{"[NEXT_I]", "[NEXT_J]"}, {"[NEXT_K]", "[NEXT_I]"}, {"[NEXT_J]", "[NEXT_K]"}};
  sheet.pages.fields.MOTION.Order = 3;  // Y Z X
  for (int format : {2, 1, 0, 2}) {
    for (int p = 0; p < 3; ++p) page.block(p) = "old";
    const int before = sheet.modified;
    page.SetFormat(format);
    EXPECT_EQ(sheet.modified, before + 1) << "format " << format;
    for (int id : {kCenterAbsolute, kCenterToStart, kStartToCenter, kStartToCenterUnsigned})
      EXPECT_EQ(page.IsEnabled(id), format != 2) << "format " << format << " control " << id;
    for (int p = 0; p < 3; ++p) {
      std::string first;
      const auto words = wordsAfterPlaneLine(page.block(p), &first);
      EXPECT_EQ(first, "[CIR_PLANE]");
      std::vector<std::string> want = {"[G_CODE]", "[NEXT_Y]", "[NEXT_Z]", "[NEXT_X]"};
      if (format != 2) want.insert(want.end(), {centre[p][0], centre[p][1]});
      if (format != 1) want.push_back("[NEXT_R]");
      EXPECT_EQ(words, want) << "format " << format << " plane " << p;
    }
  }
  // The same choice again is no change and keeps typed blocks.
  page.block(1) = "kept";
  const int before = sheet.modified;
  page.SetFormat(2);
  EXPECT_EQ(sheet.modified, before);
  EXPECT_EQ(page.block(1), "kept");
}

TEST_F(CirclePage, DefaultFollowsTheAxisOrderAndIsNoChange) {
  sheet.pages.fields.MOTION.Order = 0;
  sheet.pages.fields.CIRCLE.Format = 1;
  const int before = sheet.modified;
  page.Default();
  EXPECT_EQ(page.block(0), "[CIR_PLANE]\r\n[G_CODE][NEXT_X][NEXT_Y][NEXT_Z][NEXT_I][NEXT_J]");
  EXPECT_EQ(sheet.modified, before);
  sheet.pages.fields.MOTION.Order = 9;  // no axis words for an unknown order
  sheet.pages.fields.CIRCLE.Format = 2;
  page.Default();
  EXPECT_EQ(page.block(2), "[CIR_PLANE]\r\n[G_CODE][NEXT_R]");
}

TEST_F(CirclePage, ClickOnNoRowKeepsThePlane) {
  page.SelectPlane(1);
  EXPECT_EQ(page.plane(), 1);
  page.BlockEdited("[CIR_PLANE]\r\n[G_CODE]ZX");
  page.SelectPlane(-1);
  EXPECT_EQ(page.plane(), 1);
  EXPECT_EQ(page.block(), "[CIR_PLANE]\r\n[G_CODE]ZX");
  page.BlockEdited("[G_CODE]typed");
  EXPECT_EQ(page.block(1), "[G_CODE]typed");
  EXPECT_NE(page.block(0), "[G_CODE]typed");
  EXPECT_NE(page.block(2), "[G_CODE]typed");
  EXPECT_NE(page.Sample(), "");
  EXPECT_EQ(sheet.post->CIRCLE.SwitchPlanes, 1);
  page.SelectPlane(2);
  EXPECT_EQ(page.block(), page.block(2));
  ASSERT_EQ(sheet.PagesToPost(), ST_OK);
  EXPECT_EQ(sheet.post->CIRCLE.SwitchPlanes, 2);
}

TEST_F(CirclePage, SampleShowsBothPreviewsOrNothingForAnEmptyBlock) {
  PostCircle &c = page.values();
  c.ClockwiseArcCode = "G02";
  c.CClockwiseArcCode = "G03";
  c.XYPlaneCode = "G17";
  c.ZXPlaneCode = "G18";
  c.YZPlaneCode = "G18";
  page.BlockEdited("[CIR_PLANE]\r\n[G_CODE]");
  EXPECT_EQ(page.Sample(), "{G17/G18}\r\n{G02/G03}\r\n");
  c.CClockwiseArcCode = "G02";
  c.ZXPlaneCode = c.YZPlaneCode = "G17";
  EXPECT_EQ(page.Sample(), "G17\r\nG02\r\n");
  page.BlockEdited("");
  EXPECT_EQ(page.Sample(), "");
}

TEST_F(CirclePage, AngleNeedsLimitAndStaysInRange) {
  page.values().LimitArcs = 0;
  EXPECT_FALSE(page.IsEnabled(kLimitAngle));
  page.values().LimitArcs = 1;
  EXPECT_TRUE(page.IsEnabled(kLimitAngle));
  struct Case {
    int id;
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {kLimitAngle, "0", true},     {kLimitAngle, "360", true},      {kLimitAngle, "360.001", false},
      {kLimitAngle, "-0.5", false}, {kLimitAngle, "abc", false},     {kXYPlaneCode, std::string(31, 'G'), true},
      {kYZPlaneCode, std::string(32, 'G'), false}, {kCwArcCode, std::string(32, 'G'), false},
  };
  for (const Case &c : cases) EXPECT_EQ(page.Check(c.id, c.text).empty(), c.accepted) << c.id << " " << c.text;
}

using HelixSpiralPage = PagesFixture;

TEST_F(HelixSpiralPage, SelectionOverTypeAndPlaneShowsItsCodesAndBlock) {
  PpgHelixSpiralModel page(&sheet);
  PostHelixSpiral &h = page.values();
  h.ClockwiseArcCodeHelix = "HCW";
  h.CClockwiseArcCodeHelix = "HCCW";
  h.ClockwiseArcCodeSpiral = "SCW";
  h.CClockwiseArcCodeSpiral = "SCCW";
  for (int t = 0; t < 2; ++t)
    for (int p = 0; p < 3; ++p) page.block(t, p) = "b" + std::to_string(t) + std::to_string(p);
  struct Case {
    int typeRow, planeRow;
    const char *cw, *block;
  };
  const Case cases[] = {
      {0, 0, "HCW", "b00"}, {0, 2, "HCW", "b02"}, {1, 1, "SCW", "b11"},
      {1, -1, "SCW", "b10"}, {-1, 2, "HCW", "b02"}, {-1, -1, "HCW", "b00"},
  };
  const int before = sheet.modified;
  for (const Case &c : cases) {
    page.Select(c.typeRow, c.planeRow);
    EXPECT_EQ(page.cwCode(), c.cw) << c.typeRow << "," << c.planeRow;
    EXPECT_EQ(page.block(), c.block) << c.typeRow << "," << c.planeRow;
  }
  EXPECT_EQ(sheet.modified, before);
  page.Select(1, 2);
  page.Edited("G02", "G03", "[G_CODE]");
  EXPECT_EQ(sheet.modified, before + 1);
  EXPECT_EQ(h.ClockwiseArcCodeSpiral, "G02");
  EXPECT_EQ(h.CClockwiseArcCodeSpiral, "G03");
  EXPECT_EQ(h.ClockwiseArcCodeHelix, "HCW");
  EXPECT_EQ(page.block(1, 2), "[G_CODE]");
  EXPECT_EQ(page.block(0, 2), "b02");
  EXPECT_EQ(page.Sample(), "{G02/G03}\r\n");
  page.Select(0, 2);
  EXPECT_EQ(page.Sample(), "b02\r\n");
  page.block() = "";
  EXPECT_EQ(page.Sample(), "");
}

TEST_F(HelixSpiralPage, DefaultKeepsXYZOrderAndEndsWithTheLead) {
  PpgHelixSpiralModel page(&sheet);
  sheet.pages.fields.MOTION.Order = 5;
  const char *const centre[3] = {"[NEXT_I][NEXT_J]", "[NEXT_K][NEXT_I]", "[NEXT_J][NEXT_K]"};
  for (int format : {0, 1, 2}) {
    sheet.pages.fields.CIRCLE.Format = format;
    page.Default();
    for (int p = 0; p < 3; ++p) {
      std::string middle = std::string(format != 2 ? centre[p] : "") + (format != 1 ? "[NEXT_R]" : "");
      const std::string base = "[CIR_PLANE]\r\n[G_CODE][NEXT_X][NEXT_Y][NEXT_Z]" + middle;
      EXPECT_EQ(page.block(0, p), base + "K[HELIX_LEAD]") << format << " " << p;
      EXPECT_EQ(page.block(1, p), base + "Q[SPIRAL_LEAD]") << format << " " << p;
    }
  }
}

// A Default press that rebuilt a block is a change (else Save stays off and Close discards it
// without asking); one that finds the blocks as they are is none.
TEST_F(PagesFixture, DefaultPressCountsOnlyWhenABlockChanged) {
  PpgCircleModel circle(&sheet);
  PpgHelixSpiralModel helix(&sheet);
  struct Case {
    const char *page;
    std::function<void()> clear, press;
  };
  const Case cases[] = {
      {"circle", [&] { circle.block(1) = ""; }, [&] { circle.DefaultPressed(); }},
      {"helix", [&] { helix.block(1, 2) = "typed"; }, [&] { helix.DefaultPressed(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.page);
    c.clear();
    const int before = sheet.modified;
    c.press();
    EXPECT_EQ(sheet.modified, before + 1);
    c.press();
    EXPECT_EQ(sheet.modified, before + 1);
  }
}

using RotaryPage = PagesFixture;

TEST_F(RotaryPage, DefaultsSpinnerFloorAndSamples) {
  PpgRotaryModel page(&sheet);
  page.initialised = 1;
  page.MotionDefault();
  page.RapidDefault();
  const std::string words = "[NEXT_X][NEXT_Y][NEXT_Z][ROTATION_AXIS][ROTATION_DIR][ANGLE][FEEDRATE_CODE][ROTATION_FEEDVALUE]";
  EXPECT_EQ(page.motionBlock(), "[LINEAR]" + words);
  EXPECT_EQ(page.rapidBlock(), "[RAPID]" + words);
  // Every word of the defaults is a known variable: nothing stays bracketed.
  const std::string sample = page.MotionSample();
  EXPECT_EQ(sample.find('['), std::string::npos) << sample;
  EXPECT_EQ(sample.substr(sample.size() - 2), "\r\n");
  page.motionBlock().clear();
  EXPECT_EQ(page.MotionSample(), "");
  EXPECT_NE(page.RapidSample(), "");

  struct Case {
    double from;
    int delta;
    double to;
  };
  const Case spins[] = {{1, 1, 1}, {1, -1, 2}, {2.5, 1, 1.5}, {1.5, 1, 1}, {0.2, 1, 1}, {3, 0, 3}};
  for (const Case &c : spins) {
    page.values().ScaleFactor = c.from;
    page.Spin(c.delta);
    EXPECT_DOUBLE_EQ(page.values().ScaleFactor, c.to) << c.from << " " << c.delta;
  }
  page.values().NumOfDecimalPlaces = 0;
  EXPECT_FALSE(page.IsEnabled(kRotaryTrailingZeros));
  page.values().NumOfDecimalPlaces = 3;
  EXPECT_TRUE(page.IsEnabled(kRotaryTrailingZeros));
  EXPECT_TRUE(page.Check(kRotaryDecimals, "8").empty());
  EXPECT_FALSE(page.Check(kRotaryDecimals, "9").empty());
  EXPECT_FALSE(page.Check(kRotaryScale, "x").empty());
}

using CyclesPage = PagesFixture;

TEST(CycleTitles, OrderTextsAndTrailingBlanks) {
  struct Case {
    int entry;
    const char *title;
  };
  const Case cases[] = {
      {0, "Cycle Off "},           {1, "Standard Drill"},
      {2, "Standard Drill with Dwell On "}, {7, "Tap (C-Clockwise) "},
      {8, "Rigid Tap Clockwise "}, {9, "Rigid Tap Counter Clockwise "},
      {16, "Bore {Reverse) Dwell Off "}, {17, "Bore (Manual) Dwell On "},
      {19, "Bore [Reverse} Dwell On "}, {27, "User Defined Reverse Bore Cycle 2"},
      {30, "Turn Thread Cycle Single Block"},
  };
  for (const Case &c : cases) EXPECT_STREQ(PpgCycleTitle(c.entry), c.title) << c.entry;
  for (int e = 0; e < kPpgCycleCount; ++e) {
    EXPECT_STRNE(PpgCycleTitle(e), "") << e;
    for (int f = 0; f < e; ++f) EXPECT_STRNE(PpgCycleTitle(e), PpgCycleTitle(f)) << e << " " << f;
  }
}

TEST_F(CyclesPage, EachEntryKeepsItsTypedCodeAndTextAcrossSelections) {
  PpgCyclesModel page(&sheet);
  EXPECT_EQ(page.selected(), 0);
  for (int e = 0; e < kPpgCycleCount; ++e) {
    page.Select(e);
    page.Edited("C" + std::to_string(e), "T" + std::to_string(e) + "\r\n[G_CODE]\r\n");
  }
  const int before = sheet.modified;
  for (int e : {5, 1, 30, 8, -1, 31, 3}) page.Select(e);
  EXPECT_EQ(page.selected(), 3);  // an index outside the list keeps the entry
  EXPECT_EQ(sheet.modified, before);
  for (int e = 0; e < kPpgCycleCount; ++e) {
    EXPECT_EQ(page.code(e), "C" + std::to_string(e));
    EXPECT_EQ(page.text(e), "T" + std::to_string(e) + "\r\n[G_CODE]\r\n");
  }
  // The entries land in their own record fields.
  ASSERT_EQ(sheet.PagesToPost(), ST_OK);
  const PostCycles &c = sheet.post->CYCLES;
  struct Bound {
    int entry;
    const std::string &code;
    const PtrArray *text;
  };
  const Bound bound[] = {
      {0, c.CycleOff, c.CycleOffCode},           {3, c.Deep, c.DeepCode},
      {7, c.TapCClockwise, c.TapCCWode},         {8, c.RigidTapClockwise, c.RigidTapClockwiseCode},
      {9, c.RigidTapCClockwise, c.RigidTapCClockwiseCode}, {16, c.BoreManualNoDwell, c.BoreManualNoDwellCode},
      {19, c.BoreReverseDwell, c.BoreReverseDwellCode}, {30, c.TurnCycleThreadSingleBlock, c.TurnCycleThreadSingleBlockCode},
  };
  for (const Bound &b : bound) {
    EXPECT_EQ(b.code, "C" + std::to_string(b.entry));
    ASSERT_NE(b.text, nullptr);
    ASSERT_EQ(b.text->count, 2) << b.entry;
    EXPECT_STREQ(static_cast<const char *>(b.text->data[0]), ("T" + std::to_string(b.entry)).c_str());
  }
}

TEST_F(CyclesPage, DwellSpinnerStopsAtItsFloorAndCodesAreLimited) {
  PpgCyclesModel page(&sheet);
  struct Case {
    double from;
    int delta;
    double to;
  };
  const Case spins[] = {{0.1, 1, 0.1}, {0.1, -1, 0.2}, {1.0, 1, 0.9}, {0.15, 1, 0.1}, {0.0, 1, 0.1}};
  for (const Case &c : spins) {
    page.values().ScaleFactor = c.from;
    page.Spin(c.delta);
    EXPECT_NEAR(page.values().ScaleFactor, c.to, 1e-12) << c.from << " " << c.delta;
  }
  EXPECT_TRUE(page.Check(kCycleCode, std::string(31, 'G')).empty());
  EXPECT_FALSE(page.Check(kCycleCode, std::string(32, 'G')).empty());
  EXPECT_FALSE(page.Check(kDwellScale, "1,5").empty());
}

using NumberPages = PagesFixture;

TEST_F(NumberPages, SpindleAndFeedDefaultsWrapTheirWordsInPrefixAndPostfix) {
  PpgSpindleModel spindle(&sheet);
  PpgFeedRateModel feed(&sheet);
  PostSpindle &s = spindle.values();
  PostFeedrate &f = feed.values();
  for (const char *fix : {"", "N"}) {
    s.BlockPrefix = f.BlockPrefix = fix;
    s.BlockPostfix = f.BlockPostfix = std::string(fix) + "/";
    spindle.Default();
    feed.Default();
    EXPECT_EQ(s.Block, std::string(fix) + "[SPINDLE_CODE][SPINDLE_SPD][SPINDLE_ARC]" + fix + "/");
    EXPECT_EQ(f.Block, std::string(fix) + "[FEEDRATE_CODE][FEEDRATE]" + fix + "/");
  }
  // One-line samples: nothing bracketed stays, and an empty block shows nothing.
  s.BlockPrefix = f.BlockPrefix = s.BlockPostfix = f.BlockPostfix = "";
  spindle.Default();
  feed.Default();
  for (const std::string &sample : {spindle.Sample(), feed.Sample()}) {
    EXPECT_FALSE(sample.empty());
    EXPECT_EQ(sample.find_first_of("[]\r\n"), std::string::npos) << sample;
  }
  s.Block.clear();
  f.Block.clear();
  EXPECT_EQ(spindle.Sample(), "");
  EXPECT_EQ(feed.Sample(), "");
}

TEST_F(NumberPages, ScaleSpinnersStepAndStopAtTheirFloors) {
  PpgSpindleModel spindle(&sheet);
  PpgFeedRateModel feed(&sheet);
  spindle.initialised = feed.initialised = 1;
  struct Case {
    int spin;  // 0: the spindle scale
    bool up;
    double from, to;
  };
  const Case cases[] = {
      {0, true, 1.0, 1.0001},         {0, false, 1.0, 0.9999},         {0, false, 0.1, 0.1},
      {0, false, 0.10005, 0.1},       {kNumberScaleSpin, true, 1.0, 1.1}, {kNumberScaleSpin, false, 0.1, 0.1},
      {kZFeedScaleSpin, false, 0.25, 0.15}, {kZFeedScaleSpin, false, 0.15, 0.1},
      {kAngularScaleSpin, true, 1.0, 0.9},  {kAngularScaleSpin, false, 1.0, 1.1},
      {kAngularScaleSpin, true, 0.1, 0.1},
  };
  for (const Case &c : cases) {
    double *value = c.spin == 0                  ? &spindle.values().ScaleFactor
                    : c.spin == kNumberScaleSpin ? &feed.values().ScaleFactor
                    : c.spin == kZFeedScaleSpin  ? &feed.values().ZScaleFactor
                                                 : &feed.values().FeedScaleFactor;
    *value = c.from;
    const int before = sheet.modified;
    if (c.spin == 0) {
      spindle.Spin(c.up ? -1 : 1);
    } else {
      feed.Spin(c.spin, PpgFeedRateModel::ArrowDelta(c.spin, c.up));
    }
    EXPECT_NEAR(*value, c.to, 1e-12) << c.spin << (c.up ? " up " : " down ") << c.from;
    EXPECT_EQ(sheet.modified, before + 1);
  }
}

TEST_F(NumberPages, TrailingZeroBoxesFollowTheirDecimalPlaces) {
  PpgSpindleModel spindle(&sheet);
  PpgFeedRateModel feed(&sheet);
  for (int places : {0, 3}) {
    spindle.values().NumOfDecimalPlaces = places;
    feed.values().NumOfDecimalPlaces = places;
    feed.values().FeedNumOfDecimalPlaces = 3 - places;
    EXPECT_EQ(spindle.IsEnabled(kSpindleTrailingZeros), places != 0);
    EXPECT_EQ(feed.IsEnabled(kFeedTrailingZeros), places != 0);
    EXPECT_EQ(feed.IsEnabled(kAngularTrailingZeros), places == 0);
  }
}

TEST_F(NumberPages, LimitsAreRefused) {
  PpgSpindleModel spindle(&sheet);
  PpgFeedRateModel feed(&sheet);
  PpgMiscModel misc(&sheet);
  struct Case {
    PpgPageModel *page;
    int id;
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {&feed, kHighValue, "1000000", true},       {&feed, kHighValue, "1000000.5", false},
      {&feed, kLowValue, "100001", false},        {&feed, kLowValue, "0", true},
      {&spindle, kHighValue, "0.05", false},      {&spindle, kHighValue, "10000000", true},
      {&spindle, kLowValue, "1000001", false},    {&spindle, kNumberScale, "0.000001", false},
      {&feed, kAngularScale, "0.00001", true},    {&feed, kAngularDecimals, "9", false},
      {&spindle, kNumberDecimals, "8", true},     {&feed, kFeedCode, std::string(32, 'F'), false},
      {&spindle, kRotationSpeedCode, std::string(31, 'G'), true}, {&misc, kCoolantFlood, std::string(32, 'M'), false},
      {&misc, kCoolantOn, std::string(31, 'M'), true},
  };
  for (const Case &c : cases) {
    std::string message;
    if (c.page == &feed) message = feed.Check(c.id, c.text);
    if (c.page == &spindle) message = spindle.Check(c.id, c.text);
    if (c.page == &misc) message = misc.Check(c.id, c.text);
    EXPECT_EQ(message.empty(), c.accepted) << c.page->topic() << " " << c.id << " " << c.text;
  }
  EXPECT_EQ(feed.Check(kHighValue, "2000000"), "Please enter a number between 0 and 1000000.");
  for (int id : {kCompensationOff, kCompensationLeft, kCompensationRight, kCompensationLength})
    EXPECT_FALSE(misc.IsEnabled(id)) << id;
  for (int id : {kCoolantOff, kCoolantMist, kCoolantFlood, kCoolantOn, kCoolantTap, kCoolantThru})
    EXPECT_TRUE(misc.IsEnabled(id)) << id;
}

}  // namespace

namespace {

std::vector<std::string> linesOf(const PtrArray *text) {
  std::vector<std::string> lines;
  for (int i = 0; text && i < text->count; ++i) lines.emplace_back(static_cast<const char *>(text->data[i]));
  return lines;
}

}  // namespace

// Each macro edit of the Start / End and Tool Change pages reaches its own record text, and no other.
TEST_F(PagesFixture, MacroEditsReachTheirRecordTexts) {
  PpgStartEndModel startEnd(&sheet);
  PpgToolChangeModel toolChange(&sheet);
  struct Case {
    std::string *page;
    PtrArray **record;
  };
  PostDefinition *p = sheet.post;
  const Case cases[] = {
      {startEnd.text(kStartUpCode), &p->STARTUP.ProgramCode},
      {startEnd.text(kEndCode), &p->END.ProgramCode},
      {toolChange.text(kFirstToolMacro), &p->TOOLCHANGE.FirstMacro},
      {toolChange.text(kToolChangeMacro), &p->TOOLCHANGE.Macro},
      {toolChange.text(kCutComLeft), &p->TOOLCHANGE.CutComLeft},
      {toolChange.text(kCutComRight), &p->TOOLCHANGE.CutComRight},
      {toolChange.text(kCutComOff), &p->TOOLCHANGE.CutComOff},
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    ASSERT_NE(cases[n].page, nullptr) << "case " << n;
    *cases[n].page = "MACRO " + std::to_string(n) + "\r\n";
  }
  ASSERT_EQ(sheet.PagesToPost(), ST_OK);
  for (size_t n = 0; n < std::size(cases); ++n) {
    EXPECT_EQ(linesOf(*cases[n].record), std::vector<std::string>{"MACRO " + std::to_string(n)}) << "case " << n;
  }
  EXPECT_EQ(startEnd.text(kFirstToolMacro), nullptr);
  EXPECT_EQ(toolChange.text(kStartUpCode), nullptr);
}
