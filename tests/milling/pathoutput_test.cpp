#include "milling/pathoutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/status.h"
#include "machining/cls.h"
#include "milling/TPOS.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

using testsupport::listOf;
using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::traceOf;
using Words = std::vector<std::string>;

// The records of a list as short words: "M101", "G x y z" (%g), "C" for an arc, "W CUTCOM/LEFT".
Words wordsOf(const ClsList *list) {
  Words out;
  auto *head = static_cast<const ClsRecord *>(list->records);
  if (!head) return out;
  const ClsRecord *r = head;
  char text[160];
  do {
    switch (r->type) {
      case CLS_MOTION: out.push_back("M" + std::to_string(r->motion)); break;
      case CLS_GOTO: {
        const auto *g = static_cast<const ClsGoto *>(r->payload);
        auto clean = [](double v) { return std::fabs(v) < 1e-9 ? 0.0 : v; };
        std::snprintf(text, sizeof text, "G %g %g %g", clean(g->x), clean(g->y), clean(g->z));
        out.push_back(text);
        break;
      }
      case CLS_CIRCLE: out.push_back("C"); break;
      case CLS_POST_WORD: {
        const auto *w = static_cast<const ClsPostWord *>(r->payload);
        out.push_back(std::string("W ") + w->major + "/" + w->minor);
        break;
      }
      default: out.push_back("?" + std::to_string(r->type)); break;
    }
    r = r->next;
  } while (r != head);
  return out;
}

struct Cls {
  ClsList *list = nullptr;
  Cls() { EXPECT_EQ(clsCreate(&list), ST_OK); }
  ~Cls() { clsFree(&list); }
  Cls(const Cls &) = delete;
  Cls &operator=(const Cls &) = delete;
  Words words() const { return wordsOf(list); }
};

// One group of passes: each pass with its motion code and pass code.
struct PassSpec {
  std::vector<P> points;
  int motion = 101;
  int code = 0;
};

TraceGroup *groupOf(const std::vector<PassSpec> &passes) {
  auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
  group->next = group->prev = group;
  for (const PassSpec &spec : passes) {
    TraceListNode *node = nullptr;
    EXPECT_EQ(traceListCreateNode(traceOf(spec.points), &node), ST_OK);
    node->motionType = spec.motion;
    node->compensation = spec.code;
    EXPECT_EQ(bslistAppend(node, &group->traces), ST_OK);
  }
  return group;
}

struct Groups {
  BsList groups = nullptr;
  explicit Groups(const std::vector<std::vector<PassSpec>> &specs) {
    for (const auto &g : specs) EXPECT_EQ(bslistAppend(groupOf(g), &groups), ST_OK);
  }
  ~Groups() { traceFreeNestList(&groups); }
  Groups(const Groups &) = delete;
  Groups &operator=(const Groups &) = delete;
};

TEST(PathoutputAddLinkMove, LinksOnlyPassEndsApartInXY) {
  const struct {
    Point3 to;
    Words expected;
  } cases[] = {
      {{0, 0, -3}, {}},            // same XY, other height: continue from where the pass ended
      {{1e-6, 0, 0}, {}},          // not above 1e-6
      {{2e-6, 0, -1},
       {"M115", "G 0 0 10", "M100", "G 2e-06 0 10", "M98", "G 2e-06 0 -1"}},
  };
  for (const auto &c : cases) {
    Cls cls;
    const Point3 from{0, 0, 0};
    ASSERT_EQ(pathoutputAddLinkMove(&from, &c.to, 10, cls.list), ST_OK);
    EXPECT_EQ(cls.words(), c.expected);
  }
}

