#include "turning/Tpathentryexit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/bslist.h"
#include "core/status.h"
#include "support/trace_build.h"

using namespace testsupport;

namespace {

// A pass list entry holding the trace, with its move code.
TraceListNode *entryOf(const std::vector<P> &points, int code = TPATH_CODE_CUT) {
  TraceListNode *node = nullptr;
  EXPECT_EQ(traceListCreateNode(traceOf(points), &node), ST_OK);
  node->motionType = code;
  return node;
}

TraceGroup *groupOf(const std::vector<TraceListNode *> &entries) {
  auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
  for (TraceListNode *e : entries) bslistAppend(e, &group->traces);
  return group;
}

std::vector<TraceListNode *> entriesOf(const TraceGroup *group) {
  std::vector<TraceListNode *> out;
  if (!group->traces) return out;
  auto *first = static_cast<TraceListNode *>(group->traces);
  TraceListNode *n = first;
  do {
    out.push_back(n);
    n = n->next;
  } while (n != first);
  return out;
}

std::vector<TraceGroup *> groupsOf(const TraceNest &node) {
  std::vector<TraceGroup *> out;
  if (!node.groups) return out;
  auto *first = static_cast<TraceGroup *>(node.groups);
  TraceGroup *g = first;
  do {
    out.push_back(g);
    g = g->next;
  } while (g != first);
  return out;
}

struct OwnedGroup {
  TraceGroup *g;
  explicit OwnedGroup(TraceGroup *group) : g(group) {}
  ~OwnedGroup() { traceFreeRegionRecord(&g); }
};

struct OwnedNode {
  TraceNest node{};
  ~OwnedNode() { traceFreeNestList(&node.groups); }
};

void setMove(EntryExitMove *move, int kind, double length, double angle = 0.0) {
  move->kind = kind;
  move->length = length;
  move->angle = angle;
}

// An outer-diameter pass cutting towards -x from (10, 5) to (2, 5).
const std::vector<P> kPass = {{10, 5}, {6, 5}, {2, 5}};

}  // namespace

