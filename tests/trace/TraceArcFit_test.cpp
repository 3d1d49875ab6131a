#include "trace/TraceArcFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/status.h"
#include "host/host.h"
#include "trace/trace_arc.h"
#include "trace/trace_measure.h"
#include "support/trace_build.h"

namespace {

using testsupport::pointsOf;
using testsupport::traceOf;
using Pt = testsupport::P;

constexpr double kPi = 3.14159265358979323846;
constexpr int A = TRACE_POINT_ARC;

// n points on the circle about (cx, cy) from angle a0 to a1 (degrees), both included.
std::vector<Pt> arcPoints(double cx, double cy, double r, double a0, double a1, int n) {
  std::vector<Pt> out;
  for (int i = 0; i < n; ++i) {
    const double a = (a0 + (a1 - a0) * i / (n - 1)) * kPi / 180.0;
    out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return out;
}

std::vector<Pt> joined(std::vector<Pt> a, const std::vector<Pt> &b) {
  a.insert(a.end(), b.begin() + 1, b.end());  // b starts where a ends
  return a;
}

std::string kinds(const Trace *trace) {
  std::string out;
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg))
    out += seg.kind == TRACE_SEG_LINE ? "L" : seg.kind == TRACE_SEG_ARC ? "A" : seg.kind == TRACE_SEG_CIRCLE ? "C" : "P";
  return out;
}

// The first and last point carry no arc flag and no more than two flagged points follow each other.
bool validEncoding(const std::vector<Pt> &points) {
  if (points.empty()) return true;
  if ((points.front().flags & A) || (points.back().flags & A)) return false;
  int run = 0;
  for (const Pt &p : points) {
    run = (p.flags & A) ? run + 1 : 0;
    if (run > 2) return false;
  }
  return true;
}

double pointSegmentDistance(const Pt &p, const TracePoint *a, const TracePoint *b) {
  const double dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
  const double len2 = dx * dx + dy * dy + dz * dz;
  double t = len2 > 0 ? ((p.x - a->x) * dx + (p.y - a->y) * dy + (p.z - a->z) * dz) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::sqrt(std::pow(a->x + t * dx - p.x, 2) + std::pow(a->y + t * dy - p.y, 2) + std::pow(a->z + t * dz - p.z, 2));
}

// The largest distance of the original points from the fitted curve (arcs taken as circles).
double deviation(const std::vector<Pt> &original, const Trace *fitted) {
  double worst = 0.0;
  for (const Pt &p : original) {
    double best = 1e300;
    RingNode *cursor = nullptr;
    TraceSegment seg{};
    while (traceNextSegment(fitted, &cursor, &seg)) {
      if (seg.kind == TRACE_SEG_LINE) {
        best = std::min(best, pointSegmentDistance(p, seg.p0, seg.p1));
      } else if (seg.kind == TRACE_SEG_ARC || seg.kind == TRACE_SEG_CIRCLE) {
        Point3 c{};
        traceGetArcCenter(seg.p0, seg.p1, seg.p2, &c);
        const double r = std::hypot(seg.p0->x - c.x, seg.p0->y - c.y, seg.p0->z - c.z);
        best = std::min(best, std::fabs(std::hypot(p.x - c.x, p.y - c.y, p.z - c.z) - r));
      }
    }
    worst = std::max(worst, best);
  }
  return worst;
}

struct FitCase {
  const char *name;
  std::vector<Pt> points;
  double tolerance;
  double minLength;
  std::string kinds;  // segment kinds after fitting
};

