// The turning and hole managers over fakes: tool refusals, the single-curve selection, the lathe
// frame of the region planes, the default groups and hole defaults, operation names, the
// in-process stock and the output settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/ring.h"
#include "host/StringTable.h"
#include "machining/cls.h"
#include "support/cls_build.h"
#include "turn_fakes.h"

namespace {

using turnfakes::Bench;
using testsupport::P;

int countArcs(const ClsList *list) {
  int n = 0;
  for (const ClsRecord *r : testsupport::clsRecords(list)) n += r->type == CLS_CIRCLE;
  return n;
}

std::vector<Point3> pointsOf(const ClsList *list) {
  std::vector<Point3> out;
  for (const ClsRecord *r : testsupport::clsRecords(list)) {
    if (testsupport::clsIsPoint(r)) out.push_back(testsupport::clsPos(r));
  }
  return out;
}

// The operation a request posts back with Generate (null when none was announced).
Mop *postBack(Bench &b, MopRequest *request, bool generate) {
  const size_t before = b.doc.hints.size();
  if (generate) {
    b.man->OnSheetGenerate(request);
  } else {
    b.man->OnSheetSave(request);
  }
  for (size_t i = before; i < b.doc.hints.size(); ++i) {
    if (b.doc.hints[i].first == MOP_HINT_OPERATION_ADDED) return static_cast<Mop *>(b.doc.hints[i].second);
  }
  return nullptr;
}

TEST(TurnCommands, ToolRefusalsByCommandAndToolKind) {
  // Insert kinds: 32 diamond, 42 thread, 45 groove angle, 48 part off; -1 a drill; 0 no tool.
  const int kinds[] = {0, -1, 32, 42, 45, 48};
  struct Case {
    int command;
    int expected[6];   // message per tool kind, 0: the sheet opens
  };
  const Case cases[] = {
      {CMD_TURN_ROUGHING, {61492, 62263, 0, 62263, 62263, 62263}},
      {CMD_TURN_FINISHING, {61492, 62325, 0, 62325, 62325, 62325}},
      {CMD_TURN_GROOVE_ROUGHING, {61492, 62232, 62232, 62232, 0, 62232}},
      {CMD_TURN_GROOVE_FINISHING, {61492, 62232, 62232, 62232, 0, 62232}},
      {CMD_TURN_FOLLOW_CURVE, {61492, 62694, 0, 0, 0, 0}},
      {CMD_TURN_THREADING, {61492, 62229, 62229, 0, 62229, 62229}},
      {CMD_TURN_PARTING_OFF, {61492, 62250, 62250, 62250, 62250, 0}},
      {CMD_TURN_DRILLING, {61492, 0, 62211, 62211, 62211, 62211}},
      {CMD_TURN_TAPPING, {61492, 62212, 62212, 62212, 62212, 62212}},
      {CMD_DRILLING, {61492, 0, 62211, 62211, 62211, 62211}},
      {CMD_BORING, {61492, 62213, 62213, 62213, 62213, 62213}},
      {CMD_REVERSE_BORING, {61492, 62214, 62214, 62214, 62214, 62214}},
  };
  for (const Case &c : cases) {
    for (int k = 0; k < 6; ++k) {
      Bench b;
      Stock stock{};
      b.doc.stock = &stock;
      b.selectProfile();
      b.insert.insertKind = kinds[k];
      b.doc.active = kinds[k] == 0 ? nullptr : kinds[k] < 0 ? &b.drillRef : &b.turnRef;
      const int type = CMopMan::GetOperationType(c.command);
      if (type >= 111 && type <= 114) {
        b.turnDrill->OnHoleCommand(c.command);
      } else if (type >= 100 && type <= 130 && mopGetClassOfType(type) == MOP_CLASS_DRILLING) {
        b.drill->OnHoleCommand(c.command);
      } else {
        b.turn->OnTurnCommand(c.command);
      }
      const std::string where = std::to_string(c.command) + " kind " + std::to_string(kinds[k]);
      if (c.expected[k] == 0) {
        EXPECT_TRUE(b.doc.messages.empty()) << where << " message " << b.doc.messages.front();
        ASSERT_EQ(b.sheets.opened.size(), 1u) << where;
        EXPECT_EQ(b.sheets.opened[0]->commandId, c.command);
        EXPECT_EQ(b.man->OpenRequestCount(), 1) << where;
      } else {
        EXPECT_EQ(b.doc.messages, std::vector<int>{c.expected[k]}) << where;
        EXPECT_TRUE(b.sheets.opened.empty()) << where;
      }
    }
  }
}

TEST(TurnCommands, StockChecksOfRoughingAndGrooveRoughing) {
  // Roughing without stock makes the default cylinder from the part box and opens its sheet.
  {
    Bench b;
    b.selectProfile();
    b.doc.hasBox = true;
    b.doc.box = BBox{0, -15, -15, 60, 15, 15};
    b.turn->OnTurnRoughing();
    EXPECT_TRUE(b.doc.messages.empty());
    EXPECT_EQ(b.tdoc.stocksMade, 1);
    double tol = 0;
    bsGetTolerance(7, &tol);
    const double r = 15 + std::max(10 * tol, 1.5);
    EXPECT_DOUBLE_EQ(b.tdoc.madeRadius, r);
    EXPECT_DOUBLE_EQ(b.tdoc.madeLength, 60 + std::max(10 * tol, 0.1 * r));
    EXPECT_EQ(b.tdoc.madeBase.x, 0);
    EXPECT_EQ(b.sheets.opened.size(), 1u);
  }
  // No x extent, or a maximum y not above 0: no default stock, roughing refuses.
  for (const BBox &box : {BBox{5, -15, -15, 5, 15, 15}, BBox{0, -15, -15, 60, 0, 15}}) {
    Bench b;
    b.selectProfile();
    b.doc.hasBox = true;
    b.doc.box = box;
    b.turn->OnTurnRoughing();
    EXPECT_EQ(b.doc.messages, std::vector<int>{MOP_MSG_NO_STOCK});
    EXPECT_EQ(b.tdoc.stocksMade, 0);
  }
  // Groove roughing never makes a stock; its tool check comes before the regions and the stock.
  {
    Bench b;
    b.insert.insertKind = TURN_INSERT_GROOVE_ANGLE;
    b.selectProfile();
    b.doc.hasBox = true;
    b.doc.box = BBox{0, -15, -15, 60, 15, 15};
    b.turn->OnTurnGrooveRoughing();
    EXPECT_EQ(b.doc.messages, std::vector<int>{MOP_MSG_NO_STOCK});
    EXPECT_EQ(b.tdoc.stocksMade, 0);
  }
}

TEST(TurnCommands, SingleCurveIsSelectedWhenNothingIs) {
  {
    Bench b;
    Stock stock{};
    b.doc.stock = &stock;
    b.tdoc.curveCount = 1;
    b.tdoc.curves = {b.curve({{15, 0, 0}, {15, 0, 30}})};
    b.turn->OnTurnFinishing();
    EXPECT_TRUE(b.doc.messages.empty());
    EXPECT_EQ(b.doc.Count(MOP_HINT_CURVES_SELECTED), 1);
    EXPECT_EQ(b.sheets.opened.size(), 1u);
  }
  for (int count : {0, 2}) {
    Bench b;
    b.tdoc.curveCount = count;
    b.turn->OnTurnFinishing();
    EXPECT_EQ(b.doc.messages, std::vector<int>{TURN_MSG_NOTHING_TO_CUT});
    EXPECT_EQ(b.doc.Count(MOP_HINT_CURVES_SELECTED), 0);
    EXPECT_TRUE(b.sheets.opened.empty());
  }
}

TEST(TurnFrame, RegionPlanesAndTheLatheMapping) {
  struct Case {
    std::vector<P> points;
    double origin[3];
    int status;
    P firstMapped;
  };
  const Case cases[] = {
      // In the XZ plane y = 0: p maps to (p.z, p.x, p.y).
      {{{15, 0, 0}, {15, 0, 30}, {10, 0, 30}}, {0, 0, 0}, 0, {0, 15, 0}},
      // An XZ plane off the origin is accepted; with an MCS origin the profile is shifted by it.
      {{{15, 5, 0}, {15, 5, 30}, {10, 5, 30}}, {0, 0, 0}, 0, {0, 15, 5}},
      {{{15, 5, 0}, {15, 5, 30}, {10, 5, 30}}, {1, 2, 3}, 0, {3, 16, 7}},
      // An XY plane curve on y = 0 is taken and never shifted; off y = 0 it is refused.
      {{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}}, {1, 2, 3}, 0, {0, 0, 0}},
      {{{0, 0.001, 0}, {10, 0.001, 0}, {10, 5, 0}}, {0, 0, 0}, TURN_ERR_BAD_PART_REGION, {}},
  };
  for (const Case &c : cases) {
    Bench b;
    mopfakes::linkRegions({b.curve(c.points)}, b.doc.Regions());
    TurnFrame frame{};
    TraceList out = nullptr;
    EXPECT_EQ(BuildTurningPartProfiles(c.origin, b.doc.Regions(), &frame, &out), c.status);
    if (c.status == 0) {
      ASSERT_NE(out, nullptr);
      const P first = testsupport::pointsOf(static_cast<TraceListNode *>(out)->trace).front();
      EXPECT_NEAR(first.x, c.firstMapped.x, 1e-12);
      EXPECT_NEAR(first.y, c.firstMapped.y, 1e-12);
      EXPECT_NEAR(first.z, c.firstMapped.z, 1e-12);
    } else {
      EXPECT_EQ(out, nullptr);
    }
    traceFreeList(&out);
  }
}

