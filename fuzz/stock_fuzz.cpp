// The stock section of the part file (read, saved, read again, saved again; every read gets a model
// file name of its own, so the bytes are not compared) and the part files of
// the older versions: the first input byte picks the version, the rest is the file.

#include <cstdint>

#include "core/geom.h"
#include "core/status.h"
#include "fuzz_harnesses.h"
#include "fuzz_support_io.h"
#include "machining/Machine.h"
#include "machining/StockArchive.h"
#include "machining/Tool.h"
#include "machining/archive_sections.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "trace/trace.h"

namespace {

// The two names label the reports of the two harnesses below; a check passes the label, what went
// wrong and, where useful, the status.
constexpr const char *kStock = "stock section";
constexpr const char *kOld = "older part file";

int readStock(const std::string &path, Stock **out) {
  FuzzBinFile f(path);
  return StockArchiveRead(STOCK_ARCHIVE_CURRENT_VERSION, &f.reader, out);
}

int saveStock(const char *name, const Stock *stock) {
  return fuzzSave(name, [&](SafeWriter *w) { return StockArchiveWrite(STOCK_ARCHIVE_CURRENT_VERSION, w, stock); });
}

}  // namespace

// The file written as "out" is the input of the second read, so the reader is also held to what
// the writer produces.
int fuzzStockSection(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  Stock *stock = nullptr;
  int st = readStock(in, &stock);
  // A failed read must leave the pointer null, which is why the return below has nothing to free.
  // A read that succeeds with a null stock is accepted too and ends the run, since there is
  // nothing to save.
  fuzzCheck(st == ST_OK || stock == nullptr, kStock, "a failed read handed out a stock", st);
  if (st != ST_OK || stock == nullptr) return 0;
  st = saveStock("out", stock);
  // Freed ahead of the check because the status is already held in st, and the same variable takes
  // the second read.
  stockFree(&stock);
  fuzzCheck(st == ST_OK, kStock, "a stock that was read cannot be saved", st);
  st = readStock(fuzzPath("out"), &stock);
  fuzzCheck(st == ST_OK && stock != nullptr, kStock, "a saved stock cannot be read again", st);
  st = saveStock("out2", stock);
  stockFree(&stock);
  fuzzCheck(st == ST_OK, kStock, "a stock read again cannot be saved", st);
  return 0;
}

int fuzzOldPartFile(const uint8_t *data, size_t size) {
  // The version byte is required, the file after it is not: a single byte of input gives an empty
  // file.
  if (size < 1 || size > kFuzzMaxInput) return 0;
  static const double kVersions[] = {1.0, 1.5, 2.0, 2.5, 2.54, 3.0, 4.0};
  // The remainder keeps any byte inside the table of seven: 9 % 7 is 2, which picks version 2.0.
  const double version = kVersions[data[0] % (sizeof kVersions / sizeof kVersions[0])];
  const std::string in = fuzzWriteFile("in", data + 1, size - 1);
  FILE *f = fuzzOpen(in);
  if (f == nullptr) return 0;
  int units = -1;
  GeomSet *geometry = nullptr;
  Stock *stock = nullptr;
  ToolList tools = nullptr;
  TraceList curves = nullptr;
  MopList *operations = nullptr;
  MachineDef *machine = nullptr;
  const int st = archiveReadOldFile(version, f, &units, &geometry, &stock, nullptr, 0, &tools, &curves, 1, nullptr, 0,
                                    &operations, &machine);
  std::fclose(f);
  // Noted before the frees, which are given the addresses of these pointers. The check comes after
  // them, so a successful read and a failed one are cleaned up on the same path.
  const bool empty = !geometry && !stock && !tools && !curves && !operations && !machine;
  mopListFree(&operations);
  geomFree(&geometry);
  stockFree(&stock);
  ToolFreeList(&tools);
  traceFreeList(&curves);
  MachineFree(&machine);
  fuzzCheck(st == ST_OK || empty, kOld, "a failed read handed out part of the file", st);
  return 0;
}
