/*
 * Builds, merges, measures, moves and frees geometry sets, whose meshes and NURBS records sit in
 * circular rings of owned pointers. Ring work goes through two walkers: forEachPointer for calls
 * that cannot fail and forEachPointerStatus for those that stop at the first error. Shape makers
 * let the mesh module build a mesh and wrap it in a new set through shapeSet. Additions go through
 * geomAddMesh, which widens the box by the mesh as it is at that moment, so a mesh must reach its
 * final position before it is added. In-place changes to a selection of meshes instead end in
 * meshesChanged, which rebuilds the box.
 */
#include "core/geom.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "import/NlibInterface.h"
#include "core/TRI.h"
#include "core/fileio.h"
#include "core/mesh.h"
#include "core/meshshape.h"
#include "core/status.h"
#include "trace/trace_join.h"

namespace {

constexpr double kMinExtent = 1e-6;
constexpr double kSliceJoinTolerance = 0.001;
// Record size of the rings created here: a node holds the bytes of a pointer, not the object
// itself.
constexpr int kPointerSize = static_cast<int>(sizeof(void *));

// The record a ring node of pointer records holds.
void *pointerOf(const RingNode *node) {
  void *p = nullptr;
  // The node's data is raw record bytes, so the pointer is copied out rather than read through a
  // cast. A missing node or record gives null.
  if (node != nullptr && node->data != nullptr) std::memcpy(&p, node->data, sizeof p);
  return p;
}

// The first n records of a ring of pointer records (all of them for n < 0), in order.
template <class F>
void forEachPointer(const Ring *ring, int n, F f) {
  if (ring == nullptr || ring->used == nullptr || n == 0) return;
  const RingNode *first = static_cast<const RingNode *>(ring->used);
  const RingNode *node = first;
  int done = 0;
  do {
    // The successor is fetched before f runs, so the walk does not read the node again once f has
    // acted on it.
    const RingNode *next = node->next;
    f(pointerOf(node));
    node = next;
    ++done;
  } while (node != first && (n < 0 || done < n));
}

// Walks the first n records, stopping at the first failing status.
template <class F>
int forEachPointerStatus(const Ring *ring, int n, F f) {
  int status = ST_OK;
  if (ring == nullptr || ring->used == nullptr) return ST_OK;
  const RingNode *first = static_cast<const RingNode *>(ring->used);
  const RingNode *node = first;
  // Counts nodes instead of looking for the start, so f may append to the same ring: nodes added
  // behind the n-th are not reached. An n above the ring's length would wrap round and visit
  // records twice, so callers pass a ringCount taken beforehand.
  for (int i = 0; i < n && status == ST_OK; ++i) {
    status = f(pointerOf(node));
    node = node->next;
  }
  return status;
}

Mesh *meshOf(void *p) { return static_cast<Mesh *>(p); }

// Widens the box by a mesh's box; a mesh without vertices has no extent.
void widenByMesh(BBox *box, const Mesh *mesh) {
  if (mesh == nullptr || mesh->vertexCount <= 0) return;
  bsUnionBoxes(box, &mesh->box, box);
}

// Moves the records of *from to the end of *to (or hands *from over when *to is null).
void takeRing(Ring **from, Ring **to) {
  if (*from == nullptr) return;
  // A missing target ring is replaced by the whole source ring, with no merging. In both cases
  // *from ends as null, so the records have one owner.
  if (*to == nullptr) {
    *to = *from;
    *from = nullptr;
    return;
  }
  ringMergeInto(from, to);   // sizes checked by the callers
  *from = nullptr;
}

// A null ring has no record size to conflict with: takeRing then either does nothing or hands the
// other ring over whole.
bool sameSize(const Ring *a, const Ring *b) { return a == nullptr || b == nullptr || a->elemSize == b->elemSize; }

// A new set of the given kind holding a freshly made shape mesh; the mesh is freed on failure.
int shapeSet(int kind, int makeStatus, Mesh *mesh, GeomSet **out) {
  // The maker's status is passed in so that each shape function can end in one call; after a
  // failed maker no set is created and *out is left alone.
  if (makeStatus != ST_OK) return STATUS_ERR(makeStatus);
  GeomSet *set = nullptr;
  int status = geomCreate(0, kind, &set);
  if (status == ST_OK) status = geomAddMesh(mesh, set);
  // The mesh is not in the set on this path, because geomAddMesh takes it only on success. Freeing
  // both separately therefore frees the mesh once.
  if (status != ST_OK) {
    meshFree(&mesh);
    geomFree(&set);
    return STATUS_ERR(status);
  }
  *out = set;
  return ST_OK;
}

}  // namespace

