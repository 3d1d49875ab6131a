/*
 * Checks the functions that reverse a record list or repeat its moves along a step, over a grid or
 * in Z levels, all of which edit the list in place. movesOf() restates a list as moves with ends,
 * feed kind and arc, so two lists with different records but the same motion can be compared.
 * Where the exact records matter, as for headers, tails and failed edits, the tests compare the
 * lines of clsText(). The old state has to be taken before the edit, because the list itself
 * changes.
 */
#include "machining/cls_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/status.h"
#include "machining/cls.h"
#include "support/cls_build.h"

namespace {

using testsupport::clsIsPoint;
using testsupport::clsPos;
using testsupport::clsRecords;
using testsupport::clsText;
using testsupport::OwnedCls;

// One move as the list defines it: its ends, the feed kind it runs at, and its arc if any.
struct Move {
  Point3 from, to;
  int feedKind;
  // Borrowed from the list's record and null for a straight move, so it shows whatever a later
  // edit does to that record.
  const ClsCircle *arc;
};

// An independent reading of the moves: feed records govern every move after them; a move
// before any of them is a cut.
std::vector<Move> movesOf(const ClsList *list) {
  std::vector<Move> moves;
  int kind = FEED_CUT;
  const ClsRecord *previous = nullptr;
  const ClsCircle *arc = nullptr;
  for (const ClsRecord *r : clsRecords(list)) {
    // A motion type that maps to -1 carries no feed kind and leaves the one in force as it is.
    if (r->type == CLS_MOTION && clsMotionTypeToFeedKind(r->motion) != -1) kind = clsMotionTypeToFeedKind(r->motion);
    if (r->type == CLS_FEED_KIND) kind = clsColorCodeToFeedKind(static_cast<const ClsFeedKindMark *>(r->payload)->code);
    if (r->type == CLS_CIRCLE) {
      // An arc record sits right between its start and end points.
      EXPECT_TRUE(clsIsPoint(r->prev) && clsIsPoint(r->next));
      arc = static_cast<const ClsCircle *>(r->payload);
    }
    if (!clsIsPoint(r)) continue;
    // The first point ends no move, so n points give n - 1 moves.
    if (previous) moves.push_back({clsPos(previous), clsPos(r), kind, arc});
    // Without this reset the straight moves after an arc would be reported as arcs too.
    arc = nullptr;
    previous = r;
  }
  return moves;
}

bool samePoint(const Point3 &a, const Point3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Lists that exercise the reversal: runs of one feed kind, arcs at the ends of runs, colour
// records, a list without MOTION/START, and moves before the first feed record.
struct ReverseCase {
  const char *name;
  std::function<void(OwnedCls &)> build;
};

const std::vector<ReverseCase> kReverseCases = {
    {"runs of motions",
     [](OwnedCls &c) {
       c.post("PARTNO", "A").start();
       c.move(FEED_APPROACH, 0, 0, 10).move(FEED_ENGAGE, 0, 0, 1).move(FEED_CUT, 5, 0, 0).at(10, 0, 0).at(10, 5, 0);
       c.move(FEED_RETRACT, 10, 5, 10).move(FEED_TRANSFER, 20, 5, 10).post("CUTCOM", "OFF");
     }},
    {"arc ends a cut run",
     [](OwnedCls &c) {
       c.start().move(FEED_ENGAGE, 0, 0, 0).move(FEED_CUT, 10, 0, 0);
       // Backwards, the retract ends at (10, 10, 0), where the arc begins. The cut record has to
       // come between them, but a circle record needs a point directly before it, so that point is
       // repeated.
       c.arc({10, 5, 0}, {0, 0, 1}, 5).at(10, 10, 0).move(FEED_RETRACT, 10, 10, 5).at(0, 10, 5);
     }},
    {"arc in the middle and a cut after it",
     [](OwnedCls &c) {
       c.start().move(FEED_CUT, 0, 0, 0).at(5, 0, 0).arc({5, 5, 0}, {0, 0, 1}, 5).at(5, 10, 0).at(0, 10, 0);
       c.move(FEED_DEPART, 0, 10, 3);
     }},
    {"colour records",
     [](OwnedCls &c) {
       c.start().color(5).at(0, 0, 5).at(0, 0, 0).color(3).at(4, 0, 0).at(8, 0, 0).color(7).at(8, 0, 5);
     }},
    {"no MOTION/START",
     [](OwnedCls &c) { c.at(0, 0, 0).move(FEED_CUT, 1, 0, 0).at(2, 0, 0).move(FEED_RETRACT, 2, 0, 4).at(3, 0, 4); }},
    {"moves before any feed record",
     [](OwnedCls &c) { c.start().at(0, 0, 0).at(1, 0, 0).move(FEED_RETRACT, 1, 0, 3).at(2, 0, 3); }},
};

// The kind expected of a reversed move under colour records: engage and retract change places.
// With motion records even these two stay as they were.
int swappedForColor(int kind) { return kind == FEED_ENGAGE ? FEED_RETRACT : kind == FEED_RETRACT ? FEED_ENGAGE : kind; }

TEST(ClsReverse, EveryMoveRunsBackwardsAtItsOwnFeedKind) {
  for (const ReverseCase &tc : kReverseCases) {
    SCOPED_TRACE(tc.name);
    OwnedCls c;
    tc.build(c);
    const std::vector<Move> before = movesOf(c.get());
    std::vector<ClsCircle> arcsBefore;
    // Copied by value, because Move::arc points into the list and the axis is about to change
    // sign. Straight moves get an empty circle so that the indexes match those of the moves.
    for (const Move &m : before) arcsBefore.push_back(m.arc ? *m.arc : ClsCircle{});
    const bool colours = std::string(tc.name) == "colour records";
    ASSERT_EQ(clsReverse(c.get()), ST_OK);
    const std::vector<Move> after = movesOf(c.get());
    // Restating a governor before an arc repeats the arc's start: a move of no length.
    std::vector<Move> real;
    for (const Move &m : after)
      if (!samePoint(m.from, m.to) || m.arc) real.push_back(m);
    ASSERT_EQ(real.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      SCOPED_TRACE(i);
      // Reversed move i is original move n - 1 - i with its ends exchanged: of five moves, the
      // first is checked against before[4].
      const Move &b = before[before.size() - 1 - i];
      const Move &a = real[i];
      EXPECT_TRUE(samePoint(a.from, b.to) && samePoint(a.to, b.from));
      EXPECT_EQ(a.feedKind, colours ? swappedForColor(b.feedKind) : b.feedKind);
      ASSERT_EQ(a.arc != nullptr, b.arc != nullptr);
      if (a.arc) {
        const ClsCircle &was = arcsBefore[before.size() - 1 - i];
        for (int k = 0; k < 3; ++k) {
          EXPECT_EQ(a.arc->centre[k], was.centre[k]);
          // Following the same circle the other way means turning about the opposite axis.
          // Components of 0 pass too, since -0.0 equals 0.0.
          EXPECT_EQ(a.arc->axis[k], -was.axis[k]);
        }
        EXPECT_EQ(a.arc->radius, was.radius);
      }
    }
  }
}

TEST(ClsReverse, ReversingTwiceGivesTheListBack) {
  for (const ReverseCase &tc : kReverseCases) {
    SCOPED_TRACE(tc.name);
    OwnedCls c;
    tc.build(c);
    const std::vector<std::string> original = clsText(c.get());
    ASSERT_EQ(clsReverse(c.get()), ST_OK);
    // Without this check a clsReverse that did nothing would pass.
    EXPECT_NE(clsText(c.get()), original);
    ASSERT_EQ(clsReverse(c.get()), ST_OK);
    // Compared as text, so anything the first pass added, such as a repeated arc start, must be
    // gone after the second.
    EXPECT_EQ(clsText(c.get()), original);
  }
}

TEST(ClsReverse, HeaderStaysAndEmptyListsAreFine) {
  OwnedCls c;
  c.post("PARTNO", "A").start().move(FEED_CUT, 0, 0, 0).at(1, 0, 0);
  ASSERT_EQ(clsReverse(c.get()), ST_OK);
  const std::vector<std::string> text = clsText(c.get());
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text[0], "PARTNO/A");
  EXPECT_EQ(text[1], "MOTION/START");
  EXPECT_EQ(text[2], "GOTO 1 0 0");
  EXPECT_EQ(clsReverse(nullptr), ST_OK);
  OwnedCls empty;
  EXPECT_EQ(clsReverse(empty.get()), ST_OK);
  OwnedCls headerOnly;
  headerOnly.post("PARTNO", "A").start();
  EXPECT_EQ(clsReverse(headerOnly.get()), ST_OK);
  EXPECT_EQ(clsText(headerOnly.get()), (std::vector<std::string>{"PARTNO/A", "MOTION/START"}));
  EXPECT_EQ(clsCountMoves(headerOnly.get()), 0);
  EXPECT_EQ(clsCountMoves(nullptr), 0);
}

// The points of the list with the feed kind each is reached at.
std::vector<std::string> pointsWithKinds(const ClsList *list) {
  std::vector<std::string> out;
  const std::vector<Move> moves = movesOf(list);
  for (const Move &m : moves) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d:%g,%g,%g", m.feedKind, m.to.x, m.to.y, m.to.z);
    out.push_back(buf);
  }
  return out;
}

