// The region command target: enabling and checking of its rows, command starts, bounding-box
// regions, curve import dispatch and messages, and the region-file export.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "core/cvgeom.h"
#include "core/status.h"
#include "import/HWIGESInterface.h"
#include "model/CRegionMan.h"
#include "model/CurveFileReaders.h"
#include "target_fakes.h"

namespace {

using namespace modeltest;

// Readers that hand out what the test set: a status and, on success, a curve set of `traces`
// disjoint lines in `units`; they record the calls they got.
class FakeReaders : public CurveFileReaders {
public:
  int status = ST_OK;
  int units = 1;
  int traces = 2;
  std::string message;
  std::vector<std::string> calls;   // "mrg", "3dm", "igs", "drawing"

  int ReadRegionFile(const char *, TraceList *list) override {
    calls.push_back("mrg");
    // The list is filled even when the status reports a failure, so the target has to discard
    // traces it was given together with an error.
    fill(list);
    return status;
  }
  int Read3dm(const char *, int, double, CurveImport *out) override { return Read("3dm", out); }
  int ReadIges(const char *, int, double, CurveImport *out) override { return Read("igs", out); }
  int ReadDrawing(const char *, int, double, CurveImport *out) override { return Read("drawing", out); }

private:
  void fill(TraceList *list) const {
    // Lines of length 1 start 10 apart, so they never touch and cannot be joined into one curve.
    for (int i = 0; i < traces; ++i) traceListAppendTrace(lineTrace(10.0 * i, 0, 10.0 * i + 1, 0), list);
  }
  int Read(const char *what, CurveImport *out) {
    calls.push_back(what);
    // The message is set before the status is looked at, because a failed read is the case in
    // which it matters. A failed read creates no curve set.
    out->message = message;
    if (status != ST_OK) return status;
    EXPECT_EQ(cvgeomCreate(units, 0, &out->curves), ST_OK);
    TraceList list = nullptr;
    fill(&list);
    cvgeomSetTraces(out->curves, list);
    return ST_OK;
  }
};

struct RegionFixture : TargetDocumentFixture {
  FakeReaders readers;
  // Takes the address of the readers, which are therefore declared before it.
  CRegionMan target{&context, &document, &readers};

