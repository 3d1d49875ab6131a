/*
 * Gives curves and surfaces their geometry, drawing and picking behaviour, and creates model
 * objects by class name. A call on a curve or surface is guarded against missing geometry, layer
 * or database, then passed either to the geometry wrapper, which calls the trace or mesh routines,
 * or to the database's display. Curve tessellations share one static result array, so the next one
 * overwrites the points handed out before; surface tessellations allocate their own. Curves also
 * cache two boxes, keyed by trace address and stamp, which have to be forgotten whenever the trace
 * is changed in place.
 */
#include "model/MObject.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "core/cvArc.h"
#include "core/meshshape.h"
#include "core/status.h"
#include "model/CLayer.h"
#include "model/CModelDisplay.h"
#include "model/MDataBase.h"
#include "trace/trace_arc.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"

namespace {

constexpr int kStrokeCapacity = 100;
constexpr int kStrokeGrowth = 100;
constexpr int kChainCapacity = 50;

Point3 pointOf(const TracePoint *p) { return Point3{p->x, p->y, p->z}; }

// The two arrays every curve tessellation shares: the result and the stroked arc.
ElemArray *sharedArray(ElemArray **slot) {
  // The array is made on first use and then kept for later calls, so callers clear it themselves
  // and check for null in case creation failed.
  if (*slot == nullptr) arrayCreateElem(int(sizeof(Point3)), kStrokeCapacity, kStrokeGrowth, slot);
  return *slot;
}
// The result and the arc scratch must stay two arrays: modelStrokeTrace clears the scratch for
// each arc while it is still appending to the result.
ElemArray *g_curvePoints = nullptr;
ElemArray *g_arcPoints = nullptr;

}  // namespace

// Appends without clearing, so a caller can collect several traces in one array or clear it first
// for a fresh result. When an append fails, the points added up to then stay in the array.
int modelStrokeTrace(double tolerance, const Trace *trace, ElemArray *points) {
  ElemArray *arc = sharedArray(&g_arcPoints);
  if (arc == nullptr) return ST_NO_MEMORY;
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg) == 1) {
    // Consecutive segments share an end point, so only the first one contributes its start. Three
    // lines A-B, B-C, C-D give A, B, C, D, four points instead of six.
    const bool first = seg.index == 0;
    int st = ST_OK;
    switch (seg.kind) {
      case TRACE_SEG_POINT: {
        const Point3 p = pointOf(seg.p0);
        st = arrayAppendElem(&p, points);
        break;
      }
      case TRACE_SEG_LINE: {
        const Point3 a = pointOf(seg.p0);
        const Point3 b = pointOf(seg.p1);
        if (first) st = arrayAppendElem(&a, points);
        if (st == ST_OK) st = arrayAppendElem(&b, points);
        break;
      }
      case TRACE_SEG_ARC:
      case TRACE_SEG_CIRCLE: {
        const Point3 a = pointOf(seg.p0);
        const Point3 b = pointOf(seg.p1);
        const Point3 c = pointOf(seg.kind == TRACE_SEG_ARC ? seg.p2 : seg.p2);
        arrayClearElem(arc);
        // The stroking result is kept apart from st, so an arc that fails skips just itself and
        // the walk goes on, while a failed append ends the whole call.
        const int stroked = seg.kind == TRACE_SEG_ARC ? cvArc3PointsToPoints(tolerance, &a, &b, &c, arc)
                                                      : cvCircle3PointsToPoints(tolerance, &a, &b, &c, arc);
        if (stroked != ST_OK) break;   // an arc that cannot be stroked adds nothing
        const auto *stroke = static_cast<const Point3 *>(arc->data);
        // Index 0 of the stroke is the end of the previous segment, already in the result. An arc
        // stroked into 9 points after a line therefore adds 8.
        for (int i = first ? 0 : 1; i < arc->count && st == ST_OK; ++i) st = arrayAppendElem(&stroke[i], points);
        break;
      }
      default:
        break;
    }
    if (st != ST_OK) return st;
  }
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// MGraphic

