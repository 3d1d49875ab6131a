// Plunge roughing: the tool plunges straight down from above the stock to the part at points
// spaced along parallel passes over the regions.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "core/array.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/stock.h"
#include "milling/TPOS.h"
#include "milling/path.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "milling/tah.h"
#include "milling/tahcutpat.h"
#include "milling/tahnest.h"
#include "trace/trace_arc.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/tracenest.h"

namespace {

// Roughs by single vertical strokes at sampled points. A line pattern is laid over the regions,
// and its passes are sampled twice, once against the part and once against the stock. Both runs
// walk the same nest with the same stepover, so sample k of pass i stands at the same XY place in
// both sets, and the pair decides how deep to plunge or whether to skip. Strokes are joined as
// they are written; links, lead-in, lead-out and the removal of duplicate modes follow in that
// order.
const char kStartLine[] = "Starting Plunge Roughing       ***********************************";
const char kEndLine[] = "Ending Plunge Roughing      ***********************************";
constexpr double kDegree = 0.017453292519943295;
// Samples of one pass past this count mean a stepover too small for the pass.
constexpr size_t kMaxSamples = 10000000;

// Takes an untyped pointer because it reads the engage and retract block. Type and offset must
// match the block's layout; nothing checks them.
template <typename T>
T blockField(const void *p, size_t offset) {
  T v{};
  std::memcpy(&v, static_cast<const unsigned char *>(p) + offset, sizeof v);
  return v;
}
template <typename T>
void setBlockField(void *p, size_t offset, T v) {
  std::memcpy(static_cast<unsigned char *>(p) + offset, &v, sizeof v);
}

// On a hit p is the dropped tool tip. On a miss it is the unchanged query point, so its Z says
// nothing about the surface.
struct PlungeSample {
  int32_t valid;   // 0 valid, -1 missed
  Point3 p;
};

double effectiveRadius(const MillTool *tool) {
  return tool->taperAngle > 0.0 && tool->topRadius > 0.0 ? tool->topRadius : tool->radius;
}

// The pass's points, in order.
std::vector<Point3> passPoints(const Trace *t) {
  std::vector<Point3> out;
  for (int i = 0; i < ringCount(t); ++i) {
    const auto *p = static_cast<const TracePoint *>(ringGetAt(t, i));
    out.push_back({p->x, p->y, p->z});
  }
  return out;
}

// Samples every stepover along the pass, the last one at its end when more than 1e-6 remains,
// each dropped onto the part of the projector.
int pathSamplePass(const Trace *pass, double stepover, SegmentProjector *projector, std::vector<PlungeSample> *out) {
  const std::vector<Point3> pts = passPoints(pass);
  out->clear();
  if (pts.empty()) return ST_OK;
  // Takes the rest of a step across corners. With stepover 4 and segments of 10 and 5, samples
  // fall at 0, 4 and 8 and carried becomes 2, so the next segment is sampled at 2, which is 12
  // along the pass. The loop then leaves carried at 1: the end lies 4 - 1 = 3 past the last sample
  // and gets one of its own.
  double carried = 0.0;   // length still to go to the next sample
  auto drop = [&](const Point3 &q) -> int {
    ProjPoint point{};
    point.query = q;
    int status = projDropAtPoint(projector, &point);
    if (status != ST_OK) return status;
    if (point.flags & PROJ_POINT_CONTACT)
      out->push_back({0, point.tip});
    else
      out->push_back({-1, q});
    displayFeedbackMarkerColored(2, &q);
    // The count also ends the sampling loop when stepover is 0 or too small to move s.
    return out->size() > kMaxSamples ? STATUS_ERR(ST_BAD_ARGS) : ST_OK;
  };
  int status = ST_OK;
  if (pts.size() == 1) {
    // A segment of no length files no entities: a short one from the point.
    const Point3 a = pts[0], beyond{a.x + 1e-3, a.y, a.z};
    if ((status = projSetSegment(&a, &beyond, projector)) == ST_OK &&
        (status = projCollectSegmentEntities(projector)) == ST_OK)
      status = drop(a);
    return status;
  }
  for (size_t i = 0; i + 1 < pts.size() && status == ST_OK; ++i) {
    const Point3 a = pts[i], b = pts[i + 1];
    // Length in XY only. Samples take the Z of the segment's start, so each segment is treated as
    // level.
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    // drop works with the segment the projector currently holds, so setting it and collecting its
    // entities must come before the sampling.
    if ((status = projSetSegment(&a, &b, projector)) != ST_OK) break;
    if ((status = projCollectSegmentEntities(projector)) != ST_OK) break;
    double s = i == 0 ? 0.0 : carried;
    for (; s <= len + 1e-12 && status == ST_OK; s += stepover) {
      // A repeated point makes a segment of no length; f = 0 avoids the division by zero.
      const double f = len > 0 ? s / len : 0.0;
      status = drop({a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z});
    }
    carried = s - len;
    // The pass end, when the last sample stopped short of it by more than 1e-6.
    if (status == ST_OK && i + 2 == pts.size() && stepover - carried > 1e-6) status = drop(b);
  }
  return status;
}

struct PlungeJob {
  const Stock *stock;
  double stockBottom;
  double fluteLength;
  double engageHeight;
  double linkTolerance;
  double stepover;
  bool haveLast = false;
  Point3 last{};
};

// One plunge from above the stock sample down to the part sample and back up.
int pathPlungeMove(PlungeJob &job, const Point3 &stockPoint, const Point3 &partPoint, ClsList *list) {
  const Point3 above{stockPoint.x, stockPoint.y, stockPoint.z + job.engageHeight};
  int status = ST_OK;
  if (!job.haveLast) {
    status = clsAddMotion(MOTION_CUT, list);
    if (status == ST_OK) status = clsAddPoint(&above, list);
  } else {
    // The link runs at the higher of two levels. With engageHeight 2 and linkTolerance 0.01, going
    // from a last point at Z 22 to stock at 25 gives above at 27 and linkZ = max(22, 27.01) =
    // 27.01. From a last point at 40 it stays at 40.
    const double linkZ = std::max(job.last.z, stockPoint.z + job.engageHeight + job.linkTolerance);
    status = pathoutputAddLinkMove(&job.last, &above, linkZ, list);
  }
  if (status == ST_OK) status = clsAddMotion(MOTION_CUT, list);
  if (status == ST_OK) status = clsAddPoint(&partPoint, list);
  if (status == ST_OK) status = clsAddPoint(&above, list);
  if (status == ST_OK) {
    // Each stroke ends back at above, so that is where the next link starts. Nothing is recorded
    // when a write failed.
    job.haveLast = true;
    job.last = above;
  }
  return status;
}

// Samples of every pass of every group (boundary connections skipped) with the projector.
int pathPlungePasses(Proj *proj, double stepover, BsList nest, std::vector<std::vector<PlungeSample>> *out) {
  int status = projRefresh(proj);
  if (status != ST_OK) return status;
  ElemArray *points = nullptr;
  SegmentProjector *projector = nullptr;
  status = arrayCreateElem(int(sizeof(ProjPoint)), 100, 100, &points);
  if (status == ST_OK) status = projCreateSegmentProjector(proj, points, projAppendPoint, nullptr, &projector);
  // A std::function, because the lambda has to call itself for the child nodes.
  std::function<int(BsList)> walk = [&](BsList tree) -> int {
    for (TraceNest *node : bslistRecords<TraceNest>(tree)) {
      for (TraceGroup *group : bslistRecords<TraceGroup>(node->groups))
        for (TraceListNode *pass : bslistRecords<TraceListNode>(group->traces)) {
          if (!pass->trace || pass->motionType == 103) continue;
          // Added before sampling and kept even if no sample results, so a pass has the same index
          // in the part and the stock set.
          out->emplace_back();
          int st = pathSamplePass(pass->trace, stepover, projector, &out->back());
          if (st == ST_OK && PollUserAbort()) st = STATUS_ERR(ST_ABORTED);
          if (st != ST_OK) return st;
        }
      int st = walk(node->children);
      if (st != ST_OK) return st;
    }
    return ST_OK;
  };
  if (status == ST_OK) status = walk(nest);
  // The projector was created on points, so it is released before the array.
  projFreeSegmentProjector(&projector);
  arrayFree(points);
  return status;
}

int plunge(const Stock *stock, Proj *stockProj, Proj *partProj, const MillCutParams *cut, MillEngRetParams *engRet,
           const ClearancePlane *clearance, TraceList regions, ClsList *list, PassRecord *record) {
  if (!partProj->tool || !partProj->part) return STATUS_ERR(ST_BAD_ARGS);
  PathCutFields f{};
  pathReadCutFields(cut, &f);
  if (!(f.intol >= 1e-6) && !(f.outol >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  const double t = (f.intol + f.outol) / 2;
  const MillTool *tool = partProj->tool;
  const double R = effectiveRadius(tool);

  TraceList prepared = nullptr;
  int status = traceListPrepareRegions(0, &t, regions, &prepared);
  if (status == ST_OK) status = traceListLinearize(t, &prepared);
  double clearanceZ = 0.0;
  if (status == ST_OK) status = pathGetClearancePlane(stock, partProj->part, R, nullptr, clearance, &clearanceZ);
  BBox stockBox{};
  if (status == ST_OK) status = stockGetBox(stock, &stockBox);
  double stepover = 0.0;
  if (status == ST_OK) status = pathGetStepover(cut, tool, nullptr, tool->kind == MTOOL_BALL, &stepover);
  if (status == ST_OK) status = pathoutputInitWorkArrays();
  BBox box{};
  if (status == ST_OK) status = traceListGetBBox(prepared, &box);
  // Up to here this function owns the prepared list. The nesting call below gets it by address,
  // and from then on it is not freed here.
  if (status != ST_OK) {
    traceFreeList(&prepared);
    return status;
  }

  // The height limit lies R below the lowest region: a lowest Z of 0 with R 5 gives -5.
  status = tahNestRegionsAbove(box.minZ - R, &prepared, record);
  if (status == ST_OK)
    status = tahcutpatCutPattern(f.cutMethod != 2, f.patternSide, 0, 0, 0, f.cutMethod, f.angle * kDegree, stepover,
                                 0.0, 0, 0, record->nest);
  std::vector<std::vector<PlungeSample>> partSamples, stockSamples;
  if (status == ST_OK) status = pathPlungePasses(partProj, stepover, record->nest, &partSamples);
  if (status == ST_OK) status = pathPlungePasses(stockProj, stepover, record->nest, &stockSamples);
  if (status != ST_OK) return status;

  PlungeJob job{};
  job.stock = stock;
  job.stockBottom = stockBox.minZ;
  job.fluteLength = tool->fluteLength;
  job.engageHeight = blockField<double>(engRet, 8);
  job.linkTolerance = blockField<double>(engRet, 384);
  job.stepover = stepover;
  for (size_t i = 0; i < partSamples.size() && i < stockSamples.size() && status == ST_OK; ++i) {
    const auto &ps = partSamples[i];
    const auto &ss = stockSamples[i];
    for (size_t k = 0; k < ps.size() && k < ss.size() && status == ST_OK; ++k) {
      // No stock was met at this place, so there is nothing to plunge into.
      if (ss[k].valid != 0) continue;
      Point3 bottom = ps[k].p;
      // Beside the part the stroke goes as deep as the flutes reach, but not below the stock.
      // Stock at 50 with a bottom at 0 ends at 20 for flutes of 30, and at 0 for flutes of 60.
      if (ps[k].valid != 0) {
        bottom = ss[k].p;
        bottom.z = std::max(ss[k].p.z - job.fluteLength, job.stockBottom);
      } else if (bottom.z > ss[k].p.z) {
        // The part lies above the stock here, so no material is left to take.
        continue;
      }
      status = pathPlungeMove(job, ss[k].p, bottom, list);
    }
  }
  if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  if (status != ST_OK) return status;

  // Links, low over the stock when asked.
  if (blockField<int32_t>(engRet, 380) != 0) {
    // Only this case needs heights of the stock, so the projector is made here; the other branch
    // passes a null query.
    ElemArray *points = nullptr;
    SegmentProjector *query = nullptr;
    status = projRefresh(stockProj);
    if (status == ST_OK) status = arrayCreateElem(int(sizeof(ProjPoint)), 100, 100, &points);
    if (status == ST_OK) status = projCreateSegmentProjector(stockProj, points, projAppendPoint, nullptr, &query);
    if (status == ST_OK) status = pathoutputProcessLinks(t, query, engRet, clearanceZ, list);
    projFreeSegmentProjector(&query);
    arrayFree(points);
  } else {
    status = pathoutputProcessLinks(t, nullptr, engRet, clearanceZ, list);
  }
  // Plain moves at the start and the end.
  setBlockField(engRet, 4, int32_t(1));
  if (status == ST_OK) status = pathoutputAddLeadIn(t, nullptr, nullptr, engRet, clearanceZ, list);
  setBlockField(engRet, 72, int32_t(1));
  if (status == ST_OK) status = pathoutputAddLeadOut(t, nullptr, nullptr, engRet, clearanceZ, list);
  if (status == ST_OK) status = clsRemoveDuplicateModes(list);
  return status;
}

}  // namespace

int pathPlungeRoughing(const Stock *stock, Proj *stockProj, Proj *partProj, const MillCutParams *cut,
                       MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions, ClsList *list) {
  // Regions are required here. plunge uses these pointers without testing them, so it relies on
  // the driver not to call the lambda when this is false.
  const bool present = partProj && stockProj && stock && cut && engRet && clearance && regions;
  return pathoutputRunPassDriver(kStartLine, kEndLine, present, list, [&](PassRecord *record) {
    return plunge(stock, stockProj, partProj, cut, engRet, clearance, regions, list, record);
  });
}
