/*
 * Checks single curves and surfaces apart from most database work: how a curve's shape is
 * classified from its trace and named, and how it is measured, cloned, filtered, tessellated and
 * created by class name. The type bits found from the trace feed both the type name and the object
 * filter, while layer state decides whether an object can be picked at all. Two ownership rules
 * run through the tests: a curve holds the trace it is built with unless it is detached, and the
 * tessellation array is shared between curves.
 */
#include "model/MObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "model/CModelDisplay.h"
#include "model_fakes.h"

namespace {

using modeltest::A;
using modeltest::Document;
using testsupport::P;
using testsupport::traceOf;

// In these points a mark of A means that the arc passes through the point: one between two plain
// points makes an arc, two in a row make a circle. Two half arcs that close the loop are therefore
// still a "Curve" with no shape bit, not a circle.
TEST(ModelObjects, ClassificationAndTypeName) {
  struct Case {
    const char *name;
    std::vector<P> points;
    int shape;
    const char *typeName;
  } cases[] = {
      {"one point", {{1, 2}}, MODEL_TYPE_POINT, "Point"},
      {"one line", {{0, 0}, {1, 0}}, MODEL_TYPE_LINE, "Line"},
      {"two lines", {{0, 0}, {1, 0}, {1, 1}}, MODEL_TYPE_POLYLINE, "Polyline"},
      {"one arc", {{1, 0}, {0, 1, 0, A}, {-1, 0}}, MODEL_TYPE_ARC, "Arc"},
      {"two arcs", {{1, 0}, {0, 1, 0, A}, {-1, 0}, {0, -1, 0, A}, {1, 0}}, 0, "Curve"},
      {"one circle", {{1, 0}, {0, 1, 0, A}, {-1, 0, 0, A}, {1, 0}}, MODEL_TYPE_CIRCLE, "Circle"},
      {"line then arc", {{2, 0}, {1, 0}, {0, 1, 0, A}, {-1, 0}}, 0, "Curve"},
      {"no point", {}, 0, "Curve"},
  };
  Document doc;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MCurve curve(traceOf(c.points), &doc.db);
    EXPECT_EQ(curve.ClassifyTrace(), c.shape);
    EXPECT_EQ(curve.GetType(), MODEL_TYPE_CURVE | c.shape);
    EXPECT_EQ(curve.GetTypeName(), c.typeName);
  }
}

