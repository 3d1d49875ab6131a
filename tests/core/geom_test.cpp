/*
 * Tests GeomSet, which holds meshes, NURBS bodies and surfaces, and a kernel context, from
 * creation and merging through shapes, plane sections, transforms and STL output to extrusion.
 * Helpers build sets from boxes and make up bodies and kernel memory with calloc, so ownership can
 * be tested without a real model. Meshes and rings that a set accepts belong to it, and geomFree
 * releases them and clears the caller's pointer. Many checks compare the set's stamp, which rises
 * when the content changes, and its box, which must follow the meshes.
 */
#include "core/geom.h"

#include "import/NlibInterface.h"
#include "core/TRI.h"
#include "core/bs.h"
#include "core/mesh.h"
#include "core/meshshape.h"
#include "core/ring.h"
#include "core/stack.h"
#include "core/status.h"
#include "trace/trace.h"
#include "trace/trace_measure.h"
#include "trace/tracenest.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <utility>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "support/rect_nest.h"

namespace {

// The ring stores mesh pointers as its records, so ringGetAt yields the address of a pointer,
// which is copied out here. The mesh still belongs to the set.
Mesh *meshAt(const GeomSet *set, int i) {
  void *record = ringGetAt(set->meshes, i);
  Mesh *m = nullptr;
  if (record != nullptr) std::memcpy(&m, record, sizeof m);
  return m;
}

// Makes a box mesh with no margin added. The caller owns it until geomAddMesh hands it to a set.
Mesh *blockMesh(const BBox &box) {
  Mesh *m = nullptr;
  const Point3 none{0, 0, 0};
  EXPECT_EQ(meshCreateBlock(&box, &none, &m), ST_OK);
  return m;
}

// Gives the set kind 7, which the merge tests look for later. An empty list gives a set without
// meshes; in both cases the caller frees the set.
GeomSet *setOf(std::initializer_list<BBox> boxes) {
  GeomSet *set = nullptr;
  EXPECT_EQ(geomCreate(1, 7, &set), ST_OK);
  for (const BBox &b : boxes) EXPECT_EQ(geomAddMesh(blockMesh(b), set), ST_OK);
  return set;
}

// A tolerance of 0 asks for exactly equal values, which shows that a box was not touched at all.
void expectBox(const BBox &b, const BBox &expected, double tol = 1e-12) {
  EXPECT_NEAR(b.minX, expected.minX, tol);
  EXPECT_NEAR(b.minY, expected.minY, tol);
  EXPECT_NEAR(b.minZ, expected.minZ, tol);
  EXPECT_NEAR(b.maxX, expected.maxX, tol);
  EXPECT_NEAR(b.maxY, expected.maxY, tol);
  EXPECT_NEAR(b.maxZ, expected.maxZ, tol);
}

// An empty box is inside out, with minima at DBL_MAX and maxima at -DBL_MAX, so the first point
// folded in replaces both.
bool emptyBox(const BBox &b) { return b.minX == DBL_MAX && b.maxX == -DBL_MAX && b.minZ == DBL_MAX; }

// Fields other than the coordinates stay zero. A closed outline has to repeat its first point at
// the end, and the caller frees the trace with ringFree.
Trace *makeTrace(const std::vector<Point3> &points) {
  Trace *trace = nullptr;
  EXPECT_EQ(ringCreate(int(sizeof(TracePoint)), &trace), ST_OK);
  for (const Point3 &q : points) {
    TracePoint p{};
    p.x = q.x;
    p.y = q.y;
    p.z = q.z;
    EXPECT_EQ(ringAppend(trace, &p), ST_OK);
  }
  return trace;
}

// A kernel context whose free lists hold `blocks` heap blocks spread over the first lists.
stacks *contextWithBlocks(int blocks) {
  stacks *context = nullptr;
  EXPECT_EQ(NlibInterfaceCreateStacks(&context), ST_OK);
  for (int i = 0; i < blocks; ++i) {
    void *block = std::calloc(1, 32);
    // Block i goes to the front of list i % 3, and its first bytes hold the link to the former
    // head. Four blocks give lists of 2, 1 and 1.
    void *&head = context->heads[i % 3];
    std::memcpy(block, &head, sizeof head);
    head = block;
  }
  return context;
}

// Follows the link in the first bytes of each block until it is null, the same layout
// contextWithBlocks writes.
int listLength(void *head) {
  int n = 0;
  while (head != nullptr) {
    ++n;
    std::memcpy(&head, head, sizeof head);
  }
  return n;
}

// A body with one composite curve (two pieces) in curves3d and a zeroed record of its kind in each
// other ring.
NurbsBody *makeBody() {
  auto *body = static_cast<NurbsBody *>(std::calloc(1, sizeof(NurbsBody)));
  Ring **rings[] = {&body->surfaces, &body->vertices, &body->curves3d, &body->curves2d,
                    &body->trims,    &body->edges,    &body->loops,    &body->faces};
  for (Ring **r : rings) EXPECT_EQ(ringCreate(int(sizeof(void *)), r), ST_OK);
  // calloc leaves the pointers in these records null, so code that frees a body finds nothing to
  // follow except what is attached here.
  auto *composite = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
  EXPECT_EQ(ringCreate(int(sizeof(void *)), &composite->children), ST_OK);
  for (int i = 0; i < 2; ++i) {
    void *piece = std::calloc(1, sizeof(NurbsCurveNode));
    EXPECT_EQ(ringAppend(composite->children, &piece), ST_OK);
  }
  EXPECT_EQ(ringAppend(body->curves3d, &composite), ST_OK);
  // curves3d already has the composite, and curves2d is not listed, so its ring stays empty.
  const std::pair<Ring **, size_t> records[] = {
      {&body->surfaces, sizeof(NlibSurface)}, {&body->vertices, sizeof(BodyVertex)},
      {&body->trims, sizeof(BodyTrim)},       {&body->edges, sizeof(BodyEdge)},
      {&body->loops, sizeof(TrimLoop)},       {&body->faces, sizeof(NurbsSurface)}};
  for (const auto &[r, size] : records) {
    void *item = std::calloc(1, size);
    EXPECT_EQ(ringAppend(*r, &item), ST_OK);
  }
  return body;
}

// ---- Record and lifecycle ---------------------------------------------------------------------

TEST(GeomSet, CreateAddCountAndFree) {
  GeomSet *set = nullptr;
  ASSERT_EQ(geomCreate(1, 8, &set), ST_OK);
  EXPECT_EQ(set->units, 1);
  EXPECT_EQ(set->kind, 8);
  EXPECT_EQ(set->state, 0);
  EXPECT_STREQ(set->name, "");
  EXPECT_EQ(geomCountMeshes(set), 0);
  EXPECT_EQ(set->bodies, nullptr);
  EXPECT_EQ(set->kernelContext, nullptr);
  BBox box;
  ASSERT_EQ(geomGetBox(set, &box), ST_OK);
  EXPECT_TRUE(emptyBox(box));

  const int stamp = set->stamp;
  // A null mesh is accepted as nothing to do: the status is ST_OK and the stamp does not move. A
  // null set is refused further down.
  EXPECT_EQ(geomAddMesh(nullptr, set), ST_OK);
  EXPECT_EQ(set->stamp, stamp);
  EXPECT_EQ(geomAddMesh(blockMesh({0, 0, 0, 1, 2, 3}), set), ST_OK);
  EXPECT_EQ(geomAddMesh(blockMesh({-1, 5, 0, 0, 6, 1}), set), ST_OK);
  EXPECT_GT(set->stamp, stamp);
  EXPECT_EQ(geomCountMeshes(set), 2);
  // The union of both boxes: -1 and 6 come from the second mesh, and the upper x of 1 and z of 3
  // from the first.
  expectBox(set->box, {-1, 0, 0, 1, 6, 3});
  // Empties the stored box so that geomUpdateBox has to rebuild it from the meshes.
  bsInitBox(&set->box);
  geomUpdateBox(set);
  expectBox(set->box, {-1, 0, 0, 1, 6, 3});

  EXPECT_EQ(geomResetMeshStates(set), ST_OK);
  EXPECT_EQ(set->state, 1);
  EXPECT_EQ(meshAt(set, 1)->state, 1);

  EXPECT_EQ(geomCountMeshes(nullptr), 0);
  EXPECT_EQ(geomAddMesh(nullptr, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(geomGetBox(nullptr, &box), ST_BAD_ARGS);
  EXPECT_EQ(geomCreate(0, 0, nullptr), ST_BAD_ARGS);
  geomFree(&set);
  EXPECT_EQ(set, nullptr);
  // The first call cleared the pointer, so freeing again does nothing.
  geomFree(&set);
  geomFree(nullptr);
}

TEST(GeomSet, BoundingSphere) {
  GeomSet *set = setOf({{0, 0, 0, 2, 4, 4}});
  // Odd starting values, so that results which were never written would be noticed.
  Point3 centre{9, 9, 9};
  double radius = -1;
  ASSERT_EQ(geomGetBoundingSphere(set, &centre, &radius), ST_OK);
  EXPECT_EQ(centre.x, 1.0);
  EXPECT_EQ(centre.y, 2.0);
  EXPECT_EQ(centre.z, 2.0);
  // Half the box diagonal: the half sides are 1, 2 and 2, and the root of 1 + 4 + 4 is 3.
  EXPECT_DOUBLE_EQ(radius, 3.0);
  geomFree(&set);

  // An empty set has no sphere: radius 0, not infinity.
  ASSERT_EQ(geomCreate(0, 0, &set), ST_OK);
  // The outputs are written even though the call is refused, replacing the sphere left from above
  // with zeros.
  EXPECT_EQ(geomGetBoundingSphere(set, &centre, &radius), ST_BAD_ARGS);
  EXPECT_EQ(radius, 0.0);
  EXPECT_EQ(centre.x, 0.0);
  EXPECT_EQ(geomGetBoundingSphere(nullptr, &centre, &radius), ST_BAD_ARGS);
  geomFree(&set);
}

TEST(GeomSet, BoxInFrame) {
  GeomSet *set = setOf({{0, 0, 0, 2, 4, 1}});
  // A frame turned a quarter about Z: world Y becomes frame -X.
  const PlaneFrame frame{{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  BBox box;
  // Subtract the origin (1, 0, 0), then project on the axes: world y 0 to 4 becomes frame x 0 to
  // 4, and world x 0 to 2 becomes frame y 1 down to -1.
  geomBoxInFrame(&frame, set, &box);
  expectBox(box, {0, -1, 0, 4, 1, 1});
  // Without a frame the box is measured along the world axes.
  geomBoxInFrame(nullptr, set, &box);
  expectBox(box, {0, 0, 0, 2, 4, 1});
  // With a null set the box must keep what the caller had in it.
  BBox untouched{1, 2, 3, 4, 5, 6};
  geomBoxInFrame(&frame, nullptr, &untouched);
  expectBox(untouched, {1, 2, 3, 4, 5, 6});
  geomFree(&set);
}

// ---- Merge, NURBS records and kernel memory ---------------------------------------------------

TEST(GeomSet, MergeIntoAnEmptyTargetHandsTheSourceOver) {
  GeomSet *source = setOf({{0, 0, 0, 1, 1, 1}});
  std::strcpy(source->name, "source");
  // keep remembers the address, to show that the target receives the very same set, with its name,
  // kind and stamp, and not a copy.
  GeomSet *keep = source, *target = nullptr;
  const int stamp = source->stamp;
  ASSERT_EQ(geomMerge(&source, &target), ST_OK);
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(target, keep);
  EXPECT_STREQ(target->name, "source");
  EXPECT_EQ(target->kind, 7);
  EXPECT_EQ(target->stamp, stamp);
  // The source is used up by a merge, so a set cannot be merged into itself. The next call is
  // refused because source is already null.
  EXPECT_EQ(geomMerge(&target, &target), ST_BAD_ARGS);
  EXPECT_EQ(geomMerge(&source, &target), ST_BAD_ARGS);
  EXPECT_EQ(geomMerge(nullptr, &target), ST_BAD_ARGS);
  geomFree(&target);
}

TEST(GeomSet, MergeMovesMeshesBodiesAndKernelMemory) {
  GeomSet *source = setOf({{5, 5, 5, 6, 6, 6}});
  GeomSet *target = setOf({{0, 0, 0, 1, 1, 1}});
  std::strcpy(target->name, "target");
  target->kind = 2;
  // Compared by address after the merge: the mesh changes owner and is not copied.
  Mesh *moved = meshAt(source, 0);
  // Both sets hold kernel memory and bodies; afterwards the target releases all of it.
  source->kernelContext = contextWithBlocks(4);
  target->kernelContext = contextWithBlocks(2);
  Ring *bodies = nullptr, *surfaces = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &bodies), ST_OK);
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &surfaces), ST_OK);
  NurbsBody *body = makeBody();
  ASSERT_EQ(ringAppend(bodies, &body), ST_OK);
  // The source takes over the two rings themselves, so the test does not free them or the body.
  ASSERT_EQ(geomAddNurbsSurfaces(bodies, surfaces, source), ST_OK);
  EXPECT_EQ(source->bodies, bodies);
  const int stamp = target->stamp;

  ASSERT_EQ(geomMerge(&source, &target), ST_OK);
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(geomCountMeshes(target), 2);
  // The target's own mesh stays at index 0 and the source's follows it.
  EXPECT_EQ(meshAt(target, 1), moved);
  EXPECT_EQ(ringCount(target->bodies), 1);
  EXPECT_NE(target->surfaces, nullptr);
  // A target that already exists keeps its own name and kind, unlike the empty target in the test
  // above.
  EXPECT_STREQ(target->name, "target");
  EXPECT_EQ(target->kind, 2);
  EXPECT_GT(target->stamp, stamp);
  expectBox(target->box, {0, 0, 0, 6, 6, 6});
  // The 4 blocks of the source and the 2 of the target must now all hang in the target's lists; a
  // lost one would make the sum fall short of 6.
  EXPECT_EQ(listLength(target->kernelContext->heads[0]) + listLength(target->kernelContext->heads[1]) +
                listLength(target->kernelContext->heads[2]),
            6);
  geomFree(&target);   // the leak checker proves that every block, body and curve node went
}

TEST(GeomSet, NurbsSurfacesAndContext) {
  GeomSet *set = setOf({});
  ASSERT_EQ(geomCreateNurbsContext(set), ST_OK);
  stacks *context = set->kernelContext;
  ASSERT_NE(context, nullptr);
  // A second call keeps the existing context, so memory already held there is not dropped.
  ASSERT_EQ(geomCreateNurbsContext(set), ST_OK);
  EXPECT_EQ(set->kernelContext, context);
  EXPECT_EQ(geomFacetSurfaces(0.01, set), ST_OK);   // nothing to facet

  Ring *bodies = nullptr, *surfaces = nullptr, *more = nullptr, *odd = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &bodies), ST_OK);
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &surfaces), ST_OK);
  const int stamp = set->stamp;
  // Without bodies the call succeeds but changes nothing, and surfaces still belongs to the test,
  // which passes it again below.
  EXPECT_EQ(geomAddNurbsSurfaces(nullptr, surfaces, set), ST_OK);
  EXPECT_EQ(set->stamp, stamp);
  ASSERT_EQ(geomAddNurbsSurfaces(bodies, surfaces, set), ST_OK);
  EXPECT_GT(set->stamp, stamp);

  // A second pair is appended to the set's rings; a ring of another record size is refused.
  Ring *bodies2 = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &bodies2), ST_OK);
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &more), ST_OK);
  ASSERT_EQ(ringCreate(3, &odd), ST_OK);
  NurbsBody *body = makeBody();
  ASSERT_EQ(ringAppend(bodies2, &body), ST_OK);
  // The refused call takes neither ring: bodies2 is used again below, and odd has to be freed
  // here.
  EXPECT_EQ(geomAddNurbsSurfaces(bodies2, odd, set), ST_BAD_ARGS);
  NurbsSurface *surface = nullptr;   // the set frees it
  ASSERT_EQ(NlibInterfaceCreateSurface(&surface), ST_OK);
  ASSERT_EQ(ringAppend(more, &surface), ST_OK);
  // From here on the set answers for bodies2 and more as well, so the test frees neither of them.
  ASSERT_EQ(geomAddNurbsSurfaces(bodies2, more, set), ST_OK);
  EXPECT_EQ(ringCount(set->bodies), 1);
  EXPECT_EQ(ringCount(set->surfaces), 1);
  ringFree(&odd);

  // A surface record without a kernel surface cannot be faceted.
  EXPECT_EQ(geomFacetSurfaces(0.01, set), ST_NULL_REF);
  EXPECT_EQ(geomFacetSurfaces(0.01, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(geomCreateNurbsContext(nullptr), ST_BAD_ARGS);
  EXPECT_EQ(geomAddNurbsSurfaces(bodies, surfaces, nullptr), ST_BAD_ARGS);
  geomFree(&set);
}

TEST(NlibInterface, ContextsAndRecords) {
  // One block in each of the first three lists of a, none in b.
  stacks *a = contextWithBlocks(3), *b = contextWithBlocks(0);
  // A null on either side makes the merge do nothing, so a still has its block in the first list.
  NlibInterfaceMergeStacks(a, nullptr);
  NlibInterfaceMergeStacks(nullptr, b);
  EXPECT_EQ(listLength(a->heads[0]), 1);
  // Blocks move from the first argument to the second, leaving the first empty but still usable.
  NlibInterfaceMergeStacks(a, b);
  EXPECT_EQ(a->heads[0], nullptr);
  EXPECT_EQ(listLength(b->heads[0]) + listLength(b->heads[1]) + listLength(b->heads[2]), 3);
  // Ending a context frees its blocks and clears the list heads but not the record itself. That is
  // why the heads can be read afterwards and both records need std::free.
  NlibInterfaceEndStacks(a);
  NlibInterfaceEndStacks(b);
  for (void *head : b->heads) EXPECT_EQ(head, nullptr);
  NlibInterfaceEndStacks(nullptr);
  std::free(a);
  std::free(b);
  EXPECT_EQ(NlibInterfaceCreateStacks(nullptr), ST_BAD_ARGS);

  EXPECT_EQ(NlibInterfaceFreeBody(nullptr), ST_OK);
  // Covers the nested case, where the pieces of the composite curve are reached through its
  // children ring.
  EXPECT_EQ(NlibInterfaceFreeBody(makeBody()), ST_OK);
  NlibInterfaceFreeCurveTree(nullptr);
  EXPECT_EQ(NlibInterfaceMeshSurfaces(0.1, nullptr), ST_OK);
}

// ---- Shapes -----------------------------------------------------------------------------------

TEST(GeomShapes, BlockAndPartingPlane) {
  const BBox flat{0, 0, 2, 10, 5, 2};
  const Point3 noZ{1, 1, 0}, withZ{1, 1, 1};
  GeomSet *set = nullptr;
  // The box has no height and this margin adds none in z, so there is no solid to build and set
  // stays null.
  EXPECT_EQ(geomCreateBlock(&flat, &noZ, &set), ST_BAD_ARGS);
  EXPECT_EQ(set, nullptr);
  ASSERT_EQ(geomCreateBlock(&flat, &withZ, &set), ST_OK);
  EXPECT_EQ(set->units, 0);
  EXPECT_EQ(set->kind, 0);
  EXPECT_STREQ(set->name, "");
  ASSERT_EQ(geomCountMeshes(set), 1);
  // The margin widens x and y on both sides, 0..10 becoming -1..11, but z grows upwards only, from
  // 2..2 to 2..3.
  expectBox(set->box, {-1, -1, 2, 11, 6, 3});
  geomFree(&set);
  // An x extent of 5e-7 counts as no extent, for the block as well as for the parting plane below.
  const BBox thin{0, 0, 0, 5e-7, 5, 1};
  const Point3 none{0, 0, 0};
  EXPECT_EQ(geomCreateBlock(&thin, &none, &set), ST_BAD_ARGS);
  EXPECT_EQ(geomCreateBlock(nullptr, &none, &set), ST_BAD_ARGS);

  EXPECT_EQ(geomCreatePartingPlane(&thin, &set), ST_BAD_ARGS);
  ASSERT_EQ(geomCreatePartingPlane(&flat, &set), ST_OK);   // the z extent does not matter
  EXPECT_EQ(set->kind, 0);
  expectBox(set->box, {0, 0, 2, 10, 5, 2});
  geomFree(&set);
}

TEST(GeomShapes, CylinderAndRevolvedAreKind99) {
  const Point3 origin{0, 0, 0}, x{1, 0, 0}, z{0, 0, 1};
  GeomSet *set = nullptr;
  // The box shows the meaning of the numbers: 3 is the height along the axis and 1 the radius.
  ASSERT_EQ(geomCreateCylinder(&origin, &x, &z, 3, 1, &set), ST_OK);
  EXPECT_EQ(set->kind, 99);
  EXPECT_EQ(set->units, 0);
  expectBox(set->box, {-1, -1, 0, 1, 1, 3}, 0.01);   // polygon corners within the tolerance
  geomFree(&set);

  // A rectangle in the plane y = 0, away from the axis, so turning it about z gives a tube with
  // radii 1 and 2.
  Trace *profile = makeTrace({{1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {1, 0, 0}});
  ASSERT_EQ(geomCreateRevolved(0.01, profile, &origin, &z, &set), ST_OK);
  EXPECT_EQ(set->kind, 99);
  // Each of the four profile sides gives two triangles per step around the axis: 8 * 62 = 496.
  EXPECT_EQ(meshAt(set, 0)->triangleCount, 8 * 62);
  expectBox(set->box, {-2, -2, 0, 2, 2, 1}, 0.01);
  geomFree(&set);
  EXPECT_EQ(geomCreateRevolved(0.0, profile, &origin, &z, &set), ST_BAD_TOLERANCE);
  const Point3 y{0, 1, 0};
  // The y axis stands square to the plane of the profile, so turning about it would sweep a flat
  // ring and no solid.
  EXPECT_EQ(geomCreateRevolved(0.01, profile, &origin, &y, &set), ST_BAD_ARGS);
  EXPECT_EQ(set, nullptr);
  ringFree(&profile);
}

// ---- Slicing ----------------------------------------------------------------------------------

TEST(GeomSlice, SectionsOfSeparateMeshesAreJoined) {
  // Two vertical walls in the plane y = 0 with a gap of 0.0005 between them.
  GeomSet *set = setOf({});
  const Point3 a[5] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}};
  const Point3 b[5] = {{1.0005, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1.0005, 0, 1}, {1.0005, 0, 0}};
  for (const Point3 *corners : {a, b}) {
    Mesh *m = nullptr;
    ASSERT_EQ(meshCreateQuad(corners, &m), ST_OK);
    ASSERT_EQ(geomAddMesh(m, set), ST_OK);
  }
  const Point3 at{0, 0, 0.5}, up{0, 0, 1};
  TraceList out = nullptr;
  // The plane at half height cuts each wall in one straight line, from 0 to 1 and from 1.0005 to
  // 2.
  ASSERT_EQ(geomSliceWithPlane(&at, &up, set, &out), ST_OK);
  ASSERT_EQ(bslistCount(out), 1);
  double length = 0;
  ASSERT_EQ(traceGetLength(static_cast<TraceListNode *>(out)->trace, &length), ST_OK);
  // The joined trace includes the bridged gap: 1 + 0.0005 + 0.9995 = 2.
  EXPECT_NEAR(length, 2.0, 1e-9);
  traceFreeList(&out);

  // A wider gap stays open.
  const Point3 shift{0.01, 0, 0};
  // This ring merely lists the mesh to move; the set stays its owner, and ringFree releases the
  // ring but not the mesh.
  Ring *second = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &second), ST_OK);
  Mesh *m = meshAt(set, 1);
  ASSERT_EQ(ringAppend(second, &m), ST_OK);
  // The gap becomes 0.0005 + 0.01 = 0.0105, too wide to join, so the same cut now gives two
  // traces.
  geomTranslateMeshes(set, &shift, second);
  ringFree(&second);
  ASSERT_EQ(geomSliceWithPlane(&at, &up, set, &out), ST_OK);
  EXPECT_EQ(bslistCount(out), 2);
  traceFreeList(&out);
  EXPECT_EQ(geomSliceWithPlane(&at, &up, nullptr, &out), ST_BAD_ARGS);
  geomFree(&set);
}

