// A geometry command in the main frame's real view and command bar, on the display's software GL:
// the Line Segment button's command takes two clicks in the view, shows its rubber band from the
// first click to the cursor while it waits, then adds the line; Esc ends a second run with
// "Command terminated" and no rubber band left; only built commands are enabled. Pictures are read
// back with glReadPixels.
#include "app/CommandBar.h"
#include "app/CommandRouting.h"
#include "app/GuiHost.h"
#include "app/KeltView.h"
#include "app/MainFrame.h"
#include "app/keltDoc1.h"
#include "app_gui/window_pixels.h"
#include "app_gui/wx_session.h"
#include "core/ring.h"
#include "host/host.h"
#include "model/MDataBase.h"
#include "model/MObject.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/docview.h>
#include <wx/textctrl.h>

namespace {

bool g_started = false;

using Picture = guitest::WindowPixels;

class GeometryCommandWindow : public ::testing::Test {
protected:
  static void SetUpTestSuite() { g_started = guitest::startWxForSuite<GeometryCommandWindow>(); }

  void SetUp() override {
    if (!g_started) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    log = dir.at("messages.log");
    setenv("SPINDARA_MESSAGE_LOG", log.c_str(), 1);
    previous = hostInstall(&host);
    frame = new CMainFrame(&manager, "Spindara 1.0");
    frame->SetSize(900, 700);
    doc = std::make_unique<CKeltDoc>();
    doc->Settings().backgroundColor = kBackground;
    doc->Settings().hideGrid = 1;
    doc->RegisterCommandTargets([this](wxEvtHandler *target) { return frame->AddCommandTarget(target); });
    // As the program does: the commands run in the frame's slot and talk through its bar.
    doc->Context()->frame = &frame->Interactors();
    doc->Context()->bar = frame->CommandBarPanel();
    view = new CKeltView();
    view->SetDocument(doc.get());
    view->CreateCanvas(frame);
    view->SetFrame(frame);
    frame->SetViewWindow(view->Canvas());
    frame->Show();
    guitest::pumpWx();
    const wxSize size = view->Canvas()->GetClientSize();
    view->OnCanvasSize(size.x, size.y);
    // Looking down the construction plane's normal, so a click is a point of the plane.
    view->Input().Command(ID_VIEW_TO_CPLANE);
    view->Update(6, nullptr);
    guitest::pumpWx();
  }

  void TearDown() override {
    unsetenv("SPINDARA_MESSAGE_LOG");
    if (!g_started) return;
    if (commandRuns()) frame->Interactors().GetActive()->Destroy();
    doc->DataBase()->ClearAll(true);
    doc.release();   // the document goes with its last view
    delete view;
    frame->Destroy();
    guitest::pumpWx();
    hostInstall(previous);
  }

