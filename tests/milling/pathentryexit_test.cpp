// Entry and exit moves of 2½-axis passes. The moves are judged on a pocket with an island by an
// independent check of the rectangles: every point of every move stays inside the pocket and
// outside the island by the lead clearance, the moves chain onto their passes, and the ramps
// stay between the level and the ramp height.

#include "milling/pathentryexit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/mop.h"
#include "milling/Path2.h"
#include "milling/taftrace.h"
#include "milling/tah.h"
#include "milling/tahnest.h"
#include "support/mill_job.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

using testsupport::P;
using testsupport::setField;

// The records of a BsList in list order.
template <typename T>
std::vector<T *> listOf(BsList list) {
  std::vector<T *> out;
  auto *head = static_cast<T *>(list);
  if (!head) return out;
  T *at = head;
  do {
    out.push_back(at);
    at = at->next;
  } while (at != head);
  return out;
}

constexpr double kLevel = -1.0;
constexpr double kRadius = 1.0;   // tool radius: the lead clearance of the pocket

struct Box {
  double x0, y0, x1, y1;
};
constexpr Box kPocket{0, 0, 20, 20};
constexpr Box kIsland{8, 8, 12, 12};

double distanceToBox(const Point3 &p, const Box &b) {
  const double dx = std::max({b.x0 - p.x, 0.0, p.x - b.x1});
  const double dy = std::max({b.y0 - p.y, 0.0, p.y - b.y1});
  return std::hypot(dx, dy);
}

// Points of the trace's chords every tenth of a chord.
std::vector<Point3> samples(const Trace *trace) {
  Trace *chorded = nullptr;
  EXPECT_EQ(traceLinearize(0.001, trace, &chorded), ST_OK);
  std::vector<Point3> points, out;
  for (RingNode *n : testsupport::nodesOf(chorded)) {
    const auto *r = static_cast<const TracePoint *>(n->data);
    points.push_back({r->x, r->y, r->z});
  }
  ringFree(&chorded);
  for (size_t i = 0; i + 1 < points.size(); ++i)
    for (int k = 0; k < 10; ++k) {
      const double f = k / 10.0;
      const Point3 &a = points[i], &b = points[i + 1];
      out.push_back({a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)});
    }
  if (!points.empty()) out.push_back(points.back());
  return out;
}

Point3 startOf(const Trace *t) {
  const auto *r = static_cast<const TracePoint *>(static_cast<const RingNode *>(t->used)->data);
  return {r->x, r->y, r->z};
}
Point3 endOf(const Trace *t) {
  const auto *r = static_cast<const TracePoint *>(static_cast<const RingNode *>(t->used)->prev->data);
  return {r->x, r->y, r->z};
}

bool isMove(int code) { return code >= 102 && code <= 116 && code != 103 && code != 106 && code != 110; }

struct Moves {
  std::map<int, int> count;          // moves by motion code (102 counts only links next to ramps)
  std::vector<int> compensation;     // the codes of the moves that carry one, in order
};

// Every group of every node: every move chains onto its neighbours, and every move keeps inside the
// pocket and off the island by the clearance, between the level and `top`.
Moves judge(BsList nest, double clearance, double top) {
  Moves m;
  std::vector<TraceNest *> stack;
  for (TraceNest *n : listOf<TraceNest>(nest)) stack.push_back(n);
  while (!stack.empty()) {
    TraceNest *node = stack.back();
    stack.pop_back();
    for (TraceNest *c : listOf<TraceNest>(node->children)) stack.push_back(c);
    for (TraceGroup *g : listOf<TraceGroup>(node->groups)) {
      const auto passes = listOf<TraceListNode>(g->traces);
      for (size_t i = 0; i < passes.size(); ++i) {
        const TraceListNode *pass = passes[i];
        // A move joins the pass it leads into or out of (cuts of a group need not join).
        if (i + 1 < passes.size() && (isMove(pass->motionType) || isMove(passes[i + 1]->motionType))) {
          const Point3 a = endOf(pass->trace), b = startOf(passes[i + 1]->trace);
          EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y), 1e-6) << "gap after motion " << pass->motionType;
          EXPECT_NEAR(a.z, b.z, 1e-6) << "step after motion " << pass->motionType;
        }
        if (pass->compensation) m.compensation.push_back(pass->compensation);
        if (!isMove(pass->motionType)) continue;
        if (pass->motionType != 102) ++m.count[pass->motionType];
        for (const Point3 &q : samples(pass->trace)) {
          EXPECT_GE(std::min({q.x - kPocket.x0, q.y - kPocket.y0, kPocket.x1 - q.x, kPocket.y1 - q.y}),
                    clearance - 0.01)
              << "motion " << pass->motionType << " near the pocket wall at " << q.x << " " << q.y;
          EXPECT_GE(distanceToBox(q, kIsland), clearance - 0.01)
              << "motion " << pass->motionType << " near the island at " << q.x << " " << q.y;
          EXPECT_GE(q.z, kLevel - 1e-9);
          EXPECT_LE(q.z, top + 1e-9) << "motion " << pass->motionType;
        }
      }
    }
  }
  return m;
}

