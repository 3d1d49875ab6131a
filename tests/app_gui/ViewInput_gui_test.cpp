// The view's input and feedback on the display's software GL, judged by pixels read back:
// the wheel keeps the model point under the cursor, the host's feedback marks show over the
// kept scene and go with the next repaint, and the grid draws its half axes in their colours.
#include "app/CommandRouting.h"
#include "app/GuiHost.h"
#include "app/KeltView.h"
#include "app/ViewToggles.h"
#include "app/keltDoc1.h"
#include "app_gui/window_pixels.h"
#include "app_gui/wx_session.h"
#include "core/mesh.h"
#include "host/host.h"
#include "model/CCsys.h"
#include "model/CPlaneMan.h"
#include "model/MDataBase.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/frame.h>

namespace {

bool g_started = false;

using Frame = guitest::WindowPixels;

class ViewInput : public ::testing::Test {
protected:
  static void SetUpTestSuite() { g_started = guitest::startWxForSuite<ViewInput>(); }

  void SetUp() override {
    if (!g_started) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    previous = hostInstall(&host);
    doc = std::make_unique<CKeltDoc>();
    DocSettings &s = doc->Settings();
    s.backgroundColor = MakeColorRef(0, 0, 64);
    s.hideGrid = 1;
    frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(260, 220));
    view = new CKeltView();
    view->SetDocument(doc.get());
    view->CreateCanvas(frame);
    frame->Show();
    guitest::pumpWx();
    const wxSize size = view->Canvas()->GetClientSize();
    view->OnCanvasSize(size.x, size.y);
    view->Update(6, nullptr);
  }

  void TearDown() override {
    if (!g_started) return;
    doc->DataBase()->ClearAll(true);
    doc.release();   // the document goes with its last view
    delete view;
    frame->Destroy();
    guitest::pumpWx();
    hostInstall(previous);
  }

  Frame render() {
    Frame f;
    EXPECT_TRUE(view->RenderAndRead(&f.rgb, &f.width, &f.height));
    return f;
  }
  Frame overlay() {
    Frame f;
    EXPECT_TRUE(view->ReadOverlayFrame(&f.rgb, &f.width, &f.height));
    return f;
  }

  // A square of side 2h about (x, 0, z) in the XZ plane, facing the top view's eye.
  void addSquare(double x, double z, double h) {
    Mesh *mesh = nullptr;
    ASSERT_EQ(meshCreate("square", nullptr, &mesh), 0);
    const Point3 a[3] = {{x - h, 0, z - h}, {x + h, 0, z - h}, {x + h, 0, z + h}};
    const Point3 b[3] = {{x - h, 0, z - h}, {x + h, 0, z + h}, {x - h, 0, z + h}};
    ASSERT_EQ(meshAddTriangle(a, nullptr, mesh), 0);
    ASSERT_EQ(meshAddTriangle(b, nullptr, mesh), 0);
    ASSERT_EQ(meshBuildTopology(mesh), 0);
    doc->DataBase()->AddMesh(mesh);
  }

  GuiHost host;
  HostServices *previous = nullptr;
  std::unique_ptr<CKeltDoc> doc;
  wxFrame *frame = nullptr;
  CKeltView *view = nullptr;
};

TEST_F(ViewInput, WheelZoomKeepsTheModelPointUnderTheCursor) {
  addSquare(4, -5, 1.5);
  view->Update(14, nullptr);
  // The square small in the window.
  view->Input().Command(ID_VIEW_ZOOM_OUT);
  view->Input().Command(ID_VIEW_ZOOM_OUT);
  // Everything but the square: the background and the coordinate systems' colours.
  std::vector<ColorRef> known = {doc->Settings().backgroundColor};
  const CCsysList &csys = *doc->CoordinateSystems();
  for (int i = 0; i < csys.GetCount(); ++i) {
    uint8_t rgb[3];
    csys.GetColor(i, rgb);
    known.push_back(MakeColorRef(rgb[0], rgb[1], rgb[2]));
  }
  // The cursor on the square, away from the window's centre.
  const Point3 under{5, 0, -6};
  const WindowPoint cursor = view->ToWindow(under);
  const int before = render().countOther(known);
  ASSERT_GT(before, 100);
  for (int step = 0; step < 5; ++step) view->Input().Wheel(120, cursor.x, cursor.y);
  const WindowPoint after = view->ToWindow(under);
  EXPECT_NEAR(after.x, cursor.x, 1);
  EXPECT_NEAR(after.y, cursor.y, 1);
  const Frame zoomed = render();
  // The square grew by 1.1^5 on each side and still covers the pixel under the cursor.
  const double grown = double(zoomed.countOther(known)) / before;
  EXPECT_GT(grown, 2.2);
  EXPECT_LT(grown, 3.0);
  EXPECT_FALSE(Frame::near(zoomed.at(cursor.x, cursor.y), doc->Settings().backgroundColor));
  // A zero delta zooms out.
  for (int step = 0; step < 5; ++step) view->Input().Wheel(0, cursor.x, cursor.y);
  EXPECT_LT(render().countOther(known), zoomed.countOther(known));
}

