// Container costs: chunked-array lookup by index and pointer-array growth.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "core/array.h"
#include "core/darray.h"

namespace {

struct Sample {
  int64_t id;
  double value;
};

// Appends N elements with 10 per block, then reads every one back by index. The total time
// grows linearly with N when a lookup does not depend on how many blocks precede it.
void BM_ChunkArrayAppendAndGet(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  uint64_t checksum = 0;
  for (auto _ : state) {
    ChunkArray *a = nullptr;
    if (darrayCreate(int(sizeof(Sample)), 10, &a) != 0) {
      state.SkipWithError("darrayCreate failed");
      return;
    }
    for (int i = 0; i < n; ++i) {
      Sample s{i, i * 0.25};
      if (darrayAppend(&s, a) != 0) {
        darrayFree(a);
        state.SkipWithError("darrayAppend failed");
        return;
      }
    }
    uint64_t sum = 0;
    for (int i = 0; i < n; ++i) {
      const auto *s = static_cast<const Sample *>(darrayGet(a, i));
      sum = sum * 31 + uint64_t(s->id) + uint64_t(s->value * 4.0);
    }
    benchmark::DoNotOptimize(sum);
    checksum = sum;
    darrayFree(a);
  }
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetComplexityN(n);
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_ChunkArrayAppendAndGet)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

// Appends N pointers to an array created with capacity 16 and grow-by 16.
void BM_PtrArrayAppend(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  uint64_t checksum = 0;
  for (auto _ : state) {
    PtrArray *a = nullptr;
    if (arrayCreatePtr(16, 16, &a) != 0) {
      state.SkipWithError("arrayCreatePtr failed");
      return;
    }
    for (int i = 0; i < n; ++i) {
      if (arrayAppendPtr(reinterpret_cast<void *>(uintptr_t(i) + 1), a) != 0) {
        arrayFree(a);
        state.SkipWithError("arrayAppendPtr failed");
        return;
      }
    }
    uint64_t sum = uint64_t(a->count) + uint64_t(a->capacity);
    for (int i = 0; i < a->count; i += 97) sum += reinterpret_cast<uintptr_t>(a->data[i]);
    benchmark::DoNotOptimize(sum);
    checksum = sum;
    arrayFree(a);
  }
  state.counters["checksum"] = benchmark::Counter(double(checksum));
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_PtrArrayAppend)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
