#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/geom.h"
#include "core/ring.h"
#include "core/status.h"
#include "import/HWIGESInterface.h"
#include "import/NlibInterface.h"
#include "platform/nurbs/nlib.h"
#include "support/nurbs_shapes.h"

namespace {

double convert(int from, double value, int to) {
  double out = -1.0;
  EXPECT_EQ(unitsConvert(from, value, to, &out), ST_OK);
  return out;
}

// Lengths known without the converter's tables.
TEST(Units, ConvertsKnownLengths) {
  struct Case {
    int from;
    double value;
    int to;
    double expected;
  } const cases[] = {
      {UNIT_INCH, 1.0, UNIT_MILLIMETRE, 25.4},   {UNIT_FOOT, 1.0, UNIT_INCH, 12.0},
      {UNIT_MILE, 1.0, UNIT_FOOT, 5280.0},       {UNIT_METRE, 1.0, UNIT_MILLIMETRE, 1000.0},
      {UNIT_KILOMETRE, 1.0, UNIT_METRE, 1000.0}, {UNIT_MICRON, 1000.0, UNIT_MILLIMETRE, 1.0},
      {UNIT_MIL, 1000.0, UNIT_INCH, 1.0},        {UNIT_MICROINCH, 1e6, UNIT_INCH, 1.0},
      {UNIT_CENTIMETRE, 2.54, UNIT_INCH, 1.0},   {UNIT_MILLIMETRE, 25.4, UNIT_INCH, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    EXPECT_NEAR(convert(c.from, c.value, c.to), c.expected, 1e-9 * c.expected);
  }
  EXPECT_DOUBLE_EQ(convert(UNIT_FOOT, 1.0, UNIT_INCH), 12.0);
}

TEST(Units, RoundTripsEveryUnitAndLeavesNoUnitAlone) {
  for (int a = UNIT_FOOT; a <= UNIT_METRE; ++a)
    for (int b = UNIT_FOOT; b <= UNIT_METRE; ++b) {
      SCOPED_TRACE(testing::Message() << a << " <-> " << b);
      EXPECT_NEAR(convert(b, convert(a, 3.5, b), a), 3.5, 1e-12 * 3.5);
    }
  for (int code : {int{UNIT_FOOT}, int{UNIT_MILLIMETRE}, 11, -1}) {
    EXPECT_EQ(convert(UNIT_NONE, 5.0, code), 5.0);
    EXPECT_EQ(convert(code, 5.0, UNIT_NONE), 5.0);
  }
  // A code outside the table only leaves its own step alone: the value counts as centimetres.
  for (int code : {11, -1, 99}) {
    EXPECT_DOUBLE_EQ(convert(code, 5.0, UNIT_MILLIMETRE), 50.0);
    EXPECT_DOUBLE_EQ(convert(UNIT_INCH, 5.0, code), 12.7);
  }
  EXPECT_EQ(unitsConvert(UNIT_INCH, 1.0, UNIT_MILLIMETRE, nullptr), ST_BAD_ARGS);
}

TEST(Units, SystemOfEachCode) {
  int const metric[] = {UNIT_KILOMETRE, UNIT_MICRON, UNIT_MILLIMETRE, UNIT_CENTIMETRE, UNIT_METRE};
  int const inch[] = {UNIT_NONE, UNIT_FOOT, UNIT_MILE, UNIT_MICROINCH, UNIT_MIL, UNIT_INCH, 11, -3};
  int system = 0;
  for (int code : metric) {
    ASSERT_EQ(unitsSystemOf(code, &system), ST_OK);
    EXPECT_EQ(system, 8) << code;
  }
  for (int code : inch) {
    ASSERT_EQ(unitsSystemOf(code, &system), ST_OK);
    EXPECT_EQ(system, 7) << code;
  }
  EXPECT_EQ(unitsSystemOf(UNIT_INCH, nullptr), ST_BAD_ARGS);
}

// The scale of every IGES unit flag must agree with the converter: one file unit expressed in the
// inch (system 0) or the millimetre (system 1), and the system must be the converter's.
TEST(IgesUnits, ScaleAgreesWithTheConverterForEveryFlag) {
  for (int flag = -2; flag <= 14; ++flag) {
    SCOPED_TRACE(flag);
    int system = 99;
    double scale = 0.0;
    ASSERT_EQ(HWIGESInterfaceGetUnitScale(flag, &system, &scale), ST_OK);
    int code = 99;
    double converted = 0.0;
    ASSERT_EQ(HWInterfaceGetUnitCode(1.0, 1, flag, &code, &converted), ST_OK);
    const bool known = flag == 1 || flag == 2 || (flag >= 4 && flag <= 11);
    if (!known) {
      EXPECT_EQ(system, -1);
      EXPECT_EQ(scale, 1.0);
      EXPECT_EQ(code, UNIT_NONE);
      EXPECT_EQ(converted, 1.0);
      continue;
    }
    ASSERT_NE(code, UNIT_NONE);
    int codeSystem = 0;
    ASSERT_EQ(unitsSystemOf(code, &codeSystem), ST_OK);
    EXPECT_EQ(system, codeSystem == 8 ? 1 : 0);
    const double expected = convert(code, 1.0, system == 1 ? UNIT_MILLIMETRE : UNIT_INCH);
    EXPECT_NEAR(scale, expected, 1e-9 * expected);
  }
}

TEST(IgesUnits, DocumentToleranceComesBackInTheSystemUnit) {
  struct Case {
    int flag;
    int metric;
    double tolerance;
    int code;
    double inFileUnit;
  } const cases[] = {
      {4, 0, 0.01, UNIT_FOOT, 0.01 / 12.0},       // feet file, inch document
      {5, 0, 0.01, UNIT_MILE, 0.01 / 63360.0},    // miles
      {6, 1, 0.01, UNIT_METRE, 0.00001},          // metres, millimetre document
      {1, 1, 0.254, UNIT_INCH, 0.01},             // inch file, millimetre document
      {3, 1, 0.05, UNIT_NONE, 0.05},              // unit given by name: unchanged
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flag);
    int code = -1;
    double converted = 0.0;
    ASSERT_EQ(HWInterfaceGetUnitCode(c.tolerance, c.metric, c.flag, &code, &converted), ST_OK);
    EXPECT_EQ(code, c.code);
    EXPECT_NEAR(converted, c.inFileUnit, 1e-12 * c.inFileUnit);
    int system = 0;
    double scale = 0.0;
    ASSERT_EQ(HWIGESInterfaceGetUnitScale(c.flag, &system, &scale), ST_OK);
    // Back in the system of the file: equal to the document tolerance when the systems agree.
    if (system == c.metric || system == -1) {
      EXPECT_NEAR(converted * scale, c.tolerance, 1e-12);
    }
  }
  int code = 0;
  double value = 0.0;
  EXPECT_EQ(HWInterfaceGetUnitCode(1.0, 0, 1, nullptr, &value), ST_BAD_ARGS);
  EXPECT_EQ(HWInterfaceGetUnitCode(1.0, 0, 1, &code, nullptr), ST_BAD_ARGS);
  int system = 0;
  EXPECT_EQ(HWIGESInterfaceGetUnitScale(1, nullptr, &value), ST_BAD_ARGS);
  EXPECT_EQ(HWIGESInterfaceGetUnitScale(1, &system, nullptr), ST_BAD_ARGS);
}

// ---- Scaling a geometry set ---------------------------------------------------------------------

NurbsCurveNode *lineNode(NkContext *kernel, NkPoint a, NkPoint b) {
  auto *node = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
  node->curve = S_getcus(kernel);
  U_inicur(node->curve);
  const NkPoint points[2] = {a, b};
  EXPECT_EQ(N_igs106(1, points, node->curve), NK_OK);
  return node;
}

// One loop: a parameter-space segment, a model-space segment, and a model-space composite whose
// curve lives only in its child.
void addTrims(NkContext *kernel, NurbsSurface *surface) {
  auto *loop = static_cast<TrimLoop *>(std::calloc(1, sizeof(TrimLoop)));
  loop->next = loop->prev = loop;
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &loop->segments), ST_OK);
  auto *param = static_cast<TrimSegment *>(std::calloc(1, sizeof(TrimSegment)));
  param->parameterSpace = 1;
  param->curve = lineNode(kernel, {0.25, 0.25, 0}, {0.75, 0.5, 0});
  auto *model = static_cast<TrimSegment *>(std::calloc(1, sizeof(TrimSegment)));
  model->modelCurve = static_cast<ModelTrimCurve *>(std::calloc(1, sizeof(ModelTrimCurve)));
  model->modelCurve->curve = lineNode(kernel, {1, 2, 3}, {4, -5, 6});
  auto *composite = static_cast<TrimSegment *>(std::calloc(1, sizeof(TrimSegment)));
  composite->modelCurve = static_cast<ModelTrimCurve *>(std::calloc(1, sizeof(ModelTrimCurve)));
  composite->modelCurve->curve = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &composite->modelCurve->curve->children), ST_OK);
  NurbsCurveNode *child = lineNode(kernel, {-2, 1, 0.5}, {3, 3, 3});
  ASSERT_EQ(ringAppend(composite->modelCurve->curve->children, &child), ST_OK);
  for (TrimSegment *segment : {param, model, composite}) ASSERT_EQ(ringAppend(loop->segments, &segment), ST_OK);
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &surface->trimLoops), ST_OK);
  ASSERT_EQ(ringAppend(surface->trimLoops, &loop), ST_OK);
}

