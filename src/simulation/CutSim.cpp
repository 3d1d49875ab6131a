/*
 * Routes work on a stock's simulation model to the height grid or the kit, chosen by the model's
 * kind. The stock owns the model, and a stepper only borrows the pointer that
 * CutSimBeginSimulation gives it, so that call must be repeated after CutSimCreateModel replaces
 * the model. CutSimBeginOperation then prepares each operation and CutSimCutMove cuts its moves.
 * Stamps link the model to snapshot files: a restore skips reading when the snapshot is the loaded
 * one and both stamps agree.
 */
#include "simulation/CutSim.h"

#include <cstdlib>
#include <cstring>

#include "core/MESHFaceSet.h"
#include "core/TRI.h"
#include "core/status.h"
#include "machining/StockArchive.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "simulation/CutSim_sweep.h"
#include "simulation/GBUFF.h"
#include "simulation/GbuffTri_Fly.h"
#include "simulation/MWInterface.h"
#include "simulation/sim.h"

namespace {

// Null covers three cases at once: no model, a kit model, or a grid model without its grid.
const GBuff *gridOf(const CutSimModel *model) {
  return model && model->kind == CUTSIM_GRID ? model->grid : nullptr;
}

// Also false for a null model, so a false answer does not prove that a grid exists.
bool isKit(const CutSimModel *model) { return model && model->kind == CUTSIM_SOLID; }

const Mop *currentMop(const SimStepper *s) {
  // The ring node's data points to a Mop pointer, not to the Mop itself, hence the double
  // indirection.
  if (!s || !s->currentOperation || !s->currentOperation->data) return nullptr;
  return *static_cast<Mop *const *>(s->currentOperation->data);
}

// The kit's facet tolerance for an export at `tolerance` in the stock's units.
double kitFacetTolerance(int metric, double tolerance) {
  if (metric) return tolerance <= 0.1 ? 0.06 : 0.01;
  return tolerance <= 0.01 ? 0.006 : 0.001;
}

}  // namespace

int CutSimCreateGridModel(GBuff **grid, CutSimModel **out) {
  if (!grid || !*grid || !out) return STATUS_ERR(ST_BAD_ARGS);
  // The zeroed record leaves the kit and both tool rings null, which is what CutSimFreeModel later
  // finds in a grid model.
  auto *model = static_cast<CutSimModel *>(std::calloc(1, sizeof(CutSimModel)));
  if (!model) return STATUS_ERR(ST_NO_MEMORY);
  model->kind = CUTSIM_GRID;
  model->grid = *grid;
  model->stamp = model->grid->stamp;
  *grid = nullptr;
  *out = model;
  return ST_OK;
}

// Drops the pointers without freeing them, so it suits only a record that owns nothing yet; the
// kind, modes and stamp stay as they were.
int CutSimInitModel(CutSimModel *model) {
  if (!model) return STATUS_ERR(ST_NULL_REF);
  model->grid = nullptr;
  model->kit = nullptr;
  model->tools = nullptr;
  model->retiredTools = nullptr;
  return ST_OK;
}

int CutSimCreateModel(int kind, int verifyMode, int level, const char *snapshotPath, const GeomSet *part,
                      Ring * /*operations*/, Stock *stock) {
  if (!stock) return STATUS_ERR(ST_NULL_REF);
  if (kind != CUTSIM_GRID && kind != CUTSIM_SOLID) return STATUS_ERR(ST_BAD_ARGS);
  auto *model = static_cast<CutSimModel *>(std::calloc(1, sizeof(CutSimModel)));
  if (!model) return STATUS_ERR(ST_NO_MEMORY);
  CutSimInitModel(model);
  model->kind = kind;
  model->verifyMode = verifyMode;
  // The new model is built beside the old one; stock->model is replaced only after the build
  // succeeds.
  int status = kind == CUTSIM_SOLID ? MWInterfaceCreateModel(stock->metric, level, part, stock, model)
                                    : stockBuildGrid(stock->metric, level, part, stock, &model->grid);
  // A builder that reports success but delivers no grid counts as a failure, so a grid model is
  // never installed empty.
  if (status == ST_OK && kind == CUTSIM_GRID && !model->grid) status = STATUS_ERR(ST_BAD_ARGS);
  if (status != ST_OK) {
    CutSimFreeModel(&model);
    return status;
  }
  model->stamp = TRINextStamp();
  if (model->grid) model->grid->stamp = model->stamp;
  CutSimFreeModel(&stock->model);
  stock->model = model;
  // The new model matches no saved file yet; a successful save below sets this again.
  stock->loadedSnapshot = nullptr;
  if (snapshotPath && snapshotPath[0] && stock->snapshot) {
    status = CutSimSaveSnapshot(stock, snapshotPath, stock->snapshot);
    if (status != ST_OK) {
      // The previous model is already freed here, so a failed save leaves the stock with no model
      // at all.
      CutSimFreeModel(&stock->model);
      return status;
    }
  }
  return ST_OK;
}

