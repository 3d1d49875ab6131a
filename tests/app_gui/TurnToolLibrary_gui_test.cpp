// "Create/Select Turn Tool" in windows of this process: the menu command opens the library on
// the Diamond pane of an empty document, the Triangle button shows its pane, Save as New makes
// "Triangular Insert1" and Select Tool makes it the active tool with its status text. A box that
// is not a number stops Save as New and Select Tool; spins and the lead angle reach the boxes.
#include "app/CommandRouting.h"
#include "app/DocToolHost.h"
#include "app/MainFrame.h"
#include "app/MainStatusBar.h"
#include "app/StatusPanes.h"
#include "app/keltDoc1.h"
#include "app_gui/doc_frame.h"
#include "app_gui/wx_session.h"
#include "dialogs/CreateSelectToolDlg.h"
#include "dialogs/TurnToolLibraryModel.h"
#include "machining/Tool.h"
#include "machining/mop.h"
#include "model/CToolMan.h"
#include "model/MDataBase.h"
#include "model/ModelHost.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/docview.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace {

// Set once by SetUpTestSuite and read by SetUp. It stays false without a display, and the tests
// are then skipped rather than failed.
bool g_wxStarted = false;

// The event goes straight through the button's handler chain, so the command has finished when
// this returns. A missing or disabled button fails the test, so a press also proves that the
// button was enabled. The ASSERT leaves just this helper, and the calling test goes on.
void press(wxWindow *dialog, int id) {
  auto *button = dynamic_cast<wxButton *>(dialog->FindWindow(id));
  ASSERT_NE(button, nullptr) << id;
  ASSERT_TRUE(button->IsEnabled()) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

// Takes the command number, which ToolId turns into the tool bar's own id. A sent event does not
// move the button as a mouse click would, so the button is toggled first and the handler finds the
// state of a real click.
void clickTool(CToolLibraryDlg *dialog, int command) {
  wxToolBar *bar = dialog->ToolBar();
  const int id = CToolLibraryDlg::ToolId(command);
  ASSERT_NE(bar->FindById(id), nullptr) << command;
  bar->ToggleTool(id, true);
  wxCommandEvent event(wxEVT_TOOL, id);
  event.SetEventObject(bar);
  bar->ProcessWindowEvent(event);
}

// A control that does not exist counts as not enabled, so an EXPECT_FALSE on this also holds for a
// wrong id.
bool enabled(wxWindow *dialog, int id) {
  wxWindow *w = dialog->FindWindow(id);
  return w != nullptr && w->IsEnabled();
}

// Gives null when the pane has no text box of that id. The tests use the result unchecked, so the
// id must belong to the kind of pane they mean.
wxTextCtrl *box(CToolLibraryDlg *dialog, int id) { return dynamic_cast<wxTextCtrl *>(dialog->PaneControl(id)); }

class TurnToolLibraryWindow : public guitest::DocFrameTest {
protected:
  static void SetUpTestSuite() { g_wxStarted = guitest::startWxForSuite<TurnToolLibraryWindow>(); }

  // GTEST_SKIP returns from SetUp at once, so no frame or document exists after it. The units are
  // set before the frame is shown and before the library can read them.
  void SetUp() override {
    if (!g_wxStarted) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    MakeDocFrame(true);
    doc->Settings().modelUnits = 0;
    ShowDocFrame();
  }

  // Runs after a skipped SetUp too; CloseDocFrame then finds no document and returns early.
  void TearDown() override {
    CloseDocFrame();
  }

  // Opens the library by the menu command; `steps` runs while it is shown.
  void RunLibrary(const std::function<void(CToolLibraryDlg *)> &steps) {
    // Takes the place of the plain modal run. The steps are captured by value because the hook
    // stays in the tool host after RunLibrary has returned.
    doc->ToolHost()->runDialog = [steps](CToolLibraryDlg *dialog) {
      // ShowModal blocks, so the steps are queued before it and run inside the dialog's own event
      // loop.
      wxTheApp->CallAfter([steps, dialog] {
        steps(dialog);
        // Steps that pressed Select Tool have already ended the modal loop. In the other cases the
        // dialog is cancelled here, as otherwise ShowModal would not return and the test would
        // hang.
        if (dialog->IsModal()) press(dialog, wxID_CANCEL);
      });
      return dialog->ShowModal();
    };
    wxMenuBar *bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->FindItem(WxCommandId(ID_TOOL_CREATE_TURN)), nullptr);
    // Sent to the frame and not to the document, so the routing to the targets registered by
    // ShowDocFrame is tested as well. The call returns after the dialog has closed.
    wxCommandEvent event(wxEVT_MENU, WxCommandId(ID_TOOL_CREATE_TURN));
    frame->ProcessWindowEvent(event);
    guitest::pumpWx();
  }

  std::string ToolPane() const {
    return frame->StatusBar()->GetStatusText(StatusPaneIndex(ID_INDICATOR_TOOL)).utf8_string();
  }
};

