/*
 * Checks how rotary table positions and tilted tool axes become the words of a rotary axis. The
 * fixture fills a definition by hand; build() turns it into the variable table, so a test changes
 * fields before calling it. postRotaryTable and postGotoToolAxis leave their results in that
 * table, where var() and text() read them, and the block writers use them after a filter has
 * removed the words a move does not need.
 */
#include "post/postrotary.h"

#include "core/array.h"
#include "core/bs.h"
#include "core/status.h"
#include "post/MStr.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/postblock.h"
#include "post/postcls.h"
#include "post/ppg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

class RotaryTest : public ::testing::Test {
protected:
  PostDefinition *post = nullptr;
  PostVarTable *table = nullptr;
  PostClsList header{};
  FILE *list = nullptr;

  void SetUp() override {
    ASSERT_EQ(ppgCreatePost(&post), ST_OK);
    ppgSetDefaults(post);
    post->GENERAL.UseSequencNo = 0;
    post->GENERAL.ModalXYZ = 1;
    post->GENERAL.XRegister = "X";
    post->GENERAL.YRegister = "Y";
    post->GENERAL.ZRegister = "Z";
    post->MOTION.NumOfDecimalPlaces = 3;
    post->MOTION.ScaleFactorX = post->MOTION.ScaleFactorY = post->MOTION.ScaleFactorZ = 1.0;
    post->GENERALMOTION.Aaxis = "A";
    post->GENERALMOTION.ClockwiseRotation = "M21";
    post->GENERALMOTION.CClockwiseRotation = "M22";
    // Table angles come in degrees, are turned into radians and then multiplied by this factor,
    // which brings them back to degrees. TableTurnsToItsAngle sets 1 instead and sees 90 /
    // 57.295779513082 = 1.571.
    post->GENERALMOTION.ScaleFactor = 57.295779513082;
    post->GENERALMOTION.NumOfDecimalPlaces = 1;
    post->GENERALMOTION.ShowTrailingZeros = 1;
    header.rotaryAxis[0] = 1.0;  // about X through the origin
    list = std::tmpfile();
    ASSERT_NE(list, nullptr);
  }
  void TearDown() override {
    std::fclose(list);
    TabFree(&table);
    ppgFreePost(&post);
  }
  void build() {
    ASSERT_EQ(PpgTabUtilBuildTable(post, &table, &g_postVarSlots), 1);
    ASSERT_EQ(PpgTabUtilBuildInternal(post, &table, &g_postVarSlots), 1);
    PpgTabUtilUpdateTable(post, PUP_RUN_START, &table);
  }
  PostVar *var(const char *name) {
    PostVar *v = nullptr;
    EXPECT_EQ(TabFind(table, name, &v), 1) << name;
    return v;
  }
  std::string text(const char *name) { return var(name)->text; }
  static PostClsRotary table90(double angle, const char *dir) {
    PostClsRotary r{};
    std::strcpy(r.axis, "AAXIS");
    std::strcpy(r.mode, "ABS");
    r.angle = angle;
    std::strcpy(r.direction, dir);
    return r;
  }
  // Returns the number of linear axes that changed. notFirst is 0 for a first point, which has no
  // earlier position to compare with, so its three axes count as changed.
  int toolAxis(double x, double y, double z, double i, double j, double k, int *unchanged, int notFirst = 1) {
    PostClsPointAxis p{x, y, z, i, j, k};
    return postGotoToolAxis(&p, &header, notFirst, post, unchanged);
  }
};

TEST_F(RotaryTest, TableTurnsToItsAngle) {
  post->GENERALMOTION.ScaleFactor = 1.0;
  post->GENERALMOTION.NumOfDecimalPlaces = 3;
  build();
  PostClsRotary r = table90(90.0, "CLW");
  EXPECT_EQ(postRotaryTable(&r, post), 1);
  EXPECT_EQ(text("[ROTATION_AXIS]"), "A");
  EXPECT_EQ(text("[ROTATION_DIR]"), "M21");
  EXPECT_EQ(text("[ANGLE]"), "1.571");  // radians by the twelve-decimal degree factor
  PostClsRotary other = table90(10.0, "SOMEWAY");
  std::strcpy(other.axis, "QAXIS");
  postRotaryTable(&other, post);
  EXPECT_EQ(text("[ROTATION_AXIS]"), "A");  // unknown words leave them
  EXPECT_EQ(text("[ROTATION_DIR]"), "M21");
}

TEST_F(RotaryTest, IncrementalTableWritesTheTurn) {
  post->GENERAL.Mode = 1;
  build();
  PostClsRotary a = table90(90.0, "CLW"), b = table90(120.0, "CCLW");
  postRotaryTable(&a, post);
  postRotaryTable(&b, post);
  // From 90 to 120 the turn is 30, while [ABS_ANGLE] holds the position itself.
  EXPECT_EQ(text("[ANGLE]"), "30.");  // table angles show trailing zeros as the rotary feed does
  EXPECT_EQ(text("[ABS_ANGLE]"), "120.");
  EXPECT_EQ(text("[ROTATION_DIR]"), "M22");
  PostClsRotary head = table90(0.0, "CLW");
  head.feed = 123.456;
  post->FEEDRATE.FeedScaleFactor = 1.0;
  post->FEEDRATE.FeedNumOfDecimalPlaces = 1;
  EXPECT_EQ(postRotaryHead(&head, post), 1);
  EXPECT_EQ(text("[ROTATION_FEEDVALUE]"), "123.5");
}

