// The translator's objects into curve and geometry sets, built by hand so that every kind of
// object, attribute and failure is met.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/ring.h"
#include "core/status.h"
#include "import/HWInterface.h"
#include "import/ImportedAttributes.h"
#include "import/NlibInterface.h"
#include "platform/nurbs/nlib.h"

namespace {

struct Attributes {
  PtrArray *array = nullptr;
  Attributes() { EXPECT_EQ(arrayCreatePtr(100, 100, &array), ST_OK); }
  ~Attributes() {
    importedFreeAttributes(array);
    arrayFree(array);
  }
  Attributes(const Attributes &) = delete;
  Attributes &operator=(const Attributes &) = delete;
  const ImportedObjectAttributes &at(int i) const {
    return *static_cast<const ImportedObjectAttributes *>(array->data[i]);
  }
};

template <class T>
std::vector<T *> items(const Ring *ring) {
  std::vector<T *> out;
  if (ring == nullptr || ring->used == nullptr) return out;
  const auto *first = static_cast<const RingNode *>(ring->used);
  const RingNode *n = first;
  do {
    out.push_back(*static_cast<T *const *>(n->data));
    n = n->next;
  } while (n != first);
  return out;
}

HwNurbsData line(double x0, double y0, double x1, double y1) {
  return {1, {0, 0, 1, 1}, {x0, y0, 0, 1, x1, y1, 0, 1}};
}

HwAttribute colour(int r, int g, int b) {
  HwAttribute a;
  a.type = HW_ATTRIBUTE_COLOUR;
  a.colour[0] = r;
  a.colour[1] = g;
  a.colour[2] = b;
  return a;
}
HwAttribute levels(std::vector<int> values) {
  HwAttribute a;
  a.type = HW_ATTRIBUTE_LEVEL;
  a.levels = std::move(values);
  return a;
}
HwAttribute name(const char *text) {
  HwAttribute a;
  a.type = HW_ATTRIBUTE_NAME;
  a.name = text;
  return a;
}

std::unique_ptr<HwNlibCurve> curve(int type, std::vector<HwNurbsData> pieces, std::vector<HwAttribute> attributes = {}) {
  auto c = std::make_unique<HwNlibCurve>();
  c->minorType = type;
  c->pieces = std::move(pieces);
  c->attributes = std::move(attributes);
  return c;
}

// The square [0, 10] x [0, 10] on z = 0 as a bilinear patch over u, v in [0, 1].
std::unique_ptr<HwNlibSurface> plane() {
  auto s = std::make_unique<HwNlibSurface>();
  s->degreeU = s->degreeV = 1;
  s->poleCountU = s->poleCountV = 2;
  s->knotsU = s->knotsV = {0, 0, 1, 1};
  s->poles = {0, 0, 0, 1, 10, 0, 0, 1, 0, 10, 0, 1, 10, 10, 0, 1};
  return s;
}

// The parameter square [a, b]^2 as one composite loop of four lines.
std::unique_ptr<HwNlibCurve> parameterSquare(double a, double b) {
  return curve(HW_CURVE_COMPOSITE, {line(a, a, b, a), line(b, a, b, b), line(b, b, a, b), line(a, b, a, a)});
}

struct Sets {
  CurveSet *curves = nullptr;
  GeomSet *geometry = nullptr;
  Sets() {
    EXPECT_EQ(cvgeomCreate(1, 0, &curves), ST_OK);
    EXPECT_EQ(geomCreate(1, GEOM_KIND_OTHER, &geometry), ST_OK);
  }
  ~Sets() {
    cvgeomFree(&curves);
    geomFree(&geometry);
  }
  Sets(const Sets &) = delete;
  Sets &operator=(const Sets &) = delete;
};

TEST(HWInterfaceConvertPointsAndCurves, EveryAddedObjectGetsOneRecordInOrder) {
  HwPointVector points;
  points.push_back(std::make_unique<HwNlibPoint>());
  points[0]->x = 1;
  points[0]->y = 2;
  points[0]->z = 3;
  points[0]->attributes = {colour(100, 50, 0), levels({4, 9})};
  HwCurveVector curves;
  curves.push_back(curve(HW_CURVE_LINE, {line(0, 0, 1, 0)}));
  curves.push_back(curve(HW_CURVE_ELLIPSE, {line(0, 0, 2, 0)}));                          // not taken
  curves.push_back(curve(HW_CURVE_COMPOSITE, {line(0, 0, 1, 0), line(1, 0, 1, 1), line(1, 1, 0, 1)},
                         {name("Chain"), levels({6})}));
  curves.push_back(curve(HW_CURVE_CIRCLE, {HwNurbsData{2, {0, 1}, {}}}));                 // the kit fails
  curves.push_back(curve(HW_CURVE_CONIC, {line(5, 5, 6, 6)}));
  curves.push_back(curve(HW_CURVE_NURBS, {line(7, 7, 8, 8), line(8, 8, 9, 7)}));
  Sets sets;
  Attributes records;
  ASSERT_EQ(HWInterfaceConvertPointsAndCurves(0.01, points, curves, sets.curves, records.array), ST_OK);

  struct Expected {
    const char *name;
    int red, green, blue, layer;
  };
  const Expected expected[] = {
      {"Region0", 255, 127, 0, 4}, {"Region1", 0, 0, 0, 0}, {"Chain", 0, 0, 0, 6}, {"Chain", 0, 0, 0, 6},
      {"Chain", 0, 0, 0, 6},       {"Region2", 0, 0, 0, 0}, {"Region3", 0, 0, 0, 0}, {"Region3", 0, 0, 0, 0},
  };
  ASSERT_EQ(records.array->count, 8);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(records.at(i).name, expected[i].name);
    EXPECT_EQ(records.at(i).red, expected[i].red);
    EXPECT_EQ(records.at(i).green, expected[i].green);
    EXPECT_EQ(records.at(i).blue, expected[i].blue);
    EXPECT_EQ(records.at(i).layerIndex, expected[i].layer);
    EXPECT_STREQ(records.at(i).layerName, "");
    EXPECT_EQ(records.at(i).colorByLayer, 0);
  }
  // One trace for the point, one node per kernel curve, each on its own piece.
  EXPECT_EQ(cvgeomCountTraces(sets.curves), 1);
  const auto nodes = items<NurbsCurveNode>(sets.curves->nurbsCurves);
  ASSERT_EQ(nodes.size(), 7u);
  const double starts[][2] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {5, 5}, {7, 7}, {8, 8}};
  for (size_t i = 0; i < nodes.size(); ++i) {
    NkPoint p[3];
    double t0 = 0, t1 = 0;
    ASSERT_EQ(U_curpar(nodes[i]->curve, &t0, &t1), NK_OK);
    ASSERT_EQ(N_curevn(nodes[i]->curve, t0, 0, p), NK_OK);
    EXPECT_NEAR(p[0].x, starts[i][0], 1e-12) << i;
    EXPECT_NEAR(p[0].y, starts[i][1], 1e-12) << i;
  }
  // A null set is left alone.
  EXPECT_EQ(HWInterfaceConvertPointsAndCurves(0.01, points, curves, nullptr, records.array), ST_OK);
  EXPECT_EQ(records.array->count, 8);
}