TEST(GeomSlice, TurningProfileOfARevolvedStock) {
  // The XZ section of a revolved tube: two rectangles, one each side of the axis.
  const Point3 origin{0, 0, 0}, z{0, 0, 1}, y{0, 1, 0};
  Trace *profile = makeTrace({{1, 0, 0}, {2, 0, 0}, {2, 0, 3}, {1, 0, 3}, {1, 0, 0}});
  GeomSet *set = nullptr;
  ASSERT_EQ(geomCreateRevolved(0.01, profile, &origin, &z, &set), ST_OK);
  TraceList out = nullptr;
  // The plane contains the axis, so it cuts the tube wall twice and meets no material between the
  // two sections.
  ASSERT_EQ(geomSliceWithPlane(&origin, &y, set, &out), ST_OK);
  ASSERT_EQ(bslistCount(out), 2);
  auto *node = static_cast<TraceListNode *>(out);
  for (int k = 0; k < 2; ++k, node = node->next) {
    double length = 0;
    ASSERT_EQ(traceGetLength(node->trace, &length), ST_OK);
    // The perimeter of the 1 by 3 profile: 1 + 3 + 1 + 3.
    EXPECT_NEAR(length, 8.0, 1e-9);
    for (int i = 0; i < ringCount(node->trace); ++i) {
      const auto *p = static_cast<const TracePoint *>(ringGetAt(node->trace, i));
      EXPECT_NEAR(p->y, 0.0, 1e-12);
      // The absolute value covers both sections, the one at positive x and the one at negative x.
      EXPECT_TRUE(std::fabs(p->x) >= 1 - 1e-9 && std::fabs(p->x) <= 2 + 1e-9) << p->x;
    }
  }
  traceFreeList(&out);
  geomFree(&set);
  ringFree(&profile);
}