TEST_F(ViewInput, WindowEventsAndCommandsReachTheView) {
  const CViewPort &vp = view->ViewPort();
  const double width = vp.xMax - vp.xMin;
  // The wheel over the canvas.
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.SetPosition(wxPoint(40, 30));
  wheel.m_wheelRotation = 120;
  wheel.m_wheelDelta = 120;
  wheel.SetEventObject(view->Canvas());
  const double scale = view->Canvas()->GetContentScaleFactor();
  const Point3 under = view->ViewPort().ScreenToWorld(40 * scale, vp.height - 30 * scale);
  view->Canvas()->GetEventHandler()->ProcessEvent(wheel);
  EXPECT_NEAR(vp.xMax - vp.xMin, width / 1.1, 1e-9);
  const Point3 after = view->ViewPort().ScreenToWorld(40 * scale, vp.height - 30 * scale);
  EXPECT_NEAR(after.x, under.x, 1e-9);
  EXPECT_NEAR(after.z, under.z, 1e-9);
  // Commands by their menu ids, and their check marks.
  wxCommandEvent zoomIn(wxEVT_MENU, WxCommandId(ID_VIEW_ZOOM_IN));
  EXPECT_TRUE(view->ProcessEvent(zoomIn));
  EXPECT_NEAR(vp.xMax - vp.xMin, width / 1.1 / 2, 1e-9);
  wxCommandEvent pan(wxEVT_MENU, WxCommandId(ID_VIEW_PAN));
  EXPECT_TRUE(view->ProcessEvent(pan));
  EXPECT_EQ(view->Input().ViewMode(), ID_VIEW_PAN);
  EXPECT_EQ(view->CursorId(), 143);
  wxUpdateUIEvent mark(WxCommandId(ID_VIEW_PAN));
  view->ProcessEvent(mark);
  EXPECT_TRUE(mark.GetChecked());
  wxCommandEvent escape(wxEVT_MENU, WxCommandId(ID_VIEW_ESCAPE));
  EXPECT_TRUE(view->ProcessEvent(escape));
  EXPECT_EQ(view->Input().ViewMode(), -1);
  // Hiding the axes takes the world axes out of the picture.
  ASSERT_GT(render().countOther({doc->Settings().backgroundColor}), 0);
  wxCommandEvent hide(wxEVT_MENU, WxCommandId(ID_VIEW_HIDE_AXES));
  EXPECT_TRUE(view->ProcessEvent(hide));
  EXPECT_EQ(doc->Settings().hideAxes, 1);
  EXPECT_EQ(render().countOther({doc->Settings().backgroundColor}), 0);
}

TEST_F(ViewInput, HostFeedbackShowsUntilTheNextRepaint) {
  guitest::pumpWx();   // the window's own first paints
  view->Paint();
  const Frame scene = overlay();
  const ColorRef green = MakeColorRef(0, 255, 0), magenta = MakeColorRef(255, 0, 255);
  // A green line along model Z at X = 3 (top view: Z right, X up) and a magenta marker.
  const Point3 a{3, 0, -6}, b{3, 0, 6}, m{-4, 0, 2};
  displayFeedbackLineColored(2, &a, &b);
  displayFeedbackMarkerColored(5, &m);
  EXPECT_EQ(view->FeedbackMarks().size(), 2u);
  const Frame marked = overlay();
  const WindowPoint wa = view->ToWindow(a), wb = view->ToWindow(b), wm = view->ToWindow(m);
  int along = 0;
  for (int x = wa.x + 2; x <= wb.x - 2; ++x)
    along += Frame::near(marked.at(x, wa.y), green) && !Frame::near(scene.at(x, wa.y), green);
  EXPECT_GT(along, (wb.x - wa.x) * 3 / 4);
  EXPECT_TRUE(Frame::near(marked.at(wm.x, wm.y), magenta));
  EXPECT_LT(marked.count(magenta) - scene.count(magenta), 30);   // a disc of radius 2
  // An arc through three points shows too.
  const Point3 p0{-6, 0, -6}, p1{-8, 0, -4}, p2{-6, 0, -2};
  displayFeedbackArc3Points(6, &p0, &p1, &p2);
  EXPECT_GT(overlay().count(MakeColorRef(255, 255, 0)), scene.count(MakeColorRef(255, 255, 0)) + 5);
  // The next repaint takes them all away: the kept scene is as it was.
  view->Paint();
  EXPECT_TRUE(view->FeedbackMarks().empty());
  EXPECT_EQ(overlay().rgb, scene.rgb);
}

TEST_F(ViewInput, GridDrawsItsPositiveHalfAxesInTheirColours) {
  DocSettings &s = doc->Settings();
  s.hideGrid = 0;
  s.gridColor = MakeColorRef(90, 90, 90);
  s.gridXColor = MakeColorRef(255, 0, 0);
  s.gridYColor = MakeColorRef(0, 255, 0);
  CPlaneGrid &g = doc->PlaneManager()->m_current;
  // Grid X along world X, grid Y along world Z, about (-4, 0, -4), away from the world axes.
  const double planeFrame[12] = {-4, 0, -4, 1, 0, 0, 0, 0, 1, 0, -1, 0};
  g.SetFrame(planeFrame);
  g.m_spacing = 2;
  g.m_extentX = g.m_extentY = 6;
  view->Update(14, nullptr);
  const Frame f = render();
  // Between grid lines: the positive half axes in their colours, the negative halves plain.
  EXPECT_TRUE(f.nearAt(view->ToWindow({-1, 0, -4}), s.gridXColor));
  EXPECT_TRUE(f.nearAt(view->ToWindow({-7, 0, -4}), s.gridColor));
  EXPECT_FALSE(f.nearAt(view->ToWindow({-7, 0, -4}), s.gridXColor));
  EXPECT_TRUE(f.nearAt(view->ToWindow({-4, 0, -1}), s.gridYColor));
  EXPECT_TRUE(f.nearAt(view->ToWindow({-4, 0, -7}), s.gridColor));
  EXPECT_FALSE(f.nearAt(view->ToWindow({-4, 0, -7}), s.gridYColor));
  EXPECT_GT(f.count(s.gridColor), 100);
  // With no spacing nothing is drawn.
  g.m_spacing = 0;
  EXPECT_EQ(render().count(s.gridColor), 0);
}

}  // namespace
