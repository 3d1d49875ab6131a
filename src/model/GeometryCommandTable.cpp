/*
 * Holds a fixed table of geometry commands and answers lookups by position, command id or class
 * name. The finders walk the rows in order and return a pointer to the first match; rows are
 * constant static data, so these pointers stay valid for the whole run and need no freeing. Two
 * helpers derive, from a row, the id its command is constructed with and the id it is started
 * under.
 */
#include "model/GeometryCommandTable.h"

#include <cstring>
#include <iterator>

namespace {

constexpr int T_REGION = GEOMETRY_TARGET_REGION;
constexpr int T_SURFACE = GEOMETRY_TARGET_SURFACE;
constexpr int S_NOTHING = GEOMETRY_SHOWS_NOTHING;
constexpr int S_REGIONS = GEOMETRY_SHOWS_REGIONS;
constexpr int S_PART = GEOMETRY_SHOWS_PART;

// Both finders stop at the first match, so id and class name have to stay unique; a repeated one
// would hide the later row. The fourth value is 0 in all but four rows, which means the
// constructor receives the row's own id. The region commands stand before the surface commands,
// but lookups do not depend on the order.
const GeometryCommandRow kRows[] = {
    {"CChangeStartCmd", T_REGION, 33016, 0, "Change Start of Curve", S_NOTHING},
    {"CArc3PointCmd", T_REGION, 33103, 32998, "3 Pt Arc", S_REGIONS},
    {"CArcStartEndPointCmd", T_REGION, 33239, 0, "Arc:Start, End and Point", S_REGIONS},
    {"CCircle3PointCmd", T_REGION, 33101, 0, "3 Pt Circle", S_REGIONS},
    {"CAllFlatAreaRegionsCmd", T_REGION, 33145, 0, "All Flat Area Regions", S_REGIONS},
    {"CArcCenterStartAngleCmd", T_REGION, 33102, 33003, "Arc:Center,Start, Angle", S_REGIONS},
    {"CCenterPointCmd", T_REGION, 33091, 0, "Center Point ", S_REGIONS},
    {"CExtractEdgeCurvesCmd", T_REGION, 33104, 0, "Extract Edge Curves", S_REGIONS},
    {"CCircleDiameterCmd", T_REGION, 33100, 0, "Circle Start, Diameter", S_REGIONS},
    {"CCircleTangent3Cmd", T_REGION, 33238, 0, "Circle Tangent to 3", S_REGIONS},
    {"CBoltCircleCmd", T_REGION, 33092, 0, "Bolt Circle", S_NOTHING},
    {"CCircleCenterRadiusCmd", T_REGION, 33099, 0, "Circle Center, Radius", S_REGIONS},
    {"CFlatAreaRegionCmd", T_REGION, 33144, 0, "Single Flat Area Region", S_REGIONS},
    {"CHelixRegionCmd", T_REGION, 33236, 0, "Helix", S_NOTHING},
    {"CLineSegmentCmd", T_REGION, 33123, 32997, "Line Segment", S_REGIONS},
    {"CLineAtAngleCmd", T_REGION, 33134, 0, "Line at angle", S_REGIONS},
    {"CLineFromMidPointCmd", T_REGION, 33142, 0, "Line from Mid Point", S_REGIONS},
    {"CLineNormalTo2Cmd", T_REGION, 33131, 0, "Line normal to 2", S_NOTHING},
    {"CRoundedRectangleCmd", T_REGION, 33132, 33097, "Rounded Rectangle", S_REGIONS},
    {"CLineNormalTangentCmd", T_REGION, 33993, 0, "Line normal to a curve and tangent to another", S_NOTHING},
    {"CLineTangentTo2Cmd", T_REGION, 33130, 0, "Line Tangent to 2", S_REGIONS},
    {"CMidPointCmd", T_REGION, 33090, 0, "Mid Point ", S_REGIONS},
    {"CBoundingRegionCmd", T_REGION, 33252, 0, "Bounding Region", S_NOTHING},
    {"CPointGridCmd", T_REGION, 33126, 0, "Point Grid", S_NOTHING},
    {"CPointCmd", T_REGION, 33096, 0, "Point", S_REGIONS},
    {"CPointsOnCurveCmd", T_REGION, 33235, 0, "Points on Curve", S_REGIONS},
    {"CPolylineCmd", T_REGION, 33124, 0, "Polygon/Polyline", S_REGIONS},
    {"CRectangleCmd", T_REGION, 33097, 0, "Rectangle", S_REGIONS},
    {"CRegionLinePerpCmd", T_REGION, 33128, 0, "Tangent/Normal Line", S_NOTHING},
    {"CLinePerpToCurveCmd", T_REGION, 33133, 0, "Normal/Tangent Line", S_NOTHING},
    {"CSlicePartCmd", T_REGION, 33338, 0, "Slice 3D Part", S_NOTHING},
    {"CSpiralRegionCmd", T_REGION, 33992, 0, "Spiral", S_NOTHING},
    {"CChainMergeCmd", T_REGION, 33105, 0, "Chain Curves", S_REGIONS},
    {"CChamferCmd", T_REGION, 33118, 0, "Chamfer Curves", S_NOTHING},
    {"CConvertXYToZXCmd", T_REGION, 33342, 0, "Convert XY to ZX", S_NOTHING},
    {"CExtendCurveCmd", T_REGION, 33120, 0, "Extend Curve", S_NOTHING},
    {"CFilletCmd", T_REGION, 33116, 0, "Fillet Curves", S_NOTHING},
    {"CMergeRegionsCmd", T_REGION, 33098, 0, "Join two or more curves", S_NOTHING},
    {"COffsetRegionCmd", T_REGION, 33094, 0, "Offset Curve", S_NOTHING},
    {"CExplodeCmd", T_REGION, 33234, 0, "Explode", S_NOTHING},
    {"CResolvePartRegionCmd", T_REGION, 33339, 0, "Resolve Part Region", S_NOTHING},
    {"CTrimCurveCmd", T_REGION, 33119, 0, "Trim Curve", S_NOTHING},
    {"CReverseCurveCmd", T_REGION, 33015, 0, "Reverse Curve", S_NOTHING},
    {"CSplitCurveCmd", T_REGION, 33017, 0, "Split Curve", S_NOTHING},
    {"CTextCommand", T_REGION, 33218, 0, "Text", S_NOTHING},
    {"CSurfaceBilinearCmd", T_SURFACE, 33122, 0, "Bi-linear Surface from 4 Points", S_PART},
    {"CSurfaceCoonsCmd", T_SURFACE, 33121, 0, "Surface by 4 Curves", S_PART},
    {"CSurfaceExtrudedCmd", T_SURFACE, 33110, 0, "Extruded Surface from Curves", S_PART},
    {"CPartingPlaneCmd", T_SURFACE, 33242, 0, "Parting Plane", S_NOTHING},
    {"CRectangularPlaneCmd", T_SURFACE, 33108, 0, "Rectangular Plane", S_PART},
    {"CSurfacePlaneFromCurvesCmd", T_SURFACE, 33109, 0, "Plane from Curves", S_PART},
    {"CSurfaceRevolvedCmd", T_SURFACE, 33111, 0, "Surface of Revolution", S_PART},
    {"CSurfaceRuledCmd", T_SURFACE, 33117, 0, "Surface by 2 Curves", S_PART},
};

} // namespace

