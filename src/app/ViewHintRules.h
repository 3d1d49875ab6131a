#pragma once
// What the view's grid-page and rotary hints do to the model, without a window.

#include "core/bs.h"

#include <string>

class CPlaneGrid;
struct MachineDef;
struct ToolRef;

// Hint data of the grid pages: the page's three numbers in page order and a fourth value.
//  152: spacing := a, extentX := c / 2, extentY := b / 2 (the page shows full widths);
//  155: origin := (a, b, c);
//  154: origin z from a source (b: 0 the stock box, 1 the part box, 2 the value d) at a position
//       (c: 0 the box's top, 1 its middle, 2 its bottom); 0 for a missing box or another source.
struct GridPageValues {
  double a = 0, b = 0, c = 0;
  double d = 0;
};

// Applies the page's change to the grid. False when nothing changed and nothing is to be redrawn
// (a box source with an unknown position, or a hint that is not a grid page's).
bool viewApplyGridChange(int hint, const GridPageValues &page, const BBox *stockBox, const BBox *partBox,
                         CPlaneGrid *grid);

// Data of the rotary hint: the part turns about the machine's rotary axis by the angle, the other
// way with the reverse flag.
struct RotaryTurn {
  int reverse = 0;
  double degrees = 0;
};

// The machine frame (origin, X, Y, Z axes) seen from the turned part: axes are the rows of the
// rotation about the axis direction, origin the world origin turned back about the axis point, so
// points of the rotary axis stay where they are. False for a machine without a rotary axis
// direction.
bool viewRotaryFrame(const MachineDef &machine, const RotaryTurn &turn, double frame[12]);

// The status bar's tool pane for the active tool: "%s (%3.3f,%3.3f)" with the name cut to 15
// characters, the diameter and the corner radius (drills: the field after the radius); the text
// `none` without a tool. False for a turning tool: the pane keeps its text.
bool viewToolStatusText(const ToolRef *tool, const std::string &none, std::string *text);
