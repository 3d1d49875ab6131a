// The 2 1/2-axis, hole, thread, engraving, reverse-post, rotate-table and 4th-axis commands over a
// fake document, sheets and drivers: checks and their messages, the sheet's road, the driver's
// arguments, the output settings, the toolpath file of reverse post and the rotary set-up.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/ring.h"
#include "machining/cls.h"
#include "managers/mopman.h"
#include "mop_fakes.h"
#include "support/cls_build.h"

namespace {

// The tests build a fresh bench, set the fakes, start a command through run() and then read what
// the fakes recorded: messages, errors and hints in doc, sheets in sheets, driver arguments in
// drivers. The manager under test is man, and all four come from Bench.
struct MemberBench : mopfakes::Bench {
  // The one trace that selectRegion links into the document. Linking does not hand it over, so the
  // bench frees it itself.
  Trace *curve = testsupport::traceOf(testsupport::rectOf(0, 0, 1, 1));
  MillTool drill{};
  // A real tool that is not a mill: the middle pointer is null and the last one is set. It lets a
  // test tell the refusal of a wrong tool kind from the refusal of no tool.
  ToolRef drillRef{TOOL_KIND_DRILL, nullptr, &drill};
  // A marker value. An operation that later reads 1 took the document's output settings, and one
  // that reads 0 did not.
  MemberBench() { doc.programmedPoint = 1; }
  // The order matters. The manager goes first, while the document and its regions still exist;
  // then the regions let go of the curve, and last the curve is freed. Freeing it earlier would
  // leave the regions pointing at released memory.
  ~MemberBench() {
    man.reset();
    mopfakes::unlinkRegions(doc.Regions());
    ringFree(&curve);
  }
  void selectRegion() { mopfakes::linkRegions({curve}, doc.Regions()); }
  // Maps a command id to the member that handles it, so that the tables below can hold plain ids.
  // A new command needs a case here before it can stand in a table.
  void run(int command) {
    switch (command) {
      case CMD_FACING_25: man->On25AxisFacing(); break;
      case CMD_POCKETING_25: man->On25AxisPocketing(); break;
      case CMD_ADVANCED_POCKETING: man->OnAdvancedPocketing(); break;
      case CMD_PROFILING_25: man->On25AxisProfiling(); break;
      case CMD_ADVANCED_PROFILING: man->OnAdvancedProfiling(); break;
      case CMD_REMACHINING: man->OnReMachineWithSmallerTool(); break;
      case CMD_ENGRAVING: man->OnEngraving(); break;
      case CMD_HOLE_POCKETING: man->OnHolePocketing(); break;
      case CMD_THREAD_MILLING: man->OnThreadMilling(); break;
      case CMD_REVERSE_POST: man->OnReversePost(); break;
      case CMD_ROTATE_TABLE: man->OnRotateTable(); break;
      case CMD_FOURTH_AXIS_PARALLEL: man->On4thAxisParallelFinishing(); break;
      case CMD_FOURTH_AXIS_ENGRAVING: man->On4thAxisEngraving(); break;
      // FAIL() returns from the function at once, which compiles only because run() returns void.
      default: FAIL() << command;
    }
  }
  // Takes the operation from the payload of the first "operation added" hint. Null means that no
  // such hint was sent. After a second command on the same bench it still gives the operation of
  // the first.
  Mop *added() const {
    for (const auto &h : doc.hints) {
      if (h.first == MOP_HINT_OPERATION_ADDED) return static_cast<Mop *>(h.second);
    }
    return nullptr;
  }
};

// Where the sheet has to show up: MODELESS in sheets.opened, MODAL in sheets.modals, NONE in
// neither because a check stopped the command.
enum Road { NONE, MODELESS, MODAL };
enum ToolKind { NO_TOOL, MILL, DRILL };

// Each row breaks no condition, one or two. Rows with two broken conditions fix the order of the
// checks: re-machining with neither tool nor regions has to complain about the tool.
TEST(MopMembers, HandlerAndCreateChecks) {
  struct Case {
    int command;
    ToolKind tool;
    bool regions;
    // The number of surfaces in the document. Zero stops 4th-axis parallel finishing, while
    // pocketing, hole pocketing and 4th-axis engraving still open their sheets.
    int surfaces;
    int message;   // 0: none
    Road road;
  };
  const Case cases[] = {
      {CMD_POCKETING_25, MILL, false, 1, MOP_MSG_NO_REGIONS, NONE},
      {CMD_POCKETING_25, DRILL, true, 1, MOP_MSG_NOT_MILL_TOOL, NONE},
      {CMD_POCKETING_25, NO_TOOL, true, 1, MOP_MSG_NO_TOOL, NONE},
      {CMD_POCKETING_25, MILL, true, 0, 0, MODELESS},
      {CMD_FACING_25, MILL, false, 1, MOP_MSG_NO_REGIONS, NONE},
      {CMD_ADVANCED_POCKETING, MILL, true, 1, 0, MODELESS},
      {CMD_PROFILING_25, MILL, false, 1, MOP_MSG_NO_REGIONS, NONE},
      {CMD_ADVANCED_PROFILING, DRILL, true, 1, MOP_MSG_NOT_MILL_TOOL, NONE},
      // Re-machining checks its regions in the create, after the tool.
      {CMD_REMACHINING, NO_TOOL, false, 1, MOP_MSG_NO_TOOL, NONE},
      {CMD_REMACHINING, MILL, false, 1, MOP_MSG_NO_REGIONS, NONE},
      {CMD_REMACHINING, MILL, true, 1, 0, MODELESS},
      // Engraving takes a tool of any kind.
      {CMD_ENGRAVING, DRILL, true, 1, 0, MODELESS},
      {CMD_ENGRAVING, NO_TOOL, true, 1, MOP_MSG_NO_TOOL, NONE},
      {CMD_HOLE_POCKETING, MILL, false, 1, MOP_MSG_NO_REGIONS, NONE},
      {CMD_HOLE_POCKETING, DRILL, true, 1, MOP_MSG_NOT_MILL_TOOL, NONE},
      {CMD_HOLE_POCKETING, MILL, true, 0, 0, MODAL},
      {CMD_THREAD_MILLING, NO_TOOL, true, 1, MOP_MSG_NO_TOOL, NONE},
      {CMD_THREAD_MILLING, MILL, true, 1, 0, MODAL},
      // Reverse post needs no regions; rotate table checks nothing.
      {CMD_REVERSE_POST, MILL, false, 0, 0, MODAL},
      {CMD_REVERSE_POST, DRILL, false, 1, MOP_MSG_NOT_MILL_TOOL, NONE},
      {CMD_ROTATE_TABLE, NO_TOOL, false, 0, 0, MODAL},
      {CMD_FOURTH_AXIS_PARALLEL, MILL, false, 0, MOP_MSG_NO_PART, NONE},
      {CMD_FOURTH_AXIS_PARALLEL, DRILL, false, 1, MOP_MSG_NOT_MILL_TOOL, NONE},
      {CMD_FOURTH_AXIS_PARALLEL, MILL, false, 1, 0, MODAL},
      {CMD_FOURTH_AXIS_ENGRAVING, MILL, false, 1, MOP_MSG_NO_REGIONS, NONE},
      {CMD_FOURTH_AXIS_ENGRAVING, DRILL, true, 0, 0, MODAL},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.command << " tool " << k.tool << " regions " << k.regions);
    // A new bench for each row, as the fakes collect messages, hints and sheets and would carry
    // them into the next row.
    MemberBench b;
    // With Cancel a modal sheet ends without an operation, so what remains to be seen is the
    // checks and the sheet that opened.
    b.sheets.button = MOP_SHEET_CANCEL;
    b.doc.surfaces = k.surfaces;
    // No tool is a null active pointer, not a ToolRef with empty pointers.
    b.doc.active = k.tool == NO_TOOL ? nullptr : k.tool == MILL ? &b.doc.tool : &b.drillRef;
    if (k.regions) b.selectRegion();
    b.run(k.command);
    // The whole list is compared, so a second message after the right one fails as well.
    EXPECT_EQ(b.doc.messages, k.message ? std::vector<int>{k.message} : std::vector<int>{});
    EXPECT_EQ(b.sheets.opened.size(), k.road == MODELESS ? 1u : 0u);
    EXPECT_EQ(b.sheets.modals.size(), k.road == MODAL ? 1u : 0u);
    EXPECT_TRUE(b.doc.errors.empty());
    // The manager holds one operation before any command runs, so a size of 1 means that nothing
    // was added.
    EXPECT_EQ(b.man->OperationVector().size(), 1u);
    // Hint 12 comes before every create; a refusal of the handler sends none.
    const bool handlerRefused = k.message == MOP_MSG_NO_REGIONS && k.command != CMD_REMACHINING &&
                                k.command != CMD_HOLE_POCKETING;
    // Pocketing without regions therefore expects 0, while hole pocketing without regions expects
    // 1, and so does a refused tool or a missing part, because those are found in the create.
    EXPECT_EQ(b.doc.Count(MOP_HINT_TOOLPATH_COMING), handlerRefused ? 0 : 1);
  }
}

