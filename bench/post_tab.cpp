// Post variable table costs on the post-processor's hot path: look-up by name (every block
// substitutes several variables) and the formatting of real values into NC text.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/ppg.h"

namespace {

// The catalogue of a run, as the post-processor builds it.
struct RunTable {
  PostDefinition *post = nullptr;
  PostVarTable *table = nullptr;
  PostVarSlots slots{};
  bool ok = false;
  RunTable() {
    if (ppgCreatePost(&post) != 0) return;
    ppgSetDefaults(post);
    ok = PpgTabUtilBuildTable(post, &table, &slots) == 1 && PpgTabUtilBuildInternal(post, &table, &slots) == 1 &&
         PpgTabUtilUpdateTable(post, PUP_RUN_START, &table) == 1;
  }
  ~RunTable() {
    TabFree(&table);
    ppgFreePost(&post);
  }
};

// Looks up the names a lathe program's blocks use most, plus every catalogue name and one
// name the table lacks, in a fixed mixed order.
void BM_TabFindCatalogue(benchmark::State &state) {
  RunTable run;
  if (!run.ok) {
    state.SkipWithError("catalogue build failed");
    return;
  }
  std::vector<std::string> names = {"[G_CODE]", "[NEXT_X]", "[NEXT_Z]", "[FEEDRATE_BLK]", "[DELIMITER]",
                                    "[SEQ_PRECHAR]", "[SEQNUM]", "[EOB]", "[LINEAR]", "[RAPID]", "[NEXT_I]",
                                    "[NEXT_K]", "[CIR_PLANE]", "TRANS_ERROR", "[UNKNOWN_WORD]"};
  for (int slot = 0; slot < PV_SLOT_COUNT; ++slot) names.emplace_back(PpgTabUtilSlotName(slot));
  uint64_t checksum = 0;
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const std::string &name : names) {
      PostVar *var = nullptr;
      if (TabFind(run.table, name, &var)) sum = sum * 31 + var->text.size() + uint64_t(var->kind);
      else sum = sum * 31 + 7;
    }
    benchmark::DoNotOptimize(sum);
    checksum = sum;
  }
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
}
BENCHMARK(BM_TabFindCatalogue);

// Look-up time must not grow with the number of entries.
void BM_TabFindScaling(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  PostVarTable *table = nullptr;
  if (TabCreate(&table) != 0) {
    state.SkipWithError("TabCreate failed");
    return;
  }
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    PostVar v;
    v.name = "[VAR_" + std::to_string(i) + "]";
    TabSetInt(&v, i);
    if (TabAdd(table, &v) != 0) {
      TabFree(&table);
      state.SkipWithError("TabAdd failed");
      return;
    }
    names.push_back(v.name);
  }
  // The last entries are the ones a linear search would reach last.
  std::vector<std::string> probes(names.end() - (n < 64 ? n : 64), names.end());
  uint64_t checksum = 0;
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const std::string &name : probes) {
      PostVar *var = nullptr;
      if (TabFind(table, name, &var)) sum += uint64_t(var->intValue);
    }
    benchmark::DoNotOptimize(sum);
    checksum = sum;
  }
  TabFree(&table);
  state.counters["checksum"] = benchmark::Counter(double(checksum));
  state.SetComplexityN(n);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(probes.size()));
}
BENCHMARK(BM_TabFindScaling)->Arg(173)->Arg(10000)->Arg(100000)->Complexity(benchmark::o1);

// Coordinates and feeds as a motion block formats them: rounded values, three and four places,
// signs, values below one, with and without trailing zeros and plus sign.
void BM_TabFormatReal(benchmark::State &state) {
  std::vector<double> values;
  for (int i = -500; i < 500; ++i) values.push_back(i * 0.137);
  PostVar var;
  uint64_t checksum = 0;
  for (auto _ : state) {
    uint64_t sum = 0;
    int k = 0;
    for (double x : values) {
      TabFormatReal(&var, x, 3, k & 1, 3, (k >> 1) & 1);
      sum = sum * 131 + var.text.size() + uint8_t(var.text.back());
      TabFormatRealFixed(&var, x * 100, 0, 0, 0, 0);
      sum = sum * 131 + var.text.size();
      ++k;
    }
    benchmark::DoNotOptimize(sum);
    checksum = sum;
  }
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()) * 2);
}
BENCHMARK(BM_TabFormatReal);

}  // namespace
