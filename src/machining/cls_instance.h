#pragma once
// Reversal, copies and instances of cutter-location lists, edited in place.
//
// The moves of a list are the records after its MOTION/START post word, or the whole list when
// it has none. A motion or feed-kind record governs every move after it up to the next one.
// Copies repeat the range from the first to the last point record with an offset; the first
// point of each copy is reached by three link moves (transfer, engage, cut), and the records
// after the last point (the tail) stay last. A failed copy or instance leaves the list as it
// was.

#include "core/bs.h"

struct ClsList;

// `mark` bit of the records that a reversal adds so that each move keeps its feed kind; the
// next reversal takes them out again.
enum : int { CLS_MARK_REVERSAL = 0x100 };

// Point, arc and point-with-axis records; 0 for a null or empty list.
int clsCountMoves(const ClsList *list);
// Runs the moves the other way: the move records are reversed, arcs get their axis negated,
// feed-kind colour codes 5 (engage) and 7 (retract) swap, and every move keeps the feed kind it
// had (a restating motion or colour record is added where the reversed order would change it,
// with a repeated start point where the move is an arc). Reversing twice gives the list back.
// Null list: 0.
int clsReverse(ClsList *list);
// `count` copies offset by k x step (k = 1 .. count) after the existing moves. A count of 0 or
// less does nothing; -2 without point records or for a null step.
int clsTranslateCopies(int count, const Point3 *step, ClsList *list);
// A grid of columns x rows instances offset by (i dx, j dy, 0); (0, 0) is the existing toolpath.
// columnsFirst 0: rows outer (j, then i); else columns outer. Each instance is reached by a
// transfer at linkZ above its first point. -2 without point records.
int clsInstanceXY(double linkZ, int columnsFirst, int columns, int rows, double dx, double dy, ClsList *list);
// Levels k = 1 .. levels - 1 of the moves offset by k dz, highest level first, each entered and
// left at max(z, linkZ) and ending with a transfer motion record. A Z-level motion record goes
// in after the record that follows MOTION/START (after the head without one). The tail stays
// last. -2 without point records.
int clsInstanceZ(double linkZ, int levels, double dz, ClsList *list);