TEST(ClsCopies, TranslateCopiesFollowTheMovesAndKeepTheTailLast) {
  OwnedCls c;
  c.start().move(FEED_CUT, 0, 0, 0).at(5, 0, 0).post("CUTCOM", "OFF");
  const Point3 step{10, 0, 0};
  // Kind 1 is the cut. This function takes no link height, so a copy's start is reached three
  // times in place: as 5 and 4 for the link, then as 1 for the copied first point. The second copy
  // lies at twice the step, x 20.
  ASSERT_EQ(clsTranslateCopies(2, &step, c.get()), ST_OK);
  EXPECT_EQ(pointsWithKinds(c.get()),
            (std::vector<std::string>{"1:5,0,0", "5:10,0,0", "4:10,0,0", "1:10,0,0", "1:15,0,0", "5:20,0,0",
                                      "4:20,0,0", "1:20,0,0", "1:25,0,0"}));
  EXPECT_EQ(clsText(c.get()).back(), "CUTCOM/OFF");
  // The count is of points, the first one included: 2 original ones plus 2 copies of 4 make 10,
  // against the 9 moves listed above.
  EXPECT_EQ(clsCountMoves(c.get()), 10);

  const std::vector<std::string> before = clsText(c.get());
  // Zero copies is a valid request that changes nothing, while a list without points is refused by
  // all three copying functions.
  EXPECT_EQ(clsTranslateCopies(0, &step, c.get()), ST_OK);
  EXPECT_EQ(clsText(c.get()), before);
  OwnedCls noPoints;
  noPoints.start();
  EXPECT_EQ(clsTranslateCopies(1, &step, noPoints.get()), ST_BAD_ARGS);
  EXPECT_EQ(clsInstanceXY(5, 0, 2, 2, 1, 1, noPoints.get()), ST_BAD_ARGS);
  EXPECT_EQ(clsInstanceZ(5, 2, 1, noPoints.get()), ST_BAD_ARGS);
}

