/*
 * Exercises the pickers a dialog starts to get a point, a line, a box outline, a curve or a list
 * of regions from the view. A new picker takes the document's interactor slot, mouse events reach
 * it there, and a completed pick ends in OnPickFinished, where FakeDialog first reads the result
 * and then deletes the picker. The region list pickers instead refill the dialog's list after a
 * pick and keep the slot. When another command replaces a running picker, the dialog hears
 * OnPickerCancelled and frees it. A test must set owned right after building a picker, because the
 * callbacks compare against it.
 */
#include "model/CDialogPicker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "selection_fixture.h"

namespace {
using namespace modeltest;

// A dialog that owns its picker: it reads the result when told and deletes the picker.
struct FakeDialog : PickerDialog {
  bool window = true;
  int hides = 0;
  int shows = 0;
  int refills = 0;
  int finished = 0;
  int cancelled = 0;
  // Turned off by a test that still needs the picker after the pick; the destructor frees it then.
  bool deleteWhenFinished = true;
  PlaneFrame plane{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  CViewInteractor *owned = nullptr;
  std::function<void(CViewInteractor *)> read;

  // Frees a picker that never finished. The tests declare the document before the dialog, so the
  // dialog dies first and the picker is deleted while the slot still exists.
  ~FakeDialog() override { delete owned; }
  bool HasWindow() const override { return window; }
  void Hide() override { ++hides; }
  void Show() override { ++shows; }
  void RefillRegions() override { ++refills; }
  PlaneFrame ConstructionPlane() const override { return plane; }
  void OnPickFinished(CViewInteractor *picker) override {
    EXPECT_EQ(picker, owned);
    ++finished;
    // The result has to be copied out before release(), which ends the picker's life.
    if (read) read(picker);
    if (deleteWhenFinished) release();
  }
  void OnPickerCancelled(CViewInteractor *picker) override {
    EXPECT_EQ(picker, owned);
    ++cancelled;
    release();
  }
  // This also runs from inside the picker's own callback, so the picker must not touch its members
  // once that callback returns. Clearing the pointer keeps the destructor from deleting it twice.
  void release() {
    delete owned;
    owned = nullptr;
  }
};

TEST(DialogPointPicker, ClickOrRightClickGivesTheDialogBackItsResult) {
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right);
    SelectionDocument doc;
    doc.selection.SetModeNow(SELECT_MODE_SINGLE);
    FakeDialog dialog;
    // Starting at -1 tells a result of (0, 0) that was really read from one that never arrived.
    Point3 result{-1, -1, -1};
    dialog.read = [&](CViewInteractor *p) { result = static_cast<CDialogPointPicker *>(p)->m_point; };
    auto *picker = new CDialogPointPicker(0, &dialog);
    dialog.owned = picker;
    EXPECT_EQ(doc.slot.GetActive(), picker);
    EXPECT_EQ(doc.slot.m_picking, 1);
    EXPECT_EQ(dialog.hides, 1);
    if (right) {
      doc.rightClick(3, 4);
    } else {
      doc.click(3, 4);
    }
    EXPECT_EQ(dialog.finished, 1);
    EXPECT_EQ(dialog.shows, 1);
    // A right click ends the pick without taking its position: at (3, 4) it still yields (0, 0).
    EXPECT_EQ(result.x, right ? 0.0 : 3.0);
    EXPECT_EQ(result.y, right ? 0.0 : 4.0);
    EXPECT_EQ(doc.slot.m_picking, 0);
    EXPECT_EQ(doc.slot.GetActive(), doc.selection.ModePicker(SELECT_MODE_SINGLE))
        << "the deleted picker left the slot, idle picking resumed";
  }
}

TEST(DialogPointPicker, WithoutADialogWindowThePickerFreesItself) {
  SelectionDocument doc;
  FakeDialog dialog;
  dialog.window = false;
  auto *picker = new CDialogPointPicker(0, &dialog);
  // dialog.owned was never set, so the dialog frees nothing here and the picker has to delete
  // itself.
  doc.click(picker, 1, 1);   // ASan: freed once, nothing left
  EXPECT_EQ(dialog.finished, 0);
  EXPECT_NE(doc.slot.GetActive(), picker);
}