int CutSimGetBox(const CutSimModel *model, BBox *box) {
  if (!model) return STATUS_ERR(ST_NULL_REF);
  if (!box) return STATUS_ERR(ST_BAD_ARGS);
  if (isKit(model)) return MWInterfaceGetStockBox(model->kit, box);
  const GBuff *grid = gridOf(model);
  if (!grid) return STATUS_ERR(ST_NULL_REF);
  GBUFFGetBox(grid, box);
  return ST_OK;
}

void CutSimTranslate(void *context, Stock *stock, const Point3 *v) {
  if (!stock || !stock->model || !v) return;
  if (isKit(stock->model)) {
    if (stock->model->kit) MWInterfaceTranslateStock(static_cast<const GeomSet *>(context), stock, v);
    return;
  }
  GBUFFTranslate(stock->model->grid, v);
}

int CutSimSaveSnapshot(Stock *stock, const char *path, StockSnapshot *snapshot) {
  if (!stock) return ST_OK;
  if (!snapshot) return STATUS_ERR(ST_BAD_ARGS);
  if (!stock->model) return STATUS_ERR(ST_NULL_REF);
  const bool kit = isKit(stock->model);
  if (!kit && !gridOf(stock->model)) return STATUS_ERR(ST_BAD_ARGS);
  // The memchr test proves the stored path is terminated before it is used as a string. A stored
  // path whose file is gone is replaced by the caller's path.
  const bool hasFile = snapshot->filePath[0] && std::memchr(snapshot->filePath, '\0', sizeof snapshot->filePath) &&
                       MESHFaceSetFileExists(snapshot->filePath);
  if (!hasFile) {
    // A path as long as the buffer is refused because its terminator would not fit: n bytes hold
    // at most n - 1 characters.
    if (!path || !path[0] || std::strlen(path) >= sizeof snapshot->filePath) return STATUS_ERR(ST_BAD_ARGS);
    std::memcpy(snapshot->filePath, path, std::strlen(path) + 1);
  }
  snapshot->owner = stock;
  // Both writers go through a temporary file renamed over the path: a failed write keeps the old file.
  const int status = kit ? MWInterfaceSaveModel(snapshot->filePath, stock) : stockWriteModelFile(stock, snapshot->filePath);
  if (status != ST_OK) return status;
  // Stamps change only after a successful write, so a failed save cannot pass for the loaded
  // snapshot.
  snapshot->stamp = stock->model->stamp = TRINextStamp();
  stock->loadedSnapshot = snapshot;
  return ST_OK;
}

int CutSimRestoreSnapshot(StockSnapshot *snapshot, Stock *stock) {
  if (!snapshot || !stock) return STATUS_ERR(ST_BAD_ARGS);
  if (!stock->model) return STATUS_ERR(ST_NULL_REF);
  // Example: a save stamps both 7 and a restore returns here; once a new run stamps the model 8,
  // the same restore reads the file.
  if (stock->loadedSnapshot == snapshot && snapshot->stamp == stock->model->stamp) return ST_OK;
  // An invalid snapshot leaves the model unchanged yet returns success, so the status alone does
  // not tell whether anything was loaded.
  if (!stockSnapshotIsValid(snapshot)) return ST_OK;
  const bool kit = isKit(stock->model);
  if (!kit && !gridOf(stock->model)) return STATUS_ERR(ST_BAD_ARGS);
  const int status = kit ? MWInterfaceLoadModel(snapshot->filePath, stock) : stockReadModelFile(stock, snapshot->filePath);
  if (status != ST_OK) return status;
  snapshot->stamp = stock->model->stamp = TRINextStamp();
  stock->loadedSnapshot = snapshot;
  return ST_OK;
}