int geomCreate(int units, int kind, GeomSet **out) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  // Zeroed memory gives an empty name, no flags, null body and surface rings and state 0. That
  // state makes the first geomTakeVisitStamp reset the mesh states.
  auto *set = static_cast<GeomSet *>(std::calloc(1, sizeof(GeomSet)));
  if (set == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  const int status = ringCreate(kPointerSize, &set->meshes);
  if (status != ST_OK) {
    std::free(set);
    return STATUS_ERR(status);
  }
  set->units = units;
  set->kind = kind;
  bsInitBox(&set->box);
  set->stamp = TRINextStamp();
  *out = set;
  return ST_OK;
}

// The order matters: surfaces are tested against the bodies' face lists, so the bodies must still
// exist then. The kernel context goes last because it holds the memory of the NURBS geometry.
void geomFree(GeomSet **set) {
  if (set == nullptr || *set == nullptr) return;
  GeomSet *s = *set;
  forEachPointer(s->meshes, -1, [](void *p) {
    Mesh *mesh = meshOf(p);
    meshFree(&mesh);
  });
  ringFree(&s->meshes);
  // Surface records that a body lists among its faces go with the body; the others with the set.
  forEachPointer(s->surfaces, -1, [s](void *p) {
    // A surface may be listed both in the set's ring and among a body's faces. It is skipped here
    // in that case, since freeing the body frees it too; without the test it would be freed twice.
    bool ownedByBody = false;
    forEachPointer(s->bodies, -1, [&](void *b) {
      forEachPointer(static_cast<NurbsBody *>(b)->faces, -1,
                     [&](void *face) { ownedByBody = ownedByBody || face == p; });
    });
    auto *surface = static_cast<NurbsSurface *>(p);
    if (!ownedByBody) NlibInterfaceFreeSurface(&surface);
  });
  ringFree(&s->surfaces);
  forEachPointer(s->bodies, -1, [](void *p) { NlibInterfaceFreeBody(static_cast<NurbsBody *>(p)); });
  ringFree(&s->bodies);
  if (s->kernelContext != nullptr) {
    NlibInterfaceEndStacks(s->kernelContext);
    std::free(s->kernelContext);
  }
  std::free(s);
  *set = nullptr;
}

