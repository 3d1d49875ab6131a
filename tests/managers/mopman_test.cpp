// The command pattern on Parallel Finishing with a fake sheet and driver, the modeless sheets'
// requests by class, regeneration and simulation of lists, and the output settings.

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/TRI.h"
#include "host/host.h"
#include "machining/cls.h"
#include "managers/mopman.h"
#include "mop_fakes.h"
#include "support/cls_build.h"

namespace {

using mopfakes::Bench;

// Decodes a copy of the Parallel Finishing default cut block, so changing the result never touches
// the defaults. Unit 1 is the millimetre set.
MillCutLayout pfCut(Bench &b, int unit = 0) { return millCutRead(*b.man->DefaultCut(MOP_PARALLEL_FINISHING, unit)); }

// Runs Parallel Finishing through the sheet; returns the operation it announced (null: none).
Mop *runCommand(Bench &b) {
  // Only hints raised by this command are searched. Without this mark, a second run in the same
  // test would find the hint of the first run and return the wrong operation.
  const size_t before = b.doc.hints.size();
  b.man->OnParallelFinishing();
  for (size_t i = before; i < b.doc.hints.size(); ++i) {
    if (b.doc.hints[i].first == MOP_HINT_OPERATION_ADDED) return static_cast<Mop *>(b.doc.hints[i].second);
  }
  return nullptr;
}

// Each comparison adds 0 or 1, so the sum is the number of circle records. The output tests use it
// to see whether arcs were replaced.
int countArcs(const ClsList *list) {
  int n = 0;
  for (const ClsRecord *r : testsupport::clsRecords(list)) n += r->type == CLS_CIRCLE;
  return n;
}

// A type of -1 does not mean the command is unknown: 33114 has no type and still has a name. Only
// 32986 falls back to the five asterisks as well.
TEST(MopCommands, TableAndDefaultNames) {
  struct Case {
    int command;
    int type;
    const char *name;
  };
  const Case cases[] = {{32804, 10, "Parallel Finishing"}, {32806, 2, "Pencil Tracing"},
                        {33114, -1, "Plunge Re-roughing"}, {33192, 150, "Set MCS"},
                        {1198, 109, "Turn Groove Finishing"}, {33327, 114, "Turn Reverse Boring"},
                        {32986, -1, "*****"}};
  for (const Case &k : cases) {
    EXPECT_EQ(CMopMan::GetOperationType(k.command), k.type) << k.command;
    char name[260];
    CMopMan::GetCommandDefaultName(k.command, name, sizeof name);
    EXPECT_STREQ(name, k.name) << k.command;
  }
  // The placeholder needs six bytes with its terminator, so it fits in this short buffer. A prompt
  // without a line break holds no name to extract and must give the placeholder.
  char name[8];
  CMopMan::DefaultNameOfPrompt("No line break here", name, sizeof name);
  EXPECT_STREQ(name, "*****");
  int count = 0;
  CMopMan::CommandTable(&count);
  // The table size is pinned, so adding or removing a command means changing this number too.
  EXPECT_EQ(count, 46);
}

// The edit would set intol to 0.5 if the pages were written back. The byte comparison covers the
// whole cut block, stamp included, so even a restamp of unchanged values would fail here.
TEST(MopPattern, CancelChangesNothing) {
  Bench b;
  const MillCutParams cutBefore = *b.man->DefaultCut(10, 0);
  b.sheets.button = MOP_SHEET_CANCEL;
  b.sheets.edit = [](ParallelFinishingPages *p) { p->cut.intol = 0.5f; };
  EXPECT_EQ(runCommand(b), nullptr);
  EXPECT_EQ(std::memcmp(&cutBefore, b.man->DefaultCut(10, 0), sizeof cutBefore), 0);
  // The list already holds one entry before any command runs, so a size of 1 means nothing was
  // added. The first operation made lands at index 1.
  EXPECT_EQ(b.man->OperationVector().size(), 1u);
  EXPECT_TRUE(b.doc.SelectedOperations().empty());
  EXPECT_EQ(b.doc.Count(MOP_HINT_OPERATION_ADDED), 0);
  EXPECT_TRUE(b.doc.errors.empty());
  EXPECT_EQ(b.drivers.runs, 0);
}

// Each row breaks one precondition and leaves the others met, so exactly one message is expected.
// The checks run before the sheet opens, hence no modal run.
TEST(MopPattern, FailedChecksShowTheirMessage) {
  MillTool drill{};
  // Declared outside the loop because the document of each bench keeps a pointer to it.
  ToolRef notMill{TOOL_KIND_DRILL, nullptr, &drill};
  struct Case {
    int surfaces;
    bool tool;
    bool millTool;
    int message;
  };
  const Case cases[] = {{0, true, true, MOP_MSG_NO_PART}, {1, false, true, MOP_MSG_NO_TOOL},
                        {1, true, false, MOP_MSG_NOT_MILL_TOOL}};
  for (const Case &k : cases) {
    Bench b;
    b.doc.surfaces = k.surfaces;
    // A missing tool takes precedence over its kind: the row {1, false, true} gives a null tool
    // although millTool is true.
    b.doc.active = !k.tool ? nullptr : k.millTool ? &b.doc.tool : &notMill;
    EXPECT_EQ(runCommand(b), nullptr);
    EXPECT_EQ(b.doc.messages, std::vector<int>{k.message});
    EXPECT_EQ(b.sheets.modalRuns, 0);
  }
}

// Values accepted in the sheet become the new defaults before the driver runs. A driver failure
// therefore drops the operation but keeps what was typed.
TEST(MopPattern, FailedGenerationKeepsTheEnteredDefaults) {
  Bench b;
  b.drivers.statuses = {-61};
  b.sheets.edit = [](ParallelFinishingPages *p) {
    p->cut.intol = 0.005f;
    // A vertical distance of zero in the pages is stored as the approach being switched off, which
    // the approachOn check below reads back.
    p->entryExit.entry.verticalDistance = 0.0f;
  };
  EXPECT_EQ(runCommand(b), nullptr);
  // The pages hold floats and the block a double. Narrowing before the comparison keeps the
  // widened 0.005f from differing from a double 0.005.
  EXPECT_FLOAT_EQ(static_cast<float>(pfCut(b).intol), 0.005f);
  EXPECT_EQ(millEngRetRead(*b.man->DefaultEngRet(10, 0)).approachOn, 0);
  EXPECT_EQ(b.man->OperationVector().size(), 1u);
  EXPECT_EQ(b.doc.errors, std::vector<int>{-61});
  // The wait state must be closed on the failure path too, not only after success.
  EXPECT_EQ(b.doc.waitDepth, 0);
  // The millimetre defaults were not touched.
  EXPECT_DOUBLE_EQ(pfCut(b, 1).intol, 0.03);
}

// Save takes the same path as Generate up to the operation itself: it is named, listed and
// selected, but no driver runs and cls stays null.
TEST(MopPattern, SaveMakesAnOperationWithoutToolpath) {
  Bench b;
  b.sheets.button = MOP_SHEET_SAVE;
  Mop *op = runCommand(b);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->cls, nullptr);
  EXPECT_EQ(op->type, MOP_PARALLEL_FINISHING);
  EXPECT_STREQ(op->name, "Parallel Finishing");
  EXPECT_STREQ(op->partName, "%O1");
  EXPECT_EQ(b.doc.Count(MOP_HINT_REDRAW), 0);
  EXPECT_EQ(b.drivers.runs, 0);
  EXPECT_EQ(b.doc.SelectedOperations(), std::vector<Mop *>{op});
  EXPECT_EQ(b.man->OperationVector().back(), op);
}

