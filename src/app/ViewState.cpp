/*
 * Computes view settings as plain values, without touching the screen. Scene boxes and the
 * document's hide switches give the sphere and the depth range, and the sphere's centre and radius
 * in turn place the light. Arrow strokes are worked out in view coordinates and converted back to
 * model points. Update hints become bit masks, so one hint can ask for several actions. No state
 * is kept between calls.
 */
#include "app/ViewState.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kEmptySceneRadius = 10.0;
constexpr double kEmptyDepth = 1000.0;

// Unset boxes are skipped so that their initial values never enter the union.
void unite(BBox *into, const BBox &b) {
  if (bsIsBoxSet(&b)) bsUnionBoxes(into, &b, into);
}

double diagonal(const BBox &b) {
  const double dx = b.maxX - b.minX, dy = b.maxY - b.minY, dz = b.maxZ - b.minZ;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Point3 centreOf(const BBox &b) { return {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2}; }

// Red sits in the low byte: 0x0000FF gives 255, 0, 0.
void setRGB(uint8_t out[3], ColorRef c) {
  out[0] = uint8_t(c & 0xFF);
  out[1] = uint8_t((c >> 8) & 0xFF);
  out[2] = uint8_t((c >> 16) & 0xFF);
}

}  // namespace

void viewComputeSceneSphere(const ViewSceneBoxes &boxes, const DocSettings &settings, Point3 *centre, double *radius) {
  BBox box;
  bsInitBox(&box);
  unite(&box, boxes.part);
  if (settings.hideStock == 0) unite(&box, boxes.stock);
  if (settings.hideToolpath == 0) unite(&box, boxes.toolpath);
  // A set box that is not hidden has been united by now, so what is found here is hidden content,
  // used to give the view something to frame.
  if (!bsIsBoxSet(&box)) {
    if (bsIsBoxSet(&boxes.toolpath)) {
      box = boxes.toolpath;
    } else if (bsIsBoxSet(&boxes.stock)) {
      box = boxes.stock;
    }
  }
  if (!bsIsBoxSet(&box)) {
    *centre = {0, 0, 0};
    *radius = kEmptySceneRadius;
    return;
  }
  *centre = centreOf(box);
  *radius = diagonal(box) / 2;
}

double viewDepthRange(const ViewSceneBoxes &boxes, const DocSettings &settings, const Point3 &eye) {
  // Without a part the fixed depth applies even when stock or toolpath have boxes.
  if (!bsIsBoxSet(&boxes.part)) return kEmptyDepth;
  BBox box = boxes.part;
  if (settings.hideStock == 0) unite(&box, boxes.stock);
  if (settings.hideToolpath == 0) unite(&box, boxes.toolpath);
  if (boxes.hasGrid && settings.hideGrid == 0) unite(&box, boxes.grid);
  const Point3 c = centreOf(box);
  const double dx = c.x - eye.x, dy = c.y - eye.y, dz = c.z - eye.z;
  // The full diagonal leaves room to spare: with a diagonal of 10 and the eye 20 from the centre
  // the result is 30, while the farthest corner is at most 25 away.
  return diagonal(box) + std::sqrt(dx * dx + dy * dy + dz * dz);
}

ViewLight viewLight(const DocSettings &settings, const Point3 &centre, double radius) {
  ViewLight light{};
  for (int i = 0; i < 3; ++i) {
    light.ambient[i] = float(settings.lighting[0]);
    light.diffuse[i] = float(settings.lighting[1]);
    light.specular[i] = float(settings.lighting[2]);
  }
  // The loop fills only the three colour components; the fourth is set here.
  light.ambient[3] = light.diffuse[3] = light.specular[3] = 1.0f;
  Point3 p = centre;
  // The vector is scaled by the radius but not normalised, so a vector of length 2 puts the light
  // two radii from the centre. Without it, a centre at z = 5 and a radius of 10 put the light at z
  // = 15.
  if (settings.useLightVector != 0) {
    p.x += radius * settings.lightingVector[0];
    p.y += radius * settings.lightingVector[1];
    p.z += radius * settings.lightingVector[2];
  } else {
    p.z += radius;
  }
  // A positional light at the computed point.
  light.position[0] = float(p.x);
  light.position[1] = float(p.y);
  light.position[2] = float(p.z);
  light.position[3] = 1.0f;
  return light;
}

ToolpathColors viewToolpathColors(const DocSettings &s, int thickness) {
  ToolpathColors c{};
  setRGB(c.retractColor, s.retractColor);
  setRGB(c.cutColor, s.cutColor);
  setRGB(c.arcColor, s.arcColor);
  setRGB(c.engageColor, s.engageColor);
  setRGB(c.transferColor, s.rapidColor);
  setRGB(c.approachColor, s.approachColor);
  setRGB(c.plungeColor, s.plungeColor);
  setRGB(c.departColor, s.departColor);
  c.lineWidth = thickness;
  return c;
}

