/*
 * Drives canned drilling cycles from a cycle record to NC text: postCycle picks type and code and
 * computes depths and feeds, postGoto sets a hole's position, and postCyclePoint writes its block.
 * A test adjusts the definition, calls build() to create the variable table, and only then reads
 * or sets variables. Results are checked in those variables and in a temporary listing. The last
 * tests parse a short CL text and check which records postCycleLookAhead leaves on the list.
 */
#include "post/postcycle.h"

#include "core/array.h"
#include "core/bslist.h"
#include "core/status.h"
#include "post/MStr.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/postblock.h"
#include "post/postcls.h"
#include "post/postmotion.h"
#include "post/ppg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class CycleTest : public ::testing::Test {
protected:
  PostDefinition *post = nullptr;
  PostVarTable *table = nullptr;
  FILE *list = nullptr;

  void SetUp() override {
    ASSERT_EQ(ppgCreatePost(&post), ST_OK);
    ppgSetDefaults(post);
    // Without sequence numbers the expected lines start with their own words, and with modal X, Y
    // and Z a word whose value has not changed is left out.
    post->GENERAL.UseSequencNo = 0;
    post->GENERAL.ModalXYZ = 1;
    // Assigned as one character: GCC 12 warns falsely (-Wrestrict) on a literal assigned here in Release.
    post->GENERAL.XRegister.assign(1, 'X');
    post->GENERAL.YRegister.assign(1, 'Y');
    post->GENERAL.ZRegister.assign(1, 'Z');
    post->MOTION.NumOfDecimalPlaces = 3;
    post->MOTION.ScaleFactorX = post->MOTION.ScaleFactorY = post->MOTION.ScaleFactorZ = 1.0;
    post->FEEDRATE.HighValue = 5000.0;
    post->FEEDRATE.LowValue = 1.0;
    post->FEEDRATE.NumOfDecimalPlaces = 1;
    post->FEEDRATE.ScaleFactor = 1.0;
    line(post->CYCLES.DeepCode, "[CYCL_CODE] [NEXT_X] [NEXT_Y] Z[CYCL_Z-DEPTH] R[CYCL_Z+CLEAR] Q[CYCL_INCR]");
    line(post->CYCLES.CycleOffCode, "[G_CODE]");
    list = std::tmpfile();
    ASSERT_NE(list, nullptr);
  }
  void TearDown() override {
    std::fclose(list);
    TabFree(&table);
    ppgFreePost(&post);
  }
  static void line(PtrArray *macro, const char *text) { ASSERT_EQ(arrayAppendPtr(MStrDup(text), macro), ST_OK); }
  void build() {
    ASSERT_EQ(PpgTabUtilBuildTable(post, &table, &g_postVarSlots), 1);
    ASSERT_EQ(PpgTabUtilBuildInternal(post, &table, &g_postVarSlots), 1);
    PpgTabUtilUpdateTable(post, PUP_RUN_START, &table);
  }
  // A missing name is reported but the null result is still returned, and callers dereference it
  // at once, so build() has to come first.
  PostVar *var(const char *name) {
    PostVar *v = nullptr;
    EXPECT_EQ(TabFind(table, name, &v), 1) << name;
    return v;
  }
  std::string text(const char *name) { return var(name)->text; }
  // Each call returns only what was listed since the call before, because the file is closed and
  // replaced by an empty one.
  std::string listText() {
    std::fflush(list);
    std::rewind(list);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, list)) > 0) out.append(buf, n);
    std::fclose(list);
    list = std::tmpfile();
    return out;
  }
  static PostClsCycle on(int family, int kind, double depth, double clearance) {
    PostClsCycle c{};
    c.active = 1;
    c.family = family;
    c.kind = kind;
    c.depth = depth;
    c.clearance = clearance;
    return c;
  }
};

