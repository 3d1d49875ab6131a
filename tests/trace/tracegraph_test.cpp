#include "trace/tracegraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/GRID.h"
#include "core/bslist.h"
#include "core/status.h"
#include "support/alloc_limit.h"
#include "trace/trace_join.h"

namespace {

using Points = std::vector<Point3>;

Trace *makeTrace(const Points &points) {
  Trace *trace = nullptr;
  EXPECT_EQ(ringCreate(int(sizeof(TracePoint)), &trace), ST_OK);
  for (const Point3 &p : points) {
    TracePoint r{};
    r.x = p.x;
    r.y = p.y;
    r.z = p.z;
    EXPECT_EQ(ringAppend(trace, &r), ST_OK);
  }
  return trace;
}

void append(TraceList *list, Trace *trace) {
  TraceListNode *node = nullptr;
  ASSERT_EQ(traceListCreateNode(trace, &node), ST_OK);
  bslistAppend(node, list);
}

TraceList makeList(const std::vector<Points> &traces) {
  TraceList list = nullptr;
  for (const Points &t : traces) append(&list, makeTrace(t));
  return list;
}

Points pointsOf(const Trace *trace) {
  Points out;
  if (trace == nullptr || trace->used == nullptr) return out;
  const auto *first = static_cast<const RingNode *>(trace->used);
  const RingNode *node = first;
  do {
    const auto *p = static_cast<const TracePoint *>(node->data);
    out.push_back({p->x, p->y, p->z});
    node = node->next;
  } while (node != first);
  return out;
}

std::vector<TraceListNode *> nodesOf(TraceList list) { return bslistRecords<TraceListNode>(list); }

std::vector<Points> contents(TraceList list) {
  std::vector<Points> out;
  for (TraceListNode *node : nodesOf(list)) out.push_back(pointsOf(node->trace));
  return out;
}

bool samePoint(const Point3 &a, const Point3 &b, double tol = 1e-12) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

void expectPoints(const Points &actual, const Points &expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i)
    EXPECT_TRUE(samePoint(actual[i], expected[i]))
        << "point " << i << ": (" << actual[i].x << ", " << actual[i].y << ") expected (" << expected[i].x << ", "
        << expected[i].y << ")";
}

// Frees the nodes of a list that refer to traces they do not own.
void freeRefs(TraceList *list) {
  void *item = nullptr;
  while (*list != nullptr && bslistPopHead(list, &item) == ST_OK) std::free(item);
}

// In a trace joined from two-point pieces every piece starts where the previous one ended.
void expectConnected(const Points &points, double gap) {
  for (size_t i = 2; i < points.size(); i += 2) {
    const double d = std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    EXPECT_LE(d, gap + 1e-12) << "jump at point " << i;
  }
}