TEST(TurnDefaults, GroupsInBothUnitsAndSharedGrooveGroup) {
  Bench b;
  struct Case {
    int group, unit;
    double tolerance, stock, d;
  };
  const Case cases[] = {{TURN_GROUP_ROUGHING, 0, 0.001, 0.01, 0.25}, {TURN_GROUP_ROUGHING, 1, 0.01, 0.2, 6.0},
                        {TURN_GROUP_GROOVING, 0, 0.001, 0.01, 0.25}, {TURN_GROUP_GROOVING, 1, 0.01, 0.2, 6.0}};
  for (const Case &c : cases) {
    const TurnDefaultBlocks &g = b.turn->Defaults(c.group);
    EXPECT_EQ(g.cut[c.unit].tolerance, c.tolerance);
    EXPECT_EQ(g.cut[c.unit].stockAllowance, c.stock);
    EXPECT_EQ(g.cut[c.unit].stockAllowance2, c.stock);
    EXPECT_EQ(g.cut[c.unit].topOfCut, c.d / 2);
    EXPECT_EQ(g.engRet[c.unit].cutTransfer, 1);
    EXPECT_EQ(g.engRet[c.unit].skimClearance, c.d / 8);
    const double angle = c.group == TURN_GROUP_ROUGHING ? 45 : 90;
    EXPECT_EQ(g.engRet[c.unit].outerMoves.engage.angle, angle);
    EXPECT_EQ(g.engRet[c.unit].innerMoves.retract.angle, -angle);
    EXPECT_EQ(g.engRet[c.unit].faceMoves.engage.kind, 2);
  }
  EXPECT_EQ(b.turn->Defaults(TURN_GROUP_THREADING).cut[1].threadPitch, 5.0);
  EXPECT_EQ(b.turn->Defaults(TURN_GROUP_THREADING).cut[0].threadHand, -1);
  EXPECT_EQ(b.turn->Defaults(TURN_GROUP_PARTING_OFF).cut[1].tolerance, 0);
  EXPECT_EQ(b.turn->Defaults(TURN_GROUP_PARTING_OFF).engRet[0].outerMoves.approach.angle, 90);
  // The parting-off page shows the peck distance from the depth per cut, as the driver reads it.
  EXPECT_EQ(b.turn->Defaults(TURN_GROUP_PARTING_OFF).cut[0].depthPerCut, 0.1);
  EXPECT_EQ(b.turn->Defaults(TURN_GROUP_PARTING_OFF).cut[1].depthPerCut, 2.0);
  EXPECT_EQ(b.turn->Defaults(TURN_GROUP_PARTING_OFF).cut[1].peckRetract, 2.0);
  EXPECT_EQ(turnDefaultGroupOfType(MOP_TURN_GROOVE_ROUGHING), turnDefaultGroupOfType(MOP_TURN_GROOVE_FINISHING));

  // A groove-roughing sheet's values become the groove-finishing defaults of the same unit too.
  Stock stock{};
  b.doc.stock = &stock;
  b.selectProfile();
  b.insert.insertKind = TURN_INSERT_GROOVE;
  b.turn->OnTurnGrooveRoughing();
  ASSERT_EQ(b.sheets.opened.size(), 1u);
  b.sheets.opened[0]->turnCut->grooveFirstPlunge = 0.3;
  b.turn->OnTurnGrooveFinishing();
  ASSERT_EQ(b.sheets.opened.size(), 2u);
  EXPECT_EQ(b.sheets.opened[1]->turnCut->grooveFirstPlunge, 0.3);
  EXPECT_EQ(b.sheets.opened[1]->turnCut, b.sheets.opened[0]->turnCut);
}

