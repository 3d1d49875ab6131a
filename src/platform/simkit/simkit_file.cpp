// The kit's own file of a stock: "SPSIMKIT", int32 version, then length-framed records
// (int32 tag, int32 payload length, payload), little-endian:
//   tag 1, the grid (48 bytes): double tolerance, double unit, int64 origin x, int64 origin z,
//          int64 tile size, int32 tiles along x, int32 tiles along z; first and once;
//   tag 2, a tile: int32 tile index, int32 loops, per loop int32 points and the points as int64
//          x, int64 z, every point inside the tile's square; once per tile that holds material;
//   tag 3, a solid (version 2): uint64 FNV-1a checksum of the stream, then Open CASCADE's binary
//          shape stream; at most once, after the grid; the tiles then hold its turned envelope;
//   tag 0, the end: no payload.
// Records of other tags are skipped. A stream is only handed to Open CASCADE when its checksum
// matches, and what it gives must be valid solids within the grid's reach. The reader checks every count and length against the bytes
// that remain in its record before anything is reserved.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "core/status.h"
#include "platform/simkit/simkit_solid.h"
#include "platform/simkit/simkit_stock.h"

using namespace simkit;

namespace {

constexpr char kMagic[8] = {'S', 'P', 'S', 'I', 'M', 'K', 'I', 'T'};
enum : int32_t { kTagEnd = 0, kTagGrid = 1, kTagTile = 2, kTagSolid = 3 };
constexpr int32_t kGridBytes = 48;
constexpr int64_t kPointBytes = 16;

int writeInt64(SafeWriter *w, int64_t value) {
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(uint64_t(value) >> (8 * i));
  return binWriteBytes(w, bytes, sizeof bytes);
}

int readInt64(BinReader *r, int64_t *value) {
  unsigned char bytes[8];
  const int status = binReadBytes(r, bytes, sizeof bytes);
  if (status != ST_OK) return status;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t(bytes[i]) << (8 * i);
  *value = int64_t(bits);
  return ST_OK;
}

int64_t tileBytes(const Tile &tile) {
  int64_t n = 8;
  for (const Path &path : tile.paths) n += 4 + kPointBytes * int64_t(path.size());
  return n;
}

int damaged() { return STATUS_ERR(ST_READ_FAILED); }

uint64_t checksumOf(const std::string &bytes) {
  uint64_t h = 1469598103934665603ull;
  for (const char c : bytes) {
    h ^= uint64_t(static_cast<unsigned char>(c));
    h *= 1099511628211ull;
  }
  return h;
}

int readSolid(BinReader *r, SimkitStock *s) {
  int64_t checksum = 0;
  int status = readInt64(r, &checksum);
  if (status != ST_OK) return status;
  std::string bytes(size_t(r->remaining), '\0');
  if (!bytes.empty() && (status = binReadBytes(r, bytes.data(), bytes.size())) != ST_OK) return status;
  if (checksumOf(bytes) != uint64_t(checksum)) return damaged();
  return solidFromBytes(bytes, s);
}

// The grid record's values, checked as the stock maker would have made them.
int readGrid(BinReader *r, SimkitStock *s) {
  int64_t originX = 0, originY = 0, tileSize = 0;
  int status = binReadDouble(r, &s->tolerance);
  if (status == ST_OK) status = binReadDouble(r, &s->unit);
  if (status == ST_OK) status = readInt64(r, &originX);
  if (status == ST_OK) status = readInt64(r, &originY);
  if (status == ST_OK) status = readInt64(r, &tileSize);
  if (status == ST_OK) status = binReadInt32(r, &s->tilesX);
  if (status == ST_OK) status = binReadInt32(r, &s->tilesY);
  if (status != ST_OK) return status;
  const double tol = s->tolerance, unit = s->unit;
  if (!std::isfinite(tol) || !(tol > 0.0) || !std::isfinite(unit) || !(unit > 0.0) ||
      unit > tol / kMinStepsPerTolerance || unit < tol / kStepsPerTolerance * (1.0 - 1e-9))
    return damaged();
  const int64_t limit = int64_t(kCoordinateLimit);
  if (s->tilesX < 1 || s->tilesY < 1 || s->tilesX > kTilesAlongLongerSide || s->tilesY > kTilesAlongLongerSide ||
      tileSize < 1 || tileSize > limit || originX < 0 || originX > limit || originY < -limit || originY > limit ||
      originX + tileSize * s->tilesX > limit || originY + tileSize * s->tilesY > limit)
    return damaged();
  s->originX = originX;
  s->originY = originY;
  s->tileSize = tileSize;
  s->tiles.resize(size_t(s->tilesX) * size_t(s->tilesY));
  return ST_OK;
}

int readTile(BinReader *r, SimkitStock *s, std::vector<char> *seen) {
  int32_t index = 0, loops = 0;
  int status = binReadInt32(r, &index);
  if (status == ST_OK) status = binReadInt32(r, &loops);
  if (status != ST_OK) return status;
  if (index < 0 || size_t(index) >= s->tiles.size() || (*seen)[size_t(index)]) return damaged();
  (*seen)[size_t(index)] = 1;
  if (binCheckCount(r, loops, 4 + 3 * kPointBytes) != ST_OK) return damaged();
  const Box square = boxOf({tileSquare(*s, index % s->tilesX, index / s->tilesX)});
  Tile &tile = s->tiles[size_t(index)];
  tile.paths.reserve(size_t(loops));
  for (int32_t k = 0; k < loops; ++k) {
    int32_t points = 0;
    status = binReadInt32(r, &points);
    if (status != ST_OK) return status;
    if (points < 3 || binCheckCount(r, points, kPointBytes) != ST_OK) return damaged();
    Path path(static_cast<size_t>(points));
    for (IntPoint &p : path) {
      int64_t x = 0, y = 0;
      status = readInt64(r, &x);
      if (status == ST_OK) status = readInt64(r, &y);
      if (status != ST_OK) return status;
      if (x < square.minX || x > square.maxX || y < square.minY || y > square.maxY) return damaged();
      p = {x, y};
    }
    tile.paths.push_back(std::move(path));
  }
  updateTileBox(&tile);
  return ST_OK;
}

int readStock(BinReader *r, SimkitStock *s) {
  char magic[sizeof kMagic];
  int32_t version = 0;
  int status = binReadBytes(r, magic, sizeof magic);
  if (status == ST_OK) status = binReadInt32(r, &version);
  if (status != ST_OK) return status;
  if (std::memcmp(magic, kMagic, sizeof magic) != 0 || version < 1 || version > SIMKIT_FILE_VERSION) return damaged();
  bool haveGrid = false, haveSolid = false;
  std::vector<char> seen;
  for (;;) {
    int32_t tag = 0, length = 0;
    status = binReadInt32(r, &tag);
    if (status == ST_OK) status = binReadInt32(r, &length);
    if (status != ST_OK) return status;
    if (length < 0 || uint64_t(length) > r->remaining) return damaged();
    // The record's own budget: its fields must use up exactly its length.
    BinReader record{r->file, uint64_t(length)};
    r->remaining -= uint64_t(length);
    if (tag == kTagEnd) return length == 0 && haveGrid ? ST_OK : damaged();
    if (tag == kTagGrid) {
      if (haveGrid || length != kGridBytes) return damaged();
      status = readGrid(&record, s);
      haveGrid = true;
      seen.assign(s->tiles.size(), 0);
    } else if (tag == kTagTile) {
      if (!haveGrid) return damaged();
      status = readTile(&record, s, &seen);
    } else if (tag == kTagSolid && version >= 2) {
      if (!haveGrid || haveSolid || length < 8) return damaged();
      haveSolid = true;
      status = readSolid(&record, s);
    } else {
      status = binSkip(&record, record.remaining);
    }
    if (status != ST_OK) return status;
    if (record.remaining != 0) return damaged();
  }
}

}  // namespace

