#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/array.h"
#include "core/bslist.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "milling/SBuff.h"
#include "milling/TAFScan.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "support/proj_part.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/trace_measure.h"

namespace {

using testsupport::P;

struct ToolFree {
  void operator()(MillTool *t) const { MTOOLFree(&t); }
};
using ToolPtr = std::unique_ptr<MillTool, ToolFree>;
using ProjPtr = std::unique_ptr<Proj, testsupport::ProjFree>;

ToolPtr ball(double radius) {
  MillTool *t = nullptr;
  EXPECT_EQ(MTOOLCreate("t", 0, 2 * radius, radius, 20.0, 50.0, 0.0, 0.0, 0, 0.0, MTOOL_KIND_FROM_GEOMETRY,
                        2 * radius, 0.0, nullptr, &t),
            ST_OK);
  return ToolPtr(t);
}

ProjPtr projFor(MillTool *tool, GeomSet *part, double tol) {
  Proj *p = nullptr;
  EXPECT_EQ(projBuild(PROJ_MODE_VERTICAL, tol, tol, 0.0, tool, part, &p), ST_OK);
  return ProjPtr(p);
}

double lengthOf(const Trace *t) {
  double l = 0;
  traceGetLength(t, &l);
  return l;
}

struct Lists {
  TraceList input = nullptr, steep = nullptr, shallow = nullptr, leftover = nullptr;
  ~Lists() {
    traceFreeList(&input);
    traceFreeList(&steep);
    traceFreeList(&shallow);
    traceFreeList(&leftover);
  }
};

// A contact trace that climbs a slope 5 long (53 degrees) and runs on along the top for 10.
TEST(PencilPasses, ShortPiecesJoinTheOtherKindOrAreLeftOver) {
  struct Case {
    const char *name;
    double u, minSteep, minShallow;
    int steep, shallow, leftover;
    double shallowLength;
  } cases[] = {
      {"both long enough", 0.1, 1.0, 1.0, 1, 1, 0, 10.0},
      {"short climb joins the floor pass", 0.1, 6.0, 1.0, 0, 1, 0, 15.0},
      {"climb of exactly 5u stays", 1.0, 6.0, 1.0, 1, 1, 0, 10.0},
      {"both short: one leftover pass", 0.1, 6.0, 20.0, 0, 0, 1, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Lists l;
    l.input = testsupport::listOf({{P{0, 0, 0}, P{3, 0, 4}, P{8, 0, 4}, P{13, 0, 4}}});
    ASSERT_EQ(taftracePencilPasses(c.u, 45.0, c.minSteep, c.minShallow, &l.input, &l.steep, &l.shallow, &l.leftover),
              ST_OK);
    EXPECT_EQ(l.input, nullptr);
    EXPECT_EQ(bslistCount(l.steep), c.steep);
    EXPECT_EQ(bslistCount(l.shallow), c.shallow);
    EXPECT_EQ(bslistCount(l.leftover), c.leftover);
    if (c.shallow == 1) {
      EXPECT_NEAR(lengthOf(testsupport::tracesOf(l.shallow)[0]), c.shallowLength, 1e-9);
    }
    if (c.leftover == 1) {
      EXPECT_NEAR(lengthOf(testsupport::tracesOf(l.leftover)[0]), 15.0, 1e-9);
    }
  }
}

TEST(ValleyWalk, PointsAtTheSpacingAlongTheTraceThenItsEnd) {
  std::unique_ptr<Trace, void (*)(Trace *)> trace(
      testsupport::traceOf({P{0, 0, 0}, P{3, 0, 0}, P{3, 4, 0}}), [](Trace *t) { ringFree(&t); });
  // Contacts vary along the trace and are interpolated with the tip.
  auto nodes = testsupport::nodesOf(trace.get());
  for (RingNode *n : nodes) {
    auto *p = static_cast<TracePoint *>(n->data);
    p->contact1 = {p->x, p->y - 1, 1};
    p->contact2 = {p->x, p->y + 1, 1};
  }
  struct Case {
    double spacing;
    std::vector<P> expected;
  } cases[] = {
      {2.0, {P{0, 0, 0}, P{2, 0, 0}, P{3, 1, 0}, P{3, 3, 0}, P{3, 4, 0}}},
      {7.0, {P{0, 0, 0}, P{3, 4, 0}}},
      {0.0, {P{0, 0, 0}}},   // a step that never advances yields the start only
  };
  for (const Case &c : cases) {
    RingNode *cursor = nullptr;
    TracePoint point{};
    std::vector<P> got;
    while (taftraceNextPointAt(trace.get(), c.spacing, &cursor, &point) && got.size() < 100) {
      got.push_back(P{point.x, point.y, point.z});
      EXPECT_NEAR(point.contact1.y, point.y - 1, 1e-12);
      EXPECT_NEAR(point.contact2.y, point.y + 1, 1e-12);
    }
    ASSERT_EQ(got.size(), c.expected.size()) << c.spacing;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, c.expected[i].x, 1e-12) << c.spacing << " " << i;
      EXPECT_NEAR(got[i].y, c.expected[i].y, 1e-12) << c.spacing << " " << i;
    }
  }
}