TEST(TurnDefaults, ToolDependentApproach) {
  struct Case {
    int kind, orientation, before, after;
  };
  const Case cases[] = {{32, TURN_ORIENT_OD_FORWARD, 1, 0}, {32, TURN_ORIENT_ID_BACKWARD, 0, 1},
                        {32, 7, 2, 2}, {42, TURN_ORIENT_ID_FORWARD, 1, 0}};
  for (const Case &c : cases) {
    TurnTool tool{};
    tool.insertKind = c.kind;
    tool.orientation = c.orientation;
    ToolRef ref{TOOL_KIND_TURN, nullptr, &tool};
    TurnCutParams cut{};
    cut.approachType = c.before;
    CTurnMan::SetToolDependentDefaults(&ref, &cut);
    EXPECT_EQ(cut.approachType, c.after) << c.kind << "/" << c.orientation;
  }
}

TEST(HoleDefaults, BothUnitsAndTheLatheSortFields) {
  Bench b;
  struct Case {
    CDrillMan *man;
    int type, unit;
    double depth;
    int sortPattern, removeDuplicates;
  };
  const Case cases[] = {{b.drill.get(), MOP_DRILLING, 0, 0.5, 1, 1},
                        {b.drill.get(), MOP_DRILLING, 1, 12.25, 1, 1},
                        {b.turnDrill.get(), MOP_TURN_DRILLING, 1, 12.25, 0, 0},
                        {b.turnDrill.get(), MOP_TURN_REVERSE_BORING, 0, 0.5, 0, 0}};
  for (const Case &c : cases) {
    HoleCycleParams *cycle = nullptr;
    HoleEngRetParams *engRet = nullptr;
    c.man->GetDefaultBlocks(c.unit, c.type, &cycle, &engRet);
    ASSERT_NE(cycle, nullptr);
    EXPECT_EQ(cycle->depth, c.depth);
    EXPECT_EQ(cycle->dwellTime, 5.0);
    EXPECT_EQ(cycle->dwellRevolutions, 3);
    EXPECT_EQ(cycle->sortPattern, c.sortPattern);
    EXPECT_EQ(cycle->removeDuplicates, c.removeDuplicates);
    EXPECT_EQ(engRet->approachDistance, c.unit ? 2.5 : 0.1);
  }
  HoleCycleParams *mm = nullptr;
  b.drill->GetDefaultBlocks(1, MOP_DRILLING, &mm, nullptr);
  EXPECT_EQ(mm->peckIncrement, 2.45);
  EXPECT_EQ(mm->counterSinkDiameter, 10.35);
  EXPECT_EQ(mm->addTipLength, 1);
  // Another type leaves the cycle output untouched; the engage/retract block is shared.
  HoleCycleParams *untouched = mm;
  HoleEngRetParams *tapEngRet = nullptr, *drillEngRet = nullptr;
  b.drill->GetDefaultBlocks(1, MOP_TURN_DRILLING, &untouched, &drillEngRet);
  b.drill->GetDefaultBlocks(1, MOP_TAPPING, nullptr, &tapEngRet);
  EXPECT_EQ(untouched, mm);
  EXPECT_EQ(tapEngRet, drillEngRet);
  // The lathe defaults are separate from the milling ones.
  HoleCycleParams *lathe = nullptr;
  b.turnDrill->GetDefaultBlocks(1, MOP_TURN_DRILLING, &lathe, nullptr);
  EXPECT_NE(lathe, mm);
}

