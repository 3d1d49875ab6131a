// Generating the tenth turning operation of a part whose earlier operations have no stock
// snapshots: the in-process stock of the new operation is found by simulating the nine before it
// inside the command, so the time grows with their moves. The part is a stepped shaft in a bar of
// radius 18; the nine roughing operations before it take depth per cut 1, 0.5 or 0.25 mm and
// leave 2.4 mm down to 0 of stock, 0.3 mm less each. The counter `moves` reports the
// cutter-location records the simulation runs through.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

#include "app/AppServices.h"
#include "app/DocCommands.h"
#include "app/DocOperations.h"
#include "app/DocStock.h"
#include "app/DocTurning.h"
#include "app/keltDoc1.h"
#include "core/bs.h"
#include "core/ring.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/stock.h"
#include "machining/ttool.h"
#include "managers/MopRequest.h"
#include "managers/mopman.h"
#include "managers/turnman.h"
#include "model/MDataBase.h"
#include "simulation/MWInterface.h"
#include "support/turn_job.h"
#include "trace/trace.h"

namespace {

// Sheets that keep the requests they open; the bench posts them back itself.
struct KeptSheets : MopSheets {
  std::vector<MopRequest *> opened;
  int OpenModeless(const char *, MopRequest *request) override {
    opened.push_back(request);
    return 0;
  }
};

long clsMoveCount(const ClsList *cls) {
  if (!cls || !cls->records) return 0;
  long n = 0;
  const auto *first = static_cast<const ClsRecord *>(cls->records);
  const ClsRecord *at = first;
  do {
    ++n;
    at = at->next;
  } while (at != first);
  return n;
}

// A document with the shaft, its bar, an 80-degree diamond and nine roughing operations.
struct TurningPart {
  std::string folder;
  std::string previousTemp = AppTempFolder();
  int kit = MWInterfaceInit();
  CKeltDoc doc;
  ToolRef *tool = nullptr;
  KeptSheets sheets;
  CTurnMan turn;
  std::vector<Mop *> earlier;
  Mop *tenth = nullptr;
  bool ok = false;

  explicit TurningPart(double depthPerCut)
      : turn(doc.OperationDocument(), doc.Turning()->Document(), &sheets, nullptr) {
    char name[] = "/tmp/spindara_bench_XXXXXX";
    if (!mkdtemp(name)) return;
    folder = name;
    AppSetTempFolder(folder + "/");
    if (kit != 0) return;
    doc.Settings().modelUnits = 1;
    DocOperations *ops = doc.OperationDocument();
    if (testsupport::turnShaftJob(&doc, testsupport::turnDiamondInsert(), 1200, 0.25, &tool) != 0) return;

    turn.SetMillingManager(doc.OperationManager());
    for (int i = 0; i < 10; ++i) {
      turn.OnTurnRoughing();
      if (sheets.opened.size() != std::size_t(i + 1)) return;
      MopRequest *request = sheets.opened.back();
      request->turnCut->depthPerCutMode = 1;
      request->turnCut->depthPerCut = depthPerCut;
      // Each earlier operation leaves 0.3 mm less than the one before, so every one of them cuts.
      request->turnCut->stockAllowance = request->turnCut->stockAllowance2 = 0.3 * (9 - i);
      doc.OnSheetGenerate(request);
      const std::vector<Mop *> &selected = ops->Selection();
      if (selected.size() != 1 || !selected[0]->cls) return;
      if (i < 9 && !selected[0]->cls->records) return;
      (i < 9 ? earlier.push_back(selected[0]) : void(tenth = selected[0]));
    }
    ok = true;
  }

  long EarlierMoves() const {
    long n = 0;
    for (const Mop *op : earlier) n += clsMoveCount(op->cls);
    return n;
  }

  // The earlier operations lose their simulated stock, as after a change to the first of them.
  void DiscardSnapshots() {
    for (Mop *op : earlier) stockSnapshotDiscard(op->snapshot);
    stockSnapshotDiscard(tenth->snapshot);
  }

  ~TurningPart() {
    doc.OperationManager()->ClearOperations();
    doc.OperationDocument()->SetActiveTool(nullptr);
    ToolFree(&tool);
    doc.DataBase()->ClearAll(true);
    if (kit == 0) MWInterfaceStopKit();
    AppSetTempFolder(previousTemp);
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

void BM_GenerateTenthTurningOperation(benchmark::State &state) {
  bsInitTolerances(1);
  const double depthPerCut = 1.0 / double(state.range(0));
  TurningPart part(depthPerCut);
  if (!part.ok) {
    state.SkipWithError("the part's nine operations could not be made");
    return;
  }
  // The generator the sheet's Generate reaches (the operation manager's regenerate passes over
  // an operation whose inputs did not change).
  CTurnMan *turning = part.doc.Turning()->Turning();
  for (auto _ : state) {
    state.PauseTiming();
    part.DiscardSnapshots();
    state.ResumeTiming();
    if (turning->GenerateTurnOperation(part.tenth) != 0) {
      state.SkipWithError("generate failed");
      break;
    }
  }
  if (!stockSnapshotIsValid(part.earlier.back()->snapshot)) state.SkipWithError("the earlier operations were not simulated");
  const long moves = part.EarlierMoves();
  state.counters["moves"] = double(moves);
  state.SetComplexityN(moves);
}
// Depth per cut 1, 0.5 and 0.25 mm.
BENCHMARK(BM_GenerateTenthTurningOperation)->Arg(1)->Arg(2)->Arg(4)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
