/*
 * Runs the turning path output functions on small hand-made passes and profiles and compares the
 * records they write, in order, with expected lists. Passes go in as groups of trace entries and
 * come out as motion, point, circle, dwell and post word records in a ClsList, which dump turns
 * into short texts so that a whole sequence can be compared at once. Small owning structs free the
 * lists when a test or loop turn ends. Tolerances are state shared between the tests: Params
 * resets them on construction, and a test that changes one has to put it back.
 */
#include "turning/Tpathoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/bslist.h"
#include "core/status.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "support/trace_build.h"
#include "turning/Tpathentryexit.h"

using namespace testsupport;

namespace {

// Rounds to 1e-6 and then prints six significant digits, so 21.0000005 comes out as "21". Points
// that differ by less than this look the same in the expected texts.
std::string num(double v) {
  char text[64];
  v = std::round(v * 1e6) / 1e6;
  if (v == 0.0) v = 0.0;   // no "-0"
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// The records of a list as short texts: "M96" motion, "G x y" point, "C" circle, "D s" dwell,
// "W major/minor" post word.
std::vector<std::string> dump(const ClsList *cls) {
  std::vector<std::string> out;
  auto *head = static_cast<ClsRecord *>(cls->records);
  if (!head) return out;
  const ClsRecord *r = head;
  // The records form a ring, so the walk ends when it meets the head again, not at a null pointer.
  // An empty list has no head and has to be handled before the loop.
  do {
    switch (r->type) {
      case CLS_MOTION: out.push_back("M" + std::to_string(r->motion)); break;
      case CLS_GOTO: {
        const auto *g = static_cast<const ClsGoto *>(r->payload);
        // A z other than zero adds a third number, so a point that leaves the turning plane fails
        // a comparison with a two-number text.
        out.push_back("G " + num(g->x) + " " + num(g->y) + (g->z != 0.0 ? " " + num(g->z) : ""));
        break;
      }
      case CLS_CIRCLE: out.push_back("C"); break;
      case CLS_DWELL: out.push_back("D " + num(static_cast<const ClsDwell *>(r->payload)->seconds)); break;
      case CLS_POST_WORD: {
        const auto *w = static_cast<const ClsPostWord *>(r->payload);
        out.push_back("W " + std::string(w->major) + "/" + w->minor);
        break;
      }
      // Record types without a text of their own still leave an entry, so an unexpected record
      // breaks the comparison instead of going unnoticed.
      default: out.push_back("T" + std::to_string(r->type)); break;
    }
    r = r->next;
  } while (r != head);
  return out;
}

using Texts = std::vector<std::string>;

// Owns one record list for the length of a scope. Loops declare it inside the body so that the
// records of one case can't reach the next.
struct Cls {
  ClsList *list = nullptr;
  Cls() { EXPECT_EQ(clsCreate(&list), ST_OK); }
  ~Cls() { clsFree(&list); }
};

// Makes one pass entry from the points and sets its motion type, a plain cut by default. The
// caller takes over the entry, normally by handing it to Groups.
TraceListNode *entryOf(const std::vector<P> &points, int code = TPATH_CODE_CUT) {
  TraceListNode *node = nullptr;
  EXPECT_EQ(traceListCreateNode(traceOf(points), &node), ST_OK);
  node->motionType = code;
  return node;
}

// A group list owning its groups.
struct Groups {
  BsList list = nullptr;
  Groups(std::initializer_list<std::vector<TraceListNode *>> groups) {
    for (const auto &entries : groups) {
      // The zeroed memory matters: traces has to start as an empty list before the first entry is
      // appended to it.
      auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
      for (TraceListNode *e : entries) bslistAppend(e, &group->traces);
      bslistAppend(group, &list);
    }
  }
  // Frees the groups along with the entries in them, so a test must not free an entry it has put
  // in here.
  ~Groups() { traceFreeNestList(&list); }
};

// Zeroed cut, engage/retract and feed settings: a test sets just the fields it is about, and the
// others stay 0. The constructor also resets the shared tolerances, which the link code depends
// on.
struct Params {
  TurnCutParams cut{};
  TurnEngRetParams engRet{};
  MopFeeds feeds{};
  Params() { bsInitTolerances(1); }
};

// The part seen from the outer diameter: a step up to y = 30 between x = 5 and x = 8.
const std::vector<P> kBoundary = {{0, 0}, {12, 0}, {12, 20}, {8, 20}, {8, 30}, {5, 30}, {5, 20}, {0, 20}, {0, 0}};

}  // namespace

TEST(TurnPassOutput, LinkLevelClearsTheBoundaryBetweenTheTwoPoints) {
  OwnedTrace boundary(kBoundary);
  const Point3 p{10, 20, 0}, q{4, 22, 0};
  struct Case {
    int type;
    const Trace *boundary;
    double expected;
  };
  // Without a boundary the level comes from the two points alone: the larger y for the outer
  // diameter (22 of 20 and 22), the smaller y for the inner (20), the larger x for the face (10).
  // With the boundary, the outer level rises to the top of the step at 30 and the inner one drops
  // to the lower edge at 0.
  const Case cases[] = {
      {TURN_APPROACH_OUTER, nullptr, 22}, {TURN_APPROACH_INNER, nullptr, 20}, {TURN_APPROACH_FACE, nullptr, 10},
      {TURN_APPROACH_OUTER, boundary.t, 30}, {TURN_APPROACH_INNER, boundary.t, 0},
  };
  for (const Case &c : cases) {
    // Starts at a value that no case expects, so a call that returns ST_OK without setting the
    // level is noticed.
    double level = -1;
    ASSERT_EQ(TpathoutputGetLinkLevel(c.type, &p, &q, c.boundary, &level), ST_OK);
    EXPECT_DOUBLE_EQ(level, c.expected) << c.type;
  }
  // A link that crosses nothing keeps its own level.
  const Point3 a{20, 40, 0}, b{14, 41, 0};
  // Both points lie at x = 14 or more, beyond the boundary's end at x = 12, so the result is the
  // larger y, 41.
  double level = 0;
  ASSERT_EQ(TpathoutputGetLinkLevel(TURN_APPROACH_OUTER, &a, &b, boundary.t, &level), ST_OK);
  EXPECT_DOUBLE_EQ(level, 41);
}

TEST(TurnPassOutput, LinksAtTheClearanceAndSkimLevels) {
  OwnedList boundary({kBoundary});
  struct Case {
    const char *what;
    int approach, transfer;
    double skim;
    Point3 p, q;
    Texts expected;
  };
  // A link is three moves: out to the level, across at the level, and in to the next start. With
  // transfer 0 the level is the clearance of 50 passed below. With transfer 1 the outer diameter
  // takes the link level plus the skim: 30 + 1 = 31 over the step, and 35 + 1 = 36 where the
  // points are already higher. The face case takes 13 + 2 * 1.5 = 16 in x. Points closer than the
  // tolerance give no records at all.
  const Case cases[] = {
      {"clearance plane, outer diameter", 0, 0, 0, {10, 20, 0}, {4, 22, 0},
       {"M96", "G 10 50", "M100", "G 4 50", "M96", "G 4 22"}},
      {"clearance plane, face", 2, 0, 0, {10, 20, 0}, {10, 4, 0},
       {"M96", "G 50 20", "M100", "G 50 4", "M96", "G 10 4"}},
      {"skim over the step", 0, 1, 1, {10, 22, 0}, {4, 22, 0},
       {"M96", "G 10 31", "M100", "G 4 31", "M96", "G 4 22"}},
      {"skim above the part", 0, 1, 1, {10, 35, 0}, {4, 34, 0},
       {"M96", "G 10 36", "M100", "G 4 36", "M96", "G 4 34"}},
      {"face skim from the previous end plus twice the skim", 2, 1, 1.5, {13, 15, 0}, {13, 10, 0},
       {"M96", "G 16 15", "M100", "G 16 10", "M96", "G 13 10"}},
      {"points 5e-7 apart", 0, 0, 0, {10, 20, 0}, {10, 20.0000005, 0}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Params params;
    params.cut.approachType = c.approach;
    params.engRet.cutTransfer = c.transfer;
    params.engRet.skimClearance = c.skim;
    Cls cls;
    ASSERT_EQ(TpathoutputWriteLink(boundary.list, &params.cut, &params.engRet, &c.p, nullptr, &c.q, nullptr, 50.0,
                                   cls.list),
              ST_OK);
    EXPECT_EQ(dump(cls.list), c.expected);
  }
}

TEST(TurnPassOutput, LinkNeedsABoundaryAndAMachiningTolerance) {
  Params params;
  Cls cls;
  const Point3 p{10, 20, 0}, q{4, 22, 0};
  // The boundary is required even though the zeroed settings choose the clearance plane, whose
  // level doesn't depend on it.
  EXPECT_EQ(TpathoutputWriteLink(nullptr, &params.cut, &params.engRet, &p, nullptr, &q, nullptr, 50, cls.list),
            ST_NULL_REF);
  OwnedList boundary({kBoundary});
  // The link call takes no tolerance argument and reads the shared one, so the value has to be
  // changed there to provoke the error.
  ASSERT_EQ(bsSetTolerance(7, 1e-7), ST_OK);
  EXPECT_EQ(TpathoutputWriteLink(boundary.list, &params.cut, &params.engRet, &p, nullptr, &q, nullptr, 50, cls.list),
            ST_BAD_TOLERANCE);
  // Puts the shared tolerances back, since later tests that don't create a Params would otherwise
  // run with 1e-7.
  bsInitTolerances(1);
  EXPECT_TRUE(dump(cls.list).empty());
}

TEST(TurnPassOutput, PassesWithTheirMotionTypesLinksArcsAndDwells) {
  Params params;
  // Mode 2 gives the dwell in spindle turns, so the spindle speed is needed to convert it: 3 / 360
  // of a minute is 0.5 s. Mode 1, used for parting off further down, takes the time directly.
  params.cut.dwellMode = 2;
  params.cut.dwellRevolutions = 3;
  params.feeds.spindleSpeed = 360;   // 3 turns are 0.5 s
  OwnedList boundary({kBoundary});
  // Group 1: engage, a cut ending in an arc, and a cut whose last point still carries the arc flag;
  // group 2 starts 5e-7 from the end of group 1 (no link) and group 3 far away (a link).
  Groups groups{
      {entryOf({{14, 22}, {12, 22}}, TPATH_CODE_ENGAGE),
       entryOf({{12, 22}, {10, 22}, {10 - 0.70710678, 22 - 0.29289322, 0, TRACE_POINT_ARC}, {9, 21}}),
       entryOf({{9, 21}, {8, 21}, {7, 21, 0, TRACE_POINT_ARC}})},
      {entryOf({{7, 21.0000005}, {6, 21}})},
      {entryOf({{11, 19}, {6, 19}}), entryOf({{6, 19}, {6, 19}})},
  };
  Cls cls;
  int count = 0;
  ASSERT_EQ(TpathoutputWritePasses(boundary.list, &params.cut, &params.engRet, &params.feeds, 0, 201, 104, 50.0,
                                   groups.list, &count, cls.list),
            ST_OK);
  // The flagged point in the middle of the arc is not written as a point: it becomes the circle
  // record (centre (10, 21), radius 1), followed by the arc's end (9, 21). The flag on the last
  // point (7, 21) has no end point after it, so that point is written as a straight move. Dwells
  // follow the cuts but not the engage.
  const Texts expected = {"M201", "M101",
                          // group 1
                          "M301", "G 14 22", "G 12 22", "M101", "G 12 22", "G 10 22", "C", "G 9 21", "D 0.5",
                          "G 9 21", "G 8 21", "G 7 21", "D 0.5",
                          // group 2: no link
                          "M101", "G 7 21", "G 6 21", "D 0.5",
                          // group 3: link, then the cut; the zero-length pass is skipped
                          "M96", "G 6 50", "M100", "G 11 50", "M96", "G 11 19", "M101", "M101", "G 11 19", "G 6 19",
                          "D 0.5"};
  EXPECT_EQ(dump(cls.list), expected);
  // Six entries go in, but the zero-length one is neither written nor counted.
  EXPECT_EQ(count, 5);
}

TEST(TurnPassOutput, FullCirclesAndTheTreeOfIslands) {
  Params params;
  OwnedList boundary({kBoundary});
  // A region with an island whose own child holds a pass: that pass is written after the region's.
  TraceNest region{}, island{}, inner{};
  // Sibling nodes form a ring, so a node on its own has to point to itself in both directions.
  region.next = region.prev = &region;
  island.next = island.prev = &island;
  inner.next = inner.prev = &inner;
  region.children = &island;
  island.children = &inner;
  Groups outer{{entryOf(
      {{6, 10}, {4, 10}, {1, 11.7320508, 0, TRACE_POINT_ARC}, {1, 8.2679492, 0, TRACE_POINT_ARC}, {4, 10}})}};
  Groups innerGroups{{entryOf({{4, 10}, {5, 10}})}};
  // The nodes only borrow these lists. The Groups objects keep ownership and free them, so the
  // nodes themselves must not be freed as a nest.
  region.groups = outer.list;
  inner.groups = innerGroups.list;
  Cls cls;
  ASSERT_EQ(TpathoutputWriteTree(boundary.list, &params.cut, &params.engRet, &params.feeds, 0, 201, 104, &region, 50,
                                 nullptr, nullptr, nullptr, cls.list),
            ST_OK);
  // Two flagged points in a row, with the end equal to the start (4, 10), describe a full circle
  // about (2, 10) with radius 2. It is written as two halves through the opposite point (0, 10).
  // The inner pass starts where the circle ended, so no link comes between, and M201 is written
  // just once for the tree.
  const Texts expected = {"M201", "M101", "M101", "G 6 10", "G 4 10", "C", "G 0 10", "C", "G 4 10",
                          "M101", "M101", "G 4 10", "G 5 10"};
  EXPECT_EQ(dump(cls.list), expected);
}

TEST(TurnPassOutput, PeckedPlunges) {
  const Point3 s{5, 10, 0}, u{0, -1, 0};
  struct Case {
    const char *what;
    double length, first, next, dwellFlag;
    int retractMode;
    Texts expected;
  };
  // Depths are measured from the start at y = 10 and cut off at the full length. With length 3,
  // first 1 and next 5, the second peck would reach 6 and stops at 3, which is y = 7. Mode 0
  // retracts to the start after a peck; mode 1 backs off by the 0.5 passed below, from 9 to 9.5,
  // and goes to the start only at the end. A dwellFlag of 1 gives dwells in the mode 1 case but
  // none in the mode 0 case.
  const Case cases[] = {
      {"pecks of 1 to a depth of 3", 3, 1, 1, 0, 0,
       {"G 5 10", "M101", "G 5 9", "M115", "G 5 10", "M101", "G 5 8", "M115", "G 5 10", "M101", "G 5 7", "M100",
        "G 5 10"}},
      {"one retract, no dwell", 3, 1, 5, 1, 0,
       {"G 5 10", "M101", "G 5 9", "M115", "G 5 10", "M101", "G 5 7", "M100", "G 5 10"}},
      {"retract by a distance, with dwells", 2.5, 1, 1, 1, 1,
       {"G 5 10", "M101", "G 5 9", "D 0.25", "M115", "G 5 9.5", "M101", "G 5 8", "D 0.25", "M115", "G 5 8.5",
        "M101", "G 5 7.5", "D 0.25", "M100", "G 5 10"}},
      {"shallower than the first peck", 0.5, 1, 1, 0, 0, {"G 5 10", "M101", "G 5 9.5", "M100", "G 5 10"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Cls cls;
    ASSERT_EQ(TpathoutputMakeLinkMoves(&s, &u, &s, 0, c.length, c.first, c.next, c.dwellFlag, 0.25, c.retractMode,
                                       0.5, cls.list),
              ST_OK);
    EXPECT_EQ(dump(cls.list), c.expected);
  }
}

TEST(TurnPassOutput, PecksWithoutDepthAreRefused) {
  const Point3 s{5, 10, 0}, u{0, -1, 0};
  for (double first : {0.0, -1.0}) {
    Cls cls;
    EXPECT_EQ(TpathoutputMakeLinkMoves(&s, &u, &s, 0, 3, first, 1, 0, 0, 0, 0, cls.list), TURN_ERR_BAD_CUT_DEPTH);
    // The depths have to be checked before anything is written, so a refused plunge leaves the
    // list empty and not half filled.
    EXPECT_TRUE(dump(cls.list).empty());
  }
  // A next depth just above 1e-6 over a long plunge would write millions of pecks.
  for (double next : {0.0, -2.0, 1e-9, 1.1e-6, 1.9e-5}) {
    // The first peck leaves 2 of the length of 3. A next depth of 1.9e-5 would need about 105,000
    // more pecks and is refused, while 1e-3 needs 2,000 and is accepted below.
    Cls cls;
    EXPECT_EQ(TpathoutputMakeLinkMoves(&s, &u, &s, 0, 3, 1, next, 0, 0, 0, 0, cls.list), TURN_ERR_BAD_CUT_DEPTH);
    EXPECT_TRUE(dump(cls.list).empty());
  }
  {
    Cls cls;   // 2,000 pecks are a plan
    EXPECT_EQ(TpathoutputMakeLinkMoves(&s, &u, &s, 0, 3, 1, 1e-3, 0, 0, 0, 0, cls.list), ST_OK);
  }
  // The next depth is not needed when the first peck reaches the bottom, nor for no length at all.
  Cls cls;
  EXPECT_EQ(TpathoutputMakeLinkMoves(&s, &u, &s, 0, 3, 4, 0, 0, 0, 0, 0, cls.list), ST_OK);
  EXPECT_EQ(TpathoutputMakeLinkMoves(&s, &u, &s, 0, 0, 0, 0, 0, 0, 0, 0, cls.list), ST_OK);
  // A plunge pass of a grooving caller with no plunge depth fails the same way.
  Params params;
  Groups groups{{entryOf({{5, 10}, {5, 7}})}};
  Cls plunge;
  // The plunge depths come from the zeroed cut settings here, and the error from the peck writer
  // has to reach the caller unchanged.
  EXPECT_EQ(TpathoutputWritePasses(nullptr, &params.cut, &params.engRet, &params.feeds, 1, -1, 109, 50, groups.list,
                                   nullptr, plunge.list),
            TURN_ERR_BAD_CUT_DEPTH);
}

TEST(TurnPassOutput, StartAndEndMoves) {
  struct Case {
    const char *what;
    int approach;
    double clearance;
    Texts expected;
  };
  // The level is used only if it lies on the free side of the point. For the outer diameter a
  // clearance of 15 is below y = 20, so the tool goes straight to the point and no separate
  // approach is written. The inner diameter frees towards smaller y, so 5 is valid there. The face
  // moves in x and keeps y.
  const Case cases[] = {
      {"outer diameter, clearance below the first point", 0, 15,
       {"W MOTION/START", "M100", "G 10 20", "M96", "M101", "G 10 20", "G 4 20", "M100", "G 4 20"}},
      {"outer diameter", 0, 50,
       {"W MOTION/START", "M100", "G 10 50", "M96", "G 10 20", "M101", "G 10 20", "G 4 20", "M100", "G 4 50"}},
      {"inner diameter", 1, 5,
       {"W MOTION/START", "M100", "G 10 5", "M96", "G 10 20", "M101", "G 10 20", "G 4 20", "M100", "G 4 5"}},
      {"face", 2, 30,
       {"W MOTION/START", "M100", "G 30 20", "M96", "G 10 20", "M101", "G 10 20", "G 4 20", "M100", "G 30 20"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Params params;
    params.cut.approachType = c.approach;
    Cls cls;
    // The list must already hold the MOTION/START word and the cut points: the start move is
    // inserted right after the word, ahead of the cut, and takes its position from the first
    // point. The end move is appended and starts from the last one.
    clsAddPostWord("MOTION", "START", cls.list);
    clsAddMotion(MOTION_CUT, cls.list);
    const Point3 a{10, 20, 0}, b{4, 20, 0};
    clsAddPoint(&a, cls.list);
    clsAddPoint(&b, cls.list);
    ASSERT_EQ(TpathoutputWriteStart(&params.cut, 0.01, c.clearance, cls.list), ST_OK);
    ASSERT_EQ(TpathoutputWriteEnd(&params.cut, 0.01, c.clearance, cls.list), ST_OK);
    EXPECT_EQ(dump(cls.list), c.expected);
  }
  Params params;
  Cls cls;
  // An empty list and a null list are both rejected as bad arguments. Once the list holds the word
  // and a point, the same 0 as second argument gives -19 from both functions.
  EXPECT_EQ(TpathoutputWriteStart(&params.cut, 0, 1, cls.list), ST_BAD_ARGS);
  EXPECT_EQ(TpathoutputWriteEnd(&params.cut, 0, 1, nullptr), ST_BAD_ARGS);
  clsAddPostWord("MOTION", "START", cls.list);
  const Point3 a{10, 20, 0};
  clsAddPoint(&a, cls.list);
  EXPECT_EQ(TpathoutputWriteStart(&params.cut, 0, 1, cls.list), -19);
  EXPECT_EQ(TpathoutputWriteEnd(&params.cut, 0, 1, cls.list), -19);
}

TEST(TurnPassOutput, PartingOffDwellsBetweenThePeckInAndOut) {
  Params params;
  params.cut.dwellMode = 1;
  params.cut.dwellTime = 0.5;
  Groups groups{{entryOf({{5, 20}, {5, 10}}, TPATH_CODE_PECK_IN), entryOf({{5, 10}, {5, 20}}, TPATH_CODE_PECK_OUT),
                 entryOf({{5, 20}, {5, 8}}, TPATH_CODE_CUT)}};
  Cls cls;
  ASSERT_EQ(TpathoutputWritePartOffPasses(nullptr, &params.cut, &params.engRet, &params.feeds, 201, 50, groups.list,
                                          cls.list),
            ST_OK);
  // The dwell, introduced by M302, comes between the peck in and the peck out, while the tool is
  // at the bottom. The final cut gets none, although the dwell mode is set. Each pass starts where
  // the last one ended, so no link is needed and the null boundary is accepted.
  const Texts expected = {"M201", "M101", "M101", "G 5 20", "G 5 10", "M302", "D 0.5", "M115",
                          "G 5 10", "G 5 20", "M101", "G 5 20", "G 5 8"};
  EXPECT_EQ(dump(cls.list), expected);
}

// For groove roughing and parting off the last two passes of each group follow on without a link;
// the passes are counted within their group, so the first pass of the next group is linked.
TEST(TurnPassOutput, PlungeGroupsLinkTheirFirstPasses) {
  for (int type : {106, 107}) {
    SCOPED_TRACE(type);
    Params params;
    OwnedList boundary({kBoundary});
    // Every pass starts away from the end of the one before, so linking by distance alone would
    // give five links: two inside each group and one between the groups.
    Groups groups{
        {entryOf({{2, 25}, {2, 22}}), entryOf({{3, 25}, {3, 22}}), entryOf({{4, 25}, {4, 22}})},
        {entryOf({{9, 35}, {9, 32}}), entryOf({{10, 35}, {10, 32}}), entryOf({{11, 35}, {11, 32}})},
    };
    Cls cls;
    ASSERT_EQ(TpathoutputWritePasses(boundary.list, &params.cut, &params.engRet, &params.feeds, 0, -1, type, 50.0,
                                     groups.list, nullptr, cls.list),
              ST_OK);
    // A link is a transfer at the clearance level: one into each group's first pass but the very
    // first (no previous end).
    const Texts got = dump(cls.list);
    EXPECT_EQ(std::count(got.begin(), got.end(), "M100"), 1);
    // The count alone doesn't show where the link is. This point, above the second group's first
    // pass at the clearance level, does.
    EXPECT_NE(std::find(got.begin(), got.end(), "G 9 50"), got.end());
  }
}