// Both filters work on the template, before variables are replaced. The first keeps the rotary
// words and drops the linear ones and what follows the last kept word, here "end". The second, for
// tool-axis moves, drops the direction and, with an axis along X, also [NEXT_Y], since turning
// replaces that travel.
TEST_F(RotaryTest, FiltersKeepTheWordsOfEachMove) {
  std::string t = "N [G_CODE] [NEXT_X] [NEXT_Y] [ROTATION_AXIS][ANGLE] [ROTATION_DIR] F[ROTATION_FEEDVALUE] end";
  std::string r = t;
  postKeepRotaryWords(&r);
  EXPECT_EQ(r, "N    [ROTATION_AXIS][ANGLE] [ROTATION_DIR] F[ROTATION_FEEDVALUE]");  // the blanks stay
  std::string plain = "no words here";
  postKeepRotaryWords(&plain);
  EXPECT_EQ(plain, "");

  const Point3 x = {1, 0, 0}, z = {0, 0, 1};
  struct Case {
    int unchanged, modal;
    const Point3 *axis;
    const char *kept;
  } cases[] = {
      {0, 0, &x, "N [G_CODE] [NEXT_X] [ROTATION_AXIS][ANGLE] F[ROTATION_FEEDVALUE]"},
      {1, 1, &x, "N [G_CODE] [NEXT_X] F[ROTATION_FEEDVALUE]"},  // an unchanged angle under modal angles
      {1, 0, &x, "N [G_CODE] [NEXT_X] [ROTATION_AXIS][ANGLE] F[ROTATION_FEEDVALUE]"},
      {0, 0, &z, "N [G_CODE] [NEXT_X] [NEXT_Y]"},  // an axis along Z turns nothing
  };
  for (const Case &c : cases) {
    std::string k = t;
    postKeepToolAxisWords(c.unchanged, c.modal, c.axis, &k);
    EXPECT_EQ(k, c.kept);
  }
}

// The machine height is the distance of the point from the X axis. Tilting at (10, 0, 50) leaves
// it at 50, and Y -35.355 with Z 35.355 gives 50 again, so neither move changes a linear axis. The
// last point changes X to 20 and Z to 40, hence the 2.
TEST_F(RotaryTest, ToolAxisGivesMachinePointAndAngle) {
  build();
  int unchanged = -1;
  EXPECT_EQ(toolAxis(10, 0, 50, 0, 0, 1, &unchanged, 0), 3);
  EXPECT_EQ(unchanged, 1);  // upright, as it started
  EXPECT_EQ(text("[NEXT_Z]"), "50.");
  // Turning the tool only: no linear axis changes, the angle does.
  EXPECT_EQ(toolAxis(10, 0, 50, 0, -0.7071067811865476, 0.7071067811865476, &unchanged), 0);
  EXPECT_EQ(unchanged, 0);
  EXPECT_EQ(text("[ANGLE]"), "-45.0");
  // The point turned with the tool: its distance from the axis is the height, Y folds in.
  EXPECT_EQ(toolAxis(10, -35.355339, 35.355339, 0, -0.7071067811865476, 0.7071067811865476, &unchanged), 0);
  EXPECT_EQ(unchanged, 1);
  EXPECT_EQ(toolAxis(20, 0, 40, 0, 0.7071067811865476, 0.7071067811865476, &unchanged), 2);
  EXPECT_EQ(unchanged, 0);
  EXPECT_EQ(text("[ANGLE]"), "45.0");
  EXPECT_EQ(text("[NEXT_Y]"), "0.");
}

TEST_F(RotaryTest, ToolAxisBlocksGoThroughTheFilter) {
  ASSERT_EQ(arrayAppendPtr(MStrDup("[NEXT_X] [NEXT_Y] [ROTATION_AXIS][ANGLE] [ROTATION_DIR]"),
                           post->GENERALMOTION.LinearBlock),
            ST_OK);
  ASSERT_EQ(arrayAppendPtr(MStrDup("only text"), post->GENERALMOTION.LinearBlock), ST_OK);
  build();
  int unchanged = 0;
  toolAxis(10, 0, 50, 0, -0.7071067811865476, 0.7071067811865476, &unchanged, 0);
  const Point3 x = {1, 0, 0};
  // The block "only text" is filtered to nothing and not written, so two blocks give the result 1.
  // No NC writer is passed, and the text is read back from the list file.
  EXPECT_EQ(postWriteToolAxisBlocks(unchanged, 0, &x, post, table, nullptr, list), 1);
  EXPECT_EQ(postWriteRotaryTableBlocks(post, table, nullptr, list), 1);
  std::fflush(list);
  std::rewind(list);
  char buf[2][200] = {};
  ASSERT_NE(std::fgets(buf[0], sizeof buf[0], list), nullptr);
  ASSERT_NE(std::fgets(buf[1], sizeof buf[1], list), nullptr);
  EXPECT_STREQ(buf[0], "\t\tX10. A-45.0\n");
  EXPECT_STREQ(buf[1], "\t\t  A-45.0 M21\n");
}

}  // namespace