TEST(TraceArcFit, TurnsRunsOnArcsIntoArcsAndLeavesOtherRunsAlone) {
  std::vector<Pt> noisy = arcPoints(0, 0, 5, 0, 90, 12);
  for (size_t i = 1; i + 1 < noisy.size(); ++i) {
    const double k = 1.0 + (i % 2 ? 0.003 : -0.003) / 5.0;  // 0.003 off the circle, in and out
    noisy[i].x *= k;
    noisy[i].y *= k;
  }
  std::vector<Pt> tooNoisy = noisy;
  for (size_t i = 1; i + 1 < tooNoisy.size(); ++i) {
    const double k = 1.0 + (i % 2 ? 0.03 : -0.03) / 5.0;
    tooNoisy[i].x *= k;
    tooNoisy[i].y *= k;
  }
  // A circle in a plane tilted about the X axis by 30 degrees, off the origin.
  std::vector<Pt> tilted;
  for (const Pt &p : arcPoints(0, 0, 8, 10, 150, 20))
    tilted.push_back({p.x + 1, p.y * std::cos(kPi / 6) + 2, p.y * std::sin(kPi / 6) - 3});
  std::vector<Pt> straight;
  for (int i = 0; i < 8; ++i) straight.push_back({1.0 * i, 0.5 * i, 0});
  std::vector<Pt> threeOnCircle = arcPoints(0, 0, 5, 0, 20, 3);
  threeOnCircle.push_back({6, 4});
  std::vector<Pt> zigzag;
  for (int i = 0; i < 10; ++i) zigzag.push_back({1.0 * i, i % 2 ? 1.0 : 0.0});
  // A quarter circle that runs on as a straight line along its end tangent.
  std::vector<Pt> arcThenLine = arcPoints(0, 0, 5, 0, 90, 12);
  for (int i = 1; i <= 4; ++i) arcThenLine.push_back({-1.0 * i, 5});
  std::vector<Pt> lineThenArc = {{13, -4}, {12, -3}, {11, -2}, {10, -1}};  // meets the arc at a corner
  lineThenArc = joined(lineThenArc, arcPoints(5, -1, 5, 0, 90, 12));
  // Two quarter circles turning the other way at their joint (an S bend).
  const std::vector<Pt> sBend = joined(arcPoints(0, 0, 5, -90, 0, 12), arcPoints(10, 0, 5, 180, 90, 12));

  const std::vector<FitCase> cases = {
      {"quarter circle", arcPoints(0, 0, 5, 0, 90, 12), 0.01, 0.02, "A"},
      {"quarter circle clockwise", arcPoints(3, 4, 5, 90, 0, 12), 0.01, 0.02, "A"},
      {"half circle of forty points", arcPoints(0, 0, 20, 0, 180, 40), 0.01, 0.02, "A"},
      {"three quarters", arcPoints(0, 0, 5, 0, 270, 31), 0.01, 0.02, "A"},
      {"tilted plane", tilted, 0.01, 0.02, "A"},
      {"points off the circle within the tolerance", noisy, 0.01, 0.02, "A"},
      {"points off the circle beyond the tolerance", tooNoisy, 0.01, 0.02, std::string(11, 'L')},
      {"chords bulging beyond twice the tolerance", arcPoints(0, 0, 10, 0, 90, 12), 0.01, 0.02, std::string(11, 'L')},
      {"straight polyline", straight, 0.01, 0.02, std::string(7, 'L')},
      {"three points on a circle", threeOnCircle, 0.01, 0.02, "LLL"},
      {"zigzag", zigzag, 0.01, 0.02, std::string(9, 'L')},
      {"arc shorter than the minimum", arcPoints(0, 0, 5, 0, 90, 12), 0.01, 8.0, std::string(11, 'L')},
      {"arc then straight run", arcThenLine, 0.01, 0.02, "ALLLL"},
      {"straight run then arc", lineThenArc, 0.01, 0.02, "LLLA"},
      {"S bend", sBend, 0.01, 0.02, "AA"},
  };
  for (const FitCase &c : cases) {
    SCOPED_TRACE(c.name);
    Trace *trace = traceOf(c.points);
    ASSERT_EQ(TraceArcFitTrace(c.tolerance, c.minLength, trace), ST_OK);
    EXPECT_EQ(kinds(trace), c.kinds);
    const std::vector<Pt> after = pointsOf(trace);
    EXPECT_TRUE(validEncoding(after));
    // The ends stay where they were and the curve stays within the tolerance of the points.
    EXPECT_EQ(after.front().x, c.points.front().x);
    EXPECT_EQ(after.back().y, c.points.back().y);
    EXPECT_LE(deviation(c.points, trace), 2 * c.tolerance);
    ringFree(&trace);
  }
}