// Runs the commands whose sheets stay open and inspects the request each sheet was given. No
// button is pressed, so the request is seen as the create filled it.
TEST(MopMembers, ModelessRequestsCarryTheBlocksAndClearance) {
  const int commands[] = {CMD_POCKETING_25, CMD_ADVANCED_POCKETING, CMD_PROFILING_25, CMD_ADVANCED_PROFILING,
                          CMD_REMACHINING, CMD_ENGRAVING};
  for (int command : commands) {
    SCOPED_TRACE(command);
    MemberBench b;
    b.selectRegion();
    b.run(command);
    ASSERT_EQ(b.sheets.opened.size(), 1u);
    const MopRequest *r = b.sheets.opened[0];
    const int type = CMopMan::GetOperationType(command);
    EXPECT_EQ(r->commandId, command);
    // This compares addresses: the request points at the manager's own default block for this type
    // and unit 0, not at a copy with equal values.
    EXPECT_EQ(r->millCut, b.man->DefaultCut(type, 0));
    EXPECT_EQ(r->millEngRet, b.man->DefaultEngRet(type, 0));
    EXPECT_EQ(r->inputs->clearance, b.doc.CurrentClearance(0));
    // A null editedMop marks a request that creates a new operation; an edit puts the operation
    // here.
    EXPECT_EQ(r->inputs->editedMop, nullptr);
    char name[260];
    CMopMan::GetCommandDefaultName(command, name, sizeof name);
    EXPECT_STREQ(r->name, name);
  }
  // Advanced pocketing shares the pocketing cut block and has an engage/retract block of its own.
  CMopMan man;
  // The second argument picks the block: false asks for the group of the cut values, true for the
  // group of the engage/retract values.
  EXPECT_EQ(mopDefaultGroupOfType(MOP_ADVANCED_POCKETING, false), MOP_GROUP_POCKETING);
  EXPECT_EQ(mopDefaultGroupOfType(MOP_ADVANCED_POCKETING, true), MOP_GROUP_ADVANCED_POCKETING);
  // Unlike advanced pocketing, advanced profiling has no engage/retract group of its own and falls
  // back to that of profiling.
  EXPECT_EQ(mopDefaultGroupOfType(MOP_ADVANCED_PROFILING, true), MOP_GROUP_PROFILING);
}