TEST(PathoutputWriteTrace, LinesArcsAndEndFrame) {
  Cls cls;
  // A line, then a half circle about (2, 1) from (2, 0) through (3, 1) to (2, 2).
  OwnedTrace t({{0, 0}, {2, 0}, {3, 1, 0, TRACE_POINT_ARC}, {2, 2}});
  Point3 end{}, direction{};
  ASSERT_EQ(pathoutputWriteTrace(t.t, &end, &direction, cls.list), ST_OK);
  EXPECT_EQ(cls.words(), (Words{"G 0 0 0", "G 2 0 0", "C", "G 2 2 0"}));
  testsupport::expectXYZ(end, 2, 2, 0);
  testsupport::expectXYZ(direction, -1, 0, 0, 1e-9);   // counter-clockwise at the top
  EXPECT_EQ(pathoutputWriteTrace(nullptr, &end, &direction, cls.list), -34);
}

TEST(PathoutputWritePass, LinksFromTheListsLastMove) {
  Cls cls;
  OwnedTrace first({{0, 0, 0}, {5, 0, 0}});
  OwnedTrace sameXY({{5, 0, -2}, {5, 5, -2}});
  OwnedTrace apart({{0, 5, -2}, {0, 9, -2}});
  ASSERT_EQ(pathoutputWritePass(10, first.t, cls.list), ST_OK);
  ASSERT_EQ(pathoutputWritePass(10, sameXY.t, cls.list), ST_OK);
  ASSERT_EQ(pathoutputWritePass(10, apart.t, cls.list), ST_OK);
  EXPECT_EQ(cls.words(), (Words{"M101", "G 0 0 0", "G 5 0 0",                                  //
                                "M101", "G 5 0 -2", "G 5 5 -2",                                //
                                "M115", "G 5 5 10", "M100", "G 0 5 10", "M98", "G 0 5 -2",     //
                                "M101", "G 0 5 -2", "G 0 9 -2"}));
}

TEST(PathoutputWriteTraceList, MapsMotionCodesAndLinks) {
  Cls cls;
  TraceList traces = listOf({{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{3, 3}, {4, 3}}});
  auto *node = static_cast<TraceListNode *>(traces);
  node->next->motionType = 113;          // becomes 115
  node->next->next->motionType = 306;    // becomes 302
  ASSERT_EQ(pathoutputWriteTraceList(10, traces, cls.list), ST_OK);
  EXPECT_EQ(cls.words(), (Words{"M101", "M101", "G 0 0 0", "G 1 0 0",
                                "M115", "G 1 0 0", "G 1 1 0",
                                "M115", "G 1 1 10", "M100", "G 3 3 10", "M98", "G 3 3 0", "M101",
                                "M302", "G 3 3 0", "G 4 3 0"}));
  traceFreeList(&traces);
}

TEST(PathoutputWriteGroups, MotionRecordsCompensationAndReturnPass) {
  Cls cls;
  // Group 1: a 203 pass, a pass of the same motion code continuing from its end, then one that
  // needs a link; its reversed copy comes back at the end of the group, linked over the clearance
  // height from where the group ended. Group 2: 208 stays on through a 101 pass and goes off
  // after the 102 pass.
  Groups g({{{{{0, 0}, {2, 0}}, 101, 203}, {{{2, 0}, {2, 1}}, 101, 0}, {{{5, 5}, {6, 5}}, 101, 0}},
            {{{{6, 5}, {6, 6}}, 101, 208}, {{{6, 6}, {7, 6}}, 101, 0}, {{{7, 6}, {7, 7}}, 102, 0}}});
  int passes = 0;
  ASSERT_EQ(pathoutputWriteGroups(201, 10, g.groups, &passes, cls.list), ST_OK);
  EXPECT_EQ(passes, 6);
  EXPECT_EQ(cls.words(),
            (Words{"M201", "M101",                                                         //
                   "M101", "W CUTCOM/LEFT", "G 0 0 0", "G 2 0 0",                          //
                   "G 2 0 0", "G 2 1 0",                                                   // same code: no record
                   "M115", "G 2 1 10", "M100", "G 5 5 10", "M98", "G 5 5 0", "M101",       //
                   "M101", "G 5 5 0", "G 6 5 0",                                           // after a link: again
                   "M115", "G 6 5 10", "M100", "G 2 0 10", "M98", "G 2 0 0", "M101",       // link back
                   "G 2 0 0", "G 0 0 0", "W CUTCOM/OFF",                                   // return pass
                   "M115", "G 0 0 10", "M100", "G 6 5 10", "M98", "G 6 5 0", "M101",       //
                   "M101", "W CUTCOM/LEFT", "G 6 5 0", "G 6 6 0",                          //
                   "G 6 6 0", "G 7 6 0",                                                   //
                   "M102", "G 7 6 0", "G 7 7 0", "W CUTCOM/OFF"}));
}

