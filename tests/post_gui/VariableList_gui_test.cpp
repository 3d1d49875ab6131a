// The variables list window on a display: it follows its edges when resized, keeps its minimum,
// and inserts the chosen name into the edit that was right-clicked.
#include "post/ZQPostGen/PpgSheetModel.h"
#include "post/ZQPostGen/PpgIds.h"
#include "post/ZQPostGen/wx/VariableListDlg.h"

#include "core/status.h"
#include "post/Tab.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stopwatch.h>

#include <functional>

namespace {

// Drives a real variables window and a multiline edit under a hand-started wxWidgets application
// whose main loop is never entered. The fixture builds a sheet model, a parent frame and the list
// window filled from the model's explanation table, so the tests can compare rows with that table.
// Window events therefore move only while pumpUntil yields, whereas events the tests build
// themselves are handled at once.
class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Runs pending window events until the condition holds or the time (ms) has passed.
bool pumpUntil(const std::function<bool()> &done, long ms = 2000) {
  wxStopWatch watch;
  while (!done() && watch.Time() < ms) {
    // Passing true makes a nested call return quietly instead of raising an assertion when a yield
    // is already running.
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  // Asked once more, so a condition met during the last pass still counts after the time has run
  // out.
  return done();
}

struct ListWindow : ::testing::Test {
  PpgSheetModel sheet;
  wxFrame *frame = nullptr;
  CVariableListDlg *list = nullptr;
  void SetUp() override {
    ASSERT_EQ(sheet.Init(), ST_OK);
    frame = new wxFrame(nullptr, wxID_ANY, "sheet", wxDefaultPosition, wxSize(500, 400));
    frame->Show();
    list = new CVariableListDlg();
    ASSERT_TRUE(list->Create(frame));
    list->SetTable(sheet.explanationTable);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when either pointer may still be null.
    if (list) list->Destroy();
    if (frame) frame->Destroy();
    // Destroy only queues a top-level window for deletion; this condition never holds, so events
    // run for the full 100 ms and the deletion can happen before the next test.
    pumpUntil([] { return false; }, 100);
  }
};

TEST_F(ListWindow, ListsTheExplanations) {
  ASSERT_EQ(list->list()->GetItemCount(), TabCount(sheet.explanationTable));
  EXPECT_EQ(list->list()->GetItemText(0, 0).utf8_string(), TabAt(sheet.explanationTable, 0)->name);
  EXPECT_EQ(list->list()->GetItemText(0, 1).utf8_string(), TabAt(sheet.explanationTable, 0)->text);
}

TEST_F(ListWindow, ResizedListFollowsItsEdgesAndKeepsItsMinimum) {
  list->Show();
  ASSERT_TRUE(pumpUntil([&] { return list->IsShownOnScreen(); }));
  const wxRect listBefore = list->list()->GetRect();
  const wxSize clientBefore = list->GetClientSize();
  const wxRect addBefore = list->FindWindow(ppgid::kListAdd)->GetRect();
  list->SetSize(list->GetSize() + wxSize(120, 80));
  ASSERT_TRUE(pumpUntil([&] { return list->GetClientSize() != clientBefore; }));
  // The list may be laid out after the client size has changed. The result is ignored because the
  // expectations below report a list that did not move.
  pumpUntil([&] { return list->list()->GetRect() != listBefore; });
  // Measured rather than taken as 120 by 80, since the window manager may grant another size.
  const wxSize grow = list->GetClientSize() - clientBefore;
  const wxRect listAfter = list->list()->GetRect();
  EXPECT_EQ(listAfter.GetLeft(), listBefore.GetLeft());
  EXPECT_EQ(listAfter.GetTop(), listBefore.GetTop());
  EXPECT_EQ(listAfter.GetWidth(), listBefore.GetWidth() + grow.GetWidth());
  EXPECT_EQ(listAfter.GetHeight(), listBefore.GetHeight() + grow.GetHeight());
  EXPECT_EQ(list->FindWindow(ppgid::kListAdd)->GetRect(), addBefore);
  // Far too small: the window stops at its minimum.
  list->SetSize(wxSize(40, 40));
  pumpUntil([&] { return false; }, 300);
  EXPECT_GE(list->GetSize().GetHeight(), 200);
  EXPECT_GE(list->GetSize().GetWidth(), list->GetMinSize().GetWidth());
  // The minimum width must leave the help button's right edge inside the window.
  EXPECT_GT(list->GetMinSize().GetWidth(), list->FindWindow(ppgid::kListHelp)->GetRect().GetRight());
}

TEST_F(ListWindow, RightClickShowsTheListAndActivationInsertsAtTheCaret) {
  wxPanel *page = new wxPanel(frame);
  auto *edit = new CVarEdit();
  edit->Create(page, ppgid::kRapidBlock, "[G_CODE]\n", wxPoint(5, 5), wxSize(300, 80), wxTE_MULTILINE);
  wxPoint shownAt;
  edit->onRightClick = [&](CVarEdit *e, const wxPoint &at) {
    shownAt = at;
    list->SetTarget(e);
    list->Show();
  };
  // "[G_CODE]" has 8 characters, so the caret stands after the bracket and before the line break.
  edit->SetInsertionPoint(8);
  wxMouseEvent click(wxEVT_RIGHT_DOWN);
  click.SetEventObject(edit);
  click.SetPosition(wxPoint(10, 12));
  edit->ProcessWindowEvent(click);
  EXPECT_TRUE(list->IsShown());
  EXPECT_EQ(list->target(), edit);
  EXPECT_EQ(shownAt, edit->ClientToScreen(wxPoint(10, 12)));

  // The row of [NEXT_X], activated as a double click does.
  long row = list->list()->FindItem(-1, "[NEXT_X]");
  ASSERT_GE(row, 0);
  // The activation event below is given no row index, so the selection is what marks the row.
  list->list()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, ppgid::kVariableList);
  activate.SetEventObject(list->list());
  list->list()->GetEventHandler()->ProcessEvent(activate);
  EXPECT_EQ(edit->text(), "[G_CODE][NEXT_X]\n");
  // Undo and Undo All through the buttons.
  wxCommandEvent undo(wxEVT_BUTTON, ppgid::kListUndo);
  list->GetEventHandler()->ProcessEvent(undo);
  EXPECT_EQ(edit->text(), "[G_CODE]\n");
  // A second Undo reverses the first, so the inserted name comes back.
  list->GetEventHandler()->ProcessEvent(undo);
  EXPECT_EQ(edit->text(), "[G_CODE][NEXT_X]\n");
  wxCommandEvent undoAll(wxEVT_BUTTON, ppgid::kListUndoAll);
  list->GetEventHandler()->ProcessEvent(undoAll);
  EXPECT_EQ(edit->text(), "[G_CODE]\n");
}

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // The instance must be set before wxEntryStart, which would otherwise look for an application
  // class to create.
  wxApp::SetInstance(new TestApp());
  if (!wxEntryStart(argc, argv)) return 2;
  wxTheApp->CallOnInit();
  const int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
