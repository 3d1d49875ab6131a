/*
 * Drives the model database through adding, naming, selecting, trashing, restoring, measuring,
 * transforming and clearing curves and surfaces, and checks the lists and counts that result. An
 * object keeps its place in m_curves while it is selected or trashed; its m_listState and the
 * separate selection and trash lists have to tell the same story, which is why expectInvariant
 * runs after the steps that change them. Selection calls report what changed through a
 * SelectionChange, while trash calls fill two caller-supplied lists, one for curves and one for
 * surfaces. Objects that the database does not hold, such as the copies made by the transform
 * calls, stay with the test, which deletes them.
 */
#include "model/MDataBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/ring.h"
#include "import/ImportedAttributes.h"
#include "model/CMopDependencyChecker.h"
#include "model_fakes.h"

namespace {

using modeltest::Document;
using modeltest::expectInvariant;
using modeltest::namesOf;

// The number in a default name is the count of live objects of that kind just before the addition.
// Curves and surfaces count separately, so the first mesh is Mesh0 although three curves exist
// already.
TEST(ModelDatabase, NamesFromTheCountBeforeTheAddition) {
  Document doc;
  EXPECT_EQ(doc.addLine(0, 0, 1, 0)->GetName(), "Line0");
  EXPECT_EQ(doc.addCurve(modeltest::circleTrace(0, 0, 1))->GetName(), "Circle1");
  EXPECT_EQ(doc.addCurve(testsupport::traceOf({{0, 0}, {1, 0}, {1, 1}}))->GetName(), "Polyline2");
  EXPECT_EQ(doc.addTriangle(0, 0, 0)->GetName(), "Mesh0");
  EXPECT_EQ(doc.addTriangle(0, 0, 1)->GetName(), "Mesh1");
  // This is the fourth curve, so it would have been numbered 3; a name set before AddCurve is kept
  // instead.
  auto *named = new MCurve(modeltest::pointTrace(5, 5), &doc.db);
  named->SetName("Datum");
  doc.db.AddCurve(named);
  EXPECT_EQ(named->GetName(), "Datum");
  // Trashed curves are not counted.
  ObjectList curves, surfaces;
  // Four curves minus the trashed one leaves three, so the next curve becomes Arc3. The number 3
  // comes from the current count, not from a counter that only grows.
  doc.db.TrashObjects({named}, true, &curves, &surfaces);
  EXPECT_EQ(doc.addCurve(modeltest::arcTrace(0, 0, 1))->GetName(), "Arc3");
  EXPECT_EQ(doc.db.GetCurveCount(), 4);
  EXPECT_EQ(doc.db.GetSurfaceCount(), 2);
  EXPECT_EQ(doc.db.GetObjectCount(), 6);
  EXPECT_EQ(doc.db.GetTriangleCount(), 2);
  expectInvariant(doc.db);
}

// The change lists of every selection operation, from a given selection.
TEST(ModelDatabase, SelectionChangeLists) {
  enum Op { SELECT, SELECT_NONE, TOGGLE, SELECT_TRACES, DESELECT_ALL, DESELECT_SOME };
  struct Case {
    const char *name;
    std::vector<int> before;
    Op op;
    std::vector<int> argument;
    // Indexes into the five curves of each case. The first three lists are compared in the order
    // the database reports them, while after must be written in ascending order because it is
    // compared with a walk over the model list.
    std::vector<int> deselected, kept, added, after;
  } cases[] = {
      {"select the current selection", {1, 2}, SELECT, {1, 2}, {}, {1, 2}, {}, {1, 2}},
      {"select another set", {0, 1, 2}, SELECT, {3, 1}, {0, 2}, {1}, {3}, {1, 3}},
      {"select none", {0, 2}, SELECT_NONE, {}, {0, 2}, {}, {}, {}},
      {"toggle one in one out", {0, 1}, TOGGLE, {1, 3}, {1}, {0}, {3}, {0, 3}},
      {"toggle on empty", {}, TOGGLE, {2, 0}, {}, {}, {2, 0}, {0, 2}},
      {"select of traces", {4}, SELECT_TRACES, {2, 0, 2}, {4}, {}, {2, 0}, {0, 2}},
      {"deselect all", {3, 1}, DESELECT_ALL, {}, {3, 1}, {}, {}, {}},
      {"deselect some", {0, 1, 2}, DESELECT_SOME, {2, 0}, {2, 0}, {}, {}, {1}},
  };
  // Each case gets a new Document, so no selection carries over. For "select another set", going
  // from {0, 1, 2} to {3, 1} drops 0 and 2, keeps 1 and adds 3. The order of the reports matters
  // too: "deselect all" returns {3, 1} as they were selected, while "deselect some" returns {2, 0}
  // in the order of the argument.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    std::vector<MCurve *> curve;
    for (int i = 0; i < 5; ++i) curve.push_back(doc.addLine(i, 0, i, 1));
    // Keeps the order and any duplicates of the indexes, so that {2, 0, 2} really reaches the
    // database with the repeated curve, which must be added only once.
    const auto pick = [&](const std::vector<int> &indexes) {
      ObjectList list;
      for (int i : indexes) list.push_back(curve[size_t(i)]);
      return list;
    };
    doc.db.SelectCurveList(pick(c.before));
    expectInvariant(doc.db);
    // The report belongs to the database call that returned it; the test reads it but does not
    // free it.
    SelectionChange *change = nullptr;
    const ObjectList argument = pick(c.argument);
    // Stays null except in the SELECT_TRACES case, the only one that builds nodes.
    TraceList traces = nullptr;
    switch (c.op) {
      case SELECT: change = doc.db.SelectCurves(&argument); break;
      case SELECT_NONE: change = doc.db.SelectCurves(nullptr); break;
      case TOGGLE: change = doc.db.ToggleCurves(argument); break;
      case SELECT_TRACES:
        // A list of nodes that refer to the curves' traces (the nodes own nothing here).
        for (MObject *o : argument) {
          auto *node = static_cast<TraceListNode *>(calloc(1, sizeof(TraceListNode)));
          node->trace = static_cast<MCurve *>(o)->GetTrace();
          bslistAppend(node, &traces);
        }
        change = doc.db.SelectCurvesOfTraces(traces);
        // Taking the head off moves traces on to the next node, which ends the loop. Only the
        // nodes are freed, as the traces still belong to the curves; the report read below holds
        // curves and does not depend on the nodes.
        while (traces != nullptr) {
          void *node = traces;
          bslistUnlink(node, &traces);
          free(node);
        }
        break;
      case DESELECT_ALL: change = doc.db.DeselectAllCurvesReport(); break;
      case DESELECT_SOME: change = doc.db.DeselectCurvesReport(argument); break;
    }
    // Stops here on a null report, since the next lines dereference it.
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->deselected, pick(c.deselected));
    EXPECT_EQ(change->kept, pick(c.kept));
    EXPECT_EQ(change->added, pick(c.added));
    // The resulting selection, as a set in model order.
    ObjectList selected;
    // Reads the state from the objects themselves rather than from m_selCurves, so a selection
    // list that was updated without its objects would show up here.
    for (MObject *o : doc.db.m_curves.Items()) {
      if (o->m_listState == MODEL_LIST_SELECTED) selected.push_back(o);
    }
    EXPECT_EQ(selected, pick(c.after));
    expectInvariant(doc.db);
  }
}

