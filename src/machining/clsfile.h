#pragma once
// Cutter-location lists as text: one operation written as APT-style CL statements (the input of
// the post-processor), CL text read back into a list, and one operation written in the CAMM-GL
// language of desk milling machines. Writers return -17 (or -16 when the disk is full) as soon
// as a write fails; numbers are written and read in the C locale.

#include <cstdio>

struct ClsList;
struct MachineDef;
struct Mop;
struct MopFeeds;

// Output flags of the CL writers.
enum : int {
  CLS_OUTPUT_HELIX = 2,    // helix moves as HELIX statements, else as their points
  CLS_OUTPUT_SPIRAL = 4,   // spiral moves likewise
};

// Writes one operation's list. 0 also when the operation or the file is null or the operation
// has no list (then nothing is written). `unused` is not read.
int clsWriteApt(int toolChanged, int metric, const void *unused, int outputFlags, const MachineDef *machine,
                int toolLines, const Mop *op, FILE *file);

// Reads CL text into a new list (stamp 0, world frame). 0 at the end of the file; -2 for a null
// file or output; -7 when memory runs out and -18 when the file reports a read error (the
// half-built list is freed and *out is null).
int clsParseText(FILE *file, ClsList **out);
// Opens the file as text and parses it; null when it cannot be opened or the parse fails.
ClsList *clsReadTextFile(const char *path);

// Writes one operation in CAMM-GL: coordinates times `scale` in integer steps. *lastFeed and
// *lastSpeed carry the last feed and spindle speed written across the operations of a file
// (both -1 at its start). 0 also for a null list or file. -2 when a coordinate does not fit the
// machine's integer range or a state pointer is null.
int clsWriteCammGl(const ClsList *list, int metric, double scale, const MopFeeds *feeds, double *lastFeed,
                   double *lastSpeed, const MachineDef *machine, FILE *file);