int CutSimExportStl(double tolerance, const Stock *stock, const char *path) {
  if (!stock || !stock->model) return STATUS_ERR(ST_NULL_REF);
  if (isKit(stock->model)) {
    if (!path || !path[0]) return STATUS_ERR(ST_BAD_ARGS);
    return MWInterfaceExportStl(kitFacetTolerance(stock->metric, tolerance), stock->model->kit, path);
  }
  const GBuff *g = gridOf(stock->model);
  if (!path || !path[0] || !g || !g->heights) return STATUS_ERR(ST_BAD_ARGS);
  SafeWriter writer;
  int status = safeWriterOpen(path, &writer);
  if (status != ST_OK) return status;
  // Index bounds are inclusive: a grid of 200 by 100 cells passes 0 to 199 and 0 to 99.
  status = GbuffTri_FlyWriteStl(&writer, g, 0, g->countX - 1, 0, g->countY - 1);
  if (status != ST_OK) {
    safeWriterAbandon(&writer);
    return status;
  }
  return safeWriterCommit(&writer);
}

int CutSimGetTurnedProfile(const Point3 *point, const Point3 *direction, const CutSimModel *model,
                           TraceList *out) {
  if (!model) return STATUS_ERR(ST_NULL_REF);
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (isKit(model) && point && direction) return MWInterfaceSliceProfile(point, direction, model->kit, out);
  // Also reached by a kit model when the point or direction is missing. The list's earlier
  // contents are released, so it must be initialised before the call.
  traceFreeList(out);
  return ST_OK;   // a grid has no turned profile
}

int CutSimBeginOperation(int level, Stock *stock, SimStepper *stepper) {
  if (!stock || !stepper) return STATUS_ERR(ST_NULL_REF);
  CutSimModel *model = stepper->model;
  if (!model) return ST_OK;
  if (!isKit(model)) return model->grid ? stockWriteModelFile(stock, stock->modelPath) : ST_OK;
  const Mop *op = currentMop(stepper);
  if (!model->kit || !op) return ST_OK;
  // Turning is tested before drilling, in the same order as in CutSimCutMove, so the tool selected
  // matches the kind of cut made.
  if (op->turnParams) return MWInterfaceSelectTurnTool(level, stepper);
  if (op->holeCycle) return MWInterfaceSelectTool(level, stepper);
  return ST_OK;
}

int CutSimCutMove(SimStepper *stepper, int last) {
  if (!stepper || !stepper->model) return ST_OK;
  CutSimModel *model = stepper->model;
  if (!isKit(model)) {
    // Only negative results are errors; passing on the 1 would look like a failure to callers that
    // compare with ST_OK.
    const int swept = model->grid ? CutSimSweepMove(stepper) : ST_OK;
    return swept < 0 ? swept : ST_OK;   // the sweep answers 1 when it cut
  }
  const Mop *op = currentMop(stepper);
  if (!model->kit || !op) return ST_OK;
  if (op->turnParams) return MWInterfaceCutTurnMove(stepper, last);
  if (op->holeCycle) return MWInterfaceCutMove(stepper);
  return ST_OK;
}

int CutSimRewind(Stock *stock, SimStepper *stepper) {
  if (!stepper || !stepper->model || !stock) return STATUS_ERR(ST_NULL_REF);
  // Without a snapshot the model keeps its cuts and the call still succeeds.
  if (!stock->snapshot) return ST_OK;
  return CutSimRestoreSnapshot(stock->snapshot, stock);
}

void CutSimClearCutMarksCommand(CutSimModel *model) {
  if (model && model->kind == CUTSIM_GRID && model->grid) GBUFFClearCutMarks(model->grid);
}

int CutSimSetLatheViewType(int type) { return MWInterfaceSetLatheViewType(type); }

