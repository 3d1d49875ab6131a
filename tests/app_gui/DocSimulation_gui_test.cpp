// The stock model in the OpenGL view on the display's software GL: a simulated height-grid stock
// shows its cuts, and the chuck comes and goes with ChuckDisplay.
#include "app/DocSimulation.h"
#include "app/DocStock.h"
#include "app/GuiHost.h"
#include "app/KeltView.h"
#include "app/keltDoc1.h"
#include "app_gui/wx_session.h"
#include "host/host.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "managers/mopman.h"
#include "support/mill_tool.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/frame.h>

namespace {

// Draws a document's stock through its view and judges the result by counting pixels of a given
// colour. The fixture builds a document, a frame and a view for each test; the test sets up stock,
// aims the camera, projects world points to window pixels and compares pictures taken before and
// after one change. Projection has to follow the camera calls, since pixel positions depend on
// them. g_started records once for the suite whether a display exists, and both SetUp and TearDown
// obey it.
bool g_started = false;

struct Shot {
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  // Pixels in the rectangle (window coordinates from the bottom) that pass the test.
  template <typename F>
  int count(int x0, int y0, int x1, int y1, F f) const {
    int n = 0;
    // Both corners are inclusive and clamped to the picture, so a rectangle partly outside counts
    // just its overlap and one with swapped corners counts nothing.
    for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(width - 1, x1); ++x) {
        // Three bytes per pixel and no padding between rows: at width 300, pixel (2, 1) starts at
        // byte (300 + 2) * 3 = 906.
        const uint8_t *p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        n += f(int(p[0]), int(p[1]), int(p[2]));
      }
    return n;
  }
};

// Grey: the cut stock (the uncut stock is lit orange).
bool grey(int r, int g, int b) { return r > 40 && std::abs(r - g) < 12 && std::abs(g - b) < 12; }

// Answers the cylinder question with fixed values and accepts, so the stock command runs through
// without a window waiting for input.
struct Dialogs : StockDialogs {
  bool TurnCylinderStock(double *R, double *L, double *r, double *l) override {
    *R = 1, *L = 2, *r = 0, *l = 0;
    return true;
  }
};

class StockView : public ::testing::Test {
protected:
  static void SetUpTestSuite() { g_started = guitest::startWxForSuite<StockView>(); }

  void SetUp() override {
    // The skip returns from SetUp with the pointers still null; TearDown runs all the same and
    // therefore repeats the test.
    if (!g_started) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    previous = hostInstall(&host);
    doc = std::make_unique<CKeltDoc>();
    doc->SetStockDialogs(&dialogs);
    DocSettings &s = doc->Settings();
    // With no red in it, the background cannot pass any of the colour tests below.
    s.backgroundColor = MakeColorRef(0, 0, 64);
    s.hideGrid = 1;
    s.stockTransparency = 16;   // opaque
    frame = new wxFrame(nullptr, wxID_ANY, "stock", wxDefaultPosition, wxSize(300, 260));
    view = new CKeltView();
    view->SetDocument(doc.get());
    view->CreateCanvas(frame);
    frame->Show();
    guitest::pumpWx();
    // The size is read after the window is shown and its events are handled, then passed on by
    // hand so the view has it before the first picture.
    const wxSize size = view->Canvas()->GetClientSize();
    view->OnCanvasSize(size.x, size.y);
    view->Update(6, nullptr);
  }

  void TearDown() override {
    if (!g_started) return;
    // release() gives the pointer up without deleting; otherwise the unique_ptr would delete the
    // document a second time after the view has done so.
    doc.release();   // the document goes with its last view
    delete view;
    frame->Destroy();
    // Destroy() on a frame is deferred by wxWidgets, so the event loop must turn once more for it
    // to go.
    guitest::pumpWx();
    hostInstall(previous);
  }

  Shot render() {
    Shot s;
    EXPECT_TRUE(view->RenderAndRead(&s.rgb, &s.width, &s.height));
    return s;
  }

  // Looking down Z at the rectangle.
  void lookDown(double x0, double y0, double x1, double y1) {
    const double cx = 0.5 * (x0 + x1), cy = 0.5 * (y0 + y1);
    // The eye sits straight above the middle of the rectangle with Y up, so world x and y run
    // right and up in the picture.
    view->ViewPort().SetCamera({cx, cy, 10}, {cx, cy, 0}, {0, 1, 0});
    view->ViewPort().ZoomToWorldRect({x0, y0, 0}, {x1, y1, 0});
  }

