/*
 * Checks how circle, helix and spiral calls become arc words and blocks. A posted position gives
 * the start point, postCircle then fills table variables such as [G_CODE] and [NEXT_I], and a
 * second position followed by postWriteMotion writes the arc, in one block or in pieces. The tests
 * share a fixture that holds the definition, the variable table built from it and a temporary list
 * file from which written blocks and warnings are read back. Settings the table is built from are
 * changed before build(), while others, such as the limit angle, are changed between arcs on the
 * same table.
 */
#include "post/postarc.h"

#include "core/array.h"
#include "core/bs.h"
#include "core/status.h"
#include "post/MStr.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/postblock.h"
#include "post/postcls.h"
#include "post/postmotion.h"
#include "post/ppg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

class ArcTest : public ::testing::Test {
protected:
  // The fixture owns both the definition and the table, and TearDown frees them.
  PostDefinition *post = nullptr;
  PostVarTable *table = nullptr;
  FILE *list = nullptr;

  void SetUp() override {
    ASSERT_EQ(ppgCreatePost(&post), ST_OK);
    ppgSetDefaults(post);
    // With sequence numbers and the modal G code off, every expected block starts with its own G02
    // or G03.
    post->GENERAL.UseSequencNo = 0;
    post->GENERAL.ModalGCode = 0;
    post->GENERAL.ModalXYZ = 1;
    post->GENERAL.XRegister = "X";
    post->GENERAL.YRegister = "Y";
    post->GENERAL.ZRegister = "Z";
    post->MOTION.NumOfDecimalPlaces = 3;
    // Three decimals without trailing zeros give the expected texts their form: 10 is written as
    // "10." and -3.420201 as "-3.42".
    post->MOTION.ShowMotionTrailingZeros = 0;
    post->MOTION.ScaleFactorX = post->MOTION.ScaleFactorY = post->MOTION.ScaleFactorZ = 1.0;
    post->CIRCLE.ClockwiseArcCode = "G02";
    post->CIRCLE.CClockwiseArcCode = "G03";
    post->CIRCLE.XYPlaneCode = "G17";
    post->CIRCLE.ZXPlaneCode = "G18";
    post->CIRCLE.YZPlaneCode = "G19";
    post->CIRCLE.IRegister = "I";
    post->CIRCLE.JRegister = "J";
    post->CIRCLE.KRegister = "K";
    // 1 means centre minus start; the axis factor test also uses 2 for start minus centre and 0
    // for absolute centres.
    post->CIRCLE.ArcCenterCoordinate = 1;
    post->CIRCLE.Format = 1;
    post->CIRCLE.Modal = 0;
    post->GENERALMOTION.ScaleFactor = 1.0;
    post->GENERALMOTION.NumOfDecimalPlaces = 3;
    // Only the XY plane gets a block here, and PlaneWithoutBlocksIsWarned relies on the ZX plane
    // having none.
    lines(post->CIRCLE.BlockXY, "[G_CODE] [NEXT_X] [NEXT_Y] [NEXT_I] [NEXT_J]");
    list = std::tmpfile();
    ASSERT_NE(list, nullptr);
  }
  void TearDown() override {
    std::fclose(list);
    TabFree(&table);
    ppgFreePost(&post);
  }
  static void lines(PtrArray *macro, const char *line) { ASSERT_EQ(arrayAppendPtr(MStrDup(line), macro), ST_OK); }
  // Must run before var(), text() or any posting that uses the table. A failed ASSERT returns from
  // this helper only, not from the test that called it.
  void build() {
    ASSERT_EQ(PpgTabUtilBuildTable(post, &table, &g_postVarSlots), 1);
    ASSERT_EQ(PpgTabUtilBuildInternal(post, &table, &g_postVarSlots), 1);
    PpgTabUtilUpdateTable(post, PUP_RUN_START, &table);
  }
  // EXPECT is used because ASSERT cannot stand in a function that returns a value. Callers
  // dereference the result, so the name has to be in the table.
  PostVar *var(const char *name) {
    PostVar *v = nullptr;
    EXPECT_EQ(TabFind(table, name, &v), 1) << name;
    return v;
  }
  std::string text(const char *name) { return var(name)->text; }
  // The blocks written so far, one per line; the list file starts again.
  std::vector<std::string> blocks() {
    // A stream that was written to must be flushed or repositioned before it is read.
    std::fflush(list);
    std::rewind(list);
    std::vector<std::string> out;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, list)) {
      std::string line = buf;
      // Block lines are marked by two leading tabs, so warnings are skipped. The length drops
      // those tabs and the newline: "\t\tG02\n" has 6 characters, and substr(2, 3) leaves "G02".
      if (line.rfind("\t\t", 0) == 0) out.push_back(line.substr(2, line.size() - 3));
    }
    // A new file means the next call sees only later blocks, which is why tests also call blocks()
    // just to discard what came before.
    std::fclose(list);
    list = std::tmpfile();
    return out;
  }
  // i, j, k is the arc's axis: its direction selects the plane and its sign the sense, so k = -1
  // is clockwise in XY and k = 1 counterclockwise.
  int circle(double cx, double cy, double cz, double i, double j, double k, double r, int flags = 0) {
    PostClsCircle c{cx, cy, cz, i, j, k, r};
    return postCircle(flags, &c, post);
  }
  // From the current position along the arc to the end point, as a CIRCLE and its GOTO post it.
  void arcTo(double cx, double cy, double sign, double x, double y) {
    // The radius is taken from the end point, so callers must pass an end that lies on the same
    // circle as the current position.
    circle(cx, cy, 0.0, 0.0, 0.0, sign, std::hypot(x - cx, y - cy));
    postGoto(x, y, 0.0, 1.0, 1, post);
    postWriteMotion(post, table, nullptr, list);
  }
};

