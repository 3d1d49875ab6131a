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
