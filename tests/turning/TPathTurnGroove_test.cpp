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

// Judges the moves of the list in order over the columns of the groove from u0 to u1 (its top
// corners), with the corners where the profile turns inside it.
Verdict judge(const Frame &f, const std::vector<Move> &moves, const Insert &insert, const std::vector<P> &part,
              const std::vector<P> &stock, double u0, double u1, const std::vector<double> &corners) {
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
        const double top = std::min(stockV[i], reach[i]);
        if (!cutting && top > partV[i]) out.rapidThrough = std::max(out.rapidThrough, top - std::max(bottom, partV[i]));
        after[i] = std::min(after[i], bottom);
      }
    }
    reach = after;
  }
  for (int i = 0; i < n; ++i) {
    const double u = lo + (i + 0.5) * h;
    if (u < u0 || u > u1) continue;
    const double left = std::min(stockV[i], reach[i]) - partV[i];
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
  double u0, u1;                  // the floor (or the whole groove) across, for the material left
  std::vector<double> corners;    // where the profile turns inside that range
  bool wholeFloor;                // every column of the range is cut down to the part
};

const GrooveCase kGrooves[] = {
    {"outer diameter, centre reference", kGrooved, kBar, TURN_APPROACH_OUTER, {30, 20}, {40, 20}, 1, 22, 30, 40, {},
     true},
    {"outer diameter, left nose", kGrooved, kBar, TURN_APPROACH_OUTER, {30, 20}, {40, 20}, 0, 22, 30, 40, {}, true},
    {"outer diameter, right nose, picked from the end", kGrooved, kBar, TURN_APPROACH_OUTER, {40, 20}, {30, 20}, 2,
     22, 30, 40, {}, true},
    {"angled walls", kAngled, kBar, TURN_APPROACH_OUTER, {30, 20}, {42, 20}, 1, 22, 32, 40, {}, false},
    {"bore", kBored, kTube, TURN_APPROACH_INNER, {28, 10}, {20, 10}, 1, 8, 20, 28, {}, true},
    {"face", kFaced, kFacedStock, TURN_APPROACH_FACE, {60, 12}, {60, 4}, 1, 61, 4, 12, {}, true},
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
        judge(f, moves, insertOf(3, 0.2, c.programPoint), c.part, c.stock, c.u0, c.u1, c.corners);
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
