#include "simulation/gbufftrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/ring.h"
#include "core/status.h"

namespace {

struct LoopFree {
  Trace *t = nullptr;
  ~LoopFree() { ringFree(&t); }
};

Trace *loopOf(const std::vector<Point3> &points) {
  Trace *t = nullptr;
  EXPECT_EQ(ringCreate(sizeof(TracePoint), &t), ST_OK);
  for (const Point3 &p : points) {
    TracePoint tp{};
    tp.x = p.x, tp.y = p.y, tp.z = p.z;
    EXPECT_EQ(ringAppend(t, &tp), ST_OK);
  }
  return t;
}

struct ProbeLog {
  int calls = 0;
  Point3 right{}, left{};
  int result = 1;
};

int recordProbe(void *context, const Point3 *right, const Point3 *left, const Point3 *) {
  auto *log = static_cast<ProbeLog *>(context);
  ++log->calls;
  log->right = *right, log->left = *left;
  return log->result;
}

int pickAll(void *, const TracePoint *, const TracePoint *, const TracePoint *, int *flag) {
  *flag = 1;
  return 0;
}
int pickAllSegments(void *, const TracePoint *, const TracePoint *, int *flag) {
  *flag = 1;
  return 0;
}

struct ActionLog {
  int calls = 0;
  int inserts = 0;   // points still to insert after the node
  int result = 0;
};

// Inserts the midpoint after the node while inserts remain, else changes nothing.
int insertMidpoint(void *data, Trace *loop, const Point3 *, RingNode *node) {
  auto *log = static_cast<ActionLog *>(data);
  ++log->calls;
  if (log->calls > 1000) return -99;   // a walk that never ends
  if (log->inserts > 0) {
    --log->inserts;
    const auto *a = static_cast<TracePoint *>(node->data), *b = static_cast<TracePoint *>(node->next->data);
    TracePoint mid{};
    mid.x = 0.5 * (a->x + b->x), mid.y = 0.5 * (a->y + b->y);
    EXPECT_EQ(ringInsertAfter(node, loop, &mid), ST_OK);
  }
  return log->result;
}

}  // namespace

TEST(GbufftraceProbe, SidesAtTheMidpointAndSegmentsWithoutDirection) {
  ProbeLog log;
  const Point3 s{0, 0, 1}, e{4, 0, 1}, ref{0, 0, 0};
  EXPECT_EQ(gbufftraceProbeSegment(0.5, &s, &e, &log, recordProbe, &ref), 1);
  EXPECT_EQ(log.calls, 1);
  // (d_y, -d_x, 0): to the right of a segment along +x is -y.
  EXPECT_DOUBLE_EQ(log.right.x, 2.0);
  EXPECT_DOUBLE_EQ(log.right.y, -0.5);
  EXPECT_DOUBLE_EQ(log.left.y, 0.5);
  EXPECT_DOUBLE_EQ(log.right.z, 1.0);
  const Point3 up{0, 0, 5};
  EXPECT_EQ(gbufftraceProbeSegment(0.5, &s, &s, &log, recordProbe, &ref), 0);
  EXPECT_EQ(gbufftraceProbeSegment(0.5, &ref, &up, &log, recordProbe, &ref), 0);
  EXPECT_EQ(log.calls, 1);
}

TEST(GbufftraceWalks, ActionsThatInsertAndActionsThatChangeNothingEnd) {
  // A closed square; the reference point makes every segment along x qualify.
  const std::vector<Point3> square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
  const Point3 ref{-20, 0.5, 0};
  struct Case {
    const char *name;
    int inserts;
  };
  for (const Case c : {Case{"changes nothing", 0}, Case{"inserts", 3}}) {
    SCOPED_TRACE(c.name);
    {
      LoopFree loop{loopOf(square)};
      ProbeLog probe;
      ActionLog act{0, c.inserts, 0};
      EXPECT_EQ(gbufftraceCheckSegments(1.0, 0.5, &probe, recordProbe, &act, insertMidpoint, nullptr, pickAllSegments,
                                        &ref, loop.t),
                ST_OK);
      EXPECT_EQ(ringCount(loop.t), 5 + c.inserts);
      EXPECT_LT(act.calls, 20);
      EXPECT_GE(act.calls, 1 + c.inserts);
    }
    {
      LoopFree loop{loopOf(square)};
      ProbeLog probe;
      ActionLog act{0, c.inserts, 0};
      EXPECT_EQ(gbufftraceCheckLoops(0.5, &probe, recordProbe, &act, insertMidpoint, nullptr, pickAll, &ref, loop.t),
                ST_OK);
      EXPECT_EQ(ringCount(loop.t), 5 + c.inserts);
      EXPECT_LT(act.calls, 20);
      EXPECT_GE(act.calls, 1 + c.inserts);
    }
  }
  // A non-zero action ends the walk with its result; a probe that finds nothing calls no action.
  LoopFree loop{loopOf(square)};
  ProbeLog probe;
  ActionLog act{0, 0, 7};
  EXPECT_EQ(gbufftraceCheckLoops(0.5, &probe, recordProbe, &act, insertMidpoint, nullptr, pickAll, &ref, loop.t), 7);
  EXPECT_EQ(act.calls, 1);
  probe.result = 0;
  act = ActionLog{};
  EXPECT_EQ(gbufftraceCheckSegments(1.0, 0.5, &probe, recordProbe, &act, insertMidpoint, nullptr, pickAllSegments,
                                    &ref, loop.t),
            ST_OK);
  EXPECT_EQ(act.calls, 0);
  EXPECT_GT(probe.calls, 0);
}

// A probe that writes the point it found into the reference record: the walks judge that point,
// not the one the record held before the probe. The record starts far off the loop, where no
// segment or corner would qualify; the probe puts it at the segment's middle, which does.
namespace {
struct FindingProbe {
  Point3 *reference;
  int calls = 0;
};
int findMiddle(void *context, const Point3 *right, const Point3 *left, const Point3 *) {
  auto *probe = static_cast<FindingProbe *>(context);
  ++probe->calls;
  *probe->reference = Point3{0.5 * (right->x + left->x), 0.5 * (right->y + left->y), 0.0};
  return 1;
}
}  // namespace

TEST(GbufftraceWalks, JudgeThePointTheProbeWroteIntoTheReference) {
  const std::vector<Point3> square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
  for (const bool segments : {true, false}) {
    SCOPED_TRACE(segments ? "segment walk" : "loop walk");
    LoopFree loop{loopOf(square)};
    Point3 reference{5, 500, 0};
    FindingProbe probe{&reference};
    ActionLog act{0, 0, 0};
    const int status =
        segments ? gbufftraceCheckSegments(1.0, 0.5, &probe, findMiddle, &act, insertMidpoint, nullptr,
                                           pickAllSegments, &reference, loop.t)
                 : gbufftraceCheckLoops(0.5, &probe, findMiddle, &act, insertMidpoint, nullptr, pickAll, &reference,
                                        loop.t);
    EXPECT_EQ(status, ST_OK);
    // Every probed segment qualifies through the point just found.
    EXPECT_EQ(act.calls, probe.calls);
    EXPECT_GE(act.calls, 3);
  }
}
