// The read side of the model: filter and geometric queries, hit and region tests over the lists,
// the snap pick, the intersection points between curves and the engine sets.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>
#include <utility>

#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/status.h"
#include "model/CLayer.h"
#include "model/MDataBase.h"
#include "trace/trace_intersect.h"
#include "trace/trace_measure.h"

namespace {
bool passesState(const MObject *object, const CModelObjectList &list) { return (object->m_listState & list.m_mask) != 0; }
bool notTrashed(const MObject *object) { return object->m_listState != MODEL_LIST_TRASH; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Queries

MCurve *MDataBase::FindCurveOfTrace(const Trace *trace) const {
  if (trace == nullptr) return nullptr;
  for (MObject *object : m_curves.Items()) {
    auto *curve = static_cast<MCurve *>(object);
    if (notTrashed(curve) && curve->GetTrace() == trace) return curve;
  }
  return nullptr;
}

int MDataBase::IndexOfCurve(const Trace *trace) const {
  int index = 0;
  for (MObject *object : m_curves.Items()) {
    if (!notTrashed(object)) continue;
    if (trace != nullptr && static_cast<MCurve *>(object)->GetTrace() == trace) return index;
    ++index;
  }
  return -1;
}

ObjectList MDataBase::CurvesMatchingFilter(int typeMask) const {
  ObjectList out;
  CollectMatchingCurves(typeMask, 0, nullptr, &out);
  return out;
}

void MDataBase::CollectMatchingCurves(int typeMask, int colourCount, const int *colourMarks, ObjectList *out) const {
  for (MObject *object : m_curves.Items()) {
    if (!passesState(object, m_curves) || (object->GetType() & typeMask) == 0) continue;
    if (static_cast<MGraphic *>(object)->MatchesColorFilter({typeMask, colourCount, colourMarks})) {
      out->push_back(object);
    }
  }
}

void MDataBase::CollectMatchingSurfaces(int typeMask, int colourCount, const int *colourMarks,
                                        ObjectList *out) const {
  for (MObject *object : m_surfaces.Items()) {
    if (!passesState(object, m_surfaces) || (object->GetType() & typeMask) == 0) continue;
    if (static_cast<MGraphic *>(object)->MatchesColorFilter({typeMask, colourCount, colourMarks})) {
      out->push_back(object);
    }
  }
}

void MDataBase::CollectMatching(const ObjectList &list, int typeMask, int colourCount, const int *colourMarks,
                                ObjectList *out) {
  for (MObject *object : list) {
    if ((object->GetType() & typeMask) == 0) continue;
    if (static_cast<MGraphic *>(object)->MatchesColorFilter({typeMask, colourCount, colourMarks})) {
      out->push_back(object);
    }
  }
}

ObjectList MDataBase::FindCurvesByRadius(double min, double max, const ObjectList &list) {
  ObjectList out;
  for (MObject *object : list) {
    if ((object->GetType() & MODEL_TYPE_CURVE) == 0) continue;
    Point3 centre{};
    const double r = static_cast<MCurve *>(object)->GetCenterAndRadius(&centre);
    if (min - 1e-6 < r && r < max + 1e-6) out.push_back(object);
  }
  return out;
}

ObjectList MDataBase::FindCurvesParallelToPlane(const PlaneFrame *frame, const ObjectList &list) {
  ObjectList out;
  if (frame == nullptr) return out;
  const Point3 &z = frame->zAxis;
  for (MObject *object : list) {
    if ((object->GetType() & MODEL_TYPE_CURVE) == 0) continue;
    const Trace *trace = static_cast<MCurve *>(object)->GetTrace();
    int planar = 0;
    Point3 n{};
    if (trace == nullptr || traceGetPlaneNormal(1e-6, trace, &planar, &n) != 0 || planar != 1) continue;
    if (std::fabs(std::fabs(n.x * z.x + n.y * z.y + n.z * z.z) - 1.0) <= 1e-6) out.push_back(object);
  }
  return out;
}

ObjectList MDataBase::HitTestList(const PickPoint &pick, const CModelObjectList &list, int typeMask) {
  ObjectList out;
  double nearest = DBL_MAX;
  for (MObject *object : list.Items()) {
    if (!passesState(object, list) || (object->GetType() & typeMask) == 0) continue;
    double distance = 0.0;
    if (!static_cast<MGraphic *>(object)->HitTest(pick, &distance)) continue;
    if (distance < nearest) {
      nearest = distance;
      out.insert(out.begin(), object);
    } else {
      out.push_back(object);
    }
  }
  return out;
}

ObjectList MDataBase::ObjectsInRegion(const Trace *region, const CModelObjectList &list, int typeMask) {
  ObjectList out;
  // The objects of a list share their database's display: the region is stroked once.
  const MObject *first = list.Items().empty() ? nullptr : list.Items().front();
  const MDataBase *db = first != nullptr ? first->m_pDataBase : nullptr;
  std::optional<CModelDisplay::RegionQuery> query;
  if (db != nullptr && db->GetDisplay() != nullptr) query.emplace(*db->GetDisplay(), region);
  for (MObject *object : list.Items()) {
    if (!passesState(object, list) || (object->GetType() & typeMask) == 0) continue;
    if (static_cast<MGraphic *>(object)->IsInRegion(region)) out.push_back(object);
  }
  return out;
}

bool MDataBase::PickNearest(int mode, const PickPoint &pick, PickResult *out) const {
  PickResult best{};
  best.distance = DBL_MAX;
  const auto ask = [&](MObject *object, int type) {
    if ((object->GetType() & type) == 0 || !notTrashed(object)) return;
    PickResult candidate = best;
    if (static_cast<MGraphic *>(object)->PickNearest(mode, pick, &candidate) && candidate.distance < best.distance) {
      best = candidate;
    }
  };
  for (MObject *object : m_curves.Items()) {
    // A curve whose candidates all lie at least as far as the best so far cannot win: only a
    // strictly nearer candidate replaces it. Candidate distances are whole pixels, truncated.
    double bound = 0.0;
    if (best.distance != DBL_MAX && (object->GetType() & MODEL_TYPE_CURVE) != 0 &&
        static_cast<MCurve *>(object)->GetPickDistanceBound(pick, &bound) &&
        std::floor(bound - 1e-6) >= best.distance) {
      continue;
    }
    ask(object, MODEL_TYPE_CURVE);
  }
  for (MObject *object : m_surfaces.Items()) ask(object, MODEL_TYPE_SURFACE);
  if ((mode & MODEL_SNAP_INTERSECTION) != 0) {
    for (const IntersectionPair *pair = m_intersections; pair != nullptr; pair = pair->next) {
      PickResult candidate = best;
      if (m_pDisplay->PickIntersection(mode, pick, pair, &candidate) && candidate.distance < best.distance) {
        best = candidate;
      }
    }
  }
  if (best.distance == DBL_MAX) return false;
  *out = best;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Intersections

void MDataBase::AppendIntersection(IntersectionPair *pair) {
  pair->next = nullptr;
  pair->prev = m_lastIntersection;
  if (m_lastIntersection != nullptr) {
    m_lastIntersection->next = pair;
  } else {
    m_intersections = pair;
  }
  m_lastIntersection = pair;
  ++m_intersectionCount;
}

std::vector<const IntersectionPair *> MDataBase::Intersections() const {
  std::vector<const IntersectionPair *> out;
  for (const IntersectionPair *pair = m_intersections; pair != nullptr; pair = pair->next) out.push_back(pair);
  return out;
}

void MDataBase::FindIntersections(MCurve *a, MCurve *b, std::vector<IntersectionPair *> *out) {
  if (a == nullptr || b == nullptr || a == b) return;
  Trace *ta = a->GetTrace();
  Trace *tb = b->GetTrace();
  if (ta == nullptr || tb == nullptr || ta == tb) return;
  for (const Trace *trace : {ta, tb}) {
    int planar = 0;
    Point3 normal{};
    const int st = traceGetPlaneNormal(1e-6, trace, &planar, &normal);
    if (st != 0 && st != -12) return;
  }
  int flag = 0;
  if (traceIntersects(1e-14, ta, tb, &flag) != 0 || flag == 0) return;
  ElemArray *records = nullptr;
  if (arrayCreateElem(int(sizeof(TraceIntersection)), 5, 10, &records) != 0) throw std::bad_alloc();
  traceIntersect(ta, tb, records);
  const auto *found = static_cast<const TraceIntersection *>(records->data);
  for (int i = 0; i < records->count; ++i) {
    auto *pair = new IntersectionPair{nullptr, nullptr, a, b, found[i].first.point};
    m_links[a].push_back(pair);
    m_links[b].push_back(pair);
    a->m_hasIntersections = true;
    b->m_hasIntersections = true;
    out->push_back(pair);
  }
  arrayFree(records);
}

void MDataBase::ComputeIntersections() {
  // Sort and sweep over the boxes in X; the pairs keep the order of the model list.
  struct Entry {
    MCurve *curve;
    int index;
    BBox box;
  };
  std::vector<Entry> entries;
  int index = 0;
  for (MObject *object : m_curves.Items()) {
    ++index;
    if ((object->GetType() & MODEL_TYPE_CURVE) == 0 || !notTrashed(object)) continue;
    auto *curve = static_cast<MCurve *>(object);
    BBox box;
    bsInitBox(&box);
    curve->GetBox(&box);
    entries.push_back({curve, index, box});
  }
  // The sweep runs along X or Y, whichever the boxes cover more thinly (curves stacked along Y,
  // all as long as the drawing is wide, would make every X interval meet every other).
  const auto crowding = [&](double BBox::*lo, double BBox::*hi) {
    double low = 0, high = 0, covered = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      const BBox &b = entries[i].box;
      low = i == 0 ? b.*lo : std::min(low, b.*lo);
      high = i == 0 ? b.*hi : std::max(high, b.*hi);
      covered += b.*hi - b.*lo;
    }
    return high > low ? covered / (high - low) : double(entries.size());
  };
  const bool alongY = crowding(&BBox::minY, &BBox::maxY) < crowding(&BBox::minX, &BBox::maxX);
  double BBox::*const lo = alongY ? &BBox::minY : &BBox::minX;
  double BBox::*const hi = alongY ? &BBox::maxY : &BBox::maxX;
  std::vector<size_t> byX(entries.size());
  for (size_t i = 0; i < byX.size(); ++i) byX[i] = i;
  std::sort(byX.begin(), byX.end(), [&](size_t l, size_t r) {
    return entries[l].box.*lo < entries[r].box.*lo || (entries[l].box.*lo == entries[r].box.*lo && l < r);
  });
  std::vector<std::pair<size_t, size_t>> candidates;
  for (size_t i = 0; i < byX.size(); ++i) {
    const Entry &p = entries[byX[i]];
    for (size_t j = i + 1; j < byX.size(); ++j) {
      const Entry &r = entries[byX[j]];
      if (r.box.*lo > p.box.*hi) break;
      int overlap = 0;
      bsBoxesOverlap(&p.box, &r.box, &overlap);
      if (overlap != 0) candidates.emplace_back(std::min(byX[i], byX[j]), std::max(byX[i], byX[j]));
    }
  }
  std::sort(candidates.begin(), candidates.end());
  std::vector<IntersectionPair *> pairs;
  for (const auto &[first, second] : candidates) {
    pairs.clear();
    FindIntersections(entries[first].curve, entries[second].curve, &pairs);
    for (IntersectionPair *pair : pairs) AppendIntersection(pair);
  }
}

void MDataBase::UpdateIntersections(MCurve *a) {
  if (a == nullptr || !notTrashed(a)) return;
  BBox box;
  bsInitBox(&box);
  a->GetBox(&box);
  std::vector<IntersectionPair *> pairs;
  for (MObject *object : m_curves.Items()) {
    if (object == a || (object->GetType() & MODEL_TYPE_CURVE) == 0 || !notTrashed(object)) continue;
    auto *other = static_cast<MCurve *>(object);
    BBox otherBox;
    bsInitBox(&otherBox);
    other->GetBox(&otherBox);
    int overlap = 0;
    bsBoxesOverlap(&box, &otherBox, &overlap);
    if (overlap == 0) continue;
    pairs.clear();
    FindIntersections(a, other, &pairs);
    for (IntersectionPair *pair : pairs) AppendIntersection(pair);
  }
}

namespace {

// A uniform XY grid over the boxes of the model's live curves, for the curves near a box. A box
// that is not finite, has a side with min above max, or would cover too many cells is kept apart
// and offered to every query. Offering more curves than meet a box is harmless: the caller still
// tests the boxes.
class CurveBoxGrid {
public:
  struct Entry {
    MCurve *curve;
    BBox box;
  };

  explicit CurveBoxGrid(std::vector<Entry> entries) : m_entries(std::move(entries)) {
    BBox extent;
    bsInitBox(&extent);
    std::vector<size_t> gridded;
    for (size_t i = 0; i < m_entries.size(); ++i) {
      const BBox &b = m_entries[i].box;
      if (normal(b)) {
        gridded.push_back(i);
        bsUnionBoxes(&extent, &b, &extent);
      } else {
        m_apart.push_back(i);
      }
    }
    if (gridded.empty()) return;
    m_minX = extent.minX;
    m_minY = extent.minY;
    const double width = extent.maxX - extent.minX, height = extent.maxY - extent.minY;
    // About one square cell a curve; a flat extent gets one row or column.
    const double count = double(gridded.size());
    double size = std::sqrt(width * height / count);
    if (!(size > 0.0)) size = std::max(width, height) / count;
    if (!(size > 0.0) || !std::isfinite(size)) size = 1.0;
    m_cell = size;
    m_nx = cellsAlong(width);
    m_ny = cellsAlong(height);
    m_cells.assign(size_t(m_nx) * size_t(m_ny), {});
    for (size_t i : gridded) {
      const BBox &b = m_entries[i].box;
      const int x0 = column(b.minX), x1 = column(b.maxX), y0 = row(b.minY), y1 = row(b.maxY);
      if (long(x1 - x0 + 1) * long(y1 - y0 + 1) > kMaxCellsPerBox) {
        m_apart.push_back(i);
        continue;
      }
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) m_cells[size_t(y) * size_t(m_nx) + size_t(x)].push_back(i);
      }
    }
  }

  // The indices (ascending, each once) of the entries whose boxes may meet the box; every entry
  // whose box meets it is among them.
  void Near(const BBox &box, std::vector<size_t> *out) {
    out->clear();
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    if (!m_cells.empty()) {
      x0 = column(box.minX), x1 = column(box.maxX), y0 = row(box.minY), y1 = row(box.maxY);
    }
    // A box the grid cannot place, or one over more cells than there are curves: all of them.
    if (!normal(box) || double(x1 - x0 + 1) * double(y1 - y0 + 1) > double(m_entries.size())) {
      for (size_t i = 0; i < m_entries.size(); ++i) out->push_back(i);
      return;
    }
    out->insert(out->end(), m_apart.begin(), m_apart.end());
    if (!m_cells.empty() && box.maxX >= m_minX && box.maxY >= m_minY) {
      if (m_seen.size() != m_entries.size()) m_seen.assign(m_entries.size(), 0);
      ++m_stamp;
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          for (size_t i : m_cells[size_t(y) * size_t(m_nx) + size_t(x)]) {
            if (m_seen[i] == m_stamp) continue;
            m_seen[i] = m_stamp;
            out->push_back(i);
          }
        }
      }
    }
    std::sort(out->begin(), out->end());
  }

  const Entry &At(size_t i) const { return m_entries[i]; }
  size_t Count() const { return m_entries.size(); }