TEST_F(CycleTest, KindSelectsTypeAndCode) {
  PostCycles &y = post->CYCLES;
  for (PtrArray *macro : {y.DrillDwellCode, y.DrillNoDwellCode, y.CounterSinkCode, y.TapCWCode, y.BoreDragDwellCode,
                          y.BoreNoDragDNOCode, y.BoreNoDragNDOCode, y.BoreNoDragDOCode, y.BoreReverseNoDwellCode})
    line(macro, "[CYCL_CODE] [NEXT_X] [NEXT_Y]");
  build();
  // Dwell and orientation pick among variants of one kind: kind 1 is type 2 with G81 without a
  // dwell and type 1 with G82 with one; kind 12 gives type 9, 10 or 8 for a dwell, an orientation
  // or both.
  struct Case {
    int family, kind;
    double dwell, orient;
    int type;
    const char *code;
  } cases[] = {
      {CYCLE_DRILL, 1, 0, 0, 2, "G81"},  {CYCLE_DRILL, 1, 1, 0, 1, "G82"},  {CYCLE_DRILL, 2, 0, 0, 3, "G83"},
      {CYCLE_DRILL, 3, 0, 0, 5, "G82"},  {CYCLE_TAP, 7, 0, 0, 16, "G84"},   {CYCLE_BORE, 11, 1, 0, 6, "G89"},
      {CYCLE_BORE, 12, 1, 0, 9, "G86"},  {CYCLE_BORE, 12, 0, 1, 10, "G76"}, {CYCLE_BORE, 12, 1, 1, 8, "G76"},
      {CYCLE_BACK_BORE, 16, 0, 0, 15, "G86"},
  };
  for (const Case &c : cases) {
    PostClsCycle p = on(c.family, c.kind, 10, 2);
    p.dwell = c.dwell;
    p.orientation = c.orient;
    int32_t active = 0;
    EXPECT_EQ(postCycle(&p, post, list, &active), 1) << c.kind;
    EXPECT_EQ(active, 1);
    EXPECT_EQ(var("CYCL_TYPE")->intValue, c.type) << c.kind;
    EXPECT_EQ(text("[CYCL_CODE]"), c.code) << c.kind;
    // The motion code holds the name of another variable, not G81 itself; the code is filled in
    // when a block is written.
    EXPECT_EQ(text("[G_CODE]"), "[CYCL_CODE]");
  }
}

TEST_F(CycleTest, RefusedCycleIsNeverActive) {
  build();
  int32_t active = 1;  // the cycle before was on
  // Kind -1 matches no tapping cycle. This refusal returns -2 and adds nothing to the listing, as
  // the exact text compared further down shows.
  PostClsCycle tap = on(CYCLE_TAP, -1, 10, 2);
  EXPECT_EQ(postCycle(&tap, post, list, &active), -2);
  EXPECT_EQ(active, 0);
  EXPECT_EQ(var("CYCL_TYPE")->intValue, 0);

  active = 1;
  post->CYCLES.Deep.clear();
  PostClsCycle deep = on(CYCLE_DRILL, 2, 10, 2);
  EXPECT_EQ(postCycle(&deep, post, list, &active), -3);
  EXPECT_EQ(active, 0);
  EXPECT_EQ(var("CYCL_TYPE")->intValue, 0);
  EXPECT_EQ(listText(), "This cycle operation is not effective.\n\n");

  // A code without a hole block would lose every hole: refused the same way, and warned.
  active = 1;
  PostClsCycle drill = on(CYCLE_DRILL, 1, 10, 2);
  EXPECT_EQ(postCycle(&drill, post, list, &active), -3);
  EXPECT_EQ(active, 0);
  EXPECT_EQ(var("CYCL_TYPE")->intValue, 0);
  EXPECT_EQ(text("[G_CODE]"), "[LINEAR]");
  EXPECT_EQ(listText(), "This cycle operation is not effective.\n\n"
                        "*** Warning: no block for this cycle: its holes are posted as moves\n");
}

