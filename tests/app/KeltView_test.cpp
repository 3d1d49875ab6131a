// The view without a display: a context that cannot be bound is reported once per run of
// failures, and hints that need no GL change the camera and the view's state.
#include "app/KeltView.h"

#include <gtest/gtest.h>

namespace {

TEST(KeltViewBinding, AFailingContextIsReportedOncePerRun) {
  BindFailureReport report;
  struct Step {
    bool bound;
    bool reported;
  };
  // Paints: fail, fail, fail, bind, fail, fail.
  const Step steps[] = {{false, true}, {false, false}, {false, false}, {true, false}, {false, true}, {false, false}};
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    if (steps[i].bound) {
      report.Bound();
      EXPECT_FALSE(report.Failing()) << i;
      continue;
    }
    EXPECT_EQ(report.Failed(), steps[i].reported) << i;
    EXPECT_TRUE(report.Failing()) << i;
  }
}

TEST(KeltViewHints, PartHintsWithoutADocumentFitTheEmptyScene) {
  CKeltView view;   // no canvas, no document: nothing is drawn
  view.ViewPort().Init(VIEWPORT_TOP, 800, 600);
  view.Update(6, nullptr);
  // The empty scene: radius 10 about the origin, fitted.
  EXPECT_EQ(view.ViewPort().sceneRadius, 10.0);
  EXPECT_NEAR(view.ViewPort().yMax, 10.0, 1e-9);
  EXPECT_EQ(view.FitCount(), 1);
  EXPECT_EQ(view.StockDisplayState(), 1);
  // A stored camera is taken and sized to the view.
  CViewPort stored;
  stored.Init(VIEWPORT_ISO, 400, 400);
  view.Update(6, new CViewPort(stored));
  EXPECT_EQ(view.ViewPort().eye.x, 10.0);
  EXPECT_EQ(view.ViewPort().width, 800);
  EXPECT_EQ(view.FitCount(), 1);
  // Unknown hints change nothing.
  const CViewPort before = view.ViewPort();
  view.Update(4, nullptr);
  EXPECT_EQ(view.ViewPort().xMin, before.xMin);
}

}  // namespace