// One pocket level at z -1 with its loops nested, as the frame hands it to the pocket builder.
struct PocketLevel {
  PassRecord level{};
  TraceList before = nullptr;   // the loops before the offset
  testsupport::MillToolPtr tool = testsupport::standardMillTool(2 * kRadius, 0.0);
  MillCutParams cut{};
  MillEngRetParams engRet{};
  ClearancePlane clearance{};
  EntryExitParams params{};
  double offset = 0;

  PocketLevel() {
    level.next = level.prev = &level;
    level.z = kLevel;
    for (const Box &b : {kPocket, kIsland})
      EXPECT_EQ(traceListAppendTrace(testsupport::traceOf(testsupport::rectOf(b.x0, b.y0, b.x1, b.y1, kLevel)),
                                     &level.loops),
                ST_OK);
    EXPECT_EQ(tahnestLinkLoops(&level), ST_OK);
    EXPECT_EQ(tracenestBuild(&level.nest), ST_OK);
    EXPECT_EQ(tahCopyLoops(level.loops, nullptr, &before), ST_OK);
    setField(&engRet, 160, 0.5);    // ramp height
    setField(&engRet, 168, 2.0);    // leg length of the linear ramp
    setField(&engRet, 176, 10.0);   // ramp angle
    setField(&engRet, 184, 1.5);    // helix radius
    setField(&engRet, 152, 0.25);   // approach
  }
  ~PocketLevel() {
    traceFreeList(&before);
    BsList ring = &level;
    traceFreeNestTree(&level.nest);
    traceFreeList(&level.loops);
    (void)ring;
  }
  int build(int engage) {
    setField(&engRet, 144, int32_t(engage));
    EXPECT_EQ(pathentryexitGetParams(34, &engRet, &params), ST_OK);
    return Path2PocketLevel(engage, 0.005, kLevel, kRadius, 0.8, 5.0, 0.0, 0.0, &cut, &engRet, &clearance,
                            tool.get(), &params, &before, &offset, &level);
  }
};