// Valley remachining of a 90-degree V groove z = |x| along Y: the valley traces of a ball of
// radius 2, crossed by a ball of radius 0.5. In the groove the small ball's tip lies at
// |x| + r (sqrt 2 - 1) wherever it is; every pass point must lie there, the passes run from one
// wall contact to the other, every spacing along the groove, and zigzag passes alternate.
TEST(ValleyPasses, CrossTheGrooveEverySpacingWithZigzagLinks) {
  const double R = 2.0, r = 0.5, tol = 0.01, spacing = 1.0;
  testsupport::PartPtr part(testsupport::meshPart(
      testsupport::heightField(-8, 0, 8, 20, 4, 4, [](double x, double) { return std::fabs(x); })));
  ToolPtr big = ball(R), small = ball(r);
  // The projection objects of one part are used one after the other, as the driver does.
  ProjPtr bigProj = projFor(big.get(), part.get(), tol);
  SBuff *buffer = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  TraceList valleys = nullptr;
  ASSERT_EQ(TAFScanPencilTraces(bigProj.get(), 0.5, 180, 1, 0.3, buffer, nullptr, &valleys), ST_OK);
  SBuffFree(&buffer);
  ASSERT_NE(valleys, nullptr);
  ASSERT_EQ(TAFScanUntangleContacts(valleys), ST_OK);
  bigProj.reset();
  ProjPtr smallProj = projFor(small.get(), part.get(), tol);
  ElemArray *samples = nullptr;
  ASSERT_EQ(arrayCreateElem(sizeof(ProjPoint), 100, 100, &samples), ST_OK);
  for (const int zigzag : {0, 1}) {
    SCOPED_TRACE(zigzag);
    BsList groups = nullptr;
    ASSERT_EQ(taftraceValleyPasses(big.get(), zigzag, 0.3, 0, 0, valleys, smallProj.get(), samples, spacing, &groups),
              ST_OK);
    ASSERT_NE(groups, nullptr);
    int passes = 0, inner = 0, links = 0, rightward = 0, leftward = 0;
    auto *g = static_cast<TraceGroup *>(groups);
    do {
      for (Trace *pass : testsupport::tracesOf(g->traces)) {
        ++passes;
        const auto points = testsupport::recordsOf(pass);
        ASSERT_GE(points.size(), 2u);
        for (const TracePoint &p : points) {
          if (p.flags == 8) {
            ++links;
            if (p.y < 0.5 || p.y > 19.5) continue;
            EXPECT_GE(p.z, std::fabs(p.x) + r * (std::sqrt(2.0) - 1) - 3 * tol) << "link gouges at " << p.x << " " << p.y;
            continue;
          }
          if (p.y < 0.5 || p.y > 19.5) continue;
          EXPECT_NEAR(p.z, std::fabs(p.x) + r * (std::sqrt(2.0) - 1), 3 * tol) << p.x << " " << p.y;
        }
        // From one wall contact of the big ball (x = -+R sin 45) toward the other.
        const TracePoint &a = points.front();
        const TracePoint *b = &points.back();
        for (const TracePoint &p : points)
          if (p.flags != 8) b = &p;
        if (a.y < 0.5 || a.y > 19.5) continue;
        ++inner;
        EXPECT_NEAR(std::fabs(a.x - b->x), 2 * (R - r) * std::sqrt(0.5), 0.1) << a.x << " " << a.y << " " << a.z << " to " << b->x << " " << b->y << " " << b->z;
        (b->x > a.x ? rightward : leftward)++;
      }
      g = g->next;
    } while (g != static_cast<TraceGroup *>(groups));
    EXPECT_GE(inner, 18);   // every 1.0 along the 19 inner units of the groove
    EXPECT_LE(inner, 20);
    if (zigzag) {
      EXPECT_GT(links, passes - 2);
      EXPECT_LE(std::abs(rightward - leftward), 2);
    } else {
      EXPECT_EQ(links, 0);
      EXPECT_TRUE(rightward == 0 || leftward == 0);
    }
    traceFreeNestList(&groups);
  }
  // A spacing that never advances is refused.
  BsList none = nullptr;
  EXPECT_EQ(taftraceValleyPasses(big.get(), 1, 0.3, 0, 0, valleys, smallProj.get(), samples, 0.0, &none), ST_BAD_ARGS);
  EXPECT_EQ(taftraceValleyPasses(big.get(), 1, 0.3, 0, 0, nullptr, smallProj.get(), samples, 1.0, &none), ST_OK);
  EXPECT_EQ(none, nullptr);
  arrayFree(samples);
  traceFreeList(&valleys);
}

