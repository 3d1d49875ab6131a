#include "import/DwgImport.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cfloat>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/CrvStroker.h"
#include "core/MESHFaceSet.h"
#include "core/TRI.h"
#include "core/array.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "import/DrawingDxf.h"
#include "import/DwgConverter.h"
#include "import/FONTInterface.h"
#include "import/ImportedAttributes.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_join.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kMaxInsertDepth = 64;

Point3 add(Point3 a, Point3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 sub(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 mul(Point3 a, double f) { return {a.x * f, a.y * f, a.z * f}; }
Point3 cross(Point3 a, Point3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Point3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
bool finite(Point3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// Axes of the plane of a normal by the DXF arbitrary-axis rule; false for a null normal.
bool planeAxes(Point3 normal, Point3 *ax, Point3 *ay, Point3 *az) {
  const double len = length(normal);
  if (!(len > 1e-12) || !std::isfinite(len)) return false;
  *az = mul(normal, 1.0 / len);
  const Point3 wy{0, 1, 0}, wz{0, 0, 1};
  Point3 x = (std::fabs(az->x) < 1.0 / 64 && std::fabs(az->y) < 1.0 / 64) ? cross(wy, *az) : cross(wz, *az);
  *ax = mul(x, 1.0 / length(x));
  *ay = cross(*az, *ax);
  return true;
}

// Plane coordinates of the entity's normal to world coordinates.
struct Plane {
  Point3 ax{1, 0, 0}, ay{0, 1, 0}, az{0, 0, 1};
  bool flat = true;   // normal (0, 0, 1): identity
  explicit Plane(Point3 normal) {
    if (normal.x == 0 && normal.y == 0 && normal.z > 0) return;
    flat = !planeAxes(normal, &ax, &ay, &az);
  }
  Point3 world(Point3 p) const {
    if (flat) return p;
    return add(add(mul(ax, p.x), mul(ay, p.y)), mul(az, p.z));
  }
};

struct InsertRecord {
  Point3 point, base;
  double sx, sy, sz, rotation;
  const DrawingBlock *block;
};

// Trace under construction, freed unless handed on.
struct TraceBuild {
  Trace *trace = nullptr;
  ~TraceBuild() { ringFree(&trace); }
  int start() { return ringCreate(sizeof(TracePoint), &trace); }
  int point(Point3 p, int flags) {
    if (!finite(p)) return ST_READ_FAILED;
    TracePoint tp{};
    tp.flags = flags;
    tp.x = p.x;
    tp.y = p.y;
    tp.z = p.z;
    return ringAppend(trace, &tp);
  }
};

struct Importer {
  const Drawing *drawing;
  const DwgImportOutputs *out;
  std::unordered_map<std::string, int> numbers;   // running number per object name
  std::vector<InsertRecord> chain;                // innermost last
  std::vector<std::vector<Point3>> faceBlocks;    // corners, three per triangle; innermost last
  const DrawingEntity *faceOwner = nullptr;

  CurveSet *curves() const { return out->curves != nullptr ? *out->curves : nullptr; }
  GeomSet *geometry() const { return out->geometry != nullptr ? *out->geometry : nullptr; }

  std::string nextName(const char *base) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%d", base, ++numbers[base]);
    return text;
  }

  Point3 map(Point3 p) const {
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Point3 q = sub(p, it->base);
      const double x = q.x * it->sx, y = q.y * it->sy, z = q.z * it->sz;
      const double c = std::cos(it->rotation), s = std::sin(it->rotation);
      p = add(it->point, Point3{c * x - s * y, s * x + c * y, z});
    }
    return p;
  }

  void attributes(const DrawingEntity &e, PtrArray *array, const std::string &name) {
    if (array == nullptr) return;
    auto *record = new (std::nothrow) ImportedObjectAttributes{};
    if (record == nullptr) return;
    record->red = e.red;
    record->green = e.green;
    record->blue = e.blue;
    record->layerIndex = 0;
    importedCopyName(record->name, name.c_str());
    importedCopyName(record->layerName, e.layer.c_str());
    record->colorByLayer = 1;
    if (arrayAppendPtr(record, array) != ST_OK) delete record;
  }

  // Maps the finished trace by the inserts, adds it and then its attribute record.
  void finishTrace(TraceBuild &build, const DrawingEntity &e, const std::string &name) {
    if (build.trace == nullptr || build.trace->used == nullptr) return;
    auto *first = static_cast<RingNode *>(build.trace->used);
    RingNode *node = first;
    do {
      auto *tp = static_cast<TracePoint *>(node->data);
      const Point3 p = map(Point3{tp->x, tp->y, tp->z});
      tp->x = p.x;
      tp->y = p.y;
      tp->z = p.z;
      node = node->next;
    } while (node != first);
    if (cvgeomAddTrace(build.trace, curves()) != ST_OK) return;
    build.trace = nullptr;
    attributes(e, out->curveAttributes, name);
  }

  // Mesh from world-coordinate vertices (mapped here) and corner indexes; added with its record.
  void finishMesh(const std::vector<Point3> &points, const std::vector<int32_t> &corners, const DrawingEntity &e,
                  const std::string &name) {
    if (points.empty() || corners.size() < 3) return;
    ElemArray *indexes = nullptr;
    if (arrayCreateElem(sizeof(int32_t), static_cast<int>(corners.size()), 100, &indexes) != ST_OK) return;
    for (int32_t c : corners) arrayAppendElem(&c, indexes);
    auto *block = static_cast<MeshVertex *>(std::calloc(points.size(), sizeof(MeshVertex)));
    Mesh *mesh = nullptr;
    int status = block != nullptr && indexes->count == static_cast<int>(corners.size()) ? ST_OK : ST_NO_MEMORY;
    if (status == ST_OK) {
      for (size_t i = 0; i < points.size(); ++i) block[i].position = map(points[i]);
      status = MESHFaceSetBuildMeshFromIndexes("", indexes, static_cast<int>(points.size()), &block, &mesh);
    }
    std::free(block);
    arrayFree(indexes);
    if (status != ST_OK) return;
    mesh->stamp = TRINextStamp();
    if (geomAddMesh(mesh, geometry()) != ST_OK) {
      meshFree(&mesh);
      return;
    }
    attributes(e, out->geometryAttributes, name);
  }

  void line(const DrawingEntity &e) {
    const std::string name = nextName("Line");
    TraceBuild b;
    if (b.start() || b.point(e.p[0], 0) || b.point(e.p[1], 0)) return;
    finishTrace(b, e, name);
  }

  void arc(const DrawingEntity &e) {
    const std::string name = nextName("Arc");
    const Plane plane(e.normal);
    double a0 = e.start, a1 = e.end;
    if (!std::isfinite(a0) || !std::isfinite(a1) || !(e.radius > 0) || !std::isfinite(e.radius) || !finite(e.p[0]))
      return;
    while (a1 <= a0) a1 += kTwoPi;
    if (a1 - a0 > kTwoPi * 2) return;
    auto at = [&](double a) {
      return plane.world(Point3{e.p[0].x + e.radius * std::cos(a), e.p[0].y + e.radius * std::sin(a), e.p[0].z});
    };
    TraceBuild b;
    if (b.start() || b.point(at(a0), 0) || b.point(at((a0 + a1) / 2), TRACE_POINT_ARC) || b.point(at(a1), 0)) return;
    finishTrace(b, e, name);
  }

  void circle(const DrawingEntity &e) {
    const std::string name = nextName("Circle");
    const Plane plane(e.normal);
    if (!(e.radius > 0) || !std::isfinite(e.radius) || !finite(e.p[0])) return;
    const Point3 centre = plane.world(e.p[0]);
    TraceBuild b;
    if (traceCreateCircle(&centre, e.radius, &plane.ax, &plane.az, &b.trace) != ST_OK) return;
    finishTrace(b, e, name);
  }

  void ellipse(const DrawingEntity &e) {
    const std::string name = nextName("Ellipse");
    const double major = length(e.majorAxis);
    Point3 ax, ay, az;
    if (!(major > 0) || !std::isfinite(major) || !planeAxes(e.normal, &ax, &ay, &az) || !finite(e.p[0])) return;
    if (!(e.ratio > 0) || !std::isfinite(e.ratio) || !std::isfinite(e.start) || !std::isfinite(e.end)) return;
    EllipseArc arc{};
    arc.centre = e.p[0];
    arc.normal = az;
    // The major axis made perpendicular to the normal.
    const Point3 m = mul(e.majorAxis, 1.0 / major);
    arc.majorAxis = cross(cross(az, m), az);
    const double ml = length(arc.majorAxis);
    if (!(ml > 1e-9)) return;
    arc.majorAxis = mul(arc.majorAxis, 1.0 / ml);
    arc.majorRadius = major;
    arc.minorRadius = major * e.ratio;
    arc.startAngle = e.start;
    arc.endAngle = e.end;
    while (arc.endAngle <= arc.startAngle) arc.endAngle += kTwoPi;
    if (arc.endAngle - arc.startAngle > 2 * kTwoPi) return;
    double *params = nullptr;
    int count = 0;
    StrokeRequest request{&arc, out->tolerance, arc.startAngle, arc.endAngle, &params, &count,
                          CrvStrokerEllipsePoint, CrvStrokerInitialParams};
    if (CrvStrokerStrokeCurve(request) != ST_OK) return;
    std::unique_ptr<double, decltype(&std::free)> hold(params, &std::free);
    TraceBuild b;
    if (b.start()) return;
    for (int i = 0; i < count; ++i) {
      Point3 p;
      if (CrvStrokerEllipsePoint(&arc, params[i], &p) != ST_OK || b.point(p, 0)) return;
    }
    finishTrace(b, e, name);
  }

  // De Boor evaluation of the entity's B-spline (rational when it has weights).
  struct Spline {
    int degree;
    const std::vector<Point3> *points;
    const std::vector<double> *knots;
    const std::vector<double> *weights;
  };
  static int splinePoint(void *curve, double t, Point3 *outPoint) {
    const Spline &s = *static_cast<const Spline *>(curve);
    const int p = s.degree, n = static_cast<int>(s.points->size());
    const std::vector<double> &k = *s.knots;
    int span = p;
    while (span < n - 1 && t >= k[span + 1]) ++span;
    double d[16][4];
    for (int j = 0; j <= p; ++j) {
      const Point3 &c = (*s.points)[span - p + j];
      const double w = s.weights != nullptr ? (*s.weights)[span - p + j] : 1.0;
      d[j][0] = c.x * w;
      d[j][1] = c.y * w;
      d[j][2] = c.z * w;
      d[j][3] = w;
    }
    for (int r = 1; r <= p; ++r)
      for (int j = p; j >= r; --j) {
        const double lo = k[span - p + j], hi = k[span + 1 + j - r];
        const double a = hi > lo ? (t - lo) / (hi - lo) : 0.0;
        for (int c = 0; c < 4; ++c) d[j][c] = (1 - a) * d[j - 1][c] + a * d[j][c];
      }
    if (!(std::fabs(d[p][3]) > 1e-300)) return ST_DEGENERATE;
    *outPoint = {d[p][0] / d[p][3], d[p][1] / d[p][3], d[p][2] / d[p][3]};
    return ST_OK;
  }

  void spline(const DrawingEntity &e) {
    const std::string name = nextName("Spline");
    const int p = e.degree, n = static_cast<int>(e.controlPoints.size());
    if (p < 1 || p > 15 || n < p + 1 || static_cast<int>(e.knots.size()) != n + p + 1) return;
    for (size_t i = 0; i < e.knots.size(); ++i)
      if (!std::isfinite(e.knots[i]) || (i > 0 && e.knots[i] < e.knots[i - 1])) return;
    for (const Point3 &c : e.controlPoints)
      if (!finite(c)) return;
    bool weighted = e.rational && e.weights.size() == e.controlPoints.size();
    if (weighted)
      for (double w : e.weights)
        if (!(w > 0) || !std::isfinite(w)) return;
    Spline s{p, &e.controlPoints, &e.knots, weighted ? &e.weights : nullptr};
    const double t0 = e.knots[p], t1 = e.knots[n];
    if (!(t1 > t0)) return;
    // Initial split at every distinct inner knot, so no piece hides a corner.
    struct Init {
      static int run(void *curve, double a, double z, double **params, int *count) {
        const Spline &sp = *static_cast<const Spline *>(curve);
        std::vector<double> v{a};
        for (double k : *sp.knots)
          if (k > v.back() && k < z) v.push_back(k);
        v.push_back(z);
        *params = static_cast<double *>(std::malloc(v.size() * sizeof(double)));
        if (*params == nullptr) return ST_NO_MEMORY;
        std::memcpy(*params, v.data(), v.size() * sizeof(double));
        *count = static_cast<int>(v.size());
        return ST_OK;
      }
    };
    double *params = nullptr;
    int count = 0;
    StrokeRequest request{&s, out->tolerance, t0, t1, &params, &count, splinePoint, Init::run};
    if (CrvStrokerStrokeCurve(request) != ST_OK) return;
    std::unique_ptr<double, decltype(&std::free)> hold(params, &std::free);
    TraceBuild b;
    if (b.start()) return;
    for (int i = 0; i < count; ++i) {
      Point3 q;
      if (splinePoint(&s, params[i], &q) != ST_OK || b.point(q, 0)) return;
    }
    if (e.closed && traceClose(b.trace) != ST_OK) return;
    finishTrace(b, e, name);
  }

  // Middle of the arc of a bulge between two plane points.
  static Point3 bulgeMiddle(Point3 a, Point3 b, double bulge) {
    const Point3 m{(a.x + b.x) / 2, (a.y + b.y) / 2, a.z};
    const double dx = b.x - a.x, dy = b.y - a.y;
    return {m.x + bulge * dy / 2, m.y - bulge * dx / 2, a.z};
  }

  void lwpolyline(const DrawingEntity &e) {
    const std::string name = nextName("LWPolyLine");
    const Plane plane(e.normal);
    const auto &v = e.vertices;
    const size_t n = v.size();
    if (n == 0) return;
    for (const DrawingVertex &x : v)
      if (!finite(x.p) || !std::isfinite(x.bulge)) return;
    TraceBuild b;
    if (b.start()) return;
    // A closed pair of half circles is a full circle; an open one is the first half only.
    if (n == 2 && e.closed && std::fabs(std::fabs(v[0].bulge) - 1) <= 1e-14) {
      const Point3 centre = plane.world(Point3{(v[0].p.x + v[1].p.x) / 2, (v[0].p.y + v[1].p.y) / 2, v[0].p.z});
      const double radius = std::hypot(v[1].p.x - v[0].p.x, v[1].p.y - v[0].p.y) / 2;
      const Point3 normal = v[1].bulge < 0 ? mul(plane.az, -1) : plane.az;
      Point3 xdir = plane.ax;
      ringFree(&b.trace);
      if (!(radius > 0) || traceCreateCircle(&centre, radius, &xdir, &normal, &b.trace) != ST_OK) return;
      finishTrace(b, e, name);
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      if (b.point(plane.world(v[i].p), 0)) return;
      const bool last = i + 1 == n;
      if (std::fabs(v[i].bulge) > 1e-14 && (!last || e.closed)) {
        const Point3 &next = last ? v[0].p : v[i + 1].p;
        if (b.point(plane.world(bulgeMiddle(v[i].p, next, v[i].bulge)), TRACE_POINT_ARC)) return;
      }
    }
    if (e.closed && n > 1 && b.point(plane.world(v[0].p), 0)) return;
    finishTrace(b, e, name);
  }

  void polyline(const DrawingEntity &e, bool threeD) {
    const std::string name = nextName(threeD ? "3dPolyLine" : "2dPolyLine");
    const Plane plane(threeD ? Point3{0, 0, 1} : e.normal);
    TraceBuild b;
    if (b.start()) return;
    for (const DrawingVertex &x : e.vertices)
      if (b.point(plane.world(x.p), 0)) return;
    if (b.trace->used == nullptr) return;
    if (e.closed && traceClose(b.trace) != ST_OK) return;
    finishTrace(b, e, name);
  }

  void point(const DrawingEntity &e) {
    const Plane plane(e.normal);
    TraceBuild b;
    if (b.start() || b.point(plane.world(e.p[0]), 0)) return;
    finishTrace(b, e, "Vertex");
  }

  // TEXT, MTEXT and RTEXT: the outlines of the text, one trace and one record per outline, in
  // the entity's plane and mapped by the inserts.
  void text(const DrawingEntity &e) {
    TextCurveRequest request;
    std::string contents;
    const char *base = e.kind == DRAWING_TEXT ? "Text" : e.kind == DRAWING_MTEXT ? "MText" : "Rtext";
    const int built = e.kind == DRAWING_TEXT    ? DwgTextToRequest(drawing, &e, &request, &contents)
                      : e.kind == DRAWING_MTEXT ? DwgMTextToRequest(drawing, &e, &request, &contents)
                                                : DwgRTextToRequest(drawing, &e, &request, &contents);
    if (built != ST_OK || contents.empty()) return;
    CurveSet *outlines = nullptr;
    if (cvgeomCreate(0, 0, &outlines) != ST_OK) return;
    std::unique_ptr<CurveSet *, void (*)(CurveSet **)> owner(&outlines, cvgeomFree);
    int added = 0;
    FONTInterfaceTextToCurves(&request, std::move(contents), outlines, &added);
    const Plane plane(e.normal);
    for (TraceListNode *node : bslistRecords<TraceListNode>(outlines->traces)) {
      TraceBuild b;
      b.trace = node->trace;
      node->trace = nullptr;
      if (b.trace == nullptr || b.trace->used == nullptr) continue;
      if (!plane.flat) {
        auto *first = static_cast<RingNode *>(b.trace->used);
        RingNode *at = first;
        do {
          auto *tp = static_cast<TracePoint *>(at->data);
          const Point3 w = plane.world(Point3{tp->x, tp->y, tp->z});
          tp->x = w.x;
          tp->y = w.y;
          tp->z = w.z;
          at = at->next;
        } while (at != first);
      }
      finishTrace(b, e, nextName(base));
    }
  }

  void polyface(const DrawingEntity &e) {
    const std::string name = nextName("Mesh");
    std::vector<Point3> points;
    std::vector<int32_t> corners;
    for (const DrawingVertex &x : e.vertices)
      if (!x.face) {
        if (!finite(x.p)) return;
        points.push_back(x.p);
      }
    const long count = static_cast<long>(points.size());
    auto valid = [&](int32_t i) { return i != 0 && std::labs(i) <= count; };
    for (const DrawingVertex &x : e.vertices) {
      if (!x.face) continue;
      // A face with an index outside the vertices is skipped.
      if (!valid(x.index[0]) || !valid(x.index[1]) || !valid(x.index[2]) || (x.index[3] != 0 && !valid(x.index[3])))
        continue;
      const int32_t a = std::abs(x.index[0]) - 1, c1 = std::abs(x.index[1]) - 1, c2 = std::abs(x.index[2]) - 1;
      corners.insert(corners.end(), {a, c1, c2});
      if (x.index[3] != 0 && x.index[3] != x.index[2]) corners.insert(corners.end(), {a, c2, std::abs(x.index[3]) - 1});
    }
    finishMesh(points, corners, e, name);
  }

  void polymesh(const DrawingEntity &e) {
    const std::string name = nextName("PolyMesh");
    const long m = e.m, n = e.n;
    if (m < 2 || n < 2 || m > 32767 || n > 32767 || static_cast<long>(e.vertices.size()) != m * n) return;
    std::vector<Point3> points;
    for (const DrawingVertex &x : e.vertices) {
      if (!finite(x.p)) return;
      points.push_back(x.p);
    }
    const bool closedM = e.closed & 1, closedN = e.closed & 32;
    std::vector<int32_t> corners;
    const long rows = closedM ? m : m - 1, cols = closedN ? n : n - 1;
    for (long r = 0; r < rows; ++r)
      for (long c = 0; c < cols; ++c) {
        const auto at = [&](long rr, long cc) { return static_cast<int32_t>((rr % m) * n + (cc % n)); };
        const int32_t p = at(r, c), p1 = at(r, c + 1), q = at(r + 1, c), q1 = at(r + 1, c + 1);
        corners.insert(corners.end(), {p, p1, q, q, p1, q1});
      }
    finishMesh(points, corners, e, name);
  }

  void face(const DrawingEntity &e) {
    if (faceBlocks.empty()) return;
    for (const Point3 &p : e.p)
      if (!finite(p)) return;
    const Point3 P = e.p[0], Q = e.p[1], R = e.p[2], S = e.p[3];
    std::vector<Point3> &f = faceBlocks.back();
    f.insert(f.end(), {P, Q, R});
    if (length(sub(S, R)) > 1e-14 && length(sub(S, P)) > 1e-14) f.insert(f.end(), {P, R, S});
  }

  // One mesh of the innermost face block, corners merged within 1e-6.
  void buildFaceMesh(const DrawingEntity *representative) {
    std::vector<Point3> corners = std::move(faceBlocks.back());
    faceBlocks.pop_back();
    if (corners.empty() || representative == nullptr || geometry() == nullptr) return;
    std::vector<Point3> points;
    std::vector<int32_t> indexes;
    std::unordered_map<std::string, int32_t> seen;
    for (const Point3 &c : corners) {
      char key[96];
      std::snprintf(key, sizeof key, "%lld,%lld,%lld", std::llround(c.x * 1e6), std::llround(c.y * 1e6),
                    std::llround(c.z * 1e6));
      auto [it, inserted] = seen.emplace(key, static_cast<int32_t>(points.size()));
      if (inserted) points.push_back(c);
      indexes.push_back(it->second);
    }
    finishMesh(points, indexes, *representative, "3DFaceMesh");
  }

  const DrawingBlock *findBlock(const std::string &name) const {
    for (const DrawingBlock &b : drawing->blocks)
      if (b.name == name) return &b;
    for (const DrawingBlock &b : drawing->blocks)
      if (strcasecmp(b.name.c_str(), name.c_str()) == 0) return &b;
    return nullptr;
  }

  void insert(const DrawingEntity &e) {
    const DrawingBlock *block = findBlock(e.block);
    if (block == nullptr || block->layout || chain.size() >= kMaxInsertDepth) return;
    for (const InsertRecord &r : chain)
      if (r.block == block) return;   // a block that inserts itself
    if (!finite(e.p[0]) || !std::isfinite(e.rotation) || !std::isfinite(e.sx) || !std::isfinite(e.sy) ||
        !std::isfinite(e.sz))
      return;
    chain.push_back({e.p[0], block->base, e.sx, e.sy, e.sz, e.rotation, block});
    faceBlocks.emplace_back();
    for (const DrawingEntity &inner : block->entities) {
      convert(inner);
      ProgressBarStepIt();
    }
    buildFaceMesh(&e);
    chain.pop_back();
  }

  void convert(const DrawingEntity &e) {
    const bool wantCurves = curves() != nullptr;
    const bool wantMeshes = geometry() != nullptr;
    switch (e.kind) {
      case DRAWING_LINE: if (wantCurves) line(e); break;
      case DRAWING_ARC: if (wantCurves) arc(e); break;
      case DRAWING_CIRCLE: if (wantCurves) circle(e); break;
      case DRAWING_ELLIPSE: if (wantCurves) ellipse(e); break;
      case DRAWING_SPLINE: if (wantCurves) spline(e); break;
      case DRAWING_LWPOLYLINE: if (wantCurves) lwpolyline(e); break;
      case DRAWING_POLYLINE2D: if (wantCurves) polyline(e, false); break;
      case DRAWING_POLYLINE3D: if (wantCurves) polyline(e, true); break;
      case DRAWING_POINT: if (wantCurves) point(e); break;
      case DRAWING_POLYFACE: if (wantMeshes) polyface(e); break;
      case DRAWING_POLYMESH: if (wantMeshes) polymesh(e); break;
      case DRAWING_FACE3D: if (wantMeshes) face(e); break;
      case DRAWING_TEXT:
      case DRAWING_MTEXT:
      case DRAWING_RTEXT: if (wantCurves) text(e); break;
      case DRAWING_INSERT: insert(e); break;
      default: break;   // everything else: nothing
    }
  }

  void layers() {
    if (out->layers == nullptr) return;
    for (const DrawingLayer &l : drawing->layers) {
      auto *record = new (std::nothrow) ImportedLayer{};
      if (record == nullptr) return;
      importedCopyName(record->name, l.name.c_str());
      record->red = l.red;
      record->green = l.green;
      record->blue = l.blue;
      if (l.colorIndex == 0 || l.colorIndex == 256 || (l.red == 0 && l.green == 0 && l.blue == 0))
        record->red = record->green = record->blue = 192;
      record->visible = 1;
      record->index = 0;
      if (arrayAppendPtr(record, out->layers) != ST_OK) delete record;
    }
  }

  void run() {
    layers();
    if (out->unitSystem != nullptr) *out->unitSystem = drawing->measurement == 1 ? 1 : 0;
    int total = 0;
    for (const DrawingBlock &b : drawing->blocks)
      if (b.layout && b.name != "*PAPER_SPACE") total += static_cast<int>(b.entities.size());
    ProgressBarCreate("Scanning File", 100, total, 0, 0);
    for (const DrawingBlock &b : drawing->blocks) {
      if (!b.layout || b.name == "*PAPER_SPACE") continue;
      faceBlocks.emplace_back();
      for (const DrawingEntity &e : b.entities) {
        convert(e);
        ProgressBarStepIt();
      }
      buildFaceMesh(b.entities.empty() ? nullptr : &b.entities.front());
    }
    ProgressBarDestroy();
  }
};

bool hasExtension(const char *path, const char *ext) {
  const size_t n = std::strlen(path), m = std::strlen(ext);
  return n >= m && strcasecmp(path + n - m, ext) == 0;
}

// Style fields common to all texts: the face of the style's font file, its flow and flag bits.
void styleToRequest(const Drawing *drawing, const DrawingEntity &e, TextCurveRequest *r) {
  FONTInterfaceInitTextRequest(r);
  if (drawing == nullptr || e.style.empty()) return;
  r->styleName = e.style;
  for (const DrawingTextStyle &s : drawing->styles) {
    if (strcasecmp(s.name.c_str(), e.style.c_str()) != 0) continue;
    if (!s.fontFile.empty()) FONTInterfaceFaceNameOfFile(s.fontFile, r);
    if (s.flags & 0x80) r->flow = 1;
    if (s.flags & 0x02) r->styleFlag = 1;
    break;
  }
}

}  // namespace

int DwgTextToRequest(const Drawing *drawing, const DrawingEntity *e, TextCurveRequest *request, std::string *text) {
  if (e == nullptr || request == nullptr || text == nullptr) return STATUS_ERR(ST_NULL_REF);
  styleToRequest(drawing, *e, request);
  request->origin = e->p[0];
  request->height = e->height;
  request->rotation = e->rotation;
  request->extra1 = e->width;
  request->extra2 = 0;
  request->boxWidth = request->columnLimit = request->lineLimit = DBL_MAX;
  const int h = e->hAlign, v = e->vAlign;
  if (h >= 0 && h <= 2)
    request->justification = v == 3 ? h : v == 2 ? 3 + h : 6 + h;
  else if (h == 3) {
    request->justification = 6;
    request->aligned = 1;
  } else if (h == 4) {
    request->justification = 4;
  } else if (h == 5) {
    request->justification = 6;
    request->fit = 1;
  }
  request->kind = TEXT_KIND_LINE;
  *text = e->text;
  return ST_OK;
}

void DwgMTextParse(const std::string &contents, TextCurveRequest *request, std::string *text) {
  std::string body = contents;
  if (!body.empty() && body[0] == '{') {
    body.erase(0, 1);
    const size_t semi = body.find(';');
    if (semi != std::string::npos) {
      const std::string format = body.substr(0, semi);
      body.erase(0, semi + 1);
      const size_t face = format.find("\\f");
      if (face != std::string::npos) {
        const size_t bar = format.find('|', face + 2);
        request->faceName = format.substr(face + 2, bar == std::string::npos ? std::string::npos : bar - face - 2);
      }
      auto code = [&](const char *key, size_t digits) -> const char * {
        const size_t at = format.find(key);
        if (at == std::string::npos || at + 2 + digits > format.size()) return nullptr;
        for (size_t k = 0; k < digits; ++k)
          if (!std::isdigit(static_cast<unsigned char>(format[at + 2 + k]))) return nullptr;
        return format.c_str() + at + 2;
      };
      if (const char *b = code("|b", 1)) request->bold = *b == '1' ? 1 : 0;
      if (const char *i = code("|i", 1)) request->italic = *i == '1' ? 1 : 0;
      if (const char *c = code("|c", 1)) request->charset = *c - '0';
      if (const char *p = code("|p", 2)) request->pitch = (p[0] - '0') * 10 + (p[1] - '0');
    }
    const size_t underline = body.find("\\L");
    if (underline != std::string::npos) {
      body.erase(underline, 2);
      request->underline = 1;
    }
    if (!body.empty() && body.back() == '}') body.pop_back();
  }
  text->clear();
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\\') {
      if (++i >= body.size()) break;
    }
    text->push_back(body[i]);
  }
}

