// The routing table of the manager's commands: each id of the 2 1/2-axis, 4th-axis and set-up
// commands, the method menus and the operation properties with its handler. The window layer
// routes menu commands and their update handlers through OnCommand and OnUpdate.

#include "managers/mopman.h"

namespace {

struct Route {
  int commandId;
  void (CMopMan::*handler)();
};

const Route kRoutes[] = {
    {CMD_FACING_25, &CMopMan::On25AxisFacing},
    {CMD_POCKETING_25, &CMopMan::On25AxisPocketing},
    {CMD_ADVANCED_POCKETING, &CMopMan::OnAdvancedPocketing},
    {CMD_PROFILING_25, &CMopMan::On25AxisProfiling},
    {CMD_ADVANCED_PROFILING, &CMopMan::OnAdvancedProfiling},
    {CMD_REMACHINING, &CMopMan::OnReMachineWithSmallerTool},
    {CMD_ENGRAVING, &CMopMan::OnEngraving},
    {CMD_HOLE_POCKETING, &CMopMan::OnHolePocketing},
    {CMD_THREAD_MILLING, &CMopMan::OnThreadMilling},
    {CMD_REVERSE_POST, &CMopMan::OnReversePost},
    {CMD_ROTATE_TABLE, &CMopMan::OnRotateTable},
    {CMD_FOURTH_AXIS_PARALLEL, &CMopMan::On4thAxisParallelFinishing},
    {CMD_FOURTH_AXIS_ENGRAVING, &CMopMan::On4thAxisEngraving},
    {CMD_SET_MCS, &CMopMan::OnSetMCS},
    {CMD_SET_TURNING_MACHINE_ZERO, &CMopMan::OnSetTurningMachineZero},
    {CMD_SETUP_TURNING_MACHINE, &CMopMan::OnSetupTurningMachine},
    {CMD_25_AXIS_METHODS, &CMopMan::On25AxisMachiningMethods},
    {CMD_4TH_AXIS_METHODS, &CMopMan::On4thAxisMethods},
    {CMD_MACHINING_METHODS, &CMopMan::OnMachiningMethods},
    {CMD_METHODS_SPARE, &CMopMan::OnMachiningMethods},
    {CMD_EDIT_OPERATION_INFO, &CMopMan::OnEditOperationInfo},
};

const Route *routeOf(int commandId) {
  for (const Route &r : kRoutes) {
    if (r.commandId == commandId) return &r;
  }
  return nullptr;
}

}  // namespace

bool CMopMan::OnCommand(int commandId) {
  const Route *r = routeOf(commandId);
  if (!r) return false;
  if (doc_) (this->*(r->handler))();
  return true;
}

bool CMopMan::OnUpdate(int commandId, bool *enabled) {
  if (!routeOf(commandId)) return false;
  if (enabled) *enabled = IsCommandEnabled(commandId);
  return true;
}
