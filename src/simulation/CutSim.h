#pragma once
// The simulation model of a stock: a height grid (kind 0) or a solid of the simulation kit
// (kind 1). So far only the grid model exists: its snapshots, box, move, STL export, archive and
// the start of a simulation run. A solid model cannot be made or read yet; the calls that need
// one say so.

#include <cstdint>

#include "core/bs.h"
#include "core/fileio.h"
#include "trace/trace.h"

struct GBuff;
struct KitModel;
struct Ring;
struct SimStepper;
struct Stock;
struct StockSnapshot;

enum : int32_t { CUTSIM_GRID = 0, CUTSIM_SOLID = 1 };

struct CutSimModel {
  int32_t kind;          // CUTSIM_GRID or CUTSIM_SOLID
  int32_t verifyMode;    // kit only: 0 rapid, 1 visual, 2 visual with 5-axis moves
  int32_t sessionMode;   // kit only: the mode the kit session was built for
  int32_t stamp;         // renewed at creation, at the start of a run, at every snapshot save and load
  GBuff *grid;           // kind 0; owned
  KitModel *kit;         // kind 1: the kit's stock, tool and session; owned
  Ring *tools;           // kit tool solids made for the operations; owned
  Ring *retiredTools;    // earlier solids of tools made again; owned
};

// A grid model that takes the grid (the caller's pointer is nulled on success). -2 for null
// arguments, -7.
int CutSimCreateGridModel(GBuff **grid, CutSimModel **out);
// The grid's box (kind 0). -9 for a null model or one without a grid; -2 for a null output.
int CutSimGetBox(const CutSimModel *model, BBox *box);
// Moves the stock's model by v; nothing without a model.
void CutSimTranslate(void *context, Stock *stock, const Point3 *v);
// Saves the stock's model into the snapshot's file (kept when it has one, else `path`); the
// snapshot and the model take one new stamp and become the stock's loaded snapshot. 0 for a null
// stock; -2 without a snapshot, or without a file and a path; -9 without a model; a write status.
int CutSimSaveSnapshot(Stock *stock, const char *path, StockSnapshot *snapshot);
// Loads the snapshot into the stock's model unless it is loaded already or not valid. -9
// without a model; -2 for null arguments; a read status.
int CutSimRestoreSnapshot(StockSnapshot *snapshot, Stock *stock);
// Writes the model as an ASCII STL file (a grid: the surface through its cell centres). -9
// without a model; -2 for a null path or a solid model (no kit yet); -16/-17.
int CutSimExportStl(double tolerance, const Stock *stock, const char *path);
// Empties the output; a grid model gives no profile. -9 for a null model, -2 for a null output.
int CutSimGetTurnedProfile(const Point3 *point, const Point3 *direction, const CutSimModel *model, TraceList *out);
// Starts a simulation run: one new stamp for the stepper and the model (and its grid, whose cut
// marks are cleared); the stepper's model becomes the stock's. -9 when the stock, the stepper or
// the model is missing.
int CutSimBeginSimulation(Stock *stock, SimStepper **stepper);
// int16 kind, int16 verifyMode, int32 sessionMode, int32 stamp, then the grid block with float heights.
// -2 for null arguments or a solid model; -16/-17.
int CutSimWriteArchive(const CutSimModel *model, SafeWriter *file);
// Reads that layout into a new model. -18 for a short or damaged record (also a solid model,
// whose kit data cannot be read yet); -7.
int CutSimReadArchive(BinReader *file, CutSimModel **out);
// Frees the grid, the kit session, the solids of both tool rings and the record; nulls the pointer. 0.
int CutSimFreeModel(CutSimModel **model);