TEST(HoleNames, BySubTypeAndTapDirection) {
  struct Case {
    int type, drill, tap, direction, bore;
    const char *name;   // null: no name, the buffer stays
  };
  const Case cases[] = {
      {MOP_DRILLING, 1, 0, 0, 0, "Standard Drill "},   {MOP_TURN_DRILLING, 2, 0, 0, 0, "Deep Drill "},
      {MOP_DRILLING, 3, 0, 0, 0, "Countersink Drill"}, {MOP_DRILLING, 4, 0, 0, 0, "Breakchip Drill "},
      {MOP_DRILLING, 12, 0, 0, 0, "User Defined Drill2"}, {MOP_DRILLING, 5, 0, 0, 0, nullptr},
      {MOP_TAPPING, 0, 13, 9, 0, "Clockwise tap operation"},
      {MOP_TURN_TAPPING, 0, 13, 10, 0, "Counter clockwise tap operation"},
      {MOP_TAPPING, 0, 14, 9, 0, "User Defined CW Tap1"}, {MOP_TAPPING, 0, 15, 10, 0, "User Defined CCW Tap2"},
      {MOP_BORING, 0, 0, 0, 6, "Nodrag Bore"},          {MOP_TURN_BORING, 0, 0, 0, 19, "User Defined Bore2"},
      {MOP_REVERSE_BORING, 0, 0, 0, 8, "Reverse Bore Operation"},
      {MOP_TURN_REVERSE_BORING, 0, 0, 0, 16, "User Defined RBore1"}, {MOP_REVERSE_BORING, 0, 0, 0, 5, nullptr},
  };
  for (const Case &c : cases) {
    HoleCycleParams cycle{};
    cycle.drillType = c.drill;
    cycle.tapType = c.tap;
    cycle.tapDirection = c.direction;
    cycle.boreType = c.bore;
    char name[64] = "kept";
    EXPECT_EQ(CDrillMan::CycleOperationName(c.type, cycle, name, sizeof name), c.name != nullptr);
    EXPECT_STREQ(name, c.name ? c.name : "kept") << c.type;
  }
}

