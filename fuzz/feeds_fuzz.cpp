// The feeds and speeds table: any bytes read as a table file. The table has no writer, so a
// usable table is checked for what every reader of it relies on.

#include <cstdint>
#include <cstdio>

#include "dialogs/FeedsSpeedsTable.h"
#include "fuzz_harnesses.h"
#include "fuzz_support.h"
#include "machining/mop.h"

namespace {
constexpr const char *kHarness = "feeds speeds table";
}

int fuzzFeedsSpeedsTable(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FILE *file = fuzzOpen(fuzzWriteFile("feeds.txt", data, size));
  if (!file) return 0;
  CFeedsSpeedsTable table(file);
  std::fclose(file);
  if (table.Status() != 0) {
    fuzzCheck(table.Types().empty() && table.StockMaterials().empty() && table.ToolMaterials().empty(), kHarness,
              "a refused table hands out lists", table.Status());
    return 0;
  }
  // The first names find their entry, with the names it was asked for.
  const FeedsSpeedsEntry *first = table.Find(table.Types()[0], table.StockMaterials()[0], table.ToolMaterials()[0]);
  fuzzCheck(first && first->stockMaterial == table.StockMaterials()[0] &&
                first->toolMaterial == table.ToolMaterials()[0],
            kHarness, "the first names find no entry");
  MopFeeds feeds;
  table.FillMopFeeds(0, 0.5, 2, &feeds);
  table.FillMopFeeds(1, 12, 2, &feeds);
  return 0;
}
