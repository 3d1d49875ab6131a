#include "simulation/CutSim.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/MESHFaceSet.h"
#include "core/TRI.h"
#include "core/numtext.h"
#include "core/status.h"
#include "machining/StockArchive.h"
#include "machining/stock.h"
#include "simulation/GBUFF.h"

namespace {

const GBuff *gridOf(const CutSimModel *model) {
  return model && model->kind == CUTSIM_GRID ? model->grid : nullptr;
}

// Centre of cell (i, j) at its height.
Point3 cellPoint(const GBuff *g, int32_t i, int32_t j) {
  return {g->box.minX + (i + 0.5) * g->stepX, g->box.minY + (j + 0.5) * g->stepY,
          static_cast<double>(g->heights[static_cast<int64_t>(j) * g->nx + i])};
}

void facet(std::string &text, const Point3 &a, const Point3 &b, const Point3 &c) {
  const Point3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
  Point3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  if (bsNormalize(&n) != ST_OK) n = {0, 0, 1};
  text += numtextString("facet normal %.9g %.9g %.9g\nouter loop\n", n.x, n.y, n.z);
  for (const Point3 *p : {&a, &b, &c}) text += numtextString("vertex %.9g %.9g %.9g\n", p->x, p->y, p->z);
  text += "endloop\nendfacet\n";
}

}  // namespace

int CutSimCreateGridModel(GBuff **grid, CutSimModel **out) {
  if (!grid || !*grid || !out) return STATUS_ERR(ST_BAD_ARGS);
  auto *model = static_cast<CutSimModel *>(std::calloc(1, sizeof(CutSimModel)));
  if (!model) return STATUS_ERR(ST_NO_MEMORY);
  model->kind = CUTSIM_GRID;
  model->grid = *grid;
  model->stamp = model->grid->stamp;
  *grid = nullptr;
  *out = model;
  return ST_OK;
}

int CutSimGetBox(const CutSimModel *model, BBox *box) {
  if (!model) return STATUS_ERR(ST_NULL_REF);
  if (!box) return STATUS_ERR(ST_BAD_ARGS);
  const GBuff *grid = gridOf(model);
  if (!grid) return STATUS_ERR(ST_NULL_REF);
  *box = grid->box;
  return ST_OK;
}

void CutSimTranslate(void * /*context*/, Stock *stock, const Point3 *v) {
  if (!stock || !stock->model || !v) return;
  GBuff *grid = stock->model->grid;
  if (!grid) return;
  grid->box.minX += v->x, grid->box.maxX += v->x;
  grid->box.minY += v->y, grid->box.maxY += v->y;
  grid->box.minZ += v->z, grid->box.maxZ += v->z;
  grid->floor += v->z;
  grid->floor2 += v->z;
  const float dz = static_cast<float>(v->z);
  for (int64_t k = 0; k < grid->cellCount; ++k) grid->heights[k] += dz;
}

int CutSimSaveSnapshot(Stock *stock, const char *path, StockSnapshot *snapshot) {
  if (!stock) return ST_OK;
  if (!snapshot) return STATUS_ERR(ST_BAD_ARGS);
  if (!stock->model) return STATUS_ERR(ST_NULL_REF);
  if (!gridOf(stock->model)) return STATUS_ERR(ST_BAD_ARGS);   // no kit for solid models yet
  const bool hasFile = snapshot->filePath[0] && std::memchr(snapshot->filePath, '\0', sizeof snapshot->filePath) &&
                       MESHFaceSetFileExists(snapshot->filePath);
  if (!hasFile) {
    if (!path || !path[0] || std::strlen(path) >= sizeof snapshot->filePath) return STATUS_ERR(ST_BAD_ARGS);
    std::memcpy(snapshot->filePath, path, std::strlen(path) + 1);
  }
  snapshot->owner = stock;
  const int status = stockWriteModelFile(stock, snapshot->filePath);
  if (status != ST_OK) return status;
  snapshot->stamp = stock->model->stamp = TRINextStamp();
  stock->loadedSnapshot = snapshot;
  return ST_OK;
}