TEST_F(ArcTest, CircleSetsPlaneOffsetsAndDirection) {
  build();
  postGoto(10.0, 0.0, 0.0, 1.0, 0, post);
  EXPECT_EQ(circle(0.0, 0.0, 0.0, 0.0, 0.0, -1.0, 10.0), 1);
  EXPECT_EQ(post->CIRCLE.ActivePlane, 0);
  EXPECT_EQ(text("[CIR_PLANE]"), "G17");
  EXPECT_EQ(text("[G_CODE]"), "[CW_ARC]");
  EXPECT_EQ(text("[NEXT_I]"), "-10.");  // centre minus start
  EXPECT_EQ(text("[NEXT_J]"), "0.");
  // No new position is posted between these circles, so all of them start at (10, 0, 0).
  circle(0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 10.0);
  EXPECT_EQ(post->CIRCLE.ActivePlane, 1);
  EXPECT_EQ(text("[CIR_PLANE]"), "G18");
  EXPECT_EQ(text("[G_CODE]"), "[CCW_ARC]");
  circle(0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 10.0, kPostMoveHelix);
  EXPECT_EQ(post->CIRCLE.ActivePlane, 2);
  EXPECT_EQ(text("[G_CODE]"), "[HELIX_CCW_ARC]");
  circle(0.0, 0.0, 0.0, 0.0, 0.0, -1.0, 10.0, kPostMoveSpiral);
  EXPECT_EQ(text("[G_CODE]"), "[SPIRAL_CW_ARC]");
  EXPECT_EQ(text("[SPIRAL_START_RADIUS]"), "10.");

  // Modal arcs leave an unchanged offset out.
  post->CIRCLE.Modal = 1;
  var("[NEXT_I]")->modalState = PV_WRITTEN;
  circle(0.0, 5.0, 0.0, 0.0, 0.0, 1.0, 10.0);
  EXPECT_EQ(var("[NEXT_I]")->modalState, PV_WRITTEN);
  EXPECT_EQ(var("[NEXT_J]")->modalState, PV_PENDING);
  EXPECT_EQ(text("[NEXT_J]"), "5.");
}