private:
  // Cells along a side (a very long, thin extent) and cells one box may fill before it is kept
  // apart instead.
  static constexpr int kMaxCellsAlong = 4096;
  static constexpr long kMaxCellsPerBox = 1024;

  // Finite, and min at most max on every axis.
  static bool normal(const BBox &b) {
    return std::isfinite(b.minX) && std::isfinite(b.maxX) && std::isfinite(b.minY) && std::isfinite(b.maxY) &&
           std::isfinite(b.minZ) && std::isfinite(b.maxZ) && b.minX <= b.maxX && b.minY <= b.maxY &&
           b.minZ <= b.maxZ;
  }
  int cellsAlong(double length) const {
    const double n = std::floor(length / m_cell) + 1.0;
    return n >= double(kMaxCellsAlong) ? kMaxCellsAlong : std::max(int(n), 1);
  }
  // The cell of a coordinate, clamped into the grid (the last cell of a capped side takes the rest;
  // a box beyond the grid meets its edge cells, which only offers more curves).
  int column(double x) const { return clampCell((x - m_minX) / m_cell, m_nx); }
  int row(double y) const { return clampCell((y - m_minY) / m_cell, m_ny); }
  static int clampCell(double at, int count) {
    if (!(at > 0.0)) return 0;
    if (at >= double(count - 1)) return count - 1;
    return int(at);
  }

  std::vector<Entry> m_entries;
  std::vector<size_t> m_apart;
  std::vector<std::vector<size_t>> m_cells;
  std::vector<unsigned> m_seen;
  unsigned m_stamp = 0;
  double m_minX = 0.0, m_minY = 0.0, m_cell = 1.0;
  int m_nx = 0, m_ny = 0;
};

} // namespace

