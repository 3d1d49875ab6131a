#pragma once
// The measure commands' arithmetic and their result lines for the command bar:
// vertex, distance, arc diameter, angle, part box and part centre. Lengths
// carry the document's units word ("mm" in a millimetre document, else "in");
// every number is written "%.6f" in the C locale.

#include <string>

#include "core/bs.h"

// Command ids of the measure commands.
enum : int {
  ID_MEASURE_VERTEX = 32907,
  ID_MEASURE_DISTANCE = 32908,
  ID_MEASURE_3_POINT_RADIUS = 32910,
  ID_PART_BOUNDING_BOX = 32911,
  ID_PART_CENTER = 32912,
  ID_MEASURE_ARC_RADIUS = 33244,
  ID_MEASURE_ANGLE = 33261,
};

class CMeasureCmdTarget {
public:
  static const char *UnitsWord(bool millimetre) { return millimetre ? "mm" : "in"; }

  // "Vertex: {x,y,z}".
  static std::string VertexText(const Point3 &point);
  // "D: <distance> <units>, Dz: <|z2 - z1|> <units>; {first} - {second} " (ends
  // with a blank).
  static std::string DistanceText(const Point3 &first, const Point3 &second, bool millimetre);
  // "Arc Diameter: <2 radius> <units>, Center: {x,y,z}".
  static std::string ArcText(const Point3 &centre, double radius, bool millimetre);
  // "Angle: <degrees> deg".
  static std::string AngleText(double degrees);
  // "Box: {min}, {max}; Lengths: {max - min}".
  static std::string BoxText(const Point3 &min, const Point3 &max);
  // "Center: {middle of the box}".
  static std::string CenterText(const Point3 &min, const Point3 &max);

  // The circle through three points, centre in world coordinates. False when
  // the points are collinear or two of them coincide.
  static bool CircleThrough(const Point3 &first, const Point3 &second, const Point3 &third, Point3 *centre,
                            double *radius);
  // The angle in degrees (0 to 180) at the first point between the rays to the
  // second and the third. False when a ray has no length or the rays are
  // collinear.
  static bool AngleAt(const Point3 &first, const Point3 &second, const Point3 &third, double *degrees);
};
