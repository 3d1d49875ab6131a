// Lathe operations stepped through the stock model's facade into a kit model, a snapshot saved
// after each: the in-process profile handed to a second roughing, and roughing, finishing and
// parting off leaving the part. The stock's section is judged against the part and the passes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/ClsHeader.h"
#include "machining/cls_transform.h"
#include "machining/stock.h"
#include "machining/ttool.h"
#include "simulation/CutSim.h"
#include "support/kit_bridge.h"
#include "support/kit_turning.h"
#include "support/tmpdir.h"
#include "support/trace_build.h"
#include "support/turn_driver.h"
#include "turning/TPath.h"
#include "turning/TraceTurning.h"

using namespace testsupport;

namespace {

constexpr double kTol = 0.01;
constexpr double kNose = 0.4;

// The stepped shaft of the turning tests in the drivers' plane: radius 15 up to x = 30, radius 10
// up to the free end at x = 60, in a bar of radius 18 reaching x = 62.
const std::vector<P> kPart = {{0, 15}, {30, 15}, {30, 10}, {60, 10}, {60, 0}};
const std::vector<P> kBar = {{0, 0}, {62, 0}, {62, 18}, {0, 18}, {0, 0}};

double shaftRadius(double z) { return z < 30 ? 15 : 10; }

class CutSimTurning : public KitTest {};

// The bar with a kit model made by the facade, its own snapshot saved in the folder.
struct KitShaftBar {
  TempDir dir;
  KitStock k{STOCK_TURN_PROFILE, barProfile(18, 62)};
  int status = ST_OK;
  int saved = 0;   // snapshots saved, naming their files
  KitShaftBar() {
    EXPECT_EQ(stockSnapshotCreate(&k.stock->snapshot), ST_OK);
    status = CutSimCreateModel(CUTSIM_SOLID, 1, 5, dir.at("SD0.sds").c_str(), nullptr, nullptr, k.stock);
  }
  Stock *stock() const { return k.stock; }
  // The stock's section through the facade.
  SectionLoops section() const {
    TraceList list = nullptr;
    const Point3 origin{0, 0, 0}, normal{0, 1, 0};
    EXPECT_EQ(CutSimGetTurnedProfile(&origin, &normal, k.stock->model, &list), ST_OK);
    SectionLoops loops = loopsOf(list);
    traceFreeList(&list);
    return loops;
  }
};

// One run of the operations through the facade as the document steps them: each begun, every
// position cut, the model saved into the operation's snapshot. The status of each operation.
std::vector<int> simulate(KitShaftBar &bar, const std::vector<Mop *> &ops, const std::vector<StockSnapshot *> &after) {
  Stock *stock = bar.stock();
  std::vector<int> out;
  Ring *ring = nullptr;
  EXPECT_EQ(ringCreate(int(sizeof(Mop *)), &ring), ST_OK);
  for (Mop *op : ops) ringAppend(ring, &op);
  SimStepper *stepper = nullptr;
  EXPECT_EQ(simCreateStepper(ring, stock, 1, &stepper), ST_OK);
  EXPECT_EQ(CutSimBeginSimulation(stock, &stepper), ST_OK);
  for (size_t i = 0; i < ops.size(); ++i) {
    int end = 0;
    EXPECT_EQ(simStartOperation(stepper, &end), ST_OK);
    if (end) break;
    int status = CutSimBeginOperation(5, stock, stepper);
    while (status == ST_OK && stepper->operationActive) {
      EXPECT_EQ(simNextPosition(stepper, &end), ST_OK);
      status = CutSimCutMove(stepper, end);
    }
    const std::string path = bar.dir.at("SD" + std::to_string(++bar.saved) + ".sds");
    if (status == ST_OK) status = CutSimSaveSnapshot(stock, path.c_str(), after[i]);
    out.push_back(status);
    if (!simNextOperation(stepper)) break;
  }
  simFreeStepper(&stepper);
  ringFree(&ring);
  return out;
}

// A lathe driver's job for the shaft out of the given stock profile with its insert; the list
// made by the driver.
struct ShaftJob {
  DriverJob job;
  ToolRef *ref = nullptr;
  Mop *op = nullptr;
  ShaftJob(const std::vector<P> &stock, TurnTool *tool) : job(kPart, stock) {
    job.tool = tool;
    job.cut.tolerance = kTol;
    job.clearStockBy(2);
  }
  TurnTool *insert = nullptr;   // owned by the reference once the operation is made
  ~ShaftJob() {
    mopFree(&op);
    ToolFree(&ref);
  }
  ShaftJob(const ShaftJob &) = delete;
  ShaftJob &operator=(const ShaftJob &) = delete;
  template <class Driver>
  void run(Driver driver, int type, const char *name) {
    ASSERT_EQ(clsCreateForOperation(1, name, "T", nullptr, nullptr, nullptr, &job.cls), ST_OK);
    ASSERT_EQ(job.call(driver), ST_OK);
    insert = job.tool;
    op = operationOf(type, insert, job, &ref);
    job.tool = nullptr;
    ASSERT_NE(op, nullptr);
  }
};

TurnTool *diamondInsert() {
  TurnTool *t = nullptr;
  EXPECT_EQ(ttoolCreate("CNMG", kNose, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, TURN_ORIENT_OD_FORWARD, 0,
                        TURN_INSERT_DIAMOND, &t),
            ST_OK);
  return t;
}

std::unique_ptr<ShaftJob> roughing(const std::vector<P> &stock, double allowance) {
  auto r = std::make_unique<ShaftJob>(stock, diamondInsert());
  r->job.cut.topOfCutMode = 1;
  r->job.cut.totalDepthMode = 1;
  r->job.cut.depthPerCutMode = 1;
  r->job.cut.depthPerCut = 2.0;
  r->job.cut.stockAllowance = allowance;
  r->run(TPathTurnRoughing, MOP_TURN_ROUGHING, "Rough");
  return r;
}

// The horizontal cutting passes of a list as (level of the nose's bottom, from, to) along the axis.
struct Pass {
  double bottom, lo, hi;
};

std::vector<Pass> passesOf(const ClsList *cls) {
  std::vector<Pass> out;
  for (const auto &run : cutRuns(listingOf(cls))) {
    if (std::fabs(run.front().y - run.back().y) > 1e-9) continue;
    out.push_back({run.front().y - kNose, std::min(run.front().x, run.back().x), std::max(run.front().x, run.back().x)});
  }
  return out;
}

// A pass takes material when the stock reaches above the nose's lower side somewhere along it,
// the nose's sides past the pass's ends included.
bool takesMaterial(const Pass &pass, const SectionLoops &stock) {
  for (double z = pass.lo - kNose; z <= pass.hi + kNose; z += 0.02) {
    const double off = z < pass.lo ? pass.lo - z : z > pass.hi ? z - pass.hi : 0.0;
    if (off >= kNose) continue;
    const double nose = pass.bottom + kNose - std::sqrt(kNose * kNose - off * off);
    if (outerRadiusAt(stock, z) > nose + kTol) return true;
  }
  return false;
}

// The in-process stock as the lathe drivers take a stock: the section's piece in the first
// quadrant of the drivers' plane (x the axis, y the radius), closed along the axes.
std::vector<P> inProcessStock(Stock *stock, StockSnapshot *snapshot) {
  TraceList list = nullptr;
  const Point3 origin{0, 0, 0}, normal{0, 1, 0};
  EXPECT_EQ(stockGetInProcessProfile(&origin, &normal, stock, snapshot, &list), ST_OK);
  std::vector<Trace *> loops = tracesOf(list);
  EXPECT_EQ(loops.size(), 1u);
  std::vector<P> out;
  if (loops.size() == 1) {
    Trace *copy = nullptr, *profile = nullptr;
    EXPECT_EQ(traceCopy(loops[0], &copy), ST_OK);
    for (RingNode *m = static_cast<RingNode *>(copy->used);;) {
      auto *p = static_cast<TracePoint *>(m->data);
      const double radius = p->x;
      p->x = p->z, p->y = radius, p->z = 0;
      m = m->next;
      if (m == copy->used) break;
    }
    EXPECT_EQ(TraceTurningCreateProfile(copy, &profile), ST_OK);
    if (profile) {
      EXPECT_EQ(TraceTurningCloseProfile(profile), ST_OK);
      out = pointsOf(profile);
    }
    ringFree(&profile);
    ringFree(&copy);
  }
  traceFreeList(&list);
  return out;
}

// The (axis, radius) section loops of a stock profile in the drivers' plane.
SectionLoops loopsOfProfile(const std::vector<P> &profile) {
  std::vector<std::pair<double, double>> loop;
  for (const P &p : profile) loop.push_back({p.y, p.x});
  return {loop};
}

}  // namespace