TEST_F(CycleTest, ValuesAreScaledAndClamped) {
  post->FEEDRATE.HighValue = 1000.0;
  build();
  TabSetReal(var("SCALE_FOR_UNITS"), 0.5);
  TabSetReal(var("[SPINDLE_SPD]"), 2000.0);
  PostClsCycle p = on(CYCLE_DRILL, 2, 10.0007, 2.0004);
  p.increment = 2.5;
  p.pitch = 1.5;
  p.feed = 300.0;
  int32_t active = 0;
  ASSERT_EQ(postCycle(&p, post, list, &active), 1);
  // The sum is rounded first, then scaled.
  EXPECT_DOUBLE_EQ(var("[CYCL_CLEAR+DEPTH]")->realValue, 12.001 * 0.5);
  // 10.0007 + 2.0004 = 12.0011 rounds to 12.001 and gives 6.0005; scaling first would give 6.00055
  // and then 6.001.
  EXPECT_DOUBLE_EQ(var("[CYCL_NEG_CLEAR+DEPTH]")->realValue, -12.001 * 0.5);
  // About 10 / 2.5 = 4: the small excess in the depth does not add a fifth step.
  EXPECT_EQ(text("[CYCL_NUM_STEPS]"), "4.");
  EXPECT_DOUBLE_EQ(var("[CYCL_INCR]")->realValue, 1.25);
  EXPECT_DOUBLE_EQ(var("[CYCL_IPM]")->realValue, 150.0);
  EXPECT_DOUBLE_EQ(var("[FEEDRATE]")->realValue, 150.0);
  // 2000 x 0.5 x 1.5 = 1500 per minute on a tap: clamped to the machine's 1000.
  EXPECT_DOUBLE_EQ(var("[CYCL_IPR]")->realValue, 1000.0);
  EXPECT_EQ(listText(), "Feed Rate 1500.000000 -> 1000\n\n");
}

TEST_F(CycleTest, HolesWriteTheMacroWithTheirHeights) {
  build();
  PostClsCycle p = on(CYCLE_DRILL, 2, 10, 2);
  p.increment = 3;
  int32_t active = 0;
  ASSERT_EQ(postCycle(&p, post, list, &active), 1);
  // The first hole is at height 0, so Z is 0 - 10 and R is 0 + 2; the second at -5 gives Z -5 - 10
  // = -15 and R -5 + 2 = -3. G83 and Y do not change after the first block and drop out, which
  // leaves the blank before X10.
  postGoto(0, 0, 0, 1.0, 0, post);
  EXPECT_EQ(postCyclePoint(0, post, table, nullptr, list), 0);
  postGoto(10, 0, -5, 1.0, 1, post);
  EXPECT_EQ(postCyclePoint(0, post, table, nullptr, list), 0);
  postGoto(20, 0, -5, 1.0, 1, post);
  EXPECT_EQ(postCyclePoint(1, post, table, nullptr, list), 0);  // only X and Y
  EXPECT_EQ(listText(), "\t\tG83 X0. Y0. Z-10. R2. Q3.\n\t\t X10. Z-15. R-3. Q3.\n\t\t X20.\n");

  PostClsCycle off{};
  EXPECT_EQ(postCycle(&off, post, list, &active), 1);
  EXPECT_EQ(active, 0);
  EXPECT_EQ(postCyclePoint(0, post, table, nullptr, list), -1);
  EXPECT_EQ(postCycleOff(post, table, nullptr, list), 1);
  EXPECT_EQ(text("[G_CODE]"), "[LINEAR]");
  EXPECT_EQ(text("BEF_URMODE"), "[LINEAR]");
  EXPECT_EQ(text("BEF_GCODE"), "G80");  // the next cycle or move writes its code again
  EXPECT_EQ(var("CYCL_TYPE")->intValue, 0);
  // A second off finds no cycle to end: it still returns 1 but lists a message.
  EXPECT_EQ(postCycle(&off, post, list, &active), 1);
  EXPECT_EQ(listText(), "\t\tG80\nPrevious cycle code was not found\n\n");
}

TEST_F(CycleTest, CountersinkDepthFollowsTheToolAngle) {
  line(post->CYCLES.CounterSinkCode, "Z[CYCL_CSINK_DEPTH] R[CYCL_CSINK_DEPTH+CLEAR]");
  build();
  PostClsCycle p = on(CYCLE_DRILL, 3, 5, 2);
  // A 90 degree point reaches a diameter of 10 at 5 / tan 45 = 5 below the surface, so Z is 0 - 5,
  // and R is 5 + 2 = 7.
  p.toolAngle = 90;
  p.diameter = 10;
  int32_t active = 0;
  ASSERT_EQ(postCycle(&p, post, list, &active), 1);
  postGoto(0, 0, 0, 1.0, 0, post);
  postCyclePoint(0, post, table, nullptr, list);
  EXPECT_EQ(listText(), "\t\tZ-5. R7.\n");
}