// The modal members through Generate: caption, help id, type, program number, hints, driver and
// the output settings.
TEST(MopMembers, ModalGenerateRoad) {
  struct Case {
    int command;
    const char *caption;
    int helpId;
    // The name expected in the operation, here made from the program number. Reverse post is not
    // in this table because it leaves the name empty.
    const char *partName;
    // True where the command copies the document's output settings into the operation, which shows
    // in programmedPoint.
    bool outputSettings;
  };
  const Case cases[] = {
      {CMD_HOLE_POCKETING, "Hole Pocketing", 1297, "%O1", true},
      {CMD_THREAD_MILLING, "Thread Milling", 1309, "%O1", true},
      {CMD_FOURTH_AXIS_PARALLEL, "4th Axis Continous Finishing in Parallel Planes", 399, "%O1", false},
      {CMD_FOURTH_AXIS_ENGRAVING, "4th Axis Engraving", 1272, "%O1", false},
      {CMD_ROTATE_TABLE, "Perform Table Rotation", 1263, "%O1", false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.command);
    MemberBench b;
    // Selected for all rows, though parallel finishing and rotate table open their sheets without
    // a region.
    b.selectRegion();
    // The sheet's button is left as the bench sets it up, which leads to the Generate road: an
    // operation with a toolpath and one driver call.
    b.run(k.command);
    ASSERT_EQ(b.sheets.modals.size(), 1u);
    EXPECT_EQ(b.sheets.modals[0].caption, k.caption);
    EXPECT_EQ(b.sheets.modals[0].helpId, k.helpId);
    Mop *op = b.added();
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->type, CMopMan::GetOperationType(k.command));
    EXPECT_STREQ(op->partName, k.partName);
    EXPECT_EQ(b.doc.SelectedOperations(), std::vector<Mop *>{op});
    // Hole pocketing and thread milling make the operation active before hint 25, the others after.
    const bool activeFirst = k.command == CMD_HOLE_POCKETING || k.command == CMD_THREAD_MILLING;
    // The fake notes at each added operation whether it was already active. Comparing the whole
    // vector also proves that exactly one operation was added.
    EXPECT_EQ(b.doc.activeAtAdd, std::vector<bool>{activeFirst});
    EXPECT_EQ(b.doc.Count(MOP_HINT_REDRAW), 1);
    ASSERT_NE(op->cls, nullptr);
    ASSERT_EQ(b.drivers.millingCalls.size(), 1u);
    EXPECT_EQ(b.drivers.millingCalls[0].type, op->type);
    // ProgrammedPoint 1 is recorded only where the output settings run.
    EXPECT_EQ(op->programmedPoint, k.outputSettings ? 1 : 0);
    EXPECT_TRUE(b.doc.errors.empty());
    // Whatever raised the wait depth during the command has lowered it again, so no wait state is
    // left behind.
    EXPECT_EQ(b.doc.waitDepth, 0);
  }
}