// Surfaces follow the same selection rules as curves, and one mixed list can be deselected in a
// single call that reports each kind apart.
TEST(ModelDatabase, SurfaceSelectionAndMixedDeselect) {
  Document doc;
  MSurface *s0 = doc.addTriangle(0, 0, 0);
  MSurface *s1 = doc.addTriangle(0, 0, 1);
  MCurve *c0 = doc.addLine(0, 0, 1, 0);
  const ObjectList both{s0, s1};
  SelectionChange *change = doc.db.SelectSurfaces(&both);
  EXPECT_EQ(change->added, both);
  doc.db.SelectCurveList({c0});
  SelectionChange *curves = nullptr;
  SelectionChange *surfaces = nullptr;
  // The list holds one object of each kind: c0 must land in the curve report and s1 in the surface
  // report. s0 is not named, so it stays selected.
  doc.db.DeselectObjectsReport({c0, s1}, &curves, &surfaces);
  EXPECT_EQ(curves->deselected, ObjectList{c0});
  EXPECT_EQ(surfaces->deselected, ObjectList{s1});
  EXPECT_EQ(doc.db.m_selSurfaces.Objects(), ObjectList{s0});
  EXPECT_TRUE(doc.db.m_selCurves.IsEmpty());
  // s0 is still selected and s1 is not, so the same call takes s0 out and brings s1 in.
  change = doc.db.ToggleSurfaces({s0, s1});
  EXPECT_EQ(change->deselected, ObjectList{s0});
  EXPECT_EQ(change->added, ObjectList{s1});
  expectInvariant(doc.db);
}