TEST(TraceArcFit, ArcKeepsTheMiddlePointOfTheRun) {
  const std::vector<Pt> points = arcPoints(0, 0, 5, 0, 90, 12);
  Trace *trace = traceOf(points);
  ASSERT_EQ(TraceArcFitTrace(0.01, 0.02, trace), ST_OK);
  const std::vector<Pt> after = pointsOf(trace);
  ASSERT_EQ(after.size(), 3u);
  // Start, the point that stood n/2 = 6 steps before the end (as a fresh arc point), end.
  EXPECT_EQ(after[1].x, points[5].x);
  EXPECT_EQ(after[1].y, points[5].y);
  EXPECT_EQ(after[1].flags, A);
  EXPECT_EQ(after[2].flags, 0);
  ringFree(&trace);
}

TEST(TraceArcFit, ClosedRunBecomesAFullCircleRunningTheSameWay) {
  for (double sense : {1.0, -1.0}) {
    SCOPED_TRACE(sense > 0 ? "counter-clockwise" : "clockwise");
    std::vector<Pt> points = arcPoints(2, 1, 4, 0, sense * 360, 37);
    points.back() = points.front();  // the first point repeated
    Trace *trace = traceOf(points);
    double areaBefore = 0.0, areaAfter = 0.0;
    ASSERT_EQ(traceGetArea(trace, &areaBefore), ST_OK);
    ASSERT_EQ(TraceArcFitTrace(0.01, 0.02, trace), ST_OK);
    EXPECT_EQ(kinds(trace), "C");
    const std::vector<Pt> after = pointsOf(trace);
    ASSERT_EQ(after.size(), 4u);
    // The arc points in their original order: 12 and 24 of the 36 steps round.
    EXPECT_EQ(after[1].x, points[12].x);
    EXPECT_EQ(after[1].y, points[12].y);
    EXPECT_EQ(after[2].x, points[24].x);
    EXPECT_EQ(after[2].y, points[24].y);
    EXPECT_TRUE(validEncoding(after));
    ASSERT_EQ(traceGetArea(trace, &areaAfter), ST_OK);
    EXPECT_GT(areaBefore * areaAfter, 0.0);  // the orientation is kept
    EXPECT_NEAR(std::fabs(areaAfter), kPi * 16, 0.05);
    ringFree(&trace);
  }
}

TEST(TraceArcFit, ShortArcStaysAsPointsAndTheNextRunStartsAtItsEnd) {
  // A quarter circle of radius 1 (too short for the minimum length 5), then a quarter circle of
  // radius 10 bending the other way from its last point.
  const std::vector<Pt> small = arcPoints(0, 0, 1, -90, 0, 6);
  const std::vector<Pt> points = joined(small, arcPoints(11, 0, 10, 180, 90, 11));
  Trace *trace = traceOf(points);
  ASSERT_EQ(TraceArcFitTrace(0.02, 5.0, trace), ST_OK);
  EXPECT_EQ(kinds(trace), "LLLLLA");
  const std::vector<Pt> after = pointsOf(trace);
  ASSERT_EQ(after.size(), 8u);
  EXPECT_EQ(after[5].x, small.back().x);  // the big arc starts at the small one's last point
  EXPECT_EQ(after[5].flags, 0);
  EXPECT_LE(deviation(points, trace), 0.04);
  ringFree(&trace);
}

TEST(TraceArcFit, PointInLineWithTheRunIsNotPulledOntoTheArc) {
  // Seven points on a quarter circle, then a point far off it on the line through the first
  // point and the fourth, which the run tests as its middle point when it reaches that point.
  std::vector<Pt> points = arcPoints(0, 0, 5, 0, 90, 7);
  points.push_back({points[0].x + 3 * (points[3].x - points[0].x), points[0].y + 3 * (points[3].y - points[0].y)});
  Trace *trace = traceOf(points);
  ASSERT_EQ(TraceArcFitTrace(0.025, 0.05, trace), ST_OK);
  EXPECT_EQ(kinds(trace), "AL");
  EXPECT_LE(deviation(points, trace), 0.05);
  ringFree(&trace);
}

