#pragma once
// Status codes of the machining core: 0 success, a negative code for a failure.
// The window layer maps each code to its message.

#include "host/host.h"

enum : int {
  ST_OK = 0,
  ST_FAILURE = -1,          // nothing to work on
  ST_BAD_ARGS = -2,         // null, out of range or inconsistent argument
  ST_DEGENERATE = -3,       // too short to give a direction or a plane
  ST_NO_MEMORY = -7,
  ST_FILE_NOT_FOUND = -8,
  ST_NULL_REF = -9,         // no list, or an empty list where a node is needed
  ST_COLLINEAR = -12,
  ST_DISK_FULL = -16,
  ST_WRITE_FAILED = -17,
  ST_READ_FAILED = -18,     // also: a damaged record
  ST_BAD_SECTION = -19,     // a part-file section with a negative length
  ST_ABORTED = -20,
  ST_ONE_REGION_LOOP = -24, // "Can handle only one region loop!"
  ST_SELF_INTERSECTION = -25,
  ST_OPEN_LOOPS = -26,
  ST_INTERRUPTED = -32,
  ST_BAD_TOLERANCE = -33,
  ST_NOTHING_TO_CUT = -48,
  ST_KERNEL_FAILURE = -53, // the NURBS kernel could not build or validate a curve or surface
  ST_NOT_PART_FILE = -57,
};

// Calls the error-trace hook and hands the status back: `return STATUS_ERR(ST_BAD_ARGS);`
inline int statusTraced(int status, const char *file, int line) {
  TraceError(status, file, line);
  return status;
}
#define STATUS_ERR(status) statusTraced((status), __FILE__, __LINE__)