TEST(TraceGraphWalks, EmptyAndNullLists) {
  TraceList list = nullptr;
  EXPECT_EQ(tracegraphChainList(1e-6, 1, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(tracegraphChainList(1e-6, 1, &list), ST_OK);
  EXPECT_EQ(tracegraphExtractLoops(1e-6, nullptr), ST_OK);
  EXPECT_EQ(tracegraphExtractLoops(1e-6, &list), ST_OK);
  TraceList chain = nullptr, used = nullptr;
  EXPECT_EQ(tracegraphChainFrom(1e-6, nullptr, &list, &chain, &used), ST_BAD_ARGS);
  EXPECT_EQ(list, nullptr);

  Trace *lone = makeTrace({{0, 0, 0}, {1, 0, 0}});
  EXPECT_EQ(tracegraphChainFrom(1e-6, lone, &list, &chain, &used), ST_OK);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(tracegraphChainFrom(1e-6, lone, nullptr, &chain, &used), ST_BAD_ARGS);
  EXPECT_EQ(tracegraphChainFrom(1e-6, lone, &list, nullptr, &used), ST_BAD_ARGS);
  ringFree(&lone);

  double angle = 0.0;
  EXPECT_EQ(tracegraphTurnAngle(nullptr, nullptr, &angle), ST_BAD_ARGS);
  EXPECT_EQ(tracegraphReverseEdge(nullptr), ST_BAD_ARGS);
}

TEST(TraceGraphWalks, SingleClosedTraceStaysOne) {
  const Points square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
  for (int walk = 0; walk < 3; ++walk) {
    SCOPED_TRACE(walk);
    TraceList list = makeList({square});
    Trace *original = static_cast<TraceListNode *>(list)->trace;
    if (walk == 0) {
      EXPECT_EQ(tracegraphChainList(1e-6, 1, &list), ST_OK);
    } else if (walk == 1) {
      EXPECT_EQ(tracegraphExtractLoops(1e-6, &list), ST_OK);
    } else {
      TraceList chain = nullptr, used = nullptr;
      EXPECT_EQ(tracegraphChainFrom(1e-6, original, &list, &chain, &used), ST_OK);
      ASSERT_EQ(bslistCount(chain), 1);
      expectPoints(pointsOf(static_cast<TraceListNode *>(chain)->trace), square);
      ASSERT_EQ(bslistCount(used), 1);
      EXPECT_EQ(static_cast<TraceListNode *>(used)->trace, original);
      traceFreeList(&chain);
      freeRefs(&used);
    }
    ASSERT_EQ(bslistCount(list), 1);
    EXPECT_EQ(static_cast<TraceListNode *>(list)->trace, original);
    expectPoints(pointsOf(original), square);
    traceFreeList(&list);
  }
}

TEST(TraceGraphChainList, TriangleInAnyOrderBeginsWithFirstTrace) {
  const Point3 P = {0, 0, 0}, Q = {4, 0, 0}, R = {0, 3, 0};
  const std::vector<Points> pieces = {{P, Q}, {Q, R}, {R, P}};
  std::vector<int> order = {0, 1, 2};
  do {
    SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
    TraceList list = makeList({pieces[order[0]], pieces[order[1]], pieces[order[2]]});
    ASSERT_EQ(tracegraphChainList(1e-6, 1, &list), ST_OK);
    const auto out = contents(list);
    ASSERT_EQ(out.size(), 1u);
    Points expected;
    for (int k = 0; k < 3; ++k) {
      const Points &piece = pieces[(order[0] + k) % 3];
      expected.insert(expected.end(), piece.begin(), piece.end());
    }
    expectPoints(out[0], expected);
    EXPECT_TRUE(traceIsClosed(static_cast<TraceListNode *>(list)->trace));
    traceFreeList(&list);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(TraceGraphChainList, ShuffledPiecesOfLoopsAndOpenRuns) {
  // Two closed loops of 40 pieces and one open run of 30, shuffled, ends disturbed within the
  // tolerance: three chains, the open one from its free start.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-3e-7, 3e-7);
  std::vector<Points> pieces;
  auto ring = [&](double cx, int n) {
    for (int i = 0; i < n; ++i) {
      const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
      pieces.push_back({{cx + std::cos(a0) + jitter(rng), std::sin(a0) + jitter(rng), 0},
                        {cx + std::cos(a1) + jitter(rng), std::sin(a1) + jitter(rng), 0}});
    }
  };
  ring(0, 40);
  ring(5, 40);
  for (int i = 0; i < 30; ++i) pieces.push_back({{10.0 + i, 0, 0}, {11.0 + i, 0.0 + jitter(rng), 0}});
  std::shuffle(pieces.begin(), pieces.end(), rng);
  TraceList list = makeList(pieces);
  ASSERT_EQ(tracegraphChainList(1e-6, 1, &list), ST_OK);
  const auto out = contents(list);
  ASSERT_EQ(out.size(), 3u);
  int open = 0;
  for (const Points &chain : out) {
    expectConnected(chain, 1e-6);
    if (chain.size() == 60) {
      ++open;
      EXPECT_NEAR(chain.front().x, 10.0, 1e-6);
      EXPECT_NEAR(chain.back().x, 40.0, 1e-6);
    } else {
      EXPECT_EQ(chain.size(), 80u);
      EXPECT_LE(std::hypot(chain.front().x - chain.back().x, chain.front().y - chain.back().y), 1e-6);
    }
  }
  EXPECT_EQ(open, 1);
  traceFreeList(&list);
}

TEST(TraceGraphChainList, LoopBehindALeadIsClosedFirst) {
  // A lead into a loop: the loop closes on itself and the lead is released as its own chain.
  const Point3 A = {-1, 0, 0}, O = {0, 0, 0}, B = {1, 0, 0}, C = {1, 1, 0};
  TraceList list = makeList({{A, O}, {O, B}, {B, C}, {C, O}});
  ASSERT_EQ(tracegraphChainList(1e-6, 1, &list), ST_OK);
  const auto out = contents(list);
  ASSERT_EQ(out.size(), 2u);
  expectPoints(out[0], {O, B, B, C, C, O});
  expectPoints(out[1], {A, O});
  traceFreeList(&list);
}

TEST(TraceGraphChainList, ChainsComeOnClearedNodesAndEmptyNodesGo) {
  // Words on the pieces' nodes and nodes without a trace: the chains' nodes carry nothing over.
  const Point3 A = {0, 0, 0}, B = {1, 0, 0}, C = {1, 1, 0}, D = {5, 5, 0}, E = {6, 5, 0};
  TraceList list = makeList({{A, B}, {D, E}, {B, C}});
  bslistAppend(bslistNewRecord<TraceListNode>(), &list);
  int word = 1;
  for (TraceListNode *node : nodesOf(list)) {
    node->stamp = word;
    for (int32_t &w : node->userWords) w = ++word;
    node->motionType = 101;
    node->compensation = 203;
  }
  ASSERT_EQ(tracegraphChainList(1e-6, 1, &list), ST_OK);
  const auto out = contents(list);
  ASSERT_EQ(out.size(), 2u);
  expectPoints(out[0], {A, B, B, C});
  expectPoints(out[1], {D, E});
  for (const TraceListNode *node : nodesOf(list)) {
    ASSERT_NE(node->trace, nullptr);
    EXPECT_EQ(node->stamp, 0);
    for (int32_t w : node->userWords) EXPECT_EQ(w, 0);
    EXPECT_EQ(node->motionType, 0);
    EXPECT_EQ(node->compensation, 0);
  }
  traceFreeList(&list);
}

TEST(TraceGraphChainList, ForkTakesLeftOrRightMost) {
  const Point3 A = {-1, 0, 0}, O = {0, 0, 0};
  const Points straight = {O, {1, 0, 0}}, left = {O, {0, 1, 0}}, right = {O, {0, -1, 0}};
  const struct {
    int flag;
    Points branch;
  } cases[] = {{1, left}, {0, right}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.flag);
    TraceList list = makeList({{A, O}, straight, left, right});
    ASSERT_EQ(tracegraphChainList(1e-6, c.flag, &list), ST_OK);
    const auto out = contents(list);
    ASSERT_EQ(out.size(), 3u);
    expectPoints(out[0], {A, O, c.branch[0], c.branch[1]});
    traceFreeList(&list);
  }
}

// The turn at a fork uses the tangents at the trace ends: an arc's own tangent, not its chord's,
// and the first step that has length where an end repeats a point.
TEST(TraceGraphChainList, ForkTurnsByTheTangentsAtTheEnds) {
  const Point3 A = {-1, 0, 0}, O = {0, 0, 0};
  auto arcBranch = [&](TraceList *list) {
    // Leaves O along +Y (the chord runs at 45 degrees).
    Trace *trace = makeTrace({O, {0.5, 0.5, 0}, {1, 0, 0}});
    static_cast<TracePoint *>(static_cast<RingNode *>(trace->used)->next->data)->flags |= TRACE_POINT_ARC;
    append(list, trace);
  };
  const Points steep = {O, {1, 1.7320508075688772, 0}};   // 60 degrees
  const Points repeated = {O, O, {0, -1, 0}};             // -90 degrees after a repeated point
  const Points shallow = {O, {1, -0.5, 0}};
  const struct {
    const char *name;
    Points lead;
    int flag;
    int winner;  // 0 the arc, 1 steep, 2 repeated
  } cases[] = {{"left-most", {A, O}, 1, 0},
               {"right-most", {A, O}, 0, 2},
               {"lead ends on a repeated point", {A, O, O}, 1, 0},
               {"lead ends on a repeated point, right", {A, O, O}, 0, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TraceList list = makeList({c.lead, steep});
    arcBranch(&list);
    append(&list, makeTrace(repeated));
    append(&list, makeTrace(shallow));
    ASSERT_EQ(tracegraphChainList(1e-6, c.flag, &list), ST_OK);
    const auto out = contents(list);
    ASSERT_FALSE(out.empty());
    Points expected = c.lead;
    const Points arc = {O, {0.5, 0.5, 0}, {1, 0, 0}};
    const Points &branch = c.winner == 0 ? arc : c.winner == 1 ? steep : repeated;
    expected.insert(expected.end(), branch.begin(), branch.end());
    expectPoints(out[0], expected);
    traceFreeList(&list);
  }
}

TEST(TraceGraphChainList, TangentTieGoesToTheSideOfTheFlag) {
  // Both branches leave O along +X; the left one bends up at (1, 0), the right one (longer)
  // down. The tie-break decides whichever of them is listed first.
  const Point3 A = {-1, 0, 0}, O = {0, 0, 0}, K = {1, 0, 0};
  const Points upper = {O, K, {3, 1, 0}}, lower = {O, K, {3, -1.5, 0}};
  const struct {
    int flag;
    bool upperFirst;
    const Points *winner;
  } cases[] = {{1, true, &upper}, {1, false, &upper}, {0, true, &lower}, {0, false, &lower}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.flag) + (c.upperFirst ? " upper first" : " lower first"));
    TraceList list = c.upperFirst ? makeList({{A, O}, upper, lower}) : makeList({{A, O}, lower, upper});
    ASSERT_EQ(tracegraphChainList(1e-6, c.flag, &list), ST_OK);
    const auto out = contents(list);
    ASSERT_EQ(out.size(), 2u);
    Points expected = {A, O};
    expected.insert(expected.end(), c.winner->begin(), c.winner->end());
    expectPoints(out[0], expected);
    traceFreeList(&list);
  }
}

// The hashed graph of the given traces.
struct GraphFixture {
  TraceList list = nullptr;
  TraceGraph graph = nullptr;
  explicit GraphFixture(const std::vector<Points> &traces) {
    list = makeList(traces);
    EXPECT_EQ(tracegraphBuild(1e-6, list, &graph), ST_OK);
  }
  ~GraphFixture() {
    tracegraphFreeVertices(&graph);
    traceFreeList(&list);
  }
  TraceGraphEdge *edgeOf(int index) {
    return tracegraphFindTraceEdge(graph, nodesOf(list)[static_cast<size_t>(index)]->trace);
  }
};

TEST(TraceGraphSteps, TurnAnglesAndTieBreak) {
  const Point3 O = {0, 0, 0};
  GraphFixture f({{{-1, 0, 0}, O}, {O, {1, 0, 0}}, {O, {0, 1, 0}}, {O, {0, -1, 0}}, {O, {-1, 0, 0}},
                  {O, {1, 0, 0}, {2, 0, 0}}});
  const double expected[] = {0.0, 90.0, -90.0, 180.0};
  for (int i = 0; i < 4; ++i) {
    double angle = -1.0;
    ASSERT_EQ(tracegraphTurnAngle(f.edgeOf(0), f.edgeOf(i + 1), &angle), ST_OK);
    EXPECT_DOUBLE_EQ(angle, expected[i]);
  }
  // Two branches that never part: the current choice stays.
  EXPECT_EQ(tracegraphBreakTie(1, f.edgeOf(1), f.edgeOf(5)), f.edgeOf(1));
  EXPECT_EQ(tracegraphBreakTie(0, f.edgeOf(5), f.edgeOf(1)), f.edgeOf(5));
}

TEST(TraceGraphSteps, ReversingAPairTwiceRunsWithTheTraceAgain) {
  GraphFixture f({{{0, 0, 0}, {1, 0, 0}}});
  TraceGraphEdge *e = f.edgeOf(0);
  TraceGraphEdge *twin = e->twin;
  TraceGraphVertex *a = e->from, *b = e->to;
  ASSERT_EQ(tracegraphReverseEdge(twin), ST_OK);
  EXPECT_EQ(twin->reversed, 1);
  EXPECT_EQ(e->reversed, 0);
  EXPECT_EQ(twin->from, b);
  EXPECT_EQ(e->to, a);
  EXPECT_EQ(b->outgoing, twin);
  EXPECT_EQ(a->incoming, e);
  EXPECT_EQ(a->outgoing, nullptr);
  EXPECT_EQ(b->incoming, nullptr);
  // Turned back by its other record: the walk follows the trace, so nothing is reversed.
  ASSERT_EQ(tracegraphReverseEdge(e), ST_OK);
  EXPECT_EQ(e->reversed, 0);
  EXPECT_EQ(twin->reversed, 0);
  EXPECT_EQ(e->from, a);
  EXPECT_EQ(a->outgoing, e);
  EXPECT_EQ(b->incoming, twin);
}

TEST(TraceGraphExtractLoops, TJunctionGivesTwoTraces) {
  const Point3 P = {-1, 0, 0}, V = {0, 0, 0}, Q = {1, 1, 0}, R = {1, -1, 0};
  TraceList list = makeList({{P, V}, {V, Q}, {V, R}});
  ASSERT_EQ(tracegraphExtractLoops(1e-6, &list), ST_OK);
  const auto out = contents(list);
  ASSERT_EQ(out.size(), 2u);
  expectPoints(out[0], {P, V});
  expectPoints(out[1], {Q, V, V, R});
  traceFreeList(&list);
}

TEST(TraceGraphExtractLoops, ShuffledReversedPiecesBecomeOneLoopAndOneRun) {
  std::mt19937 rng(11);
  std::vector<Points> pieces;
  const int n = 24;
  for (int i = 0; i < n; ++i) {
    const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
    pieces.push_back({{std::cos(a0), std::sin(a0), 0}, {std::cos(a1), std::sin(a1), 0}});
  }
  // Make the loop's closing end land exactly on its start.
  pieces.back().back() = pieces.front().front();
  for (int i = 0; i < 10; ++i) pieces.push_back({{5.0 + i, 2, 0}, {6.0 + i, 2, 0}});
  for (Points &p : pieces)
    if (rng() % 2) std::reverse(p.begin(), p.end());
  std::shuffle(pieces.begin(), pieces.end(), rng);
  TraceList list = makeList(pieces);
  ASSERT_EQ(tracegraphExtractLoops(1e-6, &list), ST_OK);
  const auto out = contents(list);
  ASSERT_EQ(out.size(), 2u);
  int loops = 0;
  for (const Points &chain : out) {
    expectConnected(chain, 0.0);
    if (chain.size() == 2u * n) {
      ++loops;
      EXPECT_TRUE(samePoint(chain.front(), chain.back()));
    } else {
      ASSERT_EQ(chain.size(), 20u);
      const double lo = std::min(chain.front().x, chain.back().x), hi = std::max(chain.front().x, chain.back().x);
      EXPECT_DOUBLE_EQ(lo, 5.0);
      EXPECT_DOUBLE_EQ(hi, 15.0);
    }
  }
  EXPECT_EQ(loops, 1);
  traceFreeList(&list);
}

TEST(TraceGraphExtractLoops, DegenerateTracesComeBackAtTheEnd) {
  TraceList list = makeList({{{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {1, 0, 0}}, {{5, 5, 0}}, {{1, 0, 0}, {2, 0, 0}}});
  const auto before = nodesOf(list);
  Trace *dot1 = before[0]->trace, *dot2 = before[2]->trace;
  ASSERT_EQ(tracegraphExtractLoops(1e-6, &list), ST_OK);
  const auto after = nodesOf(list);
  ASSERT_EQ(after.size(), 3u);
  expectPoints(pointsOf(after[0]->trace), {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  EXPECT_EQ(after[1]->trace, dot1);
  EXPECT_EQ(after[2]->trace, dot2);
  expectPoints(pointsOf(dot2), {{5, 5, 0}});
  traceFreeList(&list);
}

TEST(TraceGraphTolerance, RoundedHashMaySplitWhatTheMergeJoins) {
  // At 1e-3 the ends 0.0013 and 0.0017 round to different places: two vertices in the hashed
  // build, one in the merge of the directed chains. Ends 0.0001 and 0.0004 round alike.
  const struct {
    double a, b;
    size_t loopsTraces;
  } cases[] = {{0.0013, 0.0017, 2}, {0.0001, 0.0004, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.a);
    const std::vector<Points> pieces = {{{-1, 0, 0}, {c.a, 0, 0}}, {{c.b, 0, 0}, {1, 0, 0}}};
    TraceList loops = makeList(pieces), chains = makeList(pieces);
    ASSERT_EQ(tracegraphExtractLoops(1e-3, &loops), ST_OK);
    EXPECT_EQ(size_t(bslistCount(loops)), c.loopsTraces);
    ASSERT_EQ(tracegraphChainList(1e-3, 1, &chains), ST_OK);
    EXPECT_EQ(bslistCount(chains), 1);
    traceFreeList(&loops);
    traceFreeList(&chains);
  }
}

TEST(TraceGraphChainFrom, FreeEndRunsBackThroughTheStart) {
  const Point3 S0 = {0, 0, 0}, S1 = {1, 0, 0}, T0 = {0, 1, 0}, U0 = {5, 5, 0}, U1 = {6, 5, 0};
  TraceList list = makeList({{U0, U1}, {T0, S0}, {S0, S1}});
  const auto nodes = nodesOf(list);
  Trace *start = nodes[2]->trace;
  TraceList chain = nullptr, used = nullptr;
  ASSERT_EQ(tracegraphChainFrom(1e-6, start, &list, &chain, &used), ST_OK);
  ASSERT_EQ(bslistCount(chain), 1);
  expectPoints(pointsOf(static_cast<TraceListNode *>(chain)->trace), {S1, S0, S0, T0});
  const auto refs = nodesOf(used);
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0]->trace, start);
  EXPECT_EQ(refs[1]->trace, nodes[1]->trace);
  // The list and its traces are unchanged.
  EXPECT_EQ(nodesOf(list), nodes);
  expectPoints(pointsOf(start), {S0, S1});
  expectPoints(pointsOf(nodes[1]->trace), {T0, S0});
  traceFreeList(&chain);
  freeRefs(&used);
  traceFreeList(&list);
}

TEST(TraceGraphChainFrom, JoinedEndRunsForward) {
  const Point3 A = {0, 0, 0}, B = {1, 0, 0}, C = {1, 1, 0}, D = {2, 2, 0};
  TraceList list = makeList({{D, C}, {A, B}, {B, C}});
  Trace *start = nodesOf(list)[1]->trace;
  TraceList chain = nullptr, used = nullptr;
  ASSERT_EQ(tracegraphChainFrom(1e-6, start, &list, &chain, &used), ST_OK);
  expectPoints(pointsOf(static_cast<TraceListNode *>(chain)->trace), {A, B, B, C, C, D});
  EXPECT_EQ(bslistCount(used), 3);
  traceFreeList(&chain);
  freeRefs(&used);
  traceFreeList(&list);
}

// The walks against a plain replay of their steps (start scans from the head of the vertex list
// every time) on random graphs with forks, T-junctions, loops and duplicate pieces.
struct Replay {
  std::vector<std::vector<std::pair<int, int>>> chains;   // (piece, reversed) in walk order
};

Replay replayWalk(bool loops, int flag, const std::vector<Points> &pieces) {
  Replay out;
  TraceList list = makeList(pieces);
  const auto nodes = nodesOf(list);
  auto indexOf = [&](const Trace *t) {
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i]->trace == t) return int(i);
    return -1;
  };
  TraceGraph graph = nullptr;
  if (loops) {
    EXPECT_EQ(tracegraphBuild(1e-6, list, &graph), ST_OK);
  } else {
    EXPECT_EQ(tracegraphBuildPairs(list, &graph), ST_OK);
    EXPECT_EQ(tracegraphMergeVertices(1e-6, &graph), ST_OK);
  }
  std::vector<TraceGraphEdge *> path;
  auto take = [&](TraceGraphEdge *e, int reversed) {
    if (reversed) tracegraphReverseEdge(e);
    e->used = e->twin->used = 1;
    path.push_back(e);
  };
  auto release = [&](size_t i) {
    for (size_t k = 0; k < i; ++k) path[k]->used = path[k]->twin->used = 0;
    path.erase(path.begin(), path.begin() + std::ptrdiff_t(i));
  };
  for (;;) {
    int reversed = 0;
    TraceGraphEdge *e = loops ? tracegraphLoopStart(graph, &reversed) : tracegraphChainStart(graph);
    if (e == nullptr) break;
    take(e, reversed);
    for (;;) {
      TraceGraphEdge *current = path.back();
      bool closed = false;
      for (size_t i = 0; i < path.size() && !closed; ++i) {
        if (path[i]->from != current->to) continue;
        if (loops) {
          closed = true;
        } else {
          for (TraceGraphEdge *p : path) p->used = p->twin->used = 0;
          TraceGraphEdge *next = tracegraphChainNext(flag, current);
          for (TraceGraphEdge *p : path) p->used = p->twin->used = 1;
          closed = next == nullptr || next == path[i];
        }
        if (closed) release(i);
      }
      if (closed) break;
      TraceGraphEdge *next = loops ? tracegraphLoopNext(current, &reversed) : tracegraphChainNext(flag, current);
      if (next == nullptr) break;
      take(next, loops ? reversed : 0);
    }
    out.chains.emplace_back();
    for (TraceGraphEdge *p : path) out.chains.back().push_back({indexOf(p->trace), p->reversed});
    path.clear();
  }
  tracegraphFreeVertices(&graph);
  traceFreeList(&list);
  return out;
}

// Chains the pieces (or extracts their loops) and expects the chains a plain replay of the
// walk's steps gives.
void expectWalkAsReplayed(bool loops, int flag, const std::vector<Points> &pieces) {
  SCOPED_TRACE(loops ? std::string("loops") : "flag " + std::to_string(flag));
  const Replay expected = replayWalk(loops, flag, pieces);
  TraceList list = makeList(pieces);
  ASSERT_EQ(loops ? tracegraphExtractLoops(1e-6, &list) : tracegraphChainList(1e-6, flag, &list), ST_OK);
  const auto out = contents(list);
  EXPECT_EQ(out.size(), expected.chains.size());
  for (size_t c = 0; c < out.size() && c < expected.chains.size(); ++c) {
    Points joined;
    for (const auto &[piece, reversed] : expected.chains[c]) {
      Points p = pieces[size_t(piece)];
      if (reversed) std::reverse(p.begin(), p.end());
      joined.insert(joined.end(), p.begin(), p.end());
    }
    expectPoints(out[c], joined);
  }
  traceFreeList(&list);
}

TEST(TraceGraphWalks, MatchAPlainReplayOfTheirSteps) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> lattice(0, 3);
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    std::vector<Points> pieces;
    const int n = 4 + round % 20;
    while (int(pieces.size()) < n) {
      const Point3 a = {double(lattice(rng)), double(lattice(rng)), 0}, b = {double(lattice(rng)), double(lattice(rng)), 0};
      if (samePoint(a, b)) continue;
      const Point3 mid = {(a.x + b.x) / 2 + 0.1 * (lattice(rng) - 1.5), (a.y + b.y) / 2 + 0.1 * (lattice(rng) - 1.5), 0};
      pieces.push_back({a, mid, b});
    }
    for (int mode = 0; mode < 3; ++mode) expectWalkAsReplayed(mode == 2, mode, pieces);
  }
}