TEST_F(TurnToolLibraryWindow, MenuCommandTriangleSaveAsNewSelectTool) {
  // The checks in the lambda count for nothing if the dialog is not opened, so this flag is
  // asserted after the run.
  bool opened = false;
  RunLibrary([&](CToolLibraryDlg *dialog) {
    opened = true;
    // An empty inch document: the Diamond pane with its defaults, Save as New alone enabled.
    EXPECT_TRUE(dialog->Pane(TURN_INSERT_DIAMOND)->IsShown());
    EXPECT_EQ(dialog->List()->GetItemCount(), 0);
    EXPECT_TRUE(enabled(dialog, TOOL_DLG_SAVE_AS_NEW));
    EXPECT_FALSE(enabled(dialog, TOOL_DLG_SAVE_EDITS));
    EXPECT_FALSE(enabled(dialog, TOOL_DLG_DELETE));
    EXPECT_FALSE(enabled(dialog, wxID_OK));
    EXPECT_EQ(box(dialog, 1023)->GetValue(), "Diamond Insert1");
    EXPECT_EQ(box(dialog, 1789)->GetValue(), "0.5");
    EXPECT_EQ(box(dialog, 1048)->GetValue(), "15");
    EXPECT_TRUE(dialog->ToolBar()->GetToolState(CToolLibraryDlg::ToolId(33272)));
    EXPECT_EQ(dialog->ToolBar()->GetToolShortHelp(CToolLibraryDlg::ToolId(33292)), "Triangle");

    clickTool(dialog, 33292);
    EXPECT_TRUE(dialog->Pane(TURN_INSERT_TRIANGULAR)->IsShown());
    EXPECT_FALSE(dialog->Pane(TURN_INSERT_DIAMOND)->IsShown());
    EXPECT_TRUE(dialog->ToolBar()->GetToolState(CToolLibraryDlg::ToolId(33292)));
    EXPECT_FALSE(dialog->ToolBar()->GetToolState(CToolLibraryDlg::ToolId(33272)));
    EXPECT_EQ(box(dialog, 1831)->GetValue(), "Triangular Insert1");
    EXPECT_EQ(box(dialog, 1910)->GetValue(), "60");
    EXPECT_EQ(box(dialog, 2119)->GetValue(), "10");
    // Every pane fits the group it shows in.
    for (int kind : dialog->Model()->Kinds()) {
      SCOPED_TRACE(kind);
      // A pane whose best size is larger than the group's client area would be cut off, so each
      // kind is measured, shown or not.
      const wxSize best = dialog->Pane(kind)->GetBestSize();
      const wxSize group = dialog->FindWindow(1597)->GetClientSize();
      EXPECT_GE(group.GetWidth(), best.GetWidth());
      EXPECT_GE(group.GetHeight(), best.GetHeight());
    }

    press(dialog, TOOL_DLG_SAVE_AS_NEW);
    EXPECT_EQ(dialog->List()->GetItemCount(), 1);
    EXPECT_EQ(dialog->List()->GetItemText(0), "Triangular Insert1");
    // The save turns Save as New off until a name is typed, and the new tool in the list makes
    // Select Tool available.
    EXPECT_FALSE(enabled(dialog, TOOL_DLG_SAVE_AS_NEW));
    EXPECT_TRUE(enabled(dialog, wxID_OK));
    press(dialog, wxID_OK);
    EXPECT_FALSE(dialog->IsModal());
  });
  ASSERT_TRUE(opened);
  EXPECT_EQ(Log(), "") << "no message";
  CToolMan *tools = doc->ToolManager();
  ASSERT_EQ(tools->m_tools.size(), 1u);
  // The active tool is the manager's own entry and not a copy, so the pointers themselves are
  // compared.
  ASSERT_EQ(tools->m_activeTool, tools->m_tools[0].get());
  const auto *made = static_cast<const TurnTool *>(tools->m_activeTool->tool);
  EXPECT_STREQ(made->name, "Triangular Insert1");
  EXPECT_EQ(made->insertKind, TURN_INSERT_TRIANGULAR);
  EXPECT_EQ(made->tipAngle, 60);
  EXPECT_EQ(made->toolNumber, 1);
  // The name is cut to 15 characters and "(0.200,60.000)" has 14. Together they make 29, one too
  // many, so the closing bracket is lost.
  EXPECT_EQ(ToolPane(), "Triangular Inse(0.200,60.000");   // 28 characters at most

  // Opening again from the menu shows the Diamond pane; Close keeps no active tool.
  RunLibrary([&](CToolLibraryDlg *dialog) {
    EXPECT_TRUE(dialog->Pane(TURN_INSERT_DIAMOND)->IsShown());
    // The list holds the tools of the shown kind. The triangular insert is still in the manager
    // but does not appear under Diamond.
    EXPECT_EQ(dialog->List()->GetItemCount(), 0);
  });
  // The steps press nothing, so RunLibrary cancels the dialog, and that clears the tool made
  // active by the first run.
  EXPECT_EQ(tools->m_activeTool, nullptr);
}

