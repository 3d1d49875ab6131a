/*
 * Drives the selection pickers with simulated clicks, moves and right clicks and compares what
 * ends up selected with results worked out separately. Most tests build a SelectionDocument,
 * choose a mode or command, send mouse input and then look at the selected curves, the hints sent
 * to the host, the outlines shown by the view and the interactor left in the slot. Other tests
 * call the window, circle and line interactors directly to check outline geometry. The last ones
 * cover pickers that do their work on construction and what happens to the slot when a picker is
 * replaced or deleted.
 */
#include "model/CObjectPicker.h"

#include <gtest/gtest.h>

#include "core/bs.h"
#include "model/CRubberBand.h"
#include "selection_fixture.h"

namespace {
using namespace modeltest;

// Independent check: a point inside a polygon given by its corners (even-odd rule).
bool inside(const std::vector<std::pair<double, double>> &polygon, double x, double y) {
  // Each polygon side that crosses the horizontal through y to the right of the point flips the
  // flag, so an odd number of crossings means inside. An empty polygon gives false, because the
  // loop never runs.
  bool in = false;
  // Starting j at the last corner brings in the closing side, so callers pass the corners without
  // repeating the first.
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const auto [xi, yi] = polygon[i];
    const auto [xj, yj] = polygon[j];
    // The first test skips horizontal sides, which keeps yj - yi from being zero in the division.
    // It also treats one end of a side as open, so a corner shared by two sides is not counted
    // twice.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// Short lines on a grid, named by their start.
struct Grid : SelectionDocument {
  struct Item {
    std::string name;
    double x0, y0, x1, y1;
  };
  std::vector<Item> items;
  // The 49 lines start at -11.7, -7.7, ... 12.3 in both directions. The 0.3 offset keeps their
  // ends off the round coordinates used for windows and polygons, so no result hangs on a point
  // lying exactly on a border.
  Grid() {
    for (int i = -3; i <= 3; ++i) {
      for (int j = -3; j <= 3; ++j) {
        const double x = i * 4.0 + 0.3;
        const double y = j * 4.0 + 0.3;
        const std::string name = std::to_string(i) + "," + std::to_string(j);
        named(addLine(x, y, x + 1.0, y + 0.5), name.c_str());
        items.push_back({name, x, y, x + 1.0, y + 0.5});
      }
    }
  }
  // Computes the expected selection without the pickers. Testing the two ends is enough for a
  // convex polygon, since a line between two inside points cannot leave it. The names are sorted
  // as text, which removes the order in which the grid was built.
  std::vector<std::string> within(const std::vector<std::pair<double, double>> &polygon) const {
    std::vector<std::string> out;
    for (const Item &it : items) {
      if (inside(polygon, it.x0, it.y0) && inside(polygon, it.x1, it.y1)) out.push_back(it.name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST(SinglePick, CtrlTogglesAndAPlainClickReplaces) {
  SelectionDocument doc;
  MCurve *a = doc.addLine(0, 0, 4, 0);
  MCurve *b = doc.addLine(0, 5, 4, 5);
  doc.selection.SetModeNow(SELECT_MODE_SINGLE);

  doc.click(2, 0);
  doc.view.ctrl = true;
  doc.click(2, 5);
  EXPECT_EQ(doc.db.m_selCurves.GetCount(), 2);
  doc.click(2, 0);   // Ctrl on a selected curve deselects it
  // Before this click both curves were selected, so the second Ctrl click on a must leave b
  // untouched.
  EXPECT_EQ(doc.db.m_selCurves.Objects(), (ObjectList{b}));
  // From here on the hints are collected for the check further down: the Ctrl click on nothing
  // must add none, and the two plain clicks add 2001, 2002 each.
  doc.host.hints.clear();
  doc.click(20, 20);   // Ctrl and no hit: nothing at all
  EXPECT_TRUE(doc.host.hints.empty());
  EXPECT_EQ(doc.db.m_selCurves.Objects(), (ObjectList{b}));

  doc.view.ctrl = false;
  doc.click(2, 0);
  EXPECT_EQ(doc.db.m_selCurves.Objects(), (ObjectList{a})) << "a plain click selects the curve alone";
  doc.click(20, 20);
  EXPECT_EQ(doc.db.m_selCurves.GetCount(), 0) << "a plain click on nothing clears";
  EXPECT_EQ(doc.host.hints, (std::vector<int>{2001, 2002, 2001, 2002}));
  EXPECT_EQ(doc.slot.GetActive(), doc.selection.ModePicker(SELECT_MODE_SINGLE)) << "the mode picker stays";
  expectInvariant(doc.db);
}

TEST(SinglePick, SeveralCandidatesGoThroughTheSelectionsDialog) {
  // The answer is the index of the chosen candidate in the offered list, and a negative one stands
  // for a closed dialog. The index alone is not enough to predict the selection, because a closed
  // dialog clears it or keeps it depending on Ctrl.
  const struct {
    int answer;
    bool ctrl;
    std::vector<std::string> selected;
  } cases[] = {
      {1, false, {"vertical"}},
      {0, false, {"horizontal"}},
      {-1, false, {}},          // closed: none left, a plain click clears
      {-1, true, {"other"}},    // closed with Ctrl: unchanged
      {1, true, {"other", "vertical"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answer);
    SelectionDocument doc;
    // The two lines cross at the origin, so one click there hits both and forces the choice.
    doc.named(doc.addLine(-2, 0, 2, 0), "horizontal");
    doc.named(doc.addLine(0, -2, 0, 2), "vertical");
    MCurve *other = doc.named(doc.addLine(10, 10, 12, 10), "other");
    // A selected curve far from the click makes the outcomes distinguishable: it disappears on a
    // plain click, stays when Ctrl is held, and is joined by the chosen curve when Ctrl and an
    // answer come together.
    doc.db.SelectCurveList({other});
    doc.selection.SetModeNow(SELECT_MODE_SINGLE);
    doc.ui.answer = c.answer;
    doc.view.ctrl = c.ctrl;
    doc.click(0, 0);
    ASSERT_EQ(doc.ui.offered.size(), 1u);
    EXPECT_EQ(doc.ui.offered[0].size(), 2u);
    if (c.answer >= 0) {
      // Ties the index to the object: the candidates are offered in the order they were added, so
      // 0 is the horizontal line.
      EXPECT_EQ(static_cast<MGraphic *>(doc.ui.offered[0][size_t(c.answer)])->GetName(),
                c.answer == 0 ? "horizontal" : "vertical");
    }
    EXPECT_EQ(doc.selectedNames(), c.selected);
  }
}

TEST(SinglePick, ACurveOfAnUnmarkedColourIsListedButNotSelected) {
  SelectionDocument doc;
  MCurve *a = doc.addLine(-2, 0, 2, 0);
  MCurve *b = doc.addLine(0, -2, 0, 2);
  ColorRGB rgb{};
  bsRGBFromColorRef(&rgb, bsGetBasicColor(3));
  const uint8_t bytes[3] = {rgb.r, rgb.g, rgb.b};
  // Curve a gets the same colour that is marked below while b keeps the one it was created with,
  // so the filter separates two curves lying under the same click.
  a->SetColor(bytes);
  doc.selection.SetColorMark(3);
  doc.selection.SetModeNow(SELECT_MODE_SINGLE);
  // Choosing b first shows that the filter acts after the choice, not on the list. Repeating the
  // click with a proves that the empty selection came from the colour and not from the click.
  doc.ui.prefer = b;
  doc.click(0, 0);
  ASSERT_EQ(doc.ui.offered.size(), 1u);
  EXPECT_EQ(doc.ui.offered[0].size(), 2u) << "both are listed";
  EXPECT_EQ(doc.db.m_selCurves.GetCount(), 0) << "the chosen curve fails the colour filter";
  doc.ui.prefer = a;
  doc.click(0, 0);
  EXPECT_EQ(doc.db.m_selCurves.Objects(), (ObjectList{a}));
}

TEST(WindowPick, SameWindowSelectsTheSameWhicheverWayItIsDragged) {
  const double x0 = -6.5, y0 = -5.5, x1 = 7.5, y1 = 9.5;
  const std::pair<double, double> drags[4][2] = {{{x0, y0}, {x1, y1}},
                                                 {{x1, y1}, {x0, y0}},
                                                 {{x0, y1}, {x1, y0}},
                                                 {{x1, y0}, {x0, y1}}};
  // The four drags join the same two diagonals in both directions, so the pressed corner is in
  // turn each corner of one fixed rectangle.
  for (const auto &drag : drags) {
    SCOPED_TRACE(drag[0].first);
    SCOPED_TRACE(drag[0].second);
    Grid doc;
    // Columns -1 to 1 and rows -1 to 2 fit completely: column -2 ends at x -6.7, left of -6.5, and
    // row 2 ends at y 8.8, below 9.5. That makes 12 lines.
    const std::vector<std::string> expected = doc.within({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    ASSERT_FALSE(expected.empty());
    doc.selection.OnCommand(ID_SELECT_RECTANGLE);
    doc.click(drag[0].first, drag[0].second);
    // The first move stops halfway in x. With the second move it shows that an outline replaces
    // the previous one, since a single shape is expected afterwards.
    doc.move(0.5 * (drag[0].first + drag[1].first), drag[1].second);
    doc.move(drag[1].first, drag[1].second);
    ASSERT_EQ(doc.view.shown.size(), 1u) << "the outline follows the cursor";
    // Ten numbers are five x, y pairs; the fifth pair closes the rectangle.
    EXPECT_EQ(doc.view.shown[0].points.size(), 10u) << "five corners";
    doc.click(drag[1].first, drag[1].second);
    EXPECT_EQ(doc.selectedNames(), expected);
    EXPECT_TRUE(doc.view.shown.empty());
    // The mode and the slot differ on purpose at this point: the mode still says rectangle
    // although the single picker is already active.
    EXPECT_EQ(doc.selection.m_mode, SELECT_MODE_RECTANGLE);
    EXPECT_EQ(doc.slot.GetActive(), doc.selection.ModePicker(SELECT_MODE_SINGLE))
        << "after a window the next click picks one object";
    expectInvariant(doc.db);
  }
}

TEST(WindowPick, OutlineLiesInTheViewPlaneOfATiltedView) {
  SelectionDocument doc;
  const double c = std::sqrt(0.5);
  // The frame lists origin, X, Y and Z axis. X and Z are turned by 45 degrees about world Y, so an
  // outline built in world XY would fail the depth check.
  doc.view.frame = {{0, 0, 0}, {c, 0, -c}, {0, 1, 0}, {c, 0, c}};
  CWindowPickInteractor window;
  const Point3 a{1, 2, 3};
  const Point3 b{-4, 7, 1};
  // BuildOutline gets two points and no view, so the press comes first to hand the view to the
  // interactor.
  window.OnLButtonDown(&doc.view, 0, 0, a);
  window.BuildOutline(a, b);
  const std::vector<Point3> outline = pickerOutlinePoints(window.m_pOutline);
  ASSERT_EQ(outline.size(), 5u);
  EXPECT_EQ(outline.front().x, outline.back().x);
  // Depth is the component along the view's Z axis. For a it is 4c and for b -3c, so the outline
  // has to lie at c/2, about 0.354.
  const auto depth = [&](const Point3 &p) { return p.x * c + p.z * c; };
  for (const Point3 &p : outline) EXPECT_NEAR(depth(p), (depth(a) + depth(b)) / 2, 1e-12);
  // The sides run along the view's axes and the corners span both points.
  Point3 va{}, vb{};
  doc.view.WorldToView(a, &va);
  doc.view.WorldToView(b, &vb);
  double umin = 1e9, umax = -1e9, vmin = 1e9, vmax = -1e9;
  for (size_t i = 0; i < 4; ++i) {
    Point3 p{}, q{};
    doc.view.WorldToView(outline[i], &p);
    doc.view.WorldToView(outline[i + 1], &q);
    // Along a side parallel to a view axis one of the two view coordinates does not change.
    EXPECT_TRUE(std::abs(p.x - q.x) < 1e-12 || std::abs(p.y - q.y) < 1e-12) << i;
    umin = std::min(umin, p.x), umax = std::max(umax, p.x), vmin = std::min(vmin, p.y), vmax = std::max(vmax, p.y);
  }
  EXPECT_NEAR(umin, std::min(va.x, vb.x), 1e-12);
  EXPECT_NEAR(umax, std::max(va.x, vb.x), 1e-12);
  EXPECT_NEAR(vmin, std::min(va.y, vb.y), 1e-12);
  EXPECT_NEAR(vmax, std::max(va.y, vb.y), 1e-12);
}

TEST(WindowPick, TwoClicksWithoutMovingDoNotPick) {
  Grid doc;
  doc.selection.OnCommand(ID_SELECT_RECTANGLE);
  CViewInteractor *window = doc.slot.GetActive();
  doc.host.hints.clear();
  doc.click(-10, -10);
  // The square between the two clicks holds 25 grid lines, so the zero count below shows that no
  // pick ran and not that the area was empty. The window picker also stays active, unlike after a
  // dragged window.
  doc.click(10, 10);
  EXPECT_TRUE(doc.host.hints.empty());
  EXPECT_EQ(doc.db.m_selCurves.GetCount(), 0);
  EXPECT_EQ(doc.slot.GetActive(), window);
}

TEST(PolygonPick, NeedsThreeCornersAndPicksWhatLiesInside) {
  const std::vector<std::pair<double, double>> corners = {{-9, -9}, {9, -7}, {6, 8}, {-7, 5}};
  // Counts left clicks only. The right click adds its own position as the last corner, but two
  // left clicks and a right click still pick nothing.
  for (const int clicks : {1, 2, 3}) {
    SCOPED_TRACE(clicks);
    Grid doc;
    doc.selection.OnCommand(ID_SELECT_POLYGON);
    CViewInteractor *polygon = doc.slot.GetActive();
    doc.host.hints.clear();
    for (int i = 0; i < clicks; ++i) {
      doc.click(corners[size_t(i)].first, corners[size_t(i)].second);
      doc.move(corners[size_t(i) + 1].first, corners[size_t(i) + 1].second);
    }
    // Moves between the clicks do not count as corners.
    EXPECT_EQ(polygon->GetPickedCount(), clicks);
    const auto last = corners[size_t(clicks)];
    doc.rightClick(last.first, last.second);
    EXPECT_TRUE(doc.view.shown.empty());
    if (clicks < 3) {
      EXPECT_TRUE(doc.host.hints.empty()) << "too few corners: no pick";
      EXPECT_EQ(doc.ui.repeats, 1) << "nothing selected: the last command again";
    } else {
      // With three clicks this takes all four corners, the last one being the position of the
      // right click.
      const std::vector<std::pair<double, double>> shape(corners.begin(), corners.begin() + clicks + 1);
      const std::vector<std::string> expected = doc.within(shape);
      // Guards against a comparison of nearly empty lists, which could pass without a working
      // polygon test.
      ASSERT_GT(expected.size(), 3u);
      EXPECT_EQ(doc.selectedNames(), expected);
      EXPECT_EQ(doc.ui.repeats, 0);
    }
    EXPECT_EQ(doc.slot.GetActive(), doc.selection.ModePicker(SELECT_MODE_SINGLE));
  }
}

TEST(PolygonPick, RequesterReturnsToTheCommandWithThePicks) {
  Grid doc;
  // Stands in for a command that asks for objects; it just counts how often it is told that the
  // selection has ended.
  struct Command : CViewInteractor {
    int ends = 0;
    int GetKind() const override { return INTERACTOR_COMMAND; }
    void OnSelectionEnd() override { ++ends; }
  } command;
  doc.slot.SetActiveCommand(&command);
  // The command is already in the slot and is also passed as the requester. That is why the right
  // click brings it back, where a polygon pick without a requester ends in the single picker.
  doc.selection.BeginPick(PICK_POLYGON, &command);
  for (const auto &[x, y] : std::vector<std::pair<double, double>>{{-5, -5}, {5, -5}, {5, 5}}) doc.click(x, y);
  doc.rightClick(-5, 5);
  EXPECT_EQ(command.ends, 1);
  EXPECT_EQ(doc.slot.GetActive(), &command);
  auto picked = doc.selection.GetPickedObjects();
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(int(picked->size()), doc.db.m_selCurves.GetCount());
  // The command is a local declared after doc and is destroyed first, so the slot must let go of
  // it here.
  doc.slot.SetActiveCommand(nullptr);
}

TEST(CirclePick, SegmentCountFollowsZoomTimesRadiusWithinItsBounds) {
  // The count depends on zoom times radius: zoom 2 with radius 5 and zoom 1 with radius 10 both
  // give 66. It grows more slowly than the product, from 21 at 1 to 66 at 10, and stays within 15
  // and 99. A zero radius still yields 15 segments.
  const struct {
    double zoom, radius;
    int segments;
  } cases[] = {{1, 0.5, 15}, {0.5, 1, 15}, {1, 0, 15}, {1, 1, 21}, {2, 5, 66}, {1, 10, 66},
               {1, 22.4, 99}, {1, 22.5, 99}, {1, 1e6, 99}, {1e-9, 1, 15}};
  for (const auto &c : cases) {
    EXPECT_EQ(CCirclePickInteractor::SegmentCount(c.zoom, c.radius), c.segments) << c.zoom << " " << c.radius;
  }
}

TEST(CirclePick, TwoClicksStrokeAClosedCircleInTheViewPlane) {
  const struct {
    double zoom, radius;
  } cases[] = {{1, 0.5}, {1, 3}, {4, 30}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.radius);
    SelectionDocument doc;
    const double k = std::sqrt(1.0 / 3.0);
    const double h = std::sqrt(0.5);
    // A tilted view: X and Y in the view plane, Z towards the viewer.
    const double s6 = 1 / std::sqrt(6.0);
    doc.view.frame = {{0, 0, 0}, {h, -h, 0}, {s6, s6, -2 * s6}, {k, k, k}};
    doc.view.zoom = c.zoom;
    CCirclePickInteractor circle;
    const Point3 centre{1, 2, 3};
    Point3 edge{};
    // Despite its name, edge holds the centre in view coordinates; the radius and depth checks
    // below measure from it.
    doc.view.WorldToView(centre, &edge);
    Point3 second{};
    // The factors 0.6 and 0.8 give an offset of exactly one radius, as 0.36 + 0.64 = 1; for radius
    // 30 the point lies 18 across and 24 up.
    doc.view.ViewToWorld(edge.x + c.radius * 0.6, edge.y + c.radius * 0.8, &second);
    second = {second.x - k * 5, second.y - k * 5, second.z - k * 5};   // deeper: the depth is ignored
    circle.OnLButtonDown(&doc.view, 0, 0, centre);
    circle.OnLButtonDown(&doc.view, 0, 0, second);
    const ElemArray *shared = CPickFeedback::SharedPoints();
    ASSERT_NE(shared, nullptr);
    const int n = CCirclePickInteractor::SegmentCount(c.zoom, c.radius);
    ASSERT_EQ(shared->count, n + 1);
    const auto *p = static_cast<const Point3 *>(shared->data);
    // Compared exactly, because the last point has to repeat the first; a point merely close to it
    // would leave a tiny gap.
    EXPECT_EQ(p[0].x, p[n].x);
    EXPECT_EQ(p[0].y, p[n].y);
    EXPECT_EQ(p[0].z, p[n].z);
    for (int i = 0; i < shared->count; ++i) {
      Point3 v{};
      doc.view.WorldToView(p[i], &v);
      // The tolerance grows with the radius, to 3e-8 for radius 30, since rounding errors grow
      // with the coordinates.
      EXPECT_NEAR(std::hypot(v.x - edge.x, v.y - edge.y), c.radius, 1e-9 * std::max(1.0, c.radius)) << i;
      EXPECT_NEAR(v.z, edge.z, 1e-9) << "in the view plane through the centre";
    }
    EXPECT_EQ(pickerOutlinePoints(circle.m_pOutline).size(), size_t(n + 1));
  }
}

TEST(LinePick, RubberBandRunsFromTheFirstPointToTheCursor) {
  SelectionDocument doc;
  CLinePickInteractor line;
  EXPECT_EQ(line.m_cursorId, CURSOR_PICK);
  doc.click(&line, 1, 1);
  doc.move(&line, 4, 3);
  ASSERT_EQ(doc.view.shown.size(), 1u);
  const PickPoint a = doc.view.pickAt(1, 1);
  const PickPoint b = doc.view.pickAt(4, 3);
  // The outline counts y from the opposite edge of the view to the pick points, hence height minus
  // y.
  const std::vector<int> expected = {a.x, doc.view.height - a.y, b.x, doc.view.height - b.y};
  EXPECT_EQ(doc.view.shown[0].points, expected);
  doc.click(&line, 4, 3);
  EXPECT_TRUE(doc.view.shown.empty());
  // The corner count is back at zero, so the next click starts a new line, while the second point
  // can still be read.
  EXPECT_EQ(line.m_corners, 0);
  EXPECT_EQ(line.m_second.x, 4.0);
}

TEST(OneShot, AllWithAnArcFilterKeepsTheSelectionAndNoneRestamps) {
  SelectionDocument doc;
  MCurve *line = doc.addLine(0, 0, 1, 0);
  MCurve *arc1 = doc.addCurve(arcTrace(5, 0, 1));
  MCurve *arc2 = doc.addCurve(arcTrace(9, 0, 1));
  doc.addLine(0, 4, 1, 4);
  // The selected line is no arc and must survive the filtered selection. The second line, added
  // just before, is neither selected nor an arc and must stay out.
  doc.db.SelectCurveList({line});
  { CSelectAllPicker all(&doc.selection, MODEL_TYPE_ARC); }
  ObjectList selected = doc.db.m_selCurves.Objects();
  // Both lists are sorted by address because the test makes no claim about selection order.
  std::sort(selected.begin(), selected.end());
  ObjectList expected{line, arc1, arc2};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(selected, expected);
  EXPECT_EQ(doc.host.hints, (std::vector<int>{2001, 2002}));

  doc.host.hints.clear();
  // Read while the arc is selected, so that a later difference can only come from the deselection.
  const int stamp = arc1->GetStamp();
  { CSelectNonePicker none(&doc.selection); }
  EXPECT_EQ(doc.host.hints, (std::vector<int>{2002})) << "only curves were selected";
  EXPECT_NE(arc1->GetStamp(), stamp);
  EXPECT_EQ(doc.db.m_selCurves.GetCount(), 0);
  doc.host.hints.clear();
  { CSelectNonePicker none(&doc.selection); }
  EXPECT_TRUE(doc.host.hints.empty()) << "nothing selected: no hint";
}

TEST(PickerLifetime, DeletingAPickerLeavesTheRunningOneInTheSlot) {
  SelectionDocument doc;
  CViewInteractor running;
  auto *requester = new CSingleSelectPicker(&doc.selection, ID_SELECT_SINGLE);
  auto *window = new CWindowPicker(&doc.selection);
  doc.slot.SetActiveCommand(requester);
  doc.slot.SetActiveCommand(&running);
  // Neither deleted picker is the active one: the requester was displaced by running and the
  // window picker never entered the slot. Their destructors must therefore leave the slot alone.
  delete requester;
  delete window;
  EXPECT_EQ(doc.slot.GetActive(), &running);

  // A plain picker ends itself when it is replaced; the one that replaces it keeps the slot.
  doc.slot.SetActiveCommand(new CSinglePicker(&doc.selection));
  doc.slot.ReplaceActiveCommand(new CPolygonPicker(&doc.selection));
  // After the next replacement the polygon picker has ended itself, so the test keeps the address
  // for a null check and does not use the object.
  CViewInteractor *polygon = doc.slot.GetActive();
  doc.slot.ReplaceActiveCommand(&running);
  EXPECT_EQ(doc.slot.GetActive(), &running);
  EXPECT_NE(polygon, nullptr);

  // A deleted active picker empties the slot.
  auto *single = new CSinglePicker(&doc.selection);
  doc.slot.SetActiveCommand(single);
  single->Destroy();
  EXPECT_NE(doc.slot.GetActive(), single);
  doc.slot.SetActiveCommand(nullptr);
}

}  // namespace