TEST(HoleNames, GenerateRenamesALatheHoleOperationSaveKeepsTheName) {
  for (bool generate : {true, false}) {
    Bench b;
    b.doc.active = &b.drillRef;
    b.selectProfile();
    b.turnDrill->OnHoleCommand(CMD_TURN_DRILLING);
    ASSERT_EQ(b.sheets.opened.size(), 1u);
    MopRequest *request = b.sheets.opened[0];
    EXPECT_STREQ(request->name, "Standard Drill ");
    request->holeCycle->drillType = 2;   // "Deep Drill" chosen in the sheet
    request->holeCycle->cycleKind = MOP_TURN_DRILLING;
    Mop *op = postBack(b, request, generate);
    ASSERT_NE(op, nullptr);
    EXPECT_STREQ(op->name, generate ? "Deep Drill " : "Standard Drill ");
    EXPECT_EQ(b.man->OpenRequestCount(), 0);
    if (generate) {
      EXPECT_EQ(b.drivers.holeLathe, std::vector<bool>{true});
      ASSERT_NE(op->cls, nullptr);
    }
  }
}

// In-process stock: the stock's snapshot for the first operation, the predecessor's for a later
// one (set-ups skipped), and for a new operation the one it will follow.
TEST(InProcessStock, PredecessorSnapshots) {
  Bench b;
  Stock stock{};
  b.doc.stock = &stock;
  StockSnapshot own{};
  b.tdoc.own = &own;
  b.tdoc.valid.insert(&own);
  TurnCutParams cut = b.turn->Defaults(TURN_GROUP_FINISHING).cut[0];
  TurnEngRetParams engRet = b.turn->Defaults(TURN_GROUP_FINISHING).engRet[0];
  ClearancePlane c{};
  MopFeeds feeds{};
  auto make = [&](const char *name) {
    Mop *op = nullptr;
    EXPECT_EQ(mopCreateTurn(MOP_TURN_FINISHING, name, &b.turnRef, &cut, &engRet, &c, &c, &c, &feeds, nullptr,
                            nullptr, &op),
              0);
    return op;
  };
  Mop *first = make("first");
  Mop *second = make("second");
  Mop *setup = nullptr;
  const PlaneFrame frame{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  ASSERT_EQ(mopCreateCoordSystem(MOP_MACHINING_COORDINATES, "MCS", &frame, &setup), 0);
  Mop *third = make("third");
  for (Mop *op : {first, second, setup, third}) b.man->AddOperation(op);
  for (Mop *op : {first, second, third}) b.tdoc.valid.insert(op->snapshot);

  auto profileOf = [&](Mop *op) {
    b.tdoc.profilesAsked.clear();
    TraceList out = nullptr;
    EXPECT_EQ(b.turn->GetInProcessStock(0, op, &out), 0);
    EXPECT_NE(out, nullptr);
    traceFreeList(&out);
    return b.tdoc.profilesAsked.empty() ? nullptr : b.tdoc.profilesAsked.back();
  };
  EXPECT_EQ(profileOf(first), &own);
  EXPECT_EQ(profileOf(second), first->snapshot);
  EXPECT_EQ(profileOf(third), second->snapshot);   // the set-up between is skipped

  // A new operation (not yet in the list) under a mid-list selection plans on the selected one.
  Mop *fresh = make("fresh");
  b.doc.Selected() = {first};
  EXPECT_EQ(profileOf(fresh), first->snapshot);
  b.doc.Selected() = {setup};
  EXPECT_EQ(profileOf(fresh), second->snapshot);
  b.doc.Selected().clear();
  EXPECT_EQ(profileOf(fresh), third->snapshot);

  // A predecessor without a valid snapshot: the earlier operations are simulated first; still
  // none: the raw stock is sectioned.
  b.tdoc.valid.erase(second->snapshot);
  EXPECT_EQ(profileOf(third), nullptr);
  EXPECT_EQ(b.tdoc.simulations, 1);
  EXPECT_EQ(b.tdoc.simulatedThrough, second) << "through the predecessor, not the operation itself";
  EXPECT_EQ(b.tdoc.slices, 1);
  mopFree(&fresh);
}

TEST(TurnGenerate, OutputSettingsAndFollowCurve) {
  struct Case {
    int command;
    int linearized;
    int arcs;
  };
  // Parting off has tolerance 0 and is linearised with the machining tolerance.
  const Case cases[] = {{CMD_TURN_FINISHING, 0, 0},
                        {CMD_TURN_FINISHING, 1, 1},
                        {CMD_TURN_FOLLOW_CURVE, 0, 0},
                        {CMD_TURN_PARTING_OFF, 0, 0},
                        {CMD_TURN_PARTING_OFF, 1, 1}};
  for (const Case &c : cases) {
    Bench b;
    Stock stock{};
    b.doc.stock = &stock;
    StockSnapshot own{};
    b.tdoc.own = &own;
    b.tdoc.valid.insert(&own);
    b.insert.tipRadius = 0.4;
    if (c.command == CMD_TURN_PARTING_OFF) b.insert.insertKind = TURN_INSERT_PART_OFF;
    b.doc.linearizedArcs = c.linearized;
    b.drivers.writeArc = true;
    b.selectProfile();
    b.turn->OnTurnCommand(c.command);
    ASSERT_EQ(b.sheets.opened.size(), 1u);
    Mop *op = postBack(b, b.sheets.opened[0], true);
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(b.doc.errors.empty()) << c.command;
    ASSERT_NE(op->cls, nullptr);
    EXPECT_EQ(countArcs(op->cls), c.arcs) << c.command;
    EXPECT_EQ(op->stamp, op->cls->stamp);
    // The driver's first move (10, 5) in the lathe frame comes back as (5, 0, 10); the nose-radius
    // shift moves it except for follow curve.
    const auto moves = pointsOf(op->cls);
    ASSERT_FALSE(moves.empty());
    if (c.command == CMD_TURN_FOLLOW_CURVE) {
      EXPECT_NEAR(moves.front().x, 5, 1e-9);
      EXPECT_NEAR(moves.front().z, 10, 1e-9);
    } else {
      EXPECT_GT(std::fabs(moves.front().x - 5) + std::fabs(moves.front().z - 10), 1e-3);
    }
  }
}

}  // namespace

