/*
 * Writes a stock to the part file and reads it back in the layouts of several file versions,
 * together with the height-grid block. The version number picks the form of the model block and
 * decides whether a profile follows. Fields pass through two small wrappers that remember the
 * first error and turn later calls into no-ops, so long runs of fields need one check at the end.
 * The stock readers each start from a zeroed stock, fill it in file order and end in one common
 * routine that either completes the stock or frees it.
 */
#include "machining/StockArchive.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/TRI.h"
#include "core/GeomArchive.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/mesharchive.h"
#include "core/status.h"
#include "machining/stock.h"
#include "simulation/CutSim.h"
#include "simulation/GBUFF.h"
#include "trace/trace_record.h"

namespace {

constexpr int32_t kMaxPathBytes = 1024;   // the model path field, terminator included

// Versions are doubles, and a value such as 5.2 has no exact binary form, hence the tolerance
// instead of ==.
bool isVersion(double version, double v) { return std::fabs(version - v) < 1e-9; }

// The form of the model block a version stores.
enum class ModelForm { None, GridDoubles, GridFloats, SimModel };

ModelForm modelFormOf(double version) {
  if (version <= 2.5 + 1e-9) return ModelForm::GridDoubles;
  if (version <= 3 + 1e-9) return ModelForm::GridFloats;
  if (isVersion(version, 4) || version >= 5 - 1e-9) return ModelForm::SimModel;
  return ModelForm::None;
}

// An exact match, not a lower bound: a version above 5.2 would neither write nor read the profile
// flag.
bool storesProfile(double version) { return isVersion(version, 5.2); }

// Fields read with a sticky status; numbers must be finite, stamps in range.
struct In {
  BinReader *r;
  int status = ST_OK;
  void i32(int32_t &v) {
    if (status == ST_OK) status = binReadInt32(r, &v);
  }
  void f64(double &v) {
    if (status == ST_OK) status = binReadDouble(r, &v);
    if (status == ST_OK && !std::isfinite(v)) status = STATUS_ERR(ST_READ_FAILED);
  }
  // The stamp is also passed to TRIRaiseStampCounter, and a negative result from there fails the
  // read. This happens as soon as the field is read, so the counter call stands even if a later
  // field turns out damaged.
  void stamp(int32_t &v) {
    i32(v);
    if (status == ST_OK && TRIRaiseStampCounter(v) < 0) status = STATUS_ERR(ST_READ_FAILED);
  }
  void box(BBox &b) { f64(b.minX), f64(b.minY), f64(b.minZ), f64(b.maxX), f64(b.maxY), f64(b.maxZ); }
  void fail() {
    if (status == ST_OK) status = STATUS_ERR(ST_READ_FAILED);
  }
};

struct Out {
  SafeWriter *w;
  int status = ST_OK;
  void i32(int32_t v) {
    if (status == ST_OK) status = binWriteInt32(w, v);
  }
  void f64(double v) {
    if (status == ST_OK) status = binWriteDouble(w, v);
  }
  void box(const BBox &b) { f64(b.minX), f64(b.minY), f64(b.minZ), f64(b.maxX), f64(b.maxY), f64(b.maxZ); }
};

int writeGrid(SafeWriter *file, const GBuff *grid, bool doubles) {
  if (!file) return STATUS_ERR(ST_BAD_ARGS);
  if (!grid) return ST_OK;
  Out out{file};
  out.i32(grid->stamp);
  out.i32(grid->contentKind);
  out.i32(grid->scanFlags);
  BBox box;
  GBUFFGetBox(grid, &box);
  out.box(box);
  out.f64(grid->cellSize);
  out.f64(grid->stepX), out.f64(grid->stepY);
  out.i32(grid->countX), out.i32(grid->countY);
  out.f64(grid->tolerance);
  out.f64(grid->baseZ), out.f64(grid->floorZ);
  // The product is formed in 64 bits: 70000 by 70000 cells is 4.9 billion and would overflow an
  // int32.
  const int64_t count = int64_t(grid->countX) * grid->countY;
  if (!grid->heights || grid->countX <= 0 || grid->countY <= 0 || count > grid->cellCapacity)
    return STATUS_ERR(ST_BAD_ARGS);
  for (int64_t k = 0; k < count && out.status == ST_OK; ++k) {
    if (doubles)
      out.f64(grid->heights[k]);
    else if (out.status == ST_OK)
      out.status = binWriteFloat(file, grid->heights[k]);
  }
  // A grid without flags still writes one zero per cell, because the reader expects as many flags
  // as heights.
  for (int64_t k = 0; k < count && out.status == ST_OK; ++k) out.i32(grid->cellFlags ? grid->cellFlags[k] : 0);
  return out.status;
}

// The new grid reaches the caller only after the last flag was read; on an error after its
// creation it is freed here and *out is not touched.
int readGrid(BinReader *file, bool doubles, GBuff **out) {
  if (!file || !out) return STATUS_ERR(ST_BAD_ARGS);
  GBuff *grid = nullptr;
  int status = GBUFFCreateEmpty(&grid);
  if (status != ST_OK) return status;
  In in{file};
  in.stamp(grid->stamp);
  in.i32(grid->contentKind);
  in.i32(grid->scanFlags);
  BBox box{};
  in.box(box);
  grid->minX = box.minX, grid->minY = box.minY, grid->minZ = box.minZ;
  grid->maxX = box.maxX, grid->maxY = box.maxY, grid->maxZ = box.maxZ;
  in.f64(grid->cellSize);
  in.f64(grid->stepX), in.f64(grid->stepY);
  in.i32(grid->countX), in.i32(grid->countY);
  in.f64(grid->tolerance);
  in.f64(grid->baseZ), in.f64(grid->floorZ);
  if (in.status == ST_OK) {
    // Heights and flags must fit in what is left before anything is allocated.
    const uint64_t perCell = (doubles ? 8 : 4) + 4;
    // A cell takes 12 bytes with double heights and 8 with float heights, so a 100 by 50 float
    // grid needs 40000 more bytes in the reader. Testing the signs first keeps two negative counts
    // from passing as a positive product.
    if (grid->countX <= 0 || grid->countY <= 0 ||
        binCheckCount(file, int64_t(grid->countX) * grid->countY, perCell) != ST_OK)
      in.fail();
  }
  if (in.status == ST_OK) in.status = GBUFFAllocHeights(grid);
  if (in.status == ST_OK) in.status = GBUFFAllocCellFlags(grid);
  for (int32_t k = 0; k < grid->cellCapacity && in.status == ST_OK; ++k) {
    if (doubles) {
      // Memory holds heights as float whichever form the file has; f64 has already refused
      // non-finite input before the value is narrowed.
      double h = 0;
      in.f64(h);
      grid->heights[k] = static_cast<float>(h);
    } else {
      // This read bypasses the wrapper's f64, so it has to make the finite test itself.
      in.status = binReadFloat(file, &grid->heights[k]);
      if (in.status == ST_OK && !std::isfinite(grid->heights[k])) in.fail();
    }
  }
  for (int32_t k = 0; k < grid->cellCapacity && in.status == ST_OK; ++k) in.i32(grid->cellFlags[k]);
  if (in.status != ST_OK) {
    GBUFFFree(&grid);
    return in.status;
  }
  *out = grid;
  return ST_OK;
}

// A grid block read and dropped: the stock has no model yet.
int skipGrid(BinReader *file, bool doubles) {
  // The block has no length field, so it is parsed in full to bring the reader to the next
  // section. If readGrid fails, grid is still null when it is freed.
  GBuff *grid = nullptr;
  const int status = readGrid(file, doubles, &grid);
  GBUFFFree(&grid);
  return status;
}

void writeHead(Out &out, const Stock *stock) {
  out.i32(stock->kind);
  out.i32(stock->metric);
  out.box(stock->box);
  out.f64(stock->margins.x), out.f64(stock->margins.y), out.f64(stock->margins.z);
  out.f64(stock->offsetDistance);
  out.i32(stock->stamp);
  out.i32(stock->useGeometryBox);
  // n excludes the terminator while the stored length includes it, so an empty path is written as
  // length 1 and one zero byte.
  const size_t n = strnlen(stock->modelPath, sizeof stock->modelPath - 1);
  out.i32(static_cast<int32_t>(n + 1));
  if (out.status == ST_OK) out.status = binWriteBytes(out.w, stock->modelPath, n);
  if (out.status == ST_OK) out.status = binWriteUInt8(out.w, 0);
}

// Fields 1 to 9. The stored model path is checked and dropped: it names a file of whoever wrote
// the part file, and this stock gets a file of its own.
void readHead(In &in, Stock *stock) {
  in.i32(stock->kind);
  in.i32(stock->metric);
  in.box(stock->box);
  in.f64(stock->margins.x), in.f64(stock->margins.y), in.f64(stock->margins.z);
  in.f64(stock->offsetDistance);
  in.stamp(stock->stamp);
  in.i32(stock->useGeometryBox);
  int32_t n = 0;
  in.i32(n);
  if (in.status != ST_OK) return;
  // The range test must come before the skip: a negative length cast to uint64_t would become a
  // huge count.
  if (n < 1 || n > kMaxPathBytes) return in.fail();
  if (in.status == ST_OK) in.status = binSkip(in.r, static_cast<uint64_t>(n));
}

// A new stock with an empty snapshot and a model file name of this program's own.
int newStock(Stock **out) {
  // The cleared memory matters: the optional parts stay null until they are read, and finishStock
  // may have to free the stock at any stage.
  auto *stock = static_cast<Stock *>(std::calloc(1, sizeof(Stock)));
  if (!stock) return STATUS_ERR(ST_NO_MEMORY);
  *out = stock;
  return ST_OK;
}

// Takes over the stock together with the status of the read so far. On an earlier error, or if the
// snapshot or path cannot be made, the stock is freed and *out keeps its value.
int finishStock(int status, Stock *stock, Stock **out) {
  if (status == ST_OK) status = stockSnapshotCreate(&stock->snapshot);
  if (status == ST_OK) status = stockMakeModelPath(stock->modelPath, sizeof stock->modelPath);
  if (status != ST_OK) {
    stockFree(&stock);
    return status;
  }
  *out = stock;
  return ST_OK;
}

// The start of a version 1 or 2 stock: the head, then a grid of doubles that is skipped.
int readOldStart(BinReader *file, Stock *stock) {
  // These layouts have no hasModel word; the grid follows the head directly and is skipped
  // unconditionally.
  In in{file};
  readHead(in, stock);
  return in.status == ST_OK ? skipGrid(file, true) : in.status;
}

}  // namespace

