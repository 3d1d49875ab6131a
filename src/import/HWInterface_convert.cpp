// The translator's points, curves, surfaces and trimmed surfaces into curve and geometry sets.

#include <cstdlib>
#include <new>
#include <vector>

#include "core/array.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/status.h"
#include "import/HWInterface.h"
#include "import/ImportedAttributes.h"
#include "import/NlibInterface.h"
#include "import/nlib_kernel.h"

namespace {

// Kit conversion modes.
constexpr int kModelMode = 0;
constexpr int kParameterMode = 1;

// The attributes the kit reports of an object, pointing into it.
HWInterfaceKitAttributes kitAttributes(const HwNlibObject &object) {
  // Starting from a zeroed struct makes an absent attribute read as no colour, no levels and a
  // null name. When an object carries two attributes of one type, the later one overwrites the
  // earlier. The colour is copied, but levels and name are borrowed pointers, so the result may be
  // used only while the object lives and its attributes are unchanged.
  HWInterfaceKitAttributes kit{};
  for (const HwAttribute &a : object.attributes) {
    switch (a.type) {
      case HW_ATTRIBUTE_COLOUR:
        kit.hasColour = 1;
        for (int i = 0; i < 3; ++i) kit.colour[i] = a.colour[i];
        break;
      case HW_ATTRIBUTE_LEVEL:
        kit.levels = a.levels.data();
        kit.levelCount = static_cast<int32_t>(a.levels.size());
        break;
      case HW_ATTRIBUTE_NAME:
        kit.name = a.name.c_str();
        break;
      default:
        break;
    }
  }
  return kit;
}

// These types become at most one kernel curve through MakeSingleNurbs. The types in takesMany may
// become several, and a type in neither group gives an empty result in kernelCurves without
// counting as a failure.
bool takesSingle(int type) {
  return type == HW_CURVE_LINE || type == HW_CURVE_CIRCLE || type == HW_CURVE_CONIC ||
         type == HW_CURVE_REPARAMETERISED;
}
bool takesMany(int type) { return type == HW_CURVE_NURBS || type == HW_CURVE_COMPOSITE; }

// A new node of the kernel curve.
NurbsCurveNode *newNode(NkCurve *curve) {
  // The zeroed allocation leaves children and trace null, which the tree walks rely on to tell a
  // leaf from a branch. The node stores the kernel curve's pointer without copying the curve.
  auto *node = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
  if (node != nullptr) {
    node->curve = curve;
    node->closed = U_iscurc(curve);
  }
  return node;
}

// The kernel curves of a kit curve: none for a type the conversion leaves out or a curve the kit
// cannot make (*failed set when a many-piece result is in an error state).
std::vector<NkCurve *> kernelCurves(const HwNlibCurve &curve, NkContext *context, double tolerance, int manyMode,
                                    bool *failed) {
  std::vector<NkCurve *> out;
  const int type = curve.GetMinorType();
  if (takesSingle(type)) {
    NkCurve *c = nullptr;
    // A single curve that cannot be made only leaves the result empty, so callers treat it like a
    // type that is left out. A failing many-piece curve raises *failed as well, which makeLoop
    // turns into an error for the whole surface.
    if (curve.MakeSingleNurbs(context, kModelMode, tolerance, &c) == HW_OK) out.push_back(c);
  } else if (takesMany(type)) {
    if (curve.MakeNurbs(context, manyMode, tolerance, &out) != HW_OK) {
      // Pieces made before the error are not handed on, so a caller sees either the complete curve
      // or nothing.
      out.clear();
      if (failed != nullptr) *failed = true;
    }
  }
  return out;
}

// Appends one node per kernel curve to the ring; the count appended in *added.
int appendNodes(const std::vector<NkCurve *> &curves, Ring **ring) {
  // When a node cannot be added, the nodes appended before it stay in the ring and belong to its
  // owner. Only the node that never got in is freed here.
  for (NkCurve *c : curves) {
    NurbsCurveNode *node = newNode(c);
    if (node == nullptr) return STATUS_ERR(ST_NO_MEMORY);
    const int status = appendPointer(node, ring);
    if (status != ST_OK) {
      NlibInterfaceFreeCurveTree(node);
      return status;
    }
  }
  return ST_OK;
}

int colourOf(const HWInterfaceKitAttributes &kit) {
  // The first component lands in the low byte. Percentages 100, 50 and 0 become 255, 127 and 0,
  // which pack to 0x007FFF.
  return importedColourFromPercent(kit.colour[0]) | importedColourFromPercent(kit.colour[1]) << 8 |
         importedColourFromPercent(kit.colour[2]) << 16;
}

// Frees a surface's trim loops with their curve nodes and nulls the ring.
void freeTrimLoops(NurbsSurface *surface) {
  // The ring is moved to an otherwise zeroed surface, so NlibInterfaceFreeSurface can do the
  // nested freeing of loops, segments and nodes while the real surface keeps its kernel surface
  // and material.
  auto *holder = static_cast<NurbsSurface *>(std::calloc(1, sizeof(NurbsSurface)));
  if (holder == nullptr) return;   // leaves the loops with the surface
  holder->trimLoops = surface->trimLoops;
  surface->trimLoops = nullptr;
  NlibInterfaceFreeSurface(&holder);
}

// A new NurbsSurface holding the kit surface's kernel surface, in the set's context, with the
// default material coloured by the attributes when they give a colour. A kit code on failure.
int makeSurface(const HwNlibSurface &kit, const HWInterfaceKitAttributes &attributes, double tolerance,
                NkContext *context, NurbsSurface **out) {
  NurbsSurface *surface = nullptr;
  int status = NlibInterfaceCreateSurface(&surface);
  if (status != ST_OK) return status;
  // The wrapper is attached before the kernel surface is made, so from here on one call to
  // NlibInterfaceFreeSurface cleans up after a failure.
  surface->surface = static_cast<NlibSurface *>(std::calloc(1, sizeof(NlibSurface)));
  if (surface->surface == nullptr) {
    NlibInterfaceFreeSurface(&surface);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  NkSurface *kernel = nullptr;
  const int code = kit.MakeNurbs(context, tolerance, &kernel);
  if (code != HW_OK) {
    NlibInterfaceFreeSurface(&surface);
    return code;
  }
  surface->surface->surface = kernel;
  // Without a colour attribute the material stays as NlibInterfaceCreateSurface set it up.
  if (attributes.hasColour != 0) NlibInterfaceSetMaterialColour(colourOf(attributes), &surface->material);
  *out = surface;
  return ST_OK;
}

// One trim loop of a kit loop's curve; *loop null when the loop is left out.
int makeLoop(const HwNlibCurve &curve, bool parameterSpace, NkContext *context, double tolerance, TrimLoop **loop) {
  *loop = nullptr;
  // An empty result without failure leaves *loop null and returns ST_OK, and the caller then goes
  // on to the next loop. With failure set, the error ends the conversion of the whole trimmed
  // surface.
  bool failed = false;
  const std::vector<NkCurve *> curves =
      kernelCurves(curve, context, tolerance, parameterSpace ? kParameterMode : kModelMode, &failed);
  if (failed) return HW_FAILURE;
  if (curves.empty()) return ST_OK;
  auto *made = static_cast<TrimLoop *>(std::calloc(1, sizeof(TrimLoop)));
  if (made == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  // A loop linked to itself is a valid circular list of one, so code following next or prev never
  // meets a null.
  made->next = made->prev = made;
  // Frees the half-built loop by hanging it in a temporary surface and freeing that, which also
  // reaches the segments and curve nodes attached so far. It passes the status through, so an
  // error path can free and return in one statement.
  auto fail = [&](int status) {
    auto *holder = static_cast<NurbsSurface *>(std::calloc(1, sizeof(NurbsSurface)));
    Ring *loops = nullptr;
    if (holder != nullptr && appendPointer(made, &loops) == ST_OK) {
      holder->trimLoops = loops;
      NlibInterfaceFreeSurface(&holder);
    } else {
      std::free(holder);
      ringFree(&loops);
    }
    return status;
  };
  for (NkCurve *c : curves) {
    auto *segment = static_cast<TrimSegment *>(std::calloc(1, sizeof(TrimSegment)));
    if (segment == nullptr) return fail(STATUS_ERR(ST_NO_MEMORY));
    // The segment joins the loop while still empty. After this succeeds the loop owns it, and
    // fail() must be the only thing that frees it; before that it has to be freed separately.
    const int status = appendPointer(segment, &made->segments);
    if (status != ST_OK) {
      std::free(segment);
      return fail(status);
    }
    NurbsCurveNode *node = newNode(c);
    if (node == nullptr) return fail(STATUS_ERR(ST_NO_MEMORY));
    // The space decides where the node hangs: directly on the segment for a parameter curve, or
    // inside a ModelTrimCurve for a model curve. HWInterfaceTrimSegmentsToTraces later picks its
    // route from the same fields.
    if (parameterSpace) {
      segment->parameterSpace = 1;
      segment->curve = node;
    } else {
      segment->modelCurve = static_cast<ModelTrimCurve *>(std::calloc(1, sizeof(ModelTrimCurve)));
      if (segment->modelCurve == nullptr) {
        // The node is not attached to the segment yet, so fail() would not reach it.
        NlibInterfaceFreeCurveTree(node);
        return fail(STATUS_ERR(ST_NO_MEMORY));
      }
      segment->modelCurve->curve = node;
    }
  }
  *loop = made;
  return ST_OK;
}

// The trim loop of a surface read without loops: its parameter rectangle.
int appendRectangleLoop(NurbsSurface *surface, stacks *context) {
  NkCurve *rectangle = nullptr;
  int status = HWInterfaceMakeRectangleCurve(surface->surface->surface, context, &rectangle);
  if (status != ST_OK) return status;
  auto *loop = static_cast<TrimLoop *>(std::calloc(1, sizeof(TrimLoop)));
  if (loop == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  loop->next = loop->prev = loop;
  // The loop is attached before it is filled. A later failure returns without freeing it, because
  // makeTrimmedSurface frees the surface and the loop goes with it.
  status = appendPointer(loop, &surface->trimLoops);
  if (status != ST_OK) {
    std::free(loop);
    return status;
  }
  // From here the loop and what it holds go with the surface.
  auto *segment = static_cast<TrimSegment *>(std::calloc(1, sizeof(TrimSegment)));
  if (segment == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  status = appendPointer(segment, &loop->segments);
  if (status != ST_OK) {
    std::free(segment);
    return status;
  }
  // The rectangle is made from the surface's own parameter range, so it is marked as a parameter
  // curve and needs no projection when the trims are rebuilt.
  segment->parameterSpace = 1;
  segment->curve = newNode(rectangle);
  return segment->curve == nullptr ? STATUS_ERR(ST_NO_MEMORY) : ST_OK;
}

// The NurbsSurface of one trimmed surface, not yet in the set.
int makeTrimmedSurface(const HwNlibTrimmedSurface &kit, double fileTolerance, stacks *context, NurbsSurface **out) {
  // This code tells HWInterfaceConvertTrimmedSurfaces to pass over the surface and carry on,
  // whereas other failures end the conversion.
  if (kit.basis == nullptr) return HW_NO_NURBS_FORM;
  const HWInterfaceKitAttributes attributes = kitAttributes(kit);
  NurbsSurface *surface = nullptr;
  int status = makeSurface(*kit.basis, attributes, fileTolerance, kernelOf(context), &surface);
  if (status != ST_OK) return status;
  // Zero marks the trims as still to be worked out, so HWInterfaceRebuildTrimmedSurfaces will take
  // this surface up. Plain surfaces are marked 1 and left alone there.
  surface->trimsResolved = 0;
  status = ringCreate(sizeof(void *), &surface->trimLoops);
  if (status == ST_OK && kit.loops.empty()) status = appendRectangleLoop(surface, context);
  const bool parameterLoops = kit.HasParameterSpaceLoops();
  const bool modelLoops = kit.HasModelSpaceLoops();
  // Loops were read but neither space is usable for them. Returning an error avoids handing out
  // the surface as if it had no trims.
  if (status == ST_OK && !kit.loops.empty() && !parameterLoops && !modelLoops) status = STATUS_ERR(ST_READ_FAILED);
  for (size_t i = 0; status == ST_OK && i < kit.loops.size(); ++i) {
    const HwNlibTrimLoop &kitLoop = *kit.loops[i];
    // Asked, as the kit offers it, and not used.
    (void)kitLoop.DoesParameterSpaceLoopLookOkay(fileTolerance);
    // One space is chosen for the whole surface, and parameter curves win when both are present. A
    // loop with no curve in the chosen space is skipped.
    const HwNlibCurve *curve = parameterLoops ? kitLoop.parameterCurve.get() : kitLoop.modelCurve.get();
    if (curve == nullptr) continue;
    TrimLoop *loop = nullptr;
    status = makeLoop(*curve, parameterLoops, kernelOf(context), fileTolerance, &loop);
    if (status == ST_OK && loop != nullptr) {
      status = appendPointer(loop, &surface->trimLoops);
      if (status != ST_OK) {
        // The rejected loop is not in the surface's ring, so it would be lost. It is put alone
        // into a temporary ring that stands in for the surface's own while freeTrimLoops runs, and
        // then the loops already attached are put back.
        Ring *single = nullptr;
        if (appendPointer(loop, &single) == ST_OK) {
          Ring *keep = surface->trimLoops;
          surface->trimLoops = single;
          freeTrimLoops(surface);
          surface->trimLoops = keep;
        }
      }
    }
  }
  // This has to follow the loop building, since the correction walks the curves already attached
  // to the surface. It runs only when the kit reports that its parameters differ from the NURBS
  // form and that it can convert them.
  if (status == ST_OK && !kit.basis->NurbsParameterizationCorrect() && kit.basis->CanCorrectForNurbsParameterization())
    status = HWInterfaceCorrectTrimParameters(kit.basis.get(), context, surface);
  if (status != ST_OK) {
    NlibInterfaceFreeSurface(&surface);
    return status;
  }
  *out = surface;
  return ST_OK;
}

// Corrects the poles of one kernel curve; false when the kit fails on one.
int correctCurve(const HwNlibSurface &kit, NkContext *context, NkCurve *curve, bool *gaveUp) {
  // The kernel reports the highest indices, not counts, hence the + 1 when writing back. Poles are
  // four doubles apart: with last = 3 there are 4 poles, and the pairs corrected start at doubles
  // 0, 4, 8 and 12.
  int last = 0, lastKnot = 0;
  double *poles = nullptr, *knots = nullptr;
  if (kernelFailed(U_curpwu(curve, context, &last, &poles)) || kernelFailed(U_curknt(curve, context, &lastKnot, &knots)))
    return STATUS_ERR(ST_KERNEL_FAILURE);
  for (int i = 0; i <= last; ++i)
    if (kit.CorrectForNurbsParameterization(&poles[4 * i], &poles[4 * i + 1]) != HW_OK) {
      *gaveUp = true;
      return ST_OK;
    }
  if (kernelFailed(U_curspu(curve, last + 1, poles, lastKnot + 1, knots))) return STATUS_ERR(ST_KERNEL_FAILURE);
  return ST_OK;
}

// Every kernel curve of a node tree.
void collectCurves(NurbsCurveNode *node, std::vector<NkCurve *> *out) {
  // Collects the node's own curve and then descends into its children, so a node holding both
  // contributes both. forEachLeafNode in the rebuild stops at a node with its own curve instead.
  if (node == nullptr) return;
  if (node->curve != nullptr) out->push_back(node->curve);
  if (node->children == nullptr || node->children->used == nullptr) return;
  const auto *first = static_cast<const RingNode *>(node->children->used);
  const RingNode *n = first;
  do {
    collectCurves(*static_cast<NurbsCurveNode *const *>(n->data), out);
    n = n->next;
  } while (n != first);
}

template <class F>
void forEachItem(const Ring *ring, F f) {
  // An empty ring has no used node, and the do-while below visits a node before testing, so this
  // check must come first. The ring is circular, and the walk ends on returning to its first node.
  if (ring == nullptr || ring->used == nullptr) return;
  const auto *first = static_cast<const RingNode *>(ring->used);
  const RingNode *n = first;
  do {
    f(*static_cast<void *const *>(n->data));
    n = n->next;
  } while (n != first);
}

}  // namespace

int HWInterfaceConvertPointsAndCurves(double tolerance, const HwPointVector &points, const HwCurveVector &curves,
                                      CurveSet *set, PtrArray *attributes) {
  // A null set means the caller wants no curves and counts as success here, while the two surface
  // conversions return ST_NULL_REF for it.
  if (set == nullptr) return ST_OK;
  int status = cvgeomCreateNurbsContext(set);
  if (status != ST_OK) return status;
  // One counter is passed to the attribute calls of both loops, so the curves carry on from where
  // the points left it.
  int region = 0;
  for (const auto &point : points) {
    if (point == nullptr) continue;
    Trace *trace = nullptr;
    status = ringCreate(sizeof(TracePoint), &trace);
    if (status != ST_OK) return status;
    // A point is stored as a trace of a single TracePoint. Once cvgeomAddTrace succeeds the trace
    // belongs to the set, so ringFree is confined to the failure path.
    TracePoint p{};
    p.x = point->x;
    p.y = point->y;
    p.z = point->z;
    status = ringAppend(trace, &p);
    if (status == ST_OK) status = cvgeomAddTrace(trace, set);
    if (status != ST_OK) {
      ringFree(&trace);
      return status;
    }
    const HWInterfaceKitAttributes kit = kitAttributes(*point);
    status = HWInterfaceAppendAttributes(&kit, 1, &region, attributes);
    if (status != ST_OK) return status;
  }
  for (const auto &curve : curves) {
    if (curve == nullptr) continue;
    const std::vector<NkCurve *> made = kernelCurves(*curve, kernelOf(set->kernelContext), tolerance, kModelMode, nullptr);
    if (made.empty()) continue;   // skipped without a record
    status = appendNodes(made, &set->nurbsCurves);
    if (status != ST_OK) return status;
    const HWInterfaceKitAttributes kit = kitAttributes(*curve);
    // A kit curve may have become several nodes, so its attributes are appended with that count.
    // For a composite of three pieces the count is 3.
    status = HWInterfaceAppendAttributes(&kit, static_cast<int>(made.size()), &region, attributes);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

int HWInterfaceConvertSurfaces(double tolerance, const HwSurfaceVector &surfaces, GeomSet *set,
                               PtrArray *attributes) {
  if (set == nullptr) return STATUS_ERR(ST_NULL_REF);
  int status = geomCreateNurbsContext(set);
  if (status != ST_OK) return status;
  for (const auto &kit : surfaces) {
    if (kit == nullptr) continue;
    const HWInterfaceKitAttributes kitAttrs = kitAttributes(*kit);
    NurbsSurface *surface = nullptr;
    status = makeSurface(*kit, kitAttrs, tolerance, kernelOf(set->kernelContext), &surface);
    if (status != ST_OK) return status;
    // There are no trims to work out, so the rebuild must leave this surface as it is.
    surface->trimsResolved = 1;
    status = appendPointer(surface, &set->surfaces);
    if (status != ST_OK) {
      NlibInterfaceFreeSurface(&surface);
      return status;
    }
    // Attributes follow only after the surface is in the set, so a skipped surface gets no record.
    // If this call fails, the surface stays in the set, which owns it by now.
    status = HWInterfaceAppendAttributes(&kitAttrs, 1, nullptr, attributes);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// The first tolerance is unused; both the kernel surfaces and their trim curves are made to the
// file tolerance.
int HWInterfaceConvertTrimmedSurfaces(double, double fileTolerance, const HwTrimmedSurfaceVector &surfaces,
                                      GeomSet *set, PtrArray *attributes) {
  if (set == nullptr) return STATUS_ERR(ST_NULL_REF);
  int status = geomCreateNurbsContext(set);
  if (status != ST_OK) return status;
  for (const auto &kit : surfaces) {
    if (kit == nullptr) continue;
    NurbsSurface *surface = nullptr;
    status = makeTrimmedSurface(*kit, fileTolerance, set->kernelContext, &surface);
    if (status == HW_NO_NURBS_FORM) continue;
    if (status != ST_OK) return status;
    status = appendPointer(surface, &set->surfaces);
    if (status != ST_OK) {
      NlibInterfaceFreeSurface(&surface);
      return status;
    }
    const HWInterfaceKitAttributes kitAttrs = kitAttributes(*kit);
    status = HWInterfaceAppendAttributes(&kitAttrs, 1, nullptr, attributes);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

int HWInterfaceRepairTrimLoops(stacks *, double fileTolerance, HwTrimmedSurfaceVector *surfaces) {
  if (surfaces == nullptr) return ST_OK;
  // Without model curves there is nothing to derive parameter curves from, so such a surface never
  // asks for repair.
  auto needsRepair = [&](const HwNlibTrimmedSurface &s) {
    if (s.loops.empty() || !s.HasModelSpaceLoops()) return false;
    if (!s.HasParameterSpaceLoops()) return true;
    for (const auto &loop : s.loops)
      if (loop != nullptr && loop->parameterCurve != nullptr && !loop->DoesParameterSpaceLoopLookOkay(fileTolerance))
        return true;
    return false;
  };
  bool any = false;
  for (const auto &s : *surfaces) any = any || (s != nullptr && needsRepair(*s));
  // Leaves the vector untouched in the common case, before any surface is moved.
  if (!any) return ST_OK;
  try {
    HwTrimmedSurfaceVector rebuilt;
    for (auto &s : *surfaces) {
      if (s != nullptr && !s->loops.empty() && s->HasModelSpaceLoops() && !s->HasParameterSpaceLoops()) {
        HwTrimmedSurfaceVector made;
        // The conversion may give several surfaces for one, and they take its place in order. When
        // it fails, the original is moved across unchanged.
        if (s->ConvertModelSpaceToUVSpace(fileTolerance, &made) == HW_OK) {
          for (auto &m : made) rebuilt.push_back(std::move(m));
          continue;
        }
      }
      rebuilt.push_back(std::move(s));
    }
    *surfaces = std::move(rebuilt);
  } catch (const std::bad_alloc &) {
    // The surfaces moved so far are lost with the vector; what stays is whole.
  }
  return ST_OK;
}

int HWInterfaceCorrectTrimParameters(const HwNlibSurface *kitSurface, stacks *context, NurbsSurface *surface) {
  if (kitSurface == nullptr || surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (kernelOf(context) == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  // The curves are gathered before any is changed, because giving up on one must undo the trims as
  // a whole. Model-space segments are left out, as their poles are not surface parameters.
  std::vector<NkCurve *> curves;
  try {
    forEachItem(surface->trimLoops, [&](void *loop) {
      forEachItem(static_cast<TrimLoop *>(loop)->segments, [&](void *s) {
        auto *segment = static_cast<TrimSegment *>(s);
        if (segment->parameterSpace != 0) collectCurves(segment->curve, &curves);
      });
    });
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  bool gaveUp = false;
  for (NkCurve *curve : curves) {
    const int status = correctCurve(*kitSurface, kernelOf(context), curve, &gaveUp);
    if (status != ST_OK) return status;
    if (gaveUp) break;
  }
  if (gaveUp) {
    for (NkCurve *curve : curves) U_kilcur(curve);
    freeTrimLoops(surface);
    // With its loops gone the surface counts as untrimmed, and this mark keeps the rebuild from
    // looking for trims on it. The function still returns ST_OK, so the import goes on.
    surface->trimsResolved = 1;
  }
  return ST_OK;
}
