// Finishing along a pattern given by the picked curves: radial spokes, a spiral, the curves
// themselves (or strokes across them, or their offsets) and passes between two curves, dropped
// onto the part and linked.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include <algorithm>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/TA2Cv.h"
#include "milling/path.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "milling/tahnest.h"
#include "milling/tar.h"
#include "milling/tas.h"
#include "trace/TraceOffset_passes.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_region.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kZero = 1e-14;

template <typename T>
T cutField(const MillCutParams *p, size_t offset) {
  T v{};
  std::memcpy(&v, reinterpret_cast<const unsigned char *>(p) + offset, sizeof v);
  return v;
}

// The block fields these drivers read.
struct PatternFields {
  double intol, outol;
  int cutMethod;      // radial: 1 reverse order; spiral: non-zero counter-clockwise
  int flagA;          // radial: 1 separate pieces; curve: 0 zigzag; between: 1 one-way
  int flagB;          // radial: 0 outward; spiral: non-zero from the outside; curve: side
  int stepoverMode;
  double distance, percent, scallop;
  int passes;
  int pattern;
  double totalWidth;
  int bothSides;
};

PatternFields readFields(const MillCutParams *cut) {
  PatternFields f{};
  f.intol = cutField<double>(cut, 8);
  f.outol = cutField<double>(cut, 16);
  f.cutMethod = cutField<int32_t>(cut, 32);
  f.flagA = cutField<int32_t>(cut, 56);
  f.flagB = cutField<int32_t>(cut, 60);
  f.stepoverMode = cutField<int32_t>(cut, 64);
  f.distance = cutField<double>(cut, 72);
  f.percent = cutField<double>(cut, 80);
  f.scallop = cutField<double>(cut, 88);
  f.passes = cutField<int32_t>(cut, 96);
  f.pattern = cutField<int32_t>(cut, 280);
  f.totalWidth = cutField<double>(cut, 288);
  f.bothSides = cutField<int32_t>(cut, 296);
  return f;
}

double effectiveRadius(const MillTool *tool) {
  return tool->taperAngle > 0.0 && tool->topRadius > 0.0 ? tool->topRadius : tool->radius;
}

// What every driver checks and measures first: tool and part, tolerances, clearance height.
struct Setup {
  PatternFields f;
  double t = 0;           // mean tolerance
  double R = 0;           // effective tool radius
  double clearanceZ = 0;
};

