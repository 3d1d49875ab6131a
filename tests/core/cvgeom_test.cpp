#include "core/cvgeom.h"

#include "import/NlibInterface.h"
#include "core/TRI.h"
#include "core/bs.h"
#include "core/ring.h"
#include "core/stack.h"
#include "core/status.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_measure.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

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

std::vector<Point3> pointsOf(const Trace *trace) {
  std::vector<Point3> out;
  if (!trace || !trace->used) return out;
  const auto *first = static_cast<const RingNode *>(trace->used);
  const RingNode *node = first;
  do {
    const auto *p = static_cast<const TracePoint *>(node->data);
    out.push_back({p->x, p->y, p->z});
    node = node->next;
  } while (node != first);
  return out;
}

TraceListNode *nodeAt(const CurveSet *set, int i) {
  void *node = nullptr;
  bslistGetNth(set->traces, i, &node);
  return static_cast<TraceListNode *>(node);
}

std::vector<Point3> pointsAt(const CurveSet *set, int i) { return pointsOf(nodeAt(set, i)->trace); }

void expectPoints(const std::vector<Point3> &got, const std::vector<Point3> &want, const char *what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << what << " point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << what << " point " << i;
    EXPECT_NEAR(got[i].z, want[i].z, 1e-12) << what << " point " << i;
  }
}

void expectBox(const BBox &box, const BBox &want) {
  EXPECT_NEAR(box.minX, want.minX, 1e-12);
  EXPECT_NEAR(box.minY, want.minY, 1e-12);
  EXPECT_NEAR(box.minZ, want.minZ, 1e-12);
  EXPECT_NEAR(box.maxX, want.maxX, 1e-12);
  EXPECT_NEAR(box.maxY, want.maxY, 1e-12);
  EXPECT_NEAR(box.maxZ, want.maxZ, 1e-12);
}

// A set holding the segment (0,0,0)-(1,0,0) and the segment (0,1,1)-(0,2,1).
CurveSet *twoSegments() {
  CurveSet *set = nullptr;
  EXPECT_EQ(cvgeomCreate(1, 0, &set), ST_OK);
  EXPECT_EQ(cvgeomAddTrace(makeTrace({{0, 0, 0}, {1, 0, 0}}), set), ST_OK);
  EXPECT_EQ(cvgeomAddTrace(makeTrace({{0, 1, 1}, {0, 2, 1}}), set), ST_OK);
  return set;
}

// A node of pointer records for a curve set's ring.
NurbsCurveNode *newCurveNode(NkCurve *curve) {
  auto *node = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
  node->curve = curve;
  return node;
}

// A straight kernel curve made in the set's kernel context (opened when it has none).
NkCurve *kernelCurve(CurveSet *set) {
  EXPECT_EQ(cvgeomCreateNurbsContext(set), ST_OK);
  const Point3 ends[2] = {{0, 0, 0}, {1, 0, 0}};
  NkCurve *curve = nullptr;
  EXPECT_EQ(NlibInterfaceFitCurve(set->kernelContext, 1, 2, ends, Point3{}, Point3{}, &curve), ST_OK);
  return curve;
}

// ---- Record, boxes and adding traces ------------------------------------------------------------

