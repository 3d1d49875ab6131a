#include "trace/TraceOffset_local.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "trace/TraceOffset.h"
#include "trace/TraceOffset_corner.h"
#include "support/trace_build.h"

namespace {

using testsupport::OwnedList;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::recordsOf;
using testsupport::tracesOf;

constexpr double kPi = 3.14159265358979323846;

// Closed outline through n points at the radii r(angle), from angle `from` on; every fifth point
// carries a flag bit that the offsets pass on, every seventh the cut's own piece-start bit.
template <class Radius>
std::vector<P> outline(int n, double from, Radius r) {
  std::vector<P> pts;
  for (int i = 0; i < n; ++i) {
    const double a = from + 2.0 * kPi * i / n;
    pts.push_back({r(a, i) * std::cos(a), r(a, i) * std::sin(a), 0.0,
                   (i % 5 == 0 ? 0x100 : 0) | (i % 7 == 3 ? TRACE_POINT_PIECE_START : 0)});
  }
  pts.push_back(pts.front());
  return pts;
}

struct Outline {
  std::string name;
  std::vector<P> points;
  bool localInward;    // the inward pieces give their loop straight away (distance 0.3)
  bool localOutward;   // and the outward ones
};

std::vector<Outline> outlines() {
  std::vector<Outline> v;
  v.push_back({"lobes", outline(300, 0.0, [](double a, int) { return 10.0 + 0.5 * std::sin(7.0 * a); }), true, true});
  v.push_back({"waves", outline(300, 0.0, [](double a, int) { return 10.0 + 0.4 * std::sin(50.0 * a); }), false,
               false});
  // Heights along the outline: the cuts take theirs from the earlier piece.
  std::vector<P> tilted = outline(300, 0.0, [](double a, int) { return 10.0 + 0.5 * std::sin(7.0 * a); });
  for (size_t i = 0; i + 1 < tilted.size(); ++i) tilted[i].z = 0.1 * std::sin(2.0 * kPi * double(i) / 300.0);
  v.push_back({"tilted lobes", tilted, true, true});
  v.push_back({"polygon", outline(64, 0.0, [](double, int) { return 10.0; }), true, false});
  // Starting halfway along a side: the seam has no corner.
  std::vector<P> mid = outline(64, 0.0, [](double, int) { return 10.0; });
  mid.insert(mid.begin() + 1, P{(mid[0].x + mid[1].x) / 2, (mid[0].y + mid[1].y) / 2});
  mid.erase(mid.begin());
  mid.back() = mid.front();
  v.push_back({"seam on a side", mid, true, false});
  v.push_back({"star", outline(40, 0.1, [](double, int i) { return i % 2 ? 7.0 : 10.0; }), true, true});
  // Pairs of points 1e-5 apart: short pieces next to long ones.
  v.push_back({"short sides", outline(120, 0.05, [](double a, int i) { return 10.0 + (i % 2) * 1e-5 + 0.2 * std::sin(3 * a); }),
               true, false});
  v.push_back({"slot", testsupport::rectOf(0, 0, 20, 0.5), false, false});
  // Offsets from the two sides of the neck meet beyond 0.2 inward, far apart along the loop (the
  // sweep takes its segments from two runs); those of the ripples, from many runs, at 1.0.
  v.push_back({"narrow neck", outline(400, 0.0, [](double a, int) { return 5.4 + 5.2 * std::cos(2.0 * a); }), false,
               false});
  // Sides along the axes (their crossings found the slower way).
  v.push_back({"square octagon", outline(8, kPi / 8, [](double, int) { return 10.0; }), true, false});
  v.push_back({"ripples", outline(300, 0.0, [](double a, int) { return 10.0 + 0.2 * std::sin(20.0 * a); }), true,
               true});
  return v;
}

// Byte-exact equality of two results, every field of every record.
void expectSameLoops(TraceList a, TraceList b, const std::string &what) {
  const std::vector<Trace *> ta = tracesOf(a), tb = tracesOf(b);
  ASSERT_EQ(ta.size(), tb.size()) << what;
  for (size_t k = 0; k < ta.size(); ++k) {
    EXPECT_EQ(ta[k]->tag, tb[k]->tag) << what;
    const std::vector<TracePoint> ra = recordsOf(ta[k]), rb = recordsOf(tb[k]);
    ASSERT_EQ(ra.size(), rb.size()) << what << " loop " << k;
    for (size_t i = 0; i < ra.size(); ++i) {
      EXPECT_EQ(ra[i].flags, rb[i].flags) << what << " loop " << k << " point " << i;
      EXPECT_EQ(std::memcmp(&ra[i].x, &rb[i].x, sizeof(TracePoint) - offsetof(TracePoint, x)), 0)
          << what << " loop " << k << " point " << i;
    }
  }
}

// Turns the local loop off for the scope.
struct GeneralWay {
  GeneralWay() { traceOffsetSetLocalCuts(0); }
  ~GeneralWay() { traceOffsetSetLocalCuts(1); }
};

// Whether the pieces give a loop; the loop holds all their points and leaves them empty, a
// refusal leaves them as they were.
bool givesLocalLoop(const std::vector<P> &points, bool inward, double distance) {
  OwnedTrace work(points);
  if (!inward) ringReverse(work.t);
  OwnedList pieces;
  EXPECT_EQ(traceOffsetOpen(distance, 0.001, work.t, &pieces.list), ST_OK);
  std::vector<std::vector<TracePoint>> before;
  size_t total = 0;
  for (Trace *t : tracesOf(pieces.list)) total += before.emplace_back(recordsOf(t)).size();
  Trace *loop = nullptr;
  EXPECT_EQ(traceOffsetLocalLoop(pieces.list, &loop), ST_OK);
  OwnedTrace owned(loop);
  const std::vector<Trace *> after = tracesOf(pieces.list);
  EXPECT_EQ(after.size(), before.size());
  for (size_t k = 0; k < after.size() && k < before.size(); ++k) {
    const std::vector<TracePoint> now = recordsOf(after[k]);
    if (loop) {
      EXPECT_TRUE(now.empty()) << "piece " << k;
      continue;
    }
    EXPECT_EQ(now.size(), before[k].size()) << "piece " << k;
    for (size_t i = 0; i < now.size() && i < before[k].size(); ++i) {
      EXPECT_TRUE(now[i].flags == before[k][i].flags &&
                  std::memcmp(&now[i].x, &before[k][i].x, sizeof(TracePoint) - offsetof(TracePoint, x)) == 0)
          << "piece " << k << " point " << i;
    }
  }
  if (loop) {
    EXPECT_EQ(size_t(ringCount(loop)), total);
  }
  return loop != nullptr;
}

TEST(TraceOffsetLocal, TakenWhereThePiecesOnlyCrossTheirNeighbours) {
  for (const Outline &o : outlines()) {
    EXPECT_EQ(givesLocalLoop(o.points, true, 0.3), o.localInward) << o.name;
    EXPECT_EQ(givesLocalLoop(o.points, false, 0.3), o.localOutward) << o.name;
  }
}

TEST(TraceOffsetLocal, OffsetsMatchTheGeneralWayExactly) {
  ASSERT_EQ(traceOffsetLocalCuts(), 1);
  for (const Outline &o : outlines()) {
    OwnedTrace input(o.points);
    for (double distance : {0.05, 0.3, 1.0})
      for (int side : {0, 1})
        for (double tol : {0.001, 0.01}) {
          const std::string what = o.name + " d " + std::to_string(distance) + " side " + std::to_string(side) +
                                   " tol " + std::to_string(tol);
          OwnedList fast, general;
          ASSERT_EQ(TraceOffsetTrace(side, distance, tol, nullptr, input.t, &fast.list), ST_OK) << what;
          {
            GeneralWay off;
            ASSERT_EQ(TraceOffsetTrace(side, distance, tol, nullptr, input.t, &general.list), ST_OK) << what;
          }
          expectSameLoops(fast.list, general.list, what);
        }
  }
}

TEST(TraceOffsetLocal, NoLoopForTooFewPiecesOrArcs) {
  Trace *loop = nullptr;
  EXPECT_EQ(traceOffsetLocalLoop(nullptr, &loop), ST_OK);
  EXPECT_EQ(loop, nullptr);
  EXPECT_NE(traceOffsetLocalLoop(nullptr, nullptr), ST_OK);
  // Two crossing lines are not enough for a loop.
  OwnedList two({{{0, 0}, {10, 1}}, {{9, -1}, {11, 10}}});
  EXPECT_EQ(traceOffsetLocalLoop(two.list, &loop), ST_OK);
  EXPECT_EQ(loop, nullptr);
  // A triangle of crossing lines makes one; an arc point in any piece leaves it to the general way.
  OwnedList three({{{-1, 0}, {11, 0}}, {{10.5, -1}, {4.5, 10}}, {{5.5, 10}, {-0.5, -1}}});
  ASSERT_EQ(traceOffsetLocalLoop(three.list, &loop), ST_OK);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(ringCount(loop), 6);
  ringFree(&loop);
  OwnedList arc({{{-1, 0}, {5, -0.5, 0, TRACE_POINT_ARC}, {11, 0}}, {{10.5, -1}, {4.5, 10}}, {{5.5, 10}, {-0.5, -1}}});
  EXPECT_EQ(traceOffsetLocalLoop(arc.list, &loop), ST_OK);
  EXPECT_EQ(loop, nullptr);
}

}  // namespace