  bool enabled(int id) const {
    bool on = false;
    // The return value says whether the id belongs to a region row, the flag whether it is
    // enabled. Using an unknown id here fails the test instead of looking like a greyed row.
    EXPECT_TRUE(target.OnUpdate(id, &on)) << id;
    return on;
  }
  int curves() const { return db.GetCurveCount(); }
  // Every row's command as if it were built.
  void registerAllRows() {
    for (int i = 0; i < CRegionMan::RowCount(); ++i) {
      // Rows without a command class are carried out by the target itself and need no
      // registration. The others are registered under their command id, which can differ from the
      // row id: row 33123 starts 32997.
      if (CRegionMan::Row(i).commandClass != nullptr) registerRunning(CRegionMan::Row(i).commandId);
    }
  }
};

// Ids of the rows by the state that enables them.
const std::set<int> kNotBusyRows = {33096, 33090, 33091, 33123, 33124, 33097, 33132, 33134, 33142, 33099, 33100,
                                    33101, 33102, 33103, 33239, 33238, 33235, 33130, 33131, 33993, 33128, 33133,
                                    33126, 33092, 33992, 33236, 33218, 33105, 33016, 33015, 33017, 33094, 33098,
                                    33119, 33116, 33120, 33118, 33234, 33338, 33339, 33342, 32854, 33014, 33055};

TEST(RegionTable, EveryRowIsEnabledByItsRule) {
  // States: 0 empty model; 1 busy with curves, two surfaces and a stock; 2 one curve; 3 one
  // surface; 4 two surfaces and a stock. One character a state.
  std::map<int, std::string> expected;
  // The second character belongs to the busy state, so these rows are greyed there and enabled in
  // the other four, even with an empty model.
  for (int id : kNotBusyRows) expected[id] = "10111";
  // Needs a surface and ignores whether the document is busy.
  for (int id : {33104, 33145}) expected[id] = "01011";
  // Enabled in state 4 alone: neither a single surface nor the busy document is enough.
  expected[33144] = "00001";
  // Not busy and a model that holds something, be it a curve or a surface.
  expected[33252] = "00111";
  // Needs a curve, busy or not.
  expected[33107] = "01100";
  // Enabled in the two states with a stock and two surfaces, busy or not.
  expected[33106] = "01001";
  // The two undo rows depend on a running command that can be undone, and no state here has one.
  for (int id : {32937, 33137}) expected[id] = "00000";
  // Needs a curve and a document that is not busy.
  for (int id : {32865, 32886}) expected[id] = "00100";
  ASSERT_EQ(CRegionMan::RowCount(), 54);
  // The map merges equal keys, so an id entered under two rules would bring the size below 54.
  ASSERT_EQ(expected.size(), 54u) << "each row once";

  for (int state = 0; state < 5; ++state) {
    // A new fixture for each state keeps geometry and flags from leaking into the next one.
    RegionFixture f;
    if (state == 1 || state == 2) f.addLine(0, 0, 1, 0);
    if (state == 1 || state == 3 || state == 4) f.addTriangle(0, 0, 0);
    if (state == 1 || state == 4) f.addTriangle(5, 0, 0);
    f.document.busy = state == 1;
    f.document.hasStock = state == 1 || state == 4;
    // With all commands registered the rule alone decides; otherwise a missing command would grey
    // the row as well.
    f.registerAllRows();
    for (int i = 0; i < CRegionMan::RowCount(); ++i) {
      const int id = CRegionMan::Row(i).id;
      ASSERT_EQ(expected.count(id), 1u) << id;
      EXPECT_EQ(f.enabled(id), expected[id][size_t(state)] == '1') << "row " << id << " state " << state;
      // No command runs in any of the states, the busy one included, because busy is just a flag
      // of the fake document. So nothing may be checked.
      EXPECT_FALSE(f.target.IsChecked(id)) << id;
    }
  }
  RegionFixture f;
  bool on = true;
  EXPECT_FALSE(f.target.OnUpdate(33108, &on)) << "a surface id is not a region row";
}

TEST(RegionTable, RowsStartTheirCommandsAndAreCheckedWhileTheyRun) {
  // The checked set can hold more than the started row: 33105 also checks 33014 and 33055. It can
  // be empty too, as for 33145 and 33252, which start a command but never show a check mark.
  const struct {
    int row;
    int startedId;
    std::set<int> checked;
    bool showsRegions;
  } cases[] = {
      {33096, 33096, {33096}, true},
      {33123, 32997, {33123}, true},
      {33102, 33003, {33102}, true},
      {33103, 32998, {33103}, true},
      {33131, 33131, {33131}, false},
      {33105, 33105, {33105, 33014, 33055}, true},
      {33144, 33144, {33144}, true},
      {33145, 33145, {}, true},
      {33252, 33252, {}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.row);
    RegionFixture f;
    f.addTriangle(0, 0, 0);
    f.addTriangle(4, 0, 0);
    // Registers the id that is started, not the id of the row, and nothing else, so a row that
    // started a different command would be noticed.
    f.registerRunning(c.startedId);
    EXPECT_TRUE(f.target.OnCommand(c.row));
    EXPECT_EQ(f.runningId(), c.startedId);
    // Rows that show the regions set the hide flag to 0; for the others it must still be 1.
    EXPECT_EQ(f.document.hideRegions, c.showsRegions ? 0 : 1);
    for (int i = 0; i < CRegionMan::RowCount(); ++i) {
      const int id = CRegionMan::Row(i).id;
      // All rows are compared, so a check mark on an unrelated row fails as well.
      EXPECT_EQ(f.target.IsChecked(id), c.checked.count(id) == 1) << id;
    }
  }
}

// A row whose command is not built (nothing registered under its id) stays greyed whatever its
// rule; rows done by the target itself follow their rules.
TEST(RegionTable, RowsWhoseCommandIsNotBuiltStayGreyed) {
  RegionFixture f;
  // The line satisfies the rules that ask for curves or a model that is not empty, such as those
  // of 33107 and 33252. A greyed row below is therefore greyed for its missing command.
  f.addLine(0, 0, 1, 0);
  f.registerRunning(32997);
  EXPECT_TRUE(f.enabled(33123)) << "built";
  for (int id : {33096, 33102, 33218, 33016, 33105, 33252}) EXPECT_FALSE(f.enabled(id)) << id;
  for (int id : {32854, 32865, 33107}) EXPECT_TRUE(f.enabled(id)) << id;
  EXPECT_TRUE(f.enabled(ID_REGION_CHANGE_Z)) << "no command of its own: its rule only";
}

TEST(RegionTable, RowsWithoutARegisteredCommandStartNothing) {
  RegionFixture f;
  f.registerRunning(33096);
  for (int i = 0; i < CRegionMan::RowCount(); ++i) {
    const RegionCommandRow &row = CRegionMan::Row(i);
    // Leaves out the rows the target handles itself, which would act at once, and the one row
    // whose command is registered.
    if (row.commandClass == nullptr || row.id == 33096) continue;
    // The row still counts as handled although nothing starts; false is kept for ids outside the
    // table, like 4711 at the end.
    EXPECT_TRUE(f.target.OnCommand(row.id)) << row.id;
    EXPECT_EQ(f.active(), nullptr) << row.id;
  }
  EXPECT_TRUE(f.started.empty());
  EXPECT_EQ(f.document.textStyleBars, 1) << "Text shows the style bar even before its command exists";
  EXPECT_FALSE(f.target.OnCommand(4711));
}

TEST(RegionTable, UndoRowsReachAnUndoableRunningCommand) {
  RegionFixture f;
  f.registerRunning(33096);
  f.target.OnCommand(33096);
  auto *running = static_cast<RunningCommand *>(f.active());
  ASSERT_NE(running, nullptr);
  // The command is running, but both undo rows stay greyed until it declares itself undoable.
  EXPECT_FALSE(f.enabled(32937)) << "not undoable";
  running->SetUndoable(true);
  EXPECT_TRUE(f.enabled(32937));
  EXPECT_TRUE(f.enabled(33137));
  f.target.OnCommand(32937);
  f.target.OnCommand(33137);
  // Two different rows lead to the same undo, so one call from each adds up to 2.
  EXPECT_EQ(running->undos, 2);
}

TEST(RegionTable, SelectRegionsOpensTheDialogOnlyWithCurves) {
  RegionFixture f;
  f.target.OnCommand(ID_REGION_SELECT);
  ASSERT_EQ(f.document.messages.size(), 1u);
  EXPECT_EQ(f.document.messages[0].text, "No regions found to activate!  ");
  EXPECT_EQ(f.document.selectedRegionsDialogs, 0);
  f.addLine(0, 0, 1, 0);
  f.target.OnCommand(ID_REGION_SELECT);
  EXPECT_EQ(f.document.selectedRegionsDialogs, 1);
  // Both attempts clear the running operation first, including the one that ended in the message
  // box.
  EXPECT_EQ(f.document.clearedOperations, 2);
}

// ---------------------------------------------------------------------------------------------
// Bounding-box regions

// The one closed trace of a curve: five points, the first repeated, the corners of the rectangle.
void expectRectangle(const MObject *object, double x0, double y0, double x1, double y1, double z) {
  const auto *curve = dynamic_cast<const MCurve *>(object);
  ASSERT_NE(curve, nullptr);
  const Trace *trace = curve->GetTrace();
  // A count of 5 is asserted before the points are read, which keeps a wrong trace from causing a
  // chain of misleading coordinate errors.
  ASSERT_EQ(ringCount(trace), 5);
  std::vector<Point3> points;
  for (int i = 0; i < ringCount(trace); ++i) {
    const auto *p = static_cast<const TracePoint *>(ringGetAt(trace, i));
    points.push_back({p->x, p->y, p->z});
    // The flag must be clear at all points, because a rectangle has straight sides only.
    EXPECT_EQ(p->flags & TRACE_POINT_ARC, 0);
  }
  ASSERT_EQ(points.size(), 5u);
  // The order is fixed as well: from the lower left corner along x first, then back to the start.
  const Point3 corners[5] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {x0, y0, z}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(points[size_t(i)].x, corners[i].x, 1e-12) << i;
    EXPECT_NEAR(points[size_t(i)].y, corners[i].y, 1e-12) << i;
    EXPECT_NEAR(points[size_t(i)].z, corners[i].z, 1e-12) << i;
  }
}