int CutSimBeginSimulation(Stock *stock, SimStepper **stepper) {
  if (!stock || !stepper || !*stepper || !stock->model) return STATUS_ERR(ST_NULL_REF);
  CutSimModel *model = stock->model;
  // The fresh stamp differs from that of snapshots saved or loaded earlier, so rewinding to one
  // after this run's cuts really reads its file.
  const int32_t stamp = TRINextStamp();
  (*stepper)->stamp = model->stamp = stamp;
  if (model->kind == CUTSIM_GRID && model->grid) {
    // Only the marks are cleared; the run starts from whatever heights the grid holds.
    GBUFFClearCutMarks(model->grid);
    model->grid->stamp = stamp;
  }
  (*stepper)->model = model;
  return ST_OK;
}

int CutSimWriteArchive(const CutSimModel *model, SafeWriter *file) {
  if (!model || !file) return STATUS_ERR(ST_BAD_ARGS);
  // Checked before the first write, so a model without its data adds nothing to the file.
  if (isKit(model) ? !model->kit : !gridOf(model)) return STATUS_ERR(ST_BAD_ARGS);
  // The header takes 2 + 2 + 4 + 4 = 12 bytes, and the reader expects this order. The kind and
  // verify mode are narrowed to 16 bits, so larger values would not survive.
  int status = binWriteInt16(file, static_cast<int16_t>(model->kind));
  if (status == ST_OK) status = binWriteInt16(file, static_cast<int16_t>(model->verifyMode));
  if (status == ST_OK) status = binWriteInt32(file, model->sessionMode);
  if (status == ST_OK) status = binWriteInt32(file, model->stamp);
  if (status != ST_OK) return STATUS_ERR(ST_WRITE_FAILED);
  return isKit(model) ? MWInterfaceWriteArchive(model, file) : StockArchiveWriteGrid(file, model->grid);
}

int CutSimReadArchive(BinReader *file, CutSimModel **out) { return CutSimReadArchiveUnits(file, 1, out); }

int CutSimReadArchiveUnits(BinReader *file, int metric, CutSimModel **out) {
  if (!file || !out) return STATUS_ERR(ST_BAD_ARGS);
  int16_t kind = 0, word2 = 0;
  int32_t word3 = 0, stamp = 0;
  int status = binReadInt16(file, &kind);
  if (status == ST_OK) status = binReadInt16(file, &word2);
  if (status == ST_OK) status = binReadInt32(file, &word3);
  if (status == ST_OK) status = binReadInt32(file, &stamp);
  if (status != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  // The stamp reaches the counter only for a known kind; a refusal there rejects the record too.
  if ((kind != CUTSIM_GRID && kind != CUTSIM_SOLID) || TRIRaiseStampCounter(stamp) < 0) return STATUS_ERR(ST_READ_FAILED);
  if (kind == CUTSIM_SOLID) {
    auto *model = static_cast<CutSimModel *>(std::calloc(1, sizeof(CutSimModel)));
    if (!model) return STATUS_ERR(ST_NO_MEMORY);
    model->kind = CUTSIM_SOLID;
    model->verifyMode = word2;
    model->sessionMode = word3;
    model->stamp = stamp;
    if ((status = MWInterfaceReadArchive(file, metric, model)) != ST_OK) {
      CutSimFreeModel(&model);
      return status;
    }
    *out = model;
    return ST_OK;
  }
  // The grid branch ignores the units argument.
  GBuff *grid = nullptr;
  if ((status = StockArchiveReadGrid(file, &grid)) != ST_OK) return status;
  CutSimModel *model = nullptr;
  if ((status = CutSimCreateGridModel(&grid, &model)) != ST_OK) {
    // The grid still belongs to this function, because CutSimCreateGridModel takes it only on
    // success.
    GBUFFFree(&grid);
    return status;
  }
  model->verifyMode = word2;
  model->sessionMode = word3;
  // Replaces the stamp that CutSimCreateGridModel copied from the grid with the one in the header.
  model->stamp = stamp;
  *out = model;
  return ST_OK;
}

// Does not look at the kind, so half-built models from a failed creation or read take the same
// path. Nulling the caller's pointer makes a second call do nothing.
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
