// The insert adjustment walks on from each cut; its outlines must stay those of the routine that
// redid the whole outline every round (kept in TraceTurning_adjust_reference.cpp), point for
// point and bit for bit, on generated wavy profiles of lines and arcs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/ttool.h"
#include "trace/trace.h"
#include "turning/TraceTurning.h"
#include "turning/TraceTurning_adjust.h"
#include "turning/TraceTurning_adjust_reference.h"

namespace {

TracePoint pointAt(double x, double y, int flags = 0) {
  TracePoint p{};
  p.x = x;
  p.y = y;
  p.flags = flags;
  return p;
}

// An outer profile from the y axis to the x axis: n segments of length dx, lines and arcs
// (rising `bulge` over their chord) by turns over a radius r0 + a sin(x / w) + taper x, then the
// end face.
Trace *wavyProfile(int n, double dx, double bulge, double r0, double a, double w, double taper = 0.0) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != ST_OK) return nullptr;
  auto radius = [&](double x) { return r0 + a * std::sin(x / w) + taper * x; };
  TracePoint p = pointAt(0, radius(0));
  ringAppend(trace, &p);
  for (int i = 0; i < n; ++i) {
    const double x0 = i * dx, x1 = x0 + dx;
    if (i % 2) {
      p = pointAt((x0 + x1) / 2, (radius(x0) + radius(x1)) / 2 + bulge, TRACE_POINT_ARC);
      ringAppend(trace, &p);
    }
    p = pointAt(x1, radius(x1));
    ringAppend(trace, &p);
  }
  p = pointAt(n * dx, 0);
  ringAppend(trace, &p);
  if (TraceTurningPreparePart(&trace) != ST_OK || TraceTurningCloseProfile(trace) != ST_OK ||
      TraceTurningAdjustForOD(&trace) != ST_OK)
    ringFree(&trace);
  return trace;
}

struct Rec {
  double x, y, z;
  int flags;
};

std::vector<Rec> recordsOf(const Trace *t) {
  std::vector<Rec> out;
  if (!t || !t->used) return out;
  const auto *first = static_cast<const RingNode *>(t->used);
  const RingNode *node = first;
  do {
    const auto *p = static_cast<const TracePoint *>(node->data);
    out.push_back({p->x, p->y, p->z, p->flags});
    node = node->next;
  } while (node != first);
  return out;
}

// Same number of points, every coordinate the same bits, the same flags.
void expectSameOutline(const Trace *got, const Trace *want) {
  const std::vector<Rec> a = recordsOf(got), b = recordsOf(want);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::memcmp(&a[i].x, &b[i].x, sizeof(double)), 0) << a[i].x << " " << b[i].x;
    EXPECT_EQ(std::memcmp(&a[i].y, &b[i].y, sizeof(double)), 0) << a[i].y << " " << b[i].y;
    EXPECT_EQ(a[i].flags, b[i].flags);
    if (::testing::Test::HasFailure()) return;
  }
}

class TraceTurningAdjustSameAsBefore : public ::testing::Test {
 protected:
  void SetUp() override { bsInitTolerances(1); }
  void TearDown() override { bsInitTolerances(0); }
};

struct Shape {
  int n;
  double length, bulgeRatio, r0, a, w, taper = 0.0;
};

const Shape kShapes[] = {
    {40, 60.0, 0.05, 22.0, 2.0, 7.0},  {120, 200.0, 0.05, 22.0, 2.0, 7.0}, {300, 200.0, 0.05, 22.0, 2.0, 7.0},
    {160, 100.0, -0.1, 15.0, 4.0, 3.0}, {90, 150.0, 0.3, 30.0, 6.0, 11.0},  {250, 80.0, 0.02, 10.0, 1.0, 1.5},
};

// Long enough for many windows of the walk, anchors carried over many cuts, and many bridges.
const Shape kLongShape{1000, 200.0, 0.05, 22.0, 2.0, 7.0};

// Closing lines that run far: deep long waves (a line meets crests many waves away), short deep
// waves under hollow arcs, and a shallow profile whose lines reach the end face at a low height.
const Shape kFarShapes[] = {
    {200, 400.0, 0.1, 40.0, 15.0, 25.0},
    {300, 150.0, -0.05, 25.0, 6.0, 4.0},
    {250, 160.0, 0.2, 8.0, 3.0, 9.0},
};

// Tapered waves: the closing lines' ends climb the end face in long runs of earlier ends (rising
// to the right), or the lines run out on the axis (falling).
const Shape kTaperShapes[] = {
    {300, 200.0, 0.05, 5.0, 1.0, 5.0, 0.06},
    {300, 200.0, 0.05, 40.0, 1.0, 5.0, -0.06},
};

