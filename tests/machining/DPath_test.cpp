/*
 * Exercises three steps of drilling: collecting holes from region curves, sorting the holes into
 * rows, and writing the cycles and retracts into a record list. Regions builds and owns the
 * curves, and Job wraps it with a tool, a part and valid parameters, so that a test changes only
 * the values it is about before calling run(). Results are compared as short texts from describe()
 * or as points from positionsOf(). Collecting and sorting are also called alone, on small inputs
 * whose result can be worked out by hand.
 */
#include "machining/DPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cmath>
#include <string>
#include <vector>

#include "core/geom.h"
#include "core/status.h"
#include "machining/DTool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "trace/trace_arc.h"
#include "trace/trace_transform.h"

namespace {

Point3 P(double x, double y, double z) { return Point3{x, y, z}; }

// Owns its curves: what add() or take() puts into the list is freed by the destructor, so the
// tests do not free curves themselves. Copying is deleted because two objects holding the same
// list would both free it.
struct Regions {
  TraceList list = nullptr;
  Regions() = default;
  Regions(const Regions &) = delete;
  Regions &operator=(const Regions &) = delete;
  ~Regions() { traceFreeList(&list); }

  // A failed ASSERT_EQ returns from this helper only; the calling test goes on with the failure
  // recorded. The return type has to stay void, since fatal assertions cannot be used in a
  // function that returns a value.
  void add(Trace *trace) {
    TraceListNode *node = nullptr;
    ASSERT_EQ(traceListCreateNode(trace, &node), ST_OK);
    bslistAppend(node, &list);
  }
  void circle(double x, double y, double z = 0, double r = 0.1) {
    Trace *t = nullptr;
    const Point3 c = P(x, y, z), xDir = P(1, 0, 0), n = P(0, 0, 1);
    ASSERT_EQ(traceCreateCircle(&c, r, &xDir, &n, &t), ST_OK);
    add(t);
  }
  // Joins a whole list to this one. The destructor then frees the joined nodes too, so the caller
  // must not free the list it passed.
  void take(TraceList more) { bslistAppendList(more, &list); }
};

// Copies the positions out, so the result stays valid after the array is freed. A null array,
// which is what DPathCollectHoles gives when there is no hole, becomes an empty vector.
std::vector<Point3> positionsOf(const ElemArray *holes) {
  std::vector<Point3> out;
  if (!holes) return out;
  const auto *h = static_cast<const DrillHole *>(holes->data);
  for (int i = 0; i < holes->count; ++i) out.push_back(h[i].position);
  return out;
}

// The sizes are compared first, which keeps the index loop inside both vectors. Point i is
// compared with point i, so the order counts, and each coordinate may differ by up to 1e-9.
MATCHER_P(Near, expected, "") {
  return arg.size() == expected.size() && [&] {
    for (size_t i = 0; i < arg.size(); ++i)
      if (std::fabs(arg[i].x - expected[i].x) > 1e-9 || std::fabs(arg[i].y - expected[i].y) > 1e-9 ||
          std::fabs(arg[i].z - expected[i].z) > 1e-9)
        return false;
    return true;
  }();
}

// Rounding noise of the centre construction shows as 0.
double clean(double v) { return std::fabs(v) < 1e-9 ? 0.0 : v; }

// The records of a list as short texts.
std::vector<std::string> describe(const ClsList *list) {
  std::vector<std::string> out;
  // The records form a ring: the walk starts at the head and ends when next leads back to it, so a
  // single record is visited once. An empty list has a null head and has to return before the loop
  // reads it.
  const auto *head = static_cast<const ClsRecord *>(list->records);
  if (!head) return out;
  const ClsRecord *r = head;
  char text[300];
  do {
    switch (r->type) {
      case CLS_MOTION: std::snprintf(text, sizeof text, "MOTION %d", r->motion); break;
      case CLS_GOTO: {
        const auto *g = static_cast<const ClsGoto *>(r->payload);
        std::snprintf(text, sizeof text, "GOTO %g %g %g", clean(g->x), clean(g->y), clean(g->z));
        break;
      }
      case CLS_CYCLE: {
        const auto *c = static_cast<const ClsCycle *>(r->payload);
        std::snprintf(text, sizeof text, "CYCLE %d %d %d depth %.6g pitch %g feed %g clear %g peck %g dwell %g orient %g",
                      c->kind, c->variant, c->tapVariant, c->depth, c->pitch, c->cycleValue, c->clearance, c->peck,
                      c->dwell, c->orient);
        break;
      }
      case CLS_POST_WORD: {
        const auto *w = static_cast<const ClsPostWord *>(r->payload);
        out.push_back(std::string(w->major) + "/" + w->minor);
        // In a do-while, continue jumps to the condition and skips the shared step at the bottom,
        // so the step is made here. Without it the same post word would be read again, or the loop
        // would end at once if it is the head.
        r = r->next;
        continue;
      }
      default: std::snprintf(text, sizeof text, "type %d", r->type);
    }
    out.push_back(text);
    r = r->next;
  } while (r != head);
  return out;
}

// A drilling job over the regions, clearance at the absolute height 2.
struct Job {
  DrillTool *tool = nullptr;
  GeomSet *part = nullptr;
  MopFeeds feeds{};
  HoleCycleParams cycle{};
  HoleEngRetParams engRet{};
  ClearancePlane clearance{};
  ClsList *cls = nullptr;
  Regions regions;

