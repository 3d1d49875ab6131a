// Trace point storage: building, copying, walking and freeing long traces, and the heap a trace
// point takes.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/ring.h"
#include "core/ringstore.h"
#include "trace/trace.h"

namespace {

TracePoint pointAt(int i) {
  TracePoint p{};
  p.x = std::cos(i * 0.001) * (10.0 + i % 7);
  p.y = std::sin(i * 0.001) * (10.0 + i % 7);
  p.flags = i % 5 == 0 ? TRACE_POINT_MARK : 0;
  return p;
}

uint64_t checksumOf(const Trace *trace) {
  uint64_t sum = uint64_t(ringCount(trace));
  const auto *first = static_cast<const RingNode *>(trace->used);
  const RingNode *node = first;
  do {
    const auto *p = static_cast<const TracePoint *>(node->data);
    sum = sum * 31 + uint64_t(std::llround(p->x * 1e6)) + uint64_t(p->flags);
    node = node->next;
  } while (node != first);
  return sum;
}

// The heap in use, with the ring store's chunks (mapped apart from the heap).
size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd + ringstoreBytesHeld();
}

// Heap bytes per point of a fresh 1,000,000-point trace (measured on the first build only: a
// store may keep what a freed trace gave back). Runs first in this program.
void BM_TracePointBytes(benchmark::State &state) {
  const int n = 1000000;
  double bytesPerPoint = 0.0;
  uint64_t checksum = 0;
  bool measured = false;
  for (auto _ : state) {
    const size_t before = heapInUse();
    Trace *trace = nullptr;
    ringCreate(int(sizeof(TracePoint)), &trace);
    for (int i = 0; i < n; ++i) {
      const TracePoint p = pointAt(i);
      if (ringAppend(trace, &p) != 0) {
        state.SkipWithError("ringAppend failed");
        break;
      }
    }
    if (!measured) {
      bytesPerPoint = double(heapInUse() - before) / n;
      measured = true;
    }
    checksum = checksumOf(trace);
    ringFree(&trace);
  }
  state.counters["bytes/point"] = benchmark::Counter(bytesPerPoint);
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
}
BENCHMARK(BM_TracePointBytes)->Name("heap per point, 1,000,000-point trace")->Iterations(1)->Unit(benchmark::kMillisecond);

// Builds a trace of N points, copies it, walks the copy and frees both: the life of most traces.
void BM_TraceBuildCopyFree(benchmark::State &state) {
  const int n = int(state.range(0));
  uint64_t checksum = 0;
  for (auto _ : state) {
    Trace *trace = nullptr, *copy = nullptr;
    ringCreate(int(sizeof(TracePoint)), &trace);
    for (int i = 0; i < n; ++i) {
      const TracePoint p = pointAt(i);
      if (ringAppend(trace, &p) != 0) {
        state.SkipWithError("ringAppend failed");
        break;
      }
    }
    if (ringCopy(trace, &copy) != 0) {
      state.SkipWithError("ringCopy failed");
      ringFree(&trace);
      break;
    }
    checksum = checksumOf(copy);
    ringFree(&copy);
    ringFree(&trace);
  }
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetItemsProcessed(int64_t(state.iterations()) * n * 2);
}
BENCHMARK(BM_TraceBuildCopyFree)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Cuts N points into short pieces of three points, then joins every four pieces into one and
// frees the joined traces: the many small rings of an offset's split and chaining.
void BM_ShortPiecesJoinAndFree(benchmark::State &state) {
  const int n = int(state.range(0));
  constexpr int kPiece = 3, kJoined = 4;
  std::vector<Trace *> pieces;
  uint64_t checksum = 0;
  for (auto _ : state) {
    pieces.clear();
    for (int i = 0; i + kPiece <= n; i += kPiece) {
      Trace *piece = nullptr;
      ringCreate(int(sizeof(TracePoint)), &piece);
      for (int k = 0; k < kPiece; ++k) {
        const TracePoint p = pointAt(i + k);
        ringAppend(piece, &p);
      }
      pieces.push_back(piece);
    }
    checksum = 0;
    for (size_t i = 0; i < pieces.size(); i += kJoined) {
      for (size_t k = i + 1; k < std::min(pieces.size(), i + kJoined); ++k) ringMergeInto(&pieces[k], &pieces[i]);
      checksum = checksum * 31 + checksumOf(pieces[i]);
      ringFree(&pieces[i]);
    }
  }
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pieces.size()));
}
BENCHMARK(BM_ShortPiecesJoinAndFree)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);

}  // namespace