int GeometryCommandTableCount() { return int(std::size(kRows)); }

const GeometryCommandRow *GeometryCommandTableRow(int index) {
  // Valid positions run from 0 to 52 for the 53 rows; 53 or -1 gives null. The count comes from
  // the array itself, so adding a row moves the limit along.
  return index >= 0 && index < GeometryCommandTableCount() ? &kRows[index] : nullptr;
}

const GeometryCommandRow *GeometryCommandTableFind(int id) {
  for (const GeometryCommandRow &row : kRows) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

const GeometryCommandRow *GeometryCommandTableFindClass(const char *commandClass) {
  // strcmp needs a real string, so null is turned away first. The comparison is exact, including
  // case.
  if (commandClass == nullptr) return nullptr;
  for (const GeometryCommandRow &row : kRows) {
    if (std::strcmp(row.commandClass, commandClass) == 0) return &row;
  }
  return nullptr;
}

// For the 3 Pt Arc row this gives 32998, its own constructor id; for the 3 Pt Circle row, whose
// entry is 0, it gives the command id 33101.
int GeometryCommandTableConstructorId(const GeometryCommandRow &row) {
  return row.constructorId != 0 ? row.constructorId : row.id;
}

int GeometryCommandTableStartId(const GeometryCommandRow &row) {
  const int constructorId = GeometryCommandTableConstructorId(row);
  // 3 Pt Arc: 32998 differs from 33103 but belongs to no row, so 32998 is returned. Rounded
  // Rectangle: 33097 is the Rectangle row's command id, so its own 33132 is returned; otherwise
  // both commands would start under 33097. A row with constructor id 0 fails the first test and
  // returns its own id.
  if (constructorId != row.id && GeometryCommandTableFind(constructorId) != nullptr) return row.id;
  return constructorId;
}