// Offsets and radii are lengths: a diameter axis (factor 2) doubles the positions, not the distance
// to the centre, and a mirrored axis (factor -1) turns its sign. Absolute centres are positions.
TEST_F(ArcTest, OffsetsAndRadiusAreLengthsWhateverTheAxisFactor) {
  struct Case {
    const char *name;
    double factorX;
    int centreCoordinate;
    const char *i, *k, *r, *centreX;
  } cases[] = {
      {"diameter, incremental", 2.0, 1, "5.", "-2.5", "5.59", "60."},
      {"radius, incremental", 1.0, 1, "5.", "-2.5", "5.59", "30."},
      {"mirrored, incremental", -1.0, 1, "-5.", "-2.5", "-5.59", "-30."},
      {"diameter, start minus centre", 2.0, 2, "-5.", "2.5", "5.59", "60."},
      {"diameter, absolute centre", 2.0, 0, "60.", "-42.5", "5.59", "60."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    post->MOTION.ScaleFactorX = c.factorX;
    post->CIRCLE.ArcCenterCoordinate = c.centreCoordinate;
    post->CIRCLE.Format = 0;
    // The axis factor goes in before the table is built, so each case drops the old table and
    // builds its own.
    TabFree(&table);
    build();
    postGoto(25.0, 0.0, -40.0, 1.0, 0, post);
    circle(30.0, 0.0, -42.5, 0.0, 1.0, 0.0, std::hypot(5.0, 2.5));
    EXPECT_EQ(text("[NEXT_I]"), c.i);
    EXPECT_EQ(text("[NEXT_K]"), c.k);
    EXPECT_EQ(text("[NEXT_R]"), c.r);
    EXPECT_EQ(text("[CENTER_X]"), c.centreX);
  }
}

TEST_F(ArcTest, LimitedArcsAreWrittenInPieces) {
  post->CIRCLE.LimitArcs = 1;
  build();
  const double deg = std::numbers::pi / 180.0;
  struct Case {
    double limit, sweep;
    size_t pieces;
  } cases[] = {
      {90, 200, 3},   // 90, 90, 20
      {10, 200, 7},   // pieces of at least 30 degrees
      {340, 350, 1},  // a limit above 330 keeps the arc whole
      {0, 45, 2},     // no limit: pieces of 30 degrees
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.limit);
    post->CIRCLE.LimitAngle = c.limit;
    postGoto(10.0, 0.0, 0.0, 1.0, 0, post);
    blocks();
    // The end point comes from the sweep: 200 degrees in pieces of 30 makes six full pieces and
    // one of 20, so 7 blocks.
    arcTo(0.0, 0.0, 1.0, 10.0 * std::cos(c.sweep * deg), 10.0 * std::sin(c.sweep * deg));
    const std::vector<std::string> b = blocks();
    ASSERT_EQ(b.size(), c.pieces);
    EXPECT_EQ(b[0].substr(0, 4), "G03 ");
  }
  // 200 degrees at 90: the pieces end at the quarter points and then at the end point.
  post->CIRCLE.LimitAngle = 90;
  postGoto(10.0, 0.0, 0.0, 1.0, 0, post);
  blocks();
  arcTo(0.0, 0.0, 1.0, -9.396926, -3.420201);
  // Each piece measures its offsets from its own start: the second begins at (0, 10), so its
  // centre is at I0 J-10.
  EXPECT_EQ(blocks(), (std::vector<std::string>{"G03 X0. Y10. I-10. J0.", "G03 X-10. Y0. I0. J-10.",
                                                "G03 X-9.397 Y-3.42 I10. J0."}));
  // After the last piece the variables hold the end of the whole arc.
  EXPECT_EQ(text("[NEXT_X]"), "-9.397");
  EXPECT_EQ(text("NEXT_ABS_Y"), "-3.42");
}

TEST_F(ArcTest, FullCircleIsAFullTurnInPieces) {
  post->CIRCLE.LimitArcs = 1;
  post->CIRCLE.LimitAngle = 90;
  build();
  postGoto(10.0, 0.0, 0.0, 1.0, 0, post);
  blocks();
  // The end equals the start, which has to count as 360 degrees and not as no sweep. Clockwise,
  // the first quarter ends at (0, -10).
  arcTo(0.0, 0.0, -1.0, 10.0, 0.0);
  EXPECT_EQ(blocks(), (std::vector<std::string>{"G02 X0. Y-10. I-10. J0.", "G02 X-10. Y0. I0. J10.",
                                                "G02 X0. Y10. I10. J0.", "G02 X10. Y0. I0. J-10."}));
  // A limit that would keep it whole still never writes a block from a point to itself.
  post->CIRCLE.LimitAngle = 360;
  // The circle before ended at (10, 0), so no new start position is needed.
  arcTo(0.0, 0.0, -1.0, 10.0, 0.0);
  EXPECT_EQ(blocks(), (std::vector<std::string>{"G02 X-10. Y0. I-10. J0.", "G02 X10. Y0. I10. J0."}));
}