namespace {

// Every message the turning and hole commands show has its text; the turn-tool one ends in a line
// break.
TEST(TurnMessages, EveryMessageHasItsText) {
  for (int id : std::initializer_list<int>{MOP_MSG_NO_TOOL, MOP_MSG_NO_STOCK, MOP_MSG_NO_REGIONS,
                                           TURN_MSG_NOTHING_TO_CUT,
                 TURN_MSG_NOT_ROUGHING_TOOL, TURN_MSG_NOT_FINISHING_TOOL, TURN_MSG_NOT_GROOVING_TOOL,
                 TURN_MSG_NOT_TURN_TOOL, TURN_MSG_NOT_THREADING_TOOL, TURN_MSG_NOT_PARTING_TOOL, HOLE_MSG_NOT_DRILL,
                 HOLE_MSG_NOT_TAP, HOLE_MSG_NOT_BORE, HOLE_MSG_NOT_REVERSE_BORE}) {
    EXPECT_EQ(StringTableHas(id), 1) << id;
  }
  EXPECT_STREQ(StringTableGet(TURN_MSG_NOT_TURN_TOOL),
               "Current tool is not a turn tool! Please select a turning tool first.\n");
  EXPECT_STREQ(StringTableGet(HOLE_MSG_NOT_DRILL),
               "Current tool is not a drilling tool!  Please select a drilling tool first.");
}

}  // namespace