TEST(HWInterfaceConvertSurfaces, FirstKitFailureEndsTheLoop) {
  HwSurfaceVector surfaces;
  surfaces.push_back(plane());
  surfaces[0]->attributes = {colour(0, 100, 20), levels({3})};
  surfaces.push_back(std::make_unique<HwNlibSurface>());   // no NURBS form
  surfaces.push_back(plane());
  Sets sets;
  Attributes records;
  EXPECT_EQ(HWInterfaceConvertSurfaces(0.01, surfaces, sets.geometry, records.array), HW_NO_NURBS_FORM);
  const auto made = items<NurbsSurface>(sets.geometry->surfaces);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->trimsResolved, 1);
  EXPECT_EQ(made[0]->material.colour.r, 0);
  EXPECT_EQ(made[0]->material.colour.g, 255);
  EXPECT_EQ(made[0]->material.colour.b, 51);
  ASSERT_EQ(records.array->count, 1);
  EXPECT_STREQ(records.at(0).name, "");
  EXPECT_EQ(records.at(0).layerIndex, 3);
  EXPECT_EQ(HWInterfaceConvertSurfaces(0.01, surfaces, nullptr, records.array), ST_NULL_REF);
}

// Maps parameters of a surface whose own parameterisation runs twice as fast in u.
struct HalvedSurface : HwNlibSurface {
  bool fail = false;
  bool NurbsParameterizationCorrect() const override { return false; }
  bool CanCorrectForNurbsParameterization() const override { return true; }
  int CorrectForNurbsParameterization(double *u, double *v) const override {
    if (fail) return HW_FAILURE;
    *u /= 2;
    (void)v;
    return HW_OK;
  }
};

