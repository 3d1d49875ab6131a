#include "simulation/CutSim.h"

#include <cstdlib>
#include <cstring>

#include "core/MESHFaceSet.h"
#include "core/TRI.h"
#include "core/status.h"
#include "machining/StockArchive.h"
#include "machining/stock.h"
#include "simulation/GBUFF.h"
#include "simulation/GbuffTri_Fly.h"
#include "simulation/MWInterface.h"
#include "simulation/sim.h"

namespace {

const GBuff *gridOf(const CutSimModel *model) {
  return model && model->kind == CUTSIM_GRID ? model->grid : nullptr;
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
  GBUFFGetBox(grid, box);
  return ST_OK;
}

void CutSimTranslate(void * /*context*/, Stock *stock, const Point3 *v) {
  if (!stock || !stock->model || !v) return;
  GBUFFTranslate(stock->model->grid, v);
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
  status = GbuffTri_FlyWriteStl(&writer, g, 0, g->countX - 1, 0, g->countY - 1);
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

int CutSimBeginSimulation(Stock *stock, SimStepper **stepper) {
  if (!stock || !stepper || !*stepper || !stock->model) return STATUS_ERR(ST_NULL_REF);
  CutSimModel *model = stock->model;
  const int32_t stamp = TRINextStamp();
  (*stepper)->stamp = model->stamp = stamp;
  if (model->kind == CUTSIM_GRID && model->grid) {
    GBUFFClearCutMarks(model->grid);
    model->grid->stamp = stamp;
  }
  (*stepper)->model = model;
  return ST_OK;
}

int CutSimWriteArchive(const CutSimModel *model, SafeWriter *file) {
  if (!model || !file || !gridOf(model)) return STATUS_ERR(ST_BAD_ARGS);
  int status = binWriteInt16(file, static_cast<int16_t>(model->kind));
  if (status == ST_OK) status = binWriteInt16(file, static_cast<int16_t>(model->verifyMode));
  if (status == ST_OK) status = binWriteInt32(file, model->sessionMode);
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
  model->verifyMode = word2;
  model->sessionMode = word3;
  model->stamp = stamp;
  *out = model;
  return ST_OK;
}

int CutSimFreeModel(CutSimModel **model) {
  if (!model || !*model) return ST_OK;
  GBUFFFree(&(*model)->grid);
  MWInterfaceDestroySession(&(*model)->kit);
  MWInterfaceFreeToolRing(&(*model)->tools);
  MWInterfaceFreeToolRing(&(*model)->retiredTools);
  std::free(*model);
  *model = nullptr;
  return ST_OK;
}
