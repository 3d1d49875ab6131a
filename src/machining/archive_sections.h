#pragma once
// Sections of the part file and the readers of part files of versions 1.0 to 4.0.
//
// A section is an 8-byte header (int32 tag, int32 body length) and its body. Tags: 1 units,
// 2 part geometry, 4 stock, 8 tools, 16 curves, 32 operations, 64 machine (2.5 on); others are
// skipped by their length. After every section the reader moves to its start plus its length, so
// a section reader that reads short or long never puts the next one out of step.
//
// Section readers: an output given as null skips its section. Outputs are handed over only when
// the whole read succeeds: units and the stock, machine and operation list replace what the
// caller's outputs held (freeing it), the geometry is merged into a set already there, tools and
// curves are appended to the caller's lists. A failed read hands out nothing.
// - version 1.0: the first failing section ends the read with its status;
// - versions 1.5 to 4.0: a failing section is skipped and the file still opens; the skipped
//   sections are named once in the log and in a warning to the user.
// Tools and region curves of operations are bound by their position in the lists read before
// the operations section in the same file; a position that names nothing binds nothing.
//
// Operation records of these versions are read field by field into the block images of the
// current record; afterwards every operation has each block its class needs (zero-filled when the
// file had none).

#include <cstdio>

#include "core/bslist.h"
#include "core/fileio.h"
#include "machining/mop.h"
#include "trace/trace.h"

struct GeomSet;
struct MachineDef;
struct Stock;
typedef BsList ToolList;

enum : int32_t {
  ARCHIVE_TAG_UNITS = 1,
  ARCHIVE_TAG_GEOMETRY = 2,
  ARCHIVE_TAG_STOCK = 4,
  ARCHIVE_TAG_TOOLS = 8,
  ARCHIVE_TAG_CURVES = 16,
  ARCHIVE_TAG_OPERATIONS = 32,
  ARCHIVE_TAG_MACHINE = 64,
};

// Section framing. 1 when both words were read; 0 at the end of the file or on a short read.
int archiveReadChunkHeader(FILE *stream, int header[2]);
// 0, or -17 when the write fails.
int archiveWriteChunkHeader(FILE *stream, const int header[2]);
// -19 for a negative length, -18 when the position cannot be moved; else moves past the body.
int archiveSkipChunk(FILE *stream, const int header[2]);

// Section readers of the older versions (see above). 0; -2 for a null stream; -19 for a negative
// section length; -18 when a position cannot be moved to; version 1.0 also the status of a failing
// section.
int archiveReadV1(FILE *stream, int *units, GeomSet **geometry, Stock **stock, const int *toolKinds,
                  int toolKindCount, ToolList *tools, TraceList *curves, int withToolpath, const int *types,
                  int typeCount, MopList **operations);
int archiveReadV2(double version, FILE *stream, int *units, GeomSet **geometry, Stock **stock,
                  const int *toolKinds, int toolKindCount, ToolList *tools, TraceList *curves, int withToolpath,
                  const int *types, int typeCount, MopList **operations);
int archiveReadV3(double version, FILE *stream, int *units, GeomSet **geometry, Stock **stock,
                  const int *toolKinds, int toolKindCount, ToolList *tools, TraceList *curves, int withToolpath,
                  const int *types, int typeCount, MopList **operations, MachineDef **machine);
int archiveReadV4(double version, FILE *stream, int *units, GeomSet **geometry, Stock **stock,
                  const int *toolKinds, int toolKindCount, ToolList *tools, TraceList *curves, int withToolpath,
                  const int *types, int typeCount, MopList **operations, MachineDef **machine);
// The reader that fits the version (1.0; 1.5 and 2.0; 2.5, 2.54 and 3.0; 4.0). -57 for any other
// version: no reader knows it (the current versions are the part file's own reader's).
int archiveReadOldFile(double version, FILE *stream, int *units, GeomSet **geometry, Stock **stock,
                       const int *toolKinds, int toolKindCount, ToolList *tools, TraceList *curves,
                       int withToolpath, const int *types, int typeCount, MopList **operations,
                       MachineDef **machine);

// An operations section of the older versions: int32 count, then the records. A count of 0
// returns 0 and leaves *out as it was. With a type list, records of other types are freed (a
// count of 0 or less keeps none). -2 for null arguments or a version without a record reader;
// -18; -7; nothing is handed out on failure.
int mopReadList(double version, int units, BinReader *stream, int withToolpath, ToolList tools, TraceList curves,
                MopList **out, const int *types, int typeCount);
// One record of the version's form. 0 and a new operation; -2 for a null stream or output; -18; -7.
int mopReadV1(BinReader *stream, int withToolpath, ToolList tools, TraceList curves, Mop **out);
int mopReadV2(BinReader *stream, int withToolpath, ToolList tools, TraceList curves, Mop **out);
int mopReadV3(int units, BinReader *stream, int withToolpath, ToolList tools, TraceList curves, Mop **out);
int mopReadV4(int units, BinReader *stream, int withToolpath, ToolList tools, TraceList curves, Mop **out);

// Zero-fills the block and sets the defaults of a new one (metric nonzero: millimetre values).
void mopSetMissingDefaults(int metric, MillCutParams *params);
// Converts the parameters of an operation read from an older file to the current encodings.
// The step conversions of types 34 to 36 that need the tool's radius are left out when no tool
// is bound. -2 for a null operation.
int mopUpgradeParameters(int metric, Mop *mop);