TEST(ClsCopies, InstanceXYOrderAndLinks) {
  struct Case {
    int columnsFirst;
    std::vector<std::pair<int, int>> order;
  };
  // With 0 the x index runs fastest, with 1 the y index. Pair {0, 0} is absent because the
  // original moves already stand there, which leaves 3 * 2 - 1 = 5.
  const Case cases[] = {{0, {{1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}}, {1, {{0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}}};
  for (const Case &tc : cases) {
    SCOPED_TRACE(tc.columnsFirst);
    OwnedCls c;
    c.start().move(FEED_CUT, 1, 1, -1).at(2, 1, -1);
    ASSERT_EQ(clsInstanceXY(50, tc.columnsFirst, 3, 2, 100, 10, c.get()), ST_OK);
    const std::vector<Move> moves = movesOf(c.get());
    std::vector<std::pair<int, int>> seen;
    for (size_t i = 0; i < moves.size(); ++i) {
      if (moves[i].feedKind != FEED_TRANSFER) continue;
      const Point3 t = moves[i].to;
      EXPECT_EQ(t.z, 50);  // transfer at the link height above the instance's start
      // Turns the shifted start back into grid indexes: the moves begin at (1, 1), so x 201 gives
      // (201 - 1) / 100 = 2.
      seen.push_back({int(std::lround((t.x - 1) / 100)), int(std::lround((t.y - 1) / 10))});
      // An instance takes four moves: transfer, engage, a cut of no length to the copied first
      // point, and the copied cut.
      ASSERT_LT(i + 3, moves.size());
      EXPECT_EQ(moves[i + 1].feedKind, FEED_ENGAGE);
      EXPECT_TRUE(samePoint(moves[i + 1].to, Point3{t.x, t.y, -1}));
      EXPECT_EQ(moves[i + 2].feedKind, FEED_CUT);
      EXPECT_TRUE(samePoint(moves[i + 3].to, Point3{t.x + 1, t.y, -1}));  // the copied cut, z unchanged
    }
    EXPECT_EQ(seen, tc.order);
  }
}

TEST(ClsCopies, InstanceZLevelsRunFromHighestToLowest) {
  struct Case {
    double dz;
    std::vector<double> levelZs;  // z of each level's cut, in list order
    int linkedLevels;             // levels entered by a move (the list's first point is none)
  };
  // With dz -2 the original stays on top and two levels follow it. With dz 2 the highest level, z
  // 4, opens the list, so its transfer ends no move and only one linked level is counted.
  const Case cases[] = {{-2, {0, -2, -4}, 2}, {2, {4, 2, 0}, 1}};
  for (const Case &tc : cases) {
    SCOPED_TRACE(tc.dz);
    OwnedCls c;
    c.start().move(FEED_APPROACH, 0, 0, 1).move(FEED_CUT, 0, 0, 0).at(5, 0, 0).post("CUTCOM", "OFF");
    ASSERT_EQ(clsInstanceZ(3, 3, tc.dz, c.get()), ST_OK);
    const std::vector<std::string> text = clsText(c.get());
    EXPECT_EQ(text.back(), "CUTCOM/OFF");
    EXPECT_EQ(std::count(text.begin(), text.end(), "MOTION 201"), 3);
    std::vector<double> cuts;
    int added = 0;
    const std::vector<Move> moves = movesOf(c.get());
    for (size_t i = 0; i < moves.size(); ++i) {
      const Move &m = moves[i];
      // The retract after a level also ends at x 5, so the feed kind is needed to tell the cut
      // from it.
      if (m.feedKind == FEED_CUT && m.to.x == 5) cuts.push_back(m.to.z);
      if (m.feedKind == FEED_TRANSFER && i + 1 < moves.size() && moves[i + 1].feedKind == FEED_ENGAGE) {
        ++added;
        // An added level: transfer at max(z, link) over its first point, engage and cut down
        // to it, and after its last cut a retract to max(z, link).
        ASSERT_LT(i + 5, moves.size());
        // This is the z of the level's approach point, not of its cut: for the level at -2 it is 1
        // - 2 = -1, so the transfer runs at max(-1, 3) = 3.
        const double z = moves[i + 1].to.z;
        EXPECT_EQ(m.to.z, std::max(z, 3.0));
        EXPECT_EQ(moves[i + 1].feedKind, FEED_ENGAGE);
        EXPECT_EQ(moves[i + 2].feedKind, FEED_CUT);
        EXPECT_EQ(moves[i + 5].feedKind, FEED_RETRACT);
        EXPECT_TRUE(samePoint(moves[i + 5].to, Point3{5, 0, std::max(moves[i + 4].to.z, 3.0)}));
      }
    }
    EXPECT_EQ(cuts, tc.levelZs);
    EXPECT_EQ(added, tc.linkedLevels);
  }
}

TEST(ClsCopies, LevelRecordFollowsTheHeadWithoutMotionStart) {
  OwnedCls c;
  c.move(FEED_CUT, 0, 0, 0).at(1, 0, 0);
  // A single level copies nothing. The one change is the level record MOTION 201, placed after the
  // feed record and before the first point.
  ASSERT_EQ(clsInstanceZ(5, 1, -1, c.get()), ST_OK);
  EXPECT_EQ(clsText(c.get()), (std::vector<std::string>{"MOTION 101", "MOTION 201", "GOTO 0 0 0", "GOTO 1 0 0"}));
}

// A damaged record in the moves stops a copy part-way: the list comes back as it was.
TEST(ClsCopies, FailedCopyLeavesTheListAsItWas) {
  auto build = [](OwnedCls &c) {
    c.start().move(FEED_CUT, 0, 0, 0).at(1, 0, 0);
    ClsRecord *bad = nullptr;
    ASSERT_EQ(clsAllocRecord(CLS_MOTION, c.get(), &bad), ST_OK);
    // The type is changed after allocation, as the allocator is asked for a known one. Points on
    // both sides keep the record among the moves to be copied, not in the header or tail.
    bad->type = 99;
    bslistAppend(bad, &c.get()->records);
    c.at(2, 0, 0).post("CUTCOM", "OFF");
  };
  const Point3 step{0, 10, 0};
  // Both signs of dz are tried because they put the new levels on opposite sides of the original
  // moves.
  const std::vector<std::function<int(ClsList *)>> edits = {
      [&](ClsList *l) { return clsTranslateCopies(3, &step, l); },
      [](ClsList *l) { return clsInstanceXY(5, 0, 2, 2, 10, 10, l); },
      [](ClsList *l) { return clsInstanceZ(5, 3, 1, l); },
      [](ClsList *l) { return clsInstanceZ(5, 3, -1, l); },
  };
  for (size_t i = 0; i < edits.size(); ++i) {
    SCOPED_TRACE(i);
    OwnedCls c;
    build(c);
    const std::vector<std::string> before = clsText(c.get());
    EXPECT_NE(edits[i](c.get()), ST_OK);
    EXPECT_EQ(clsText(c.get()), before);
  }
}

}  // namespace
