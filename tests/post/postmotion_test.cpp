/*
 * Checks the path of a move from coordinates to a written block: postGoto and its relatives scale,
 * round and format a position into variables of the table, postRapid and the feed functions set
 * the motion code and feed, and the motion writers turn these variables into NC lines. Several
 * tests compare a quick route with a plain reference, such as postFormatReal with TabFormatReal,
 * bit for bit or text for text. The decimal character, the deferred-text switch and the held
 * definition lie outside the fixture's objects, so tests that change them put them back
 * themselves.
 */
#include "post/postmotion.h"

#include "core/array.h"
#include "core/bs.h"
#include "core/fileio.h"
#include "core/status.h"
#include "post/MStr.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/postarc.h"
#include "post/postblock.h"
#include "post/postcls.h"
#include "post/ppg.h"
#include "post/postrotary.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

class MotionTest : public ::testing::Test {
protected:
  PostDefinition *post = nullptr;
  PostVarTable *table = nullptr;
  FILE *list = nullptr;

  void SetUp() override {
    ASSERT_EQ(ppgCreatePost(&post), ST_OK);
    ppgSetDefaults(post);
    post->GENERAL.UseSequencNo = 0;
    post->MOTION.NumOfDecimalPlaces = 3;
    post->MOTION.ShowMotionTrailingZeros = 0;
    post->FEEDRATE.HighValue = 5000.0;
    post->FEEDRATE.LowValue = 1.0;
    post->FEEDRATE.NumOfDecimalPlaces = 1;
    post->FEEDRATE.UnitsPerMinute = "G94";
    post->FEEDRATE.UnitsPerRevolution = "G95";
    list = std::tmpfile();
    ASSERT_NE(list, nullptr);
  }
  void TearDown() override {
    std::fclose(list);
    TabFree(&table);
    ppgFreePost(&post);
  }
  // Settings are made before this call and variables touched after it, since the table does not
  // exist until then. A test that builds more than once frees the old table first.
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
  // Returns the whole listing so far and leaves it growing. The seek back to the end is needed
  // because a C stream open for update must be repositioned between reading and writing, and later
  // messages have to follow the old ones.
  std::string listText() {
    std::fflush(list);
    std::rewind(list);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, list)) > 0) out.append(buf, n);
    std::fseek(list, 0, SEEK_END);
    return out;
  }
  int feedRate(double feed, const char *units) {
    PostClsFeedRate f{};
    f.feed = feed;
    std::snprintf(f.units, sizeof f.units, "%s", units);
    return postFeedRate(&f, post, list);
  }
};

TEST_F(MotionTest, GotoCountsTheAxesThatChange) {
  build();
  // The fifth argument is 0 for a first move and 1 for a later one; the result is the number of
  // axis words to write. PV_PENDING marks a word the next block must carry, PV_WRITTEN one it can
  // leave out.
  EXPECT_EQ(postGoto(10.0, 0.0, 0.0, 1.0, 0, post), 3);  // the first move of a file writes every axis
  EXPECT_EQ(text("[NEXT_X]"), "10.");
  EXPECT_EQ(text("NEXT_ABS_X"), "10.");
  EXPECT_EQ(text("[NEXT_NONMDL_X]"), "10.");
  EXPECT_EQ(var("[NEXT_X]")->modalState, PV_PENDING);
  EXPECT_EQ(postGoto(10.0, 0.0, 0.0, 1.0, 1, post), 0);
  EXPECT_EQ(var("[NEXT_X]")->modalState, PV_WRITTEN);
  EXPECT_EQ(postGoto(10.0, 0.0, 0.0, 1.0, 0, post), 3);
  // Within the rounding nothing changes; past it the axis does.
  EXPECT_EQ(postGoto(10.0004, 2.0, 0.0, 1.0, 1, post), 1);
  // At three places 10.0004 is still 10.000, so X is unchanged and only Y counts, from 0 to 2.
  EXPECT_EQ(text("[CURR_Y]"), "0.");
  EXPECT_EQ(text("[NEXT_Y]"), "2.");
  // Non-modal output asks for all three words even though the position is the same; the setting is
  // read at the move, so no rebuild is needed.
  post->GENERAL.ModalXYZ = 0;
  EXPECT_EQ(postGoto(10.0, 2.0, 0.0, 1.0, 1, post), 3);
}

TEST_F(MotionTest, GotoScalesForUnitsMachineAndZ) {
  post->MOTION.ScaleFactorX = 2.0;
  build();
  TabSetReal(var("SCALE_FOR_UNITS"), 25.4);
  TabSetReal(var("[TOOL_ZOFFSET]"), 25.4);
  // X becomes 1 x 25.4 for the units, then x 2 for the machine axis, 50.8. The fourth argument,
  // 2.0, is a factor for Z alone, as Y stays at 25.4.
  postGoto(1.0, 1.0, 3.0, 2.0, 0, post);
  EXPECT_EQ(text("[NEXT_X]"), "50.8");
  EXPECT_EQ(text("[NEXT_Y]"), "25.4");
  EXPECT_EQ(text("[NEXT_Z]"), "203.2");  // (25.4 x 3 + 25.4) x 2: the offset comes before the factor
}

