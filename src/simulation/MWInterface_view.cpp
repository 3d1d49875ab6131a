// The view side of the bridge: execute modes, view records, the driver window and the drawing
// of stock, tool and holder through the host's shaded triangles.

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "core/mesh.h"
#include "core/status.h"
#include "host/host.h"
#include "simulation/MWInterface_kit.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Each sector spans 15 degrees, so one side of a rotating tool's outline gives 48 triangles.
constexpr int kToolSectors = 24;

// Modes for which MWInterfaceDraw attaches the window and marks the view as drawing. The first
// test takes the whole run of values between its two enumerators, so a mode added between them
// counts as drawn too.
bool drawnMode(int32_t m) {
  return (m >= LI_EXECUTE_REN_VI_HIDDEN_LINE && m <= LI_EXECUTE_REN_VI_RT_TARGET_DIFF) ||
         m == LI_EXECUTE_REN_RV_POLYGONS || m == LI_EXECUTE_CHUCK_POLYGONS || m == LI_EXECUTE_CHUCK_HYBRID;
}

// For these modes MWInterfaceDraw just selects the driver. A non-zero mode in neither group is
// refused with KIT_ERR_BAD_MODE.
bool driverMode(int32_t m) {
  return m == LI_EXECUTE_REN_MW_SHADED || m == LI_EXECUTE_REN_MW_WIREFRAME || m == LI_EXECUTE_REN_VI_WIREFRAME;
}

// Null until a view has been registered, so callers test the result before writing to it.
KitView *currentView() {
  KitState &st = kitState();
  return st.views.empty() ? nullptr : st.views.front();
}

KitView *findView(const void *window) {
  for (KitView *v : kitState().views)
    if (v->window == window) return v;
  return nullptr;
}

