// Operation manager costs: writing the operations section of a drilling operation whose holes
// are n region curves out of n curves of the part. Both tables are indexed once per write, so
// the time grows with links plus curves.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fileio.h"
#include "core/ring.h"
#include "managers/mopman.h"
#include "trace/trace.h"

namespace {

struct Part : MopDocument {
  std::vector<Trace *> traces;
  std::vector<const Trace *> CurveTable() override { return {traces.begin(), traces.end()}; }
};

struct Job {
  Part doc;
  MopSheets sheets;
  MopDrivers drivers;
  CMopMan man{&doc, &sheets, &drivers};
  explicit Job(int n) {
    MopRegionList regions{};
    for (int i = 0; i < n; ++i) {
      Trace *t = nullptr;
      ringCreate(sizeof(TracePoint), &t);
      TracePoint p{};
      p.x = i * 1.0;
      ringAppend(t, &p);
      doc.traces.push_back(t);
    }
    // The holes name the curves back to front, so no position is found by luck near the start.
    for (int i = n - 1; i >= 0; --i) {
      auto *link = static_cast<TraceListNode *>(std::calloc(1, sizeof(TraceListNode)));
      link->next = link->prev = link;
      link->trace = doc.traces[i];
      bslistAppend(link, &regions.links);
    }
    HoleCycleParams cycle{};
    HoleEngRetParams engRet{};
    Mop *op = nullptr;
    mopCreateDrill(MOP_DRILLING, "Drilling", nullptr, &cycle, &engRet, doc.CurrentClearance(0),
                   doc.CurrentFeeds(0), static_cast<const TraceListNode *>(regions.links), nullptr, &op);
    man.AddOperation(op);
    while (regions.links) {
      void *head = nullptr;
      bslistPopHead(&regions.links, &head);
      std::free(head);
    }
  }
  ~Job() {
    man.ClearOperations();
    for (Trace *t : doc.traces) ringFree(&t);
  }
};

void BM_WriteDrillingSection(benchmark::State &state) {
  Job job(static_cast<int>(state.range(0)));
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/spindara_ops.bin";
  long bytes = 0;
  for (auto _ : state) {
    SafeWriter w;
    if (safeWriterOpen(path.c_str(), &w) != 0 || job.man.WriteOperations(&w, 0) != 0) {
      state.SkipWithError("write failed");
      break;
    }
    bytes = std::ftell(w.file);
    safeWriterAbandon(&w);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteDrillingSection)->Arg(1250)->Arg(2500)->Arg(5000)->Complexity(benchmark::oN);

}  // namespace