ElemArray *MGraphic::Tessellate(double tolerance) {
  // GetGeometry is virtual, so this one body serves both curves and surfaces; a plain MGraphic has
  // no wrapper and yields null.
  CGeometry *geometry = GetGeometry();
  return geometry != nullptr ? geometry->Tessellate(tolerance) : nullptr;
}

void MGraphic::GetColor(uint8_t rgb[3]) const { std::memcpy(rgb, m_color, 3); }

void MGraphic::SetColor(const uint8_t rgb[3]) { std::memcpy(m_color, rgb, 3); }

// False covers both a missing layer and a layer that does not deliver its attributes. Callers read
// the struct only after true and otherwise use their own fallback.
bool MGraphic::GetLayerInfo(LayerAttributes *out) const {
  return m_pLayer != nullptr && m_pLayer->GetAttributes(out);
}

std::string MGraphic::GetTypeName() const {
  return m_pDataBase != nullptr ? m_pDataBase->GetTypeName(GetType()) : "";
}

bool MGraphic::IsLayerHidden() const {
  LayerAttributes layer{};
  return GetLayerInfo(&layer) && !layer.visible;
}

bool MGraphic::IsPickable() const {
  LayerAttributes layer{};
  if (!GetLayerInfo(&layer)) return true;
  return layer.visible && layer.selectable;
}

// Colour-by-layer still falls back to the object's own colour when the layer gives no attributes,
// so rgb is filled on either path.
void MGraphic::DrawColor(uint8_t rgb[3]) const {
  LayerAttributes layer{};
  if (m_colorByLayer && GetLayerInfo(&layer)) {
    std::memcpy(rgb, layer.color, 3);
  } else {
    std::memcpy(rgb, m_color, 3);
  }
}

// The tests run from layer to type to colour. The colour compared is the object's own m_color,
// even when colour-by-layer makes DrawColor choose the layer's. With colourCount 3 and marks {0,
// 1, 0}, just basic colour 1 is compared; a count of 1 or more with null marks matches nothing.
bool MGraphic::MatchesColorFilter(ObjectFilter filter) const {
  if (!IsPickable()) return false;
  if ((GetType() & filter.typeMask) == 0) return false;
  if (filter.colourCount < 1) return true;
  for (int i = 0; i < filter.colourCount; ++i) {
    if (filter.colourMarks == nullptr || filter.colourMarks[i] != 1) continue;
    ColorRGB basic{};
    bsRGBFromColorRef(&basic, bsGetBasicColor(i));
    if (basic.r == m_color[0] && basic.g == m_color[1] && basic.b == m_color[2]) return true;
  }
  return false;
}

// Assigns m_type rather than adding to it, so earlier shape bits are lost; the derived versions
// call this first and then set their own type. Colour, stamp, list state and database are left as
// they are.
void MGraphic::InitAttributes() {
  m_inUse = false;
  m_name.clear();
  m_attribute = 1;
  m_pLayer = nullptr;
  m_colorByLayer = true;
  m_type = MODEL_TYPE_GRAPHIC;
}

// The list state is copied as a mask; no database list is touched here. Because m_type comes along
// with its shape bits, a cloned curve does not need to be classified again.
void MGraphic::CopyAttributesTo(MGraphic *clone) const {
  clone->m_pDataBase = m_pDataBase;
  std::memcpy(clone->m_color, m_color, 3);
  clone->m_attribute = m_attribute;
  clone->m_pLayer = m_pLayer;
  clone->m_colorByLayer = m_colorByLayer;
  clone->m_type = m_type;
  clone->m_listState = m_listState;
}

void MGraphic::TakeActiveLayer(MDataBase *db) {
  m_pDataBase = db;
  if (db == nullptr) return;
  // The layer has to be stored before GetLayerInfo is called, since that reads m_pLayer. Without a
  // database the object keeps its current layer and colour.
  m_pLayer = db->GetActiveLayer();
  LayerAttributes layer{};
  if (GetLayerInfo(&layer)) std::memcpy(m_color, layer.color, 3);
}

