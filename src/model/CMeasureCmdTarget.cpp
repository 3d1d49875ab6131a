#include "model/CMeasureCmdTarget.h"

#include <cmath>

#include "core/cvArc.h"
#include "core/numtext.h"
#include "core/status.h"

namespace {

// Radians to degrees as the angle line has always converted them.
constexpr double kDegreesPerRadian = 57.29577951308232;
// Shorter vectors have no direction for the angle measure.
constexpr double kNullDirection = 1e-14;

Point3 minus(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

double length(const Point3 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

bool normalised(Point3 *v) {
  const double l = length(*v);
  if (l <= kNullDirection)
    return false;
  *v = {v->x / l, v->y / l, v->z / l};
  return true;
}

} // namespace

std::string CMeasureCmdTarget::VertexText(const Point3 &point) {
  return "Vertex" + numtextString(": {%.6f,%.6f,%.6f}", point.x, point.y, point.z);
}

std::string CMeasureCmdTarget::DistanceText(const Point3 &first, const Point3 &second, bool millimetre) {
  const char *units = UnitsWord(millimetre);
  return numtextString("%s: %.6f %s, %s: %.6f %s; {%.6f,%.6f,%.6f} - {%.6f,%.6f,%.6f} ", "D",
                       length(minus(second, first)), units, "Dz", std::fabs(second.z - first.z), units, first.x,
                       first.y, first.z, second.x, second.y, second.z);
}

std::string CMeasureCmdTarget::ArcText(const Point3 &centre, double radius, bool millimetre) {
  return numtextString("%s: %.6f %s, %s: {%.6f,%.6f,%.6f}", "Arc Diameter", 2.0 * radius, UnitsWord(millimetre),
                       "Center", centre.x, centre.y, centre.z);
}

std::string CMeasureCmdTarget::AngleText(double degrees) { return numtextString("%s: %.6f deg", "Angle", degrees); }

std::string CMeasureCmdTarget::BoxText(const Point3 &min, const Point3 &max) {
  return numtextString("%s: {%.6f,%.6f,%.6f}, {%.6f,%.6f,%.6f}; %s: {%.6f,%.6f,%.6f}", "Box", min.x, min.y, min.z,
                       max.x, max.y, max.z, "Lengths", max.x - min.x, max.y - min.y, max.z - min.z);
}

std::string CMeasureCmdTarget::CenterText(const Point3 &min, const Point3 &max) {
  return numtextString("%s: {%.6f,%.6f,%.6f}", "Center", (min.x + max.x) / 2.0, (min.y + max.y) / 2.0,
                       (min.z + max.z) / 2.0);
}

bool CMeasureCmdTarget::CircleThrough(const Point3 &first, const Point3 &second, const Point3 &third, Point3 *centre,
                                      double *radius) {
  Arc arc{};
  PlaneFrame frame{};
  if (cvArcFrom3Points(&first, &second, &third, &arc, &frame) != ST_OK)
    return false;
  const Point3 &c = arc.centre;
  *centre = {frame.origin.x + c.x * frame.xAxis.x + c.y * frame.yAxis.x + c.z * frame.zAxis.x,
             frame.origin.y + c.x * frame.xAxis.y + c.y * frame.yAxis.y + c.z * frame.zAxis.y,
             frame.origin.z + c.x * frame.xAxis.z + c.y * frame.yAxis.z + c.z * frame.zAxis.z};
  *radius = arc.radius;
  return true;
}

bool CMeasureCmdTarget::AngleAt(const Point3 &first, const Point3 &second, const Point3 &third, double *degrees) {
  Point3 a = minus(second, first), b = minus(third, first);
  if (!normalised(&a) || !normalised(&b))
    return false;
  Point3 n = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  if (!normalised(&n))
    return false;
  double radians = 0.0;
  if (bsAngleBetweenVectors(&a, &b, &n, &radians) != ST_OK)
    return false;
  *degrees = radians * kDegreesPerRadian;
  return true;
}
