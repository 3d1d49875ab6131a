/*
 * Keeps the kit's stock, part, tool and holder solids for a simulation model and turns toolpath
 * moves into cuts on the stock. Outlines are chorded into x, z lists, closed as traces and wrapped
 * in primitives. Creating or reading a model comes first and gives it stock, session, lathe and a
 * placeholder tool. Selecting a tool then fixes the session's start position and axis, and a cut
 * move runs from that stored position to the new point and stores it. Clash bits pass through the
 * shared kit state and end as marks on the current record.
 */
#include "simulation/MWInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "core/TRI.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "machining/ttool.h"
#include "simulation/CutSim.h"
#include "simulation/GBUFF.h"
#include "simulation/MWInterface_kit.h"
#include "simulation/sim.h"
#include "trace/trace_transform.h"

namespace {

// One threshold serves for coincident points, vanishing radii and thread leads, and the
// determinant of three points in line, so changing it shifts all of these tests together.
constexpr double kTiny = 1e-14;
constexpr double kPi = std::numbers::pi;
// Eight characters with no terminating zero. It is written and compared as raw bytes by sizeof, so
// string functions must not be used on it.
constexpr char kEnvMagic[8] = {'Z', 'Q', 'K', 'I', 'T', 'E', 'N', 'V'};
// The reader accepts exactly this number; raising it makes files written before unreadable unless
// readEnvironment learns the old layout.
constexpr int32_t kEnvVersion = 1;

// Read from the global table at each call, so a changed tolerance affects solids built afterwards
// and leaves existing ones as they are.
double machiningTolerance() { return g_toleranceTable.values[7]; }

int kitFailure() { return STATUS_ERR(ST_KIT_FAILURE); }

// A journalled status.
int done(const char *call, int status) {
  kitJournal(call, status);
  return status;
}

// ---- Traces and outlines ------------------------------------------------------------------------

struct TraceOwner {
  Trace *t = nullptr;
  TraceOwner() = default;
  // Copying is disabled because two owners of one ring would both free it.
  TraceOwner(const TraceOwner &) = delete;
  TraceOwner &operator=(const TraceOwner &) = delete;
  ~TraceOwner() { ringFree(&t); }
};

// A closed trace in XZ through the x, z pairs (the first point repeated at the end).
int traceOfXZ(const std::vector<double> &xz, Trace **out) {
  Trace *t = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &t);
  // Runs one pass more than there are points; the last pass wraps to index 0 and repeats the first
  // point, so three pairs give four trace points. The list must hold at least one pair, and both
  // callers check for three beforehand.
  for (size_t i = 0; status == ST_OK && i <= xz.size() / 2; ++i) {
    const size_t k = i == xz.size() / 2 ? 0 : i;
    TracePoint p{};
    p.x = xz[2 * k];
    p.z = xz[2 * k + 1];
    status = ringAppend(t, &p);
  }
  // A half-filled ring is freed here, so *out is written only for a complete trace.
  if (status != ST_OK) {
    ringFree(&t);
    return status;
  }
  *out = t;
  return ST_OK;
}

// Copies the points of a circular ring in order. The walk ends on returning to its first node,
// hence the test at the bottom of the loop. A null or empty trace gives an empty list, and a
// closed trace keeps its repeated last point.
std::vector<Point3> pointsOf(const Trace *t) {
  std::vector<Point3> out;
  if (!t || !t->used) return out;
  const auto *first = static_cast<const RingNode *>(t->used);
  const RingNode *n = first;
  do {
    const auto *p = static_cast<const TracePoint *>(n->data);
    out.push_back({p->x, p->y, p->z});
    n = n->next;
  } while (n != first);
  return out;
}

// Points more than 1e-14 apart, without the closing repeat.
void dropRepeats(std::vector<double> *xz) {
  std::vector<double> out;
  for (size_t i = 0; i + 1 < xz->size(); i += 2) {
    const double x = (*xz)[i], z = (*xz)[i + 1];
    // Measured against the last point kept, not the last one read, so a run of tiny steps still
    // yields a new point once it has moved far enough.
    if (!out.empty() && std::hypot(x - out[out.size() - 2], z - out.back()) <= kTiny) continue;
    out.push_back(x);
    out.push_back(z);
  }
  // Strips points at the end that fall on the first one. Two points must be present for a removal,
  // so at least one survives.
  while (out.size() >= 4 && std::hypot(out[0] - out[out.size() - 2], out[1] - out.back()) <= kTiny) {
    out.pop_back();
    out.pop_back();
  }
  *xz = std::move(out);
}

// Returns null when memory runs out instead of throwing; callers then free whatever they meant to
// put into the primitive.
KitPrimitive *newPrimitive(int kind) {
  auto *p = new (std::nothrow) KitPrimitive;
  if (p) p->kind = kind;
  return p;
}

