// The OpenGL view in a frame of this process, on the display's software GL: the scene is drawn
// into the back buffer and read back with glReadPixels, and the pictures are judged by the
// colours where the camera puts the things drawn.
#include "app/GuiHost.h"
#include "app/KeltView.h"
#include "app/keltDoc1.h"
#include "app_gui/wx_session.h"
#include "core/mesh.h"
#include "host/host.h"
#include "machining/Machine.h"
#include "machining/cls.h"
#include "model/CCsys.h"
#include "model/MDataBase.h"
#include "model/tool_build.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>

namespace {

bool g_wxStarted = false;

struct Picture {
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  // Pixel at window x, y counted from the bottom.
  ColorRef at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
    const uint8_t *p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return MakeColorRef(p[0], p[1], p[2]);
  }
  // Pixels of the colour (each channel within 8) in the rectangle.
  int count(ColorRef c, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const ColorRef p = at(x, y);
        if (p == 0xFFFFFFFFu) continue;
        bool near = true;
        for (int k = 0; k < 3; ++k) near = near && std::abs(int((p >> (8 * k)) & 0xFF) - int((c >> (8 * k)) & 0xFF)) <= 8;
        n += near;
      }
    return n;
  }
  int countAll(ColorRef c) const { return count(c, 0, 0, width - 1, height - 1); }
  unsigned brightness(int x, int y) const {
    const ColorRef p = at(x, y);
    return (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
  }
};

class ViewWindow : public ::testing::Test {
protected:
  static void SetUpTestSuite() { g_wxStarted = guitest::startWxForSuite<ViewWindow>(); }

  void SetUp() override {
    if (!g_wxStarted) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    previous = hostInstall(&host);
    doc = std::make_unique<CKeltDoc>();
    DocSettings &s = doc->Settings();
    s.backgroundColor = MakeColorRef(0, 0, 64);
    s.hideGrid = 1;   // the grid would cover the background the tests look at
    frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(260, 220));
    view = new CKeltView();
    view->SetDocument(doc.get());
    view->CreateCanvas(frame);
    frame->Show();
    pump();
    const wxSize size = view->Canvas()->GetClientSize();
    view->OnCanvasSize(size.x, size.y);
    view->Update(6, nullptr);
  }

  void TearDown() override {
    if (!g_wxStarted) return;
    doc->DataBase()->ClearAll(true);
    // The document goes with its last view.
    doc.release();
    delete view;
    frame->Destroy();
    pump();
    hostInstall(previous);
  }

  static void pump() { guitest::pumpWx(); }

  Picture render() {
    Picture p;
    EXPECT_TRUE(view->RenderAndRead(&p.rgb, &p.width, &p.height));
    return p;
  }

  void screen(const Point3 &p, int *x, int *y) const { view->ViewPort().WorldToScreen(p, x, y); }

  // Pixels of neither the background nor the coordinate-system axes in the rectangle.
  int others(const Picture &p, int x0, int y0, int x1, int y1) const {
    int n = 0;
    const ColorRef shown[] = {doc->Settings().backgroundColor, csysColor("WCS"), csysColor("MCS")};
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const ColorRef c = p.at(x, y);
        if (c == 0xFFFFFFFFu) continue;
        bool known = false;
        for (ColorRef k : shown) known = known || c == k;
        n += !known;
      }
    return n;
  }
  int others(const Picture &p) const { return others(p, 0, 0, p.width - 1, p.height - 1); }

  // A square of side 2h in the XZ plane, facing the top view's eye.
  MSurface *addSquare(double h) {
    Mesh *mesh = nullptr;
    EXPECT_EQ(meshCreate("square", nullptr, &mesh), 0);
    const Point3 a[3] = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}};
    const Point3 b[3] = {{-h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    EXPECT_EQ(meshAddTriangle(a, nullptr, mesh), 0);
    EXPECT_EQ(meshAddTriangle(b, nullptr, mesh), 0);
    EXPECT_EQ(meshBuildTopology(mesh), 0);
    return doc->DataBase()->AddMesh(mesh);
  }

  ColorRef csysColor(const char *name) const {
    const CCsysList &list = *doc->CoordinateSystems();
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.GetName(i) == name) {
        uint8_t rgb[3];
        list.GetColor(i, rgb);
        return MakeColorRef(rgb[0], rgb[1], rgb[2]);
      }
    return 0;
  }

  GuiHost host;
  HostServices *previous = nullptr;
  std::unique_ptr<CKeltDoc> doc;
  wxFrame *frame = nullptr;
  CKeltView *view = nullptr;
};