TEST(PathoutputWriteGroups, ReturnPassFromTheCompensatedPassEndNeedsNoLink) {
  Cls cls;
  Groups g({{{{{0, 0}, {2, 0}}, 101, 204}}});
  ASSERT_EQ(pathoutputWriteGroups(-1, 10, g.groups, nullptr, cls.list), ST_OK);
  EXPECT_EQ(cls.words(), (Words{"M101", "M101", "W CUTCOM/RIGHT", "G 0 0 0", "G 2 0 0",  //
                                "G 2 0 0", "G 0 0 0", "W CUTCOM/OFF"}));
}

TEST(PathoutputWriteGroups, SeveralCompensatedPassesReturnAlongTheLastOnly) {
  Cls cls;
  // Both passes ask for a return; the copy of the first is released, the last one's is written.
  Groups g({{{{{0, 0}, {2, 0}}, 101, 203}, {{{2, 0}, {2, 1}}, 101, 204}}});
  ASSERT_EQ(pathoutputWriteGroups(-1, 10, g.groups, nullptr, cls.list), ST_OK);
  EXPECT_EQ(cls.words(), (Words{"M101", "M101", "W CUTCOM/LEFT", "G 0 0 0", "G 2 0 0",  //
                                "W CUTCOM/RIGHT", "G 2 0 0", "G 2 1 0",                //
                                "G 2 1 0", "G 2 0 0", "W CUTCOM/OFF"}));
}

TEST(PathoutputWriteGroups, ArcPointsBecomeArcsAndCircles) {
  Cls cls;
  Groups g({{{{{0, 0}, {1, 1, 0, TRACE_POINT_ARC}, {2, 0}, {3, 1, 0, TRACE_POINT_ARC},
               {4, 0, 0, TRACE_POINT_ARC}, {2, 0}}}}});
  ASSERT_EQ(pathoutputWriteGroups(-1, 10, g.groups, nullptr, cls.list), ST_OK);
  // Arc through (1, 1); then the full circle through (2, 0), (3, 1), (4, 0) (arc, opposite point,
  // arc) with the successor consumed; the closing point is a plain move.
  EXPECT_EQ(cls.words(), (Words{"M101", "M101", "G 0 0 0", "C", "G 2 0 0", "C", "G 4 0 0", "C", "G 2 0 0"}));
}

// A tree: outer loop at z 0 with a group of one pass, an island loop at z 0; a second top node at
// z -5 whose child starts higher (z -1): that node is written bottom-up.
TEST(PathoutputWriteNestList, TopDownAndBottomUpOrder) {
  Cls cls;
  auto node = [](Trace *loop) {
    auto *n = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
    n->next = n->prev = n;
    n->trace = loop;
    return n;
  };
  OwnedTrace outer({{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 0, 0}});
  OwnedTrace island({{3, 3, 0}, {4, 3, 0}, {4, 4, 0}, {3, 3, 0}});
  OwnedTrace low({{20, 0, -5}, {29, 0, -5}, {29, 9, -5}, {20, 0, -5}});
  OwnedTrace high({{22, 2, -1}, {23, 2, -1}, {23, 3, -1}, {22, 2, -1}});
  BsList tree = nullptr;
  TraceNest *a = node(outer.t), *b = node(low.t);
  bslistAppend(node(island.t), &a->children);
  bslistAppend(node(high.t), &b->children);
  bslistAppend(groupOf({{{{1, 1}, {2, 1}}}}), &a->groups);
  bslistAppend(a, &tree);
  bslistAppend(b, &tree);
  ASSERT_EQ(pathoutputWriteNestList(10, tree, cls.list), ST_OK);
  Words got = cls.words();
  // Every pass after the first is reached by a link; its engage point tells the order.
  Words engages;
  for (size_t i = 0; i + 1 < got.size(); ++i)
    if (got[i] == "M98") engages.push_back(got[i + 1]);
  EXPECT_EQ(engages, (Words{"G 1 1 0", "G 3 3 0", "G 22 2 -1", "G 20 0 -5"}));
  EXPECT_EQ(std::count(got.begin(), got.end(), "M201"), 4);
  traceFreeNestTree(&tree);
}

