/*
 * Converts typed coordinates between a construction plane and model space, and appends parsed
 * values to a bounded record. Both directions derive the Y axis through planeY, because the
 * plane's X axis and normal are the only axes read here, so they agree on handedness.
 */
#include "model/TypedInput.h"

#include <cmath>

namespace {

// A shorter Y axis is left as it is rather than blown up.
constexpr double kNormaliseAbove = 1e-14;

Point3 planeY(const CPlaneGrid &plane) {
  const Point3 &n = plane.m_zAxis, &x = plane.m_xAxis;
  // With N = (0, 0, 1) and X = (1, 0, 0) this gives (0, 1, 0), a right-handed frame.
  Point3 y{n.y * x.z - n.z * x.y, n.z * x.x - n.x * x.z, n.x * x.y - n.y * x.x};
  const double l = std::sqrt(y.x * y.x + y.y * y.y + y.z * y.z);
  // The length nears zero when X is almost parallel to N; dividing by it would magnify rounding
  // noise or yield NaN.
  if (l > kNormaliseAbove)
    y = {y.x / l, y.y / l, y.z / l};
  return y;
}

double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

bool TypedInput::AddValue(double value) {
  if (count < 0 || count >= kTypedInputMaxValues)
    return false;
  values[count++] = value;
  return true;
}

Point3 TypedPlaneToWorld(const CPlaneGrid &plane, const Point3 &p) {
  const Point3 &o = plane.m_origin, &x = plane.m_xAxis, &n = plane.m_zAxis;
  const Point3 y = planeY(plane);
  return {o.x + p.x * x.x + p.y * y.x + p.z * n.x, o.y + p.x * x.y + p.y * y.y + p.z * n.y,
          o.z + p.x * x.z + p.y * y.z + p.z * n.z};
}

Point3 TypedWorldToPlane(const CPlaneGrid &plane, const Point3 &modelPoint) {
  Point3 onPlane{};
  plane.ProjectAlong(plane.m_zAxis, modelPoint, &onPlane);
  const Point3 d{onPlane.x - plane.m_origin.x, onPlane.y - plane.m_origin.y, onPlane.z - plane.m_origin.z};
  // The dot products are true plane coordinates only while X is a unit vector perpendicular to the
  // normal.
  return {dot(d, plane.m_xAxis), dot(d, planeY(plane)), 0.0};
}

void TypedPointToWorld(const CPlaneGrid &plane, TypedInput *input) {
  if (input == nullptr || (input->kind != TYPED_POINT && input->kind != TYPED_VALUES) || input->count != 2)
    return;
  const Point3 p = TypedPlaneToWorld(plane, {input->values[0], input->values[1], 0.0});
  input->values[0] = p.x;
  input->values[1] = p.y;
  input->values[2] = p.z;
  input->count = 3;
}
