/*
 * Checks how traces are closed, joined end to end and given a new start point, by running the
 * calls on small point tables and comparing point counts, coordinates and list order afterwards. A
 * trace is a circular ring of point records and a list is a circular chain of nodes, each holding
 * one trace. Joins and moves take over traces and nodes and clear the caller's pointers, so tests
 * save a pointer beforehand where they compare identity later. Two slow joins written here, which
 * go back over the list after a change, serve as the yardstick for the library joins on
 * pseudo-random pieces.
 */
#include "trace/trace_join.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/status.h"
#include "trace/trace_distance.h"
#include "support/trace_build.h"

namespace {

using testsupport::OwnedList;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::expectPoints;
using testsupport::listOf;
using testsupport::nodeAt;
using testsupport::pointsOf;
using testsupport::traceOf;
using testsupport::tracesOf;

// One row: a polyline, the expected answers of the two closed tests, and the point count after
// traceClose. The count rises by one just for rows that hold points and are open in XY.
struct ClosedCase {
  std::string name;
  std::vector<P> points;
  int closedXY;
  int closed3D;
  int pointsAfterClose;
};

TEST(TraceClosed, TestsAndClosing) {
  // The limit for closed lies between a gap of 5e-15, which passes, and 1e-12, which does not.
  // Closing goes by XY: ends that differ by 2 in z keep their 4 points, while the gap of 1e-12
  // gets a fifth. A lone point is its own start and end, so it counts as closed.
  const std::vector<ClosedCase> cases = {
      {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, 1, 1, 4},
      {"ends differ in z only", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 2}}, 1, 0, 4},
      {"gap within 1e-14", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5e-15, 0, 0}}, 1, 1, 4},
      {"gap of 1e-12", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1e-12, 0, 0}}, 0, 0, 5},
      {"open polyline", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0, 0, 4},
      {"one point", {{3, 4, 5}}, 1, 1, 1},
      {"empty", {}, 0, 0, 0},
  };
  for (const ClosedCase &c : cases) {
    SCOPED_TRACE(c.name);
    Trace *trace = traceOf(c.points);
    EXPECT_EQ(traceIsClosedXY(trace), c.closedXY);
    EXPECT_EQ(traceIsClosed(trace), c.closed3D);
    EXPECT_EQ(traceClose(trace), ST_OK);
    EXPECT_EQ(ringCount(trace), c.pointsAfterClose);
    // An empty trace has no first point to copy, so it is still not closed after a close that
    // returned ST_OK.
    EXPECT_EQ(traceIsClosedXY(trace), c.points.empty() ? 0 : 1);
    ringFree(&trace);
  }
  EXPECT_EQ(traceIsClosedXY(nullptr), 0);
  EXPECT_EQ(traceIsClosed(nullptr), 0);
  EXPECT_EQ(traceClose(nullptr), ST_BAD_ARGS);
}

TEST(TraceClosed, CloseCopiesTheWholeFirstRecord) {
  Trace *trace = traceOf({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}});
  // The pointer is taken before the close and read after it, so the test relies on the append
  // leaving existing records where they are in memory.
  auto *first = static_cast<TracePoint *>(ringGetAt(trace, 0));
  first->flags = TRACE_POINT_WALL;
  first->value = 2.5;
  first->contact1 = {7, 8, 9};
  first->normal = {0, 0, 1};
  ASSERT_EQ(traceClose(trace), ST_OK);
  ASSERT_EQ(ringCount(trace), 4);
  // A byte compare covers flags, value, contact and normal in one go, so a field added to
  // TracePoint later is covered as well.
  EXPECT_EQ(std::memcmp(ringGetAt(trace, 3), first, sizeof(TracePoint)), 0);
  ringFree(&trace);
}


// ---------------------------------------------------------------------------------------------
// Helpers for the closing, joining and seam tests

constexpr int A = TRACE_POINT_ARC;
const double kS = std::sqrt(0.5);
// Sine of 120 degrees; with x = -0.5 it places the points a third and two thirds of the way round
// the unit circle.
const double kH = std::sqrt(3.0) / 2.0;

// Closed shapes repeat the first point as the last, so a square of four corners has five records.
const std::vector<P> kSquare = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
// Two flagged points in a row between equal ends make a full circle, while one flagged point makes
// a single arc.
const std::vector<P> kUnitCircle = {{1, 0}, {-0.5, kH, 0, A}, {-0.5, -kH, 0, A}, {1, 0}};

// ---------------------------------------------------------------------------------------------
// Closing within a tolerance

