#pragma once
// Services that the milling drivers share. So far: the clearance height of an operation.

struct ClearancePlane;
struct CurveSet;
struct GeomSet;
struct Stock;

enum : int { PATH_ST_BAD_CLEARANCE = -60 };   // "Invalid clearance control parameters!"

// The clearance height by the record's mode, from the union of the boxes of `part` and `curves`
// (each when given): 0 the largest z (the stock's box taken in when a stock is given) plus
// `distance`; 1 the largest z plus the part distance; 2 the stock's top when a stock with a set
// box is given, else the largest z, plus the stock distance; 3 the absolute height. -60 for
// another mode; -2 for a null record or output, or when modes 0 to 2 find no box at all.
int pathGetClearancePlane(const Stock *stock, const GeomSet *part, double distance, const CurveSet *curves,
                          const ClearancePlane *clearance, double *out);