TEST(PathentryexitPocket, EveryEngageKindStaysInsideAndOffTheIsland) {
  const struct {
    const char *name;
    int pattern, startPoint, engage;
    double helixRadius;
    int expectedMotion;     // the ramps made
    int kindAfter;          // the record's engage kind after the level
  } cases[] = {
      {"offset path ramp", 1, 0, 2, 1.5, 107, 2},
      {"offset linear ramp", 1, 0, 7, 1.5, 108, 3},
      {"offset helix", 1, 0, 8, 1.5, 109, 4},
      {"helix touching the wall falls back", 1, 1, 8, 1.5, 107, 4},
      {"helix too large falls back", 1, 0, 8, 30.0, 107, 4},
      {"linear cuts ramp along the pass for a helix", 0, 0, 8, 1.5, 107, 2},
      {"linear cuts with a linear ramp", 0, 1, 7, 1.5, 108, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PocketLevel p;
    setField(&p.cut, 280, int32_t(c.pattern));
    setField(&p.cut, 60, int32_t(c.startPoint));
    setField(&p.engRet, 184, c.helixRadius);
    ASSERT_EQ(p.build(c.engage), ST_OK);
    EXPECT_NEAR(p.offset, kRadius, 1e-9);
    Moves m = judge(p.level.nest, p.offset, kLevel + 0.5 + 0.25);
    EXPECT_GT(m.count[c.expectedMotion], 0);
    for (int other : {107, 108, 109}) {
      if (other != c.expectedMotion) {
        EXPECT_EQ(m.count[other], 0) << other;
      }
    }
    EXPECT_EQ(p.params.engageKind, c.kindAfter);
  }
}

TEST(PathentryexitPocket, RetractAndDepartureKinds) {
  // Moves of the pocket keep the offset distance from every loop of the level, the
  // tool-centre boundaries among them: only moves that turn far enough into the pocket stay.
  const struct {
    int retractType;
    double length, angle, radius;
    int cutDirection;
    int expected;
    double departure;
  } cases[] = {
      {4, 2.5, 90.0, 0.0, 0, 114, 2.5},
      {4, 2.5, 90.0, 0.0, 1, 114, 2.5},
      {5, 0.0, 0.0, 4.0, 0, 115, 1.0},
      {5, 0.0, 0.0, 4.0, 1, 115, 1.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.expected << " cut direction " << c.cutDirection);
    PocketLevel p;
    setField(&p.cut, 280, int32_t(1));
    setField(&p.cut, 32, int32_t(c.cutDirection));
    setField(&p.engRet, 228, int32_t(c.retractType));
    setField(&p.engRet, 240, c.length);
    setField(&p.engRet, 248, c.angle);
    setField(&p.engRet, 256, c.radius);
    setField(&p.engRet, 264, int32_t(3));
    setField(&p.engRet, 272, 90.0);
    setField(&p.engRet, 280, c.departure);
    ASSERT_EQ(p.build(2), ST_OK);
    Moves m = judge(p.level.nest, p.offset, kLevel + 0.5 + 0.25);
    EXPECT_GT(m.count[c.expected], 0);
    EXPECT_GT(m.count[116], 0);
  }
}

TEST(PathentryexitPocket, NoRampBelowTheSmallestAngle) {
  PocketLevel p;
  setField(&p.cut, 280, int32_t(1));
  setField(&p.engRet, 176, 0.05);   // sine below 0.001
  ASSERT_EQ(p.build(2), ST_OK);
  Moves m = judge(p.level.nest, p.offset, kLevel + 0.5 + 0.25);
  EXPECT_EQ(m.count[107] + m.count[108] + m.count[109], 0);
}

TEST(PathentryexitPocket, CompensatedEntryFromOutsideLinksWithCutterCompensation) {
  for (int cutDirection : {0, 1}) {
    SCOPED_TRACE(cutDirection);
    PocketLevel p;
    setField(&p.cut, 280, int32_t(1));
    setField(&p.cut, 60, int32_t(1));
    setField(&p.cut, 48, int32_t(1));
    setField(&p.cut, 32, int32_t(cutDirection));
    ASSERT_EQ(p.build(2), ST_OK);
    Moves m = judge(p.level.nest, p.offset, kLevel + 0.5 + 0.25);
    const int expected = cutDirection == 0 ? 209 : 208;
    EXPECT_NE(std::find(m.compensation.begin(), m.compensation.end(), expected), m.compensation.end());
  }
}

// --- Moves of hand-made pass groups ---------------------------------------------------------

// A region node at the pocket's tool-centre boundary with one group per pass.
struct HandPasses {
  TraceList owned = nullptr;
  TraceNest node{};
  TraceList loops = nullptr;   // the pocket and the island
  EntryExitParams params{};

  explicit HandPasses(const std::vector<std::vector<P>> &passes) {
    node.next = node.prev = &node;
    node.trace = testsupport::traceOf(testsupport::rectOf(1, 1, 19, 19, kLevel));
    EXPECT_EQ(traceListAppendTrace(node.trace, &owned), ST_OK);
    for (const auto &pass : passes) {
      auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
      group->next = group->prev = group;
      EXPECT_EQ(traceListAppendTrace(testsupport::traceOf(pass), &group->traces), ST_OK);
      static_cast<TraceListNode *>(group->traces)->motionType = 101;
      bslistAppend(group, &node.groups);
    }
    for (const Box &b : {kPocket, kIsland})
      EXPECT_EQ(traceListAppendTrace(testsupport::traceOf(testsupport::rectOf(b.x0, b.y0, b.x1, b.y1, kLevel)),
                                     &loops),
                ST_OK);
  }
  ~HandPasses() {
    traceFreeNestList(&node.groups);
    traceFreeList(&owned);
    traceFreeList(&loops);
  }
  int add(int mopType, int cutDirection, int side, int compensation) {
    return pathentryexitAddToNode(0, mopType, cutDirection, side, compensation, 5.0, &params, &loops, kRadius, &node);
  }
  std::vector<int> codesOf(int group) {
    std::vector<int> out;
    auto groups = listOf<TraceGroup>(node.groups);
    for (TraceListNode *n : listOf<TraceListNode>(groups[group]->traces)) out.push_back(n->motionType);
    return out;
  }
};

// A pass along y = 4 from x 4 to x 16 at the level: well inside, away from the island.
const std::vector<P> kPassAlong{{4, 4, kLevel}, {16, 4, kLevel}};

TEST(PathentryexitLeads, EveryLeadApproachRetractAndDepartureKind) {
  struct Case {
    const char *name;
    EntryExitParams params;
    int cutDirection;
    std::vector<int> codes;
  };
  auto e = [](int engage, int approach, int retract, int departure) {
    EntryExitParams p{};
    p.engageKind = engage, p.leadLength = 1.5, p.leadAngle = 30, p.arcLeadRadius = 1.5;
    p.approachKind = approach, p.approachDistance = 0.5, p.approachAngle = 45, p.approachLength = 1.0;
    p.retractKind = retract, p.retractLength = 1.5, p.retractAngle = 30, p.retractRadius = 1.5;
    p.departureKind = departure, p.departureAngle = 90, p.departureLength = 1.0;
    return p;
  };
  const Case cases[] = {
      {"straight lead, vertical approach", e(5, 1, 2, 2), 0, {105, 111, 101, 114, 116}},
      {"arc lead, angled approach", e(6, 2, 3, 2), 0, {104, 112, 101, 115, 116}},
      {"conventional: leads from the other side", e(6, 2, 3, 2), 1, {104, 112, 101, 115, 116}},
      {"straight lead without angle", e(5, 2, 2, 0), 1, {104, 111, 101, 114}},
      {"nothing", e(0, 0, 0, 0), 0, {101}},
      {"approach without lead", e(0, 2, 0, 2), 0, {104, 101, 116}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HandPasses h({kPassAlong});
    h.params = c.params;
    ASSERT_EQ(h.add(35, c.cutDirection, 0, 0), ST_OK);
    EXPECT_EQ(h.codesOf(0), c.codes);
    judge(&h.node, kRadius, kLevel + 0.5);
  }
}

TEST(PathentryexitLeads, VanishingMovesAreLeftOut) {
  // Lengths and radii far below any tolerance: nothing to move, and no arc to construct.
  for (double size : {0.0, 1e-9, 1e-7}) {
    SCOPED_TRACE(size);
    HandPasses h({kPassAlong});
    EntryExitParams &p = h.params;
    p.engageKind = 6, p.arcLeadRadius = size;
    p.approachKind = 2, p.approachLength = size, p.approachAngle = 45;
    p.retractKind = 3, p.retractRadius = size;
    p.departureKind = 2, p.departureLength = size;
    ASSERT_EQ(h.add(35, 0, 0, 0), ST_OK);
    EXPECT_EQ(h.codesOf(0), (std::vector<int>{101}));
  }
}

TEST(PathentryexitLeads, LeadsComeFromTheSideNormal) {
  // Climb (0) leads in from the left of the pass direction, conventional (1) from the right.
  for (int cutDirection : {0, 1}) {
    HandPasses h({kPassAlong});
    h.params.engageKind = 5;
    h.params.leadLength = 2;
    h.params.leadAngle = 90;
    ASSERT_EQ(h.add(35, cutDirection, 0, 0), ST_OK);
    auto *lead = static_cast<TraceListNode *>(listOf<TraceGroup>(h.node.groups)[0]->traces);
    ASSERT_EQ(lead->motionType, 111);
    const Point3 s = startOf(lead->trace);
    EXPECT_NEAR(s.x, 4, 1e-9);
    EXPECT_NEAR(s.y, cutDirection == 0 ? 6 : 2, 1e-9);
  }
}

TEST(PathentryexitLeads, LeadDroppedNearTheIsland) {
  // A pass along the island's left side 1.2 away: a lead of 2 at 90 degrees towards the island
  // would end 0.8 inside the island.
  HandPasses h({{{6.8, 11, kLevel}, {6.8, 9, kLevel}}});
  h.params.engageKind = 5;
  h.params.leadLength = 2;
  h.params.leadAngle = 90;
  h.params.retractKind = 2;
  h.params.retractLength = 2;
  h.params.retractAngle = 90;
  ASSERT_EQ(h.add(35, 0, 0, 0), ST_OK);
  EXPECT_EQ(h.codesOf(0), (std::vector<int>{101}));
  // The other way round both lead away from the island.
  HandPasses away({{{6.8, 11, kLevel}, {6.8, 9, kLevel}}});
  away.params = h.params;
  ASSERT_EQ(away.add(35, 1, 0, 0), ST_OK);
  EXPECT_EQ(away.codesOf(0), (std::vector<int>{111, 101, 114}));
  judge(&away.node, kRadius, kLevel);
}

TEST(PathentryexitLeads, GroupsThatJoinGetOneRamp) {
  // Three groups, the second continuing where the first ended, the third elsewhere.
  HandPasses h({{{4, 4, kLevel}, {10, 4, kLevel}}, {{10, 4, kLevel}, {16, 4, kLevel}}, {{4, 16, kLevel}, {16, 16, kLevel}}});
  h.params.engageKind = 2;
  h.params.rampAngle = 10;
  h.params.rampHeight = 0.5;
  ASSERT_EQ(pathentryexitAddToNode(0, 34, 0, 0, 0, 5.0, &h.params, &h.loops, kRadius, &h.node), ST_OK);
  EXPECT_EQ(h.codesOf(0).front(), 107);
  EXPECT_EQ(h.codesOf(1), (std::vector<int>{101}));
  EXPECT_EQ(h.codesOf(2).front(), 107);
  judge(&h.node, kRadius, kLevel + 0.5);
}

TEST(PathentryexitLeads, CutterCompensationCodesOfProfilingMoves) {
  const struct {
    int cutDirection, side;
    std::vector<int> codes;
  } cases[] = {
      {0, 0, {206, 207}},
      {1, 1, {205, 207}},
      {0, 2, {207}},   // no approach code for another side value
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cutDirection << " side " << c.side);
    HandPasses h({kPassAlong});
    h.params.approachKind = 2;
    h.params.approachLength = 1;
    h.params.approachAngle = 45;
    h.params.departureKind = 2;
    h.params.departureLength = 1;
    h.params.departureAngle = 90;
    ASSERT_EQ(h.add(35, c.cutDirection, c.side, 1), ST_OK);
    std::vector<int> codes;
    for (TraceListNode *n :
         listOf<TraceListNode>(listOf<TraceGroup>(h.node.groups)[0]->traces))
      if (n->compensation) codes.push_back(n->compensation);
    EXPECT_EQ(codes, c.codes);
  }
}

TEST(PathentryexitLeads, LinksGetNoMoves) {
  HandPasses h({kPassAlong});
  static_cast<TraceListNode *>(listOf<TraceGroup>(h.node.groups)[0]->traces)->motionType = 102;
  h.params.engageKind = 5;
  h.params.leadLength = 1;
  h.params.retractKind = 2;
  h.params.retractLength = 1;
  ASSERT_EQ(h.add(35, 0, 0, 0), ST_OK);
  EXPECT_EQ(h.codesOf(0), (std::vector<int>{102}));
}

// --- Translation of the block --------------------------------------------------------------

TEST(PathentryexitGetParams, TranslationByOperationType) {
  MillEngRetParams engRet{};
  setField(&engRet, 4, int32_t(5));      // finishing engage: radial
  setField(&engRet, 16, 1.25);
  setField(&engRet, 24, 15.0);
  setField(&engRet, 32, 0.75);
  setField(&engRet, 40, int32_t(3));     // straight approach
  setField(&engRet, 48, 0.4);
  setField(&engRet, 56, 80.0);
  setField(&engRet, 64, 2.5);
  setField(&engRet, 72, int32_t(4));     // finishing retract: linear
  setField(&engRet, 88, 1.75);
  setField(&engRet, 96, 20.0);
  setField(&engRet, 112, int32_t(3));
  setField(&engRet, 128, 60.0);
  setField(&engRet, 136, 3.5);
  setField(&engRet, 144, int32_t(8));    // rough engage: helix
  setField(&engRet, 152, 0.3);
  setField(&engRet, 160, 0.6);
  setField(&engRet, 168, 4.0);
  setField(&engRet, 176, 5.0);
  setField(&engRet, 184, 2.0);
  setField(&engRet, 228, int32_t(5));    // rough retract: radial
  setField(&engRet, 256, 0.9);
  setField(&engRet, 264, int32_t(3));
  setField(&engRet, 272, 45.0);
  setField(&engRet, 280, 1.1);
  setField(&engRet, 304, 2.2);           // linear extension in the air

  EntryExitParams e{};
  ASSERT_EQ(pathentryexitGetParams(34, &engRet, &e), ST_OK);
  EXPECT_EQ(e.engageKind, 4);
  EXPECT_EQ(e.rampAngle, 5.0);
  EXPECT_EQ(e.rampHeight, 0.6);
  EXPECT_EQ(e.legLength, 4.0);
  EXPECT_EQ(e.helixRadius, 2.0);
  EXPECT_EQ(e.approachKind, 1);
  EXPECT_EQ(e.approachDistance, 0.3);
  EXPECT_EQ(e.retractKind, 3);
  EXPECT_EQ(e.retractRadius, 0.9);
  EXPECT_EQ(e.departureKind, 2);
  EXPECT_EQ(e.departureAngle, 45.0);
  EXPECT_EQ(e.departureLength, 1.1);

  ASSERT_EQ(pathentryexitGetParams(35, &engRet, &e), ST_OK);
  EXPECT_EQ(e.engageKind, 6);
  EXPECT_EQ(e.arcLeadRadius, 0.75);
  EXPECT_EQ(e.leadLength, 1.25);
  EXPECT_EQ(e.leadAngle, 15.0);
  EXPECT_EQ(e.approachKind, 2);
  EXPECT_EQ(e.approachAngle, 80.0);
  EXPECT_EQ(e.approachLength, 2.5);
  EXPECT_EQ(e.retractKind, 2);
  EXPECT_EQ(e.retractLength, 1.75);
  EXPECT_EQ(e.retractAngle, 20.0);
  EXPECT_EQ(e.departureKind, 2);
  EXPECT_EQ(e.departureLength, 3.5);

  ASSERT_EQ(pathentryexitGetParams(40, &engRet, &e), ST_OK);
  EXPECT_EQ(e.engageKind, 6);
  EXPECT_EQ(e.approachKind, 0);   // engraving knows only the vertical approach
  EXPECT_EQ(e.departureKind, 0);
  setField(&engRet, 40, int32_t(1));
  ASSERT_EQ(pathentryexitGetParams(40, &engRet, &e), ST_OK);
  EXPECT_EQ(e.approachKind, 1);
  EXPECT_EQ(e.approachDistance, 0.4);

  // Facing: every retract a straight extension, no departure, the block's departure kind 1.
  ASSERT_EQ(pathentryexitGetParams(36, &engRet, &e), ST_OK);
  EXPECT_EQ(e.engageKind, 4);
  EXPECT_EQ(e.retractKind, 2);
  EXPECT_EQ(e.retractLength, 2.2);
  EXPECT_EQ(e.retractAngle, 0.0);
  EXPECT_EQ(e.departureKind, 0);
  int32_t departure = 0;
  std::memcpy(&departure, reinterpret_cast<const unsigned char *>(&engRet) + 264, sizeof departure);
  EXPECT_EQ(departure, 1);

  // Other types leave the record alone.
  e.engageKind = 99;
  ASSERT_EQ(pathentryexitGetParams(10, &engRet, &e), ST_OK);
  EXPECT_EQ(e.engageKind, 99);
  EXPECT_EQ(pathentryexitGetParams(34, nullptr, &e), ST_NULL_REF);
}

TEST(PathentryexitLeads, FacingRetractExtendsThePassStraight) {
  MillEngRetParams engRet{};
  setField(&engRet, 304, 2.0);
  HandPasses h({kPassAlong});
  ASSERT_EQ(pathentryexitGetParams(36, &engRet, &h.params), ST_OK);
  ASSERT_EQ(h.add(36, 0, 0, 0), ST_OK);
  auto passes = listOf<TraceListNode>(listOf<TraceGroup>(h.node.groups)[0]->traces);
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[1]->motionType, 114);
  const Point3 end = endOf(passes[1]->trace);
  EXPECT_NEAR(end.x, 18, 1e-9);
  EXPECT_NEAR(end.y, 4, 1e-9);
}

}  // namespace
