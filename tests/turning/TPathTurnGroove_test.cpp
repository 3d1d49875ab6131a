// Groove roughing and groove finishing, judged the way a machinist looks at a grooving toolpath:
// the insert (its width, its two nose radii and the blade behind them) swept along the moves
// never enters the part, takes the groove's material down to the floor, never plunges wider than
// itself and never rapids through material it has not cut yet.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/ClsHeader.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/cls_transform.h"
#include "machining/mop.h"
#include "machining/ttool.h"
#include "support/trace_build.h"
#include "support/turn_driver.h"
#include "turning/TPath.h"
#include "turning/TPath_groove.h"
#include "turning/TraceTurning_groove.h"

using namespace testsupport;

namespace {

const std::string kStars = "***********************************";

// A shaft of radius 20 with a groove 10 wide and 5 deep from x = 30 to 40, in a bar of radius 22.
const std::vector<P> kGrooved = {{0, 20}, {30, 20}, {30, 15}, {40, 15}, {40, 20}, {60, 20}, {60, 0}};
// The same with walls that open by 2 over the depth: the floor from x = 32 to 40.
const std::vector<P> kAngled = {{0, 20}, {30, 20}, {32, 15}, {40, 15}, {42, 20}, {60, 20}, {60, 0}};
const std::vector<P> kBar = {{0, 0}, {62, 0}, {62, 22}, {0, 22}, {0, 0}};
// A bushing with a bore of radius 10 and a groove 3 deep from x = 20 to 28 inside it.
const std::vector<P> kBored = {{0, 25}, {40, 25}, {40, 10}, {28, 10}, {28, 13}, {20, 13}, {20, 10}, {0, 10}};
const std::vector<P> kTube = {{0, 8}, {42, 8}, {42, 25}, {0, 25}, {0, 8}};
// A shaft end with a face groove 6 deep between the radii 4 and 12.
const std::vector<P> kFaced = {{0, 20}, {60, 20}, {60, 12}, {54, 12}, {54, 4}, {60, 4}, {60, 0}};
const std::vector<P> kFacedStock = {{0, 0}, {61, 0}, {61, 20}, {0, 20}, {0, 0}};

// A grooving job: an insert `width` wide with nose radius 0.2 held at its reference point
// `programPoint`, the groove picked between its two top corners, plunges of 2 and then 1.5,
// 80 % of the width a step, links 2 beyond the stock.
struct Job : DriverJob {
  Job(const std::vector<P> &partProfile, const std::vector<P> &stockProfile, int approach, P start, P end, double width = 3,
      int programPoint = 1, double radius = 0.2)
      : DriverJob(partProfile, stockProfile) {
    bsInitTolerances(1);
    EXPECT_EQ(ttoolCreate("GROOVE", radius, 0, 4, 6, width, 20, 12, 0, 0, 0, 0, 0,
                          approach == TURN_APPROACH_INNER ? TURN_ORIENT_ID_FORWARD : TURN_ORIENT_OD_FORWARD,
                          programPoint, TURN_INSERT_GROOVE, &tool),
              ST_OK);
    cut.tolerance = 0.01;
    cut.approachType = approach;
    cut.useContainment = 1;
    cut.containZ1 = start.x;
    cut.containX1 = start.y;
    cut.containZ2 = end.x;
    cut.containX2 = end.y;
    cut.grooveStepOverMode = 0;
    cut.grooveStepPercent = 80;
    cut.grooveFirstPlunge = 2;
    cut.grooveNextPlunge = 1.5;
    clearStockBy(2);
    feeds.spindleSpeed = 800;
    EXPECT_EQ(clsCreateForOperation(1, "Groove", "GROOVE", nullptr, nullptr, nullptr, &cls), ST_OK);
  }
  int rough() { return call(TPathTurnGrooveRoughing); }
  int finish() { return call(TPathTurnGrooveFinishing); }
};

Job outerJob(const std::vector<P> &part = kGrooved, P end = {40, 20}) {
  return Job(part, kBar, TURN_APPROACH_OUTER, {30, 20}, end);
}

// ---------------------------------------------------------------------------------------------
// The checker. It works in the frame of the groove: u across it, v out of it toward the approach
// side (outer diameter: u = x, v = y; bore: u = x, v = -y; face: u = y, v = x). The insert's blade
// reaches without end toward +v, so what it takes from a column of material (fixed u) is all
// above its lowest point there; a column's state is the lowest v the insert has reached in it.

struct Insert {
  double minus, plus;   // reach from the reference point toward -u and +u
  double radius;        // nose radius; the reference point lies at the height of the nose centres
  // The lowest v of the insert at offset du from the reference point (none outside its width).
  bool lowest(double du, double *v) const {
    if (du < -minus || du > plus) return false;
    const double left = -minus + radius, right = plus - radius;
    double d = 0;
    if (du < left) d = left - du;
    if (du > right) d = du - right;
    *v = -std::sqrt(std::max(0.0, radius * radius - d * d));
    return true;
  }
};

struct Frame {
  int approach;
  double u(const Move &m) const { return approach == TURN_APPROACH_FACE ? m.y : m.x; }
  double v(const Move &m) const {
    return approach == TURN_APPROACH_FACE ? m.x : approach == TURN_APPROACH_INNER ? -m.y : m.y;
  }
  double u(const P &p) const { return approach == TURN_APPROACH_FACE ? p.y : p.x; }
  double v(const P &p) const {
    return approach == TURN_APPROACH_FACE ? p.x : approach == TURN_APPROACH_INNER ? -p.y : p.y;
  }
};

// The highest v at which a polyline crosses the column u (or -1e300 when it does not).
double highestAt(const Frame &f, const std::vector<P> &line, double u) {
  double best = -1e300;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const double u0 = f.u(line[i]), u1 = f.u(line[i + 1]), v0 = f.v(line[i]), v1 = f.v(line[i + 1]);
    if ((u < std::min(u0, u1)) || (u > std::max(u0, u1)) || u0 == u1) continue;
    best = std::max(best, v0 + (v1 - v0) * (u - u0) / (u1 - u0));
  }
  return best;
}

