#pragma once
// A window-test fixture with a document whose command targets sit in a shown main frame, and
// whose messages go to a log file in the test's own folder. A suite's SetUp calls MakeDocFrame,
// sets what it needs on the document, then ShowDocFrame; its TearDown ends with CloseDocFrame.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/docview.h>

#include "app/MainFrame.h"
#include "app/keltDoc1.h"
#include "app_gui/wx_session.h"
#include "model/CToolMan.h"
#include "model/MDataBase.h"
#include "support/tmpdir.h"

namespace guitest {

class DocFrameTest : public ::testing::Test {
protected:
  // The message log, the frame (the application's top window when `topWindow`) and the document.
  void MakeDocFrame(bool topWindow) {
    log = dir.at("messages.log");
    setenv("SPINDARA_MESSAGE_LOG", log.c_str(), 1);
    frame = new CMainFrame(&manager, "Spindara 1.0");
    topWindow_ = topWindow;
    if (topWindow) wxTheApp->SetTopWindow(frame);
    doc = std::make_unique<CKeltDoc>();
  }

  // The document's command targets in the frame; the frame shown.
  void ShowDocFrame() {
    doc->RegisterCommandTargets([this](wxEvtHandler *target) { return frame->AddCommandTarget(target); });
    frame->Show();
    pumpWx();
  }

  // No active tool, an empty part, the frame destroyed and the document freed; nothing to do
  // when the frame was not made.
  void CloseDocFrame() {
    unsetenv("SPINDARA_MESSAGE_LOG");
    if (!doc) return;
    doc->ToolManager()->m_activeTool = nullptr;
    doc->DataBase()->ClearAll(true);
    if (topWindow_) wxTheApp->SetTopWindow(nullptr);
    frame->Destroy();
    pumpWx();
    doc.reset();
  }

  // The messages logged so far.
  std::string Log() const {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testsupport::TempDir dir;
  std::string log;
  wxDocManager manager;
  CMainFrame *frame = nullptr;
  std::unique_ptr<CKeltDoc> doc;

private:
  bool topWindow_ = false;
};

}  // namespace guitest