TEST(DialogPointPicker, DeletingAnOldPickerLeavesTheRunningOne) {
  SelectionDocument doc;
  FakeDialog first;
  FakeDialog second;
  first.owned = new CDialogPointPicker(0, &first);
  second.owned = new CDialogPointPicker(0, &second);
  // The second picker holds the slot by now, so letting go of the first must not empty it.
  first.release();
  EXPECT_EQ(doc.slot.GetActive(), second.owned);
}

TEST(DialogLinePicker, TwoClicksOrAnEarlyRightClick) {
  for (const int clicks : {2, 1}) {
    SCOPED_TRACE(clicks);
    SelectionDocument doc;
    FakeDialog dialog;
    Point3 first{}, second{};
    int picked = -1;
    dialog.read = [&](CViewInteractor *p) {
      auto *line = static_cast<CDialogLinePicker *>(p);
      first = line->m_first;
      second = line->m_second;
      picked = line->GetPickedCount();
    };
    auto *picker = new CDialogLinePicker(0, &dialog);
    dialog.owned = picker;
    doc.click(1, 2);
    doc.move(5, 6);
    EXPECT_EQ(doc.view.shown.size(), 1u) << "the rubber band from the first point";
    if (clicks == 2) {
      doc.click(5, 6);
    } else {
      doc.rightClick(5, 6);
    }
    EXPECT_TRUE(doc.view.shown.empty());
    EXPECT_EQ(dialog.finished, 1);
    // Both endings report 1, so the count cannot tell a dialog whether a second point was picked.
    EXPECT_EQ(picked, 1) << "the count marks the first point only";
    EXPECT_EQ(first.x, 1.0);
    // The right click also falls at (5, 6), yet the second point keeps its zero x.
    EXPECT_EQ(second.x, clicks == 2 ? 5.0 : 0.0);
  }
}