// Follows the same four objects through trashing and restoring, so each step depends on the state
// the previous one left. Moving a step changes the counts expected after it.
TEST(ModelDatabase, TrashAndRestoreKeepTheListsInStep) {
  Document doc;
  MCurve *free0 = doc.addLine(0, 0, 1, 0);
  MCurve *used = doc.addLine(0, 1, 1, 1);
  MCurve *free1 = doc.addLine(0, 2, 1, 2);
  MSurface *surface = doc.addTriangle(0, 0, 0);
  // An operation that refers to the trace is what makes the curve count as used. The entry stays
  // in place for the whole test, so every unforced attempt on this curve has to fail.
  doc.host.operations = {{used->GetTrace()}};
  ObjectList curves, surfaces;
  // Names the step in the failure output, as expectInvariant is called from the same line for all
  // of them.
  const auto step = [&](const char *what) {
    SCOPED_TRACE(what);
    expectInvariant(doc.db);
  };

  doc.db.SelectCurveList({free0, used});
  doc.db.SelectSurfaceList({surface});
  doc.db.TrashSelected(0x31, false, &curves, &surfaces);
  step("trash the selection, unforced");
  EXPECT_EQ(curves, ObjectList{free0});
  EXPECT_EQ(surfaces, ObjectList{surface});
  EXPECT_EQ(used->m_listState, MODEL_LIST_SELECTED);   // used: skipped, still selected
  EXPECT_EQ(free0->m_listState, MODEL_LIST_TRASH);
  // Only used and free1 are left: free0 is still in the model list, but GetCurveCount leaves
  // trashed curves out.
  EXPECT_EQ(doc.db.GetCurveCount(), 2);
  EXPECT_EQ(doc.db.GetSurfaceCount(), 0);
  EXPECT_EQ(doc.host.questions(), 0);   // the database never asks

  // The output lists held free0 and the surface from the call before. Expecting exactly free1
  // shows that a call replaces their contents instead of adding to them.
  doc.db.TrashObjects({used, free1}, false, &curves, &surfaces);
  step("trash a list, unforced");
  EXPECT_EQ(curves, ObjectList{free1});
  // Forcing overrides the operation that uses the curve. It was still selected from the first
  // step, so it must leave the selection as well.
  doc.db.TrashObjects({used}, true, &curves, &surfaces);
  step("trash a list, forced");
  EXPECT_EQ(curves, ObjectList{used});
  EXPECT_TRUE(doc.db.m_selCurves.IsEmpty());
  EXPECT_EQ(doc.db.GetCurveCount(), 0);

  // Selecting a trashed curve changes nothing.
  doc.db.SelectCurveList({free0});
  step("select a trashed curve");
  EXPECT_EQ(free0->m_listState, MODEL_LIST_TRASH);

  // Restored objects come back unselected, even though free0, surface and used had all been
  // selected when they were trashed. free1 is not named and remains in the trash.
  doc.db.RestoreObjects({free0, surface, used});
  step("restore");
  EXPECT_EQ(free0->m_listState, MODEL_LIST_MODEL);
  EXPECT_EQ(surface->m_listState, MODEL_LIST_MODEL);
  EXPECT_EQ(doc.db.GetCurveCount(), 2);
  EXPECT_EQ(doc.db.m_curveTrash.Objects(), ObjectList{free1});

  // A single curve: deselected first, then trashed.
  doc.db.SelectCurveList({free0});
  // The result tells whether the curve was trashed: true for free0, false for used because an
  // operation still refers to its trace.
  EXPECT_TRUE(doc.db.TrashCurve(free0, false));
  step("trash one selected curve");
  EXPECT_FALSE(doc.db.TrashCurve(used, false));
  EXPECT_TRUE(doc.db.TrashSurface(surface, false));
  step("trash one surface");
}

