// The abort poll in the computations' inner loops: 10^6 PollUserAbort calls while busy with an
// empty event queue. The pump is throttled by time, so a poll costs little more than reading the
// flag; beside it the same calls with a pump at every poll, and the bare flag read. The host's
// pump stands for one pass over an empty window queue and the idle handlers (a few microseconds).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "host/host.h"

namespace {

constexpr int kPolls = 1000000;

class EmptyQueueHost : public HostServices {
public:
  int64_t pumps = 0;
  void pumpEvents() override {
    ++pumps;
    // One pass over an empty queue and the idle handlers.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
    while (std::chrono::steady_clock::now() < until) {
    }
  }
};

void pollRun(benchmark::State &state, int intervalMs) {
  EmptyQueueHost host;
  HostServices *previous = hostInstall(&host);
  hostSetPumpInterval(intervalMs);
  int64_t checksum = 0;
  for (auto _ : state) {
    BeginBusy();
    int aborted = 0;
    for (int i = 0; i < kPolls; ++i) aborted += PollUserAbort();
    EndBusy();
    checksum += kPolls + aborted;
    benchmark::DoNotOptimize(aborted);
  }
  state.counters["ns_per_poll"] =
      benchmark::Counter(double(state.iterations()) * kPolls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["pumps_per_run"] = double(host.pumps) / double(state.iterations());
  state.counters["checksum"] = double(checksum / int64_t(state.iterations()));
  hostSetPumpInterval(0);
  hostInstall(previous);
}

void BM_PollThrottled(benchmark::State &state) { pollRun(state, 20); }
void BM_PollEveryCall(benchmark::State &state) { pollRun(state, 0); }

void BM_ReadFlagOnly(benchmark::State &state) {
  BeginBusy();
  int64_t checksum = 0;
  for (auto _ : state) {
    int aborted = 0;
    for (int i = 0; i < kPolls; ++i) {
      aborted += GetUserAbort();
      benchmark::ClobberMemory();
    }
    checksum += kPolls + aborted;
  }
  EndBusy();
  state.counters["ns_per_poll"] =
      benchmark::Counter(double(state.iterations()) * kPolls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["checksum"] = double(checksum / int64_t(state.iterations()));
}

}  // namespace

BENCHMARK(BM_PollThrottled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollEveryCall)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadFlagOnly)->Unit(benchmark::kMillisecond);