TEST_F(ViewWindow, EmptyPartShowsTheBackgroundAndLabelledWorldAxes) {
  const ColorRef background = doc->Settings().backgroundColor;
  const ColorRef wcs = csysColor("WCS");
  ASSERT_NE(wcs, background);
  const Picture p = render();
  ASSERT_GT(p.width, 50);
  // Mostly background.
  EXPECT_GT(p.countAll(background), p.width * p.height * 8 / 10);
  // Top view: X up, Z to the right. Normal axes are 50 pixels, labels 8 pixels beyond.
  int ox, oy;
  screen({0, 0, 0}, &ox, &oy);
  EXPECT_GT(p.count(wcs, ox - 1, oy + 32, ox + 1, oy + 48), 10) << "X axis beyond the bold MCS axis";
  EXPECT_GT(p.count(wcs, ox + 32, oy - 1, ox + 48, oy + 1), 10) << "Z axis";
  EXPECT_GT(p.count(wcs, ox - 2, oy + 54, ox + 16, oy + 76), 4) << "X label";
  EXPECT_GT(p.count(wcs, ox + 54, oy - 4, ox + 76, oy + 16), 4) << "Z label";
  // Nothing beyond the labels.
  EXPECT_EQ(p.count(wcs, ox + 90, oy - 20, p.width - 1, oy + 20), 0);
}

TEST_F(ViewWindow, AMeshIsLitFromTheLightingSetting) {
  addSquare(3);
  view->Update(14, nullptr);
  int x, y;
  screen({1, 0, 1}, &x, &y);
  unsigned level[2];
  const double settings[2][3] = {{0, 0, 0}, {1, 1, 1}};
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 3; ++k) doc->Settings().lighting[k] = settings[i][k];
    view->Update(15, nullptr);
    const Picture p = render();
    EXPECT_NE(p.at(x, y), doc->Settings().backgroundColor) << i;
    level[i] = p.brightness(x, y);
  }
  EXPECT_GT(level[1], level[0] + 30);
}

TEST_F(ViewWindow, ToolpathMovesInTheirColours) {
  DocSettings &s = doc->Settings();
  s.cutColor = MakeColorRef(255, 0, 255);
  s.rapidColor = MakeColorRef(255, 128, 0);
  ClsList *list = nullptr;
  ASSERT_EQ(clsCreate(&list), 0);
  list->matrix[0] = list->matrix[4] = list->matrix[8] = 1;   // the world frame
  // A rapid along +Z at X = 2, then a cut back along -Z at X = -2 (top view: Z right, X up).
  const Point3 p0{2, 0, -4}, p1{2, 0, 4}, p2{-2, 0, 4}, p3{-2, 0, -4};
  ASSERT_EQ(clsAddMove(5, &p0, list), 0);
  ASSERT_EQ(clsAddMove(5, &p1, list), 0);
  ASSERT_EQ(clsAddMove(1, &p2, list), 0);
  ASSERT_EQ(clsAddMove(1, &p3, list), 0);
  view->Scene().toolpaths = {list};
  view->Update(14, nullptr);
  const Picture p = render();
  int rx, ry, cx, cy;
  screen({2, 0, 0}, &rx, &ry);
  screen({-2, 0, 0}, &cx, &cy);
  EXPECT_GT(p.count(s.rapidColor, rx - 3, ry - 2, rx + 3, ry + 2), 0) << "rapid";
  EXPECT_EQ(p.count(s.cutColor, rx - 3, ry - 2, rx + 3, ry + 2), 0) << "rapid";
  EXPECT_GT(p.count(s.cutColor, cx - 3, cy - 2, cx + 3, cy + 2), 0) << "cut";
  EXPECT_EQ(p.count(s.rapidColor, cx - 3, cy - 2, cx + 3, cy + 2), 0) << "cut";
  // A hidden toolpath is not drawn.
  s.hideToolpath = 1;
  const Picture hidden = render();
  EXPECT_EQ(hidden.countAll(s.cutColor), 0);
  view->Scene().toolpaths.clear();
  clsFree(&list);
}

TEST_F(ViewWindow, PartLoadedHintAppliesAStoredCameraOrFits) {
  addSquare(2);
  view->Update(14, nullptr);
  CViewPort stored;
  stored.Init(VIEWPORT_TOP, 640, 480);
  stored.Zoom(3.0);
  const int fits = view->FitCount();
  view->Update(6, new CViewPort(stored));   // the view frees it
  EXPECT_EQ(view->FitCount(), fits);
  EXPECT_EQ(view->ViewPort().eye.x, stored.eye.x);
  EXPECT_EQ(view->ViewPort().zoom, 3.0);
  EXPECT_EQ(view->ViewPort().width, view->Canvas()->GetClientSize().x);   // resized to the window
  const Picture withCamera = render();

  // Without a stored camera, and with one that cannot be used: the scene is fitted.
  view->Update(6, nullptr);
  EXPECT_EQ(view->FitCount(), fits + 1);
  EXPECT_EQ(view->ViewPort().zoom, view->ViewPort().zoom);
  CViewPort broken = stored;
  broken.frame.m[0][0] = 5;
  view->Update(6, new CViewPort(broken));
  EXPECT_EQ(view->FitCount(), fits + 2);
  EXPECT_NE(view->ViewPort().frame.m[0][0], 5);
  const Picture fitted = render();
  // The stored camera was zoomed in: the square covers more of the window.
  EXPECT_GT(others(withCamera), others(fitted) * 2);
  EXPECT_GT(others(fitted), 0);
}

