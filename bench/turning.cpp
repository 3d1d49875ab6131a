// Turn roughing costs: roughing a long part profile of lines and arcs with a 0.5 depth of cut.
// The time per pass and profile segment should stay flat as the profile grows. Turn finishing
// costs: passes along the same kind of profile, growing with passes x segments.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "core/bs.h"
#include "core/ring.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/ttool.h"
#include "trace/trace.h"
#include "turning/TPath.h"
#include "turning/TraceTurning.h"

namespace {

TracePoint pointAt(double x, double y, int flags = 0) {
  TracePoint p{};
  p.x = x;
  p.y = y;
  p.flags = flags;
  return p;
}

// An outer profile from the y axis to the x axis: n segments of length dx along x, lines and
// shallow arcs (rising `bulge` over their chord) by turns, over a radius that rises and falls
// between 20 and 24, then the end face down to the axis.
TraceList profileOf(int n, double *length, double dx = 0.2, double bulge = 0.01) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) return nullptr;
  auto radius = [](double x) { return 22.0 + 2.0 * std::sin(x / 7.0); };
  TracePoint p = pointAt(0, radius(0));
  ringAppend(trace, &p);
  for (int i = 0; i < n; ++i) {
    const double x0 = i * dx, x1 = x0 + dx;
    if (i % 2) {
      const double xm = (x0 + x1) / 2, ym = (radius(x0) + radius(x1)) / 2 + bulge;
      p = pointAt(xm, ym, TRACE_POINT_ARC);
      ringAppend(trace, &p);
    }
    p = pointAt(x1, radius(x1));
    ringAppend(trace, &p);
  }
  *length = n * dx;
  p = pointAt(*length, 0);
  ringAppend(trace, &p);
  TraceListNode *node = nullptr;
  if (traceListCreateNode(trace, &node) != 0) {
    ringFree(&trace);
    return nullptr;
  }
  TraceList list = nullptr;
  bslistAppend(node, &list);
  return list;
}

TraceList barOf(double length, double radius) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) return nullptr;
  const TracePoint corners[5] = {pointAt(0, 0), pointAt(length, 0), pointAt(length, radius), pointAt(0, radius),
                                 pointAt(0, 0)};
  for (const TracePoint &c : corners) ringAppend(trace, &c);
  TraceListNode *node = nullptr;
  if (traceListCreateNode(trace, &node) != 0) {
    ringFree(&trace);
    return nullptr;
  }
  TraceList list = nullptr;
  bslistAppend(node, &list);
  return list;
}

// A stepped shaft of n segments from the y axis to the end face, the radius falling from 40 to
// 10 towards the free end as a forward insert can follow it: by turns a line along x, a convex
// quarter-circle fillet and a 45-degree chamfer, then the end face down to the axis.
TraceList steppedShaftOf(int n, double *length) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) return nullptr;
  const int steps = (n + 2) / 3;
  const double drop = 30.0 / steps;   // radius lost per step: half in the fillet, half in the chamfer
  const double a = drop / 2;
  double x = 0, r = 40;
  TracePoint p = pointAt(x, r);
  ringAppend(trace, &p);
  for (int k = 0; k < steps; ++k) {
    x += 1.0;
    p = pointAt(x, r);
    ringAppend(trace, &p);
    const double s = std::sqrt(0.5);
    p = pointAt(x + a * s, r - a + a * s, TRACE_POINT_ARC);
    ringAppend(trace, &p);
    x += a;
    r -= a;
    p = pointAt(x, r);
    ringAppend(trace, &p);
    x += a;
    r -= a;
    p = pointAt(x, r);
    ringAppend(trace, &p);
  }
  *length = x;
  p = pointAt(x, 0);
  ringAppend(trace, &p);
  TraceListNode *node = nullptr;
  if (traceListCreateNode(trace, &node) != 0) {
    ringFree(&trace);
    return nullptr;
  }
  TraceList list = nullptr;
  bslistAppend(node, &list);
  return list;
}

uint64_t checksumOf(const ClsList *list, int *passes) {
  uint64_t sum = 0;
  *passes = 0;
  auto *head = static_cast<const ClsRecord *>(list->records);
  if (!head) return sum;
  const ClsRecord *r = head;
  do {
    sum = sum * 31 + uint64_t(r->type);
    // A pass starts where a cut motion record is followed by its first point.
    if (r->type == CLS_MOTION && r->motion == MOTION_CUT && r->next->type == CLS_GOTO) ++*passes;
    if (r->type == CLS_GOTO) {
      const auto *g = static_cast<const ClsGoto *>(r->payload);
      sum += uint64_t(std::llround(g->x * 1e3)) ^ uint64_t(std::llround(g->y * 1e3));
    }
    r = r->next;
  } while (r != head);
  return sum;
}