// Trashed objects keep a pointer to their layer, and that layer may be gone when they return. This
// covers a return with an active layer to fall back on and one without.
TEST(ModelDatabase, TrashOnLayerAndRestoreOntoALiveLayer) {
  Document doc;
  const uint8_t blue[3] = {0, 0, 255};
  // The new layer becomes the active one at index 1, so a and s are created on it. Making layer 0
  // active again before b is added keeps b out of the layer's objects.
  ASSERT_TRUE(doc.layers.Add("Wall", true, true, blue, 0, true, false));
  CLayer *wall = doc.layers.GetAt(1);
  MCurve *a = doc.addLine(0, 0, 1, 0);
  MSurface *s = doc.addTriangle(0, 0, 0);
  doc.layers.SetActive(0);
  MCurve *b = doc.addLine(0, 1, 1, 1);
  doc.db.SelectCurveList({a});
  ObjectList curves, surfaces;
  // Takes the curve and the surface of that layer in one call, including the selected curve, and
  // must not touch b.
  doc.db.TrashObjectsOnLayer(wall, false, &curves, &surfaces);
  expectInvariant(doc.db);
  EXPECT_EQ(curves, ObjectList{a});
  EXPECT_EQ(surfaces, ObjectList{s});
  EXPECT_EQ(b->m_listState, MODEL_LIST_MODEL);
  EXPECT_EQ(doc.layers.CountObjects(wall), 0);

  // The layer goes away while its objects are trashed: they come back on the active layer.
  std::unique_ptr<CLayer> removed(doc.layers.RemoveAt(1));
  // RemoveAt hands the layer over instead of destroying it. The unique_ptr keeps the record alive
  // while the trashed objects still point to it.
  ASSERT_EQ(removed.get(), wall);
  doc.db.RestoreObjects({a, s});
  expectInvariant(doc.db);
  EXPECT_EQ(a->m_pLayer, doc.layers.GetAt(0));
  EXPECT_EQ(s->m_pLayer, doc.layers.GetAt(0));
  EXPECT_TRUE(doc.host.boxes.empty());

  // No active layer: the object keeps its layer and the user is told once.
  ASSERT_TRUE(doc.layers.Add("Gone", true, true, blue, 0, true, false));
  // The earlier layer was removed, so the new one is at index 1 again.
  doc.layers.SetActive(1);
  MCurve *c = doc.addLine(0, 2, 1, 2);
  MCurve *d = doc.addLine(0, 3, 1, 3);
  doc.db.TrashObjects({c, d}, true, &curves, &surfaces);
  std::unique_ptr<CLayer> gone(doc.layers.RemoveAt(1));
  // With -1 there is no active layer to fall back on. Two objects are restored but only one box is
  // expected, so the message is given per call and not per object.
  doc.layers.SetActive(-1);
  doc.db.RestoreObjects({c, d});
  EXPECT_EQ(c->m_pLayer, gone.get());
  EXPECT_EQ(doc.host.boxes.size(), 1u);
  // Put them on a live layer before the layer record goes.
  c->m_pLayer = d->m_pLayer = doc.layers.GetAt(0);
}