// ---- Transforms -------------------------------------------------------------------------------

TEST(GeomTransforms, TranslateCopiesAndMoves) {
  GeomSet *set = setOf({{0, 0, 0, 1, 1, 1}, {0, 2, 0, 1, 3, 1}});
  const Point3 offset{10, 0, 0};
  const int stamp = set->stamp;
  // The list passed in is the set's own ring, which grows during the call. The two original meshes
  // are copied in each round and the copies are not copied again, so 2 + 2 * 2 = 6 meshes result.
  ASSERT_EQ(geomTranslate(2, set, &offset, set->meshes), ST_OK);
  ASSERT_EQ(geomCountMeshes(set), 6);
  // Copies are appended round by round: indexes 2 and 3 are moved by one offset, 4 and 5 by two.
  const double expectedMinX[6] = {0, 0, 10, 10, 20, 20};
  const double expectedMinY[6] = {0, 2, 0, 2, 0, 2};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(meshAt(set, i)->box.minX, expectedMinX[i]) << i;
    EXPECT_EQ(meshAt(set, i)->box.minY, expectedMinY[i]) << i;
  }
  EXPECT_GT(set->stamp, stamp);
  expectBox(set->box, {0, 0, 0, 21, 3, 1});

  // Count 0 moves the given meshes in place.
  const Point3 down{0, 0, -5};
  ASSERT_EQ(geomTranslate(0, set, &down, set->meshes), ST_OK);
  expectBox(set->box, {0, 0, -5, 21, 3, -4});
  // Moves the whole set, originals and copies alike, together with its box.
  geomTranslateAll(set, &offset);
  expectBox(set->box, {10, 0, -5, 31, 3, -4});
  EXPECT_EQ(meshAt(set, 0)->box.minX, 10.0);

  EXPECT_EQ(geomTranslate(-1, set, &offset, set->meshes), ST_BAD_ARGS);
  EXPECT_EQ(geomTranslate(1, set, &offset, nullptr), ST_BAD_ARGS);
  // Refused calls must not have added a mesh.
  EXPECT_EQ(geomCountMeshes(set), 6);
  geomFree(&set);

  // A mesh that cannot be copied ends the rounds; the copies made before it stay.
  set = setOf({{0, 0, 0, 1, 1, 1}});
  Mesh *empty = nullptr;
  const int one = 1;
  ASSERT_EQ(meshCreate("empty", &one, &empty), ST_OK);
  ASSERT_EQ(geomAddMesh(empty, set), ST_OK);
  expectBox(set->box, {0, 0, 0, 1, 1, 1});   // a mesh without vertices has no extent
  // The first round copies the block to x = 10 and then fails on the empty mesh. No second round
  // follows, so the set holds the two originals and one copy.
  EXPECT_EQ(geomTranslate(2, set, &offset, set->meshes), ST_BAD_ARGS);
  ASSERT_EQ(geomCountMeshes(set), 3);
  EXPECT_EQ(meshAt(set, 2)->box.minX, 10.0);
  geomFree(&set);
}