TEST(MopPattern, GenerateMakesTheOperationWithItsToolpath) {
  Bench b;
  // Read before the command, because pressing Generate writes the page values back to the
  // defaults.
  const MillCutLayout shown = pfCut(b);
  Mop *op = runCommand(b);
  ASSERT_NE(op, nullptr);
  ASSERT_NE(op->cls, nullptr);
  // Equal stamps mark the toolpath as belonging to the current state of the operation.
  EXPECT_EQ(op->cls->stamp, op->stamp);
  EXPECT_EQ(b.doc.Count(MOP_HINT_REDRAW), 1);
  EXPECT_EQ(b.doc.Count(MOP_HINT_TOOLPATH_COMING), 1);
  // The pages showed the defaults as single floats, and a Z containment of -DBL_MAX as the part's bottom.
  EXPECT_EQ(b.sheets.shown.cut.intol, static_cast<float>(shown.intol));
  EXPECT_EQ(b.sheets.shown.zContainment.value, 0.0f);
  EXPECT_FLOAT_EQ(b.sheets.shown.zContainment.spinStep, 0.1f);
  EXPECT_FLOAT_EQ(b.sheets.shown.entryExit.entry.verticalDistance, 0.025f);
  EXPECT_EQ(b.sheets.shown.entryExit.entry.length, 0.0f) << "engage kind 0 shows no engage move";
  // A second one is numbered after the list's length.
  Mop *second = runCommand(b);
  ASSERT_NE(second, nullptr);
  // The number is the list length before adding: length 1 gave %O1, and length 2 now gives %O2.
  EXPECT_STREQ(second->partName, "%O2");
}

