/*
 * Checks how moves that sweep around the axis are split into short pieces, and how one CL file
 * becomes NC text and a list file. The split tests work on single segments and on a record list
 * parsed from text. ClFileTest writes a small definition, builds the variable table from it and
 * sends CL text through postProcessClFile with process(), so the table and both output files carry
 * over between calls within a test.
 */
#include "post/postrecord.h"

#include "core/bs.h"
#include "core/fileio.h"
#include "core/ring.h"
#include "core/status.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/postblock.h"
#include "post/postcls.h"
#include "post/ppg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<Point3> pointsOf(const Ring *ring) {
  std::vector<Point3> out;
  for (int i = 0; i < ringCount(ring); ++i) out.push_back(*static_cast<const Point3 *>(ringGetAt(ring, i)));
  return out;
}

TEST(PostSplit, OnlyMovesThatSweepAroundTheAxisAreSplit) {
  const double t = 0.01;
  const Point3 a = {10.0, 0.0, 0.0}, b = {0.0, 10.0, 0.0};
  Ring *ring = nullptr;
  ASSERT_EQ(postSplitSegment(t, &a, &b, &ring), ST_OK);
  const std::vector<Point3> points = pointsOf(ring);
  ringFree(&ring);
  // The move is 14.14 long and a piece is at most 2 * sqrt(2 * 10 * 0.01 - 0.0001) = 0.89, so it
  // takes at least 16 pieces; the bound leaves some room.
  ASSERT_GT(points.size(), 10u);
  EXPECT_EQ(points.back().x, b.x);
  EXPECT_EQ(points.back().y, b.y);
  double lastX = a.x;
  for (size_t i = 0; i < points.size(); ++i) {
    const Point3 &p = points[i];
    EXPECT_NEAR(p.x + p.y, 10.0, 1e-9);  // on the straight move
    EXPECT_LT(p.x, lastX);               // in order from a to b
    lastX = p.x;
    // The points are laid out from b, the end nearer the axis (a tie here): each piece is the
    // chord whose height is t at the distance of its end towards b; the first piece is the rest.
    const Point3 &q = i == 0 ? a : points[i - 1];
    // A chord c of a circle with radius r stands t away from the arc when c = 2 * sqrt(2 * r * t -
    // t * t), with r the distance of p from the axis. Towards the middle of the move r falls from
    // 10 to 7.07 and the chord from 0.89 to 0.75.
    const double chord = 2.0 * std::sqrt(2.0 * std::hypot(p.x, p.y) * t - t * t);
    if (i == 0) {
      EXPECT_LE(std::hypot(p.x - q.x, p.y - q.y), chord + 1e-9);
    } else {
      EXPECT_NEAR(std::hypot(p.x - q.x, p.y - q.y), chord, 1e-9);
    }
  }

  // From the axis, along a line through it, at two heights, or not moving in XY: the end point only.
  const Point3 cases[][2] = {{{0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}},
                             {{5.0, 0.0, 0.0}, {10.0, 0.0, 0.0}},
                             {{10.0, 0.0, 0.0}, {0.0, 10.0, 1.0}},
                             {{10.0, 0.0, 0.0}, {10.0, 0.0, 0.0}},
                             {{0.0, 5.0, 0.0}, {0.0, 10.0, 0.0}}};
  for (const auto &c : cases) {
    ASSERT_EQ(postSplitSegment(t, &c[0], &c[1], &ring), ST_OK);
    EXPECT_EQ(ringCount(ring), 1);
    ringFree(&ring);
  }
  EXPECT_EQ(postSplitSegment(t, nullptr, &b, &ring), ST_BAD_ARGS);
}

// A CL list read from text.
PostClsList *listOf(const std::string &text) {
  FILE *f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  PostClsList *list = nullptr;
  EXPECT_EQ(clsParsePostText(f, &list), ST_OK);
  std::fclose(f);
  return list;
}

