/*
 * Lets the stock and simulation commands run without windows, by answering their dialogs and
 * standing in for the document around them. A test sets the public fields first, runs a command,
 * then reads back what was recorded in the same objects. Optional callbacks let it act in the
 * middle of a command, when a dialog is open or a view update goes out. The operation bench is
 * separate: its manager reaches the commands only when a test puts it in the host's manager field.
 */
#pragma once
// A document side and dialogs for the stock and simulation commands, recording what they were
// asked; an operation manager with operations whose toolpaths are straight runs of points.

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DocSimulation.h"
#include "app/DocStock.h"
#include "core/bs.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "managers/mopman.h"
#include "model/CCsys.h"
#include "support/mill_tool.h"
#include "support/tmpdir.h"

namespace docstockfakes {

// The ok field is the answer of every dialog, standing for OK or Cancel. Values are changed only
// where a test has set a callback or an offset; otherwise the command gets its own proposals back.
struct FakeDialogs : StockDialogs {
  bool ok = true;
  std::function<void(double *, double *, double *, double *)> turnCylinder;
  std::function<void(float *, float *)> box;   // corner, lengths
  double partOffset = -1;                      // < 0: keep what the dialog got
  int turnCylinderRuns = 0;
  double shownR = 0, shownL = 0, shownr = 0, shownl = 0;
  SimulationPrefs prefs;
  bool prefsEdited = false;
  std::function<void(SimulationPrefs *)> editPrefs;
  SimulationPrefs prefsShown;
  std::string savePath;
  StockFileDialog saveArgs;

  bool BoxStock(float corner[3], float lengths[3]) override {
    if (box) box(corner, lengths);
    return ok;
  }
  bool TurnCylinderStock(double *R, double *L, double *r, double *l) override {
    ++turnCylinderRuns;
    // Recorded before the callback runs, so these are the values the command proposed and not the
    // ones the test answers with.
    shownR = *R, shownL = *L, shownr = *r, shownl = *l;
    if (turnCylinder) turnCylinder(R, L, r, l);
    return ok;
  }
  bool PartBoundTurnStock(double *, double *) override { return ok; }
  bool TurnPartOffsetStock(double *) override { return ok; }
  bool PartOffsetStock(double *offset) override {
    // 0 is a real answer and is written; only a negative value leaves the command's own offset
    // alone.
    if (partOffset >= 0) *offset = partOffset;
    return ok;
  }
  bool SimulationPreferences(SimulationPrefs *p) override {
    prefsShown = *p;
    if (editPrefs) editPrefs(p);
    return ok;
  }
  bool SaveFile(const StockFileDialog &args, std::string *path) override {
    saveArgs = args;
    *path = savePath;
    // An empty path counts as a cancelled dialog even while ok is true, so a test that saves has
    // to set savePath first.
    return ok && !savePath.empty();
  }
};

struct FakeHost : DocSimulationHost {
  DocSettings settings;
  testsupport::TempDir temp;
  std::time_t clock = 1700000000;
  bool fixedClock = true;
  int curves = 0, surfaces = 1;
  BBox extents{0, 0, 0, 2, 2, 1};
  bool hasExtents = true;
  TraceList regions = nullptr;
  std::vector<Mop *> selection;
  ClearancePlane clearance[2]{};
  MopFeeds feeds[2]{};
  ToolRef *activeTool = nullptr;
  uint8_t worldColor[3] = {255, 255, 0};
  // Built from worldColor, which therefore has to be declared before it: members are initialised
  // in the order of declaration.
  CCsysList csys{worldColor};
  // Not owned by the host: the test sets it and keeps the manager alive while commands run.
  CMopMan *manager = nullptr;
  std::vector<std::pair<int, void *>> hints;
  std::vector<int> messages, errors, gotoTexts;
  std::vector<std::string> logged;
  int beeps = 0, waitDepth = 0, stockTabs = 0;
  std::function<void(int)> onGotoText;
  std::function<void(int)> onUpdate;

