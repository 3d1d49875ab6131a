// Thread milling round a circle of diameter 10 at (5, 5) with a tool of diameter 2: the helices
// are measured from the output points, radius about the axis, rise per turn, number of turns,
// hand and direction of travel, independently of how the driver builds them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/status.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/Path2.h"
#include "milling/path.h"
#include "support/cls_build.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "trace/trace_arc.h"

namespace {

using testsupport::setField;

constexpr double kPi = 3.14159265358979323846;
constexpr double kToolRadius = 1.0;
constexpr double kDiameter = 10.0;
const Point3 kCentre{5, 5, 0};

double fromAxis(const Point3 &p) { return std::hypot(p.x - kCentre.x, p.y - kCentre.y); }

struct ThreadJob {
  testsupport::MillToolPtr tool = testsupport::standardMillTool(2 * kToolRadius, 0.0);
  MillCutParams cut{};
  MillEngRetParams engRet{};
  ClearancePlane clearance{};
  testsupport::OwnedCls list;
  TraceList holes = nullptr;

  ThreadJob(int type, int hand, int direction, double length = 8.0, int leads = 4) {
    setField(&cut, 8, 0.01);
    setField(&cut, 16, 0.01);
    setField(&cut, 32, int32_t(direction));
    setField(&cut, 744, kDiameter);
    setField(&cut, 768, int32_t(leads));
    setField(&cut, 772, int32_t(type));
    setField(&cut, 776, int32_t(hand));
    setField(&cut, 792, length);
    clearance.mode = 3;
    clearance.absolute = 5;
    Trace *circle = nullptr;
    const Point3 x{1, 0, 0}, n{0, 0, 1};
    EXPECT_EQ(traceCreateCircle(&kCentre, kDiameter / 2, &x, &n, &circle), ST_OK);
    EXPECT_EQ(traceListAppendTrace(circle, &holes), ST_OK);
  }
  ~ThreadJob() { traceFreeList(&holes); }
  int run() {
    return Path2ThreadMilling(nullptr, nullptr, nullptr, tool.get(), &cut, &engRet, &clearance, holes, list.list);
  }
  std::vector<Point3> cuts() const {
    std::vector<Point3> out;
    for (const auto &m : testsupport::pathMoves(list.list))
      if (m.motion == MOTION_CUT) out.push_back(m.p);
    return out;
  }
};

// A helix measured from its points: the angle about the axis unwrapped along the points.
struct Helix {
  double minRadius = 1e300, maxRadius = 0, turns = 0, rise = 0;
  double worstPitchError = 0;  // largest departure of z from the straight line in (angle, z)
};

Helix measure(const std::vector<Point3> &points, double pitch) {
  Helix h;
  double angle = 0, previous = std::atan2(points[0].y - kCentre.y, points[0].x - kCentre.x);
  const double dzda = (points.back().z - points.front().z);
  std::vector<double> angles{0.0};
  for (size_t i = 1; i < points.size(); ++i) {
    const double a = std::atan2(points[i].y - kCentre.y, points[i].x - kCentre.x);
    double d = a - previous;
    while (d > kPi) d -= 2 * kPi;
    while (d < -kPi) d += 2 * kPi;
    angle += d;
    previous = a;
    angles.push_back(angle);
  }
  for (const Point3 &p : points) {
    h.minRadius = std::min(h.minRadius, fromAxis(p));
    h.maxRadius = std::max(h.maxRadius, fromAxis(p));
  }
  h.turns = angle / (2 * kPi);
  h.rise = dzda;
  // z against the angle: a rise of one pitch per turn, up for a right-hand thread turning
  // counter-clockwise.
  const double sign = (dzda > 0) == (angle > 0) ? 1.0 : -1.0;
  for (size_t i = 0; i < points.size(); ++i) {
    const double expected = points[0].z + sign * pitch * angles[i] / (2 * kPi);
    h.worstPitchError = std::max(h.worstPitchError, std::fabs(points[i].z - expected));
  }
  return h;
}

// Every combination of thread type, hand and cut direction: one helix at the tool-centre radius
// D/2 - r inside or D/2 + r outside, four turns of pitch 2 over the length 8, the thread's hand
// (z rises counter-clockwise for a right-hand thread) and the travel of climb milling
// (counter-clockwise inside a hole, clockwise round a boss) or of conventional milling.
TEST(Path2ThreadMilling, HelixRadiusPitchTurnsAndHand) {
  const struct {
    const char *name;
    int type, hand, direction;
  } cases[] = {
      {"internal right climb", 0, 0, 0},   {"internal right conventional", 0, 0, 1},
      {"internal left climb", 0, 1, 0},    {"internal left conventional", 0, 1, 1},
      {"external right climb", 1, 0, 0},   {"external right conventional", 1, 0, 1},
      {"external left climb", 1, 1, 0},    {"external left conventional", 1, 1, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ThreadJob job(c.type, c.hand, c.direction);
    ASSERT_EQ(job.run(), ST_OK);
    const auto cuts = job.cuts();
    ASSERT_GT(cuts.size(), 100u);
    const Helix h = measure(cuts, 2.0);
    const double radius = kDiameter / 2 + (c.type == 0 ? -kToolRadius : kToolRadius);
    EXPECT_NEAR(h.minRadius, radius, 0.011);
    EXPECT_NEAR(h.maxRadius, radius, 0.011);
    EXPECT_NEAR(std::fabs(h.turns), 4.0, 1e-3);
    EXPECT_NEAR(std::fabs(h.rise), 8.0, 1e-9);
    EXPECT_LT(h.worstPitchError, 1e-3);
    // Hand: z grows with the counter-clockwise angle for a right-hand thread.
    const bool rightHanded = (h.rise > 0) == (h.turns > 0);
    EXPECT_EQ(rightHanded, c.hand == 0);
    // Travel: counter-clockwise for internal climb and external conventional.
    const bool counterClockwise = h.turns > 0;
    EXPECT_EQ(counterClockwise, (c.type == 0) == (c.direction == 0));
    // From the top of the thread down its length, or back up.
    double top = -1e300, bottom = 1e300;
    for (const Point3 &p : cuts) top = std::max(top, p.z), bottom = std::min(bottom, p.z);
    EXPECT_NEAR(top, 0.0, 1e-9);
    EXPECT_NEAR(bottom, -8.0, 1e-9);
  }
}

// Leads and length: the pitch is the length over the leads.
TEST(Path2ThreadMilling, PitchIsTheLengthOverTheLeads) {
  const struct {
    double length;
    int leads;
  } cases[] = {{8.0, 4}, {3.0, 1}, {6.0, 4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " / " + std::to_string(c.leads));
    ThreadJob job(0, 0, 1, c.length, c.leads);
    ASSERT_EQ(job.run(), ST_OK);
    const Helix h = measure(job.cuts(), c.length / c.leads);
    EXPECT_NEAR(std::fabs(h.turns), c.leads, 1e-3);
    EXPECT_LT(h.worstPitchError, 1e-3);
  }
}

// Multiple steps: ceil(100 / percent) or the number of cuts, the helices from the first cut out
// to the finished size, total width apart.
TEST(Path2ThreadMilling, MultipleStepsEndAtTheFinishedSize) {
  const struct {
    const char *name;
    int type, stepType, count;
    double percent;
    std::vector<double> radii;
  } cases[] = {
      {"30 % inside: four passes", 0, 4, 0, 30.0, {3.25, 3.5, 3.75, 4.0}},
      {"50 % outside: two passes", 1, 4, 0, 50.0, {6.5, 6.0}},
      {"three cuts inside", 0, 0, 3, 0.0, {3.0 + 1.0 / 3, 3.0 + 2.0 / 3, 4.0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ThreadJob job(c.type, 0, 0);
    setField(&job.cut, 56, int32_t(1));
    setField(&job.cut, 64, int32_t(c.stepType));
    setField(&job.cut, 80, c.percent);
    setField(&job.cut, 96, int32_t(c.count));
    setField(&job.cut, 784, 1.0);
    ASSERT_EQ(job.run(), ST_OK);
    std::vector<double> radii;
    for (const Point3 &p : job.cuts())
      if (radii.empty() || std::fabs(fromAxis(p) - radii.back()) > 0.05) radii.push_back(fromAxis(p));
    ASSERT_EQ(radii.size(), c.radii.size());
    for (size_t i = 0; i < radii.size(); ++i) EXPECT_NEAR(radii[i], c.radii[i], 0.011) << i;
  }
}

// Radial entry and exit from the edge clearance, and the fields written back: the engage and
// retract radii, and with a linear approach the approach and departure angles (normal inside a
// hole, tangent round a boss).
TEST(Path2ThreadMilling, RadialEntryAndWrittenBackFields) {
  for (const int type : {0, 1}) {
    SCOPED_TRACE(type == 0 ? "internal" : "external");
    ThreadJob job(type, 0, 0);
    setField(&job.engRet, 4, int32_t(5));
    setField(&job.engRet, 72, int32_t(5));
    setField(&job.engRet, 8, 0.5);
    setField(&job.engRet, 40, int32_t(3));
    setField(&job.engRet, 112, int32_t(3));
    ASSERT_EQ(job.run(), ST_OK);
    const double radius = type == 0 ? 4.0 : 6.0, lead = type == 0 ? 3.5 : 6.5;
    double engage = 0, retract = 0, approachAngle = 0, departAngle = 0;
    std::memcpy(&engage, reinterpret_cast<unsigned char *>(&job.engRet) + 32, 8);
    std::memcpy(&retract, reinterpret_cast<unsigned char *>(&job.engRet) + 104, 8);
    std::memcpy(&approachAngle, reinterpret_cast<unsigned char *>(&job.engRet) + 56, 8);
    std::memcpy(&departAngle, reinterpret_cast<unsigned char *>(&job.engRet) + 128, 8);
    EXPECT_DOUBLE_EQ(engage, lead);
    EXPECT_DOUBLE_EQ(retract, lead);
    EXPECT_DOUBLE_EQ(approachAngle, type == 0 ? 90.0 : 0.0);
    EXPECT_DOUBLE_EQ(departAngle, type == 0 ? 90.0 : 0.0);
    int32_t modes[2];
    std::memcpy(&modes[0], reinterpret_cast<unsigned char *>(&job.engRet) + 4, 4);
    std::memcpy(&modes[1], reinterpret_cast<unsigned char *>(&job.engRet) + 72, 4);
    EXPECT_EQ(modes[0], 5);
    EXPECT_EQ(modes[1], 5);
    // The moves just before the first helix point and just after the last one run radially
    // between the lead radius and the helix.
    const auto moves = testsupport::pathMoves(job.list.list);
    size_t first = moves.size(), last = 0;
    for (size_t i = 0; i < moves.size(); ++i)
      if (moves[i].motion == MOTION_CUT) first = std::min(first, i), last = i;
    ASSERT_LT(last, moves.size());
    const Point3 start = moves[first].p, end = moves[last].p;
    // The nearest moves before and after the helix that lie elsewhere.
    const auto apart = [](const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y) > 1e-6; };
    size_t before = first, after = last;
    while (before > 0 && !apart(moves[before].p, start)) --before;
    while (after + 1 < moves.size() && !apart(moves[after].p, end)) ++after;
    const Point3 in = moves[before].p, out = moves[after].p;
    EXPECT_NE(moves[before + 1].motion, MOTION_CUT);  // the entry is not a cut of the helix
    EXPECT_NE(moves[after].motion, MOTION_CUT);
    EXPECT_NEAR(fromAxis(in), lead, 1e-6);
    EXPECT_NEAR(fromAxis(out), lead, 1e-6);
    EXPECT_NEAR(fromAxis(start), radius, 0.011);
    EXPECT_NEAR(in.z, start.z, 1e-9);
    EXPECT_NEAR(out.z, end.z, 1e-9);
    // Radial: the entry point, the helix start and the axis line up.
    const double cross = (in.x - kCentre.x) * (start.y - kCentre.y) - (in.y - kCentre.y) * (start.x - kCentre.x);
    EXPECT_NEAR(cross, 0.0, 1e-6);
  }
}

TEST(Path2ThreadMilling, RefusesBadParameters) {
  const struct {
    const char *name;
    size_t offset;
    bool isInt;
    double value;
    int status;
  } cases[] = {
      {"no thread length", 792, false, 0, PATH2_ST_BAD_DEPTH},
      {"a negative length", 792, false, -8, PATH2_ST_BAD_DEPTH},
      {"no leads", 768, true, 0, PATH2_ST_TOOL_TOO_LARGE},
      {"a tool as wide as the hole", 744, false, 2, PATH2_ST_TOOL_TOO_LARGE},
      {"no tolerance", 8, false, 0, ST_BAD_TOLERANCE},
      {"0 % of the total width", 80, false, 0, ST_BAD_ARGS},
      {"a negative percent", 80, false, -10, ST_BAD_ARGS},
      {"no cuts", 96, true, 0, ST_BAD_ARGS},
      {"a total width beyond the path diameter", 784, false, 9, PATH2_ST_TOOL_TOO_LARGE},
      {"a tiny percent", 80, false, 1e-6, ST_BAD_ARGS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ThreadJob job(0, 0, 0);
    setField(&job.cut, 16, c.name == std::string("no tolerance") ? 0.0 : 0.01);
    setField(&job.cut, 56, int32_t(1));
    setField(&job.cut, 64, int32_t(c.offset == 96 ? 0 : 4));
    setField(&job.cut, 80, 50.0);
    setField(&job.cut, 96, int32_t(2));
    setField(&job.cut, 784, 1.0);
    if (c.isInt)
      setField(&job.cut, c.offset, int32_t(c.value));
    else
      setField(&job.cut, c.offset, c.value);
    job.list.motion(MOTION_CUT).at(1, 1, 1);
    EXPECT_EQ(job.run(), c.status);
    EXPECT_TRUE(testsupport::pathMoves(job.list.list).empty());
  }
}

}  // namespace