TEST(MopMembers, DriverArgumentsOfTheModalMembers) {
  {
    MemberBench b;
    b.selectRegion();
    b.run(CMD_HOLE_POCKETING);
    ASSERT_EQ(b.drivers.millingCalls.size(), 1u);
    const MillDriverArgs &a = b.drivers.millingCalls[0];
    // Hole pocketing hands over the mill itself; 4th-axis engraving below hands over the tool
    // reference instead.
    EXPECT_EQ(a.tool, &b.doc.millTool);
    EXPECT_EQ(a.proj, nullptr) << "no projection";
    EXPECT_NE(a.regions, nullptr);
    EXPECT_EQ(a.clearance, b.doc.CurrentClearance(0));
    EXPECT_TRUE(b.drivers.projectionCalls.empty());
  }
  {
    // 4th-axis parallel finishing: its own clearance plane, projection mode 1, the rotary set-up.
    MemberBench b;
    b.doc.hasPartBox = true;
    // The box is 10 long in x and 2 in y, so the rotary axis runs along X and its centre is at x =
    // 0.5 * (0 + 10) = 5, the value checked below.
    b.doc.partBox = BBox{0, -1, 0, 10, 1, 2};
    b.run(CMD_FOURTH_AXIS_PARALLEL);
    ASSERT_EQ(b.drivers.millingCalls.size(), 1u);
    const MillDriverArgs &a = b.drivers.millingCalls[0];
    // The 4th-axis plane comes from a separate document member, not from CurrentClearance as in
    // hole pocketing.
    EXPECT_EQ(a.clearance, b.doc.FourthAxisClearance(0));
    EXPECT_EQ(a.axisFlag, 0);
    EXPECT_EQ(a.centre.x, 5.0);
    ASSERT_EQ(b.drivers.projectionCalls.size(), 1u);
    EXPECT_EQ(b.drivers.projectionCalls[0].mode, 1);
  }
  {
    // 4th-axis engraving projects only with "Project Curve(s) to Model"; the driver gets the ToolRef.
    for (int project : {0, 1}) {
      MemberBench b;
      b.selectRegion();
      // editModal plays the user: it changes the page values after the sheet has opened and before
      // its button takes effect.
      b.sheets.editModal = [project](MopModalPages *p) { p->cut.useModelDepth = project; };
      b.run(CMD_FOURTH_AXIS_ENGRAVING);
      ASSERT_EQ(b.drivers.millingCalls.size(), 1u);
      EXPECT_EQ(b.drivers.millingCalls[0].toolRef, &b.doc.tool);
      // The flag doubles as the expected count: no projection call for 0 and one for 1.
      EXPECT_EQ(b.drivers.projectionCalls.size(), size_t(project));
    }
  }
}

// Follows one changed page value to the places it may reach: the manager's defaults, the new
// operation and, with a failing driver, the defaults alone.
TEST(MopMembers, SaveMakesNoToolpathAndConfirmedValuesBecomeDefaults) {
  MemberBench b;
  b.selectRegion();
  b.sheets.button = MOP_SHEET_SAVE;
  // 3.5 is just a value to recognise. It must turn up both in the defaults and in the operation's
  // own cut block.
  b.sheets.editModal = [](MopModalPages *p) { p->cut.value792 = 3.5; };
  b.run(CMD_HOLE_POCKETING);
  Mop *op = b.added();
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->cls, nullptr);
  EXPECT_TRUE(b.drivers.millingCalls.empty());
  EXPECT_EQ(b.doc.Count(MOP_HINT_REDRAW), 0);
  EXPECT_EQ(millCutRead(*b.man->DefaultCut(MOP_HOLE_POCKETING, 0)).value792, 3.5);
  EXPECT_EQ(millCutRead(op->millParams->cut).value792, 3.5);

  // A failing driver keeps the new defaults and makes no operation.
  MemberBench f;
  f.selectRegion();
  // The status must reach the document's error list unchanged, so any recognisable negative number
  // would do.
  f.drivers.millingStatus = -37;
  f.sheets.editModal = [](MopModalPages *p) { p->cut.value792 = 7.0; };
  f.run(CMD_HOLE_POCKETING);
  EXPECT_EQ(f.added(), nullptr);
  EXPECT_EQ(f.doc.errors, std::vector<int>{-37});
  // The confirmed page is stored whatever the driver returns, so the user's entries survive a
  // failed calculation.
  EXPECT_EQ(millCutRead(*f.man->DefaultCut(MOP_HOLE_POCKETING, 0)).value792, 7.0);
}

