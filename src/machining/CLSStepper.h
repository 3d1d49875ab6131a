#pragma once
// A source of tool positions along one cutter-location list: points as stored, arcs at the chord
// steps of twice the machining tolerance, cycles expanded. The list stays the caller's and must
// not change while a stepper walks it. Create -> Next until it gives 0 -> Free.

#include "core/bs.h"

struct ClsList;
struct Mop;
struct Ring;
struct SimStepper;

struct ClsStepper {
  Mop *operation;        // zero-filled; its cls is the caller's list
  Ring *operations;      // one record: the operation's address
  SimStepper *stepper;
};

// -2 for a null list or out, -7; on failure nothing is left and *out is null.
int CLSStepperCreate(ClsList *list, ClsStepper **out);
// 1 with the next position in *position (flag 0); 0 at the end or for a null stepper.
int CLSStepperNext(ClsStepper *stepper, Point3 *position, int *flag);
// Frees the stepper (not the list); null does nothing.
void CLSStepperFree(ClsStepper **stepper);