template <class T>
T *at(const Ring *ring, int i) {
  T *p = nullptr;
  std::memcpy(&p, ringGetAt(ring, i), sizeof p);
  return p;
}

NkPoint curveAt(const NkCurve *curve, double t) {
  NkPoint p[1] = {};
  EXPECT_EQ(N_curevn(curve, t, 0, p), NK_OK);
  return p[0];
}

NkPoint surfaceAt(const NkSurface *surface, double u, double v) {
  NkPoint p[1] = {};
  EXPECT_EQ(N_surevn(surface, u, v, 0, p), NK_OK);
  return p[0];
}

// Every trim curve of a surface: (curve, is model space).
std::vector<std::pair<const NkCurve *, bool>> trimCurves(const NurbsSurface *s) {
  std::vector<std::pair<const NkCurve *, bool>> out;
  const TrimLoop *loop = at<TrimLoop>(s->trimLoops, 0);
  for (int j = 0; j < ringCount(loop->segments); ++j) {
    const TrimSegment *segment = at<TrimSegment>(loop->segments, j);
    if (segment->parameterSpace != 0) {
      out.emplace_back(segment->curve->curve, false);
    } else if (segment->modelCurve->curve->curve != nullptr) {
      out.emplace_back(segment->modelCurve->curve->curve, true);
    } else {
      out.emplace_back(at<NurbsCurveNode>(segment->modelCurve->curve->children, 0)->curve, true);
    }
  }
  return out;
}

