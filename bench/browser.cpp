// Browser costs. Operations tree: refreshing the item states of n operations whose toolpaths hold 100,000
// records each, half of them selected. The toolpaths' tool texts are rewritten only when the
// tool's or the operation's stamp or name changed, and the document's selection is asked for
// once per refresh, so a refresh grows with the operations, not with their records.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/GeomTree.h"
#include "app/MopsInfo.h"
#include "app/MopsTree.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "model/MDataBase.h"
#include "model/MObject.h"
#include "machining/ClsHeader.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "managers/mopman.h"

namespace {

constexpr int kRecords = 100000;

struct Host : MopsTreeHost {
  MopDocument doc;
  MopSheets sheets;
  MopDrivers drivers;
  CMopMan man{&doc, &sheets, &drivers};
  std::vector<Mop *> selected;
  long selectionQueries = 0;
  CMopMan *Manager() override { return &man; }
  std::vector<Mop *> SelectedOperations() override {
    ++selectionQueries;
    return selected;
  }
};

struct Job {
  Host host;
  MillTool tool{};
  ToolRef ref{TOOL_KIND_MILL, nullptr, &tool};
  MopsTreeModel tree{&host};
  explicit Job(int n) {
    tool.kind = MTOOL_FLAT;
    tool.radius = 0.25;
    MopDocument &doc = host.doc;
    MillCutParams cut{};
    MillEngRetParams engRet{};
    for (int i = 0; i < n; ++i) {
      Mop *op = nullptr;
      const std::string name = "Operation " + std::to_string(i);
      mopCreateMill(MOP_PARALLEL_FINISHING, name.c_str(), &ref, &cut, &engRet, doc.CurrentClearance(0),
                    doc.CurrentFeeds(0), nullptr, nullptr, &op);
      clsCreateForOperation(0, op->name, "T", &ref, nullptr, nullptr, &op->cls);
      for (int k = 0; k < kRecords; ++k) {
        const Point3 p{k * 0.001, i * 1.0, 0.0};
        clsAddPoint(&p, op->cls);
      }
      mopRestamp(op);
      host.man.AddOperation(op);
      if (i % 2 == 0) host.selected.push_back(op);
    }
    tree.RebuildTree();
    tree.UpdateItemStates();   // the first refresh writes every toolpath's tool texts once
  }
};

void BM_RefreshOperationsTree(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Job job(n);
  const long rewritesBefore = job.tree.ToolTextRewrites();
  const long queriesBefore = job.host.selectionQueries;
  long refreshes = 0;
  for (auto _ : state) {
    job.tree.UpdateItemStates();
    ++refreshes;
  }
  // Checksum: nothing changed, so no toolpath was rewritten, and the selection was asked for
  // once a refresh; the selected items are the even operations.
  int selectedItems = 0;
  for (int item : job.tree.Children(job.tree.OperationsRoot())) selectedItems += job.tree.IsSelected(item);
  if (job.tree.ToolTextRewrites() != rewritesBefore || job.host.selectionQueries - queriesBefore != refreshes ||
      selectedItems != (n + 1) / 2) {
    state.SkipWithError("refresh checksum mismatch");
  }
  state.counters["selected"] = selectedItems;
  state.counters["rewrites"] = static_cast<double>(job.tree.ToolTextRewrites() - rewritesBefore);
  state.SetComplexityN(n);
}
BENCHMARK(BM_RefreshOperationsTree)->Arg(25)->Arg(50)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

// One tool edited between refreshes: only the toolpaths of the operations that use it are
// rewritten (here every operation shares it, so each refresh rewrites n lists).
void BM_RefreshAfterToolEdit(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Job job(n);
  long expected = job.tree.ToolTextRewrites();
  for (auto _ : state) {
    ++job.tool.stamp;
    job.tree.UpdateItemStates();
    expected += n;
  }
  if (job.tree.ToolTextRewrites() != expected) state.SkipWithError("rewrite count mismatch");
  state.SetComplexityN(n);
}
BENCHMARK(BM_RefreshAfterToolEdit)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Geometry tree: n curves, 100 operations machining n/100 curves each. A rebuild makes one map
// from curve to operations and selecting every curve item walks the selection once, so both
// grow with n.
constexpr int kGeomOperations = 100;

struct GeomHost : GeomTreeHost {
  MDataBase db;
  std::vector<Mop *> ops;
  MDataBase *DataBase() override { return &db; }
  std::vector<Mop *> Operations() override { return ops; }
};

struct GeomJob {
  GeomHost host;
  GeomTreeModel tree{&host};
  std::vector<Mop> ops = std::vector<Mop>(kGeomOperations);
  std::vector<MopRegionList> regions = std::vector<MopRegionList>(kGeomOperations);
  explicit GeomJob(int n) {
    std::vector<Trace *> traces;
    for (int i = 0; i < n; ++i) {
      Trace *trace = nullptr;
      ringCreate(int(sizeof(TracePoint)), &trace);
      TracePoint a{}, b{};
      a.y = b.y = i;
      b.x = 10;
      ringAppend(trace, &a);
      ringAppend(trace, &b);
      auto *curve = new MCurve(trace, &host.db);
      host.db.AddCurve(curve);
      traces.push_back(trace);
    }
    for (int k = 0; k < kGeomOperations; ++k) {
      Mop &op = ops[k];
      std::snprintf(op.name, sizeof op.name, "Operation %d", k);
      op.type = MOP_PARALLEL_FINISHING;
      op.regions = &regions[k];
      for (int i = k; i < n; i += kGeomOperations) {
        auto *link = static_cast<TraceListNode *>(std::calloc(1, sizeof(TraceListNode)));
        link->next = link->prev = link;
        link->trace = traces[i];
        bslistAppend(link, &regions[k].links);
      }
      host.ops.push_back(&op);
    }
  }
  ~GeomJob() {
    for (MopRegionList &r : regions)
      while (r.links) {
        void *head = nullptr;
        bslistPopHead(&r.links, &head);
        std::free(head);
      }
    host.db.Clear(int(MODEL_ALL_OBJECTS) | int(MODEL_LIST_TRASH), true);
  }
};

void BM_RebuildGeometryTreeAndSelectAll(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  GeomJob job(n);
  size_t operationItems = 0, selected = 0;
  for (auto _ : state) {
    job.tree.RebuildTree();
    job.tree.Expand(job.tree.CurvesGroup());
    const std::vector<int> &curves = job.tree.Children(job.tree.CurvesGroup());
    job.tree.ApplyClick(curves.front(), false, false);
    job.tree.ApplyClick(curves.back(), true, false);
    job.tree.OnUpdate(GEOM_HINT_CURVE_SELECTION, nullptr, false);   // mirrored back
    operationItems = 0;
    for (int item : curves) operationItems += job.tree.Children(item).size();
    selected = static_cast<size_t>(job.host.db.m_selCurves.GetCount());
  }
  // Checksum: every curve is machined by one operation and every curve ended selected.
  if (operationItems != static_cast<size_t>(n) || selected != static_cast<size_t>(n))
    state.SkipWithError("geometry tree checksum mismatch");
  state.counters["operationItems"] = static_cast<double>(operationItems);
  state.counters["selected"] = static_cast<double>(selected);
  state.SetComplexityN(n);
}
BENCHMARK(BM_RebuildGeometryTreeAndSelectAll)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Information page: n operations with long toolpaths; one pass over each list for the moves and
// one for the time.
constexpr int kInfoRecords = 20000;

void BM_OperationsInformationRows(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  MillTool tool{};
  ToolRef ref{TOOL_KIND_MILL, nullptr, &tool};
  MopFeeds feeds{};
  feeds.cutFeed = 100;
  std::vector<Mop> ops(static_cast<size_t>(n));
  std::vector<Mop *> list;
  for (int i = 0; i < n; ++i) {
    Mop &op = ops[static_cast<size_t>(i)];
    std::snprintf(op.name, sizeof op.name, "Operation %d", i);
    op.type = MOP_PARALLEL_FINISHING;
    op.tool = &ref;
    op.feeds = &feeds;
    clsCreate(&op.cls);
    for (int k = 0; k < kInfoRecords; ++k) {
      const Point3 p{k * 1.0, 0.0, 0.0};
      clsAddMove(1, &p, op.cls);
    }
    list.push_back(&op);
  }
  double total = 0;
  size_t rows = 0;
  for (auto _ : state) {
    rows = mopsInfoRows(list, 1, &total).size();
    benchmark::DoNotOptimize(rows);
  }
  // Checksum: n rows and two more; each list is kInfoRecords - 1 millimetres at 100 mm/min.
  const double expected = n * (kInfoRecords - 1) / 100.0;
  if (rows != static_cast<size_t>(n) + 2 || total < expected - 1e-6 || total > expected + 1e-6)
    state.SkipWithError("information checksum mismatch");
  state.counters["minutes"] = total;
  for (Mop &op : ops) clsFree(&op.cls);
  state.SetComplexityN(n);
}
BENCHMARK(BM_OperationsInformationRows)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