namespace {

// Editing opens the sheet on the operation's own blocks; the defaults stay and the name is kept.
// A failing driver leaves the operation's blocks and stamp as they were and is shown once.
TEST(TurnEdit, OwnBlocksDefaultsUntouchedAndFailuresShownOnce) {
  Bench b;
  Stock stock{};
  b.doc.stock = &stock;
  StockSnapshot own{};
  b.tdoc.own = &own;
  b.tdoc.valid.insert(&own);
  b.selectProfile();
  b.turn->OnTurnFinishing();
  ASSERT_EQ(b.sheets.opened.size(), 1u);
  Mop *op = postBack(b, b.sheets.opened[0], true);
  ASSERT_NE(op, nullptr);
  std::snprintf(op->name, sizeof op->name, "My finish");
  const TurnCutParams defaults = b.turn->Defaults(TURN_GROUP_FINISHING).cut[0];

  Mop *ref = op;
  b.man->EditOperation(&ref);
  ASSERT_EQ(b.sheets.opened.size(), 2u);
  MopRequest *edit = b.sheets.opened[1];
  EXPECT_EQ(edit->turnCut, &op->turnParams->cut);
  EXPECT_EQ(edit->odClearance, &op->turnClearance->outer);
  EXPECT_STREQ(edit->name, "");
  edit->turnCut->finishDepthPerCut = 0.05;
  b.drivers.status = -703;
  b.doc.errors.clear();
  EXPECT_EQ(postBack(b, edit, true), op);
  EXPECT_EQ(b.doc.errors, std::vector<int>{-703});
  EXPECT_STREQ(op->name, "My finish");
  EXPECT_EQ(op->turnParams->cut.finishDepthPerCut, 0.05);
  EXPECT_EQ(std::memcmp(&b.turn->Defaults(TURN_GROUP_FINISHING).cut[0], &defaults, sizeof defaults), 0);
  EXPECT_EQ(b.man->OpenRequestCount(), 0);
}

}  // namespace

namespace {

// A milling hole operation is computed by the milling driver; without regions it is refused with
// 62674 and the driver is not called.
TEST(HoleGenerate, MillingDriverAndNoRegions) {
  Bench b;
  b.doc.active = &b.drillRef;
  b.drillTool.kind = DTOOL_TAP;
  b.selectProfile();
  b.drill->OnHoleCommand(CMD_TAPPING);
  ASSERT_EQ(b.sheets.opened.size(), 1u);
  EXPECT_STREQ(b.sheets.opened[0]->name, "Clockwise tap operation");
  Mop *op = postBack(b, b.sheets.opened[0], true);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(b.drivers.holeLathe, std::vector<bool>{false});
  ASSERT_NE(op->cls, nullptr);
  EXPECT_EQ(op->stamp, op->cls->stamp);

  ASSERT_EQ(mopSetRegions(op, nullptr), 0);
  b.doc.messages.clear();
  EXPECT_EQ(b.drill->GenerateHoleOperation(op), -2);
  EXPECT_EQ(b.doc.messages, std::vector<int>{TURN_MSG_NOTHING_TO_CUT});
  EXPECT_EQ(b.drivers.holeLathe.size(), 1u);
}

}  // namespace