struct Verdict {
  double gouge = 0;          // deepest the insert went into the part
  double rapidThrough = 0;   // deepest a move that is no cut went into uncut material
  double left = 0;           // thickest material left in the groove
  double leftAwayFromCorners = 0;   // the same, more than two nose radii from the groove's corners
  double floorReached = 1e300;      // how far the insert stayed above the floor at best
};

// Judges the moves of the list in order; the material left is measured over the columns of the
// groove from u0 to u1, below its top `top` (what lies above belongs to the turned diameter), with
// the corners where the profile turns inside it.
Verdict judge(const Frame &f, const std::vector<Move> &moves, const Insert &insert, const std::vector<P> &part,
              const std::vector<P> &stock, double u0, double u1, double top, const std::vector<double> &corners) {
  const double h = 0.01;
  const double lo = u0 - insert.minus - insert.plus - 1, hi = u1 + insert.minus + insert.plus + 1;
  const int n = int((hi - lo) / h);
  std::vector<double> partV(n), stockV(n), reach(n, 1e300);
  for (int i = 0; i < n; ++i) {
    const double u = lo + (i + 0.5) * h;
    partV[i] = highestAt(f, part, u);
    stockV[i] = highestAt(f, stock, u);
  }
  Verdict out;
  for (size_t k = 1; k < moves.size(); ++k) {
    const Move &a = moves[k - 1], &b = moves[k];
    const bool cutting = b.motion == MOTION_CUT;
    const double du = f.u(b) - f.u(a), dv = f.v(b) - f.v(a);
    const int steps = std::max(1, int(std::ceil(std::hypot(du, dv) / (h / 2))));
    std::vector<double> after = reach;
    for (int s = 0; s <= steps; ++s) {
      const double t = double(s) / steps, cu = f.u(a) + t * du, cv = f.v(a) + t * dv;
      const int first = std::max(0, int((cu - insert.minus - lo) / h) - 1);
      const int last = std::min(n - 1, int((cu + insert.plus - lo) / h) + 1);
      for (int i = first; i <= last; ++i) {
        double low = 0;
        if (!insert.lowest(lo + (i + 0.5) * h - cu, &low)) continue;
        const double bottom = cv + low;
        out.gouge = std::max(out.gouge, partV[i] - bottom);
        // Uncut material of the column lies between the part and the lower of the stock and
        // what was reached before this move.
        const double uncut = std::min(stockV[i], reach[i]);
        if (!cutting && uncut > partV[i])
          out.rapidThrough = std::max(out.rapidThrough, uncut - std::max(bottom, partV[i]));
        after[i] = std::min(after[i], bottom);
      }
    }
    reach = after;
  }
  for (int i = 0; i < n; ++i) {
    const double u = lo + (i + 0.5) * h;
    if (u < u0 || u > u1) continue;
    const double left = std::min({stockV[i], reach[i], top}) - partV[i];
    out.left = std::max(out.left, left);
    out.floorReached = std::min(out.floorReached, left);
    bool nearCorner = u - u0 < 2 * insert.radius || u1 - u < 2 * insert.radius;
    for (double c : corners) nearCorner = nearCorner || std::fabs(u - c) < 2 * insert.radius;
    if (!nearCorner) out.leftAwayFromCorners = std::max(out.leftAwayFromCorners, left);
  }
  return out;
}

