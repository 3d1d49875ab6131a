#include "platform/voronoi/vkitoffset.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/status.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Pieces shorter than this (normalised) are dropped from a curve.
constexpr double kZeroPiece = 1e-13;

struct Vec {
  double x, y;
};

Vec sub(Vec a, Vec b) { return Vec{a.x - b.x, a.y - b.y}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double len(Vec a) { return std::hypot(a.x, a.y); }

// A point where the clearance along an edge pair equals the offset distance.
struct Crossing {
  double u;          // parameter along the even half-edge of the pair
  double x, y;
  int32_t pair;
  uint8_t increasing;  // clearance grows through it along the even half-edge
  uint8_t visited;
};

// One piece of an offset curve inside one cell, from one crossing to the next counter-clockwise
// around the cell (so with the cell's site on its left).
struct Piece {
  int32_t siteType;
  int32_t site;
  int32_t start, end;  // crossings
};

struct Element {
  int32_t kind;
  int32_t site;
  int32_t siteType;
  double x, y;
};

// The exact curve of an offset piece: a line nx x + ny y + c = 0 or a circle.
struct Exact {
  enum Kind { NONE, LINE, CIRCLE } kind = NONE;
  double nx = 0, ny = 0, c = 0;
  double cx = 0, cy = 0, r = 0;
};

// Clearance along an edge pair, parameterised by u along its even half-edge.
struct EdgeModel {
  enum Kind { NONE, UNIMODAL, LINEAR } kind = NONE;
  Vec origin{0, 0}, axis{0, 0};  // unimodal: X(u) = origin + u axis (+ distance normal for a parabola)
  Vec normal{0, 0};              // parabola: unit normal of the segment towards the point
  bool parabola = false;
  double minClearance = 0.0;     // at u = 0
  double h = 0.0;                // point-point: half the distance; parabola: distance of the point from the line
};

struct Tracer {
  const VkitSiteTables *sites;
  const VkitDiagram *diagram;
  const VkitNode *nodes;
  double d;
  int left, right;
  VkitOffsets *out;

  VkitBuf<Crossing> crossings{};
  int32_t *pairFirst = nullptr;
  uint8_t *pairCount = nullptr;
  VkitBuf<Piece> pieces{};
  VkitBuf<Element> elements{};
  VkitBuf<int32_t> arcOf{};
  VkitBuf<int32_t> baseArc{};
  VkitBuf<VkitOffsetElement> merged{};
  VkitBuf<int32_t> origin{};      // per merged element: the piece it starts with
  VkitBuf<uint8_t> keepPieces{};  // per piece: its run stays in pieces

  ~Tracer() {
    vkitbufFree(&crossings);
    vkitbufFree(&pieces);
    vkitbufFree(&elements);
    vkitbufFree(&arcOf);
    vkitbufFree(&baseArc);
    vkitbufFree(&merged);
    vkitbufFree(&origin);
    vkitbufFree(&keepPieces);
    std::free(pairFirst);
    std::free(pairCount);
  }

  Vec pointOf(int32_t p) const { return Vec{sites->points[p].x, sites->points[p].y}; }

  bool isNear(int32_t vertex) const { return vertex >= 0 && nodes[vertex].clearance < d; }

  EdgeModel modelOf(int32_t pair) const {
    EdgeModel m;
    const VkitHalfEdge *E = diagram->edges;
    const VkitCell &a = diagram->cells[E[2 * pair].cell], &b = diagram->cells[E[2 * pair + 1].cell];
    if (a.siteType == VKIT_CELL_SEGMENT && b.siteType == VKIT_CELL_SEGMENT) {
      m.kind = EdgeModel::LINEAR;
      return m;
    }
    if (a.siteType == VKIT_CELL_POINT && b.siteType == VKIT_CELL_POINT) {
      const Vec p = pointOf(a.site), q = pointOf(b.site), w = sub(p, q);
      const double l = len(w);
      if (!(l > 0.0)) return m;
      m.kind = EdgeModel::UNIMODAL;
      m.origin = Vec{(p.x + q.x) * 0.5, (p.y + q.y) * 0.5};
      m.axis = Vec{w.y / l, -w.x / l};  // the point of the even half-edge's cell on the left
      m.h = l * 0.5;
      m.minClearance = m.h;
      return m;
    }
    const bool pointFirst = a.siteType == VKIT_CELL_POINT;
    const int32_t p = pointFirst ? a.site : b.site, s = pointFirst ? b.site : a.site;
    const VkitSegment &seg = sites->segments[s];
    const Vec pp = pointOf(p);
    if (seg.start == p || seg.end == p) {
      // Secondary edge: the perpendicular to the segment through its end point.
      const Vec q = pointOf(seg.start == p ? seg.end : seg.start), w0 = sub(pp, q);
      const double l = len(w0);
      if (!(l > 0.0)) return m;
      const Vec w{w0.x / l, w0.y / l};
      m.kind = EdgeModel::UNIMODAL;
      m.origin = pp;
      m.axis = pointFirst ? Vec{w.y, -w.x} : Vec{-w.y, w.x};
      m.minClearance = 0.0;
      return m;
    }
    // Parabola between a point and a segment's line.
    Vec n{seg.nx, seg.ny};
    double h = n.x * pp.x + n.y * pp.y + seg.c;
    if (h < 0.0) {
      n = Vec{-n.x, -n.y};
      h = -h;
    }
    if (!(h > 1e-300)) {
      m.kind = EdgeModel::LINEAR;
      return m;
    }
    m.kind = EdgeModel::UNIMODAL;
    m.parabola = true;
    m.normal = n;
    m.h = h;
    m.origin = Vec{pp.x - h * n.x, pp.y - h * n.y};
    m.axis = pointFirst ? Vec{n.y, -n.x} : Vec{-n.y, n.x};
    m.minClearance = h * 0.5;
    return m;
  }

  Vec positionAt(const EdgeModel &m, double u) const {
    Vec x{m.origin.x + u * m.axis.x, m.origin.y + u * m.axis.y};
    if (m.parabola) {
      x.x += d * m.normal.x;
      x.y += d * m.normal.y;
    }
    return x;
  }

  int addCrossing(int32_t pair, double u, Vec position, bool increasing) {
    return vkitbufPush(&crossings, Crossing{u, position.x, position.y, pair, uint8_t(increasing ? 1 : 0), 0});
  }

  // The crossings of one edge pair, in increasing u.
  int findCrossings(int32_t pair) {
    const VkitHalfEdge *E = diagram->edges;
    const int32_t v0 = E[2 * pair].vertex0, v1 = E[2 * pair + 1].vertex0;
    const bool near0 = isNear(v0), near1 = isNear(v1);
    const EdgeModel m = modelOf(pair);
    if (m.kind == EdgeModel::NONE) return ST_OK;
    if (m.kind == EdgeModel::LINEAR) {
      if (near0 == near1 || v0 < 0 || v1 < 0) return ST_OK;
      const VkitNode &a = nodes[v0], &b = nodes[v1];
      const double span = b.clearance - a.clearance;
      double f = span != 0.0 ? (d - a.clearance) / span : 0.5;
      f = std::fmin(1.0, std::fmax(0.0, f));
      return addCrossing(pair, f, Vec{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)}, near0);
    }
    double u0 = v0 >= 0 ? dot(sub(Vec{nodes[v0].x, nodes[v0].y}, m.origin), m.axis) : -kInf;
    double u1 = v1 >= 0 ? dot(sub(Vec{nodes[v1].x, nodes[v1].y}, m.origin), m.axis) : kInf;
    if (u0 > u1) u0 = u1 = (u0 + u1) * 0.5;
    double ud;
    if (m.parabola)
      ud = std::sqrt(std::fmax(0.0, (2.0 * d - m.h) * m.h));
    else if (m.h > 0.0)
      ud = std::sqrt(std::fmax(0.0, d * d - m.h * m.h));
    else
      ud = d;
    // Clamped to the edge; a clamped crossing sits on the vertex itself.
    const auto place = [&](double u, bool increasing) {
      if (u <= u0 && v0 >= 0) return addCrossing(pair, u0, Vec{nodes[v0].x, nodes[v0].y}, increasing);
      if (u >= u1 && v1 >= 0) return addCrossing(pair, u1, Vec{nodes[v1].x, nodes[v1].y}, increasing);
      return addCrossing(pair, u, positionAt(m, u), increasing);
    };
    if (near0 && !near1) return place(ud, true);
    if (!near0 && near1) return place(-ud, false);
    if (!near0 && !near1 && u0 < 0.0 && 0.0 < u1 && m.minClearance < d) {
      const int status = place(-ud, false);
      return status != ST_OK ? status : place(ud, true);
    }
    return ST_OK;
  }

  // Index of the crossing after `from` (an index into the pair's crossings, or -1 / count for
  // the start) on half-edge h in h's direction, or -1.
  int32_t nextOnHalfEdge(int32_t h, int32_t from, bool fromStart) const {
    const int32_t pair = h >> 1, count = pairCount[pair], first = pairFirst[pair];
    if ((h & 1) == 0) {
      const int32_t k = fromStart ? 0 : from + 1;
      return k < count ? first + k : -1;
    }
    const int32_t k = fromStart ? count - 1 : from - 1;
    return k >= 0 ? first + k : -1;
  }

  // From crossing c, where the curve leaves the near region of a cell, the piece in that cell
  // and the crossing it ends at. 0 when the boundary is broken.
  bool pieceFrom(int32_t c, Piece *piece) const {
    const Crossing &x = crossings.data[c];
    const int32_t h = x.increasing ? 2 * x.pair : 2 * x.pair + 1;
    int32_t next = nextOnHalfEdge(h, c - pairFirst[x.pair], false);
    int32_t e = h;
    int32_t guard = diagram->edgeCount + 2;
    while (next < 0) {
      e = diagram->edges[e].next;
      if (e < 0 || guard-- <= 0) return false;
      next = nextOnHalfEdge(e, 0, true);
    }
    const VkitCell &cell = diagram->cells[diagram->edges[h].cell];
    *piece = Piece{cell.siteType, cell.site, c, next};
    return true;
  }

  double sideOf(int32_t segment, double x, double y) const {
    const VkitSegment &s = sites->segments[segment];
    return s.nx * x + s.ny * y + s.c;
  }

  bool sameCircle(int32_t a, int32_t b) const {
    const VkitArc &p = sites->arcs[a], &q = sites->arcs[b];
    const double tol = 1e-9 * std::fmax(1.0, std::fmax(p.radius, q.radius));
    return std::fabs(p.cx - q.cx) <= tol && std::fabs(p.cy - q.cy) <= tol && std::fabs(p.radius - q.radius) <= tol;
  }

  bool arcEndsAt(int32_t arc, int32_t point) const {
    return sites->arcs[arc].start == point || sites->arcs[arc].end == point;
  }

  // The exact offset curve a merged element runs on.
  Exact exactOf(const VkitOffsetElement &e) const {
    Exact x{};
    if (e.kind == VKIT_OFFSET_LINE) {
      const VkitSegment &s = sites->segments[e.site];
      const double side = sideOf(e.site, e.x, e.y) > 0.0 ? 1.0 : -1.0;
      x.kind = Exact::LINE;
      x.nx = s.nx;
      x.ny = s.ny;
      x.c = s.c - side * d;
    } else if (e.kind == VKIT_OFFSET_POINT_ARC) {
      x.kind = Exact::CIRCLE;
      x.cx = sites->points[e.site].x;
      x.cy = sites->points[e.site].y;
      x.r = d;
    } else {
      const VkitArc &a = sites->arcs[e.site];
      x.r = e.kind == VKIT_OFFSET_ARC_CCW ? a.radius - d : a.radius + d;
      if (x.r > 0.0) {
        x.kind = Exact::CIRCLE;
        x.cx = a.cx;
        x.cy = a.cy;
      }
    }
    return x;
  }

  // How far the chords of an arc element's arc can move its ends along the offset: its ends lie
  // on the normals of the first and last chords, up to a chord's angle off the arc's normals.
  double joinReach(const VkitOffsetElement &e) const {
    const double t = sites->chordTolerance;
    if (e.kind != VKIT_OFFSET_ARC_CCW && e.kind != VKIT_OFFSET_ARC_CW) return 4.0 * t + 1e-9;
    const double r = sites->arcs[e.site].radius;
    const double angle = t < r ? 2.0 * std::acos(1.0 - t / r) : 0.5 * 3.14159265358979323846;
    return 4.0 * t + 2.0 * (r + d) * angle + 1e-9;
  }

  // The crossing of two exact curves nearest to `near`, within `limit` of it. Where both are one
  // circle, the point of the circle nearest to `near`, or on the normal through `sharedEnd`.
  bool crossExact(const Exact &a, const Exact &b, bool sameCircle, int32_t sharedEnd, double limit, Vec near,
                  Vec *cross) const {
    bool found = false;
    const auto consider = [&](Vec p) {
      const double shift = std::hypot(p.x - near.x, p.y - near.y);
      if (shift <= limit && (!found || shift < std::hypot(cross->x - near.x, cross->y - near.y))) {
        *cross = p;
        found = true;
      }
    };
    if (sameCircle || a.kind == Exact::NONE || b.kind == Exact::NONE) {
      const Exact &c = a.kind == Exact::CIRCLE ? a : b;
      if (c.kind != Exact::CIRCLE) return false;
      const Vec toward = sameCircle && sharedEnd >= 0 ? pointOf(sharedEnd) : near;
      const double rx = toward.x - c.cx, ry = toward.y - c.cy, r = std::hypot(rx, ry);
      if (r > 0.0) consider(Vec{c.cx + rx / r * c.r, c.cy + ry / r * c.r});
    } else if (a.kind == Exact::LINE || b.kind == Exact::LINE) {
      const Exact &line = a.kind == Exact::LINE ? a : b, &c = a.kind == Exact::LINE ? b : a;
      if (c.kind != Exact::CIRCLE) return false;
      const double h = line.nx * c.cx + line.ny * c.cy + line.c;
      const Vec foot{c.cx - h * line.nx, c.cy - h * line.ny}, along{line.ny, -line.nx};
      const double w2 = c.r * c.r - h * h;
      const double w = w2 > 0.0 ? std::sqrt(w2) : 0.0;
      consider(Vec{foot.x + w * along.x, foot.y + w * along.y});
      consider(Vec{foot.x - w * along.x, foot.y - w * along.y});
    } else {
      const double dx = b.cx - a.cx, dy = b.cy - a.cy, dist = std::hypot(dx, dy);
      if (!(dist > 0.0)) return false;
      const double along = (a.r * a.r - b.r * b.r + dist * dist) / (2.0 * dist);
      const double w2 = a.r * a.r - along * along;
      const double w = w2 > 0.0 ? std::sqrt(w2) : 0.0;
      const Vec u{dx / dist, dy / dist}, base{a.cx + along * u.x, a.cy + along * u.y};
      consider(Vec{base.x - w * u.y, base.y + w * u.x});
      consider(Vec{base.x + w * u.y, base.y - w * u.x});
    }
    return found;
  }

  static bool isRun(const VkitOffsetElement &e) {
    return e.kind == VKIT_OFFSET_ARC_CCW || e.kind == VKIT_OFFSET_ARC_CW;
  }

  // Where element a (ending) meets element b (starting) on their exact curves, near `near`.
  bool exactJoin(const VkitOffsetElement &a, const VkitOffsetElement &b, Vec near, Vec *cross) const {
    const bool same = isRun(a) && isRun(b) && a.kind == b.kind && (a.site == b.site || sameCircle(a.site, b.site));
    int32_t shared = -1;
    if (same && a.site != b.site) {
      const VkitArc &p = sites->arcs[a.site], &q = sites->arcs[b.site];
      shared = (p.start == q.start || p.start == q.end) ? p.start : (p.end == q.start || p.end == q.end) ? p.end : -1;
    }
    return crossExact(exactOf(a), exactOf(b), same, shared, std::fmax(joinReach(a), joinReach(b)), near, cross);
  }

  // Whether the element's piece still runs its own way from `from` to `to`, allowing for rounding
  // where it has next to no length.
  bool pieceRuns(const VkitOffsetElement &e, Vec from, Vec to) const {
    constexpr double kSlack = 1e-9;  // of the lengths involved
    if (e.kind == VKIT_OFFSET_LINE) {
      const VkitSegment &s = sites->segments[e.site];
      const Vec a = pointOf(s.start), b = pointOf(s.end);
      const double side = sideOf(e.site, e.x, e.y) > 0.0 ? 1.0 : -1.0;
      const Vec step = sub(to, from), along = sub(b, a);
      return dot(step, along) * side >= -kSlack * len(step) * len(along);
    }
    Vec c{};
    if (e.kind == VKIT_OFFSET_POINT_ARC) {
      c = pointOf(e.site);
    } else {
      c = Vec{sites->arcs[e.site].cx, sites->arcs[e.site].cy};
    }
    const Vec u = sub(from, c), v = sub(to, c);
    const double turn = u.x * v.y - u.y * v.x, slack = kSlack * len(u) * len(v);
    return e.kind == VKIT_OFFSET_ARC_CCW ? turn >= -slack : turn <= slack;
  }

  // Puts the joins of arc elements on the crossings of the exact curves: an arc's exact offset
  // circle and its neighbour's line or circle. A join that cannot be moved so without turning one
  // of its two pieces round stays where the chords put it.
  void refineJoins() {
    const int32_t n = merged.count;
    VkitOffsetElement *E = merged.data;
    for (int32_t j = 0; j < n; ++j) {
      const int32_t p = (j + n - 1) % n, q = (j + 1) % n;
      if (!isRun(E[j]) && !isRun(E[p])) continue;
      Vec join{};
      if (exactJoin(E[p], E[j], Vec{E[j].x, E[j].y}, &join) && pieceRuns(E[p], Vec{E[p].x, E[p].y}, join) &&
          pieceRuns(E[j], join, Vec{E[q].x, E[q].y})) {
        E[j].x = join.x;
        E[j].y = join.y;
      }
    }
  }

  // Appends the curve of the pieces in `elements`: the pieces along one arc's chords become one
  // element about the arc's centre whose joins lie on the exact curves; a run whose ends cannot be
  // brought within half the chords' error of its exact circle stays in pieces.
  int emitCurve() {
    const int32_t m = elements.count;
    if (m == 0) return ST_OK;
    arcOf.count = baseArc.count = 0;
    int status = vkitbufReserve(&arcOf, m);
    if (status == ST_OK) status = vkitbufReserve(&baseArc, m);
    if (status != ST_OK) return status;
    for (int32_t j = 0; j < m; ++j) {
      const Element &e = elements.data[j];
      baseArc.data[j] = e.siteType == VKIT_CELL_SEGMENT ? sites->segments[e.site].arc : sites->pointArc[e.site];
    }
    bool allOne = true;
    for (int32_t j = 0; j < m; ++j) {
      int32_t a = baseArc.data[j];
      const Element &e = elements.data[j];
      if (a < 0 && e.siteType == VKIT_CELL_POINT && m > 2) {
        // The corner between two arcs of one circle belongs to the arc before it.
        const int32_t before = baseArc.data[(j + m - 1) % m], after = baseArc.data[(j + 1) % m];
        if (before >= 0 && after >= 0 && arcEndsAt(before, e.site) && arcEndsAt(after, e.site) &&
            sameCircle(before, after))
          a = before;
      }
      arcOf.data[j] = a;
      if (a < 0 || a != arcOf.data[0]) allOne = false;
    }
    if (allOne)
      for (int32_t j = 0; j < m; ++j) arcOf.data[j] = -1;  // a curve along one arc alone stays in pieces

    int32_t begin = 0;
    for (int32_t j = 0; j < m; ++j)
      if (arcOf.data[j] < 0 || arcOf.data[j] != arcOf.data[(j + m - 1) % m]) {
        begin = j;
        break;
      }
    keepPieces.count = 0;
    if ((status = vkitbufReserve(&keepPieces, m)) != ST_OK) return status;
    for (int32_t j = 0; j < m; ++j) keepPieces.data[j] = 0;
    // A run left in pieces changes its neighbours' joins: merge and refine once more.
    for (int attempt = 0; attempt < 3; ++attempt) {
      if ((status = mergeRuns(begin)) != ST_OK) return status;
      if (!anyRun()) break;
      refineJoins();
      if (!dropLooseRuns() || attempt == 2) break;
    }
    const int32_t n = merged.count;
    const int32_t first = out->elements.count;
    for (int32_t j = 0; j < n; ++j) {
      status = vkitbufPush(&out->elements, merged.data[j]);
      if (status != ST_OK) return status;
    }
    return vkitbufPush(&out->curves, VkitOffsetCurve{first, out->elements.count - 1});
  }

  bool anyRun() const {
    for (int32_t j = 0; j < merged.count; ++j)
      if (isRun(merged.data[j])) return true;
    return false;
  }

  // Builds the merged elements of the curve from `begin`: each run of pieces along one arc
  // becomes one element about the arc's centre, unless keepPieces marks its first piece.
  int mergeRuns(int32_t begin) {
    const int32_t m = elements.count;
    merged.count = origin.count = 0;
    int status = vkitbufReserve(&merged, m);
    if (status == ST_OK) status = vkitbufReserve(&origin, m);
    if (status != ST_OK) return status;
    const auto keep = [this](const Element &piece, int32_t from) {
      merged.data[merged.count++] = VkitOffsetElement{piece.kind, piece.x, piece.y, piece.site};
      origin.data[origin.count++] = from;
    };
    for (int32_t k = 0; k < m;) {
      const int32_t j = (begin + k) % m;
      const Element &e = elements.data[j];
      const int32_t arc = arcOf.data[j];
      if (arc < 0) {
        keep(e, j);
        ++k;
        continue;
      }
      // The run along this arc: inside the arc when its chord pieces lie on the centre's side.
      int32_t run = 0;
      int inner = -1;
      const VkitArc &circle = sites->arcs[arc];
      while (k + run < m && arcOf.data[(begin + k + run) % m] == arc) {
        const Element &r = elements.data[(begin + k + run) % m];
        if (inner < 0 && r.siteType == VKIT_CELL_SEGMENT) {
          const bool onLeft = sideOf(r.site, r.x, r.y) > 0.0;
          inner = onLeft == (circle.orientation == 1) ? 1 : 0;
        }
        ++run;
      }
      // One element about the centre only where the arc's offset circle exists and the run turns
      // about the centre the way that element runs (deeper than the radius inside an arc, the
      // chords' pieces pass behind the centre); else the pieces stay as they are.
      const Element &after = elements.data[(begin + k + run) % m];
      const double turn = (e.x - circle.cx) * (after.y - circle.cy) - (e.y - circle.cy) * (after.x - circle.cx);
      // Offset circles not much larger than the chords' error stay in pieces as well.
      const bool exists = (inner == 1 ? circle.radius - d : circle.radius + d) > 20.0 * sites->chordTolerance;
      if (!keepPieces.data[j] && exists && (inner == 1 ? turn >= 0.0 : turn <= 0.0)) {
        merged.data[merged.count++] =
            VkitOffsetElement{inner == 1 ? VKIT_OFFSET_ARC_CCW : VKIT_OFFSET_ARC_CW, e.x, e.y, arc};
        origin.data[origin.count++] = j;
      } else {
        for (int32_t r = 0; r < run; ++r) keep(elements.data[(begin + k + r) % m], (begin + k + r) % m);
      }
      k += run;
    }
    return ST_OK;
  }

  // Marks the runs whose ends stray from their exact circle by more than the chords may; 1 when
  // there was one.
  bool dropLooseRuns() {
    const int32_t n = merged.count;
    bool loose = false;
    for (int32_t j = 0; j < n; ++j) {
      const VkitOffsetElement &e = merged.data[j], &next = merged.data[(j + 1) % n];
      if (!isRun(e)) continue;
      const Exact circle = exactOf(e);
      const double slack = 0.5 * sites->chordTolerance + 1e-12;
      const auto off = [&](double x, double y) {
        return circle.kind != Exact::CIRCLE || std::fabs(std::hypot(x - circle.cx, y - circle.cy) - circle.r) > slack;
      };
      if (off(e.x, e.y) || off(next.x, next.y)) {
        keepPieces.data[origin.data[j]] = 1;
        loose = true;
      }
    }
    return loose;
  }

  // Keeps the loop of pieces when it lies on a requested side; turns it so that the sites lie
  // on its right and hands it to emitCurve.
  int takeLoop() {
    // Drop zero-length pieces; their neighbours meet at the same place.
    int32_t n = 0;
    for (int32_t i = 0; i < pieces.count; ++i) {
      const Piece &p = pieces.data[i];
      const Crossing &a = crossings.data[p.start], &b = crossings.data[p.end];
      if (pieces.count > 1 && std::hypot(b.x - a.x, b.y - a.y) < kZeroPiece) continue;
      pieces.data[n++] = p;
    }
    pieces.count = n;
    if (n == 0) return ST_OK;
    int32_t onLeft = 0, onRight = 0;
    for (int32_t i = 0; i < n; ++i) {
      const Piece &p = pieces.data[i];
      if (p.siteType != VKIT_CELL_SEGMENT) continue;
      const Crossing &a = crossings.data[p.start], &b = crossings.data[p.end];
      (sideOf(p.site, (a.x + b.x) * 0.5, (a.y + b.y) * 0.5) > 0.0 ? onLeft : onRight)++;
    }
    if (onLeft == 0 && onRight == 0) {
      for (int32_t i = 0; i < n; ++i) {
        const Piece &p = pieces.data[i];
        const int32_t s = sites->pointSegment[p.site];
        if (s < 0) continue;
        const Crossing &a = crossings.data[p.start];
        (sideOf(s, a.x, a.y) > 0.0 ? onLeft : onRight)++;
      }
    }
    if (!((left && onLeft > 0) || (right && onRight > 0))) return ST_OK;
    elements.count = 0;
    int status = vkitbufReserve(&elements, n);
    if (status != ST_OK) return status;
    for (int32_t i = n - 1; i >= 0; --i) {
      const Piece &p = pieces.data[i];
      const Crossing &at = crossings.data[p.end];
      elements.data[elements.count++] =
          Element{p.siteType == VKIT_CELL_SEGMENT ? VKIT_OFFSET_LINE : VKIT_OFFSET_POINT_ARC, p.site, p.siteType,
                  at.x, at.y};
    }
    return emitCurve();
  }

  int run() {
    const int32_t pairs = diagram->edgeCount / 2;
    if (pairs == 0) return ST_OK;
    pairFirst = static_cast<int32_t *>(std::malloc(size_t(pairs) * sizeof(int32_t)));
    pairCount = static_cast<uint8_t *>(std::malloc(size_t(pairs)));
    if (!pairFirst || !pairCount) return STATUS_ERR(ST_NO_MEMORY);
    for (int32_t k = 0; k < pairs; ++k) {
      pairFirst[k] = crossings.count;
      const int status = findCrossings(k);
      if (status != ST_OK) return status;
      pairCount[k] = uint8_t(crossings.count - pairFirst[k]);
    }
    for (int32_t c0 = 0; c0 < crossings.count; ++c0) {
      if (crossings.data[c0].visited) continue;
      pieces.count = 0;
      bool ok = true;
      int32_t c = c0;
      do {
        if (crossings.data[c].visited) {
          ok = false;  // the chain ran into another curve: a broken diagram, the curve is dropped
          break;
        }
        crossings.data[c].visited = 1;
        Piece piece{};
        if (!pieceFrom(c, &piece)) {
          ok = false;
          break;
        }
        const int status = vkitbufPush(&pieces, piece);
        if (status != ST_OK) return status;
        c = piece.end;
      } while (c != c0);
      if (!ok) continue;
      const int status = takeLoop();
      if (status != ST_OK) return status;
    }
    return ST_OK;
  }
};

}  // namespace

int vkitoffsetCompute(const VkitSiteTables *sites, const VkitDiagram *diagram, const VkitNode *nodes, double distance,
                      int left, int right, VkitOffsets *out) {
  if (!sites || !diagram || !out || (diagram->vertexCount > 0 && !nodes)) return STATUS_ERR(ST_BAD_ARGS);
  if (!(distance > 0.0) || !std::isfinite(distance) || (!left && !right)) return ST_OK;
  Tracer tracer{sites, diagram, nodes, distance, left, right, out};
  return tracer.run();
}

void vkitoffsetFree(VkitOffsets *offsets) {
  if (!offsets) return;
  vkitbufFree(&offsets->elements);
  vkitbufFree(&offsets->curves);
}
