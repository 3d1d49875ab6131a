// Committing a 100 x 100 grid of small circles (or of points) onto a model of thousands of short
// lines (the grid's square holds at most 2,500 of them): the commit links every added curve with
// the curves its box meets. Through the grid of
// curve boxes the cost grows with the added curves times the curves near each, and barely with
// the model's size; the per-curve walk over every curve is measured beside it. Both must leave
// the same links.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/ring.h"
#include "model/CCommandHistory.h"
#include "model/CInteractiveCommand.h"
#include "model/CLayer.h"
#include "model/MDataBase.h"
#include "model/MObject.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_transform.h"

namespace {

constexpr double kGridSpacing = 0.5;
constexpr double kCircleRadius = 0.2;

class SilentBar : public CommandBar {
public:
  void AppendHistory(const std::string & /*line*/) override {}
  void SetInputKind(int /*kind*/, int /*count*/) override {}
  void ClearInput() override {}
  void FocusInput() override {}
  void SetInputText(const std::string & /*text*/) override {}
  TypedInput *TypedInputRecord() override { return &m_typed; }
  void OnEnter() override {}

private:
  TypedInput m_typed;
};

// A command that adds prepared curves and commits them as one undo record.
class AddCurvesCmd : public CInteractiveCommand {
public:
  AddCurvesCmd(CommandContext *context, const ObjectList &curves) : CInteractiveCommand(context, 33126) {
    SetUndoable(true);
    m_addedCurves = curves;
  }
  bool Run() { return Commit(); }
};

Trace *lineTrace(double x0, double y0, double x1, double y1) {
  Trace *trace = nullptr;
  ringCreate(int(sizeof(TracePoint)), &trace);
  TracePoint p{};
  p.x = x0;
  p.y = y0;
  ringAppend(trace, &p);
  p.x = x1;
  p.y = y1;
  ringAppend(trace, &p);
  return trace;
}

// The grid's square is that of the 100 x 100 grid whatever the grid's side.
constexpr double kSquare = 100 * kGridSpacing;

// The model: `count` short lines, seeded, spread so that about 2,500 of every 5,000 lie over the
// grid's square and the rest beside it.
void addModel(int count, MDataBase *db) {
  std::mt19937 random(1234);
  const double side = kSquare;
  const double width = 2.0 * side * double(count) / 5000.0;
  std::uniform_real_distribution<double> x(0.0, std::max(width, side)), y(0.0, side);
  std::uniform_real_distribution<double> step(-1.5, 1.5);
  for (int i = 0; i < count; ++i) {
    const double x0 = x(random), y0 = y(random);
    db->AddCurve(new MCurve(lineTrace(x0, y0, x0 + step(random), y0 + step(random)), db));
  }
}

// A grid of side x side circles (or points) spread over the square.
ObjectList gridCurves(int side, bool circles, MDataBase *db) {
  ObjectList out;
  const Point3 xAxis{1, 0, 0}, normal{0, 0, 1};
  const double spacing = kSquare / side;
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      const Point3 at{0.1 + i * spacing, 0.1 + j * spacing, 0.0};
      Trace *trace = nullptr;
      if (circles) {
        traceCreateCircle(&at, kCircleRadius, &xAxis, &normal, &trace);
      } else {
        TraceList list = nullptr;
        traceListCreatePoint(&at, &list, nullptr);
        auto *node = static_cast<TraceListNode *>(list);
        trace = node->trace;
        node->trace = nullptr;
        traceFreeList(&list);
      }
      out.push_back(new MCurve(trace, db));
    }
  }
  return out;
}