// The thread page has a single set of values for both ends of the cut. Confirming it must write
// the engage side and the retract side alike.
TEST(MopMembers, ThreadEngageRetractPage) {
  MemberBench b;
  b.selectRegion();
  b.sheets.editModal = [](MopModalPages *p) {
    // In order: linear, length, radial, edge clearance. So 0 switches approach and departure off,
    // 0.7 becomes both distances and 0.2 both vertical moves.
    p->threadEngRet = ThreadEngRetPageValues{0, 0.7, 1, 0.2};
  };
  b.run(CMD_THREAD_MILLING);
  ASSERT_EQ(b.sheets.modals.size(), 1u);
  // What the page showed on opening, recorded before editModal changed it. That is why the length
  // reads 0.1 here and not 0.7.
  const ThreadEngRetPageValues shown = b.sheets.modals[0].shown.threadEngRet;
  EXPECT_EQ(shown.linear, 1);
  EXPECT_DOUBLE_EQ(shown.length, 0.1);
  EXPECT_EQ(shown.radial, 1);
  // The defaults in b already hold the confirmed 0.2, so the original vertical approach has to be
  // read from a second, untouched manager.
  CMopMan fresh(&b.doc, &b.sheets, &b.drivers);
  EXPECT_DOUBLE_EQ(shown.edgeClearance, millEngRetRead(*fresh.DefaultEngRet(MOP_THREAD_MILLING, 0)).verticalApproach);
  const MillEngRetLayout e = millEngRetRead(*b.man->DefaultEngRet(MOP_THREAD_MILLING, 0));
  EXPECT_EQ(e.approachOn, 0);
  EXPECT_EQ(e.departureOn, 0);
  EXPECT_EQ(e.engageKind, 5);
  EXPECT_EQ(e.retractKind, 5);
  EXPECT_DOUBLE_EQ(e.approachDistance, 0.7);
  EXPECT_DOUBLE_EQ(e.departureDistance, 0.7);
  EXPECT_DOUBLE_EQ(e.verticalApproach, 0.2);
  EXPECT_DOUBLE_EQ(e.retractVertical, 0.2);
  // The page has no field for the radii, so writing it back must keep what the block held.
  EXPECT_DOUBLE_EQ(e.engageRadius, 0.1) << "the radii stay";
}

// The sheet opens with limits taken from the part, not from stored defaults. Both units are run
// because the spin step depends on the unit and each unit has its own default block.
TEST(MopMembers, FourthAxisParallelShowsThePartExtentAndStoresIt) {
  for (int unit : {0, 1}) {
    SCOPED_TRACE(unit);
    MemberBench b;
    b.doc.unit = unit;
    b.doc.hasPartBox = true;
    b.doc.partBox = BBox{-1, -4, 0, 1, 6, 8};   // longer in y: the axis becomes Y
    b.run(CMD_FOURTH_AXIS_PARALLEL);
    ASSERT_EQ(b.sheets.modals.size(), 1u);
    const MopModalPages &shown = b.sheets.modals[0].shown;
    // The limits follow the rotary axis. With 10 in y against 2 in x they are the box's y range,
    // -4 to 6; the x range would give -1 to 1.
    EXPECT_EQ(shown.cut.limit736, -4.0);
    EXPECT_EQ(shown.cut.limit744, 6.0);
    EXPECT_EQ(shown.cut.topZ, 2.0);
    EXPECT_EQ(shown.cut.bottomZ, 1.0);
    EXPECT_EQ(shown.spinStep, unit == 1 ? 1.0 : 0.1);
    // Read with the same unit as the document. Confirming the sheet stores the part's limits as
    // defaults, though the user did not type them.
    const MillCutLayout stored = millCutRead(*b.man->DefaultCut(MOP_FOURTH_AXIS_PARALLEL, unit));
    EXPECT_EQ(stored.limit736, -4.0);
    EXPECT_EQ(stored.limit744, 6.0);
  }
}

// ---------------------------------------------------------------------------------------------
// Generators through the operation's regeneration.

Mop *newOperation(MemberBench &b, int command) {
  b.selectRegion();
  // Save gives an operation without a toolpath and without a driver call, so a later
  // GenerateOperation accounts for all calls the drivers record.
  b.sheets.button = MOP_SHEET_SAVE;
  b.run(command);
  // A modal command has finished by now and its operation was announced by a hint. An empty opened
  // list tells the two kinds apart.
  if (b.sheets.opened.empty()) return b.added();
  // The fake only records a modeless sheet, so the helper has to press Save itself. The new
  // operation is then the last in the vector.
  b.man->OnSheetSave(b.sheets.opened.back());
  return b.man->OperationVector().back();
}