// When several shape bits are set, the first match wins: point before arc, arc before line, circle
// and line before polyline. Without a curve or surface bit the name is empty.
TEST(ModelObjects, TypeNamePrecedence) {
  struct Case {
    int type;
    const char *name;
  } cases[] = {
      {MODEL_TYPE_CURVE | MODEL_TYPE_POINT | MODEL_TYPE_ARC, "Point"},
      {MODEL_TYPE_CURVE | MODEL_TYPE_ARC | MODEL_TYPE_LINE, "Arc"},
      {MODEL_TYPE_CURVE | MODEL_TYPE_CIRCLE | MODEL_TYPE_POLYLINE, "Circle"},
      {MODEL_TYPE_CURVE | MODEL_TYPE_LINE | MODEL_TYPE_POLYLINE, "Line"},
      {MODEL_TYPE_SURFACE | MODEL_TYPE_PLANE, "Plane"},
      {MODEL_TYPE_SURFACE, "Mesh"},
      {MODEL_TYPE_GRAPHIC, ""},
      {0, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(CModelDisplay::GetTypeName(c.type), c.name) << c.type;
}

// A radius of -1 means that the curve has no centre. Closed polylines do have one: the square's
// start corner (-1,-1) lies √2 from its centre (0,0).
TEST(ModelObjects, CentreAndRadius) {
  const double r2 = std::sqrt(2.0);
  struct Case {
    const char *name;
    Trace *trace;
    double radius;   // -1: none
    Point3 centre;
  } cases[] = {
      {"open polyline", traceOf({{0, 0}, {1, 0}, {1, 1}}), -1, {}},
      {"closed square from a corner", traceOf(testsupport::rectOf(-1, -1, 1, 1)), r2, {0, 0, 0}},
      {"arc", modeltest::arcTrace(3, 4, 2), 2, {3, 4, 0}},
      {"circle", modeltest::circleTrace(-1, 5, 0.5), 0.5, {-1, 5, 0}},
      {"one line", modeltest::lineTrace(0, 0, 3, 0), -1, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MCurve curve(c.trace, nullptr);
    // Starts far from any expected centre, so a call that returned a radius without writing the
    // centre would fail.
    Point3 centre{99, 99, 99};
    const double radius = curve.GetCenterAndRadius(&centre);
    EXPECT_NEAR(radius, c.radius, 1e-9);
    // Without a radius there is no centre to compare.
    if (c.radius < 0) continue;
    // The centre is judged by the curve itself: the start point lies at the radius from it.
    EXPECT_NEAR(centre.x, c.centre.x, 1e-9);
    EXPECT_NEAR(centre.y, c.centre.y, 1e-9);
    Point3 start{}, tangent{};
    traceGetEndFrame(0, curve.GetTrace(), &start, &tangent);
    EXPECT_NEAR(std::hypot(start.x - centre.x, start.y - centre.y), radius, 1e-9);
  }
  MCurve empty;
  Point3 centre{};
  EXPECT_EQ(empty.GetCenterAndRadius(&centre), -1.0);
}

// Every attribute is first given a value that differs from a new object's, so that a field which
// is not copied, or one copied by mistake, can be seen.
TEST(ModelObjects, CloneCopiesGeometryAndAttributesButNotIdentity) {
  Document doc;
  MCurve *curve = doc.addLine(0, 0, 4, 0);
  doc.db.SelectCurveList({curve});
  curve->m_inUse = true;
  curve->m_attribute = 7;
  curve->m_colorByLayer = false;
  const uint8_t rgb[3] = {1, 2, 3};
  curve->SetColor(rgb);
  curve->SetStamp(42);
  ASSERT_EQ(curve->GetName(), "Line0");

  // No list holds the clone, so the test owns it.
  std::unique_ptr<MGraphic> clone(curve->Clone());
  ASSERT_NE(clone, nullptr);
  auto *copy = dynamic_cast<MCurve *>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetName(), "");
  // The list state is copied as it is, though the clone is in neither the model nor the selection
  // list. The state alone does not prove that an object is in a list.
  EXPECT_EQ(copy->m_listState, MODEL_LIST_SELECTED);
  EXPECT_FALSE(doc.db.m_curves.Contains(copy));
  EXPECT_FALSE(doc.db.m_selCurves.Contains(copy));
  EXPECT_FALSE(copy->m_inUse);
  EXPECT_NE(copy->GetStamp(), 42);
  EXPECT_EQ(copy->m_attribute, 7);
  EXPECT_FALSE(copy->m_colorByLayer);
  EXPECT_EQ(copy->m_pLayer, curve->m_pLayer);
  EXPECT_EQ(copy->m_pDataBase, &doc.db);
  EXPECT_EQ(copy->GetType(), curve->GetType());
  uint8_t got[3];
  copy->GetColor(got);
  EXPECT_EQ(std::string(got, got + 3), std::string(rgb, rgb + 3));
  // Its own geometry: moving the copy leaves the original where it was.
  ASSERT_NE(copy->GetTrace(), curve->GetTrace());
  const Point3 up{0, 5, 0};
  copy->Translate(&up);
  BBox a, b;
  bsInitBox(&a);
  bsInitBox(&b);
  curve->GetBox(&a);
  copy->GetBox(&b);
  EXPECT_NEAR(a.minY, 0, 1e-12);
  EXPECT_NEAR(b.minY, 5, 1e-12);

  MCurve bare;
  // A curve without a trace has nothing to copy, so callers of Clone must expect null.
  EXPECT_EQ(bare.Clone(), nullptr);
}

// An object takes its layer and colour from the layer that is active when it is created; without a
// database it gets no layer.
TEST(ModelObjects, NewObjectsTakeTheActiveLayerAndItsColour) {
  Document doc;
  const uint8_t green[3] = {0, 200, 0};
  ASSERT_TRUE(doc.layers.Add("Holes", true, true, green, 0, true, false));
  MCurve *curve = doc.addLine(0, 0, 1, 0);
  EXPECT_EQ(curve->m_pLayer, doc.layers.GetAt(1));
  EXPECT_EQ(curve->m_color[1], 200);
  EXPECT_TRUE(curve->m_colorByLayer);
  EXPECT_EQ(curve->m_attribute, 1);
  // The same -1 that GetCenterAndRadius returns for a curve without a radius.
  EXPECT_EQ(curve->m_radius, -1.0);
  MSurface *surface = doc.addTriangle(0, 0, 0);
  EXPECT_EQ(surface->m_pLayer, doc.layers.GetAt(1));
  EXPECT_EQ(surface->GetType(), MODEL_TYPE_SURFACE);

  MCurve loose;
  EXPECT_EQ(loose.m_pLayer, nullptr);
  EXPECT_EQ(loose.GetType(), MODEL_TYPE_CURVE);
}

TEST(ModelObjects, HiddenOrLockedLayerIsNotPickable) {
  Document doc;
  MCurve *curve = doc.addLine(0, 0, 1, 0);
  MSurface *surface = doc.addTriangle(0, 0, 0);
  const int colour[1] = {1};
  // Runs all four combinations; the trace number is 2 for visible but not selectable and 3 for
  // both.
  for (int visible = 0; visible < 2; ++visible) {
    for (int selectable = 0; selectable < 2; ++selectable) {
      LayerAttributes a{};
      // SetAttributes writes the whole set, so the current values are read first and only the two
      // flags under test change.
      doc.layers.GetAttributes(0, &a);
      doc.layers.SetAttributes(0, a.name, a.active, visible != 0, a.color, 0, selectable != 0, false);
      SCOPED_TRACE(visible * 2 + selectable);
      for (MGraphic *g : {static_cast<MGraphic *>(curve), static_cast<MGraphic *>(surface)}) {
        double distance = 5.0;
        // The result is false in all four combinations, so the distance is what tells them apart:
        // a hidden or locked layer turns the 5.0 into -1.
        const bool hit = g->HitTest(PickPoint{0, 0}, &distance);
        EXPECT_FALSE(hit);
        if (!(visible && selectable)) {
          EXPECT_EQ(distance, -1.0);
        }
        EXPECT_EQ(g->IsLayerHidden(), visible == 0);
        // A colour count of 0 switches the colour test off, which leaves the layer as the only
        // thing that can reject the object.
        EXPECT_EQ(g->MatchesColorFilter({MODEL_TYPE_CURVE | MODEL_TYPE_SURFACE, 0, colour}),
                  visible && selectable);
      }
    }
  }
}

TEST(ModelObjects, ColourFilter) {
  Document doc;
  MCurve *curve = doc.addLine(0, 0, 1, 0);
  ColorRGB basic{};
  bsRGBFromColorRef(&basic, bsGetBasicColor(3));
  const uint8_t rgb[3] = {basic.r, basic.g, basic.b};
  curve->SetColor(rgb);
  // The table is indexed by basic colour, so entry 3 decides for this curve. With a count of 3
  // that entry lies outside the table and the curve does not match, even though it is set.
  const int onlyThree[4] = {0, 0, 0, 1};
  const int notThree[4] = {1, 1, 1, 0};
  struct Case {
    ObjectFilter filter;
    bool match;
  } cases[] = {
      {{MODEL_TYPE_LINE, 0, nullptr}, true},
      {{MODEL_TYPE_SURFACE, 0, nullptr}, false},
      {{MODEL_TYPE_CURVE, 4, onlyThree}, true},
      {{MODEL_TYPE_CURVE, 4, notThree}, false},
      {{MODEL_TYPE_CURVE, 3, onlyThree}, false},
  };
  for (const Case &c : cases) EXPECT_EQ(curve->MatchesColorFilter(c.filter), c.match);
}

// Every tessellated point of a curve lies on it: on the segment for lines, at the radius for
// arcs, within the tolerance; the ends are the curve's ends.
TEST(ModelObjects, CurveTessellationStaysOnTheCurve) {
  const double tol = 0.01;
  // A line from (3,0) to (2,0), a half circle through (1,1) to (0,0), then a line down to (0,-1).
  // The arc has its centre at (1,0) and radius 1, which the checks below rely on.
  MCurve curve(traceOf({{3, 0}, {2, 0}, {1, 1, 0, A}, {0, 0}, {0, -1}}), nullptr);
  ElemArray *points = curve.Tessellate(tol);
  ASSERT_NE(points, nullptr);
  ASSERT_GE(points->count, 5);
  const auto *p = static_cast<const Point3 *>(points->data);
  EXPECT_EQ(p[0].x, 3.0);
  EXPECT_EQ(p[points->count - 1].y, -1.0);
  int onArc = 0;
  for (int i = 0; i < points->count; ++i) {
    const double r = std::hypot(p[i].x - 1, p[i].y);
    const bool onLine = (std::abs(p[i].y) < 1e-12 && p[i].x >= 2 - 1e-12) || (std::abs(p[i].x) < 1e-12 && p[i].y <= 0);
    if (std::abs(r - 1) < 1e-9) ++onArc;
    EXPECT_TRUE(onLine || std::abs(r - 1) < 1e-9) << i;
    // Neighbouring segments share an end point, and it must be written only once.
    if (i > 0) {
      EXPECT_FALSE(p[i].x == p[i - 1].x && p[i].y == p[i - 1].y) << "a point repeated at " << i;
    }
  }
  // Both ends of the arc count here, as (2,0) and (0,0) are at radius 1 too, so at least two
  // points must lie between them.
  EXPECT_GE(onArc, 4);
  // The array is shared: a second curve's tessellation reuses it.
  MCurve other(modeltest::lineTrace(0, 0, 1, 1), nullptr);
  // The second call overwrites the first curve's points, so p must not be read any more. Whoever
  // needs the points of two curves has to copy the first set before the next call.
  EXPECT_EQ(other.Tessellate(tol), points);
  EXPECT_EQ(points->count, 2);
  PointChainNode node{nullptr, nullptr};
  curve.TessellateTo(tol, &node);
  // The node only refers to the shared array, so its points last no longer than until the next
  // tessellation.
  EXPECT_EQ(node.points, points);
}

// The factory must know each class under the same name that the object reports for itself. An
// unknown or null name gives null rather than a default object.
TEST(ModelObjects, CreatedByName) {
  for (const char *name : {"MObject", "MGraphic", "MWire", "MCurve", "MFace", "MSurface", "CLayer"}) {
    std::unique_ptr<MObject> object(modelCreateObject(name));
    ASSERT_NE(object, nullptr) << name;
    EXPECT_STREQ(object->GetRuntimeClassName(), name);
  }
  EXPECT_EQ(modelCreateObject("MNothing"), nullptr);
  EXPECT_EQ(modelCreateObject(nullptr), nullptr);
  // A name registered at run time is found like the built-in ones, and the factory decides the
  // real class, here MCurve.
  modelRegisterClass("MSpecial", []() -> MObject * { return new MCurve(); });
  std::unique_ptr<MObject> special(modelCreateObject("MSpecial"));
  EXPECT_NE(dynamic_cast<MCurve *>(special.get()), nullptr);
}

// Frees the curve object but not its trace. The trace can still be counted with its two points,
// and the test, as the new owner, frees it.
TEST(ModelObjects, DetachLeavesTheEngineRecordToItsNewOwner) {
  Trace *trace = modeltest::lineTrace(0, 0, 1, 0);
  auto *curve = new MCurve(trace, nullptr);
  MDataBase::FreeDetachedObjects({curve});
  EXPECT_EQ(ringCount(trace), 2);
  ringFree(&trace);
}

}  // namespace
