// Set MCS and Set Turning Machine Zero, the turning machine set-up, the method menus, the
// operation properties dialog and the toolpath editor's edits, over fake sheets and drivers.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/TRI.h"
#include "core/ring.h"
#include "machining/cls.h"
#include "machining/cls_select.h"
#include "managers/mopman.h"
#include "mop_fakes.h"
#include "support/cls_build.h"

namespace {

using mopfakes::Bench;

// The frame the document starts with. It differs from kEntered in origin and axes, so a comparison
// of the bytes shows which of the two a sheet or an operation received.
const PlaneFrame kFrame{{1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
const PlaneFrame kEntered{{-4, 5, 6}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}};

// Both commands take the same road and differ in type, caption and help id. The test follows one
// operation through creation, editing and regeneration.
TEST(MopSetUp, CoordinateSystemCommands) {
  struct Case {
    int command;
    int type;
    const char *caption;
    int helpId;
  };
  const Case cases[] = {{CMD_SET_MCS, MOP_MACHINING_COORDINATES, "Set MCS", 1211},
                        {CMD_SET_TURNING_MACHINE_ZERO, MOP_TURN_MACHINE_ZERO, "Set Turning Machine Zero", 756}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.command);
    Bench b;
    b.doc.mcs = kFrame;
    if (k.command == CMD_SET_MCS) {
      b.man->OnSetMCS();
    } else {
      b.man->OnSetTurningMachineZero();
    }
    EXPECT_EQ(b.doc.Count(MOP_HINT_TOOLPATH_COMING), 1);
    ASSERT_EQ(b.sheets.coordSheets.size(), 1u);
    // A reference into the fake's list. Opening another sheet may move that list, so the second
    // sheet is reached by index further down and this name is not used again.
    const auto &sheet = b.sheets.coordSheets[0];
    EXPECT_EQ(sheet.caption, k.caption);
    EXPECT_EQ(sheet.helpId, k.helpId);
    EXPECT_EQ(std::memcmp(&sheet.frame, &kFrame, sizeof kFrame), 0);
    EXPECT_STREQ(sheet.request->name, k.caption);
    EXPECT_EQ(sheet.request->inputs->editedMop, nullptr);
    // The request stays with the manager while its sheet is open. Generate releases it, after
    // which the sheet's pointer must not be followed.
    EXPECT_EQ(b.man->OpenRequestCount(), 1);

    // The page writes the entered frame into "MCS"; Generate stores it as the operation's.
    b.doc.mcs = kEntered;
    b.man->OnSheetGenerate(sheet.request);
    EXPECT_EQ(b.man->OpenRequestCount(), 0);
    const std::vector<Mop *> ops = b.man->OperationVector();
    // One operation was there from the start, so the new one is at index 1.
    ASSERT_EQ(ops.size(), 2u);
    Mop *op = ops[1];
    EXPECT_EQ(op->type, k.type);
    EXPECT_STREQ(op->name, k.caption);
    ASSERT_NE(op->frame, nullptr);
    EXPECT_EQ(std::memcmp(op->frame, &kEntered, sizeof kEntered), 0);
    EXPECT_EQ(op->cls, nullptr);
    EXPECT_EQ(b.doc.SelectedOperations(), std::vector<Mop *>{op});

    // Editing shows the operation's own frame; the request keeps the name.
    b.doc.mcs = kFrame;
    Mop *ref = op;
    b.man->EditOperation(&ref);
    ASSERT_EQ(b.sheets.coordSheets.size(), 2u);
    EXPECT_EQ(std::memcmp(&b.sheets.coordSheets[1].frame, &kEntered, sizeof kEntered), 0);
    EXPECT_EQ(b.sheets.coordSheets[1].caption, k.caption);
    // An edit request carries an empty name, and the check after Generate proves that this does
    // not wipe the operation's name.
    EXPECT_STREQ(b.sheets.coordSheets[1].request->name, "");
    EXPECT_EQ(b.sheets.coordSheets[1].request->inputs->editedMop, op);
    // Generate takes the frame from the document again, now kFrame, and overwrites the one held by
    // the operation.
    b.man->OnSheetGenerate(b.sheets.coordSheets[1].request);
    EXPECT_EQ(std::memcmp(op->frame, &kFrame, sizeof kFrame), 0);
    EXPECT_STREQ(op->name, k.caption);

    // Regeneration only restamps.
    const int before = op->stamp;
    EXPECT_EQ(b.man->GenerateOperation(op), 0);
    EXPECT_GT(op->stamp, before);
    EXPECT_EQ(op->cls, nullptr);
    // No toolpath is calculated for a coordinate system, so the drivers must stay unused through
    // all the steps.
    EXPECT_EQ(b.drivers.others, 0);
  }
}

TEST(MopSetUp, SheetThatDoesNotOpenFreesItsRequest) {
  Bench b;
  // Makes the fake refuse to open the sheet. No button can then release the request, so the
  // command must do it before it returns.
  b.sheets.coordStatus = -7;
  b.man->OnSetMCS();
  EXPECT_EQ(b.man->OpenRequestCount(), 0);
  EXPECT_EQ(b.doc.errors, std::vector<int>{-7});
}

TEST(MopSetUp, TurningMachineSetUpAndMethodMenus) {
  Bench b;
  b.man->OnSetupTurningMachine();
  ASSERT_EQ(b.sheets.setups.size(), 1u);
  EXPECT_EQ(b.sheets.setups[0].first, "Setup Turning Machine");
  EXPECT_EQ(b.sheets.setups[0].second, 1407);

  b.man->On25AxisMachiningMethods();
  b.man->On4thAxisMethods();
  EXPECT_EQ(b.sheets.menus, (std::vector<int>{295, 399}));

  struct Case {
    int menu;
    std::vector<int> commands;   // 0: separator
  };
  const Case cases[] = {
      {295, {32983, 32942, 32952, 0, 33185, 33191, 0, 33149, 0, 62311, 33147, 0, 32981}},
      {399, {33050, 0, 33069, 33070}},
  };
  for (const Case &k : cases) {
    int count = 0;
    const MopMenuItem *items = CMopMan::MethodsMenu(k.menu, &count);
    // Has to stop the test on a mismatch, since the loop indexes both lists with the same count.
    ASSERT_EQ(count, static_cast<int>(k.commands.size()));
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(items[i].commandId, k.commands[size_t(i)]) << i;
      // A separator is an item with id 0 and no text; the two must go together.
      EXPECT_EQ(items[i].text == nullptr, k.commands[size_t(i)] == 0) << i;
    }
  }
  int count = 0;
  // Separators count in the index: with those at 3 and 6, item 7 is command 33149.
  EXPECT_STREQ(CMopMan::MethodsMenu(295, &count)[7].text, "Re-&Machining");
  EXPECT_STREQ(CMopMan::MethodsMenu(399, &count)[2].text, "&4th Axis Parallel Finishing");
  EXPECT_EQ(CMopMan::MethodsMenu(1, &count), nullptr);
  // The count still held 4 from the menu before, so an unknown menu id has to write 0 and not just
  // return null.
  EXPECT_EQ(count, 0);
}