// The curves lie at z 0 and the triangles at z 7 and -3, so the x and z ranges show which objects
// were measured. One curve and one surface are selected to tell the selected scope from the whole.
TEST(ModelDatabase, ExtentsByScope) {
  Document doc;
  MCurve *c = doc.addLine(10, 0, 12, 0);
  doc.addLine(-5, 0, -4, 0);
  MSurface *s = doc.addTriangle(0, 0, 7);
  doc.addTriangle(0, 0, -3);
  doc.db.SelectCurveList({c});
  doc.db.SelectSurfaceList({s});
  struct Case {
    int flags;
    bool empty;
    double minX, maxX, minZ, maxZ;
  } cases[] = {
      {0x33, false, -5, 12, -3, 7},
      {0x31, false, 0, 12, 0, 7},
      {0x12, false, -5, 12, 0, 0},
      {0x22, false, 0, 1, -3, 7},
      {0x11, false, 10, 12, 0, 0},
      {0x30, true, 0, 0, 0, 0},
      {0x02, true, 0, 0, 0, 0},
  };
  // In these rows 0x10 brings in curves and 0x20 surfaces, while the low digit picks the scope.
  // For 0x31 that is the selected line, x 10 to 12, and the selected triangle, x 0 to 1 at z 7,
  // giving x 0 to 12 and z 0 to 7. A kind without a scope (0x30) or a scope without a kind (0x02)
  // matches nothing.
  for (const Case &k : cases) {
    SCOPED_TRACE(k.flags);
    BBox box;
    // The box goes in without bsInitBox, so the call itself has to leave it unset when nothing
    // matches.
    doc.db.GetObjectsExtents(k.flags, nullptr, &box);
    EXPECT_EQ(bsIsBoxSet(&box) == 0, k.empty);
    if (k.empty) continue;
    EXPECT_NEAR(box.minX, k.minX, 1e-9);
    EXPECT_NEAR(box.maxX, k.maxX, 1e-9);
    EXPECT_NEAR(box.minZ, k.minZ, 1e-9);
    EXPECT_NEAR(box.maxZ, k.maxZ, 1e-9);
  }
  // Trashed objects leave the extents.
  ObjectList curves, surfaces;
  // What remains is the line from x -5 to -4 at z 0 and the triangle at z -3, hence a maximum x of
  // 1 and a maximum z of 0.
  doc.db.TrashSelected(0x31, true, &curves, &surfaces);
  BBox all;
  doc.db.GetExtents(&all);
  EXPECT_NEAR(all.maxX, 1, 1e-9);
  EXPECT_NEAR(all.minZ, -3, 1e-9);
  EXPECT_NEAR(all.maxZ, 0, 1e-9);
}

// Transforms move the objects the op flags name (the model's trashed ones too); copies leave the
// sources alone and are not added.
TEST(ModelDatabase, TransformsAndCopiesFollowTheOpFlags) {
  struct Case {
    int flags;
    bool movesSelectedCurve, movesOtherCurve, movesTrashedCurve, movesSurface;
  } cases[] = {
      {0x33, true, true, true, true},
      {0x12, true, true, true, false},
      {0x31, true, false, false, false},
      {0x21, false, false, false, false},
      {0x30, false, false, false, false},
  };
  // The surface is never selected, so 0x21 moves nothing although it names surfaces, and 0x31
  // moves only the selected curve.
  for (const Case &k : cases) {
    SCOPED_TRACE(k.flags);
    Document doc;
    MCurve *selected = doc.addLine(0, 0, 1, 0);
    MCurve *other = doc.addLine(0, 1, 1, 1);
    MCurve *gone = doc.addLine(0, 2, 1, 2);
    MSurface *surface = doc.addTriangle(0, 0, 0);
    ObjectList curves, surfaces;
    doc.db.TrashObjects({gone}, true, &curves, &surfaces);
    doc.db.SelectCurveList({selected});
    // The box is initialised before GetBox so that only this object's extents count. All the
    // objects start at z 0, so the minimum z is exactly the distance moved.
    const auto minZ = [](const MGraphic *g) {
      BBox b;
      bsInitBox(&b);
      g->GetBox(&b);
      return b.minZ;
    };
    const Point3 up{0, 0, 5};

    ObjectList copies, surfaceCopies;
    // Copies are made before the real move, so that the sources can be checked at z 0 and the
    // copies at z 5.
    doc.db.CopyTranslateObjects(k.flags, &up, &copies, &surfaceCopies);
    EXPECT_EQ(int(copies.size()), int(k.movesSelectedCurve) + int(k.movesOtherCurve) + int(k.movesTrashedCurve));
    EXPECT_EQ(surfaceCopies.size(), size_t(k.movesSurface));
    for (MObject *copy : copies) {
      EXPECT_EQ(minZ(static_cast<MGraphic *>(copy)), 5.0);
      EXPECT_FALSE(doc.db.m_curves.Contains(copy));
    }
    EXPECT_EQ(minZ(selected), 0.0);
    // Counts the raw model list, which still holds the trashed curve and none of the copies;
    // GetCurveCount would give 2.
    EXPECT_EQ(doc.db.m_curves.GetCount(), 3);
    MDataBase::FreeDetachedObjects({});
    // The copies were never added to the database, so nothing else will delete them.
    for (MObject *copy : copies) delete copy;
    for (MObject *copy : surfaceCopies) delete copy;

    doc.db.TranslateObjects(k.flags, &up);
    EXPECT_EQ(minZ(selected), k.movesSelectedCurve ? 5.0 : 0.0);
    EXPECT_EQ(minZ(other), k.movesOtherCurve ? 5.0 : 0.0);
    EXPECT_EQ(minZ(gone), k.movesTrashedCurve ? 5.0 : 0.0);
    EXPECT_EQ(minZ(surface), k.movesSurface ? 5.0 : 0.0);
    BBox extents;
    doc.db.GetExtents(&extents);
    // The trashed curve is left out on purpose: it may move to z 5, but it must not stretch the
    // extents.
    const bool anyLive = k.movesOtherCurve || k.movesSelectedCurve;
    EXPECT_EQ(extents.maxZ, anyLive || k.movesSurface ? 5.0 : 0.0);
    expectInvariant(doc.db);
  }
}