TEST(TraceGraphWalks, LoopsHangingOffALongLeadMatchThePlainReplay) {
  // A lead along x from a free end, with a two-piece loop hanging off each of its vertices (and a
  // second one off every third): loops close far down a long path, and the walk goes on along
  // the lead from the loop's vertex; shuffled orders vary the start passes.
  std::mt19937 rng(11);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const int n = 40 + 10 * round;
    std::vector<Points> pieces;
    for (int k = 0; k < n; ++k) {
      const double x = k;
      pieces.push_back({{x, 0, 0}, {x + 1, 0, 0}});
      if (k == 0) continue;
      pieces.push_back({{x, 0, 0}, {x - 0.1, 0.5, 0}, {x, 1, 0}});
      pieces.push_back({{x, 1, 0}, {x + 0.1, 0.5, 0}, {x, 0, 0}});
      if (k % 3 == 0) {
        pieces.push_back({{x, 0, 0}, {x + 0.2, -0.5, 0}, {x, -1, 0}});
        pieces.push_back({{x, -1, 0}, {x - 0.2, -0.5, 0}, {x, 0, 0}});
      }
    }
    if (round > 0) std::shuffle(pieces.begin(), pieces.end(), rng);
    for (int flag = 0; flag < 2; ++flag) expectWalkAsReplayed(false, flag, pieces);
  }
}