// Creates each operation by Save, changes its stored cut values directly and regenerates it. The
// driver arguments therefore have to come from the operation's own block.
TEST(MopMembers, GeneratorsOfTheModelessMembers) {
  struct Case {
    int command;
    bool useModel;
    bool projected;
    // The stock expected at the projection. All rows set a stock of 0.02, yet only profiling
    // passes it on; the others must project with 0.
    double allowance;   // of the projection
    // Profiling hands over 0.04 with and without the model, so the probe does not hang on
    // useModelDepth.
    double probe;
  };
  const Case cases[] = {
      {CMD_POCKETING_25, false, false, 0, 0},    {CMD_POCKETING_25, true, true, 0, 0},
      {CMD_ADVANCED_POCKETING, true, true, 0, 0}, {CMD_PROFILING_25, true, true, 0.02, 0.04},
      {CMD_PROFILING_25, false, false, 0, 0.04},  {CMD_REMACHINING, true, true, 0, 0},
      {CMD_ENGRAVING, true, false, 0, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.command << " model " << k.useModel);
    MemberBench b;
    Mop *op = newOperation(b, k.command);
    ASSERT_NE(op, nullptr);
    // The parameter block is not edited in place: it is read into a layout, changed and written
    // back. Without the write the generator would still see the old values.
    MillCutLayout c = millCutRead(op->millParams->cut);
    c.useModelDepth = k.useModel;
    c.stock = 0.02;
    millCutWrite(c, &op->millParams->cut);
    EXPECT_EQ(b.man->GenerateOperation(op), 0);
    ASSERT_EQ(b.drivers.millingCalls.size(), 1u);
    const MillDriverArgs &a = b.drivers.millingCalls[0];
    EXPECT_EQ(a.type, op->type);
    EXPECT_DOUBLE_EQ(a.modelProbe, k.probe);
    ASSERT_EQ(b.drivers.projectionCalls.size(), k.projected ? 1u : 0u);
    if (k.projected) {
      // The temporary flat end mill: r = min(step value, half the tool's radius).
      const auto &p = b.drivers.projectionCalls[0];
      EXPECT_EQ(p.mode, 0);
      EXPECT_EQ(p.toolName, "Temporary");
      // The bench tool has a radius of 0.25, half of which is 0.125, so the smaller step value of
      // 0.04 wins.
      EXPECT_DOUBLE_EQ(p.toolRadius, 0.04);
      EXPECT_DOUBLE_EQ(p.stock, k.allowance);
    }
    if (k.command == CMD_ENGRAVING) {
      EXPECT_EQ(a.stock, nullptr);
      EXPECT_EQ(a.part, nullptr);
      EXPECT_EQ(a.toolRef, &b.doc.tool);
    }
    ASSERT_NE(op->cls, nullptr);
    // Equal stamps tie the toolpath to the present state of the operation; regeneration has to set
    // both together.
    EXPECT_EQ(op->cls->stamp, op->stamp);
    EXPECT_EQ(op->programmedPoint, 1) << "output settings applied";
  }
}

TEST(MopMembers, GeneratorChecksRegionsAndReportsDriverFailure) {
  MemberBench b;
  Mop *op = newOperation(b, CMD_POCKETING_25);
  ASSERT_NE(op, nullptr);
  b.drivers.millingStatus = -33;
  EXPECT_EQ(b.man->GenerateOperation(op), -33);
  EXPECT_EQ(b.doc.errors, std::vector<int>{-33});
  // The operation has region links of its own. The selection in the document is still there, but
  // the generator must not fall back on it.
  mopfakes::unlinkRegions(op->regions);
  // Set back to success so that the -2 below can come from the region check alone.
  b.drivers.millingStatus = 0;
  EXPECT_EQ(b.man->GenerateOperation(op), -2);
  // A return of -2 goes with a message to the user, while the driver's -33 was reported as an
  // error.
  EXPECT_EQ(b.doc.messages, std::vector<int>{MOP_MSG_NO_REGIONS});
}

// ---------------------------------------------------------------------------------------------
// Reverse post.

struct TempFile {
  std::string path;
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the manager opens the file. Binary mode keeps the line ends as written.
  TempFile(const std::string &name, const std::string &text) : path(testing::TempDir() + name) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Runs as well when an ASSERT leaves the test early, so no file stays behind.
  ~TempFile() { std::remove(path.c_str()); }
};

// Gives an empty string when the file cannot be opened; a caller that needs the contents has to
// check for that.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts positions only. A toolpath list also has records that are not points, so its plain length
// would prove less.
int pointCount(const ClsList *cls) {
  int n = 0;
  for (const ClsRecord *r : testsupport::clsRecords(cls)) n += testsupport::clsIsPoint(r) ? 1 : 0;
  return n;
}

TEST(MopReversePost, ReadsTheFileByItsExtension) {
  const std::string cl = slurp(SPINDARA_TEST_DATA "/cls/drill.cls");
  ASSERT_FALSE(cl.empty());
  const std::string gcode = "G0 X0 Y0 Z5\nG1 Z0 F100\nG1 X10\nG1 Y10\n";
  struct Case {
    const char *name;
    // Null stands for the damaged text built in the loop.
    const std::string *text;
    int status;
  };
  // The extension chooses the reader: rp.cls, rp.CLS and rp.apt hold the same text, so case must
  // not matter, and rp.nc is read as G-code.
  const Case cases[] = {
      {"rp.cls", &cl, 0}, {"rp.CLS", &cl, 0}, {"rp.apt", &cl, 0}, {"rp.nc", &gcode, 0},
      {"rp_damaged.nc", nullptr, -45},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // A good first line followed by one of 2000 characters. The file must be refused as a whole
    // with -45; the motion already read may not end up in an operation.
    const std::string damaged = std::string("G1 X1\n") + std::string(2000, 'Y') + "\n";
    // Declared before the bench, so it is destroyed after it and the file exists for as long as
    // the manager may read it.
    TempFile file(k.name, k.text ? *k.text : damaged);
    MemberBench b;
    b.sheets.editModal = [&](MopModalPages *p) {
      std::snprintf(p->cut.toolpathFile, sizeof p->cut.toolpathFile, "%s", file.path.c_str());
      p->cut.useModelDepth = 1;   // projection asked, but there is no surface
    };
    b.doc.surfaces = 0;
    b.run(CMD_REVERSE_POST);
    Mop *op = b.added();
    if (k.status != 0) {
      EXPECT_EQ(op, nullptr);
      EXPECT_EQ(b.doc.errors, std::vector<int>{k.status});
      // A refused file makes no operation, and the checks below would follow a null pointer.
      continue;
    }
    ASSERT_NE(op, nullptr);
    EXPECT_STREQ(op->partName, "") << "no program number";
    EXPECT_EQ(op->type, MOP_REVERSE_POST);
    ASSERT_NE(op->cls, nullptr);
    EXPECT_GT(pointCount(op->cls), 1);
    EXPECT_TRUE(b.drivers.millingCalls.empty()) << "the file's toolpath unchanged";
    EXPECT_EQ(op->programmedPoint, 0) << "no output settings";
    EXPECT_STREQ(millCutRead(op->millParams->cut).toolpathFile, file.path.c_str());
  }
}

