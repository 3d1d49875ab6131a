#pragma once
// The editor's windows with their message boxes, file dialogs and help answered by the test.

#include "post/ZQPostGen/wx/PPGPropertySheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct HelpLog {
  std::vector<std::pair<std::string, int>> asked;
};

struct RecordingHelp : PpgHelpViewer {
  HelpLog *log;
  explicit RecordingHelp(HelpLog *l) : log(l) {}
  bool ShowTopic(const std::string &book, int topic) override {
    log->asked.emplace_back(book, topic);
    return true;
  }
};

// The real sheet with its message boxes and file dialog answered by the test.
class ScriptedSheet : public CPPGPropertySheet {
 public:
  explicit ScriptedSheet(HelpLog *log) : CPPGPropertySheet(std::make_unique<RecordingHelp>(log)) {}
  std::vector<std::string> messages, questions;
  bool yes = true;
  int saveAsAsked = 0;
  std::string saveAsPath;  // empty: the dialog is cancelled
  void Message(const std::string &text) override { messages.push_back(text); }
  bool AskYesNo(const std::string &text) override {
    questions.push_back(text);
    return yes;
  }
  bool AskSaveAsPath(const std::string &, const std::string &, std::string *chosen) override {
    ++saveAsAsked;
    if (saveAsPath.empty()) return false;
    *chosen = saveAsPath;
    return true;
  }
};

// A click as the control reports it.
inline void click(wxWindow *c, wxEventType type) {
  wxCommandEvent event(type, c->GetId());
  event.SetEventObject(c);
  event.SetInt(1);
  c->GetEventHandler()->ProcessEvent(event);
}

inline void pressButton(wxWindow *sheet, int id) {
  wxWindow *button = sheet->FindWindow(id);
  ASSERT_NE(button, nullptr);
  click(button, wxEVT_BUTTON);
}

}  // namespace testsupport