// A move at the depth of the last one keeps its Z only while the places and the value, down to the
// sign of a zero, stay the same.
TEST_F(MotionTest, RepeatedDepthFollowsThePlacesAndTheSign) {
  struct Case {
    int places;
    double z;
    const char *text;
    bool negative;
  };
  // The same depth comes back with other place counts, so a kept Z text would be wrong if only the
  // depth were compared: 1.1234567 is 1.12346 at five places and 1.123457 at six. The later rows
  // switch between -0 and 0, which compare equal as numbers.
  const Case cases[] = {{5, 1.1234567, "1.12346", false}, {6, 1.1234567, "1.123457", false},
                        {3, 1.1234567, "1.123", false},   {4, 1.1234567, "1.1235", false},
                        {6, 1.1234567, "1.123457", false}, {5, 1.1234567, "1.12346", false},
                        {5, -0.0, "0.", true},             {5, 0.0, "0.", false},
                        {3, -0.0, "0.", true},             {3, 0.0, "0.", false}};
  build();
  // In IEEE arithmetic -0 plus +0 is +0, so with a plain zero offset the sign would be lost before
  // the depth is formatted.
  TabSetReal(var("[TOOL_ZOFFSET]"), -0.0);  // a depth of -0 stays -0
  for (const Case &c : cases) {
    post->MOTION.NumOfDecimalPlaces = c.places;
    postGoto(1.0, 2.0, c.z, 1.0, 0, post);
    EXPECT_EQ(text("[NEXT_Z]"), c.text) << c.places << " " << c.z;
    EXPECT_EQ(std::signbit(var("[NEXT_Z]")->realValue), c.negative) << c.places << " " << c.z;
  }
}

// The coordinate variables of moves whose texts grow, shrink, pass 15 characters or leave the
// inline formatting hold what the general formatter writes, for the plain format and the others;
// the current position takes the last one, values and all.
TEST_F(MotionTest, MoveTextsAreTheGeneralFormatters) {
  struct Case {
    const char *name;
    int places, trailingZeros, plusSign;
    const char *point;
  };
  const Case cases[] = {{"plain, three places", 3, 0, 0, "."}, {"plain, four places", 4, 0, 0, "."},
                        {"five places", 5, 0, 0, "."},        {"trailing zeros", 3, 1, 0, "."},
                        {"plus sign", 4, 0, 1, "."},          {"decimal comma", 3, 0, 0, ","}};
  // The order makes texts of very different length follow each other in one variable.
  // 123456789012.25 has exactly 15 characters and a plus sign makes it 16; -0.0004 rounds to zero
  // at three places but not at four.
  const double xs[] = {5.0,     123.456, 0.5,   -1234.5678, 7.0,    -0.25, 123456789012.25,
                       -0.0004, 9.875,   44.0,  48.875,     1e17,   3.0,   -987654321.5};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    post->MOTION.NumOfDecimalPlaces = c.places;
    post->MOTION.ShowMotionTrailingZeros = c.trailingZeros;
    post->GENERAL.OutputPlusSign = c.plusSign;
    TabFree(&table);
    build();
    TabSetDecimalChar(c.point);
    TabSetText(var("[CURR_X]"), "a text well past the room of a short string");  // on the heap
    // An integer left in [NEXT_Y] must be turned into a real by the move, while the first move
    // hands the old integer, kind included, on to [CURR_Y].
    TabSetInt(var("[NEXT_Y]"), 7);
    PostVar expected, last[3];
    const char *const next[3] = {"[NEXT_X]", "[NEXT_Y]", "[NEXT_Z]"};
    const char *const curr[3] = {"[CURR_X]", "[CURR_Y]", "[CURR_Z]"};
    const char *const absolute[3] = {"NEXT_ABS_X", "NEXT_ABS_Y", "NEXT_ABS_Z"};
    const char *const nonModal[3] = {"[NEXT_NONMDL_X]", "[NEXT_NONMDL_Y]", "[NEXT_NONMDL_Z]"};
    for (size_t i = 0; i < std::size(xs); ++i) {
      // A copy of each NEXT variable is taken before the move, because the move overwrites it and
      // CURR has to equal the old contents.
      for (int a = 0; a < 3; ++a) last[a] = *var(next[a]);
      const double p[3] = {xs[i], xs[(i + 5) % std::size(xs)], xs[(i + 9) % std::size(xs)]};
      postGoto(p[0], p[1], p[2], 1.0, i == 0 ? 0 : 1, post);
      for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(std::to_string(i) + " " + next[a]);
        const double v = bsRoundDigits(p[a], c.places);
        TabFormatReal(&expected, v, c.places, c.trailingZeros, c.places, c.plusSign);
        const PostVar *n = var(next[a]);
        EXPECT_EQ(n->text, expected.text);
        EXPECT_EQ(n->realValue, v);
        EXPECT_EQ(n->kind, uint32_t(PV_REAL));
        for (const char *name : {next[a], curr[a], absolute[a], nonModal[a]})
          EXPECT_EQ(std::strlen(var(name)->text.c_str()), var(name)->text.size()) << name;  // its end is there
        for (const char *name : {absolute[a], nonModal[a]}) {
          EXPECT_EQ(text(name), expected.text) << name;
          EXPECT_EQ(var(name)->realValue, v) << name;
          EXPECT_EQ(var(name)->intValue, n->intValue) << name;
        }
        const PostVar *cv = var(curr[a]);
        EXPECT_EQ(cv->text, last[a].text);
        EXPECT_EQ(std::memcmp(&cv->realValue, &last[a].realValue, sizeof(double)), 0);
        EXPECT_EQ(cv->intValue, last[a].intValue);
        EXPECT_EQ(cv->kind, last[a].kind);
      }
    }
    // Neither the table nor the definition holds this character, so TearDown would not restore it.
    TabSetDecimalChar(".");
  }
}