TEST_F(ArcTest, LastPieceOfAlmostNoSweepIsMergedIntoThePieceBefore) {
  build();
  postGoto(10.0, 0.0, 0.0, 1.0, 0, post);
  blocks();
  circle(0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 10.0);
  // Half a turn and a hair: a third piece would run from (-10, 0) to (-10, 0).
  const double a = std::numbers::pi + 1e-7;
  // The end lies about 0.000001 below (-10, 0), which three decimals round to the same point.
  const Point3 c = {0.0, 0.0, 0.0}, s = {10.0, 0.0, 0.0}, e = {10.0 * std::cos(a), 10.0 * std::sin(a), 0.0};
  EXPECT_EQ(postWriteLimitedArc(90.0, 0, &c, &s, &e, post, table, nullptr, list), 2);
  EXPECT_EQ(blocks(), (std::vector<std::string>{"G03 X0. Y10. I-10. J0.", "G03 X-10. Y0. I0. J-10."}));
}

TEST_F(ArcTest, IncrementalPiecesAreSplitFromPositions) {
  post->GENERAL.Mode = 1;
  post->CIRCLE.LimitArcs = 1;
  post->CIRCLE.LimitAngle = 90;
  build();
  postGoto(10.0, 0.0, 0.0, 1.0, 0, post);
  postGoto(10.0, 5.0, 0.0, 1.0, 1, post);  // the last increment is not the position
  blocks();
  // Half a turn about (0, 5) from (10, 5) passes (0, 15), so the increments are -10, 10 and then
  // -10, -10. Starting from the last increment (0, 5) would give other pieces.
  arcTo(0.0, 5.0, 1.0, -10.0, 5.0);
  EXPECT_EQ(blocks(), (std::vector<std::string>{"G03 X-10. Y10. I-10. J0.", "G03 X-10. Y-10. I0. J-10."}));
  EXPECT_EQ(text("NEXT_ABS_X"), "-10.");
  EXPECT_EQ(text("NEXT_ABS_Y"), "5.");
}

TEST_F(ArcTest, HelixAndSpiralTurnsAndAngle) {
  build();
  // Lead and depth: 2 / 0.5 gives 4 turns, or 25.133 radians and 1440 degrees.
  PostClsHelix h{0.5, 2.0};
  EXPECT_EQ(postHelix(&h, post, list), 1);
  EXPECT_EQ(text("[HELIX_NUM_REV]"), "4.");
  EXPECT_EQ(text("[HELIX_LEAD]"), "0.5");
  EXPECT_EQ(text("[HELIX_TOTAL_DEPTH]"), "2.");
  EXPECT_EQ(text("[HELIX_ANGLE]"), "25.133");  // 4 turns in radians with a scale of 1
  post->GENERALMOTION.ScaleFactor = 180.0 / std::numbers::pi;
  post->GENERALMOTION.NumOfDecimalPlaces = 1;
  postHelix(&h, post, list);
  EXPECT_EQ(text("[HELIX_ANGLE]"), "1440.");  // the same turn in degrees, as the rotary angles
  PostClsSpiral s{1.0, 3.0};
  postSpiral(&s, post, list);
  EXPECT_EQ(text("[SPIRAL_NUM_REV]"), "3.");
  EXPECT_EQ(text("[SPIRAL_TOTAL_LENGTH]"), "3.");
  EXPECT_EQ(text("[SPIRAL_ANGLE]"), "1080.");
  EXPECT_EQ(var("TRANS_WARNING")->intValue, 0);

  // No lead: nothing infinite is written, and the list file says why.
  PostClsHelix flat{0.0, 2.0};
  postHelix(&flat, post, list);
  EXPECT_EQ(text("[HELIX_NUM_REV]"), "0.");
  EXPECT_EQ(text("[HELIX_ANGLE]"), "0.");
  EXPECT_EQ(var("TRANS_WARNING")->intValue, 1);
  // Read directly because blocks() would skip the warning, which has no leading tabs. It must also
  // be the first line in the list.
  std::fflush(list);
  std::rewind(list);
  char buf[200] = {};
  ASSERT_NE(std::fgets(buf, sizeof buf, list), nullptr);
  EXPECT_STREQ(buf, "*** Warning: HELIX lead is 0: no revolutions written\n");
}

TEST_F(ArcTest, PlaneWithoutBlocksIsWarned) {
  build();
  postGoto(10.0, 0.0, 0.0, 1.0, 0, post);
  blocks();
  circle(0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 10.0);  // ZX: this definition has no block for it
  postGoto(0.0, 0.0, -10.0, 1.0, 1, post);
  // Nothing is written for a plane without blocks: the result is 0 and the warning counter goes up
  // to 1.
  EXPECT_EQ(postWriteMotion(post, table, nullptr, list), 0);
  EXPECT_EQ(var("TRANS_WARNING")->intValue, 1);
}

}  // namespace