  // Leaves a job that succeeds as it stands, which lets a test blame the one value it changes.
  // EXPECT_EQ is used because fatal assertions cannot appear in a constructor.
  Job() {
    EXPECT_EQ(DToolCreate("Drill", 0, 0.5, 2, 4, 118, 0, 0, 0, 0, 0, &tool), ST_OK);
    EXPECT_EQ(geomCreate(0, 0, &part), ST_OK);
    // The top of this box, z = 1, is the height from which the automatic clearance is measured.
    // The absolute clearance of 2 set below does not depend on it.
    part->box = BBox{-1, -1, -3, 5, 5, 1};
    feeds.spindleSpeed = 600;
    feeds.cutFeed = 12;
    cycle.cycleKind = MOP_DRILLING;
    cycle.depth = 0.5;
    cycle.drillType = 1;
    cycle.peckIncrement = 0.125;
    engRet.approachDistance = 0.1;
    clearance.mode = 3;
    clearance.absolute = 2;
    EXPECT_EQ(clsCreate(&cls), ST_OK);
    // One record is present before run(), so a test can see both that a good run appends behind it
    // and that a failed run empties the list.
    clsAddPostWord("MOTION", "START", cls);
  }
  // The curves need no line here: regions is a member, and its own destructor runs after this
  // body.
  ~Job() {
    DToolFree(&tool);
    geomFree(&part);
    clsFree(&cls);
  }
  Job(const Job &) = delete;
  Job &operator=(const Job &) = delete;