// Order-sensitive checksum of the links: the model positions of both curves and the point.
uint64_t linkChecksum(const MDataBase &db) {
  std::map<const MObject *, uint64_t> indexOf;
  uint64_t n = 0;
  for (const MObject *object : db.m_curves.Objects()) indexOf[object] = n++;
  uint64_t h = uint64_t(db.GetIntersectionCount());
  for (const IntersectionPair *pair : db.Intersections()) {
    h = h * 1000003u + indexOf[pair->a];
    h = h * 1000003u + indexOf[pair->b];
    h = h * 1000003u + uint64_t(std::llround(pair->point.x * 1e3) + std::llround(pair->point.y * 1e3) * 7);
  }
  return h;
}

struct Scene {
  CLayerList layers;
  MDataBase db;
  CInteractorSlot slot;
  SilentBar bar;
  CCommandHistory history;
  CommandContext context;

  explicit Scene(int modelCurves) {
    db.SetLayers(&layers);
    addModel(modelCurves, &db);
    db.ComputeIntersections();
    history.SetDataBase(&db);
    context.frame = &slot;
    context.bar = &bar;
    context.db = &db;
    context.history = &history;
  }
  ~Scene() {
    history.ClearDone();
    history.DeleteFinished();
    db.Clear(0x37, true);
  }
};

// Links by model size, grid kind and side (the per-curve walk and the commit must agree).
std::map<std::tuple<int, bool, int>, uint64_t> &expectedLinks() {
  static std::map<std::tuple<int, bool, int>, uint64_t> links;
  return links;
}

void check(benchmark::State &state, int model, bool circles, int side, uint64_t checksum) {
  auto &links = expectedLinks();
  const auto key = std::make_tuple(model, circles, side);
  const auto found = links.find(key);
  if (found == links.end()) {
    links[key] = checksum;
  } else if (found->second != checksum) {
    state.SkipWithError("the links differ from the other variant's");
  }
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
}

// The commit of the grid through the command base.
void BM_GridCommit(benchmark::State &state) {
  const int model = int(state.range(0));
  const bool circles = state.range(1) != 0;
  const int side = int(state.range(2));
  uint64_t checksum = 0;
  int links = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Scene scene(model);
      const int before = scene.db.GetIntersectionCount();
      auto *command = new AddCurvesCmd(&scene.context, gridCurves(side, circles, &scene.db));
      state.ResumeTiming();
      const bool committed = command->Run();
      state.PauseTiming();
      if (!committed) state.SkipWithError("the grid was not committed");
      links = scene.db.GetIntersectionCount() - before;
      checksum = linkChecksum(scene.db);
    }
    state.ResumeTiming();
  }
  check(state, model, circles, side, checksum);
  state.counters["links"] = double(links);
  state.SetComplexityN(model);
}
BENCHMARK(BM_GridCommit)
    ->ArgsProduct({{1250, 5000, 20000}, {0, 1}, {100}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity(benchmark::oN);

// The small grid committed, beside the walk below.
void BM_SmallGridCommit(benchmark::State &state) { BM_GridCommit(state); }
BENCHMARK(BM_SmallGridCommit)
    ->ArgsProduct({{1250, 5000}, {1}, {20}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity(benchmark::oN);

// The same links made by walking every curve for each added one: a 20 x 20 grid, as the 100 x 100
// one takes minutes this way.
void BM_GridLinksEachCurve(benchmark::State &state) {
  const int model = int(state.range(0));
  const bool circles = state.range(1) != 0;
  const int side = int(state.range(2));
  uint64_t checksum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Scene scene(model);
      const ObjectList grid = gridCurves(side, circles, &scene.db);
      for (MObject *curve : grid) scene.db.AddCurve(static_cast<MCurve *>(curve));
      state.ResumeTiming();
      for (MObject *curve : grid) scene.db.UpdateIntersections(static_cast<MCurve *>(curve));
      state.PauseTiming();
      checksum = linkChecksum(scene.db);
    }
    state.ResumeTiming();
  }
  check(state, model, circles, side, checksum);
  state.SetComplexityN(model);
}
BENCHMARK(BM_GridLinksEachCurve)
    ->ArgsProduct({{1250, 5000}, {1}, {20}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Complexity(benchmark::oN);

}  // namespace