// ---------------------------------------------------------------------------------------------
// MCurve

MCurve::MCurve(Trace *trace, MDataBase *db) {
  // The order matters: InitAttributes resets m_pGeometry and m_type, so it must run before the
  // wrapper is stored, and ClassifyTrace reads the trace through that wrapper. A trace of one line
  // ends with type 0x8 | 0x40 = 0x48.
  InitAttributes(db);
  m_pGeometry = new CCurveGeometry(trace);
  AddType(ClassifyTrace());
}

// If intersections are still recorded for the curve, this calls into the database, which must
// therefore outlive the curve.
MCurve::~MCurve() { ReleaseGeometry(); }

// Sets m_pGeometry to null without freeing it, so it is meant for an object that holds no geometry
// yet. TakeActiveLayer has to follow the base call, which clears the layer.
void MCurve::InitAttributes(MDataBase *db) {
  MGraphic::InitAttributes();
  m_type = MODEL_TYPE_CURVE;
  m_radius = -1.0;
  m_pGeometry = nullptr;
  m_attribute = 1;
  TakeActiveLayer(db);
  m_colorByLayer = true;
}

Trace *MCurve::GetTrace() const { return m_pGeometry != nullptr ? m_pGeometry->GetTrace() : nullptr; }

CGeometry *MCurve::GetGeometry() const { return m_pGeometry; }

// Collects the kinds met as a bit set, so a case matches only when the trace holds a single kind.
// One line gives LINE and three give POLYLINE; a line plus an arc sets two bits and gives 0, as do
// two arcs or an empty trace.
int MCurve::ClassifyTrace() const {
  const Trace *trace = GetTrace();
  int counts[5] = {0, 0, 0, 0, 0};
  int kinds = 0;
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (trace != nullptr && traceNextSegment(trace, &cursor, &seg) == 1) {
    // The kind indexes counts and is used as a shift, so it is range-checked before either use.
    if (seg.kind < TRACE_SEG_POINT || seg.kind > TRACE_SEG_CIRCLE) return 0;
    ++counts[seg.kind];
    kinds |= 1 << seg.kind;
  }
  switch (kinds) {
    case 1 << TRACE_SEG_POINT:
      return counts[TRACE_SEG_POINT] == 1 ? MODEL_TYPE_POINT : 0;
    case 1 << TRACE_SEG_LINE:
      return counts[TRACE_SEG_LINE] == 1 ? MODEL_TYPE_LINE : MODEL_TYPE_POLYLINE;
    case 1 << TRACE_SEG_ARC:
      return counts[TRACE_SEG_ARC] == 1 ? MODEL_TYPE_ARC : 0;
    case 1 << TRACE_SEG_CIRCLE:
      return counts[TRACE_SEG_CIRCLE] == 1 ? MODEL_TYPE_CIRCLE : 0;
    default:
      return 0;
  }
}

// Arcs and circles use the centre through their three points; other closed traces use the
// centroid. The centre is written only on success, so after -1 it still holds the caller's value.
double MCurve::GetCenterAndRadius(Point3 *centre) const {
  const Trace *trace = GetTrace();
  if (trace == nullptr) return -1.0;
  const int shape = ClassifyTrace();
  if (shape == MODEL_TYPE_ARC || shape == MODEL_TYPE_CIRCLE) {
    RingNode *cursor = nullptr;
    TraceSegment seg{};
    if (traceNextSegment(trace, &cursor, &seg) != 1) return -1.0;
    Point3 c{};
    if (traceGetArcCenter(seg.p0, seg.p1, seg.p2, &c) != ST_OK) return -1.0;
    *centre = c;
    return std::hypot(seg.p0->x - c.x, seg.p0->y - c.y, seg.p0->z - c.z);
  }
  // For other closed shapes the radius is the distance from the centroid to the start point, so it
  // depends on where the trace starts: a square of side 2 gives about 1.414 from a corner, but 1
  // from the middle of a side.
  if (traceIsClosed(trace) != 1) return -1.0;
  Point3 c{};
  if (traceGetCentroid(trace, &c) != ST_OK) return -1.0;
  Point3 start{}, tangent{};
  traceGetEndFrame(0, trace, &start, &tangent);
  *centre = c;
  return std::hypot(start.x - c.x, start.y - c.y, start.z - c.z);
}