// Works on plain object lists without flags. The Copy calls make new objects, while ScaleList
// changes the ones it is given.
TEST(ModelDatabase, ListTransformsRotateMirrorScale) {
  Document doc;
  MCurve *c = doc.addLine(1, 0, 2, 0);
  const Point3 origin{0, 0, 0};
  const Point3 z{0, 0, 1};
  ObjectList rotated;
  // A quarter turn about z takes the line from (1,0)-(2,0) to (0,1)-(0,2), so y runs from 1 to 2
  // and x stays at 0 within rounding.
  MDataBase::CopyRotateList({c}, &origin, &z, std::numbers::pi / 2, &rotated);
  ASSERT_EQ(rotated.size(), 1u);
  BBox box;
  bsInitBox(&box);
  static_cast<MGraphic *>(rotated[0])->GetBox(&box);
  EXPECT_NEAR(box.minY, 1, 1e-12);
  EXPECT_NEAR(box.maxY, 2, 1e-12);
  EXPECT_NEAR(box.maxX, 0, 1e-12);
  ObjectList mirrored;
  // Mirroring on axis 1 turns y 1 to 2 into -2 to -1, and scaling by 3 then gives a lowest y of
  // -6.
  MDataBase::CopyMirrorList(rotated, &origin, 1, &mirrored);
  bsInitBox(&box);
  static_cast<MGraphic *>(mirrored[0])->GetBox(&box);
  EXPECT_NEAR(box.minY, -2, 1e-12);
  MDataBase::ScaleList(mirrored, 3, 3, 3);
  bsInitBox(&box);
  static_cast<MGraphic *>(mirrored[0])->GetBox(&box);
  EXPECT_NEAR(box.minY, -6, 1e-12);
  for (MObject *o : rotated) delete o;
  for (MObject *o : mirrored) delete o;
}