TEST(MopPattern, EditChangesTheOperationNotTheDefaults) {
  Bench b;
  Mop *op = runCommand(b);
  ASSERT_NE(op, nullptr);
  // A name unlike the default shows whether an edit resets it.
  std::strcpy(op->name, "Mine");
  const MillCutParams defaults = *b.man->DefaultCut(10, 0);
  b.sheets.edit = [](ParallelFinishingPages *p) { p->cut.stepoverPercent = 40.0f; };
  // The editor takes the address of a pointer and could replace it. Passing a second variable
  // leaves op as the value to compare with.
  Mop *ref = op;
  b.man->EditOperation(&ref);
  EXPECT_EQ(ref, op);
  EXPECT_DOUBLE_EQ(millCutRead(op->millParams->cut).stepoverPercent, 40.0);
  EXPECT_EQ(std::memcmp(&defaults, b.man->DefaultCut(10, 0), sizeof defaults), 0);
  EXPECT_STREQ(op->name, "Mine");
  EXPECT_STREQ(op->partName, "%O1");
  EXPECT_EQ(b.doc.hints.back().first, MOP_HINT_OPERATION_CHANGED);
  // While busy an edit only says so.
  b.doc.busy = true;
  const int runs = b.sheets.modalRuns;
  b.man->EditOperation(&ref);
  EXPECT_EQ(b.sheets.modalRuns, runs);
  EXPECT_EQ(b.doc.messages.back(), MOP_MSG_BUSY);
}

// Restamping a block is enough to make it count as changed, whatever its values. The cut block
// forces a new computation, while the feeds alone lead only to new stamps and a hint.
TEST(MopPattern, RegenerationStampsAndFeedsOnlyChanges) {
  Bench b;
  Mop *op = runCommand(b);
  ASSERT_NE(op, nullptr);
  // A changed cut block: computed again; blocks stamped first, then toolpath and operation together.
  op->millParams->cut.stamp = TRINextStamp();
  ASSERT_EQ(b.man->GenerateOperation(op), 0);
  // One run made the operation and one came from this regeneration.
  EXPECT_EQ(b.drivers.runs, 2);
  EXPECT_EQ(op->cls->stamp, op->stamp);
  EXPECT_GT(op->stamp, op->millParams->cut.stamp);
  EXPECT_EQ(mopGetChangedInputs(op), 0);
  // Only the feeds changed: restamped, nothing computed, hint 58.
  const std::vector<std::string> path = testsupport::clsText(op->cls);
  const int oldStamp = op->stamp;
  op->feeds->stamp = TRINextStamp();
  // Tested for equality, not for a single bit, so no other input may be reported along with the
  // feeds.
  ASSERT_EQ(mopGetChangedInputs(op), MOP_CHANGED_FEEDS);
  const int hints58 = b.doc.Count(MOP_HINT_OPERATION_CHANGED);
  ASSERT_EQ(b.man->GenerateOperation(op), 0);
  EXPECT_EQ(b.drivers.runs, 2);
  EXPECT_EQ(b.doc.Count(MOP_HINT_OPERATION_CHANGED), hints58 + 1);
  EXPECT_GT(op->stamp, oldStamp);
  EXPECT_EQ(testsupport::clsText(op->cls), path);
  EXPECT_EQ(mopGetChangedInputs(op), 0);
}