TEST(ValleyPasses, CrossPassWithoutContactIsRefused) {
  ElemArray *samples = nullptr;
  ASSERT_EQ(arrayCreateElem(sizeof(ProjPoint), 10, 10, &samples), ST_OK);
  for (int i = 0; i < 4; ++i) {
    ProjPoint p{};
    p.query = {double(i), 0, 0};
    ASSERT_EQ(arrayAppendElem(&p, samples), ST_OK);
  }
  const Point3 a{0.5, 0, 0}, b{2.5, 0, 0};
  Trace *pass = nullptr;
  EXPECT_EQ(taftraceCrossPass(0.01, &a, &b, samples, &pass), ST_BAD_ARGS);
  EXPECT_EQ(pass, nullptr);
  // One sample with a contact: the others take its height, and the pass runs from a to b.
  auto *s = static_cast<ProjPoint *>(samples->data);
  s[2].flags = PROJ_POINT_CONTACT;
  s[2].tip = {2, 0, 1.5};
  ASSERT_EQ(taftraceCrossPass(0.01, &a, &b, samples, &pass), ST_OK);
  testsupport::expectPoints(pass, {P{0.5, 0, 1.5}, P{1, 0, 1.5}, P{2, 0, 1.5}, P{2.5, 0, 1.5}});
  ringFree(&pass);
  arrayFree(samples);
}

TEST(CurveStrokes, SidesWidthAndZigzag) {
  TraceList curves = testsupport::listOf({{P{0, 0, 1}, P{4, 0, 1}}});
  struct Case {
    int zigzag, side, both;
    int passes;
    double yFar, yNear;   // of the first stroke
  } cases[] = {
      {0, 1, 0, 3, 1.5, 0.0},    // left of travel
      {0, 0, 0, 3, -1.5, 0.0},   // right
      {0, 1, 1, 3, 1.5, -1.5},   // both sides: 2w centred on the curve
      {1, 1, 0, 1, 1.5, 0.0},    // one zigzag pass
  };
  for (const Case &c : cases) {
    TraceList out = nullptr;
    ASSERT_EQ(taftraceCurveStrokes(c.zigzag, c.side, c.both, 1.5, 2.0, curves, &out), ST_OK);
    const auto strokes = testsupport::tracesOf(out);
    ASSERT_EQ(int(strokes.size()), c.passes) << c.zigzag << c.side << c.both;
    const auto first = testsupport::pointsOf(strokes[0]);
    EXPECT_NEAR(first[0].y, c.yFar, 1e-12);
    EXPECT_NEAR(first[1].y, c.yNear, 1e-12);
    if (c.zigzag) {
      // Strokes at x = 0, 2, 4, every second one from its far end.
      testsupport::expectPoints(strokes[0], {P{0, 1.5, 1}, P{0, 0, 1}, P{2, 0, 1}, P{2, 1.5, 1}, P{4, 1.5, 1},
                                             P{4, 0, 1}});
    }
    traceFreeList(&out);
  }
  TraceList out = nullptr;
  EXPECT_EQ(taftraceCurveStrokes(0, 1, 0, 1.5, 0.0, curves, &out), ST_BAD_ARGS);
  EXPECT_EQ(taftraceCurveStrokes(0, 1, 0, 1.5, 1.0, nullptr, &out), ST_OK);
  EXPECT_EQ(out, nullptr);
  traceFreeList(&curves);
}

}  // namespace