void MDataBase::UpdateIntersections(const ObjectList &curves) {
  std::vector<CurveBoxGrid::Entry> entries;
  std::unordered_map<const MObject *, size_t> indexOf;
  for (MObject *object : m_curves.Items()) {
    if ((object->GetType() & MODEL_TYPE_CURVE) == 0 || !notTrashed(object)) continue;
    auto *curve = static_cast<MCurve *>(object);
    BBox box;
    bsInitBox(&box);
    curve->GetBox(&box);
    indexOf.emplace(curve, entries.size());
    entries.push_back({curve, box});
  }
  CurveBoxGrid grid(std::move(entries));
  std::vector<size_t> near;
  std::vector<IntersectionPair *> pairs;
  for (MObject *object : curves) {
    auto *a = dynamic_cast<MCurve *>(object);
    if (a == nullptr || !notTrashed(a)) continue;
    BBox box;
    const auto found = indexOf.find(a);
    if (found != indexOf.end()) {
      box = grid.At(found->second).box;
    } else {
      bsInitBox(&box);
      a->GetBox(&box);
    }
    grid.Near(box, &near);
    for (size_t i : near) {
      const CurveBoxGrid::Entry &other = grid.At(i);
      if (other.curve == a) continue;
      int overlap = 0;
      bsBoxesOverlap(&box, &other.box, &overlap);
      if (overlap == 0) continue;
      pairs.clear();
      FindIntersections(a, other.curve, &pairs);
      for (IntersectionPair *pair : pairs) AppendIntersection(pair);
    }
  }
}