TEST(TraceArcFit, ExistingArcsAreNotRunOver) {
  // An arc (P0, P1, P2) whose arc point P1 and end P2 start a run of points on a circle that P0
  // is not on. The fitted arc must begin at P2, else P1 and the new arc point would read as a
  // full circle.
  const std::vector<Pt> circle = arcPoints(0, 0, 5, 0, 90, 11);
  std::vector<Pt> points = {{5.5, -2}};
  points.insert(points.end(), circle.begin(), circle.end());
  points[1].flags = A;
  Trace *trace = traceOf(points);
  ASSERT_EQ(TraceArcFitTrace(0.01, 0.02, trace), ST_OK);
  EXPECT_EQ(kinds(trace), "AA");
  const std::vector<Pt> after = pointsOf(trace);
  EXPECT_TRUE(validEncoding(after));
  ASSERT_EQ(after.size(), 5u);
  EXPECT_EQ(after[1].flags, A);
  EXPECT_EQ(after[2].x, circle[1].x);
  ringFree(&trace);

  // A trace that already is an arc stays as it is.
  Trace *arc = traceOf({{5, 0}, {0, 5, 0, A}, {-5, 0}, {-5, -1}, {-5, -2}});
  ASSERT_EQ(TraceArcFitTrace(0.01, 0.02, arc), ST_OK);
  EXPECT_EQ(kinds(arc), "ALL");
  ringFree(&arc);
}

TEST(TraceArcFit, NullAndShortTracesAndLists) {
  EXPECT_EQ(TraceArcFitTrace(0.01, 0.02, nullptr), ST_BAD_ARGS);
  Trace *three = traceOf(arcPoints(0, 0, 5, 0, 90, 3));
  EXPECT_EQ(TraceArcFitTrace(0.01, 0.02, three), ST_OK);
  EXPECT_EQ(pointsOf(three).size(), 3u);
  ringFree(&three);
  EXPECT_EQ(TraceArcFitList(0.01, 0.02, nullptr), ST_OK);

  TraceList list = nullptr;
  for (int i = 0; i < 2; ++i) {
    TraceListNode *node = nullptr;
    ASSERT_EQ(traceListCreateNode(traceOf(arcPoints(0, 0, 5 + i, 0, 90, 12)), &node), ST_OK);
    bslistAppend(node, &list);
  }
  EXPECT_EQ(TraceArcFitTraceList(0.01, 0.02, list), ST_OK);
  auto *head = static_cast<TraceListNode *>(list);
  EXPECT_EQ(kinds(head->trace), "A");
  EXPECT_EQ(kinds(head->next->trace), "A");
  EXPECT_EQ(TraceArcFitList(0.01, 0.02, list), ST_OK);  // nothing more to fit
  EXPECT_EQ(kinds(head->next->trace), "A");
  traceFreeList(&list);
}

// Records the feedback drawing.
class DrawingHost : public HostServices {
public:
  std::vector<std::string> calls;
  static std::string at(const Point3 *p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%g %g)", p->x, p->y);
    return buf;
  }
  void feedbackLine(int colour, const Point3 *a, const Point3 *b) override {
    calls.push_back("line " + std::to_string(colour) + " " + at(a) + at(b));
  }
  void feedbackMarker(int colour, const Point3 *p) override {
    calls.push_back("marker " + std::to_string(colour) + " " + at(p));
  }
  void feedbackArc3Points(int colour, const Point3 *a, const Point3 *b, const Point3 *c) override {
    calls.push_back("arc " + std::to_string(colour) + " " + at(a) + at(b) + at(c));
  }
  void feedbackCircle3Points(int colour, const Point3 *a, const Point3 *b, const Point3 *c) override {
    calls.push_back("circle " + std::to_string(colour) + " " + at(a) + at(b) + at(c));
  }
};