// The feed rate between the first two moves does not end the run, so the second move is split.
// PPRINT and RAPID end it: the move after each of them stays whole, although it makes the same
// quarter turn.
TEST(PostSplit, LinearizingKeepsTheOrderAndOnlyFeedRatesKeepARunOpen) {
  PostClsList *list =
      listOf("GOTO/10,0,0\nFEDRAT/100\nGOTO/0,10,0\nPPRINT/x\nGOTO/-10,0,0\nRAPID\nGOTO/0,-10,0\nFINI\n");
  ASSERT_EQ(postLinearizeSweeps(0.01, list), ST_OK);
  std::vector<int> types;
  std::vector<Point3> moves;
  void *at = list->records;
  // The records form a ring, so the end test comes after the step; a loop that tested first would
  // stop before the first record.
  do {
    auto *r = static_cast<PostClsRecord *>(at);
    types.push_back(r->type);
    if (r->type == PCLS_GOTO) {
      const auto *p = static_cast<const PostClsPoint *>(r->payload);
      moves.push_back({p->x, p->y, p->z});
    }
    at = r->next;
  } while (at != list->records);
  clsPostFree(&list);
  ASSERT_GT(moves.size(), 12u);
  EXPECT_EQ(types[0], PCLS_GOTO);
  EXPECT_EQ(types[1], PCLS_FEDRAT);
  const size_t n = types.size();
  EXPECT_EQ((std::vector<int>(types.end() - 5, types.end())),
            (std::vector<int>{PCLS_GOTO, PCLS_POST_WORD, PCLS_GOTO, PCLS_RAPID, PCLS_GOTO}));
  for (size_t i = 2; i + 4 < n; ++i) EXPECT_EQ(types[i], PCLS_GOTO);
  EXPECT_EQ(moves[moves.size() - 3].y, 10.0);  // the split move ends where it did
  EXPECT_EQ(moves.back().y, -10.0);            // the others are not split
}

// ---------------------------------------------------------------------------------------------
// One CL file through the record processing, with a small mill definition.

const char *kDefinition =
    "//This file is Quor Vane Post-Processor Macro File\n"
    "INFORMATION_Version = 3\nINFORMATION_MacroVersion = 1.02\n"
    "GENERAL_UseSequencNo = 1\nGENERAL_Increment = 1\nGENERAL_SequenceStartNo = 1\nGENERAL_ShowLeadingZeros = 0\n"
    "MOTION_NumOfDecimalPlaces = 3\n"
    "MOTION_LinearBlock = [G_CODE] [NEXT_X] [NEXT_Y] [NEXT_Z]\n"
    "MOTION_RapidBlockStart\n[G_CODE] [NEXT_X] [NEXT_Y] [NEXT_Z]\nMOTION_RapidBlockEnd\n"
    "SPINDLE_Block = S[SPINDLE_SPD]\nSPINDLE_NumOfDecimalPlaces = 0\n"
    "STARTUP_ProgramCodeStart\n%\nSTARTUP_ProgramCodeEnd\n"
    "TOOLCHANGE_FirstMacroStart\nT[TOOL_NUM] M06 (FIRST)\nTOOLCHANGE_FirstMacroEnd\n"
    "TOOLCHANGE_MacroStart\nT[TOOL_NUM] M06\nTOOLCHANGE_MacroEnd\n"
    "TOOLCHANGE_CutComLeftStart\nG41 D[TOOL_NUM]\n\nTOOLCHANGE_CutComLeftEnd\n";

// Runs CL text through the definition reader, the table builder and the record processing. SetUp
// keeps their order: the table is built from the definition, so post.spm is read first, and the
// run-start update comes before the first sequence number is drawn.
class ClFileTest : public ::testing::Test {
protected:
  std::string dir;
  PostDefinition *post = nullptr;
  PostVarTable *table = nullptr;
  SafeWriter nc;
  FILE *list = nullptr;