void MDataBase::DropIntersections(const MCurve *a) {
  const auto found = m_links.find(a);
  if (found == m_links.end()) return;
  std::vector<IntersectionPair *> pairs = std::move(found->second);
  m_links.erase(found);
  const_cast<MCurve *>(a)->m_hasIntersections = false;
  for (IntersectionPair *pair : pairs) {
    const MCurve *other = pair->a == a ? pair->b : pair->a;
    const auto links = m_links.find(other);
    if (links != m_links.end()) {
      auto &list = links->second;
      list.erase(std::remove(list.begin(), list.end(), pair), list.end());
      if (list.empty()) {
        static_cast<MCurve *>(const_cast<MObject *>(links->first))->m_hasIntersections = false;
        m_links.erase(links);
      }
    }
    (pair->prev != nullptr ? pair->prev->next : m_intersections) = pair->next;
    (pair->next != nullptr ? pair->next->prev : m_lastIntersection) = pair->prev;
    --m_intersectionCount;
    delete pair;
  }
}

void MDataBase::RemoveIntersections(MCurve *a) {
  DropIntersections(a);
  UpdateIntersections(a);
}

// ---------------------------------------------------------------------------------------------
// Engine sets

TraceList MDataBase::CollectTraces(const ObjectList &objects, CurveSet *set) {
  while (set->traces != nullptr) {
    void *node = nullptr;
    bslistPopHead(&set->traces, &node);
    static_cast<TraceListNode *>(node)->trace = nullptr;
    bslistAppend(node, &m_spareNodes);
  }
  for (MObject *object : objects) {
    if ((object->GetType() & MODEL_TYPE_CURVE) == 0 || !notTrashed(object)) continue;
    void *node = nullptr;
    if (m_spareNodes != nullptr) {
      bslistPopHead(&m_spareNodes, &node);
    } else {
      node = std::calloc(1, sizeof(TraceListNode));
      if (node == nullptr) return nullptr;
    }
    auto *traceNode = static_cast<TraceListNode *>(node);
    *traceNode = TraceListNode{};
    traceNode->trace = static_cast<MCurve *>(object)->GetTrace();
    if (bslistAppend(traceNode, &set->traces) != 0) return nullptr;
  }
  return set->traces;
}

