// The view without a display: a context that cannot be bound is reported once per run of
// failures, and hints that need no GL change the camera and the view's state.
#include "app/KeltView.h"
#include "app/keltDoc1.h"
#include "model/CFileMan.h"
#include "model/MDataBase.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <memory>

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

// A document with its view and no window, as the part file's loader sees it.
struct DocumentWithView {
  std::unique_ptr<CKeltDoc> doc = std::make_unique<CKeltDoc>();
  CKeltView *view = new CKeltView();
  DocumentWithView() {
    view->SetDocument(doc.get());
    view->ViewPort().Init(VIEWPORT_TOP, 640, 480);
  }
  ~DocumentWithView() {
    doc->DataBase()->ClearAll(true);
    doc.release();   // the document goes with its last view
    delete view;
  }
  int save(const std::string &path) const {
    PartFileSource source;
    source.view = doc->ViewSection();
    return CFileMan(&source).WritePartFile(PART_MASK_PART_FILE, path.c_str());
  }
  // Reads the file's view section and hands it to the view as the loader does.
  int load(const std::string &path) {
    std::unique_ptr<PartViewBody> body;
    std::vector<int> skipped;
    PartFileOutputs out;
    out.view = &body;
    out.newView = &CKeltDoc::NewViewSection;
    out.skipped = &skipped;
    const int status = CFileMan(nullptr).ReadPartFile(path.c_str(), out);
    doc->ApplyViewSection(std::move(body));
    return status;
  }
};

TEST(DocumentViewSection, ThePartFileCarriesTheCameraBackIntoTheView) {
  testsupport::TempDir dir;
  DocumentWithView part;
  CViewPort &camera = part.view->ViewPort();
  camera.Init(VIEWPORT_ISO, 640, 480);
  camera.Zoom(2.5);
  camera.Pan({0, 0, 0}, {3, -1, 2});
  const CViewPort saved = camera;
  ASSERT_EQ(part.save(dir.at("iso.sdp")), 0);

  // An unusable camera is written as it is; reading refuses it and the view fits instead.
  camera.frame.m[0][0] = 2.0;
  ASSERT_EQ(part.save(dir.at("bent.sdp")), 0);

  camera.Init(VIEWPORT_TOP, 640, 480);
  ASSERT_EQ(part.load(dir.at("iso.sdp")), 0);
  EXPECT_EQ(part.view->FitCount(), 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(camera.frame.m[i][j], saved.frame.m[i][j]) << i << j;
  EXPECT_EQ(camera.eye.x, saved.eye.x);
  EXPECT_EQ(camera.eye.z, saved.eye.z);
  EXPECT_EQ(camera.zoom, saved.zoom);
  EXPECT_DOUBLE_EQ(camera.xMax - camera.xMin, saved.xMax - saved.xMin);

  ASSERT_EQ(part.load(dir.at("bent.sdp")), 0);
  EXPECT_EQ(part.view->FitCount(), 1);
  EXPECT_TRUE(camera.IsUsable());
  EXPECT_NEAR(camera.yMax, 10.0, 1e-9);   // the empty scene, fitted
}

TEST(DocumentViewSection, WithoutAViewNothingIsWrittenAndAReadCameraIsFreed) {
  testsupport::TempDir dir;
  CKeltDoc doc;
  EXPECT_EQ(doc.ViewSection(), nullptr);
  auto body = CKeltDoc::NewViewSection();
  static_cast<CViewPort *>(body.get())->Init(VIEWPORT_FRONT, 10, 10);
  doc.ApplyViewSection(std::move(body));   // the sanitizer build finds it if it leaks
  doc.UpdateViews(6, new CViewPort());
}

TEST(DocumentHints, ViewsOtherThanTheSenderGetTheHint) {
  DocumentWithView part;
  const struct {
    int hint;
    bool fromView;
    int fits;
  } cases[] = {
      {14, false, 1},   // part geometry changed: fit
      {14, true, 1},    // sent by the view itself: not back to it
      {6, false, 2},    // part loaded without a camera: fit
      {0, false, 2},    // redraw only
      {3, false, 2},    // not the view's hint
  };
  for (const auto &c : cases) {
    part.doc->UpdateViews(c.hint, nullptr, c.fromView ? part.view : nullptr);
    EXPECT_EQ(part.view->FitCount(), c.fits) << c.hint << " " << c.fromView;
  }
}

}  // namespace