int CutSimRestoreSnapshot(StockSnapshot *snapshot, Stock *stock) {
  if (!snapshot || !stock) return STATUS_ERR(ST_BAD_ARGS);
  if (!stock->model) return STATUS_ERR(ST_NULL_REF);
  if (stock->loadedSnapshot == snapshot && snapshot->stamp == stock->model->stamp) return ST_OK;
  if (!stockSnapshotIsValid(snapshot)) return ST_OK;
  if (!gridOf(stock->model)) return STATUS_ERR(ST_BAD_ARGS);
  const int status = stockReadModelFile(stock, snapshot->filePath);
  if (status != ST_OK) return status;
  snapshot->stamp = stock->model->stamp = TRINextStamp();
  stock->loadedSnapshot = snapshot;
  return ST_OK;
}

int CutSimExportStl(double /*tolerance*/, const Stock *stock, const char *path) {
  if (!stock || !stock->model) return STATUS_ERR(ST_NULL_REF);
  const GBuff *g = gridOf(stock->model);
  if (!path || !path[0] || !g || !g->heights) return STATUS_ERR(ST_BAD_ARGS);
  SafeWriter writer;
  int status = safeWriterOpen(path, &writer);
  if (status != ST_OK) return status;
  std::string text = "solid ZQ Simulation Model\n";
  for (int32_t j = 0; j + 1 < g->ny && status == ST_OK; ++j) {
    for (int32_t i = 0; i + 1 < g->nx; ++i) {
      const Point3 a = cellPoint(g, i, j), b = cellPoint(g, i + 1, j), c = cellPoint(g, i + 1, j + 1),
                   d = cellPoint(g, i, j + 1);
      facet(text, a, b, c);
      facet(text, a, c, d);
    }
    status = binWriteBytes(&writer, text.data(), text.size());
    text.clear();
  }
  text += "endsolid ZQ Simulation Model\n";
  if (status == ST_OK) status = binWriteBytes(&writer, text.data(), text.size());
  if (status != ST_OK) {
    safeWriterAbandon(&writer);
    return status;
  }
  return safeWriterCommit(&writer);
}

int CutSimGetTurnedProfile(const Point3 * /*point*/, const Point3 * /*direction*/, const CutSimModel *model,
                           TraceList *out) {
  if (!model) return STATUS_ERR(ST_NULL_REF);
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  traceFreeList(out);
  return ST_OK;   // a grid has no turned profile; solids come with the kit
}

int CutSimWriteArchive(const CutSimModel *model, SafeWriter *file) {
  if (!model || !file || !gridOf(model)) return STATUS_ERR(ST_BAD_ARGS);
  int status = binWriteInt16(file, model->kind);
  if (status == ST_OK) status = binWriteInt16(file, model->word2);
  if (status == ST_OK) status = binWriteInt32(file, model->word3);
  if (status == ST_OK) status = binWriteInt32(file, model->stamp);
  if (status == ST_OK) status = StockArchiveWriteGrid(file, model->grid);
  return status;
}

int CutSimReadArchive(BinReader *file, CutSimModel **out) {
  if (!file || !out) return STATUS_ERR(ST_BAD_ARGS);
  int16_t kind = 0, word2 = 0;
  int32_t word3 = 0, stamp = 0;
  int status = binReadInt16(file, &kind);
  if (status == ST_OK) status = binReadInt16(file, &word2);
  if (status == ST_OK) status = binReadInt32(file, &word3);
  if (status == ST_OK) status = binReadInt32(file, &stamp);
  if (status != ST_OK) return status;
  if (kind != CUTSIM_GRID || TRIRaiseStampCounter(stamp) < 0) return STATUS_ERR(ST_READ_FAILED);
  GBuff *grid = nullptr;
  if ((status = StockArchiveReadGrid(file, &grid)) != ST_OK) return status;
  CutSimModel *model = nullptr;
  if ((status = CutSimCreateGridModel(&grid, &model)) != ST_OK) {
    GBUFFFree(&grid);
    return status;
  }
  model->word2 = word2;
  model->word3 = word3;
  model->stamp = stamp;
  *out = model;
  return ST_OK;
}

int CutSimFreeModel(CutSimModel **model) {
  if (!model || !*model) return ST_OK;
  GBUFFFree(&(*model)->grid);
  std::free(*model);
  *model = nullptr;
  return ST_OK;
}