CurveSet *MDataBase::GetAllCurveSet() {
  if (m_pAllCurves == nullptr && cvgeomCreate(0, 0, &m_pAllCurves) != 0) return nullptr;
  CollectTraces(m_curves.Objects(), m_pAllCurves);
  GetObjectsExtents(MODEL_SCOPE_MODEL | MODEL_SCOPE_SELECTION | MODEL_KIND_CURVES, nullptr, &m_pAllCurves->box);
  m_pAllCurves->stamp = m_stamp;
  return m_pAllCurves;
}

TraceList MDataBase::GetSelectedCurveSet() {
  if (m_pSelectedCurves == nullptr && cvgeomCreate(0, 0, &m_pSelectedCurves) != 0) return nullptr;
  return CollectTraces(m_selCurves.Objects(), m_pSelectedCurves);
}

TraceList MDataBase::GetShownCurveSet() {
  if (m_pShownCurves == nullptr && cvgeomCreate(0, 0, &m_pShownCurves) != 0) return nullptr;
  ObjectList shown;
  for (MObject *object : m_curves.Items()) {
    if (!static_cast<MGraphic *>(object)->IsLayerHidden()) shown.push_back(object);
  }
  return CollectTraces(shown, m_pShownCurves);
}

Ring *MDataBase::CollectMeshes(const ObjectList &objects) {
  if (m_pPartGeom == nullptr && geomCreate(0, 0, &m_pPartGeom) != 0) return nullptr;
  Ring *meshes = m_pPartGeom->meshes;
  ringReleaseAll(meshes);
  for (MObject *object : objects) {
    if ((object->GetType() & MODEL_TYPE_SURFACE) == 0 || !notTrashed(object)) continue;
    Mesh *mesh = static_cast<MSurface *>(object)->GetMesh();
    if (mesh != nullptr && ringAppend(meshes, &mesh) != 0) return nullptr;
  }
  return meshes;
}