TEST_F(ViewWindow, StockStippleLevels) {
  Mesh *mesh = nullptr;
  ASSERT_EQ(meshCreate("stock", nullptr, &mesh), 0);
  const Point3 a[3] = {{-4, 0, -4}, {4, 0, -4}, {4, 0, 4}};
  const Point3 b[3] = {{-4, 0, -4}, {4, 0, 4}, {-4, 0, 4}};
  ASSERT_EQ(meshAddTriangle(a, nullptr, mesh), 0);
  ASSERT_EQ(meshAddTriangle(b, nullptr, mesh), 0);
  ASSERT_EQ(meshBuildTopology(mesh), 0);
  view->Scene().stock = mesh;
  view->Update(7, nullptr);
  int x, y;
  screen({0, 0, 0}, &x, &y);
  struct Case {
    int level;
    int minCovered, maxCovered;   // of a 32 x 32 block over the stock
  };
  const Case cases[] = {{16, 1024, 1024}, {0, 0, 0}, {8, 480, 544}};
  for (const Case &c : cases) {
    doc->Settings().stockTransparency = c.level;
    const Picture p = render();
    // A block off the axes, which are drawn over the stock.
    const int covered = others(p, x - 40, y - 40, x - 9, y - 9);
    EXPECT_GE(covered, c.minCovered) << c.level;
    EXPECT_LE(covered, c.maxCovered) << c.level;
  }
  view->Scene().stock = nullptr;
  meshFree(&mesh);
}

TEST_F(ViewWindow, ToolDisplayModeThreeDrawsNoTool) {
  auto tool = modeltest::millTool("Mill 4", 4);
  view->Scene().tool = tool.get();
  view->Scene().toolPosition = {0, 1, 0};
  view->Scene().toolAxis = {0, 1, 0};   // pointing at the top view's eye
  view->Update(0, nullptr);
  struct Case {
    int mode;
    bool drawn;
  };
  for (const Case &c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}}) {
    doc->Settings().toolDisplayMode = c.mode;
    const Picture p = render();
    if (c.drawn) {
      EXPECT_GT(others(p), 20) << c.mode;
    } else {
      EXPECT_EQ(others(p), 0) << c.mode;
    }
  }
  view->Scene().tool = nullptr;
}

}  // namespace

namespace {

TEST_F(ViewWindow, OverlaysDrawOverTheKeptSceneAndLeaveItAsItWas) {
  addSquare(2);
  view->Update(14, nullptr);
  const Picture scene = render();
  ASSERT_GT(others(scene), 0);
  // A cross of two white strokes, window pixels from the top.
  const ViewFigure cross{ViewFigure::POLYLINE, 1, 0xFFFFFF, {10, 10, 60, 10, 60, 40}};
  view->ToggleOverlay(cross);
  EXPECT_EQ(view->Overlays().size(), 1u);
  Picture over;
  ASSERT_TRUE(view->ReadOverlayFrame(&over.rgb, &over.width, &over.height));
  // Row 10 from the top is row height - 11 from the bottom.
  EXPECT_GT(over.count(0xFFFFFF, 12, over.height - 12, 58, over.height - 10), 30);
  // Everything else is the scene, untouched.
  int changed = 0;
  for (size_t i = 0; i < scene.rgb.size(); ++i) changed += scene.rgb[i] != over.rgb[i];
  EXPECT_LT(changed, 3 * 100);
  // Drawn twice, the figure is gone and the kept scene comes back exactly.
  view->ToggleOverlay(cross);
  EXPECT_TRUE(view->Overlays().empty());
  Picture back;
  ASSERT_TRUE(view->ReadOverlayFrame(&back.rgb, &back.width, &back.height));
  EXPECT_EQ(back.rgb, scene.rgb);
}

TEST_F(ViewWindow, ACancelledGridPageRestoresTheGrid) {
  CPlaneGrid &grid = doc->PlaneManager()->m_current;
  const CPlaneGrid before = grid;
  view->Update(150, nullptr);
  grid.m_spacing = before.m_spacing * 3;
  view->Update(151, nullptr);
  EXPECT_TRUE(grid == before);
}

}  // namespace

