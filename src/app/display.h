#pragma once
// The view's display primitives: the colour-index table, the tools of the simulation (turning
// inserts and holders as outlines, milling and drilling tools and holders as solids of
// revolution) and the GL drawing of points, lines, polygons and bands into the view's current
// rendering context. The geometry is built apart from the drawing, so it is tested without GL.
//
// Only the user-interface thread draws, with the view's context current.

#include <cstdint>
#include <vector>

#include "app/DocSettings.h"
#include "core/bs.h"
#include "trace/trace.h"

struct ToolRef;
struct TurnTool;

// A tool placement: an origin and a row-major frame (rows: the frame's x, y and z axes in model
// coordinates). The drawing replaces its origin by the tool position; null means the identity.
struct DisplayPlacement {
  Point3 origin;
  Matrix3 matrix;
};

// The colour of an index: 0 the view's current colour, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 yellow, -1 the selection colour, anything else white.
ColorRef displayIndexColor(int index, ColorRef current, ColorRef selection);

// The colours the index table takes from the view (current colour and SelectionColor).
void displaySetViewColors(ColorRef current, ColorRef selection);

// (u, v) of an insert outline point (x', y') relative to the tool's reference point, by insert
// class and orientation code: parting inserts as they are; grooving and threading inserts turned
// half a turn for code 1 and a quarter turn clockwise for code 2; other inserts mirrored in u for
// code 0 with orientation 1, in v for code 1 with orientation 2, in both for code 1 with
// orientation 3.
void displayInsertUV(const TurnTool *tool, int code, double x, double y, double *u, double *v);

// The model points of a turning insert (holder 0) or of its holder with the insert (holder 1)
// at `position`: origin + u * third row + v * first row of the placement, less the tip offset
// of the code when the offset is not applied. An empty list when the tool has no outline.
int displayBuildToolOutline(int holder, int code, const ToolRef *tool, int tipOffsetApplied, const Point3 &position,
                            const DisplayPlacement *placement, std::vector<Point3> *out);

// A solid of revolution as triangles (three vertices with their normals each) or as lines (two
// vertices each); `after` marks the primitives drawn in the colour after the flag.
struct DisplayRevolution {
  std::vector<Point3> vertices;
  std::vector<Point3> normals;      // triangles only
  std::vector<uint8_t> after;       // one per triangle or line
  int segments = 0;
};

// The profile turned about the placement's third axis in `segments` steps (1 or less: 20),
// moved to `position`; with an axis the frame whose third axis it is, times the placement. A
// band's colour switches at the first profile point flagged TRACE_POINT_FLUTE_TOP: filled, from
// the band segment that begins there; outlined, from the profile line that ends there.
int displayBuildToolSolid(int fill, const Trace *profile, const Point3 &position, const Point3 *axis,
                          const DisplayPlacement *placement, int segments, DisplayRevolution *out);

// The 32x32 polygon stipple of level 0..16 (density level/16), 128 bytes.
const uint8_t *displayStipple(int level);

// GL drawing; colours as COLORREF.
void displaySetColorRef(ColorRef colour);
void displaySetColorIndex(int index);
void displayDrawPoint(const Point3 &p);
// One of the two 8x8 marker bitmaps centred on a model point, depth test and lighting off for
// the draw; nothing for an index other than 0 and 1.
void displayDrawMarkerBitmap(const Point3 &p, int index);
// Green marker 0 at a start point, red marker 1 at an end point.
void displayDrawStartMarker(const Point3 &p);
void displayDrawEndMarker(const Point3 &p);
void displayDrawWideLine(int colourIndex, double width, const Point3 &a, const Point3 &b);
void displayDrawPolyline(const std::vector<Point3> &points);
int displayDrawPolygon(int fill, ColorRef colour, const std::vector<Point3> &points);
int displayDrawOutline(int fill, ColorRef colour, const std::vector<Point3> &points);
void displayDrawRevolution(const DisplayRevolution &solid, int fill, ColorRef after, ColorRef before);
int displayDrawToolOutline(int fill, int code, const ToolRef *tool, int tipOffsetApplied, const Point3 &position,
                           const DisplayPlacement *placement, ColorRef colour);
int displayDrawToolProfile(int fill, int code, const ToolRef *tool, int tipOffsetApplied, const Point3 &position,
                           const DisplayPlacement *placement, ColorRef colour);
int displayDrawToolSolid(int fill, const Trace *profile, const Point3 &position, const Point3 *axis,
                         const DisplayPlacement *placement, ColorRef after, ColorRef before, int segments);

// The three colours of the height-grid stock (0..1): stock, cut, mark; and the current one.
void displaySetGridStockColor(double r, double g, double b);
void displaySetGridCutColor(double r, double g, double b);
void displaySetGridMarkColor(double r, double g, double b);
void displaySelectGridColorGL(int kind);
// A lit triangle whose normal is the unit cross product of the unit (b - a) and (c - b).
void displayDrawShadedTriangleGL(const Point3 &a, const Point3 &b, const Point3 &c);
// The line width clamped to 0.5..10; returns the previous width.
double displaySetLineWidthGL(double width);

class CViewPort;
// The camera the host's window points come from (null: none).
void displaySetViewPort(const CViewPort *viewPort);
const CViewPort *displayViewPort();

// Where the host's feedback marks go: the view that shows them over its picture until its next
// repaint. Colour indexes as for feedback lines.
class ViewFeedbackTarget {
public:
  virtual ~ViewFeedbackTarget() = default;
  virtual void DrawFeedbackMarker(int colorIndex, const Point3 &point) = 0;
  virtual void DrawFeedbackLine(int colorIndex, int penWidth, const Point3 &from, const Point3 &to) = 0;
  virtual void DrawFeedbackArc3Points(int colorIndex, int penWidth, const Point3 &a, const Point3 &b,
                                      const Point3 &c) = 0;
  virtual void DrawFeedbackCircle3Points(int colorIndex, int penWidth, const Point3 &a, const Point3 &b,
                                         const Point3 &c) = 0;
};
// The view the feedback goes to (null: none, the marks are dropped).
void displaySetFeedbackTarget(ViewFeedbackTarget *target);
ViewFeedbackTarget *displayFeedbackTarget();

// While the view paints, the host's scene drawing (toolpaths, the height-grid stock) goes to GL.
void displaySetDrawing(bool drawing);
bool displayIsDrawing();
