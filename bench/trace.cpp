// Trace costs: replacing arcs by chords in place; measuring long traces.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "core/ring.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"

namespace {

// A chain of n arcs of varying radius and sense along the X axis.
Trace *arcChain(int n) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) return nullptr;
  TracePoint p{};
  double x = 0.0;
  for (int i = 0; i < n; ++i) {
    const double chord = 1.0 + 0.5 * (i % 7);
    const double bulge = (i % 2 ? -1.0 : 1.0) * chord * (0.1 + 0.05 * (i % 5));
    if (i == 0) {
      p = TracePoint{};
      p.x = x;
      if (ringAppend(trace, &p) != 0) break;
    }
    p = TracePoint{};
    p.flags = TRACE_POINT_ARC;
    p.x = x + chord / 2;
    p.y = bulge;
    if (ringAppend(trace, &p) != 0) break;
    x += chord;
    p = TracePoint{};
    p.x = x;
    if (ringAppend(trace, &p) != 0) break;
  }
  return trace;
}

// Linearises a copy of a trace of N arcs at a tolerance of 0.001.
void BM_TraceLinearizeInPlace(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Trace *source = arcChain(n);
  if (!source) {
    state.SkipWithError("arcChain failed");
    return;
  }
  uint64_t checksum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Trace *work = nullptr;
    const int copied = traceCopy(source, &work);
    state.ResumeTiming();
    if (copied != 0 || traceLinearizeInPlace(0.001, work) != 0) {
      ringFree(&work);
      state.SkipWithError("linearisation failed");
      break;
    }
    state.PauseTiming();
    uint64_t sum = uint64_t(ringCount(work));
    const auto *first = static_cast<const RingNode *>(work->used);
    const RingNode *node = first;
    do {
      const auto *p = static_cast<const TracePoint *>(node->data);
      sum = sum * 31 + uint64_t(std::llround(p->x * 1e6)) + uint64_t(std::llround(p->y * 1e6));
      node = node->next;
    } while (node != first);
    checksum = sum;
    ringFree(&work);
    state.ResumeTiming();
  }
  ringFree(&source);
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_TraceLinearizeInPlace)->Arg(10000)->Unit(benchmark::kMillisecond);

// A closed wavy loop of n points (n - 1 segments, the last point repeats the first) about the
// origin; every 100th segment is an arc through a point pushed outwards.
Trace *wavyLoop(int n) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) return nullptr;
  const double step = 2.0 * 3.14159265358979323846 / (n - 1);
  for (int i = 0; i < n; ++i) {
    const int k = i == n - 1 ? 0 : i;
    const double a = k * step, r = 10.0 + std::sin(7.0 * a) + (i % 100 == 50 ? 0.01 : 0.0);
    TracePoint p{};
    p.flags = i % 100 == 50 ? TRACE_POINT_ARC : 0;
    p.x = r * std::cos(a);
    p.y = r * std::sin(a);
    p.z = 0.001 * (k % 13);
    if (ringAppend(trace, &p) != 0) {
      ringFree(&trace);
      return nullptr;
    }
  }
  return trace;
}

// Length, box, area and orientation of a closed loop of N points. Every measure walks the
// segments once, so the time grows linearly with N.
void BM_TraceMeasures(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Trace *loop = wavyLoop(n);
  if (!loop) {
    state.SkipWithError("wavyLoop failed");
    return;
  }
  uint64_t checksum = 0;
  for (auto _ : state) {
    double length = 0.0, area = 0.0;
    BBox box;
    int orientation = 0;
    if (traceGetLength(loop, &length) != 0 || traceGetBBox(loop, &box) != 0 || traceGetArea(loop, &area) != 0 ||
        traceGetOrientation(loop, &orientation) != 0) {
      state.SkipWithError("measure failed");
      break;
    }
    uint64_t sum = uint64_t(std::llround(length * 1e6));
    sum = sum * 31 + uint64_t(std::llround(area * 1e6));
    sum = sum * 31 + uint64_t(std::llround((box.maxX - box.minX + box.maxY - box.minY + box.maxZ) * 1e6));
    sum = sum * 31 + uint64_t(orientation + 1);
    benchmark::DoNotOptimize(sum);
    checksum = sum;
  }
  ringFree(&loop);
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetComplexityN(n);
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_TraceMeasures)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Intersections and joining

#include <utility>
#include <vector>

#include "core/array.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"