// Imported traces and meshes are paired with attribute records by position. There are fewer
// records than objects, so the last ones have to manage without.
TEST(ModelDatabase, ImportedAttributesAndLayers) {
  Document doc;
  const uint8_t grey[3] = {90, 90, 90};
  // Added without becoming active, so layer 0 remains the one that objects fall back to.
  ASSERT_TRUE(doc.layers.Add("Contour", false, true, grey, 0, true, true));
  ImportedObjectAttributes onContour{};
  onContour.red = 1;
  onContour.green = 2;
  onContour.blue = 3;
  importedCopyName(onContour.name, "Outline");
  // The different case and the surrounding blanks must not prevent a match with the layer
  // "Contour".
  importedCopyName(onContour.layerName, "  contour ");
  onContour.colorByLayer = 0;
  ImportedObjectAttributes elsewhere = onContour;
  importedCopyName(elsewhere.layerName, "Unknown");
  importedCopyName(elsewhere.name, "");
  elsewhere.colorByLayer = 1;
  PtrArray *attributes = nullptr;
  ASSERT_EQ(arrayCreatePtr(2, 2, &attributes), 0);
  // The array refers to the two local records, so they have to outlive both import calls;
  // arrayFree further down releases the array alone.
  arrayAppendPtr(&onContour, attributes);
  arrayAppendPtr(&elsewhere, attributes);

  TraceList traces = nullptr;
  for (int i = 0; i < 3; ++i) traceListAppendTrace(modeltest::lineTrace(i, 0, i, 1), &traces);
  const ObjectList curves = doc.db.AddTracesWithAttributes(traces, attributes);
  traceFreeList(&traces);   // the nodes gave their traces up
  ASSERT_EQ(curves.size(), 3u);
  const auto *first = static_cast<MGraphic *>(curves[0]);
  const auto *second = static_cast<MGraphic *>(curves[1]);
  const auto *third = static_cast<MGraphic *>(curves[2]);
  EXPECT_EQ(first->m_pLayer, doc.layers.GetAt(1));
  EXPECT_EQ(first->GetName(), "Outline");
  EXPECT_EQ(first->m_color[2], 3);
  EXPECT_FALSE(first->m_colorByLayer);
  EXPECT_EQ(second->m_pLayer, doc.layers.GetAt(0));   // unknown layer: the active one
  EXPECT_TRUE(second->m_colorByLayer);
  // The empty name in the record leads to a default one. By then the curve is itself counted, so
  // the second curve becomes Line2, where AddCurve would have made it Line1.
  EXPECT_EQ(second->GetName(), "Line2");              // named after it was added
  EXPECT_EQ(third->m_pLayer, doc.layers.GetAt(0));    // no record
  EXPECT_EQ(third->GetName(), "Line3");
  expectInvariant(doc.db);

  // Meshes come back in reverse order; records without a mesh are skipped.
  Ring *meshes = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(Mesh *)), &meshes), 0);
  std::vector<Mesh *> made;
  for (int i = 0; i < 3; ++i) {
    Mesh *mesh = nullptr;
    ASSERT_EQ(meshCreate("m", nullptr, &mesh), 0);
    const Point3 corners[3] = {{0, 0, double(i)}, {1, 0, double(i)}, {0, 1, double(i)}};
    meshAddTriangle(corners, nullptr, mesh);
    made.push_back(mesh);
    ringAppend(meshes, &mesh);
    if (i == 0) {
      Mesh *none = nullptr;
      // An empty slot right after the first mesh makes four ring entries for three surfaces.
      ringAppend(meshes, &none);
    }
  }
  const ObjectList surfaces = doc.db.AddMeshesWithAttributes(meshes, attributes);
  ringFree(&meshes);
  ASSERT_EQ(surfaces.size(), 3u);
  // The last mesh comes first: surfaces[0] holds made[2] and surfaces[2] holds made[0], which is
  // the one that got the first record's name.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(static_cast<MSurface *>(surfaces[2 - i])->GetMesh(), made[i]);
  EXPECT_EQ(static_cast<MGraphic *>(surfaces[2])->GetName(), "Outline");
  arrayFree(attributes);
  expectInvariant(doc.db);
}

// Making curves and adding them are separate steps: MakeCurves wraps the traces but leaves the
// database empty until AddCurves.
TEST(ModelDatabase, MakeObjectsTakeTheEngineRecords) {
  Document doc;
  TraceList traces = nullptr;
  traceListAppendTrace(modeltest::lineTrace(0, 0, 1, 0), &traces);
  traceListAppendTrace(modeltest::circleTrace(0, 0, 1), &traces);
  const ObjectList curves = doc.db.MakeCurves(traces);
  ASSERT_EQ(curves.size(), 2u);
  // The node gives its trace up, so freeing the list afterwards does not destroy what the curve
  // now holds.
  EXPECT_EQ(static_cast<TraceListNode *>(traces)->trace, nullptr);
  EXPECT_EQ(curves[1]->GetType(), MODEL_TYPE_CURVE | MODEL_TYPE_CIRCLE);
  EXPECT_EQ(doc.db.GetCurveCount(), 0);
  traceFreeList(&traces);
  doc.db.AddCurves(curves);
  // Names are given on adding, one curve at a time: the first sees a count of 0 and the second a
  // count of 1.
  EXPECT_EQ(namesOf(curves), (std::vector<std::string>{"Line0", "Circle1"}));
  expectInvariant(doc.db);
}

