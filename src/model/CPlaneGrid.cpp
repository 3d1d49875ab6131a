#include "model/CPlaneGrid.h"

#include <algorithm>
#include <cmath>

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
  const double spacing = 0.04 * std::max(sx, sy);
  if (!(spacing > 0.0) || !std::isfinite(spacing)) return;   // a point or a flat box: keep the grid
  m_spacing = spacing;
  m_extentX = (std::ceil(sx / 2 / spacing) + m_divisions) * spacing;
  m_extentY = (std::ceil(sy / 2 / spacing) + m_divisions) * spacing;
}

void CPlaneGrid::ProjectAlong(const Point3 &d, const Point3 &p, Point3 *out) const {
  const Point3 &n = m_zAxis;
  const double denom = d.x * n.x + d.y * n.y + d.z * n.z;
  if (std::fabs(denom) < 1e-14) {
    *out = p;
    return;
  }
  const double t = ((m_origin.x - p.x) * n.x + (m_origin.y - p.y) * n.y + (m_origin.z - p.z) * n.z) / denom;
  *out = {p.x + t * d.x, p.y + t * d.y, p.z + t * d.z};
}

bool CPlaneGrid::operator==(const CPlaneGrid &o) const {
  double a[12], b[12];
  GetFrame(a);
  o.GetFrame(b);
  return m_spacing == o.m_spacing && m_divisions == o.m_divisions && m_extentX == o.m_extentX &&
         m_extentY == o.m_extentY && std::equal(a, a + 12, b);
}