std::ostream &operator<<(std::ostream &os, const Verdict &v) {
  return os << "gouge " << v.gouge << ", rapid through " << v.rapidThrough << ", left " << v.left
            << ", left away from corners " << v.leftAwayFromCorners << ", floor " << v.floorReached;
}

// The moves of the list as a path: a point that repeats the one before (a pass written from the
// point the tool is already at) is no move.
std::vector<Move> pathOf(const Listing &l) {
  std::vector<Move> path;
  for (const Move &m : l.moves)
    if (path.empty() || std::hypot(m.x - path.back().x, m.y - path.back().y) > 1e-9) path.push_back(m);
  return path;
}

// Reach of the insert toward -u and +u: the centre reference point in the middle, the left and
// right nose centres one nose radius in from their side (u runs along x for these checks).
Insert insertOf(double width, double radius, int programPoint) {
  if (programPoint == 0) return {radius, width - radius, radius};
  if (programPoint == 2) return {width - radius, radius, radius};
  return {width / 2, width / 2, radius};
}

}  // namespace

TEST(TurnGroove, ChecksInTheirOrderBeforeAnyGeometry) {
  struct Case {
    const char *what;
    std::function<void(Job &)> edit;
    int expected;
    bool busy;
  };
  const Case cases[] = {
      {"null tool", [](Job &j) { ttoolFree(&j.tool); }, ST_NULL_REF, false},
      {"no part", [](Job &j) { traceFreeList(&j.part.list); }, ST_NOTHING_TO_CUT, false},
      {"negative groove tolerance", [](Job &j) { j.cut.grooveTolerance = -1; }, TURN_ERR_BAD_INPUTS, false},
      {"total width not a number", [](Job &j) { j.cut.grooveTotalWidth = std::nan(""); }, TURN_ERR_BAD_INPUTS,
       false},
      {"negative step per cut", [](Job &j) { j.cut.grooveStepPerCut = -0.1; }, TURN_ERR_BAD_INPUTS, false},
      {"negative second allowance", [](Job &j) { j.cut.grooveAllowance2 = -0.1; }, TURN_ERR_BAD_STOCK_VALUES,
       false},
      {"step wider than the total",
       [](Job &j) {
         j.cut.multiplePasses = 1;
         j.cut.grooveTotalWidth = 0.1;
         j.cut.grooveStepPerCut = 0.2;
       },
       TURN_ERR_BAD_CUT_DEPTH, false},
      {"negative engage", [](Job &j) { j.engRet.outerMoves.engage.length = -1; }, TURN_ERR_BAD_INPUTS, false},
      {"bore approach with an outer turning tool",
       [](Job &j) {
         ttoolFree(&j.tool);
         ttoolCreate("CNMG", 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, TURN_ORIENT_OD_FORWARD, 0,
                     TURN_INSERT_DIAMOND, &j.tool);
         j.cut.approachType = TURN_APPROACH_INNER;
       },
       TURN_ERR_BAD_APPROACH, false},
      {"tolerance below 1e-6", [](Job &j) { j.cut.tolerance = 1e-7; }, ST_BAD_TOLERANCE, true},
      {"no containment: the whole profile is no groove", [](Job &j) { j.cut.useContainment = 0; }, ST_NOTHING_TO_CUT,
       true},
      {"start and end on one point", [](Job &j) { j.cut.containZ2 = 30; }, ST_FAILURE, true},
  };
  for (int driver : {TPATH_DRIVER_GROOVE_ROUGHING, TPATH_DRIVER_GROOVE_FINISHING}) {
    const std::string name = driver == TPATH_DRIVER_GROOVE_ROUGHING ? "Rough" : "Finish";
    for (const Case &c : cases) {
      SCOPED_TRACE(name + ": " + c.what);
      LogFile log;
      RecordingHost host;
      Job job = outerJob();
      c.edit(job);
      const Point3 stale{1, 2, 0};
      clsAddPoint(&stale, job.cls);
      const TurnEngRetParams before = job.engRet;
      EXPECT_EQ(driver == TPATH_DRIVER_GROOVE_ROUGHING ? job.rough() : job.finish(), c.expected);
      EXPECT_EQ(host.busyBegun, c.busy ? 1 : 0);
      EXPECT_EQ(IsBusy(), 0);
      EXPECT_EQ(job.cls->records, nullptr);
      EXPECT_EQ(log.texts(), (std::vector<std::string>{"Starting Turn Groove " + name + " Machining    " + kStars,
                                                        "Ending Turn Groove " + name + " Machining    " + kStars}));
      EXPECT_EQ(std::memcmp(&before, &job.engRet, sizeof before), 0);
    }
  }
  Job job = outerJob();
  EXPECT_EQ(TPathTurnGrooveRoughing(nullptr, job.tool, nullptr, &job.engRet, &job.feeds, &job.od, &job.id, &job.face,
                                    job.part.list, job.stock.list, job.cls),
            ST_NULL_REF);
  EXPECT_EQ(TPathTurnGrooveFinishing(nullptr, job.tool, &job.cut, &job.engRet, &job.feeds, &job.od, &job.id,
                                     nullptr, job.part.list, job.stock.list, job.cls),
            ST_NULL_REF);
}