  void mouse(wxEventType type, WindowPoint at) {
    wxMouseEvent event(type);
    event.m_x = at.x;
    event.m_y = at.y;
    event.SetEventObject(view->Canvas());
    view->Canvas()->ProcessWindowEvent(event);
  }
  void click(WindowPoint at) {
    mouse(wxEVT_MOTION, at);
    mouse(wxEVT_LEFT_DOWN, at);
    mouse(wxEVT_LEFT_UP, at);
  }
  void startLine() {
    wxCommandEvent event(wxEVT_MENU, WxCommandId(33123));
    frame->ProcessWindowEvent(event);
    guitest::pumpWx();
  }
  void escape() {
    wxCommandEvent event(wxEVT_MENU, WxCommandId(ID_VIEW_ESCAPE));
    view->ProcessEvent(event);
    guitest::pumpWx();
  }
  Picture overlay() {
    Picture p;
    EXPECT_TRUE(view->ReadOverlayFrame(&p.rgb, &p.width, &p.height));
    return p;
  }
  Picture render() {
    Picture p;
    EXPECT_TRUE(view->RenderAndRead(&p.rgb, &p.width, &p.height));
    return p;
  }
  std::vector<std::string> barLines() const {
    std::vector<std::string> out;
    const std::string text = frame->CommandBarPanel()->HistoryEdit()->GetValue().utf8_string();
    size_t start = 0;
    while (start <= text.size()) {
      const size_t end = text.find('\n', start);
      out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return out;
  }
  // Whether a command holds the frame's slot (the selection's picker holds it otherwise).
  bool commandRuns() {
    const CViewInteractor *active = frame->Interactors().GetActive();
    return active != nullptr && active->GetKind() == INTERACTOR_COMMAND;
  }
  bool enabled(int id) {
    wxUpdateUIEvent update(WxCommandId(id));
    frame->ProcessWindowEvent(update);
    return update.GetEnabled();
  }
  int curveCount() const { return doc->DataBase()->GetCurveCount(); }

  static constexpr ColorRef kBackground = MakeColorRef(0, 0, 64);

  testsupport::TempDir dir;
  std::string log;
  GuiHost host;
  HostServices *previous = nullptr;
  wxDocManager manager;
  CMainFrame *frame = nullptr;
  std::unique_ptr<CKeltDoc> doc;
  CKeltView *view = nullptr;
};

TEST_F(GeometryCommandWindow, TwoClicksDrawALineWithItsRubberBand) {
  const Picture empty = render();
  ASSERT_GT(empty.width, 200);
  ASSERT_GT(empty.height, 150);
  const WindowPoint first{empty.width / 4, empty.height / 3}, cursor{empty.width * 3 / 4, empty.height * 2 / 3};

  startLine();
  ASSERT_TRUE(commandRuns()) << "the Line Segment button starts its command";
  CViewInteractor *command = frame->Interactors().GetActive();
  EXPECT_EQ(command->m_commandId, 32997);
  EXPECT_EQ(barLines().back(), "Line :: Pick first point or enter coordinates x,y and z");

  click(first);
  EXPECT_EQ(barLines().back(), "Line :: Pick second point or enter coordinates x, y and z");
  mouse(wxEVT_MOTION, cursor);
  ASSERT_FALSE(view->Overlays().empty()) << "the rubber band is drawn";
  const Picture band = overlay();
  EXPECT_GE(band.changedAlong(empty, first, cursor), 8) << "the band runs from the first click to the cursor";
  EXPECT_EQ(curveCount(), 0);

  click(cursor);
  ASSERT_EQ(curveCount(), 1);
  EXPECT_FALSE(commandRuns());
  EXPECT_EQ(overlay().changedAlong(empty, first, cursor), 0) << "the rubber band goes with the command";
  // The line's ends are the clicked points of the view.
  auto *line = dynamic_cast<MCurve *>(doc->DataBase()->m_curves.Objects().front());
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(ringCount(line->GetTrace()), 2);
  const auto *p = static_cast<const TracePoint *>(ringGetAt(line->GetTrace(), 0));
  const auto *q = static_cast<const TracePoint *>(ringGetAt(line->GetTrace(), 1));
  const WindowPoint a = view->ToWindow({p->x, p->y, p->z}), b = view->ToWindow({q->x, q->y, q->z});
  EXPECT_NEAR(a.x, first.x, 2);
  EXPECT_NEAR(a.y, first.y, 2);
  EXPECT_NEAR(b.x, cursor.x, 2);
  EXPECT_NEAR(b.y, cursor.y, 2);
  const Picture drawn = render();
  EXPECT_GE(drawn.changedAlong(empty, first, cursor), 8) << "the view draws the new line";
  const std::vector<std::string> lines = barLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Line :: Command terminated");
  EXPECT_EQ(lines.back(), "Select geometry");
}

TEST_F(GeometryCommandWindow, EscEndsTheCommandAndLeavesNoFeedback) {
  const Picture empty = render();
  const WindowPoint first{empty.width / 3, empty.height / 2}, cursor{empty.width * 2 / 3, empty.height / 4};
  startLine();
  ASSERT_TRUE(commandRuns());
  click(first);
  mouse(wxEVT_MOTION, cursor);
  ASSERT_GE(overlay().changedAlong(empty, first, cursor), 8);

  escape();
  EXPECT_FALSE(commandRuns());
  EXPECT_TRUE(view->Overlays().empty());
  EXPECT_EQ(overlay().changedAlong(empty, first, cursor), 0) << "no rubber band is left on the picture";
  EXPECT_EQ(curveCount(), 0);
  const std::vector<std::string> lines = barLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Line :: Command terminated");
  EXPECT_EQ(lines.back(), "Select geometry");
  // The mouse moving on draws nothing for the ended command.
  mouse(wxEVT_MOTION, first);
  EXPECT_EQ(overlay().changedAlong(empty, first, cursor), 0);
}

// The frame's update pass reaches the region and surface targets: a built command's button is
// enabled, one whose command is not built yet stays greyed.
TEST_F(GeometryCommandWindow, OnlyBuiltCommandsAreEnabled) {
  for (int id : {33123, 33096, 33099, 33235}) EXPECT_TRUE(enabled(id)) << id;
  for (int id : {33218, 33992, 33108}) EXPECT_FALSE(enabled(id)) << id;
}

}  // namespace