int StockArchiveWriteGrid(SafeWriter *file, const GBuff *grid) { return writeGrid(file, grid, false); }
int StockArchiveWriteGridDoubles(SafeWriter *file, const GBuff *grid) { return writeGrid(file, grid, true); }
int StockArchiveReadGrid(BinReader *file, GBuff **out) { return readGrid(file, false, out); }
int StockArchiveReadGridDoubles(BinReader *file, GBuff **out) { return readGrid(file, true, out); }

int StockArchiveWrite(double version, SafeWriter *file, const Stock *stock) {
  if (!file || !file->file || !stock) return STATUS_ERR(ST_BAD_ARGS);
  Out out{file};
  writeHead(out, stock);
  const ModelForm form = modelFormOf(version);
  // Only a model of grid kind can be stored; for others grid stays null and the flag below is
  // written as 0.
  const GBuff *grid = stock->model && stock->model->kind == CUTSIM_GRID ? stock->model->grid : nullptr;
  // The simulation rebuilds its model, so the current versions store none.
  const bool hasModel = grid && (form == ModelForm::GridDoubles || form == ModelForm::GridFloats);
  out.i32(hasModel ? 1 : 0);
  if (out.status != ST_OK) return out.status;
  int status = ST_OK;
  if (hasModel) status = writeGrid(file, grid, form == ModelForm::GridDoubles);
  if (status == ST_OK) status = GeomArchiveWrite(version, file, stock->geometry);
  // The flag is written even without a profile, so that the reader at this version finds it in
  // either case.
  if (status == ST_OK && storesProfile(version)) {
    status = binWriteInt32(file, stock->profile ? 1 : 0);
    if (status == ST_OK && stock->profile) status = traceWrite(version, file, stock->profile);
  }
  return status;
}