TEST(TurnEntryExitMoves, DirectionsOfTheMoveKinds) {
  const double r = std::sqrt(0.5);
  struct Case {
    const char *what;
    int kind;
    double length, angle;
    int (*add)(int, int, const TurnEngRetParams *, TraceGroup *);
    EntryExitMove EntryExitMoves::*field;
    std::vector<P> expected;   // the new move; empty: none
    bool atHead;
  };
  const Case cases[] = {
      {"engage at 45 degrees", 2, 0.1, 45.0, TpathentryexitAddEngage, &EntryExitMoves::engage,
       {{10 + 0.1 * r, 5 + 0.1 * r}, {10, 5}}, true},
      {"engage along the tangent", 0, 0.2, 0.0, TpathentryexitAddEngage, &EntryExitMoves::engage,
       {{10.2, 5}, {10, 5}}, true},
      {"engage normal", 1, 1.0, 0.0, TpathentryexitAddEngage, &EntryExitMoves::engage, {{10, 6}, {10, 5}}, true},
      {"retract normal", 1, 0.3, 0.0, TpathentryexitAddRetract, &EntryExitMoves::retract, {{2, 5}, {2, 5.3}}, false},
      {"depart along the tangent", 0, 0.4, 0.0, TpathentryexitAddDepart, &EntryExitMoves::depart,
       {{2, 5}, {1.6, 5}}, false},
      {"kind 3 adds nothing", 3, 1.0, 0.0, TpathentryexitAddRetract, &EntryExitMoves::retract, {}, false},
      {"length 0 adds nothing", 0, 0.0, 0.0, TpathentryexitAddEngage, &EntryExitMoves::engage, {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TurnEngRetParams engRet{};
    setMove(&(engRet.outerMoves.*c.field), c.kind, c.length, c.angle);
    OwnedGroup group(groupOf({entryOf(kPass)}));
    ASSERT_EQ(c.add(104, TURN_APPROACH_OUTER, &engRet, group.g), ST_OK);
    const auto entries = entriesOf(group.g);
    if (c.expected.empty()) {
      EXPECT_EQ(entries.size(), 1u);
      continue;
    }
    ASSERT_EQ(entries.size(), 2u);
    const TraceListNode *move = c.atHead ? entries.front() : entries.back();
    expectPoints(move->trace, c.expected, 1e-12);
  }
}

TEST(TurnEntryExitMoves, AllMovesInOrderWithTheirCodesFromTheApproachTypesBlock) {
  TurnEngRetParams engRet{};
  // The outer block would move in y; the face block is the one used here.
  setMove(&engRet.outerMoves.engage, 1, 9.0);
  setMove(&engRet.faceMoves.engage, 0, 0.2);
  setMove(&engRet.faceMoves.approach, 0, 0.5);
  setMove(&engRet.faceMoves.retract, 1, 1.0);
  setMove(&engRet.faceMoves.depart, 2, 2.0, 90.0);
  OwnedNode node;
  bslistAppend(groupOf({entryOf(kPass)}), &node.node.groups);
  ASSERT_EQ(TpathentryexitAddAll(104, TURN_APPROACH_FACE, &engRet, &node.node), ST_OK);
  const auto groups = groupsOf(node.node);
  ASSERT_EQ(groups.size(), 1u);
  const auto entries = entriesOf(groups[0]);
  ASSERT_EQ(entries.size(), 5u);
  const int codes[] = {300, 301, 101, 302, 303};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(entries[i]->motionType, codes[i]) << i;
  expectPoints(entries[0]->trace, {{10.7, 5}, {10.2, 5}});
  expectPoints(entries[1]->trace, {{10.2, 5}, {10, 5}});
  expectPoints(entries[3]->trace, {{2, 5}, {2, 6}});
  expectPoints(entries[4]->trace, {{2, 6}, {2, 8}});
}

TEST(TurnEntryExitMoves, TransitionPassesGetNoMoves) {
  TurnEngRetParams engRet{};
  setMove(&engRet.outerMoves.engage, 0, 1.0);
  setMove(&engRet.outerMoves.retract, 0, 1.0);
  OwnedNode node;
  bslistAppend(groupOf({entryOf(kPass, TPATH_CODE_TRANSITION)}), &node.node.groups);
  ASSERT_EQ(TpathentryexitAddAll(104, TURN_APPROACH_OUTER, &engRet, &node.node), ST_OK);
  EXPECT_EQ(entriesOf(groupsOf(node.node)[0]).size(), 1u);
}

TEST(TurnEntryExitMoves, EveryPassGetsItsOwnMovesExceptForGrooveRoughing) {
  TurnEngRetParams engRet{};
  setMove(&engRet.outerMoves.engage, 0, 1.0);
  setMove(&engRet.outerMoves.retract, 1, 1.0);
  for (int type : {104, 106}) {
    SCOPED_TRACE(type);
    OwnedNode node;
    bslistAppend(groupOf({entryOf({{10, 5}, {2, 5}}), entryOf({{10, 4}, {2, 4}})}), &node.node.groups);
    bslistAppend(groupOf({entryOf({{10, 3}, {2, 3}})}), &node.node.groups);
    ASSERT_EQ(TpathentryexitAddAll(type, TURN_APPROACH_OUTER, &engRet, &node.node), ST_OK);
    const auto groups = groupsOf(node.node);
    if (type == 104) {
      ASSERT_EQ(groups.size(), 3u);
      for (size_t i = 0; i < 3; ++i) {
        const auto entries = entriesOf(groups[i]);
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[1]->motionType, TPATH_CODE_CUT);
        expectPoints(entries[0]->trace, {{11, 5.0 - double(i)}, {10, 5.0 - double(i)}});
      }
    } else {
      ASSERT_EQ(groups.size(), 2u);
      EXPECT_EQ(entriesOf(groups[0]).size(), 4u);
      EXPECT_EQ(entriesOf(groups[1]).size(), 3u);
    }
  }
}

TEST(TurnEntryExitMoves, NothingToDoAndBadArguments) {
  TurnEngRetParams engRet{};
  EXPECT_EQ(TpathentryexitAddAll(104, TURN_APPROACH_OUTER, &engRet, nullptr), ST_OK);
  EXPECT_EQ(TpathentryexitAddEngage(104, TURN_APPROACH_OUTER, &engRet, nullptr), ST_OK);
  OwnedGroup group(groupOf({entryOf(kPass)}));
  EXPECT_EQ(TpathentryexitAddEngage(104, TURN_APPROACH_OUTER, nullptr, group.g), ST_NULL_REF);
  EXPECT_EQ(TpathentryexitAddEngage(104, 3, &engRet, group.g), ST_BAD_ARGS);
}

namespace {

// A node holding the groups, freed with them.
struct NodeOf : OwnedNode {
  explicit NodeOf(const std::vector<TraceGroup *> &groups) {
    node.next = node.prev = &node;
    for (TraceGroup *g : groups) bslistAppend(g, &node.groups);
  }
};

struct Line {
  int code;
  std::vector<P> points;
};

std::vector<Line> linesOf(const TraceGroup *group) {
  std::vector<Line> out;
  for (TraceListNode *e : entriesOf(group)) out.push_back({e->motionType, pointsOf(e->trace)});
  return out;
}

}  // namespace

// The part's keep-out loop is the square (0, 0)..(10, 10). Moves reaching into it are shortened to
// end a tolerance before it; a move left shorter than the tolerance goes, with the move chained to
// it, and the pass is then reached by a plain link.
TEST(TurnEntryExitMoves, MovesAreShortenedOrLeftOutAtThePart) {
  OwnedTrace part({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  const double tol = 0.01;
  // Away from the wall towards +x: a tangent engage of 4 reaches 2 into the part and is shortened;
  // the approach behind it then starts in the part and goes. A retract of 1 at the other end and
  // a depart upwards stay as they are.
  NodeOf node({groupOf({entryOf({{6, 5}, {8, 5}}, TPATH_CODE_APPROACH), entryOf({{8, 5}, {12, 5}}, TPATH_CODE_ENGAGE),
                           entryOf({{12, 5}, {20, 5}}), entryOf({{20, 5}, {21, 5}}, TPATH_CODE_RETRACT),
                           entryOf({{21, 5}, {21, 8}}, TPATH_CODE_DEPART)}),
                  // Towards the wall: a tangent retract of 1.5 into it is shortened to 0.49, the
                  // normal depart follows it.
                  groupOf({entryOf({{20, 2}, {11, 2}}), entryOf({{11, 2}, {9.5, 2}}, TPATH_CODE_RETRACT),
                           entryOf({{9.5, 2}, {9.5, -1}}, TPATH_CODE_DEPART)}),
                  // A pass that starts 0.005 off the wall: its tangent engage has no room and goes.
                  groupOf({entryOf({{9, 7}, {10.005, 7}}, TPATH_CODE_ENGAGE), entryOf({{10.005, 7}, {20, 7}})})});
  int changed = -1;
  ASSERT_EQ(TpathentryexitKeepOutOfPart(part.t, tol, &node.node, &changed), ST_OK);
  const auto groups = groupsOf(node.node);
  ASSERT_EQ(groups.size(), 3u);
  auto expectLines = [](const std::vector<Line> &got, const std::vector<Line> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].code, want[i].code) << i;
      ASSERT_EQ(got[i].points.size(), want[i].points.size()) << i;
      for (size_t k = 0; k < got[i].points.size(); ++k) {
        EXPECT_NEAR(got[i].points[k].x, want[i].points[k].x, 1e-9) << i << " " << k;
        EXPECT_NEAR(got[i].points[k].y, want[i].points[k].y, 1e-9) << i << " " << k;
      }
    }
  };
  expectLines(linesOf(groups[0]), {{TPATH_CODE_ENGAGE, {{10.01, 5}, {12, 5}}},
                                   {TPATH_CODE_CUT, {{12, 5}, {20, 5}}},
                                   {TPATH_CODE_RETRACT, {{20, 5}, {21, 5}}},
                                   {TPATH_CODE_DEPART, {{21, 5}, {21, 8}}}});
  expectLines(linesOf(groups[1]), {{TPATH_CODE_CUT, {{20, 2}, {11, 2}}},
                                   {TPATH_CODE_RETRACT, {{11, 2}, {10.01, 2}}},
                                   {TPATH_CODE_DEPART, {{10.01, 2}, {10.01, -1}}}});
  expectLines(linesOf(groups[2]), {{TPATH_CODE_CUT, {{10.005, 7}, {20, 7}}}});
  EXPECT_EQ(changed, 4);   // the engage and the approach; the retract; the engage without room
  int none = -1;
  EXPECT_EQ(TpathentryexitKeepOutOfPart(nullptr, tol, &node.node, &none), ST_OK);
  EXPECT_EQ(none, 0);
}