TEST(TraceCloseWithin, GapAgainstTolerance) {
  struct Case {
    std::string name;
    double gap;
    double tolerance;
    int pointsAfter;
  };
  const std::vector<Case> cases = {
      {"gap equal to the tolerance closes", 0.5, 0.5, 5},
      {"gap below the tolerance closes", 0.25, 0.5, 5},
      {"gap above the tolerance stays open", 0.75, 0.5, 4},
      {"gap of 1e-15 counts as closed", 1e-15, 0.5, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The last point also sits 3 above the start in z. A gap of 0.25 still closes at tolerance
    // 0.5, so the distance is taken in XY.
    OwnedList list({{{0, 0}, {2, 0}, {2, 2}, {c.gap, 0, 3}}, {{0, 0}, {2, 0}, {2, 2}, {c.gap, 0, 3}}});
    std::vector<Trace *> t = tracesOf(list.list);
    traceCloseWithin(c.tolerance, t[0]);
    traceListCloseWithin(c.tolerance, list.list);  // the second closes once, the first not again
    for (Trace *trace : t) EXPECT_EQ(ringCount(trace), c.pointsAfter);
    if (c.pointsAfter == 5) {
      EXPECT_EQ(traceIsClosedXY(t[0]), 1);
    }
  }
  traceCloseWithin(1.0, nullptr);
  traceListCloseWithin(1.0, nullptr);
}

TEST(TraceCloseNear, OnlyCurvesLongerThanTwiceTheTolerance) {
  struct Case {
    std::string name;
    std::vector<P> points;
    double tolerance;
    int pointsAfter;
  };
  // Here the gap is measured in 3D: ends equal in XY but 0.1 apart in z gain a closing point,
  // which traceClose would not add. The short row is about 0.1 + 0.1 + 0.127 = 0.327 long, under
  // twice the tolerance (0.4), so its gap of 0.014 stays.
  const std::vector<Case> cases = {
      {"open square within the tolerance", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0.1}}, 0.2, 6},
      {"gap in z only counts in 3D", {{0, 0}, {2, 0}, {2, 2}, {0, 0, 0.1}}, 0.2, 5},
      {"gap above the tolerance", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0.5}}, 0.2, 5},
      {"straight polyline", {{0, 0}, {1, 0}, {2, 0}, {1.9, 0}}, 0.2, 4},
      {"too short", {{0, 0}, {0.1, 0}, {0.1, 0.1}, {0.01, 0.01}}, 0.2, 4},
      {"already closed", kSquare, 0.2, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedTrace trace(c.points);
    traceCloseNear(c.tolerance, trace.t);
    EXPECT_EQ(ringCount(trace.t), c.pointsAfter);
    OwnedList list({c.points});
    traceListCloseNear(c.tolerance, list.list);
    EXPECT_EQ(ringCount(tracesOf(list.list)[0]), c.pointsAfter);
  }
}

TEST(TraceCloseNearInto, MovesTheEndOntoTheStartAndKeepsTheOrder) {
  OwnedList list({{{0, 0}, {1, 0}, {2, 0}, {1.95, 0}},                 // straight: stays
                  {{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 0.05, 1}},      // closes
                  {{5, 5}, {6, 5}, {6, 6}, {5, 7}},                     // far gap: stays
                  kSquare});                                           // closed: moves unchanged
  // Saved before the call because the comparison below is by pointer: the traces themselves change
  // lists, not copies of them.
  std::vector<Trace *> before = tracesOf(list.list);
  OwnedList closed;
  ASSERT_EQ(traceListCloseNearInto(0.1, &list.list, &closed.list), ST_OK);
  const std::vector<Trace *> kept = tracesOf(list.list), moved = tracesOf(closed.list);
  EXPECT_EQ(kept, (std::vector<Trace *>{before[0], before[2]}));
  EXPECT_EQ(moved, (std::vector<Trace *>{before[1], before[3]}));
  // The near end is overwritten, not followed by another point: (0, 0.05, 1) becomes (0, 0, 1) and
  // the count stays 4.
  expectPoints(moved[0], {{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 0, 1}});
  expectPoints(moved[1], kSquare);
  EXPECT_EQ(traceListCloseNearInto(0.1, nullptr, &closed.list), ST_BAD_ARGS);
}

TEST(TraceCheckClosed, FirstOpenTraceFails) {
  OwnedList closed({kSquare, kUnitCircle});
  EXPECT_EQ(traceListCheckClosed(closed.list), ST_OK);
  OwnedList mixed({kSquare, {{0, 0}, {1, 0}}, kSquare});
  EXPECT_EQ(traceListCheckClosed(mixed.list), ST_FAILURE);
  EXPECT_EQ(traceListCheckClosed(nullptr), ST_NULL_REF);
}

// ---------------------------------------------------------------------------------------------
// Joining

TEST(TraceListJoin, ReversesAndJoinsWithinTheTolerance) {
  // The second piece ends 0.0005 from the end of the first, within 0.001, so it is reversed and
  // appended. The two meeting points do not coincide, so both stay with a short segment between
  // them: 2 + 2 = 4 points.
  OwnedList list({{{0, 0}, {1, 0}}, {{2, 0}, {1, 0.0005}}});
  ASSERT_EQ(traceListJoin(0.001, &list.list), ST_OK);
  const std::vector<Trace *> t = tracesOf(list.list);
  ASSERT_EQ(t.size(), 1u);
  expectPoints(t[0], {{0, 0}, {1, 0}, {1, 0.0005}, {2, 0}});
}

