#pragma once
// The construction plane: grid spacing, division count, extents along the plane's X and Y, and
// the frame (origin, X, Y, Z axes). Commands take picked and typed points in it; the view draws
// its grid.

#include "core/bs.h"

class CPlaneGrid {
public:
  double m_spacing = 1.0;
  int m_divisions = 5;
  double m_extentX = 25.0;
  double m_extentY = 25.0;
  Point3 m_origin{0, 0, 0};
  Point3 m_xAxis{1, 0, 0};
  Point3 m_yAxis{0, 1, 0};
  Point3 m_zAxis{0, 0, 1};

  // Origin, X, Y, Z axes (12 doubles).
  void SetFrame(const double frame[12]);
  void GetFrame(double frame[12]) const;
  // Identity axes, origin at the box centre; unless the box is empty, spacing 0.04 of the larger
  // of its X and Y sizes and each extent (ceil(half size / spacing) + divisions) * spacing.
  void FitToBox(const BBox &box);
  // Where the line through the point along the direction meets the plane; the point itself when
  // the line is parallel to the plane.
  void ProjectAlong(const Point3 &direction, const Point3 &point, Point3 *out) const;
  bool operator==(const CPlaneGrid &other) const;
};