int geomCreateNurbsContext(GeomSet *set) {
  if (set == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  // Calling again is harmless: an existing context is kept, as bodies and surfaces may already
  // live in it.
  if (set->kernelContext != nullptr) return ST_OK;
  const int status = NlibInterfaceCreateStacks(&set->kernelContext);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

int geomCountMeshes(const GeomSet *set) { return set == nullptr ? 0 : ringCount(set->meshes); }

// Starts from the empty box because a union can only grow; a mesh moved inwards would otherwise
// leave its old extent behind. Without a mesh ring the box is left as it was.
void geomUpdateBox(GeomSet *set) {
  if (set == nullptr || set->meshes == nullptr) return;
  bsInitBox(&set->box);
  forEachPointer(set->meshes, -1, [set](void *p) { widenByMesh(&set->box, meshOf(p)); });
}

int geomMerge(GeomSet **source, GeomSet **target) {
  if (source == nullptr || target == nullptr || *source == nullptr || *source == *target)
    return STATUS_ERR(ST_BAD_ARGS);
  GeomSet *s = *source;
  // Plain handover: the source set becomes the target with its own name, kind, box and stamp.
  if (*target == nullptr) {
    *target = s;
    *source = nullptr;
    return ST_OK;
  }
  GeomSet *t = *target;
  // All three pairs are compared before the first ring moves, so a refusal leaves both sets whole.
  if (!sameSize(s->bodies, t->bodies) || !sameSize(s->meshes, t->meshes) || !sameSize(s->surfaces, t->surfaces))
    return STATUS_ERR(ST_BAD_ARGS);
  takeRing(&s->bodies, &t->bodies);
  takeRing(&s->meshes, &t->meshes);
  takeRing(&s->surfaces, &t->surfaces);
  // The records just moved depend on kernel memory held by the source's context, so that context
  // must follow them. It is adopted when the target has none; otherwise its contents are merged
  // and only the leftover structure is freed, without NlibInterfaceEndStacks.
  if (t->kernelContext == nullptr) {
    t->kernelContext = s->kernelContext;
  } else if (s->kernelContext != nullptr) {
    NlibInterfaceMergeStacks(s->kernelContext, t->kernelContext);
    std::free(s->kernelContext);
  }
  s->kernelContext = nullptr;
  bsUnionBoxes(&t->box, &s->box, &t->box);
  // Plain free, not geomFree: the rings and the context now belong to the target.
  std::free(s);
  *source = nullptr;
  t->stamp = TRINextStamp();
  return ST_OK;
}

int geomAddMesh(Mesh *mesh, GeomSet *set) {
  if (set == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (mesh == nullptr) return ST_OK;
  if (set->meshes == nullptr) {
    const int status = ringCreate(kPointerSize, &set->meshes);
    if (status != ST_OK) return STATUS_ERR(status);
  }
  // The address of the pointer is passed because the record is the pointer itself. If this fails
  // the set does not own the mesh, and the caller must free or keep it.
  const int status = ringAppend(set->meshes, &mesh);
  if (status != ST_OK) return STATUS_ERR(status);
  widenByMesh(&set->box, mesh);
  set->stamp = TRINextStamp();
  return ST_OK;
}

// The rings are passed by value, so the caller's pointers are not nulled. After success the caller
// must not free or use them as its own.
int geomAddNurbsSurfaces(Ring *bodies, Ring *surfaces, GeomSet *set) {
  if (set == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (bodies == nullptr || surfaces == nullptr) return ST_OK;
  if (bodies == surfaces || bodies == set->bodies || surfaces == set->surfaces || !sameSize(bodies, set->bodies) ||
      !sameSize(surfaces, set->surfaces))
    return STATUS_ERR(ST_BAD_ARGS);
  takeRing(&bodies, &set->bodies);
  takeRing(&surfaces, &set->surfaces);
  set->stamp = TRINextStamp();
  return ST_OK;
}

int geomFacetSurfaces(double tolerance, GeomSet *set) {
  if (set == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const int status = NlibInterfaceMeshSurfaces(tolerance, set);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

int geomWriteStl(const char *path, const GeomSet *set) {
  if (path == nullptr || path[0] == '\0' || set == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  SafeWriter writer;
  int status = safeWriterOpen(path, &writer);
  if (status != ST_OK) return STATUS_ERR(status);
  // A set without meshes still commits, replacing the target with an empty file.
  status = forEachPointerStatus(set->meshes, ringCount(set->meshes),
                                [&writer](void *p) { return meshWriteStl(&writer, meshOf(p)); });
  if (status != ST_OK) {
    safeWriterAbandon(&writer);
    return STATUS_ERR(status);
  }
  // No abandon is needed after a failed commit, which removes the temporary file itself.
  status = safeWriterCommit(&writer);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

int geomResetMeshStates(GeomSet *set) {
  if (set == nullptr) return ST_OK;
  forEachPointer(set->meshes, -1, [](void *p) { meshResetStates(meshOf(p)); });
  set->state = 1;
  return ST_OK;
}

int geomTakeVisitStamp(GeomSet *set) {
  if (set == nullptr) return 0;
  // State 65534 gives stamp 65535; the next call resets and gives 2. Stamps thus start at 2 and
  // never equal the 1 that a reset leaves in the mesh records, so an unvisited mesh is not taken
  // for a visited one.
  if (set->state >= GEOM_VISIT_LIMIT || set->state < 1) geomResetMeshStates(set);
  return ++set->state;
}

int geomGetBox(const GeomSet *set, BBox *out) {
  if (set == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = set->box;
  return ST_OK;
}

int geomGetBoundingSphere(const GeomSet *set, Point3 *centre, double *radius) {
  // Outputs are cleared before the checks, so a failure leaves zeros in whichever of them was
  // supplied.
  if (centre != nullptr) *centre = {0.0, 0.0, 0.0};
  if (radius != nullptr) *radius = 0.0;
  if (set == nullptr || centre == nullptr || radius == nullptr || !bsIsBoxSet(&set->box))
    return STATUS_ERR(ST_BAD_ARGS);
  const BBox &b = set->box;
  *centre = {(b.minX + b.maxX) * 0.5, (b.minY + b.maxY) * 0.5, (b.minZ + b.maxZ) * 0.5};
  // For a box from (0, 0, 0) to (2, 3, 6) the centre is (1, 1.5, 3) and the radius 0.5 * sqrt(4 +
  // 9 + 36) = 3.5. The sphere encloses the box and is not the smallest one round the meshes.
  const double dx = b.maxX - b.minX, dy = b.maxY - b.minY, dz = b.maxZ - b.minZ;
  *radius = 0.5 * std::sqrt(dx * dx + dy * dy + dz * dz);
  return ST_OK;
}

void geomBoxInFrame(const PlaneFrame *frame, const GeomSet *set, BBox *out) {
  if (set == nullptr || set->meshes == nullptr || out == nullptr) return;
  bsInitBox(out);
  forEachPointer(set->meshes, -1, [frame, out](void *p) {
    BBox box;
    // A mesh whose box cannot be found is left out, and the caller is not told.
    if (meshBoxInFrame(frame, meshOf(p), &box) == ST_OK) bsUnionBoxes(out, &box, out);
  });
}

int geomCreateBlock(const BBox *box, const Point3 *margin, GeomSet **out) {
  if (box == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 m = margin != nullptr ? *margin : Point3{0.0, 0.0, 0.0};
  const double ex = std::fabs(box->maxX - box->minX), ey = std::fabs(box->maxY - box->minY),
               ez = std::fabs(box->maxZ - box->minZ);
  // Written as a negated comparison so that NaN is refused too. A flat box with Z extent 0 passes
  // with a Z margin of 5 but fails with none.
  if (!(ex + m.x >= kMinExtent) || !(ey + m.y >= kMinExtent) || !(ez + m.z >= kMinExtent))
    return STATUS_ERR(ST_BAD_ARGS);
  Mesh *mesh = nullptr;
  const int status = meshCreateBlock(box, &m, &mesh);
  return shapeSet(GEOM_KIND_OTHER, status, mesh, out);
}

int geomCreatePartingPlane(const BBox *box, GeomSet **out) {
  if (box == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  // The Z extent is not tested, so a flat box is accepted.
  if (!(std::fabs(box->maxX - box->minX) >= kMinExtent) || !(std::fabs(box->maxY - box->minY) >= kMinExtent))
    return STATUS_ERR(ST_BAD_ARGS);
  Mesh *mesh = nullptr;
  const int status = meshCreatePartingPlane(box, &mesh);
  return shapeSet(GEOM_KIND_OTHER, status, mesh, out);
}

int geomCreateCylinder(const Point3 *centre, const Point3 *xDirection, const Point3 *axis, double length,
                       double radius, GeomSet **out) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  Mesh *mesh = nullptr;
  const int status = meshCreateCylinder(centre, xDirection, axis, length, radius, &mesh);
  return shapeSet(GEOM_KIND_TURNED, status, mesh, out);
}

int geomCreateRevolved(double tolerance, const Trace *profile, const Point3 *axisPoint, const Point3 *axis,
                       GeomSet **out) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  Mesh *mesh = nullptr;
  const int status = meshCreateRevolved(tolerance, profile, axisPoint, axis, &mesh);
  return shapeSet(GEOM_KIND_TURNED, status, mesh, out);
}

int geomCreateExtrusion(double topZ, double tolerance, BsList regions, const BBox *box, GeomSet **out) {
  if (out == nullptr || box == nullptr || regions == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  GeomSet *set = nullptr;
  Mesh *bottom = nullptr;
  Mesh *top = nullptr;
  TraceList outline = nullptr;
  int status = geomCreate(0, GEOM_KIND_OTHER, &set);
  if (status == ST_OK) status = NlibInterfaceMeshPlanarRegion(tolerance, regions, box, &bottom);
  if (status == ST_OK) status = meshCopy(bottom, &top);
  // With the box's top at 10 and topZ 25 the lift is 15; the same vector moves the top face and
  // extrudes the walls.
  const Point3 lift{0.0, 0.0, topZ - box->maxZ};
  if (status == ST_OK) {
    // The top is moved before it is added, since geomAddMesh widens the set's box by the mesh's
    // current position.
    meshTranslate(top, &lift);
    status = meshExtractEdgeCurves(1, bottom, &outline);
  }
  if (status == ST_OK) status = geomAddMesh(bottom, set);
  if (status == ST_OK) {
    // From here the set owns the mesh. Clearing the local pointer keeps the cleanup below from
    // freeing it again; top is handled the same way.
    bottom = nullptr;
    status = geomAddMesh(top, set);
  }
  if (status == ST_OK) top = nullptr;
  const TraceListNode *first = static_cast<const TraceListNode *>(outline);
  const TraceListNode *node = first;
  while (status == ST_OK && node != nullptr) {
    Mesh *wall = nullptr;
    status = meshCreateExtrusion(node->trace, &lift, 1.0, &wall);
    if (status == ST_OK) status = geomAddMesh(wall, set);
    // A wall that was made but not added still belongs to this function.
    if (status != ST_OK && wall != nullptr) meshFree(&wall);
    // The list is circular, so coming back to the first node ends the walk.
    node = node->next == first ? nullptr : node->next;
  }
  // Cleanup runs on success and failure alike: the outline was only needed to make the walls, and
  // bottom and top are non-null only when the set did not take them.
  traceFreeList(&outline);
  if (bottom != nullptr) meshFree(&bottom);
  if (top != nullptr) meshFree(&top);
  if (status != ST_OK) {
    geomFree(&set);
    return STATUS_ERR(status);
  }
  *out = set;
  return ST_OK;
}

int geomSliceWithPlane(const Point3 *point, const Point3 *normal, GeomSet *set, TraceList *out) {
  if (point == nullptr || normal == nullptr || set == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int status = forEachPointerStatus(set->meshes, ringCount(set->meshes),
                                    [&](void *p) { return meshSliceWithPlane(point, normal, meshOf(p), out); });
  // Traces already in the caller's list count and are joined as well. If a mesh fails, sections
  // added by earlier meshes stay in the list.
  if (status == ST_OK && bslistCount(*out) > 1) status = traceListJoin(kSliceJoinTolerance, out);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

// ---- Transforms -------------------------------------------------------------------------------

namespace {

// Adds k rounds of copies of the first n given meshes, each changed by move(copy, round).
template <class Move>
int addCopies(GeomSet *set, Ring *meshes, int rounds, Move move) {
  // Fixed before the first copy because meshes may be the set's own ring, which grows during the
  // work. Two meshes and 3 rounds add 6 copies; recounting in each round would copy the copies.
  const int n = ringCount(meshes);
  int status = ST_OK;
  for (int r = 1; r <= rounds && status == ST_OK; ++r) {
    status = forEachPointerStatus(meshes, n, [&](void *p) {
      Mesh *copy = nullptr;
      int st = meshCopy(meshOf(p), &copy);
      if (st != ST_OK) return st;
      // Moved before being added, so the box takes in the copy's final place. Each addition renews
      // box and stamp, so the callers need no rebuild after copying.
      move(copy, r);
      st = geomAddMesh(copy, set);
      if (st != ST_OK) meshFree(&copy);
      return st;
    });
  }
  return status;
}

void meshesChanged(GeomSet *set) {
  geomUpdateBox(set);
  set->stamp = TRINextStamp();
}

bool hasMeshes(const GeomSet *set, const Ring *meshes) {
  return set != nullptr && set->meshes != nullptr && meshes != nullptr && meshes->used != nullptr;
}

}  // namespace

int geomTranslate(int count, GeomSet *set, const Point3 *offset, Ring *meshes) {
  if (set == nullptr || offset == nullptr || meshes == nullptr || count < 0) return STATUS_ERR(ST_BAD_ARGS);
  if (count == 0) {
    geomTranslateMeshes(set, offset, meshes);
    return ST_OK;
  }
  const Point3 d = *offset;
  const int status = addCopies(set, meshes, count, [d](Mesh *copy, int r) {
    // Shifts are measured from the original: an offset of (10, 0, 0) with count 3 places copies at
    // 10, 20 and 30 and leaves the original where it was.
    const Point3 shift{d.x * r, d.y * r, d.z * r};
    meshTranslate(copy, &shift);
  });
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

void geomTranslateMeshes(GeomSet *set, const Point3 *offset, Ring *meshes) {
  if (offset == nullptr || !hasMeshes(set, meshes)) return;
  forEachPointer(meshes, -1, [offset](void *p) { meshTranslate(meshOf(p), offset); });
  meshesChanged(set);
}

void geomTranslateAll(GeomSet *set, const Point3 *offset) {
  if (set == nullptr || offset == nullptr) return;
  forEachPointer(set->meshes, -1, [offset](void *p) { meshTranslate(meshOf(p), offset); });
  // All meshes move alike, so the box is shifted without walking them again: X from 0 to 10 moved
  // by 5 becomes 5 to 15. An empty box is not shifted, as its limits are no real extent.
  if (bsIsBoxSet(&set->box)) {
    set->box.minX += offset->x;
    set->box.maxX += offset->x;
    set->box.minY += offset->y;
    set->box.maxY += offset->y;
    set->box.minZ += offset->z;
    set->box.maxZ += offset->z;
  }
  set->stamp = TRINextStamp();
}

namespace {

// The unit direction of an axis; false for a null or non-finite one.
bool unitAxis(const Point3 *axis, Point3 *out) {
  const double len = std::sqrt(axis->x * axis->x + axis->y * axis->y + axis->z * axis->z);
  // The negated test also refuses NaN, and isfinite refuses a length that overflowed. An axis of
  // (0, 0, 5) becomes (0, 0, 1). The pointer itself must be checked by the caller.
  if (!(len > 1e-14) || !std::isfinite(len)) return false;
  *out = {axis->x / len, axis->y / len, axis->z / len};
  return true;
}

}  // namespace

int geomRotate(int count, GeomSet *set, const Point3 *centre, const Point3 *axis, double angle, Ring *meshes) {
  if (set == nullptr || centre == nullptr || axis == nullptr || meshes == nullptr || count < 0)
    return STATUS_ERR(ST_BAD_ARGS);
  Point3 u;
  if (!unitAxis(axis, &u)) return STATUS_ERR(ST_BAD_ARGS);
  if (count == 0) {
    geomRotateMeshes(set, centre, &u, angle, meshes);
    return ST_OK;
  }
  const Point3 c = *centre;
  const int status =
      addCopies(set, meshes, count, [c, u, angle](Mesh *copy, int r) { meshRotate(copy, &c, &u, angle * r); });
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

void geomRotateMeshes(GeomSet *set, const Point3 *centre, const Point3 *axis, double angle, Ring *meshes) {
  Point3 u;
  // The tests run left to right, so unitAxis is reached only with a non-null axis.
  if (centre == nullptr || axis == nullptr || !hasMeshes(set, meshes) || !unitAxis(axis, &u)) return;
  forEachPointer(meshes, -1, [&](void *p) { meshRotate(meshOf(p), centre, &u, angle); });
  meshesChanged(set);
}

int geomMirror(int copy, GeomSet *set, int plane, const Point3 *point) {
  if (set == nullptr || set->meshes == nullptr || set->meshes->used == nullptr) return ST_OK;
  return geomMirrorMeshes(copy, set, plane, point, set->meshes);
}

int geomMirrorMeshes(int copy, GeomSet *set, int plane, const Point3 *point, Ring *meshes) {
  if (!hasMeshes(set, meshes)) return ST_OK;
  if (point == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  if (copy == 0) {
    forEachPointer(meshes, -1, [&](void *p) { meshMirror(meshOf(p), plane, point); });
  } else {
    const Point3 at = *point;
    // One round is enough, since mirroring twice about the same plane would give the original
    // back.
    status = addCopies(set, meshes, 1, [plane, at](Mesh *m, int) { meshMirror(m, plane, &at); });
  }
  // Runs after a failure too, so the box and stamp are renewed whatever was already done.
  meshesChanged(set);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

void geomScale(GeomSet *set, double factor) {
  if (set == nullptr || bsEqual(factor, 1.0)) return;
  forEachPointer(set->meshes, -1, [factor](void *p) { meshScale(meshOf(p), factor); });
  // A set without meshes keeps its box, though the stamp is still renewed.
  if (ringCount(set->meshes) > 0) geomUpdateBox(set);
  set->stamp = TRINextStamp();
}

void geomTransform(int inverse, GeomSet *set, const PlaneFrame *frame) {
  if (set == nullptr || frame == nullptr) return;
  forEachPointer(set->meshes, -1, [inverse, frame](void *p) { meshTransform(inverse, meshOf(p), frame); });
  // Needed for a set with no mesh ring, where geomUpdateBox returns without touching the box.
  bsInitBox(&set->box);
  geomUpdateBox(set);
  set->stamp = TRINextStamp();
}