TEST_F(TurnToolLibraryWindow, ARefusedBoxStopsSaveAsNewAndSelectTool) {
  RunLibrary([&](CToolLibraryDlg *dialog) {
    // ChangeValue sends no text event, so the bad text is first noticed when Save as New reads the
    // box. The refusal leaves the button enabled, and the corrected value can be saved at once.
    box(dialog, 1787)->ChangeValue("abc");
    press(dialog, TOOL_DLG_SAVE_AS_NEW);
    EXPECT_EQ(dialog->List()->GetItemCount(), 0);
    EXPECT_NE(Log().find("Please enter a number."), std::string::npos) << Log();
    box(dialog, 1787)->ChangeValue("0.1");
    press(dialog, TOOL_DLG_SAVE_AS_NEW);
    EXPECT_EQ(dialog->List()->GetItemCount(), 1);
    // The same name again in the kind is refused.
    box(dialog, 1023)->SetValue("Diamond Insert1");
    // The save before this turned the button off. SetValue, unlike ChangeValue, sends a text
    // event, which turns it on again so that the duplicate name can be tried.
    press(dialog, TOOL_DLG_SAVE_AS_NEW);
    EXPECT_EQ(dialog->List()->GetItemCount(), 1);
    EXPECT_NE(Log().find("Duplicate tool name found!"), std::string::npos) << Log();

    // The tool number is not an integer: Select Tool stays open.
    auto *number = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(1778));
    // A failure here leaves the lambda alone; the hook in RunLibrary still cancels the dialog.
    ASSERT_NE(number, nullptr);
    number->ChangeValue("x");
    press(dialog, wxID_OK);
    EXPECT_TRUE(dialog->IsModal());
    EXPECT_NE(Log().find("Please enter an integer."), std::string::npos) << Log();
    number->ChangeValue("7");
    press(dialog, wxID_OK);
  });
  CToolMan *tools = doc->ToolManager();
  ASSERT_EQ(tools->m_tools.size(), 1u);
  EXPECT_EQ(tools->m_activeTool, tools->m_tools[0].get());
  // The stored radius has passed through a float, and 0.1f widened to double differs from 0.1. An
  // exact comparison therefore needs the same rounding.
  EXPECT_EQ(static_cast<const TurnTool *>(tools->m_activeTool->tool)->tipRadius, double(0.1f));
}

TEST_F(TurnToolLibraryWindow, SpinsAndLeadAngleReachTheBoxes) {
  RunLibrary([&](CToolLibraryDlg *dialog) {
    clickTool(dialog, 33293);   // Trigon
    ASSERT_TRUE(dialog->Pane(TURN_INSERT_TRIGON)->IsShown());
    auto *relief = dynamic_cast<wxSpinButton *>(dialog->PaneControl(2126));
    ASSERT_NE(relief, nullptr);
    // The event is sent to the spin button itself, so no mouse is needed. One step up must reach
    // two boxes, 2125 and 2127, whose values here add up to 35.
    wxSpinEvent up(wxEVT_SPIN_UP, 2126);
    up.SetEventObject(relief);
    relief->ProcessWindowEvent(up);
    EXPECT_EQ(box(dialog, 2125)->GetValue(), "20.1");
    EXPECT_EQ(box(dialog, 2127)->GetValue(), "14.9");
    EXPECT_FALSE(enabled(dialog, TOOL_DLG_SAVE_EDITS)) << "the list is empty";
    // A typed name enables Save as New.
    box(dialog, 1835)->SetValue("Mine");
    EXPECT_TRUE(enabled(dialog, TOOL_DLG_SAVE_AS_NEW));
    // Ten buttons with their tool tips; Help asks for the library's topic.
    EXPECT_EQ(dialog->ToolBar()->GetToolShortHelp(CToolLibraryDlg::ToolId(33306)), "K Thread ");
    EXPECT_EQ(dialog->ToolBar()->FindById(CToolLibraryDlg::ToolId(33308)), nullptr);
    std::vector<int> topics;
    // The hook records the topic in place of opening help. The vector must hold exactly one entry,
    // so a second call for the same press would fail too.
    dialog->showHelp = [&topics](int topic) { topics.push_back(topic); };
    press(dialog, wxID_HELP);
    EXPECT_EQ(topics, std::vector<int>{1363});
  });
}