TEST(TraceGraphWalks, EndsAboutTheMergeToleranceApartMatchThePlainReplay) {
  // Piece ends scattered about the lattice points by up to the merge tolerance: which ends merge
  // depends on their order, and a vertex takes in ends from both sides of it.
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> lattice(0, 3);
  std::uniform_real_distribution<double> scatter(-0.45e-6, 0.45e-6);
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    std::vector<Points> pieces;
    const int n = 6 + round;
    while (int(pieces.size()) < n) {
      const Point3 a = {double(lattice(rng)), double(lattice(rng)), 0}, b = {double(lattice(rng)), double(lattice(rng)), 0};
      if (samePoint(a, b)) continue;
      const Point3 mid = {(a.x + b.x) / 2 + 0.1 * (lattice(rng) - 1.5), (a.y + b.y) / 2 + 0.1 * (lattice(rng) - 1.5), 0};
      pieces.push_back({{a.x + scatter(rng), a.y + scatter(rng), 0}, mid, {b.x + scatter(rng), b.y + scatter(rng), 0}});
    }
    for (int flag = 0; flag < 2; ++flag) expectWalkAsReplayed(false, flag, pieces);
  }
}

TEST(TraceGraphWalks, PiecesOfSplitRunsMatchThePlainReplay) {
  // Runs over a lattice cut into consecutive pieces, as a split leaves them: each piece starts
  // on the very point the one before ended on. The runs cross themselves (forks), some pieces
  // are a single point, and in some rounds the cut ends are moved by up to half the tolerance,
  // about lattice lines that are also lines of the merge grid.
  struct Case {
    const char *name;
    double scatter;   // largest move of a cut end
    int onePoint;     // every how many pieces one is a single point (0: none)
  };
  const Case cases[] = {{"shared ends", 0.0, 0}, {"with one-point pieces", 0.0, 4}, {"moved ends", 0.45e-6, 0},
                        {"moved ends and one-point pieces", 0.45e-6, 3}};
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> lattice(0, 3), cut(1, 3);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::uniform_real_distribution<double> scatter(-c.scatter, c.scatter);
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(round);
      Points run = {{double(lattice(rng)), double(lattice(rng)), 0}};
      while (run.size() < size_t(12 + 4 * round)) {
        const Point3 a = run.back(), b = {double(lattice(rng)), double(lattice(rng)), 0};
        if (samePoint(a, b)) continue;
        run.push_back({(a.x + b.x) / 2 + 0.1 * (lattice(rng) - 1.5), (a.y + b.y) / 2 + 0.1 * (lattice(rng) - 1.5), 0});
        run.push_back(b);
      }
      std::vector<Points> pieces;
      for (size_t at = 0; at + 1 < run.size();) {
        const size_t to = std::min(run.size() - 1, at + size_t(cut(rng)));
        pieces.emplace_back(run.begin() + std::ptrdiff_t(at), run.begin() + std::ptrdiff_t(to) + 1);
        if (c.onePoint > 0 && pieces.size() % size_t(c.onePoint) == 0) pieces.push_back({run[to]});
        at = to;
      }
      if (c.scatter > 0.0)
        for (Points &piece : pieces)
          for (Point3 *end : {&piece.front(), &piece.back()}) {
            end->x += scatter(rng);
            end->y += scatter(rng);
          }
      for (int flag = 0; flag < 2; ++flag) expectWalkAsReplayed(false, flag, pieces);
    }
  }
}