namespace {

struct GrooveCase {
  const char *what;
  std::vector<P> part, stock;
  int approach;
  P start, end;
  int programPoint;
  double topOfCut;
  double u0, u1;                  // the groove across, between its top corners
  double floor0, floor1;          // its floor
  std::vector<double> corners;    // where the profile turns inside the groove
  bool wholeFloor;                // roughing cuts every column of the floor down to the part
};

const GrooveCase kGrooves[] = {
    {"outer diameter, centre reference", kGrooved, kBar, TURN_APPROACH_OUTER, {30, 20}, {40, 20}, 1, 22, 30, 40, 30,
     40, {}, true},
    {"outer diameter, left nose", kGrooved, kBar, TURN_APPROACH_OUTER, {30, 20}, {40, 20}, 0, 22, 30, 40, 30, 40, {},
     true},
    {"outer diameter, right nose, picked from the end", kGrooved, kBar, TURN_APPROACH_OUTER, {40, 20}, {30, 20}, 2,
     22, 30, 40, 30, 40, {}, true},
    {"angled walls", kAngled, kBar, TURN_APPROACH_OUTER, {30, 20}, {42, 20}, 1, 22, 30, 42, 32, 40, {32, 40}, false},
    {"bore", kBored, kTube, TURN_APPROACH_INNER, {28, 10}, {20, 10}, 1, 8, 20, 28, 20, 28, {}, true},
    {"face", kFaced, kFacedStock, TURN_APPROACH_FACE, {60, 12}, {60, 4}, 1, 61, 4, 12, 4, 12, {}, true},
};

}  // namespace

