#pragma once
// Binary path files, in which curves are handed over: a header of three int32 (version 1, then
// two words), a start marker (the int32 pair 16, -1 twice), typed records and an end marker (the
// pair 16, -2 twice), every int32 and float64 in the writer's byte order. A record is a head of
// two int32 (a size word, never read, and the type), a payload of float64 by type and a tail of
// two int32 (never read):
//   2: 6 values, points 1 and 2;  3, 7, 8, 9, 17, 18, 19: 12 values, points 1 to 4;
//   4: 3 values, point 1;  12, 13: 2 values, x and y of point 1;  14: 1 value, x of point 1;
//   -2: the end marker (no payload, no tail);  any other type: head and tail only.
// A file of the other byte order is recognised by its version word and read byte-reversed.

#include <cstdint>
#include <cstdio>

#include "core/fileio.h"

struct Point3;

struct PathFile {
  FILE *file;            // reading: the open file; writing: the temporary file of `writer`
  int32_t version;
  int32_t word2;
  int32_t word3;
  char mode;             // 'r' little-endian, 'R' big-endian (byte-reversed), 'w' writing
  SafeWriter *writer;    // mode 'w' only
};

// Opens a path file: mode text "r..." reads, "w..." writes (through a temporary file that the
// close renames over the path). Null for a null or empty path or mode, another mode character,
// a file that cannot be opened or made, or a file whose version is not 1 in either byte order.
PathFile *ulmo_fsls_io_PathOpen(const char *path, const char *mode);

// The next record: 1 with its type and the points its payload fills (the other outputs are left
// as they were); 0 at the end marker, at the end of the file (a record cut short ends the reading
// too), for a null file or one not open for reading. Any output may be null.
int ulmo_fsls_io_PathRead(PathFile *file, int *type, Point3 *p1, Point3 *p2, Point3 *p3, Point3 *p4);

// Appends a record of the type with the payload taken from the points (as the reader delivers
// it; null points count as zero). 0, -2 for a null file, one not open for writing or type -2;
// -16/-17 when a write failed.
int ulmo_fsls_io_PathWrite(PathFile *file, int type, const Point3 *p1, const Point3 *p2, const Point3 *p3,
                           const Point3 *p4);

// Finishes and closes the file and frees the record. Writing: the end marker and the header are
// written and the file is renamed over the path. 1 for a file opened for reading, or for writing
// when every write succeeded; 0 for a null file, a failed write (the old file at the path stays),
// or a record of another mode (after printing "ulmo_fsls_io_PathClose() :ILLEGAL RWmode\n").
int ulmo_fsls_io_PathClose(PathFile *file);
