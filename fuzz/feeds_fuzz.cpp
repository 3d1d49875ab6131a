// The feeds and speeds table: any bytes read as a table file. The table has no writer, so a
// usable table is checked for what every reader of it relies on.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/FeedsSpeedsTable.h"
#include "dialogs/StandardThreads.h"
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

// The standard-threads list: any bytes read as the file, for a few thread types. Nothing is
// written back (the list has no writer); every row keeps to the line length.
int fuzzStandardThreads(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string path = fuzzWriteFile("threads.csv", data, size);
  for (int type : {0, 1, 7}) {
    std::vector<StandardThreadRow> rows;
    const int status = StandardThreadsLoad(path, type, &rows);
    fuzzCheck(status == 0, "standard threads", "a written file cannot be read", status);
    for (const StandardThreadRow &row : rows) {
      std::size_t length = 0;
      for (const std::string &column : row.columns) length += column.size();
      fuzzCheck(length <= STANDARD_THREADS_LINE, "standard threads", "a row longer than its line");
    }
  }
  return 0;
}
