/*
 * Builds the simulation's tool shapes as plain point lists and draws them, along with markers,
 * lines and polygons, through immediate-mode OpenGL. The tool draw functions first fill a static
 * scratch buffer with the matching build function and then draw from it, so the numbers can be
 * checked without a context. One static record holds the colours, the drawing flag, the camera and
 * the feedback target that the setters change. Both the record and the scratch buffers are
 * unguarded, which is why the calls belong on one thread. Functions that can fail return a status
 * code, and an empty shape counts as success.
 */
#include "app/display.h"

#include "app/vwport.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

#include "core/array.h"
#include "core/ring.h"
#include "core/status.h"
#include "core/tess.h"
#include "host/host.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/ttool.h"

namespace {

constexpr int kDefaultSegments = 20;
constexpr double kOutlineWidth = 2.0;
constexpr double kPolylineWidth = 1.325;

// State shared by the functions below. The grid rows are in the order stock, cut, mark, with
// components 0 to 1, and displaySelectGridColorGL indexes them that way. Both pointers are
// borrowed: nothing here deletes them, so their owner must set null before the object goes.
struct ViewColors {
  ColorRef current = 0xFFFFFF;
  ColorRef selection = MakeColorRef(255, 255, 128);
  bool drawing = false;
  double grid[3][3] = {{1, 0.6, 0}, {0.8, 0.8, 0.8}, {1, 0, 0}};
  const CViewPort *viewPort = nullptr;
  ViewFeedbackTarget *feedback = nullptr;
};
// A function-local static, so the record is constructed on first use whichever caller comes first.
ViewColors &viewColors() {
  static ViewColors colors;
  return colors;
}

Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 mul(const Point3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Point3 rowOf(const Matrix3 &m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

// Model point of frame coordinates: origin + x row0 + y row1 + z row2.
Point3 place(const Matrix3 &m, const Point3 &origin, const Point3 &local) {
  return add(origin, add(mul(rowOf(m, 0), local.x), add(mul(rowOf(m, 1), local.y), mul(rowOf(m, 2), local.z))));
}
// Leaves the origin out, so a direction is turned but not moved.
Point3 turn(const Matrix3 &m, const Point3 &local) { return place(m, {0, 0, 0}, local); }

Matrix3 identity() {
  Matrix3 m{};
  m.m[0][0] = m.m[1][1] = m.m[2][2] = 1;
  return m;
}

template <class Fn>
void forEachPoint(const Trace *trace, Fn fn) {
  // The nodes form a closed ring and used is its entry node, null when the ring is empty. The loop
  // therefore tests after the step and stops on coming back to the entry; fn must not unlink nodes
  // while it runs.
  if (trace == nullptr || trace->used == nullptr) return;
  const RingNode *first = static_cast<const RingNode *>(trace->used);
  const RingNode *node = first;
  do {
    fn(*static_cast<const TracePoint *>(node->data));
    node = node->next;
  } while (node != first);
}

// The insert outline by tool kind: the stored outline, else the kind's profile.
const Trace *insertProfile(const ToolRef *ref) {
  // The kind decides the cast, so it must agree with the object that tool points to.
  switch (ref->kind) {
    case TOOL_KIND_TURN: {
      const auto *t = static_cast<const TurnTool *>(ref->tool);
      return t->outline ? t->outline : t->linearOutline;
    }
    case TOOL_KIND_DRILL: return static_cast<const DrillTool *>(ref->tool)->profile;
    case TOOL_KIND_MILL: return static_cast<const MillTool *>(ref->tool)->profile;
    default: return nullptr;
  }
}

// A COLORREF keeps red in the low byte: 0x0000FF is pure red and 0xFF0000 pure blue.
void setGLColor(ColorRef c) { glColor3ub(GLubyte(c & 0xFF), GLubyte((c >> 8) & 0xFF), GLubyte((c >> 16) & 0xFF)); }

void vertex(const Point3 &p) { glVertex3d(p.x, p.y, p.z); }

}  // namespace

ColorRef displayIndexColor(int index, ColorRef current, ColorRef selection) {
  // Indexes 1 to 6 work as bits: 1 adds blue, 2 green and 4 red, so 5 = 4 + 1 gives red with blue,
  // which is magenta. Only 0 and -1 depend on the arguments.
  switch (index) {
    case 0: return current;
    case 1: return MakeColorRef(0, 0, 255);
    case 2: return MakeColorRef(0, 255, 0);
    case 3: return MakeColorRef(0, 255, 255);
    case 4: return MakeColorRef(255, 0, 0);
    case 5: return MakeColorRef(255, 0, 255);
    case 6: return MakeColorRef(255, 255, 0);
    case -1: return selection;
    default: return MakeColorRef(255, 255, 255);
  }
}

void displaySetViewColors(ColorRef current, ColorRef selection) {
  viewColors().current = current;
  viewColors().selection = selection;
}

void displayInsertUV(const TurnTool *tool, int code, double x, double y, double *u, double *v) {
  *u = x;
  *v = y;
  if (ttoolIsParting(tool)) return;
  if (ttoolIsGroove(tool) || ttoolIsThread(tool)) {
    // With the point (2, 1), code 1 gives (-2, -1) and code 2 gives (1, -2); any other code keeps
    // the point.
    if (code == 1) {
      *u = -x;
      *v = -y;
    } else if (code == 2) {
      *u = y;
      *v = -x;
    }
    return;
  }
  // A null tool counts as orientation 0, which matches none of the cases, so the point stays as it
  // is.
  const int orientation = tool ? tool->orientation : 0;
  if (code == 0 && orientation == 1) {
    *u = -x;
  } else if (code == 1 && orientation == 2) {
    *v = -y;
  } else if (code == 1 && orientation == 3) {
    *u = -x;
    *v = -y;
  }
}

int displayBuildToolOutline(int holder, int code, const ToolRef *ref, int tipOffsetApplied, const Point3 &position,
                            const DisplayPlacement *placement, std::vector<Point3> *out) {
  // Cleared before the early returns, since the draw functions take an empty list as nothing to
  // draw.
  out->clear();
  if (ref == nullptr || ref->tool == nullptr) return ST_OK;
  const Trace *profile = insertProfile(ref);
  if (profile == nullptr) return ST_OK;
  const TurnTool *turnTool = ref->kind == TOOL_KIND_TURN ? static_cast<const TurnTool *>(ref->tool) : nullptr;
  Trace *built = nullptr;
  if (holder != 0) {
    if (turnTool == nullptr) return ST_OK;
    // The holder outline goes into a ring owned by this function, with the insert's profile as
    // input. It has to be freed on failure as well as at the end.
    if (int st = ringCreate(int(sizeof(TracePoint)), &built); st != ST_OK) return st;
    if (int st = ttoolBuildOutline(code, turnTool, profile, built); st != ST_OK) {
      ringFree(&built);
      return st;
    }
    // From here the loop treats insert and holder alike; the built ring must stay alive until the
    // loop is done.
    profile = built;
  }
  const Matrix3 m = placement ? placement->matrix : identity();
  Point3 offset{};
  if (tipOffsetApplied == 0 && turnTool != nullptr) ttoolGetTipOffset(code, turnTool, &offset);
  // Turning outlines are measured from the nose centre; milling and drilling profiles are used as
  // stored.
  const double rx = turnTool ? turnTool->noseCentreX : 0.0;
  const double ry = turnTool ? turnTool->noseCentreY : 0.0;
  forEachPoint(profile, [&](const TracePoint &p) {
    double u = 0, v = 0;
    displayInsertUV(turnTool, code, p.x - rx, p.y - ry, &u, &v);
    // With the identity placement, position (10, 0, 5), u = 2 and v = 1 give (11, 0, 7). A tip
    // offset of x 0.5 and z 0.25 then takes this to (10.5, 0, 6.75).
    Point3 q = add(position, add(mul(rowOf(m, 2), u), mul(rowOf(m, 0), v)));
    q = sub(q, add(mul(rowOf(m, 0), offset.x), mul(rowOf(m, 2), offset.z)));
    out->push_back(q);
  });
  ringFree(&built);
  return ST_OK;
}

int displayBuildToolSolid(int fill, const Trace *profile, const Point3 &position, const Point3 *axis,
                          const DisplayPlacement *placement, int segments, DisplayRevolution *out) {
  out->vertices.clear();
  out->normals.clear();
  out->after.clear();
  out->segments = 0;
  if (profile == nullptr || profile->used == nullptr) return ST_OK;
  const int n = segments <= 1 ? kDefaultSegments : segments;
  Matrix3 m = placement ? placement->matrix : identity();
  if (axis != nullptr) {
    Matrix3 f{};
    if (int st = bsFrameFromZAxis(axis, &f); st != ST_OK) return st;
    // Points are multiplied as rows, so the axis frame on the left acts first and the placement
    // after it. The product replaces m, which is also an operand.
    bsMultiplyMatrices(&f, &m, &m);
  }
  // The ring is copied because each step needs neighbouring points by index, and the whole profile
  // is walked once per segment.
  std::vector<TracePoint> points;
  forEachPoint(profile, [&](const TracePoint &p) { points.push_back(p); });
  // The index of the first flagged point; none: everything in the first colour.
  size_t flagged = points.size();
  for (size_t k = 0; k < points.size(); ++k)
    if (points[k].flags & TRACE_POINT_FLUTE_TOP) {
      flagged = k;
      break;
    }
  std::vector<Point3> ringA(points.size()), ringB(points.size()), normA(points.size()), normB(points.size());
  out->segments = n;
  for (int i = 0; i < n; ++i) {
    // Both angles come from the index and not from a running sum, so rounding does not build up
    // and the last step ends at the full turn. With n = 20 a step is 18 degrees.
    const double a0 = i * 2 * std::numbers::pi / n, a1 = (i + 1) * 2 * std::numbers::pi / n;
    for (size_t k = 0; k < points.size(); ++k) {
      const TracePoint &p = points[k];
      // A turn about the local z axis. The point's y takes part too, so the profile need not lie
      // in the xz plane.
      const Point3 l0{p.x * std::cos(a0) - p.y * std::sin(a0), p.x * std::sin(a0) + p.y * std::cos(a0), p.z};
      const Point3 l1{p.x * std::cos(a1) - p.y * std::sin(a1), p.x * std::sin(a1) + p.y * std::cos(a1), p.z};
      ringA[k] = place(m, position, l0);
      ringB[k] = place(m, position, l1);
      normA[k] = turn(m, l0);
      normB[k] = turn(m, l1);
    }
    if (fill != 0) {
      for (size_t k = 1; k < points.size(); ++k) {
        // With the flag at point 2, the first filled band in the second colour runs from point 2
        // to 3 (k = 3), while the outlined branch already switches on the line from 1 to 2 (k =
        // 2).
        const uint8_t after = k - 1 >= flagged ? 1 : 0;
        // The quad between two profile points and two angles is split along the diagonal from
        // ringA[k - 1] to ringB[k]. Where a profile point lies on the axis, its two ring points
        // coincide and one of the triangles has no area.
        const Point3 tri[2][3] = {{ringA[k - 1], ringB[k - 1], ringB[k]}, {ringA[k - 1], ringB[k], ringA[k]}};
        const Point3 nor[2][3] = {{normA[k - 1], normB[k - 1], normB[k]}, {normA[k - 1], normB[k], normA[k]}};
        for (int t = 0; t < 2; ++t) {
          // The face vector serves only for its sign: a vertex normal pointing against the winding
          // is flipped, so lighting follows the direction of the profile. A triangle without area
          // gives a zero vector and its normals stay unflipped.
          const Point3 face = cross(sub(tri[t][1], tri[t][0]), sub(tri[t][2], tri[t][1]));
          for (int c = 0; c < 3; ++c) {
            out->vertices.push_back(tri[t][c]);
            out->normals.push_back(dot(nor[t][c], face) < 0 ? mul(nor[t][c], -1) : nor[t][c]);
          }
          out->after.push_back(after);
        }
      }
    } else {
      // Only the profile at the end angle is added. The start angle was the end of the step
      // before, and the last step supplies the one at the full turn, so each profile line appears
      // once.
      for (size_t k = 1; k < points.size(); ++k) {
        out->vertices.push_back(ringB[k - 1]);
        out->vertices.push_back(ringB[k]);
        out->after.push_back(k >= flagged ? 1 : 0);
      }
      for (size_t k = 1; k < points.size(); ++k) {
        // Circle chords are drawn at point 1 and at flagged points only. Five points with the flag
        // on point 3 give 4 profile lines and 2 chords per step, 120 lines for 20 steps.
        if (k != 1 && !(points[k].flags & TRACE_POINT_FLUTE_TOP)) continue;
        out->vertices.push_back(ringA[k]);
        out->vertices.push_back(ringB[k]);
        out->after.push_back(k >= flagged ? 1 : 0);
      }
    }
  }
  return ST_OK;
}

const uint8_t *displayStipple(int level) {
  static const uint32_t rows[17][4] = {
      {0x00000000, 0x00000000, 0x00000000, 0x00000000}, {0x88888888, 0x00000000, 0x00000000, 0x00000000},
      {0x88888888, 0x00000000, 0x22222222, 0x00000000}, {0xAAAAAAAA, 0x00000000, 0x22222222, 0x00000000},
      {0xAAAAAAAA, 0x00000000, 0xAAAAAAAA, 0x00000000}, {0xAAAAAAAA, 0x44444444, 0xAAAAAAAA, 0x00000000},
      {0xAAAAAAAA, 0x44444444, 0xAAAAAAAA, 0x11111111}, {0xAAAAAAAA, 0x55555555, 0xAAAAAAAA, 0x11111111},
      {0xAAAAAAAA, 0x55555555, 0xAAAAAAAA, 0x55555555}, {0xEEEEEEEE, 0x55555555, 0xAAAAAAAA, 0x55555555},
      {0xEEEEEEEE, 0x55555555, 0xBBBBBBBB, 0x55555555}, {0xFFFFFFFF, 0x55555555, 0xBBBBBBBB, 0x55555555},
      {0xFFFFFFFF, 0x55555555, 0xFFFFFFFF, 0x55555555}, {0xFFFFFFFF, 0xDDDDDDDD, 0xFFFFFFFF, 0x55555555},
      {0xFFFFFFFF, 0xDDDDDDDD, 0xFFFFFFFF, 0x77777777}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x77777777},
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  static uint8_t patterns[17][128];
  static bool built = false;
  // Filled on the first call and kept. The returned pointer leads into this static table, so it
  // stays valid and must not be freed.
  if (!built) {
    for (int l = 0; l < 17; ++l)
      for (int r = 0; r < 32; ++r)
        for (int b = 0; b < 4; ++b) patterns[l][r * 4 + b] = uint8_t(rows[l][r % 4] >> (8 * b));
    built = true;
  }
  // Levels out of range are clamped: -3 gives level 0 and 20 gives level 16.
  if (level < 0) level = 0;
  if (level > 16) level = 16;
  return patterns[level];
}

void displaySetColorRef(ColorRef colour) { setGLColor(colour); }

void displaySetColorIndex(int index) {
  setGLColor(displayIndexColor(index, viewColors().current, viewColors().selection));
}

void displayDrawPoint(const Point3 &p) {
  static float size = -1;
  // Asked from the driver once, on the first draw, so a context must be current by then. A
  // smallest size of 1 with a granularity of 0.125 gives 1 + 25 * 0.125 = 4.125.
  if (size < 0) {
    GLfloat range[2] = {1, 1};
    GLfloat granularity = 0;
    glGetFloatv(GL_POINT_SIZE_RANGE, range);
    glGetFloatv(GL_POINT_SIZE_GRANULARITY, &granularity);
    size = range[0] + 25 * granularity;
  }
  GLfloat previous = 1;
  glGetFloatv(GL_POINT_SIZE, &previous);
  glPointSize(size);
  glBegin(GL_POINTS);
  vertex(p);
  glEnd();
  glPointSize(previous);
}

void displayDrawMarkerBitmap(const Point3 &p, int index) {
  const unsigned char *bits = nullptr;
  if (GetMarkerBitmap(index, &bits) == 0 || bits == nullptr) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  // With this alignment each one-byte row of the bitmap takes four bytes in memory, so the bits
  // must be padded that way.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // GL takes the bitmap's colour from the current colour at this call. The caller must therefore
  // set the colour first, and lighting must already be off or the colour would be a lit one. If
  // the point is clipped, nothing is drawn.
  glRasterPos3d(p.x, p.y, p.z);
  glBitmap(8, 8, 4, 4, 0, 0, bits);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
}

void displayDrawStartMarker(const Point3 &p) {
  // The colour has to come before the marker, which picks it up when the raster position is set.
  displaySetColorIndex(2);
  displayDrawMarkerBitmap(p, 0);
}

void displayDrawEndMarker(const Point3 &p) {
  displaySetColorIndex(4);
  displayDrawMarkerBitmap(p, 1);
}

void displayDrawWideLine(int colourIndex, double width, const Point3 &a, const Point3 &b) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  displaySetColorIndex(colourIndex);
  const double previous = displaySetLineWidthGL(width);
  glBegin(GL_LINES);
  vertex(a);
  vertex(b);
  glEnd();
  displaySetLineWidthGL(previous);
}

void displayDrawPolyline(const std::vector<Point3> &points) {
  const double previous = displaySetLineWidthGL(kPolylineWidth);
  glBegin(GL_LINE_STRIP);
  for (const Point3 &p : points) vertex(p);
  glEnd();
  displaySetLineWidthGL(previous);
}

int displayDrawPolygon(int fill, ColorRef colour, const std::vector<Point3> &points) {
  setGLColor(colour);
  if (fill != 0) {
    // GL_POLYGON is only defined for convex shapes; displayDrawOutline takes the others.
    glBegin(GL_POLYGON);
    for (const Point3 &p : points) vertex(p);
    glEnd();
    return ST_OK;
  }
  const double previous = displaySetLineWidthGL(kOutlineWidth);
  glBegin(GL_LINES);
  // No edge is added from the last point to the first: four points give three lines, so a closed
  // outline must repeat its first point.
  for (size_t i = 1; i < points.size(); ++i) {
    vertex(points[i - 1]);
    vertex(points[i]);
  }
  glEnd();
  displaySetLineWidthGL(previous);
  return ST_OK;
}

int displayDrawOutline(int fill, ColorRef colour, const std::vector<Point3> &points) {
  // Only filling needs triangles; lines and lists too short for one go straight on.
  if (fill == 0 || points.size() < 3) return displayDrawPolygon(fill, colour, points);
  Trace *trace = nullptr;
  if (int st = ringCreate(int(sizeof(TracePoint)), &trace); st != ST_OK) return st;
  for (const Point3 &p : points) {
    TracePoint tp{};
    tp.x = p.x;
    tp.y = p.y;
    tp.z = p.z;
    if (int st = ringAppend(trace, &tp); st != ST_OK) {
      ringFree(&trace);
      return st;
    }
  }
  ElemArray *triangles = nullptr;
  const int st = tessTriangulateTrace(trace, &triangles);
  // The triangles are indexes into the points in the order they were appended, so the ring is no
  // longer needed.
  ringFree(&trace);
  if (st != ST_OK || triangles == nullptr) {
    arrayFree(triangles);
    // When triangulation fails, the shape is still filled as one polygon and the result is that
    // call's status, not the failure.
    return displayDrawPolygon(1, colour, points);
  }
  setGLColor(colour);
  const auto *index = static_cast<const int *>(triangles->data);
  glBegin(GL_TRIANGLES);
  // An incomplete last triple is left out: with a count of 7 only indexes 0 to 5 are read.
  for (int t = 0; t + 2 < triangles->count; t += 3) {
    const int a = index[t], b = index[t + 1], c = index[t + 2];
    // Triangles that repeat an index have no area, and an index outside the list would read past
    // the points; both are skipped.
    if (a == b || b == c || a == c) continue;
    if (a < 0 || b < 0 || c < 0 || size_t(a) >= points.size() || size_t(b) >= points.size() ||
        size_t(c) >= points.size())
      continue;
    vertex(points[size_t(a)]);
    vertex(points[size_t(b)]);
    vertex(points[size_t(c)]);
  }
  glEnd();
  arrayFree(triangles);
  return ST_OK;
}

void displayDrawRevolution(const DisplayRevolution &solid, int fill, ColorRef after, ColorRef before) {
  if (fill != 0) {
    glBegin(GL_TRIANGLES);
    for (size_t t = 0; t < solid.after.size(); ++t) {
      setGLColor(solid.after[t] ? after : before);
      for (size_t c = 0; c < 3; ++c) {
        const Point3 &n = solid.normals[3 * t + c];
        glNormal3d(n.x, n.y, n.z);
        vertex(solid.vertices[3 * t + c]);
      }
    }
    glEnd();
    return;
  }
  glBegin(GL_LINES);
  for (size_t l = 0; l < solid.after.size(); ++l) {
    setGLColor(solid.after[l] ? after : before);
    vertex(solid.vertices[2 * l]);
    vertex(solid.vertices[2 * l + 1]);
  }
  glEnd();
}

int displayDrawToolOutline(int fill, int code, const ToolRef *tool, int tipOffsetApplied, const Point3 &position,
                           const DisplayPlacement *placement, ColorRef colour) {
  // Static so that repeated draws reuse the memory; the build function clears it each time.
  static std::vector<Point3> scratch;
  if (int st = displayBuildToolOutline(0, code, tool, tipOffsetApplied, position, placement, &scratch); st != ST_OK)
    return st;
  return scratch.empty() ? ST_OK : displayDrawPolygon(fill, colour, scratch);
}

int displayDrawToolProfile(int fill, int code, const ToolRef *tool, int tipOffsetApplied, const Point3 &position,
                           const DisplayPlacement *placement, ColorRef colour) {
  static std::vector<Point3> scratch;
  if (int st = displayBuildToolOutline(1, code, tool, tipOffsetApplied, position, placement, &scratch); st != ST_OK)
    return st;
  // A holder outline may be concave, so it goes through the triangulating draw and not straight to
  // displayDrawPolygon as the insert does.
  return scratch.empty() ? ST_OK : displayDrawOutline(fill, colour, scratch);
}

int displayDrawToolSolid(int fill, const Trace *profile, const Point3 &position, const Point3 *axis,
                         const DisplayPlacement *placement, ColorRef after, ColorRef before, int segments) {
  static DisplayRevolution scratch;
  if (int st = displayBuildToolSolid(fill, profile, position, axis, placement, segments, &scratch); st != ST_OK)
    return st;
  displayDrawRevolution(scratch, fill, after, before);
  return ST_OK;
}

void displaySetDrawing(bool drawing) { viewColors().drawing = drawing; }
bool displayIsDrawing() { return viewColors().drawing; }

void displaySetGridStockColor(double r, double g, double b) {
  double *c = viewColors().grid[0];
  c[0] = r, c[1] = g, c[2] = b;
}
void displaySetGridCutColor(double r, double g, double b) {
  double *c = viewColors().grid[1];
  c[0] = r, c[1] = g, c[2] = b;
}
void displaySetGridMarkColor(double r, double g, double b) {
  double *c = viewColors().grid[2];
  c[0] = r, c[1] = g, c[2] = b;
}

void displaySelectGridColorGL(int kind) {
  // Any kind other than 1 and 2 falls back to the stock colour.
  const double *c = viewColors().grid[kind == 1 ? 1 : (kind == 2 ? 2 : 0)];
  glColor3d(c[0], c[1], c[2]);
}

void displayDrawShadedTriangleGL(const Point3 &a, const Point3 &b, const Point3 &c) {
  const auto unitOf = [](Point3 v) {
    const double n = std::sqrt(dot(v, v));
    // A zero vector is returned unchanged, which avoids dividing by zero when two corners
    // coincide.
    return n > 0 ? mul(v, 1 / n) : v;
  };
  // The normal points to the side from which a, b, c run counter-clockwise: (0,0,0), (2,0,0),
  // (0,3,0) gives (0,0,1).
  const Point3 n = unitOf(cross(unitOf(sub(b, a)), unitOf(sub(c, b))));
  glBegin(GL_TRIANGLES);
  glNormal3d(n.x, n.y, n.z);
  vertex(a);
  vertex(b);
  vertex(c);
  glEnd();
}

double displaySetLineWidthGL(double width) {
  // Written as a negation so that a NaN width also becomes 0.5.
  if (!(width >= 0.5)) width = 0.5;
  if (width > 10) width = 10;
  GLfloat previous = 1;
  // Read before the change, so callers can pass the result back to restore the width. GL allows
  // neither call between glBegin and glEnd.
  glGetFloatv(GL_LINE_WIDTH, &previous);
  glLineWidth(GLfloat(width));
  return previous;
}

void displaySetViewPort(const CViewPort *viewPort) { viewColors().viewPort = viewPort; }
const CViewPort *displayViewPort() { return viewColors().viewPort; }

void displaySetFeedbackTarget(ViewFeedbackTarget *target) { viewColors().feedback = target; }
ViewFeedbackTarget *displayFeedbackTarget() { return viewColors().feedback; }
