#include "post/ZQPostGen/PpgPageModels.h"

#include "core/status.h"
#include "post/Tab.h"
#include "post/ZQPostGen/PpgIds.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