// Roughs `part` (freed here) out of a bar of the given radius, 2 longer than the part.
void runRoughing(benchmark::State &state, int segments, TraceList part, double length, double barRadius) {
  TraceList stock = barOf(length + 2.0, barRadius);
  TurnTool *tool = nullptr;
  ttoolCreate("CNMG", 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, TURN_ORIENT_OD_FORWARD, 0, TURN_INSERT_DIAMOND,
              &tool);
  TurnCutParams cut{};
  cut.tolerance = 0.01;
  cut.topOfCutMode = 1;
  cut.totalDepthMode = 1;
  cut.depthPerCutMode = 1;
  cut.depthPerCut = 0.5;
  TurnEngRetParams engRet{};
  MopFeeds feeds{};
  ClearancePlane od{}, id{}, face{};
  od.mode = id.mode = face.mode = 2;
  od.stockDistance = id.stockDistance = face.stockDistance = 2;
  ClsList *cls = nullptr;
  if (!part || !stock || !tool || clsCreate(&cls) != 0) {
    state.SkipWithError("set-up failed");
    return;
  }
  uint64_t checksum = 0;
  int passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    clsClear(cls);
    clsAddPostWord("MOTION", "START", cls);
    state.ResumeTiming();
    const int status = TPathTurnRoughing(nullptr, tool, &cut, &engRet, &feeds, &od, &id, &face, part, stock, cls);
    if (status != 0) {
      state.SkipWithError("roughing failed");
      break;
    }
    state.PauseTiming();
    checksum = checksumOf(cls, &passes);
    state.ResumeTiming();
  }
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.counters["passes"] = benchmark::Counter(passes);
  state.counters["segments"] = benchmark::Counter(segments);
  // Time per pass and segment: flat when the cost grows no faster than passes x segments.
  state.counters["per_pass_segment"] =
      benchmark::Counter(double(passes) * segments, benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
  state.SetComplexityN(int64_t(passes) * segments);
  clsFree(&cls);
  ttoolFree(&tool);
  traceFreeList(&part);
  traceFreeList(&stock);
}

