#pragma once
// The view's display toggles: each flips one document setting and names the hint that tells
// the views. Plain rules over the settings and what the document has, so tests need no window.

struct DocSettings;

enum : int {
  ID_VIEW_SHADE_PART = 32878,
  ID_VIEW_HIDE_AXES = 33042,
  ID_VIEW_TOGGLE_TOOLPATH = 32815,
  ID_VIEW_HIDE_REGIONS = 32872,
  ID_VIEW_TOGGLE_GRID = 33001,
};

// What the toggles depend on.
struct ToggleContext {
  bool hasSurfaces = false;   // the part has surfaces
  bool hasCurves = false;     // the part has curves
  bool hasToolpath = false;   // the active operation has a toolpath
  bool hasMainFrame = false;
};

struct ToggleUpdate {
  bool enabled = false;
  bool checkable = false;
  bool checked = false;
};

// Runs a toggle: false when the id is none of them. *hint gets the hint to send to all views
// (-1: none, the view only redraws itself).
bool viewToggleCommand(int id, const ToggleContext &context, DocSettings *settings, int *hint);
// The menu state of a toggle; false when the id is none of them.
bool viewToggleUpdate(int id, const ToggleContext &context, const DocSettings &settings, ToggleUpdate *out);
