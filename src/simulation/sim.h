#pragma once
// The simulation stepper: walks the cutter-location lists of a ring of operations one tool
// position at a time, in each list's own frame. Points come as stored, arcs divided into chords
// at twice the machining tolerance, drilling cycles expanded into their plunge and retract
// moves (entry over the hole, clearance, bottom, clearance).

#include <cstdint>

#include "core/array.h"
#include "core/bs.h"
#include "core/ring.h"

struct ClsList;
struct ClsRecord;
struct CutSimModel;
struct Stock;

struct SimStepper {
  int32_t stamp;
  Ring *operations;             // Mop pointers in machining order; not owned
  RingNode *currentOperation;
  CutSimModel *model;           // not owned
  ClsList *cls;                 // the current operation's list; not owned
  ClsRecord *currentRecord;     // last move record taken from cls
  ClsList *positions;           // positions of the current move; owned
  ClsRecord *currentPosition;   // the record of positions reached
  Point3 previousPoint, currentPoint;
  Point3 previousAxis, currentAxis;
  ElemArray *arcPoints;         // work array of arc division; owned
  int32_t redrawEvery;          // at least 1
  int32_t moveCount;            // positions stepped in the current operation
  int32_t operationActive;
  int32_t feedKind;             // of the current move
  int32_t noHolder;
};

// Creates a stepper (or resets *stepper) before the first operation of the ring and attaches the
// stock's model (CutSimBeginSimulation; the stock may be null or have no model). -2 for a null
// ring or out, -7 (a new stepper is freed).
int simCreateStepper(Ring *operations, Stock *stock, int redrawEvery, SimStepper **stepper);
void simResetStepper(SimStepper *stepper);
void simFreeStepper(SimStepper **stepper);
// Positions on the first move of the next operation that has a point; *end = 1 when none.
int simStartOperation(SimStepper *stepper, int *end);
// One position; *end = 1 when the current operation has none left (operationActive becomes 0).
int simNextPosition(SimStepper *stepper, int *end);
// Moves to the next operation of the ring: 0 when the ring is done.
int simNextOperation(SimStepper *stepper);
// Point finders that also update the feed kind from a motion record right before the point.
ClsRecord *simFindFirstPoint(const ClsList *list, int *feedKind);
ClsRecord *simFindNextPoint(const ClsList *list, ClsRecord *record, int *feedKind);
// The next point, arc, cycle or point-with-axis record after `record`.
ClsRecord *simFindNextMove(const ClsList *list, ClsRecord *record, int *feedKind);
// From currentOperation on, the first operation whose list has a point: 1 with it current.
int simAdvanceOperation(SimStepper *stepper, ClsRecord **first, int *feedKind);
// When the current move is finished and a Z-level motion record comes before the next move, it
// becomes currentRecord and is returned with *found = 1; else null and *found = 0.
ClsRecord *simSkipToNextZLevel(SimStepper *stepper, int *found);