// A pass that starts with its cut (no engage) with the nose in the bar gets an engage along the
// pass from where the nose clears the bar; never from beyond the bar's end at the chuck, nor
// through the part.
TEST(TurnEntryExitMoves, PassWithoutAnEngageStartsOutsideTheBar) {
  OwnedTrace bar({{0, 0}, {62, 0}, {62, 18}, {0, 18}, {0, 0}});
  OwnedTrace part({{-1, -1}, {30.4, -1}, {30.4, 15.4}, {-1, 15.4}, {-1, -1}});
  const double r = 0.4, tol = 0.01;
  NodeOf node({groupOf({entryOf({{62, 16}, {30.4, 16}})}),              // at the bar end: out to 62.4
                  groupOf({entryOf({{0.4, 17}, {30, 17}})}),               // at the chuck: stays
                  groupOf({entryOf({{31, 14}, {50, 14}})}),                // behind it the part: stays
                  groupOf({entryOf({{61, 16}, {40, 16}}, TPATH_CODE_CUT)}),  // too deep in the bar: stays
                  groupOf({entryOf({{70, 16}, {62.5, 16}})}),              // clear already
                  groupOf({entryOf({{63, 16}, {62, 16}}, TPATH_CODE_ENGAGE), entryOf({{62, 16}, {40, 16}})})});
  int added = -1;
  ASSERT_EQ(TpathentryexitEngageFromOutside(bar.t, part.t, r, 0.1, tol, &node.node, &added), ST_OK);
  EXPECT_EQ(added, 1);
  const auto groups = groupsOf(node.node);
  ASSERT_EQ(groups.size(), 6u);
  const auto first = linesOf(groups[0]);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].code, TPATH_CODE_ENGAGE);
  EXPECT_GE(first[0].points[0].x, 62 + r - tol);
  EXPECT_LE(first[0].points[0].x, 62 + r + 2 * tol + 1e-9);
  EXPECT_DOUBLE_EQ(first[0].points[0].y, 16);
  EXPECT_DOUBLE_EQ(first[0].points[1].x, 62);
  for (size_t g = 1; g < groups.size(); ++g) EXPECT_EQ(linesOf(groups[g]).size(), g == 5 ? 2u : 1u) << g;
}

