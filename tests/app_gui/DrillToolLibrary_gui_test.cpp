// "Create/Select Drill Tool" in windows of this process: the menu command opens the library on
// the Drill pane of an empty inch document, the Tap button shows its pane, Save as New makes
// "TapTool1" with its holder and Select Tool makes it the active tool and its holder the active
// holder. A refused check saves nothing; the tool browser's edit opens the library on the tool.
#include "app/CommandRouting.h"
#include "app/DocToolHost.h"
#include "app/MainFrame.h"
#include "app/MainStatusBar.h"
#include "app/StatusPanes.h"
#include "app/keltDoc1.h"
#include "app_gui/doc_frame.h"
#include "app_gui/wx_session.h"
#include "dialogs/CreateSelectToolDlg.h"
#include "dialogs/TurnDrillLibraryModel.h"
#include "machining/DTool.h"
#include "machining/Tool.h"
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

#include <wx/button.h>
#include <wx/docview.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace {

// Works the tool library dialog from inside its own modal loop. A test hands over its steps, the
// fixture hooks them into the tool host, and the menu command or an edit call then opens the
// dialog, which runs the steps while it is shown. The steps send control events directly and check
// the panes, list and buttons; once the dialog has closed, the test checks the tool manager, the
// active tool and holder, and the message log. Steps that leave the dialog open have it cancelled
// for them.
bool g_wxStarted = false;

