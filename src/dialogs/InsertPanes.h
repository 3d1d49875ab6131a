#pragma once
// The twelve insert panes of the turning tool library without their windows: which box edits
// which dimension, the texts of the boxes, their reading, the spins, the derived lead angle, the
// radio buttons, showing a tool and the value record a pane gives. A pane's values live in a
// TurnTool record whose edited dimensions hold single-precision values.

#include <functional>
#include <string>
#include <vector>

#include "machining/ttool.h"

// The dimension a box edits.
enum class InsertField { TipRadius, InscribedCircle, Thickness, TipWidth, TipLength, Width, Length, Chamfer,
                         TipAngle, ReliefAngle, LeadAngle, NoseLength };

struct InsertPaneBox {
  int box;     // edit id
  int spin;    // spin id; 0 for a disabled box
  const char *label;
  InsertField field;
};

struct InsertPaneRadio {
  int id;
  const char *label;
  int code;
};

struct InsertPaneSpec {
  int kind;
  int pane;                 // dialog id
  int nameBox;
  std::vector<InsertPaneBox> boxes;
  const char *radioGroup;   // null: no radio buttons
  bool radiosSetOrientation;   // else the programmed point
  std::vector<InsertPaneRadio> radios;
};

// The pane of a kind; null for a kind the library does not make.
const InsertPaneSpec *InsertPaneSpecOf(int kind);

double *InsertPaneValue(TurnTool *tool, InsertField field);
double InsertPaneValue(const TurnTool &tool, InsertField field);

// A new pane's values: base name + counter, the defaults of the unit system (0 inch, 1
// millimetre), the grooving tip-radius rules and the derived lead angle.
TurnTool InsertPaneDefaults(int kind, int unitSystem, int nameCounter);

// The box's text (6 significant digits, C locale); "" for a box the pane does not have.
std::string InsertPaneText(const TurnTool &pane, int kind, int box);

// Reading the name box and the enabled boxes. `textOf` gives a control's text. Returns 0 when
// everything was taken, else the id of the first box that is not a number (*message set; that
// box and those after it keep their values).
int InsertPaneRead(TurnTool *pane, int kind, const std::function<std::string(int)> &textOf, std::string *message);

// A spin of the pane (spin id): 0.1 up (tip and nose angles only while below 90) or down to the
// floor (0.01 for tip radii, 0.1 otherwise); the lead angle follows a relief or tip angle. False
// for a spin the pane does not have.
bool InsertPaneSpin(TurnTool *pane, int kind, int spin, bool up);
// The focus left a box: a relief or tip angle box recomputes the lead angle.
void InsertPaneFocusLost(TurnTool *pane, int kind, int box);
// Lead = 90 - relief - tip angle (60 in the triangle) for the kinds with a lead angle.
void InsertPaneDeriveLead(TurnTool *pane, int kind);
// A radio button stores its code; false for a button the pane does not have.
bool InsertPaneClickRadio(TurnTool *pane, int kind, int id);
// The id of the checked radio button; 0 when the pane has none or no button has the code.
int InsertPaneCheckedRadio(const TurnTool &pane, int kind);
// A shown tool: its name, the dimensions the pane edits (narrowed to single precision) and its
// orientation or programmed point; its own lead angle.
void InsertPaneShowTool(TurnTool *pane, int kind, const TurnTool &tool);
// The value record: zeroed, with the pane's name, the dimensions it edits, orientation,
// programmed point and the kind; the triangle gives tip angle 60.
TurnTool InsertPaneRecord(const TurnTool &pane, int kind);