void expectScaled(NkPoint before, NkPoint after, double factor) {
  const double tol = 1e-9 * (1 + std::abs(factor) * (std::abs(before.x) + std::abs(before.y) + std::abs(before.z)));
  EXPECT_NEAR(after.x, before.x * factor, tol);
  EXPECT_NEAR(after.y, before.y * factor, tol);
  EXPECT_NEAR(after.z, before.z * factor, tol);
}

TEST(IgesScale, ScalesSurfacesAndUnresolvedModelTrimsOnce) {
  GeomSet *set = nullptr;
  ASSERT_EQ(geomCreate(0, GEOM_KIND_OTHER, &set), ST_OK);
  ASSERT_EQ(geomCreateNurbsContext(set), ST_OK);
  auto *kernel = static_cast<NkContext *>(set->kernelContext->kernel);
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &set->surfaces), ST_OK);
  for (int resolved : {0, 1}) {
    NurbsSurface *s = nullptr;
    ASSERT_EQ(NlibInterfaceCreateSurface(&s), ST_OK);
    s->trimsResolved = resolved;
    s->surface = static_cast<NlibSurface *>(std::calloc(1, sizeof(NlibSurface)));
    s->surface->surface = testsupport::wavyBicubic(kernel);
    addTrims(kernel, s);
    ASSERT_EQ(ringAppend(set->surfaces, &s), ST_OK);
  }
  const double params[][2] = {{0, 0}, {0.3, 0.7}, {1, 1}, {0.5, 0.1}};
  const double ts[] = {0, 0.4, 1};
  struct Sample {
    std::vector<NkPoint> surface;
    std::vector<std::vector<NkPoint>> trims;
  };
  auto sample = [&] {
    std::vector<Sample> out;
    for (int i = 0; i < ringCount(set->surfaces); ++i) {
      const NurbsSurface *s = at<NurbsSurface>(set->surfaces, i);
      Sample smp;
      for (const auto &uv : params) smp.surface.push_back(surfaceAt(s->surface->surface, uv[0], uv[1]));
      for (const auto &[curve, model] : trimCurves(s)) {
        smp.trims.emplace_back();
        for (double t : ts) smp.trims.back().push_back(curveAt(curve, t));
      }
      out.push_back(smp);
    }
    return out;
  };
  const std::vector<Sample> before = sample();
  const double factor = 25.4;
  ASSERT_EQ(HWIGESInterfaceScaleGeometry(factor, set), ST_OK);
  const std::vector<Sample> after = sample();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "trims unresolved" : "trims resolved");
    const NurbsSurface *s = at<NurbsSurface>(set->surfaces, i);
    for (size_t k = 0; k < before[i].surface.size(); ++k) expectScaled(before[i].surface[k], after[i].surface[k], factor);
    const auto curves = trimCurves(s);
    for (size_t c = 0; c < curves.size(); ++c) {
      // Parameter-space trims never scale; model-space ones only while the trims are unresolved.
      const double expected = curves[c].second && s->trimsResolved == 0 ? factor : 1.0;
      for (size_t k = 0; k < before[i].trims[c].size(); ++k)
        expectScaled(before[i].trims[c][k], after[i].trims[c][k], expected);
    }
  }
  geomFree(&set);
}

TEST(IgesScale, NeedsASetWithKernelContext) {
  EXPECT_EQ(HWIGESInterfaceScaleGeometry(2.0, nullptr), ST_NULL_REF);
  GeomSet *set = nullptr;
  ASSERT_EQ(geomCreate(1, GEOM_KIND_OTHER, &set), ST_OK);
  EXPECT_EQ(HWIGESInterfaceScaleGeometry(2.0, set), ST_NULL_REF);
  ASSERT_EQ(geomCreateNurbsContext(set), ST_OK);
  EXPECT_EQ(HWIGESInterfaceScaleGeometry(2.0, set), ST_OK);  // no surfaces: nothing to do
  geomFree(&set);
}

}  // namespace