TEST(TurnGrooveRoughing, PlungesClearTheGrooveWithoutTouchingThePart) {
  for (const GrooveCase &c : kGrooves) {
    SCOPED_TRACE(c.what);
    Job job(c.part, c.stock, c.approach, c.start, c.end, 3, c.programPoint);
    job.cut.topOfCut = c.topOfCut;
    const TurnEngRetParams before = job.engRet;
    ASSERT_EQ(job.rough(), ST_OK);
    EXPECT_EQ(std::memcmp(&before, &job.engRet, sizeof before), 0);
    const std::vector<Move> moves = pathOf(listingOf(job.cls));
    const Frame f{c.approach};
    // Every cutting move is a plunge straight into the groove, followed by its return.
    int plunges = 0;
    std::vector<double> across;
    for (size_t k = 1; k < moves.size(); ++k) {
      const Move &a = moves[k - 1], &b = moves[k];
      if (b.motion != MOTION_CUT) continue;
      ++plunges;
      EXPECT_NEAR(f.u(a), f.u(b), 1e-9) << "a cut across the groove at move " << k;
      EXPECT_LT(f.v(b), f.v(a)) << k;
      ASSERT_LT(k + 1, moves.size());
      EXPECT_EQ(moves[k + 1].motion, MOTION_TURN_RETRACT) << k;
      EXPECT_NEAR(f.u(moves[k + 1]), f.u(a), 1e-9);
      EXPECT_NEAR(f.v(moves[k + 1]), f.v(a), 1e-9);
      across.push_back(f.u(b));
    }
    EXPECT_GT(plunges, 4);
    // Neighbouring plunges lie no further apart than the step: no rib is left between them.
    std::sort(across.begin(), across.end());
    for (size_t i = 1; i < across.size(); ++i) EXPECT_LE(across[i] - across[i - 1], 0.8 * 3 + 1e-6);
    const Verdict v =
        judge(f, moves, insertOf(3, 0.2, c.programPoint), c.part, c.stock, c.floor0, c.floor1,
              Frame{c.approach}.v(c.start), c.corners);
    SCOPED_TRACE(::testing::Message() << v);
    EXPECT_LE(v.gouge, 0.011);
    EXPECT_LE(v.rapidThrough, 0.011);
    EXPECT_LE(v.floorReached, 0.02);
    if (c.wholeFloor) {
      EXPECT_LE(v.left, 0.2 + 0.02);
      EXPECT_LE(v.leftAwayFromCorners, 0.02);
    }
  }
}

// Finishing after roughing: the insert runs down one wall, along the floor and up the other,
// taking what roughing left (the steps on angled walls) without touching the part.
TEST(TurnGrooveFinishing, FollowsBothWallsAndTheFloor) {
  for (const GrooveCase &c : kGrooves) {
    SCOPED_TRACE(c.what);
    Job rough(c.part, c.stock, c.approach, c.start, c.end, 3, c.programPoint);
    Job finish(c.part, c.stock, c.approach, c.start, c.end, 3, c.programPoint);
    rough.cut.topOfCut = finish.cut.topOfCut = c.topOfCut;
    finish.cut.passCount = 7;
    ASSERT_EQ(rough.rough(), ST_OK);
    ASSERT_EQ(finish.finish(), ST_OK);
    EXPECT_EQ(finish.cut.passCount, 1);
    std::vector<Move> moves = pathOf(listingOf(rough.cls));
    const std::vector<Move> finishing = pathOf(listingOf(finish.cls));
    moves.insert(moves.end(), finishing.begin(), finishing.end());
    const Frame f{c.approach};
    EXPECT_EQ(cutRuns(listingOf(finish.cls)).size(), 1u);
    const Verdict v = judge(f, moves, insertOf(3, 0.2, c.programPoint), c.part, c.stock, c.u0, c.u1, f.v(c.start),
                            c.corners);
    SCOPED_TRACE(::testing::Message() << v);
    EXPECT_LE(v.gouge, 0.011);
    EXPECT_LE(v.rapidThrough, 0.011);
    EXPECT_LE(v.left, 0.2 + 0.02);
    EXPECT_LE(v.leftAwayFromCorners, 0.02);
  }
}

// Several passes: the groove width 1 in steps of 0.5 makes 3 passes, the farthest from the
// part first and the last on the groove pass; the passes leave the allowance on every wall.
TEST(TurnGrooveFinishing, MultiplePassesOneStepApart) {
  Job job = outerJob();
  job.cut.topOfCut = 22;
  job.cut.multiplePasses = 1;
  job.cut.grooveTotalWidth = 1;
  job.cut.grooveStepPerCut = 0.5;
  job.cut.stockAllowance = 0.1;
  ASSERT_EQ(job.finish(), ST_OK);
  EXPECT_EQ(job.cut.passCount, 3);
  const auto runs = cutRuns(listingOf(job.cls));
  ASSERT_EQ(runs.size(), 3u);
  // Each run's lowest point: the floor pass 0.2 + 0.1 above the floor, then a step above it.
  std::vector<double> lowest;
  for (const auto &run : runs) {
    double low = 1e300;
    for (const Move &m : run) low = std::min(low, m.y);
    lowest.push_back(low);
  }
  EXPECT_NEAR(lowest[0], 15.3 + 1.0, 1e-6);
  EXPECT_NEAR(lowest[1], 15.3 + 0.5, 1e-6);
  EXPECT_NEAR(lowest[2], 15.3, 1e-6);
  // The last pass keeps the allowance from both walls: the reference point 1.5 + 0.1 inside.
  double left = 1e300, right = -1e300;
  for (const Move &m : runs[2]) {
    left = std::min(left, m.x);
    right = std::max(right, m.x);
  }
  EXPECT_NEAR(left, 31.6, 1e-6);
  EXPECT_NEAR(right, 38.4, 1e-6);
  // A step that gives no count is refused.
  Job none = outerJob();
  none.cut.multiplePasses = 1;
  EXPECT_EQ(none.finish(), TURN_ERR_BAD_CUT_DEPTH);
}

