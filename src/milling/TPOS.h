#pragma once
// Tool positioning against part geometry. So far: where the tool's reference point (its tip) is
// when the tool touches a surface at a given point.

struct MillTool;
struct Point3;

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