void MCurve::TessellateTo(double tolerance, PointChainNode *node) {
  if (m_pGeometry != nullptr) m_pGeometry->TessellateTo(tolerance, node);
}

void MCurve::ReleaseGeometry() {
  // The database drops its intersection pairs while the curve still has its trace; only then is
  // the geometry deleted.
  if (m_hasIntersections && m_pDataBase != nullptr) m_pDataBase->DropIntersections(this);
  delete m_pGeometry;
  // Clearing the pointer lets the destructor run after an explicit release without deleting the
  // wrapper twice.
  m_pGeometry = nullptr;
  // The cached boxes are recognised by trace address, and a later trace may be allocated at the
  // address just freed.
  ForgetSnapBox();
}

void MCurve::GetBoxTransformed(const PlaneFrame *frame, BBox *box) const {
  if (m_pGeometry != nullptr) m_pGeometry->GetBoxTransformed(frame, box);
}

// Without geometry the box is left as the caller passed it, so the caller must initialise it.
void MCurve::GetBox(BBox *box) const {
  if (m_pGeometry != nullptr) m_pGeometry->GetBox(box);
}

// The geometry is copied first, so a failure returns before any object is created. InitAttributes
// must precede SetGeometry, because it clears the pointer, and CopyAttributesTo, because it picks
// the active layer, which the source's layer then replaces.
MGraphic *MCurve::Clone() const {
  CGeometry *copy = m_pGeometry != nullptr ? m_pGeometry->Copy() : nullptr;
  if (copy == nullptr) return nullptr;
  auto *clone = new MCurve();
  clone->InitAttributes(m_pDataBase);
  clone->SetGeometry(static_cast<CCurveGeometry *>(copy));
  CopyAttributesTo(clone);
  clone->m_radius = m_radius;
  return clone;
}

void MCurve::Translate(const Point3 *vector) {
  // A transformation changes the trace in place, leaving address and stamp the same, so the cached
  // boxes would still look current. Each of the five transformations forgets them for this reason.
  ForgetSnapBox();
  if (m_pGeometry != nullptr) m_pGeometry->Translate(vector);
}
void MCurve::Rotate(const Point3 *centre, const Point3 *axis, double angle) {
  ForgetSnapBox();
  if (m_pGeometry != nullptr) m_pGeometry->Rotate(centre, axis, angle);
}
void MCurve::Scale(double sx, double sy, double sz) {
  ForgetSnapBox();
  if (m_pGeometry != nullptr) m_pGeometry->Scale(sx, sy, sz);
}
void MCurve::Mirror(const Point3 *point, int plane) {
  ForgetSnapBox();
  if (m_pGeometry != nullptr) m_pGeometry->Mirror(point, plane);
}
void MCurve::Transform(int inverse, const PlaneFrame *frame) {
  ForgetSnapBox();
  if (m_pGeometry != nullptr) m_pGeometry->Transform(inverse, frame);
}

void MCurve::DrawWithAttributes(const uint8_t rgb[3], int attribute, int flags) {
  Trace *trace = GetTrace();
  // The database supplies both the tolerance and the display, so a curve without one cannot be
  // drawn.
  if (trace == nullptr || IsLayerHidden() || m_pDataBase == nullptr) return;
  DrawingAttributes drawing{};
  m_pDataBase->GetDrawingAttributes(&drawing);
  ElemArray *points = m_pGeometry->Tessellate(drawing.tolerance);
  Point3 start{}, startTangent{}, seam{}, seamTangent{};
  traceGetEndFrame(0, trace, &start, &startTangent);
  traceGetEndFrame(2, trace, &seam, &seamTangent);
  m_pDataBase->GetDisplay()->DrawTrace(points, &start, &seam, &seamTangent, rgb, attribute, flags);
}

