// The model's clipboard: copy of the selection, the cut's copy that leaves used curves out, and
// paste giving independent clones on the active layer.

#include "model/MDataBaseClipBoard.h"

#include <gtest/gtest.h>

#include "model_fakes.h"

namespace {

using namespace modeltest;

// The object must really be a curve and the index must lie within its trace, since neither cast
// nor lookup is checked. The reference points into the trace, so it follows later changes of the
// curve.
const TracePoint &pointOf(const MObject *curve, int index) {
  return *static_cast<const TracePoint *>(ringGetAt(static_cast<const MCurve *>(curve)->GetTrace(), index));
}

TEST(ModelClipboard, CopyWithNothingSelectedLeavesItEmpty) {
  Document doc;
  doc.addLine(0, 0, 1, 0);
  doc.db.CopyToClipboard();
  EXPECT_TRUE(doc.db.GetClipboard()->IsEmpty());
  // The lists start with a null entry, so finding them empty proves that the paste cleared them
  // and did not merely add nothing.
  ObjectList curves{nullptr}, surfaces{nullptr};
  doc.db.PasteFromClipboard(&curves, &surfaces);
  EXPECT_TRUE(curves.empty());
  EXPECT_TRUE(surfaces.empty());
}

TEST(ModelClipboard, CopyForCutLeavesUsedCurvesOutWithoutForce) {
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "forced" : "not forced");
    Document doc;
    MCurve *used = doc.addLine(0, 0, 5, 0);
    MCurve *free = doc.addLine(0, 1, 5, 1);
    MSurface *face = doc.addTriangle(0, 0, 0);
    // The host now reports one operation that uses the first line's trace, which makes that curve
    // used. Without force the copy takes the free line alone; with force it takes both. The
    // triangle is copied either way.
    doc.host.operations = {{used->GetTrace()}};
    doc.db.SelectCurveList({used, free});
    doc.db.SelectSurfaceList({face});
    ObjectList curves, surfaces;
    doc.db.CopySelectionToClipboard(force, &curves, &surfaces);
    const ObjectList expected = force ? ObjectList{used, free} : ObjectList{free};
    EXPECT_EQ(curves, expected);
    EXPECT_EQ(surfaces, ObjectList{face});
    const MDataBaseClipBoard *clip = doc.db.GetClipboard();
    ASSERT_EQ(clip->m_curves.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NE(clip->m_curves[i], expected[i]) << "a clone, not the object";
      // The two lines lie at y 0 and y 1, so comparing y shows that the clone came from the right
      // curve.
      EXPECT_EQ(pointOf(clip->m_curves[i], 0).y, pointOf(expected[i], 0).y);
    }
    ASSERT_EQ(clip->m_surfaces.size(), 1u);
    // The whole selection of each kind goes to the views as the list to erase.
    EXPECT_EQ(doc.db.m_curveHighlight.lists[0], (ObjectList{used, free}));
    EXPECT_EQ(doc.db.m_surfaceHighlight.lists[0], ObjectList{face});
    EXPECT_EQ(doc.db.GetCurveCount(), 2) << "the model is unchanged";
  }
}

TEST(ModelClipboard, PastingTwiceGivesIndependentClonesOnTheActiveLayer) {
  Document doc;
  const uint8_t red[3] = {255, 0, 0};
  ASSERT_TRUE(doc.layers.Add("Second", true, true, red, 0, true, false));
  CLayer *active = doc.layers.GetActive();
  ASSERT_EQ(active, doc.layers.GetAt(1));
  MCurve *line = doc.addLine(0, 0, 4, 0);
  // The original goes on layer 0 while the second layer is active, so a clone that kept its
  // source's layer would be caught.
  line->m_pLayer = doc.layers.GetAt(0);
  doc.addTriangle(1, 1, 0);
  doc.db.SelectCurveList({line});
  doc.db.SelectSurfaceList(doc.db.m_surfaces.Objects());
  doc.db.CopyToClipboard();
  // Later changes of the original do not reach the clipboard.
  const Point3 away{0, 10, 0};
  line->Translate(&away);

  ObjectList first[2], second[2];
  doc.db.PasteFromClipboard(&first[0], &first[1]);
  doc.db.PasteFromClipboard(&second[0], &second[1]);
  ASSERT_EQ(first[0].size(), 1u);
  ASSERT_EQ(second[0].size(), 1u);
  ASSERT_EQ(first[1].size(), 1u);
  ASSERT_EQ(second[1].size(), 1u);
  EXPECT_EQ(doc.db.GetClipboard()->m_curves.size(), 1u) << "the clipboard keeps its objects";
  // Both arrays hold curves at index 0 and surfaces at index 1.
  for (ObjectList *set : {first, second}) {
    for (int kind = 0; kind < 2; ++kind) EXPECT_EQ(static_cast<MGraphic *>(set[kind][0])->m_pLayer, active);
    EXPECT_EQ(pointOf(set[0][0], 0).y, 0.0) << "where the copied object lay";
  }
  // The clone is not in the model yet, so its database is set by hand before it is moved.
  first[0][0]->m_pDataBase = &doc.db;
  static_cast<MGraphic *>(first[0][0])->Translate(&away);
  EXPECT_EQ(pointOf(first[0][0], 0).y, 10.0);
  EXPECT_EQ(pointOf(second[0][0], 0).y, 0.0) << "the second paste is independent of the first";
  EXPECT_EQ(pointOf(doc.db.GetClipboard()->m_curves[0], 0).y, 0.0);
  // The views are given the clipboard's own objects here, not the new clones.
  EXPECT_EQ(doc.db.m_curveHighlight.lists[0], doc.db.GetClipboard()->m_curves);
  // The clones are not in the model: add them so the document frees them.
  for (ObjectList *set : {first, second}) {
    // The paste hands over objects the model does not own, so leaving this out would leak them.
    // The count below is the original line plus one clone from each paste.
    doc.db.AddCurves(set[0]);
    doc.db.AddSurfaces(set[1]);
  }
  EXPECT_EQ(doc.db.GetCurveCount(), 3);
  expectInvariant(doc.db);
}

}  // namespace
