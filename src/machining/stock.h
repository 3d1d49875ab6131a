#pragma once
// Stock snapshots: the record naming the file that holds the simulated stock after an operation.

#include <cstdint>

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
