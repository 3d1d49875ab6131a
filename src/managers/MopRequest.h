#pragma once
// What an operation command hands to a modeless parameter sheet and gets back with the sheet's
// Generate or Save: the command, the operation's name and the blocks the sheet edits. The
// manager that builds a request owns it and the blocks it points to; the sheet edits a copy.

#include <cstdint>

#include "machining/mop.h"

struct MopRequestInputs {
  ClearancePlane *clearance;   // milling and hole-making clearance
  MopFeeds *feeds;
  MopRegionList *regions;
  Mop *editedMop;              // null for a new operation
};

struct MopRequest {
  int32_t commandId;
  char name[260];              // empty for an edit: the update keeps the operation's name
  MillCutParams *millCut;
  MillEngRetParams *millEngRet;
  HoleCycleParams *holeCycle;
  HoleEngRetParams *holeEngRet;
  TurnCutParams *turnCut;
  TurnEngRetParams *turnEngRet;
  ClearancePlane *odClearance;
  ClearancePlane *faceClearance;
  ClearancePlane *idClearance;
  MopRequestInputs *inputs;
};
