// Post variable table costs on the post-processor's hot path: look-up by name (every block
// substitutes several variables), the formatting of real values into NC text and of blocks.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "post/PpgTabUtil.h"
#include "post/postblock.h"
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

// Formatting of motion blocks as a mill program writes them: the motion code through its nested
// text, three axis words of which some are modal, the end-of-block character, now and then a
// feed word. Argument 0 walks the compiled block texts (postFormatBlock), 1 searches the text at
// every substitution (postFormatBlockByText); both must print the same checksum.
void BM_PostFormatBlock(benchmark::State &state) {
  const bool byText = state.range(0) != 0;
  PostDefinition *post = nullptr;
  PostVarTable *table = nullptr;
  if (ppgCreatePost(&post) != 0) {
    state.SkipWithError("no definition");
    return;
  }
  ppgSetDefaults(post);
  post->GENERAL.UseSequencNo = 0;
  post->GENERAL.EndBlockCharacter = ";";
  if (PpgTabUtilBuildTable(post, &table, &g_postVarSlots) != 1 ||
      PpgTabUtilBuildInternal(post, &table, &g_postVarSlots) != 1) {
    TabFree(&table);
    ppgFreePost(&post);
    state.SkipWithError("catalogue build failed");
    return;
  }
  PpgTabUtilUpdateTable(post, PUP_RUN_START, &table);
  auto var = [&](const char *name) {
    PostVar *v = nullptr;
    TabFind(table, name, &v);
    return v;
  };
  PostVar *x = var("[NEXT_X]"), *y = var("[NEXT_Y]"), *z = var("[NEXT_Z]"), *feed = var("[FEEDRATE_BLK]");
  TabSetText(var("[G_CODE]"), "[LINEAR]");
  TabSetText(feed, "F[FEEDRATE]");
  TabSetText(var("[FEEDRATE]"), "250.");
  constexpr int kBlocks = 1000;
  uint64_t checksum = 0;
  std::string text;
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int i = 0; i < kBlocks; ++i) {
      TabSetText(x, std::to_string(i % 97) + "." + std::to_string(i % 7));
      x->modalState = PV_PENDING;
      TabSetText(y, std::to_string(i % 13) + ".5");
      y->modalState = i % 3 == 0 ? PV_PENDING : PV_WRITTEN;
      z->modalState = i % 50 == 0 ? PV_PENDING : PV_WRITTEN;
      text = i % 40 == 0 ? "[G_CODE] [NEXT_X] [NEXT_Y] [NEXT_Z][FEEDRATE_BLK];" : "[G_CODE] [NEXT_X] [NEXT_Y] [NEXT_Z];";
      feed->modalState = PV_PENDING;
      if (byText) {
        postFormatBlockByText(post, BK_EOB, &text, table);
      } else {
        postFormatBlock(post, BK_EOB, &text, table);
      }
      for (char c : text) sum = sum * 131 + uint8_t(c);
    }
    benchmark::DoNotOptimize(sum);
    checksum = sum;
  }
  TabFree(&table);
  ppgFreePost(&post);
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlocks);
}
BENCHMARK(BM_PostFormatBlock)->ArgName("byText")->Arg(0)->Arg(1);

}  // namespace