// Reference merge: every pair in list order, as the rule states it.
struct RefVertex {
  Point3 p;
  std::vector<int> outgoing, incoming;   // trace indexes in list order
};

TEST(TraceGraphMerge, HashedMergeMatchesEveryPairMerge) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> lattice(0, 6);
  std::uniform_real_distribution<double> jitter(-0.6, 0.6);
  const double tol = 0.01;
  for (int round = 0; round < 20; ++round) {
    std::vector<Points> pieces;
    for (int i = 0; i < 60; ++i) {
      auto point = [&] { return Point3{lattice(rng) * 0.5 + jitter(rng) * tol, lattice(rng) * 0.5 + jitter(rng) * tol, 0}; };
      pieces.push_back({point(), point()});
    }
    std::vector<RefVertex> ref;
    for (int i = 0; i < int(pieces.size()); ++i) {
      ref.push_back({pieces[size_t(i)].front(), {i}, {}});
      ref.push_back({pieces[size_t(i)].back(), {}, {i}});
    }
    std::vector<bool> merged(ref.size(), false);
    for (size_t s = 0; s < ref.size(); ++s) {
      if (merged[s]) continue;
      for (size_t q = s + 1; q < ref.size(); ++q) {
        if (merged[q] || std::hypot(ref[q].p.x - ref[s].p.x, ref[q].p.y - ref[s].p.y) > tol) continue;
        ref[s].incoming.insert(ref[s].incoming.end(), ref[q].incoming.begin(), ref[q].incoming.end());
        ref[s].outgoing.insert(ref[s].outgoing.end(), ref[q].outgoing.begin(), ref[q].outgoing.end());
        merged[q] = true;
      }
    }

    TraceList list = makeList(pieces);
    const auto nodes = nodesOf(list);
    auto indexOf = [&](const Trace *t) {
      for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i]->trace == t) return int(i);
      return -1;
    };
    TraceGraph graph = nullptr;
    ASSERT_EQ(tracegraphBuildPairs(list, &graph), ST_OK);
    ASSERT_EQ(tracegraphMergeVertices(tol, &graph), ST_OK);
    size_t k = 0;
    auto *head = static_cast<TraceGraphVertex *>(graph);
    TraceGraphVertex *v = head;
    do {
      while (k < ref.size() && merged[k]) ++k;
      ASSERT_LT(k, ref.size());
      EXPECT_TRUE(samePoint({v->x, v->y, v->z}, ref[k].p));
      std::vector<int> out, in;
      for (BsList l : {v->outgoing, v->incoming}) {
        if (l == nullptr) continue;
        auto *first = static_cast<TraceGraphEdge *>(l);
        TraceGraphEdge *e = first;
        do {
          (l == v->outgoing ? out : in).push_back(indexOf(e->trace));
          EXPECT_EQ(l == v->outgoing ? e->from : e->to, v);
          EXPECT_EQ(l == v->outgoing ? e->twin->from : e->twin->to, v);
          e = e->next;
        } while (e != first);
      }
      EXPECT_EQ(out, ref[k].outgoing);
      EXPECT_EQ(in, ref[k].incoming);
      ++k;
      v = v->next;
    } while (v != head);
    while (k < ref.size() && merged[k]) ++k;
    EXPECT_EQ(k, ref.size());
    tracegraphFreeVertices(&graph);
    EXPECT_EQ(graph, nullptr);
    traceFreeList(&list);
  }
}

