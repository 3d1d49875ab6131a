/*
 * Turns the kernel curves of a curve set into traces that the same set then owns. Each top-level
 * node is stroked by a recursive helper that joins the pieces of a composite into one trace, and
 * the result is added only if it has points. The busy state and the progress bar last as long as a
 * scope object, so an abort or a failure ends them too.
 */
#include "import/HWInterface.h"

#include <cmath>

#include "core/cvgeom.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "import/NLIBStroke.h"
#include "import/NlibInterface.h"
#include "trace/trace.h"

namespace {

// Progress bar of the curve stroking.
constexpr int kBarWidth = 100;
constexpr int kBarUpperBound = 5000;

// The ring stores a pointer to the node, hence the double indirection; a missing record gives
// null, which strokeInto accepts.
const NurbsCurveNode *nodeOf(const RingNode *record) {
  const NurbsCurveNode *node = nullptr;
  if (record != nullptr && record->data != nullptr) node = *static_cast<NurbsCurveNode *const *>(record->data);
  return node;
}

// Strokes the node onto the end of *trace: its own curve, else its pieces in order.
int strokeInto(double tolerance, const NurbsCurveNode *node, Trace **trace) {
  // On failure *trace may hold the pieces joined so far, and the caller frees it.
  if (node == nullptr) return ST_OK;
  Trace *piece = nullptr;
  if (node->curve != nullptr) {
    NLIBStrokeCurveArgs args{U_iscurc(node->curve) == 1 ? 1 : 0, tolerance, node->curve, nullptr};
    const int status = NLIBStrokeStrokeCurve(&args);
    if (status != ST_OK) return status;
    piece = args.out;
    if (*trace == nullptr) {
      *trace = piece;
      return ST_OK;
    }
    const int joined = traceJoin(&piece, trace);
    // Whatever the join leaves in `piece` is released here, whether it succeeded or not.
    ringFree(&piece);
    return joined;
  }
  if (node->children == nullptr || node->children->used == nullptr) return ST_OK;
  const RingNode *first = static_cast<const RingNode *>(node->children->used);
  const RingNode *child = first;
  do {
    // Passing the same trace down flattens nested composites into one run of points.
    const int status = strokeInto(tolerance, nodeOf(child), trace);
    if (status != ST_OK) return status;
    child = child->next;
  } while (child != first);
  return ST_OK;
}

// Ends the busy state and removes the bar on every return.
struct BusyScope {
  ~BusyScope() {
    EndBusy();
    ProgressBarDestroy();
  }
};

}  // namespace

int HWInterfaceFacetCurves(double tolerance, CurveSet *set) {
  if (set == nullptr) return STATUS_ERR(ST_NULL_REF);
  const int count = ringCount(set->nurbsCurves);
  if (count == 0) return ST_OK;
  // Checked after the count, so an empty set succeeds with any tolerance; NaN is refused, zero
  // allowed.
  if (!std::isfinite(tolerance) || tolerance < 0.0) return STATUS_ERR(ST_BAD_ARGS);
  BeginBusy();
  BusyScope busy;
  ProgressBarCreate("", kBarWidth, kBarUpperBound, 0, 0);
  ProgressBarSetRange(0, count, 1);
  ProgressBarSetPos(0);
  ProgressBarSetText("Faceting Curves");
  const RingNode *first = static_cast<const RingNode *>(set->nurbsCurves->used);
  const RingNode *record = first;
  do {
    ProgressBarStepIt();
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    Trace *trace = nullptr;
    int status = strokeInto(tolerance, nodeOf(record), &trace);
    if (status == ST_OK && trace != nullptr && trace->used != nullptr) {
      status = cvgeomAddTrace(trace, set);
      // The set owns the trace now; nulling the pointer keeps the ringFree below from freeing it.
      if (status == ST_OK) trace = nullptr;
    }
    ringFree(&trace);
    if (status != ST_OK) return status;
    record = record->next;
  } while (record != first);
  return ST_OK;
}