// A pass that still starts in the bar is reached down a ramp at the insert's flatter edge, back
// against its cut direction and away from the part: up to one depth of cut (the level cut
// before) or to where the nose clears the bar; never through the part nor from beyond the bar's
// end at the chuck.
TEST(TurnEntryExitMoves, PassInTheMaterialIsReachedDownARamp) {
  OwnedTrace bar({{0, 0}, {62, 0}, {62, 18}, {0, 18}, {0, 0}});
  OwnedTrace part({{-1, -1}, {30.4, -1}, {30.4, 15.4}, {-1, 15.4}, {-1, -1}});
  const double r = 0.4, tol = 0.01, depth = 2.0, angle = M_PI / 6;
  NodeOf node({groupOf({entryOf({{50, 16}, {40, 16}})}),      // one depth up the ramp
               groupOf({entryOf({{61, 17.5}, {40, 17.5}})}),  // out of the bar's end first
               groupOf({entryOf({{31, 14}, {50, 14}})}),      // the ramp would enter the part
               groupOf({entryOf({{0.6, 17}, {20, 17}})}),     // it would pass the chuck end
               groupOf({entryOf({{63, 16}, {62, 16}}, TPATH_CODE_ENGAGE), entryOf({{62, 16}, {40, 16}})})});
  int added = -1;
  ASSERT_EQ(TpathentryexitRampOntoPasses(bar.t, part.t, TURN_APPROACH_OUTER, r, depth, angle, tol, &node.node, &added),
            ST_OK);
  EXPECT_EQ(added, 2);
  const auto groups = groupsOf(node.node);
  ASSERT_EQ(groups.size(), 5u);
  const auto deep = linesOf(groups[0]), shallow = linesOf(groups[1]);
  ASSERT_EQ(deep.size(), 2u);
  ASSERT_EQ(shallow.size(), 2u);
  EXPECT_EQ(deep[0].code, TPATH_CODE_ENGAGE);
  EXPECT_NEAR(deep[0].points[0].x, 50 + depth / std::tan(angle), 1e-9);
  EXPECT_NEAR(deep[0].points[0].y, 16 + depth, 1e-9);
  EXPECT_DOUBLE_EQ(deep[0].points[1].x, 50);
  EXPECT_DOUBLE_EQ(deep[0].points[1].y, 16);
  // Clear of the bar's corner by the nose radius, at 30 degrees from the start.
  EXPECT_EQ(shallow[0].code, TPATH_CODE_ENGAGE);
  const double clear = std::hypot(shallow[0].points[0].x - 62, shallow[0].points[0].y - 18);
  EXPECT_GE(clear, r - tol);
  EXPECT_LE(clear, r + 3 * tol);
  EXPECT_NEAR((shallow[0].points[0].y - 17.5) / (shallow[0].points[0].x - 61), std::tan(angle), 1e-9);
  for (size_t g = 2; g < groups.size(); ++g) EXPECT_EQ(linesOf(groups[g]).size(), g == 4 ? 2u : 1u) << g;

  // A round insert plunges (no ramp); an unknown approach type is refused.
  NodeOf plunge({groupOf({entryOf({{50, 16}, {40, 16}})})});
  EXPECT_EQ(TpathentryexitRampOntoPasses(bar.t, part.t, TURN_APPROACH_OUTER, r, depth, M_PI / 2, tol, &plunge.node,
                                         &added),
            ST_OK);
  EXPECT_EQ(added, 0);
  EXPECT_EQ(TpathentryexitRampOntoPasses(bar.t, part.t, 7, r, depth, angle, tol, &plunge.node, &added), ST_BAD_ARGS);
}