TEST_F(TraceTurningAdjustSameAsBefore, SteepCutsBothWays) {
  std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
  shapes.push_back(kLongShape);
  shapes.insert(shapes.end(), std::begin(kFarShapes), std::end(kFarShapes));
  shapes.insert(shapes.end(), std::begin(kTaperShapes), std::end(kTaperShapes));
  for (const Shape &s : shapes) {
    const double dx = s.length / s.n;
    Trace *profile = wavyProfile(s.n, dx, dx * s.bulgeRatio, s.r0, s.a, s.w, s.taper);
    ASSERT_NE(profile, nullptr);
    for (double angle : {3.0, 5.0, 30.0}) {
      for (int side : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "n " << s.n << " w " << s.w << " angle " << angle << " side " << side);
        Point3 lastA{}, lastB{};
        int cutA = 0, cutB = 0;
        Trace *got = nullptr, *want = nullptr;
        const int sa = side ? TraceTurningSteepCutCW(angle, 0, &lastA, &cutA, profile, &got)
                            : TraceTurningSteepCutCCW(angle, 0, &lastA, &cutA, profile, &got);
        const int sb = side ? adjustref::SteepCutCW(angle, 0, &lastB, &cutB, profile, &want)
                            : adjustref::SteepCutCCW(angle, 0, &lastB, &cutB, profile, &want);
        EXPECT_EQ(sa, sb);
        EXPECT_EQ(cutA, cutB);
        EXPECT_EQ(std::memcmp(&lastA, &lastB, sizeof(Point3)), 0);
        expectSameOutline(got, want);
        ringFree(&got);
        ringFree(&want);
      }
    }
    ringFree(&profile);
  }
}

// The rounds after a windowed cut take their outline view over from it: each view must be the
// one walked afresh, and the outlines those of before.
TEST_F(TraceTurningAdjustSameAsBefore, ViewsTakenOverAreTheWalkedOnes) {
  std::vector<Shape> shapes(std::begin(kFarShapes), std::end(kFarShapes));
  shapes.push_back(kLongShape);
  shapes.insert(shapes.end(), std::begin(kTaperShapes), std::end(kTaperShapes));
  for (const Shape &s : shapes) {
    const double dx = s.length / s.n;
    Trace *profile = wavyProfile(s.n, dx, dx * s.bulgeRatio, s.r0, s.a, s.w, s.taper);
    ASSERT_NE(profile, nullptr);
    for (double angle : {5.0, 30.0}) {
      for (int side : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "n " << s.n << " w " << s.w << " angle " << angle << " side " << side);
        Point3 lastA{}, lastB{};
        int cutA = 0, cutB = 0;
        Trace *got = nullptr, *want = nullptr;
        const int sa = TraceTurningSteepCutChecked(side, angle, &lastA, &cutA, profile, &got);
        const int sb = side ? adjustref::SteepCutCW(angle, 0, &lastB, &cutB, profile, &want)
                            : adjustref::SteepCutCCW(angle, 0, &lastB, &cutB, profile, &want);
        EXPECT_EQ(sa, sb);
        EXPECT_EQ(cutA, cutB);
        expectSameOutline(got, want);
        ringFree(&got);
        ringFree(&want);
      }
    }
    ringFree(&profile);
  }
}

TEST_F(TraceTurningAdjustSameAsBefore, AdjustForInsert) {
  for (const Shape &s : kShapes) {
    for (int orientation : {0, 1}) {
      for (double relief : {5.0, 20.0}) {
        SCOPED_TRACE(::testing::Message() << "n " << s.n << " w " << s.w << " orientation " << orientation
                                          << " relief " << relief);
        const double dx = s.length / s.n;
        Trace *a = wavyProfile(s.n, dx, dx * s.bulgeRatio, s.r0, s.a, s.w);
        Trace *b = wavyProfile(s.n, dx, dx * s.bulgeRatio, s.r0, s.a, s.w);
        TurnTool *tool = nullptr;
        ASSERT_EQ(ttoolCreate("CNMG", 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, relief, 5, orientation, 0,
                              TURN_INSERT_DIAMOND, &tool),
                  ST_OK);
        EXPECT_EQ(TraceTurningAdjustForInsert(tool, &a), adjustref::AdjustForInsert(tool, &b));
        expectSameOutline(a, b);
        ringFree(&a);
        ringFree(&b);
        ttoolFree(&tool);
      }
    }
  }
}

}  // namespace