TEST(CurveSet, CreateAndEmptyBox) {
  CurveSet *a = nullptr, *b = nullptr;
  ASSERT_EQ(cvgeomCreate(1, 7, &a), ST_OK);
  ASSERT_EQ(cvgeomCreate(0, 0, &b), ST_OK);
  EXPECT_EQ(a->units, 1);
  EXPECT_EQ(a->kind, 7);
  EXPECT_EQ(a->state, 0);
  EXPECT_STREQ(a->name, "");
  EXPECT_EQ(a->traces, nullptr);
  EXPECT_EQ(a->nurbsCurves, nullptr);
  EXPECT_EQ(a->kernelContext, nullptr);
  EXPECT_GT(b->stamp, a->stamp);
  EXPECT_EQ(cvgeomCountTraces(a), 0);
  BBox box{};
  ASSERT_EQ(cvgeomGetBox(a, &box), ST_OK);
  EXPECT_EQ(box.minX, DBL_MAX);
  EXPECT_EQ(box.minY, DBL_MAX);
  EXPECT_EQ(box.minZ, DBL_MAX);
  EXPECT_EQ(box.maxX, -DBL_MAX);
  EXPECT_EQ(box.maxY, -DBL_MAX);
  EXPECT_EQ(box.maxZ, -DBL_MAX);
  cvgeomUpdateBox(a);
  EXPECT_FALSE(bsIsBoxSet(&a->box));

  EXPECT_EQ(cvgeomCreate(0, 0, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(cvgeomGetBox(nullptr, &box), ST_BAD_ARGS);
  EXPECT_EQ(cvgeomGetBox(a, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(cvgeomCountTraces(nullptr), 0);
  cvgeomFree(&a);
  cvgeomFree(&b);
  EXPECT_EQ(a, nullptr);
  cvgeomFree(&a);
  cvgeomFree(nullptr);
}

TEST(CurveSet, AddTraceGrowsBoxWithArcsAndKeepsSetStamp) {
  CurveSet *set = nullptr;
  ASSERT_EQ(cvgeomCreate(1, 0, &set), ST_OK);
  const int setStamp = set->stamp;

  EXPECT_EQ(cvgeomAddTrace(nullptr, set), ST_OK);
  EXPECT_EQ(cvgeomCountTraces(set), 0);
  EXPECT_FALSE(bsIsBoxSet(&set->box));

  // A full circle reaches beyond its points: the box takes the arc extents.
  Trace *circle = nullptr;
  const Point3 c{5, 5, 3}, x{1, 0, 0}, n{0, 0, 1};
  ASSERT_EQ(traceCreateCircle(&c, 2, &x, &n, &circle), ST_OK);
  BBox arcBox;
  traceGetBBox(circle, &arcBox);
  EXPECT_NEAR(arcBox.minX, 3, 1e-2);
  EXPECT_NEAR(arcBox.maxY, 7, 1e-2);
  ASSERT_EQ(cvgeomAddTrace(circle, set), ST_OK);
  expectBox(set->box, arcBox);
  ASSERT_EQ(cvgeomAddTrace(makeTrace({{0, 6, -1}, {1, 9, 0}}), set), ST_OK);
  expectBox(set->box, BBox{0, arcBox.minY, -1, arcBox.maxX, 9, 3});

  EXPECT_EQ(cvgeomCountTraces(set), 2);
  EXPECT_EQ(nodeAt(set, 0)->trace, circle);  // appended in order
  EXPECT_GT(nodeAt(set, 1)->stamp, nodeAt(set, 0)->stamp);
  EXPECT_EQ(set->stamp, setStamp);

  Trace *loose = makeTrace({{0, 0, 0}});
  EXPECT_EQ(cvgeomAddTrace(loose, nullptr), ST_BAD_ARGS);
  ringFree(&loose);
  cvgeomFree(&set);
}

TEST(CurveSet, SetTracesAndUpdateBox) {
  CurveSet *source = twoSegments();
  CurveSet *set = nullptr;
  ASSERT_EQ(cvgeomCreate(1, 0, &set), ST_OK);
  const int stamp = set->stamp;

  EXPECT_EQ(cvgeomSetTraces(set, nullptr), ST_OK);
  EXPECT_EQ(set->traces, nullptr);
  EXPECT_EQ(cvgeomSetTraces(nullptr, source->traces), ST_BAD_ARGS);

  // The list passes to the new set, which computes its box.
  ASSERT_EQ(cvgeomSetTraces(set, source->traces), ST_OK);
  source->traces = nullptr;
  EXPECT_EQ(cvgeomCountTraces(set), 2);
  expectBox(set->box, BBox{0, 0, 0, 1, 2, 1});
  EXPECT_EQ(set->stamp, stamp);

  // A point moved behind the set's back comes into the box on recomputation.
  static_cast<TracePoint *>(static_cast<RingNode *>(nodeAt(set, 0)->trace->used)->data)->x = -4;
  cvgeomUpdateBox(set);
  expectBox(set->box, BBox{-4, 0, 0, 1, 2, 1});
  cvgeomUpdateBox(nullptr);

  // A new list replaces the held one, which is freed (the leak checker sees it otherwise);
  // setting the held list again keeps it.
  TraceList held = set->traces;
  ASSERT_EQ(cvgeomSetTraces(set, held), ST_OK);
  EXPECT_EQ(cvgeomCountTraces(set), 2);
  CurveSet *other = twoSegments();
  ASSERT_EQ(cvgeomSetTraces(set, other->traces), ST_OK);
  other->traces = nullptr;
  EXPECT_EQ(cvgeomCountTraces(set), 2);
  expectBox(set->box, BBox{0, 0, 0, 1, 2, 1});
  cvgeomFree(&other);

  cvgeomFree(&source);
  cvgeomFree(&set);
}

TEST(CurveSet, FreeReleasesCurveTreesAndKernelMemory) {
  CurveSet *set = twoSegments();
  EXPECT_EQ(cvgeomCreateNurbsContext(nullptr), ST_BAD_ARGS);
  ASSERT_EQ(cvgeomCreateNurbsContext(set), ST_OK);
  stacks *context = set->kernelContext;
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(cvgeomCreateNurbsContext(set), ST_OK);  // one context a set
  EXPECT_EQ(set->kernelContext, context);
  // Kernel memory on two free lists.
  for (int i = 0; i < 3; ++i) {
    void *block = std::calloc(1, 32);
    void *&head = context->heads[i % 2];
    std::memcpy(block, &head, sizeof head);
    head = block;
  }
  // A plain node and a composite of two pieces, one of which is composite itself.
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &set->nurbsCurves), ST_OK);
  NurbsCurveNode *plain = newCurveNode(kernelCurve(set));
  plain->trace = makeTrace({{0, 0, 0}, {1, 0, 0}});   // a node's trace goes with the node
  NurbsCurveNode *composite = newCurveNode(nullptr);
  NurbsCurveNode *inner = newCurveNode(nullptr);
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &composite->children), ST_OK);
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &inner->children), ST_OK);
  NurbsCurveNode *pieces[] = {newCurveNode(kernelCurve(set)), inner};
  for (NurbsCurveNode *p : pieces) ASSERT_EQ(ringAppend(composite->children, &p), ST_OK);
  NurbsCurveNode *leaf = newCurveNode(kernelCurve(set));
  leaf->trace = makeTrace({{0, 0, 0}, {1, 0, 0}});
  ASSERT_EQ(ringAppend(inner->children, &leaf), ST_OK);
  ASSERT_EQ(ringAppend(set->nurbsCurves, &plain), ST_OK);
  ASSERT_EQ(ringAppend(set->nurbsCurves, &composite), ST_OK);
  // The leak checker fails the run if anything of this stays behind.
  cvgeomFree(&set);
  EXPECT_EQ(set, nullptr);
}

