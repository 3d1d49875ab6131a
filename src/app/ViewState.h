#pragma once
// What the view decides without drawing: the scene sphere and depth range from the boxes it
// shows, the light, the toolpath colours, the two environment switches and what each update
// hint asks of it. The view (KeltView) does what these say.

#include <cstdint>

#include "app/DocSettings.h"
#include "app/vwport.h"
#include "core/bs.h"
#include "machining/cls_display.h"

// The boxes the scene is made of; an empty box (bsInitBox) where there is none.
struct ViewSceneBoxes {
  BBox part;
  BBox stock;
  BBox toolpath;   // the active operation's toolpath
  BBox grid;       // the construction grid
  bool hasGrid = false;
};

// Scene sphere of the shown boxes: the part, the stock unless hidden, the toolpath unless
// hidden; with none of them the hidden toolpath, else the hidden stock; with no box at all the
// centre stays at the origin and the radius is 10.
void viewComputeSceneSphere(const ViewSceneBoxes &boxes, const DocSettings &settings, Point3 *centre, double *radius);
// Half-depth of the orthographic box: 1000 without part geometry, else the diagonal of the
// visible boxes (grid included unless hidden) plus the distance of their centre from the eye.
double viewDepthRange(const ViewSceneBoxes &boxes, const DocSettings &settings, const Point3 &eye);

// Light 0: the grey levels of Lighting and its position from the scene sphere.
struct ViewLight {
  float ambient[4], diffuse[4], specular[4];
  float position[4];
};
ViewLight viewLight(const DocSettings &settings, const Point3 &centre, double radius);

// The toolpath colours in the document's colours, with the line thickness.
ToolpathColors viewToolpathColors(const DocSettings &settings, int thickness);

// The environment switches, read when a view is made: the tool-tip point (on unless the value
// begins with '0') and the toolpath line thickness (the integer value, 0 when absent).
bool viewToolTipSwitch(const char *value);
int viewToolpathThickness(const char *value);

// An arrow of `pixels` window pixels from a model point along a direction, as the camera shows it:
// a shaft of half that length and two 10-pixel head strokes at 45 degrees to either side, back
// along the shaft, all in the eye plane through the point. Strokes as point pairs (shaft, head,
// head); false when the direction's part across the line of sight is shorter than 1e-6.
bool viewArrowStrokes(const CViewPort &camera, const Point3 &point, const Point3 &direction, int pixels,
                      Point3 strokes[6]);

// What a hint asks of the view, as bits.
enum : unsigned {
  VIEW_DO_REDRAW = 1u << 0,
  VIEW_DO_SCENE_BOX = 1u << 1,
  VIEW_DO_FIT = 1u << 2,            // scene box, fit, projection, model view
  VIEW_DO_RESET_STOCK_STATE = 1u << 3,
  VIEW_DO_LIGHTING = 1u << 4,
  VIEW_DO_APPLY_VIEW = 1u << 5,     // hint 6 with a stored viewport
  VIEW_DO_RESET_MCS = 1u << 6,
  VIEW_DO_BACKGROUND = 1u << 7,
  VIEW_DO_TOOL_STATUS = 1u << 8,
  VIEW_DO_OPERATIONS_PAGE = 1u << 9,
  VIEW_DO_DRAW_NEW_CURVES = 1u << 10,
  VIEW_DO_HIGHLIGHT_LEVEL = 1u << 11,
  VIEW_DO_GRID_BACKUP = 1u << 12,
  VIEW_DO_GRID_RESTORE = 1u << 13,
  VIEW_DO_GRID_CHANGE = 1u << 14,
  VIEW_DO_ROTARY = 1u << 15,
  VIEW_DO_KEY = 1u << 16,
  VIEW_DO_WHEEL = 1u << 17,
  VIEW_DO_SELECTION = 1u << 18,     // only in views other than the sender
  VIEW_DO_TOOL_CURSOR = 1u << 19,
  VIEW_DO_ERASE_OVERLAYS = 1u << 20,
  VIEW_DO_COMPARE = 1u << 21,
  VIEW_DO_REDRAW_UNLESS_GRID_HIDDEN = 1u << 22,
  VIEW_DO_HIGHLIGHT_ENTRIES = 1u << 23,
};
// The actions of a hint; `hasData` tells hint 6 whether a viewport came with it. Unknown hints: 0.
unsigned viewHintActions(int hint, bool hasData);
