#pragma once
// The database's display and pick object: the type names of model objects, the drawing
// attributes, the pick questions (hit, snap, region) asked in window pixels of the view, and the
// drawing of curves and meshes. Without a view nothing is drawn and nothing is hit.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/mesh.h"
#include "trace/trace.h"

class ModelView;
class MCurve;

// A pick in window pixels, y counted from the bottom (the view flips its mouse y).
struct PickPoint {
  int x;
  int y;
};

// Snap kinds of a PickResult.
enum : int {
  MODEL_SNAP_END = 1,
  MODEL_SNAP_MID = 2,
  MODEL_SNAP_CENTRE = 4,
  MODEL_SNAP_INTERSECTION = 16,
  MODEL_SNAP_QUADRANT = 32,
};

// The snap-pick record.
struct PickResult {
  PickPoint window;           // the pick (set by the mesh vertex pick)
  double distance;            // pixels from the pick to the snap point
  Point3 point;               // the snap point
  int kind;                   // MODEL_SNAP_*
  const Mesh *pEngine;        // the mesh of a vertex pick
  int objectType;             // 16 for a vertex pick
};

// An intersection point of two curves; `a` and `b` are the curves' links (a's first).
struct IntersectionPair {
  IntersectionPair *next;
  IntersectionPair *prev;
  MCurve *a;
  MCurve *b;
  Point3 point;
};

struct DrawingAttributes {
  int startPoints;   // non-zero: mark curve start points
  int directions;    // non-zero: mark curve directions
  double tolerance;  // tessellation tolerance
};

// The document's display settings.
enum : int { MODEL_SHADE_FLAT = 32798, MODEL_SHADE_SMOOTH = 32799 };
struct DisplaySettings {
  int startPoints = 0;             // mark curve start points
  int directions = 0;              // mark curve directions
  uint8_t selection[3] = {255, 255, 0};
  uint8_t background[3] = {0, 0, 0};
  int shaded = 1;                  // meshes shaded
  int shadingMode = MODEL_SHADE_FLAT;
  int allEdges = 0;                // every edge of an unshaded mesh, not only the feature edges
  int edgesOverShading = 0;        // feature edges over shaded meshes
};

// A mesh as GL vertex arrays: triangles (three vertices with their normals each) and edges (two
// vertices each), in single precision, with what they were built from.
struct MeshArrays {
  const Mesh *mesh = nullptr;
  int stamp = 0;
  int triangleCount = -1;
  int shadingMode = 0;
  int edgeMode = -1;                  // 0 feature edges, 1 all edges, -1 not built
  std::vector<float> positions, normals;
  std::vector<float> edges;
  unsigned long long frame = 0;       // the last frame that drew it
};
// Fills the triangle arrays of the mesh in the shading mode (flat: the face normal at each corner,
// smooth: the corners' own normals).
void modelBuildMeshTriangles(const Mesh *mesh, int shadingMode, MeshArrays *out);
// Fills the edge array: every edge (all 1) or the feature edges.
void modelBuildMeshEdges(const Mesh *mesh, int all, MeshArrays *out);

// Hit threshold of curves, in pixels (strictly below).
constexpr int MODEL_HIT_PIXELS = 5;

class CModelDisplay {
public:
  // The first of 0x20 "Point", 0x100 "Arc", 0x200 "Circle", 0x40 "Line", 0x80 "Polyline",
  // 0x8 "Curve", 0x400 "Plane", 0x10 "Mesh" whose bit is set; "" otherwise.
  static std::string GetTypeName(int type);
  // The two document switches and the view's pick tolerance; without a view 0, 0 and the
  // machining tolerance of the tolerance table.
  void GetDrawingAttributes(DrawingAttributes *out) const;

  // The view picks and draws go to (not owned); null: none.
  void SetView(ModelView *view) { m_pView = view; }
  ModelView *GetView() const { return m_pView; }

  DisplaySettings m_settings;
  void GetSelectionColor(uint8_t out[3]) const;
  void GetBackgroundColor(uint8_t out[3]) const;
  // The colour of a draw: background over selection over the object's own.
  void ChooseColor(int flags, const uint8_t own[3], uint8_t out[3]) const;

