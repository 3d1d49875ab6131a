// The feedback marks of a view without a window: where they land in the window, their colours,
// and the traces drawn at once in a colour, the inverse of the background or the background.
#include "app/KeltView.h"
#include "app/keltDoc1.h"
#include "model/MDataBase.h"
#include "support/trace_build.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ViewOnly {
  std::unique_ptr<CKeltDoc> doc = std::make_unique<CKeltDoc>();
  CKeltView *view = new CKeltView();
  ViewOnly() {
    view->SetDocument(doc.get());
    view->ViewPort().Init(VIEWPORT_ISO, 300, 200);
    doc->Settings().backgroundColor = MakeColorRef(10, 20, 30);
  }
  ~ViewOnly() {
    doc->DataBase()->ClearAll(true);
    doc.release();   // the document goes with its last view
    delete view;
  }
};

}  // namespace

TEST(ViewFeedback, MarksLandOnTheWindowPointsOfTheirModelPoints) {
  ViewOnly v;
  const Point3 a{1, 2, 3}, b{-4, 0, 2}, c{0, 5, 0};
  v.view->DrawFeedbackLine(2, 1, a, b);
  v.view->DrawFeedbackMarker(0, c);
  v.view->DrawFeedbackArc3Points(6, 1, a, c, b);
  v.view->DrawFeedbackCircle3Points(-1, 1, a, c, b);
  const auto &marks = v.view->FeedbackMarks();
  ASSERT_EQ(marks.size(), 4u);
  const WindowPoint wa = v.view->ToWindow(a), wb = v.view->ToWindow(b), wc = v.view->ToWindow(c);
  EXPECT_EQ(marks[0].points, (std::vector<int>{wa.x, wa.y, wb.x, wb.y}));
  EXPECT_EQ(marks[0].colour, 0x00FF00);
  EXPECT_EQ(marks[1].kind, ViewFigure::FILLED_ELLIPSE);
  EXPECT_EQ(marks[1].points, (std::vector<int>{wc.x - 2, wc.y - 2, wc.x + 2, wc.y + 2}));
  EXPECT_EQ(marks[1].colour, 0x0000FF);
  // The arc runs from the first point through the second to the third.
  const auto &arc = marks[2].points;
  ASSERT_GE(arc.size(), 6u);
  EXPECT_EQ(marks[2].colour, 0x00FFFF);
  EXPECT_EQ(std::vector<int>(arc.begin(), arc.begin() + 2), (std::vector<int>{wa.x, wa.y}));
  EXPECT_EQ(std::vector<int>(arc.end() - 2, arc.end()), (std::vector<int>{wb.x, wb.y}));
  // The circle closes on itself; index -1 is the view's own colour, white at start.
  const auto &circle = marks[3].points;
  EXPECT_EQ(marks[3].colour, 0xFFFFFF);
  EXPECT_EQ(std::vector<int>(circle.begin(), circle.begin() + 2),
            std::vector<int>(circle.end() - 2, circle.end()));
  EXPECT_GT(circle.size(), arc.size());
}

TEST(ViewFeedback, TracesDrawnAtOnce) {
  ViewOnly v;
  Trace *line = testsupport::traceOf({{0, 0}, {5, 5}, {5, 0}});
  v.view->DrawTraceNow(MakeColorRef(1, 2, 3), line);
  v.view->DrawTraceInverseNow(line);
  v.view->EraseTraceNow(line);
  v.view->DrawTraceInverseNow(nullptr);
  v.view->EraseTraceNow(nullptr);
  v.view->DrawTraceRegionColorNow(nullptr);
  v.view->DrawTraceRegionColorNow(line);
  const auto &marks = v.view->FeedbackMarks();
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_EQ(ColorRef(marks[0].colour), MakeColorRef(1, 2, 3));
  EXPECT_EQ(ColorRef(marks[1].colour), MakeColorRef(245, 235, 225));
  EXPECT_EQ(ColorRef(marks[2].colour), MakeColorRef(10, 20, 30));
  EXPECT_EQ(ColorRef(marks[3].colour), v.doc->Settings().regionColor);
  EXPECT_EQ(marks[0].points.size(), 6u);
  // The region colour became the view's own feedback colour.
  v.view->DrawFeedbackMarker(-1, {0, 0, 0});
  EXPECT_EQ(ColorRef(marks.back().colour), v.doc->Settings().regionColor);
  ringFree(&line);
}
