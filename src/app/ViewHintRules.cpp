/*
 * Turns the data of view hints into grid settings, a rotated machine frame and the tool text of
 * the status bar. The three functions are independent and keep no state; each writes its result
 * through a pointer, and false tells the caller that there is nothing to show.
 */
#include "app/ViewHintRules.h"

#include "core/numtext.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/Machine.h"
#include "machining/Tool.h"
#include "model/CPlaneGrid.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kGridSpacingHint = 152;
constexpr int kGridElevationHint = 154;
constexpr int kGridOriginHint = 155;

bool boxExists(const BBox *box) { return box != nullptr && bsIsBoxSet(box) != 0; }

}  // namespace

bool viewApplyGridChange(int hint, const GridPageValues &page, const BBox *stockBox, const BBox *partBox,
                         CPlaneGrid *grid) {
  switch (hint) {
    case kGridSpacingHint:
      grid->m_spacing = page.a;
      grid->m_extentX = page.c / 2;
      grid->m_extentY = page.b / 2;
      return true;
    case kGridOriginHint:
      grid->m_origin = {page.a, page.b, page.c};
      return true;
    case kGridElevationHint: {
      const int source = int(page.b);
      const int position = int(page.c);
      double z = 0;
      if (source == 2) {
        z = page.d;
      } else if (source == 0 || source == 1) {
        const BBox *box = source == 0 ? stockBox : partBox;
        // The position matters only for a box that exists. With a missing or unset box z stays 0
        // and the call still returns true. For a box from -10 to 30, positions 0, 1 and 2 give 30,
        // 10 and -10; another position returns before the grid is touched.
        if (boxExists(box)) {
          if (position == 0) z = box->maxZ;
          else if (position == 1) z = (box->minZ + box->maxZ) / 2;
          else if (position == 2) z = box->minZ;
          else return false;
        }
      }
      grid->m_origin.z = z;
      return true;
    }
    default: return false;
  }
}

bool viewRotaryFrame(const MachineDef &machine, const RotaryTurn &turn, double frame[12]) {
  Point3 axis = machine.rotaryAxisA;
  const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  // Written as a negated comparison so that a NaN length is refused too; the second test catches
  // an infinite one.
  if (!(length > 1e-12) || !std::isfinite(length)) return false;
  axis = {axis.x / length, axis.y / length, axis.z / length};
  const double radians = (turn.reverse ? -turn.degrees : turn.degrees) * M_PI / 180.0;
  Matrix3 r;
  bsRotationMatrix(std::cos(radians), std::sin(radians), &axis, &r);
  // Rows of r are the turned frame's axes; the same turn (r transposed) takes the origin.
  const Point3 c = machine.rotaryCentreA;
  // The vector from the axis point to the world origin is turned and added back to the axis point.
  // With the centre at (5, 0, 0) and a half turn about Z, (-5, 0, 0) becomes (5, 0, 0) and the
  // frame's origin is (10, 0, 0).
  const Point3 back = {-c.x, -c.y, -c.z};
  const Point3 turned = {r.m[0][0] * back.x + r.m[1][0] * back.y + r.m[2][0] * back.z,
                         r.m[0][1] * back.x + r.m[1][1] * back.y + r.m[2][1] * back.z,
                         r.m[0][2] * back.x + r.m[1][2] * back.y + r.m[2][2] * back.z};
  frame[0] = c.x + turned.x;
  frame[1] = c.y + turned.y;
  frame[2] = c.z + turned.z;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) frame[3 + 3 * i + j] = r.m[i][j];
  return true;
}

bool viewToolStatusText(const ToolRef *tool, const std::string &none, std::string *text) {
  if (tool == nullptr || tool->tool == nullptr) {
    *text = none;
    return true;
  }
  const char *name = nullptr;
  double radius = 0, second = 0;
  if (tool->kind == TOOL_KIND_MILL) {
    const auto *mill = static_cast<const MillTool *>(tool->tool);
    name = mill->name;
    radius = mill->radius;
    second = mill->cornerRadius;
  } else if (tool->kind == TOOL_KIND_DRILL) {
    const auto *drill = static_cast<const DrillTool *>(tool->tool);
    name = drill->name;
    radius = drill->radius;
    second = drill->spareValue;
  } else {
    return false;
  }
  // strnlen reads at most 15 characters, so a longer name is cut. A radius of 3 and a second value
  // of 0.5 print as (6.000,0.500).
  const std::string shortName(name, strnlen(name, 15));
  *text = numtextString("%s (%3.3f,%3.3f)", shortName.c_str(), 2 * radius, second);
  return true;
}