TEST(DialogBoxPicker, OutlineFollowsTheAxesOfATiltedPlane) {
  SelectionDocument doc;
  FakeDialog dialog;
  const double c = std::cos(0.4), s = std::sin(0.4);
  // Plane tilted about X, its X axis turned within the plane.
  const Point3 nx{c, s * c, s * s};
  const Point3 nz{0, -s, c};
  // The cross product nz × nx completes a right-handed frame.
  const Point3 ny{nz.y * nx.z - nz.z * nx.y, nz.z * nx.x - nz.x * nx.z, nz.x * nx.y - nz.y * nx.x};
  dialog.plane = {{1, 2, 3}, nx, ny, nz};
  dialog.deleteWhenFinished = false;
  auto *picker = new CDialogBoxPicker(0, &dialog);
  dialog.owned = picker;
  const Point3 a{0, 0, 0}, b{6, 5, 4};
  picker->OnLButtonDown(&doc.view, 0, 0, a);
  picker->OnMouseMove(&doc.view, 10, 10, b);
  const ElemArray *chain = CRubberBand::SharedChains()->points;
  // Four corners plus the first one repeated to close the outline.
  ASSERT_EQ(chain->count, 5);
  const auto *p = static_cast<const Point3 *>(chain->data);
  const auto dot = [](const Point3 &u, const Point3 &v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
  const auto sub = [](const Point3 &u, const Point3 &v) { return Point3{u.x - v.x, u.y - v.y, u.z - v.z}; };
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(dot(sub(p[i], dialog.plane.origin), nz), 0.0, 1e-12) << "on the plane";
  // The side's projection on X equals its full length, so it runs parallel to X; the absolute
  // value allows either direction.
  EXPECT_NEAR(std::abs(dot(sub(p[1], p[0]), nx)), std::sqrt(dot(sub(p[1], p[0]), sub(p[1], p[0]))), 1e-12);
  EXPECT_NEAR(dot(sub(p[2], p[1]), nx), 0.0, 1e-12) << "the next side is perpendicular to X";
  EXPECT_NEAR(dot(sub(p[3], p[2]), ny), 0.0, 1e-12);
  EXPECT_NEAR(dot(sub(p[0], p[3]), nx), 0.0, 1e-12);
  // The corners are the points moved along the normal onto the plane.
  for (const auto &[corner, point] : {std::pair{p[0], a}, std::pair{p[2], b}}) {
    const Point3 d = sub(point, corner);
    const double along = dot(d, nz);
    EXPECT_NEAR(d.x - along * nz.x, 0.0, 1e-12);
    EXPECT_NEAR(d.y - along * nz.y, 0.0, 1e-12);
    EXPECT_NEAR(d.z - along * nz.z, 0.0, 1e-12);
  }
  EXPECT_EQ(p[4].x, p[0].x);
}

TEST(DialogCurvePicker, PicksOneCurveAndCancelTellsTheDialog) {
  SelectionDocument doc;
  MCurve *line = doc.addLine(0, 0, 4, 0);
  FakeDialog dialog;
  ObjectList picked;
  dialog.read = [&](CViewInteractor *p) { picked = *static_cast<CDialogCurvePicker *>(p)->GetPickList(); };
  auto *picker = new CDialogCurvePicker(&doc.selection, ID_SELECT_SINGLE, &dialog);
  dialog.owned = picker;
  EXPECT_EQ(picker->m_commandId, ID_SELECT_SINGLE);
  EXPECT_EQ(doc.slot.m_picking, 1);
  doc.click(2, 0);
  EXPECT_EQ(picked, (ObjectList{line}));
  EXPECT_EQ(dialog.shows, 1);
  EXPECT_EQ(doc.slot.m_picking, 0);

  // Cancelled by the frame: the dialog hears of it and frees it (ASan: once).
  dialog.owned = new CDialogCurvePicker(&doc.selection, 0, &dialog);
  CViewInteractor other;
  doc.slot.ReplaceActiveCommand(&other);
  EXPECT_EQ(dialog.cancelled, 1);
  EXPECT_EQ(dialog.owned, nullptr);
  EXPECT_EQ(doc.slot.GetActive(), &other);
  EXPECT_EQ(doc.slot.m_picking, 0);
  // The local interactor is destroyed before the document, so the slot must drop its pointer
  // first.
  doc.slot.SetActiveCommand(nullptr);
}

TEST(RegionListPickers, EveryPickRefillsTheListAndThePickerStays) {
  SelectionDocument doc;
  MCurve *a = doc.addLine(0, 0, 2, 0);
  MCurve *b = doc.addLine(0, 5, 2, 5);
  FakeDialog dialog;
  const auto begin = [&](CViewInteractor *picker) {
    dialog.owned = picker;
    doc.selection.m_activeFilterMask = MODEL_TYPE_CURVE;   // the dialog's own step
    EXPECT_EQ(doc.slot.GetActive(), picker);
    EXPECT_EQ(doc.slot.m_picking, 0) << "the dialog stays open";
  };

  auto *single = new CRegionListPicker(&doc.selection, 0, &dialog);
  begin(single);
  doc.click(1, 0);
  doc.click(1, 5);
  EXPECT_EQ(dialog.refills, 2);
  EXPECT_EQ(doc.slot.GetActive(), single);
  // The second click replaces the first pick: the list holds b alone, not a and b.
  EXPECT_EQ(*single->GetPickList(), (ObjectList{b}));
  dialog.release();

  auto *window = new CRegionListPicker2(&doc.selection, 0, &dialog);
  begin(window);
  doc.click(-1, -1);
  doc.move(3, 6);
  doc.click(3, 6);
  EXPECT_EQ(dialog.refills, 3);
  // The window from (-1, -1) to (3, 6) encloses both lines, at y = 0 and y = 5.
  EXPECT_EQ(window->GetPickList()->size(), 2u);
  EXPECT_EQ(doc.slot.GetActive(), window);
  dialog.release();

  auto *polygon = new CRegionListPicker3(&doc.selection, 0, &dialog);
  begin(polygon);
  doc.click(-1, -1);
  doc.click(3, -1);
  doc.click(3, 1);
  doc.rightClick(-1, 1);
  EXPECT_EQ(dialog.refills, 4);
  // The polygon stays between y = -1 and y = 1, so it takes a at y = 0 and misses b at y = 5.
  EXPECT_EQ(*polygon->GetPickList(), (ObjectList{a}));
  CViewInteractor other;
  doc.slot.ReplaceActiveCommand(&other);
  EXPECT_EQ(dialog.cancelled, 1);
  EXPECT_EQ(dialog.owned, nullptr);
  doc.slot.SetActiveCommand(nullptr);
}

}  // namespace
