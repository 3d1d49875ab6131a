#pragma once
// The two overlays the view draws over its kept scene: the toolpath highlight (spans between
// pairs of picked toolpath positions) and the tool cursor (an operation's tool at a toolpath
// position). Plain records; the view draws them in its overlay pass, so showing, moving or
// removing them needs no scene redraw.

#include <vector>

#include "app/display.h"
#include "core/bs.h"

struct ClsRecord;
struct Mop;
struct ToolRef;

// A picked toolpath position: the cutter-location record it lies in and the model point.
struct HighlightEntry {
  const ClsRecord *record = nullptr;
  Point3 point{};
};

// The polyline of one span from a to b: a straight line when both lie in one record; otherwise
// through the positions of the point records (with or without tool axis) after a's record up to
// and including b's, ending at b's point. Arcs and records without a position add nothing; a walk
// that comes round to a's record again (b not after it) stops there.
void highlightSpanPolyline(const HighlightEntry &a, const HighlightEntry &b, std::vector<Point3> *out);

class CHighlightOverlay {
public:
  int shown = 0;
  std::vector<HighlightEntry> entries;   // entries 1-2 are the first span, 3-4 the second, ...

  void Clear() {
    shown = 0;
    entries.clear();
  }
  // The entries become a copy of the list (none for null) and are shown.
  void Draw(const std::vector<HighlightEntry> *list);
  void Erase() { Clear(); }
  // The spans' polylines while shown; an odd last entry is no span.
  std::vector<std::vector<Point3>> Spans() const;
};

// Data of the tool-cursor hint: position, then tool axis (all zero: none).
struct ToolCursorMove {
  double position[3];
  double axis[3];
};

class CToolCursorOverlay {
public:
  int shown = 0;
  const Mop *operation = nullptr;
  Point3 position{};
  Point3 axis{};
  const ToolRef *tool = nullptr;   // null: the overlay is disabled
  DisplayPlacement placement = Identity();
  int orientationCode = 0;         // turning tools: the operation's insert orientation
  int tipOffsetApplied = 1;

  void Clear() {
    shown = 0;
    tool = nullptr;
  }
  // Origin then X, Y, Z axes; all zero for null.
  void SetPlacement(const double frame[12]);
  // The tool moves to the data's position and axis and is shown; with null it stays where it
  // was. False when the overlay is disabled (nothing changes).
  bool MoveTo(const ToolCursorMove *data);
  // Hides the tool; false when it was not on screen.
  bool Erase();
  bool Visible() const { return tool != nullptr && shown != 0; }
  // The axis to draw with: null when all zero.
  const Point3 *Axis() const { return axis.x == 0 && axis.y == 0 && axis.z == 0 ? nullptr : &axis; }

  static DisplayPlacement Identity() { return DisplayPlacement{{0, 0, 0}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}}; }
};