void colour(const KitShader &s) {
  // Clamping comes first so that a component outside 0 to 1 can't leave the byte range: 0.5 gives
  // 128, 1.7 gives 255.
  const auto byte = [](float c) { return int(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
  displaySetColorRGB(byte(s.r), byte(s.g), byte(s.b));
}

// The part of the revolution the lathe view type shows: a quarter, a half, three quarters, all.
double shownSweep() {
  switch (kitState().latheViewType) {
    case 1: return kPi / 2;
    case 2: return kPi;
    case 3: return 1.5 * kPi;
    default: return 2 * kPi;
  }
}

// Decides by the direction of the triangle's centroid about the Z axis, so a triangle is drawn
// whole or not at all and the cut edge follows the facets. With a sweep of pi, a centroid towards
// (-1, 0) is shown and one towards (0, -1), at 270 degrees, is not.
bool shown(const Point3 &a, const Point3 &b, const Point3 &c, double sweep) {
  if (sweep >= 2 * kPi) return true;
  // The sum of the corners points the same way as the centroid, so it needs no division by 3.
  const double x = a.x + b.x + c.x, y = a.y + b.y + c.y;
  // A centroid on the axis has no usable angle; such a triangle, for instance in the middle of an
  // end face, is shown for each sweep.
  if (std::hypot(x, y) < 1e-12) return true;
  double angle = std::atan2(y, x);
  if (angle < 0) angle += 2 * kPi;
  return angle <= sweep;
}

int drawStock(const KitModel *kit) {
  const KitPrimitive *p = kit->stockSolid;
  if (!p || !p->stock || !p->visible) return ST_OK;
  Mesh *mesh = nullptr;
  int status = simkitStockMesh(p->stock, SIMKIT_DISPLAY_FACETS, &mesh);
  if (status != ST_OK) return status == ST_FAILURE ? ST_OK : status;   // a stock cut away draws nothing
  const KitSession *s = kit->session;
  // Colouring by distance needs a running comparison and a part to measure against; otherwise the
  // stock gets its own single colour.
  const bool bands = s && s->comparing && kit->partSolid && kit->partSolid->part;
  std::vector<double> distance;
  std::vector<int32_t> band;
  if (bands) {
    // One entry per mesh vertex. Below, a corner's index is its pointer's offset from
    // mesh->vertices.
    distance.resize(size_t(mesh->vertexCount));
    band.resize(size_t(mesh->vertexCount));
    if (simkitCompareMesh(mesh, kit->partSolid->part, s->limits[3], distance.data(), band.data()) != ST_OK) {
      meshFree(&mesh);
      return STATUS_ERR(ST_KIT_FAILURE);
    }
  }
  const double sweep = shownSweep();
  if (!bands) colour(p->shader);
  for (int i = 0; i < mesh->triangleCount; ++i) {
    MeshTriangle &t = mesh->triangles[i];
    MeshVertex *c[3] = {};
    // A deleted triangle stays in the array with its flag set, so it has to be skipped here.
    if ((t.flags & MESH_TRIANGLE_DELETED) || meshGetTriangleCorners(&t, c) != ST_OK) continue;
    if (!shown(c[0]->position, c[1]->position, c[2]->position, sweep)) continue;
    if (bands) {
      // The triangle takes the band of its corner farthest from the part.
      int worst = 0;
      for (int k = 1; k < 3; ++k)
        if (std::fabs(distance[size_t(c[k] - mesh->vertices)]) > std::fabs(distance[size_t(c[worst] - mesh->vertices)]))
          worst = k;
      const int32_t b = band[size_t(c[worst] - mesh->vertices)];
      // A band outside 0 to 5 falls back to the last shader, which keeps the index inside the
      // table.
      colour(kit->stockShaders[b >= 0 && b < 6 ? b : 5]);
    }
    displayDrawShadedTriangle(&c[0]->position, &c[1]->position, &c[2]->position);
  }
  meshFree(&mesh);
  return ST_OK;
}

// A turning tool: its outline at the tool position, extruded across the turning plane; a rotating
// tool: its outline revolved about the tool axis.
void drawTool(const KitPrimitive *p, const KitSession *s) {
  // Six numbers are three points, the least that encloses an area.
  if (!p || !p->visible || p->outline.size() < 6) return;
  colour(p->shader);
  const size_t n = p->outline.size() / 2;
  const Point3 o = s->position;
  if (p->form == KIT_FORM_TURNING) {
    // The index wraps, so the side after the last point closes the outline back to point 0.
    const auto at = [&](size_t i, double y) {
      return Point3{o.x + p->outline[2 * (i % n)], o.y + y, o.z + p->outline[2 * (i % n) + 1]};
    };
    for (size_t i = 0; i < n; ++i) {
      const Point3 a = at(i, p->yFrom), b = at(i + 1, p->yFrom), c = at(i + 1, p->yTo), d = at(i, p->yTo);
      displayDrawShadedTriangle(&a, &b, &c);
      displayDrawShadedTriangle(&a, &c, &d);
    }
    // The two end faces are fans from point 0, wound in opposite senses so that their normals
    // point opposite ways. An outline of 4 points gives 2 triangles per face.
    for (size_t i = 1; i + 1 < n; ++i) {
      const Point3 a = at(0, p->yFrom), b = at(i + 1, p->yFrom), c = at(i, p->yFrom);
      const Point3 d = at(0, p->yTo), e = at(i, p->yTo), f = at(i + 1, p->yTo);
      displayDrawShadedTriangle(&a, &b, &c);
      displayDrawShadedTriangle(&d, &e, &f);
    }
    return;
  }
  // Frame of the axis.
  Point3 w = s->axis;
  const double len = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
  // Written as a negated comparison so that a NaN length is refused along with a zero one.
  if (!(len > 1e-14)) return;
  w = {w.x / len, w.y / len, w.z / len};
  // Either choice is perpendicular to w. The switch at 0.9 keeps u away from zero length: the
  // first form is at least 0.43 long when |w.z| is below 0.9, the second at least 0.9 long
  // otherwise.
  Point3 u = std::fabs(w.z) < 0.9 ? Point3{-w.y, w.x, 0} : Point3{0, -w.z, w.y};
  const double ul = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
  u = {u.x / ul, u.y / ul, u.z / ul};
  const Point3 v{w.y * u.z - w.z * u.y, w.z * u.x - w.x * u.z, w.x * u.y - w.y * u.x};
  // Point i of the outline turned to sector k: |x| is the radius about the axis, z the height
  // along it from the tool position.
  const auto at = [&](size_t i, int k) {
    const double r = std::fabs(p->outline[2 * (i % n)]), h = p->outline[2 * (i % n) + 1];
    const double a = 2 * kPi * k / kToolSectors, cr = r * std::cos(a), sr = r * std::sin(a);
    return Point3{o.x + cr * u.x + sr * v.x + h * w.x, o.y + cr * u.y + sr * v.y + h * w.y,
                  o.z + cr * u.z + sr * v.z + h * w.z};
  };
  // The half at x <= 0 swept round.
  for (size_t i = 0; i + 1 < n; ++i) {
    // A side reaching into x > 0 is passed over, because the radius is |x| and a mirrored half
    // would draw the same surface again.
    if (p->outline[2 * i] > 0 || p->outline[2 * (i + 1)] > 0) continue;
    for (int k = 0; k < kToolSectors; ++k) {
      const Point3 a = at(i, k), b = at(i + 1, k), c = at(i + 1, k + 1), d = at(i, k + 1);
      displayDrawShadedTriangle(&a, &b, &c);
      displayDrawShadedTriangle(&a, &c, &d);
    }
  }
}

}  // namespace

void MWInterfaceSetExecuteMode(int32_t mode) {
  // The mode is kept in the current view as well, so that MWInterfaceApplyView can bring it back
  // when that view becomes current again.
  kitState().executeMode = mode;
  if (KitView *v = currentView()) v->mode = mode;
}

void MWInterfaceSetDrawFlag(int flag) { kitState().drawFlag = flag ? 1 : 0; }

int MWInterfaceSelectDriver() {
  KitState &st = kitState();
  st.currentDriver = "lidrvwin";
  return ST_OK;
}

// Window mode 0 needs a current view with a window and gives 2 without one. Mode 1 succeeds even
// when there is no view to mark.
int MWInterfaceAttachWindow() {
  KitState &st = kitState();
  switch (st.windowMode) {
    case 0:
      MWInterfaceSelectDriver();
      return currentView() && currentView()->window ? ST_OK : 2;
    case 1:
      if (KitView *v = currentView()) v->attached = 1;
      return ST_OK;
    case 2: return ST_OK;
    default: return 2;
  }
}

// The size is remembered in the module state even without a view.
void MWInterfaceResizeDriver(int width, int height) {
  KitState &st = kitState();
  st.lastWidth = width;
  st.lastHeight = height;
  if (KitView *v = currentView()) {
    v->width = width;
    v->height = height;
  }
}

void MWInterfaceSetView(const void *window) { MWInterfaceApplyView(window); }

// Makes a registered view current by moving it to the front, then takes over its mode and size. An
// unknown window gives 2 and changes nothing.
int MWInterfaceApplyView(const void *window) {
  KitState &st = kitState();
  KitView *v = findView(window);
  if (!v) return 2;
  // Erasing takes the pointer out without freeing the view. It also leaves room in the vector, so
  // the insertion needs no allocation.
  std::erase(st.views, v);
  st.views.insert(st.views.begin(), v);
  st.executeMode = v->mode;
  if (v->width != st.lastWidth || v->height != st.lastHeight) {
    st.lastWidth = v->width;
    st.lastHeight = v->height;
  }
  return ST_OK;
}

// The new view goes to the front and so becomes current, with mode 0 and no size of its own until
// they are set.
int MWInterfaceRegisterView(const void *window) {
  auto *v = new (std::nothrow) KitView;
  if (!v) return STATUS_ERR(ST_NO_MEMORY);
  v->window = window;
  KitState &st = kitState();
  try {
    st.views.insert(st.views.begin(), v);
  } catch (const std::bad_alloc &) {
    // The list did not take the pointer, so the view is still owned here and must be freed.
    delete v;
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

// Selects or attaches the driver by mode, then draws the stock, the tool and the holder in that
// order. Mode 0 gives 2.
int MWInterfaceDraw(const KitModel *kit) {
  KitState &st = kitState();
  const int32_t mode = st.executeMode;
  if (mode == 0) return 2;
  if (drawnMode(mode)) {
    MWInterfaceAttachWindow();
    if (KitView *v = currentView()) v->drawing = 1;
  } else if (driverMode(mode)) {
    MWInterfaceSelectDriver();
  } else {
    return KIT_ERR_BAD_MODE;
  }
  // The window and driver work above is done even when the draw flag is off or there is no model.
  if (!st.drawFlag || !kit) return ST_OK;
  const int status = drawStock(kit);
  // A stock failure ends the drawing before the tool and holder.
  if (status != ST_OK) return status;
  if (kit->session) {
    drawTool(kit->toolSolid, kit->session);
    drawTool(kit->holderSolid, kit->session);
  }
  return ST_OK;
}