TEST(GeomTransforms, RotateAndMirror) {
  GeomSet *set = setOf({{1, 0, 0, 2, 1, 1}});
  const Point3 origin{0, 0, 0}, z{0, 0, 3};   // any length of axis
  const double quarter = 3.141592653589793 / 2;
  // Copy k is turned by k quarters from the original, so three copies and the original go once
  // round the axis. A quarter sends (x, y) to (-y, x), which puts the first copy at x -1..0, y
  // 1..2.
  ASSERT_EQ(geomRotate(3, set, &origin, &z, quarter, set->meshes), ST_OK);
  ASSERT_EQ(geomCountMeshes(set), 4);
  expectBox(meshAt(set, 1)->box, {-1, 1, 0, 0, 2, 1});
  expectBox(meshAt(set, 2)->box, {-2, -1, 0, -1, 0, 1});
  expectBox(meshAt(set, 3)->box, {0, -2, 0, 1, -1, 1});
  expectBox(set->box, {-2, -2, 0, 2, 2, 1});
  // Count 0 turns the meshes themselves, so mesh 0 ends up where the first copy was.
  ASSERT_EQ(geomRotate(0, set, &origin, &z, quarter, set->meshes), ST_OK);
  expectBox(meshAt(set, 0)->box, {-1, 1, 0, 0, 2, 1});
  const Point3 none{0, 0, 0};
  // An axis of zero length has no direction and is refused.
  EXPECT_EQ(geomRotate(1, set, &origin, &none, quarter, set->meshes), ST_BAD_ARGS);
  geomFree(&set);

  set = setOf({{1, 0, 0, 2, 1, 1}});
  const Point3 at{0, 0, 5};
  // Selector 0 mirrors in z and selector 2, used below, in x, so it does not count the axes in the
  // order x, y, z. About z = 5, heights 0..1 become 10 - 1 to 10 - 0.
  ASSERT_EQ(geomMirror(1, set, 0, &at), ST_OK);   // a mirrored copy about z = 5
  ASSERT_EQ(geomCountMeshes(set), 2);
  expectBox(meshAt(set, 1)->box, {1, 0, 9, 2, 1, 10});
  expectBox(set->box, {1, 0, 0, 2, 1, 10});
  ASSERT_EQ(geomMirror(0, set, 2, &origin), ST_OK);   // both in place about x = 0
  expectBox(set->box, {-2, 0, 0, -1, 1, 10});
  geomFree(&set);
  ASSERT_EQ(geomCreate(0, 0, &set), ST_OK);
  // With no meshes there is nothing to copy, and that counts as success.
  EXPECT_EQ(geomMirror(1, set, 0, &at), ST_OK);
  EXPECT_EQ(geomCountMeshes(set), 0);
  geomFree(&set);
}