namespace {

// A polyline of n segments along X; y follows two sine waves so that two such traces of
// different frequency cross many times.
Trace *waveTrace(int n, double frequency, double phase) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) return nullptr;
  for (int i = 0; i <= n; ++i) {
    TracePoint p{};
    p.x = i * 0.1;
    p.y = std::sin(frequency * p.x + phase) + 0.3 * std::sin(7.3 * p.x);
    if (ringAppend(trace, &p) != 0) {
      ringFree(&trace);
      return nullptr;
    }
  }
  return trace;
}

// A prolate cycloid of n segments: it makes a loop, and so crosses itself, every 40 segments.
Trace *loopingTrace(int n) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) return nullptr;
  for (int i = 0; i <= n; ++i) {
    const double t = i * (2.0 * 3.14159265358979323846 / 40.0);
    TracePoint p{};
    p.x = t - 2.5 * std::sin(t);
    p.y = 1.0 - 2.5 * std::cos(t) + 0.001 * (i % 3);
    if (ringAppend(trace, &p) != 0) {
      ringFree(&trace);
      return nullptr;
    }
  }
  return trace;
}

uint64_t recordsChecksum(const ElemArray *array) {
  uint64_t sum = uint64_t(array->count);
  const auto *r = static_cast<const TraceIntersection *>(array->data);
  for (int k = 0; k < array->count; ++k) {
    sum = sum * 31 + uint64_t(r[k].first.segmentIndex) * 7 + uint64_t(r[k].second.segmentIndex);
    sum = sum * 31 + uint64_t(std::llround((r[k].first.param + r[k].second.param) * 1e6));
  }
  return sum;
}

// Crossings of two wavy traces of N segments each. Only pairs of segments whose boxes overlap
// are tried, so the time grows with N log N and the number of crossings.
void BM_TraceIntersect(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Trace *a = waveTrace(n, 1.0, 0.0), *b = waveTrace(n, 1.7, 0.5);
  ElemArray *records = nullptr;
  if (!a || !b || arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &records) != 0) {
    state.SkipWithError("set-up failed");
    ringFree(&a);
    ringFree(&b);
    return;
  }
  uint64_t checksum = 0;
  for (auto _ : state) {
    arrayClearElem(records);
    if (traceIntersect(a, b, records) != 0) {
      state.SkipWithError("traceIntersect failed");
      break;
    }
    checksum = recordsChecksum(records);
  }
  state.counters["crossings"] = benchmark::Counter(double(records->count));
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  arrayFree(records);
  ringFree(&a);
  ringFree(&b);
  state.SetComplexityN(n);
}
BENCHMARK(BM_TraceIntersect)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

// Self-intersections of a looping trace of N segments.
void BM_TraceSelfIntersections(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Trace *trace = loopingTrace(n);
  ElemArray *records = nullptr;
  if (!trace || arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &records) != 0) {
    state.SkipWithError("set-up failed");
    ringFree(&trace);
    return;
  }
  uint64_t checksum = 0;
  for (auto _ : state) {
    arrayClearElem(records);
    if (traceFindSelfIntersections(trace, records) != 0) {
      state.SkipWithError("traceFindSelfIntersections failed");
      break;
    }
    checksum = recordsChecksum(records);
  }
  state.counters["crossings"] = benchmark::Counter(double(records->count));
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  arrayFree(records);
  ringFree(&trace);
  state.SetComplexityN(n);
}
BENCHMARK(BM_TraceSelfIntersections)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// N loose pieces of a few long chains, shuffled, every third one reversed, with gaps within the
// tolerance.
TraceList loosePieces(int n) {
  TraceList list = nullptr;
  uint32_t seed = 12345;
  auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
  std::vector<int> order(size_t(n), 0);
  for (int i = 0; i < n; ++i) order[size_t(i)] = i;
  for (int i = n - 1; i > 0; --i) std::swap(order[size_t(i)], order[next() % uint32_t(i + 1)]);
  for (int k : order) {
    const int chain = k % 7, step = k / 7;
    auto at = [chain](int s) {
      TracePoint p{};
      p.x = s * 0.5 + 0.2 * std::sin(s * 0.37);
      p.y = chain * 10.0 + std::cos(s * 0.21);
      return p;
    };
    Trace *trace = nullptr;
    if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) break;
    TracePoint a = at(step), m = at(step), b = at(step + 1);
    m.x = (a.x + b.x) / 2 + 0.01;
    m.y = (a.y + b.y) / 2;
    b.x += (next() % 3) * 1e-4;
    const bool reversed = k % 3 == 0;
    for (const TracePoint &p : reversed ? std::vector<TracePoint>{b, m, a} : std::vector<TracePoint>{a, m, b})
      ringAppend(trace, &p);
    TraceListNode *node = nullptr;
    if (traceListCreateNode(trace, &node) != 0) {
      ringFree(&trace);
      break;
    }
    bslistAppend(node, &list);
  }
  return list;
}