ProjPoint hit(double x, double y, double z) {
  ProjPoint p{};
  p.tip = Point3{x, y, z};
  p.query = Point3{x, y, 0};
  p.flags = PROJ_POINT_CONTACT;
  return p;
}

ProjPoint miss(double x, double y) {
  ProjPoint p{};
  p.query = Point3{x, y, 0};
  return p;
}

TEST(PathoutputWriteProjectedPass, GapsBecomeLinksAtTheClearanceHeight) {
  Cls cls;
  ElemArray *points = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(ProjPoint)), 8, 8, &points), ST_OK);
  for (const ProjPoint &p : {miss(-1, 0), hit(0, 0, 1), hit(1, 0, 1), hit(1, 0, 1), miss(2, 0), miss(3, 0),
                             hit(4, 0, 2), hit(5, 0, 2)})
    arrayAppendElem(&p, points);
  ProjPoint last{};
  int gap = 1;
  Point3 direction{};
  ASSERT_EQ(pathoutputWriteProjectedPass(10, &last, &gap, &direction, points, cls.list), ST_OK);
  EXPECT_EQ(cls.words(), (Words{"M101", "G 0 0 1", "G 1 0 1",                                    //
                                "M115", "G 1 0 10", "M100", "G 4 0 10", "M98", "G 4 0 2",        //
                                "M101", "G 4 0 2", "G 5 0 2"}));
  testsupport::expectXYZ(last.tip, 5, 0, 2);
  testsupport::expectXYZ(direction, 1, 0, 0);
  EXPECT_EQ(gap, 0);
  arrayFree(points);
}

TEST(PathoutputWriteProjected, PointRepeatedAfterGapPassSkipsRingRewrites) {
  for (bool ring : {false, true}) {
    SCOPED_TRACE(ring ? "ring" : "array");
    Cls cls;
    const ProjPoint sequence[] = {hit(0, 0, 1), miss(0.5, 0), hit(0, 0, 1), hit(1, 0, 1)};
    ProjPoint last{};
    int gap = 1;
    if (ring) {
      Ring *r = nullptr;
      ASSERT_EQ(ringCreate(int(sizeof(ProjPoint)), &r), ST_OK);
      for (const ProjPoint &p : sequence) ringAppend(r, &p);
      ASSERT_EQ(pathoutputWriteProjectedRing(10, &last, &gap, nullptr, r, cls.list), ST_OK);
      ringFree(&r);
      EXPECT_EQ(cls.words(), (Words{"M101", "G 0 0 1", "G 0 0 1", "M101", "G 0 0 1", "G 1 0 1"}));
    } else {
      ElemArray *a = nullptr;
      ASSERT_EQ(arrayCreateElem(int(sizeof(ProjPoint)), 4, 4, &a), ST_OK);
      for (const ProjPoint &p : sequence) arrayAppendElem(&p, a);
      ASSERT_EQ(pathoutputWriteProjectedPass(10, &last, &gap, nullptr, a, cls.list), ST_OK);
      arrayFree(a);
      EXPECT_EQ(cls.words(), (Words{"M101", "G 0 0 1", "G 1 0 1"}));
    }
  }
}

TEST(PathoutputWorkArrays, CreateEmptyAndFree) {
  EXPECT_EQ(pathoutputInitWorkArrays(), ST_OK);
  EXPECT_EQ(pathoutputInitWorkArrays(), ST_OK);
  pathoutputFreeWorkArrays();
  pathoutputFreeWorkArrays();
}

}  // namespace