TEST(TraceListJoin, EndPairs) {
  // The second piece meets the first by each of the four pairs of ends.
  struct Case {
    std::string name;
    std::vector<P> second;
    std::vector<P> joined;
  };
  // Coincident meeting points merge, so 2 + 2 points give 3. The second piece is reversed when
  // like ends meet and goes in front when the first piece meets it with its start. The first piece
  // keeps its direction in all four rows.
  const std::vector<Case> cases = {
      {"end to start", {{1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}}},
      {"end to end", {{1, 1}, {1, 0}}, {{0, 0}, {1, 0}, {1, 1}}},
      {"start to start", {{0, 0}, {0, 1}}, {{0, 1}, {0, 0}, {1, 0}}},
      {"start to end", {{0, 1}, {0, 0}}, {{0, 1}, {0, 0}, {1, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedList list({{{0, 0}, {1, 0}}, c.second});
    ASSERT_EQ(traceListJoin(0.01, &list.list), ST_OK);
    ASSERT_EQ(tracesOf(list.list).size(), 1u);
    expectPoints(tracesOf(list.list)[0], c.joined);
  }
}

TEST(TraceListJoin, LeavesClosedTracesAndEarlierTracesAlone) {
  // The square is closed within the tolerance and is never joined; the last piece ends where
  // the first starts, but a trace only looks at traces after it.
  OwnedList list({{{0, 0}, {1, 0}}, kSquare, {{5, 5}, {6, 5}}, {{1, 0}, {1, 1}}});
  // The head ends at (1, 0), where the last piece starts, and takes it. The square and the far
  // piece are passed over, which leaves 3 of the 4 traces.
  ASSERT_EQ(traceListJoin(0.01, &list.list), ST_OK);
  const std::vector<Trace *> t = tracesOf(list.list);
  ASSERT_EQ(t.size(), 3u);
  expectPoints(t[0], {{0, 0}, {1, 0}, {1, 1}});
  expectPoints(t[1], kSquare);
  // A trace closed within the tolerance is not open.
  OwnedList nearlyClosed({{{0, 0}, {1, 0}, {1, 1}, {0, 0.005}}, {{0, 0.005}, {-1, 0}}});
  // The ends of the first trace are 0.005 apart, below 0.01, so it takes no part although the
  // second piece starts exactly at its last point.
  ASSERT_EQ(traceListJoin(0.01, &nearlyClosed.list), ST_OK);
  EXPECT_EQ(tracesOf(nearlyClosed.list).size(), 2u);

  OwnedList empty;
  EXPECT_EQ(traceListJoin(0.01, &empty.list), ST_BAD_ARGS);
  EXPECT_EQ(traceListJoin(0.01, nullptr), ST_BAD_ARGS);
}

TEST(TraceListJoinNearest, ForwardsOnly) {
  // b starts where a ends, c where b ends; d meets c end to end and is never reversed.
  OwnedList list({{{2, 0}, {3, 0}}, {{0, 0}, {1, 0}}, {{1, 0}, {2, 0.0001}}, {{5, 0}, {3, 0}}});
  // Joins build on each other: the piece ending at (1, 0) takes the one starting there, now ends
  // at (2, 0.0001), and then takes the head of the list, which starts 0.0001 away.
  ASSERT_EQ(traceListJoinNearest(0.001, &list.list), ST_OK);
  const std::vector<Trace *> t = tracesOf(list.list);
  ASSERT_EQ(t.size(), 2u);
  expectPoints(t[0], {{0, 0}, {1, 0}, {2, 0.0001}, {2, 0}, {3, 0}});
  expectPoints(t[1], {{5, 0}, {3, 0}});
  // The nearest start wins over an earlier one that is farther.
  OwnedList choice({{{0, 0}, {1, 0}}, {{1.0004, 0}, {1, 5}}, {{1.0001, 0}, {2, 5}}});
  // The candidate starts lie 0.0004 and 0.0001 away. The second is taken, recognised below by its
  // end at x = 2.
  ASSERT_EQ(traceListJoinNearest(0.001, &choice.list), ST_OK);
  ASSERT_EQ(tracesOf(choice.list).size(), 2u);
  EXPECT_EQ(pointsOf(tracesOf(choice.list)[0]).back().x, 2.0);

  OwnedList empty;
  EXPECT_EQ(traceListJoinNearest(0.01, &empty.list), ST_BAD_ARGS);
}

// Pieces that join into one point, which is freed: no node may stay behind without a trace.
TEST(TraceListJoin, AJoinThatCollapsesLeavesNoNodeWithoutATrace) {
  const std::vector<P> far = {{5, 5}, {6, 5}};
  // Each piece is 0.3e-14 long: above the join tolerance of 1e-15, so it counts as open, yet below
  // the zero length of 1e-14. Joined they span 0.6e-14, which is still no length, so nothing of
  // them remains.
  OwnedList list({{{0, 0}, {0.3e-14, 0}}, {{0.3e-14, 0}, {0.6e-14, 0}}, far});
  ASSERT_EQ(traceListJoin(1e-15, &list.list), ST_OK);
  const std::vector<Trace *> t = tracesOf(list.list);
  ASSERT_EQ(t.size(), 1u);
  expectPoints(t[0], far);
}

// The joins as their rules read, walking the list from the head after every change.
int referenceJoin(double d, TraceList *list) {
  // Distance between the ends in 3D, or -1 for a null or empty trace, which then fails the
  // comparison with a tolerance of zero or more.
  auto gap = [](const Trace *t) {
    if (!t || !t->used) return -1.0;
    auto *f = static_cast<RingNode *>(t->used);
    // The ring is circular, so the node before the first is the last.
    const auto *a = static_cast<TracePoint *>(f->data), *b = static_cast<TracePoint *>(f->prev->data);
    return std::sqrt((b->x - a->x) * (b->x - a->x) + (b->y - a->y) * (b->y - a->y) + (b->z - a->z) * (b->z - a->z));
  };
  if (bslistCount(*list) < 2) return 0;
  auto *s = static_cast<TraceListNode *>(*list);
  for (;;) {
    bool restart = false, again = false;
    if (gap(s->trace) > d) {
      double best = 1e21;
      TraceListNode *bh = nullptr;
      int bw = -1;
      // Only traces after s are candidates; the list is circular, so arriving at the head ends the
      // scan.
      for (auto *h = s->next; h != *list; h = h->next) {
        // Written as a negation so that a NaN gap is skipped too.
        if (!(gap(h->trace) > d)) continue;
        int which = -1;
        double g = 0.0;
        traceGetEndGap(s->trace, h->trace, &which, &g);
        // Strictly nearer, so the earliest of equally near traces wins. Pieces that share grid
        // points produce such ties, and another rule would change the result.
        if (which >= 0 && g < best) best = g, bh = h, bw = which;
      }
      // A gap equal to the tolerance is not joined, whereas traceCloseWithin closes one.
      if (bh && best < d) {
        // Pair codes as used here: 0 is end of s to start of h, 1 end to end, 2 start to start, 3
        // start of s to end of h. Like ends need h turned round first; after that 1 is handled as
        // 0 and 2 as 3.
        if (bw == 1 || bw == 2) ringReverse(bh->trace);
        if (bw <= 1) {
          EXPECT_EQ(traceJoin(&bh->trace, &s->trace), 0);
          again = true;
        } else {
          EXPECT_EQ(traceJoin(&s->trace, &bh->trace), 0);
          // The joined trace was built in bh, but s has the earlier place in the list, so the
          // trace moves there. Clearing bh->trace leaves it one owner before the node of bh is
          // freed.
          s->trace = bh->trace;
          bh->trace = nullptr;
          restart = true;
        }
        bslistUnlink(bh, list);
        std::free(bh);
      }
    }
    // s has a new end, so its candidates are measured again before the walk moves on.
    if (again) continue;
    if (restart) {
      // s has a new start, so the traces before it get another look at it as a candidate.
      s = static_cast<TraceListNode *>(*list);
      continue;
    }
    s = s->next;
    if (s == *list) break;
  }
  return 0;
}

int referenceJoinNearest(double d, TraceList *list) {
  auto ends = [](const Trace *t, const TracePoint **a, const TracePoint **b) {
    if (!t || !t->used) return false;
    auto *f = static_cast<RingNode *>(t->used);
    *a = static_cast<TracePoint *>(f->data);
    *b = static_cast<TracePoint *>(f->prev->data);
    return true;
  };
  bool joined = true;
  while (joined) {
    joined = false;
    // Read afresh on each pass, since the last join may have removed the node that was the head.
    auto *head = static_cast<TraceListNode *>(*list);
    TraceListNode *s = head;
    do {
      const TracePoint *sa, *sb;
      // The trace to be extended must be open in XY, while a candidate below must be open in 3D. A
      // piece that only rises in z can therefore be attached but is not extended itself.
      if (ends(s->trace, &sa, &sb) && std::hypot(sb->x - sa->x, sb->y - sa->y) > 1e-14) {
        double best = DBL_MAX;
        TraceListNode *bc = nullptr;
        TraceListNode *c = head;
        // Candidates come from the whole list, before and after s. The distance runs in XY from
        // the end of s to their start, so nothing has to be reversed.
        do {
          const TracePoint *ca, *cb;
          if (c != s && ends(c->trace, &ca, &cb) &&
              std::sqrt((cb->x - ca->x) * (cb->x - ca->x) + (cb->y - ca->y) * (cb->y - ca->y) +
                        (cb->z - ca->z) * (cb->z - ca->z)) > 1e-14) {
            const double dist = std::hypot(ca->x - sb->x, ca->y - sb->y);
            if (dist < best) best = dist, bc = c;
          }
          c = c->next;
        } while (c != head);
        if (bc && best < d) {
          EXPECT_EQ(traceJoin(&bc->trace, &s->trace), 0);
          bslistUnlink(bc, list);
          std::free(bc);
          joined = true;
          // Leaves the pass at once: the node just freed may be the head, which the loop condition
          // would still compare against.
          break;
        }
      }
      s = s->next;
    } while (s != head);
  }
  return 0;
}

// Loose pieces between the points of a coarse grid: shared ends, ties, branches, reversed
// pieces, loops, arcs, repeated points and a little noise.
std::vector<std::vector<P>> loosePieces(unsigned seed, int n) {
  // The C++ standard prescribes the sequence of this generator, and plain modulo avoids the
  // library distributions, whose results differ between implementations. A seed thus gives the
  // same pieces everywhere.
  std::mt19937 rng(seed);
  auto pick = [&](int k) { return int(rng() % unsigned(k)); };
  std::vector<std::vector<P>> pieces;
  for (int i = 0; i < n; ++i) {
    // A quarter of the draws shift the end off the grid in x: by 0.004, inside the join tolerance
    // of 0.01 used below, or by 0.02, outside it.
    const double noise = pick(4) == 0 ? (pick(2) ? 0.004 : 0.02) : 0.0;
    // Braced lists are evaluated from left to right, so the draws go to x, y and z in a set order.
    // The 0.005 in z counts for 3D gaps but not for XY ones.
    P a{double(pick(6)), double(pick(6)), pick(5) == 0 ? 0.005 : 0.0};
    P b{double(pick(6)) + noise, double(pick(6)), 0.0};
    std::vector<P> piece = {a};
    switch (pick(5)) {
      case 0:  // an arc through a point off the chord
        if (a.x != b.x || a.y != b.y) piece.push_back(P{(a.x + b.x) / 2 + 0.3, (a.y + b.y) / 2 - 0.2, 0, A});
        break;
      case 1:  // a repeated point
        piece.push_back(a);
        break;
      case 2:  // a loop
        piece.push_back(P{a.x + 1, a.y + 0.5});
        piece.push_back(P{a.x + 0.5, a.y + 1});
        b = a;
        break;
      default:
        break;
    }
    piece.push_back(b);
    pieces.push_back(piece);
  }
  return pieces;
}

// Compares records byte by byte, so points that agree only within rounding fail. Counts are
// asserted first to keep the index loops in range. The function returns void because the ASSERT
// macros of gtest leave it with a bare return.
void expectSameLists(TraceList got, TraceList want) {
  const std::vector<Trace *> g = tracesOf(got), w = tracesOf(want);
  ASSERT_EQ(g.size(), w.size());
  for (size_t i = 0; i < g.size(); ++i) {
    SCOPED_TRACE("trace " + std::to_string(i));
    ASSERT_EQ(ringCount(g[i]), ringCount(w[i]));
    for (int k = 0; k < ringCount(g[i]); ++k)
      EXPECT_EQ(std::memcmp(ringGetAt(g[i], k), ringGetAt(w[i], k), sizeof(TracePoint)), 0) << "point " << k;
  }
}

TEST(TraceListJoin, SameAsWalkingFromTheHeadAfterEveryJoin) {
  for (unsigned seed = 1; seed <= 66; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Seeds 1 to 60 give 10 to 59 pieces, for example 11 for seed 1 and 10 for seed 50; seeds 61
    // to 66 give 400 each.
    const auto pieces = loosePieces(seed, seed <= 60 ? 10 + int(seed % 50) : 400);
    // A join changes its list, so both sides get their own copy of the same pieces.
    OwnedList fast(pieces), slow(pieces);
    ASSERT_EQ(traceListJoin(0.01, &fast.list), ST_OK);
    ASSERT_EQ(referenceJoin(0.01, &slow.list), 0);
    expectSameLists(fast.list, slow.list);
    OwnedList fastNearest(pieces), slowNearest(pieces);
    ASSERT_EQ(traceListJoinNearest(0.01, &fastNearest.list), ST_OK);
    ASSERT_EQ(referenceJoinNearest(0.01, &slowNearest.list), 0);
    expectSameLists(fastNearest.list, slowNearest.list);
  }
}

TEST(TraceListMatchEnds, AttachesAtEitherOrBothEnds) {
  struct Case {
    std::string name;
    std::vector<std::vector<P>> list;
    std::vector<std::vector<P>> after;
  };
  const std::vector<P> piece = {{1, 0}, {2, 0}};
  // With both neighbours present, the joined trace ends up behind the far one, where the
  // predecessor was, and the node of the successor is gone: three traces become two.
  const std::vector<Case> cases = {
      {"predecessor", {{{0, 0}, {1, 0}}}, {{{0, 0}, {1, 0}, {2, 0}}}},
      {"successor", {{{2, 0}, {3, 0}}}, {{{1, 0}, {2, 0}, {3, 0}}}},
      {"both", {{{2, 0}, {3, 0}}, {{5, 5}, {6, 6}}, {{0, 0}, {1, 0}}},
       {{{5, 5}, {6, 6}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}}},
      {"closed traces are skipped", {kSquare}, {kSquare}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedList list(c.list);
    TraceListNode *node = nullptr;
    ASSERT_EQ(traceListCreateNode(traceOf(piece), &node), ST_OK);
    ASSERT_EQ(traceListMatchEnds(0.001, &node, &list.list), ST_OK);
    const std::vector<Trace *> t = tracesOf(list.list);
    ASSERT_EQ(t.size(), c.after.size());
    for (size_t i = 0; i < t.size(); ++i) expectPoints(t[i], c.after[i]);
    if (c.after == c.list) {
      ASSERT_NE(node, nullptr);  // nothing matched: the node stays with the caller
      // Trace and node are separate allocations; the trace goes first, while the node can still be
      // read.
      ringFree(&node->trace);
      std::free(node);
    } else {
      EXPECT_EQ(node, nullptr);
    }
  }
  TraceListNode *node = nullptr;
  ASSERT_EQ(traceListCreateNode(traceOf(piece), &node), ST_OK);
  TraceList empty = nullptr;
  EXPECT_EQ(traceListMatchEnds(0.001, &node, &empty), ST_BAD_ARGS);
  EXPECT_EQ(traceListMatchEnds(0.001, &node, nullptr), ST_BAD_ARGS);
  ringFree(&node->trace);
  std::free(node);
}

TEST(TraceAppendToLastGroup, CreatesTheFirstGroupThenAppends) {
  BsList groups = nullptr;
  TraceListNode *a = nullptr, *b = nullptr;
  ASSERT_EQ(traceListCreateNode(traceOf({{0, 0}, {1, 0}}), &a), ST_OK);
  ASSERT_EQ(traceListCreateNode(traceOf({{2, 0}, {3, 0}}), &b), ST_OK);
  TraceListNode *first = a;
  ASSERT_EQ(traceAppendToLastGroup(&a, &groups), ST_OK);
  EXPECT_EQ(a, nullptr);
  ASSERT_NE(groups, nullptr);
  // Zeroed memory gives the new group an empty trace list. Once appended it is the last group, so
  // b has to land in it and not in the first.
  auto *extra = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
  ASSERT_EQ(bslistAppend(extra, &groups), ST_OK);
  ASSERT_EQ(traceAppendToLastGroup(&b, &groups), ST_OK);
  EXPECT_EQ(static_cast<TraceGroup *>(groups)->traces, first);
  EXPECT_EQ(bslistCount(extra->traces), 1);
  EXPECT_EQ(traceAppendToLastGroup(&b, &groups), ST_BAD_ARGS);  // already handed over
  traceFreeNestList(&groups);
}

// ---------------------------------------------------------------------------------------------
// Seam

TEST(TraceInsertPointAt, NothingToDo) {
  OwnedTrace open({{0, 0}, {1, 0}, {1, 1}});
  // The place lies halfway along the segment that starts at node 1. An open trace has no seam to
  // move, so the call succeeds without inserting it.
  TracePlace place{open.t, nodeAt(open.t, 1), {1, 0.5, 0}, 0.5, 1};
  EXPECT_EQ(traceInsertPointAt(&place, open.t), ST_OK);
  EXPECT_EQ(ringCount(open.t), 3);

  OwnedTrace square(kSquare);
  // Index 0 and index 4 both stand for the seam itself, as the first and last record of the square
  // coincide.
  for (int index : {0, 4}) {
    TracePlace start{square.t, nodeAt(square.t, index), {0, 0, 0}, 0.0, 0};
    EXPECT_EQ(traceInsertPointAt(&start, square.t), ST_OK);
    expectPoints(square.t, kSquare);
  }
  OwnedTrace other(kSquare);
  TracePlace foreign{square.t, nodeAt(other.t, 1), {2, 1, 0}, 0.5, 1};
  EXPECT_EQ(traceInsertPointAt(&foreign, square.t), ST_BAD_ARGS);
  EXPECT_EQ(traceInsertPointAt(nullptr, square.t), ST_BAD_ARGS);
  EXPECT_EQ(traceInsertPointAt(&place, nullptr), ST_BAD_ARGS);
}

TEST(TraceInsertPointAt, SeamOfASquare) {
  // Middle of the second side: the place, the rest of the square, the old corner twice.
  OwnedTrace square(kSquare);
  // The side from (2, 0) to (2, 2) is cut at (2, 1), which becomes first and last point: 5 + 2 = 7
  // records. The former first and last corner now meet inside the trace as a coincident pair.
  TracePlace place{square.t, nodeAt(square.t, 1), {2, 1, 0}, 0.5, 1};
  ASSERT_EQ(traceInsertPointAt(&place, square.t), ST_OK);
  expectPoints(square.t, {{2, 1}, {2, 2}, {0, 2}, {0, 0}, {0, 0}, {2, 0}, {2, 1}});
  // The place still names the node at (2, 0) that starts the cut side; just its index has moved
  // from 1 to 5.
  EXPECT_EQ(place.node, nodeAt(square.t, 5));
  EXPECT_EQ(traceIsClosed(square.t), 1);

  // A corner: a copy of it starts the trace.
  OwnedTrace corner(kSquare);
  TracePlace atCorner{corner.t, nodeAt(corner.t, 2), {2, 2, 0}, 0.0, 2};
  ASSERT_EQ(traceInsertPointAt(&atCorner, corner.t), ST_OK);
  expectPoints(corner.t, {{2, 2}, {0, 2}, {0, 0}, {0, 0}, {2, 0}, {2, 2}});

  // The end of a side is the start of the next: no zero-length segment.
  OwnedTrace end(kSquare);
  TracePlace atEnd{end.t, nodeAt(end.t, 1), {2, 2, 0}, 1.0, 1};
  ASSERT_EQ(traceInsertPointAt(&atEnd, end.t), ST_OK);
  expectPoints(end.t, {{2, 2}, {0, 2}, {0, 0}, {0, 0}, {2, 0}, {2, 2}});
}

TEST(TraceInsertPointAt, ArcsStayArcs) {
  // A closed half-disc: an arc from (1, 0) over (0, 1) to (-1, 0), then the diameter back.
  OwnedTrace disc({{1, 0}, {0, 1, 0, A}, {-1, 0}, {1, 0}});
  const Point3 p{kS, kS, 0};  // parameter 0.25 of the arc
  TracePlace place{disc.t, nodeAt(disc.t, 0), p, 0.25, 0};
  ASSERT_EQ(traceInsertPointAt(&place, disc.t), ST_OK);
  // The cut at 45 degrees leaves arcs from 0 to 45 and from 45 to 180 degrees. Each needs its own
  // middle as arc point: 22.5 degrees for a1 and 45 + 67.5 = 112.5 for a2. The former arc point at
  // 90 degrees disappears.
  const double a1 = M_PI / 8, a2 = M_PI / 4 + 3 * M_PI / 8;  // t/2 and (t+1)/2 of the half turn
  expectPoints(disc.t, {{kS, kS}, {std::cos(a2), std::sin(a2), 0, A}, {-1, 0}, {1, 0}, {1, 0},
                        {std::cos(a1), std::sin(a1), 0, A}, {kS, kS}});
  EXPECT_EQ(traceIsClosed(disc.t), 1);
}

TEST(TraceInsertPointAt, FullCircles) {
  // The circle alone: rebuilt from the place, a third and two thirds further, the place again;
  // the place names the new start.
  OwnedTrace circle(kUnitCircle);
  TracePlace place{circle.t, nodeAt(circle.t, 0), {0, 1, 0}, 0.25, 0};
  ASSERT_EQ(traceInsertPointAt(&place, circle.t), ST_OK);
  // From the place at 90 degrees the new arc points follow at 210 and 330 degrees, so the count
  // stays 4.
  const double b1 = M_PI / 2 + 2 * M_PI / 3, b2 = M_PI / 2 + 4 * M_PI / 3;
  expectPoints(circle.t, {{0, 1}, {std::cos(b1), std::sin(b1), 0, A}, {std::cos(b2), std::sin(b2), 0, A}, {0, 1}});
  EXPECT_EQ(place.node, nodeAt(circle.t, 0));
  EXPECT_EQ(place.param, 0.0);

  // A circle inside a longer closed trace is split into two arcs; the rest stays where it was.
  OwnedTrace lollipop({{3, 0}, {1, 0}, {-0.5, kH, 0, A}, {-0.5, -kH, 0, A}, {1, 0}, {3, 0}});
  TracePlace onCircle{lollipop.t, nodeAt(lollipop.t, 1), {0, 1, 0}, 0.25, 1};
  ASSERT_EQ(traceInsertPointAt(&onCircle, lollipop.t), ST_OK);
  // The quarter from 0 to 90 degrees has its middle at 45, the rest from 90 to 360 at 225.
  const double c1 = M_PI / 4, c2 = M_PI / 2 + 3 * M_PI / 4;
  expectPoints(lollipop.t, {{0, 1}, {std::cos(c2), std::sin(c2), 0, A}, {1, 0}, {3, 0}, {3, 0}, {1, 0},
                            {std::cos(c1), std::sin(c1), 0, A}, {0, 1}});
  EXPECT_EQ(onCircle.node, nodeAt(lollipop.t, 5));
}

TEST(TraceSetStart, NearestPointOfAClosedTrace) {
  OwnedTrace square(kSquare);
  // The nearest point of the flat square is (1, 2) on the upper side; the z of 7 adds the same to
  // the distance of each point.
  const Point3 near{1, 2.5, 7};
  ASSERT_EQ(traceSetStartAtPoint(&near, square.t), ST_OK);
  expectPoints(square.t, {{1, 2}, {0, 2}, {0, 0}, {0, 0}, {2, 0}, {2, 2}, {1, 2}});

  // The start of the probe decides: (3, 1) is nearest to (2, 1), whereas its end (9, 9) would pick
  // the corner (2, 2).
  OwnedTrace target(kSquare), probe({{3, 1}, {9, 9}});
  ASSERT_EQ(traceSetStartNearestTo(probe.t, target.t), ST_OK);
  EXPECT_EQ(pointsOf(target.t).front().x, 2.0);
  EXPECT_EQ(pointsOf(target.t).front().y, 1.0);

  // Not closed in 3D: unchanged.
  OwnedTrace lifted({{0, 0}, {2, 0}, {2, 2}, {0, 0, 1}});
  ASSERT_EQ(traceSetStartAtPoint(&near, lifted.t), ST_OK);
  EXPECT_EQ(ringCount(lifted.t), 4);
  EXPECT_EQ(traceSetStartAtPoint(&near, nullptr), ST_NULL_REF);
  EXPECT_EQ(traceSetStartNearestTo(nullptr, target.t), ST_NULL_REF);
  EXPECT_EQ(traceSetStartNearestTo(probe.t, nullptr), ST_NULL_REF);
}

}  // namespace

namespace {

// Gaps whose sides lie near the bounds are judged by their length in XY: diagonal gaps with
// both sides inside a bound can be longer than it, and sides just over it leave them longer.
TEST(TraceClosed, GapsNearTheBoundsByTheirLength) {
  struct Case {
    const char *name;
    double dx, dy;
    int closedXY;
  };
  const double nan = std::nan("");
  // Sides of 0.7e-14 give a length of about 0.99e-14 and pass the limit of 1e-14; sides of
  // 0.75e-14 give 1.06e-14 and fail, though each side alone is below it.
  const Case closedCases[] = {
      {"diagonal of sides 0.5e-14", 0.5e-14, 0.5e-14, 1},
      {"diagonal of length 0.99e-14", 0.7e-14, 0.7e-14, 1},
      {"diagonal of length 1.06e-14", 0.75e-14, 0.75e-14, 0},
      {"side of 1.5e-14", 1.5e-14, 0, 0},
      {"side of 3e-14", 0, 3e-14, 0},
      {"side not a number", nan, 0, 0},
      {"side infinite", 0, HUGE_VAL, 0},
  };
  for (const Case &c : closedCases) {
    SCOPED_TRACE(c.name);
    OwnedTrace t({{0, 0}, {2, 0}, {2, 2}, {c.dx, c.dy}});
    EXPECT_EQ(traceIsClosedXY(t.t), c.closedXY);
  }
  struct WithinCase {
    const char *name;
    double dx, dy, tolerance;
    int pointsAfter;
  };
  // Sides of 1.9e-7 and 2.1e-7 lie just below and just above twice the tolerance, and both are too
  // long.
  const WithinCase withinCases[] = {
      {"diagonal of length 0.99e-7", 0.7e-7, 0.7e-7, 1e-7, 5},
      {"diagonal of length 1.06e-7", 0.75e-7, 0.75e-7, 1e-7, 4},
      {"side of 1.9e-7", 1.9e-7, 0, 1e-7, 4},
      {"side of 2.1e-7", 0, 2.1e-7, 1e-7, 4},
      {"any gap within an infinite tolerance", 5, 7, HUGE_VAL, 5},
      {"no gap within a tolerance not a number", 1e-9, 0, nan, 4},
  };
  for (const WithinCase &c : withinCases) {
    SCOPED_TRACE(c.name);
    OwnedTrace t({{0, 0}, {2, 0}, {2, 2}, {c.dx, c.dy}});
    traceCloseWithin(c.tolerance, t.t);
    EXPECT_EQ(ringCount(t.t), c.pointsAfter);
    // The gaps in these rows all exceed 1e-14, so a trace is closed afterwards exactly when a
    // point was added.
    EXPECT_EQ(traceIsClosedXY(t.t), c.pointsAfter == 5 ? 1 : 0);
  }
}

}  // namespace