// A wavy profile whose every other segment is a small bump the insert cannot follow: each bump
// is cut off by the insert adjustment, one cut-and-close of the whole outline per bump.
void BM_TurnRoughing(benchmark::State &state) {
  const int segments = static_cast<int>(state.range(0));
  bsInitTolerances(1);
  double length = 0;
  TraceList part = profileOf(segments, &length);
  runRoughing(state, segments, part, length, 26.0);
}
BENCHMARK(BM_TurnRoughing)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A stepped shaft the insert can follow everywhere: the adjustment cuts nothing.
void BM_TurnRoughingStepped(benchmark::State &state) {
  const int segments = static_cast<int>(state.range(0));
  bsInitTolerances(1);
  double length = 0;
  TraceList part = steppedShaftOf(segments, &length);
  runRoughing(state, segments, part, length, 42.0);
}
BENCHMARK(BM_TurnRoughingStepped)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The insert adjustment alone on the roughing profile of 1,000 segments (200 long), drawn with
// n segments of the same shape (its arcs scaled with them), closed and adjusted for the outer
// diameter as roughing does; the n log n fit shows how far it is from that growth. Beside the
// time per segment it prints a checksum of the adjusted outline's points (to 1e-9), recorded
// below for each size: a run that computes another fails.
void BM_TurnAdjustForInsert(benchmark::State &state) {
  const int segments = static_cast<int>(state.range(0));
  bsInitTolerances(1);
  double length = 0;
  const double dx = 200.0 / segments;
  TraceList source = profileOf(segments, &length, dx, dx * 0.05);
  TurnTool *tool = nullptr;
  ttoolCreate("CNMG", 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, TURN_ORIENT_OD_FORWARD, 0, TURN_INSERT_DIAMOND,
              &tool);
  if (!source || !tool) {
    state.SkipWithError("set-up failed");
    ttoolFree(&tool);
    traceFreeList(&source);
    return;
  }
  Trace *&part = static_cast<TraceListNode *>(source)->trace;
  if (TraceTurningPreparePart(&part) != 0 || TraceTurningCloseProfile(part) != 0 ||
      TraceTurningAdjustForOD(&part) != 0) {
    state.SkipWithError("profile preparation failed");
    ttoolFree(&tool);
    traceFreeList(&source);
    return;
  }
  int points = 0;
  uint64_t checksum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Trace *work = nullptr;
    traceCopy(part, &work);
    state.ResumeTiming();
    if (TraceTurningAdjustForInsert(tool, &work) != 0) {
      ringFree(&work);
      state.SkipWithError("adjustment failed");
      break;
    }
    state.PauseTiming();
    points = ringCount(work);
    checksum = 0;
    if (const auto *first = static_cast<const RingNode *>(work->used)) {
      const RingNode *node = first;
      do {
        const auto *p = static_cast<const TracePoint *>(node->data);
        checksum = checksum * 1000003u + (uint64_t(std::llround(p->x * 1e9)) ^ uint64_t(std::llround(p->y * 1e9)) ^
                                          uint64_t(p->flags));
        node = node->next;
      } while (node != first);
    }
    ringFree(&work);
    state.ResumeTiming();
  }
  // Checksums of the adjusted outlines, by segments.
  static const std::map<int, uint64_t> kExpected = {
      {1000, 733439354}, {2000, 304437998}, {4000, 977185590}, {10000, 281603642}, {20000, 659165628},
  };
  checksum %= 1000000007u;
  const auto expected = kExpected.find(segments);
  // The library keeps the message's pointer: it outlives the run.
  static std::deque<std::string> messages;
  if (expected != kExpected.end() && expected->second != checksum) {
    messages.push_back("checksum changed: " + std::to_string(checksum));
    state.SkipWithError(messages.back().c_str());
  }
  state.counters["points"] = benchmark::Counter(points);
  state.counters["checksum"] = benchmark::Counter(double(checksum));
  state.counters["per_segment"] =
      benchmark::Counter(double(segments), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(segments);
  ttoolFree(&tool);
  traceFreeList(&source);
}
BENCHMARK(BM_TurnAdjustForInsert)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// Finishing a stepped shaft of n segments in k + 1 passes 0.1 apart (one pass for k = 0). The
// checksum of each size is recorded below; a run that computes another fails.
void BM_TurnFinishing(benchmark::State &state) {
  const int segments = static_cast<int>(state.range(0));
  const int steps = static_cast<int>(state.range(1));
  bsInitTolerances(1);
  double length = 0;
  TraceList part = steppedShaftOf(segments, &length);
  TraceList stock = barOf(length + 2.0, 42.0);
  TurnTool *tool = nullptr;
  ttoolCreate("CNMG", 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, TURN_ORIENT_OD_FORWARD, 0, TURN_INSERT_DIAMOND,
              &tool);
  TurnCutParams cut{};
  cut.tolerance = 0.01;
  cut.multiplePasses = steps > 0 ? 1 : 0;
  cut.finishTotalDepth = 0.1 * steps;
  cut.finishDepthPerCut = 0.1;
  TurnEngRetParams engRet{};
  MopFeeds feeds{};
  ClearancePlane od{}, id{}, face{};
  od.mode = id.mode = face.mode = 2;
  od.stockDistance = id.stockDistance = face.stockDistance = 2;
  ClsList *cls = nullptr;
  if (!part || !stock || !tool || clsCreate(&cls) != 0) {
    state.SkipWithError("set-up failed");
  } else {
    // Checksums of the finished lists, by (segments, steps).
    static const std::map<std::pair<int, int>, uint64_t> kExpected = {
        {{250, 2}, 538696177}, {{1000, 0}, 579447311}, {{1000, 2}, 6240474},
        {{1000, 5}, 429835093}, {{2000, 2}, 212467576},
    };
    uint64_t checksum = 0;
    int passes = 0;
    for (auto _ : state) {
      state.PauseTiming();
      clsClear(cls);
      clsAddPostWord("MOTION", "START", cls);
      state.ResumeTiming();
      const int status =
          TPathTurnFinishing(nullptr, tool, &cut, &engRet, &feeds, &od, &id, &face, part, stock, cls);
      if (status != 0) {
        state.SkipWithError("finishing failed");
        break;
      }
      state.PauseTiming();
      checksum = checksumOf(cls, &passes) % 1000000007u;
      state.ResumeTiming();
    }
    const auto expected = kExpected.find({segments, steps});
    // The library keeps the message's pointer: it outlives the run.
    static std::deque<std::string> messages;
    if (expected != kExpected.end() && expected->second != checksum) {
      messages.push_back("checksum changed: " + std::to_string(checksum));
      state.SkipWithError(messages.back().c_str());
    }
    if (passes != steps + 1) state.SkipWithError("pass count changed");
    state.counters["checksum"] = benchmark::Counter(double(checksum));
    state.counters["passes"] = benchmark::Counter(passes);
    state.counters["segments"] = benchmark::Counter(segments);
    state.counters["per_pass_segment"] =
        benchmark::Counter(double(passes) * segments, benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
    state.SetComplexityN(int64_t(passes) * segments);
  }
  clsFree(&cls);
  ttoolFree(&tool);
  traceFreeList(&part);
  traceFreeList(&stock);
}
BENCHMARK(BM_TurnFinishing)
    ->Args({250, 2})
    ->Args({1000, 0})
    ->Args({1000, 2})
    ->Args({1000, 5})
    ->Args({2000, 2})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