  int run() { return DPathDrill(part, nullptr, tool, &feeds, &regions.list, &cycle, &engRet, &clearance, cls); }
  // The text of the first cycle record.
  std::string firstCycle() {
    // The space after CYCLE keeps out the post word "CYCLE/OFF", and rfind with position 0 matches
    // only at the start of the text. Without a cycle the result is empty and differs from the
    // expected text.
    for (const std::string &s : describe(cls))
      if (s.rfind("CYCLE ", 0) == 0) return s;
    return "";
  }
};

TEST(DPathDrill, OneCycleAndRetractPerHoleAfterOneTransfer) {
  Job job;
  for (double x : {0.0, 1.0, 2.0}) job.regions.circle(x, 0);
  ASSERT_EQ(job.run(), ST_OK);
  // Three opening records are followed by five for each hole, 18 in all for three holes. The rapid
  // move to the clearance height 2 comes once, above the first hole; later cycles start straight
  // from the retract of the hole before.
  std::vector<std::string> expected = {"MOTION/START", "MOTION 100", "GOTO 0 0 2"};
  for (const char *x : {"0", "1", "2"}) {
    expected.push_back("CYCLE 100 1 0 depth 0.5 pitch 0 feed 12 clear 0.1 peck 0.125 dwell 0 orient 0");
    expected.push_back(std::string("GOTO ") + x + " 0 0");
    expected.push_back("CYCLE/OFF");
    expected.push_back("MOTION 100");
    expected.push_back(std::string("GOTO ") + x + " 0 2");
  }
  EXPECT_EQ(describe(job.cls), expected);
  EXPECT_EQ(IsBusy(), 0);
}

TEST(DPathDrill, RetractBySkimAndUnknownCycleKinds) {
  Job job;
  // With transfer mode 1 the retract is measured from the hole and not from the clearance plane:
  // -0.5 + 0.25 gives the final height -0.25.
  job.regions.circle(1, 1, -0.5);
  job.engRet.transferMode = 1;
  job.engRet.skimDistance = 0.25;
  ASSERT_EQ(job.run(), ST_OK);
  EXPECT_EQ(describe(job.cls).back(), "GOTO 1 1 -0.25");

  // An unknown kind is not an error: the hole is still approached and the cycle is still switched
  // off. No retract follows CYCLE/OFF in either transfer mode.
  for (int mode : {1, 5}) {
    Job none;
    none.regions.circle(1, 1);
    none.engRet.transferMode = mode;
    none.cycle.cycleKind = 999;   // no cycle records either
    ASSERT_EQ(none.run(), ST_OK);
    EXPECT_EQ(describe(none.cls),
              (std::vector<std::string>{"MOTION/START", "MOTION 100", "GOTO 1 1 2", "GOTO 1 1 0", "CYCLE/OFF"}));
  }
}

TEST(DPathDrill, DepthDwellVariantsAndOrientation) {
  // The full depth of 0.5 plus the height of the drill point. Half of 118 degrees is 59 and the
  // radius is 0.25, so the point adds about 0.150215 and the record shows 0.650215.
  const double tipDepth = 0.5 + 0.25 / std::tan(59.0 * 3.141592653589793 / 180.0);
  char tip[64];
  std::snprintf(tip, sizeof tip, "depth %.6g ", tipDepth);
  // Dwell by revolutions is turned into seconds: 2 turns at 600 per minute take 2 * 60 / 600 =
  // 0.2. The sign of the speed is ignored, and speed 0 gives dwell 0 instead of a division by
  // zero. For a tap, the direction 9 is the variant and the type 14 the tap variant; tip length
  // and orientation have no effect on it. The orientation angle shows up for bore type 6 but not
  // for type 5, and for a back bore only while orientation is on.
  const struct {
    const char *name;
    int kind, dwellMode, dwellRevolutions, tapType, tapDirection, boreType, orientOn, addTip;
    double dwellTime, speed;
    std::string expected;
  } cases[] = {
      {"tip length", 100, 0, 0, 0, 0, 0, 0, 1, 0, 600,
       std::string("CYCLE 100 1 0 ") + tip + "pitch 0 feed 12 clear 0.1 peck 0.125 dwell 0 orient 0"},
      {"dwell time", 100, 2, 0, 0, 0, 0, 0, 0, 1.5, 600,
       "CYCLE 100 1 0 depth 0.5 pitch 0 feed 12 clear 0.1 peck 0.125 dwell 1.5 orient 0"},
      {"dwell revolutions", 100, 3, 2, 0, 0, 0, 0, 0, 0, -600,
       "CYCLE 100 1 0 depth 0.5 pitch 0 feed 12 clear 0.1 peck 0.125 dwell 0.2 orient 0"},
      {"standing spindle", 100, 3, 2, 0, 0, 0, 0, 0, 0, 0,
       "CYCLE 100 1 0 depth 0.5 pitch 0 feed 12 clear 0.1 peck 0.125 dwell 0 orient 0"},
      {"tap", 110, 0, 0, 14, 9, 0, 1, 1, 0, 600,
       "CYCLE 110 9 14 depth 0.5 pitch 0.05 feed 12 clear 0.1 peck 0.125 dwell 0 orient 0"},
      {"bore no drag", 120, 0, 0, 0, 0, 6, 1, 0, 0, 600,
       "CYCLE 120 6 0 depth 0.5 pitch 0 feed 12 clear 0.1 peck 0.125 dwell 0 orient 30"},
      {"bore drag", 120, 0, 0, 0, 0, 5, 1, 0, 0, 600,
       "CYCLE 120 5 0 depth 0.5 pitch 0 feed 12 clear 0.1 peck 0.125 dwell 0 orient 0"},
      {"back bore", 130, 0, 0, 0, 0, 8, 1, 0, 0, 600,
       "CYCLE 130 8 0 depth 0.5 pitch 0 feed 12 clear 0.1 peck 0.125 dwell 0 orient 30"},
      {"back bore without orientation", 130, 0, 0, 0, 0, 8, 0, 0, 0, 600,
       "CYCLE 130 8 0 depth 0.5 pitch 0 feed 12 clear 0.1 peck 0.125 dwell 0 orient 0"},
  };
  for (const auto &c : cases) {
    Job job;
    job.regions.circle(0, 0);
    // The tool has a pitch in all these cases, yet only the tap cycle passes it on; the other
    // expected texts show pitch 0.
    job.tool->pitch = 0.05;
    job.cycle.cycleKind = c.kind;
    job.cycle.dwellMode = c.dwellMode;
    job.cycle.dwellTime = c.dwellTime;
    job.cycle.dwellRevolutions = c.dwellRevolutions;
    job.cycle.tapType = c.tapType;
    job.cycle.tapDirection = c.tapDirection;
    job.cycle.boreType = c.boreType;
    job.cycle.orientOn = c.orientOn;
    job.cycle.orientAngle = 30;
    job.cycle.addTipLength = c.addTip;
    job.feeds.spindleSpeed = c.speed;
    ASSERT_EQ(job.run(), ST_OK) << c.name;
    EXPECT_EQ(job.firstCycle(), c.expected) << c.name;
  }
}

TEST(DPathDrill, FailuresEmptyTheListAndEndTheBusyState) {
  // Each entry spoils one value of an otherwise good job. NaN has its own entry because it
  // compares false with everything, so a plain "depth <= 0" check would let it through.
  struct Case {
    const char *name;
    void (*spoil)(Job &);
    int status;
  } cases[] = {
      {"depth 0", [](Job &j) { j.cycle.depth = 0; }, DPATH_ST_BAD_DEPTH},
      {"depth NaN", [](Job &j) { j.cycle.depth = NAN; }, DPATH_ST_BAD_DEPTH},
      {"clearance mode", [](Job &j) { j.clearance.mode = 4; }, -60},
  };
  for (const Case &c : cases) {
    Job job;
    job.regions.circle(0, 0);
    c.spoil(job);
    EXPECT_EQ(job.run(), c.status) << c.name;
    EXPECT_EQ(job.cls->records, nullptr) << c.name;
    EXPECT_EQ(IsBusy(), 0) << c.name;
  }

  // Feeds, retract parameters, part, tool, regions and output list are left out in turn. The list
  // is refilled after the first failure because that call emptied it. The null second argument is
  // no error, as run() passes it too.
  Job job;
  job.regions.circle(0, 0);
  TraceList *regions = &job.regions.list;
  EXPECT_EQ(DPathDrill(job.part, nullptr, job.tool, nullptr, regions, &job.cycle, &job.engRet, &job.clearance, job.cls),
            ST_BAD_ARGS);
  EXPECT_EQ(job.cls->records, nullptr);
  clsAddPostWord("MOTION", "START", job.cls);
  EXPECT_EQ(DPathDrill(job.part, nullptr, job.tool, &job.feeds, regions, &job.cycle, nullptr, &job.clearance, job.cls),
            ST_BAD_ARGS);
  EXPECT_EQ(DPathDrill(nullptr, nullptr, job.tool, &job.feeds, regions, &job.cycle, &job.engRet, &job.clearance,
                       job.cls),
            ST_BAD_ARGS);
  EXPECT_EQ(DPathDrill(job.part, nullptr, nullptr, &job.feeds, regions, &job.cycle, &job.engRet, &job.clearance,
                       job.cls),
            ST_BAD_ARGS);
  EXPECT_EQ(DPathDrill(job.part, nullptr, job.tool, &job.feeds, nullptr, &job.cycle, &job.engRet, &job.clearance,
                       job.cls),
            ST_BAD_ARGS);
  EXPECT_EQ(DPathDrill(job.part, nullptr, job.tool, &job.feeds, regions, &job.cycle, &job.engRet, &job.clearance,
                       nullptr),
            ST_BAD_ARGS);
  EXPECT_EQ(IsBusy(), 0);
}

TEST(DPathDrill, AutomaticClearanceUsesTheToolReach) {
  Job job;
  job.regions.circle(0, 0);
  // Mode 0 works the height out from the part and the tool, so the absolute value 2 set by Job is
  // no longer used. Index 2 of the texts is the first GOTO, behind the post word and the rapid
  // motion.
  job.clearance.mode = 0;
  ASSERT_EQ(job.run(), ST_OK);
  EXPECT_EQ(describe(job.cls)[2], "GOTO 0 0 1.25");   // part top 1 + radius 0.25
  Job tapered;
  tapered.regions.circle(0, 0);
  tapered.clearance.mode = 0;
  tapered.tool->taperAngle = 10;
  // On a tapered tool the upper radius counts in place of the cutting radius: 1 + 0.75 = 1.75.
  tapered.tool->upperRadius = 0.75;
  ASSERT_EQ(tapered.run(), ST_OK);
  EXPECT_EQ(describe(tapered.cls)[2], "GOTO 0 0 1.75");
}

TEST(DPathCollectHoles, HolePositionsByCurveShape) {
  Regions regions;
  regions.circle(3, 4, -1, 0.5);
  TraceList square = nullptr;
  // A closed quad of 2 by 1 at height 2, whose hole belongs in its middle, (1, 0.5, 2).
  const Point3 a = P(0, 0, 2), b = P(2, 0, 2), c = P(2, 1, 2), d = P(0, 1, 2);
  ASSERT_EQ(traceListCreateQuad(&a, &b, &c, &d, &square, nullptr), ST_OK);
  regions.take(square);
  TraceList line = nullptr;
  // An open line has no centre, so its hole is placed at the start point (7, 8, 9).
  const Point3 s = P(7, 8, 9), e = P(10, 8, 9);
  ASSERT_EQ(traceListCreateLine(&s, &e, &line, nullptr), ST_OK);
  regions.take(line);
  Trace *arc = nullptr;
  // The three points lie on a circle of radius 1 around (5, 0, 0). The hole goes to that centre,
  // which is not a point of the arc itself.
  const Point3 as = P(6, 0, 0), am = P(5, 1, 0), ae = P(4, 0, 0);
  ASSERT_EQ(traceCreateArc3Points(&as, &am, &ae, &arc), ST_OK);
  regions.add(arc);
  Trace *empty = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(TracePoint)), &empty), ST_OK);
  regions.add(empty);   // a curve without points gives no hole

  ElemArray *holes = nullptr;
  ASSERT_EQ(DPathCollectHoles(0, &regions.list, &holes), ST_OK);
  EXPECT_THAT(positionsOf(holes), Near(std::vector<Point3>{P(3, 4, -1), P(1, 0.5, 2), P(7, 8, 9), P(5, 0, 0)}));
  const auto *h = static_cast<const DrillHole *>(holes->data);
  // Collecting only fills in the positions; both sort keys stay at DBL_MAX, as no sort has run
  // yet.
  EXPECT_EQ(h[0].rowKey, DBL_MAX);
  EXPECT_EQ(h[0].alongKey, DBL_MAX);
  arrayFree(holes);

  // A null list pointer and an empty list both succeed and give a null array, not an array of zero
  // holes, so callers have to check the pointer before reading count.
  ASSERT_EQ(DPathCollectHoles(0, nullptr, &holes), ST_OK);
  EXPECT_EQ(holes, nullptr);
  TraceList none = nullptr;
  ASSERT_EQ(DPathCollectHoles(0, &none, &holes), ST_OK);
  EXPECT_EQ(holes, nullptr);
}