// A move leaves the texts of the absolute, non-modal and CURR coordinates and the polar radius's
// value to be made when they are read. Whoever reads the variables a move sets, by name, by
// position, in a block or in an expanded text, after every step or only now and then, finds what
// writing them at once leaves, also when a NEXT text changes another way in between.
TEST_F(MotionTest, DeferredAxisTextsReadAsTheTextsWrittenAtOnce) {
  static const char *const kNames[] = {"[NEXT_X]",        "[NEXT_Y]",        "[NEXT_Z]",        "[CURR_X]",
                                       "[CURR_Y]",        "[CURR_Z]",        "NEXT_ABS_X",      "NEXT_ABS_Y",
                                       "NEXT_ABS_Z",      "[NEXT_NONMDL_X]", "[NEXT_NONMDL_Y]", "[NEXT_NONMDL_Z]",
                                       "[NEXT_NONMDL_L]"};
  static const char kWords[] =
      "[CURR_X] [CURR_Y] [CURR_Z] [NEXT_NONMDL_X] [NEXT_NONMDL_Y] [NEXT_NONMDL_Z] [NEXT_X] [NEXT_Z] [NEXT_NONMDL_L]";
  // The four routes by which a caller can get at a text: TabFind, TabAt, block formatting and
  // token expansion. A text still owed must be made on whichever route is used.
  enum Reader { BY_NAME, BY_POSITION, BLOCK, EXPANDED };
  // The value is written as its bit pattern, so two runs that differ in the last digit or in the
  // sign of a zero give different transcripts.
  const auto record = [](std::string *out, const PostVar *v) {
    uint64_t bits;
    std::memcpy(&bits, &v->realValue, sizeof bits);
    *out += v->name + "=" + v->text + " " + std::to_string(bits) + " " + std::to_string(v->kind) + " " +
            std::to_string(v->intValue) + "\n";
  };
  const auto readByName = [&](std::string *out) {
    for (const char *name : kNames) record(out, var(name));
  };
  const auto read = [&](Reader reader, std::string *out) {
    switch (reader) {
      case BY_NAME: readByName(out); break;
      case BY_POSITION:
        for (int p = 0; p < TabCount(table); ++p) {
          const PostVar *v = TabAt(table, p);
          for (const char *name : kNames) {
            if (v->name == name) record(out, v);
          }
        }
        break;
      case BLOCK: {
        std::string block = kWords;
        postFormatBlock(post, BK_PLAIN, &block, table);
        *out += block + "\n";
        break;
      }
      case EXPANDED: {
        std::string text = kWords;
        ppgExpandVariables(&text, table);
        *out += text + "\n";
        break;
      }
    }
  };
  // Moves of every kind, and NEXT texts changed by the arc, tool axis and motion formatting and
  // through the table.
  const auto step = [&](int i) {
    // The steps form one sequence and rely on the position the earlier ones left: step 3, for
    // example, repeats the target of step 2 so that no axis changes.
    switch (i) {
      case 0: postGoto(10.0, 20.0, 5.0, 1.0, 0, post); break;
      case 1: postGoto(12.5, 20.0, 5.0, 1.0, 1, post); break;  // X alone
      case 2: postGoto(12.5, -3.25, 5.0, 1.0, 1, post); break;
      case 3: postGoto(12.5, -3.25, 5.0, 1.0, 1, post); break;  // nowhere
      case 4: postGoto(1e17, 0.004, -2.0, 1.0, 1, post); break;  // X by the general formatting
      case 5: postGoto(7.0, 8.0, 9.0, 1.0, 1, post); break;
      case 6: {
        const Point3 centre = {0.0, 0.0, 9.0}, end = {8.0, 7.0, 9.0};
        postSetArcPiece(1, &centre, &end, 10.63, post);
        break;
      }
      case 7: postGoto(-4.0, 8.0, 9.0, 1.0, 1, post); break;
      // Writes [NEXT_Y] through its slot without a move. An absolute Y text still owed from step 7
      // must come out as 8, not as 99.5.
      case 8: postFormatMotion(g_postVarSlots.var[PVS_NEXT_Y], 99.5, post); break;
      case 9: postGoto(-4.0, 8.0, 3.0, 1.0, 1, post); break;
      case 10: TabSetText(var("[NEXT_Z]"), "Z by name"); break;
      case 11: postGoto(-4.0, 1.0, 3.0, 1.0, 1, post); break;
      case 12: {
        PostClsList header = {};
        header.rotaryAxis[0] = 1.0;
        const PostClsPointAxis point = {3.0, 2.0, 1.0, 0.0, 0.0, 1.0};
        int unchanged = 0;
        postGotoToolAxis(&point, &header, 1, post, &unchanged);
        break;
      }
      case 13: postGoto(6.0, 1.0, 3.0, 1.0, 1, post); break;
      case 14: TabSetText(var("[NEXT_X]"), "X by name"); break;
      case 15: postGoto(9.0, 1.0, 3.0, 1.0, 1, post); break;  // on from the text set by name
      case 16:  // in another format
        // The extra place is in force for this move only and is gone when its texts are read, so a
        // text made late must still come out in the format of its own move.
        ++post->MOTION.NumOfDecimalPlaces;
        postGoto(9.5, 2.0, 3.0, 1.0, 1, post);
        --post->MOTION.NumOfDecimalPlaces;
        break;
      // CURR texts still to be made from their values when the arc and the tool axis copy NEXT.
      case 17: postGoto(10.0, 2.0, 3.0, 1.0, 1, post); break;
      case 18: postGoto(11.0, 3.0, 3.0, 1.0, 1, post); break;
      case 19: {
        const Point3 centre = {11.0, 0.0, 3.0}, end = {14.0, 0.0, 3.0};
        postSetArcPiece(0, &centre, &end, 3.0, post);
        break;
      }
      case 20: postGoto(12.0, 4.0, 3.0, 1.0, 1, post); break;
      case 21: postGoto(13.0, 5.0, 3.0, 1.0, 1, post); break;
      case 22: {
        PostClsList header = {};
        header.rotaryAxis[0] = 1.0;
        const PostClsPointAxis point = {4.0, 6.0, 2.0, 0.0, 0.0, 1.0};
        int unchanged = 0;
        postGotoToolAxis(&point, &header, 1, post, &unchanged);
        break;
      }
      // Step 23 ends here at (29, 1, -20); its Y of 1 is what the last check looks for. Step 24,
      // run after the final reading, comes here too.
      default: postGoto(6.0 + i, 1.0, 3.0 - i, 1.0, 1, post); break;
    }
  };
  constexpr int kSteps = 24;
  struct Setting {
    const char *name;
    int places, trailingZeros, mode, plusSign;
    const char *point;
  };
  const Setting settings[] = {{"plain, three places", 3, 0, 0, 0, "."},
                              {"four places", 4, 0, 0, 0, "."},
                              {"five places", 5, 0, 0, 0, "."},
                              {"trailing zeros", 3, 1, 0, 0, "."},
                              {"incremental", 3, 0, 1, 0, "."},
                              {"plus signs, decimal comma", 3, 0, 0, 1, ","}};
  for (const Setting &c : settings) {
    for (const Reader reader : {BY_NAME, BY_POSITION, BLOCK, EXPANDED}) {
      // With 3, reading follows steps 2, 5, 8 and so on, so the texts of up to three steps pile up
      // before anyone asks for them.
      for (const int every : {1, 3}) {
        SCOPED_TRACE(std::string(c.name) + ", reader " + std::to_string(reader) + ", every " + std::to_string(every));
        std::string seen[2];  // deferred, at once
        // The deferred run fills seen[0] and the run at once seen[1]. Both start from a rebuilt
        // table, so no variable carries over from one to the other.
        for (int deferred = 1; deferred >= 0; --deferred) {
          post->MOTION.NumOfDecimalPlaces = c.places;
          post->MOTION.ShowMotionTrailingZeros = c.trailingZeros;
          post->GENERAL.Mode = c.mode;
          post->GENERAL.OutputPlusSign = c.plusSign;
          TabSetDecimalChar(c.point);
          TabFree(&table);
          build();
          postSetDeferredAxisTexts(deferred);
          std::string &out = seen[1 - deferred];
          for (int i = 0; i < kSteps; ++i) {
            step(i);
            if (i % every == every - 1) read(reader, &out);
          }
          readByName(&out);
          step(kSteps);  // unread: the table is freed with texts still to be copied into it
        }
        // The switch takes no table or definition and outlives them, so deferral is turned on
        // again for other tests.
        postSetDeferredAxisTexts(1);
        TabSetDecimalChar(".");
        post->GENERAL.OutputPlusSign = 0;
        EXPECT_EQ(seen[0], seen[1]);
        // The last move's, read at last.
        EXPECT_NE(seen[0].find(c.plusSign ? "NEXT_ABS_Y=+1" : "NEXT_ABS_Y=1."), std::string::npos);
      }
    }
  }
}

