/*
 * Wraps a cutter-location list in a one-operation ring so that the simulation's position stepper
 * can walk it. Create builds the operation, the ring and the simulation stepper in that order,
 * each resting on the one before; Next advances the simulation and copies its current point; Free
 * takes the chain down from the stepper back to the operation.
 */
#include "machining/CLSStepper.h"

#include <cstdlib>

#include "core/ring.h"
#include "core/status.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "simulation/sim.h"

int CLSStepperCreate(ClsList *list, ClsStepper **out) {
  if (out) *out = nullptr;
  if (!list || !out) return STATUS_ERR(ST_BAD_ARGS);
  auto *s = static_cast<ClsStepper *>(std::calloc(1, sizeof(ClsStepper)));
  if (!s) return STATUS_ERR(ST_NO_MEMORY);
  // The simulation steps operations: the list rides in a zero-filled one that never owns it.
  s->operation = static_cast<Mop *>(std::calloc(1, sizeof(Mop)));
  int status = s->operation ? ST_OK : STATUS_ERR(ST_NO_MEMORY);
  if (status == ST_OK) {
    s->operation->cls = list;
    status = ringCreate(int(sizeof(Mop *)), &s->operations);
  }
  if (status == ST_OK) status = ringAppend(s->operations, &s->operation);
  if (status == ST_OK) status = simCreateStepper(s->operations, nullptr, 1, &s->stepper);
  if (status != ST_OK) {
    CLSStepperFree(&s);
    return status;
  }
  *out = s;
  return ST_OK;
}

int CLSStepperNext(ClsStepper *stepper, Point3 *position, int *flag) {
  if (!stepper || !stepper->stepper) return 0;
  int end = 0;
  // A failed simulation step ends the walk with the same 0 as the end of the list.
  if (simNextPosition(stepper->stepper, &end) != ST_OK || end) return 0;
  if (position) *position = stepper->stepper->currentPoint;
  if (flag) *flag = 0;
  return 1;
}

void CLSStepperFree(ClsStepper **stepper) {
  if (!stepper || !*stepper) return;
  ClsStepper *s = *stepper;
  simFreeStepper(&s->stepper);
  ringFree(&s->operations);
  std::free(s->operation);   // its list is the caller's
  std::free(s);
  *stepper = nullptr;
}
