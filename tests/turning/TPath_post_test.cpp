// The whole road of the lathe operations: each driver's list, mapped out of the turning plane,
// written with the others as one CL file and posted for a lathe control with canned cycles.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/geom.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/ClsHeader.h"
#include "machining/DTool.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/cls_transform.h"
#include "machining/mop.h"
#include "machining/ttool.h"
#include "support/trace_build.h"
#include "support/turn_driver.h"
#include "turning/TDPath.h"
#include "turning/TPath.h"

using namespace testsupport;

namespace {

// One operation of the job with what it owns.
struct Operation {
  Mop mop{};
  ToolRef *ref = nullptr;
  MopFeeds feeds{};
  Operation(const char *name, int type, int toolKind, void *tool, int number) {
    std::snprintf(mop.name, sizeof mop.name, "%s", name);
    mop.type = type;
    EXPECT_EQ(ToolCreate(toolKind, tool, 0, nullptr, nullptr, nullptr, &ref), ST_OK);
    if (toolKind == TOOL_KIND_TURN) static_cast<TurnTool *>(ref->tool)->toolNumber = number;
    if (toolKind == TOOL_KIND_DRILL) static_cast<DrillTool *>(ref->tool)->toolNumber = number;
    mop.tool = ref;
    feeds.spindleSpeed = 800;
    feeds.cutFeed = 0.15;
    feeds.plungeFeed = 0.08;
    feeds.approachFeed = feeds.engageFeed = feeds.retractFeed = feeds.departFeed = 0.2;
    feeds.feedPerRevolution = 1;
    feeds.rapidTransfer = 1;
    mop.feeds = &feeds;
    EXPECT_EQ(clsCreateForOperation(1, name, name, ref, nullptr, nullptr, &mop.cls), ST_OK);
  }
  ~Operation() {
    clsFree(&mop.cls);
    ToolFree(&ref);
  }
  Operation(const Operation &) = delete;
  Operation &operator=(const Operation &) = delete;
  // The turning plane's x is the lathe's Z and its y the lathe's X.
  void toMachineFrame() {
    const PlaneFrame frame{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    clsTransformByFrame(1, &frame, mop.cls);
  }
};

TurnTool *turnTool(const char *name, double noseRadius, double width, double tipAngle, int kind) {
  TurnTool *tool = nullptr;
  EXPECT_EQ(ttoolCreate(name, noseRadius, 12.7, 4.76, 0, 0, 10, width, 0, 0, tipAngle, 5, 5, TURN_ORIENT_OD_FORWARD, 0,
                        kind, &tool),
            ST_OK);
  return tool;
}

}  // namespace

// Finishing, follow curve, threading, parting off and turn drilling of a stepped shaft (radius 15
// up to x = 30, radius 10 to the free end at x = 60) post without an error, each with the words
// of its moves and cycles.
TEST(TurningPost, EveryLatheOperationPostsToALatheProgram) {
#ifndef ZQPOSTC_PATH
  GTEST_SKIP() << "the post-processor ZQPostC is not part of this build";
#else
  if (access(ZQPOSTC_PATH, X_OK) != 0) GTEST_SKIP() << "the post-processor is not built: " << ZQPOSTC_PATH;
  bsInitTolerances(1);
  OwnedList part({{{0, 15}, {30, 15}, {30, 10}, {60, 10}, {60, 0}}});
  OwnedList stock({{{0, 0}, {62, 0}, {62, 18}, {0, 18}, {0, 0}}});
  OwnedList curve({{{40, 12}, {50, 12}, {55, 11}}});
  TurnEngRetParams engRet{};
  ClearancePlane od{}, id{}, face{};
  for (ClearancePlane *c : {&od, &id, &face}) {
    c->mode = 2;
    c->stockDistance = 2;
  }

  Operation finish("OD Finish", TPATH_DRIVER_FINISHING, TOOL_KIND_TURN,
                   turnTool("CNMG", 0.4, 0, 80, TURN_INSERT_DIAMOND), 1);
  TurnCutParams finishCut{};
  finishCut.tolerance = 0.01;
  finishCut.multiplePasses = 1;
  finishCut.finishTotalDepth = 0.2;
  finishCut.finishDepthPerCut = 0.2;
  ASSERT_EQ(TPathTurnFinishing(nullptr, static_cast<TurnTool *>(finish.ref->tool), &finishCut, &engRet,
                               &finish.feeds, &od, &id, &face, part.list, stock.list, finish.mop.cls),
            ST_OK);

  Operation follow("Follow", TPATH_DRIVER_FOLLOW_CURVE, TOOL_KIND_TURN,
                   turnTool("CNMG", 0.4, 0, 80, TURN_INSERT_DIAMOND), 1);
  TurnCutParams followCut{};
  ASSERT_EQ(TPathTurnFollowCurve(nullptr, static_cast<TurnTool *>(follow.ref->tool), &followCut, &engRet,
                                 &follow.feeds, &od, &id, &face, curve.list, stock.list, follow.mop.cls),
            ST_OK);

  Operation thread("Thread", TPATH_DRIVER_THREADING, TOOL_KIND_TURN,
                   turnTool("THREAD", 0.0, 0, 60, TURN_INSERT_THREAD), 2);
  TurnCutParams threadCut{};
  threadCut.containZ1 = 55;
  threadCut.containX1 = 10;
  threadCut.containZ2 = 35;
  threadCut.containX2 = 10;
  threadCut.threadCycle = 2;
  threadCut.threadHand = -1;
  threadCut.threadPitch = 1.5;
  threadCut.threadMajorDiameter = 20;
  threadCut.threadMinorDiameter = 18.7;
  threadCut.threadDepth = 0.65;
  threadCut.threadLength = 20;
  threadCut.threadFirstDepth = 0.2;
  threadCut.threadZClearance = 3;
  threadCut.threadXClearance = 1;
  ASSERT_EQ(TPathTurnThreading(nullptr, static_cast<TurnTool *>(thread.ref->tool), &threadCut, &engRet,
                               &thread.feeds, &od, &id, &face, part.list, stock.list, thread.mop.cls),
            ST_OK);

  Operation partOff("Part off", TPATH_DRIVER_PARTING_OFF, TOOL_KIND_TURN,
                    turnTool("PART", 0.1, 3, 0, TURN_INSERT_PART_OFF), 3);
  TurnCutParams partCut{};
  partCut.partOffZ = 5;
  partCut.stubRadius = 0;
  partCut.depthPerCutMode = 1;
  partCut.depthPerCut = 4;
  partCut.peckRetract = 1;
  partCut.dwellMode = 2;
  partCut.dwellRevolutions = 2;
  ASSERT_EQ(TPathTurnPartingOff(nullptr, static_cast<TurnTool *>(partOff.ref->tool), &partCut, &engRet,
                                &partOff.feeds, &od, &id, &face, part.list, stock.list, partOff.mop.cls),
            ST_OK);

  DrillTool *drillTool = nullptr;
  ASSERT_EQ(DToolCreate("Drill 8", 0, 8, 40, 80, 118, 0, 0, 0, 0, 0, &drillTool), ST_OK);
  Operation drill("Drill", MOP_TURN_DRILLING, TOOL_KIND_DRILL, drillTool, 4);
  GeomSet *geometry = nullptr;
  ASSERT_EQ(geomCreate(1, 0, &geometry), ST_OK);
  geometry->box = BBox{-15, -15, 0, 15, 15, 60};
  OwnedList hole({{{0, 0, 60}}});
  HoleCycleParams cycle{};
  cycle.cycleKind = MOP_TURN_DRILLING;
  cycle.depth = 20;
  cycle.drillType = 2;
  cycle.peckIncrement = 5;
  HoleEngRetParams holeEngRet{};
  holeEngRet.approachDistance = 2;
  ClearancePlane drillClearance{};
  drillClearance.mode = 3;
  drillClearance.absolute = 65;
  ASSERT_EQ(TDPathTurnDrilling(geometry, nullptr, static_cast<DrillTool *>(drill.ref->tool), &drill.feeds, &hole.list,
                               &cycle, &holeEngRet, &drillClearance, drill.mop.cls),
            ST_OK);
  geomFree(&geometry);

  MopList *ops = nullptr;
  ASSERT_EQ(mopListCreate(&ops), ST_OK);
  for (Operation *op : {&finish, &follow, &thread, &partOff, &drill}) {
    if (op != &drill) op->toMachineFrame();
    Mop *at = &op->mop;
    ASSERT_EQ(ringAppend(ops, &at), ST_OK);
  }
  const Posted posted = postOperations(ZQPOSTC_PATH, std::string(SPINDARA_TEST_DATA) + "/turning/lathe.spm", ops,
                                       BBox{0, 0, 0, 18, 0, 62});
  ringFree(&ops);
  EXPECT_EQ(posted.exitCode, 0);
  EXPECT_EQ(posted.listing.find("# of error is"), std::string::npos) << posted.listing;
  // The CL file carries the post words of threading and turn drilling and the dwell of parting
  // off (2 revolutions at 800 rpm).
  expectInOrder(posted.cl, {"MOPNM/Thread", "CYCLE/THREAD,SINGLEBLOCK,OD,20.000000,18.700000,20.000000,60.000000,"
                            "1.500000,0.000000,0.650000,0.200000,RIGHT,CLW,0,0.000000,0.000000,0",
                            "CYCLE/ON", "CYCLE/OFF", "CYCLE/THREAD,END", "MOPNM/Part off", "DWELL/0.150000",
                            "MOPNM/Drill", "CYCLE/DRILL,DEEP,20.000000,IPM,0.150000,CLEAR,2.000000,INCR,5.000000",
                            "CYCLE/OFF", "FINI"});
  // X is written as a diameter. Finishing: two passes, 0.6 and then 0.4 (the nose radius) off the
  // shaft, round the shoulder at Z30. Follow curve: the curve itself. Threading: passes at the
  // depths 0.2, 0.4 and 0.6 and one more at the full depth 0.65, from the run-in at Z58 to the end
  // at Z35. Parting off at Z5: pecks of 4 in radius with a retract of 1, the last one down to the
  // axis. Drilling: the deep-hole cycle from the end face at Z60, 20 deep in pecks of 5.
  expectInOrder(posted.program,
                {"(OD Finish)", "T1", "G1X31.2", "Z30.", "X30.Z30.6", "X21.2", "Z60.", "G1X30.8", "Z30.", "X30.Z30.4",
                 "X20.8", "Z60.", "(Follow)", "G1X24.", "Z50.", "X22.Z55.", "(Thread)", "T2",
                 "G32X19.6Z35.F1.5", "G32X19.2Z35.F1.5", "G32X18.8Z35.F1.5", "G32X18.7Z35.F1.5", "(Part off)", "T3",
                 "Z5.", "G1X30.", "X22.", "X24.", "X14.", "X16.", "X6.", "X8.", "X0.", "X30.", "(Drill)", "T4",
                 "X0.Z65.", "G83Z40.R62.Q5.F0.15", "G80", "M30;"});
#endif
}