TEST_F(MotionTest, IncrementalModeWritesTheStepFromTheLastPosition) {
  post->GENERAL.Mode = 1;
  build();
  postGoto(10.0, 0.0, 0.0, 1.0, 0, post);
  EXPECT_EQ(postGoto(15.0, 0.0, 0.0, 1.0, 1, post), 1);
  // The word is the step, 15 - 10 = 5, while NEXT_ABS_X keeps the full position and [CURR_X] the
  // start of the step.
  EXPECT_EQ(text("[NEXT_X]"), "5.");
  EXPECT_EQ(text("NEXT_ABS_X"), "15.");
  EXPECT_EQ(text("[CURR_X]"), "10.");
}

TEST_F(MotionTest, PolarValuesUseThePositionScaledOnce) {
  post->MOTION.ScaleFactorX = 2.0;
  build();
  postGoto(3.0, 4.0, 0.0, 1.0, 0, post);  // written as X6 Y4
  // X is 3 x 2 = 6, so the radius is sqrt(36 + 16) = 7.211 and the angle atan(4 / 6) = 33.69
  // degrees. Scaling X again would start from (12, 4) and give 12.649.
  EXPECT_DOUBLE_EQ(var("[NEXT_NONMDL_L]")->realValue, 7.211);  // the radius of (6, 4), not twice it
  EXPECT_DOUBLE_EQ(var("[NEXT_NONMDL_E]")->realValue, 33.69);  // degrees from the X axis
  // Their texts are made when a block asks for them.
  postFlushPolarTexts();
  EXPECT_EQ(text("[NEXT_NONMDL_L]"), "7.211");
  postGoto(0.0, 4.0, 0.0, 1.0, 1, post);  // a quarter turn on, counter-clockwise
  EXPECT_DOUBLE_EQ(var("[NEXT_NONMDL_E]")->realValue, 90.0);
  std::string block = "[NEXT_NONMDL_L] [NEXT_NONMDL_E]";
  postFormatBlock(post, BK_PLAIN, &block, table);
  EXPECT_EQ(block, "4. 90.");
  // The turn is signed: 90 - 90 = 0 and not 360, because the angle is carried on from move to
  // move.
  postGoto(4.0, 0.0, 0.0, 1.0, 1, post);  // back clockwise
  EXPECT_DOUBLE_EQ(var("[NEXT_NONMDL_E]")->realValue, 0.0);
}

