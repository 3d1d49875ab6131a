/*
 * Drives the interactors, the slot that holds the active one, and the temporary figures they draw
 * over a view. Mouse calls go straight to an interactor or figure, which asks its owner to fill
 * shared point chains and then draws them on a fake view. The fake view's list of shown figures is
 * compared whole, so a figure that was not erased before the next one was drawn fails the test. A
 * band or box draws while it is active, and a pick or an end must leave the view empty.
 */
#include "model/CViewInteractor.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_view.h"
#include "model/CRubberBand.h"

namespace {
using modeltest::FakeView;

// The window figure (y from the top) of model points in the fake top view.
std::vector<int> pixelsOf(const FakeView &view, const std::vector<Point3> &points) {
  // Both values are cut to whole pixels before y is turned over. The order matters for fractions:
  // with height 600, a y of 350.5 becomes 350 and then 250, while turning it over first would give
  // 249.
  std::vector<int> out;
  for (const Point3 &p : points) {
    double x = 0;
    double y = 0;
    view.WorldToScreen(p, &x, &y);
    out.push_back(int(x));
    out.push_back(view.height - int(y));
  }
  return out;
}

ViewFigure line(const FakeView &view, const std::vector<Point3> &points) {
  return {ViewFigure::POLYLINE, 1, 0xFFFFFF, pixelsOf(view, points)};
}

// Old points are removed first, because a chain is filled again on each mouse move and would
// otherwise grow. The function returns void since ASSERT_EQ can be used only in such functions.
void fillChain(PointChainNode *chain, const std::vector<Point3> &points) {
  arrayClearElem(chain->points);
  for (const Point3 &p : points) ASSERT_EQ(arrayAppendElem(&p, chain->points), 0);
}

// Stands in for an interactor of a chosen kind and notes what reaches it. The deleted flag lives
// outside the object, so a test can still read it once the probe is gone.
struct Probe : CViewInteractor {
  int kind = INTERACTOR_PLAIN;
  int typed = 0;
  int rightClicks = 0;
  bool *deleted = nullptr;
  ~Probe() override {
    if (deleted != nullptr) *deleted = true;
  }
  int GetKind() const override { return kind; }
  void OnTypedInput(int code) override { typed = code; }
  void OnRButtonDown(ModelView *, int, int, const Point3 &) override { ++rightClicks; }
};

TEST(InteractorSlot, ProtocolOfSetReplaceEndAndTypedInput) {
  CInteractorSlot slot;
  int restored = 0;
  int commandBar = 0;
  slot.onRestoreSelectionMode = [&] { ++restored; };
  slot.onShowCommandBar = [&] { ++commandBar; };
  // These probes live on the stack, so the test depends on the slot not deleting them when they
  // are replaced or ended.
  Probe first;
  Probe second;
  second.kind = INTERACTOR_COMMAND;
  EXPECT_EQ(first.m_active, 0);
  EXPECT_EQ(first.m_cursorId, 0);
  EXPECT_EQ(first.m_commandId, 0);
  EXPECT_TRUE(first.m_name.empty());
  EXPECT_FALSE(first.HasFeedback());

  // The first probe has the plain kind, so the slot activates it but holds typed input back from
  // it; the second one is a command and gets the code.
  slot.SetActiveCommand(&first);
  EXPECT_EQ(first.m_active, 1);
  slot.ForwardTypedInput(1);
  EXPECT_EQ(first.typed, 0) << "typed input reaches only a command";
  slot.ReplaceActiveCommand(&second);
  EXPECT_EQ(first.m_active, 0) << "replacing cancels";
  EXPECT_EQ(slot.GetActive(), &second);
  slot.ForwardTypedInput(10);
  EXPECT_EQ(second.typed, 10);
  EXPECT_EQ(commandBar, 0) << "only point input shows the command bar";
  slot.EndActiveCommand();
  EXPECT_EQ(slot.GetActive(), nullptr);
  EXPECT_EQ(second.m_active, 1) << "ending neither cancels nor deletes";
  EXPECT_EQ(restored, 1);
  slot.ForwardTypedInput(1);   // no interactor: nothing

  // A point input interactor starts with no last point, so GetLastPoint fails, and making it
  // active shows the command bar once.
  CInputInteractor input;
  EXPECT_EQ(input.GetKind(), INTERACTOR_POINT_INPUT);
  EXPECT_TRUE(input.HasFeedback());
  Point3 last{};
  EXPECT_FALSE(input.GetLastPoint(&last));
  slot.SetActiveCommand(&input);
  EXPECT_EQ(commandBar, 1);
  slot.EndActiveCommand();

  // The context menu falls back on the right button.
  FakeView view;
  EXPECT_TRUE(first.OnContextMenu(&view, 1, 2, {}));
  EXPECT_EQ(first.rightClicks, 1);
  EXPECT_FALSE(first.RepeatLastCommand()) << "no command history";
}

TEST(InteractorSlot, CursorTable) {
  CInteractorSlot slot;
  // With no active interactor the slot gives the arrow, and the busy flag overrides the cursor
  // with or without one.
  EXPECT_EQ(slot.GetCursorId(false), CURSOR_ARROW);
  EXPECT_EQ(slot.GetCursorId(true), CURSOR_BUSY);
  const struct {
    int kind;
    int cursor;
  } cases[] = {{INTERACTOR_PLAIN, 133},
               {INTERACTOR_POINT_INPUT, CURSOR_CROSS},
               {INTERACTOR_REQUESTER_PICKER, 156},
               {INTERACTOR_COMMAND, CURSOR_CROSS},
               {INTERACTOR_SELECTION_PICKER, 133}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    Probe probe;
    probe.kind = c.kind;
    // The probe's own cursor is 133, or 156 for the requester picker. The plain kind and both
    // picker kinds show that own cursor, while point input and command kinds get the cross
    // although their m_cursorId is 133.
    probe.m_cursorId = c.kind == INTERACTOR_REQUESTER_PICKER ? 156 : 133;
    slot.SetActiveCommand(&probe);
    EXPECT_EQ(slot.GetCursorId(false), c.cursor);
    EXPECT_EQ(slot.GetCursorId(true), CURSOR_BUSY);
    // The slot must let go of the probe before the loop body ends, or it would keep the address of
    // a dead object.
    slot.EndActiveCommand();
  }
}

TEST(InteractorSlot, DestroyEndsTheActiveInteractorAndDeletesIt) {
  CInteractorSlot slot;
  int restored = 0;
  slot.onRestoreSelectionMode = [&] { ++restored; };
  bool deleted = false;
  // Allocated with new because Destroy deletes the object; a local probe could not be used here.
  // After Destroy the pointer must not be touched, so the outer flag is checked.
  auto *probe = new Probe;
  probe->deleted = &deleted;
  slot.SetActiveCommand(probe);
  probe->Destroy();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(slot.GetActive(), nullptr);
  EXPECT_EQ(restored, 1);
  bool otherDeleted = false;
  auto *other = new Probe;
  other->deleted = &otherDeleted;
  other->Destroy();   // not active: deleted, the slot untouched
  EXPECT_TRUE(otherDeleted);
  EXPECT_EQ(restored, 1);
}

// A step owner that stretches a line from its anchor to the cursor, and a one-point chain at
// the anchor.
struct LineOwner : CInputInteractor {
  Point3 anchor{0, 0, 0};
  Point3 cursor{0, 0, 0};
  // Two points in the first chain make a line and one point in the second makes a circle. Later
  // chains are left alone and stay empty.
  void UpdateFeedback(double, ElemArray *, PointChainNode *chains) override {
    fillChain(chains, {anchor, cursor});
    fillChain(chains->next, {anchor});
  }
};

TEST(Feedback, RubberBandShowsMovesErasesOnPickAndRedraws) {
  FakeView view;
  LineOwner owner;
  CRubberBand band(&owner);
  // Four chains are asked for though the owner fills two, so the drawing also has to pass over two
  // empty ones.
  band.SetChainCount(4);
  // The anchor (0,0,0) falls on window pixel (400,300); 3 pixels to each side give 397 to 403
  // across and 297 to 303 down.
  const ViewFigure circle{ViewFigure::ELLIPSE, 1, 0xFFFFFF, {397, 297, 403, 303}};

  band.OnMouseMove(&view, 0, 0, {});
  EXPECT_TRUE(view.shown.empty()) << "inactive: nothing";
  band.Activate();
  owner.cursor = {5, 5, 0};
  band.OnMouseMove(&view, 0, 0, {});
  EXPECT_EQ(view.shown, (std::vector<ViewFigure>{line(view, {{0, 0, 0}, {5, 5, 0}}), circle}))
      << "a one-point chain is a 6-pixel circle, empty chains draw nothing";
  // The list must hold just the new line and the circle, so the move has to erase the line to
  // (5,5) before it draws the one to (-2,3).
  owner.cursor = {-2, 3, 0};
  band.OnMouseMove(&view, 0, 0, {});
  EXPECT_EQ(view.shown, (std::vector<ViewFigure>{line(view, {{0, 0, 0}, {-2, 3, 0}}), circle}));
  band.OnPick(&view, {});
  EXPECT_TRUE(view.shown.empty()) << "a pick erases";
  EXPECT_EQ(band.m_shown, 0);
  // The toggle count catches a figure drawn twice, which an empty list of shown figures could
  // hide.
  const int toggles = view.toggles;
  band.Erase(&view);
  EXPECT_EQ(view.toggles, toggles) << "nothing shown: erase draws nothing";
  EXPECT_EQ(band.m_active, 0);

  // A repaint removes the figure; Redraw puts it back.
  band.Activate();
  band.OnMouseMove(&view, 0, 0, {});
  view.shown.clear();
  band.Redraw(&view);
  EXPECT_EQ(view.shown, (std::vector<ViewFigure>{line(view, {{0, 0, 0}, {-2, 3, 0}}), circle}));
  band.Erase(&view);
  EXPECT_TRUE(view.shown.empty());

  // A second band shares the chains and empties them.
  band.Activate();
  band.OnMouseMove(&view, 0, 0, {});
  // Making a second band, even one with no owner, is enough to empty the shared chains, so a
  // band's points last only until another band is made.
  CRubberBand other(nullptr);
  EXPECT_EQ(CRubberBand::SharedChains()->points->count, 0);
  view.shown.clear();
}

// A picker of two points that shows the line from the picked points to the cursor.
struct TwoPointPicker : CPickInteractor {
  int GetFeedbackChainCount() const override { return 2; }
  void UpdateFeedback(double, ElemArray *points, PointChainNode *chains) override {
    // During a move the array holds the picked points followed by the cursor. One picked point and
    // the cursor (4,2) give two points, hence one line.
    const auto *p = static_cast<const Point3 *>(points->data);
    fillChain(chains, std::vector<Point3>(p, p + points->count));
  }
};

TEST(Feedback, PickFeedbackFollowsTheCursorUntilThePickIsComplete) {
  FakeView view;
  TwoPointPicker picker;
  EXPECT_EQ(picker.m_pFeedback->m_active, 1) << "active from the start";
  EXPECT_EQ(picker.GetPickedCount(), 0);
  picker.OnLButtonDown(&view, 0, 0, {1, 1, 0});
  EXPECT_EQ(picker.GetPickedCount(), 1);
  EXPECT_TRUE(view.shown.empty());
  picker.OnMouseMove(&view, 0, 0, {4, 2, 0});
  EXPECT_EQ(view.shown, (std::vector<ViewFigure>{line(view, {{1, 1, 0}, {4, 2, 0}})}));
  EXPECT_EQ(picker.GetPickedCount(), 1) << "the cursor point is not kept";
  picker.OnMouseMove(&view, 0, 0, {6, 2, 0});
  EXPECT_EQ(view.shown, (std::vector<ViewFigure>{line(view, {{1, 1, 0}, {6, 2, 0}})}));
  // After a repaint the view asks for the overlays again.
  view.shown.clear();
  picker.DrawFeedback(&view);
  EXPECT_EQ(view.shown.size(), 1u);
  picker.OnLButtonDown(&view, 0, 0, {6, 2, 0});
  // The second click both erases the line and clears the picked points, so the count goes back to
  // 0 rather than up to 2.
  EXPECT_TRUE(view.shown.empty()) << "the pick erases";
  EXPECT_EQ(picker.GetPickedCount(), 0) << "two points complete the pick";
  EXPECT_EQ(picker.m_pFeedback->m_active, 0);
  picker.OnMouseMove(&view, 0, 0, {7, 2, 0});
  EXPECT_TRUE(view.shown.empty()) << "inactive until the next pick";
  // A click after a completed pick starts the next one: it switches the feedback on again and
  // counts as the first point.
  picker.OnLButtonDown(&view, 0, 0, {0, 0, 0});
  EXPECT_EQ(picker.m_pFeedback->m_active, 1);
  EXPECT_EQ(picker.GetPickedCount(), 1);
  picker.OnMouseMove(&view, 0, 0, {2, 0, 0});
  // Erasing the feedback also gives up the pick in progress, so the one picked point is lost.
  picker.EraseFeedback(&view);
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(picker.GetPickedCount(), 0);
}

TEST(Feedback, ZoomBoxAndRubberLine) {
  FakeView view;
  // The box is five points, the first repeated to close it: (10,20) to (50,60) runs through
  // (50,20), (50,60) and (10,60) and back. The mouse pixels are used as they are, without turning
  // y over.
  const auto box = [](int x0, int y0, int x1, int y1) {
    return ViewFigure{ViewFigure::POLYLINE, 1, 0xFFFFFF, {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0}};
  };
  CZoomBox zoom;
  zoom.Drag(&view, 5, 5);
  EXPECT_TRUE(view.shown.empty()) << "inactive";
  zoom.Begin(&view, 10, 20);
  EXPECT_EQ(zoom.m_active, 1);
  zoom.Drag(&view, 50, 60);
  EXPECT_EQ(view.shown, (std::vector<ViewFigure>{box(10, 20, 50, 60)}));
  zoom.Drag(&view, 70, 80);
  EXPECT_EQ(view.shown, (std::vector<ViewFigure>{box(10, 20, 70, 80)}));
  // Begin on an active box ends it, so the same call serves the first and the second click.
  zoom.Begin(&view, 70, 80);   // the second click
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(zoom.m_active, 0);
  // Right click: End removes the figure; Esc: Redraw removes a shown figure.
  zoom.Begin(&view, 1, 2);
  zoom.Drag(&view, 3, 4);
  zoom.End(&view, 3, 4);
  EXPECT_TRUE(view.shown.empty());
  zoom.Begin(&view, 1, 2);
  zoom.Drag(&view, 3, 4);
  zoom.Redraw(&view);
  EXPECT_TRUE(view.shown.empty());

  CRubberLine rubber;
  // The rubber line follows the same Begin, Drag, End order as the box but shows just its two end
  // points.
  rubber.Begin(&view, 1, 1);
  rubber.Drag(&view, 9, 9);
  EXPECT_EQ(view.shown, (std::vector<ViewFigure>{{ViewFigure::POLYLINE, 1, 0xFFFFFF, {1, 1, 9, 9}}}));
  rubber.End(&view, 9, 9);
  EXPECT_TRUE(view.shown.empty());
}

}  // namespace