uint64_t listChecksum(TraceList list) {
  uint64_t sum = uint64_t(bslistCount(list));
  if (!list) return sum;
  const auto *first = static_cast<const TraceListNode *>(list);
  const TraceListNode *node = first;
  do {
    sum = sum * 31 + uint64_t(ringCount(node->trace));
    const auto *p = static_cast<const TracePoint *>(ringGetAt(node->trace, 0));
    sum = sum * 31 + uint64_t(std::llround(p->x * 1e3)) + uint64_t(std::llround(p->y * 1e3));
    node = node->next;
  } while (node != first);
  return sum;
}

// Joins N loose pieces with reversal (traceListJoin, tolerance 0.001) into their seven chains.
void BM_TraceListJoin(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  TraceList source = loosePieces(n);
  uint64_t checksum = 0;
  int64_t traces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TraceList work = nullptr;
    traceListCopy(source, &work);
    state.ResumeTiming();
    if (traceListJoin(0.001, &work) != 0) {
      state.SkipWithError("traceListJoin failed");
      traceFreeList(&work);
      break;
    }
    state.PauseTiming();
    checksum = listChecksum(work);
    traces = bslistCount(work);
    traceFreeList(&work);
    state.ResumeTiming();
  }
  traceFreeList(&source);
  state.counters["traces"] = benchmark::Counter(double(traces));
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetComplexityN(n);
}
BENCHMARK(BM_TraceListJoin)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// 10,000 pieces: 50 closed loops of 200 pieces each, shuffled, ends disturbed within 1e-7.
TraceList loopPieces() {
  std::vector<std::array<Point3, 2>> pieces;
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  auto jitter = [&next] { return (double(next() % 2001) - 1000.0) * 1e-10; };
  for (int loop = 0; loop < 50; ++loop) {
    const double cx = (loop % 10) * 3.0, cy = (loop / 10) * 3.0;
    for (int i = 0; i < 200; ++i) {
      const double a0 = 2 * M_PI * i / 200, a1 = 2 * M_PI * (i + 1) / 200;
      pieces.push_back({Point3{cx + std::cos(a0) + jitter(), cy + std::sin(a0) + jitter(), 0},
                        Point3{cx + std::cos(a1) + jitter(), cy + std::sin(a1) + jitter(), 0}});
    }
  }
  for (size_t i = pieces.size() - 1; i > 0; --i) std::swap(pieces[i], pieces[next() % (i + 1)]);
  TraceList list = nullptr;
  for (const auto &piece : pieces) {
    Trace *trace = nullptr;
    if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) break;
    for (const Point3 &q : piece) {
      TracePoint p{};
      p.x = q.x;
      p.y = q.y;
      p.z = q.z;
      ringAppend(trace, &p);
    }
    TraceListNode *node = nullptr;
    if (traceListCreateNode(trace, &node) != 0) {
      ringFree(&trace);
      break;
    }
    bslistAppend(node, &list);
  }
  return list;
}

// Chains 10,000 shuffled pieces into their 50 loops (tracegraphChainList, tolerance 1e-6).
void BM_TraceGraphChain(benchmark::State &state) {
  TraceList source = loopPieces();
  uint64_t checksum = 0;
  int64_t traces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TraceList work = nullptr;
    traceListCopy(source, &work);
    state.ResumeTiming();
    if (tracegraphChainList(1e-6, 1, &work) != 0) {
      state.SkipWithError("tracegraphChainList failed");
      traceFreeList(&work);
      break;
    }
    state.PauseTiming();
    checksum = listChecksum(work);
    traces = bslistCount(work);
    traceFreeList(&work);
    state.ResumeTiming();
  }
  traceFreeList(&source);
  state.counters["traces"] = benchmark::Counter(double(traces));
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
}
BENCHMARK(BM_TraceGraphChain)->Name("chain 10,000 pieces")->Unit(benchmark::kMillisecond);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Simplification and inside tests

#include "trace/trace_inside.h"
#include "trace/trace_region.h"

namespace {

// A polyline of n points: straight runs of a few thousand points (with noise far below the
// tolerance) that turn at corners, and gentle waves in between.
Trace *runsAndWaves(int n) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) return nullptr;
  double x = 0.0, y = 0.0, heading = 0.0;
  for (int i = 0; i < n; ++i) {
    const int block = i / 5000;
    if (i % 5000 == 0) heading += 0.7;
    const double step = 0.01;
    if (block % 3 == 2) {
      x += step;
      y = 2.0 * std::sin(x * 0.5) + block * 10.0;
    } else {
      x += step * std::cos(heading);
      y += step * std::sin(heading);
    }
    TracePoint p{};
    p.x = x + ((i * 7919) % 11) * 1e-8;
    p.y = y;
    if (ringAppend(trace, &p) != 0) {
      ringFree(&trace);
      return nullptr;
    }
  }
  return trace;
}