// The polar angle of each move is the last one turned on by the core routine's angle from the
// last position to this one about their normal, bit for bit: through vectors too short to turn,
// on an axis, signed zeros, opposite and nearly opposite directions, arcs and overflow.
TEST_F(MotionTest, PolarAngleTurnsByTheCoreAngle) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> near(-20.0, 20.0), turn(-3.2, 3.2);
  std::vector<Point3> points = {{1.0, 0.0, 0.0},     {-1.0, 0.0, 0.0}, {-0.0, 2.0, 0.0}, {0.0, -0.0, 0.0},
                                {1e-7, 1e-7, 0.0},   {-3.0, 1e-9, 0.0}, {-3.0, -1e-9, 0.0}, {6.0, -0.0, 0.0},
                                {1e300, 1e300, 0.0}, {-1e300, 2.0, 0.0}, {1e-300, 5.0, 0.0}, {4.0, 3.0, 0.0},
                                {1.5e308, 1.0, 0.0}, {3e-7, -2e-7, 0.0}, {2e-7, 3e-7, 0.0}, {1.0, 1.0, 0.0}};
  for (int i = 0; i < 600; ++i) {
    points.push_back({near(random), near(random), 0.0});
    const double r = std::fabs(near(random)), a = turn(random);
    points.push_back({r * std::cos(a), r * std::sin(a), 0.0});
    const Point3 last = points[points.size() - 2];
    points.push_back({-last.x * 2.0, -last.y * 2.0 + 1e-12, 0.0});  // opposite, and just off it
    points.push_back({-last.x, -last.y, 0.0});
  }
  for (int n : {3, 4, 9}) {
    post->MOTION.NumOfDecimalPlaces = n;
    post->MOTION.ScaleFactorX = n == 9 ? 2.0 : 1.0;  // overflows the largest point
    build();
    PostVar *angle = var("[NEXT_NONMDL_E]");
    const double scale = post->GENERALMOTION.ScaleFactor;
    for (size_t i = 0; i < points.size(); ++i) {
      // Every fifth move is a clockwise arc, which turns about a fixed normal of -Z; the others
      // take the normal from the two positions.
      TabSetText(var("[G_CODE]"), i % 5 == 0 ? "[CW_ARC]" : "[LINEAR]");
      const int notFirst = i == 0 ? 0 : 1;
      // Read before the move overwrites it. The variable holds the scaled and rounded angle, so
      // the expected turn is added to that value and rounding carries from move to move.
      const double previous = angle->realValue / scale;
      postGoto(points[i].x, points[i].y, 0.0, 1.0, notFirst, post);
      // After a move the CURR variables hold the position it left; a first move has none and turns
      // from the X axis instead.
      const Point3 c = notFirst ? Point3{var("[CURR_X]")->realValue, var("[CURR_Y]")->realValue, 0.0}
                                : Point3{1.0, 0.0, 0.0};
      const Point3 e = {var("[NEXT_X]")->realValue, var("[NEXT_Y]")->realValue, 0.0};
      Point3 normal = {0.0, 0.0, -1.0};
      if (i % 5 != 0) normal = {c.y * e.z - c.z * e.y, c.z * e.x - c.x * e.z, c.x * e.y - c.y * e.x};
      const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
      double turned = previous;
      // For finite positions with Z 0 only normal.z can differ from zero, and it is about zero for
      // parallel vectors. From (1, 0) to (-1, 0) it vanishes, so the angle stays although the
      // direction is reversed. A NaN length fails this comparison too.
      if (length >= 1e-14) {
        normal = {normal.x / length, normal.y / length, normal.z / length};
        double d = 0.0;
        bsAngleBetweenVectors(&c, &e, &normal, &d);
        // A normal pointing down means a clockwise turn, so the angle is subtracted: from (0, 4)
        // to (8, 0) normal.z starts as 0 x 0 - 4 x 8 = -32, and 90 degrees go off.
        turned = previous + (normal.z < 0.0 ? -d : d);
      }
      const double expected = bsRoundDigits(turned * scale, n);
      // NaN is unequal to itself and -0 equals 0, so only the bytes can show that two results are
      // the same.
      ASSERT_EQ(std::memcmp(&angle->realValue, &expected, sizeof(double)), 0)
          << "move " << i << " places " << n << ": " << angle->realValue << " " << expected;
    }
    TabFree(&table);
  }
}

TEST_F(MotionTest, RapidCarriesTheHighestFeed) {
  build();
  EXPECT_EQ(postRapid(post), 1);
  EXPECT_EQ(text("[G_CODE]"), "[RAPID]");
  EXPECT_EQ(text("[FEEDRATE]"), "5000.");
  EXPECT_EQ(var("[FEEDRATE_BLK]")->modalState, PV_PENDING);
  // Marks the word as written, as a block would. The second rapid brings the same feed and must
  // not make it pending again.
  var("[FEEDRATE_BLK]")->modalState = PV_WRITTEN;
  postRapid(post);
  EXPECT_EQ(var("[FEEDRATE_BLK]")->modalState, PV_WRITTEN);
}

TEST_F(MotionTest, FeedRateIsClampedReportedAndCounted) {
  build();
  EXPECT_EQ(feedRate(300.0, "MMPM"), 1);
  EXPECT_EQ(text("[FEEDRATE]"), "300.");
  EXPECT_EQ(text("[G_CODE]"), "[LINEAR]");
  EXPECT_EQ(text("[FEEDRATE_UNITS_CODE]"), "G94");
  var("[FEEDRATE_BLK]")->modalState = PV_WRITTEN;
  EXPECT_EQ(feedRate(300.0, "MMPM"), 0);
  EXPECT_EQ(var("[FEEDRATE_BLK]")->modalState, PV_WRITTEN);

  EXPECT_EQ(feedRate(9000.0, "MMPM"), 1);
  EXPECT_EQ(text("[FEEDRATE]"), "5000.");
  // The count is 1 after this call although the clamp gives two messages, one for the feed and one
  // for the angular feed.
  EXPECT_EQ(var("TRANS_WARNING")->intValue, 1);
  // The Z feed follows the clamped feed; the angular feed is clamped on its own.
  EXPECT_EQ(listText(), "Feedrate Value 9000.000000 -> 5000.000000\n\n"
                        "Angular Feedrate Value 9000.000000 -> 5000.000000\n\n");
  // The same feed again is compared before the clamp, so the block is pending again.
  var("[FEEDRATE_BLK]")->modalState = PV_WRITTEN;
  EXPECT_EQ(feedRate(9000.0, "MMPM"), 1);
  EXPECT_EQ(var("TRANS_WARNING")->intValue, 2);

  // -1 makes the next moves rapid; per-revolution units choose their code.
  feedRate(-1.0, "IPR");
  EXPECT_EQ(text("[G_CODE]"), "[RAPID]");
  EXPECT_EQ(text("[FEEDRATE_UNITS_CODE]"), "G95");
}

TEST_F(MotionTest, FeedSetSetsTheFeedOfItsMoveKind) {
  build();
  PostClsFeedSet set{};
  set.value = 0.3;
  set.kind = PCLS_FEED_CUT;
  std::snprintf(set.units, sizeof set.units, "IPR");
  // The fixture's lowest feed is 1, above the 0.3 used here, so the limit is lowered to keep the
  // value from being raised.
  post->FEEDRATE.LowValue = 0.01;
  EXPECT_EQ(postFeedSet(&set, post), 0);
  EXPECT_EQ(text("[CUT_FEED]"), "0.3");
  EXPECT_EQ(text("[FEEDRATE_UNITS_CODE]"), "G95");
  set.value = 90000.0;  // clamped first, without a message
  set.kind = PCLS_FEED_TRANSFER;
  postFeedSet(&set, post);
  EXPECT_EQ(text("[RAPID_FEED]"), "5000.");
  EXPECT_EQ(listText(), "");
  feedRate(100.0, "IPM");
  EXPECT_EQ(text("[FEEDRATE_UNITS_CODE]"), "G94");
}

