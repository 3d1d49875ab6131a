/*
 * Drives the stock commands of a DocStock against a fake host and fake dialogs, without a user
 * interface. A test sets the host's part extents, units or regions and a dialog's answers, calls a
 * command, and then reads the resulting stock, the remembered values and the messages and errors
 * the host has collected. The host and the dialogs are declared before the DocStock that points to
 * them, so they outlive it. Helper functions that need no document, such as the turning profile,
 * the scaled tolerance and the import choice, are called directly.
 */
#include "app/DocStock.h"

#include "app/AppStockDialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/geom.h"
#include "core/ring.h"
#include "core/status.h"
#include "doc_stock_fakes.h"
#include "support/trace_build.h"
#include "machining/stock.h"
#include "simulation/CutSim.h"
#include "trace/trace.h"

namespace {

using docstockfakes::FakeDialogs;
using docstockfakes::FakeHost;

// The index under which bsGetTolerance gives the tolerance that a stock creation changes for a
// while and then restores.
constexpr int kMachiningTolerance = 7;

// Reads the ring into X and Z pairs in order. The trace must hold at least one point, since the
// first node is followed without a check. A closed profile gives its starting point twice, at the
// front and at the back.
std::vector<std::pair<double, double>> profilePoints(const Trace *t) {
  std::vector<std::pair<double, double>> out;
  const auto *first = static_cast<const RingNode *>(t->used);
  const RingNode *n = first;
  do {
    const auto *p = static_cast<const TracePoint *>(n->data);
    EXPECT_EQ(p->y, 0.0) << "the profile lies in the XZ plane";
    out.emplace_back(p->x, p->z);
    n = n->next;
  } while (n != first);
  return out;
}

// No segment of the closed profile runs back over the one before it.
bool runsBack(const std::vector<std::pair<double, double>> &pts) {
  // Starts at the third point because two segments are needed for a comparison. Fewer than three
  // points give false.
  for (size_t i = 2; i < pts.size(); ++i) {
    const double ax = pts[i - 1].first - pts[i - 2].first, az = pts[i - 1].second - pts[i - 2].second;
    const double bx = pts[i].first - pts[i - 1].first, bz = pts[i].second - pts[i - 1].second;
    const double cross = ax * bz - az * bx, dot = ax * bx + az * bz;
    // A cross product near zero means the two segments lie on one line, and a negative dot product
    // that they point opposite ways. For (2,0), (2,5), (2,3) the steps are (0,5) and (0,-2): cross
    // 0, dot -10, so the profile runs back.
    if (std::fabs(cross) < 1e-12 && dot < 0) return true;
  }
  return false;
}

TEST(TurnCylinderProfile, ProfilesAndRefusals) {
  using Pts = std::vector<std::pair<double, double>>;
  // The points are radius and Z. A bore is measured down from Z = L, so depth 2 in a length of 5
  // puts its floor at Z = 3. At depth 5 no floor is left, and the profile closes at the bore
  // radius without reaching the axis.
  const struct Case {
    const char *name;
    double R, L, r, l;
    int status;
    Pts points;
  } cases[] = {
      {"plain cylinder: four segments", 2, 5, 0, 0, 0, {{2, 0}, {2, 5}, {0, 5}, {0, 0}, {2, 0}}},
      {"blind bore opening at Z = L", 2, 5, 1, 2, 0, {{2, 0}, {2, 5}, {1, 5}, {1, 3}, {0, 3}, {0, 0}, {2, 0}}},
      {"bore as deep as the cylinder is a tube", 2, 5, 1, 5, 0, {{2, 0}, {2, 5}, {1, 5}, {1, 0}, {2, 0}}},
      {"bore radius without depth", 2, 5, 0.5, 0, STOCK_MSG_INVALID_PARAMETERS, {}},
      {"bore depth without radius", 2, 5, 0, 1, STOCK_MSG_INVALID_PARAMETERS, {}},
      {"bore deeper than the cylinder", 2, 5, 1, 6, STOCK_MSG_INVALID_PARAMETERS, {}},
      {"bore as wide as the cylinder", 2, 5, 2, 1, STOCK_MSG_INVALID_PARAMETERS, {}},
      {"no radius", 0, 5, 0, 0, STOCK_MSG_INVALID_PARAMETERS, {}},
      {"no length", 2, 0, 0, 0, STOCK_MSG_INVALID_PARAMETERS, {}},
      {"negative bore", 2, 5, -1, -1, STOCK_MSG_INVALID_PARAMETERS, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as null, so a refusal that made a trace all the same would be noticed.
    Trace *t = nullptr;
    ASSERT_EQ(DocTurnCylinderProfile(c.R, c.L, c.r, c.l, &t), c.status);
    if (c.status != 0) {
      EXPECT_EQ(t, nullptr) << "nothing is made for refused values";
      continue;
    }
    ASSERT_NE(t, nullptr);
    const Pts pts = profilePoints(t);
    // Exact comparison is possible because every expected coordinate is a small whole number,
    // which a double holds without rounding.
    EXPECT_EQ(pts, c.points);
    EXPECT_FALSE(runsBack(pts));
    // The caller owns the profile and frees it.
    ringFree(&t);
  }
}

TEST(StockTolerance, ScaledByLevelAndRestoredAfterSuccessAndFailure) {
  const struct {
    int level;
    double factor;
  } levels[] = {{1, 4}, {2, 3}, {3, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 0.5}, {10, 0.2}};
  // Low levels coarsen the tolerance, 4 to 6 leave it and higher ones refine it: 0.01 becomes 0.04
  // at level 1 and 0.002 at level 10.
  for (const auto &l : levels) {
    SCOPED_TRACE(l.level);
    EXPECT_DOUBLE_EQ(DocStockScaledTolerance(0.01, l.level), 0.01 * l.factor);
  }
  // The revolved stock records the tolerance it was made at.
  for (const auto &l : {levels[0], levels[4], levels[7]}) {
    SCOPED_TRACE(l.level);
    FakeHost host;
    FakeDialogs dialogs;
    dialogs.turnCylinder = [](double *R, double *L, double *r, double *l2) { *R = 1, *L = 2, *r = 0, *l2 = 0; };
    host.settings.stockTol[0] = l.level;
    double before = 0;
    // Read before any stock is made. The later reads are compared with it exactly, since restoring
    // means putting back the same value and not dividing the scaled one.
    bsGetTolerance(kMachiningTolerance, &before);
    DocStock stock(&host, &dialogs);
    stock.OnTurnCylinderStock();
    ASSERT_NE(stock.GetStock(), nullptr);
    EXPECT_EQ(stock.GetStock()->kind, STOCK_TURN_PROFILE);
    // For this kind of stock margins.y holds the tolerance in force during the creation, which is
    // the only trace of the scaling left once the tolerance is restored.
    EXPECT_DOUBLE_EQ(stock.GetStock()->margins.y, before * l.factor);
    double after = 0;
    bsGetTolerance(kMachiningTolerance, &after);
    EXPECT_EQ(after, before);
    // A refused creation restores it as well, and leaves no stock.
    const int status = stock.ReplaceStock(STOCK_BOX, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, l.level);
    // A box asked for with null for all its data is refused. The earlier revolved stock is gone as
    // well, unlike with the commands, which refuse bad entries before they replace anything.
    EXPECT_NE(status, 0);
    EXPECT_EQ(stock.GetStock(), nullptr);
    ASSERT_EQ(host.errors.size(), 1u);
    bsGetTolerance(kMachiningTolerance, &after);
    EXPECT_EQ(after, before);
  }
}

TEST(TurnCylinderStock, FirstUseProposesThePartThenTheEnteredValues) {
  FakeHost host;
  // Z runs from -3 to 2, so the proposed length is 5. The largest X of 1.5 is the proposed radius,
  // not half of the X size.
  host.extents = {-1, -1, -3, 1.5, 1, 2};
  FakeDialogs dialogs;
  DocStock stock(&host, &dialogs);
  dialogs.turnCylinder = [](double *R, double *L, double *r, double *l) { *R = 2, *L = 6, *r = 0.5, *l = 1; };
  stock.OnTurnCylinderStock();
  EXPECT_DOUBLE_EQ(dialogs.shownL, 5.0) << "the Z size of the model";
  EXPECT_DOUBLE_EQ(dialogs.shownR, 1.5) << "the largest X of the model";
  ASSERT_NE(stock.GetStock(), nullptr);
  EXPECT_EQ(host.settings.lastStockCommand, CMD_TURN_CYLINDER_STOCK);
  dialogs.turnCylinder = nullptr;
  stock.OnTurnCylinderStock();
  // The part still has the same extents, so 2 and 6 in place of 1.5 and 5 can only come from the
  // entry accepted before.
  EXPECT_DOUBLE_EQ(dialogs.shownR, 2.0);
  EXPECT_DOUBLE_EQ(dialogs.shownL, 6.0);
  EXPECT_DOUBLE_EQ(dialogs.shownr, 0.5);
  EXPECT_DOUBLE_EQ(dialogs.shownl, 1.0);
  // A refused entry keeps the stock and the remembered values.
  Stock *kept = stock.GetStock();
  // Leaves radius and length as proposed and asks for a bore with a radius but no depth, which the
  // profile function refuses.
  dialogs.turnCylinder = [](double *, double *, double *r, double *l) { *r = 0.5, *l = 0; };
  stock.OnTurnCylinderStock();
  EXPECT_EQ(stock.GetStock(), kept);
  EXPECT_EQ(host.messages, std::vector<int>{STOCK_MSG_INVALID_PARAMETERS});
  // Still the depth accepted earlier and not the refused 0: values are remembered only when the
  // entry is accepted.
  EXPECT_DOUBLE_EQ(stock.Values().turnBoreDepth[0], 1.0);
}

TEST(TurnPartCylinderStock, RefusesAPartBelowZeroAndBuildsTheRectangle) {
  FakeHost host;
  FakeDialogs dialogs;
  DocStock stock(&host, &dialogs);
  // The part's largest Z is 0, so no length is left above Z = 0 for the cylinder. The second part
  // reaches Z = 2 and is accepted.
  host.extents = {-1, -1, -3, 1, 1, 0};
  stock.OnTurnPartCylinderStock();
  EXPECT_EQ(stock.GetStock(), nullptr);
  EXPECT_EQ(host.messages, std::vector<int>{STOCK_MSG_INVALID_PARAMETERS});
  host.extents = {-1, -1, 0, 1, 1, 2};
  stock.OnTurnPartCylinderStock();
  ASSERT_NE(stock.GetStock(), nullptr);
  EXPECT_EQ(stock.GetStock()->kind, STOCK_TURN_PART_CYLINDER);
  // The allowances are 0.1 each: 1 + 0.1 gives 1.1 in X and 2 + 0.1 gives 2.1 in Z.
  BBox box;
  ASSERT_EQ(stockGetBox(stock.GetStock(), &box), 0);
  EXPECT_NEAR(box.maxX, 1.1, 1e-3) << "largest X plus the radial allowance";
  EXPECT_NEAR(box.maxZ, 2.1, 1e-9) << "largest Z plus the axial allowance";
}

TEST(TurnStockCommands, RegionCommandsNeedSelectedRegions) {
  FakeHost host;
  FakeDialogs dialogs;
  DocStock stock(&host, &dialogs);
  stock.OnTurnRevolveStock();
  stock.OnTurnPartOffsetStock();
  // One message for each command, and no stock from either.
  EXPECT_EQ(host.messages, (std::vector<int>{STOCK_MSG_NO_REGIONS, STOCK_MSG_NO_REGIONS}));
  EXPECT_EQ(stock.GetStock(), nullptr);
}

TEST(StockSnapshotNames, StrictlyIncreasingWithinOneSecondAndLogged) {
  FakeHost host;
  // Making a name needs no dialogs, so null is enough here.
  DocStock stock(&host, nullptr);
  const std::string a = stock.MakeStockSnapshotFileName();
  // The clock has not moved, so the number is one more than the last one used.
  const std::string b = stock.MakeStockSnapshotFileName();
  EXPECT_EQ(a, host.temp.path + "/SD1700000000.sds");
  EXPECT_EQ(b, host.temp.path + "/SD1700000001.sds");
  host.clock = 1600000000;   // the clock set back
  // With the clock behind the last number, counting goes on from that number: 1700000001 is
  // followed by 1700000002. Once the clock is ahead again, its own time is used.
  EXPECT_EQ(stock.MakeStockSnapshotFileName(), host.temp.path + "/SD1700000002.sds");
  host.clock = 1800000000;
  EXPECT_EQ(stock.MakeStockSnapshotFileName(), host.temp.path + "/SD1800000000.sds");
  EXPECT_EQ(host.logged.size(), 4u);
  // A temporary folder longer than any fixed buffer still gives the whole name.
  host.temp.path += std::string(1500, 'd');
  // The clock still stands at 1800000000, which is taken, so the name ends in 1800000001.
  // Comparing the whole length shows that nothing was cut off.
  EXPECT_EQ(stock.MakeStockSnapshotFileName().size(), host.temp.path.size() + std::string("/SD1800000001.sds").size());
  // Takes the added characters off again, so the host's temporary folder has its real path when it
  // is destroyed.
  host.temp.path.resize(host.temp.path.size() - 1500);
}

TEST(BoxStock, NegativeLengthBuildsBelowTheCornerAndTheModelIsMade) {
  FakeHost host;
  FakeDialogs dialogs;
  // The corner is at X = 1 and the length is -2, so the box runs from -1 to 1 with its sides in
  // rising order.
  dialogs.box = [](float *corner, float *lengths) {
    corner[0] = 1, corner[1] = 0, corner[2] = 0;
    lengths[0] = -2, lengths[1] = 1, lengths[2] = 1;
  };
  DocStock stock(&host, &dialogs);
  stock.OnBoxStock();
  ASSERT_NE(stock.GetStock(), nullptr);
  EXPECT_DOUBLE_EQ(stock.GetStock()->box.minX, -1.0);
  EXPECT_DOUBLE_EQ(stock.GetStock()->box.maxX, 1.0);
  ASSERT_NE(stock.GetStock()->model, nullptr) << "the height-grid model is built with the stock";
  EXPECT_EQ(stock.GetStock()->model->kind, CUTSIM_GRID);
  EXPECT_TRUE(stockSnapshotIsValid(stock.GetStock()->snapshot)) << "the stock before any cut is kept";
  EXPECT_EQ(host.stockTabs, 1);
  EXPECT_EQ(host.Count(STOCK_HINT_STOCK_CHANGED), 1);
  ASSERT_NE(stock.ChuckDisplay(), nullptr);
  // Every wait state begun during the command has been ended.
  EXPECT_EQ(host.waitDepth, 0);
  // Remembered until a new part comes.
  EXPECT_EQ(stock.Values().boxRemembered, 1);
  // A new part makes the remembered box meaningless, so the next use must not start from it.
  stock.ResetPart();
  EXPECT_EQ(stock.Values().boxRemembered, 0);
}

TEST(PartOffsetStock, ZeroOffsetDoesNothing) {
  FakeHost host;
  FakeDialogs dialogs;
  dialogs.partOffset = 0;
  DocStock stock(&host, &dialogs);
  stock.OnPartOffsetStock();
  // An offset of 0 counts as nothing to do and not as a bad entry, hence neither a message nor an
  // error.
  EXPECT_EQ(stock.GetStock(), nullptr);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(host.errors.empty());
}

TEST(ImportStock, ExtensionsAreCaseSensitive) {
  // Extensions match in all lower or all upper case, and a mixed one such as .Stl gives no routine
  // and code 0. One routine can serve several codes: .ff and .FX are both read by the BRIX
  // routine, under 133 and 134.
  const struct {
    const char *path;
    int routine, code;
  } cases[] = {
      {"/a/part.stl", STOCK_IMPORT_STL, 32791}, {"/a/part.STL", STOCK_IMPORT_STL, 32791},
      {"/a/part.Stl", STOCK_IMPORT_NONE, 0},    {"/a/part.vda", STOCK_IMPORT_IGES, 31237},
      {"/a/p.ff", STOCK_IMPORT_BRIX, 133},      {"/a/p.FX", STOCK_IMPORT_BRIX, 134},
      {"/a/p.dwg", STOCK_IMPORT_DXF_DWG, 62166}, {"/a/p.wrl", STOCK_IMPORT_VRML, 62167},
      {"/a/p.txt", STOCK_IMPORT_NONE, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    const StockImportChoice choice = DocStockImportChoice(c.path);
    EXPECT_EQ(choice.routine, c.routine);
    EXPECT_EQ(choice.code, c.code);
  }
  // The index counts from 1 in the order of the filter's kinds: *.stp is the tenth, and 32913 is
  // the code of a STEP import.
  EXPECT_EQ(DocStockImportFilterIndex(32913), 10);
  EXPECT_EQ(DocStockImportFilterIndex(32800), 1);
}

TEST(ImportStock, AFileThatCannotBeReadKeepsTheOldStock) {
  FakeHost host;
  FakeDialogs dialogs;
  DocStock stock(&host, &dialogs);
  stock.OnBoxStock();
  Stock *old = stock.GetStock();
  ASSERT_NE(old, nullptr);
  const std::string path = host.temp.path + "/bad.stl";
  std::ofstream(path) << "this is not a stereo-lithography file";
  EXPECT_NE(stock.ImportStockFile(DocStockImportChoice(path), path), 0);
  EXPECT_EQ(stock.GetStock(), old);
  // This reader's failure is shown as a message, where the IGES, STEP and 3DM imports put a load
  // failure among the errors.
  EXPECT_EQ(host.messages, std::vector<int>{STOCK_MSG_INVALID_FILE});
  // A readable file replaces it with its geometry.
  const std::string good = host.temp.path + "/block.STL";
  // Longer than the 256 characters the type test reads, or it counts as binary.
  std::ofstream(good) << "solid a_block_of_stock_read_as_text_with_a_name_long_enough_for_the_type_test\n"
                         "facet normal 0 0 1\nouter loop\nvertex 0 0 1\nvertex 1 0 1\nvertex 1 1 1\nendloop\nendfacet\n"
                         "facet normal 0 0 1\nouter loop\nvertex 0 0 1\nvertex 1 1 1\nvertex 0 1 1\nendloop\nendfacet\n"
                         "endsolid block\n";
  // The same document takes the good file after the bad one, so a failed import leaves nothing
  // behind that blocks the next.
  ASSERT_EQ(stock.ImportStockFile(DocStockImportChoice(good), good), 0);
  ASSERT_NE(stock.GetStock(), nullptr);
  EXPECT_EQ(stock.GetStock()->kind, STOCK_MODEL);
}

TEST(ExportSimulationModel, WritesBesideAndRenamesOverTheOldFile) {
  FakeHost host;
  FakeDialogs dialogs;
  DocStock stock(&host, &dialogs);
  stock.OnExportSimulationModelToSTL();
  // Without a stock there is no model to write. The command says so before any path has been set
  // for the save dialog.
  EXPECT_EQ(host.messages, std::vector<int>{STOCK_MSG_NO_SIMULATION_MODEL});
  stock.OnBoxStock();
  dialogs.savePath = host.temp.path + "/stock.stl";
  // An existing file at the target, so the export has to replace it. Reading SOLID as the first
  // word below proves that the old text is gone.
  std::ofstream(dialogs.savePath) << "old";
  stock.OnExportSimulationModelToSTL();
  EXPECT_EQ(dialogs.saveArgs.defaultExtension, "stl");
  std::ifstream in(dialogs.savePath);
  std::string first;
  in >> first;
  EXPECT_EQ(first, "SOLID");
  // The export writes to a neighbouring .part file first. None may be left once it has been
  // renamed over the target.
  for (const std::string &name : host.temp.files()) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
  // A folder that cannot be written keeps nothing half-written and says so.
  dialogs.savePath = host.temp.path + "/missing/stock.stl";
  stock.OnExportSimulationModelToSTL();
  EXPECT_EQ(host.messages.back(), STOCK_MSG_WRITE_FAILED);
}

TEST(ChuckDisplay, BodyNoseAndSixJawsFromTheStockBox) {
  FakeHost host;
  FakeDialogs dialogs;
  dialogs.turnCylinder = [](double *R, double *L, double *r, double *l) { *R = 1, *L = 2, *r = 0, *l = 0; };
  DocStock stock(&host, &dialogs);
  stock.OnTurnCylinderStock();
  ASSERT_NE(stock.ChuckDisplay(), nullptr);
  // One mesh each for the body and the nose, and six for the jaws.
  EXPECT_EQ(geomCountMeshes(stock.ChuckDisplay()), 2 + 6);
  BBox box;
  ASSERT_EQ(geomGetBox(stock.ChuckDisplay(), &box), 0);
  EXPECT_LE(box.maxZ, 1e-9) << "the chuck stays below the stock";
  // With d = 0.2 the body starts at -2.5 x 0.2 = -0.5 and ends 0.6 lower, at -1.1.
  EXPECT_NEAR(box.minZ, -2.5 * 0.2 - 3 * 0.2, 1e-6) << "the body reaches 3 d below its start";
}

}  // namespace

namespace {

TEST(ImportStock, TheFilterListsEveryKindAndTheirUnion) {
  const std::string wx = AppStockDialogs::WxFilter(DocStockImportFilter());
  size_t bars = 0;
  for (char c : wx) bars += c == '|';
  // Eleven entries of two fields make 22 fields, and these need 21 bars between them.
  EXPECT_EQ(bars, 2u * 11 - 1) << "ten kinds and the list of every pattern, each a text and a pattern";
  const std::string every = "*.sla;*.stl;*.3dm;*.dxf;*.dwg;*.wrl;*.raw;*.ff;*.fx;*.igs;*.stp;";
  // The last entry uses the list of patterns as its own text, so the string ends with the list
  // twice and one bar between: 2 x its length + 1 characters.
  EXPECT_EQ(wx.substr(wx.size() - 2 * every.size() - 1), every + "|" + every);
  EXPECT_NE(wx.find("Streo-Lithography Files (*.sla;*.stl)|*.sla;*.stl|"), std::string::npos);
}

}  // namespace

namespace {

// Accepts the dialogs with little or no change, so the tests see what a command makes of its own
// proposals. The third margin is recorded as it was proposed, and radius and offset can be set to
// values that are refused.
struct EdgeDialogs : FakeDialogs {
  double thirdMargin = -1;
  float cylinderRadius = 1;
  bool PartBoxStock(double margins[3]) override {
    thirdMargin = margins[2];
    return true;
  }
  // Only the radius is written. The other values stay as the command proposed them.
  bool CylinderStock(float *, float *, float *radius) override {
    *radius = cylinderRadius;
    return true;
  }
  bool ActiveRegionsStock(float *, float *) override { return true; }
  bool TurnPartOffsetStock(double *offset) override {
    *offset = turnOffset;
    return true;
  }
  double turnOffset = 0.1;
};

TEST(MillingStock, FlatPartsGetADepth) {
  // A part without height would give a box without depth, so the command proposes a third margin
  // of 0.5 in inches or 12 in millimetres.
  const struct {
    int units;
    double margin;
  } cases[] = {{0, 0.5}, {1, 12.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.units);
    FakeHost host;
    host.settings.modelUnits = c.units;
    host.extents = {0, 0, 1, 3, 2, 1};   // flat at Z = 1
    EdgeDialogs dialogs;
    DocStock stock(&host, &dialogs);
    stock.OnPartBoxStock();
    EXPECT_DOUBLE_EQ(dialogs.thirdMargin, c.margin);
    ASSERT_NE(stock.GetStock(), nullptr);
    EXPECT_EQ(stock.GetStock()->kind, STOCK_PART_BOX);
  }
}

TEST(MillingStock, CylinderWithoutRadiusKeepsTheOldStock) {
  FakeHost host;
  EdgeDialogs dialogs;
  DocStock stock(&host, &dialogs);
  stock.OnCylinderStock();
  ASSERT_NE(stock.GetStock(), nullptr);
  EXPECT_EQ(stock.GetStock()->kind, STOCK_CYLINDER);
  EXPECT_EQ(stock.Values().cylinderRemembered, 1);
  Stock *old = stock.GetStock();
  // A radius of 0 is refused before the old stock is touched, yet the command is still the last
  // one used.
  dialogs.cylinderRadius = 0;
  stock.OnCylinderStock();
  EXPECT_EQ(stock.GetStock(), old);
  EXPECT_EQ(host.messages, std::vector<int>{STOCK_MSG_INVALID_PARAMETERS});
  EXPECT_EQ(host.settings.lastStockCommand, CMD_CYLINDER_STOCK);
}

TEST(RegionStock, FlatRegionsAndTurningRegions) {
  FakeHost host;
  host.curves = 1;
  EdgeDialogs dialogs;
  DocStock stock(&host, &dialogs);
  // A square in XY for the extrusion; flat model: the bottom goes down by twice the tool radius.
  host.extents = {0, 0, 0, 1, 1, 0};
  Trace *square = testsupport::traceOf(testsupport::rectOf(0, 0, 1, 1));
  TraceList list = nullptr;
  ASSERT_EQ(traceListAppendTrace(square, &list), 0);
  host.regions = list;
  stock.OnActiveRegionsStock();
  ASSERT_NE(stock.GetStock(), nullptr);
  EXPECT_EQ(stock.GetStock()->kind, STOCK_REGIONS);
  // The model's bottom is at 0 and twice the tool radius comes to 0.5, which puts the base at
  // -0.5.
  EXPECT_DOUBLE_EQ(stock.GetStock()->extrusionBase, -0.5);
  // The square has to be gone before the list is filled again, or the turning commands would get
  // it along with the profile.
  traceFreeList(&list);
  // A profile in XZ revolved about Z, and its offset; a negative offset is refused.
  const std::vector<testsupport::P> profile = {{0.5, 0, 0}, {1, 0, 0}, {1, 0, 2}, {0.5, 0, 2}, {0.5, 0, 0}};
  ASSERT_EQ(traceListAppendTrace(testsupport::traceOf(profile), &list), 0);
  // Set anew because the host still held the list just freed. No command may run between the two.
  host.regions = list;
  stock.OnTurnRevolveStock();
  ASSERT_NE(stock.GetStock(), nullptr);
  EXPECT_EQ(stock.GetStock()->kind, STOCK_TURN_REVOLVE);
  dialogs.turnOffset = -0.1;
  stock.OnTurnPartOffsetStock();
  // The only message of the whole test so far, so the extrusion and the revolution before it were
  // accepted without one.
  EXPECT_EQ(host.messages, std::vector<int>{STOCK_MSG_INVALID_PARAMETERS});
  // The refused offset leaves the revolved stock in place. The same command with 0.1 then replaces
  // it.
  EXPECT_EQ(stock.GetStock()->kind, STOCK_TURN_REVOLVE);
  dialogs.turnOffset = 0.1;
  stock.OnTurnPartOffsetStock();
  ASSERT_NE(stock.GetStock(), nullptr);
  EXPECT_EQ(stock.GetStock()->kind, STOCK_TURN_PART_OFFSET);
  EXPECT_DOUBLE_EQ(stock.Values().turnOffset[0], 0.1);
  traceFreeList(&list);
}

}  // namespace