TEST_F(CycleTest, KeepXYWordsKeepsSequenceAndPlaneWords) {
  // Words with the sequence number or an X or Y variable stay, along with the letter before X and
  // Y; the N before [SEQ_PRECHAR], the cycle code, Z, F and the plain tail go.
  std::string t = "N[SEQ_PRECHAR][SEQNUM] [CYCL_CODE] X[NEXT_X] Y[NEXT_NONMDL_Y] Z[NEXT_Z] F[CYCL_IPM] tail";
  postKeepXYWords(&t);
  EXPECT_EQ(t, "[SEQ_PRECHAR][SEQNUM] X[NEXT_X] Y[NEXT_NONMDL_Y]");
}

// Look-ahead over a CL text: the records left on the list, by type.
class LookAheadTest : public CycleTest {
protected:
  PostClsList *cl = nullptr;
  void TearDown() override {
    clsPostFree(&cl);
    CycleTest::TearDown();
  }
  void read(const char *text) {
    FILE *f = std::tmpfile();
    std::fputs(text, f);
    std::rewind(f);
    ASSERT_EQ(clsParsePostText(f, &cl), ST_OK);
    std::fclose(f);
  }
  // Works for a circular list and for one that ends in null: the walk stops on returning to the
  // head or at a null link, and an empty list gives an empty vector.
  std::vector<int> types() {
    std::vector<int> out;
    void *head = cl->records;
    for (void *at = head; at;) {
      out.push_back(static_cast<PostClsRecord *>(at)->type);
      at = static_cast<PostClsRecord *>(at)->next;
      if (at == head) break;
    }
    return out;
  }
};

TEST_F(LookAheadTest, NextHoleAtTheSameHeightIsMerged) {
  build();
  PostClsCycle p = on(CYCLE_DRILL, 2, 10, 2);
  int32_t active = 0;
  ASSERT_EQ(postCycle(&p, post, list, &active), 1);
  postGoto(0, 0, 0, 1.0, 0, post);
  // Height, depth 10 and clearance 2 match the running cycle, so the off, the rapid, the retract
  // to Z 20 and the repeated cycle are dropped and the hole at X 10 becomes the next record.
  read("CYCLE/OFF\nRAPID\nGOTO/5,5,20\nCYCLE/DRILL,DEEP,10,CLEAR,2\nGOTO/10,0,0\nFINI\n");
  EXPECT_EQ(postCycleLookAhead(post, cl), 0);
  EXPECT_EQ(types(), std::vector<int>{PCLS_GOTO});
  EXPECT_DOUBLE_EQ(static_cast<PostClsPoint *>(static_cast<PostClsRecord *>(cl->records)->payload)->x, 10.0);
}

TEST_F(LookAheadTest, AnotherClearanceOrHeightGivesUpAndKeepsTheList) {
  build();
  PostClsCycle p = on(CYCLE_DRILL, 2, 10, 2);
  int32_t active = 0;
  ASSERT_EQ(postCycle(&p, post, list, &active), 1);
  postGoto(0, 0, 0, 1.0, 0, post);
  // Three reasons to give up: clearance 5 instead of 2, a next hole at Z -1 instead of 0, and a
  // PPRINT ahead of the point.
  for (const char *text : {"CYCLE/OFF\nRAPID\nGOTO/5,5,20\nCYCLE/DRILL,DEEP,10,CLEAR,5\nGOTO/10,0,0\n",
                           "GOTO/10,0,-1\nGOTO/20,0,0\n", "PPRINT/x\nGOTO/10,0,0\n"}) {
    SCOPED_TRACE(text);
    clsPostFree(&cl);
    read(text);
    const std::vector<int> before = types();
    EXPECT_EQ(postCycleLookAhead(post, cl), -1);
    EXPECT_EQ(types(), before);
  }
}

}  // namespace