// The second roughing is made from the stock the first left (its in-process profile), so every
// pass takes material and the stock ends under both operations' passes, never inside the part's
// allowance. Made from the bar, the same roughing cuts air.
TEST_F(CutSimTurning, SecondRoughingCutsOnlyWhatTheFirstLeft) {
  KitShaftBar bar;
  ASSERT_EQ(bar.status, ST_OK);
  Stock *stock = bar.stock();
  const double full = bar.k.volume();
  auto first = roughing(kBar, 1.0);
  StockSnapshot *s1 = nullptr, *s2 = nullptr;
  ASSERT_EQ(stockSnapshotCreate(&s1), ST_OK);
  ASSERT_EQ(stockSnapshotCreate(&s2), ST_OK);
  ASSERT_EQ(simulate(bar, {first->op}, {s1}), std::vector<int>{ST_OK});
  const double afterFirst = bar.k.volume();
  EXPECT_LT(afterFirst, full);
  const SectionLoops left = bar.section();

  // The in-process profile is the section the facade gives, in the drivers' plane.
  const std::vector<P> inProcess = inProcessStock(stock, s1);
  ASSERT_GE(inProcess.size(), 4u);
  const SectionLoops inProcessLoops = loopsOfProfile(inProcess);
  for (double z = 1; z < 61.5; z += 0.5) EXPECT_NEAR(outerRadiusAt(inProcessLoops, z), outerRadiusAt(left, z), kTol) << z;
  EXPECT_EQ(stock->loadedSnapshot, s1);

  auto second = roughing(inProcess, 0.3);
  const std::vector<Pass> passes = passesOf(second->job.cls);
  ASSERT_FALSE(passes.empty());
  for (const Pass &pass : passes) EXPECT_TRUE(takesMaterial(pass, left)) << pass.bottom << " " << pass.lo << ".." << pass.hi;
  {
    auto fromBar = roughing(kBar, 0.3);
    const std::vector<Pass> barPasses = passesOf(fromBar->job.cls);
    EXPECT_TRUE(std::any_of(barPasses.begin(), barPasses.end(), [&](const Pass &p) { return !takesMaterial(p, left); }))
        << "the check sees passes in air";
  }

  ASSERT_EQ(simulate(bar, {second->op}, {s2}), std::vector<int>{ST_OK});
  EXPECT_LT(bar.k.volume(), afterFirst);
  const SectionLoops done = bar.section();
  for (double z = 1; z < 59.5; z += 0.25) {
    if (std::fabs(z - 30) < 1.5) continue;
    double expected = outerRadiusAt(left, z);
    for (const Pass &p : passes)
      if (z > p.lo + 0.5 && z < p.hi - 0.5) expected = std::min(expected, p.bottom);
    const double r = outerRadiusAt(done, z);
    EXPECT_NEAR(r, expected, kTol) << z;
    EXPECT_GE(r, shaftRadius(z) + 0.3 - kTol) << z;
  }
  stockSnapshotFree(&s1);
  stockSnapshotFree(&s2);
}