GeomSet *MDataBase::GetPartGeomSet() {
  if (CollectMeshes(m_surfaces.Objects()) == nullptr) return nullptr;
  GetObjectsExtents(MODEL_SCOPE_MODEL | MODEL_SCOPE_SELECTION | MODEL_KIND_SURFACES, nullptr, &m_pPartGeom->box);
  if (m_pPartGeom->stamp != m_stamp) m_pPartGeom->flags &= ~0x3;
  m_pPartGeom->stamp = m_stamp;
  return m_pPartGeom;
}

void MDataBase::FreeEngineSets() {
  // The sets' traces and meshes belong to the objects: take them out before freeing the sets.
  for (CurveSet **set : {&m_pAllCurves, &m_pSelectedCurves, &m_pShownCurves}) {
    if (*set == nullptr) continue;
    CollectTraces({}, *set);
    cvgeomFree(set);
  }
  if (m_pPartGeom != nullptr) {
    ringReleaseAll(m_pPartGeom->meshes);
    geomFree(&m_pPartGeom);
  }
  bslistFreeAll(&m_spareNodes);
  while (m_intersections != nullptr) {
    IntersectionPair *pair = m_intersections;
    m_intersections = pair->next;
    delete pair;
  }
  m_lastIntersection = nullptr;
  m_intersectionCount = 0;
  for (auto &[curve, pairs] : m_links) static_cast<MCurve *>(const_cast<MObject *>(curve))->m_hasIntersections = false;
  m_links.clear();
}