// The formatter of coordinates and feeds gives what TabFormatReal gives.
TEST(PostFormatReal, EqualsTheTableFormatter) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> wide(-2e9, 2e9), near(-20.0, 20.0), tiny(-1e-6, 1e-6);
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 0.99999999999999, 0.999999999999995, 1.0, -1.0,
                                0.00000005, 0.00000015, 8.9999999e8, 9e8, 1e300, -1e300, 123.4567895};
  // 1 / 256 is 0.00390625 exactly in binary, half-way between 0.0039062 and 0.0039063, so these
  // values show which way ties go.
  for (int k = -600; k <= 600; ++k) values.push_back(k / 256.0);  // halves of the seventh decimal
  // Whole parts of one to four digits, and the edges between them.
  std::uniform_real_distribution<double> hundreds(-1200.0, 1200.0);
  for (double edge : {10.0, 100.0, 1000.0}) {
    // At seven places 10 - 5e-8 = 9.99999995 sits about half-way to 10, where the whole part gains
    // a digit; the neighbours lie to either side.
    for (double d : {-1e-7, -5e-8, -1e-8, 0.0, 5e-8}) {
      values.push_back(edge + d);
      values.push_back(-edge - d);
    }
  }
  for (int i = 0; i < 400; ++i) {
    values.push_back(wide(random));
    values.push_back(near(random));
    values.push_back(hundreds(random));
    values.push_back(tiny(random));
    values.push_back(std::round(near(random) * 1000.0) / 1000.0);
  }
  const int decimalsList[] = {INT_MIN, -3, 0, 1, 2, 3, 4, 6, 7, 9, INT_MAX};
  for (const char *point : {".", ","}) {
    TabSetDecimalChar(point);
    for (double x : values) {
      for (int keepPoint : {0, 3}) {
        for (int trailing : {0, 1, 2}) {
          for (int decimals : decimalsList) {
            for (int plus : {0, 1}) {
              PostVar expected, fast;
              TabFormatReal(&expected, x, keepPoint, trailing, decimals, plus);
              postFormatReal(&fast, x, keepPoint, trailing, decimals, plus);
              ASSERT_EQ(fast.text, expected.text) << x << " " << keepPoint << trailing << decimals << plus << point;
              ASSERT_EQ(fast.kind, expected.kind);
              ASSERT_EQ(std::memcmp(&fast.realValue, &expected.realValue, sizeof(double)), 0);
            }
          }
        }
      }
    }
  }
  TabSetDecimalChar(".");
}

// The rounding of coordinates and feeds gives bsRoundDigits' value bit for bit, the sign of a
// zero included.
TEST(PostRoundDigits, EqualsTheGeometryRounding) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> wide(-1e12, 1e12), near(-20.0, 20.0), tiny(-1e-3, 1e-3);
  // 4.5e15 lies just under 2^52, where doubles are 0.5 apart, and 1.7e308 overflows once it is
  // multiplied by ten. Infinities and NaN go through the same comparison.
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 0.0005, -0.0005, 0.00049999999999999, 1.0005, -1.0005,
                                2.5e-4, 1e-300, -1e-300, 4.5e15, -4.5e15, 1e300, -1e300, 1.7e308,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  for (int k = -4000; k <= 4000; ++k) values.push_back(k / 2000.0);  // halves of the third decimal
  for (int i = 0; i < 3000; ++i) {
    values.push_back(wide(random));
    values.push_back(near(random));
    values.push_back(tiny(random));
    values.push_back(std::round(near(random) * 1000.0) / 1000.0 + 0.0005);
  }
  for (double x : values) {
    // Place counts of -1 and 400 go outside the useful range, 10^400 not fitting a double; the two
    // routines have to agree there as well.
    for (int n : {-1, 0, 1, 2, 3, 4, 6, 9, 15, 16, 400}) {
      const double expected = bsRoundDigits(x, n), fast = postRoundDigits(x, n);
      ASSERT_EQ(std::memcmp(&fast, &expected, sizeof(double)), 0) << x << " " << n;
    }
  }
}

TEST_F(MotionTest, MotionWriterFollowsTheMotionCode) {
  post->MOTION.LinearBlock = "[G_CODE] [NEXT_X]";
  // Splitting gives three lines with an empty one in the middle. The rapid move still reports 2
  // blocks and the numbers run on from N002 to N003, so the empty line writes nothing and uses no
  // number.
  ASSERT_GE(MStrSplitToArray("[G_CODE] [NEXT_X]\n\nM01", '\n', post->MOTION.RapidBlock), 0);
  post->GENERAL.UseSequencNo = 1;
  build();
  postNextSequenceNumber(post);
  SafeWriter nc;
  nc.file = std::tmpfile();
  ASSERT_NE(nc.file, nullptr);
  postGoto(1.0, 0.0, 0.0, 1.0, 0, post);
  EXPECT_EQ(postWriteMotion(post, table, &nc, nullptr), 1);  // linear
  postRapid(post);
  postGoto(2.0, 0.0, 0.0, 1.0, 1, post);
  EXPECT_EQ(postWriteMotion(post, table, &nc, nullptr), 2);  // both lines of the rapid macro
  // A cycle code is not a move for this writer: it returns 0, and no line appears for it in the
  // file.
  TabSetText(var("[G_CODE]"), "[CYCL_CODE]");
  EXPECT_EQ(postWriteMotion(post, table, &nc, nullptr), 0);
  std::fflush(nc.file);
  std::rewind(nc.file);
  char buf[256] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, nc.file);
  EXPECT_EQ(std::string(buf, n), "N001 G01 X1.\nN002 G00 X2.\nN003 M01\n");
  std::fclose(nc.file);
}

