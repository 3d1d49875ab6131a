#pragma once
// Posting output of a set of operations: the CL file (the post-processor's input), the CAMM-GL
// file of the built-in desk-mill post, the scale of that output, and the names recorded in
// each posted operation. The operations come as a Ring of Mop pointers in machining order.

#include <cstdio>

#include "core/bs.h"
#include "core/ring.h"

struct MachineDef;

// Writes the whole CL file: SEQNO/OFF when numbering is off, PARTNO, STKBOX, each operation
// (clsWriteApt; a tool change for the first and whenever the ToolRef differs from the previous
// operation's), FINI. An empty ring writes nothing. 0, or the first failing status (the file
// then stops there). `unused` is not read.
int mopWriteClsFile(FILE *file, const void *unused, const BBox *stockBox, int metric, int sequenceNumbering,
                    int outputFlags, const MachineDef *machine, int toolLines, const Ring *operations);
// The same into a file at `path`, written beside it and renamed over it only when complete.
int mopSaveClsFile(const char *path, const BBox *stockBox, int metric, int sequenceNumbering, int outputFlags,
                   const MachineDef *machine, int toolLines, const Ring *operations);

// Writes the CAMM-GL file: "H", every operation with a list (clsWriteCammGl), "H". An empty ring
// writes nothing; a failing operation stops the file and its status is returned.
int mopWriteCammGlFile(FILE *file, int metric, double scale, const MachineDef *machine, const Ring *operations);
// The same into a file at `path`, written beside it and renamed over it only when complete.
int mopSaveCammGlFile(const char *path, int metric, double scale, const MachineDef *machine,
                      const Ring *operations);
// Machine steps per unit: 100 metric, 2540 inch; TELVOR_OUTPUTSCALE instead when it holds one
// whole finite number above 0 (times 25.4 in an inch document). -2 for a null output.
int mopGetCammGlScale(int metric, double *scale);

// Records the output path (cut to 256 characters) and the post name (cut to 32) in each operation.
void mopSetOutputNames(const char *outputPath, const char *postName, const Ring *operations);
