/*
 * Holds a plane frame with a square grid on it, fits both to a box, and maps picked points onto
 * them. Points come in with a direction and are first slid along it onto the plane; snapping to
 * grid nodes and constraining to an axis both start from that projected point. Spacing and extents
 * together give the line counts, which the drawing code uses. The snapping and line math adds
 * multiples of the axes to the origin, so the axes must be perpendicular unit vectors for spacings
 * to be true lengths.
 */
#include "model/CPlaneGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/cv.h"

namespace {

// Spacings and sizes at or below this count as none.
constexpr double kGridZero = 1e-14;

Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 mul(const Point3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A multiple of the spacing, halves away from zero.
double roundToSpacing(double w, double spacing) {
  const double a = std::fabs(w);
  double k = std::floor(a / spacing);
  // With spacing 2, w = -3 gives a = 3 and k = 1; the remainder 1 reaches half a spacing, so k
  // becomes 2 and the result is -4.
  if (a - k * spacing >= spacing / 2) k += 1;
  return w > 0 ? k * spacing : -k * spacing;
}

// Lines on one side of the origin. Zero means no usable spacing; otherwise the result is at least
// 1, even for a zero or NaN ratio. The cap is applied before the cast, so a huge ratio cannot
// overflow the int.
int gridCount(double extent, double spacing) {
  if (!(spacing > kGridZero)) return 0;
  const double n = bsRoundNearest(extent / spacing);
  if (!(n >= 1)) return 1;
  return int(std::min(n, double(CPlaneGrid::kMaxGridLines)));
}

}  // namespace

// The order is origin, X, Y, Z, as in GetFrame. The axes are stored as given, without normalizing.
void CPlaneGrid::SetFrame(const double f[12]) {
  m_origin = {f[0], f[1], f[2]};
  m_xAxis = {f[3], f[4], f[5]};
  m_yAxis = {f[6], f[7], f[8]};
  m_zAxis = {f[9], f[10], f[11]};
}

void CPlaneGrid::GetFrame(double f[12]) const {
  const Point3 *parts[4] = {&m_origin, &m_xAxis, &m_yAxis, &m_zAxis};
  for (int i = 0; i < 4; ++i) {
    f[3 * i] = parts[i]->x;
    f[3 * i + 1] = parts[i]->y;
    f[3 * i + 2] = parts[i]->z;
  }
}

void CPlaneGrid::FitToBox(const BBox &box) {
  m_xAxis = {1, 0, 0};
  m_yAxis = {0, 1, 0};
  m_zAxis = {0, 0, 1};
  if (!bsIsBoxSet(&box)) {
    m_origin = {0, 0, 0};
    return;
  }
  m_origin = {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2};
  const double sx = box.maxX - box.minX, sy = box.maxY - box.minY;
  const double size = std::max(sx, sy);
  // A point or a box without X and Y size would give no spacing: keep the grid.
  if (!(size > kGridZero) || !std::isfinite(size)) return;
  const double spacing = 0.04 * size;
  m_spacing = spacing;
  // Half the box is rounded up to whole spacings, then m_divisions spare ones are added. A 10 by 5
  // box has spacing 0.4, so X gets ceil(12.5) = 13 plus the spare ones and Y gets ceil(6.25) = 7
  // plus them.
  m_extentX = (std::ceil(std::fabs(sx) / 2 / spacing) + m_divisions) * spacing;
  m_extentY = (std::ceil(std::fabs(sy) / 2 / spacing) + m_divisions) * spacing;
}

int CPlaneGrid::CountX() const { return gridCount(m_extentX, m_spacing); }
int CPlaneGrid::CountY() const { return gridCount(m_extentY, m_spacing); }

void CPlaneGrid::GetExtentBox(BBox *box) const {
  const int nx = std::max(1, CountX()), ny = std::max(1, CountY());
  const double hx = nx * (m_extentX / nx), hy = ny * (m_extentY / ny);
  *box = {m_origin.x - hx, m_origin.y - hy, m_origin.z, m_origin.x + hx, m_origin.y + hy, m_origin.z};
}

void CPlaneGrid::ProjectAlong(const Point3 &d, const Point3 &p, Point3 *out) const {
  const Point3 &n = m_zAxis;
  const double denom = d.x * n.x + d.y * n.y + d.z * n.z;
  // A direction parallel to the plane never meets it, so the point is returned unchanged and may
  // lie off the plane.
  if (std::fabs(denom) < kGridZero) {
    *out = p;
    return;
  }
  const double t = ((m_origin.x - p.x) * n.x + (m_origin.y - p.y) * n.y + (m_origin.z - p.z) * n.z) / denom;
  *out = {p.x + t * d.x, p.y + t * d.y, p.z + t * d.z};
}

void CPlaneGrid::SnapAndProject(const Point3 &direction, const Point3 &point, Point3 *snapped,
                                Point3 *projected) const {
  Point3 q{};
  ProjectAlong(direction, point, &q);
  if (projected) *projected = q;
  if (snapped == nullptr) return;
  if (m_snap == 0 || !(m_spacing > kGridZero)) {
    *snapped = q;
    return;
  }
  const Point3 d = sub(q, m_origin);
  const double u = roundToSpacing(dot(d, m_xAxis), m_spacing);
  const double v = roundToSpacing(dot(d, m_yAxis), m_spacing);
  *snapped = add(m_origin, add(mul(m_xAxis, u), mul(m_yAxis, v)));
}

void CPlaneGrid::SnapToGrid(const Point3 &direction, const Point3 &point, Point3 *out) const {
  SnapAndProject(direction, point, out, nullptr);
}

// The projected output stays unsnapped, and either output pointer may be null.
void CPlaneGrid::ConstrainToAxes(const Point3 &direction, const Point3 &first, const Point3 &second,
                                 Point3 *out) const {
  Point3 p1{}, p2{};
  ProjectAlong(direction, first, &p1);
  ProjectAlong(direction, second, &p2);
  const Point3 ax = add(p1, m_xAxis), ay = add(p1, m_yAxis);
  Point3 fx{}, fy{};
  double tx = 0, ty = 0, dx = 0, dy = 0;
  cvProjectOnLine(&p2, &p1, &ax, &fx, &tx, &dx);
  // The nearer axis line through the first point wins; a tie goes to Y.
  cvProjectOnLine(&p2, &p1, &ay, &fy, &ty, &dy);
  *out = dx < dy ? fx : fy;
}

// Lines end at count times spacing, so the cap in gridCount also shortens them. Counts of 2 and 2
// give 2 axis halves and 5 + 5 grid lines.
void CPlaneGrid::GetDrawLines(std::vector<GridLine> *out) const {
  out->clear();
  if (!(m_spacing > kGridZero)) return;
  const double s = m_spacing;
  const int nx = CountX(), ny = CountY();
  const auto at = [&](double x, double y) { return add(m_origin, add(mul(m_xAxis, x), mul(m_yAxis, y))); };
  out->push_back({GridLine::Y_AXIS, 1.25, m_origin, at(0, ny * s)});
  out->push_back({GridLine::X_AXIS, 1.25, m_origin, at(nx * s, 0)});
  // The line through the origin leaves out the half that the axis colour draws.
  for (int i = -nx; i <= nx; ++i)
    out->push_back({GridLine::GRID, 1.0, i == 0 ? m_origin : at(i * s, ny * s), at(i * s, -ny * s)});
  for (int j = -ny; j <= ny; ++j)
    out->push_back({GridLine::GRID, 1.0, j == 0 ? m_origin : at(nx * s, j * s), at(-nx * s, j * s)});
}

// m_snap is not compared, so grids that differ only in snapping are equal.
bool CPlaneGrid::operator==(const CPlaneGrid &o) const {
  double a[12], b[12];
  GetFrame(a);
  o.GetFrame(b);
  return m_spacing == o.m_spacing && m_divisions == o.m_divisions && m_extentX == o.m_extentX &&
         m_extentY == o.m_extentY && std::memcmp(a, b, sizeof a) == 0;
}