  void SetUp() override {
    char name[] = "/tmp/spindara_postrecord_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    write("post.spm", kDefinition);
    ASSERT_EQ(ppgCreatePost(&post), ST_OK);
    ppgSetDefaults(post);
    ASSERT_EQ(ppgReadFile((dir + "/post.spm").c_str(), 1, post), 1);
    ASSERT_EQ(PpgTabUtilBuildTable(post, &table, &g_postVarSlots), 1);
    ASSERT_EQ(PpgTabUtilBuildInternal(post, &table, &g_postVarSlots), 1);
    PpgTabUtilUpdateTable(post, PUP_RUN_START, &table);
    postNextSequenceNumber(post);
    nc.file = std::tmpfile();
    list = std::tmpfile();
    // A setting left in the shell would change the output, so these are cleared before a test;
    // TearDown clears the two that a test may leave set.
    for (const char *v : {"ZQPOST_ZSCALEFACTOR", "ZQPOST_ANGLE_MODAL", "ZQPOST_WCS", "LINTOL"}) unsetenv(v);
  }
  void TearDown() override {
    for (const char *v : {"ZQPOST_ZSCALEFACTOR", "ZQPOST_WCS"}) unsetenv(v);
    std::fclose(nc.file);
    std::fclose(list);
    TabFree(&table);
    ppgFreePost(&post);
    std::remove((dir + "/post.spm").c_str());
    std::remove((dir + "/in.cls").c_str());
    rmdir(dir.c_str());
  }
  void write(const char *name, const std::string &text) {
    FILE *f = std::fopen((dir + "/" + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  // A stream has to be flushed and rewound between writing and reading. The read runs to the end
  // of the file, so later output is appended, and process() returns the NC text of earlier calls
  // in the same test as well.
  static std::string all(FILE *f) {
    std::fflush(f);
    std::rewind(f);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    return out;
  }
  // Processes the CL text as one file of a run; the NC text.
  std::string process(const std::string &cl, int expected = 1) {
    write("in.cls", cl);
    PpgTabUtilUpdateTable(post, PUP_CL_FILE, &table);
    EXPECT_EQ(postProcessClFile((dir + "/in.cls").c_str(), post, table, &nc, list), expected);
    return all(nc.file);
  }
  // Hands out the table's own entry: a value set through it, such as [TOOL_ZOFFSET], is seen by
  // the next process().
  PostVar *var(const char *name) {
    PostVar *v = nullptr;
    EXPECT_EQ(TabFind(table, name, &v), 1) << name;
    return v;
  }
};

// A tool change is held back until a move follows. The second GOTO repeats the position and the
// second LOADTL/2 repeats the tool, so neither writes anything. After LOADTL/4 the same position
// is written again in full as N3, and then X alone in N4.
TEST_F(ClFileTest, ToolChangeComesRightBeforeTheFirstMoveWithTheNewTool) {
  const std::string out = process(
      "LOADTL/2\nSPINDL/RPM,1000,CLW\nRAPID\nGOTO/0,0,10\nGOTO/0,0,10\n"
      "LOADTL/2\nGOTO/0,0,10\nLOADTL/4\nGOTO/0,0,10\nGOTO/1,0,10\nFINI\n");
  EXPECT_EQ(out,
            "%\n"
            "T2 M06 (FIRST)\nN1 S1000\nN2 G00 X0. Y0. Z10.\n"  // the first tool: first macro, spindle, move
            "T4 M06\n"  // an unchanged move: the new tool's macro, and every axis, as the tool may have moved
            "N3  X0. Y0. Z10.\nN4  X1.\n");
  EXPECT_EQ(var("[FIRST_TOOL_NUM]")->intValue, 2);
  EXPECT_EQ(var("[NEXT_TOOL_NUM]")->intValue, 2);  // after tool 4, the list starts again
}

TEST_F(ClFileTest, ListFileEchoesEveryRecordWithItsBlocks) {
  process("STKBOX/0,0,-5,10,10,0\nTLCHPT/0,0,50\nLOADTL/1\nCUTCOM/LEFT\nGOTO/1,2,3\n"
          "CIRCLE/0,0,3,0,0,1,2\nHELIX/1,2\nPAINT/COLOR,3\nFINI\n");
  EXPECT_EQ(all(list),
            "STKBOX/0.000000,0.000000,-5.000000,10.000000,10.000000,0.000000\n"
            "TLCHPT/0.000000,0.000000,50.000000\n"
            "\t\t%\n"
            "0\t\n"
            "1\t\n"
            "2\tLOADTL/1\n"
            "3\tCUTCOM/LEFT\n\t\tG41 D1\n"  // compensation lines never carry a number
            "4\tGOTO/1.000000,2.000000,3.000000\n\t\tT1 M06 (FIRST)\n\t\tN1 G01 X1. Y2. Z3.\n"
            "5\tCIRCLE/0.000000,0.000000,3.000000,0.000000,0.000000,1.000000,2.000000\n"
            "*** Warning: no arc block for this plane: the arc is written as lines\n"
            "6\tHELIX/1.000000,2.000000,\n"  // its open echo line is closed
            "7\t\n");
  EXPECT_EQ(var("TRANS_WARNING")->intValue, 1);
  // The box runs from Z -5 to Z 0, which gives the length 5.
  EXPECT_EQ(var("[STOCK_LENGTH_Z]")->text, "5.");
  EXPECT_EQ(var("[TOOL_CHG_PT_Z]")->text, "50.");
}

// Compares the GOTO lines of the list file with clsPostEchoGoto for values where six decimals are
// delicate: ties, tiny and huge numbers, negative zero.
TEST_F(ClFileTest, GotoEchoIsTheReadersEcho) {
  std::vector<double> values = {0.0, -0.0, 1.0 / 3.0, 0.0078125, -0.0078125, 2.5e-7, 5e-7, 1e-7, 123456789.1234567,
                                999999999.9999996, 1e9, -1e12, 1e20, 4503599627370497.0, 0.1, 1234.5678905};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> coordinate(-2000.0, 2000.0);
  for (int i = 0; i < 300; ++i) values.push_back(coordinate(random));
  // 1/128 is exactly 0.0078125, halfway between two numbers of six decimals, so for odd k the rule
  // for ties decides the last digit.
  for (int k = -300; k <= 300; ++k) values.push_back(k / 128.0);  // halves of the sixth decimal
  for (int k = -20; k <= 20; ++k) values.push_back(123456.0 + k * 0.0000005);
  std::string cl = "LOADTL/1\n";
  while (values.size() % 3 != 0) values.push_back(0.5);
  for (size_t i = 0; i < values.size(); i += 3) {
    char line[128];
    // 17 significant digits bring a double back unchanged, so both sides echo the same number.
    std::snprintf(line, sizeof line, "GOTO/%.17g,%.17g,%.17g\n", values[i], values[i + 1], values[i + 2]);
    cl += line;
  }
  process(cl + "FINI\n");
  FILE *expected = std::tmpfile();
  for (size_t i = 0; i < values.size(); i += 3) {
    PostClsPoint p = {values[i], values[i + 1], values[i + 2]};
    clsPostEchoGoto(&p, expected);
  }
  std::string echoed;
  const std::string listed = all(list);
  // A match starts at the tab before GOTO; the copy begins one character later and takes the line
  // end along, which drops the record number.
  for (size_t at = listed.find("\tGOTO/"); at != std::string::npos; at = listed.find("\tGOTO/", at + 1))
    echoed += listed.substr(at + 1, listed.find('\n', at) - at);
  EXPECT_EQ(echoed, all(expected));
  std::fclose(expected);
}

TEST_F(ClFileTest, UnreadableFileIsReportedInTheListFile) {
  EXPECT_EQ(postProcessClFile((dir + "/missing.cls").c_str(), post, table, &nc, list), 0);
  EXPECT_EQ(all(list), "\n\n!!!     " + dir + "/missing.cls cannot be read.    !!!\n\n");
  EXPECT_EQ(all(nc.file), "");
}

TEST_F(ClFileTest, EnvironmentScalesZAndBringsMovesThroughTheFrame) {
  setenv("ZQPOST_ZSCALEFACTOR", "2", 1);
  TabSetReal(var("[TOOL_ZOFFSET]"), 1.0);
  // The offset is added before scaling: (3 + 1) * 2 = 8, where scaling first would give 7.
  EXPECT_NE(process("LOADTL/1\nGOTO/0,0,3\nFINI\n").find("N1 G01 X0. Y0. Z8.\n"), std::string::npos);
  unsetenv("ZQPOST_ZSCALEFACTOR");
  TabSetReal(var("[TOOL_ZOFFSET]"), 0.0);

  setenv("ZQPOST_WCS", "", 1);
  // The identity frame moves nothing, even with a tool length.
  std::string out = process("MSYS/0,0,0,1,0,0,0,1,0,0,0,1\nCUTTER/10,0,0,0,0,0,50\nGOTO/1,2,3\nFINI\n");
  EXPECT_NE(out.find(" X1. Y2. Z3.\n"), std::string::npos) << out;
  // A frame turned a quarter about Z and moved by (10, 0, 0): (1, 2, 3) goes to (8, 1, 3).
  out = process("MSYS/10,0,0,0,1,0,-1,0,0,0,0,1\nGOTO/1,2,3\nFINI\n");
  // The frame's X axis is (0, 1, 0) and its Y axis (-1, 0, 0), so the point is (10, 0, 0) + 1 *
  // (0, 1, 0) + 2 * (-1, 0, 0) + 3 * (0, 0, 1) = (8, 1, 3).
  EXPECT_NE(out.find(" X8. Y1. Z3.\n"), std::string::npos) << out;
}

// The bad tolerance is dropped and the file is still processed, as process() expects the result 1.
// The rfind from position 0 checks that the warning opens the list file.
TEST_F(ClFileTest, LintolOutsideItsRangeIsWarned) {
  setenv("LINTOL", "-2", 1);
  process("GOTO/10,0,0\nGOTO/0,10,0\nFINI\n");
  unsetenv("LINTOL");
  EXPECT_EQ(all(list).rfind("*** Warning: LINTOL -2 ignored: the tolerance must be above 0\n", 0), 0u);
  EXPECT_EQ(var("TRANS_WARNING")->intValue, 1);
}

}  // namespace