// The linear block of a plain move is formatted from the block's pieces (postWriteLinearBlock, and
// the motion writer's postWriteLinearMove under a held definition); over seeded moves both must
// write what the general formatting writes, block for block, and leave the same variables behind,
// also when the definition changes between two holds.
TEST_F(MotionTest, LinearBlockByItsPiecesWritesWhatTheGeneralFormattingWrites) {
  // How many blocks are to take the pieces: most of them, none, or any number (only blocks that
  // write no axis word can).
  enum Pieces { MOST, NONE, ANY };
  // set edits the definition before the table is built; later, if given, runs after 200 of the 400
  // moves. byPlan says how many blocks must take the pieces.
  struct Case {
    const char *name;
    void (*set)(PostDefinition *);
    Pieces byPlan;
    void (*later)(PostDefinition *) = nullptr;  // the change half-way, between two holds
  };
  const Case cases[] = {
      {"modal words", [](PostDefinition *) {}, MOST},
      {"code in every block", [](PostDefinition *p) { p->GENERAL.ModalGCode = 0; }, MOST},
      {"every axis in every block", [](PostDefinition *p) { p->GENERAL.ModalXYZ = 0; }, MOST},
      {"numbers, delimiter and end of block",
       [](PostDefinition *p) {
         p->GENERAL.UseSequencNo = 1;
         p->GENERAL.ShowLeadingZeros = 1;
         p->GENERAL.LeadingZerosNumOfDigit = 4;
         p->GENERAL.Delimiter = 3;
         p->GENERAL.UserDefinedDelimiter = ",";
         p->GENERAL.EndBlockCharacter = ";";
       },
       MOST},
      {"incremental, plus sign, trailing zeros",
       [](PostDefinition *p) {
         p->GENERAL.Mode = 1;
         p->GENERAL.OutputPlusSign = 1;
         p->MOTION.ShowMotionTrailingZeros = 1;
       },
       MOST},
      {"no decimals", [](PostDefinition *p) { p->MOTION.NumOfDecimalPlaces = 0; }, MOST},
      {"four decimals", [](PostDefinition *p) { p->MOTION.NumOfDecimalPlaces = 4; }, MOST},
      {"registers long and empty",
       [](PostDefinition *p) {
         p->GENERAL.XRegister = "X = ";
         p->GENERAL.YRegister.clear();
       },
       MOST},
      {"words in another order without blanks",
       [](PostDefinition *p) { p->MOTION.LinearBlock = "  [NEXT_Z][NEXT_Y] ([G_CODE])[NEXT_X] [G_CODE] "; }, MOST},
      {"literals of sixteen characters and longer",
       [](PostDefinition *p) {
         // The literal before [NEXT_X], its blank included, has exactly sixteen characters; the
         // tail is longer and the blank between Y and Z shorter, so lengths on both sides of
         // sixteen are covered.
         p->MOTION.LinearBlock =
             "[G_CODE] (sixteen chars)[NEXT_X]                 [NEXT_Y] [NEXT_Z] (and a tail longer than sixteen)";
       },
       MOST},
      {"no motion code", [](PostDefinition *p) { p->MOTION.LinearBlock = "[NEXT_X] [NEXT_Y] [NEXT_Z]"; }, MOST},
      {"feeds in the block", [](PostDefinition *p) { p->FEEDRATE.OutputPlace = 1; }, MOST},
      {"polar words",
       [](PostDefinition *p) { p->MOTION.LinearBlock = "[G_CODE] L[NEXT_NONMDL_L] E[NEXT_NONMDL_E] [NEXT_Z]"; },
       NONE},
      {"feed word of its own", [](PostDefinition *p) { p->MOTION.LinearBlock = "[G_CODE] [NEXT_X] F[FEEDRATE]"; },
       NONE},
      {"leading zeros",
       [](PostDefinition *p) {
         p->GENERAL.XYZShowLeadingZeros = 1;
         p->GENERAL.XYZLeadingZerosNumOfDigit = 3;
       },
       NONE},
      {"register with a token", [](PostDefinition *p) { p->GENERAL.ZRegister = "[G_CODE]"; }, NONE},
      {"registers with brackets",
       [](PostDefinition *p) {
         // A register with an opening bracket could read as the start of a token when the finished
         // block is expanded, so no block may take the pieces.
         p->GENERAL.XRegister = "X = [";
         p->GENERAL.YRegister = "Y[";
       },
       NONE},
      {"bracket as the decimal character", [](PostDefinition *) { TabSetDecimalChar("["); }, ANY},
      {"unclosed bracket", [](PostDefinition *p) { p->MOTION.LinearBlock = "[G_CODE] [NEXT_X] [NEXT_Y"; }, NONE},
      {"register with a bracket later", [](PostDefinition *) {}, ANY,
       [](PostDefinition *p) { p->GENERAL.YRegister = "Y["; }},
      {"register without a bracket later", [](PostDefinition *p) { p->GENERAL.YRegister = "Y["; }, ANY,
       [](PostDefinition *p) { p->GENERAL.YRegister = "Y"; }},
      {"another block later", [](PostDefinition *) {}, MOST,
       [](PostDefinition *p) { p->MOTION.LinearBlock = "[NEXT_Z] [G_CODE] [NEXT_X]"; }},
      {"end of block later", [](PostDefinition *) {}, MOST,
       [](PostDefinition *p) { p->GENERAL.EndBlockCharacter = "[G_CODE]"; }},
      {"leading zeros later", [](PostDefinition *) {}, ANY,
       [](PostDefinition *p) {
         p->GENERAL.XYZShowLeadingZeros = 1;
         p->GENERAL.XYZLeadingZerosNumOfDigit = 3;
       }},
  };
  // What a block leaves in the variables it may change.
  auto state = [&]() {
    // Modal states and the remembered codes decide which words later blocks carry, so a difference
    // here would spread; recording them after each move shows the first move where the runs part.
    std::string s;
    for (const char *name : {"BEF_GCODE", "BEF_URMODE", "[G_CODE]", "[SEQNUM]", "PRE_LINE"})
      s += std::string(" ") + name + "=" + text(name);
    for (const char *name : {"[NEXT_X]", "[NEXT_Y]", "[NEXT_Z]", "[FEEDRATE_BLK]", "[SPINDLE_BLK]",
                             "[ROTATION_FEEDVALUE]"})
      s += std::string(" ") + name + ":" + std::to_string(var(name)->modalState);
    for (const char *name : {"TRANS_ERROR", "COOLANT_MODE"}) s += " " + std::to_string(var(name)->intValue);
    return s;
  };
  ASSERT_GE(MStrSplitToArray("[G_CODE] [NEXT_X] [NEXT_Y] [NEXT_Z]", '\n', post->MOTION.RapidBlock), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // 0 by the pieces, 1 the general way, 2 through the motion writer under holds.
    std::string transcript[3];
    int byPlan = 0, linear = 0;
    for (int general : {0, 1, 2}) {
      // The definition is shared by all cases and runs, so edits made by set and later are undone
      // here before the case's own settings go in.
      ppgSetDefaults(post);
      post->GENERAL.UseSequencNo = 0;
      post->MOTION.NumOfDecimalPlaces = 3;
      post->MOTION.ShowMotionTrailingZeros = 0;
      post->MOTION.LinearBlock = "[G_CODE] [NEXT_X] [NEXT_Y] [NEXT_Z]";
      post->FEEDRATE.HighValue = 5000.0;
      post->FEEDRATE.LowValue = 1.0;
      post->FEEDRATE.NumOfDecimalPlaces = 1;
      post->FEEDRATE.Block = "F[FEEDRATE]";
      c.set(post);
      TabFree(&table);
      build();
      SafeWriter nc;
      nc.file = std::tmpfile();
      ASSERT_NE(nc.file, nullptr);
      // This fixture's listing keeps growing, so the length before the run is noted and only the
      // new part is compared.
      const size_t listed = listText().size();
      // The seed is the same in all three runs, and no draw depends on which run it is, so they
      // make the same moves. A draw made in one run alone would shift everything after it.
      std::mt19937 random(11);
      std::uniform_int_distribution<int> pick(0, 99);
      // Coordinates on a coarse grid repeat (modal words) and meet the halves of the last digit.
      std::uniform_int_distribution<int> grid(-40, 40);
      double x = 0.0, y = 0.0, z = 0.0;
      int first = 0;
      if (general == 2) postBlockHoldDefinition(post);
      for (int step = 0; step < 400; ++step) {
        // The definition may change only while it is not held: the hold is released, later runs,
        // and the hold is taken again.
        if (step == 200) {
          if (general == 2) postBlockHoldDefinition(nullptr);
          if (c.later) c.later(post);
          if (general == 2) postBlockHoldDefinition(post);
        }
        // About 5 steps in 100 switch to rapid, and the code stays there until a feed statement,
        // about 4 in 100, brings [LINEAR] back. Feeds are 100, 150 or 200.
        const int r = pick(random);
        if (r < 5) {
          postRapid(post);
        } else if (r < 9) {
          feedRate(100.0 + 50.0 * (r % 3), "MMPM");
        } else if (r < 11) {
          var("COOLANT_MODE")->intValue = 2;
        } else if (r < 13) {
          var("[SPINDLE_BLK]")->modalState = PV_PENDING;
        } else if (r < 14) {
          postForgetModalAxes(post);
        } else if (r < 15) {
          first = 0;
        }
        const int k = pick(random);
        // X is drawn anew in about 40 of 100 steps, in quarters from -10 to 10; the added 0.0005
        // is a tie at three places. Otherwise it repeats, and its modal word can drop out.
        if (k < 40) x = grid(random) * 0.25 + (k % 4 == 0 ? 0.0005 : 0.0);
        if (k % 3 == 0) y = grid(random) * 0.0125 - (k % 5 == 0 ? 0.0004 : 0.0);  // -0.0004 writes as 0
        // At most 40 x 0.00001 = 0.0004, which rounds to zero at three places, so Z gets a value
        // other than zero only where four are set.
        if (k > 85) z = grid(random) * 1e-5;
        postGoto(x, y, z, 1.0, first, post);
        first = 1;
        int written = 0;
        // Linear moves go straight to the writer under comparison in the first two runs; other
        // moves, and the whole third run, go through the motion writer.
        if (text("[G_CODE]") == "[LINEAR]" && general != 2) {
          // Counted in both of the first two runs, while byPlan grows in one, so a quarter of this
          // count is half of the linear blocks in a run.
          ++linear;
          if (general == 1) {
            written = postWriteBlock(post->MOTION.LinearBlock, post, postNumberedEobKind(post), table, &nc, list);
          } else {
            int planned = 0;
            written = postWriteLinearBlock(post, table, &nc, list, &planned);
            byPlan += planned;
          }
        } else {
          written = postWriteMotion(post, table, &nc, list);
        }
        transcript[general] += std::to_string(written) + state() + "\n";
      }
      // No hold may outlive the run, as the next one edits the definition.
      postBlockHoldDefinition(nullptr);
      std::fflush(nc.file);
      std::rewind(nc.file);
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, nc.file)) > 0) transcript[general].append(buf, n);
      std::fclose(nc.file);
      transcript[general] += listText().substr(listed);
    }
    TabSetDecimalChar(".");
    EXPECT_EQ(transcript[0], transcript[1]);
    EXPECT_EQ(transcript[2], transcript[1]);
    if (c.byPlan == MOST) {
      EXPECT_GT(byPlan, linear / 4) << byPlan << " of " << linear;
    } else if (c.byPlan == NONE) {
      EXPECT_EQ(byPlan, 0);
    }
  }
}

}  // namespace
