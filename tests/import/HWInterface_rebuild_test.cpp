/*
 * Tests rebuilding trimmed NURBS surfaces into pieces with closed trim loops, together with the
 * steps behind it: projecting model-space trim curves, building pieces from traces and deciding
 * which points simplification may drop. Curves are described as CurveSpec values, turned into
 * kernel curves by makeCurve, hung on a surface by addLoop and collected in a SurfaceSet, whose
 * GeomSet is what the rebuild and the mesher take. The rebuild changes the ring of surfaces inside
 * that set, so tests read the ring again after it. Results are checked against plain geometry
 * worked out here, such as triangle areas, shoelace areas and distances to a polyline, and not
 * against the importer's own figures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "import/HWInterface.h"
#include "import/NLIBStroke.h"
#include "import/NlibInterface.h"
#include "import/QTREE.h"
#include "support/nurbs_shapes.h"
#include "support/tmpdir.h"
#include "trace/trace.h"
#include "trace/trace_transform.h"

namespace {

constexpr double kPi = std::numbers::pi;

// ---- Building surfaces with trim loops --------------------------------------------------------

// A trim curve: a polyline or a rational arc, in the parameter plane (z = 0) or in model space.
struct CurveSpec {
  // Decides where addLoop stores the curve: in the segment's model curve when set, else in its
  // parameter-plane curve.
  bool model = false;
  std::vector<NkPoint> points;   // polyline
  // Arc of the circle about centre (in the plane z = centre.z) from a0 to a1 (at most a quarter
  // turn), when radius > 0.
  NkPoint centre{};
  // The radius also selects the kind of curve: at its default of 0 makeCurve takes the polyline
  // points. With a1 below a0 the arc runs clockwise.
  double radius = 0, a0 = 0, a1 = 0;
  NkPoint shift{};               // moves the curve, to open a gap at its joints
};

CurveSpec line(std::vector<NkPoint> points, bool model = false) {
  CurveSpec c;
  c.model = model;
  c.points = std::move(points);
  return c;
}

CurveSpec arc(NkPoint centre, double radius, double a0, double a1, bool model = false, NkPoint shift = {}) {
  CurveSpec c;
  c.model = model;
  c.centre = centre;
  c.radius = radius;
  c.a0 = a0;
  c.a1 = a1;
  c.shift = shift;
  return c;
}

// A full circle in four quarter arcs, each moved by its own small shift.
std::vector<CurveSpec> circle(NkPoint centre, double r, double gap, bool model = false) {
  std::vector<CurveSpec> out;
  for (int q = 0; q < 4; ++q) {
    const double a = q * kPi / 2;
    // The shift turns with the quarter, so neighbouring arcs move in directions 90 degrees apart
    // and each joint opens by gap * sqrt(2). A gap of 5e-7 leaves about 7.1e-7 between the ends,
    // which is still inside a file tolerance of 1e-6.
    out.push_back(arc(centre, r, a, a + kPi / 2, model, {gap * std::cos(a + 0.3), gap * std::sin(a + 0.3), 0}));
  }
  return out;
}

// The closed polyline through the corners as one open segment per side.
std::vector<CurveSpec> polygonSides(const std::vector<NkPoint> &corners, bool model = false) {
  std::vector<CurveSpec> out;
  // The modulo leads the last side back to the first corner, so the sides join exactly.
  for (size_t i = 0; i < corners.size(); ++i) out.push_back(line({corners[i], corners[(i + 1) % corners.size()]}, model));
  return out;
}

// The corners run counter-clockwise whether the rectangle serves as an outer loop, a hole or an
// island. Holes built from it must therefore be turned by the rebuild to pass the orientation
// check.
std::vector<NkPoint> rect(double u0, double v0, double u1, double v1) {
  return {{u0, v0, 0}, {u1, v0, 0}, {u1, v1, 0}, {u0, v1, 0}};
}

// The curve is allocated from the given kernel context and initialised before it is filled. A
// kernel error is recorded with EXPECT, because the fatal ASSERT form cannot be used in a function
// that returns a value.
NkCurve *makeCurve(NkContext *kernel, const CurveSpec &spec) {
  NkCurve *c = S_getcus(kernel);
  U_inicur(c);
  if (spec.radius > 0) {
    // An arc is one quadratic rational segment: the middle pole sits where the end tangents meet,
    // at radius r / cos(h), with weight cos(h). For radius 0.2 from 0 to a quarter turn, h is 45
    // degrees, so the pole lies at (0.2, 0.2) from the centre with weight 0.7071. As cos(h)
    // divides, the sweep has to stay clear of a half turn.
    const double h = (spec.a1 - spec.a0) / 2, w = std::cos(h), m = spec.a0 + h;
    const double r = spec.radius, rm = r / std::cos(h);
    const double pts[3][3] = {{std::cos(spec.a0) * r, std::sin(spec.a0) * r, 1},
                              {std::cos(m) * rm, std::sin(m) * rm, w},
                              {std::cos(spec.a1) * r, std::sin(spec.a1) * r, 1}};
    // Four numbers per pole: the plain position, not multiplied by the weight, and then the
    // weight. The shift is added to all three poles alike, so it moves the arc without changing
    // its shape.
    std::vector<double> poles;
    for (const auto &p : pts)
      poles.insert(poles.end(), {spec.centre.x + p[0] + spec.shift.x, spec.centre.y + p[1] + spec.shift.y,
                                 spec.centre.z + spec.shift.z, p[2]});
    // Three poles of degree 2 need 3 + 2 + 1 = 6 knots. The triple end knots make the curve start
    // and end on its outer poles, which the joints between segments rely on.
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    EXPECT_EQ(U_curspu(c, 3, poles.data(), 6, knots), NK_OK);
    return c;
  }
  // Works on a copy, since the spec is const and the shift must not pile up if it is used again.
  std::vector<NkPoint> p = spec.points;
  for (NkPoint &q : p) {
    q.x += spec.shift.x;
    q.y += spec.shift.y;
    q.z += spec.shift.z;
  }
  // The first argument is the index of the last point, not the count: a two-point line passes 1.
  EXPECT_EQ(N_igs106(int(p.size()) - 1, p.data(), c), NK_OK);
  return c;
}

// A trim loop of one segment per curve.
void addLoop(NkContext *kernel, NurbsSurface *surface, const std::vector<CurveSpec> &curves) {
  // calloc leaves the fields not set below at zero or null. The links point back at the loop
  // itself, making it a circular list of one.
  auto *loop = static_cast<TrimLoop *>(std::calloc(1, sizeof(TrimLoop)));
  loop->next = loop->prev = loop;
  // The rings hold pointers as their elements, hence the element size of a pointer here and the
  // address of a pointer in each append. A failed ASSERT leaves only addLoop, not the test that
  // called it.
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &loop->segments), ST_OK);
  for (const CurveSpec &spec : curves) {
    auto *node = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
    node->curve = makeCurve(kernel, spec);
    auto *segment = static_cast<TrimSegment *>(std::calloc(1, sizeof(TrimSegment)));
    // Exactly one of the two curve slots is filled. For a model curve parameterSpace stays 0 and
    // curve stays null from calloc, so readers can tell the kinds apart.
    if (spec.model) {
      segment->modelCurve = static_cast<ModelTrimCurve *>(std::calloc(1, sizeof(ModelTrimCurve)));
      segment->modelCurve->curve = node;
    } else {
      segment->parameterSpace = 1;
      segment->curve = node;
    }
    ASSERT_EQ(ringAppend(loop->segments, &segment), ST_OK);
  }
  // The ring is made with the first loop, so a surface added without loops is given none here.
  if (surface->trimLoops == nullptr) {
    ASSERT_EQ(ringCreate(int(sizeof(void *)), &surface->trimLoops), ST_OK);
  }
  ASSERT_EQ(ringAppend(surface->trimLoops, &loop), ST_OK);
}

// Copies the pointers out of a ring whose elements are pointers to T. The ring knows only bytes,
// so T must match what was appended. The result is a snapshot that does not follow later changes
// to the ring, while the objects it points to still belong to the ring's owner.
template <class T>
std::vector<T *> pointers(const Ring *ring) {
  std::vector<T *> out;
  for (int i = 0, n = ringCount(ring); i < n; ++i) {
    T *p = nullptr;
    std::memcpy(&p, ringGetAt(ring, i), sizeof p);
    out.push_back(p);
  }
  return out;
}

// Owns a GeomSet with a NURBS context for the length of a test. Copying is deleted because two
// copies would both hand the same set to geomFree.
struct SurfaceSet {
  GeomSet *set = nullptr;
  SurfaceSet() {
    EXPECT_EQ(geomCreate(1, GEOM_KIND_OTHER, &set), ST_OK);
    EXPECT_EQ(geomCreateNurbsContext(set), ST_OK);
  }
  ~SurfaceSet() { geomFree(&set); }
  SurfaceSet(const SurfaceSet &) = delete;
  SurfaceSet &operator=(const SurfaceSet &) = delete;
  NkContext *kernel() const { return static_cast<NkContext *>(set->kernelContext->kernel); }
  // Wraps a kernel surface in the importer's types, attaches its trim loops and appends it to the
  // set. The curves come from this set's own kernel context, so the kernel surface should be made
  // from kernel() as well. The returned pointer is for inspection; the set holds the surface.
  NurbsSurface *add(NkSurface *kernelSurface, const std::vector<std::vector<CurveSpec>> &loops) {
    NurbsSurface *s = nullptr;
    EXPECT_EQ(NlibInterfaceCreateSurface(&s), ST_OK);
    s->surface = static_cast<NlibSurface *>(std::calloc(1, sizeof(NlibSurface)));
    s->surface->surface = kernelSurface;
    for (const auto &loop : loops) addLoop(kernel(), s, loop);
    if (set->surfaces == nullptr) {
      EXPECT_EQ(ringCreate(int(sizeof(void *)), &set->surfaces), ST_OK);
    }
    EXPECT_EQ(ringAppend(set->surfaces, &s), ST_OK);
    return s;
  }
  std::vector<NurbsSurface *> surfaces() const { return pointers<NurbsSurface>(set->surfaces); }
};

// ---- Independent checks -----------------------------------------------------------------------

// Live triangles' area.
double meshArea(const Mesh *mesh) {
  double area = 0;
  for (int t = 0; t < mesh->triangleCount; ++t) {
    const MeshTriangle &tri = mesh->triangles[t];
    if (tri.flags & MESH_TRIANGLE_DELETED) continue;
    const Point3 a = tri.e0->from->position, b = tri.e0->to->position;
    // e1 shares one end with e0, so its other end is the third corner. With e0 = A to B, an e1 of
    // C to B gives C by its start, and an e1 of B to C gives C by its end.
    const MeshVertex *third = tri.e1->from != tri.e0->from && tri.e1->from != tri.e0->to ? tri.e1->from : tri.e1->to;
    const Point3 c = third->position;
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    // Half the length of the cross product, which has no sign. Overlapping triangles therefore add
    // up and show as too much area, where signed areas could cancel.
    area += std::sqrt(std::pow(uy * vz - uz * vy, 2) + std::pow(uz * vx - ux * vz, 2) + std::pow(ux * vy - uy * vx, 2)) / 2;
  }
  return area;
}

struct Uv {
  double u, v;
};

std::vector<Uv> tracePoints(const Trace *trace) {
  std::vector<Uv> out;
  for (int i = 0, n = ringCount(trace); i < n; ++i) {
    const auto *p = static_cast<const TracePoint *>(ringGetAt(trace, i));
    out.push_back({p->x, p->y});
  }
  return out;
}

// Signed shoelace area of a closed point list.
double signedArea(const std::vector<Uv> &p) {
  double a = 0;
  // Needs the first point repeated at the end, as no wrap-around term is added. The unit square
  // run counter-clockwise sums to 2 and gives 1; run clockwise it gives -1. Writing the bound as i
  // + 1 keeps an empty list from wrapping the unsigned size.
  for (size_t i = 0; i + 1 < p.size(); ++i) a += p[i].u * p[i + 1].v - p[i + 1].u * p[i].v;
  return a / 2;
}

// The loop traces of a rebuilt piece, each from its single segment's curve node.
std::vector<const Trace *> pieceLoops(const NurbsSurface *piece) {
  std::vector<const Trace *> out;
  for (const TrimLoop *loop : pointers<TrimLoop>(piece->trimLoops)) {
    const auto segments = pointers<TrimSegment>(loop->segments);
    // A rebuilt loop is expected to be one parameter-plane segment that has both a kernel curve
    // and the trace it was made from. The traces returned are borrowed and last no longer than the
    // piece.
    EXPECT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0]->parameterSpace, 1);
    EXPECT_NE(segments[0]->curve->curve, nullptr);
    out.push_back(segments[0]->curve->trace);
  }
  return out;
}

// Every loop closed; the first counter-clockwise, the others clockwise.
void expectClosedOrientedLoops(const NurbsSurface *piece) {
  const auto loops = pieceLoops(piece);
  for (size_t k = 0; k < loops.size(); ++k) {
    const std::vector<Uv> p = tracePoints(loops[k]);
    // The smallest closed loop is a triangle with its first point repeated, which makes four
    // points.
    ASSERT_GE(p.size(), 4u);
    // Compared exactly, not within a tolerance: the closing point must be the same as the first,
    // leaving no tiny gap.
    EXPECT_EQ(p.front().u, p.back().u);
    EXPECT_EQ(p.front().v, p.back().v);
    EXPECT_EQ(signedArea(p) > 0, k == 0) << "loop " << k;
  }
}

// No loop point repeated: the loop touches itself nowhere.
void expectNoRepeatedPoint(const NurbsSurface *piece) {
  for (const Trace *loop : pieceLoops(piece)) {
    const std::vector<Uv> p = tracePoints(loop);
    // Both loops stop before the last point, which repeats the first by design. The pairwise test
    // costs n squared, which is fine for the short loops used here.
    for (size_t i = 0; i + 1 < p.size(); ++i)
      for (size_t j = i + 1; j + 1 < p.size(); ++j)
        EXPECT_GT(std::hypot(p[i].u - p[j].u, p[i].v - p[j].v), 0.0) << "points " << i << ", " << j;
  }
}

// Turns a share of the parameter square into model area. A hole of radius 0.2 takes pi * 0.04 =
// 0.1257 of the square, so 6.283 on the plate.
double plateArea(double share) { return 50 * share; }   // the 10 x 5 plate over [0, 1]^2

constexpr double kTolerance = 0.01;   // chordal tolerance of the rebuilds and meshes
// The trimmed mesher takes the loops in single precision: areas on the 10 x 5 plate are good to
// about 1e-5.
constexpr double kSingle = 1e-4;
// Perimeter of the hole of radius 0.2 on the plate (an ellipse with semi-axes 2 and 1): the
// chords of the hole and its simplification cut at most a tolerance wide strip along it.
constexpr double kHolePerimeter = 9.7;

// ---- Rebuilding surfaces ----------------------------------------------------------------------

struct RebuildCase {
  const char *name;
  std::function<NkSurface *(NkContext *)> surface;
  std::vector<std::vector<CurveSpec>> loops;
  double fileTolerance;
  // The length gives the number of pieces expected and the entries follow the order of the pieces:
  // {2, 1} means a first piece with an outer loop and one hole, then a piece with a single loop.
  std::vector<int> loopsPerPiece;
  double area;            // of the faceted pieces
  double areaTolerance;
};

std::vector<RebuildCase> rebuildCases() {
  auto plate = [](NkContext *k) { return testsupport::planePatch(k); };
  const double r = 0.2;
  const double holeArea = plateArea(kPi * r * r);
  // The plate's rim as two open polylines that meet exactly at (1, 1). The second stops at (0,
  // gap) instead of the origin, so the only opening is there. It lies along the edge u = 0, so
  // closing it with a straight line costs no area.
  auto halves = [](double gap) {
    return std::vector<CurveSpec>{line({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), line({{1, 1, 0}, {0, 1, 0}, {0, gap, 0}})};
  };
  // The joints of the circle are open by less than the file tolerance of 1e-6. The area expected
  // is 50 - 6.283 = 43.717, and the slack is 9.7 * 0.01 = 0.097 for the chords along the hole.
  std::vector<std::vector<CurveSpec>> withHole = {polygonSides(rect(0, 0, 1, 1)), circle({0.5, 0.5, 0}, r, 5e-7)};
  // The same plate, its loops in model space (x = 10 u, y = 5 v, z = 1): a circle of radius 1.
  std::vector<CurveSpec> modelRim;
  for (auto &c : polygonSides({{0, 0, 1}, {10, 0, 1}, {10, 5, 1}, {0, 5, 1}}, true)) modelRim.push_back(c);
  // The expected areas follow from the loops: the disjoint pair gives 2 * 50 * 0.24 = 24, the
  // island case 50 * 0.68 = 34, the touching hole 50 * 0.92 = 46 and the cylinder patch a quarter
  // arc of 7.854 times a height of 6, or 47.12. The model-space circle has joints about 1.4e-5
  // apart, well beyond its file tolerance, so it also tests closing wider gaps.
  return {
      {"parameter rectangle in four sides", plate, {polygonSides(rect(0, 0, 1, 1))}, 1e-6, {1}, 50, kSingle},
      {"hole in quarter arcs with gaps", plate, withHole, 1e-6, {2}, 50 - holeArea, kHolePerimeter * kTolerance},
      {"gap of half the file tolerance", plate, {halves(5e-7)}, 1e-6, {1}, 50, 1e-4},
      {"gap of fifty file tolerances", plate, {halves(5e-5)}, 1e-6, {1}, 50, 1e-3},
      {"closing gap grows from a zero file tolerance", plate, {halves(5e-6)}, 0.0, {1}, 50, 1e-3},
      {"closing gap grows from a negative file tolerance", plate, {halves(5e-6)}, -1.0, {1}, 50, 1e-3},
      {"closing gap grows from a file tolerance that is no number", plate, {halves(5e-6)},
       std::numeric_limits<double>::quiet_NaN(), {1}, 50, 1e-3},
      {"two disjoint outer loops", plate,
       {polygonSides(rect(0.1, 0.1, 0.4, 0.9)), polygonSides(rect(0.6, 0.1, 0.9, 0.9))}, 1e-6, {1, 1},
       2 * plateArea(0.3 * 0.8), kSingle},
      {"island in a hole", plate,
       {polygonSides(rect(0, 0, 1, 1)), polygonSides(rect(0.2, 0.2, 0.8, 0.8)), polygonSides(rect(0.4, 0.4, 0.6, 0.6))},
       1e-6, {2, 1}, plateArea(1 - 0.36 + 0.04), kSingle},
      // Chaining joins the hole into the rim's loop, which then touches itself at that corner.
      {"hole touching the rim at a corner of both", plate,
       {polygonSides({{0, 0, 0}, {1, 0, 0}, {1, 0.5, 0}, {1, 1, 0}, {0, 1, 0}}),
        polygonSides({{1, 0.5, 0}, {0.6, 0.3, 0}, {0.6, 0.7, 0}})},
       1e-6, {1}, plateArea(1 - 0.5 * 0.4 * 0.4), kSingle},
      {"loops in model space", plate, {modelRim, circle({5, 2.5, 1}, 1, 1e-5, true)}, 1e-6, {2}, 50 - kPi,
       2 * kPi * kTolerance},
      // A quarter cylinder (radius 5, z 0..10) trimmed in model space to z 2..8 by arcs and lines.
      {"model-space loop on a cylinder",
       [](NkContext *k) { return testsupport::quarterCylinder(k); },
       {{arc({0, 0, 2}, 5, 0, kPi / 2, true), line({{0, 5, 2}, {0, 5, 8}}, true),
         arc({0, 0, 8}, 5, kPi / 2, 0, true, {1e-5, 0, 0}), line({{5, 0, 8}, {5, 0, 2.00001}}, true)}},
       1e-6, {1}, 5 * kPi / 2 * 6, 12 * kTolerance},
  };
}

TEST(RebuildTrimmedSurfaces, LoopsBecomeClosedPiecesThatMeshToTheirArea) {
  const double tolerance = kTolerance;
  for (const RebuildCase &c : rebuildCases()) {
    SCOPED_TRACE(c.name);
    SurfaceSet s;
    NkSurface *kernel = c.surface(s.kernel());
    ASSERT_NE(kernel, nullptr);
    s.add(kernel, c.loops);
    ASSERT_EQ(HWInterfaceRebuildTrimmedSurfaces(tolerance, c.fileTolerance, s.set), ST_OK);
    const auto pieces = s.surfaces();
    // Has to be fatal, because the loop below indexes loopsPerPiece by piece.
    ASSERT_EQ(pieces.size(), c.loopsPerPiece.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(pieces[i]->trimsResolved, 0);
      EXPECT_EQ(ringCount(pieces[i]->trimLoops), c.loopsPerPiece[i]);
      expectClosedOrientedLoops(pieces[i]);
      // The first piece keeps the surface; every further one holds its own copy.
      if (i == 0) {
        EXPECT_EQ(pieces[i]->surface->surface, kernel);
      } else {
        EXPECT_NE(pieces[i]->surface->surface, kernel);
      }
    }
    ASSERT_EQ(NlibInterfaceMeshSurfaces(tolerance, s.set), ST_OK);
    double area = 0;
    for (NurbsSurface *piece : s.surfaces()) {
      ASSERT_NE(piece->mesh, nullptr);
      // Checked again after meshing: if the mesher fell back to ignoring the trims, a mesh would
      // still exist, and the flag tells this apart from a wrong area.
      EXPECT_EQ(piece->trimsResolved, 0) << "the trimmed mesher gave up";
      area += meshArea(piece->mesh);
    }
    // The areas of all pieces are summed, so a missing island or a hole that was filled in shows
    // up here.
    EXPECT_NEAR(area, c.area, c.areaTolerance);
  }
}

// The loop of a model-space trim on the cylinder: every loop point maps onto the trim outline
// (z = 2 or 8, or on one of the straight sides), within the tolerance.
TEST(RebuildTrimmedSurfaces, ProjectedLoopLiesOnTheModelTrim) {
  const double tolerance = 0.01;
  SurfaceSet s;
  NkSurface *kernel = testsupport::quarterCylinder(s.kernel());
  s.add(kernel, {{arc({0, 0, 2}, 5, 0, kPi / 2, true), line({{0, 5, 2}, {0, 5, 8}}, true),
                  arc({0, 0, 8}, 5, kPi / 2, 0, true), line({{5, 0, 8}, {5, 0, 2}}, true)}});
  ASSERT_EQ(HWInterfaceRebuildTrimmedSurfaces(tolerance, 1e-6, s.set), ST_OK);
  const auto pieces = s.surfaces();
  ASSERT_EQ(pieces.size(), 1u);
  const auto loops = pieceLoops(pieces[0]);
  ASSERT_EQ(loops.size(), 1u);
  const std::vector<Uv> points = tracePoints(loops[0]);
  for (const Uv &p : points) {
    NkPoint e[3];
    // Derivative order 0 asks for the position alone, and only e[0] is read.
    ASSERT_EQ(N_surevn(kernel, p.u, p.v, 0, e), NK_OK);
    // Distance to the nearest of the four sides: z = 2 and z = 8 are the arcs, y = 0 is the
    // straight side at angle 0 and x = 0 the one at a quarter turn.
    const double offOutline = std::min({std::fabs(e[0].z - 2), std::fabs(e[0].z - 8), std::fabs(e[0].x), std::fabs(e[0].y)});
    EXPECT_LT(offOutline, tolerance) << e[0].x << " " << e[0].y << " " << e[0].z;
  }
  // Between neighbouring loop points the surface stays within the tolerance of the outline too.
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    NkPoint e[3];
    // Testing the loop points alone would miss a chord that cuts a corner, since both its ends can
    // lie on the outline. Its midpoint would not. The bound is doubled because the chord adds its
    // own error to that of its ends.
    ASSERT_EQ(N_surevn(kernel, (points[i].u + points[i + 1].u) / 2, (points[i].v + points[i + 1].v) / 2, 0, e), NK_OK);
    const double offOutline = std::min({std::fabs(e[0].z - 2), std::fabs(e[0].z - 8), std::fabs(e[0].x), std::fabs(e[0].y)});
    EXPECT_LT(offOutline, 2 * tolerance) << e[0].x << " " << e[0].y << " " << e[0].z;
  }
}

// A file that cannot be opened gives an empty string, which then fails the caller's search for the
// message.
std::string fileText(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A surface that cannot be rebuilt stays as it was read (and is meshed by faceting's fallbacks)
// instead of vanishing; the others keep their places in the ring.
TEST(RebuildTrimmedSurfaces, FailedRebuildKeepsTheSurfaceAndLogsIt) {
  testsupport::TempDir dir;
  const std::string log = dir.at("import.log");
  hostSetLogPath(log.c_str());
  SurfaceSet s;
  NurbsSurface *resolved = s.add(testsupport::planePatch(s.kernel()), {});
  // Marks the surface as already settled, so the rebuild is expected to pass it through untouched.
  resolved->trimsResolved = 1;
  s.add(testsupport::planePatch(s.kernel()),
        {polygonSides(rect(0.1, 0.1, 0.4, 0.9)), polygonSides(rect(0.6, 0.1, 0.9, 0.9))});
  // One straight open trim curve: closing it leaves no area.
  NurbsSurface *unclosable = s.add(testsupport::planePatch(s.kernel()), {{line({{0.2, 0.2, 0}, {0.8, 0.7, 0}})}});
  NurbsSurface *bare = s.add(testsupport::planePatch(s.kernel()), {});
  const NkSurface *unclosableKernel = unclosable->surface->surface;
  ASSERT_EQ(HWInterfaceRebuildTrimmedSurfaces(0.01, 1e-6, s.set), ST_OK);
  hostSetLogPath(nullptr);
  const auto after = s.surfaces();
  // Four surfaces go in and five come out: only the one with two disjoint loops splits. Its two
  // pieces take its place at indexes 1 and 2, and the later surfaces move up by one.
  ASSERT_EQ(after.size(), 5u);
  EXPECT_EQ(after[0], resolved);
  EXPECT_EQ(ringCount(after[1]->trimLoops), 1);
  EXPECT_EQ(ringCount(after[2]->trimLoops), 1);
  EXPECT_EQ(after[3], unclosable);
  EXPECT_EQ(after[3]->surface->surface, unclosableKernel);
  EXPECT_EQ(ringCount(after[3]->trimLoops), 1);
  EXPECT_EQ(after[4], bare);
  const std::string text = fileText(log);
  EXPECT_NE(text.find("could not be rebuilt"), std::string::npos) << text;
  // The first and last hits agree only when the text occurs once. The check above has already
  // ruled out that both are npos.
  EXPECT_EQ(text.find("could not be rebuilt"), text.rfind("could not be rebuilt")) << "one line for one surface";
  // Faceting meshes every surface, the kept one too.
  ASSERT_EQ(NlibInterfaceMeshSurfaces(0.01, s.set), ST_OK);
  EXPECT_EQ(geomCountMeshes(s.set), 5);
  // The kept surface is meshed as the whole 10 x 5 plate, with its useless trim loop ignored,
  // hence an area of 50.
  EXPECT_NEAR(meshArea(unclosable->mesh), 50, 1e-6);
}

TEST(RebuildTrimmedSurfaces, MissingSetOrContext) {
  EXPECT_EQ(HWInterfaceRebuildTrimmedSurfaces(0.01, 1e-6, nullptr), ST_NULL_REF);
  GeomSet *set = nullptr;
  ASSERT_EQ(geomCreate(1, GEOM_KIND_OTHER, &set), ST_OK);
  // This set comes from geomCreate alone, without the geomCreateNurbsContext call that SurfaceSet
  // makes, so it has no kernel context.
  EXPECT_EQ(HWInterfaceRebuildTrimmedSurfaces(0.01, 1e-6, set), ST_NULL_REF);
  geomFree(&set);
  SurfaceSet s;
  NurbsSurface *surface = s.add(testsupport::planePatch(s.kernel()), {polygonSides(rect(0, 0, 1, 1))});
  Ring *pieces = nullptr;
  stacks *context = s.set->kernelContext;
  EXPECT_EQ(HWInterfaceRebuildTrimmedSurface(0.01, 1e-6, context, nullptr, &pieces), ST_NULL_REF);
  EXPECT_EQ(HWInterfaceRebuildTrimmedSurface(0.01, 1e-6, context, surface, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(HWInterfaceRebuildTrimmedSurface(0.01, 1e-6, nullptr, surface, &pieces), ST_BAD_ARGS);
  // The chordal tolerance must be above zero, unlike the file tolerance, for which the rebuild
  // cases also pass 0, -1 and NaN successfully.
  EXPECT_EQ(HWInterfaceRebuildTrimmedSurface(0.0, 1e-6, context, surface, &pieces), ST_BAD_ARGS);
  // None of the refused calls may leave a ring behind, as the caller would not know to free it.
  EXPECT_EQ(pieces, nullptr);
}

// ---- Pieces from loops ------------------------------------------------------------------------

TraceList listOf(const std::vector<std::vector<Uv>> &loops) {
  // A null list is an empty one, and the first append creates it. The caller releases the result
  // with traceFreeList.
  TraceList list = nullptr;
  for (const auto &loop : loops) {
    Trace *t = nullptr;
    EXPECT_EQ(ringCreate(int(sizeof(TracePoint)), &t), ST_OK);
    for (const Uv &p : loop) {
      TracePoint q{};
      q.x = p.u;
      q.y = p.v;
      EXPECT_EQ(ringAppend(t, &q), ST_OK);
    }
    EXPECT_EQ(traceListAppendTrace(t, &list), ST_OK);
  }
  return list;
}

// A hole that touches the outer loop at one vertex joins the outer loop: one loop that bounds the
// plate less the hole and touches itself nowhere; loops given the wrong way round are turned.
TEST(BuildTrimmedPieces, TouchingHoleJoinsTheOuterLoop) {
  SurfaceSet s;
  NkSurface *kernel = testsupport::planePatch(s.kernel());
  struct Case {
    const char *name;
    std::vector<std::vector<Uv>> loops;
  };
  // The touching point (1, 0.5) is a vertex of the outer loop as well as of the hole, so the two
  // can be joined there without splitting an edge.
  const std::vector<Uv> outer = {{0, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0, 1}, {0, 0}};
  const std::vector<Uv> hole = {{1, 0.5}, {0.6, 0.3}, {0.6, 0.7}, {1, 0.5}};   // counter-clockwise
  std::vector<Uv> outerCw(outer.rbegin(), outer.rend()), holeCw(hole.rbegin(), hole.rend());
  // The same hole starting elsewhere, and the outer loop's seam on the touching point.
  const std::vector<Uv> holeShifted = {{0.6, 0.3}, {0.6, 0.7}, {1, 0.5}, {0.6, 0.3}};
  const std::vector<Uv> outerAtTouch = {{1, 0.5}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 0.5}};
  // By the shoelace sum, outer has area +1 and hole -0.08, the signs a finished piece uses. The
  // second case flips both, and the last two move the starting points, so the join must not depend
  // on where a loop begins.
  const Case cases[] = {
      {"as given", {outer, hole}},
      {"both turned the wrong way", {outerCw, holeCw}},
      {"hole starting elsewhere", {outer, holeShifted}},
      {"outer seam on the touching point", {outerAtTouch, holeCw}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TraceList list = listOf(c.loops);
    Ring *pieces = nullptr;
    // All four cases share one kernel surface, so freeing the piece of one case must leave it
    // usable for the next. The trace list stays with the caller, which frees it below.
    ASSERT_EQ(NlibInterfaceBuildTrimmedPieces(1e-8, &list, kernel, &pieces, s.set->kernelContext), ST_OK);
    const auto made = pointers<NurbsSurface>(pieces);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(ringCount(made[0]->trimLoops), 1);
    expectClosedOrientedLoops(made[0]);
    expectNoRepeatedPoint(made[0]);
    // The hole is a triangle of base 0.4 and height 0.4, so the joined loop encloses 1 - 0.08 =
    // 0.92.
    EXPECT_NEAR(signedArea(tracePoints(pieceLoops(made[0])[0])), 1 - 0.5 * 0.4 * 0.4, 1e-7);
    // The ring holds only pointers, so the surfaces are freed one by one before the ring itself.
    for (NurbsSurface *p : made) NlibInterfaceFreeSurface(&p);
    ringFree(&pieces);
    traceFreeList(&list);
  }
}

TEST(BuildTrimmedPieces, BadArguments) {
  SurfaceSet s;
  NkSurface *kernel = testsupport::planePatch(s.kernel());
  TraceList list = listOf({{{0, 0}, {1, 0}, {1, 1}, {0, 0}}});
  // An empty list is a null TraceList at a valid address, a different case from passing no address
  // at all. Both give ST_NULL_REF, as does a missing surface, while a missing output or context
  // gives ST_BAD_ARGS.
  TraceList empty = nullptr;
  Ring *pieces = nullptr;
  stacks *context = s.set->kernelContext;
  EXPECT_EQ(NlibInterfaceBuildTrimmedPieces(1e-8, nullptr, kernel, &pieces, context), ST_NULL_REF);
  EXPECT_EQ(NlibInterfaceBuildTrimmedPieces(1e-8, &empty, kernel, &pieces, context), ST_NULL_REF);
  EXPECT_EQ(NlibInterfaceBuildTrimmedPieces(1e-8, &list, nullptr, &pieces, context), ST_NULL_REF);
  EXPECT_EQ(NlibInterfaceBuildTrimmedPieces(1e-8, &list, kernel, nullptr, context), ST_BAD_ARGS);
  EXPECT_EQ(NlibInterfaceBuildTrimmedPieces(1e-8, &list, kernel, &pieces, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(pieces, nullptr);
  traceFreeList(&list);
}

// ---- Projection of model-space trim curves ----------------------------------------------------

// Distance of p from the polyline.
double offPolyline(const NkPoint &p, const std::vector<NkPoint> &line) {
  // With fewer than two points there is no segment and this huge value is returned, which fails
  // any tolerance check.
  double best = 1e300;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const NkPoint &a = line[i], &b = line[i + 1];
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double len2 = dx * dx + dy * dy + dz * dz;
    // The foot of the perpendicular is clamped to the segment, so beyond an end the distance is
    // taken to that end. For a = (0, 0, 0), b = (2, 0, 0) and p = (3, 1, 0), t is 1.5, clamped to
    // 1, and the distance is 1.414. A segment of zero length uses t = 0, its start.
    const double t = std::clamp(len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / len2 : 0.0, 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy, p.z - a.z - t * dz));
  }
  return best;
}

// A model curve on the surface comes back as parameters whose surface points lie on the curve,
// from its start to its end, and whose polyline follows the whole curve.
TEST(ProjectModelTrimCurve, ParametersFollowTheModelCurve) {
  struct Case {
    const char *name;
    std::function<NkSurface *(NkContext *)> surface;
    double tolerance;
    std::function<CurveSpec(NkSurface *)> curve;
    std::function<NkPoint(double)> at;   // the true curve, s in [0, 1]
  };
  // These put the circles on their surfaces. At height 2 a radius of 4 * cos 30 = 3.464 lies on a
  // sphere of radius 4, as 12 + 4 = 16. At 45 degrees round a tube of radius 2 on a ring of radius
  // 6, the torus circle has radius 7.414 and height 1.414.
  const double c30 = std::cos(kPi / 6), c45 = std::cos(kPi / 4);
  auto circleAt = [](double radius, double z, double a0, double a1) {
    // Captures by value because the returned function outlives the arguments. It steps evenly in
    // angle, unlike the rational arc's own parameter, so results are compared by distance to the
    // curve and not point by point.
    return [=](double t) {
      const double a = a0 + t * (a1 - a0);
      return NkPoint{radius * std::cos(a), radius * std::sin(a), z};
    };
  };
  // A path u = 0.1 + 0.8 s, v = 0.2 + 0.6 s^2 on the surface, as a fine model polyline.
  auto pathOn = [](NkSurface *kernel, double s) {
    NkPoint e[3];
    N_surevn(kernel, 0.1 + 0.8 * s, 0.2 + 0.6 * s * s, 0, e);
    return e[0];
  };
  // Set by the surface function of the bicubic case and read by its at function, so the surface
  // has to be made first and its SurfaceSet must still be alive when at is called.
  NkSurface *bicubic = nullptr;
  const Case cases[] = {
      {"latitude circle on a sphere", [](NkContext *k) { return testsupport::spherePatch(k); }, 0.01,
       [&](NkSurface *) { return arc({0, 0, 2}, 4 * c30, 0.1, 1.4, true); }, circleAt(4 * c30, 2, 0.1, 1.4)},
      {"circle round a torus", [](NkContext *k) { return testsupport::torusPatch(k); }, 0.001,
       [&](NkSurface *) { return arc({0, 0, 2 * c45}, 6 + 2 * c45, 1.9, 0.2, true); },
       circleAt(6 + 2 * c45, 2 * c45, 1.9, 0.2)},
      {"path on a wavy bicubic",
       [&](NkContext *k) { return bicubic = testsupport::wavyBicubic(k); }, 0.01,
       [&](NkSurface *kernel) {
         std::vector<NkPoint> points;
         for (int i = 0; i <= 400; ++i) points.push_back(pathOn(kernel, i / 400.0));
         return line(points, true);
       },
       [&](double t) { return pathOn(bicubic, t); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceSet s;
    NkSurface *kernel = c.surface(s.kernel());
    ASSERT_NE(kernel, nullptr);
    NurbsSurface *surface = s.add(kernel, {{c.curve(kernel)}});
    const TrimSegment *segment = pointers<TrimSegment>(pointers<TrimLoop>(surface->trimLoops)[0]->segments)[0];
    QuadtreeNode *root = nullptr;
    // The projection takes this tree of the surface as an input, so it is built beforehand from
    // the same surface and tolerance, and freed once the projection is done.
    ASSERT_EQ(NLIBStrokeBuildSurfaceQuadtree(c.tolerance, surface->surface, &root), ST_OK);
    TraceList list = nullptr;
    ASSERT_EQ(NlibInterfaceProjectModelTrimCurve(c.tolerance, s.set->kernelContext, surface->surface, root, nullptr,
                                                 segment, &list),
              ST_OK);
    QTREEFree(&root);
    ASSERT_NE(list, nullptr);
    std::vector<NkPoint> images;
    for (const Uv &p : tracePoints(static_cast<TraceListNode *>(list)->trace)) {
      NkPoint e[3];
      ASSERT_EQ(N_surevn(kernel, p.u, p.v, 0, e), NK_OK);
      images.push_back(e[0]);
    }
    traceFreeList(&list);
    ASSERT_GE(images.size(), 2u);
    std::vector<NkPoint> fine;
    // 4001 samples make the true curve fine enough that its own chords hardly count against the
    // tolerance.
    for (int i = 0; i <= 4000; ++i) fine.push_back(c.at(i / 4000.0));
    // The two directions check different things. Two images at the ends of the curve would pass
    // this one alone; the next line then fails, because the middle of the curve is far from their
    // chord.
    for (const NkPoint &p : images) EXPECT_LT(offPolyline(p, fine), c.tolerance);
    for (const NkPoint &p : fine) EXPECT_LT(offPolyline(p, images), 2 * c.tolerance);
    const NkPoint start = c.at(0), end = c.at(1);
    // The ends are held far tighter than the tolerance, and they fix the direction too: a result
    // running from end to start would fail.
    EXPECT_LT(std::hypot(images.front().x - start.x, images.front().y - start.y, images.front().z - start.z), 1e-6);
    EXPECT_LT(std::hypot(images.back().x - end.x, images.back().y - end.y, images.back().z - end.z), 1e-6);
  }
}

TEST(ProjectModelTrimCurve, BadArguments) {
  SurfaceSet s;
  NurbsSurface *surface = s.add(testsupport::planePatch(s.kernel()), {{line({{1, 1, 1}, {2, 2, 1}}, true)}});
  TrimSegment *segment = pointers<TrimSegment>(pointers<TrimLoop>(surface->trimLoops)[0]->segments)[0];
  QuadtreeNode *root = nullptr;
  ASSERT_EQ(NLIBStrokeBuildSurfaceQuadtree(0.01, surface->surface, &root), ST_OK);
  TraceList list = nullptr;
  stacks *context = s.set->kernelContext;
  // A segment flagged as lying in the parameter plane, with no model curve to project. It borrows
  // the curve node of the real segment and lives on the stack, so it is not freed.
  TrimSegment parameterOnly{1, segment->modelCurve->curve, nullptr};
  EXPECT_EQ(NlibInterfaceProjectModelTrimCurve(0.01, context, nullptr, root, nullptr, segment, &list), ST_NULL_REF);
  EXPECT_EQ(NlibInterfaceProjectModelTrimCurve(0.01, context, surface->surface, root, nullptr, nullptr, &list),
            ST_NULL_REF);
  EXPECT_EQ(NlibInterfaceProjectModelTrimCurve(0.01, context, surface->surface, root, nullptr, &parameterOnly, &list),
            ST_NULL_REF);
  // A missing tree counts as a bad argument, whereas a missing surface, segment or model curve
  // counts as a null reference.
  EXPECT_EQ(NlibInterfaceProjectModelTrimCurve(0.01, context, surface->surface, nullptr, nullptr, segment, &list),
            ST_BAD_ARGS);
  EXPECT_EQ(NlibInterfaceProjectModelTrimCurve(0.01, context, surface->surface, root, nullptr, segment, nullptr),
            ST_BAD_ARGS);
  EXPECT_EQ(NlibInterfaceProjectModelTrimCurve(-1, context, surface->surface, root, nullptr, segment, &list),
            ST_BAD_ARGS);
  EXPECT_EQ(list, nullptr);
  QTREEFree(&root);
}

// ---- Simplification veto ----------------------------------------------------------------------

TEST(HWInterfaceSimplifyTest, KeepsPointsThatBendOnTheSurface) {
  SurfaceSet s;
  NkSurface *cylinder = testsupport::quarterCylinder(s.kernel());
  // Holds the surface to measure on and the distance by which a dropped point may lie off the
  // chord of its neighbours.
  HWInterfaceSimplifyContext context{cylinder, 0.005};
  auto at = [](double u, double v) {
    TracePoint p{};
    p.x = u;
    p.y = v;
    return p;
  };
  struct Case {
    const char *name;
    TracePoint a, p, b;
    int mayGo;
  };
  // Along u the cylinder bends (radius 5): the middle of a wide arc lies off its chord.
  const Case cases[] = {
      {"straight along the axis", at(0.5, 0.1), at(0.5, 0.5), at(0.5, 0.9), 1},
      {"across the bend", at(0.1, 0.5), at(0.5, 0.5), at(0.9, 0.5), 0},
      {"across a bend shorter than the tolerance", at(0.5, 0.5), at(0.50001, 0.5), at(0.50002, 0.5), 1},
      {"outside the range, clamped", at(-0.2, 0.5), at(0.5, 0.5), at(1.3, 0.5), 0},
  };
  for (const Case &c : cases) {
    // The tested point comes first, then its two neighbours, which differs from the a, p, b order
    // of the table.
    EXPECT_EQ(HWInterfaceSimplifyTest(&context, &c.p, &c.a, &c.b), c.mayGo) << c.name;
  }
}

}  // namespace