// ---- Moving and copying ---------------------------------------------------------------------------

TEST(CurveSet, TranslateCopiesOwnTracesByRunningOffset) {
  CurveSet *set = twoSegments();
  const int stamp = set->stamp;
  const std::vector<Point3> first = pointsAt(set, 0), second = pointsAt(set, 1);
  const Point3 offset{0.1, 0, 2};
  ASSERT_EQ(cvgeomTranslate(3, set, &offset, set->traces), ST_OK);
  ASSERT_EQ(cvgeomCountTraces(set), 8);
  for (int k = 0; k <= 3; ++k) {
    for (int j = 0; j < 2; ++j) {
      std::vector<Point3> want = j == 0 ? first : second;
      for (Point3 &p : want) p = Point3{p.x + 0.1 * k, p.y, p.z + 2.0 * k};
      expectPoints(pointsAt(set, 2 * k + j), want, "copy");
    }
  }
  expectBox(set->box, BBox{0, 0, 0, 1.3, 2, 7});
  EXPECT_EQ(set->stamp, stamp);  // copies leave the set's stamp
  cvgeomFree(&set);
}

TEST(CurveSet, CopyIntoNewSetThenTransform) {
  // How an operation gets its own copy of a set in its coordinate system.
  CurveSet *source = twoSegments();
  CurveSet *copy = nullptr;
  ASSERT_EQ(cvgeomCreate(source->units, 0, &copy), ST_OK);
  const Point3 zero{0, 0, 0};
  ASSERT_EQ(cvgeomTranslate(1, copy, &zero, source->traces), ST_OK);
  ASSERT_EQ(cvgeomCountTraces(copy), 2);
  EXPECT_NE(nodeAt(copy, 0)->trace, nodeAt(source, 0)->trace);  // deep copies
  expectPoints(pointsAt(copy, 1), pointsAt(source, 1), "copied");
  expectBox(copy->box, source->box);

  const PlaneFrame frame{{10, 20, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  const int listStamp = nodeAt(copy, 0)->stamp, setStamp = copy->stamp;
  cvgeomTransform(1, copy, &frame);  // frame coordinates to world
  expectPoints(pointsAt(copy, 0), {{10, 20, 0}, {10, 21, 0}}, "to world");
  expectPoints(pointsAt(copy, 1), {{9, 20, 1}, {8, 20, 1}}, "to world");
  expectBox(copy->box, BBox{8, 20, 0, 10, 21, 1});
  EXPECT_GT(nodeAt(copy, 0)->stamp, listStamp);
  EXPECT_GT(copy->stamp, setStamp);
  // The source is untouched, and the way back gives it again.
  expectPoints(pointsAt(source, 0), {{0, 0, 0}, {1, 0, 0}}, "source");
  cvgeomTransform(0, copy, &frame);
  expectPoints(pointsAt(copy, 0), pointsAt(source, 0), "back");
  expectPoints(pointsAt(copy, 1), pointsAt(source, 1), "back");
  expectBox(copy->box, source->box);

  // A set without traces still gets a fresh stamp; a null frame changes nothing.
  CurveSet *empty = nullptr;
  ASSERT_EQ(cvgeomCreate(0, 0, &empty), ST_OK);
  const int emptyStamp = empty->stamp;
  cvgeomTransform(1, empty, &frame);
  EXPECT_GT(empty->stamp, emptyStamp);
  EXPECT_FALSE(bsIsBoxSet(&empty->box));
  const int before = copy->stamp;
  cvgeomTransform(1, copy, nullptr);
  cvgeomTransform(1, nullptr, &frame);
  EXPECT_EQ(copy->stamp, before);

  cvgeomFree(&empty);
  cvgeomFree(&copy);
  cvgeomFree(&source);
}

TEST(CurveSet, RotateCopiesAndInPlace) {
  CurveSet *set = nullptr;
  ASSERT_EQ(cvgeomCreate(1, 0, &set), ST_OK);
  ASSERT_EQ(cvgeomAddTrace(makeTrace({{2, 0, 0}, {3, 0, 0}}), set), ST_OK);
  const Point3 centre{1, 0, 0}, axis{0, 0, 1};
  ASSERT_EQ(cvgeomRotate(2, set, &centre, &axis, M_PI / 2, set->traces), ST_OK);
  ASSERT_EQ(cvgeomCountTraces(set), 3);
  expectPoints(pointsAt(set, 1), {{1, 1, 0}, {1, 2, 0}}, "quarter turn");
  expectPoints(pointsAt(set, 2), {{0, 0, 0}, {-1, 0, 0}}, "half turn");
  expectBox(set->box, BBox{-1, 0, 0, 3, 2, 0});

  // In place: every trace turns, the box follows, the set and the list get new stamps.
  const int setStamp = set->stamp, listStamp = nodeAt(set, 0)->stamp;
  ASSERT_EQ(cvgeomRotate(0, set, &centre, &axis, -M_PI / 2, set->traces), ST_OK);
  expectPoints(pointsAt(set, 0), {{1, -1, 0}, {1, -2, 0}}, "in place");
  expectPoints(pointsAt(set, 2), {{1, 1, 0}, {1, 2, 0}}, "in place");
  expectBox(set->box, BBox{1, -2, 0, 3, 2, 0});
  EXPECT_GT(set->stamp, setStamp);
  EXPECT_GT(nodeAt(set, 0)->stamp, listStamp);
  cvgeomFree(&set);
}

TEST(CurveSet, MoveArgumentsAndSetsWithoutTraces) {
  CurveSet *empty = nullptr, *other = twoSegments();
  ASSERT_EQ(cvgeomCreate(1, 0, &empty), ST_OK);
  const Point3 offset{5, 5, 5}, axis{0, 0, 1};
  const std::vector<Point3> before = pointsAt(other, 0);
  const int stamp = empty->stamp;
  // In place on a set without traces moves nothing, not even the list given.
  EXPECT_EQ(cvgeomTranslate(0, empty, &offset, other->traces), ST_OK);
  EXPECT_EQ(cvgeomRotate(0, empty, nullptr, &axis, 1.0, other->traces), ST_OK);
  expectPoints(pointsAt(other, 0), before, "untouched");
  EXPECT_EQ(empty->stamp, stamp);
  EXPECT_EQ(cvgeomCountTraces(empty), 0);

  const struct {
    int count;
    bool set, list, vector;
  } bad[] = {{0, true, false, true}, {2, true, false, true}, {-1, true, true, true},
             {0, false, true, true}, {1, false, true, true}, {1, true, true, false}};
  for (const auto &c : bad) {
    CurveSet *s = c.set ? empty : nullptr;
    TraceList l = c.list ? other->traces : nullptr;
    EXPECT_EQ(cvgeomTranslate(c.count, s, c.vector ? &offset : nullptr, l), ST_BAD_ARGS) << c.count;
    EXPECT_EQ(cvgeomRotate(c.count, s, nullptr, c.vector ? &axis : nullptr, 1.0, l), ST_BAD_ARGS) << c.count;
  }
  EXPECT_EQ(cvgeomCountTraces(empty), 0);
  expectPoints(pointsAt(other, 0), before, "untouched");
  // The void forms ignore what they cannot use.
  cvgeomTranslateTraces(nullptr, &offset, other->traces);
  cvgeomTranslateTraces(other, nullptr, other->traces);
  cvgeomRotateTraces(other, nullptr, nullptr, 1.0, other->traces);
  expectPoints(pointsAt(other, 0), before, "untouched");

  cvgeomFree(&empty);
  cvgeomFree(&other);
}

TEST(CurveSet, MirrorInPlaceAndAsCopies) {
  CurveSet *set = twoSegments();
  const Point3 point{2, 0, 0};
  int stamp = set->stamp;
  ASSERT_EQ(cvgeomMirror(1, set, 2, &point), ST_OK);  // x about 2, copies
  ASSERT_EQ(cvgeomCountTraces(set), 4);
  expectPoints(pointsAt(set, 0), {{0, 0, 0}, {1, 0, 0}}, "original");
  expectPoints(pointsAt(set, 2), {{4, 0, 0}, {3, 0, 0}}, "mirrored copy");
  expectPoints(pointsAt(set, 3), {{4, 1, 1}, {4, 2, 1}}, "mirrored copy");
  expectBox(set->box, BBox{0, 0, 0, 4, 2, 1});
  EXPECT_GT(set->stamp, stamp);

  stamp = set->stamp;
  const Point3 level{0, 0, 3};
  ASSERT_EQ(cvgeomMirrorTraces(0, set, 0, &level, set->traces), ST_OK);  // z about 3, in place
  EXPECT_EQ(cvgeomCountTraces(set), 4);
  expectPoints(pointsAt(set, 1), {{0, 1, 5}, {0, 2, 5}}, "in place");
  expectBox(set->box, BBox{0, 0, 5, 4, 2, 6});
  EXPECT_GT(set->stamp, stamp);

  // Without traces nothing happens; bad arguments are refused and change nothing.
  CurveSet *empty = nullptr;
  ASSERT_EQ(cvgeomCreate(0, 0, &empty), ST_OK);
  stamp = empty->stamp;
  EXPECT_EQ(cvgeomMirror(1, empty, 1, &point), ST_OK);
  EXPECT_EQ(cvgeomMirrorTraces(0, empty, 1, &point, set->traces), ST_OK);
  EXPECT_EQ(empty->stamp, stamp);
  expectPoints(pointsAt(set, 1), {{0, 1, 5}, {0, 2, 5}}, "untouched");
  EXPECT_EQ(cvgeomMirrorTraces(1, set, 1, &point, nullptr), ST_OK);
  EXPECT_EQ(cvgeomMirror(1, nullptr, 1, &point), ST_BAD_ARGS);
  for (int plane : {-1, 3}) EXPECT_EQ(cvgeomMirror(1, set, plane, &point), ST_BAD_ARGS) << plane;
  EXPECT_EQ(cvgeomMirror(0, set, 1, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(cvgeomCountTraces(set), 4);
  cvgeomFree(&empty);
  cvgeomFree(&set);
}

TEST(CurveSet, Scale) {
  CurveSet *set = twoSegments();
  int stamp = set->stamp;
  cvgeomScale(set, 1 + 1e-15);
  EXPECT_EQ(set->stamp, stamp);
  expectPoints(pointsAt(set, 0), {{0, 0, 0}, {1, 0, 0}}, "unscaled");

  cvgeomScale(set, 25.4);
  expectPoints(pointsAt(set, 1), {{0, 25.4, 25.4}, {0, 50.8, 25.4}}, "scaled");
  expectBox(set->box, BBox{0, 0, 0, 25.4, 50.8, 25.4});
  EXPECT_GT(set->stamp, stamp);

  CurveSet *empty = nullptr;
  ASSERT_EQ(cvgeomCreate(0, 0, &empty), ST_OK);
  stamp = empty->stamp;
  cvgeomScale(empty, 2);
  cvgeomScale(nullptr, 2);
  EXPECT_EQ(empty->stamp, stamp);
  cvgeomFree(&empty);
  cvgeomFree(&set);
}

// ---- Loops and kernel curves ----------------------------------------------------------------------

TEST(CurveSet, BuildLoopsChainsLoosePieces) {
  CurveSet *set = nullptr;
  ASSERT_EQ(cvgeomCreate(1, 0, &set), ST_OK);
  EXPECT_EQ(cvgeomBuildLoops(set), ST_OK);
  EXPECT_EQ(cvgeomBuildLoops(nullptr), ST_OK);
  // The sides of a square, out of order and one reversed.
  ASSERT_EQ(cvgeomAddTrace(makeTrace({{1, 0, 0}, {1, 1, 0}}), set), ST_OK);
  ASSERT_EQ(cvgeomAddTrace(makeTrace({{0, 0, 0}, {1, 0, 0}}), set), ST_OK);
  ASSERT_EQ(cvgeomAddTrace(makeTrace({{0, 1, 0}, {0, 0, 0}}), set), ST_OK);
  ASSERT_EQ(cvgeomAddTrace(makeTrace({{0, 1, 0}, {1, 1, 0}}), set), ST_OK);
  const BBox box = set->box;
  const int stamp = set->stamp;
  ASSERT_EQ(cvgeomBuildLoops(set), ST_OK);
  ASSERT_EQ(cvgeomCountTraces(set), 1);
  const std::vector<Point3> loop = pointsAt(set, 0);
  ASSERT_GE(loop.size(), 5u);
  EXPECT_NEAR(loop.front().x, loop.back().x, 1e-12);
  EXPECT_NEAR(loop.front().y, loop.back().y, 1e-12);
  expectBox(set->box, box);
  EXPECT_EQ(set->stamp, stamp);
  cvgeomFree(&set);
}

TEST(CurveSet, StrokeNurbsCurvesWithoutKernelCurves) {
  CurveSet *set = twoSegments();
  EXPECT_EQ(cvgeomStrokeNurbsCurves(0.01, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(cvgeomStrokeNurbsCurves(0.01, set), ST_OK);  // no ring
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &set->nurbsCurves), ST_OK);
  EXPECT_EQ(cvgeomStrokeNurbsCurves(0.01, set), ST_OK);  // an empty ring
  NurbsCurveNode *bare = newCurveNode(nullptr);
  ASSERT_EQ(ringAppend(set->nurbsCurves, &bare), ST_OK);
  EXPECT_EQ(cvgeomStrokeNurbsCurves(0.01, set), ST_OK);
  EXPECT_EQ(cvgeomCountTraces(set), 2);
  // A kernel curve is stroked into one more trace; a negative tolerance is refused unchanged.
  NurbsCurveNode *curve = newCurveNode(kernelCurve(set));
  ASSERT_EQ(ringAppend(set->nurbsCurves, &curve), ST_OK);
  EXPECT_EQ(cvgeomStrokeNurbsCurves(-0.01, set), ST_BAD_ARGS);
  EXPECT_EQ(cvgeomCountTraces(set), 2);
  EXPECT_EQ(cvgeomStrokeNurbsCurves(0.01, set), ST_OK);
  EXPECT_EQ(cvgeomCountTraces(set), 3);
  cvgeomFree(&set);
}

}  // namespace