int simkitStockWrite(const SimkitStock *stock, SafeWriter *writer) {
  if (stock == nullptr || writer == nullptr || writer->file == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  for (const Tile &tile : stock->tiles)
    if (tileBytes(tile) > INT32_MAX) return STATUS_ERR(ST_BAD_ARGS);
  std::string solid;
  if (stock->solid) {
    int status = ST_OK;
    try {
      status = solidToBytes(*stock, &solid);
    } catch (const std::bad_alloc &) {
      status = STATUS_ERR(ST_NO_MEMORY);
    }
    if (status != ST_OK) return status;
    if (solid.size() > size_t(INT32_MAX) - 8) return STATUS_ERR(ST_BAD_ARGS);
  }
  // A profile stock's file stays one the first version reads.
  binWriteBytes(writer, kMagic, sizeof kMagic);
  binWriteInt32(writer, stock->solid ? SIMKIT_FILE_VERSION : 1);
  binWriteInt32(writer, kTagGrid);
  binWriteInt32(writer, kGridBytes);
  binWriteDouble(writer, stock->tolerance);
  binWriteDouble(writer, stock->unit);
  writeInt64(writer, stock->originX);
  writeInt64(writer, stock->originY);
  writeInt64(writer, stock->tileSize);
  binWriteInt32(writer, stock->tilesX);
  binWriteInt32(writer, stock->tilesY);
  for (size_t index = 0; index < stock->tiles.size() && writer->failed == ST_OK; ++index) {
    const Tile &tile = stock->tiles[index];
    if (tile.paths.empty()) continue;
    binWriteInt32(writer, kTagTile);
    binWriteInt32(writer, int32_t(tileBytes(tile)));
    binWriteInt32(writer, int32_t(index));
    binWriteInt32(writer, int32_t(tile.paths.size()));
    for (const Path &path : tile.paths) {
      binWriteInt32(writer, int32_t(path.size()));
      for (const IntPoint &p : path) {
        writeInt64(writer, p.X);
        writeInt64(writer, p.Y);
      }
    }
  }
  if (stock->solid) {
    binWriteInt32(writer, kTagSolid);
    binWriteInt32(writer, int32_t(8 + solid.size()));
    writeInt64(writer, int64_t(checksumOf(solid)));
    if (!solid.empty()) binWriteBytes(writer, solid.data(), solid.size());
  }
  binWriteInt32(writer, kTagEnd);
  binWriteInt32(writer, 0);
  if (writer->failed != ST_OK) return STATUS_ERR(writer->failed);
  return ST_OK;
}

int simkitStockRead(BinReader *reader, SimkitStock **out) {
  if (reader == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  auto *stock = new (std::nothrow) SimkitStock;
  if (stock == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  int status = ST_OK;
  try {
    status = readStock(reader, stock);
  } catch (const std::bad_alloc &) {
    status = STATUS_ERR(ST_NO_MEMORY);
  }
  if (status != ST_OK) {
    delete stock;
    return status;
  }
  *out = stock;
  return ST_OK;
}

int simkitStockSave(const SimkitStock *stock, const char *path) {
  if (stock == nullptr || path == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  SafeWriter w;
  int status = safeWriterOpen(path, &w);
  if (status != ST_OK) return status;
  status = simkitStockWrite(stock, &w);
  if (status != ST_OK) {
    safeWriterAbandon(&w);
    return status;
  }
  return safeWriterCommit(&w);
}

int simkitStockLoad(const char *path, SimkitStock **out) {
  if (path == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return STATUS_ERR(ST_FILE_NOT_FOUND);
  const int64_t size = fileioBytesLeft(f);
  BinReader r;
  binReaderInit(&r, f, size > 0 ? uint64_t(size) : 0);
  const int status = simkitStockRead(&r, out);
  std::fclose(f);
  return status;
}