bool viewArrowStrokes(const CViewPort &camera, const Point3 &point, const Point3 &direction, int pixels,
                      Point3 strokes[6]) {
  const Point3 xAxis = camera.GetViewXAxis(), yAxis = camera.GetViewYAxis();
  // Projecting onto the two view axes drops the part of the direction that runs along the line of
  // sight.
  double du = direction.x * xAxis.x + direction.y * xAxis.y + direction.z * xAxis.z;
  double dv = direction.x * yAxis.x + direction.y * yAxis.y + direction.z * yAxis.z;
  const double shown = std::sqrt(du * du + dv * dv);
  // Written as a negated comparison so that a NaN length is refused too. The strokes are left
  // untouched in that case.
  if (!(shown >= 1e-6)) return false;
  du /= shown;
  dv /= shown;
  // Model length of one window pixel.
  const Point3 a = camera.ScreenToWorld(0, 0), b = camera.ScreenToWorld(0, 1);
  const double pixel = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  double u0 = 0, v0 = 0;
  camera.WorldToView(point, &u0, &v0);
  // With 0.5 model units per pixel and 40 pixels, the shaft is 10 units long and each head stroke
  // 5.
  const double shaft = pixel * pixels / 2, head = pixel * 10;
  const double u1 = u0 + du * shaft, v1 = v0 + dv * shaft;
  const double c = std::cos(M_PI / 4), sn = std::sin(M_PI / 4);
  strokes[0] = camera.ViewToWorld(u0, v0);
  strokes[1] = camera.ViewToWorld(u1, v1);
  for (int side = 0; side < 2; ++side) {
    const double s = side == 0 ? sn : -sn;
    // Back along the shaft, turned by 45 degrees.
    const double bu = -(du * c - dv * s), bv = -(du * s + dv * c);
    // Both head strokes start at the tip: side 0 fills entries 2 and 3, side 1 entries 4 and 5.
    strokes[2 + 2 * side] = strokes[1];
    strokes[3 + 2 * side] = camera.ViewToWorld(u1 + bu * head, v1 + bv * head);
  }
  return true;
}

// A missing value leaves the switch on. Only the first character counts, so "01" turns it off as
// well.
bool viewToolTipSwitch(const char *value) { return !(value != nullptr && value[0] == '0'); }

int viewToolpathThickness(const char *value) {
  if (value == nullptr) return 0;
  char *end = nullptr;
  const long v = std::strtol(value, &end, 10);
  // No digits were read. Trailing text is accepted, so "8px" gives 8.
  if (end == value) return 0;
  // The limits are applied while the value is still a long, so the conversion to int can't
  // overflow. Negative values pass through.
  return v < -1000000 ? -1000000 : (v > 1000000 ? 1000000 : int(v));
}

unsigned viewHintActions(int hint, bool hasData) {
  switch (hint) {
    case 0:
    case 9:
    case 156: return VIEW_DO_REDRAW;
    case 2: return VIEW_DO_SCENE_BOX | VIEW_DO_REDRAW;
    case 5: return VIEW_DO_BACKGROUND | VIEW_DO_REDRAW;
    case 6:
      // Exactly one of the two view actions is chosen: apply the viewport that came with the hint,
      // or fit the scene.
      return VIEW_DO_RESET_STOCK_STATE | (hasData ? VIEW_DO_APPLY_VIEW : VIEW_DO_FIT) | VIEW_DO_LIGHTING |
             VIEW_DO_RESET_MCS | VIEW_DO_REDRAW;
    case 7: return VIEW_DO_RESET_STOCK_STATE | VIEW_DO_SCENE_BOX | VIEW_DO_REDRAW;
    case 10: return VIEW_DO_TOOL_CURSOR;
    case 11:
    case 12: return VIEW_DO_ERASE_OVERLAYS;
    case 13: return VIEW_DO_HIGHLIGHT_ENTRIES;
    case 14: return VIEW_DO_RESET_STOCK_STATE | VIEW_DO_FIT | VIEW_DO_REDRAW;
    case 15: return VIEW_DO_LIGHTING | VIEW_DO_REDRAW;
    case 19: return VIEW_DO_HIGHLIGHT_LEVEL;
    case 20: return VIEW_DO_COMPARE;
    case 25:
    case 58: return VIEW_DO_OPERATIONS_PAGE;
    case 28: return VIEW_DO_DRAW_NEW_CURVES;
    case 57: return VIEW_DO_TOOL_STATUS | VIEW_DO_REDRAW;
    case 150: return VIEW_DO_GRID_BACKUP;
    case 151: return VIEW_DO_GRID_RESTORE;
    case 152:
    case 154:
    case 155: return VIEW_DO_GRID_CHANGE;
    case 153: return VIEW_DO_REDRAW_UNLESS_GRID_HIDDEN;
    case 157: return VIEW_DO_ROTARY;
    case 1001:
    case 1002: return VIEW_DO_KEY;
    case 1003: return VIEW_DO_WHEEL;
    case 2001:
    case 2002:
    case 2003:
    case 2004: return VIEW_DO_SELECTION;
    default: return 0;
  }
}