int DwgMTextToRequest(const Drawing *drawing, const DrawingEntity *e, TextCurveRequest *request, std::string *text) {
  if (e == nullptr || request == nullptr || text == nullptr) return STATUS_ERR(ST_NULL_REF);
  styleToRequest(drawing, *e, request);
  DwgMTextParse(e->text, request, text);
  request->origin = e->p[0];
  request->direction = e->p[1];
  request->height = e->height;
  request->boxWidth = e->width;
  request->columnLimit = DBL_MAX;
  request->lineLimit = e->width;
  request->lineSpacing = e->lineSpacing;
  request->lineSpacingStyle = e->lineSpacingStyle;
  if (e->drawingDirection >= 1 && e->drawingDirection <= 4) request->flow = e->drawingDirection - 1;
  request->justification = e->attachment >= 1 && e->attachment <= 9 ? e->attachment - 1 : 0;
  // The text lies in the entity's plane: origin and direction in its coordinates.
  Point3 ax{1, 0, 0}, ay{0, 1, 0}, az{0, 0, 1};
  const Plane plane(e->normal);
  if (!plane.flat) {
    ax = plane.ax;
    ay = plane.ay;
    az = plane.az;
  }
  auto dot = [](Point3 a, Point3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  request->origin = {dot(e->p[0], ax), dot(e->p[0], ay), dot(e->p[0], az)};
  const double dx = dot(e->p[1], ax), dy = dot(e->p[1], ay);
  double angle = dx != 0 || dy != 0 ? std::atan2(dy, dx) : e->rotation;
  if (angle < 0) angle += kTwoPi;
  request->rotation = angle;
  request->kind = TEXT_KIND_PARAGRAPH;
  return ST_OK;
}

int DwgRTextToRequest(const Drawing *drawing, const DrawingEntity *e, TextCurveRequest *request, std::string *text) {
  if (e == nullptr || request == nullptr || text == nullptr) return STATUS_ERR(ST_NULL_REF);
  styleToRequest(drawing, *e, request);
  request->height = e->height;
  request->rotation = e->rotation;
  request->origin = e->p[0];
  request->kind = TEXT_KIND_RLINE;
  *text = e->text;
  return ST_OK;
}

int DwgImportDrawing(const Drawing *drawing, const DwgImportOutputs *outputs) {
  if (drawing == nullptr || outputs == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  Importer importer{drawing, outputs, {}, {}, {}, nullptr};
  try {
    importer.run();
  } catch (const std::bad_alloc &) {
    ProgressBarDestroy();
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

CDwgImporter::CDwgImporter(int *unitSystem, double tolerance, GeomSet **geometry, CurveSet **curves,
                           PtrArray *curveAttributes, PtrArray *geometryAttributes, PtrArray *layers) {
  outputs_.unitSystem = unitSystem;
  outputs_.tolerance = tolerance;
  outputs_.geometry = geometry;
  outputs_.curves = curves;
  outputs_.curveAttributes = curveAttributes;
  outputs_.geometryAttributes = geometryAttributes;
  outputs_.layers = layers;
}

int CDwgImporter::ReadFile(const char *path) {
  message_.clear();
  if (path == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  Drawing drawing;
  int status;
  if (hasExtension(path, ".dwg"))
    status = DwgConverterRead(path, &drawing, &message_);
  else
    status = DrawingReadDxf(path, &drawing, &message_);
  if (status == ST_OK) status = DwgImportDrawing(&drawing, &outputs_);
  if (status != ST_OK) {
    if (message_.empty()) message_ = "The drawing could not be read.";
    std::printf("\nDWGdirect Error: %s\n", message_.c_str());
    std::fflush(stdout);
    WriteLogLine(("Drawing import: " + message_).c_str());
  }
  return status;
}
