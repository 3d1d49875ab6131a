#pragma once
// The simulation model of a stock: a height grid (kind 0) or a solid of the simulation kit
// (kind 1), behind one set of calls: creation, the cuts of each stepped move, snapshots per
// operation, box, move, STL export, archive and the turned profile of the stock.

#include <cstdint>

#include "core/bs.h"
#include "core/fileio.h"
#include "trace/trace.h"

struct GBuff;
struct GeomSet;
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
// Clears grid, kit and both tool rings. -9 for a null model.
int CutSimInitModel(CutSimModel *model);
// A new model of the kind for the stock (kit: a solid of the stock; grid: the stock's height grid
// at the level), replacing the stock's model; with a non-empty snapshot path it is saved into the
// stock's own snapshot, which becomes the loaded one. On failure the stock keeps no model built
// here. -9 without a stock; -2 for another kind; statuses of the back-end and of the save.
int CutSimCreateModel(int kind, int verifyMode, int level, const char *snapshotPath, const GeomSet *part,
                      Ring *operations, Stock *stock);
// Before the stepper's current operation: a grid is written to the stock's model file; a kit
// model selects the operation's turning or drilling tool (milling: nothing). -9 without stock or
// stepper; 0 when the stepper has no model.
int CutSimBeginOperation(int level, Stock *stock, SimStepper *stepper);
// Cuts the stepper's move from previousPoint to currentPoint (grid: the tool sweep; kit: turning
// and drilling moves). 0 when there is nothing to cut; a back-end status.
int CutSimCutMove(SimStepper *stepper, int last);
// Restores the stock's own snapshot (the stock before any operation). -9 without stepper model.
int CutSimRewind(Stock *stock, SimStepper *stepper);
// Grid models: clears the cut marks; nothing for kit models.
void CutSimClearCutMarksCommand(CutSimModel *model);
int CutSimSetLatheViewType(int type);
// The box of the grid or the kit's stock solid. -9 for a null model or one without its back-end
// data; -2 for a null output.
int CutSimGetBox(const CutSimModel *model, BBox *box);
// Moves the stock's model by v (context: the part GeomSet, used by kit models); nothing without a model.
void CutSimTranslate(void *context, Stock *stock, const Point3 *v);
// Saves the stock's model into the snapshot's file (kept when it has one, else `path`); the
// snapshot and the model take one new stamp and become the stock's loaded snapshot. 0 for a null
// stock; -2 without a snapshot, or without a file and a path; -9 without a model; a write status.
int CutSimSaveSnapshot(Stock *stock, const char *path, StockSnapshot *snapshot);
// Loads the snapshot into the stock's model unless it is loaded already or not valid. -9
// without a model; -2 for null arguments; a read status.
int CutSimRestoreSnapshot(StockSnapshot *snapshot, Stock *stock);
// Writes the model as an STL file: a grid as ASCII (the surface through its cell centres), a kit
// solid binary at a facet tolerance by the units (metric 0.06 for tolerance <= 0.1, else 0.01;
// inch 0.006 for <= 0.01, else 0.001). -9 without a model; -2 for a null path; -16/-17; -300.
int CutSimExportStl(double tolerance, const Stock *stock, const char *path);
// Kit models: the section of the stock solid with the plane (point, normal) as closed traces; a
// grid model gives an empty list. -9 for a null model, -2 for a null output.
int CutSimGetTurnedProfile(const Point3 *point, const Point3 *direction, const CutSimModel *model, TraceList *out);
// Starts a simulation run: one new stamp for the stepper and the model (and its grid, whose cut
// marks are cleared); the stepper's model becomes the stock's. -9 when the stock, the stepper or
// the model is missing.
int CutSimBeginSimulation(Stock *stock, SimStepper **stepper);
// int16 kind, int16 verifyMode, int32 sessionMode, int32 stamp, then the grid block with float
// heights or the kit's environment. -2 for null arguments or a model without its data; -17 for
// the header; the back-end's write status.
int CutSimWriteArchive(const CutSimModel *model, SafeWriter *file);
// Reads that layout into a new model (a kit model's placeholder tool in millimetres, or in the
// given units). -18 for a short or damaged record; -7; -300; nothing handed out on failure.
int CutSimReadArchive(BinReader *file, CutSimModel **out);
int CutSimReadArchiveUnits(BinReader *file, int metric, CutSimModel **out);
// Frees the grid, the kit session, the solids of both tool rings and the record; nulls the pointer. 0.
int CutSimFreeModel(CutSimModel **model);
