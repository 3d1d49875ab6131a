#pragma once
// Internal to the TPOS module: the cutter as tool positioning sees it (shape parts by kind) and the
// contact of each shape part with a vertex, a plane and an edge. Every routine works in a frame
// whose z axis is the tool axis, the tool coming from +z; tips are the lowest tool point on the
// axis through (qx, qy). "None" leaves the caller's result as it was.

#include <cstdint>

#include "core/bs.h"

struct MillTool;

namespace tpos {

inline constexpr double kTiny = 1e-14;       // lengths, parameters and radii compared as equal
inline constexpr double kTinySq = 1e-28;     // squared lengths compared as zero
inline constexpr double kFlatNormal = 5e-7;  // normal z of planes the flat and torus shapes skip

// The cutter's shape parts. Kind 4's shoulder values are not part of the tool record: zero.
struct Cutter {
  int kind = 0;
  double R = 0.0;        // tool radius
  double c = 0.0;        // corner radius
  double Rt = 0.0;       // outer radius of the tip shape (taper kinds)
  double Rb = 0.0;       // flank base radius
  double hb = 0.0;       // flank base height above the tip
  double L = 0.0;        // flank length
  double Rtop = 0.0;     // radius of the top rim
  double tanA = 0.0;
  double sinA = 0.0;
  double allowance = 0.0;
  double shoulderCorner = 0.0;   // kind 4: s
  double shoulderDrop = 0.0;     // kind 4: h
  bool tapered() const { return kind >= 5 && kind <= 7; }
  double shoulderRadius() const;   // kind 4: g = (R - s) c / (c - s)
  double effectiveRadius() const;  // Rtop when tapered with an angle, else R
};

Cutter cutterOf(const MillTool *tool);

// A contact: tip height and contact point; `found` false when none.
struct Contact {
  bool found = false;
  double tip = 0.0;
  Point3 point{};
  int kind = 0;   // edges: 1 first end, 2 second end, 3 inside
};

// Vertex contacts (tip heights); none gives found = false.
Contact vertexFlat(double qx, double qy, double rho, const Point3 &v);
Contact vertexBall(double qx, double qy, double rho, const Point3 &v);
Contact vertexTorus(double qx, double qy, double rho, double c, const Point3 &v);
Contact vertexFlank(double qx, double qy, const Cutter &k, const Point3 &v);

// Face contacts with the plane through p0 with the upward unit normal n.
Contact planeBall(double qx, double qy, double rho, const Point3 &p0, const Point3 &n);
Contact planeFlat(double qx, double qy, double rho, const Point3 &p0, const Point3 &n);
Contact planeTorus(double qx, double qy, double rho, double c, const Point3 &p0, const Point3 &n);
Contact planeFlank(double qx, double qy, const Cutter &k, const Point3 &p0, const Point3 &n);

// Edge contacts with the segment A-B.
Contact edgeFlat(double qx, double qy, double rho, const Point3 &A, const Point3 &B);
Contact edgeBall(double qx, double qy, double rho, const Point3 &A, const Point3 &B);
Contact edgeTorus(double qx, double qy, double rho, double c, const Point3 &A, const Point3 &B);
Contact edgeFlank(double qx, double qy, const Cutter &k, const Point3 &A, const Point3 &B);

// The higher of two contacts (the first on a tie).
inline const Contact &higher(const Contact &a, const Contact &b) {
  if (!a.found) return b;
  if (!b.found) return a;
  return b.tip > a.tip ? b : a;
}

inline Contact lowered(Contact c, double by) {
  c.tip -= by;
  return c;
}

}  // namespace tpos