int setup(const Stock *stock, Proj *proj, const MillCutParams *cut, const ClearancePlane *clearance, Setup *s) {
  if (!proj->tool || !proj->part) return STATUS_ERR(ST_BAD_ARGS);
  s->f = readFields(cut);
  if (!(s->f.intol >= 1e-6) && !(s->f.outol >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  s->t = (s->f.intol + s->f.outol) / 2;
  s->R = effectiveRadius(proj->tool);
  return pathGetClearancePlane(stock, proj->part, s->R, nullptr, clearance, &s->clearanceZ);
}

// Leads, links and the clean-up of the mode words.
int finishLinks(const Stock *stock, Proj *proj, const MillEngRetParams *engRet, const Setup &s, ClsList *list) {
  if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
  int status = pathoutputFinishLinks(stock, proj, engRet, s.clearanceZ, list);
  if (status == ST_OK) status = clsRemoveDuplicateModes(list);
  return status;
}

// A positive distance or a positive percentage of the tool diameter; -2 for a step that would
// never advance.
int stepByDistance(const Setup &s, double *step) {
  switch (s.f.stepoverMode) {
    case 1:
      *step = s.f.distance;
      break;
    case 2:
      *step = s.f.percent * 2 * s.R * 0.01;
      break;
    default:
      return STATUS_ERR(ST_BAD_ARGS);
  }
  return std::isfinite(*step) && *step > kZero ? ST_OK : STATUS_ERR(ST_BAD_ARGS);
}

// The regions as the radial and spiral patterns want them: flat, linearised, nested in the
// record (which takes the prepared list over).
int nestRegions(const Setup &s, TraceList regions, PassRecord *record) {
  TraceList prepared = nullptr;
  int status = traceListPrepareRegions(TRACE_REGION_NO_SELF_CHECK, &s.t, regions, &prepared);
  if (status == ST_OK) status = traceListLinearize(s.t, &prepared);
  if (status != ST_OK) {
    traceFreeList(&prepared);
    return status;
  }
  record->loops = prepared;
  return tahnestBuildLevel(record);
}

int projectNest(Proj *proj, const ClearancePlane *clearance, const Setup &s, BsList nest, ClsList *list) {
  if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
  ProjPoint last{};
  int gapState = 1;
  return pathProjectNestPasses(0, 0.0, proj, s.clearanceZ, clearance, nest, &last, &gapState, list);
}

bool noRegions(TraceList regions) { return !regions; }

int radial(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
           const ClearancePlane *clearance, TraceList regions, ClsList *list, PassRecord *record) {
  Setup s;
  int status = setup(stock, proj, cut, clearance, &s);
  if (status != ST_OK || noRegions(regions)) return status;
  double angular = 0, linear = 0;
  const double *angularStep = nullptr, *linearStep = nullptr;
  if (s.f.stepoverMode == 0) {
    if (s.f.passes < 1) return STATUS_ERR(ST_BAD_ARGS);
    angular = s.f.passes == 1 ? kPi : 2 * kPi / (s.f.passes - 1);
    angularStep = &angular;
  } else {
    status = stepByDistance(s, &linear);
    if (status != ST_OK) return status;
    linearStep = &linear;
  }
  status = nestRegions(s, regions, record);
  if (status == ST_OK)
    status = tarRadialPasses(0.0, s.f.flagA == 1 ? 1 : 0, s.f.flagB == 0 ? 1 : 0, s.f.cutMethod, angularStep,
                             linearStep, record->nest);
  if (status == ST_OK) status = projectNest(proj, clearance, s, record->nest, list);
  if (status == ST_OK) status = finishLinks(stock, proj, engRet, s, list);
  return status;
}

int spiral(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
           const ClearancePlane *clearance, TraceList regions, ClsList *list, PassRecord *record) {
  Setup s;
  int status = setup(stock, proj, cut, clearance, &s);
  if (status != ST_OK || noRegions(regions)) return status;
  SpiralParams params{};
  int turns = 0;
  if (s.f.stepoverMode == 0) {
    if (s.f.passes < 0) return STATUS_ERR(ST_BAD_ARGS);
    turns = s.f.passes;
    params.turnCount = &turns;
  } else {
    status = stepByDistance(s, &params.pitch);
    if (status != ST_OK) return status;
  }
  status = nestRegions(s, regions, record);
  params.tolerance = s.t;
  params.z = 0.0;
  params.inward = s.f.flagB != 0;
  params.counterClockwise = s.f.cutMethod != 0;
  params.tree = record->nest;
  if (status == ST_OK) status = tasSpiralPasses(params);
  if (status == ST_OK) status = projectNest(proj, clearance, s, record->nest, list);
  if (status == ST_OK) status = finishLinks(stock, proj, engRet, s, list);
  return status;
}

// The step across the curves: mode 0 spreads the passes evenly over the total width.
int curveStep(const Setup &s, double *step) {
  if (s.f.stepoverMode != 0) return stepByDistance(s, step);
  if (s.f.passes < 1) return STATUS_ERR(ST_BAD_ARGS);
  *step = s.f.totalWidth / s.f.passes;
  return ST_OK;
}

int curve(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
          const ClearancePlane *clearance, TraceList regions, ClsList *list) {
  if (noRegions(regions)) return STATUS_ERR(PATH_ST_BAD_REGION_COUNT);
  Setup s;
  int status = setup(stock, proj, cut, clearance, &s);
  if (status != ST_OK) return status;
  const double prepareTolerance = 0.1 * s.t;
  constexpr int kFlags = TRACE_REGION_OPEN_ALLOWED | TRACE_REGION_NO_SELF_CHECK | TRACE_REGION_KEEP_Z |
                         TRACE_REGION_KEEP_ZERO_SEGMENTS;
  double step = 0;
  status = curveStep(s, &step);
  if (status != ST_OK) return status;
  TraceList prepared = nullptr, passes = nullptr;
  BsList groups = nullptr;
  status = traceListPrepareRegions(kFlags, &prepareTolerance, regions, &prepared);
  if (status == ST_OK) status = traceListLinearize(prepareTolerance, &prepared);
  ProjPoint last{};
  int gapState = 1;
  const double width = s.f.totalWidth;
  const int zigzag = s.f.flagA == 0, side = s.f.flagB == 1;
  if (status == ST_OK) {
    switch (s.f.pattern) {
      case 0:
        status = pathProjectTraceList(proj, s.clearanceZ, clearance, prepared, &last, &gapState, list);
        break;
      case 2:
        if (!(width > kZero) || !(step > kZero)) status = STATUS_ERR(ST_BAD_ARGS);
        if (status == ST_OK) status = taftraceCurveStrokes(zigzag, side, s.f.bothSides, width, step, prepared, &passes);
        if (status == ST_OK)
          status = pathProjectTraceList(proj, s.clearanceZ, clearance, passes, &last, &gapState, list);
        break;
      case 1:
        if (!(width > kZero) || !(step > kZero) || width < step) status = STATUS_ERR(ST_BAD_ARGS);
        if (status == ST_OK)
          status = TraceOffsetListForCurves(zigzag, side, s.f.bothSides, width, step, 0.5 * s.t, nullptr, prepared,
                                            &groups);
        if (status == ST_OK) status = pathProjectOffsetList(proj, s.clearanceZ, groups, list);
        break;
      default:
        // No passes: the lead-in finds no move.
        break;
    }
  }
  if (status == ST_OK) status = finishLinks(stock, proj, engRet, s, list);
  traceFreeNestList(&groups);
  traceFreeList(&passes);
  traceFreeList(&prepared);
  return status;
}

int betweenCurves(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                  const ClearancePlane *clearance, TraceList regions, ClsList *list) {
  if (bslistCount(regions) != 2) return STATUS_ERR(TA2CV_ST_NOT_TWO_CURVES);
  Setup s;
  int status = setup(stock, proj, cut, clearance, &s);
  if (status != ST_OK) return status;
  double step = 0;
  if (s.f.stepoverMode == 3) {
    if (!(s.f.scallop > kZero)) return STATUS_ERR(PATH_ST_BAD_STEPOVER);
    if (MTOOLGetCutWidth(s.f.scallop, proj->tool, &step) != ST_OK || !(step > kZero))
      return STATUS_ERR(PATH_ST_BAD_STEPOVER);
  } else {
    status = curveStep(s, &step);
    if (status == ST_OK && !(step > kZero)) status = STATUS_ERR(ST_BAD_ARGS);
    if (status != ST_OK) return status;
  }
  const int oneWay = s.f.flagA == 1 ? 1 : 0;
  TraceList curves = nullptr, rungs = nullptr;
  BsList groups = nullptr;
  // Curves closed within 1e-6 count as closed; arcs become chords.
  constexpr int kFlags = TRACE_REGION_OPEN_ALLOWED | TRACE_REGION_NO_SELF_CHECK | TRACE_REGION_KEEP_Z;
  status = traceListPrepareRegions(kFlags, nullptr, regions, &curves);
  if (status == ST_OK) status = traceListLinearize(s.t, &curves);
  if (status == ST_OK && s.f.pattern == 2) {
    status = TA2CvBetweenCurves(s.t, oneWay, 2, step, curves, &rungs);
    ProjPoint last{};
    int gapState = 1;
    if (status == ST_OK) status = pathProjectTraceList(proj, s.clearanceZ, clearance, rungs, &last, &gapState, list);
  } else if (status == ST_OK) {
    status = TA2CvBetweenCurves(s.t, 1, s.f.pattern, step, curves, &rungs);
    if (status == ST_OK) status = TA2CvProjectPasses(proj, &rungs, &groups);
    if (status == ST_OK) status = TA2CvAlongPassesOnPart(oneWay, step, proj, &groups);
    if (status == ST_OK) status = pathoutputWriteGroups(-1, s.clearanceZ, groups, nullptr, list);
  }
  if (status == ST_OK) status = finishLinks(stock, proj, engRet, s, list);
  traceFreeNestList(&groups);
  traceFreeList(&rungs);
  traceFreeList(&curves);
  return status;
}

bool present(const Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
             const ClearancePlane *clearance) {
  return proj && cut && engRet && clearance;
}

}  // namespace

int pathRadialMachining(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                        const ClearancePlane *clearance, TraceList regions, ClsList *list) {
  return pathoutputRunPassDriver("Starting Radial Finish         ***********************************",
                                 "Ending Radial Finish           ***********************************",
                                 present(proj, cut, engRet, clearance), list, [&](PassRecord *record) {
                                   return radial(stock, proj, cut, engRet, clearance, regions, list, record);
                                 });
}

int pathSpiralMachining(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                        const ClearancePlane *clearance, TraceList regions, ClsList *list) {
  return pathoutputRunPassDriver("Starting Spiral Finish         ***********************************",
                                 "Ending Spiral Finish           ***********************************",
                                 present(proj, cut, engRet, clearance), list, [&](PassRecord *record) {
                                   return spiral(stock, proj, cut, engRet, clearance, regions, list, record);
                                 });
}

int pathCurveMachining(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                       const ClearancePlane *clearance, TraceList regions, ClsList *list) {
  return pathoutputRunPassDriver("Starting Curve Finish          ***********************************",
                                 "Ending Curve Finish          ***********************************",
                                 present(proj, cut, engRet, clearance), list, [&](PassRecord *) {
                                   return curve(stock, proj, cut, engRet, clearance, regions, list);
                                 });
}

int pathBetweenCurves(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                      const ClearancePlane *clearance, TraceList regions, ClsList *list) {
  return pathoutputRunPassDriver("Starting Between 2 Curves     ***********************************",
                                 "Ending Between 2 Curves     ***********************************",
                                 present(proj, cut, engRet, clearance), list, [&](PassRecord *) {
                                   return betweenCurves(stock, proj, cut, engRet, clearance, regions, list);
                                 });
}
