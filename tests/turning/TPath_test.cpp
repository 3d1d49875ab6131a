/*
 * Checks the parts that the lathe drivers share: the layout of their parameter records, the check
 * of entry and exit moves, the texts for error codes, and the frame that opens and closes a driver
 * run. The first three are tested as plain lookups on values built in place. The frame tests
 * follow a run instead: begin writes the first log line, end writes the last one, leaves the busy
 * state, hands back the status and empties the record list on failure.
 */
#include "turning/TPath.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/status.h"
#include "host/host.h"
#include "machining/cls.h"
#include "support/turn_driver.h"

namespace {

using testsupport::LogFile;

TEST(TurnParamRecords, MoveBlocksAndThreadFieldsSitAtTheirImageOffsets) {
  EXPECT_EQ(offsetof(TurnEngRetParams, skimClearance), 8u);
  // Offsets add up through the nesting: the block starts at 24, its engage move 24 further on, and
  // the length 8 into that move, so the outer engage length sits at byte 56.
  EXPECT_EQ(offsetof(TurnEngRetParams, outerMoves) + offsetof(EntryExitMoves, engage) +
                offsetof(EntryExitMove, length),
            24u + 24u + 8u);
  EXPECT_EQ(offsetof(EntryExitMove, angle), 16u);
  EXPECT_EQ(offsetof(TurnCutParams, threadPitch), 448u);
  EXPECT_EQ(offsetof(TurnCutParams, threadMinDepth), 544u);
  EXPECT_EQ(offsetof(TurnCutParams, peckRetract), 632u);
}

// The approach type picks the one block whose lengths count: 0 outer, 1 inner, 2 face. A negative
// length in another block passes, and so does a negative angle. NaN must fail too, although a
// plain "less than zero" comparison is false for it.
TEST(TurnEntryExitCheck, LengthsOfTheApproachTypesBlockAndTheSkimClearance) {
  struct Case {
    const char *what;
    int approach;
    void (*edit)(TurnEngRetParams *);
    int expected;
  } cases[] = {
      {"all zero", 0, [](TurnEngRetParams *) {}, ST_OK},
      {"outer engage negative", 0, [](TurnEngRetParams *e) { e->outerMoves.engage.length = -0.1; },
       TURN_ERR_BAD_INPUTS},
      {"inner engage negative, outer approach", 0, [](TurnEngRetParams *e) { e->innerMoves.engage.length = -0.1; },
       ST_OK},
      {"inner depart negative", 1, [](TurnEngRetParams *e) { e->innerMoves.depart.length = -1; },
       TURN_ERR_BAD_INPUTS},
      {"face retract negative", 2, [](TurnEngRetParams *e) { e->faceMoves.retract.length = -1e-9; },
       TURN_ERR_BAD_INPUTS},
      {"face approach negative, inner approach", 1, [](TurnEngRetParams *e) { e->faceMoves.approach.length = -1; },
       ST_OK},
      {"NaN length", 0, [](TurnEngRetParams *e) { e->outerMoves.approach.length = std::nan(""); },
       TURN_ERR_BAD_INPUTS},
      {"negative angle is fine", 0, [](TurnEngRetParams *e) { e->outerMoves.approach.angle = -45; }, ST_OK},
      {"clearance transfer, negative skim", 0, [](TurnEngRetParams *e) { e->skimClearance = -1; }, ST_OK},
      {"skim transfer, negative skim", 2,
       [](TurnEngRetParams *e) {
         // The skim clearance counts only with this transfer mode: -1 is accepted while
         // cutTransfer is 0 and refused here, while 0 passes in both.
         e->cutTransfer = 1;
         e->skimClearance = -1;
       },
       TURN_ERR_BAD_INPUTS},
      {"skim transfer, zero skim", 1, [](TurnEngRetParams *e) { e->cutTransfer = 1; }, ST_OK},
      {"unknown approach type", 3, [](TurnEngRetParams *) {}, TURN_ERR_BAD_INPUTS},
  };
  for (const Case &c : cases) {
    // Each case starts from an all-zero record, which is valid for approach types 0 to 2, so the
    // result depends on the single edit.
    TurnEngRetParams e{};
    c.edit(&e);
    EXPECT_EQ(TPathCheckEntryExitParams(c.approach, &e), c.expected) << c.what;
  }
  EXPECT_EQ(TPathCheckEntryExitParams(0, nullptr), TURN_ERR_BAD_INPUTS);
}

TEST(TurnMessages, EveryTurningCodeHasItsText) {
  EXPECT_STREQ(TPathGetErrorMessage(-705), "Invalid top of cut.");
  // Two kinds of miss are kept apart: -712 and -800 get the general text, whereas -700, -811 and
  // -2 below give a null pointer, which a caller has to test before printing.
  EXPECT_STREQ(TPathGetErrorMessage(-712), "Unknown internal error!");
  EXPECT_STREQ(TPathGetErrorMessage(-800), "Unknown internal error!");
  EXPECT_STREQ(TPathGetErrorMessage(TURN_ERR_BAD_CUT_DEPTH),
               "Bad Cutting Depth Specifications!  Possible causes are zero/negative Depth Of Cut specified or Depth "
               "per Cut is greater than the total Cut-Depth.");
  EXPECT_STREQ(TPathGetErrorMessage(TURN_ERR_BAD_APPROACH),
               "Tool cannot be used with selected Approach direction!  Please change tool to continue.");
  EXPECT_STREQ(TPathGetErrorMessage(TURN_ERR_BAD_THREAD_LENGTH),
               "Invalid thread length!  Please check parameters and try again.");
  EXPECT_STREQ(TPathGetErrorMessage(TURN_ERR_POINT_NOT_ON_TRACE), "Start and/or end point does not lie on the trace.");
  EXPECT_STREQ(TPathGetErrorMessage(TURN_ERR_BAD_PARTOFF_POINT), "Invalid part-off point.");
  EXPECT_STREQ(TPathGetErrorMessage(TURN_ERR_NO_STOCK), "No active stock! Please load stock before proceeding.");
  EXPECT_EQ(TPathGetErrorMessage(-700), nullptr);
  EXPECT_EQ(TPathGetErrorMessage(-811), nullptr);
  EXPECT_EQ(TPathGetErrorMessage(-2), nullptr);
}

TEST(TurnDriverFrame, FirstAndLastLogLinesOfEveryDriver) {
  const std::string stars = "***********************************";
  struct Case {
    int type;
    // The texts are compared exactly, spaces included: the part-off lines have eight spaces before
    // the stars, the others four.
    std::string first, last;
  } cases[] = {
      {104, "Starting Turn Rough Machining    " + stars, "Ending Turn Rough Machining    " + stars},
      {105, "Starting Turn Finish Machining    " + stars, "Ending Turn Finish Machining    " + stars},
      {106, "Starting Turn Groove Rough Machining    " + stars, "Ending Turn Groove Rough Machining    " + stars},
      {109, "Starting Turn Groove Finish Machining    " + stars, "Ending Turn Groove Finish Machining    " + stars},
      {108, "Starting Turn Threading    " + stars, "Ending Turn Threading    " + stars},
      {107, "Starting Turn Part Off Machining        " + stars, "Ending Turn Part Off Machining        " + stars},
      {201, "Starting Turn Follow Curve Machining    " + stars, "Ending Turn Follow Curve Machining    " + stars},
  };
  for (const Case &c : cases) {
    LogFile log;
    TPathBeginDriver(c.type);
    // Entered by hand so that the IsBusy check after the end call proves that TPathEndDriver
    // leaves the busy state.
    BeginBusy();
    EXPECT_EQ(TPathEndDriver(c.type, ST_OK, nullptr), ST_OK);
    EXPECT_EQ(IsBusy(), 0);
    const auto texts = log.texts();
    // Stops the test here on a wrong count, since the next lines index both entries.
    ASSERT_EQ(texts.size(), 2u) << c.type;
    EXPECT_EQ(texts[0], c.first);
    EXPECT_EQ(texts[1], c.last);
  }
  EXPECT_STREQ(TPathGetLogLine(111, 0), "");
}

TEST(TurnDriverFrame, FailureEmptiesTheListAndSuccessKeepsIt) {
  ClsList *cls = nullptr;
  ASSERT_EQ(clsCreate(&cls), ST_OK);
  ASSERT_EQ(clsAddPostWord("MODE", "UNIT,1", cls), ST_OK);
  // Records alone are not enough: the list holds a MODE word here, and the check passes only once
  // MOTION/START has been added.
  EXPECT_EQ(TPathCheckMotionStart(cls), ST_BAD_ARGS);
  ASSERT_EQ(clsAddPostWord("MOTION", "START", cls), ST_OK);
  EXPECT_EQ(TPathCheckMotionStart(cls), ST_OK);
  const Point3 p{1, 2, 0};
  ASSERT_EQ(clsAddPoint(&p, cls), ST_OK);

  EXPECT_EQ(TPathEndDriver(104, ST_OK, cls), ST_OK);
  EXPECT_NE(cls->records, nullptr);
  BeginBusy();   // a failure leaves the busy state all the same
  // The status comes back unchanged, so a driver can return the result of this call directly.
  EXPECT_EQ(TPathEndDriver(104, TURN_ERR_NO_STOCK, cls), TURN_ERR_NO_STOCK);
  EXPECT_EQ(cls->records, nullptr);
  EXPECT_EQ(IsBusy(), 0);
  // Emptying took MOTION/START away with the rest, so the check fails again. The list object
  // itself survives and is still the test's to free.
  EXPECT_EQ(TPathCheckMotionStart(cls), ST_BAD_ARGS);
  EXPECT_EQ(TPathCheckMotionStart(nullptr), ST_BAD_ARGS);
  EXPECT_EQ(TPathEndDriver(104, -9, nullptr), -9);   // null list: nothing to empty
  clsFree(&cls);
}

}  // namespace