TEST(DPathCollectHoles, DuplicatesAreDroppedOnRequest) {
  Regions regions;
  regions.circle(1, 1);
  regions.circle(1, 1);
  // Same x and y but another height: this hole is no duplicate, so removal leaves 2 of the 3.
  regions.circle(1, 1, 0.5);
  for (int remove : {0, 1}) {
    ElemArray *holes = nullptr;
    ASSERT_EQ(DPathCollectHoles(remove, &regions.list, &holes), ST_OK);
    EXPECT_EQ(holes->count, remove ? 2 : 3);
    arrayFree(holes);
  }
}

// Sorts in place through a temporary hole array and returns the points in their new order.
// EXPECT_EQ is needed here because the function returns a value.
std::vector<Point3> sorted(const std::vector<Point3> &points, double angle, int order, int pattern) {
  ElemArray *holes = nullptr;
  EXPECT_EQ(arrayCreateElem(int(sizeof(DrillHole)), int(points.size()), 1, &holes), ST_OK);
  for (const Point3 &p : points) {
    DrillHole h{};
    h.position = p;
    arrayAppendElem(&h, holes);
  }
  const HoleSortParams params{angle, order, pattern};
  EXPECT_EQ(DPathSortHoles(&params, holes), ST_OK);
  std::vector<Point3> out = positionsOf(holes);
  arrayFree(holes);
  return out;
}

