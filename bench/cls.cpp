// Cutter-location list costs: building, copying and arc fitting a list of a million records.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "machining/ClsArc.h"
#include "machining/cls.h"

namespace {

// Used for the arc sweep angle in buildList.
constexpr double kPi = 3.141592653589793;

// Passes of a milling toolpath: each a motion record, an arc of 120 points, a straight stretch of
// 30 points, then a retract and transfer; about n records in all.
ClsList *buildList(int n) {
  ClsList *list = nullptr;
  if (clsCreate(&list) != 0) return nullptr;
  clsAddPostWord("MOTION", "START", list);
  // The running count includes the post word just added. Every pass adds at least its motion
  // record, so the loop ends even when the retract no longer fits.
  int records = 1;
  for (int pass = 0; records < n; ++pass) {
    const double radius = 5.0 + (pass % 17);
    const double z = -0.1 * (pass % 50);
    const double sense = pass % 2 ? -1.0 : 1.0;
    Point3 p{0.0, 0.0, z};
    clsAddMotion(MOTION_CUT, list);
    ++records;
    for (int i = 0; i < 120 && records < n; ++i, ++records) {
      // The angle runs from 0 to 135 degrees, positive on even passes and negative on odd ones.
      const double t = sense * 0.75 * kPi * i / 119;
      // The arc starts at the origin around the centre (0, sense * radius), so odd passes mirror
      // even ones in y. Pass 0, radius 5, ends near (3.54, 8.54).
      p = Point3{radius * std::sin(std::fabs(t)), sense * radius * (1.0 - std::cos(t)), z};
      clsAddPoint(&p, list);
    }
    // Starts at 1 because the arc's last point, still in p, is already in the list.
    for (int i = 1; i <= 30 && records < n; ++i, ++records) {
      const Point3 q{p.x + 0.2 * i, p.y, z};
      clsAddPoint(&q, list);
    }
    // The two moves count as four records, making a full pass 155. For n = 1,000,000, 6451 full
    // passes bring the count to 999,906, and the last pass stops after its motion and 93 arc
    // points.
    if (records + 4 <= n) {
      const Point3 up{p.x, p.y, 5.0}, home{0.0, 0.0, 5.0};
      clsAddMove(FEED_RETRACT, &up, list);
      clsAddMove(FEED_TRANSFER, &home, list);
      records += 4;
    }
  }
  return list;
}

// Folds record types, x and y, and circle radii into an order-dependent sum that wraps at 64 bits;
// z is left out. Rounding to 1e-4 hides smaller numeric noise.
uint64_t checksumOf(const ClsList *list) {
  uint64_t sum = 0;
  auto *head = static_cast<const ClsRecord *>(list->records);
  if (!head) return sum;
  const ClsRecord *r = head;
  // The records form a ring, so the walk ends on returning to the head; an empty list has already
  // returned 0.
  do {
    sum = sum * 31 + uint64_t(r->type);
    if (r->type == CLS_GOTO) {
      const auto *g = static_cast<const ClsGoto *>(r->payload);
      sum += uint64_t(std::llround(g->x * 1e4)) ^ uint64_t(std::llround(g->y * 1e4));
    } else if (r->type == CLS_CIRCLE) {
      const auto *c = static_cast<const ClsCircle *>(r->payload);
      sum += uint64_t(std::llround(c->radius * 1e4));
    }
    r = r->next;
  } while (r != head);
  return sum;
}

void BM_ClsBuild(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  uint64_t checksum = 0;
  for (auto _ : state) {
    ClsList *list = buildList(n);
    if (!list) {
      state.SkipWithError("buildList failed");
      break;
    }
    // Checksumming and freeing walk the whole list, so they stay off the clock.
    state.PauseTiming();
    checksum = checksumOf(list);
    clsFree(&list);
    state.ResumeTiming();
  }
  // The remainder is small enough for a double to hold exactly.
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_ClsBuild)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Copies one source built outside the timed loop; its checksum can be compared with BM_ClsBuild's
// for the same n.
void BM_ClsCopy(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  ClsList *source = buildList(n);
  if (!source) {
    state.SkipWithError("buildList failed");
    return;
  }
  uint64_t checksum = 0;
  for (auto _ : state) {
    ClsList *copy = nullptr;
    if (clsCopy(source, &copy) != 0) {
      state.SkipWithError("clsCopy failed");
      break;
    }
    state.PauseTiming();
    checksum = checksumOf(copy);
    clsFree(&copy);
    state.ResumeTiming();
  }
  clsFree(&source);
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_ClsCopy)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Fitting works on the list in place, so each iteration gets a fresh untimed copy of the source.
void BM_ClsArcFit(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  ClsList *source = buildList(n);
  if (!source) {
    state.SkipWithError("buildList failed");
    return;
  }
  uint64_t checksum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClsList *work = nullptr;
    const int copied = clsCopy(source, &work);
    state.ResumeTiming();
    // A failed copy short-circuits the test, so fitting never runs on it.
    if (copied != 0 || ClsArcFitList(7, 0.01, work) != 0) {
      clsFree(&work);
      state.SkipWithError("arc fitting failed");
      break;
    }
    state.PauseTiming();
    checksum = checksumOf(work);
    clsFree(&work);
    state.ResumeTiming();
  }
  clsFree(&source);
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_ClsArcFit)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