TEST(BoxRegion, PartRectangleLiesAtThePartTopWithTheOffsetsAndUndoesInOneStep) {
  RegionFixture f;
  f.addLine(0, 0, 4, 2);
  f.addTriangle(1, 1, 3);   // top at z 3, box to (2, 2)
  // The three values are what the user would type: the x offset, the y offset and a third one that
  // must be stored without moving the rectangle.
  f.document.dialogValues[0] = 0.5;
  f.document.dialogValues[1] = 1.5;
  f.document.dialogValues[2] = 7;
  f.target.OnCommand(ID_REGION_PART_BOX);
  EXPECT_EQ(f.document.dialogs, std::vector<int>{DIALOG_PART_BOX_REGION});
  EXPECT_EQ(f.document.boxRegionValues[0], 0.5);
  EXPECT_EQ(f.document.boxRegionValues[2], 7);
  EXPECT_EQ(f.document.hideRegions, 0);
  ASSERT_EQ(f.curves(), 2);
  // The line reaches (4, 2) and the triangle only (2, 2), so the part spans 0 to 4 and 0 to 2.
  // Offsets of 0.5 and 1.5 on both sides give -0.5 to 4.5 and -1.5 to 3.5, at the triangle's
  // height of 3.
  expectRectangle(f.db.m_curves.Objects().back(), -0.5, -1.5, 4.5, 3.5, 3.0);
  // One undo must take the rectangle away and leave the earlier line, and one redo must bring it
  // back.
  EXPECT_TRUE(f.history.Undo());
  EXPECT_EQ(f.curves(), 1);
  EXPECT_TRUE(f.history.Redo());
  EXPECT_EQ(f.curves(), 2);
  expectInvariant(f.db);
}

