#pragma once
// Part-file records of machining data: an operation's cutter-location list and the operation
// record itself. Fields are written one at a time, little-endian; parameter blocks go out as
// their complete fixed-size images, reserved words included, exactly as held.
//
// Cutter-location list: a 436-byte header (stamp, flags, name[256], origin, matrix, toolName[32],
// five tool values without the tool pitch, and last the int32 entry count, patched in once the
// entries are out), then one tagged entry per record. The post word MOTION/START and
// CLS_TURN_THREAD records are not written; MOTION/START is put back before the first move when the
// list is read, and a turning cycle reads back as a turning cycle with its leading cycle fields.
// Not kept: the cycle's tap variant, the table move's direction, the last 4 bytes of a feed's unit
// word, the reserved words of points and dwells; they read as 0.
//
// Operation record: stamp, name[259], type, notes[1025], partName[259], outputPath[257],
// postName[33]; the class part (tool index and stamp, blocks each followed by a 300-byte reserved
// area, feeds, region indices and region stamp; or the set-up fields); a toolpath flag and, when
// it is 1, the list.
//
// Readers never trust the stream: every count and length is checked against the reader's budget
// before anything is allocated, stamps outside 0 .. 2^30 and malformed entries are damage (-18),
// texts read at their full width are terminated, and a failed read hands nothing out.

#include "core/fileio.h"

struct ClsList;
struct ElemArray;
struct Mop;

// Writes the list. 0, also for a null list or writer (nothing written then); the writer's status
// (-17, -16 when the disk is full) when a write fails; -17 when the count cannot be patched in
// (the writer must be seekable).
int clsWriteBinary(const ClsList *list, SafeWriter *file);
// Reads one list into a new list stored through *out only on success. A null reader gives 0 and
// no list; -2 for a null out. -18 for a short or damaged stream (an unknown tag, a post-word length
// outside its field, a count beyond the budget, a stamp out of range), -7 without memory.
int clsReadBinary(BinReader *file, ClsList **out);

// Writes one operation record. `regionIndices` (may be null: none) holds the caller's indices of
// the region curves; only the first 4 bytes of each element are written. With withToolpath 0 the
// toolpath flag is 0 even when the operation has a list. A block the operation lacks goes out as a
// zero image. -2 for a null operation or writer, or index elements under 4 bytes; else as above.
int mopWrite(SafeWriter *stream, int withToolpath, const Mop *mop, int toolIndex, const ElemArray *regionIndices);
// Reads one operation record into a new operation (tool unbound, region links empty, a new empty
// stock snapshot). `regionIndices` is emptied and receives the stored indices; the stored tool
// index goes to *toolIndex (-1 for a set-up or unknown type, which store none); either may be
// null: not wanted. After a failure the indices are empty and *toolIndex is untouched. A stored
// toolpath is read even without withToolpath, and then discarded, so the stream stays in step.
// The table direction and the tap variant that the list does not keep are taken back from the
// operation's rotate-table and hole-cycle blocks; when a list needs them and no block has them,
// the list is marked out of date (its stamp then differs from the operation's). -2 for a null
// reader or out, or index elements under 4 bytes; -18 for a short or damaged stream; -7 without
// memory.
int mopRead(BinReader *stream, int withToolpath, int *toolIndex, ElemArray *regionIndices, Mop **out);
