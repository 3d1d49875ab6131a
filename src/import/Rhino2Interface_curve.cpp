// 3DM curves and points into kernel curves.

#include <cstdlib>
#include <new>
#include <vector>

#include "core/array.h"
#include "core/cvgeom.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "import/NlibInterface.h"
#include "import/import_busy.h"
#include "import/Rhino2Interface.h"
#include "import/nlib_kernel.h"

namespace {

// The zeroed node has no curve and no children and counts as open. The allocation can fail, so
// callers test for null.
NurbsCurveNode *newNode() { return static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode))); }

// Appends the node or frees it with its children.
int appendNode(NurbsCurveNode *node, Ring **ring) {
  // Afterwards the node is either in the ring or gone, so callers return the status and don't
  // touch the node again.
  const int status = appendPointer(node, ring);
  if (status != ST_OK) NlibInterfaceFreeCurveTree(node);
  return status;
}

}  // namespace

// Fills a node that the caller owns. Once node->curve is set, a failure leaves an unfinished curve
// in the node; ConvertCurve and ConvertBrepCurve then free the node with
// NlibInterfaceFreeCurveTree.
int ReadCurve(const RhinoNurbsCurve *curve, int closed, NurbsCurveNode *node, stacks *context) {
  if (curve == nullptr || node == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (kernelOf(context) == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const size_t n = curve->points.size();
  const int degree = curve->degree;
  if (n < 2 || degree < 1 || curve->knots.size() != n + static_cast<size_t>(degree) + 1)
    return STATUS_ERR(ST_KERNEL_FAILURE);
  node->closed = closed != 0 ? 1 : 0;
  NkCurve *kernel = S_getcus(kernelOf(context));
  if (kernel == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  U_inicur(kernel);
  node->curve = kernel;
  std::vector<NkPoint> poles;
  std::vector<double> weights;
  try {
    poles.reserve(n);
    weights.reserve(n);
    for (const RhinoPoint4 &p : curve->points) {
      // A two-dimensional curve gets z = 0 whatever its points hold there, and a curve that is not
      // rational gets weight 1 whatever its w says.
      poles.push_back({p.x, p.y, curve->dimension == 2 ? 0.0 : p.z});
      weights.push_back(curve->rational != 0 ? p.w : 1.0);
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  const std::vector<double> &t = curve->knots;   // K + 2 values
  // With 4 points of degree 3, t has 4 + 3 + 1 = 8 values and k is 6, so the curve runs from t[3]
  // to t[6 + 1 - 3] = t[4]. The size test above keeps both indexes inside t.
  const size_t k = t.size() - 2;
  const double t0 = t[static_cast<size_t>(degree)], t1 = t[k + 1 - static_cast<size_t>(degree)];
  if (kernelFailed(N_igs126(static_cast<int>(n) - 1, degree, t.data(), weights.data(), poles.data(), t0, t1, kernel)))
    return STATUS_ERR(ST_KERNEL_FAILURE);
  if (kernelFailed(E_curdef(kernel, "ReadCurve()"))) return STATUS_ERR(ST_KERNEL_FAILURE);
  return ST_OK;
}

// ST_OK doesn't tell whether the ring grew, since a curve of another kind is passed over with
// success. CreateCurves compares ring counts for that reason.
int Rhino2InterfaceConvertCurve(const RhinoCurve *curve, Ring **ring, stacks *context) {
  if (curve == nullptr || ring == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (curve->kind != RHINO_CURVE_NURBS) return ST_OK;   // no NURBS form: skipped
  NurbsCurveNode *node = newNode();
  if (node == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  const int status = ReadCurve(&curve->nurbs, curve->closed, node, context);
  if (status != ST_OK) {
    NlibInterfaceFreeCurveTree(node);
    return status;
  }
  return appendNode(node, ring);
}

int Rhino2InterfaceConvertPolyCurve(const RhinoCurve *curve, Ring **ring, stacks *context) {
  if (curve == nullptr || ring == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (curve->segments.empty()) return ST_OK;
  if (curve->segments.size() == 1)
    return curve->segments[0] == nullptr ? ST_OK : Rhino2InterfaceConvertCurve(curve->segments[0].get(), ring, context);
  // From here on the segments become children of one node. For a nested polycurve the recursion
  // gets the children ring as its target, so one with several converted segments appears there as
  // a composite child of its own.
  NurbsCurveNode *composite = newNode();
  if (composite == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  composite->closed = curve->closed != 0 ? 1 : 0;
  for (const auto &segment : curve->segments) {
    if (segment == nullptr) continue;
    // A nested polycurve's segments join the composite in order.
    const int status = segment->kind == RHINO_CURVE_POLY
                           ? Rhino2InterfaceConvertPolyCurve(segment.get(), &composite->children, context)
                           : Rhino2InterfaceConvertCurve(segment.get(), &composite->children, context);
    if (status != ST_OK) {
      NlibInterfaceFreeCurveTree(composite);
      return status;
    }
  }
  // A composite none of whose segments converted is left out: stroking it would fail.
  if (ringCount(composite->children) == 0) {
    NlibInterfaceFreeCurveTree(composite);
    return ST_OK;
  }
  return appendNode(composite, ring);
}

// Makes a kernel curve from the point's coordinates, so that points travel in the same ring as
// curves. The kernel curve is tied to the node before it is filled, so freeing the node is the one
// cleanup needed.
int Rhino2InterfaceConvertPoint(const RhinoObject *point, Ring **ring, stacks *context) {
  if (point == nullptr || ring == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (kernelOf(context) == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  NurbsCurveNode *node = newNode();
  if (node == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  NkCurve *kernel = S_getcus(kernelOf(context));
  if (kernel == nullptr) {
    NlibInterfaceFreeCurveTree(node);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  U_inicur(kernel);
  node->curve = kernel;
  if (kernelFailed(N_curpoi(point->point.x, point->point.y, point->point.z, 2, 2, kernel))) {
    NlibInterfaceFreeCurveTree(node);
    return STATUS_ERR(ST_KERNEL_FAILURE);
  }
  return appendNode(node, ring);
}

// Unlike ConvertCurve and ConvertPolyCurve, a successful call appends exactly one node, even for a
// null curve or one with no NURBS form. BuildBody finds curves by their position in the ring, so
// leaving one out would shift the indexes of those after it.
int Rhino2InterfaceConvertBrepCurve(const RhinoCurve *curve, Ring **ring, stacks *context) {
  if (ring == nullptr) return STATUS_ERR(ST_NULL_REF);
  NurbsCurveNode *node = newNode();
  if (node == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  int status = ST_OK;
  if (curve != nullptr && curve->kind == RHINO_CURVE_POLY) {
    node->closed = curve->closed != 0 ? 1 : 0;
    for (const auto &segment : curve->segments) {
      if (segment == nullptr) continue;
      status = segment->kind == RHINO_CURVE_POLY
                   ? Rhino2InterfaceConvertPolyCurve(segment.get(), &node->children, context)
                   : Rhino2InterfaceConvertCurve(segment.get(), &node->children, context);
      if (status != ST_OK) break;
    }
  } else if (curve != nullptr && curve->kind == RHINO_CURVE_NURBS) {
    status = ReadCurve(&curve->nurbs, curve->closed, node, context);
  }
  if (status != ST_OK) {
    NlibInterfaceFreeCurveTree(node);
    return status;
  }
  return appendNode(node, ring);
}

// Converts curve and point objects and passes over the rest. An abort or a failure returns at
// once, and the curves added before it stay in the set.
int Rhino2InterfaceCreateCurves(PtrArray *objects, PtrArray *attributes, PtrArray *curveAttributes, CurveSet *set) {
  if (objects == nullptr || set == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (set->kernelContext == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const ImportBusyBar busy(objects->count, "Faceting Curves");
  for (int i = 0; i < objects->count; ++i) {
    ProgressBarStepIt();
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    const auto *object = dynamic_cast<const RhinoObject *>(static_cast<const RhinoItem *>(objects->data[i]));
    if (object == nullptr) continue;
    // An object adds at most one node to this ring, since a polycurve's segments hang below their
    // composite. An unchanged count therefore means that the object was skipped.
    const int before = ringCount(set->nurbsCurves);
    int status = ST_OK;
    if (object->type == RHINO_OBJECT_CURVE && object->curve != nullptr) {
      status = object->curve->kind == RHINO_CURVE_POLY
                   ? Rhino2InterfaceConvertPolyCurve(object->curve.get(), &set->nurbsCurves, set->kernelContext)
                   : Rhino2InterfaceConvertCurve(object->curve.get(), &set->nurbsCurves, set->kernelContext);
    } else if (object->type == RHINO_OBJECT_POINT) {
      status = Rhino2InterfaceConvertPoint(object, &set->nurbsCurves, set->kernelContext);
    } else {
      continue;
    }
    if (status != ST_OK) return status;
    // A record for every object that added a node, none for one that was skipped.
    if (ringCount(set->nurbsCurves) == before || curveAttributes == nullptr) continue;
    const RhinoAttributes *block = nullptr;
    if (attributes != nullptr && i < attributes->count)
      block = dynamic_cast<const RhinoAttributes *>(static_cast<const RhinoItem *>(attributes->data[i]));
    if (block == nullptr) continue;
    status = Rhino2InterfaceAddAttributes(block, curveAttributes);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}
