#pragma once
// Create/Select Turn Tool: what the library decides without its window. The insert kinds with
// their tool-bar commands, panes and new-tool names, the checks of a tool's dimensions with their
// messages, and the status text of the shown tool.

#include <string>
#include <vector>

#include "machining/ttool.h"

// One insert kind of the library.
struct TurnInsertKindInfo {
  int kind;
  int command;        // tool-bar command; its string is the button's tool tip
  int pane;           // the pane's dialog id
  const char *newToolName;
  bool onToolBar;     // Groove Angle and Groove Radius are reached only by opening on such a tool
};

// The twelve kinds in tool-bar order; the last two have no button.
extern const TurnInsertKindInfo kTurnInsertKinds[12];
// The entry of a kind; null for a kind the library does not make.
const TurnInsertKindInfo *TurnInsertKindFind(int kind);

enum : int {
  TURN_MSG_TIP_RADIUS_IC = 62642,
  TURN_MSG_TIP_LENGTH_WIDTH = 62643,
  TURN_MSG_TIP_ANGLE = 62655,
  TURN_MSG_TIP_RADIUS_INSERT = 62656,
  TURN_MSG_TIP_RADIUS_TIP = 62657,
  TURN_MSG_TIP_RADIUS_NOSE = 62658,
  TURN_MSG_NOSE_LENGTH = 62659,
  TURN_MSG_TIP_RADIUS_GREATER = 62660,
  TURN_MSG_DUPLICATE_NAME = 62134,
  TURN_MSG_INVALID_TOOL = 62133,
};

// Checks the dimensions of the value record by its kind. Every failing check adds its message id
// in order; Groove Angle stops after the nose-length check, Groove Radius and Groove Round after
// the tip-radius check. True when nothing failed.
bool TurnToolValidate(const TurnTool &tool, std::vector<int> *messages);

// The tool pane's text of a turning tool: "%s(%3.3f,%3.3f)" with the name cut to 15 characters;
// circular inserts show tip radius and thickness, parting-off inserts width and length, the
// others tip radius and tip angle. At most 28 characters.
std::string TurnToolStatusText(const TurnTool &tool);
