/*
 * Drives the Voronoi kit with small shapes whose offsets and diagram can be worked out by hand.
 * The kit keeps its input, diagram and offset curves between calls, so a test adds segments or
 * arcs, computes the diagram, then computes offsets and reads them back by index. Results come out
 * in the kit's normalised coordinates and are mapped back to input coordinates before they are
 * compared. Offsets are mostly checked by sampling points along the curves and measuring their
 * distance to the input, which does not depend on where a curve starts.
 */
#include "platform/voronoi/vkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "support/alloc_limit.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct XY {
  double x, y;
};

// Undoes the kit's normalisation, reading the scale and shift in force at the time of the call, so
// convert results before new input or another diagram replaces them. For the 10 x 10 square the
// scale is 0.0625 and the shift 5: a stored 0.3125 gives 0.3125 / 0.0625 + 5 = 10.
XY world(double x, double y) {
  double scale = 1.0, sx = 0.0, sy = 0.0;
  vkitGetNormalisation(&scale, &sx, &sy);
  return XY{x / scale + sx, y / scale + sy};
}

XY worldOf(const VkitOffsetElement *e) { return world(e->x, e->y); }

// Distance from a point to the segment a-b.
double segmentDistance(XY p, XY a, XY b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  // Clamping makes points beyond an end measure to that end, which gives the round caps of an
  // offset. The argument order also covers a == b: t is then 0/0, and std::max(0.0, NaN) returns
  // its first argument, so the distance is taken to a.
  t = std::min(1.0, std::max(0.0, t));
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Distance to the outline, without sign: points inside and outside both give positive values. The
// modulo adds the closing edge; an empty polygon gives HUGE_VAL.
double polygonDistance(XY p, const std::vector<XY> &polygon) {
  double best = HUGE_VAL;
  for (size_t i = 0; i < polygon.size(); ++i)
    best = std::min(best, segmentDistance(p, polygon[i], polygon[(i + 1) % polygon.size()]));
  return best;
}

// Must return void because ASSERT_EQ leaves the function with a bare return. A failure ends only
// this helper; the calling test goes on.
void addPolygon(const std::vector<XY> &polygon) {
  for (size_t i = 0; i < polygon.size(); ++i) {
    const XY a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    ASSERT_EQ(vkitAddSegment(a.x, a.y, b.x, b.y), ST_OK);
  }
}

void addCircle(XY c, double r, int orientation) {
  for (int k = 0; k < 4; ++k) {
    // Orientation -1 walks the angles downwards: k = 1 runs from -90 to -180 degrees. Neighbouring
    // quarters get bit-identical joints from the same expression, while the last end, at a full
    // turn, meets the first start only to within rounding.
    const double a0 = orientation * k * 0.5 * kPi, a1 = orientation * (k + 1) * 0.5 * kPi;
    ASSERT_EQ(vkitAddArc(c.x + r * std::cos(a0), c.y + r * std::sin(a0), c.x + r * std::cos(a1),
                         c.y + r * std::sin(a1), c.x, c.y, orientation),
              ST_OK);
  }
}

struct Curve {
  std::vector<VkitOffsetElement> elements;
};

// Copies the elements, so a result stays usable after the next offset computation. The range
// first..last includes both ends.
std::vector<Curve> curves() {
  std::vector<Curve> out;
  for (int c = 0; c < vkitOffsetCurveCount(); ++c) {
    const VkitOffsetCurve *curve = vkitGetOffsetCurve(c);
    Curve k;
    for (int i = curve->first; i <= curve->last; ++i) k.elements.push_back(*vkitGetOffsetElement(i));
    out.push_back(k);
  }
  return out;
}

// Points along a curve's pieces, each piece as the kind says, in world coordinates.
std::vector<XY> sample(const Curve &curve, int perPiece = 16) {
  std::vector<XY> out;
  const size_t n = curve.elements.size();
  for (size_t i = 0; i < n; ++i) {
    // An element stores only its start; its end is the start of the next one, and the last element
    // wraps round to the first.
    const VkitOffsetElement &e = curve.elements[i], &next = curve.elements[(i + 1) % n];
    const XY a = worldOf(&e), b = worldOf(&next);
    if (e.kind == VKIT_OFFSET_LINE) {
      // Stops short of t = 1, since the next piece emits that point as its own start.
      for (int k = 0; k < perPiece; ++k) {
        const double t = double(k) / perPiece;
        out.push_back(XY{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
      }
      continue;
    }
    XY c{};
    // A point arc turns about an input point, the other arc kinds about the centre of an input
    // arc, so the site index refers to different tables.
    if (e.kind == VKIT_OFFSET_POINT_ARC) {
      const VkitPoint *p = vkitGetPoint(e.site);
      c = world(p->x, p->y);
    } else {
      const VkitArc *arc = vkitGetArc(e.site);
      c = world(arc->cx, arc->cy);
    }
    const double r = std::hypot(a.x - c.x, a.y - c.y);
    const double t0 = std::atan2(a.y - c.y, a.x - c.x), t1 = std::atan2(b.y - c.y, b.x - c.x);
    // The sweep is measured in the direction of travel and brought to zero or more. From 170 to
    // -170 degrees, counter-clockwise gives -340 + 360 = 20 and clockwise gives 340. Equal start
    // and end angles give no sweep, not a full circle.
    double sweep = e.kind == VKIT_OFFSET_ARC_CCW ? t1 - t0 : t0 - t1;
    while (sweep < 0.0) sweep += 2.0 * kPi;
    // Point arcs take the clockwise branch here and in the sweep above; the two must agree.
    const double direction = e.kind == VKIT_OFFSET_ARC_CCW ? 1.0 : -1.0;
    for (int k = 0; k < perPiece; ++k) {
      const double t = t0 + direction * sweep * k / perPiece;
      out.push_back(XY{c.x + r * std::cos(t), c.y + r * std::sin(t)});
    }
  }
  return out;
}

// Shoelace sum: positive for a counter-clockwise loop, negative for a clockwise one, so it checks
// direction as well as size.
double signedArea(const std::vector<XY> &points) {
  double a = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    const XY p = points[i], q = points[(i + 1) % points.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return 0.5 * a;
}

// The kit's state outlives a test, so each one starts from reset input and must leave nothing
// held.
class VkitTest : public testing::Test {
 protected:
  void SetUp() override { vkitResetInput(); }
  void TearDown() override {
    vkitFreeAll();
    EXPECT_EQ(vkitHasData(), 0);
  }
};

// Counter-clockwise, so the left side of every edge is the inside.
const std::vector<XY> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST_F(VkitTest, SquareOffsetsLieAtTheDistanceAndKeepTheInputOnTheirRight) {
  vkitSetBound();
  addPolygon(kSquare);
  ASSERT_EQ(vkitComputeDiagram(nullptr), ST_OK);
  double scale = 0.0, sx = 0.0, sy = 0.0;
  vkitGetNormalisation(&scale, &sx, &sy);
  EXPECT_DOUBLE_EQ(scale, 0.0625);
  EXPECT_DOUBLE_EQ(sx, 5.0);
  EXPECT_DOUBLE_EQ(sy, 5.0);
  EXPECT_EQ(vkitPointCount(), 4);
  EXPECT_EQ(vkitSegmentCount(), 4);

  // Inside: a square of plain lines, counter-clockwise like the input.
  ASSERT_EQ(vkitComputeOffsets(2.0, 1, 0), ST_OK);
  std::vector<Curve> inside = curves();
  ASSERT_EQ(inside.size(), 1u);
  ASSERT_EQ(inside[0].elements.size(), 4u);
  std::vector<XY> corners;
  for (const VkitOffsetElement &e : inside[0].elements) {
    EXPECT_EQ(e.kind, VKIT_OFFSET_LINE);
    corners.push_back(worldOf(&e));
  }
  for (XY c : corners) {
    // Offsetting by 2 puts the corners at 2 and 8, each 3 from the centre at 5, and the area at 6
    // x 6 = 36.
    EXPECT_NEAR(std::fabs(c.x - 5.0), 3.0, 1e-12);
    EXPECT_NEAR(std::fabs(c.y - 5.0), 3.0, 1e-12);
  }
  EXPECT_NEAR(signedArea(corners), 36.0, 1e-9);

  // Outside: four lines and four clockwise corner arcs about the corners, clockwise overall.
  ASSERT_EQ(vkitComputeOffsets(2.0, 0, 1), ST_OK);
  std::vector<Curve> outside = curves();
  ASSERT_EQ(outside.size(), 1u);
  int lines = 0, arcs = 0;
  for (const VkitOffsetElement &e : outside[0].elements) (e.kind == VKIT_OFFSET_LINE ? lines : arcs)++;
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(arcs, 4);
  const std::vector<XY> points = sample(outside[0]);
  EXPECT_LT(signedArea(points), 0.0);
  for (XY p : points) EXPECT_NEAR(polygonDistance(p, kSquare), 2.0, 1e-9);

  // Both sides at once; nothing for a distance that is not positive.
  ASSERT_EQ(vkitComputeOffsets(2.0, 1, 1), ST_OK);
  EXPECT_EQ(vkitOffsetCurveCount(), 2);
  ASSERT_EQ(vkitComputeOffsets(0.0, 1, 1), ST_OK);
  EXPECT_EQ(vkitOffsetCurveCount(), 0);
  // Deeper than the square is wide: nothing inside; far outside, one loop all the same.
  ASSERT_EQ(vkitComputeOffsets(5.5, 1, 0), ST_OK);
  // No interior point is further than 5 from a side.
  EXPECT_EQ(vkitOffsetCurveCount(), 0);
  ASSERT_EQ(vkitComputeOffsets(1000.0, 0, 1), ST_OK);
  ASSERT_EQ(vkitOffsetCurveCount(), 1);
  for (XY p : sample(curves()[0])) EXPECT_NEAR(polygonDistance(p, kSquare), 1000.0, 1e-9);
}

TEST_F(VkitTest, AnOpenPolylineIsWrappedByOneLoopOnBothSides) {
  ASSERT_EQ(vkitAddSegment(0, 0, 10, 0), ST_OK);
  ASSERT_EQ(vkitAddSegment(10, 0, 10, 6), ST_OK);
  ASSERT_EQ(vkitComputeDiagram(nullptr), ST_OK);
  const std::vector<XY> a = {{0, 0}, {10, 0}}, b = {{10, 0}, {10, 6}};
  for (int left : {1, 0}) {
    // Either side alone must give the whole loop, since an open line's two sides join round its
    // ends.
    ASSERT_EQ(vkitComputeOffsets(1.5, left, !left), ST_OK);
    std::vector<Curve> found = curves();
    ASSERT_EQ(found.size(), 1u);
    for (XY p : sample(found[0]))
      EXPECT_NEAR(std::min(segmentDistance(p, a[0], a[1]), segmentDistance(p, b[0], b[1])), 1.5, 1e-9);
  }
}

TEST_F(VkitTest, CirclesOffsetIntoArcElementsOnTheExactCircles) {
  double tol = 0.0;
  bsGetTolerance(7, &tol);
  struct Case {
    int orientation, left;
    double radius;
    int kind;
  } cases[] = {
      {1, 1, 4.0, VKIT_OFFSET_ARC_CCW},   // inside a counter-clockwise circle
      {1, 0, 6.0, VKIT_OFFSET_ARC_CW},    // outside it
      {-1, 1, 6.0, VKIT_OFFSET_ARC_CW},   // left of a clockwise circle is outside
      {-1, 0, 4.0, VKIT_OFFSET_ARC_CCW},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " left " << c.left);
    // SetUp runs once per test, not per case, so the previous circle has to be cleared here.
    vkitResetInput();
    addCircle(XY{3.0, -2.0}, 5.0, c.orientation);
    ASSERT_EQ(vkitComputeDiagram(nullptr), ST_OK);
    EXPECT_EQ(vkitArcCount(), 4);
    EXPECT_GT(vkitSegmentCount(), 40);  // chords
    ASSERT_EQ(vkitComputeOffsets(1.0, c.left, !c.left), ST_OK);
    std::vector<Curve> found = curves();
    ASSERT_EQ(found.size(), 1u);
    // One element per input quarter arc, although the diagram was built from more than 40 chords.
    ASSERT_EQ(found[0].elements.size(), 4u);
    for (const VkitOffsetElement &e : found[0].elements) {
      EXPECT_EQ(e.kind, c.kind);
      const XY p = worldOf(&e);
      EXPECT_NEAR(std::hypot(p.x - 3.0, p.y + 2.0), c.radius, 1e-9);
    }
    for (XY p : sample(found[0])) EXPECT_NEAR(std::hypot(p.x - 3.0, p.y + 2.0), c.radius, 0.1 * tol + 1e-9);
  }
}

TEST_F(VkitTest, CrossingAndOverlappingInputIsSplitOverRestarts) {
  // An X: the crossing becomes a shared point after one restart.
  ASSERT_EQ(vkitAddSegment(0, 0, 10, 10), ST_OK);
  ASSERT_EQ(vkitAddSegment(0, 10, 10, 0), ST_OK);
  int restart = 0;
  ASSERT_EQ(vkitComputeDiagram(&restart), ST_OK);
  // With a restart pointer the call stops once it has split the input, leaving no edges; the
  // caller calls again until it reads 0.
  EXPECT_EQ(restart, 1);
  EXPECT_EQ(vkitEdgeCount(), 0);
  ASSERT_EQ(vkitComputeDiagram(&restart), ST_OK);
  EXPECT_EQ(restart, 0);
  EXPECT_EQ(vkitSegmentCount(), 4);
  EXPECT_EQ(vkitPointCount(), 5);
  ASSERT_EQ(vkitComputeOffsets(1.0, 1, 1), ST_OK);
  const std::vector<XY> a = {{0, 0}, {10, 10}}, b = {{0, 10}, {10, 0}};
  std::vector<Curve> found = curves();
  ASSERT_EQ(found.size(), 1u);
  for (XY p : sample(found[0]))
    EXPECT_NEAR(std::min(segmentDistance(p, a[0], a[1]), segmentDistance(p, b[0], b[1])), 1.0, 1e-9);

  // A T-junction, a collinear overlap and a repeated segment in the other direction.
  vkitResetInput();
  ASSERT_EQ(vkitAddSegment(0, 0, 10, 0), ST_OK);
  ASSERT_EQ(vkitAddSegment(5, 0, 5, 5), ST_OK);
  ASSERT_EQ(vkitAddSegment(2, 0, 7, 0), ST_OK);
  ASSERT_EQ(vkitAddSegment(5, 5, 5, 0), ST_OK);
  ASSERT_EQ(vkitComputeDiagram(nullptr), ST_OK);
  // The base line is cut at x = 0, 2, 5, 7 and 10 into four pieces, and the upright counts once
  // despite being added twice: 4 + 1 segments, 5 + 1 points.
  EXPECT_EQ(vkitSegmentCount(), 5);
  EXPECT_EQ(vkitPointCount(), 6);
}

TEST_F(VkitTest, DiagramEdgesCarryNodesClearancesAndSites) {
  addPolygon({{0, 0}, {20, 0}, {20, 8}, {0, 8}});
  ASSERT_EQ(vkitComputeDiagram(nullptr), ST_OK);
  ASSERT_GT(vkitEdgeCount(), VKIT_FIRST_EDGE);
  // The slots below VKIT_FIRST_EDGE are marked deleted, so walks over the edges start after them.
  for (int i = 0; i < VKIT_FIRST_EDGE; ++i) EXPECT_EQ(vkitGetEdge(i)->deleted, 1);
  double scale = 0.0;
  vkitGetNormalisation(&scale, nullptr, nullptr);
  // The centre line y = 4 from x = 4 to x = 16 is an edge between the long sides.
  bool centreLine = false;
  for (int i = VKIT_FIRST_EDGE; i < vkitEdgeCount(); ++i) {
    const VkitEdge *e = vkitGetEdge(i);
    if (e->deleted || e->type1 != VKIT_SITE_SEGMENT || e->type2 != VKIT_SITE_SEGMENT) continue;
    const VkitNode *a = vkitGetNode(e->start), *b = vkitGetNode(e->end);
    const XY pa = world(a->x, a->y), pb = world(b->x, b->y);
    // Clearance is a length in normalised units, so it needs only the scale, not the shift. At the
    // node (4, 4) the nearest sides are 4 away.
    EXPECT_NEAR(a->clearance / scale, std::min({pa.x, 20 - pa.x, pa.y, 8 - pa.y}), 1e-9);
    if (std::fabs(pa.y - 4) < 1e-9 && std::fabs(pb.y - 4) < 1e-9 && std::fabs(std::fabs(pa.x - pb.x) - 12) < 1e-9)
      centreLine = true;
  }
  EXPECT_TRUE(centreLine);
}

TEST_F(VkitTest, InputIsCheckedAndEverythingIsReleased) {
  EXPECT_EQ(vkitAddSegment(0, 0, NAN, 1), ST_BAD_ARGS);
  EXPECT_EQ(vkitAddArc(1, 0, 0, 1, 0, 0, 2), ST_BAD_ARGS);
  EXPECT_EQ(vkitHasData(), 0);
  // No input, or input without extent: an empty diagram.
  EXPECT_EQ(vkitComputeDiagram(nullptr), ST_OK);
  EXPECT_EQ(vkitEdgeCount(), 0);
  ASSERT_EQ(vkitAddSegment(1, 1, 1, 1), ST_OK);
  EXPECT_EQ(vkitComputeDiagram(nullptr), ST_OK);
  EXPECT_EQ(vkitEdgeCount(), 0);
  EXPECT_EQ(vkitComputeOffsets(1.0, 1, 1), ST_OK);
  EXPECT_EQ(vkitOffsetCurveCount(), 0);

  // Added without a reset, so the kit must accept input after an empty diagram.
  addPolygon(kSquare);
  ASSERT_EQ(vkitComputeDiagram(nullptr), ST_OK);
  ASSERT_EQ(vkitComputeOffsets(1.0, 1, 1), ST_OK);
  EXPECT_EQ(vkitHasData(), 1);
  vkitPrepareOffset();
  EXPECT_EQ(vkitOffsetCurveCount(), 0);
  vkitFreeAll();
  EXPECT_EQ(vkitHasData(), 0);
  EXPECT_EQ(vkitEdgeCount(), 0);
  EXPECT_EQ(vkitGetEdge(0), nullptr);
}

#ifdef SPINDARA_ALLOC_LIMIT
TEST_F(VkitTest, ADiagramTooLargeForMemoryReportsMinus7AndHoldsNothing) {
  // The return value names the step that failed, with 0 for success. Adding the 8000 segments has
  // to fit under the limit (else 1); only the diagram may run out of memory, and it must leave no
  // edges behind.
  expectUnderAllocationLimit([]() -> int {
    std::vector<XY> polygon;
    for (int i = 0; i < 8000; ++i) {
      const double t = 2.0 * kPi * i / 8000;
      polygon.push_back(XY{100 * std::cos(t), 100 * std::sin(t)});
    }
    for (size_t i = 0; i < polygon.size(); ++i) {
      const XY a = polygon[i], b = polygon[(i + 1) % polygon.size()];
      if (vkitAddSegment(a.x, a.y, b.x, b.y) != ST_OK) return 1;
    }
    if (vkitComputeDiagram(nullptr) != ST_NO_MEMORY) return 2;
    if (vkitEdgeCount() != 0) return 3;
    vkitFreeAll();
    return vkitHasData() ? 4 : 0;
  });
}
#endif

}  // namespace