TEST(MopPattern, RegenerateListStopsAtUserAbort) {
  Bench b;
  Mop *ops[3];
  for (Mop *&op : ops) {
    op = runCommand(b);
    ASSERT_NE(op, nullptr);
  }
  const std::vector<std::string> thirdPath = testsupport::clsText(ops[2]->cls);
  const int thirdStamp = ops[2]->stamp;
  // Statuses are used up one per driver run: the first operation gets 0, the second is aborted and
  // the third is never reached. That gives two more runs but only one simulation.
  b.drivers.statuses = {0, ST_ABORTED};
  const int runs = b.drivers.runs;
  // Emptied so that the last hint checked below can only come from the list regeneration.
  b.doc.hints.clear();
  b.man->RegenerateOperations({ops[0], ops[1], ops[2]});
  EXPECT_EQ(b.drivers.runs, runs + 2);
  EXPECT_EQ(b.doc.simulations, 1);
  EXPECT_EQ(ops[2]->stamp, thirdStamp);
  EXPECT_EQ(testsupport::clsText(ops[2]->cls), thirdPath);
  EXPECT_EQ(b.doc.SelectedOperations(), std::vector<Mop *>{ops[1]}) << "one completed: the selection stays";
  EXPECT_EQ(b.doc.hints.back().first, MOP_HINT_LIST_REGENERATED);
  EXPECT_EQ(b.doc.waitDepth, 0);
  // All three through: more than one completed clears the selection.
  b.man->RegenerateOperations({ops[0], ops[1], ops[2]});
  EXPECT_TRUE(b.doc.SelectedOperations().empty());
  // One simulation from the aborted pass plus three from the full one.
  EXPECT_EQ(b.doc.simulations, 4);
}

