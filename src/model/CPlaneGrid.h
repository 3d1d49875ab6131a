#pragma once
// The construction plane: grid spacing, division count, extents along the plane's X and Y, and
// the frame (origin, X, Y, Z axes). Commands take picked and typed points in it; the view draws
// its grid and snaps the cursor to its nodes.
//
// The snap flag is a view switch: it is neither stored in the part file nor compared.

#include <vector>

#include "core/bs.h"

// One line of the drawn grid: plain grid line, or the positive half of the X or Y axis.
struct GridLine {
  enum Kind { GRID = 0, X_AXIS = 1, Y_AXIS = 2 };
  int kind;
  double width;
  Point3 from, to;
};

class CPlaneGrid {
public:
  int m_snap = 0;   // 1: picks snap to grid nodes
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
  void SetOrigin(const Point3 &origin) { m_origin = origin; }
  void SetElevation(double z) { m_origin.z = z; }
  // Identity axes, origin at the box centre; unless the box is empty or has no X and Y size
  // (at most 1e-14), spacing 0.04 of the larger of its X and Y sizes and each extent
  // (ceil(half size / spacing) + divisions) * spacing. Otherwise spacing and extents stay.
  void FitToBox(const BBox &box);
  // Lines drawn on each side along X and Y: the nearer integer to extent / spacing, at least 1
  // (0 when the spacing is not above 1e-14).
  int CountX() const;
  int CountY() const;
  // The box of the drawn grid in model X and Y about the origin, at the origin's Z.
  void GetExtentBox(BBox *box) const;
  // Where the line through the point along the direction meets the plane; the point itself when
  // the line is parallel to the plane.
  void ProjectAlong(const Point3 &direction, const Point3 &point, Point3 *out) const;
  // The projection, rounded to the nearest node (halves away from zero) while snap is on and
  // the spacing is above 1e-14.
  void SnapToGrid(const Point3 &direction, const Point3 &point, Point3 *out) const;
  void SnapAndProject(const Point3 &direction, const Point3 &point, Point3 *snapped, Point3 *projected) const;
  // Both points projected along the direction; the second is put on the line through the first
  // along the X or the Y axis, whichever is nearer (Y on a tie).
  void ConstrainToAxes(const Point3 &direction, const Point3 &first, const Point3 &second, Point3 *out) const;
  // The lines of the drawing (none when the spacing is not above 1e-14): the positive half axes
  // in their own colours (width 1.25), then the grid lines (width 1), which leave those halves out.
  // At most kMaxGridLines lines are drawn on each side.
  void GetDrawLines(std::vector<GridLine> *out) const;
  static constexpr int kMaxGridLines = 1000;

  // True when spacing, divisions, extents or frame differ; the snap flag is not compared.
  bool IsDifferent(const CPlaneGrid &other) const { return !(*this == other); }
  bool operator==(const CPlaneGrid &other) const;
};
