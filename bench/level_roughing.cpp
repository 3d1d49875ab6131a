// Horizontal roughing of a wavy height-field part in a block stock, 10 mm bull-nose tool,
// tolerance 0.01, offset passes at 5 mm: time and grid drops per second by the number of levels
// (200k triangles) and by the part size (50 levels). The grid is dropped once for the stock and
// once for the part whatever the number of levels, so the time grows less than in proportion to
// the levels (sections and passes per level) and to the triangles under each drop.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bench_parts.h"
#include "core/geom.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "milling/SBuff.h"
#include "milling/path.h"
#include "milling/proj.h"

namespace {

using benchparts::wavyPart;

template <typename Block, typename T>
void setField(Block *block, size_t offset, T value) {
  std::memcpy(reinterpret_cast<unsigned char *>(block) + offset, &value, sizeof value);
}

// range(0) triangles, range(1) levels.
void BM_HorizontalRoughing(benchmark::State &state) {
  GeomSet *part = wavyPart(int(state.range(0)));
  BBox box{};
  geomGetBox(part, &box);
  const BBox stockBox{box.minX, box.minY, box.minZ - 1.0, box.maxX, box.maxY, box.maxZ + 1.0};
  const Point3 noMargin{0, 0, 0};
  Stock *stock = nullptr;
  GeomSet *block = nullptr;
  MillTool *tool = nullptr;
  Proj *proj = nullptr, *stockProj = nullptr;
  MTOOLCreate("bull", 0, 10.0, 1.0, 20.0, 50.0, 0.0, 0.0, 0, 0.0, MTOOL_KIND_FROM_GEOMETRY, 10.0, 0.0, nullptr, &tool);
  if (stockCreate(1, STOCK_BOX, &stockBox, &noMargin, nullptr, nullptr, nullptr, nullptr, nullptr, &stock) != ST_OK ||
      geomCreateBlock(&stockBox, &noMargin, &block) != ST_OK ||
      projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, tool, part, &proj) != ST_OK ||
      projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, tool, block, &stockProj) != ST_OK)
    state.SkipWithError("set-up");
  auto *buffer = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  auto *firstBuffer = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  MillCutParams cut{};
  setField(&cut, 8, 0.01);
  setField(&cut, 16, 0.01);
  setField(&cut, 64, int32_t(1));
  setField(&cut, 72, 5.0);
  setField(&cut, 280, int32_t(1));
  setField(&cut, 300, int32_t(0));
  setField(&cut, 320, int32_t(state.range(1)));
  MillEngRetParams engRet{};
  ClearancePlane clearance{};
  clearance.mode = 2;
  clearance.stockDistance = 5;
  ClsList *list = nullptr;
  clsCreate(&list);
  int64_t moves = 0;
  double drops = 0;
  for (auto _ : state) {
    state.PauseTiming();
    clsClear(list);
    clsAddPostWord("MOTION", "START", list);
    state.ResumeTiming();
    if (pathHorizontalRoughing(0, stock, 1.016, proj, buffer, stockProj, firstBuffer, &cut, &engRet, &clearance,
                               nullptr, nullptr, list) != ST_OK)
      state.SkipWithError("roughing");
    state.PauseTiming();
    drops += double(buffer->columns) * buffer->rows + double(firstBuffer->columns) * firstBuffer->rows;
    moves = 0;
    if (auto *head = static_cast<ClsRecord *>(list->records)) {
      ClsRecord *r = head;
      do {
        moves += r->type == CLS_GOTO;
        r = r->next;
      } while (r != head);
    }
    state.ResumeTiming();
  }
  state.counters["triangles"] = benchmark::Counter(double(state.range(0)));
  state.counters["levels"] = benchmark::Counter(double(state.range(1)));
  state.counters["drops_per_s"] = benchmark::Counter(drops, benchmark::Counter::kIsRate);
  state.counters["moves"] = benchmark::Counter(double(moves));   // checksum of what was computed
  clsFree(&list);
  SBuffFree(&buffer);
  SBuffFree(&firstBuffer);
  projFree(&proj);
  projFree(&stockProj);
  pathFreeGlobals();
  stockFree(&stock);
  geomFree(&block);
  MTOOLFree(&tool);
  geomFree(&part);
}
BENCHMARK(BM_HorizontalRoughing)
    ->Args({200000, 10})
    ->Args({200000, 25})
    ->Args({200000, 50})
    ->Args({50000, 50})
    ->Args({100000, 50})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