// The model's stock solid becomes the kit stock (taken over; freed when it cannot be kept); the
// session and lathe that cut the old one cut the new one.
int setStockSolid(SimkitStock *s, KitModel *kit) {
  // Allocated before the old stock is touched, so on failure the kit keeps a usable stock. The
  // caller gives up `s` in either case.
  KitPrimitive *p = newPrimitive(KIT_PRIM_STOCK);
  if (!p) {
    simkitStockFree(&s);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  p->stock = s;
  kitPrimitiveFree(&kit->stockSolid);
  kit->stockSolid = p;
  // Session and lathe hold plain pointers to the stock primitive, which would dangle after the
  // free above.
  if (kit->session) kit->session->stock = p;
  if (kit->lathe) kit->lathe->stock = p;
  return ST_OK;
}

// A tool or holder primitive of the outline (x, z pairs).
KitPrimitive *toolPrimitive(int kind, int form, std::vector<double> xz) {
  dropRepeats(&xz);
  // Three points are the least that enclose an area; this is tested after the repeats are gone,
  // since they would inflate the count.
  if (xz.size() < 6) return nullptr;
  TraceOwner t;
  SimkitTool *tool = nullptr;
  // The trace is needed for building the kit tool and is released by its owner on every return;
  // the primitive keeps the point list as its outline instead.
  if (traceOfXZ(xz, &t.t) != ST_OK || simkitToolCreate(machiningTolerance(), t.t, &tool) != ST_OK) return nullptr;
  KitPrimitive *p = newPrimitive(kind);
  if (!p) {
    simkitToolFree(&tool);
    return nullptr;
  }
  p->form = form;
  p->tool = tool;
  p->outline = std::move(xz);
  return p;
}

// A solid of revolution from its left half (x <= 0) running from the top down to the axis.
KitPrimitive *rotatingPrimitive(int kind, const std::vector<double> &half) {
  std::vector<double> xz = half;
  // Walks the left half backwards and mirrors it, so the outline runs down the left side and up
  // the right. The half (-5, 20), (-5, 0), (0, 0) gains (5, 0) and (5, 20); the axis point at the
  // bottom is not doubled.
  for (size_t i = half.size(); i >= 2; i -= 2) {
    const double x = -half[i - 2], z = half[i - 1];
    if (std::fabs(x) <= kTiny && i == half.size()) continue;   // the axis point once
    xz.push_back(x);
    xz.push_back(z);
  }
  return toolPrimitive(kind, KIT_FORM_ROTATING, std::move(xz));
}

// Chord points of an arc about (cx, cz) of radius r from angle a0 over `sweep` radians, the start
// left out, within the machining tolerance.
void appendArc(double cx, double cz, double r, double a0, double sweep, std::vector<double> *xz) {
  const double tol = machiningTolerance();
  // A chord over the angle s strays from the arc by r (1 - cos(s / 2)); setting that equal to the
  // tolerance gives the step. With r = 10 and a tolerance of 0.01 the step is about 0.0894
  // radians, so a quarter turn takes 18 chords. An arc no larger than the tolerance gets
  // quarter-turn steps.
  double step = r > tol ? 2.0 * std::acos(1.0 - tol / r) : kPi / 2;
  // When tol / r is too small to change 1.0 the step comes out as zero, and dividing by it would
  // fail. The negated comparison also catches a NaN.
  if (!(step > 0)) step = kPi / 2;
  // At least one chord, so the arc's end point is added however short the sweep; the upper bound
  // limits the point count and takes precedence over the tolerance.
  const int n = std::clamp(int(std::ceil(std::fabs(sweep) / step)), 1, 4096);
  for (int k = 1; k <= n; ++k) {
    // Each angle is computed from the start rather than summed up, so rounding errors do not build
    // up towards the end point.
    const double a = a0 + sweep * k / n;
    xz->push_back(cx + r * std::cos(a));
    xz->push_back(cz + r * std::sin(a));
  }
}

// ---- Kit profile of a revolved stock ------------------------------------------------------------

// The kit's profile: lines and arcs given by their centre and sweep in degrees, chorded.
struct KitProfile {
  std::vector<double> xz;
  // Must come before addLine or addArc: it discards earlier points, and an arc reads its start
  // from the last point in the list.
  void start(double x, double z) { xz = {x, z}; }
  void addLine(double x, double z) {
    xz.push_back(x);
    xz.push_back(z);
  }
  void addArc(double cx, double cz, double sweepDegrees) {
    // Copied out first, because appendArc grows the same vector. The radius follows from this
    // point and the centre, so the arc joins the profile without a gap.
    const double x0 = xz[xz.size() - 2], z0 = xz.back();
    const double r = std::hypot(x0 - cx, z0 - cz);
    appendArc(cx, cz, r, std::atan2(z0 - cz, x0 - cx), sweepDegrees * kPi / 180.0, &xz);
  }
};

// Centre of the circle through three points in XZ; false when they are in line.
bool circleThrough(const TracePoint &a, const TracePoint &b, const TracePoint &c, double *cx, double *cz) {
  // Four times the signed area of the triangle abc, so it vanishes for points in line and for
  // coincident points. For (0, 0), (2, 0), (0, 2) it is 8 and the centre comes out as (1, 1).
  const double d = 2.0 * (a.x * (b.z - c.z) + b.x * (c.z - a.z) + c.x * (a.z - b.z));
  if (std::fabs(d) < kTiny) return false;
  const double a2 = a.x * a.x + a.z * a.z, b2 = b.x * b.x + b.z * b.z, c2 = c.x * c.x + c.z * c.z;
  *cx = (a2 * (b.z - c.z) + b2 * (c.z - a.z) + c2 * (a.z - b.z)) / d;
  *cz = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
  return true;
}

// The arc's sweep in radians: end - start, or 2 pi - start + end when the end angle is not larger
// (angles in [0, 2 pi)); negative for a clockwise arc.
double arcSweep(double start, double end, bool clockwise) {
  const auto norm = [](double a) {
    // fmod keeps the sign of its argument, so a negative angle needs a full turn added to land in
    // the range the comparisons below expect.
    a = std::fmod(a, 2 * kPi);
    return a < 0 ? a + 2 * kPi : a;
  };
  start = norm(start);
  end = norm(end);
  // From 350 to 10 degrees this gives -340 clockwise, while the line below gives 360 - 350 + 10 =
  // 20 the other way. Equal angles count as a full turn in both directions.
  if (clockwise) return -(start > end ? start - end : 2 * kPi - end + start);
  return end > start ? end - start : 2 * kPi - start + end;
}

// Walks the trace segment by segment: the first one supplies the start point and each one then
// continues from the end of the list. A profile without segments is reported as ST_NULL_REF.
int buildKitProfile(const Trace *profile, KitProfile *out) {
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  bool first = true;
  while (traceNextSegment(profile, &cursor, &seg)) {
    if (first) {
      out->start(seg.p0->x, seg.p0->z);
      first = false;
    }
    switch (seg.kind) {
      case TRACE_SEG_LINE:
        if (std::hypot(seg.p1->x - seg.p0->x, seg.p1->z - seg.p0->z) >= kTiny) out->addLine(seg.p1->x, seg.p1->z);
        break;
      case TRACE_SEG_ARC:
      case TRACE_SEG_CIRCLE: {
        // An arc is given by start, a point on the way and end. For a circle the centre and
        // direction come from p0, p1 and p2.
        const TracePoint &a = *seg.p0, &m = *seg.p1, &e = seg.kind == TRACE_SEG_ARC ? *seg.p2 : *seg.p3;
        double cx = 0, cz = 0;
        // Three points in line have no centre, so the segment becomes a straight line to its end.
        if (!circleThrough(a, m, seg.kind == TRACE_SEG_ARC ? e : *seg.p2, &cx, &cz)) {
          out->addLine(e.x, e.z);
          break;
        }
        // The sign tells the direction from start through the middle point to the end, positive
        // being counterclockwise with x to the right and z up. From (1, 0) through (0.7, 0.7) to
        // (0, 1) it is 0.4, so the sweep is +90 degrees.
        const double cross = (m.x - a.x) * (e.z - a.z) - (m.z - a.z) * (e.x - a.x);
        double sweep = 0;
        if (seg.kind == TRACE_SEG_CIRCLE) {
          // A circle takes its direction from its first three points and covers a full turn either
          // way.
          const double c2 = (m.x - a.x) * (seg.p2->z - a.z) - (m.z - a.z) * (seg.p2->x - a.x);
          sweep = c2 < 0 ? -2 * kPi : 2 * kPi;
        } else {
          // Coincident ends have to be dropped here, since arcSweep would make a full circle out
          // of two equal angles.
          if (std::hypot(e.x - a.x, e.z - a.z) < kTiny) break;
          sweep = arcSweep(std::atan2(a.z - cz, a.x - cx), std::atan2(e.z - cz, e.x - cx), cross < 0);
        }
        out->addArc(cx, cz, sweep * 180.0 / kPi);
        break;
      }
      default: break;
    }
  }
  if (first) return STATUS_ERR(ST_NULL_REF);
  return ST_OK;
}

// ---- Records of the stepper ---------------------------------------------------------------------

const Mop *operationOf(const SimStepper *s) {
  // The ring node stores a pointer to the operation, not the operation itself, hence the extra
  // dereference. Null when the stepper has no current operation.
  if (!s || !s->currentOperation || !s->currentOperation->data) return nullptr;
  return *static_cast<Mop *const *>(s->currentOperation->data);
}

KitModel *kitOf(const SimStepper *s) { return s && s->model ? s->model->kit : nullptr; }

// The matrix holds the images of the list's axes one after another: x in m[0..2], y in m[3..5], z
// in m[6..8]. The point (1, 0, 0) maps to the origin plus m[0..2].
Point3 worldOf(const ClsList *list, const Point3 &p) {
  const double *o = list->origin, *m = list->matrix;
  return {o[0] + p.x * m[0] + p.y * m[3] + p.z * m[6], o[1] + p.x * m[1] + p.y * m[4] + p.z * m[7],
          o[2] + p.x * m[2] + p.y * m[5] + p.z * m[8]};
}

// The same mapping without the origin, since a direction must not be shifted.
Point3 axisOf(const ClsList *list, const Point3 &a) {
  const double *m = list->matrix;
  return {a.x * m[0] + a.y * m[3] + a.z * m[6], a.x * m[1] + a.y * m[4] + a.z * m[7],
          a.x * m[2] + a.y * m[5] + a.z * m[8]};
}

// The tool pointer is untyped and the kind alone says what it points to, so it has to be checked
// before the cast. Other kinds give null.
const TurnTool *turnToolOf(const Mop *op) {
  return op && op->tool && op->tool->kind == TOOL_KIND_TURN ? static_cast<const TurnTool *>(op->tool->tool) : nullptr;
}

// The position of a turning move: the point less the tip offset when the list holds programmed
// points, mapped into the world.
Point3 turnPosition(const SimStepper *s, const Mop *op, const Point3 &p) {
  Point3 q = p;
  const TurnTool *tool = turnToolOf(op);
  // The offset depends on the approach type and the insert, so it needs turnParams and a turning
  // tool, and applies when programmedPoint is 0. Otherwise the point is mapped as it stands.
  if (tool && op->turnParams && op->programmedPoint == 0 && mopGetClass(op) == MOP_CLASS_TURNING) {
    Point3 off{0, 0, 0};
    ttoolGetTipOffset(op->turnParams->cut.approachType, tool, &off);
    // Subtracted in list coordinates, before the mapping; taken off afterwards it would be wrong
    // for a rotated list.
    q.x -= off.x;
    q.y -= off.y;
    q.z -= off.z;
  }
  return worldOf(s->cls, q);
}

// ---- Clash marks --------------------------------------------------------------------------------

void reportClashes(int32_t bits) {
  KitState &st = kitState();
  // A move without clashes leaves the flags alone. They add up until markClashes moves them to the
  // record and clears them.
  if (!bits) return;
  st.clashSeen = 1;
  st.clashTool = st.clashTool || (bits & SIMKIT_CLASH_TOOL) != 0;
  st.clashHolder = st.clashHolder || (bits & SIMKIT_CLASH_HOLDER) != 0;
}

void markClashes(SimStepper *s, const KitPrimitive *tool) {
  KitState &st = kitState();
  ClsRecord *r = s->currentRecord;
  if (r) {
    // Marks from an earlier pass over this record go first, so the record shows the outcome of the
    // latest move; its other mark bits stay.
    r->mark &= ~(KIT_MARK_TOOL_CLASH | KIT_MARK_HOLDER_CLASH);
    if (st.clashSeen) {
      // On a transfer move the tool is set to collide, so tool and holder are marked separately.
      // On a cutting move the tool belongs in the stock, and a reported clash counts as the
      // holder's.
      if (tool && tool->interactType == KIT_INTERACT_COLLIDE) {
        if (st.clashTool) r->mark |= KIT_MARK_TOOL_CLASH;
        if (st.clashHolder) r->mark |= KIT_MARK_HOLDER_CLASH;
      } else {
        r->mark |= KIT_MARK_HOLDER_CLASH;
      }
    }
  }
  // Cleared even without a record, or the clash would be charged to the next move.
  st.clashSeen = st.clashTool = st.clashHolder = 0;
}

// ---- Model pieces -------------------------------------------------------------------------------

int appendKitTool(CutSimModel *model, KitTool *tool) {
  // The ring is made on first use and stores pointers, so the KitTool stays a separate allocation.
  // On failure the caller still owns it.
  if (!model->tools) {
    const int status = ringCreate(int(sizeof(KitTool *)), &model->tools);
    if (status != ST_OK) return status;
  }
  return ringAppend(model->tools, &tool);
}

// Moves the KitTools made for `ref` from tools to retiredTools.
int retireToolsOf(CutSimModel *model, const ToolRef *ref) {
  if (!model->tools || !model->tools->used) return ST_OK;
  // Nodes are gathered first and moved afterwards, because releasing one during the walk would
  // break the link to the next and the test for the end.
  std::vector<RingNode *> found;
  const auto *first = static_cast<RingNode *>(model->tools->used);
  RingNode *n = const_cast<RingNode *>(first);
  do {
    // Matched by the address of the ToolRef. The placeholder and turning tools are stored with a
    // null reference and so are not matched here.
    if ((*static_cast<KitTool **>(n->data))->toolRef == ref) found.push_back(n);
    n = n->next;
  } while (n != first);
  for (RingNode *node : found) {
    if (!model->retiredTools) {
      const int status = ringCreate(int(sizeof(KitTool *)), &model->retiredTools);
      if (status != ST_OK) return status;
    }
    KitTool *kt = *static_cast<KitTool **>(node->data);
    // Appended before it is released from the old ring, so a failed append leaves the tool where
    // it was.
    int status = ringAppend(model->retiredTools, &kt);
    if (status != ST_OK) return status;
    ringReleaseNode(node, model->tools);
  }
  return ST_OK;
}

// The session gets borrowed pointers. The solids belong to the KitTool in the model's ring and
// have to outlive their use by the session.
void addToSession(KitModel *kit, KitPrimitive *tool, KitPrimitive *holder) {
  KitSession *s = kit->session;
  if (!s) return;
  if (tool) s->prims.push_back(tool);
  if (holder) s->prims.push_back(holder);
}

// A new KitTool of the solids, appended to tools and current in the model.
int takeTool(CutSimModel *model, KitModel *kit, int stamp, int placeholder, const ToolRef *ref, KitPrimitive *tool,
             KitPrimitive *holder) {
  // Allocated with calloc because MWInterfaceFreeKitTool releases it with free. This function
  // takes over both solids and frees them itself on failure, so callers must not.
  auto *kt = static_cast<KitTool *>(std::calloc(1, sizeof(KitTool)));
  if (!kt) {
    kitPrimitiveFree(&tool);
    kitPrimitiveFree(&holder);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  *kt = KitTool{stamp, placeholder, tool, holder, ref};
  const int status = appendKitTool(model, kt);
  if (status != ST_OK) {
    // Also frees the two solids, which the KitTool owns by now.
    MWInterfaceFreeKitTool(&kt);
    return status;
  }
  addToSession(kit, tool, holder);
  // Done after the append has succeeded, so neither kit nor session is left pointing at freed
  // solids.
  kit->toolSolid = tool;
  kit->holderSolid = holder;
  if (kit->session) {
    kit->session->tool = tool;
    kit->session->holder = holder;
  }
  return ST_OK;
}

// The placeholder insert "Dummy" for the units.
int placeholderTool(int metric, CutSimModel *model, KitModel *kit) {
  // The insert's sizes are millimetres and are scaled for inch models, where 12.7 becomes 0.5.
  const double u = metric ? 1.0 : 1.0 / 25.4;
  TurnTool *dummy = nullptr;
  int status = ttoolCreate("Dummy", 0.8 * u, 12.7 * u, 4.76 * u, 0, 0, 0, 0, 0, 0, 80, 5, 5, TURN_ORIENT_OD_FORWARD, 0,
                           TURN_INSERT_DIAMOND, &dummy);
  if (status != ST_OK) return status;
  KitPrimitive *tool = MWInterfaceCreateTurningTool(0, dummy, dummy->outline);
  KitPrimitive *holder = tool ? MWInterfaceCreateTurningHolder(0, dummy, dummy->outline) : nullptr;
  // The primitives carry their own outlines, so the tool record can go as soon as both are built.
  ttoolFree(&dummy);
  if (!tool || !holder) {
    kitPrimitiveFree(&tool);
    kitPrimitiveFree(&holder);
    return kitFailure();
  }
  // A null reference keeps retireToolsOf from matching the placeholder with a real tool.
  return takeTool(model, kit, TRINextStamp(), 1, nullptr, tool, holder);
}

// Zeroed memory leaves the pointers null, so MWInterfaceDestroySession can take a model that is
// only partly built. It must be released with free, not delete.
KitModel *newKitModel() {
  auto *kit = static_cast<KitModel *>(std::calloc(1, sizeof(KitModel)));
  if (!kit) return nullptr;
  if (ringCreate(int(sizeof(KitColourSet)), &kit->colourSets) != ST_OK) {
    std::free(kit);
    return nullptr;
  }
  return kit;
}

// Session and lathe over the stock, the kit's default colours.
int openSession(KitModel *kit, int type) {
  kit->session = new (std::nothrow) KitSession;
  kit->lathe = new (std::nothrow) KitLathe;
  // If one of the two was allocated it stays in the kit, and the callers release it through
  // MWInterfaceDestroySession.
  if (!kit->session || !kit->lathe) return STATUS_ERR(ST_NO_MEMORY);
  kit->session->type = type;
  // The stock solid has to be in the kit already; later replacements reach session and lathe
  // through setStockSolid.
  kit->session->stock = kit->stockSolid;
  kit->lathe->stock = kit->stockSolid;
  kitState().executeMode = type == 1 ? LI_EXECUTE_REN_VI_POLYGONS : LI_EXECUTE_REN_RV_POLYGONS;
  return MWInterfaceSetStockColors(kit);
}

// ---- Environment --------------------------------------------------------------------------------

int writeEnvironment(const KitModel *kit, SafeWriter *w) {
  // Writes magic, version, session type and stock in that order, and readEnvironment reads them in
  // the same order. After the first failure the remaining steps are skipped and that status is
  // returned.
  if (!kit || !kit->stockSolid || !kit->stockSolid->stock) return STATUS_ERR(ST_NULL_REF);
  int status = binWriteBytes(w, kEnvMagic, sizeof kEnvMagic);
  if (status == ST_OK) status = binWriteInt32(w, kEnvVersion);
  // A kit without a session is written as type 1, one of the two values the reader accepts.
  if (status == ST_OK) status = binWriteInt32(w, kit->session ? kit->session->type : 1);
  if (status == ST_OK) status = simkitStockWrite(kit->stockSolid->stock, w);
  return status;
}

int readEnvironment(BinReader *r, int32_t *type, SimkitStock **stock) {
  char magic[8];
  int status = binReadBytes(r, magic, sizeof magic);
  int32_t version = 0;
  if (status == ST_OK) status = binReadInt32(r, &version);
  if (status == ST_OK) status = binReadInt32(r, type);
  // Has to precede the header test, since a short read could leave the magic bytes unset.
  if (status != ST_OK) return status;
  // The stock is read only after the header has passed, so a foreign file is refused before its
  // contents are taken for a solid.
  if (std::memcmp(magic, kEnvMagic, sizeof magic) != 0 || version != kEnvVersion || (*type != 1 && *type != 2))
    return STATUS_ERR(ST_READ_FAILED);
  return simkitStockRead(r, stock);
}

// The ring holds pointers to KitTools, so the node's data is dereferenced twice. A tool may lack
// either solid.
void hideRing(const Ring *ring) {
  if (!ring || !ring->used) return;
  const auto *first = static_cast<const RingNode *>(ring->used);
  const RingNode *n = first;
  do {
    const KitTool *kt = *static_cast<KitTool *const *>(n->data);
    if (kt->toolSolid) kt->toolSolid->visible = 0;
    if (kt->holderSolid) kt->holderSolid->visible = 0;
    n = n->next;
  } while (n != first);
}

// ---- Rotating tools -----------------------------------------------------------------------------

// Left half (x <= 0, top down to the axis) of a flat, ball or bull-nose cutter.
std::vector<double> millHalf(double R, double r, double L) {
  // With R = 5, r = 1 and L = 20 the outline runs (-5, 20), (-5, 1), along a quarter arc about
  // (-4, 1) to (-4, 0) and then to the axis at (0, 0).
  std::vector<double> h = {-R, L};
  if (r <= kTiny) {
    h.insert(h.end(), {-R, 0.0});
  } else {
    // A corner larger than the cutter is cut back to its radius; at r = R the arc is centred on
    // the axis and the result is a ball end.
    r = std::min(r, R);
    h.insert(h.end(), {-R, r});
    appendArc(-R + r, r, r, kPi, kPi / 2, &h);
  }
  // A ball's arc already ends on the axis, while the other forms still need the bottom drawn to
  // it.
  if (std::fabs(h[h.size() - 2]) > kTiny) h.insert(h.end(), {0.0, 0.0});
  return h;
}

}  // namespace

// ---- Model and tools ----------------------------------------------------------------------------

int MWInterfaceCreateModel(int metric, int level, const GeomSet *part, Stock *stock, CutSimModel *model) {
  if (!stock || !model) return done("MWInterfaceCreateModel", STATUS_ERR(ST_NULL_REF));
  // A kit that is already attached is refused, because overwriting the pointer would lose it.
  if (!kitState().started || model->verifyMode == 0 || model->kit)
    return done("MWInterfaceCreateModel", kitFailure());
  if (stock->kind < STOCK_MODEL || stock->kind > STOCK_TURN_PART_CYLINDER)
    return done("MWInterfaceCreateModel", kitFailure());
  KitModel *kit = newKitModel();
  if (!kit) return done("MWInterfaceCreateModel", STATUS_ERR(ST_NO_MEMORY));
  GBuff *grid = nullptr;
  int status = MWInterfaceCreateStockSolid(1, level, part, stock, &grid, kit);
  // Stock creation may hand over the height grid it built; only the kit solid is needed here.
  GBUFFFree(&grid);
  // MWInterfaceCreateStockSolid can return ST_OK without making a solid, and the session must not
  // open without one.
  if (status == ST_OK && !kit->stockSolid) status = kitFailure();
  if (status == ST_OK) status = openSession(kit, 1);
  // The placeholder goes last: nothing needs taking back from the model's rings after it.
  if (status == ST_OK) status = placeholderTool(metric, model, kit);
  if (status != ST_OK) {
    MWInterfaceDestroySession(&kit);
    return done("MWInterfaceCreateModel", status);
  }
  // Attached once everything has succeeded, so a failed call leaves the model without a kit.
  model->kit = kit;
  // Records the mode the session was opened for; MWInterfaceSelectTool compares the two to decide
  // whether a reset is due.
  model->sessionMode = model->verifyMode;
  return done("MWInterfaceCreateModel", ST_OK);
}

void MWInterfaceDestroySession(KitModel **kit) {
  if (!kit || !*kit) return;
  KitModel *k = *kit;
  // The execute mode is shared state outside the kit, so it has to be reset along with it.
  kitState().executeMode = 0;
  // Session and lathe come from new and the kit from calloc, hence delete here and free below.
  // Tool and holder solids are not freed: they belong to the KitTools in the model's rings.
  delete k->session;
  delete k->lathe;
  kitPrimitiveFree(&k->stockSolid);
  kitPrimitiveFree(&k->partSolid);
  ringFree(&k->colourSets);
  std::free(k);
  *kit = nullptr;
  kitJournal("MWInterfaceDestroySession", ST_OK);
}

// Frees the KitTool with its two solids and nulls the pointer. Kit and session may still refer to
// these solids, so the caller must not use them through those afterwards.
void MWInterfaceFreeKitTool(KitTool **tool) {
  if (!tool || !*tool) return;
  kitPrimitiveFree(&(*tool)->toolSolid);
  kitPrimitiveFree(&(*tool)->holderSolid);
  std::free(*tool);
  *tool = nullptr;
}

void MWInterfaceFreeToolRing(Ring **tools) {
  if (!tools || !*tools) return;
  if ((*tools)->used) {
    const auto *first = static_cast<RingNode *>((*tools)->used);
    RingNode *n = const_cast<RingNode *>(first);
    do {
      // The ring knows its elements just as pointers, so what they point to has to be freed before
      // the ring goes.
      MWInterfaceFreeKitTool(static_cast<KitTool **>(n->data));
      n = n->next;
    } while (n != first);
  }
  ringFree(tools);
}

// Picks one of three ways: a turned profile, a single box cell, or a sampled height grid. The grid
// is written only in the last case, so the caller must set its pointer to null before the call.
int MWInterfaceCreateStockSolid(int revolve, int level, const GeomSet *part, Stock *stock, GBuff **grid,
                                KitModel *kit) {
  if (!stock || !kit) return STATUS_ERR(ST_NULL_REF);
  const int kind = stock->kind;
  // Kinds outside the range are not an error; the kit keeps the stock it had.
  if (kind < STOCK_BOX || kind > STOCK_TURN_PART_CYLINDER) return ST_OK;
  // Regions and part offsets are sampled even when a revolved solid is asked for.
  const bool revolved = revolve && kind != STOCK_PART_OFFSET && kind != STOCK_REGIONS && kind >= STOCK_MODEL;
  if (revolved) return MWInterfaceCreateRevolvedStock(stock->profile, kit);
  GBuff *g = nullptr;
  int status = ST_OK;
  if (kind <= STOCK_TOOLPATH_BOX) {
    // A box: one cell over the stock box, from its bottom to its top.
    BBox box = stock->box;
    if (!bsIsBoxSet(&box)) return STATUS_ERR(ST_BAD_ARGS);
    const double top = box.maxZ;
    SimkitSampledGrid sg{box.minX, box.minY, box.maxX - box.minX, box.maxY - box.minY, 1, 1, box.minZ, &top};
    SimkitStock *s = nullptr;
    if (simkitStockCreateSampled(machiningTolerance(), &sg, &s) != ST_OK) return kitFailure();
    return setStockSolid(s, kit);
  }
  status = stockBuildGrid(stock->metric, level, part, stock, &g);
  if (status == ST_OK && !g) status = STATUS_ERR(ST_NULL_REF);
  if (status == ST_OK) status = MWInterfaceCreateSampledStock(stock, g, kit);
  // The grid passes to the caller only on success and when asked for; otherwise it is freed here.
  if (status == ST_OK && grid) {
    *grid = g;
  } else {
    GBUFFFree(&g);
  }
  return status;
}

int MWInterfaceCreateRevolvedStock(const Trace *profile, KitModel *kit) {
  if (!profile || !kit) return STATUS_ERR(ST_NULL_REF);
  const double tol = machiningTolerance();
  // Written as a negation so that a NaN tolerance is refused too.
  if (!(tol >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  KitProfile kp;
  // Chording grows vectors, which may throw; the exception is turned into a status here.
  try {
    const int status = buildKitProfile(profile, &kp);
    if (status != ST_OK) return status;
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  // The profile closes on its first point.
  if (kp.xz.size() >= 4 && std::hypot(kp.xz[0] - kp.xz[kp.xz.size() - 2], kp.xz[1] - kp.xz.back()) > kTiny)
    kp.addLine(kp.xz[0], kp.xz[1]);
  // Takes the closing point off again, because traceOfXZ adds one itself; left in, the trace would
  // end in two equal points.
  dropRepeats(&kp.xz);
  TraceOwner t;
  SimkitStock *s = nullptr;
  // Too few points, a failed trace and a profile the kit rejects all come back as KIT_ERR_SOLID.
  if (kp.xz.size() < 6 || traceOfXZ(kp.xz, &t.t) != ST_OK || simkitStockCreate(tol, t.t, &s) != ST_OK)
    return STATUS_ERR(KIT_ERR_SOLID);
  return setStockSolid(s, kit);
}

// Copies the heights into the kit's order. In a grid of 3 by 2 cells, the cell i = 1, j = 0 is
// read at index 0 + 1 * 2 = 2 and written at index 0 * 3 + 1 = 1.
int MWInterfaceCreateSampledStock(const Stock * /*stock*/, const GBuff *grid, KitModel *kit) {
  if (!grid || !kit || !grid->heights) return STATUS_ERR(ST_NULL_REF);
  // Multiplied in 64 bits, so a product too large for an int is caught by the limit below instead
  // of wrapping past it.
  const int64_t n = int64_t(grid->countX) * grid->countY;
  if (grid->countX < 1 || grid->countY < 1 || n > SIMKIT_MAX_SAMPLES) return kitFailure();
  std::vector<double> heights;
  try {
    heights.resize(size_t(n));
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  // The grid's cells by x then y; the kit's by y then x. A sample at a cell centre fills the cell
  // around it.
  for (int i = 0; i < grid->countX; ++i)
    for (int j = 0; j < grid->countY; ++j)
      heights[size_t(j) * grid->countX + i] = grid->heights[size_t(j) + size_t(i) * grid->countY];
  // The grid's minimum is the centre of its first cell, so the corner lies half a step lower: with
  // minX = 0 and a step of 2 that cell spans -1 to 1.
  const SimkitSampledGrid sg{grid->minX - grid->stepX / 2, grid->minY - grid->stepY / 2, grid->stepX, grid->stepY,
                             grid->countX, grid->countY, grid->baseZ, heights.data()};
  SimkitStock *s = nullptr;
  if (simkitStockCreateSampled(machiningTolerance(), &sg, &s) != ST_OK) return kitFailure();
  return setStockSolid(s, kit);
}

int MWInterfaceCreateTriangleSolid(int slot, const GeomSet *set, KitModel *kit) {
  if (!set || !kit) return STATUS_ERR(ST_NULL_REF);
  if (slot != 3) return kitFailure();
  SimkitPart *part = nullptr;
  const int status = simkitPartCreate(set, &part);
  // A plain failure here is reported as a missing reference; other errors pass through unchanged.
  if (status == ST_FAILURE) return STATUS_ERR(ST_NULL_REF);
  if (status != ST_OK) return status;
  KitPrimitive *p = newPrimitive(KIT_PRIM_PART);
  if (!p) {
    simkitPartFree(&part);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  p->part = part;
  // The old part goes once the new one is complete. The session's part pointer is not updated
  // here; MWInterfaceComparePartStock and MWInterfaceResetSession set it from the kit.
  kitPrimitiveFree(&kit->partSolid);
  kit->partSolid = p;
  return ST_OK;
}

KitPrimitive *MWInterfaceCreateHolderSolid(double diameter, double start, double length) {
  const double r = std::fabs(diameter) / 2;
  // A holder without width or length is left out, and callers have to expect null. A negative
  // diameter counts by its size.
  if (r < kTiny || length < kTiny) return nullptr;
  // A plain cylinder: diameter 1.5, start 3 and length 1.5 give (-0.75, 4.5), (-0.75, 3), (0, 3),
  // which is then mirrored.
  return rotatingPrimitive(KIT_PRIM_HOLDER, {-r, start + length, -r, start, 0.0, start});
}

KitPrimitive *MWInterfaceCreateProfileTool(const Trace *outline, double length) {
  std::vector<Point3> pts = pointsOf(outline);
  if (pts.size() < 2) return nullptr;
  // From the tip up: a profile given from the top down is read the other way.
  if (pts.front().z > pts.back().z) std::reverse(pts.begin(), pts.end());
  std::vector<double> up;
  for (const Point3 &p : pts) {
    // Both sides of the axis are folded to the left, where rotatingPrimitive expects its half.
    up.push_back(-std::fabs(p.x));
    up.push_back(p.z);
    // The point at the tool's length is the last one taken. If no point lies at that height the
    // whole profile is used.
    if (std::fabs(p.z - length) <= kTiny) break;
  }
  std::vector<double> half;
  // Turned round to run from the top down in whole pairs, so that x stays in front of its z.
  for (size_t i = up.size(); i >= 2; i -= 2) {
    half.push_back(up[i - 2]);
    half.push_back(up[i - 1]);
  }
  return rotatingPrimitive(KIT_PRIM_TOOL, half);
}

namespace {

// The outline's points less the reference point, as x (the radius: the outline's y) and z (the
// axis: its x).
KitPrimitive *turningPrimitive(int kind, const TurnTool *tool, const Trace *outline) {
  Trace *linear = nullptr;
  // Arcs are broken into chords first, since toolPrimitive joins its points by straight lines.
  if (traceLinearize(machiningTolerance(), outline, &linear) != ST_OK) return nullptr;
  std::vector<double> xz;
  for (const Point3 &p : pointsOf(linear)) {
    // Moves the reference point to the origin and swaps the axes: with the reference at (2, 1),
    // the outline point (10, 4) becomes x = 3, z = 8.
    xz.push_back(p.y - tool->noseCentreY);
    xz.push_back(p.x - tool->noseCentreX);
  }
  ringFree(&linear);
  return toolPrimitive(kind, KIT_FORM_TURNING, std::move(xz));
}

}  // namespace

KitPrimitive *MWInterfaceCreateTurningTool(int /*approach*/, const TurnTool *tool, const Trace *insertProfile) {
  if (!tool || !insertProfile) return nullptr;
  KitPrimitive *p = turningPrimitive(KIT_PRIM_TOOL, tool, insertProfile);
  if (p) {
    // The insert lies evenly about y = 0; a thickness of 4 reaches from -2 to 2.
    p->yFrom = -tool->thickness / 2;
    p->yTo = tool->thickness / 2;
  }
  return p;
}

KitPrimitive *MWInterfaceCreateTurningHolder(int approach, const TurnTool *tool, const Trace *insertProfile) {
  if (!tool || !insertProfile) return nullptr;
  TraceOwner outline;
  if (ringCreate(int(sizeof(TracePoint)), &outline.t) != ST_OK ||
      ttoolBuildOutline(approach, tool, insertProfile, outline.t) != ST_OK || !outline.t->used)
    return nullptr;
  KitPrimitive *p = turningPrimitive(KIT_PRIM_HOLDER, tool, outline.t);
  if (p) {
    const double w = tool->thickness;
    // The holder is 2.5 thicknesses deep and sits mostly on one side of the insert, which
    // orientation decides. For a thickness of 4 it spans -9 to 1, or -1 to 9 for the backward
    // orientations.
    const bool backward = tool->orientation == TURN_ORIENT_OD_BACKWARD || tool->orientation == TURN_ORIENT_ID_BACKWARD;
    p->yFrom = backward ? -w / 4 : -2.25 * w;
    p->yTo = backward ? 2.25 * w : w / 4;
  }
  return p;
}

int MWInterfaceCreateToolSolids(CutSimModel *model, const ToolRef *ref, KitModel *kit) {
  if (!model || !ref || !kit || !ref->tool) return STATUS_ERR(ST_NULL_REF);
  double holderStart = 0, stampOfTool = 0;
  (void)stampOfTool;
  int stamp = 0;
  KitPrimitive *tool = nullptr;
  if (ref->kind == TOOL_KIND_DRILL) {
    const auto *d = static_cast<const DrillTool *>(ref->tool);
    // Serves as the lower end of the default holder when the tool brings no usable holder of its
    // own.
    holderStart = d->length;
    stamp = d->stamp;
    tool = MWInterfaceCreateProfileTool(d->profile, d->length);
  } else if (ref->kind == TOOL_KIND_MILL) {
    const auto *m = static_cast<const MillTool *>(ref->tool);
    holderStart = m->length;
    stamp = m->stamp;
    switch (m->kind) {
      case MTOOL_FLAT: tool = rotatingPrimitive(KIT_PRIM_TOOL, millHalf(m->radius, 0, m->length)); break;
      // A ball end is a corner radius equal to the cutter's radius; the flat end above passes
      // zero.
      case MTOOL_BALL: tool = rotatingPrimitive(KIT_PRIM_TOOL, millHalf(m->radius, m->radius, m->length)); break;
      case MTOOL_CORNER_RADIUS:
      case 4: tool = rotatingPrimitive(KIT_PRIM_TOOL, millHalf(m->radius, m->cornerRadius, m->length)); break;
      default: tool = MWInterfaceCreateProfileTool(m->profile, m->length); break;
    }
  } else {
    return kitFailure();
  }
  if (!tool) return kitFailure();
  // Holder kinds 0 and 1 use their own sizes. With another kind or none, a cylinder of diameter
  // 1.5 and length 1.5 is placed on top of the tool.
  KitPrimitive *holder = ref->holder && (ref->holder->kind == 0 || ref->holder->kind == 1)
                             ? MWInterfaceCreateHolderSolid(ref->holder->shankWidth, ref->holder->totalLength,
                                                            ref->holder->holderLength)
                             : MWInterfaceCreateHolderSolid(1.5, holderStart, 1.5);
  if (holder) holder->interactType = KIT_INTERACT_COLLIDE;
  // Follows the building of the new solids, so a tool that cannot be built leaves the previous
  // ones in the active ring. They are moved rather than freed because the session's list still
  // points to their solids.
  int status = retireToolsOf(model, ref);
  if (status != ST_OK) {
    kitPrimitiveFree(&tool);
    kitPrimitiveFree(&holder);
    return status;
  }
  if (model->verifyMode != 0) {
    tool->visible = 0;
    if (holder) holder->visible = 0;
  }
  return takeTool(model, kit, stamp, 0, ref, tool, holder);
}

int MWInterfaceCreateTurningToolSolids(CutSimModel *model, const Mop *op, const ToolRef *ref, KitModel *kit) {
  if (!model || !op || !ref || !kit) return STATUS_ERR(ST_NULL_REF);
  // Turning solids are accepted in a session of type 1 only.
  if (!kit->session || kit->session->type != 1) return kitFailure();
  const TurnTool *t = ref->kind == TOOL_KIND_TURN ? static_cast<const TurnTool *>(ref->tool) : nullptr;
  if (!t || !t->outline || !op->turnParams) return kitFailure();
  const int approach = op->turnParams->cut.approachType;
  KitPrimitive *tool = MWInterfaceCreateTurningTool(approach, t, t->outline);
  // Tried only once the insert exists; both must succeed, or whichever was made is freed.
  KitPrimitive *holder = tool ? MWInterfaceCreateTurningHolder(approach, t, t->outline) : nullptr;
  if (!tool || !holder) {
    kitPrimitiveFree(&tool);
    kitPrimitiveFree(&holder);
    return kitFailure();
  }
  holder->interactType = KIT_INTERACT_COLLIDE;
  // Passed with a null reference, so a later tool change does not retire it by its ToolRef.
  return takeTool(model, kit, TRINextStamp(), 0, nullptr, tool, holder);
}

// Points an existing session back at the kit's present stock and part and restores its type,
// execute mode and facet tolerance. It creates nothing, so the session has to exist.
int MWInterfaceResetSession(KitModel *kit) {
  if (!kit || !kit->session) return STATUS_ERR(ST_NULL_REF);
  KitState &st = kitState();
  st.meshFacetTolerance = 0.01;
  kit->session->type = 1;
  kit->session->stock = kit->stockSolid;
  kit->session->part = kit->partSolid;
  st.executeMode = LI_EXECUTE_REN_VI_HYBRID;
  return done("MWInterfaceResetSession", ST_OK);
}

// ---- Stepping -----------------------------------------------------------------------------------

int MWInterfaceSelectTool(int level, SimStepper *stepper) {
  const Mop *op = operationOf(stepper);
  KitModel *kit = kitOf(stepper);
  // A stepper without operation, tool, kit or list has nothing to select, which counts as success.
  if (!op || !op->tool || !kit || !stepper->cls) return ST_OK;
  CutSimModel *model = stepper->model;
  // The first cut starts where the previous record ended, so the position comes from the previous
  // point and not the current one.
  const Point3 position = worldOf(stepper->cls, stepper->previousPoint);
  // A session already opened for verification puts the mode back to 1 if it was switched off
  // meanwhile.
  if (model->sessionMode != 0 && model->verifyMode == 0) model->verifyMode = 1;
  // The opposite case: verification was switched on after the session was set up without it, so
  // the session is reset before the tool is made.
  if (model->sessionMode == 0 && model->verifyMode != 0) {
    int status = MWInterfaceResetSession(kit);
    if (status != ST_OK) return done("MWInterfaceSelectTool", status);
    model->sessionMode = model->verifyMode;
  }
  int status = MWInterfaceCreateToolSolids(model, op->tool, kit);
  if (status != ST_OK) return done("MWInterfaceSelectTool", status);
  double radius = 0;
  if (op->tool->kind == TOOL_KIND_DRILL) radius = static_cast<const DrillTool *>(op->tool->tool)->radius;
  if (op->tool->kind == TOOL_KIND_MILL) radius = static_cast<const MillTool *>(op->tool->tool)->radius;
  // A finer level divides ten tolerances: at 0.01, level 1 gives 0.1 and level 10 gives 0.01. The
  // next line also limits it to a tenth of the radius, so a tool of radius 0.5 gets at most 0.05.
  double facet = machiningTolerance() * 10.0 / std::clamp(level, 1, 10);
  if (radius > 0) facet = std::min(facet, 0.1 * radius);
  KitSession *s = kit->session;
  kit->toolSolid->facetTolerance = facet;
  s->tool = kit->toolSolid;
  // Mode 2 runs without a holder, overriding the one takeTool has just put into the session.
  s->holder = model->verifyMode == 2 ? nullptr : kit->holderSolid;
  s->position = position;
  const double *m = stepper->cls->matrix;
  // In mode 2 the axis comes from the record; otherwise it is the list's own z axis, the third
  // triple of the matrix.
  s->axis = model->verifyMode == 2 ? axisOf(stepper->cls, stepper->currentAxis) : Point3{m[6], m[7], m[8]};
  return done("MWInterfaceSelectTool", ST_OK);
}

int MWInterfaceSelectTurnTool(int /*level*/, SimStepper *stepper) {
  const Mop *op = operationOf(stepper);
  KitModel *kit = kitOf(stepper);
  if (!op || !op->tool || !kit || !stepper->cls || stepper->model->sessionMode != 1) return ST_OK;
  CutSimModel *model = stepper->model;
  // Uses the same tip correction as MWInterfaceCutTurnMove. If the two differed, the first move
  // would start off the path.
  const Point3 position = turnPosition(stepper, op, stepper->previousPoint);
  int status = ST_OK;
  // Other operations on the lathe, such as drilling, get a rotating tool, and the cut moves tell
  // them apart by the primitive's form.
  if (mopGetClass(op) == MOP_CLASS_TURNING) {
    status = MWInterfaceCreateTurningToolSolids(model, op, op->tool, kit);
  } else {
    status = MWInterfaceCreateToolSolids(model, op->tool, kit);
  }
  if (status != ST_OK) return done("MWInterfaceSelectTurnTool", status);
  KitLathe *lathe = kit->lathe;
  lathe->origin = {0, 0, 0};
  lathe->xAxis = {1, 0, 0};
  lathe->zAxis = {0, 0, 1};
  lathe->started = 1;
  lathe->spindleAngle = lathe->lastSpindleAngle = 0;
  KitSession *s = kit->session;
  kit->toolSolid->facetTolerance = machiningTolerance();
  // Made visible again, since MWInterfaceCreateToolSolids hides new solids while verifying.
  kit->toolSolid->visible = 1;
  s->tool = kit->toolSolid;
  s->position = position;
  s->axis = {0, 0, 1};
  // Reference directions by insert and approach direction.
  const TurnTool *t = turnToolOf(op);
  const int a = op->turnParams ? op->turnParams->cut.approachType : 0;
  const Point3 pX{1, 0, 0}, mX{-1, 0, 0}, pZ{0, 0, 1}, mZ{0, 0, -1};
  // Cleared first because some combinations below set nothing, for example approach 0 with
  // orientation 2; the previous tool's directions must not remain.
  lathe->referenceSet = 0;
  auto set = [lathe](const Point3 &u, const Point3 &v) {
    lathe->reference[0] = u;
    lathe->reference[1] = v;
    lathe->referenceSet = 1;
  };
  if (t) {
    // The order of the tests matters: parting tools ignore the approach, grooving and threading
    // tools depend on it alone, and the rest mostly on approach and orientation together.
    if (ttoolIsParting(t)) {
      set(pX, pZ);
    } else if (ttoolIsGroove(t) || ttoolIsThread(t)) {
      if (a == 0) set(pX, pZ);
      else if (a == 2) set(pZ, mX);
      else if (a == 1) set(mX, mZ);
    } else if (a == 0 && t->orientation == 0) {
      set(pX, pZ);
    } else if (a == 0 && t->orientation == 1) {
      set(pX, mZ);
    } else if (a == 2) {
      set(pX, pZ);
    } else if (a == 1 && t->orientation == 2) {
      set(mX, pZ);
    } else if (a == 1 && t->orientation == 3) {
      set(mX, mZ);
    }
  }
  s->holder = kit->holderSolid && stepper->noHolder == 0 ? kit->holderSolid : nullptr;
  if (s->holder) s->holder->visible = 1;
  return done("MWInterfaceSelectTurnTool", ST_OK);
}

int MWInterfaceCutMove(SimStepper *stepper) {
  KitModel *kit = kitOf(stepper);
  if (!kit || !stepper->cls || !kit->session || !kit->stockSolid) return ST_OK;
  KitSession *s = kit->session;
  // The session's tool has precedence and the kit's is the fallback. With neither the move is
  // skipped and reported as done.
  KitPrimitive *tool = s->tool ? s->tool : kit->toolSolid;
  if (!tool || !tool->tool) return ST_OK;
  const Point3 to = worldOf(stepper->cls, stepper->currentPoint);
  const bool transfer = stepper->feedKind == FEED_TRANSFER;
  // markClashes reads this later: set to collide, the tool itself can be marked; set to cut, it
  // cannot.
  tool->interactType = transfer ? KIT_INTERACT_COLLIDE : KIT_INTERACT_CUT;
  if (s->holder) s->holder->interactType = KIT_INTERACT_COLLIDE;
  const SimkitTool *holder = s->holder ? s->holder->tool : nullptr;
  // Kept in a local until the cut has succeeded, so a failed move leaves the session's axis
  // unchanged.
  Point3 axis = s->axis;
  // In mode 2 the axis may change with each record; otherwise the one from tool selection holds.
  if (stepper->model->verifyMode == 2) axis = axisOf(stepper->cls, stepper->currentAxis);
  int32_t bits = 0;
  int status = ST_OK;
  // A rotating tool needs its axis for the sweep, while a turning insert is moved without one.
  if (tool->form == KIT_FORM_ROTATING) {
    status = simkitCutDrillMove(kit->stockSolid->stock, tool->tool, holder, &s->position, &to, &axis,
                                transfer ? 1 : 0, &bits);
  } else {
    status = simkitCutMove(kit->stockSolid->stock, tool->tool, holder, &s->position, &to, transfer ? 1 : 0, &bits);
  }
  // The kit's own errors are folded into the one kit failure status. Position and axis stay at the
  // start of the move.
  if (status != ST_OK) return done("MWInterfaceCutMove", status == ST_KIT_FAILURE ? status : kitFailure());
  s->position = to;
  s->axis = axis;
  // The bits have to reach the shared state first, because markClashes reads them there and clears
  // them.
  reportClashes(bits);
  markClashes(stepper, tool);
  return done("MWInterfaceCutMove", ST_OK);
}

int MWInterfaceCutTurnMove(SimStepper *stepper, int last) {
  KitModel *kit = kitOf(stepper);
  const Mop *op = operationOf(stepper);
  if (!kit || !op || !stepper->cls || !kit->session || !kit->stockSolid) return ST_OK;
  KitSession *s = kit->session;
  KitPrimitive *tool = s->tool ? s->tool : kit->toolSolid;
  if (!tool || !tool->tool) return ST_OK;
  const Point3 to = turnPosition(stepper, op, stepper->currentPoint);
  const bool transfer = stepper->feedKind == FEED_TRANSFER;
  tool->interactType = transfer ? KIT_INTERACT_COLLIDE : KIT_INTERACT_CUT;
  if (s->holder) s->holder->interactType = KIT_INTERACT_COLLIDE;
  const SimkitTool *holder = s->holder ? s->holder->tool : nullptr;
  SimkitStock *stock = kit->stockSolid->stock;
  int32_t bits = 0;
  int status = ST_OK;
  if (tool->form == KIT_FORM_ROTATING) {
    // On the lathe a rotating tool is taken to lie along the spindle, whatever the record's axis
    // says.
    const Point3 axis{0, 0, 1};
    status = simkitCutDrillMove(stock, tool->tool, holder, &s->position, &to, &axis, transfer ? 1 : 0, &bits);
  } else {
    const double lead = op->turnParams ? op->turnParams->cut.threadPitch : 0.0;
    // A lead too small to divide by cuts the move as any other.
    if (op->type == MOP_TURN_THREADING && stepper->feedKind == FEED_CUT && std::fabs(lead) > kTiny) {
      const double length = std::sqrt((to.x - s->position.x) * (to.x - s->position.x) +
                                      (to.y - s->position.y) * (to.y - s->position.y) +
                                      (to.z - s->position.z) * (to.z - s->position.z));
      // One turn for each lead travelled: 30 along a lead of 1.5 is 20 turns, or 7200 degrees. The
      // sign of the lead is dropped, so the angle is not negative.
      const double angle = length / std::fabs(lead) * 360.0;
      kit->lathe->orientation = 0;
      // lastSpindleAngle holds the turn of this move alone, while spindleAngle sums the threading
      // moves since the tool was selected.
      kit->lathe->lastSpindleAngle = angle;
      kit->lathe->spindleAngle += angle;
      status = simkitCutThreadMove(stock, tool->tool, holder, &s->position, &to, angle, transfer ? 1 : 0, &bits);
    } else {
      status = simkitCutMove(stock, tool->tool, holder, &s->position, &to, transfer ? 1 : 0, &bits);
    }
  }
  if (status != ST_OK) return done("MWInterfaceCutTurnMove", status == ST_KIT_FAILURE ? status : kitFailure());
  // Stored before the flush below, since the stock has been cut by now even if flushing fails.
  s->position = to;
  // After the final move the tool and holder are hidden and the stock is flushed.
  if (last) {
    tool->visible = 0;
    if (s->holder) s->holder->visible = 0;
    status = simkitStockFlush(stock);
    if (status != ST_OK) return done("MWInterfaceCutTurnMove", status);
  }
  reportClashes(bits);
  markClashes(stepper, tool);
  return done("MWInterfaceCutTurnMove", ST_OK);
}

// ---- Stock --------------------------------------------------------------------------------------

int MWInterfaceTranslateStock(const GeomSet *part, Stock *stock, const Point3 *v) {
  if (!stock || !stock->model || !stock->model->kit || !v) return STATUS_ERR(ST_NULL_REF);
  KitModel *kit = stock->model->kit;
  int status = ST_OK;
  if (stock->profile && stock->kind >= STOCK_MODEL && stock->kind != STOCK_REGIONS) {
    // A turned stock slides along its axis only.
    if (std::fabs(v->x) > kTiny || std::fabs(v->y) > kTiny) return done("MWInterfaceTranslateStock", kitFailure());
    // The shift is made on a copy, so the stock's own profile is unchanged if building fails.
    TraceOwner moved;
    status = traceCopy(stock->profile, &moved.t);
    if (status == ST_OK && moved.t->used) {
      const auto *first = static_cast<RingNode *>(moved.t->used);
      const RingNode *n = first;
      do {
        // Each node is moved, a repeated closing point included, so a closed profile stays closed.
        static_cast<TracePoint *>(n->data)->z += v->z;
        n = n->next;
      } while (n != first);
    }
    // Rebuilds the solid from the profile, so cuts made before the move are not in the new stock.
    if (status == ST_OK) status = MWInterfaceCreateRevolvedStock(moved.t, kit);
  } else {
    // The stock module has moved the stock's geometry and box already.
    status = MWInterfaceCreateStockSolid(1, stock->gridFineness, part, stock, nullptr, kit);
    if (status == ST_OK && kit->session) kit->session->stock = kit->stockSolid;
    if (status == ST_OK && kit->lathe) kit->lathe->stock = kit->stockSolid;
  }
  // A session of type 2 keeps its own execute mode after the rebuild.
  if (status == ST_OK && kit->session && kit->session->type == 2) kitState().executeMode = LI_EXECUTE_REN_RV_POLYGONS;
  return done("MWInterfaceTranslateStock", status);
}

int MWInterfaceGetStockBox(const KitModel *kit, BBox *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (!kit || !kit->stockSolid || !kit->stockSolid->stock) return STATUS_ERR(ST_NULL_REF);
  BBox box;
  if (simkitStockBounds(kit->stockSolid->stock, &box) != ST_OK) return kitFailure();
  // The kit's single-precision bounds.
  const double v[6] = {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ};
  float f[6];
  // Rounding to single precision can move a bound slightly in either direction, so the box should
  // not be compared exactly with double values.
  for (int i = 0; i < 6; ++i) f[i] = static_cast<float>(v[i]);
  *out = BBox{f[0], f[1], f[2], f[3], f[4], f[5]};
  return ST_OK;
}

int MWInterfaceSaveModel(const char *path, const Stock *stock) {
  if (!stock || !stock->model || !stock->model->kit) return done("MWInterfaceSaveModel", STATUS_ERR(ST_NULL_REF));
  if (!path || !path[0]) return done("MWInterfaceSaveModel", STATUS_ERR(ST_WRITE_FAILED));
  SafeWriter w;
  if (safeWriterOpen(path, &w) != ST_OK) return done("MWInterfaceSaveModel", STATUS_ERR(ST_WRITE_FAILED));
  int status = writeEnvironment(stock->model->kit, &w);
  if (status != ST_OK) {
    // Once the writer is open, each path ends in either abandon or commit.
    safeWriterAbandon(&w);
    return done("MWInterfaceSaveModel", status);
  }
  return done("MWInterfaceSaveModel", safeWriterCommit(&w));
}

int MWInterfaceLoadModel(const char *path, Stock *stock) {
  // The kit has to hold a stock primitive already, because the loaded stock is put into it rather
  // than replacing it.
  if (!stock || !stock->model || !stock->model->kit || !stock->model->kit->stockSolid)
    return done("MWInterfaceLoadModel", STATUS_ERR(ST_NULL_REF));
  std::FILE *f = path && path[0] ? std::fopen(path, "rb") : nullptr;
  if (!f) return done("MWInterfaceLoadModel", STATUS_ERR(ST_FILE_NOT_FOUND));
  const int64_t size = fileioBytesLeft(f);
  BinReader r;
  // The reader is limited to the bytes left in the file; a size that cannot be found counts as
  // zero, so reading then fails instead of running on.
  binReaderInit(&r, f, size < 0 ? 0 : uint64_t(size));
  int32_t type = 0;
  SimkitStock *s = nullptr;
  const int status = readEnvironment(&r, &type, &s);
  std::fclose(f);
  if (status != ST_OK) return done("MWInterfaceLoadModel", status);
  CutSimModel *model = stock->model;
  KitModel *kit = model->kit;
  // The old stock is freed after the read has succeeded, so a bad file changes nothing. The
  // primitive itself stays, which keeps the pointers in session and lathe valid.
  simkitStockFree(&kit->stockSolid->stock);
  kit->stockSolid->stock = s;
  if (model->verifyMode != 0) {
    if (kit->toolSolid) kit->toolSolid->visible = 0;
    if (kit->holderSolid) kit->holderSolid->visible = 0;
    // The rings are covered too, because tools used earlier have solids of their own besides the
    // current pair.
    hideRing(model->tools);
    hideRing(model->retiredTools);
  }
  return done("MWInterfaceLoadModel", ST_OK);
}

int MWInterfaceWriteArchive(const CutSimModel *model, SafeWriter *file) {
  if (!model || !model->kit || !file) return STATUS_ERR(ST_NULL_REF);
  // The same block as in a saved model, placed in a writer the caller opened and has to commit or
  // abandon.
  return done("MWInterfaceWriteArchive", writeEnvironment(model->kit, file));
}

int MWInterfaceReadArchive(BinReader *file, int metric, CutSimModel *model) {
  if (!file || !model) return STATUS_ERR(ST_NULL_REF);
  // Reading needs a model without a kit, since the new one would displace it unfreed.
  if (model->kit) return kitFailure();
  int32_t type = 0;
  SimkitStock *s = nullptr;
  int status = readEnvironment(file, &type, &s);
  if (status != ST_OK) return done("MWInterfaceReadArchive", status);
  KitModel *kit = newKitModel();
  KitPrimitive *p = kit ? newPrimitive(KIT_PRIM_STOCK) : nullptr;
  // Covers both failures: without a kit no primitive is tried. The destroy call below accepts a
  // null kit.
  if (!p) {
    simkitStockFree(&s);
    MWInterfaceDestroySession(&kit);
    return done("MWInterfaceReadArchive", STATUS_ERR(ST_NO_MEMORY));
  }
  p->stock = s;
  // From here the kit owns the stock, so destroying the kit is all the cleanup a later failure
  // needs.
  kit->stockSolid = p;
  status = openSession(kit, type);
  if (status == ST_OK) status = placeholderTool(metric, model, kit);
  if (status != ST_OK) {
    MWInterfaceDestroySession(&kit);
    return done("MWInterfaceReadArchive", status);
  }
  model->kit = kit;
  return done("MWInterfaceReadArchive", ST_OK);
}

int MWInterfaceExportStl(double facetTolerance, const KitModel *kit, const char *path) {
  if (!kit || !kit->stockSolid || !kit->stockSolid->stock) return done("MWInterfaceExportStl", STATUS_ERR(ST_NULL_REF));
  // Also kept in the shared state, where it stays in force after the export.
  kitState().meshFacetTolerance = facetTolerance;
  const int status = simkitStockWriteStl(kit->stockSolid->stock, facetTolerance, "ZQ Simulation Model", path);
  return done("MWInterfaceExportStl", status);
}

// ---- Comparison, section ------------------------------------------------------------------------

int MWInterfaceComparePartStock(double t, const GeomSet *part, Stock *stock) {
  if (!stock || !stock->model || !stock->model->kit) return done("MWInterfaceComparePartStock", STATUS_ERR(ST_NULL_REF));
  // The negated test refuses NaN as well as zero and negative values, and the second one refuses
  // infinity.
  if (!(t > 0) || !std::isfinite(t)) return done("MWInterfaceComparePartStock", STATUS_ERR(ST_BAD_ARGS));
  KitModel *kit = stock->model->kit;
  // The part solid is built on the first call and reused, so `part` has no effect again until
  // MWInterfaceEndComparison has freed it.
  if (!kit->partSolid) {
    const int status = MWInterfaceCreateTriangleSolid(3, part, kit);
    if (status != ST_OK) return done("MWInterfaceComparePartStock", status);
  }
  KitSession *s = kit->session;
  if (!s) return done("MWInterfaceComparePartStock", kitFailure());
  s->part = kit->partSolid;
  // Four limits divide the deviation into five bands: t = 0.3 gives -0.3, -0.1, 0.1 and 0.3, the
  // middle band being on the part.
  s->limits[0] = -t;
  s->limits[1] = -t / 3;
  s->limits[2] = t / 3;
  s->limits[3] = t;
  s->comparing = 1;
  if (s->type == 1) kitState().executeMode = LI_EXECUTE_REN_VI_RT_TARGET_DIFF;
  kitState().targetDiff = 1;
  return done("MWInterfaceComparePartStock", ST_OK);
}

void MWInterfaceEndComparison(KitModel *kit) {
  if (!kit) return;
  kitPrimitiveFree(&kit->partSolid);
  KitState &st = kitState();
  st.targetDiff = 0;
  if (kit->session) {
    // The session borrowed the part freed above, so its pointer has to be cleared in the same
    // call.
    kit->session->part = nullptr;
    kit->session->comparing = 0;
    if (kit->session->type == 1) st.executeMode = LI_EXECUTE_REN_VI_HYBRID;
  }
  kitJournal("MWInterfaceEndComparison", ST_OK);
}

int MWInterfaceSliceProfile(const Point3 *point, const Point3 *normal, const KitModel *kit, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // Emptied before anything else is checked, so an earlier section does not survive a failed call.
  // Without a stock the result is an empty list and success.
  traceFreeList(out);
  if (!kit || !kit->stockSolid || !kit->stockSolid->stock) return ST_OK;
  if (!point || !normal) return STATUS_ERR(ST_BAD_ARGS);
  TraceList slice = nullptr;
  int status = simkitStockSection(kit->stockSolid->stock, point, normal, &slice);
  if (status != ST_OK) {
    traceFreeList(&slice);
    return done("MWInterfaceSliceProfile", status == ST_NO_MEMORY ? status : kitFailure());
  }
  // Each loop's vertices once, in order, closed by its first point.
  for (auto *node = static_cast<TraceListNode *>(slice); status == ST_OK && node;) {
    std::vector<Point3> pts = pointsOf(node->trace);
    // Neighbouring vertices count as equal when their coordinate differences add up to 1e-14 or
    // less. Each kept vertex is compared with the one kept before it.
    std::vector<Point3> loop;
    for (const Point3 &p : pts)
      if (loop.empty() || std::fabs(p.x - loop.back().x) + std::fabs(p.y - loop.back().y) +
                                  std::fabs(p.z - loop.back().z) > kTiny)
        loop.push_back(p);
    if (loop.size() > 1 && std::fabs(loop.front().x - loop.back().x) + std::fabs(loop.front().y - loop.back().y) +
                                   std::fabs(loop.front().z - loop.back().z) > kTiny)
      loop.push_back(loop.front());
    Trace *t = nullptr;
    status = ringCreate(int(sizeof(TracePoint)), &t);
    for (size_t i = 0; status == ST_OK && i < loop.size(); ++i) {
      TracePoint p{};
      p.x = loop[i].x;
      p.y = loop[i].y;
      p.z = loop[i].z;
      status = ringAppend(t, &p);
    }
    // A successful append hands the trace to the list, so the line below frees it only on failure.
    if (status == ST_OK) status = traceListAppendTrace(t, out);
    if (status != ST_OK) ringFree(&t);
    // The list is circular, so the walk stops when the next node is the head again.
    node = node->next == slice ? nullptr : node->next;
  }
  traceFreeList(&slice);
  if (status != ST_OK) {
    // A section is returned whole or not at all: loops already appended are dropped on failure.
    traceFreeList(out);
    return done("MWInterfaceSliceProfile", STATUS_ERR(ST_NO_MEMORY));
  }
  return done("MWInterfaceSliceProfile", ST_OK);
}

// ---- Colours, visibility ------------------------------------------------------------------------

void MWInterfaceSetStockColor(int band, float r, float g, float b, KitModel *kit) {
  // Bands 0 to 4 are those of the comparison and 5 is the extra sixth; any other index is ignored.
  if (!kit || band < 0 || band > 5) return;
  kit->stockShaders[band].r = r;
  kit->stockShaders[band].g = g;
  kit->stockShaders[band].b = b;
}

int MWInterfaceSetStockColors(KitModel *kit) {
  if (!kit || !kit->colourSets) return STATUS_ERR(ST_NULL_REF);
  KitColourSet set{};
  // The default set is stored under key -1. Each call appends another entry, and the search in
  // MWInterfaceSetCutColors stops at the first match.
  set.key = -1;
  const KitShader defaults[5] = {
      {0.7f, 0.7f, 0.7f, 0}, {0.9f, 0.6f, 0.2f, 0}, {0.8f, 0.8f, 0.2f, 0}, {1, 0, 0, 0}, {0.4f, 0.4f, 0.5f, 0}};
  std::memcpy(set.shaders, defaults, sizeof defaults);
  const int status = ringAppend(kit->colourSets, &set);
  if (status != ST_OK) return status;
  // Bands: gouge red, under yellow, on the part green, over cyan, excess blue; the sixth grey.
  const KitShader bands[6] = {{1, 0, 0, 0}, {1, 1, 0, 0},  {0, 0.8f, 0, 0},
                              {0, 1, 1, 0}, {0, 0, 1, 0}, {0.7f, 0.7f, 0.7f, 0}};
  std::memcpy(kit->stockShaders, bands, sizeof bands);
  if (kit->stockSolid) kit->stockSolid->shader = set.shaders[0];
  return ST_OK;
}

int MWInterfaceSetCutColors(int key, int transparencyLevel, const float stockColour[3], const float cutColour[3],
                            const float toolColour[3], const float clashColour[3], const float holderColour[3],
                            KitModel *kit) {
  if (!kit || !kit->colourSets) return STATUS_ERR(ST_NULL_REF);
  if (!stockColour || !cutColour || !toolColour || !clashColour || !holderColour) return STATUS_ERR(ST_BAD_ARGS);
  KitColourSet *set = nullptr;
  if (kit->colourSets->used) {
    const auto *first = static_cast<RingNode *>(kit->colourSets->used);
    const RingNode *n = first;
    do {
      auto *c = static_cast<KitColourSet *>(n->data);
      // An existing set with this key is overwritten in place, so repeated calls do not lengthen
      // the ring.
      if (c->key == key) set = c;
      n = n->next;
    } while (n != first && !set);
  }
  if (!set) {
    KitColourSet fresh{};
    fresh.key = key;
    const int status = ringAppend(kit->colourSets, &fresh);
    if (status != ST_OK) return status;
    // The ring is circular, so the node before its head is the last one, the entry just appended.
    set = static_cast<KitColourSet *>(static_cast<RingNode *>(kit->colourSets->used)->prev->data);
  }
  const float *colours[5] = {stockColour, cutColour, toolColour, clashColour, holderColour};
  for (int i = 0; i < 5; ++i) set->shaders[i] = KitShader{colours[i][0], colours[i][1], colours[i][2], 0};
  // Levels 0 to 16 map to 100 down to 0: level 8 gives 50, and level 1 gives 93.75, cut to 93. The
  // level is not clamped here.
  set->shaders[0].transparency = static_cast<int32_t>(100.0 - transparencyLevel * 6.25);
  if (kit->stockSolid) kit->stockSolid->shader = set->shaders[0];
  // Applied to the current tool and holder. takeTool does not copy these colours to solids made
  // later.
  if (kit->toolSolid) {
    kit->toolSolid->cutMaterial = set->shaders[1];
    kit->toolSolid->shader = set->shaders[2];
    kit->toolSolid->clashMaterial = set->shaders[3];
  }
  if (kit->holderSolid) {
    kit->holderSolid->clashMaterial = set->shaders[3];
    kit->holderSolid->shader = set->shaders[4];
  }
  return ST_OK;
}

void MWInterfaceSetVisibility(KitModel *kit, int toolDisplayMode, int holderDisplay) {
  if (!kit) return;
  // Visibility is only taken away here; solids hidden before stay hidden in any mode.
  if (toolDisplayMode == 3) {
    if (kit->toolSolid) kit->toolSolid->visible = 0;
    if (kit->holderSolid) kit->holderSolid->visible = 0;
  }
  if (!holderDisplay && kit->holderSolid) kit->holderSolid->visible = 0;
}

int MWInterfaceSetLatheViewType(int type) {
  // Types outside 1 to 3 fall back to 0 instead of being reported as an error.
  kitState().latheViewType = type >= 1 && type <= 3 ? type : 0;
  return ST_OK;
}
