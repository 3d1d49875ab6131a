#pragma once
// The two external forms of a trace: the trace record of the part file (little-endian, field by
// field) and the region text file ".mrg".
//
// Trace record: int32 point count, then per point x, y, z (doubles) and, from part-file version
// 4.0 on, the int32 flags. Only x, y, z and flags are kept; every other point field reads as 0.
// Trace list record (older part files): int32 trace count, then that many trace records.
//
// Region file: an optional "VERSION 2.0" line, then blocks "REGION START", one line per point
// "%.6f,%.6f,%.6f" (", 1" appended for an arc point), "REGION END". Numbers are always written
// and read in the C locale; lines may end in LF, CR LF or CR.

#include "core/fileio.h"
#include "trace/trace.h"

// Part-file records. The part-file version is handed in by the caller.
// A null trace writes nothing (0). A trace with a non-finite x or y is refused with -2 before
// anything is written (its record could not be read back); -17 when a write fails.
int traceWrite(double version, SafeWriter *file, const Trace *trace);
// Reads one record into a new trace. A count of 0 or less stores nothing and returns 0; a null
// file returns 0. A z that is not finite reads as 0. -18 (nothing stored) when the record is cut
// short, its count exceeds what the file can still hold, or an x or y is not finite; -7 without
// memory.
int traceRead(double version, BinReader *file, Trace **out);
// Reads a trace list record; every trace is closed within 1e-12 in XY and wrapped in a node
// (stamp 0); records without points add no node. The list is stored in *out only when every
// trace was read; otherwise all of it is freed. A count of 0 or less leaves *out untouched.
int traceListRead(double version, BinReader *file, TraceList *out);

// Region files.
// One block: "REGION START", the point lines, "REGION END". A null trace writes nothing (0);
// -16 when a write fails.
int traceWriteRegion(SafeWriter *file, const Trace *trace);
// Writes "VERSION 2.0" and one block per trace with at least one point. The file is written
// beside the target and renamed over it only when all went well, so a failed save keeps the old
// file. -8 when the file cannot be created, -16 when a write fails (-17 when the finished file
// cannot be put in place).
int traceWriteRegionFile(const char *path, TraceList list);
// "VERSION 2.0" and one block, as above, so the arcs survive a read. A null trace creates no file
// and returns 0.
int traceWriteRegionToFile(const char *path, const Trace *trace);
// Appends a trace for every block of the file to *list; a block equal point by point (as the file
// writes numbers, six decimals) to a trace already on the list is freed and counted in
// *duplicates (may be null), which is stored only on success. -8 when the file cannot be opened, -18 for a version other than "2.0" or a read
// error, -7 without memory; blocks appended before a failure stay on the list.
int traceReadRegionFile(const char *path, TraceList *list, int *duplicates);
