// 3DM breps and meshes into a geometry set.

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/array.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "import/NlibInterface.h"
#include "import/import_busy.h"
#include "import/Rhino2Interface.h"
#include "import/STLInterface.h"
#include "import/nlib_kernel.h"

namespace {

// Model-space tolerance of the parameter-space curves made from the edges.
constexpr double kProjectionTolerance = 1e-6;

// The pointers of a ring, in order.
template <class T>
std::vector<T *> items(const Ring *ring) {
  std::vector<T *> out;
  if (ring == nullptr || ring->used == nullptr) return out;
  const auto *first = static_cast<const RingNode *>(ring->used);
  const RingNode *node = first;
  // The nodes form a circle with no null at its end, so the walk stops once it is back at the
  // first node; a test before the first step would end it at once. A node's data points to a slot
  // that holds the pointer, hence the double indirection.
  do {
    out.push_back(*static_cast<T *const *>(node->data));
    node = node->next;
  } while (node != first);
  return out;
}

// Appends a zeroed heap record of T to *ring; its address in *out.
template <class T>
int appendZeroed(Ring **ring, T **out) {
  auto *record = static_cast<T *>(std::calloc(1, sizeof(T)));
  if (record == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  // The ring takes the record over on success. If appending fails, the record is freed here and
  // *out stays as it was, so a caller that set its pointer to null can still test it.
  const int status = appendPointer(record, ring);
  if (status != ST_OK) {
    std::free(record);
    return status;
  }
  if (out != nullptr) *out = record;
  return ST_OK;
}

// The parameter-space curve of a trim that the model gives none: its edge's curve projected onto
// the face's surface, in the trim's direction. A node without kernel curve when there is nothing
// to project.
int projectTrimCurve(const NurbsCurveNode *edgeCurve, const NlibSurface *surface, int reversed,
                     const NkPoint *startNear, Ring **ring, stacks *context, NurbsCurveNode **out) {
  auto *node = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
  if (node == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  int status = ST_OK;
  // With no edge curve or no surface the node still goes into the ring, without a kernel curve.
  // BuildBody can then read trim->curve->curve without testing trim->curve.
  if (edgeCurve != nullptr && edgeCurve->curve != nullptr && surface != nullptr && surface->surface != nullptr) {
    NkCurve *kernel = S_getcus(kernelOf(context));
    if (kernel == nullptr) {
      status = STATUS_ERR(ST_NO_MEMORY);
    } else {
      U_inicur(kernel);
      if (kernelFailed(N_prjcur(edgeCurve->curve, surface->surface, kProjectionTolerance, reversed, startNear, kernel)) ||
          kernelFailed(E_curdef(kernel, "ReadCurve()")))
        status = STATUS_ERR(ST_KERNEL_FAILURE);
      else
        node->curve = kernel;
    }
  }
  if (status == ST_OK) status = appendPointer(node, ring);
  if (status != ST_OK) {
    NlibInterfaceFreeCurveTree(node);
    return status;
  }
  node->closed = node->curve != nullptr ? U_iscurc(node->curve) : 0;
  *out = node;
  return ST_OK;
}

// The Euclidean poles of a node's curve or of its children's, in order.
bool nodePoles(const NurbsCurveNode *node, NkContext *work, std::vector<NkPoint> *out) {
  if (node == nullptr) return false;
  if (node->curve != nullptr) {
    int last = 0;
    double *poles = nullptr;
    if (kernelFailed(U_curpwu(node->curve, work, &last, &poles))) return false;
    // last is the index of the last pole, not the count, and the array has a stride of four: with
    // last = 3 the final pole is read from poles[12] to poles[14].
    for (int i = 0; i <= last; ++i) out->push_back({poles[4 * i], poles[4 * i + 1], poles[4 * i + 2]});
    return true;
  }
  // A node with neither a curve nor children has no poles and counts as a failure, so it can't
  // pass for a curve that lies on a side of the surface.
  bool any = false;
  for (const NurbsCurveNode *child : items<NurbsCurveNode>(node->children)) {
    if (!nodePoles(child, work, out)) return false;
    any = true;
  }
  return any;
}

}  // namespace

// Checks the model's arrays against its counts and degrees, then hands them to the kernel in the
// kernel's order. The holder gets the kernel surface before the conversion, so after a failure it
// is still reachable through the holder, which already sits in the body's ring.
int ReadSurface(const RhinoNurbsSurface *surface, NlibSurface *holder, stacks *context) {
  if (surface == nullptr || holder == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (kernelOf(context) == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const int nu = surface->count[0], nv = surface->count[1];
  const int du = surface->degree[0], dv = surface->degree[1];
  // The indexing below relies on these sizes: 4 points of degree 3 in u need 8 knots. The product
  // is taken in size_t so that large counts don't overflow an int.
  if (nu < 2 || nv < 2 || du < 1 || dv < 1 || surface->points.size() != static_cast<size_t>(nu) * nv ||
      surface->knots[0].size() != static_cast<size_t>(nu + du + 1) ||
      surface->knots[1].size() != static_cast<size_t>(nv + dv + 1))
    return STATUS_ERR(ST_KERNEL_FAILURE);
  NkSurface *kernel = S_getsus(kernelOf(context));
  if (kernel == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  U_inisur(kernel);
  holder->surface = kernel;
  std::vector<NkPoint> poles;
  std::vector<double> weights;
  try {
    poles.resize(surface->points.size());
    weights.resize(surface->points.size());
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  // The kernel takes u fastest; the model keeps v fastest.
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      // With nu = 3 and nv = 2, the point at i = 1, j = 0 is read from index 1 * 2 + 0 = 2 and
      // written to index 1 + 3 * 0 = 1.
      const RhinoPoint4 &p = surface->points[static_cast<size_t>(i) * nv + j];
      const size_t k = static_cast<size_t>(i) + static_cast<size_t>(nu) * j;
      poles[k] = {p.x, p.y, p.z};
      weights[k] = surface->rational != 0 ? p.w : 1.0;
    }
  const std::vector<double> &tu = surface->knots[0], &tv = surface->knots[1];
  // The domain runs from knot du to the knot du places before the last. With 8 knots and degree 3,
  // ku is 6, so u0 is tu[3] and u1 is tu[6 + 1 - 3] = tu[4].
  const size_t ku = tu.size() - 2, kv = tv.size() - 2;
  const double u0 = tu[static_cast<size_t>(du)], u1 = tu[ku + 1 - static_cast<size_t>(du)];
  const double v0 = tv[static_cast<size_t>(dv)], v1 = tv[kv + 1 - static_cast<size_t>(dv)];
  if (kernelFailed(N_igs128(nu - 1, nv - 1, du, dv, tu.data(), tv.data(), weights.data(), poles.data(), u0, u1, v0,
                            v1, kernel)))
    return STATUS_ERR(ST_KERNEL_FAILURE);
  if (kernelFailed(E_surdef(kernel, "ReadSurface()"))) return STATUS_ERR(ST_KERNEL_FAILURE);
  return ST_OK;
}

// The holder is appended before it is filled, so position i in body->surfaces stays the model's
// surface i even for a null one. After a failure the holder remains in the body's ring.
int Rhino2InterfaceConvertSurface(const RhinoNurbsSurface *surface, NurbsBody *body, stacks *context) {
  if (body == nullptr) return STATUS_ERR(ST_NULL_REF);
  NlibSurface *holder = nullptr;
  int status = appendZeroed(&body->surfaces, &holder);
  // A surface without a NURBS form keeps its place with an empty holder.
  if (status == ST_OK && surface != nullptr) status = ReadSurface(surface, holder, context);
  return status;
}

// Turns the model's index links into pointers between zeroed records. Edges, loops and vertices
// come first, then curves and surfaces, then the trims that point to them, and last the back
// links. Apart from vertices, indexes are used without an upper range check, so they must already
// lie inside their lists, as brep() in RhinoConverter.cpp ensures. After a failure the body is
// partly built and the caller frees it.
int Rhino2InterfaceBuildBody(const RhinoBrep *brep, NurbsBody *body, stacks *context) {
  if (brep == nullptr || body == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (kernelOf(context) == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  try {
    std::vector<BodyEdge *> edges;
    std::vector<TrimLoop *> loops;
    for (size_t i = 0; i < brep->edges.size() && status == ST_OK; ++i) {
      BodyEdge *e = nullptr;
      status = appendZeroed(&body->edges, &e);
      edges.push_back(e);
    }
    for (size_t i = 0; i < brep->loops.size() && status == ST_OK; ++i) {
      TrimLoop *l = nullptr;
      status = appendZeroed(&body->loops, &l);
      // A loop starts as a circle of one. BuildFace splices further loops in through first->prev,
      // which would be null without this.
      if (l != nullptr) l->next = l->prev = l;
      loops.push_back(l);
    }
    std::vector<BodyVertex *> vertices;
    for (size_t i = 0; i < brep->vertices.size() && status == ST_OK; ++i) {
      BodyVertex *v = nullptr;
      status = appendZeroed(&body->vertices, &v);
      if (v != nullptr) *v = {brep->vertices[i].x, brep->vertices[i].y, brep->vertices[i].z};
      vertices.push_back(v);
    }
    for (size_t i = 0; i < brep->curves2d.size() && status == ST_OK; ++i)
      status = Rhino2InterfaceConvertBrepCurve(brep->curves2d[i].get(), &body->curves2d, context);
    for (size_t i = 0; i < brep->curves3d.size() && status == ST_OK; ++i)
      status = Rhino2InterfaceConvertBrepCurve(brep->curves3d[i].get(), &body->curves3d, context);
    for (size_t i = 0; i < brep->surfaces.size() && status == ST_OK; ++i)
      status = Rhino2InterfaceConvertSurface(brep->surfaces[i].get(), body, context);
    if (status != ST_OK) return status;
    // These snapshots are taken before any projection. Projected curves are added to
    // body->curves2d later and don't appear in curves2d, whose indexes stay those of the model.
    const auto curves2d = items<NurbsCurveNode>(body->curves2d);
    const auto curves3d = items<NurbsCurveNode>(body->curves3d);
    const auto surfaces = items<NlibSurface>(body->surfaces);
    auto vertex = [&](int i) { return i >= 0 && static_cast<size_t>(i) < vertices.size() ? vertices[i] : nullptr; };

    std::vector<BodyTrim *> trims;
    for (const RhinoBrepTrim &t : brep->trims) {
      BodyTrim *trim = nullptr;
      status = appendZeroed(&body->trims, &trim);
      if (status != ST_OK) return status;
      trims.push_back(trim);
      trim->trimType = t.type;
      trim->reversed = t.reversed;
      trim->edge = t.edge >= 0 ? edges[static_cast<size_t>(t.edge)] : nullptr;
      trim->start = vertex(t.start);
      trim->end = vertex(t.end);
      if (t.curve2d >= 0) trim->curve = curves2d[static_cast<size_t>(t.curve2d)];
    }
    // Trims without a parameter-space curve in the model get the edge's image on the face's
    // surface, in loop order, each starting where the one before it ends.
    auto project = [&](size_t i, const NkPoint *startNear) {
      // The surface is found from the trim through its loop and that loop's face. A -1 for the
      // surface, the edge or the edge's curve leads to a node without a kernel curve.
      const RhinoBrepTrim &t = brep->trims[i];
      const RhinoBrepLoop &loop = brep->loops[static_cast<size_t>(t.loop)];
      const int s = brep->faces[static_cast<size_t>(loop.face)].surface;
      const NlibSurface *surface = s >= 0 ? surfaces[static_cast<size_t>(s)] : nullptr;
      const RhinoBrepEdge *edge = t.edge >= 0 ? &brep->edges[static_cast<size_t>(t.edge)] : nullptr;
      const NurbsCurveNode *edgeCurve =
          edge != nullptr && edge->curve >= 0 ? curves3d[static_cast<size_t>(edge->curve)] : nullptr;
      return projectTrimCurve(edgeCurve, surface, t.reversed, startNear, &body->curves2d, context, &trims[i]->curve);
    };
    for (const RhinoBrepLoop &loop : brep->loops) {
      NkPoint end{};
      bool haveEnd = false;
      for (int t : loop.trims) {
        BodyTrim *trim = trims[static_cast<size_t>(t)];
        if (trim->curve == nullptr && (status = project(static_cast<size_t>(t), haveEnd ? &end : nullptr)) != ST_OK)
          return status;
        double t0 = 0, t1 = 0;
        // The end point is taken at t1, the upper end of the curve's parameter range. A composite
        // node has no kernel curve of its own, so a trim that follows one is projected without a
        // starting point.
        haveEnd = trim->curve->curve != nullptr && !kernelFailed(U_curpar(trim->curve->curve, &t0, &t1)) &&
                  !kernelFailed(N_curevn(trim->curve->curve, t1, 0, &end));
      }
    }
    // Trims that no loop lists are projected here without a starting point. After this pass no
    // trim has a null curve node.
    for (size_t i = 0; i < trims.size(); ++i)
      if (trims[i]->curve == nullptr && (status = project(i, nullptr)) != ST_OK) return status;
    for (size_t i = 0; i < brep->edges.size(); ++i) {
      const RhinoBrepEdge &e = brep->edges[i];
      edges[i]->curve = e.curve >= 0 ? curves3d[static_cast<size_t>(e.curve)] : nullptr;
      edges[i]->start = vertex(e.start);
      edges[i]->end = vertex(e.end);
    }
    for (size_t i = 0; i < brep->trims.size(); ++i) {
      const int e = brep->trims[i].edge;
      if (e >= 0 && (status = appendPointer(trims[i], &edges[static_cast<size_t>(e)]->trims)) != ST_OK) return status;
    }
    for (size_t i = 0; i < brep->loops.size(); ++i) {
      TrimLoop *loop = loops[i];
      // Successive trims on the same edge list it once: trims on edges 5, 5, 7, 5 give 5, 7, 5. A
      // trim without an edge doesn't reset the comparison, so 5, none, 5 gives a single 5.
      BodyEdge *previous = nullptr;
      for (int t : brep->loops[i].trims) {
        BodyTrim *trim = trims[static_cast<size_t>(t)];
        trim->loop = loop;
        if ((status = appendPointer(trim, &loop->segments)) != ST_OK) return status;
        if (trim->edge != nullptr && trim->edge != previous &&
            (status = appendPointer(trim->edge, &loop->edges)) != ST_OK)
          return status;
        if (trim->edge != nullptr) previous = trim->edge;
      }
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

// ST_NULL_REF also means that the face has no usable surface, and ConvertBrep takes it as a sign
// to leave the face out, not as a failure. The loops and the surface holder stay the body's; the
// face just points to them.
int Rhino2InterfaceBuildFace(const RhinoBrep *brep, int faceIndex, NurbsBody *body, NurbsSurface *surface) {
  if (brep == nullptr || body == nullptr || surface == nullptr || faceIndex < 0 ||
      static_cast<size_t>(faceIndex) >= brep->faces.size())
    return STATUS_ERR(ST_NULL_REF);
  const RhinoBrepFace &face = brep->faces[static_cast<size_t>(faceIndex)];
  const auto surfaces = items<NlibSurface>(body->surfaces);
  if (face.surface < 0 || static_cast<size_t>(face.surface) >= surfaces.size() ||
      surfaces[static_cast<size_t>(face.surface)]->surface == nullptr)
    return STATUS_ERR(ST_NULL_REF);
  const auto loops = items<TrimLoop>(body->loops);
  TrimLoop *first = nullptr;
  for (int l : face.loops) {
    TrimLoop *loop = loops[static_cast<size_t>(l)];
    const int status = appendPointer(loop, &surface->trimLoops);
    if (status != ST_OK) return status;
    if (first == nullptr) {
      first = loop;
      continue;
    }
    // Inner loops join the outer loop's list.
    loop->prev = first->prev;
    // The new loop's own links are set before first->prev changes, since the old tail is reached
    // through it. With A as the first loop, adding B and then C gives A, B, C and back to A.
    loop->next = first;
    first->prev->next = loop;
    first->prev = loop;
  }
  surface->surface = surfaces[static_cast<size_t>(face.surface)];
  return ST_OK;
}

// Answers 1 when the face has a single loop and each of its trims lies along one side of the
// surface's parameter rectangle. A kernel failure, a loop without segments or a trim without poles
// gives 0. ConvertBrep stores the answer in trimsResolved.
int Rhino2InterfaceFaceIsWhole(const NurbsSurface *face) {
  if (face == nullptr || face->surface == nullptr || face->surface->surface == nullptr) return 0;
  const auto loops = items<TrimLoop>(face->trimLoops);
  if (loops.size() != 1 || loops[0] == nullptr) return 0;
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0, tolerance = 0;
  if (kernelFailed(U_surpar(face->surface->surface, &u0, &u1, &v0, &v1))) return 0;
  if (NlibInterfaceGetParameterTolerance(face->surface->surface, &tolerance) != ST_OK) return 0;
  // The lower limit grows with the larger side of the domain: for a range of 0 to 1000 it is 1e-6,
  // so a very small tolerance doesn't reject a trim over rounding.
  tolerance = std::max(tolerance, 1e-9 * std::max(u1 - u0, v1 - v0));
  NkContext *work = nullptr;
  if (kernelFailed(N_inurbs(&work))) return 0;
  int whole = 1;
  const auto segments = items<BodyTrim>(loops[0]->segments);
  if (segments.empty()) whole = 0;
  for (const BodyTrim *trim : segments) {
    std::vector<NkPoint> poles;
    if (trim == nullptr || !nodePoles(trim->curve, work, &poles) || poles.empty()) {
      whole = 0;
      break;
    }
    bool side = false;
    for (const auto &[value, isU] : {std::pair{u0, true}, std::pair{u1, true}, std::pair{v0, false},
                                     std::pair{v1, false}}) {
      // A NURBS curve with positive weights stays within the hull of its poles, so poles that all
      // lie on one side put the whole curve there. With u0 = 0, poles at x = 0, 0, 0 pass; a pole
      // at 0.5 fails that side. Since all starts true, the empty case has to be ruled out above.
      bool all = true;
      for (const NkPoint &p : poles) all = all && std::fabs((isU ? p.x : p.y) - value) <= tolerance;
      side = side || all;
    }
    if (!side) {
      whole = 0;
      break;
    }
  }
  // The loop above leaves by break and not by return, so that a failed test also reaches this call
  // and the work context is closed.
  N_enurbs(&work);
  return whole;
}

int Rhino2InterfaceConvertBrep(const RhinoBrep *brep, const RhinoAttributes *block, Ring **bodies, Ring **surfaces,
                               stacks *context) {
  if (brep == nullptr || bodies == nullptr || surfaces == nullptr) return STATUS_ERR(ST_NULL_REF);
  auto *body = static_cast<NurbsBody *>(std::calloc(1, sizeof(NurbsBody)));
  if (body == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  int status = Rhino2InterfaceBuildBody(brep, body, context);
  // Until the body is in *bodies a failure frees it here. Later failures leave it in the ring, and
  // CreateSurfaces frees it from there.
  if (status == ST_OK) status = appendPointer(body, bodies);
  if (status != ST_OK) {
    NlibInterfaceFreeBody(body);
    return status;
  }
  const ColorRGB colour = Rhino2InterfaceGetObjectColour(block);
  for (size_t f = 0; f < brep->faces.size(); ++f) {
    NurbsSurface *face = nullptr;
    status = NlibInterfaceCreateSurface(&face);
    if (status != ST_OK) return status;
    status = Rhino2InterfaceBuildFace(brep, static_cast<int>(f), body, face);
    if (status == ST_NULL_REF) {   // its surface has no NURBS form: the face is left out
      ringFree(&face->trimLoops);
      std::free(face);
      continue;
    }
    if (status == ST_OK) status = appendPointer(face, &body->faces);
    if (status != ST_OK) {
      ringFree(&face->trimLoops);
      std::free(face);
      return status;
    }
    face->trimsResolved = Rhino2InterfaceFaceIsWhole(face);
    face->material.colour = colour;
    // The face is in body->faces by now, so a failure here must not free it: it goes when the
    // caller frees the body.
    status = appendPointer(face, surfaces);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

int Rhino2InterfaceConvertMesh(const char *path, const RhinoMesh *mesh, Mesh **out) {
  if (mesh == nullptr || out == nullptr) return STATUS_ERR(ST_NULL_REF);
  int64_t triangles = 0;
  // A face whose last two indexes are equal is a triangle; any other counts as two. Faces 0,1,2,2
  // and 0,1,2,3 give 3 triangles and 9 vertices.
  for (const auto &f : mesh->faces) triangles += f[2] == f[3] ? 1 : 2;
  if (triangles == 0) return STATUS_ERR(ST_BAD_ARGS);
  // At the limit there are 3 * 2^28 = 805306368 vertices, which still fits an int, as does the
  // triangle count that is cast below.
  if (triangles > (int64_t{1} << 28)) return STATUS_ERR(ST_NO_MEMORY);
  auto *block = static_cast<MeshVertex *>(std::calloc(static_cast<size_t>(3 * triangles), sizeof(MeshVertex)));
  if (block == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  size_t k = 0;
  auto corner = [&](int32_t index) {
    const auto &v = mesh->vertices[static_cast<size_t>(index)];
    block[k++].position = {static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2])};
  };
  auto at = [&](int32_t index) {
    const auto &v = mesh->vertices[static_cast<size_t>(index)];
    return Point3{v[0], v[1], v[2]};
  };
  auto distance = [](Point3 a, Point3 b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); };
  for (const auto &f : mesh->faces) {
    if (f[2] == f[3]) {
      corner(f[0]);
      corner(f[1]);
      corner(f[2]);
      continue;
    }
    // Split along the shorter diagonal.
    if (distance(at(f[1]), at(f[3])) >= distance(at(f[0]), at(f[2]))) {
      // Both splits keep the quad's corner order, so the winding stays the same. If 1-3 is 2 long
      // and 0-2 is 1 long, the quad becomes 0,1,2 and 0,2,3; equal diagonals take this branch too.
      for (int32_t i : {f[0], f[1], f[2], f[0], f[2], f[3]}) corner(i);
    } else {
      for (int32_t i : {f[1], f[2], f[3], f[1], f[3], f[0]}) corner(i);
    }
  }
  return STLInterfaceBuildMesh(path != nullptr ? path : "", static_cast<int>(triangles), &block, out);
}

int Rhino2InterfaceCreateSurfaces(int flags, const char *path, PtrArray *objects, PtrArray *attributes,
                                  PtrArray *surfaceAttributes, GeomSet *set) {
  if (objects == nullptr || set == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (set->kernelContext == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const ImportBusyBar busy(objects->count, "Creating Objects");
  for (int i = 0; i < objects->count; ++i) {
    ProgressBarStepIt();
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    const auto *object = dynamic_cast<const RhinoObject *>(static_cast<const RhinoItem *>(objects->data[i]));
    const RhinoAttributes *block = nullptr;
    if (attributes != nullptr && i < attributes->count)
      block = dynamic_cast<const RhinoAttributes *>(static_cast<const RhinoItem *>(attributes->data[i]));
    if (object == nullptr) continue;
    if ((flags & RHINO_CONVERT_BREPS) != 0 && object->type == RHINO_OBJECT_BREP && object->brep != nullptr) {
      Ring *bodies = nullptr, *faces = nullptr;
      int status = Rhino2InterfaceConvertBrep(object->brep.get(), block, &bodies, &faces, set->kernelContext);
      // Counted before the rings go to the set, because the loop further down adds one attribute
      // record per face.
      const int added = ringCount(faces);
      // A brep with no usable face leaves faces null; an empty ring lets its body still be added.
      if (status == ST_OK && bodies != nullptr && faces == nullptr) status = ringCreate(sizeof(void *), &faces);
      if (status == ST_OK) status = geomAddNurbsSurfaces(bodies, faces, set);
      if (status != ST_OK) {
        // Faces belong to their body; the body goes with its rings.
        for (NurbsBody *body : items<NurbsBody>(bodies)) NlibInterfaceFreeBody(body);
        ringFree(&bodies);
        ringFree(&faces);
        return status;
      }
      for (int f = 0; f < added && block != nullptr && surfaceAttributes != nullptr; ++f)
        if ((status = Rhino2InterfaceAddAttributes(block, surfaceAttributes)) != ST_OK) return status;
    } else if ((flags & RHINO_CONVERT_MESHES) != 0 && object->type == RHINO_OBJECT_MESH && object->mesh != nullptr) {
      Mesh *mesh = nullptr;
      int status = Rhino2InterfaceConvertMesh(path, object->mesh.get(), &mesh);
      if (status == ST_OK) status = geomAddMesh(mesh, set);
      if (status != ST_OK) {
        meshFree(&mesh);
        return status;
      }
      if (block != nullptr && surfaceAttributes != nullptr &&
          (status = Rhino2InterfaceAddAttributes(block, surfaceAttributes)) != ST_OK)
        return status;
    }
  }
  return ST_OK;
}