// Erase and DrawSelected also arrive here, with one more flag set. The colour is resolved the same
// way for them, and the flag is passed on to the display.
void MCurve::Draw(int flags) {
  uint8_t rgb[3];
  DrawColor(rgb);
  DrawWithAttributes(rgb, m_attribute, flags);
}

bool MCurve::HitTest(const PickPoint &pick, double *distance) {
  // The distance is set to -1.0 for a missing trace or database too, not just for a layer that
  // cannot be picked.
  if (!IsPickable() || GetTrace() == nullptr || m_pDataBase == nullptr) {
    *distance = -1.0;
    return false;
  }
  DrawingAttributes drawing{};
  m_pDataBase->GetDrawingAttributes(&drawing);
  return m_pDataBase->GetDisplay()->HitTestTrace(m_pGeometry->Tessellate(drawing.tolerance), pick, distance);
}

bool MCurve::IsInRegion(const Trace *region) {
  if (GetTrace() == nullptr || m_pDataBase == nullptr) return false;
  BBox box{};
  // A curve without a valid box is still tested, through the overload that takes none.
  if (!GetWholeBox(&box)) return m_pDataBase->GetDisplay()->IsTraceInRegion(GetTrace(), region);
  return m_pDataBase->GetDisplay()->IsTraceInRegion(GetTrace(), region, box);
}

bool MCurve::GetWholeBox(BBox *box) {
  const Trace *trace = GetTrace();
  if (trace == nullptr) return false;
  // ForgetSnapBox sets the cached address to null, which can never equal the non-null trace here,
  // so the next call recomputes the box.
  if (trace != m_wholeBoxTrace || GetStamp() != m_wholeBoxStamp) {
    bsInitBox(&m_wholeBox);
    traceGetBBox(trace, &m_wholeBox);
    // A minimum above the maximum marks a box without extent. The negative answer is cached as
    // well, so an empty curve is not measured again on each call.
    m_wholeBoxValid = trace->used != nullptr && m_wholeBox.minX <= m_wholeBox.maxX;
    m_wholeBoxTrace = trace;
    m_wholeBoxStamp = GetStamp();
  }
  if (m_wholeBoxValid) *box = m_wholeBox;
  return m_wholeBoxValid;
}

bool MCurve::GetPickDistanceBound(const PickPoint &pick, double *bound) {
  const Trace *trace = GetTrace();
  if (trace == nullptr || m_pDataBase == nullptr || m_pDataBase->GetDisplay()->GetView() == nullptr) return false;
  // Only the candidates' box is cached. The pixel distance depends on the pick and the view, so it
  // is worked out anew on each call.
  if (trace != m_snapBoxTrace || GetStamp() != m_snapBoxStamp) {
    m_snapBoxValid = CModelDisplay::GetSnapBox(trace, &m_snapBox);
    m_snapBoxTrace = trace;
    m_snapBoxStamp = GetStamp();
  }
  if (!m_snapBoxValid) return false;
  *bound = m_pDataBase->GetDisplay()->PixelDistanceToBox(m_snapBox, pick);
  return true;
}

bool MCurve::PickNearest(int mode, const PickPoint &pick, PickResult *out) {
  if (GetTrace() == nullptr || m_pDataBase == nullptr) return false;
  return m_pDataBase->GetDisplay()->PickNearestOnTrace(mode, pick, GetTrace(), out);
}

// ---------------------------------------------------------------------------------------------
// MSurface

MSurface::MSurface(Mesh *mesh, MDataBase *db) {
  // As with curves, InitAttributes clears m_pGeometry and so must run before the wrapper is
  // stored. A surface gets no shape bits beyond its basic type.
  InitAttributes(db);
  m_pGeometry = new CSurfaceGeometry(mesh);
}

MSurface::~MSurface() { ReleaseGeometry(); }

void MSurface::InitAttributes(MDataBase *db) {
  MGraphic::InitAttributes();
  m_type = MODEL_TYPE_SURFACE;
  m_pGeometry = nullptr;
  m_attribute = 1;
  TakeActiveLayer(db);
  m_colorByLayer = true;
}

