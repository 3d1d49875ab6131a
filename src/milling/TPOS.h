#pragma once
// Tool positioning against part geometry. So far: where the tool's reference point (its tip) is
// when the tool touches a surface at a given point.

#include <cstdint>

#include "core/bs.h"

struct MillTool;

// The tip position of the tool touching a surface at `contact` whose unit normal there is
// `normal` (pointing from the surface towards the tool). Flat: the point moved by the radius along
// the normal's XY direction (the point itself when that direction is shorter than 1e-6). Ball: the
// point moved by the radius along the normal, then down by the radius. Bull-nose: moved by the
// corner radius along the normal, down by the corner radius, and out by (radius - corner radius)
// along the normal's XY direction. The tapered kinds touch with the rim at the top of the taper
// (its radius at the flute length) where that rim meets the surface before the tip part does,
// as on walls steeper than the taper. Kinds given by a profile touch with the profile point that
// meets the surface first. 0; -2 for null arguments, a kind without a contact rule or a profile
// kind without its outline.
int TPOSGetContactOffset(const MillTool *tool, const Point3 *contact, const Point3 *normal, Point3 *out);

// The query and result record of a tool drop: where the drop is asked, what the tool found.
struct ProjPoint {
  Point3 query;          // where the drop is asked (3-axis drops use x and y)
  Point3 direction;      // radial unit direction of a fourth-axis drop
  Point3 tip;            // result: the tool tip position
  Point3 contact;        // result: where the tool touches the part
  Point3 normal;         // result: outward unit normal of the part at the contact
  void *entity;          // the touched mesh triangle, edge or vertex
  int16_t contactKind;   // 1 face, 2 edge, 3 vertex
  int32_t state;         // 1 after a drop; 2 and 3 the two sides of a located discontinuity
  int32_t flags;         // PROJ_POINT_CONTACT when the result fields are valid
};

enum : int32_t { PROJ_POINT_CONTACT = 0x10 };
