#include "milling/TPOS.h"

#include <cmath>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "trace/trace.h"

namespace {

constexpr double kShortXY = 1e-6;

// The unit XY direction of the normal, or zero when it is shorter than 1e-6.
Point3 horizontalOf(const Point3 &n) {
  const double len = std::sqrt(n.x * n.x + n.y * n.y);
  if (!(len >= kShortXY)) return {0.0, 0.0, 0.0};
  return {n.x / len, n.y / len, 0.0};
}

// The tip when the tool point at `radial` out from the axis and `height` above the tip touches.
Point3 tipFor(const Point3 &p, const Point3 &u, double radial, double height) {
  return {p.x + radial * u.x, p.y + radial * u.y, p.z - height};
}

// How far the tip lies along the normal from the contact: the tool point that meets the surface
// first is the one whose tip lies farthest out.
double reach(const Point3 &tip, const Point3 &p, const Point3 &n) {
  return (tip.x - p.x) * n.x + (tip.y - p.y) * n.y + (tip.z - p.z) * n.z;
}

// Kinds given by a profile: the outline point (x <= 0 on the left of the axis, z above the tip)
// that meets the surface first.
int profileContact(const MillTool *tool, const Point3 &p, const Point3 &n, const Point3 &u, Point3 *out) {
  if (tool->profile == nullptr || tool->profile->used == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const bool sideways = u.x != 0.0 || u.y != 0.0;
  const RingNode *first = static_cast<const RingNode *>(tool->profile->used);
  const RingNode *node = first;
  bool found = false;
  double best = 0.0;
  Point3 bestTip = p;
  do {
    const TracePoint *point = static_cast<const TracePoint *>(node->data);
    if (point != nullptr && std::isfinite(point->x) && std::isfinite(point->z)) {
      const Point3 tip = tipFor(p, u, sideways ? std::fabs(point->x) : 0.0, point->z);
      const double r = reach(tip, p, n);
      if (!found || r > best) {
        found = true;
        best = r;
        bestTip = tip;
      }
    }
    node = node->next;
  } while (node != first);
  if (!found) return STATUS_ERR(ST_BAD_ARGS);
  *out = bestTip;
  return ST_OK;
}

}  // namespace

int TPOSGetContactOffset(const MillTool *tool, const Point3 *contact, const Point3 *normal, Point3 *out) {
  if (tool == nullptr || contact == nullptr || normal == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 p = *contact, n = *normal;
  const Point3 u = horizontalOf(n);
  const double r = tool->radius;
  Point3 tip;
  switch (tool->kind) {
    case MTOOL_FLAT:
    case MTOOL_TAPER_FLAT:
      tip = tipFor(p, u, r, 0.0);
      break;
    case MTOOL_BALL:
    case MTOOL_TAPER_BALL:
      tip = {p.x + r * n.x, p.y + r * n.y, p.z + r * n.z - r};
      break;
    case MTOOL_CORNER_RADIUS:
    case MTOOL_TAPER_CORNER_RADIUS: {
      const double c = tool->cornerRadius;
      tip = {p.x + c * n.x + (r - c) * u.x, p.y + c * n.y + (r - c) * u.y, p.z + c * n.z - c};
      break;
    }
    case MTOOL_FACE_MILL:
    case MTOOL_DOVETAIL:
    case MTOOL_LOLLIPOP:
    case MTOOL_USER_DEFINED: {
      const int status = profileContact(tool, p, n, u, out);
      if (status != ST_OK) return STATUS_ERR(status);
      return ST_OK;
    }
    default:
      return STATUS_ERR(ST_BAD_ARGS);
  }
  // The tapered kinds: the rim at the top of the taper meets walls steeper than the taper first.
  const bool tapered = tool->kind == MTOOL_TAPER_FLAT || tool->kind == MTOOL_TAPER_BALL ||
                       tool->kind == MTOOL_TAPER_CORNER_RADIUS;
  if (tapered && tool->taperAngle > 0.0 && tool->fluteLength > 0.0 && std::isfinite(tool->topRadius)) {
    const Point3 rim = tipFor(p, u, tool->topRadius, tool->fluteLength);
    if (reach(rim, p, n) > reach(tip, p, n)) tip = rim;
  }
  *out = tip;
  return ST_OK;
}
