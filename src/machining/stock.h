#pragma once
// The stock and its snapshots: the raw material of the part, and the record naming the file that
// holds the simulated stock after an operation.

#include <cstddef>
#include <cstdint>

#include "core/bs.h"
#include "trace/trace.h"

struct Stock;

struct StockSnapshot {
  Stock *owner;          // the stock saved into it; null while empty
  int32_t stamp;         // the model's stamp when saved
  char filePath[1024];   // the snapshot file; may stay set after a discard
};

int stockSnapshotCreate(StockSnapshot **out);
// Deletes the file (when a path is set), frees the record and nulls the pointer.
int stockSnapshotFree(StockSnapshot **snapshot);
// 1 when the snapshot holds a stock, has a path and its file exists; else 0.
int stockSnapshotIsValid(const StockSnapshot *snapshot);
// Deletes the file and empties the record; the path stays.
int stockSnapshotDiscard(StockSnapshot *snapshot);

// ---- Stock

struct CutSimModel;
struct GBuff;
struct GeomSet;

enum StockKind : int32_t {
  STOCK_BOX = 1,                  // a block from the box grown by the margins
  STOCK_PART_BOX = 2,             // the part's box grown by the margins (not downward)
  STOCK_TOOLPATH_BOX = 3,         // as 2, from the toolpaths' box
  STOCK_PART_OFFSET = 4,          // the part raised by an offset; no shape
  STOCK_MODEL = 5,                // a given geometry set (imported, or re-roughing)
  STOCK_REGIONS = 6,              // the active region extruded
  STOCK_CYLINDER = 7,             // a given geometry set
  STOCK_PART_CYLINDER = 8,        // a given geometry set
  STOCK_TURN_PROFILE = 9,         // a profile in XZ revolved about Z
  STOCK_TURN_REVOLVE = 10,        // a region closed to the axis and revolved
  STOCK_TURN_PART_OFFSET = 11,    // a region offset, closed to the axis and revolved
  STOCK_TURN_PART_CYLINDER = 12,  // a profile in XZ revolved about Z
};

// The raw material of the part. `modelPath` names a file of this program's own temporary folder
// (never one read from a part file): the height-grid model while the simulation uses it.
struct Stock {
  int32_t kind;                 // StockKind 1..12
  int32_t metric;               // 1 millimetre, 0 inch
  int32_t gridFineness;
  BBox box;                     // the box as created
  Point3 margins;
  double offsetDistance;
  GeomSet *geometry;            // owned
  Trace *profile;               // turning kinds: the revolved profile; owned
  double extrusionHeight;
  double extrusionBase;
  CutSimModel *model;           // owned
  int32_t stamp;
  int32_t useGeometryBox;       // 1: the box is the geometry's
  char modelPath[1024];
  StockSnapshot *snapshot;      // owned
  StockSnapshot *loadedSnapshot;
};

// A new stock of the kind (see StockKind); `params` holds the extrusion height and base z of
// kind 6. Kinds 5, 7 and 8 take `geometry` only when the stock is handed out; on any failure
// the caller keeps it and nothing is handed out. -2 (a missing box, margins, offset or geometry
// the kind needs, an empty region list), -7, -9 (no regions for kinds 6 and 9-12), -24 (kind 6
// with more than one outer loop), or a status of the shape functions.
int stockCreate(int metric, int kind, const BBox *box, const Point3 *margins, const double *offset,
                GeomSet *geometry, TraceList *regions, const double *params, const char *modelPath, Stock **out);
// Frees geometry, profile, model and snapshot (deleting its file), deletes the model file and
// frees the record; nulls the pointer. 0.
int stockFree(Stock **stock);
// The cell edge of the height grid for the box: a base size by the box's larger XY extent and
// the units, divided by the fineness (clamped to 1..10), kept between 500 and 2000 cells across.
// -2 for null arguments.
int stockGetGridResolution(int metric, int fineness, const BBox *box, double *out);
// A new height grid for the stock by its kind (kinds 10 and 11 none: 0 and a null grid); sets
// gridFineness, useGeometryBox 1 and a new stamp. -2 for null arguments, a kind that needs a
// geometry without one, kind 4 without an offset; statuses of the grid functions.
int stockBuildGrid(int metric, int fineness, const GeomSet *part, Stock *stock, GBuff **out);
// The geometry's box when useGeometryBox is set and there is a geometry; else the model's box,
// or the stock's own box without a model. -2 for a null stock or output.
int stockGetBox(const Stock *stock, BBox *out);
// Kind 4: the part box grown by the offset on all sides; kinds 1-3 and 5-12: the geometry's box
// in the frame (-2 without geometry); other kinds leave the output as it was.
int stockGetBoxInFrame(const PlaneFrame *frame, const BBox *partBox, const Stock *stock, BBox *out);
// Moves geometry, box and model by v; new stamp.
void stockTranslate(void *context, Stock *stock, const Point3 *v);
// Moves geometry and box only; the stamp stays.
void stockTranslateBox(void *context, Stock *stock, const Point3 *v);
// Maps the geometry through the frame (flag 1 frame to world, 0 world to frame) and takes its
// box. -2 for null arguments.
int stockTransformGeometry(int flag, Stock *stock, const PlaneFrame *frame);
// The model file: int32 the grid's stamp, nx * ny float heights, nx * ny int32 flags. Written
// through a temporary file renamed over the path. -2 without a grid model or path; -16/-17.
int stockWriteModelFile(const Stock *stock, const char *path);
// Reads a model file into the stock's grid (same size). -2 without a grid model or without the
// file; -18 for a file of another size or a short read (the grid is unchanged then).
int stockReadModelFile(Stock *stock, const char *path);
// Deletes the file at a non-empty path (tried twice). Always 0.
int stockRemoveFile(const Stock *stock, const char *path);
// A kind-5 stock of the simulated stock at the snapshot: the model is exported as STL to
// stlPath and read back (either STL form); the snapshot loaded before is loaded again. -2 for
// missing stock, snapshot records or path; statuses of the load, export and read.
int stockCreateFromSnapshot(double tolerance, const char *stlPath, Stock *stock, StockSnapshot *snapshot,
                            Stock **out);
// The turned profile of the simulated stock at the snapshot through the point with the direction.
// -2 for missing records, -9 without a model.
int stockGetInProcessProfile(const Point3 *point, const Point3 *direction, Stock *stock, StockSnapshot *snapshot,
                             TraceList *out);
// Reserves a new file of this program's own in the temporary folder (created empty, readable by
// the user only) and writes its name. -2 for a null or too small output, -17 when it cannot be made.
int stockMakeModelPath(char *out, size_t size);