// The first argument ends up in lists[2] and the third in lists[0]. A null argument leaves its
// list empty.
TEST(ModelDatabase, HighlightSetsFillInReverse) {
  Document doc;
  MCurve *a = doc.addLine(0, 0, 1, 0);
  MCurve *b = doc.addLine(0, 1, 1, 1);
  const ObjectList first{a}, third{a, b};
  doc.db.SetHighlightSetB(&first, nullptr, &third);
  EXPECT_EQ(doc.db.m_curveHighlight.lists[0], third);
  EXPECT_TRUE(doc.db.m_curveHighlight.lists[1].empty());
  EXPECT_EQ(doc.db.m_curveHighlight.lists[2], first);
  doc.db.ClearHighlightSetB();
  for (const ObjectList &list : doc.db.m_curveHighlight.lists) EXPECT_TRUE(list.empty());
}

TEST(ModelDatabase, RemovingFromAModelListWarnsIrreversibly) {
  modeltest::FakeModelHost host;
  // A local object put into several lists in turn, so removing an entry must not delete the object
  // behind it.
  MCurve curve;
  struct Case {
    int mask;
    bool all;
    const char *box;
  } cases[] = {
      {MODEL_LIST_MODEL, true, "IRREVERSIBLY REMOVING ALL CREATED OBJECTS"},
      {MODEL_LIST_MODEL, false, "IRREVERSIBLY REMOVING A CREATED OBJECT"},
      {MODEL_LIST_TRASH, true, nullptr},
      {MODEL_LIST_SELECTED, false, nullptr},
  };
  // The mask given to the list decides whether a removal warns: only the model list does, with a
  // different text for one object and for all.
  for (const Case &c : cases) {
    host.boxes.clear();
    CModelObjectList list(c.mask);
    list.Append(&curve);
    // Appending the same object again must not create a second entry, or RemoveAt would leave one
    // behind.
    list.Append(&curve);
    EXPECT_EQ(list.GetCount(), 1);
    if (c.all) {
      list.RemoveAll();
    } else {
      EXPECT_TRUE(list.RemoveAt(&curve));
    }
    EXPECT_TRUE(list.IsEmpty());
    ASSERT_EQ(host.boxes.size(), c.box != nullptr ? 1u : 0u);
    if (c.box != nullptr) {
      EXPECT_EQ(host.boxes[0].text, c.box);
      EXPECT_EQ(host.boxes[0].buttons, MODEL_BOX_OK);
    }
  }
}

// Clearing destroys what the state mask names, keeps used objects unless forced, and leaves no
// destroyed object behind in a selection or trash list.
TEST(ModelDatabase, ClearDestroysByStateAndLeavesNoDanglingEntries) {
  Document doc;
  MCurve *selected = doc.addLine(0, 0, 1, 0);
  MCurve *used = doc.addLine(0, 1, 1, 1);
  MCurve *trashed = doc.addLine(0, 2, 1, 2);
  doc.addTriangle(0, 0, 0);
  // Marks the curve as used, so the unforced clear below has to spare it even though its state is
  // covered by the mask.
  doc.host.operations = {{used->GetTrace()}};
  ObjectList curves, surfaces;
  doc.db.TrashObjects({trashed}, true, &curves, &surfaces);
  doc.db.SelectCurveList({selected});
  doc.db.Clear(0x13, false);   // curves, selected and plain; used ones stay
  // selected has been destroyed at this point, so its pointer must not be followed again. The
  // trashed curve survives in the model list although the trash list was emptied.
  EXPECT_EQ(doc.db.m_curves.Objects(), (ObjectList{used, trashed}));
  EXPECT_TRUE(doc.db.m_selCurves.IsEmpty());
  EXPECT_TRUE(doc.db.m_curveTrash.IsEmpty());
  EXPECT_EQ(doc.db.GetSurfaceCount(), 1);
  // The trashed curve stays inert in the model list; a clear with the trash bit takes it.
  doc.db.Clear(0x16, true);
  // Forced this time, so the used curve goes too. The surface is left for ClearAll.
  EXPECT_TRUE(doc.db.m_curves.IsEmpty());
  doc.db.ClearAll(true);
  EXPECT_EQ(doc.db.GetObjectCount(), 0);
  BBox box;
  doc.db.GetExtents(&box);
  EXPECT_EQ(bsIsBoxSet(&box), 0);
}

}  // namespace