TEST(TraceGraphMerge, ClustersFarApartMergeAsEveryPairMerge) {
  // Clusters of ends within a few tolerances of each other, scattered over spans whose grid cells
  // number far beyond 32 bits and crowd the hash buckets; ends that are not finite take no part.
  struct Case {
    const char *name;
    double span, tol;
  };
  const Case cases[] = {{"unit span", 1.0, 1e-3}, {"wide span", 1e7, 1e-6}, {"very wide span", 1e11, 1e-2}};
  std::mt19937 rng(29);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::uniform_real_distribution<double> where(-c.span, c.span), near(-1.5 * c.tol, 1.5 * c.tol);
    std::vector<Point3> centres(12);
    for (Point3 &p : centres) p = {where(rng), where(rng), 0};
    std::vector<Points> pieces;
    for (int i = 0; i < 150; ++i) {
      auto point = [&] {
        const Point3 &q = centres[size_t(rng() % centres.size())];
        return Point3{q.x + near(rng), q.y + near(rng), 0};
      };
      pieces.push_back({point(), point()});
    }
    pieces[7].front().x = NAN;
    pieces[9].back().y = HUGE_VAL;

    TraceList list = makeList(pieces);
    TraceGraph graph = nullptr;
    ASSERT_EQ(tracegraphBuildPairs(list, &graph), ST_OK);
    const std::vector<TraceGraphVertex *> vertices = bslistRecords<TraceGraphVertex>(graph);
    // Reference: each vertex in order takes in every later one within the tolerance not yet taken.
    std::vector<int> owner(vertices.size());
    for (size_t s = 0; s < vertices.size(); ++s) owner[s] = int(s);
    for (size_t s = 0; s < vertices.size(); ++s) {
      if (owner[s] != int(s)) continue;
      for (size_t q = s + 1; q < vertices.size(); ++q)
        if (owner[q] == int(q) &&
            std::hypot(vertices[q]->x - vertices[s]->x, vertices[q]->y - vertices[s]->y) <= c.tol)
          owner[q] = int(s);
    }
    std::vector<size_t> edgesAt(vertices.size(), 0);
    for (size_t q = 0; q < vertices.size(); ++q) edgesAt[size_t(owner[q])] += 1;

    ASSERT_EQ(tracegraphMergeVertices(c.tol, &graph), ST_OK);
    std::vector<TraceGraphVertex *> kept;
    for (size_t q = 0; q < vertices.size(); ++q)
      if (owner[q] == int(q)) kept.push_back(vertices[q]);
    ASSERT_EQ(bslistRecords<TraceGraphVertex>(graph), kept);
    for (size_t q = 0, k = 0; q < vertices.size(); ++q) {
      if (owner[q] != int(q)) continue;
      EXPECT_EQ(size_t(bslistCount(kept[k]->outgoing) + bslistCount(kept[k]->incoming)), edgesAt[q]) << "vertex " << q;
      ++k;
    }
    tracegraphFreeVertices(&graph);
    traceFreeList(&list);
  }
}

TEST(TraceGraphMerge, RepeatedEndsMergeAsEveryPairMerge) {
  // Each piece starts on the very point the one before ended on (zero of either sign, and a
  // point that is not finite, among them), some ends lie within the tolerance of others; a
  // tolerance of zero still merges equal points, a negative one merges none.
  const double tols[] = {0.0, 1e-6, 0.3, -1.0};
  std::mt19937 rng(31);
  std::uniform_int_distribution<int> lattice(0, 4);
  std::uniform_real_distribution<double> near(-0.6e-6, 0.6e-6);
  for (double tol : tols) {
    SCOPED_TRACE(tol);
    std::vector<Points> pieces;
    Point3 at = {0.0, 0.0, 0};
    for (int i = 0; i < 120; ++i) {
      Point3 next = {double(lattice(rng)), double(lattice(rng)), 0};
      if (i % 5 == 1) next.x += near(rng);
      if (i % 7 == 3) next = {-0.0, 0.0, 0};
      if (i == 40) next.y = NAN;
      pieces.push_back({at, {0.5, 0.5, 0}, next});
      at = i % 11 == 10 ? Point3{next.x + near(rng), next.y, 0} : next;
    }
    TraceList list = makeList(pieces);
    TraceGraph graph = nullptr;
    ASSERT_EQ(tracegraphBuildPairs(list, &graph), ST_OK);
    const std::vector<TraceGraphVertex *> vertices = bslistRecords<TraceGraphVertex>(graph);
    std::vector<int> owner(vertices.size());
    for (size_t q = 0; q < vertices.size(); ++q) owner[q] = int(q);
    for (size_t q = 0; q < vertices.size(); ++q) {
      if (owner[q] != int(q)) continue;
      for (size_t r = q + 1; r < vertices.size(); ++r)
        if (owner[r] == int(r) && std::hypot(vertices[r]->x - vertices[q]->x, vertices[r]->y - vertices[q]->y) <= tol)
          owner[r] = int(q);
    }
    std::vector<size_t> edgesAt(vertices.size(), 0);
    for (size_t q = 0; q < vertices.size(); ++q) edgesAt[size_t(owner[q])] += 1;
    ASSERT_EQ(tracegraphMergeVertices(tol, &graph), ST_OK);
    std::vector<TraceGraphVertex *> kept;
    for (size_t q = 0; q < vertices.size(); ++q)
      if (owner[q] == int(q)) kept.push_back(vertices[q]);
    ASSERT_EQ(bslistRecords<TraceGraphVertex>(graph), kept);
    for (size_t q = 0, k = 0; q < vertices.size(); ++q) {
      if (owner[q] != int(q)) continue;
      EXPECT_EQ(size_t(bslistCount(kept[k]->outgoing) + bslistCount(kept[k]->incoming)), edgesAt[q]) << "vertex " << q;
      ++k;
    }
    tracegraphFreeVertices(&graph);
    traceFreeList(&list);
  }
}