namespace {

// Each manager serves its own commands only; they are enabled when not busy and the model holds
// geometry.
TEST(TurnCommands, CommandTablesAndUpdate) {
  Bench b;
  struct Case {
    int command;
    int served;   // 1 turning, 2 milling holes, 3 lathe holes
  };
  const Case cases[] = {{CMD_TURN_ROUGHING, 1}, {CMD_TURN_GROOVE_FINISHING, 1}, {CMD_TURN_PARTING_OFF, 1},
                        {CMD_DRILLING, 2},      {CMD_REVERSE_BORING, 2},        {CMD_TURN_DRILLING, 3},
                        {CMD_TURN_REVERSE_BORING, 3}, {CMD_DRILLING_METHODS, 2}, {CMD_PARALLEL_FINISHING, 0}};
  for (const Case &c : cases) {
    bool enabled = false;
    EXPECT_EQ(b.turn->OnUpdate(c.command, &enabled), c.served == 1) << c.command;
    EXPECT_EQ(b.drill->OnUpdate(c.command, &enabled), c.served == 2) << c.command;
    EXPECT_EQ(b.turnDrill->OnUpdate(c.command, &enabled), c.served == 3) << c.command;
  }
  struct State {
    bool busy;
    int surfaces, curves;
    bool enabled;
  };
  for (const State &s : {State{false, 1, 0, true}, State{false, 0, 1, true}, State{false, 0, 0, false},
                         State{true, 1, 1, false}}) {
    b.doc.busy = s.busy;
    b.doc.surfaces = s.surfaces;
    b.tdoc.curveCount = s.curves;
    bool turnEnabled = !s.enabled, holeEnabled = !s.enabled;
    b.turn->OnUpdate(CMD_TURN_FINISHING, &turnEnabled);
    b.turnDrill->OnUpdate(CMD_TURN_TAPPING, &holeEnabled);
    bool methodsEnabled = !s.enabled;
    b.drill->OnUpdate(CMD_DRILLING_METHODS, &methodsEnabled);
    EXPECT_EQ(turnEnabled, s.enabled);
    EXPECT_EQ(holeEnabled, s.enabled);
    EXPECT_EQ(methodsEnabled, s.enabled);
  }
  // A served command runs the handler: nothing selected, so the refusal comes.
  b.doc.busy = false;
  b.tdoc.curveCount = 0;
  EXPECT_TRUE(b.turn->OnCommand(CMD_TURN_FINISHING));
  EXPECT_EQ(b.doc.messages, std::vector<int>{TURN_MSG_NOTHING_TO_CUT});
  EXPECT_FALSE(b.turn->OnCommand(CMD_DRILLING));
}

// Drilling Methods shows the four milling hole commands as a pop-up; the lathe manager has none.
TEST(HoleCommands, DrillingMethodsPopup) {
  Bench b;
  EXPECT_FALSE(b.turnDrill->OnCommand(CMD_DRILLING_METHODS));
  EXPECT_TRUE(b.sheets.menus.empty());
  EXPECT_TRUE(b.drill->OnCommand(CMD_DRILLING_METHODS));
  EXPECT_EQ(b.sheets.menus, std::vector<int>{MOP_MENU_DRILL});
  int count = 0;
  const MopMenuItem *items = CDrillMan::MethodsMenu(&count);
  ASSERT_EQ(count, 4);
  const struct {
    int command;
    const char *text;
  } expected[] = {{CMD_DRILLING, "&Drilling"}, {CMD_TAPPING, "&Tapping"}, {CMD_BORING, "&Boring"},
                  {CMD_REVERSE_BORING, "&Reverse Boring"}};
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(items[i].commandId, expected[i].command) << i;
    EXPECT_STREQ(items[i].text, expected[i].text) << i;
    // Each item is a command the milling hole manager serves.
    bool enabled = false;
    EXPECT_TRUE(b.drill->OnUpdate(items[i].commandId, &enabled)) << i;
  }
}

}  // namespace