void press(wxWindow *dialog, int id) {
  auto *button = dynamic_cast<wxButton *>(dialog->FindWindow(id));
  ASSERT_NE(button, nullptr) << id;
  // An event sent by hand reaches the handler even when the button is disabled, so the state is
  // checked first; a press a user could not make fails the test.
  ASSERT_TRUE(button->IsEnabled()) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

void clickTool(CToolLibraryDlg *dialog, int command) {
  wxToolBar *bar = dialog->ToolBar();
  const int id = CToolLibraryDlg::ToolId(command);
  ASSERT_NE(bar->FindById(id), nullptr) << command;
  // ToggleTool() changes the state without sending an event. The state is set first, as in a click
  // by hand, so the handler finds the button already down.
  bar->ToggleTool(id, true);
  wxCommandEvent event(wxEVT_TOOL, id);
  event.SetEventObject(bar);
  bar->ProcessWindowEvent(event);
}

// A control that is not found counts as disabled.
bool enabled(wxWindow *dialog, int id) {
  wxWindow *w = dialog->FindWindow(id);
  return w != nullptr && w->IsEnabled();
}

// Looks the box up through the dialog's pane, because panes share ids: 1023 is the name on both
// the Drill and the Tap pane. Gives null when there is no such text box.
wxTextCtrl *box(CToolLibraryDlg *dialog, int id) { return dynamic_cast<wxTextCtrl *>(dialog->PaneControl(id)); }

// A missing box gives a marker text, so a comparison fails with a readable message instead of
// dereferencing null.
std::string value(CToolLibraryDlg *dialog, int id) {
  wxTextCtrl *b = box(dialog, id);
  return b ? b->GetValue().utf8_string() : std::string("<no box>");
}

class DrillToolLibraryWindow : public guitest::DocFrameTest {
protected:
  static void SetUpTestSuite() { g_wxStarted = guitest::startWxForSuite<DrillToolLibraryWindow>(); }

  void SetUp() override {
    if (!g_wxStarted) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    MakeDocFrame(true);
    // 0 means inch; the default sizes and the saved tool's units checked below rest on it.
    doc->Settings().modelUnits = 0;
    ShowDocFrame();
  }

  void TearDown() override {
    // After a skipped SetUp there is no document to touch, though CloseDocFrame() still runs.
    if (g_wxStarted) doc->ToolManager()->m_activeHolder = nullptr;
    CloseDocFrame();
  }

  void Drive(const std::function<void(CToolLibraryDlg *)> &steps) {
    // The steps are captured by value because the hook outlives this call. It stays in place until
    // the next Drive() replaces it.
    doc->ToolHost()->runDialog = [steps](CToolLibraryDlg *dialog) {
      // ShowModal() blocks, so the steps are queued before it and run once its event loop turns.
      wxTheApp->CallAfter([steps, dialog] {
        steps(dialog);
        // Steps that pressed OK have ended the modal loop already, and a second press is skipped.
        // A failed ASSERT inside the steps only returns from them, so the dialog is still closed
        // here.
        if (dialog->IsModal()) press(dialog, wxID_CANCEL);
      });
      return dialog->ShowModal();
    };
  }

  // Opens the library by the menu command; `steps` runs while it is shown.
  void RunLibrary(const std::function<void(CToolLibraryDlg *)> &steps) {
    Drive(steps);
    wxMenuBar *bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // The event below goes straight to the frame and would work without a menu item, so the item's
    // presence is checked separately.
    ASSERT_NE(bar->FindItem(WxCommandId(ID_TOOL_CREATE_DRILL)), nullptr);
    wxCommandEvent event(wxEVT_MENU, WxCommandId(ID_TOOL_CREATE_DRILL));
    frame->ProcessWindowEvent(event);
    guitest::pumpWx();
  }

  // Makes a tap through the dialog and selects it.
  void MakeTap() {
    // OK ends the dialog, so the tap stays the active tool when this returns.
    RunLibrary([&](CToolLibraryDlg *dialog) {
      clickTool(dialog, 33202);
      press(dialog, TOOL_DLG_SAVE_AS_NEW);
      press(dialog, wxID_OK);
    });
  }

  std::string ToolPane() const {
    return frame->StatusBar()->GetStatusText(StatusPaneIndex(ID_INDICATOR_TOOL)).utf8_string();
  }
};

TEST_F(DrillToolLibraryWindow, MenuCommandTapSaveAsNewSelectToolWithHolder) {
  // The checks inside the steps prove nothing if the dialog never opens; this flag is tested
  // afterwards.
  bool opened = false;
  RunLibrary([&](CToolLibraryDlg *dialog) {
    opened = true;
    EXPECT_EQ(dialog->GetTitle(), "Create/Select Drill Tool");
    // An empty inch document: the Drill pane with its defaults, Save as New alone enabled.
    EXPECT_TRUE(dialog->Pane(DTOOL_DRILL)->IsShown());
    EXPECT_EQ(dialog->Pane(DTOOL_DRILL)->GetId(), 745);
    EXPECT_EQ(dialog->List()->GetId(), 2076);
    EXPECT_EQ(dialog->List()->GetItemCount(), 0);
    EXPECT_TRUE(enabled(dialog, TOOL_DLG_SAVE_AS_NEW));
    EXPECT_FALSE(enabled(dialog, TOOL_DLG_SAVE_EDITS));
    EXPECT_FALSE(enabled(dialog, TOOL_DLG_DELETE));
    EXPECT_FALSE(enabled(dialog, wxID_OK));
    // Pairs of box id and expected text. Later checks tie some of them to the saved tool: 1606 and
    // 1608 become the holder's shankWidth and holderLength, and 1625 the flute length.
    const std::pair<int, const char *> defaults[] = {{1023, "DrillTool1"}, {1606, "1"}, {1608, "1.5"},
                                                     {1625, "2.5"},       {1610, "4"}, {1612, "0.5"},
                                                     {1611, "120"}};
    for (const auto &[id, text] : defaults) EXPECT_EQ(value(dialog, id), text) << id;
    EXPECT_EQ(box(dialog, 1273), nullptr) << "no thread pitch on a drill";
    // Six buttons with their commands' tool tips; the dialog's own controls by their ids.
    const std::pair<int, const char *> tips[] = {{33200, "Drill"}, {33207, "Center Drill"}, {33208, "Reamer"},
                                                 {33202, "Tap"},   {33193, "Bore"},         {33194, "Reverse Bore"}};
    for (const auto &[command, tip] : tips)
      EXPECT_EQ(dialog->ToolBar()->GetToolShortHelp(CToolLibraryDlg::ToolId(command)), tip) << command;
    EXPECT_TRUE(dialog->ToolBar()->GetToolState(CToolLibraryDlg::ToolId(33200)));
    for (int id : {2077, 2078, 2079, 2080, 2081, 2085, 2082, 2083, 2084})
      EXPECT_NE(dialog->FindWindow(id), nullptr) << id;

    // Every pane fits the group it shows in.
    for (int kind : dialog->Model()->Kinds()) {
      SCOPED_TRACE(kind);
      // Hidden panes are measured too, as the best size does not depend on being shown. A pane
      // larger than the group would be cut off.
      const wxSize best = dialog->Pane(kind)->GetBestSize();
      const wxSize group = dialog->FindWindow(1597)->GetClientSize();
      EXPECT_GE(group.GetWidth(), best.GetWidth());
      EXPECT_GE(group.GetHeight(), best.GetHeight());
    }

    clickTool(dialog, 33202);
    EXPECT_TRUE(dialog->Pane(DTOOL_TAP)->IsShown());
    EXPECT_FALSE(dialog->Pane(DTOOL_DRILL)->IsShown());
    EXPECT_EQ(value(dialog, 1023), "TapTool1");
    EXPECT_EQ(value(dialog, 1273), "0.05");
    // The box holds a diameter and the tool keeps a radius: 0.375 is saved as 0.1875, checked
    // below.
    box(dialog, 1612)->ChangeValue("0.375");

    press(dialog, TOOL_DLG_SAVE_AS_NEW);
    EXPECT_EQ(dialog->List()->GetItemCount(), 1);
    EXPECT_EQ(dialog->List()->GetItemText(0), "TapTool1");
    // The saved tool is now the one shown, so saving it as new goes off while saving edits and
    // selecting it come on.
    EXPECT_FALSE(enabled(dialog, TOOL_DLG_SAVE_AS_NEW));
    EXPECT_TRUE(enabled(dialog, TOOL_DLG_SAVE_EDITS));
    EXPECT_TRUE(enabled(dialog, wxID_OK));
    press(dialog, wxID_OK);
    EXPECT_FALSE(dialog->IsModal());
  });
  ASSERT_TRUE(opened);
  EXPECT_EQ(Log(), "") << "no message";
  CToolMan *tools = doc->ToolManager();
  ASSERT_EQ(tools->m_tools.size(), 1u);
  ToolRef *made = tools->m_tools[0].get();
  ASSERT_EQ(tools->m_activeTool, made);
  ASSERT_NE(made->holder, nullptr);
  EXPECT_EQ(tools->m_activeHolder, made->holder);
  EXPECT_DOUBLE_EQ(made->holder->shankWidth, 1);
  EXPECT_DOUBLE_EQ(made->holder->holderLength, 1.5);
  // The cast is unchecked; the kind compared below confirms that the tool is a tap.
  const auto *tap = static_cast<const DrillTool *>(made->tool);
  EXPECT_STREQ(tap->name, "TapTool1");
  EXPECT_EQ(tap->kind, DTOOL_TAP);
  EXPECT_DOUBLE_EQ(tap->radius, 0.1875);
  EXPECT_EQ(tap->units, 0);
  EXPECT_EQ(tap->toolNumber, 1);
  // rfind() from position 0 tests for a prefix, so the pane may carry more text after the name.
  EXPECT_EQ(ToolPane().rfind("TapTool1", 0), 0u) << ToolPane();

  // Opening again from the menu shows the Drill pane; Close leaves no active tool and no holder.
  RunLibrary([&](CToolLibraryDlg *dialog) {
    EXPECT_TRUE(dialog->Pane(DTOOL_DRILL)->IsShown());
    // The tap is still stored, but the list holds tools of the pane's kind and there is no drill.
    // With nothing shown to keep, closing clears the active tool.
    EXPECT_EQ(dialog->List()->GetItemCount(), 0);
  });
  EXPECT_EQ(tools->m_activeTool, nullptr);
  EXPECT_EQ(tools->m_activeHolder, nullptr);
}

TEST_F(DrillToolLibraryWindow, ARefusedCheckSavesNothing) {
  RunLibrary([&](CToolLibraryDlg *dialog) {
    // Three attempts are refused for different reasons and the fourth is accepted. The pane keeps
    // its other values in between, so each attempt changes just the boxes named.
    box(dialog, 1625)->ChangeValue("5");   // flute longer than the tool
    press(dialog, TOOL_DLG_SAVE_AS_NEW);
    EXPECT_EQ(dialog->List()->GetItemCount(), 0);
    EXPECT_NE(Log().find("Flute length should be smaller than the tool length."), std::string::npos) << Log();
    // As long as the tool: the check passes, the tool module refuses it (62133, not 62667).
    box(dialog, 1625)->ChangeValue("4");
    // The log grows from message to message; it is emptied so that the earlier flute message
    // cannot satisfy or spoil the next search.
    std::ofstream(log, std::ios::trunc).close();
    press(dialog, TOOL_DLG_SAVE_AS_NEW);
    EXPECT_EQ(dialog->List()->GetItemCount(), 0);
    EXPECT_EQ(Log().find("Flute length"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Invalid tool definition!"), std::string::npos) << Log();
    // 3.5 is below the tool length of 4, so the flute check passes and the holder check is
    // reached: 0.4 is less than the tool's diameter of 0.5.
    box(dialog, 1625)->ChangeValue("3.5");
    box(dialog, 1606)->ChangeValue("0.4");
    press(dialog, TOOL_DLG_SAVE_AS_NEW);
    EXPECT_EQ(dialog->List()->GetItemCount(), 0);
    EXPECT_NE(Log().find("Holder diameter should be larger than the tool diameter."), std::string::npos) << Log();
    // Equality is allowed here, while a flute as long as the tool was refused above.
    box(dialog, 1606)->ChangeValue("0.5");   // as wide as the tool: accepted
    press(dialog, TOOL_DLG_SAVE_AS_NEW);
    EXPECT_EQ(dialog->List()->GetItemCount(), 1) << Log();
  });
  CToolMan *tools = doc->ToolManager();
  ASSERT_EQ(tools->m_tools.size(), 1u);
  const auto *drill = static_cast<const DrillTool *>(tools->m_tools[0]->tool);
  EXPECT_DOUBLE_EQ(drill->fluteLength, 3.5);
  EXPECT_DOUBLE_EQ(tools->m_tools[0]->holder->shankWidth, 0.5);
  // Close: the tool shown last is still the active one, with its holder.
  EXPECT_EQ(tools->m_activeTool, tools->m_tools[0].get());
  EXPECT_EQ(tools->m_activeHolder, tools->m_tools[0]->holder);
}

TEST_F(DrillToolLibraryWindow, EditingAToolOpensItsPaneAndSavesEdits) {
  MakeTap();
  CToolMan *tools = doc->ToolManager();
  ASSERT_EQ(tools->m_tools.size(), 1u);
  ToolRef *tap = tools->m_tools[0].get();
  // Cleared so that the active tool and holder found at the end can only come from the edit.
  tools->m_activeTool = nullptr;
  tools->m_activeHolder = nullptr;
  Drive([&](CToolLibraryDlg *dialog) {
    // The command is the drill one, yet the pane follows the kind of the tool being edited.
    EXPECT_TRUE(dialog->Pane(DTOOL_TAP)->IsShown());
    EXPECT_EQ(dialog->List()->GetItemCount(), 1);
    EXPECT_TRUE(enabled(dialog, TOOL_DLG_SAVE_EDITS));
    box(dialog, 1023)->ChangeValue("M12 Tap");
    box(dialog, 1606)->ChangeValue("1.25");
    // This box belongs to the dialog and not to a pane, hence FindWindow(). Its value ends up in
    // adjustRegister.
    dynamic_cast<wxTextCtrl *>(dialog->FindWindow(2079))->ChangeValue("12");
    press(dialog, TOOL_DLG_SAVE_EDITS);
    EXPECT_EQ(dialog->List()->GetItemText(0), "M12 Tap");
    press(dialog, wxID_OK);
  });
  bool changed = false;
  // The edit call opens the dialog itself, which is why only Drive() was used above and not the
  // menu.
  ToolRef *active = doc->ToolHost()->editToolOn(ID_TOOL_CREATE_DRILL, tap, &changed);
  // The tool is edited in place: the same ToolRef comes back, so pointers to it stay valid.
  EXPECT_EQ(active, tap);
  EXPECT_TRUE(changed);
  EXPECT_EQ(tools->m_activeHolder, tap->holder);
  const auto *edited = static_cast<const DrillTool *>(tap->tool);
  EXPECT_STREQ(edited->name, "M12 Tap");
  EXPECT_EQ(edited->adjustRegister, 12);
  EXPECT_DOUBLE_EQ(tap->holder->shankWidth, 1.25);
  EXPECT_EQ(Log(), "") << "no message";
}

TEST_F(DrillToolLibraryWindow, OnlyAClickShowsATool) {
  RunLibrary([&](CToolLibraryDlg *dialog) {
    press(dialog, TOOL_DLG_SAVE_AS_NEW);
    // SetValue() sends a text event and ChangeValue() does not. That event turns Save as New back
    // on after the first save; without it the next press would fail on a disabled button.
    box(dialog, 1023)->SetValue("Second");   // typed: Save as New on
    box(dialog, 1612)->ChangeValue("0.25");
    press(dialog, TOOL_DLG_SAVE_AS_NEW);
    ASSERT_EQ(dialog->List()->GetItemCount(), 2);
    wxListCtrl *list = dialog->List();
    // Sends the selection event alone, which lets the test decide whether a key event comes before
    // it.
    auto select = [&](int n) {
      wxListEvent event(wxEVT_LIST_ITEM_SELECTED, list->GetId());
      event.SetEventObject(list);
      event.SetIndex(n);
      list->ProcessWindowEvent(event);
    };
    select(0);   // a click
    EXPECT_EQ(value(dialog, 1023), "DrillTool1");
    // A key moves the selection: the pane keeps the tool shown.
    wxListEvent key(wxEVT_LIST_KEY_DOWN, list->GetId());
    key.SetEventObject(list);
    list->ProcessWindowEvent(key);
    // Coming after a key event, this selection is ignored: the pane and the model both stay on
    // tool 0.
    select(1);
    EXPECT_EQ(value(dialog, 1023), "DrillTool1");
    EXPECT_EQ(dialog->Model()->selected, 0);
    // The key's effect lasts until the queued events have run. Running them here makes the next
    // selection count as a click.
    wxTheApp->ProcessPendingEvents();
    select(1);   // a click again
    EXPECT_EQ(value(dialog, 1023), "Second");
    EXPECT_EQ(value(dialog, 1612), "0.25");
  });
  EXPECT_EQ(Log(), "") << "no message";
}

}  // namespace
