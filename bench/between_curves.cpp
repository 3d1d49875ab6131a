// Rungs between two curves of very different length: the refinement of matched points that
// jump across a bend of the short curve, at a tolerance of 0.001.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/bslist.h"
#include "core/ring.h"
#include "milling/TA2Cv.h"
#include "trace/trace.h"

namespace {

Trace *polyline(const std::vector<std::array<double, 2>> &points) {
  Trace *trace = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &trace) != 0) return nullptr;
  for (const auto &xy : points) {
    TracePoint p{};
    p.x = xy[0];
    p.y = xy[1];
    ringAppend(trace, &p);
  }
  return trace;
}

// A 200 mm line under a 14 mm vee whose closest points jump 10 mm at its apex; `bends` vees
// side by side give that many jumps.
void BM_BetweenCurvesRefinement(benchmark::State &state) {
  const int bends = int(state.range(0));
  std::vector<std::array<double, 2>> vee;
  for (int i = 0; i < bends; ++i) {
    const double x0 = 50.0 + 10.0 * i;
    if (i == 0) vee.push_back({x0, 5});
    vee.push_back({x0 + 5, 10});
    vee.push_back({x0 + 10, 5});
  }
  TraceList curves = nullptr;
  for (Trace *t : {polyline({{0, 0}, {200, 0}}), polyline(vee)}) {
    TraceListNode *node = nullptr;
    traceListCreateNode(t, &node);
    bslistAppend(node, &curves);
  }
  int inserted = 0;
  for (auto _ : state) {
    TraceList out = nullptr;
    if (TA2CvBetweenCurves(0.001, 1, 2, 1.0, curves, &out) != 0) state.SkipWithError("between curves failed");
    // Resampled feet lie on whole millimetres; the refinement's midpoints between them.
    inserted = 0;
    for (TraceListNode *n : bslistRecords<TraceListNode>(out)) {
      const double x = static_cast<const TracePoint *>(static_cast<RingNode *>(n->trace->used)->data)->x;
      if (std::abs(x - std::round(x)) > 1e-9) ++inserted;
    }
    traceFreeList(&out);
  }
  state.counters["refinement_points"] = inserted;
  traceFreeList(&curves);
}
BENCHMARK(BM_BetweenCurvesRefinement)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