TEST(TraceGraphMerge, EndsAcrossGridLinesStillMerge) {
  // Each piece's two ends lie just within the tolerance of each other, on either side of a line,
  // or about a crossing of two, at every whole number of tolerances (up to 64) from the lowest
  // end, where the cells of a merge grid may part them; pieces lie far apart. Every piece must
  // close on one vertex.
  for (double tol : {1e-11, 1e-6, 0.3}) {
    SCOPED_TRACE(tol);
    std::vector<Points> pieces = {{{0, 0, 0}, {0.5 * tol, 0, 0}}};
    const double half = 0.4995 * tol, corner = 0.353 * tol;   // 0.999 tol apart; about a crossing 0.998 tol
    for (int j = 1; j <= 64; ++j) {
      const double c = 65.0 * j * tol, up = c + 20.0 * tol, far = c + 64.0 * tol;
      pieces.push_back({{c - half, up, 0}, {c + half, up, 0}});                     // across x = c
      pieces.push_back({{up, c + half, 0}, {up, c - half, 0}});                     // across y = c
      pieces.push_back({{c - corner, c - corner, 0}, {c + corner, c + corner, 0}});   // about (c, c)
      pieces.push_back({{c + corner, far - corner, 0}, {c - corner, far + corner, 0}});
      // One end almost on the line, the other almost the tolerance away, either way round.
      for (double side : {-1.0, 1.0}) {
        const double y = c + (side < 0 ? 40.0 : 50.0) * tol, x = up + (side < 0 ? 32.0 : 40.0) * tol;
        pieces.push_back({{c + side * 0.998 * tol, y, 0}, {c - side * 0.0005 * tol, y, 0}});
        pieces.push_back({{x, c + side * 0.998 * tol, 0}, {x, c - side * 0.0005 * tol, 0}});
      }
    }
    TraceList list = makeList(pieces);
    TraceGraph graph = nullptr;
    ASSERT_EQ(tracegraphBuildPairs(list, &graph), ST_OK);
    ASSERT_EQ(tracegraphMergeVertices(tol, &graph), ST_OK);
    const std::vector<TraceGraphVertex *> kept = bslistRecords<TraceGraphVertex>(graph);
    EXPECT_EQ(kept.size(), pieces.size());
    for (const TraceGraphVertex *v : kept) {
      EXPECT_EQ(bslistCount(v->outgoing), 1);
      EXPECT_EQ(bslistCount(v->incoming), 1);
    }
    tracegraphFreeVertices(&graph);
    traceFreeList(&list);
  }
}

TEST(TraceGraphHash, RoundsToTheTolerancesPlacesAndIgnoresTheSignOfZero) {
  const Point3 plus = {0.0, 2.5, 0.0}, minus = {-0.0, 2.5, -0.0};
  EXPECT_EQ(tracegraphHashPoint(&plus, 1e-3, 81397), tracegraphHashPoint(&minus, 1e-3, 81397));
  EXPECT_EQ(tracegraphHashPoint(&plus, 2.0, 81397), tracegraphHashPoint(&minus, 2.0, 81397));
  // -0.0004 rounds to -0 at three places.
  const Point3 tiny = {-0.0004, 2.5004, 0.0};
  EXPECT_EQ(tracegraphHashPoint(&tiny, 1e-3, 81397), tracegraphHashPoint(&plus, 1e-3, 81397));
  EXPECT_EQ(tracegraphHashPoint(&tiny, 0.005, 81397), tracegraphHashPoint(&plus, 0.005, 81397));
  EXPECT_NE(tracegraphHashPoint(&tiny, 1e-4, 81397), tracegraphHashPoint(&plus, 1e-4, 81397));
  EXPECT_EQ(tracegraphHashPoint(nullptr, 1e-3, 81397), 0u);
  EXPECT_EQ(tracegraphHashPoint(&plus, 1e-3, 0), 0u);

  // Ends on an axis, one written as -0: one vertex.
  TraceList list = makeList({{{-0.0, 1, 0}, {1, 1, 0}}, {{2, 2, 0}, {0.0, 1, -0.0}}});
  TraceGraph graph = nullptr;
  ASSERT_EQ(tracegraphBuild(1e-6, list, &graph), ST_OK);
  EXPECT_EQ(bslistCount(graph), 3);
  tracegraphFreeVertices(&graph);
  traceFreeList(&list);
}

TEST(TraceGraphHash, FindVertexChecksItsArguments) {
  Grid *hash = nullptr;
  ASSERT_EQ(GRIDCreateHash(7, &hash), ST_OK);
  TraceGraph graph = nullptr;
  TraceGraphVertex *v = nullptr, *w = nullptr;
  const Point3 p = {1, 2, 3}, near = {1 + 5e-7, 2, 3};
  EXPECT_EQ(tracegraphFindVertex(8, 1e-6, hash, &p, &v, &graph), ST_BAD_ARGS);
  EXPECT_EQ(tracegraphFindVertex(7, 1e-6, nullptr, &p, &v, &graph), ST_BAD_ARGS);
  ASSERT_EQ(tracegraphFindVertex(7, 1e-6, hash, &p, &v, &graph), ST_OK);
  ASSERT_EQ(tracegraphFindVertex(7, 1e-6, hash, &p, &w, &graph), ST_OK);
  EXPECT_EQ(v, w);
  // A tolerance below 1e-6 still matches within 1e-6 (when the point hashes alike).
  if (GRIDHashPoint(7, &near) == GRIDHashPoint(7, &p)) {
    ASSERT_EQ(tracegraphFindVertex(7, 1e-12, hash, &near, &w, &graph), ST_OK);
    EXPECT_EQ(v, w);
  }
  EXPECT_EQ(bslistCount(graph), 1);
  tracegraphFreeVertices(&graph);
  GRIDFree(&hash);
}

