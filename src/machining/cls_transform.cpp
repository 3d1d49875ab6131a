/*
 * Every change to a list goes through one loop, apply, which walks the records in place and asks a
 * Mapping object for the new value of each position, axis and radius. The exported functions check
 * their arguments, fill in the Mapping for a translation, rotation, reflection, scaling or change
 * of frame, and hand it to apply. The two tool shifts work out a vector and go through
 * clsTranslate. No state outlives a call.
 */
#include "machining/cls_transform.h"

#include <cmath>

#include "core/status.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/ttool.h"

namespace {

constexpr double kZero = 1e-14;

// What a transform does to each kind of value.
struct Mapping {
  virtual ~Mapping() = default;
  virtual Point3 position(const Point3 &p) const = 0;
  virtual Point3 toolAxis(const Point3 &a) const { return a; }
  virtual Point3 arcAxis(const Point3 &a) const { return toolAxis(a); }
  virtual double radius(double r) const { return r; }
};

// The records form a ring, so the walk ends on coming back to the head, and an empty list has a
// null head. The record type decides which struct the payload is cast to, so the two must agree.
void apply(const Mapping &map, ClsList *list) {
  auto *head = static_cast<ClsRecord *>(list->records);
  if (!head) return;
  ClsRecord *r = head;
  do {
    if (r->type == CLS_GOTO) {
      auto *g = static_cast<ClsGoto *>(r->payload);
      const Point3 p = map.position(Point3{g->x, g->y, g->z});
      g->x = p.x, g->y = p.y, g->z = p.z;
    } else if (r->type == CLS_GOTO_AXIS) {
      auto *g = static_cast<ClsGotoAxis *>(r->payload);
      const Point3 p = map.position(Point3{g->x, g->y, g->z});
      // Axes are directions and must not go through position(), or a translation would bend them.
      const Point3 a = map.toolAxis(Point3{g->i, g->j, g->k});
      g->x = p.x, g->y = p.y, g->z = p.z;
      g->i = a.x, g->j = a.y, g->k = a.z;
    } else if (r->type == CLS_CIRCLE) {
      auto *c = static_cast<ClsCircle *>(r->payload);
      const Point3 p = map.position(Point3{c->centre[0], c->centre[1], c->centre[2]});
      const Point3 a = map.arcAxis(Point3{c->axis[0], c->axis[1], c->axis[2]});
      c->centre[0] = p.x, c->centre[1] = p.y, c->centre[2] = p.z;
      c->axis[0] = a.x, c->axis[1] = a.y, c->axis[2] = a.z;
      c->radius = map.radius(c->radius);
    }
    r = r->next;
  } while (r != head);
}

struct Translation : Mapping {
  Point3 d;
  explicit Translation(const Point3 &v) : d(v) {}
  Point3 position(const Point3 &p) const override { return Point3{p.x + d.x, p.y + d.y, p.z + d.z}; }
};

struct Rotation : Mapping {
  Matrix3 m;
  Point3 centre;
  Point3 position(const Point3 &p) const override {
    // The centre is moved to the origin, the offset turned, and the centre added back. A quarter
    // turn about +Z with centre (1,0,0) takes (2,0,0) to offset (1,0,0), then (0,1,0), then
    // (1,1,0).
    const Point3 q = toolAxis(Point3{p.x - centre.x, p.y - centre.y, p.z - centre.z});
    return Point3{q.x + centre.x, q.y + centre.y, q.z + centre.z};
  }
  Point3 toolAxis(const Point3 &a) const override {
    return Point3{m.m[0][0] * a.x + m.m[0][1] * a.y + m.m[0][2] * a.z,
                  m.m[1][0] * a.x + m.m[1][1] * a.y + m.m[1][2] * a.z,
                  m.m[2][0] * a.x + m.m[2][1] * a.y + m.m[2][2] * a.z};
  }
};

struct Mirror : Mapping {
  Point3 f;   // 1, with -1 in the mirrored coordinate
  Point3 o;
  Point3 position(const Point3 &p) const override {
    // A factor of -1 gives 2o - p: with o.x = 10, x = 12 becomes -1 * 2 + 10 = 8. A factor of 1
    // gives the coordinate back.
    return Point3{f.x * (p.x - o.x) + o.x, f.y * (p.y - o.y) + o.y, f.z * (p.z - o.z) + o.z};
  }
  Point3 toolAxis(const Point3 &a) const override { return Point3{f.x * a.x, f.y * a.y, f.z * a.z}; }
  // A reflection turns the sense of rotation: the mirrored arc runs counter-clockwise about the
  // reversed mirrored axis.
  Point3 arcAxis(const Point3 &a) const override { return Point3{-f.x * a.x, -f.y * a.y, -f.z * a.z}; }
};

struct Scaling : Mapping {
  Point3 s;
  bool uniform = false;
  Point3 position(const Point3 &p) const override { return Point3{p.x * s.x, p.y * s.y, p.z * s.z}; }
  // s.x stands for all three factors, which holds only while `uniform` is set.
  double radius(double r) const override { return uniform ? r * s.x : r; }
};

struct FrameMapping : Mapping {
  PlaneFrame f;
  bool toWorld = false;
  Point3 position(const Point3 &p) const override {
    // With origin (10,0,0), X = (0,1,0) and Y = (-1,0,0), the local point (1,0,0) goes to
    // (10,1,0). The other direction subtracts the origin first and gets (1,0,0) back.
    if (toWorld) {
      const Point3 a = toolAxis(p);
      return Point3{f.origin.x + a.x, f.origin.y + a.y, f.origin.z + a.z};
    }
    return toolAxis(Point3{p.x - f.origin.x, p.y - f.origin.y, p.z - f.origin.z});
  }
  Point3 toolAxis(const Point3 &a) const override {
    const Point3 &X = f.xAxis, &Y = f.yAxis, &Z = f.zAxis;
    if (toWorld)
      return Point3{a.x * X.x + a.y * Y.x + a.z * Z.x, a.x * X.y + a.y * Y.y + a.z * Z.y,
                    a.x * X.z + a.y * Y.z + a.z * Z.z};
    // Dot products with the axes are the transposed matrix, which undoes the branch above only for
    // unit axes at right angles.
    return Point3{a.x * X.x + a.y * X.y + a.z * X.z, a.x * Y.x + a.y * Y.y + a.z * Y.z,
                  a.x * Z.x + a.y * Z.y + a.z * Z.z};
  }
};

// NaN fails the comparison and infinity the second test, so both count as 1.
double usableFactor(double f) { return f > 0.0 && std::isfinite(f) ? f : 1.0; }

}  // namespace

