#pragma once
// The stock and its snapshots: the raw material of the part, and the record naming the file that
// holds the simulated stock after an operation.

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
struct GeomSet;

// The raw material of the part. Only the record and its box exist so far.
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

// The geometry's box when useGeometryBox is set and there is a geometry, else the stock's own
// box. -2 for a null stock or output.
int stockGetBox(const Stock *stock, BBox *out);