// Commands that need a part are off when the geometry count is 0, among them rotate table,
// although its handler makes no such check. A busy document turns off all the commands tried here
// except the operation properties.
TEST(MopSetUp, UpdateHandlers) {
  struct Case {
    int command;
    bool busy;
    int geometry;
    bool enabled;
  };
  const Case cases[] = {
      {CMD_POCKETING_25, false, 1, true},       {CMD_POCKETING_25, true, 1, false},
      {CMD_ROTATE_TABLE, false, 0, false},      {CMD_25_AXIS_METHODS, false, 0, false},
      {CMD_4TH_AXIS_METHODS, false, 3, true},   {CMD_METHODS_SPARE, true, 3, false},
      {CMD_SET_MCS, false, 0, true},            {CMD_SET_TURNING_MACHINE_ZERO, true, 1, false},
      {CMD_SETUP_TURNING_MACHINE, false, 0, true}, {CMD_EDIT_OPERATION_INFO, true, 0, true},
  };
  for (const Case &k : cases) {
    Bench b;
    b.doc.busy = k.busy;
    b.doc.geometryCount = k.geometry;
    EXPECT_EQ(b.man->IsCommandEnabled(k.command), k.enabled) << k.command;
  }
}

// ---------------------------------------------------------------------------------------------
// Operation properties.