Mesh *MSurface::GetMesh() const { return m_pGeometry != nullptr ? m_pGeometry->GetMesh() : nullptr; }

CGeometry *MSurface::GetGeometry() const { return m_pGeometry; }

void MSurface::ReleaseGeometry() {
  delete m_pGeometry;
  m_pGeometry = nullptr;
}

void MSurface::GetBoxTransformed(const PlaneFrame *frame, BBox *box) const {
  if (m_pGeometry != nullptr) m_pGeometry->GetBoxTransformed(frame, box);
}

void MSurface::GetBox(BBox *box) const {
  if (m_pGeometry != nullptr) m_pGeometry->GetBox(box);
}

MGraphic *MSurface::Clone() const {
  CGeometry *copy = m_pGeometry != nullptr ? m_pGeometry->Copy() : nullptr;
  if (copy == nullptr) return nullptr;
  auto *clone = new MSurface();
  // Takes the active layer and clears the geometry pointer, so the copied geometry and the
  // source's attributes have to be set after it.
  clone->InitAttributes(m_pDataBase);
  clone->SetGeometry(static_cast<CSurfaceGeometry *>(copy));
  CopyAttributesTo(clone);
  return clone;
}

void MSurface::Translate(const Point3 *vector) {
  if (m_pGeometry != nullptr) m_pGeometry->Translate(vector);
}
void MSurface::Rotate(const Point3 *centre, const Point3 *axis, double angle) {
  if (m_pGeometry != nullptr) m_pGeometry->Rotate(centre, axis, angle);
}
void MSurface::Scale(double sx, double sy, double sz) {
  if (m_pGeometry != nullptr) m_pGeometry->Scale(sx, sy, sz);
}
void MSurface::Mirror(const Point3 *point, int plane) {
  if (m_pGeometry != nullptr) m_pGeometry->Mirror(point, plane);
}
void MSurface::Transform(int inverse, const PlaneFrame *frame) {
  if (m_pGeometry != nullptr) m_pGeometry->Transform(inverse, frame);
}

// The attribute word has no effect on a mesh; it is accepted to match the common signature.
void MSurface::DrawWithAttributes(const uint8_t rgb[3], int /*attribute*/, int flags) {
  if (GetMesh() == nullptr || IsLayerHidden() || m_pDataBase == nullptr) return;
  m_pDataBase->GetDisplay()->DrawMesh(GetMesh(), rgb, flags);
}

void MSurface::Draw(int flags) {
  uint8_t rgb[3];
  DrawColor(rgb);
  DrawWithAttributes(rgb, m_attribute, flags);
}

bool MSurface::HitTest(const PickPoint &pick, double *distance) {
  if (!IsPickable() || GetMesh() == nullptr || m_pDataBase == nullptr) {
    *distance = -1.0;
    return false;
  }
  return m_pDataBase->GetDisplay()->HitTestMesh(GetMesh(), pick, distance);
}

bool MSurface::IsInRegion(const Trace *region) {
  if (GetMesh() == nullptr || m_pDataBase == nullptr) return false;
  return m_pDataBase->GetDisplay()->IsMeshInRegion(GetMesh(), region);
}

bool MSurface::PickNearest(int mode, const PickPoint &pick, PickResult *out) {
  // A surface answers only when the lowest mode bit is set: mode 3 is tried, mode 6 is refused at
  // once. The mode itself is not passed on.
  if ((mode & 1) == 0 || GetMesh() == nullptr || m_pDataBase == nullptr) return false;
  return m_pDataBase->GetDisplay()->PickNearestOnMesh(pick, GetMesh(), out);
}

// ---------------------------------------------------------------------------------------------
// Geometry wrappers

void CCurveGeometry::FreeEngine() {
  // ringFree gets the address of this local copy, so m_pEngine must be cleared separately. A
  // second call, or one after Detach, finds null and frees nothing.
  Trace *trace = GetTrace();
  if (trace != nullptr) ringFree(&trace);
  m_pEngine = nullptr;
}