std::unique_ptr<HwNlibTrimmedSurface> trimmed(std::unique_ptr<HwNlibSurface> basis) {
  auto t = std::make_unique<HwNlibTrimmedSurface>();
  t->basis = std::move(basis);
  return t;
}

// The parameter-space poles of every segment of the surface, in order.
std::vector<NkPoint> segmentPoles(const NurbsSurface *s, NkContext *work) {
  std::vector<NkPoint> out;
  for (TrimLoop *loop : items<TrimLoop>(s->trimLoops))
    for (TrimSegment *segment : items<TrimSegment>(loop->segments)) {
      const NurbsCurveNode *node = segment->parameterSpace != 0 ? segment->curve : segment->modelCurve->curve;
      int last = 0;
      double *poles = nullptr;
      EXPECT_EQ(U_curpwu(node->curve, work, &last, &poles), NK_OK);
      for (int i = 0; i <= last; ++i) out.push_back({poles[4 * i], poles[4 * i + 1], poles[4 * i + 2]});
    }
  return out;
}

TEST(HWInterfaceConvertTrimmedSurfaces, LoopsBecomeTrimSegmentsOfTheirKind) {
  struct Case {
    const char *name;
    std::function<std::unique_ptr<HwNlibTrimmedSurface>()> make;
    int status;
    int surfaces;          // added to the set
    int loops;
    int segments;          // of the first loop
    int parameterSpace;    // of the segments
    int trimsResolved;
    std::vector<NkPoint> poles;   // the segments' poles in order; empty: not checked
  };
  const std::vector<Case> cases = {
      {"no loops: the parameter rectangle",
       [] { return trimmed(plane()); }, ST_OK, 1, 1, 1, 1, 0,
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}},
      {"a parameter loop of four pieces",
       [] {
         auto t = trimmed(plane());
         t->loops.push_back(std::make_unique<HwNlibTrimLoop>());
         t->loops[0]->parameterCurve = parameterSquare(0.2, 0.8);
         t->loops[0]->modelCurve = curve(HW_CURVE_LINE, {line(0, 0, 1, 1)});
         return t;
       },
       ST_OK, 1, 1, 4, 1, 0, {}},
      {"a model loop only",
       [] {
         auto t = trimmed(plane());
         t->loops.push_back(std::make_unique<HwNlibTrimLoop>());
         t->loops[0]->modelCurve = curve(HW_CURVE_COMPOSITE, {line(2, 2, 8, 2), line(8, 2, 2, 2)});
         return t;
       },
       ST_OK, 1, 1, 2, 0, 0, {}},
      {"a loop of a type the kit leaves out",
       [] {
         auto t = trimmed(plane());
         t->loops.push_back(std::make_unique<HwNlibTrimLoop>());
         t->loops[0]->parameterCurve = curve(HW_CURVE_ELLIPSE, {line(0, 0, 1, 1)});
         return t;
       },
       ST_OK, 1, 0, 0, 0, 0, {}},
      {"loops with neither kind of curve are damaged",
       [] {
         auto t = trimmed(plane());
         t->loops.push_back(std::make_unique<HwNlibTrimLoop>());
         return t;
       },
       ST_READ_FAILED, 0, 0, 0, 0, 0, {}},
      {"a composite the kit cannot make",
       [] {
         auto t = trimmed(plane());
         t->loops.push_back(std::make_unique<HwNlibTrimLoop>());
         t->loops[0]->parameterCurve = curve(HW_CURVE_COMPOSITE, {line(0, 0, 1, 0), HwNurbsData{}});
         return t;
       },
       HW_FAILURE, 0, 0, 0, 0, 0, {}},
      {"a basis without NURBS form is skipped",
       [] { return trimmed(std::make_unique<HwNlibSurface>()); }, ST_OK, 0, 0, 0, 0, 0, {}},
      {"parameters corrected into the NURBS form",
       [] {
         auto basis = std::make_unique<HalvedSurface>();
         *static_cast<HwNlibSurface *>(basis.get()) = *plane();
         auto t = trimmed(std::move(basis));
         t->loops.push_back(std::make_unique<HwNlibTrimLoop>());
         t->loops[0]->parameterCurve = curve(HW_CURVE_LINE, {line(0.4, 0.2, 1.6, 0.8)});
         return t;
       },
       ST_OK, 1, 1, 1, 1, 0, {{0.2, 0.2, 0}, {0.8, 0.8, 0}}},
      {"a failed correction gives up the trims",
       [] {
         auto basis = std::make_unique<HalvedSurface>();
         *static_cast<HwNlibSurface *>(basis.get()) = *plane();
         basis->fail = true;
         auto t = trimmed(std::move(basis));
         t->loops.push_back(std::make_unique<HwNlibTrimLoop>());
         t->loops[0]->parameterCurve = parameterSquare(0.2, 0.8);
         return t;
       },
       ST_OK, 1, 0, 0, 0, 1, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HwTrimmedSurfaceVector surfaces;
    surfaces.push_back(c.make());
    surfaces[0]->attributes = {name("Face"), levels({8})};
    Sets sets;
    Attributes records;
    EXPECT_EQ(HWInterfaceConvertTrimmedSurfaces(0.01, 1e-6, surfaces, sets.geometry, records.array), c.status);
    const auto made = items<NurbsSurface>(sets.geometry->surfaces);
    ASSERT_EQ(static_cast<int>(made.size()), c.surfaces);
    EXPECT_EQ(records.array->count, c.surfaces);
    if (c.surfaces == 0) continue;
    EXPECT_STREQ(records.at(0).name, "Face");
    EXPECT_EQ(records.at(0).layerIndex, 8);
    EXPECT_EQ(made[0]->trimsResolved, c.trimsResolved);
    const auto loops = items<TrimLoop>(made[0]->trimLoops);
    ASSERT_EQ(static_cast<int>(loops.size()), c.loops);
    if (c.loops == 0) continue;
    EXPECT_EQ(loops[0]->next, loops[0]);
    const auto segments = items<TrimSegment>(loops[0]->segments);
    ASSERT_EQ(static_cast<int>(segments.size()), c.segments);
    for (const TrimSegment *s : segments) {
      EXPECT_EQ(s->parameterSpace, c.parameterSpace);
      EXPECT_EQ(c.parameterSpace != 0 ? s->curve != nullptr : s->modelCurve != nullptr, true);
    }
    if (c.poles.empty()) continue;
    NkContext *work = nullptr;
    ASSERT_EQ(N_inurbs(&work), NK_OK);
    const std::vector<NkPoint> poles = segmentPoles(made[0], work);
    ASSERT_EQ(poles.size(), c.poles.size());
    for (size_t i = 0; i < poles.size(); ++i) {
      EXPECT_NEAR(poles[i].x, c.poles[i].x, 1e-12) << i;
      EXPECT_NEAR(poles[i].y, c.poles[i].y, 1e-12) << i;
    }
    N_enurbs(&work);
  }
}