  // A milling operation at depth z along y = 1 from x = 0.2 to 1.8, with a flat tool.
  Mop *addCut(double z) {
    ClsList *cls = nullptr;
    EXPECT_EQ(clsCreate(&cls), 0);
    cls->matrix[0] = cls->matrix[4] = cls->matrix[8] = 1.0;
    // 41 points in steps of 0.04: the last is 0.2 + 0.04 * 40 = 1.8.
    for (int i = 0; i <= 40; ++i) {
      const Point3 p{0.2 + 0.04 * i, 1.0, z};
      clsAddPoint(&p, cls);
    }
    MillCutParams cut{};
    MillEngRetParams engRet{};
    ClearancePlane clearance{};
    MopFeeds feeds{};
    Mop *op = nullptr;
    EXPECT_EQ(mopCreateMill(1, "cut", &tool, &cut, &engRet, &clearance, &feeds, nullptr, cls, &op), 0);
    clsFree(&cls);
    doc->OperationManager()->AddOperation(op);
    return op;
  }

  GuiHost host;
  HostServices *previous = nullptr;
  Dialogs dialogs;
  std::unique_ptr<CKeltDoc> doc;
  wxFrame *frame = nullptr;
  CKeltView *view = nullptr;
  MillTool millTool = testsupport::flatTool(0.25);
  ToolRef tool{TOOL_KIND_MILL, nullptr, &millTool};
};

TEST_F(StockView, SimulateShowsTheCutStock) {
  // The top face is at z = 1, so the cut at 0.5 goes halfway down.
  const BBox box{0, 0, 0, 2, 2, 1};
  const Point3 none{0, 0, 0};
  ASSERT_EQ(doc->StockCommands()->ReplaceStock(STOCK_BOX, &box, &none, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_NE(doc->StockCommands()->GetStock()->model, nullptr);
  addCut(0.5);
  view->Scene().stockTabShown = 1;
  lookDown(-0.2, -0.2, 2.2, 2.2);
  int x0, y0, x1, y1;
  // The two corners span y = 0.9 to 1.1 around the path at y = 1 and stop short of its ends, so
  // the rectangle lies in the track.
  view->ViewPort().WorldToScreen({0.6, 0.9, 1}, &x0, &y0);
  view->ViewPort().WorldToScreen({1.4, 1.1, 1}, &x1, &y1);
  const Shot before = render();
  EXPECT_GT(before.count(x0, y0, x1, y1, [](int r, int, int b) { return r > 100 && r > b + 20; }), 10)
      << "the stock is shown in its colour before the cut";
  EXPECT_EQ(before.count(x0, y0, x1, y1, grey), 0);
  doc->Simulation()->OnSimulate();
  const Shot after = render();
  // The + 1 matches count(), which includes both corners.
  const int area = (x1 - x0 + 1) * (y1 - y0 + 1);
  EXPECT_GT(after.count(x0, y0, x1, y1, grey), area / 2) << "the tool's track is shown cut";
  // Away from the track the stock stays as it was.
  int fx, fy;
  view->ViewPort().WorldToScreen({1.0, 1.8, 1}, &fx, &fy);
  // A 7 by 7 patch, 49 pixels, 0.8 away from the path must be identical byte for byte; the red
  // limit rules out two equal patches of background.
  int unchanged = 0;
  for (int y = fy - 3; y <= fy + 3; ++y)
    for (int x = fx - 3; x <= fx + 3; ++x) {
      const size_t k = (size_t(y) * size_t(after.width) + size_t(x)) * 3;
      unchanged += before.rgb[k] == after.rgb[k] && before.rgb[k + 1] == after.rgb[k + 1] &&
                   before.rgb[k + 2] == after.rgb[k + 2] && after.rgb[k] > 100;
    }
  EXPECT_EQ(unchanged, 49);
}

TEST_F(StockView, ChuckAppearsWithChuckDisplay) {
  doc->StockCommands()->OnTurnCylinderStock();
  ASSERT_NE(doc->StockCommands()->GetStock(), nullptr);
  ASSERT_NE(doc->StockCommands()->ChuckDisplay(), nullptr);
  view->Scene().stockTabShown = 1;
  // From the side: the chuck lies below the stock (Z < 0).
  view->ViewPort().SetCamera({0, -10, 0}, {0, 0, 0}, {0, 0, 1});
  view->ViewPort().ZoomToWorldRect({-2, 0, -2}, {2, 0, 2.5});
  int x0, y0, x1, y1;
  view->ViewPort().WorldToScreen({-1, 0, -1.0}, &x0, &y0);
  view->ViewPort().WorldToScreen({1, 0, -0.6}, &x1, &y1);
  // Accepts darker pixels than grey() does but wants the channels closer together.
  const auto chuckGrey = [](int r, int g, int b) { return r > 10 && std::abs(r - g) < 6 && std::abs(g - b) < 6; };
  doc->Settings().chuckDisplay = 1;
  // Projected corners may come in either order, and count() needs the smaller first. Camera and
  // rectangle stay fixed for both pictures, so a difference comes from the setting alone.
  const int shown = render().count(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), chuckGrey);
  doc->Settings().chuckDisplay = 0;
  const int hidden = render().count(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), chuckGrey);
  EXPECT_GT(shown, 50);
  EXPECT_EQ(hidden, 0);
}

}  // namespace