void CCurveGeometry::GetBoxTransformed(const PlaneFrame *frame, BBox *box) const {
  if (GetTrace() != nullptr) traceGetBBoxTransformed(frame, GetTrace(), box);
}

void CCurveGeometry::GetBox(BBox *box) const {
  if (GetTrace() != nullptr) traceGetBBox(GetTrace(), box);
}

CGeometry *CCurveGeometry::Copy() const {
  Trace *copy = nullptr;
  if (GetTrace() == nullptr || traceCopy(GetTrace(), &copy) != ST_OK || copy == nullptr) return nullptr;
  return new CCurveGeometry(copy);
}

void CCurveGeometry::Translate(const Point3 *vector) { traceTranslate(GetTrace(), vector); }
void CCurveGeometry::Rotate(const Point3 *centre, const Point3 *axis, double angle) {
  traceRotate(GetTrace(), centre, axis, angle);
}
void CCurveGeometry::Scale(double sx, double sy, double sz) { traceScaleXYZ(GetTrace(), sx, sy, sz); }
void CCurveGeometry::Mirror(const Point3 *point, int plane) { traceMirror(GetTrace(), plane, point); }
void CCurveGeometry::Transform(int inverse, const PlaneFrame *frame) {
  if (GetTrace() != nullptr) traceTransform(inverse, frame, GetTrace());
}

ElemArray *CCurveGeometry::Tessellate(double tolerance) {
  ElemArray *points = sharedArray(&g_curvePoints);
  if (points == nullptr || GetTrace() == nullptr) return nullptr;
  // Clearing here is what invalidates the points returned by the previous curve tessellation.
  arrayClearElem(points);
  return modelStrokeTrace(tolerance, GetTrace(), points) == ST_OK ? points : nullptr;
}

void CCurveGeometry::TessellateTo(double tolerance, PointChainNode *node) {
  // The node merely borrows the shared array and must not free it. Two nodes filled one after the
  // other from two curves point to the same array, which holds the second curve's points.
  if (node != nullptr) node->points = Tessellate(tolerance);
}

void CSurfaceGeometry::FreeEngine() {
  Mesh *mesh = GetMesh();
  if (mesh != nullptr) meshFree(&mesh);
  m_pEngine = nullptr;
}

void CSurfaceGeometry::GetBoxTransformed(const PlaneFrame *frame, BBox *box) const {
  if (GetMesh() != nullptr) meshBoxInFrame(frame, GetMesh(), box);
}

void CSurfaceGeometry::GetBox(BBox *box) const {
  // Takes the box stored in the mesh instead of measuring it, so the result is as current as that
  // field.
  if (GetMesh() != nullptr) *box = GetMesh()->box;
}

CGeometry *CSurfaceGeometry::Copy() const {
  Mesh *copy = nullptr;
  if (GetMesh() == nullptr || meshCopy(GetMesh(), &copy) != ST_OK || copy == nullptr) return nullptr;
  return new CSurfaceGeometry(copy);
}

void CSurfaceGeometry::Translate(const Point3 *vector) {
  if (GetMesh() != nullptr) meshTranslate(GetMesh(), vector);
}
void CSurfaceGeometry::Rotate(const Point3 *centre, const Point3 *axis, double angle) {
  if (GetMesh() != nullptr) meshRotate(GetMesh(), centre, axis, angle);
}
void CSurfaceGeometry::Scale(double sx, double sy, double sz) {
  if (GetMesh() != nullptr) meshScaleXYZ(GetMesh(), sx, sy, sz);
}
void CSurfaceGeometry::Mirror(const Point3 *point, int plane) {
  if (GetMesh() != nullptr) meshMirror(GetMesh(), plane, point);
}
void CSurfaceGeometry::Transform(int inverse, const PlaneFrame *frame) {
  if (GetMesh() != nullptr) meshTransform(inverse, GetMesh(), frame);
}