TEST(MopPattern, GuardTurnsAnExceptionIntoTheSeriousErrorAndEndsBusy) {
  struct Throwing : mopfakes::FakeDrivers {
    int ParallelFinishing(Stock *, Proj *, const MillCutParams *, const MillEngRetParams *, const ClearancePlane *,
                          TraceList, ClsList *) override {
      throw std::runtime_error("driver fault");
    }
  };
  struct Messages : HostServices {
    std::vector<std::string> shown;
    // The host is installed while the members are being initialized, so shown has to be declared
    // first to be ready for messages. The destructor puts the previous host back before shown is
    // destroyed.
    HostServices *previous = hostInstall(this);
    ~Messages() override { hostInstall(previous); }
    void showMessage(int, const char *text) override { shown.emplace_back(text); }
  } host;
  mopfakes::FakeDocument doc;
  mopfakes::FakeSheets sheets;
  Throwing drivers;
  // The manager keeps pointers to the three fakes, so it is declared after them and destroyed
  // before them.
  CMopMan man(&doc, &sheets, &drivers);
  doc.manager = &man;
  // No matching EndBusy follows. The guard has to bring the busy state down to 0 by itself after
  // the exception.
  BeginBusy();
  man.OnParallelFinishing();
  EXPECT_EQ(IsBusy(), 0);
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_NE(host.shown[0].find("serious unhandled error"), std::string::npos);
  EXPECT_EQ(man.OperationVector().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Output settings.

TEST(MopOutput, ArcsAreLinearizedEvenWithZeroTolerances) {
  struct Case {
    double intol, outol;
  };
  for (const Case k : {Case{0.0, 0.0}, Case{0.0, 0.002}, Case{0.001, 0.001}}) {
    Bench b;
    b.drivers.writeArc = true;
    Mop *op = runCommand(b);
    ASSERT_NE(op, nullptr);
    ASSERT_EQ(countArcs(op->cls), 1);
    // The layout is a decoded copy, so the new tolerances take effect only once millCutWrite
    // encodes them back into the operation.
    MillCutLayout c = millCutRead(op->millParams->cut);
    c.intol = k.intol;
    c.outol = k.outol;
    millCutWrite(c, &op->millParams->cut);
    b.doc.linearizedArcs = 0;
    EXPECT_EQ(b.man->ApplyOutputSettings(op), 0);
    EXPECT_EQ(countArcs(op->cls), 0) << k.intol << " " << k.outol;
  }
}

TEST(MopOutput, ProgrammedPointShiftsByTheCornerRadius) {
  for (int programmedPoint : {0, 1}) {
    Bench b;
    Mop *op = runCommand(b);
    ASSERT_NE(op, nullptr);
    // 7 is a marker neither setting writes. It tells an untouched field (setting 0 leaves 7) from
    // one that was set (setting 1 stores 1).
    op->programmedPoint = 7;
    const Point3 before = testsupport::clsPos(testsupport::clsRecords(op->cls).back());
    b.doc.programmedPoint = programmedPoint;
    EXPECT_EQ(b.man->ApplyOutputSettings(op), 0);
    const Point3 after = testsupport::clsPos(testsupport::clsRecords(op->cls).back());
    EXPECT_DOUBLE_EQ(after.z - before.z, programmedPoint ? b.doc.millTool.cornerRadius : 0.0);
    EXPECT_EQ(op->programmedPoint, programmedPoint ? 1 : 7);
  }
}

// ---------------------------------------------------------------------------------------------
// Modeless sheets.

struct RequestBench : Bench {
  Trace *curve = testsupport::traceOf(testsupport::rectOf(0, 0, 1, 1));
  HoleCycleParams cycle{};
  HoleEngRetParams holeEngRet{};
  TurnCutParams turnCut{};
  TurnEngRetParams turnEngRet{};
  ClearancePlane od{}, face{}, id{};
  RequestBench() { mopfakes::linkRegions({curve}, doc.Regions()); }
  // The manager goes first, since its open requests may still point at the blocks of this struct,
  // which would otherwise be destroyed before the base's manager. The curve is freed only after
  // the region list has let go of it.
  ~RequestBench() {
    man.reset();
    mopfakes::unlinkRegions(doc.Regions());
    ringFree(&curve);
  }
  // The request a modeless milling command opened (its sheet is the fake).
  MopRequest *openMilling(int command, Mop *edited = nullptr) {
    const int type = CMopMan::GetOperationType(command);
    int generated = 0;
    // An edit works on the operation's own blocks, a new operation on the defaults of its type.
    MillCutParams *cut = edited ? &edited->millParams->cut : man->DefaultCut(type, 0);
    MillEngRetParams *engRet = edited ? &edited->millParams->engRet : man->DefaultEngRet(type, 0);
    if (man->CreateModelessMilling(command, cut, engRet, doc.CurrentClearance(0), doc.CurrentFeeds(0),
                                   doc.SelectedRegions(), edited, &generated) != 1) {
      return nullptr;
    }
    // The request stops being open once its sheet has generated, so callers must not use the
    // pointer after that.
    return sheets.opened.back();
  }
  // A request as the hole-making and turning managers build theirs.
  MopRequest request(int command) {
    // Zeroed first, so inputs and the milling blocks stay null; the caller sets inputs itself. The
    // pointers filled in refer to the bench, so the returned copy stays valid as long as the bench
    // lives.
    MopRequest r{};
    r.commandId = command;
    CMopMan::GetCommandDefaultName(command, r.name, sizeof r.name);
    r.holeCycle = &cycle;
    r.holeEngRet = &holeEngRet;
    r.turnCut = &turnCut;
    r.turnEngRet = &turnEngRet;
    r.odClearance = &od;
    r.faceClearance = &face;
    r.idClearance = &id;
    return r;
  }
};

TEST(MopRequests, GenerateAndSaveByClass) {
  struct Case {
    int command;
    int type;
    bool generate;
    int othersRun;   // generators of the other managers asked
  };
  const Case cases[] = {{32954, 100, true, 1}, {32954, 100, false, 0}, {33263, 104, true, 1},
                        {33263, 104, false, 0}, {33324, 111, true, 1}, {33192, 150, true, 0},
                        {33337, 151, true, 0},  {32942, 34, true, 1},  {32942, 34, false, 0}};
  for (const Case &k : cases) {
    RequestBench b;
    MopRequestInputs inputs{b.doc.CurrentClearance(0), b.doc.CurrentFeeds(0), b.doc.SelectedRegions(), nullptr};
    MopRequest r = b.request(k.command);
    r.inputs = &inputs;
    MopRequest *req = &r;
    // Milling requests come from the manager itself; the other classes use the one built by hand.
    if (k.type == 34) req = b.openMilling(k.command);
    ASSERT_NE(req, nullptr);
    if (k.generate) {
      b.man->OnSheetGenerate(req);
    } else {
      b.man->OnSheetSave(req);
    }
    SCOPED_TRACE(testing::Message() << "type " << k.type << (k.generate ? " Generate" : " Save"));
    const std::vector<Mop *> ops = b.man->OperationVector();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[1]->type, k.type);
    EXPECT_STREQ(ops[1]->partName, "%O1");
    // The 2 1/2-axis types are generated here, through their driver.
    EXPECT_EQ(b.drivers.others + static_cast<int>(b.drivers.millingCalls.size()), k.othersRun);
    EXPECT_EQ(b.doc.SelectedOperations(), std::vector<Mop *>{ops[1]});
    EXPECT_EQ(b.doc.Count(MOP_HINT_REDRAW), k.generate ? 1 : 0);
  }
}

TEST(MopRequests, FailedGenerationFreesANewOperationAndKeepsAnEditedOne) {
  RequestBench b;
  b.drivers.otherStatus = -61;
  b.drivers.millingStatus = -61;
  MopRequest *fresh = b.openMilling(32942);
  ASSERT_NE(fresh, nullptr);
  b.man->OnSheetGenerate(fresh);
  EXPECT_EQ(b.man->OperationVector().size(), 1u);
  EXPECT_EQ(b.doc.Count(MOP_HINT_OPERATION_ADDED), 0);
  EXPECT_EQ(b.doc.errors, std::vector<int>{-61});

  EXPECT_EQ(b.man->OpenRequestCount(), 0) << "the sheet closed with its request";
  b.drivers.otherStatus = 0;
  // millingStatus is still -61 here. Save runs no driver, so the operation is made regardless.
  b.man->OnSheetSave(b.openMilling(32942));
  ASSERT_EQ(b.man->OperationVector().size(), 2u);
  Mop *op = b.man->OperationVector()[1];
  MopRequest *edit = b.openMilling(32942, op);
  ASSERT_NE(edit, nullptr);
  EXPECT_STREQ(edit->name, "") << "an edit keeps the operation's name";
  b.drivers.otherStatus = -61;
  b.drivers.millingStatus = -61;
  b.man->OnSheetGenerate(edit);
  EXPECT_EQ(b.man->OperationVector().size(), 2u);
  EXPECT_STREQ(op->name, "2 1/2 Axis Pocketing");
}

TEST(MopRequests, RequestOfAnOperationNoLongerListedIsRefused) {
  RequestBench b;
  b.man->OnSheetSave(b.openMilling(32942));
  Mop *op = b.man->OperationVector().at(1);
  // Opened while the operation is still listed, so the refusal has to come when the sheet is used,
  // not when it opens.
  MopRequest *edit = b.openMilling(32942, op);
  ASSERT_NE(edit, nullptr);
  // The operation is cut out of the list (the browser now holds it).
  b.man->RemoveOperation(op);
  MillCutLayout c = millCutRead(*edit->millCut);
  c.intol = 0.25;
  const MillCutParams before = op->millParams->cut;
  MillCutParams changed = before;
  millCutWrite(c, &changed);
  // The request now carries an intol of 0.25, so any write into the removed operation would show
  // in the byte comparison.
  edit->millCut = &changed;
  const int added = b.doc.Count(MOP_HINT_OPERATION_ADDED);
  b.man->OnSheetGenerate(edit);
  b.man->OnSheetSave(b.openMilling(32942, op));
  EXPECT_EQ(std::memcmp(&before, &op->millParams->cut, sizeof before), 0);
  EXPECT_EQ(b.doc.Count(MOP_HINT_OPERATION_ADDED), added);
  // One refusal for Generate on the older request and one for the request made after the removal.
  EXPECT_EQ(b.doc.messages, (std::vector<int>{MOP_MSG_OPERATION_GONE, MOP_MSG_OPERATION_GONE}));
  EXPECT_EQ(b.drivers.others, 0);
  // Removal only detached the operation from the list, so the test has to free it.
  mopFree(&op);
}

TEST(MopRequests, ModelessChecksAndSheetsClosedWithThePart) {
  RequestBench b;
  // The bench constructor links a region, which must be taken out again to reach the check for
  // missing regions.
  mopfakes::unlinkRegions(b.doc.Regions());
  EXPECT_EQ(b.openMilling(32942), nullptr);
  EXPECT_EQ(b.doc.messages, std::vector<int>{MOP_MSG_NO_REGIONS});
  mopfakes::linkRegions({b.curve}, b.doc.Regions());
  ASSERT_NE(b.openMilling(32942), nullptr);
  ASSERT_NE(b.openMilling(32952), nullptr);
  EXPECT_EQ(b.man->OpenRequestCount(), 2);
  b.man->ClearForNewPart(1);
  EXPECT_EQ(b.sheets.closed.size(), 2u);
  EXPECT_EQ(b.man->OpenRequestCount(), 0);
}

}  // namespace