  DocSettings &Settings() override { return settings; }
  int CurveCount() override { return curves; }
  int SurfaceCount() override { return surfaces; }
  bool ModelExtents(BBox *box) override {
    // When there are no extents the caller's box is left as it was, so only the return value
    // tells.
    if (hasExtents) *box = extents;
    return hasExtents;
  }
  TraceList SelectedRegions() override { return regions; }
  CCsysList *CoordinateSystems() override { return &csys; }
  CMopMan *OperationManager() override { return manager; }
  std::string TempFolder() override { return temp.path + "/"; }
  // With fixedClock off, successive calls give 1700000000, 1700000001 and so on, which lets a test
  // see time pass without waiting.
  std::time_t Now() override { return fixedClock ? clock : clock++; }
  std::string StockUndoPath() override { return temp.path + "/ZQStockUndo"; }
  void MessageBox(int id) override { messages.push_back(id); }
  void ShowErrorCode(int status) override { errors.push_back(status); }
  void BeginWaitCursor() override { ++waitDepth; }
  void EndWaitCursor() override { --waitDepth; }
  void UpdateViews(int hint, void *data) override {
    // The hint is stored before the callback runs, so a callback that asks Count already finds it
    // included. The data pointer is kept but not followed.
    hints.emplace_back(hint, data);
    if (onUpdate) onUpdate(hint);
  }
  void ShowStockTab() override { ++stockTabs; }
  void SetGotoText(int count) override {
    gotoTexts.push_back(count);
    if (onGotoText) onGotoText(count);
  }
  void Beep() override { ++beeps; }
  void Log(const char *text) override { logged.emplace_back(text); }
  std::vector<Mop *> &Selection() override { return selection; }
  void SetActiveTool(ToolRef *tool) override { activeTool = tool; }
  // Unit 1 has its own entry and every other value shares entry 0, so the index stays within the
  // two.
  ClearancePlane *CurrentClearance(int unit) override { return &clearance[unit == 1 ? 1 : 0]; }
  MopFeeds *CurrentFeeds(int unit) override { return &feeds[unit == 1 ? 1 : 0]; }
  int Count(int hint) const {
    int n = 0;
    for (const auto &h : hints) n += h.first == hint;
    return n;
  }
};

// The manager's own document side is not used by these commands.
struct ManagerBench {
  // The manager gets the addresses of these three, so they are declared before it and outlive it,
  // as members are destroyed in reverse order. For the same reason a bench should stay where it
  // was built.
  MopDocument managerDoc;
  MopSheets sheets;
  MopDrivers drivers;
  std::unique_ptr<CMopMan> man = std::make_unique<CMopMan>(&managerDoc, &sheets, &drivers);
  MillTool millTool = testsupport::flatTool(0.25);
  // Points at the bench's own millTool, so operations made with this tool depend on the bench
  // staying alive.
  ToolRef tool{TOOL_KIND_MILL, nullptr, &millTool};

  // A milling operation whose toolpath runs through `points` points along X at depth z; with
  // `levelEvery` > 0 a Z-level marker comes before every that many points (not before the first).
  Mop *AddMill(int type, int points, double z = 0.5, int levelEvery = 0, ClearancePlane *clearance = nullptr,
               MopFeeds *feeds = nullptr) {
    ClsList *cls = nullptr;
    EXPECT_EQ(clsCreate(&cls), 0);
    cls->matrix[0] = cls->matrix[4] = cls->matrix[8] = 1.0;   // the toolpath in the world's frame
    for (int i = 0; i < points; ++i) {
      // With 6 points and levelEvery 2, markers come before points 2 and 4, which makes three
      // levels of two points.
      if (levelEvery > 0 && i > 0 && i % levelEvery == 0) clsAddMotion(MOTION_ZLEVEL, cls);
      const Point3 p{0.1 + 0.05 * i, 1.0, z};
      clsAddPoint(&p, cls);
    }
    MillCutParams cut{};
    MillEngRetParams engRet{};
    ClearancePlane c{};
    MopFeeds f{};
    Mop *op = nullptr;
    // Without points the operation is created with no toolpath at all, rather than with an empty
    // one. The zeroed clearance and feeds are used when the caller passes none.
    EXPECT_EQ(mopCreateMill(type, "op", &tool, &cut, &engRet, clearance ? clearance : &c, feeds ? feeds : &f, nullptr,
                            points > 0 ? cls : nullptr, &op),
              0);
    // The list served only to create the operation; freeing it here leaves the caller nothing to
    // release but what the manager holds.
    clsFree(&cls);
    man->AddOperation(op);
    return op;
  }
  // Gives the manager an operation made from a frame alone, with no tool and no toolpath, to mix
  // with the milling ones.
  Mop *AddFrame(int type, const PlaneFrame &frame) {
    Mop *op = nullptr;
    EXPECT_EQ(mopCreateCoordSystem(type, "frame", &frame, &op), 0);
    man->AddOperation(op);
    return op;
  }
};

}  // namespace docstockfakes
