#pragma once
// A turning document, lathe drivers that record their calls, and the four managers wired to the
// fakes of mop_fakes.h.

#include <memory>
#include <set>
#include <vector>

#include "machining/DTool.h"
#include "machining/cls.h"
#include "machining/stock.h"
#include "machining/ttool.h"
#include "managers/drillman.h"
#include "managers/mopman_links.h"
#include "managers/turnman.h"
#include "mop_fakes.h"
#include "support/trace_build.h"

namespace turnfakes {

using testsupport::P;

struct FakeDoc : mopfakes::FakeDocument {
  Stock *stock = nullptr;
  bool hasBox = false;
  BBox box{};
  Stock *ActiveStock() override { return stock; }
  bool GetPartBoundingBox(BBox *out) override {
    if (hasBox) *out = box;
    return hasBox;
  }
};

// The in-process profiles: the snapshot asked for is recorded; the profile is a rectangle in the
// XZ plane of the world, x along the spindle.
struct FakeTurnDoc : TurnDocument {
  FakeDoc *doc = nullptr;
  int curveCount = 0;
  std::vector<Trace *> curves;   // what SelectAllCurves links
  std::set<const StockSnapshot *> valid;
  StockSnapshot *own = nullptr;
  Stock madeStock{};
  int stocksMade = 0, simulations = 0, slices = 0;
  double madeLength = 0, madeRadius = 0;
  Point3 madeBase{};
  std::vector<const StockSnapshot *> profilesAsked;
  double stockLength = 62, stockRadius = 18;

  int GetCurveCount() override { return curveCount; }
  void SelectAllCurves() override { mopfakes::linkRegions(curves, doc->Regions()); }
  int CreateStockAroundBox(const Point3 &base, const Point3 &, const Point3 &, double length, double radius) override {
    ++stocksMade;
    madeBase = base;
    madeLength = length;
    madeRadius = radius;
    doc->stock = &madeStock;
    return 0;
  }
  bool StockHasModel(Stock *) override { return true; }
  StockSnapshot *StockOwnSnapshot(Stock *) override { return own; }
  bool SnapshotIsValid(const StockSnapshot *s) override { return s && valid.count(s); }
  Mop *simulatedThrough = nullptr;
  int SimulatePreviousOperations(Mop *op) override {
    simulatedThrough = op;
    ++simulations;
    return 0;
  }
  int InProcessProfile(Stock *, StockSnapshot *snapshot, TraceList *out) override {
    profilesAsked.push_back(snapshot);
    return rectangle(out);
  }
  int SliceStock(Stock *, TraceList *out) override {
    ++slices;
    return rectangle(out);
  }
  int rectangle(TraceList *out) {
    // World XZ: x is the spindle axis, z = 0 the axis... the lathe frame maps (x, y, z) to (z, x, y),
    // so a world profile (z along the spindle, x the radius) is written here.
    const std::vector<P> pts = {{0, 0, 0}, {0, 0, stockLength}, {stockRadius, 0, stockLength},
                                {stockRadius, 0, 0}, {0, 0, 0}};
    return traceListAppendTrace(testsupport::traceOf(pts), out);
  }
};

// Lathe and hole drivers that record their calls and write two moves (and an arc when asked).
struct FakeTurnDrivers : TurnDrivers {
  std::vector<int> turnTypes;
  std::vector<bool> holeLathe;
  int status = 0;
  int stockProfileCount = -1;
  bool writeArc = false;
  int Turn(int type, const Stock *, const TurnTool *, TurnCutParams *, const TurnEngRetParams *, const MopFeeds *,
           const ClearancePlane *, const ClearancePlane *, const ClearancePlane *, TraceList, TraceList stock,
           ClsList *cls) override {
    turnTypes.push_back(type);
    stockProfileCount = stock ? bslistCount(stock) : 0;
    if (status) return status;
    const Point3 a{10, 5, 0}, b{0, 5, 0}, m{-0.7071067811865476, 4.707106781186548, 0}, c{-1, 4, 0};
    clsAddMove(0, &a, cls);
    clsAddMove(0, &b, cls);
    if (writeArc) {
      clsAddArcThroughPoints(&b, &m, &c, cls);
      clsAddPoint(&c, cls);
    }
    return 0;
  }
  int Hole(bool lathe, const GeomSet *, const CurveSet *, const DrillTool *, const MopFeeds *, const TraceList *,
           const HoleCycleParams *, const HoleEngRetParams *, const ClearancePlane *, ClsList *cls) override {
    holeLathe.push_back(lathe);
    if (status) return status;
    const Point3 a{0, 0, 5};
    clsAddMove(0, &a, cls);
    return 0;
  }
};

// The four managers over the fakes.
struct Bench {
  FakeDoc doc;
  mopfakes::FakeSheets sheets;
  FakeTurnDoc tdoc;
  FakeTurnDrivers drivers;
  ManagerGenerators generators;
  std::unique_ptr<CMopMan> man;
  std::unique_ptr<CTurnMan> turn;
  std::unique_ptr<CDrillMan> drill;
  std::unique_ptr<CTurnDrillMan> turnDrill;
  TurnTool insert{};
  DrillTool drillTool{};
  ToolRef turnRef{TOOL_KIND_TURN, nullptr, &insert};
  ToolRef drillRef{TOOL_KIND_DRILL, nullptr, &drillTool};
  std::vector<Trace *> owned;

  explicit Bench(TurnDrivers *real = nullptr) {
    tdoc.doc = &doc;
    TurnDrivers *d = real ? real : &drivers;
    man = std::make_unique<CMopMan>(&doc, &sheets, &generators);
    turn = std::make_unique<CTurnMan>(&doc, &tdoc, &sheets, d);
    drill = std::make_unique<CDrillMan>(&doc, &tdoc, &sheets, d);
    turnDrill = std::make_unique<CTurnDrillMan>(&doc, &tdoc, &sheets, d);
    generators.turn = turn.get();
    generators.drill = drill.get();
    generators.turnDrill = turnDrill.get();
    mopLinkManagers(man.get(), drill.get(), turn.get(), turnDrill.get());
    doc.manager = man.get();
    insert.insertKind = TURN_INSERT_DIAMOND;
    std::snprintf(insert.name, sizeof insert.name, "CNMG");
    drillTool.kind = DTOOL_DRILL;
    doc.active = &turnRef;
  }
  ~Bench() {
    man->CloseSheets();
    mopfakes::unlinkRegions(doc.Regions());
    for (Trace *t : owned) ringFree(&t);
  }
  Bench(const Bench &) = delete;
  Bench &operator=(const Bench &) = delete;

  Trace *curve(const std::vector<P> &points) {
    owned.push_back(testsupport::traceOf(points));
    return owned.back();
  }
  // One region curve selected: a profile in the world XZ plane (z along the spindle, x the radius).
  void selectProfile() {
    mopfakes::linkRegions({curve({{15, 0, 0}, {15, 0, 30}, {10, 0, 30}, {10, 0, 60}, {0, 0, 60}})}, doc.Regions());
  }
  MopRequest *lastRequest() { return sheets.opened.empty() ? nullptr : sheets.opened.back(); }
};

}  // namespace turnfakes
