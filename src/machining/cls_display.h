#pragma once
// Drawing of cutter-location lists through the host's drawing hooks, coloured by feed kind, and
// the machining time estimate. Points are drawn in world coordinates (origin + M^T p); arcs as
// their 101 display points.

#include <cstdint>

#include "core/array.h"
#include "core/bs.h"

struct ClsList;
struct ClsRecord;
struct MachineDef;
struct Mop;
struct MopFeeds;

// The view's toolpath colours (R, G, B) and line thickness.
struct ToolpathColors {
  uint8_t retractColor[3];   // feed kind 6
  uint8_t cutColor[3];       // feed kind 1; table symbols; after an arc in partial drawings
  uint8_t arcColor[3];       // every arc
  uint8_t engageColor[3];    // feed kind 4
  uint8_t transferColor[3];  // feed kind 5
  uint8_t approachColor[3];  // feed kind 7
  uint8_t plungeColor[3];    // feed kind 8
  uint8_t departColor[3];    // feed kind 9
  int32_t lineWidth;         // 0 keeps the current width
};

// Sets the colour of a feed kind; kinds 2, 3 and unknown ones leave the colour as it is.
void clsSetFeedColor(const ToolpathColors *colors, int feedKind);
// Draws the whole list (null list: 0); the failure of an arc's points ends the drawing.
int clsDraw(const ToolpathColors *colors, const ClsList *list);
// Draws from the first record up to and including `last` (the whole list when it is not met).
int clsDrawUpToRecord(const ToolpathColors *colors, const ClsList *list, const ClsRecord *last);
// Draws from `start` to `end` inclusive (or the list's end) starting in the feed kind's colour.
int clsDrawRange(const ToolpathColors *colors, const ClsList *list, const ClsRecord *start, int feedKind,
                 const ClsRecord *end);
// *level -1 draws the whole list; else the Z level of that number among the levels with a cutting
// Z, whose Z goes to *levelZ (first set to -DBL_MAX). No such level: whole list, *level = -1.
int clsDrawOperation(const Mop *op, const MachineDef *machine, const ToolpathColors *colors, const ClsList *list,
                     int *level, double *levelZ);
// Appends (doubles) the Z of every Z level that has cutting points, in list order.
int clsCollectPositions(const Mop *op, const MachineDef *machine, const ClsList *list, ElemArray *levelZs);
// Draws the holes of the cycle at *cursor (pen = last position, list frame) up to CYCLE/OFF,
// where *cursor is left (without one, at the record before the cycle once the walk has gone
// round the whole ring; list drawings stop at the list's end). glLines nonzero: scene lines, else
// feedback lines.
void clsDrawCycles(const PlaneFrame *frame, const Point3 **lastHole, Point3 *pen, const ClsRecord **cursor,
                   int glLines);
// The symbol of a table rotation: the arc the world origin sweeps about the record's centre.
int clsDrawRotaryTable(const ClsRecord *rotaryRecord);
// Minutes along the moves at their feeds (metric: 1 millimetre, 0 inch document). Moves at a
// feed that is not above zero count no time. -2 for a null list or minutes.
int clsComputeMachiningTime(int metric, const MopFeeds *feeds, const ClsList *list, double *minutes);
