#pragma once
// The geometry-set section body of the part file (the section's tag and length belong to the part
// file): int32 M, the mesh count; when M > 0 the 129 name bytes, int32 units and int32 kind; then M
// mesh records in the form of the part-file version. All fields little-endian, one at a time.
//
// Forms by version: 2.5 (on reading, anything up to 2.5) full topology with doubles; 2.54 full
// topology with floats; 3, 4 and 5 or later compact (on reading, everything above 2.54). The older
// body of versions 1.5 and 2 always carries the name, units and kind, and its records are full
// topology with doubles. NURBS records, box, stamp and state are not written; the reader computes
// the box from the meshes and gives a fresh stamp.

#include "core/fileio.h"

struct GeomSet;

// Writes the body; a null set or one without a mesh ring writes M = 0 only. -2 for a null file or
// a version that has no mesh form (nothing written); -16/-17 when a write fails; a failing mesh
// record's status.
int GeomArchiveWrite(double version, SafeWriter *file, const GeomSet *set);
// Reads a body of version 2.5 or later into a new set stored in *out; 0 and nothing stored when M
// is 0. -2 for a null file or address; -18 for a short or damaged body (a negative M, more records
// than the bytes left can hold, a version between 2.5 and 2.54); -7; a failing record's status.
// Nothing is stored on failure.
int GeomArchiveRead(double version, BinReader *file, GeomSet **out);
// Reads a body of versions 1.5 and 2 the same way.
int GeomArchiveReadOld(BinReader *file, GeomSet **out);