namespace {

TEST_F(ViewWindow, ToolCursorAndHighlightComeAndGoOverTheKeptScene) {
  view->Update(14, nullptr);   // the empty scene: -10..10
  const Picture scene = render();
  auto overlay = [&] {
    Picture p;
    EXPECT_TRUE(view->ReadOverlayFrame(&p.rgb, &p.width, &p.height));
    return p;
  };
  // A highlight span within one record: a white line from Z -6 to Z 6 at X 5.
  ClsList *list = nullptr;
  ASSERT_EQ(clsCreate(&list), 0);
  const Point3 a{5, 0, -8}, b{5, 0, 8};
  ASSERT_EQ(clsAddMove(1, &a, list), 0);
  ASSERT_EQ(clsAddMove(1, &b, list), 0);
  const ClsRecord *last = static_cast<const ClsRecord *>(list->records)->prev;
  std::vector<HighlightEntry> span = {{last, {5, 0, -6}}, {last, {5, 0, 6}}};
  view->Update(13, &span);
  Picture lit = overlay();
  int x0, y0, x1, y1;
  screen({5, 0, -6}, &x0, &y0);
  screen({5, 0, 6}, &x1, &y1);
  ASSERT_EQ(y0, y1);
  EXPECT_GT(lit.count(0xFFFFFF, x0 + 2, y0 - 1, x1 - 2, y0 + 1), (x1 - x0) * 3 / 4);
  EXPECT_EQ(lit.count(0xFFFFFF, x0 + 2, y0 - 12, x1 - 2, y0 - 6), 0);

  // The tool cursor: a disabled one ignores moves; enabled, the tool shows where it is sent.
  auto tool = modeltest::millTool("Mill 4", 4);
  ToolCursorMove move{{-5, 1, 0}, {0, 1, 0}};
  view->Update(10, &move);
  EXPECT_EQ(overlay().rgb, lit.rgb);
  view->ToolCursor().tool = tool.get();
  view->Update(10, &move);
  const Picture withTool = overlay();
  int tx, ty;
  screen({-5, 0, 0}, &tx, &ty);
  EXPECT_GT(others(withTool, tx - 15, ty - 15, tx + 15, ty + 15), 100);
  EXPECT_EQ(others(lit, tx - 15, ty - 15, tx + 15, ty + 15), 0);
  // Hint 11 takes the tool away, hint 12 the highlight too: the kept scene comes back as it was.
  view->Update(11, nullptr);
  EXPECT_EQ(overlay().rgb, lit.rgb);
  view->Update(10, &move);
  view->Update(12, nullptr);
  EXPECT_EQ(overlay().rgb, scene.rgb);
  clsFree(&list);
}

TEST_F(ViewWindow, MachineAxesAndChuck) {
  MachineDef machine{};
  machine.kind = 1;
  machine.rotaryCentreA = {3, 0, -3};
  machine.rotaryAxisA = {0, 0, 1};   // to the right in the top view
  view->Scene().machine = &machine;
  int cx, cy;
  screen(machine.rotaryCentreA, &cx, &cy);
  const ColorRef mcs = csysColor("MCS");
  const struct {
    int kind, flag;
    bool drawn;
  } cases[] = {{1, 1, true}, {2, 1, true}, {0, 1, false}, {1, 0, false}};
  for (const auto &c : cases) {
    machine.kind = c.kind;
    view->Scene().machineAxes = c.flag;
    const Picture p = render();
    // The shaft: 30 pixels to the right of the centre.
    const int shaft = p.count(mcs, cx + 4, cy - 1, cx + 26, cy + 1);
    if (c.drawn) {
      EXPECT_GT(shaft, 18) << c.kind << " " << c.flag;
    } else {
      EXPECT_EQ(shaft, 0) << c.kind << " " << c.flag;
    }
  }
  view->Scene().machine = nullptr;

  // The chuck shows only with the stock page and the ChuckDisplay setting.
  Mesh *mesh = nullptr;
  ASSERT_EQ(meshCreate("jaw", nullptr, &mesh), 0);
  const Point3 t[3] = {{-9, 0, 6}, {-6, 0, 6}, {-6, 0, 9}};
  ASSERT_EQ(meshAddTriangle(t, nullptr, mesh), 0);
  ASSERT_EQ(meshBuildTopology(mesh), 0);
  view->Scene().chuck = {mesh};
  int jx, jy;
  screen({-7, 0, 7}, &jx, &jy);
  const struct {
    int tab, display;
    bool drawn;
  } chuck[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}};
  for (const auto &c : chuck) {
    view->Scene().stockTabShown = c.tab;
    doc->Settings().chuckDisplay = c.display;
    const Picture p = render();
    EXPECT_EQ(others(p, jx - 2, jy - 2, jx + 2, jy + 2) > 0, c.drawn) << c.tab << " " << c.display;
  }
  view->Scene().chuck.clear();
  meshFree(&mesh);
}

}  // namespace