TEST(HWInterfaceRepairTrimLoops, ModelLoopsAloneAreProjectedInPlace) {
  HwTrimmedSurfaceVector surfaces;
  // A surface with parameter loops stays as it is; one with model loops alone is projected.
  surfaces.push_back(trimmed(plane()));
  surfaces[0]->loops.push_back(std::make_unique<HwNlibTrimLoop>());
  surfaces[0]->loops[0]->parameterCurve = parameterSquare(0.1, 0.9);
  surfaces.push_back(trimmed(plane()));
  surfaces[1]->attributes = {name("Projected")};
  surfaces[1]->loops.push_back(std::make_unique<HwNlibTrimLoop>());
  surfaces[1]->loops[0]->modelCurve =
      curve(HW_CURVE_COMPOSITE, {line(2, 2, 8, 2), line(8, 2, 8, 8), line(8, 8, 2, 8), line(2, 8, 2, 2)});
  const HwNlibTrimmedSurface *kept = surfaces[0].get();
  EXPECT_EQ(HWInterfaceRepairTrimLoops(nullptr, 1e-6, &surfaces), ST_OK);
  ASSERT_EQ(surfaces.size(), 2u);
  EXPECT_EQ(surfaces[0].get(), kept);
  const HwNlibTrimmedSurface &projected = *surfaces[1];
  EXPECT_TRUE(projected.HasParameterSpaceLoops());
  ASSERT_EQ(projected.attributes.size(), 1u);
  EXPECT_EQ(projected.attributes[0].name, "Projected");
  ASSERT_EQ(projected.loops.size(), 1u);
  ASSERT_TRUE(projected.loops[0]->DoesParameterSpaceLoopLookOkay(1e-6));
  // On the square patch u = x / 10 and v = y / 10: every piece's ends are the model corners so
  // taken.
  const double corners[][2] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
  const auto &pieces = projected.loops[0]->parameterCurve->pieces;
  ASSERT_EQ(pieces.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(pieces[i].poles[0], corners[i][0] / 10, 1e-6) << i;
    EXPECT_NEAR(pieces[i].poles[1], corners[i][1] / 10, 1e-6) << i;
  }
}

}  // namespace