  // Drawing goes into the view's current buffer during its repaint (flag 0x4); a draw outside
  // the repaint asks the view for a redraw instead.
  void DrawTrace(const ElemArray *points, const Point3 *start, const Point3 *seam, const Point3 *seamTangent,
                 const uint8_t rgb[3], int attribute, int flags);
  // A trace that need not belong to an object; nothing without a start frame.
  void DrawTraceNow(const Trace *trace, const uint8_t rgb[3], int attribute, int flags);
  void DrawMesh(const Mesh *mesh, const uint8_t rgb[3], int flags);
  // A mesh that need not belong to an object. Nothing is drawn into the front buffer: outside the
  // repaint this asks for one, as DrawMesh does.
  void DrawMeshNow(const uint8_t rgb[3], const Mesh *mesh, int flags) { DrawMesh(mesh, rgb, flags); }
  void DrawMeshGL(bool current, const Mesh *mesh, const uint8_t rgb[3]);
  // A repaint's frame: meshes are drawn from vertex arrays kept between frames and rebuilt when a
  // mesh's stamp, triangle count or the drawing mode changes; EndFrame forgets the arrays of
  // meshes the frame did not draw.
  void BeginFrame() { ++m_frame; }
  void EndFrame();
  size_t CachedMeshCount() const { return m_meshArrays.size(); }

  // Hit when the pick lies below 5 pixels from the single point or from a projected segment;
  // *distance is the first hit segment's distance, else the last one tried.
  bool HitTestTrace(const ElemArray *points, const PickPoint &pick, double *distance) const;
  // Hit when the pick lies inside a projected live triangle; *distance the smallest depth from
  // the viewer's side of the scene. Triangles seen edge-on are skipped.
  bool HitTestMesh(const Mesh *mesh, const PickPoint &pick, double *distance) const;
  // Every point of the trace inside the closed region, in the view's frame.
  bool IsTraceInRegion(const Trace *trace, const Trace *region) const;
  // The same with the trace's whole box (arcs' bulges included) known: a trace whose box misses
  // the region's box is rejected before its points are stroked, one whose box lies inside a
  // window (a region that is its own box in the view) is accepted.
  bool IsTraceInRegion(const Trace *trace, const Trace *region, const BBox &wholeBox) const;
  // Every live vertex of the mesh inside the region; a mesh without vertices counts as inside.
  // A mesh whose box misses the region's box is rejected before its vertices are tested.
  bool IsMeshInRegion(const Mesh *mesh, const Trace *region) const;
  // The nearest snap point of the mode bits; false (out untouched) without a candidate.
  bool PickNearestOnTrace(int mode, const PickPoint &pick, const Trace *trace, PickResult *out) const;
  // The box of every snap candidate of the trace (all mode bits); false without a candidate.
  static bool GetSnapBox(const Trace *trace, BBox *box);
  // Pixel distance from the pick to the window rectangle of the box's projected corners: no
  // point of the box projects nearer.
  double PixelDistanceToBox(const BBox &box, const PickPoint &pick) const;
  bool PickNearestOnMesh(const PickPoint &pick, const Mesh *mesh, PickResult *out) const;
  // The pair's point when both curves exist, are not trashed and are not on hidden layers.
  bool PickIntersection(int mode, const PickPoint &pick, const IntersectionPair *pair, PickResult *out) const;

  // Integer pixel distance from the pick to a model point.
  int PixelDistance(const Point3 &p, const PickPoint &pick) const;

  // While one lives, the region tests of its region stroke the region's outline once (the view
  // and the region must not change meanwhile); the one before is back after it.
  class RegionQuery {
  public:
    RegionQuery(const CModelDisplay &display, const Trace *region);
    ~RegionQuery();
    RegionQuery(const RegionQuery &) = delete;
    RegionQuery &operator=(const RegionQuery &) = delete;

  private:
    const CModelDisplay &m_display;
    const Trace *m_previousRegion;
    std::vector<Point3> m_previousOutline;
  };

private:
  // The region's outline in the view: the one kept by the running query, else stroked into `made`.
  const std::vector<Point3> &RegionOutline(const Trace *region, std::vector<Point3> *made) const;

  MeshArrays &ArraysOf(const Mesh *mesh);

  ModelView *m_pView = nullptr;
  std::unordered_map<const Mesh *, MeshArrays> m_meshArrays;
  unsigned long long m_frame = 0;
  mutable const Trace *m_queryRegion = nullptr;
  mutable std::vector<Point3> m_queryOutline;
};