// Roughing, finishing and parting off in one run: the piece the chuck holds has the part's
// section within the machining tolerance, and each operation's snapshot gives its stock back.
TEST_F(CutSimTurning, RoughFinishAndPartOffLeaveThePart) {
  KitShaftBar bar;
  ASSERT_EQ(bar.status, ST_OK);
  Stock *stock = bar.stock();
  auto rough = roughing(kBar, 0.3);
  ShaftJob finish(kBar, diamondInsert());
  finish.run(TPathTurnFinishing, MOP_TURN_FINISHING, "Finish");
  // The finishing list holds the insert's tip (the programmed point): the facade takes it back off.
  ASSERT_EQ(clsShiftByTurnToolTip(0, finish.op, finish.insert, nullptr, finish.op->cls), ST_OK);
  finish.op->programmedPoint = 0;
  TurnTool *blade = nullptr;
  ASSERT_EQ(ttoolCreate("PART", 0.1, 0, 0.1, 0, 0, 10, 3, 0, 0, 0, 0, 0, TURN_ORIENT_OD_FORWARD, 0,
                        TURN_INSERT_PART_OFF, &blade),
            ST_OK);
  ShaftJob partOff(kBar, blade);
  partOff.job.cut.partOffZ = 45;
  partOff.job.cut.stubRadius = 0;
  partOff.run(TPathTurnPartingOff, MOP_TURN_PARTING_OFF, "Part off");

  std::vector<StockSnapshot *> after(3, nullptr);
  for (auto *&s : after) ASSERT_EQ(stockSnapshotCreate(&s), ST_OK);
  ASSERT_EQ(simulate(bar, {rough->op, finish.op, partOff.op}, after), (std::vector<int>{ST_OK, ST_OK, ST_OK}));

  // Two pieces: the one the chuck holds from the face at 0, and the end that fell off.
  SectionLoops loops = bar.section();
  ASSERT_EQ(loops.size(), 2u);
  auto minZ = [](const std::vector<std::pair<double, double>> &loop) {
    double lo = 1e9;
    for (const auto &p : loop) lo = std::min(lo, p.second);
    return lo;
  };
  std::sort(loops.begin(), loops.end(), [&](const auto &a, const auto &b) { return minZ(a) < minZ(b); });
  EXPECT_NEAR(minZ(loops[0]), 0, kTol);
  const SectionLoops held = {loops[0]};
  double heldEnd = -1e9;
  for (const auto &p : loops[0]) heldEnd = std::max(heldEnd, p.second);
  EXPECT_NEAR(heldEnd, 45, 0.2);
  // Every vertex of the held piece's outer side lies on the part (the inner corner keeps the
  // nose's fillet), and the radius between them is the part's.
  for (const auto &[x, z] : loops[0]) {
    if (x < 0.5 || z < 0.5 || z > heldEnd - 0.5 || std::fabs(z - 30) < 0.5) continue;
    EXPECT_LE(polylineDistance(kPart, z, x), kTol) << "(" << x << ", " << z << ")";
  }
  for (double z = 0.5; z < heldEnd - 0.5; z += 0.25) {
    if (std::fabs(z - 30) >= 0.5) {
      EXPECT_NEAR(outerRadiusAt(held, z), shaftRadius(z), kTol) << z;
    }
  }

  // Each snapshot gives its operation's stock: roughed to the allowance, finished, parted.
  struct Case { int snapshot; size_t pieces; double allowance, slack; };
  for (const Case c : {Case{0, 1, 0.3, 2.0}, Case{1, 1, 0.0, 0.0}, Case{2, 2, 0.0, 0.0}}) {
    SCOPED_TRACE(c.snapshot);
    ASSERT_EQ(CutSimRestoreSnapshot(after[size_t(c.snapshot)], stock), ST_OK);
    const SectionLoops now = bar.section();
    EXPECT_EQ(now.size(), c.pieces);
    for (double z = 1; z < 44; z += 0.5) {
      if (std::fabs(z - 30) < 1.5) continue;
      const double r = outerRadiusAt(now, z);
      EXPECT_GE(r, shaftRadius(z) + c.allowance - kTol) << z;
      EXPECT_LE(r, shaftRadius(z) + c.allowance + c.slack + kTol) << z;
    }
  }
  for (auto *&s : after) stockSnapshotFree(&s);
}