uint64_t pointsChecksum(const Trace *trace) {
  uint64_t sum = uint64_t(ringCount(trace));
  const auto *first = static_cast<const RingNode *>(trace->used);
  const RingNode *node = first;
  do {
    const auto *p = static_cast<const TracePoint *>(node->data);
    sum = sum * 31 + uint64_t(std::llround(p->x * 1e6)) + uint64_t(std::llround(p->y * 1e6));
    node = node->next;
  } while (node != first);
  return sum;
}

// Times traceSimplify at the tolerance on fresh copies of the source; the last result's
// checksum and point count in *checksum and *left.
void timeSimplify(benchmark::State &state, const Trace *source, double tolerance, uint64_t *checksum,
                  int64_t *left) {
  for (auto _ : state) {
    state.PauseTiming();
    Trace *work = nullptr;
    const int copied = traceCopy(source, &work);
    state.ResumeTiming();
    if (copied != 0 || traceSimplify(tolerance, nullptr, nullptr, work) != 0) {
      ringFree(&work);
      state.SkipWithError("traceSimplify failed");
      break;
    }
    state.PauseTiming();
    *checksum = pointsChecksum(work);
    *left = ringCount(work);
    ringFree(&work);
    state.ResumeTiming();
  }
}

// Simplifies a 100,000-point polyline at 0.001. Long straight runs cost no more than their length.
void BM_TraceSimplify(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Trace *source = runsAndWaves(n);
  if (!source) {
    state.SkipWithError("runsAndWaves failed");
    return;
  }
  uint64_t checksum = 0;
  int64_t left = 0;
  timeSimplify(state, source, 0.001, &checksum, &left);
  ringFree(&source);
  state.counters["points"] = benchmark::Counter(double(left));
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetComplexityN(n);
}
BENCHMARK(BM_TraceSimplify)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Simplifies at 1e-6 one straight run of n points 0.007 apart: with repeat 2 each point is given
// twice and wobbles by a tenth of the tolerance, as an adjusted outline brings them; with repeat 1
// the points swing from side to side by 0.45 of the tolerance. Both cost far less than the
// square of their length.
void BM_TraceSimplifyLongRun(benchmark::State &state, int repeat) {
  const int n = static_cast<int>(state.range(0));
  Trace *source = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &source) != 0) {
    state.SkipWithError("ringCreate failed");
    return;
  }
  for (int i = 0; i < n; ++i) {
    const int k = i / repeat;
    const double wobble = repeat > 1 ? ((k * 7919) % 11 - 5) * 2e-8 : (k % 2 ? 4.5e-7 : -4.5e-7);
    TracePoint p{};
    p.x = 0.3 * 0.007 * k + wobble;
    p.y = 0.007 * k;
    if (ringAppend(source, &p) != 0) {
      ringFree(&source);
      state.SkipWithError("ringAppend failed");
      return;
    }
  }
  uint64_t checksum = 0;
  int64_t left = 0;
  timeSimplify(state, source, 1e-6, &checksum, &left);
  ringFree(&source);
  state.counters["points"] = benchmark::Counter(double(left));
  // Checksums of the simplified runs, by repeat and points.
  static const std::map<std::pair<int, int>, uint64_t> kExpected = {
      {{2, 2000}, 9092822}, {{2, 20000}, 90992822}, {{1, 2000}, 18192822}, {{1, 20000}, 181992822},
  };
  checksum %= 1000000007u;
  const auto expected = kExpected.find({repeat, n});
  static std::deque<std::string> messages;   // the library keeps the message's pointer
  if (expected != kExpected.end() && expected->second != checksum) {
    messages.push_back("checksum changed: " + std::to_string(checksum));
    state.SkipWithError(messages.back().c_str());
  }
  state.counters["checksum"] = benchmark::Counter(double(checksum));
  state.SetComplexityN(n);
}
BENCHMARK_CAPTURE(BM_TraceSimplifyLongRun, repeated, 2)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_TraceSimplifyLongRun, swinging, 1)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// 1,000,000 inside tests of points spread over the box of a 1,000-point loop.
void BM_TraceIsPointInside(benchmark::State &state) {
  Trace *loop = wavyLoop(1000);
  if (!loop) {
    state.SkipWithError("wavyLoop failed");
    return;
  }
  const int tests = 1000000;
  uint64_t checksum = 0;
  for (auto _ : state) {
    uint32_t seed = 2024;
    uint64_t sum = 0;
    for (int k = 0; k < tests; ++k) {
      seed = seed * 1664525u + 1013904223u;
      const double x = (double(seed >> 8) / double(1u << 24)) * 24.0 - 12.0;
      seed = seed * 1664525u + 1013904223u;
      const double y = (double(seed >> 8) / double(1u << 24)) * 24.0 - 12.0;
      const Point3 q{x, y, 0.0};
      int result = 0;
      if (traceIsPointInside(&q, loop, &result) != 0) {
        state.SkipWithError("traceIsPointInside failed");
        break;
      }
      sum = sum * 3 + uint64_t(result + 1);
    }
    checksum = sum;
  }
  ringFree(&loop);
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetItemsProcessed(int64_t(state.iterations()) * tests);
}
BENCHMARK(BM_TraceIsPointInside)->Name("1,000,000 inside tests, 1,000-point loop")->Unit(benchmark::kMillisecond);

