#include "milling/TAFScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/array.h"
#include "core/bslist.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "milling/SBuff.h"
#include "milling/proj.h"
#include "support/proj_part.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/trace_measure.h"

namespace {

using testsupport::Triangle3;

constexpr double kTol = 0.01;   // inner and outer tolerance of the projection objects

// A part, a tool of the given diameter and corner radius, its projection object and a buffer.
struct PencilScan {
  struct ToolFree {
    void operator()(MillTool *t) const { MTOOLFree(&t); }
  };
  testsupport::PartPtr part;
  std::unique_ptr<MillTool, ToolFree> tool;
  std::unique_ptr<Proj, testsupport::ProjFree> proj;
  SBuff *buffer = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  TraceList traces = nullptr;
  PencilScan(const std::vector<Triangle3> &triangles, double diameter, double corner)
      : part(testsupport::meshPart(triangles)) {
    MillTool *t = nullptr;
    EXPECT_EQ(MTOOLCreate("t", 0, diameter, corner, 20.0, 50.0, 0.0, 0.0, 0, 0.0, MTOOL_KIND_FROM_GEOMETRY, diameter,
                          0.0, nullptr, &t),
              ST_OK);
    tool.reset(t);
    Proj *p = nullptr;
    EXPECT_EQ(projBuild(PROJ_MODE_VERTICAL, kTol, kTol, 0.0, tool.get(), part.get(), &p), ST_OK);
    proj.reset(p);
  }
  ~PencilScan() {
    traceFreeList(&traces);
    SBuffFree(&buffer);
  }
  int run(double minLength = 0.5, double angle = 180.0, int direction = 1) {
    return TAFScanPencilTraces(proj.get(), minLength, angle, direction, 0.3, buffer, nullptr, &traces);
  }
};

// Distance from p to the plane through q with unit normal n.
double planeDistance(const Point3 &p, const Point3 &q, const Point3 &n) {
  return std::fabs((p.x - q.x) * n.x + (p.y - q.y) * n.y + (p.z - q.z) * n.z);
}

double xyLength(const Trace *t) {
  double l = 0.0;
  traceGetLength2D(t, &l);
  return l;
}

const Trace *longest(TraceList list) {
  const Trace *best = nullptr;
  for (Trace *t : testsupport::tracesOf(list))
    if (!best || xyLength(t) > xyLength(best)) best = t;
  return best;
}

// A 90-degree V groove z = |x| along Y, 20 long.
std::vector<Triangle3> vGroove() {
  return testsupport::heightField(-8, 0, 8, 20, 4, 4, [](double x, double) { return std::fabs(x); });
}

// A ball in the groove touches both flanks along the groove bottom: its centre lies at the radius
// from both flank planes, each contact on its own flank, and the crease is found end to end.
TEST(PencilScan, BallInAVGrooveTouchesBothFlanks) {
  const double R = 2.0;
  PencilScan scan(vGroove(), 2 * R, R);
  ASSERT_EQ(scan.run(), ST_OK);
  const Trace *crease = longest(scan.traces);
  ASSERT_NE(crease, nullptr);
  EXPECT_GT(xyLength(crease), 18.0);
  const Point3 left{-1 / std::sqrt(2.0), 0, 1 / std::sqrt(2.0)}, right{1 / std::sqrt(2.0), 0, 1 / std::sqrt(2.0)};
  for (const TracePoint &p : testsupport::recordsOf(crease)) {
    if (p.y < 0.5 || p.y > 19.5) continue;   // the ends of the groove
    const Point3 centre{p.x, p.y, p.z + R};
    EXPECT_NEAR(planeDistance(centre, {0, 0, 0}, left), R, 3 * kTol) << p.x << " " << p.y << " " << p.z;
    EXPECT_NEAR(planeDistance(centre, {0, 0, 0}, right), R, 3 * kTol) << p.x << " " << p.y << " " << p.z;
    // The two contacts on opposite flanks, each on its flank's surface.
    EXPECT_LT(p.contact1.x * p.contact2.x, 0.0);
    EXPECT_NEAR(p.contact1.z, std::fabs(p.contact1.x), 3 * kTol);
    EXPECT_NEAR(p.contact2.z, std::fabs(p.contact2.x), 3 * kTol);
  }
}

// A flat end mill in the same groove rests on both flanks with its bottom corners; a bull-nose
// with its two corner arcs. Either way the crease runs along the groove bottom at x = 0.
TEST(PencilScan, FlatAndBullNoseToolsFindTheGrooveBottom) {
  struct Case {
    const char *name;
    double diameter, corner;
  } cases[] = {{"flat", 4.0, 0.0}, {"bull nose", 4.0, 0.5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PencilScan scan(vGroove(), c.diameter, c.corner);
    ASSERT_EQ(scan.run(), ST_OK);
    const Trace *crease = longest(scan.traces);
    ASSERT_NE(crease, nullptr);
    EXPECT_GT(xyLength(crease), 15.0);
    for (const TracePoint &p : testsupport::recordsOf(crease)) {
      if (p.y < 0.5 || p.y > 19.5) continue;
      EXPECT_NEAR(p.x, 0.0, 0.05) << p.y;
    }
  }
}

// A fillet of the ball's radius between a floor and a wall: one trace along the fillet, on which
// the ball's centre lies at the radius from the floor and from the wall.
TEST(PencilScan, FilletOfTheBallRadiusGivesOneTraceTouchingFloorAndWall) {
  const double R = 2.0, H = 8.0;
  std::vector<Triangle3> part;
  testsupport::addRectangle(part, R, 0, 16, 20, 0.0);   // floor
  const int arcs = 12;
  for (int i = 0; i < arcs; ++i) {                        // fillet: centre (R, R), from the floor to the wall
    const double a0 = M_PI * 1.5 - M_PI * 0.5 * i / arcs, a1 = M_PI * 1.5 - M_PI * 0.5 * (i + 1) / arcs;
    const Point3 p0{R + R * std::cos(a0), 0, R + R * std::sin(a0)}, p1{R + R * std::cos(a1), 0, R + R * std::sin(a1)};
    const Point3 q0{p0.x, 20, p0.z}, q1{p1.x, 20, p1.z};
    part.push_back({p0, q0, q1});
    part.push_back({p0, q1, p1});
  }
  part.push_back({Point3{0, 0, R}, Point3{0, 20, R}, Point3{0, 20, H}});   // wall
  part.push_back({Point3{0, 0, R}, Point3{0, 20, H}, Point3{0, 0, H}});
  testsupport::addRectangle(part, -6, 0, 0, 20, H);                       // top beyond the wall
  PencilScan scan(part, 2 * R, R);
  ASSERT_EQ(scan.run(), ST_OK);
  int along = 0;
  for (Trace *t : testsupport::tracesOf(scan.traces)) {
    bool inFillet = true;
    for (const TracePoint &p : testsupport::recordsOf(t))
      if (p.y > 0.5 && p.y < 19.5 && std::fabs(p.x - R) > 0.1) inFillet = false;
    if (!inFillet || xyLength(t) < 15.0) continue;
    ++along;
    for (const TracePoint &p : testsupport::recordsOf(t)) {
      if (p.y < 0.5 || p.y > 19.5) continue;
      const Point3 centre{p.x, p.y, p.z + R};
      EXPECT_NEAR(planeDistance(centre, {0, 0, 0}, {0, 0, 1}), R, 3 * kTol) << p.y;
      EXPECT_NEAR(planeDistance(centre, {0, 0, 0}, {1, 0, 0}), R, 3 * kTol) << p.y;
    }
  }
  EXPECT_EQ(along, 1);
}

// The inner corners of a box pocket: the crease runs round the floor at the radius from every
// wall, with the higher contact (the wall) on the right of travel.
TEST(PencilScan, BoxPocketCornersRunRoundTheFloorWithTheWallOnTheRight) {
  const double R = 1.5, D = 5.0;
  std::vector<Triangle3> part;
  testsupport::addRectangle(part, 0, 0, 20, 16, 0.0);   // floor
  testsupport::addRectangle(part, -5, -5, 25, 0, D);    // rim
  testsupport::addRectangle(part, -5, 16, 25, 21, D);
  testsupport::addRectangle(part, -5, 0, 0, 16, D);
  testsupport::addRectangle(part, 20, 0, 25, 16, D);
  const Point3 c[4] = {{0, 0, 0}, {20, 0, 0}, {20, 16, 0}, {0, 16, 0}};
  for (int i = 0; i < 4; ++i) {
    const Point3 a = c[i], b = c[(i + 1) % 4];
    part.push_back({Point3{a.x, a.y, 0}, Point3{b.x, b.y, D}, Point3{b.x, b.y, 0}});
    part.push_back({Point3{a.x, a.y, 0}, Point3{a.x, a.y, D}, Point3{b.x, b.y, D}});
  }
  PencilScan scan(part, 2 * R, R);
  ASSERT_EQ(scan.run(), ST_OK);
  // Over the rim the ball also rests on both rim edges at each pocket corner (a crease of the tip
  // path along the corner's diagonal); the floor crease is judged on its own.
  double floorLength = 0.0;
  int right = 0, left = 0;
  for (Trace *t : testsupport::tracesOf(scan.traces)) {
    const std::vector<TracePoint> points = testsupport::recordsOf(t);
    for (size_t i = 0; i < points.size(); ++i) {
      const TracePoint &p = points[i];
      if (p.z > 1.0) continue;
      const double wall = std::min({p.x, 20 - p.x, p.y, 16 - p.y});
      EXPECT_NEAR(wall, R, 0.1) << p.x << " " << p.y;
      EXPECT_NEAR(p.z, 0.0, 3 * kTol);
      if (i == 0 || points[i - 1].z > 1.0) continue;
      const TracePoint &q = points[i - 1];
      const double step = std::hypot(p.x - q.x, p.y - q.y);
      floorLength += step;
      // The wall nearest to the step's middle, as a direction from it.
      const double mx = 0.5 * (p.x + q.x), my = 0.5 * (p.y + q.y);
      const double d[4] = {mx, 20 - mx, my, 16 - my};
      const Point3 toward[4] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
      const Point3 w = toward[std::min_element(d, d + 4) - d];
      const double turn = (p.x - q.x) * w.y - (p.y - q.y) * w.x;
      if (step > 1e-3) (turn < 0 ? right : left)++;
    }
  }
  EXPECT_GT(floorLength, 2 * (20 + 16 - 4 * R) * 0.9);
  EXPECT_GT(right, 3);
  EXPECT_EQ(left, 0);
}

// A ridge is convex everywhere: none of the tools finds a crease on it.
TEST(PencilScan, RidgeHasNoCrease) {
  const auto ridge = testsupport::heightField(-8, 0, 8, 20, 4, 4, [](double x, double) { return 8 - std::fabs(x); });
  for (const double corner : {2.0, 0.0, 0.5}) {
    PencilScan scan(ridge, 4.0, corner);
    ASSERT_EQ(scan.run(), ST_OK);
    EXPECT_EQ(scan.traces, nullptr) << corner;
  }
}

// Traces not longer than the minimum length go; with direction 0 every trace is reversed.
TEST(PencilScan, MinimumLengthAndDirection) {
  const double R = 2.0;
  PencilScan forward(vGroove(), 2 * R, R), backward(vGroove(), 2 * R, R), none(vGroove(), 2 * R, R);
  ASSERT_EQ(forward.run(0.5, 180, 1), ST_OK);
  ASSERT_EQ(backward.run(0.5, 180, 0), ST_OK);
  ASSERT_EQ(none.run(100.0, 180, 1), ST_OK);
  EXPECT_EQ(none.traces, nullptr);
  const auto f = testsupport::tracesOf(forward.traces), b = testsupport::tracesOf(backward.traces);
  ASSERT_EQ(f.size(), b.size());
  ASSERT_FALSE(f.empty());
  for (size_t i = 0; i < f.size(); ++i) {
    const auto pf = testsupport::pointsOf(f[i]), pb = testsupport::pointsOf(b[i]);
    ASSERT_EQ(pf.size(), pb.size());
    EXPECT_NEAR(pf.front().x, pb.back().x, 1e-12);
    EXPECT_NEAR(pf.front().y, pb.back().y, 1e-12);
  }
}

// Corner angle limits: 0 and 200 act as 180; a limit below the groove's corner angle drops it.
TEST(PencilScan, CornerAngleLimit) {
  const double R = 2.0;
  struct Case {
    double angle;
    bool found;
  } cases[] = {{0.0, true}, {200.0, true}, {180.0, true}, {150.0, true}, {60.0, false}};
  // The tip path of the ball in a 90-degree groove turns through the flanks' 90 degrees.
  for (const Case &c : cases) {
    PencilScan scan(vGroove(), 2 * R, R);
    ASSERT_EQ(scan.run(0.5, c.angle, 1), ST_OK);
    const Trace *crease = longest(scan.traces);
    EXPECT_EQ(crease != nullptr && xyLength(crease) > 15.0, c.found) << c.angle;
  }
}

TEST(PencilScan, StepRulesAndTiles) {
  struct StepCase {
    double step, factor, width, tolerance, side;
    int status;
    double expected;
  } steps[] = {
      {1.0, 1.0, 2.0, 0.01, 500.0, ST_OK, 1.0},
      {1.0, 0.5, 1.0, 0.01, 500.0, ST_OK, 0.5},
      {0.001, 1.0, 2.0, 0.01, 500.0, ST_OK, 0.01},
      {1.0, 1.0, 2.0, 0.01, 50.0, ST_OK, 0.5},
      {1.0, 1.0, 2.0, 0.01, 0.0, ST_BAD_ARGS, 0.0},   // a box of zero size
      {0.0, 1.0, 2.0, 0.01, 50.0, ST_BAD_ARGS, 0.0},  // a zero step never advances
      {1e-15, 1.0, 2.0, 0.01, 50.0, ST_BAD_ARGS, 0.0},
      {-1.0, 1.0, 2.0, 0.01, 50.0, ST_BAD_ARGS, 0.0},
  };
  for (const StepCase &c : steps) {
    double s = -1;
    ASSERT_EQ(TAFScanGridStep(c.step, c.factor, c.width, c.tolerance, c.side, &s), c.status) << c.step << " " << c.side;
    if (c.status == ST_OK) {
      EXPECT_NEAR(s, c.expected, 1e-12);
    }
  }
  struct TileCase {
    double extent, step;
    int tiles;
  } tiles[] = {{1000.0, 1.0, 1}, {1001.0, 1.0, 2}, {2500.0, 1.0, 3}, {250.0, 0.1, 3}};
  for (const TileCase &c : tiles) {
    int n = 0;
    double width = 0;
    ASSERT_EQ(TAFScanTileCount(c.extent, c.step, &n, &width), ST_OK);
    EXPECT_EQ(n, c.tiles) << c.extent;
    EXPECT_GE(n * width, c.extent - 1e-9);
    EXPECT_LE(width / c.step, 1000.0 + 1e-9);
  }
}

TEST(PencilScan, MissingInputs) {
  PencilScan scan(vGroove(), 4.0, 2.0);
  TraceList out = nullptr;
  EXPECT_EQ(TAFScanPencilTraces(nullptr, 0.5, 180, 1, 0.3, scan.buffer, nullptr, &out), ST_OK);
  EXPECT_EQ(TAFScanPencilTraces(scan.proj.get(), 0.5, 180, 1, 0.3, nullptr, nullptr, &out), ST_NULL_REF);
  const BBox box{0, 0, 0, 1, 1, 1};
  EXPECT_EQ(TAFScanContacts(0.3, 1.0, &box, 180, nullptr, scan.buffer, &out), ST_NULL_REF);
  EXPECT_EQ(TAFScanContacts(0.3, 1.0, &box, 180, scan.proj.get(), nullptr, &out), ST_NULL_REF);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