int clsTranslate(ClsList *list, const Point3 *v) {
  if (!v) return STATUS_ERR(ST_BAD_ARGS);
  if (list) apply(Translation(*v), list);
  return ST_OK;
}

int clsRotate(ClsList *list, const Point3 *point, const Point3 *axis, double angle) {
  if (!list || !point || !axis || !std::isfinite(angle)) return STATUS_ERR(ST_BAD_ARGS);
  if (angle == 0.0) return ST_OK;
  const double length = std::sqrt(axis->x * axis->x + axis->y * axis->y + axis->z * axis->z);
  // The negated test also catches NaN, and the second one a length that overflowed to infinity.
  if (!(length > kZero) || !std::isfinite(length)) return STATUS_ERR(ST_BAD_ARGS);
  const double ax = axis->x / length, ay = axis->y / length, az = axis->z / length;
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  Rotation rotation;
  // Rotation matrix about a unit axis (Rodrigues' formula). For the axis +Z it reduces to rows
  // (c,-s,0), (s,c,0), (0,0,1).
  rotation.m = Matrix3{{{t * ax * ax + c, t * ax * ay - s * az, t * ax * az + s * ay},
                        {t * ax * ay + s * az, t * ay * ay + c, t * ay * az - s * ax},
                        {t * ax * az - s * ay, t * ay * az + s * ax, t * az * az + c}}};
  const Point3 &o = *point;
  const bool offAxis = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z) > kZero;
  rotation.centre = offAxis ? o : Point3{0.0, 0.0, 0.0};
  apply(rotation, list);
  return ST_OK;
}

int clsMirror(ClsList *list, int plane, const Point3 *point) {
  if (!point) return STATUS_ERR(ST_BAD_ARGS);
  if (!list || plane < 0 || plane > 2) return ST_OK;
  Mirror mirror;
  // The mirrored coordinate is the one normal to the plane, so plane 0 (XY) negates z and plane 2
  // (YZ) negates x.
  mirror.f = Point3{plane == 2 ? -1.0 : 1.0, plane == 1 ? -1.0 : 1.0, plane == 0 ? -1.0 : 1.0};
  mirror.o = *point;
  apply(mirror, list);
  return ST_OK;
}

int clsScale(ClsList *list, double sx, double sy, double sz) {
  if (!list) return ST_OK;
  Scaling scaling;
  scaling.s = Point3{usableFactor(sx), usableFactor(sy), usableFactor(sz)};
  if (scaling.s.x == 1.0 && scaling.s.y == 1.0 && scaling.s.z == 1.0) return ST_OK;
  // Must be set before apply, because radius() reads it.
  scaling.uniform = scaling.s.x == scaling.s.y && scaling.s.y == scaling.s.z;
  if (!scaling.uniform) {
    // Unequal factors turn circles into ellipses: the arcs go first.
    double tolerance = 0.0;
    bsGetTolerance(7, &tolerance);
    const int st = clsLinearizeArcs(tolerance, &list);
    if (st != ST_OK) return st;
  }
  apply(scaling, list);
  return ST_OK;
}

void clsTransformByFrame(int toWorld, const PlaneFrame *frame, ClsList *list) {
  if (!frame || !list) return;
  FrameMapping mapping;
  mapping.f = *frame;
  mapping.toWorld = toWorld != 0;
  apply(mapping, list);
}

int clsShiftByCornerRadius(int flag, const MillTool *tool, ClsList *list) {
  if (!tool) return STATUS_ERR(ST_BAD_ARGS);
  const double v = tool->cornerRadius;
  // Written as a negation so that a NaN radius means no shift, as zero and negative ones do.
  if (!(v > kZero)) return ST_OK;
  const Point3 shift{0.0, 0.0, flag ? -v : v};
  return clsTranslate(list, &shift);
}

int clsShiftByTurnToolTip(int flag, const Mop *op, const TurnTool *tool, Point3 *offset, ClsList *list) {
  // Cleared before the checks, so that each early return leaves a defined offset.
  if (offset) *offset = Point3{0.0, 0.0, 0.0};
  if (!tool) return STATUS_ERR(ST_BAD_ARGS);
  // Tested before `op`, since no operation is needed when nothing is to be shifted.
  if (flag || !(tool->tipRadius > kZero)) return ST_OK;
  if (!op || !op->turnParams) return STATUS_ERR(ST_BAD_ARGS);
  Point3 shift{0.0, 0.0, 0.0};
  ttoolGetTipOffset(op->turnParams->cut.approachType, tool, &shift);
  const int st = clsTranslate(list, &shift);
  if (st != ST_OK) return st;
  // Stored only after the list has moved, so a failure reports a zero offset.
  if (offset) *offset = shift;
  return ST_OK;
}
