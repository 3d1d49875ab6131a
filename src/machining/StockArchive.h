#pragma once
// The stock section body of the part file and the height-grid block. Fields little-endian, one
// at a time.
//
// Body, versions 2.5 to 5.2: kind, metric, box (6 doubles), margins (3), offset, stamp,
// useGeometryBox, n and the n bytes of the model path with its terminator, hasModel and the
// model block (up to 2.5 a grid with double heights, above 2.5 up to 3 with float heights, 4 and
// from 5 on the simulation model record), the geometry-set body, and at 5.2 hasProfile and the
// trace record. Versions 1.5 and 2: the first fields, always a double-height grid, the older
// geometry-set body. Version 1: the first fields, always a double-height grid, hasMesh and one
// mesh with topology.
//
// Grid block: stamp, two header words, box, cell size, x and y steps, nx, ny, value, two floor
// heights, nx * ny heights (float or double), nx * ny int32 flags.
//
// Readers never trust the body: a model path length outside 1..1024, nx or ny not above 0, cell
// counts whose bytes exceed what the reader may still read (sizes in 64 bits), non-finite
// numbers: -18. The stored model path is never used: a stock read gets a model file name of
// this program's own. Nothing half-built is handed out.

#include "core/fileio.h"

struct GBuff;
struct Stock;

// The version written by the current part-file writer.
constexpr double STOCK_ARCHIVE_CURRENT_VERSION = 5.2;

// 0; -2 for null arguments; -16/-17; statuses of the geometry and trace writers.
int StockArchiveWrite(double version, SafeWriter *file, const Stock *stock);
// A new stock through *out (versions 2.5 to 5.2). -2 for null arguments, -18, -7.
int StockArchiveRead(double version, BinReader *file, Stock **out);
int StockArchiveReadV2(BinReader *file, Stock **out);   // versions 1.5 and 2
int StockArchiveReadV1(BinReader *file, Stock **out);   // version 1

// 0 (nothing for a null grid); -2 for a null file; -16/-17.
int StockArchiveWriteGrid(SafeWriter *file, const GBuff *grid);
int StockArchiveWriteGridDoubles(SafeWriter *file, const GBuff *grid);
// A new grid through *out. -2 for null arguments, -18, -7.
int StockArchiveReadGrid(BinReader *file, GBuff **out);
int StockArchiveReadGridDoubles(BinReader *file, GBuff **out);