struct InfoBench : Bench {
  Mop *op = nullptr;
  // Prepares an active operation with known texts. A coordinate system is used because it needs
  // neither tool nor regions.
  InfoBench() {
    const PlaneFrame frame{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(mopCreateCoordSystem(MOP_MACHINING_COORDINATES, "Old", &frame, &op), 0);
    std::strcpy(op->partName, "%O1");
    std::strcpy(op->notes, "first");
    std::strcpy(op->outputPath, "/tmp/out.nc");
    std::strcpy(op->postName, "Mill3");
    man->AddOperation(op);
    doc.SetActiveOperation(op, 1);
  }
};

TEST(MopProperties, DialogCases) {
  struct Case {
    const char *name;
    // What the user leaves in the dialog. The fields ending in an underscore are what the
    // operation must hold afterwards.
    std::string enteredName, program, comments;
    int button;
    std::string name_, program_, comments_;
    // Counts the "operation changed" hints. Only a changed name sends one: the row with program P7
    // changes the operation and still expects 0.
    int hints58;
  };
  // Longer than the name can hold: of the 300 characters 256 must remain.
  const std::string longName(300, 'n');
  const Case cases[] = {
      {"new name", "New", "%O1", "first", MOP_SHEET_GENERATE, "New", "%O1", "first", 1},
      {"cleared name keeps", "", "P7", "first", MOP_SHEET_GENERATE, "Old", "P7", "first", 0},
      {"comments only", "Old", "%O1", "second", MOP_SHEET_GENERATE, "Old", "%O1", "second", 0},
      {"empty texts keep all", "", "", "", MOP_SHEET_GENERATE, "Old", "%O1", "first", 0},
      {"cancel", "New", "P7", "x", MOP_SHEET_CANCEL, "Old", "%O1", "first", 0},
      {"long name cut", longName, "%O1", "first", MOP_SHEET_GENERATE, std::string(256, 'n'), "%O1", "first", 1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    InfoBench b;
    b.sheets.propertiesButton = k.button;
    b.sheets.editProperties = [&k](OperationInfoValues *v) {
      v->name = k.enteredName;
      v->programNumber = k.program;
      v->comments = k.comments;
      // Changed in all rows, also the confirmed ones, to prove that the path is shown but not
      // taken back.
      v->outputPath = "changed";
    };
    b.man->OnEditOperationInfo();
    // Recorded when the dialog opened, so these are the operation's old values whatever was
    // entered later.
    EXPECT_EQ(b.sheets.propertiesShown.name, "Old");
    EXPECT_EQ(b.sheets.propertiesShown.outputPath, "/tmp/out.nc");
    EXPECT_EQ(b.sheets.propertiesShown.postName, "Mill3");
    EXPECT_EQ(std::string(b.op->name), k.name_);
    EXPECT_EQ(std::string(b.op->partName), k.program_);
    EXPECT_EQ(std::string(b.op->notes), k.comments_);
    EXPECT_STREQ(b.op->outputPath, "/tmp/out.nc") << "read-only";
    EXPECT_EQ(b.doc.Count(MOP_HINT_OPERATION_CHANGED), k.hints58);
  }
  // Comments are cut at 1024 characters.
  InfoBench b;
  b.sheets.editProperties = [](OperationInfoValues *v) { v->comments = std::string(2000, 'c'); };
  b.man->OnEditOperationInfo();
  EXPECT_EQ(std::strlen(b.op->notes), 1024u);
  // Without an active operation no dialog opens.
  InfoBench none;
  none.doc.SetActiveOperation(nullptr, 1);
  // A sentinel: an opened dialog would overwrite it with the operation's name.
  none.sheets.propertiesShown.name = "untouched";
  none.man->OnEditOperationInfo();
  EXPECT_EQ(none.sheets.propertiesShown.name, "untouched");
}

// ---------------------------------------------------------------------------------------------
// Toolpath edits.

struct EditBench : Bench {
  Mop *op = nullptr;
  // The list being edited belongs to the bench and is not the cls of op, so the stamps of list and
  // operation can be watched apart.
  testsupport::OwnedCls toolpath;
  Ring *picked = nullptr;
  EditBench() {
    const int u = 0;
    EXPECT_EQ(mopCreateMill(MOP_PARALLEL_FINISHING, "PF", &doc.tool, man->DefaultCut(10, u), man->DefaultEngRet(10, u),
                            doc.CurrentClearance(u), doc.CurrentFeeds(u), nullptr, nullptr, &op),
              0);
    man->AddOperation(op);
    // All positions lie at z = 0, so any other height after an edit comes from that edit.
    toolpath.start().move(FEED_CUT, 0, 0, 0).at(1, 0, 0).at(2, 0, 0).at(3, 0, 0);
    EXPECT_EQ(ringCreate(int(sizeof(ClsSelection)), &picked), 0);
    doc.hasPartBox = true;
    doc.partBox = BBox{0, 0, -2, 10, 10, 1};
  }
  // Only the ring is freed here, as op was handed to the manager in the constructor.
  ~EditBench() { ringFree(&picked); }
  // Walks the list anew on each call. An edit may change the records, so the pointers must not be
  // kept across one.
  std::vector<ClsRecord *> points() {
    std::vector<ClsRecord *> out;
    for (ClsRecord *r : testsupport::clsRecords(toolpath.get()))
      if (testsupport::clsIsPoint(r)) out.push_back(r);
    return out;
  }
  // Adds two entries, the ends of the stretch; points between them are not picked one by one.
  // Indices count points, not records.
  void pick(int from, int to) {
    const std::vector<ClsRecord *> pts = points();
    for (int i : {from, to}) {
      const Point3 p = testsupport::clsPos(pts[size_t(i)]);
      EXPECT_EQ(clsAddSelection(pts[size_t(i)], &p, picked), 0);
    }
  }
};

TEST(MopToolpathEdit, ClearanceModes) {
  struct Case {
    const char *name;
    int mode;
    bool stock;
    // With the part top at 1 and the stock top at 3, mode 1 gives 1 + 0.5 = 1.5 and mode 2 gives 3
    // + 0.75 = 3.75. Without stock, mode 2 falls back to the part, 1 + 0.75 = 1.75. Mode 0 adds
    // the tool radius, 1 + 0.25 = 1.25.
    double expected;
  };
  // Part top 1; tool radius 0.25; part distance 0.5, stock distance 0.75, absolute 4.
  const Case cases[] = {
      {"absolute", 3, true, 4.0},
      {"part maximum plus distance", 1, true, 1.5},
      {"stock maximum plus distance, stock higher than the part", 2, true, 3.75},
      {"stock maximum plus distance, no stock", 2, false, 1.75},
      {"other mode: part top plus tool radius", 0, true, 1.25},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    EditBench b;
    // Set in the operation's own clearance block, so the edit has to work with that and not with
    // the document's current plane.
    b.op->clearance->mode = k.mode;
    b.op->clearance->absolute = 4.0;
    b.op->clearance->partDistance = 0.5;
    b.op->clearance->stockDistance = 0.75;
    b.doc.hasStockBox = k.stock;
    // Filled in all rows. Where hasStockBox is false, the box must be ignored although it holds
    // numbers.
    b.doc.stockBox = BBox{-1, -1, -2, 11, 11, 3};
    b.pick(1, 2);
    EXPECT_EQ(b.man->ApplyToolpathEdit(b.op, b.picked, b.toolpath.get()), 0);
    ASSERT_EQ(b.drivers.selectionClearances.size(), 1u);
    EXPECT_DOUBLE_EQ(b.drivers.selectionClearances[0], k.expected);
  }
}

// An edit makes the list newer than its operation: the list gets a new stamp and the operation
// keeps the old one. It also empties the picked ring, so a further edit needs a new pick.
TEST(MopToolpathEdit, EditRestampsTheListNotTheOperation) {
  EditBench b;
  b.pick(1, 2);
  const int opStamp = b.op->stamp;
  const int listStamp = b.toolpath.get()->stamp;
  EXPECT_EQ(b.man->ApplyToolpathEdit(b.op, b.picked, b.toolpath.get()), 0);
  EXPECT_GT(b.toolpath.get()->stamp, listStamp);
  EXPECT_EQ(b.op->stamp, opStamp);
  EXPECT_EQ(ringCount(b.picked), 0) << "picked entries released";
  EXPECT_EQ(b.doc.Count(MOP_HINT_TOOLPATH_EDIT_COMING), 1);
  EXPECT_EQ(b.doc.Count(MOP_HINT_REDRAW), 1);
  EXPECT_EQ(b.doc.Count(MOP_HINT_TOOLPATH_EDITED), 1);
  EXPECT_EQ(b.doc.editorRefreshes, std::vector<int>{1});

  // Nothing changed: no stamp, no hints after 13.
  EditBench same;
  // The driver succeeds but reports no change. The call still returns 0, so callers cannot tell
  // from the result whether the list was altered.
  same.drivers.selectionChanged = 0;
  same.pick(1, 2);
  const int before = same.toolpath.get()->stamp;
  EXPECT_EQ(same.man->ApplyToolpathEdit(same.op, same.picked, same.toolpath.get()), 0);
  EXPECT_EQ(same.toolpath.get()->stamp, before);
  EXPECT_EQ(same.doc.Count(MOP_HINT_TOOLPATH_EDITED), 0);
  EXPECT_TRUE(same.doc.editorRefreshes.empty());
}

TEST(MopToolpathEdit, OnlyMillingOperationsWithAPart) {
  EditBench b;
  b.doc.geometryCount = 0;
  EXPECT_EQ(b.man->ApplyToolpathEdit(b.op, b.picked, b.toolpath.get()), -2);
  EXPECT_EQ(b.doc.messages, std::vector<int>{MOP_MSG_NO_PART});

  EditBench other;
  // The operation that a new manager starts with is not a milling one. The edit passes over it
  // with 0: no driver call, no hint.
  Mop *mcs = other.man->OperationVector()[0];
  EXPECT_EQ(other.man->ApplyToolpathEdit(mcs, other.picked, other.toolpath.get()), 0);
  EXPECT_TRUE(other.drivers.selectionClearances.empty());
  EXPECT_EQ(other.doc.Count(MOP_HINT_TOOLPATH_EDIT_COMING), 0);

  // A projection that cannot be built leaves the edit going on without it.
  EditBench noProj;
  // The same -2 would end a command elsewhere; here the driver must still be called once.
  noProj.drivers.projectionStatus = -2;
  noProj.pick(1, 2);
  EXPECT_EQ(noProj.man->ApplyToolpathEdit(noProj.op, noProj.picked, noProj.toolpath.get()), 0);
  EXPECT_EQ(noProj.drivers.selectionClearances.size(), 1u);
}

TEST(MopToolpathEdit, MoveSelectedMotionsInZ) {
  struct Case {
    int absolute;
    std::vector<double> zs;
  };
  // The heights expected at the points after the move. Those outside the moved stretch stay at 0.
  const Case cases[] = {{1, {0, 0, 0.5, 0.5, 0, 0}}, {0, {0, 0, -2, -2, 0, 0}}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.absolute);
    EditBench b;
    b.pick(1, 2);
    const int opStamp = b.op->stamp;
    const int listStamp = b.toolpath.get()->stamp;
    // The last two numbers are an offset and a height, and k.absolute chooses between them: 1 puts
    // the motions at z = 0.5, 0 shifts them by -2 from z = 0. The first argument is null, so the
    // move needs no operation.
    EXPECT_EQ(b.man->ApplyToolpathEditRange(nullptr, b.picked, b.toolpath.get(), k.absolute, -2.0, 0.5), 0);
    std::vector<double> zs;
    for (ClsRecord *r : b.points()) zs.push_back(testsupport::clsPos(r).z);
    EXPECT_EQ(zs, k.zs);
    EXPECT_GT(b.toolpath.get()->stamp, listStamp);
    EXPECT_EQ(b.op->stamp, opStamp);
    EXPECT_EQ(b.doc.editorRefreshes, std::vector<int>{1});
    EXPECT_EQ(b.doc.Count(MOP_HINT_TOOLPATH_EDITED), 1);
  }
}

TEST(MopToolpathEdit, ActivateOperationToolpath) {
  EditBench b;
  EXPECT_EQ(b.man->ActivateOperationToolpath(nullptr), nullptr);
  EXPECT_EQ(b.man->ActivateOperationToolpath(b.op), nullptr) << "saved only, no toolpath";
  EXPECT_EQ(b.doc.editorsOpened, 0);
  // A refused activation must not change the selection either.
  EXPECT_TRUE(b.doc.SelectedOperations().empty());
  // An empty list is enough: what counts is that the operation has a toolpath, not what it
  // contains.
  ASSERT_EQ(clsCreate(&b.op->cls), 0);
  EXPECT_EQ(b.man->ActivateOperationToolpath(b.op), &b.doc.editorResult);
  EXPECT_EQ(b.doc.SelectedOperations(), std::vector<Mop *>{b.op});
  EXPECT_EQ(b.doc.editorsOpened, 1);
}

}  // namespace