namespace {

// The depth of each Z-level section of the list: the deepest end of its cutting moves.
std::vector<double> sectionDepths(const ClsList *cls) {
  std::vector<double> depths;
  auto *head = static_cast<ClsRecord *>(cls->records);
  const ClsRecord *r = head;
  int motion = 0;
  do {
    if (r->type == CLS_MOTION) {
      if (r->motion == MOTION_ZLEVEL) depths.push_back(1e300);
      motion = r->motion;
    } else if (r->type == CLS_GOTO && motion == MOTION_CUT && !depths.empty()) {
      depths.back() = std::min(depths.back(), static_cast<const ClsGoto *>(r->payload)->y);
    }
    r = r->next;
  } while (r != head);
  return depths;
}

}  // namespace

// The levels of roughing from the top line (the top of cut 22 plus the nose radius) down to the
// floor pass: 2 first, then 1.5 each, the last one on the floor pass.
TEST(TurnGrooveRoughing, DepthLevelsFromTheTopOfCut) {
  Job job = outerJob();
  job.cut.topOfCut = 22;
  ASSERT_EQ(job.rough(), ST_OK);
  const std::vector<double> depths = sectionDepths(job.cls);
  const std::vector<double> expected = {20.2, 18.7, 17.2, 15.7, 15.2};
  ASSERT_EQ(depths.size(), expected.size());
  for (size_t i = 0; i < depths.size(); ++i) EXPECT_NEAR(depths[i], expected[i], 1e-9) << i;
  Job flat = outerJob();
  flat.cut.topOfCut = 22;
  flat.cut.grooveNextPlunge = 0;
  EXPECT_EQ(flat.rough(), TURN_ERR_BAD_CUT_DEPTH);
  Job mode = outerJob();
  mode.cut.grooveStepOverMode = 7;
  EXPECT_EQ(mode.rough(), GROOVE_ERR_BAD_STEPOVER);
}

// The whole groove is entered once and left once: approach and engage before the first plunge of
// the first level, depart after the last return of the last level, with one level or several.
TEST(TurnGrooveRoughing, EntersAndLeavesTheGrooveOnce) {
  for (double firstPlunge : {10.0, 2.0}) {
    SCOPED_TRACE(firstPlunge);
    Job job = outerJob();
    job.cut.topOfCut = 22;
    job.cut.grooveFirstPlunge = firstPlunge;
    EntryExitMoves &m = job.engRet.outerMoves;
    m.approach = {2, 0, 1.0, 90.0};
    m.engage = {2, 0, 0.5, 90.0};
    m.retract = {2, 0, 0.5, 90.0};
    m.depart = {2, 0, 1.0, 90.0};
    const TurnEngRetParams before = job.engRet;
    ASSERT_EQ(job.rough(), ST_OK);
    EXPECT_EQ(std::memcmp(&before, &job.engRet, sizeof before), 0);
    const Listing l = listingOf(job.cls);
    EXPECT_EQ(sectionDepths(job.cls).size(), firstPlunge > 5 ? 1u : 5u);
    const auto count = [&](int motion) { return std::count(l.motions.begin(), l.motions.end(), motion); };
    EXPECT_EQ(count(MOTION_TURN_APPROACH), 1);
    EXPECT_EQ(count(MOTION_TURN_ENGAGE), 1);
    EXPECT_EQ(count(MOTION_TURN_DEPART), 1);
    const std::vector<Move> moves = pathOf(l);
    size_t firstCut = moves.size(), lastCut = 0, approach = 0, depart = 0;
    for (size_t k = 0; k < moves.size(); ++k) {
      if (moves[k].motion == MOTION_CUT) firstCut = std::min(firstCut, k), lastCut = k;
      if (moves[k].motion == MOTION_TURN_APPROACH) approach = k;
      if (moves[k].motion == MOTION_TURN_DEPART) depart = k;
    }
    EXPECT_LT(approach, firstCut);
    EXPECT_GT(depart, lastCut);
  }
}