class TraceArcFitDrawing : public ::testing::Test {
protected:
  DrawingHost host;
  void SetUp() override { hostInstall(&host); }
  void TearDown() override { hostInstall(nullptr); }
};

TEST_F(TraceArcFitDrawing, TracesListsAndSegments) {
  Trace *trace = traceOf({{0, 0}, {1, 0}, {2, 1, 0, A}, {3, 0}, {4, 1, 0, A}, {5, 0, 0, A}, {3, 0}});
  EXPECT_EQ(TraceArcFitDrawTrace(2, trace), ST_OK);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"marker 2 (0 0)", "line 2 (0 0)(1 0)", "arc 2 (1 0)(2 1)(3 0)",
                                                  "circle 2 (3 0)(4 1)(5 0)"}));
  host.calls.clear();
  TraceList list = nullptr;
  TraceListNode *node = nullptr;
  ASSERT_EQ(traceListCreateNode(trace, &node), ST_OK);
  bslistAppend(node, &list);
  EXPECT_EQ(TraceArcFitDrawList(list), ST_OK);
  EXPECT_EQ(host.calls.size(), 4u);
  EXPECT_EQ(host.calls[0], "marker 7 (0 0)");
  host.calls.clear();
  EXPECT_EQ(TraceArcFitDrawListColour(5, list), ST_OK);
  EXPECT_EQ(host.calls[1], "line 5 (0 0)(1 0)");
  host.calls.clear();
  TraceSegment seg{};
  RingNode *cursor = nullptr;
  traceNextSegment(trace, &cursor, &seg);
  traceNextSegment(trace, &cursor, &seg);
  EXPECT_EQ(TraceArcFitDrawSegment(1, &seg), ST_OK);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"arc 1 (1 0)(2 1)(3 0)"}));
  host.calls.clear();
  Trace *empty = traceOf({});
  EXPECT_EQ(TraceArcFitDrawTraceDefault(empty), ST_OK);
  EXPECT_EQ(TraceArcFitDrawTraceDefault(nullptr), ST_OK);
  EXPECT_TRUE(host.calls.empty());
  ringFree(&empty);
  traceFreeList(&list);
}

TEST_F(TraceArcFitDrawing, PassesAndContactLinks) {
  Trace *pass = traceOf({{0, 0, 0, TRACE_POINT_WALL}, {1, 0}, {2, 1, 0, A}, {3, 0}, {4, 0}});
  EXPECT_EQ(TraceArcFitDrawPass(pass), ST_OK);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"marker 4 (0 0)", "line 4 (1 0)(0 0)", "arc 6 (1 0)(2 1)(3 0)",
                                                  "line 6 (4 0)(3 0)"}));
  host.calls.clear();

  auto *first = static_cast<RingNode *>(pass->used);
  RingNode *node = first;
  double k = 0;
  do {
    auto *r = static_cast<TracePoint *>(node->data);
    r->contact1 = Point3{k, 10, 0};
    r->contact2 = Point3{k, 20, 0};
    k += 1;
    node = node->next;
  } while (node != first);
  EXPECT_EQ(TraceArcFitDrawLinks(pass), first->prev);
  ASSERT_EQ(host.calls.size(), 8u);
  EXPECT_EQ(host.calls[0], "line 7 (1 10)(0 10)");
  EXPECT_EQ(host.calls[1], "line 7 (1 20)(0 20)");
  EXPECT_EQ(TraceArcFitDrawLinks(nullptr), nullptr);
  host.calls.clear();

  TraceList list = nullptr;
  TraceListNode *listNode = nullptr;
  ASSERT_EQ(traceListCreateNode(pass, &listNode), ST_OK);
  bslistAppend(listNode, &list);
  EXPECT_EQ(TraceArcFitDrawPassList(list), ST_OK);
  EXPECT_EQ(host.calls.size(), 4u);
  traceFreeList(&list);
}

}  // namespace
