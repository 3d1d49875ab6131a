// The model database's list operations on many curves: select all, toggle half of them, trash the
// selection. Lists keep their order and look members up by hashing, so each step grows linearly.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/ring.h"
#include "model/CLayer.h"
#include "model/MDataBase.h"
#include "trace/trace.h"

namespace {

Trace *lineAt(double y) {
  Trace *trace = nullptr;
  ringCreate(int(sizeof(TracePoint)), &trace);
  TracePoint p{};
  p.y = y;
  ringAppend(trace, &p);
  p.x = 1.0;
  ringAppend(trace, &p);
  return trace;
}

// Order-sensitive hash of the curves' numbers in a list.
uint64_t hashOf(const ObjectList &list, const std::unordered_map<const MObject *, uint64_t> &number) {
  uint64_t h = list.size();
  for (const MObject *o : list) h = h * 1000003u + number.at(o);
  return h;
}

// The same hash of what the steps must leave: the change lists of the toggle (the even curves
// deselected, the odd ones kept) and the trash (the odd curves, in order).
uint64_t expectedChecksum(int n) {
  std::vector<uint64_t> even, odd;
  for (int i = 0; i < n; ++i) (i % 2 == 0 ? even : odd).push_back(uint64_t(i));
  const auto hash = [](const std::vector<uint64_t> &v) {
    uint64_t h = v.size();
    for (uint64_t x : v) h = h * 1000003u + x;
    return h;
  };
  return hash(even) ^ (hash(odd) * 3) ^ (hash(odd) * 7);
}

void BM_SelectToggleTrash(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  CLayerList layers;
  MDataBase db;
  db.SetLayers(&layers);
  ObjectList all, evens;
  std::unordered_map<const MObject *, uint64_t> number;
  for (int i = 0; i < n; ++i) {
    auto *curve = new MCurve(lineAt(i), &db);
    db.AddCurve(curve);
    all.push_back(curve);
    number[curve] = uint64_t(i);
    if (i % 2 == 0) evens.push_back(curve);
  }
  uint64_t checksum = 0;
  for (auto _ : state) {
    db.SelectCurves(&all);
    const SelectionChange *change = db.ToggleCurves(evens);
    const uint64_t toggled = hashOf(change->deselected, number) ^ (hashOf(change->kept, number) * 3);
    ObjectList curves, surfaces;
    db.TrashSelected(0x31, true, &curves, &surfaces);
    checksum = toggled ^ (hashOf(db.m_curveTrash.Objects(), number) * 7);
    state.PauseTiming();
    db.RestoreObjects(curves);
    state.ResumeTiming();
  }
  if (checksum != expectedChecksum(n)) state.SkipWithError("the lists are not what the steps must leave");
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetComplexityN(n);
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  db.Clear(0x37, true);
}
BENCHMARK(BM_SelectToggleTrash)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