// ---------------------------------------------------------------------------------------------
// The road to the machine: a groove roughed and finished, mapped out of the turning plane,
// written as a CL file and posted for a lathe control.

namespace {

struct Operation {
  Mop mop{};
  ToolRef *ref = nullptr;
  MopFeeds feeds{};
  Operation(const char *name, int type, TurnTool *tool, int number) {
    std::snprintf(mop.name, sizeof mop.name, "%s", name);
    mop.type = type;
    EXPECT_EQ(ToolCreate(TOOL_KIND_TURN, tool, 0, nullptr, nullptr, nullptr, &ref), ST_OK);
    static_cast<TurnTool *>(ref->tool)->toolNumber = number;
    mop.tool = ref;
    feeds.spindleSpeed = 600;
    feeds.cutFeed = 0.05;
    feeds.plungeFeed = 0.04;
    feeds.approachFeed = feeds.engageFeed = feeds.retractFeed = feeds.departFeed = 0.1;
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
};

}  // namespace

TEST(TurnGroovePost, GrooveJobPostsToALatheProgram) {
#ifndef ZQPOSTC_PATH
  GTEST_SKIP() << "the post-processor ZQPostC is not part of this build";
#else
  if (access(ZQPOSTC_PATH, X_OK) != 0) GTEST_SKIP() << "the post-processor is not built: " << ZQPOSTC_PATH;
  Job rough = outerJob(), finish = outerJob();
  rough.cut.topOfCut = finish.cut.topOfCut = 22;
  Operation roughOp("Groove rough", TPATH_DRIVER_GROOVE_ROUGHING, rough.tool, 5);
  Operation finishOp("Groove finish", TPATH_DRIVER_GROOVE_FINISHING, finish.tool, 5);
  rough.tool = finish.tool = nullptr;   // the operations' tool references own them now
  TurnTool *tool = static_cast<TurnTool *>(roughOp.ref->tool);
  ASSERT_EQ(TPathTurnGrooveRoughing(nullptr, tool, &rough.cut, &rough.engRet, &roughOp.feeds, &rough.od, &rough.id,
                                    &rough.face, rough.part.list, rough.stock.list, roughOp.mop.cls),
            ST_OK);
  ASSERT_EQ(TPathTurnGrooveFinishing(nullptr, static_cast<TurnTool *>(finishOp.ref->tool), &finish.cut,
                                     &finish.engRet, &finishOp.feeds, &finish.od, &finish.id, &finish.face,
                                     finish.part.list, finish.stock.list, finishOp.mop.cls),
            ST_OK);
  MopList *ops = nullptr;
  ASSERT_EQ(mopListCreate(&ops), ST_OK);
  const PlaneFrame frame{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  for (Operation *op : {&roughOp, &finishOp}) {
    clsTransformByFrame(1, &frame, op->mop.cls);
    Mop *at = &op->mop;
    ASSERT_EQ(ringAppend(ops, &at), ST_OK);
  }
  const Posted posted = postOperations(ZQPOSTC_PATH, std::string(SPINDARA_TEST_DATA) + "/turning/lathe.spm", ops,
                                       BBox{0, 0, 0, 22, 0, 62});
  ringFree(&ops);
  EXPECT_EQ(posted.exitCode, 0);
  EXPECT_EQ(posted.listing.find("# of error is"), std::string::npos) << posted.listing;
  // X as a diameter. Roughing plunges from the top line (22.2 in radius) first in the middle of
  // the groove, then toward its ends, each out to the clearance level between plunges; the last
  // level reaches the floor pass (15.2). Finishing goes down the left wall at Z31.5 to the floor
  // pass, along it to Z38.5 and up the right wall.
  expectInOrder(posted.program, {"(Groove rough)", "T5", "G0X48.Z35.", "G1X44.4", "X40.4", "X44.4", "X48.",
                                 "G0Z37.333", "Z31.5", "X30.4", "(Groove finish)", "G1X40.", "X30.4", "Z38.5",
                                 "X40.", "M30"});
  EXPECT_EQ(posted.program.find("X30.3"), std::string::npos) << "below the floor pass";
#endif
}