TEST(DPathSortHoles, RowsAlongTheStartAngle) {
  // Rows run along the angle and follow each other to its left. At 0 degrees that means rows along
  // +X from y = 0 up to y = 1; at 90 degrees rows along +Y, starting with x = 1. Order 1 starts
  // with the last row instead. Pattern 1 runs all rows the same way, while pattern 0 turns back on
  // the second row.
  const std::vector<Point3> grid = {P(1, 1, 0), P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
  const struct {
    double angle;
    int order, pattern;
    std::vector<Point3> expected;
  } cases[] = {
      {0, 0, 1, {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 0)}},
      {0, 0, 0, {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)}},
      {0, 1, 1, {P(0, 1, 0), P(1, 1, 0), P(0, 0, 0), P(1, 0, 0)}},
      {90, 0, 1, {P(1, 0, 0), P(1, 1, 0), P(0, 0, 0), P(0, 1, 0)}},
      {180, 0, 0, {P(1, 1, 0), P(0, 1, 0), P(0, 0, 0), P(1, 0, 0)}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_THAT(sorted(grid, c.angle, c.order, c.pattern), Near(c.expected));
  }
  // Rows below, on and above the line, zigzag: the odd row runs backwards.
  const std::vector<Point3> rows = {P(2, -1, 0), P(0, 2, 0), P(1, -1, 0), P(2, 2, 0), P(0, -1, 0),
                                    P(1, 2, 0),  P(3, 0, 0), P(4, 0, 0)};
  EXPECT_THAT(sorted(rows, 0, 0, 0), Near(std::vector<Point3>{P(0, -1, 0), P(1, -1, 0), P(2, -1, 0), P(4, 0, 0),
                                                              P(3, 0, 0), P(0, 2, 0), P(1, 2, 0), P(2, 2, 0)}));
}

TEST(DPathSortHoles, StartAnglesOutsideOneTurnAreBroughtIn) {
  // The points are irregular, so a wrongly reduced angle would be likely to change the order. Each
  // angle is compared with its equal within one turn: -90 with 270, and 370 with 10.
  const std::vector<Point3> points = {P(3, 1, 0), P(-2, 4, 0), P(0.5, -3, 0), P(2, 2, 0), P(-1, -1, 0)};
  EXPECT_THAT(sorted(points, -90, 0, 0), Near(sorted(points, 270, 0, 0)));
  EXPECT_THAT(sorted(points, 370, 1, 1), Near(sorted(points, 10, 1, 1)));
  const HoleSortParams params{0, 0, 0};
  // Having no holes to sort is fine, but missing parameters are an error even then.
  EXPECT_EQ(DPathSortHoles(&params, nullptr), ST_OK);
  EXPECT_EQ(DPathSortHoles(nullptr, nullptr), ST_BAD_ARGS);
}

}  // namespace