// The same tests against the loop prepared once (box, arc circles, segment index and grid); the
// checksum matches the one above when the answers do. The preparation is timed with the tests.
void BM_TraceIsPointInsidePrepared(benchmark::State &state) {
  Trace *loop = wavyLoop(1000);
  if (!loop) {
    state.SkipWithError("wavyLoop failed");
    return;
  }
  const int tests = 1000000;
  uint64_t checksum = 0;
  for (auto _ : state) {
    TraceInsideTest *prepared = nullptr;
    if (traceCreateInsideTest(loop, &prepared) != 0) {
      state.SkipWithError("traceCreateInsideTest failed");
      break;
    }
    uint32_t seed = 2024;
    uint64_t sum = 0;
    for (int k = 0; k < tests; ++k) {
      seed = seed * 1664525u + 1013904223u;
      const double x = (double(seed >> 8) / double(1u << 24)) * 24.0 - 12.0;
      seed = seed * 1664525u + 1013904223u;
      const double y = (double(seed >> 8) / double(1u << 24)) * 24.0 - 12.0;
      const Point3 q{x, y, 0.0};
      int result = 0;
      if (traceIsPointInsidePrepared(&q, prepared, &result) != 0) {
        state.SkipWithError("traceIsPointInsidePrepared failed");
        break;
      }
      sum = sum * 3 + uint64_t(result + 1);
    }
    checksum = sum;
    traceFreeInsideTest(&prepared);
  }
  ringFree(&loop);
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetItemsProcessed(int64_t(state.iterations()) * tests);
}
BENCHMARK(BM_TraceIsPointInsidePrepared)
    ->Name("1,000,000 prepared inside tests, 1,000-point loop")
    ->Unit(benchmark::kMillisecond);

}  // namespace

// ---- Offsetting

#include "trace/TraceOffset.h"

namespace {

// Closed counter-clockwise wavy outline of n straight segments in the XY plane.
Trace *wavyOutline(int n) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) return nullptr;
  const double step = 2.0 * 3.14159265358979323846 / n;
  for (int i = 0; i <= n; ++i) {
    const double a = (i == n ? 0 : i) * step, r = 10.0 + 0.5 * std::sin(7.0 * a);
    TracePoint p{};
    p.x = r * std::cos(a);
    p.y = r * std::sin(a);
    if (ringAppend(trace, &p) != 0) {
      ringFree(&trace);
      return nullptr;
    }
  }
  return trace;
}

// Inward and outward offset by 0.3 of a closed outline of N segments; the checksum sums the
// point counts and areas of the loops.
void BM_TraceOffsetOutline(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Trace *outline = wavyOutline(n);
  if (!outline) {
    state.SkipWithError("wavyOutline failed");
    return;
  }
  double checksum = 0.0;
  for (auto _ : state) {
    checksum = 0.0;
    for (int side = 0; side < 2; ++side) {
      TraceList loops = nullptr;
      if (TraceOffsetTrace(side, 0.3, 0.001, nullptr, outline, &loops) != 0) {
        state.SkipWithError("TraceOffsetTrace failed");
        break;
      }
      if (loops) {
        auto *head = static_cast<TraceListNode *>(loops);
        TraceListNode *node = head;
        do {
          double area = 0.0;
          traceGetArea(node->trace, &area);
          checksum += area + ringCount(node->trace);
          node = node->next;
        } while (node != head);
      }
      traceFreeList(&loops);
    }
  }
  ringFree(&outline);
  state.counters["checksum"] = benchmark::Counter(checksum);
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_TraceOffsetOutline)->Name("offset closed outline in and out")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