TEST(MopReversePost, MissingFileAndProjection) {
  {
    MemberBench b;
    b.sheets.editModal = [](MopModalPages *p) {
      // A file that cannot be opened gives the same status, -45, as one that cannot be read
      // through.
      std::snprintf(p->cut.toolpathFile, sizeof p->cut.toolpathFile, "%s", "/nonexistent/part.cls");
    };
    b.run(CMD_REVERSE_POST);
    EXPECT_EQ(b.added(), nullptr);
    EXPECT_EQ(b.doc.errors, std::vector<int>{-45});
  }
  {
    TempFile file("rp_project.nc", "G0 X0 Y0 Z5\nG1 X10 F50\n");
    MemberBench b;
    b.sheets.editModal = [&](MopModalPages *p) {
      std::snprintf(p->cut.toolpathFile, sizeof p->cut.toolpathFile, "%s", file.path.c_str());
      // Here the bench keeps its surfaces, so the same request that had no effect in the test
      // above leads to one projection and one driver call.
      p->cut.useModelDepth = 1;
    };
    b.run(CMD_REVERSE_POST);
    ASSERT_NE(b.added(), nullptr);
    ASSERT_EQ(b.drivers.millingCalls.size(), 1u);
    // The toolpath read from the file goes to the driver as its source, to be projected instead of
    // calculated anew.
    EXPECT_NE(b.drivers.millingCalls[0].source, nullptr);
    ASSERT_EQ(b.drivers.projectionCalls.size(), 1u);
    EXPECT_EQ(b.drivers.projectionCalls[0].mode, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Rotary set-up and rotate table.

TEST(MopRotary, FirstCommandFillsTheSetUpLaterOnesCheckIt) {
  // A part box and the rotary axis that the first command has to derive from it.
  struct Case {
    BBox box;
    Point3 axis;
  };
  // X is taken only when the box is longer in x than in y. The third box is 4 by 4, and the tie
  // goes to Y.
  const Case cases[] = {{BBox{0, 0, 0, 10, 4, 2}, {1, 0, 0}}, {BBox{0, 0, 0, 4, 10, 2}, {0, 1, 0}},
                        {BBox{0, 0, 0, 4, 4, 2}, {0, 1, 0}}};
  for (const Case &k : cases) {
    MemberBench b;
    b.doc.hasPartBox = true;
    b.doc.partBox = k.box;
    EXPECT_EQ(b.man->CheckRotarySetup(1), 0);
    const RotarySetup &r = b.doc.RotaryRef();
    EXPECT_EQ(r.defined, 1);
    EXPECT_EQ(r.axis.x, k.axis.x);
    EXPECT_EQ(r.axis.y, k.axis.y);
    // The centre is the middle of the box: 10 by 4 from the origin gives (5, 2).
    EXPECT_EQ(r.centre.x, 0.5 * (k.box.minX + k.box.maxX));
    EXPECT_EQ(r.centre.y, 0.5 * (k.box.minY + k.box.maxY));
    EXPECT_TRUE(b.doc.asked.empty());
  }
  // A set-up that is already defined, the user's answer, the questions expected and the result.
  struct Later {
    Point3 axis, centre;
    bool answer;
    std::vector<int> asked;
    int result;
  };
  // The part is centred on the origin. A centre at y = -2 is off the X axis: No gives -2, Yes goes
  // on with 0. A centre at x = 2 lies on the axis but not at the part's middle, which asks the
  // alignment question instead.
  const Later later[] = {
      {{1, 0, 0}, {0, -2, 0}, false, {MOP_MSG_ROTARY_NOT_ON_X}, -2},
      {{1, 0, 0}, {0, -2, 0}, true, {MOP_MSG_ROTARY_NOT_ON_X}, 0},
      {{0, 1, 0}, {3, 0, 0}, false, {MOP_MSG_ROTARY_NOT_ON_Y}, -2},
      {{1, 0, 0}, {0, 0, 0}, true, {}, 0},
      {{1, 0, 0}, {2, 0, 0}, true, {MOP_MSG_ROTARY_NOT_ALIGNED}, 0},
  };
  for (const Later &k : later) {
    MemberBench b;
    b.doc.hasPartBox = true;
    b.doc.partBox = BBox{-5, -1, -1, 5, 1, 1};
    // RotarySetup takes the centre before the axis, the reverse of the order in Later. Both are
    // points, so a mix-up would compile.
    b.doc.RotaryRef() = RotarySetup{1, k.centre, k.axis};
    b.doc.answers = {k.answer};
    EXPECT_EQ(b.man->CheckRotarySetup(1), k.result);
    EXPECT_EQ(b.doc.asked, k.asked);
  }
  // A declined warning ends the command without a further message and opens no sheet.
  MemberBench b;
  b.doc.RotaryRef() = RotarySetup{1, {0, -2, 0}, {1, 0, 0}};
  b.doc.answers = {false};
  b.run(CMD_FOURTH_AXIS_PARALLEL);
  EXPECT_TRUE(b.sheets.modals.empty());
  // The user has just answered the question, so -2 must not bring up another message here.
  EXPECT_TRUE(b.doc.messages.empty());
  EXPECT_TRUE(b.doc.errors.empty());
}

TEST(MopRotary, RotateTableReopensOnTheOldDefaultAndWritesTheMcs) {
  MemberBench b;
  b.doc.operationMcs = true;
  // A turned frame with an origin away from zero, so that the frame written out can be told from a
  // default one.
  b.doc.operationFrame = PlaneFrame{{1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  b.sheets.editModal = [](MopModalPages *p) {
    p->rotateTable.angle = 30;
    p->rotateTable.direction = 1;
  };
  b.run(CMD_ROTATE_TABLE);
  Mop *op = b.added();
  ASSERT_NE(op, nullptr);
  ASSERT_NE(op->rotateTable, nullptr);
  EXPECT_DOUBLE_EQ(op->rotateTable->angle, 30.0);
  EXPECT_STREQ(op->name, "Rotate Table");
  ASSERT_EQ(b.doc.mcsWritten.size(), 1u);
  EXPECT_EQ(b.doc.mcsWritten[0].origin.y, 2.0);
  ASSERT_EQ(b.drivers.millingCalls.size(), 1u);
  EXPECT_NE(b.drivers.millingCalls[0].rotateTable, nullptr);
  EXPECT_DOUBLE_EQ(b.drivers.millingRotateTables[0].angle, 30.0);

  // The second sheet is opened without an edit and cancelled, so it shows what it starts from. It
  // must be 0 and not the confirmed 30: unlike cut values, a table angle does not become the
  // default.
  b.sheets.editModal = nullptr;
  b.sheets.button = MOP_SHEET_CANCEL;
  b.run(CMD_ROTATE_TABLE);
  ASSERT_EQ(b.sheets.modals.size(), 2u);
  EXPECT_DOUBLE_EQ(b.sheets.modals[1].shown.rotateTable.angle, 0.0);
  EXPECT_EQ(b.sheets.modals[1].shown.rotateTable.direction, 0);

  // Regeneration runs the driver on the operation's own block and restamps.
  const int before = op->stamp;
  EXPECT_EQ(b.man->GenerateOperation(op), 0);
  ASSERT_EQ(b.drivers.millingCalls.size(), 2u);
  EXPECT_EQ(b.drivers.millingCalls[1].rotateTable, op->rotateTable);
  EXPECT_GT(op->stamp, before);
  ASSERT_NE(op->cls, nullptr);
  EXPECT_EQ(op->cls->stamp, op->stamp);

  // Save makes no toolpath and writes no frame.
  MemberBench s;
  s.sheets.button = MOP_SHEET_SAVE;
  s.run(CMD_ROTATE_TABLE);
  ASSERT_NE(s.added(), nullptr);
  EXPECT_EQ(s.added()->cls, nullptr);
  EXPECT_TRUE(s.doc.mcsWritten.empty());
}

TEST(MopRotary, EditingOperationsReopensTheirSheets) {
  MemberBench b;
  b.selectRegion();
  b.run(CMD_HOLE_POCKETING);
  Mop *op = b.added();
  ASSERT_NE(op, nullptr);
  b.sheets.editModal = [](MopModalPages *p) { p->cut.value800 = 9.0; };
  // A copy by value, taken before the edit, to compare the whole default block and not just the
  // changed field.
  const MillCutParams defaults = *b.man->DefaultCut(MOP_HOLE_POCKETING, 0);
  Mop *ref = op;
  b.man->EditOperation(&ref);
  // EditOperation gets the address of the caller's pointer. It must still name the same operation,
  // as the edit works in place.
  EXPECT_EQ(ref, op);
  EXPECT_EQ(millCutRead(op->millParams->cut).value800, 9.0);
  EXPECT_EQ(std::memcmp(&defaults, b.man->DefaultCut(MOP_HOLE_POCKETING, 0), sizeof defaults), 0)
      << "an edit leaves the defaults alone";
  EXPECT_EQ(b.doc.Count(MOP_HINT_OPERATION_CHANGED), 1);
}

}  // namespace
