#include "machining/stock.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/geom.h"
#include "core/status.h"

namespace {

// The path when it is set and ends within its array, else null.
const char *pathOf(const StockSnapshot *snapshot) {
  const char *path = snapshot->filePath;
  if (!path[0] || !std::memchr(path, '\0', sizeof snapshot->filePath)) return nullptr;
  return path;
}

bool fileExists(const char *path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// A failed deletion is tried once more.
void removeFile(const char *path) {
  if (std::remove(path) != 0) std::remove(path);
}

}  // namespace

int stockSnapshotCreate(StockSnapshot **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  auto *snapshot = static_cast<StockSnapshot *>(std::calloc(1, sizeof(StockSnapshot)));
  if (!snapshot) return STATUS_ERR(ST_NO_MEMORY);
  *out = snapshot;
  return ST_OK;
}

int stockSnapshotFree(StockSnapshot **snapshot) {
  if (!snapshot || !*snapshot) return ST_OK;
  if (const char *path = pathOf(*snapshot)) removeFile(path);
  std::free(*snapshot);
  *snapshot = nullptr;
  return ST_OK;
}

int stockSnapshotIsValid(const StockSnapshot *snapshot) {
  if (!snapshot || !snapshot->owner) return 0;
  const char *path = pathOf(snapshot);
  return path && fileExists(path) ? 1 : 0;
}

int stockSnapshotDiscard(StockSnapshot *snapshot) {
  if (!snapshot) return STATUS_ERR(ST_BAD_ARGS);
  const char *path = pathOf(snapshot);
  if (path && fileExists(path)) removeFile(path);
  snapshot->owner = nullptr;
  snapshot->stamp = 0;
  return ST_OK;
}

int stockGetBox(const Stock *stock, BBox *out) {
  if (!stock || !out) return STATUS_ERR(ST_BAD_ARGS);
  if (stock->useGeometryBox && stock->geometry) return geomGetBox(stock->geometry, out);
  *out = stock->box;
  return ST_OK;
}