int StockArchiveRead(double version, BinReader *file, Stock **out) {
  if (!file || !out) return STATUS_ERR(ST_BAD_ARGS);
  Stock *stock = nullptr;
  int status = newStock(&stock);
  if (status != ST_OK) return status;
  In in{file};
  readHead(in, stock);
  int32_t hasModel = 0;
  in.i32(hasModel);
  status = in.status;
  // Only the value 1 announces a block; any other value is taken as no model. The simulation
  // record needs stock->metric, which readHead has filled by now.
  if (status == ST_OK && hasModel == 1) {
    switch (modelFormOf(version)) {
      case ModelForm::GridDoubles: status = skipGrid(file, true); break;
      case ModelForm::GridFloats: status = skipGrid(file, false); break;
      case ModelForm::SimModel: status = CutSimReadArchiveUnits(file, stock->metric, &stock->model); break;
      case ModelForm::None: break;
    }
  }
  if (status == ST_OK) status = GeomArchiveRead(version, file, &stock->geometry);
  if (status == ST_OK && storesProfile(version)) {
    int32_t hasProfile = 0;
    status = binReadInt32(file, &hasProfile);
    if (status == ST_OK && hasProfile == 1) status = traceRead(version, file, &stock->profile);
  }
  return finishStock(status, stock, out);
}

int StockArchiveReadV2(BinReader *file, Stock **out) {
  if (!file || !out) return STATUS_ERR(ST_BAD_ARGS);
  Stock *stock = nullptr;
  int status = newStock(&stock);
  if (status != ST_OK) return status;
  status = readOldStart(file, stock);
  if (status == ST_OK) status = GeomArchiveReadOld(file, &stock->geometry);
  return finishStock(status, stock, out);
}

int StockArchiveReadV1(BinReader *file, Stock **out) {
  if (!file || !out) return STATUS_ERR(ST_BAD_ARGS);
  Stock *stock = nullptr;
  int status = newStock(&stock);
  if (status != ST_OK) return status;
  status = readOldStart(file, stock);
  int32_t hasMesh = 0;
  if (status == ST_OK) status = binReadInt32(file, &hasMesh);
  if (status == ST_OK && hasMesh == 1) {
    // The mesh belongs to this block until geomAddMesh succeeds, after which the geometry set
    // holds it. On a failure at any of the three steps it is freed here, and finishStock frees the
    // rest. Without a mesh the geometry stays null.
    Mesh *mesh = nullptr;
    status = mesharchiveReadTopology(file, &mesh);
    if (status == ST_OK) status = geomCreate(0, GEOM_KIND_OTHER, &stock->geometry);
    if (status == ST_OK) status = geomAddMesh(mesh, stock->geometry);
    if (status != ST_OK) meshFree(&mesh);
  }
  return finishStock(status, stock, out);
}