// Joins the points of the edge curves in one array without separators. Each edge is stroked as a
// trace of its own and so keeps its start point: line edges A-B and B-C give A, B, B, C.
ElemArray *CSurfaceGeometry::Tessellate(double tolerance) {
  if (GetMesh() == nullptr) return nullptr;
  TraceList edges = nullptr;
  if (meshExtractEdgeCurves(0, GetMesh(), &edges) != ST_OK || edges == nullptr) {
    traceFreeList(&edges);
    return nullptr;
  }
  ElemArray *points = nullptr;
  int st = arrayCreateElem(int(sizeof(Point3)), kStrokeCapacity, kStrokeGrowth, &points);
  for (auto *node = static_cast<TraceListNode *>(edges); st == ST_OK && node != nullptr; node = node->next) {
    st = modelStrokeTrace(tolerance, node->trace, points);
    // The list may end in null or lead back to its head; the loop condition handles the first case
    // and this test the second, which would otherwise loop forever.
    if (node->next == static_cast<TraceListNode *>(edges)) break;
  }
  // Freed before the status is checked, so the edge curves are released on success and failure
  // alike.
  traceFreeList(&edges);
  if (st != ST_OK) {
    arrayFree(points);
    return nullptr;
  }
  return points;
}

// Existing nodes and arrays are reused: one node and three edges means two new nodes. Surplus
// nodes keep their earlier points, so the edge list tells how many nodes are current. An early
// return leaves the extracted edges and the nodes filled so far with the caller.
void CSurfaceGeometry::TessellateTo(double tolerance, PointChainNode *first, TraceList *edges) {
  if (GetMesh() == nullptr || first == nullptr || edges == nullptr) return;
  if (meshExtractEdgeCurves(0, GetMesh(), edges) != ST_OK) return;
  PointChainNode *node = first;
  for (auto *edge = static_cast<TraceListNode *>(*edges); edge != nullptr; edge = edge->next) {
    if (node->points == nullptr &&
        arrayCreateElem(int(sizeof(Point3)), kChainCapacity, kChainCapacity, &node->points) != ST_OK) {
      return;
    }
    arrayClearElem(node->points);
    if (modelStrokeTrace(tolerance, edge->trace, node->points) != ST_OK) return;
    // Tested before the chain is extended, so no empty node is added after the last edge.
    if (edge->next == nullptr || edge->next == static_cast<TraceListNode *>(*edges)) break;
    if (node->next == nullptr) node->next = new PointChainNode{nullptr, nullptr};
    node = node->next;
  }
}

// ---------------------------------------------------------------------------------------------
// Runtime classes by name

namespace {
// The map is built on the first call, so a class can be registered during static initialisation,
// whatever the order in which source files are initialised.
std::map<std::string, ModelFactory> &registry() {
  // The explicit return type is needed: a lambda returning MCurve * would not convert to
  // ModelFactory, which returns MObject *.
  static std::map<std::string, ModelFactory> classes = {
      {"MObject", []() -> MObject * { return new MObject(); }},
      {"MGraphic", []() -> MObject * { return new MGraphic(); }},
      {"MWire", []() -> MObject * { return new MWire(); }},
      {"MFace", []() -> MObject * { return new MFace(); }},
      {"MCurve", []() -> MObject * { return new MCurve(); }},
      {"MSurface", []() -> MObject * { return new MSurface(); }},
      {"CLayer", []() -> MObject * { return new CLayer(); }},
  };
  return classes;
}
}  // namespace

void modelRegisterClass(const char *name, ModelFactory factory) {
  // Registering a known name replaces its factory, built-in classes included. The map keeps its
  // own copy of the name, so the caller's string may go away afterwards.
  if (name != nullptr && factory != nullptr) registry()[name] = factory;
}

MObject *modelCreateObject(const char *name) {
  if (name == nullptr) return nullptr;
  // Uses find because operator[] would insert a null factory for an unknown name. The factories
  // use default constructors, so a curve made by the built-in entry starts without geometry or
  // database.
  const auto found = registry().find(name);
  return found != registry().end() ? found->second() : nullptr;
}