TEST(BoxRegion, StockRectangleLiesAtTheStockTop) {
  RegionFixture f;
  f.document.hasStock = true;
  f.document.stock = BBox{-1, -2, -3, 5, 6, 7};
  f.document.dialogValues[0] = 1;
  f.target.OnCommand(ID_REGION_STOCK_BOX);
  EXPECT_EQ(f.document.dialogs, std::vector<int>{DIALOG_STOCK_BOX_REGION});
  ASSERT_EQ(f.curves(), 1);
  // Only the x offset is set, so x grows from -1..5 to -2..6 while y stays at -2..6. The height is
  // the stock's upper z, not its lower one.
  expectRectangle(f.db.m_curves.Objects().back(), -2, -2, 6, 6, 7);
}

TEST(BoxRegion, CancelAndMissingPartOrStockAddNothing) {
  {
    RegionFixture f;
    f.addLine(0, 0, 1, 1);
    // The stored value differs from the one typed into the dialog, so an unwanted copy after a
    // cancel would show up as 3.
    f.document.boxRegionValues[0] = 9;
    f.document.dialogOk = false;
    f.document.dialogValues[0] = 3;
    f.target.OnCommand(ID_REGION_PART_BOX);
    EXPECT_EQ(f.document.dialogs.size(), 1u);
    EXPECT_EQ(f.curves(), 1);
    EXPECT_EQ(f.document.boxRegionValues[0], 9) << "a cancelled dialog keeps the values";
    // A cancelled dialog must not leave an empty step in the undo history either.
    EXPECT_FALSE(f.history.IsUndoAvailable());
  }
  const struct {
    int id;
    const char *text;
  } missing[] = {
      {ID_REGION_PART_BOX, "No active part! Please load part before proceeding."},
      {ID_REGION_STOCK_BOX, "No active stock! Please load stock before proceeding."},
  };
  for (const auto &m : missing) {
    RegionFixture f;
    f.target.OnCommand(m.id);
    // The missing part or stock is noticed before the dialog opens, so the user is not asked for
    // offsets that cannot be used.
    EXPECT_TRUE(f.document.dialogs.empty()) << m.id;
    ASSERT_EQ(f.document.messages.size(), 1u);
    EXPECT_EQ(f.document.messages[0].text, m.text);
    EXPECT_EQ(f.curves(), 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Import

TEST(CurveImport, DispatchesByTheExactExtension) {
  // An extension counts in all lower or all upper case, never mixed, and the region extension in
  // lower case only. The last two paths have no extension: one has its dot in a folder name, the
  // other has no dot at all.
  const struct {
    const char *path;
    const char *reader;   // "" none
    int kind;
  } cases[] = {
      {"/d/a.mrg", "mrg", IMPORT_KIND_REGION},   {"/d/a.MRG", "", IMPORT_KIND_NONE},
      {"/d/a.3dm", "3dm", IMPORT_KIND_3DM},      {"/d/a.3DM", "3dm", IMPORT_KIND_3DM},
      {"/d/a.3Dm", "", IMPORT_KIND_NONE},        {"/d/a.igs", "igs", IMPORT_KIND_IGES},
      {"/d/a.IGS", "igs", IMPORT_KIND_IGES},     {"/d/a.iges", "", IMPORT_KIND_NONE},
      {"/d/a.dxf", "drawing", IMPORT_KIND_DXF},  {"/d/a.DXF", "drawing", IMPORT_KIND_DXF},
      {"/d/a.Dxf", "", IMPORT_KIND_NONE},        {"/d/a.dwg", "drawing", IMPORT_KIND_DWG},
      {"/d/a.DWG", "drawing", IMPORT_KIND_DWG},  {"/d/a.txt", "", IMPORT_KIND_NONE},
      {"/d.mrg/a", "", IMPORT_KIND_NONE},        {"mrg", "", IMPORT_KIND_NONE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    RegionFixture f;
    f.target.ImportCurves(c.path);
    // The kind is checked before the split below, so a refused path must also report that nothing
    // was imported.
    EXPECT_EQ(f.target.LastImportKind(), c.kind);
    if (*c.reader == '\0') {
      EXPECT_TRUE(f.readers.calls.empty());
      EXPECT_EQ(f.curves(), 0);
      continue;
    }
    EXPECT_EQ(f.readers.calls, std::vector<std::string>{c.reader});
    EXPECT_EQ(f.curves(), 2);
    // The order matters: the first hint is sent before the curves are added, the second
    // afterwards.
    EXPECT_EQ(f.document.hints, (std::vector<int>{HINT_CURVES_IMPORTING, HINT_CURVES_IMPORTED}));
    // One entry of 2 means the curves arrive as a single batch, not one at a time.
    EXPECT_EQ(f.document.importedCounts, std::vector<size_t>{2});
    EXPECT_TRUE(f.document.messages.empty());
    EXPECT_TRUE(f.document.errorCodes.empty());
  }
}

TEST(CurveImport, LayersAreMadeByTheReadersThatCarryThem) {
  // The IGES path makes its layers through one call and the two drawing formats through another.
  // Rhino and region files use neither.
  const struct {
    const char *path;
    int levelLayers, levelLayersForList;
  } cases[] = {{"a.igs", 1, 0}, {"a.dxf", 0, 1}, {"a.dwg", 0, 1}, {"a.3dm", 0, 0}, {"a.mrg", 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    RegionFixture f;
    f.target.ImportCurves(c.path);
    EXPECT_EQ(f.document.levelLayers, c.levelLayers);
    EXPECT_EQ(f.document.levelLayersForList, c.levelLayersForList);
  }
}

TEST(CurveImport, FailedReadsAndOtherUnitsAddNothing) {
  // Two causes are mixed here. With ST_OK and units 0 the read succeeds, but the curves do not fit
  // the document's units. With ST_READ_FAILED the reaction depends on the format: a box for Rhino
  // and drawing files, an error code for the other two.
  const struct {
    const char *path;
    int status;
    int units;
    const char *message;   // the reader's own sentence
    const char *shown;     // the box text; "" for an error code
    int errorCode;
  } cases[] = {
      {"a.3dm", ST_OK, 0, "", "Units mis-match error! Cannot proceed further.", 0},
      {"a.igs", ST_OK, 0, "", "Units mis-match error! Cannot proceed further.", 0},
      {"a.3dm", ST_READ_FAILED, 1, "", "Nothing to read or file reading error!", 0},
      {"a.igs", ST_READ_FAILED, 1, "", "", HWIGES_ST_NOTHING_LOADED},
      {"a.dxf", ST_READ_FAILED, 1, "", "Nothing to read or file reading error!", 0},
      {"a.dwg", ST_READ_FAILED, 1, "Node.js was not found", "Nothing to read or file reading error!\n\nNode.js was not found", 0},
      {"a.mrg", ST_READ_FAILED, 1, "", "", ST_READ_FAILED},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.shown);
    RegionFixture f;
    f.readers.status = c.status;
    f.readers.units = c.units;
    f.readers.message = c.message;
    f.target.ImportCurves(c.path);
    EXPECT_EQ(f.curves(), 0);
    // The hint that announces an import may not be sent until the read has succeeded and the units
    // fit.
    EXPECT_TRUE(f.document.hints.empty());
    if (*c.shown != '\0') {
      ASSERT_EQ(f.document.messages.size(), 1u);
      EXPECT_EQ(f.document.messages[0].text, c.shown);
      EXPECT_TRUE(f.document.errorCodes.empty());
    } else {
      EXPECT_TRUE(f.document.messages.empty());
      // The two error codes arise differently: a region file passes on the reader's own status,
      // while IGES replaces it with a code of its own.
      EXPECT_EQ(f.document.errorCodes, std::vector<int>{c.errorCode});
    }
  }
}

TEST(CurveImport, TheLastKindAndFolderChooseTheNextDialog) {
  RegionFixture f;
  f.target.OnCommand(ID_REGION_IMPORT);
  EXPECT_EQ(f.document.openDialogs, 1);
  EXPECT_EQ(f.document.openFilterIndex, 1);
  EXPECT_EQ(f.document.openFolder, "");
  EXPECT_EQ(f.document.openFilter, "Region Files (*.mrg) | *.mrg|Rhino Files (*.3dm)| *.3dm|IGES Files (*.igs)| "
                                   "*.igs|DXF Files (*.dxf)| *.dxf|DWG Files (*.dwg)| *.dwg||");
  EXPECT_TRUE(f.readers.calls.empty()) << "a cancelled dialog reads nothing";

  f.document.openPath = "/work/drawings/plate.DWG";
  f.target.OnCommand(ID_REGION_IMPORT);
  EXPECT_EQ(f.readers.calls, std::vector<std::string>{"drawing"});
  // An empty path makes the fake dialog return as cancelled. The third call therefore reads
  // nothing and just shows what the second one left behind.
  f.document.openPath.clear();
  f.target.OnCommand(ID_REGION_IMPORT);
  // The import kind serves directly as the filter index, so the order of the filters in the dialog
  // text and the values of the kinds have to agree.
  EXPECT_EQ(f.document.openFilterIndex, IMPORT_KIND_DWG);
  EXPECT_EQ(f.document.openFolder, "/work/drawings");
}

TEST(CurveImport, ReadCurvesHandsTheTracesOverWithoutAddingObjects) {
  for (const char *path : {"a.mrg", "a.igs", "a.3dm"}) {
    SCOPED_TRACE(path);
    RegionFixture f;
    TraceList traces = nullptr;
    EXPECT_EQ(f.target.ReadCurves(path, &traces), ST_OK);
    EXPECT_EQ(bslistCount(traces), 2);
    // The traces go to the caller alone: no curve is added, and the kind remembered for the next
    // dialog stays as it was.
    EXPECT_EQ(f.curves(), 0);
    EXPECT_EQ(f.target.LastImportKind(), IMPORT_KIND_NONE);
    // The list belongs to the caller, so the test frees it.
    traceFreeList(&traces);
  }
}

TEST(CurveImport, TheProgramsDrawingReaderAddsCurvesOrSaysWhyNot) {
  {
    TargetDocumentFixture f;
    // Without a third argument the target uses the program's own readers, so this test runs the
    // whole path from the file to the curves.
    CRegionMan target(&f.context, &f.document);
    target.ImportCurves(SPINDARA_TEST_DATA "/import/drawing/curves.dxf");
    EXPECT_GT(f.db.GetCurveCount(), 0);
    EXPECT_EQ(f.document.levelLayersForList, 1);
    EXPECT_TRUE(f.document.messages.empty()) << (f.document.messages.empty() ? "" : f.document.messages[0].text);
    expectInvariant(f.db);
  }
  TargetDocumentFixture f;
  CRegionMan target(&f.context, &f.document);
  target.ImportCurves(SPINDARA_TEST_DATA "/import/drawing/missing.dwg");
  EXPECT_EQ(f.db.GetCurveCount(), 0);
  ASSERT_EQ(f.document.messages.size(), 1u);
  // Searching backwards from position 0 can match just there, which makes this a test for the
  // beginning of the text.
  EXPECT_EQ(f.document.messages[0].text.rfind("Nothing to read or file reading error!", 0), 0u);
  EXPECT_GT(f.document.messages[0].text.size(), std::string("Nothing to read or file reading error!").size())
      << "the reader's own sentence follows";
}

// ---------------------------------------------------------------------------------------------
// Export and the region-file round trip (the program's own reader and writer)

std::vector<TracePoint> pointsOf(const Trace *trace) {
  // Copies the points out of the ring, so they stay valid after the document that owns the trace
  // is gone. The round trip relies on this, because its first fixture ends before the file is
  // read.
  std::vector<TracePoint> points;
  for (int i = 0; i < ringCount(trace); ++i) points.push_back(*static_cast<const TracePoint *>(ringGetAt(trace, i)));
  return points;
}

TEST(CurveExport, RegionFileRoundTripKeepsLinesAndArcs) {
  const std::string path = (std::filesystem::temp_directory_path() / "spindara_region_round_trip.mrg").string();
  // A file left by an earlier run could otherwise be imported and hide an export that wrote
  // nothing.
  std::filesystem::remove(path);
  std::vector<std::vector<TracePoint>> written;
  {
    RegionFixture f;
    f.addCurve(lineTrace(0, 0, 5, 1));
    f.addCurve(arcTrace(20, 0, 3));
    f.addCurve(circleTrace(40, 5, 2));
    for (const MObject *o : f.db.m_curves.Objects()) written.push_back(pointsOf(static_cast<const MCurve *>(o)->GetTrace()));
    f.document.savePath = path;
    f.target.OnCommand(ID_REGION_EXPORT);
    EXPECT_EQ(f.document.saveFilter, "Region Files (*.mrg) | *.mrg||");
    EXPECT_EQ(f.document.saveExtension, "mrg");
    EXPECT_EQ(f.document.saveName, "*.mrg");
    EXPECT_TRUE(f.document.errorCodes.empty());
  }
  TargetDocumentFixture g;
  CRegionMan target(&g.context, &g.document);   // the program's readers
  target.ImportCurves(path);
  ASSERT_EQ(g.db.GetCurveCount(), 3);
  // Marks the exported curves that already have a partner. Without it two imported curves could
  // match the same original and a lost one would go unnoticed.
  std::vector<bool> matched(written.size(), false);
  for (const MObject *o : g.db.m_curves.Objects()) {
    const std::vector<TracePoint> read = pointsOf(static_cast<const MCurve *>(o)->GetTrace());
    bool found = false;
    // Each imported curve is tried against all exported ones, so the order of the curves in the
    // file is left open.
    for (size_t w = 0; w < written.size() && !found; ++w) {
      if (matched[w] || written[w].size() != read.size()) continue;
      bool same = true;
      for (size_t i = 0; i < read.size() && same; ++i) {
        // Coordinates may differ by less than 1e-6, since writing and reading can round them. Of
        // the flags only the arc bit is compared, the one that tells arcs from lines.
        same = std::fabs(read[i].x - written[w][i].x) < 1e-6 && std::fabs(read[i].y - written[w][i].y) < 1e-6 &&
               std::fabs(read[i].z - written[w][i].z) < 1e-6 &&
               (read[i].flags & TRACE_POINT_ARC) == (written[w][i].flags & TRACE_POINT_ARC);
      }
      // Setting found also ends the search, so one imported curve uses up a single original.
      if (same) matched[w] = found = true;
    }
    EXPECT_TRUE(found) << "an imported curve matches no exported one";
  }
  std::filesystem::remove(path);
}

TEST(CurveExport, NothingToSaveShowsTheBoxAndWritesNothing) {
  RegionFixture f;
  f.document.savePath = (std::filesystem::temp_directory_path() / "spindara_region_empty.mrg").string();
  // Removed beforehand, so that the existence check at the end speaks about this run.
  std::filesystem::remove(f.document.savePath);
  f.target.OnCommand(ID_REGION_EXPORT);   // no curves: not even a dialog
  EXPECT_EQ(f.document.saveDialogs, 0);
  EXPECT_TRUE(f.document.messages.empty());

  // This curve gets past the check for an empty model, which made the first export return
  // silently. The export then finds no region to write and must say so before asking for a file
  // name.
  f.addCurve(testsupport::traceOf({}));   // a curve without points gives no region
  f.target.OnCommand(ID_REGION_EXPORT);
  ASSERT_EQ(f.document.messages.size(), 1u);
  EXPECT_EQ(f.document.messages[0].text, "No regions to save!");
  EXPECT_EQ(f.document.messages[0].title, "Error!");
  EXPECT_EQ(f.document.messages[0].icon, MODEL_ICON_ERROR);
  EXPECT_EQ(f.document.saveDialogs, 0);
  EXPECT_FALSE(std::filesystem::exists(f.document.savePath));
}

}  // namespace
