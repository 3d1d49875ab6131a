#pragma once
// IGES and STEP files written at test time by Open CASCADE's XCAF writers: a box, a plate with a
// hole, free curves and points, each with colours, layers and names.

#include <string>

namespace testsupport {

// What a fixture holds.
enum XdeFixture : int {
  XDE_BOX = 1,          // 10 x 20 x 30 from the origin, colour (1, 0.5, 0), layer "7", named "Block"
  XDE_PLATE = 2,        // face 40 x 30 on z = 0 from the origin with a hole of radius 5 about (20, 15)
  XDE_FREE = 4,         // a green line (0,0,0)-(1,0,0) named "Edge", an unnamed circle of radius 2 about
                        // (5,5,0) on layer "3", a polyline of three lines, a point (1,2,3)
  XDE_POINT = 8,        // a point (1, 2, 3) alone
  XDE_ISLAND = 16,      // XDE_PLATE with a square island [18, 22]^2 inside its hole, named "Island"
};

// Writes the fixtures asked for (XdeFixture bits) as IGES (millimetres) or STEP to the path.
// False when a writer fails.
bool writeXdeFixture(int parts, bool step, const std::string &path);
// Rewrites the unit of an IGES file written in millimetres: flag and name ("4", "FT" for feet).
bool setIgesUnit(const std::string &path, int flag, const char *name);

}  // namespace testsupport