#ifdef SPINDARA_ALLOC_LIMIT
TEST(TraceGraphMemory, FailuresReportSevenAndKeepTheTraces) {
  // The vertex hash of the loop walk and the merge tables of a long list are blocks over 1 MiB.
  expectUnderAllocationLimit([] {
    TraceList list = makeList({{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 0}}, {{3, 3, 0}}});
    if (tracegraphExtractLoops(1e-6, &list) != ST_NO_MEMORY || bslistCount(list) != 3) return 1;
    TraceList chain = nullptr, used = nullptr;
    Trace *start = static_cast<TraceListNode *>(list)->trace;
    if (tracegraphChainFrom(1e-6, start, &list, &chain, &used) != ST_NO_MEMORY || chain != nullptr ||
        used != nullptr || bslistCount(list) != 3)
      return 2;
    traceFreeList(&list);

    std::vector<Points> pieces;
    for (int i = 0; i < 20000; ++i) pieces.push_back({{double(i), 0, 0}, {double(i + 1), 0, 0}});
    list = makeList(pieces);
    if (tracegraphChainList(1e-6, 1, &list) != ST_NO_MEMORY || bslistCount(list) != 20000) return 3;
    traceFreeList(&list);
    return 0;
  });
}
#endif

TEST(TraceGraphWalks, ForksOfNearlyEqualTurnsMatchThePlainReplay) {
  // A lead into O and ways out of it whose turning angles differ by less and more than the
  // walk's clear margin, tie exactly (the tie-break decides), or come close to a half turn on
  // either side, where the angle wraps; a third way now and then ties with a loser or a winner.
  // Each way comes back to O along a bow, so that the walk meets the fork again.
  const double pi = std::acos(-1.0);
  const Point3 O = {0, 0, 0};
  auto way = [&](double angle, double bend) {
    const Point3 tip = {std::cos(angle), std::sin(angle), 0};
    return std::vector<Points>{{O, tip}, {tip, {tip.x * 1.5 - bend * tip.y, tip.y * 1.5 + bend * tip.x, 0}, O}};
  };
  struct Case {
    double a, b;
    double third;   // angle of a third way, or 9 for none
  };
  std::vector<Case> cases;
  for (double gap : {1e-3, 1e-7, 2e-9, 5e-10, 1e-12, 0.0}) {
    cases.push_back({0.5, 0.5 + gap, 9});
    cases.push_back({-0.3, -0.3 - gap, 9});
    cases.push_back({pi - 1e-4, pi - 1e-4 - gap, 9});
  }
  for (double near : {1e-3, 1e-6, 1e-9}) {
    cases.push_back({pi - near, -(pi - near), 9});
    cases.push_back({pi - near, 1.0, 9});
    cases.push_back({-(pi - near), -1.0, 9});
  }
  cases.push_back({1.0, -1.0, -1.0});
  cases.push_back({1.0, -1.0, 1.0});
  cases.push_back({1.0, 1.0 + 1e-10, -0.5});
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.third));
    for (double bend : {0.2, -0.2}) {
      std::vector<Points> pieces = {{{-1, 0, 0}, O}};
      for (double angle : {c.a, c.b, c.third}) {
        if (angle == 9) continue;
        for (Points &piece : way(angle, bend)) pieces.push_back(piece);
        bend = -bend;
      }
      for (int flag = 0; flag < 2; ++flag) expectWalkAsReplayed(false, flag, pieces);
    }
  }
}

TEST(TraceGraphChainList, CallsInARowAndOnTwoThreadsChainAsOnAFreshThread) {
  // The lists of one run: split runs with forks and one-point pieces and a long run (beyond
  // what a thread keeps between calls), in an order that grows and shrinks the working arrays.
  // Chained one after another on this thread, and on two threads at once, each list gives what
  // it gives as the first list of a fresh thread.
  std::mt19937 rng(29);
  auto splitRun = [&](size_t points) {
    // About four pieces meet at a lattice point.
    std::uniform_int_distribution<int> lattice(0, std::max(3, int(std::sqrt(double(points) / 4))));
    Points run = {{double(lattice(rng)), double(lattice(rng)), 0}};
    while (run.size() < points) {
      const Point3 a = run.back(), b = {double(lattice(rng)), double(lattice(rng)), 0};
      if (samePoint(a, b)) continue;
      run.push_back({(a.x + b.x) / 2 + 0.05 * (lattice(rng) - 2.5), (a.y + b.y) / 2 + 0.05 * (lattice(rng) - 2.5), 0});
      run.push_back(b);
    }
    std::vector<Points> pieces;
    for (size_t at = 0; at + 1 < run.size(); at += 2) {
      pieces.push_back({run[at], run[at + 1], run[at + 2]});
      if (pieces.size() % 7 == 0) pieces.push_back({run[at + 2]});
    }
    return pieces;
  };
  std::vector<std::vector<Points>> lists;
  for (size_t points : {41, 9, 1201, 5, 61, 0, 21, 3, 401, 11}) {
    if (points > 0) {
      lists.push_back(splitRun(points));
      continue;
    }
    // Beyond what is kept: one long bumpy run.
    lists.emplace_back();
    for (int k = 0; k < 40000; ++k)
      lists.back().push_back({{double(k), 0, 0}, {k + 0.5, 0.1 * (k % 3), 0}, {k + 1.0, 0, 0}});
  }
  auto chainAll = [&lists](int flag) {
    std::vector<std::vector<Points>> out;
    for (const auto &pieces : lists) {
      TraceList list = makeList(pieces);
      EXPECT_EQ(tracegraphChainList(1e-6, flag, &list), ST_OK);
      out.push_back(contents(list));
      traceFreeList(&list);
    }
    return out;
  };
  auto exactly = [](const std::vector<std::vector<Points>> &a, const std::vector<std::vector<Points>> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].size() != b[i].size()) return false;
      for (size_t c = 0; c < a[i].size(); ++c) {
        if (a[i][c].size() != b[i][c].size()) return false;
        for (size_t k = 0; k < a[i][c].size(); ++k)
          if (a[i][c][k].x != b[i][c][k].x || a[i][c][k].y != b[i][c][k].y || a[i][c][k].z != b[i][c][k].z)
            return false;
      }
    }
    return true;
  };
  for (int flag = 0; flag < 2; ++flag) {
    SCOPED_TRACE(flag);
    // Each list first on a fresh thread.
    std::vector<std::vector<Points>> fresh(lists.size());
    for (size_t i = 0; i < lists.size(); ++i) {
      std::thread([&, i] {
        TraceList list = makeList(lists[i]);
        EXPECT_EQ(tracegraphChainList(1e-6, flag, &list), ST_OK);
        fresh[i] = contents(list);
        traceFreeList(&list);
      }).join();
    }
    EXPECT_TRUE(exactly(chainAll(flag), fresh));
    std::vector<std::vector<Points>> first, second;
    std::thread a([&] { first = chainAll(flag); }), b([&] { second = chainAll(flag); });
    a.join();
    b.join();
    EXPECT_TRUE(exactly(first, fresh));
    EXPECT_TRUE(exactly(second, fresh));
  }
}

}  // namespace