TEST_F(TurnToolLibraryWindow, OpensOnTheToolAndEditsAndDeletesIt) {
  CToolMan *tools = doc->ToolManager();
  {
    // The model makes the tools without a window. Its block ends before the library opens, so two
    // models do not work on the manager at once.
    TurnToolLibraryModel make(tools, doc->ToolHost(), 0);
    make.SwitchKind(TURN_INSERT_GROOVE_ROUND);
    for (const char *name : {"G1", "G2"}) {
      ToolCopyField(make.pane.name, sizeof make.pane.name, name);
      ASSERT_EQ(make.SaveAsNew(), 1);
    }
  }
  // A plain pointer to an entry the manager owns. The dialog deletes G2, so after the run the
  // result is compared with m_tools[0] and not with this.
  ToolRef *second = tools->m_tools[1].get();
  tools->m_activeTool = second;
  doc->ToolHost()->runDialog = [&](CToolLibraryDlg *dialog) {
    wxTheApp->CallAfter([&, dialog] {
      // The browser's Edit opens on the tool's kind and item; the two buttons without a tool-bar
      // button are reached so.
      EXPECT_TRUE(dialog->Pane(TURN_INSERT_GROOVE_ROUND)->IsShown());
      EXPECT_EQ(dialog->List()->GetItemCount(), 2);
      EXPECT_EQ(dialog->List()->GetItemState(1, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
      EXPECT_EQ(box(dialog, 1858)->GetValue(), "G2");
      EXPECT_TRUE(enabled(dialog, TOOL_DLG_SAVE_EDITS));
      // No text event is sent, so Save Edits must be enabled already and must read the boxes when
      // pressed.
      box(dialog, 1858)->ChangeValue("G2 edited");
      box(dialog, 1441)->ChangeValue("0.3");
      press(dialog, TOOL_DLG_SAVE_EDITS);
      EXPECT_EQ(dialog->List()->GetItemText(1), "G2 edited");
      press(dialog, TOOL_DLG_DELETE);
      EXPECT_EQ(dialog->List()->GetItemCount(), 1);
      EXPECT_EQ(box(dialog, 1858)->GetValue(), "G1");
      // This hook does not come from RunLibrary, so the steps must close the dialog themselves or
      // ShowModal would not return.
      press(dialog, wxID_CANCEL);
    });
    return dialog->ShowModal();
  };
  bool changed = false;
  ToolRef *chosen = modelHost()->editToolOn(ID_TOOL_CREATE_TURN, second, &changed);
  EXPECT_TRUE(changed);
  ASSERT_EQ(tools->m_tools.size(), 1u);
  EXPECT_EQ(chosen, tools->m_tools[0].get());   // Close: the tool shown last
  EXPECT_EQ(Log(), "") << "no message";
}

TEST_F(TurnToolLibraryWindow, AnOperationsToolOpensTheLibraryOnIt) {
  CToolMan *tools = doc->ToolManager();
  {
    TurnToolLibraryModel make(tools, doc->ToolHost(), 0);
    for (int kind : {TURN_INSERT_DIAMOND, TURN_INSERT_PART_OFF, TURN_INSERT_PART_OFF}) {
      make.SwitchKind(kind);
      // items holds the tools of the kind just switched to. Diamond is empty and gets "P1", the
      // first parting-off insert finds its own list empty and is "P1" too, and the second becomes
      // "P2". The repeated name is accepted because names need to differ just within a kind.
      ToolCopyField(make.pane.name, sizeof make.pane.name, make.items.empty() ? "P1" : "P2");
      ASSERT_EQ(make.SaveAsNew(), 1);
    }
  }
  Mop op{};
  op.tool = tools->m_tools[2].get();
  bool shown = false;
  doc->ToolHost()->runDialog = [&](CToolLibraryDlg *dialog) {
    wxTheApp->CallAfter([&, dialog] {
      shown = dialog->Pane(TURN_INSERT_PART_OFF)->IsShown();
      // The tool is entry 2 in the manager but row 1 here, since the diamond insert is not in this
      // list.
      EXPECT_EQ(dialog->List()->GetItemState(1, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
      press(dialog, wxID_OK);
    });
    return dialog->ShowModal();
  };
  EXPECT_EQ(doc->ToolHost()->EditOperationTool(&op), op.tool);
  EXPECT_TRUE(shown);
  EXPECT_EQ(tools->m_activeTool, op.tool);
  EXPECT_EQ(ToolPane(), "P2(0.250,0.500)");   // width and length of a parting-off insert
}

}  // namespace