TEST(GeomTransforms, ScaleAndFrameTransform) {
  GeomSet *set = setOf({{1, 2, 3, 2, 4, 6}});
  const int stamp = set->stamp;
  // A factor this close to 1 is taken as no change, so neither the stamp nor a single coordinate
  // moves.
  geomScale(set, 1 + 5e-15);
  EXPECT_EQ(set->stamp, stamp);
  expectBox(set->box, {1, 2, 3, 2, 4, 6}, 0);
  geomScale(set, 2);
  EXPECT_GT(set->stamp, stamp);
  // Scaling is about the world origin, not the centre of the set, so the lower corner moves from
  // (1, 2, 3) to (2, 4, 6).
  expectBox(set->box, {2, 4, 6, 4, 8, 12});
  expectBox(meshAt(set, 0)->box, {2, 4, 6, 4, 8, 12});

  const PlaneFrame frame{{10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  // Mode 0 goes from world to frame: x becomes world y, 4..8, and y becomes 10 minus world x,
  // 6..8. Mode 1 below is the inverse and brings the box back.
  geomTransform(0, set, &frame);
  expectBox(set->box, {4, 6, 6, 8, 8, 12});
  geomTransform(1, set, &frame);
  expectBox(set->box, {2, 4, 6, 4, 8, 12});
  geomFree(&set);

  ASSERT_EQ(geomCreate(0, 0, &set), ST_OK);
  geomTransform(0, set, &frame);
  // An empty box must stay recognisably empty; transforming its DBL_MAX limits would turn it into
  // a box with meaningless corners.
  EXPECT_TRUE(emptyBox(set->box));
  geomScale(nullptr, 2);
  geomFree(&set);
}

// ---- STL --------------------------------------------------------------------------------------

TEST(GeomStl, OneSolidPerMeshThroughATemporaryFile) {
  // The process id keeps test runs that go on at the same time from writing the same file.
  const std::string path = "/tmp/spindara_geom_stl_" + std::to_string(getpid()) + ".stl";
  GeomSet *set = setOf({{0, 0, 0, 1, 1, 1}, {0, 0, 2, 1, 1, 3}});
  ASSERT_EQ(geomWriteStl(path.c_str(), set), ST_OK);
  std::ifstream in(path);
  std::string line;
  int solids = 0, facets = 0, ends = 0;
  while (std::getline(in, line)) {
    // The whole line is compared, so an ENDSOLID line does not count as a SOLID one.
    solids += line == "SOLID";
    ends += line == "ENDSOLID";
    // rfind with position 0 can match at the start of the line only, which makes it a prefix test.
    facets += line.rfind("  FACET NORMAL ", 0) == 0;
  }
  EXPECT_EQ(solids, 2);
  EXPECT_EQ(ends, 2);
  // A box has six faces of two triangles, 12 per mesh and 24 for both.
  EXPECT_EQ(facets, 24);
  std::remove(path.c_str());

  EXPECT_EQ(geomWriteStl("/nonexistent-folder/x.stl", set), ST_WRITE_FAILED);
  EXPECT_EQ(geomWriteStl(nullptr, set), ST_BAD_ARGS);
  EXPECT_EQ(geomWriteStl(path.c_str(), nullptr), ST_BAD_ARGS);
  geomFree(&set);
}

// ---- Extrusion --------------------------------------------------------------------------------

using testsupport::Rect;

using Outline = testsupport::RectNest;

// Gathered over the whole set, because the caps and walls of an extrusion are separate meshes and
// close the solid only together.
struct SolidFacts {
  int triangles = 0;
  bool closed = true;      // every edge shared by exactly two triangles of the set
  double topArea = 0.0;    // triangles at the top height
  double bottomArea = 0.0;
};

SolidFacts solidFacts(const GeomSet *set, double bottomZ, double topZ) {
  SolidFacts f;
  using Key = std::tuple<long long, long long, long long>;
  // Rounds to steps of 1e-6, so corners that two meshes compute with slightly different rounding
  // still match: 4.0000001 and 4.0 both give 4000000.
  auto key = [](const Point3 &p) {
    return Key{std::llround(p.x * 1e6), std::llround(p.y * 1e6), std::llround(p.z * 1e6)};
  };
  std::map<std::pair<Key, Key>, int> edges;
  for (int m = 0; m < ringCount(set->meshes); ++m) {
    const Mesh *mesh = meshAt(set, m);
    for (int i = 0; i < mesh->triangleCount; ++i) {
      const MeshTriangle *tri = &mesh->triangles[i];
      // Deleted triangles keep their place in the array and are told apart by this flag; counting
      // them would spoil the edge counts and areas.
      if (tri->flags & MESH_TRIANGLE_DELETED) continue;
      MeshVertex *c[3] = {};
      EXPECT_EQ(meshGetTriangleCorners(tri, c), ST_OK);
      ++f.triangles;
      for (int k = 0; k < 3; ++k) {
        Key a = key(c[k]->position), b = key(c[(k + 1) % 3]->position);
        // Two neighbouring triangles may run along their shared edge in opposite directions.
        // Sorting the ends gives both the same key.
        if (b < a) std::swap(a, b);
        ++edges[{a, b}];
      }
      const Point3 &a = c[0]->position, &b = c[1]->position, &d = c[2]->position;
      // Half the cross product of two sides seen from above, which is the true area for a
      // horizontal triangle.
      const double area = std::fabs((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x)) / 2.0;
      // All three corners must be at the height, since a wall triangle can have two of them there.
      if (a.z == topZ && b.z == topZ && d.z == topZ) f.topArea += area;
      if (a.z == bottomZ && b.z == bottomZ && d.z == bottomZ) f.bottomArea += area;
    }
  }
  for (const auto &[edge, count] : edges)
    if (count != 2) f.closed = false;
  return f;
}

TEST(GeomCreateExtrusion, RegionsExtrudeToClosedSolids) {
  struct Case {
    const char *name;
    std::vector<Rect> rects;
    int meshes;
    double area;
  };
  // One 40 by 40 square and nine 5 by 5 holes at 5, 15 and 25 in both directions, so many hole
  // edges lie on common lines. The area left is 1600 - 225 = 1375.
  std::vector<Rect> grid{{0, 0, 40, 40}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) grid.push_back(Rect{10.0 * i + 5, 10.0 * j + 5, 10.0 * i + 10, 10.0 * j + 10});
  // The mesh count is two plus one per outline: 4 for two outlines, 5 for three and 12 for ten. An
  // island adds its area again: 100 - 36 + 4 = 68.
  const std::vector<Case> cases{
      {"square with a hole", {{0, 0, 10, 10}, {4, 4, 6, 6}}, 4, 96.0},
      {"island inside the hole", {{0, 0, 10, 10}, {2, 2, 8, 8}, {4, 4, 6, 6}}, 5, 68.0},
      {"aligned holes", grid, 2 + 10, 1600.0 - 9 * 25.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Outline outline(c.rects);
    // The solid starts at the box's upper z, here 1, and rises to the 6.0 passed below; the lower
    // limit of -2 does not show up in the result.
    const BBox box{0, 0, -2, 40, 40, 1};
    GeomSet *set = nullptr;
    ASSERT_EQ(geomCreateExtrusion(6.0, 0.001, outline.nest, &box, &set), ST_OK);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->kind, 0);
    EXPECT_EQ(set->units, 0);
    EXPECT_EQ(ringCount(set->meshes), c.meshes);
    EXPECT_STREQ(meshAt(set, 0)->name, "TestMesh");
    // Here 6.0 is a height and not a thickness, so the prism is 6 - 1 = 5 high.
    const SolidFacts f = solidFacts(set, 1.0, 6.0);
    EXPECT_GT(f.triangles, 0);
    EXPECT_TRUE(f.closed);
    // The faceted bottom carries its loops in single precision.
    EXPECT_NEAR(f.bottomArea, c.area, 1e-4);
    EXPECT_NEAR(f.topArea, c.area, 1e-4);
    EXPECT_NEAR(f.topArea * (6.0 - 1.0), c.area * 5.0, 5e-4);   // the prism's volume
    EXPECT_DOUBLE_EQ(set->box.minZ, 1.0);
    EXPECT_DOUBLE_EQ(set->box.maxZ, 6.0);
    geomFree(&set);
  }
}

TEST(GeomCreateExtrusion, RefusesMissingInput) {
  Outline outline({{0, 0, 10, 10}});
  const BBox box{0, 0, 0, 10, 10, 0};
  GeomSet *set = nullptr;
  EXPECT_EQ(geomCreateExtrusion(5.0, 0.001, nullptr, &box, &set), ST_BAD_ARGS);
  EXPECT_EQ(geomCreateExtrusion(5.0, 0.001, outline.nest, nullptr, &set), ST_BAD_ARGS);
  EXPECT_EQ(geomCreateExtrusion(5.0, 0.001, outline.nest, &box, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(set, nullptr);
  // A faceting failure stores nothing.
  Outline flat({{5, 5, 5, 5}});
  // The outline has shrunk to a single point and encloses no area, which is reported as ST_FAILURE
  // and not as a bad argument.
  EXPECT_EQ(geomCreateExtrusion(5.0, 0.001, flat.nest, &box, &set), ST_FAILURE);
  EXPECT_EQ(set, nullptr);
}

}  // namespace
