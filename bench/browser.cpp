// Operations tree costs: refreshing the item states of n operations whose toolpaths hold 100,000
// records each, half of them selected. The toolpaths' tool texts are rewritten only when the
// tool's or the operation's stamp or name changed, and the document's selection is asked for
// once per refresh, so a refresh grows with the operations, not with their records.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/MopsTree.h"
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

}  // namespace
