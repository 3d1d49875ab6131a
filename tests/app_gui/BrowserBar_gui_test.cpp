// The browser bar in a window of this process: dragging an operation in the real tree control,
// the stock page's display switches, a new operation announced by the document, and the clearance
// items that open the turning clearance sheet on the operation's own record.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "app/BrowserBar.h"
#include "app/ChildPropertyPage.h"
#include "app/CutPropertySheet.h"
#include "app/DocOperations.h"
#include "app/KeltView.h"
#include "app/MopsView.h"
#include "app/keltDoc1.h"
#include "app_gui/wx_session.h"
#include "managers/mopman.h"
#include "model/CLayer.h"
#include "support/tmpdir.h"

namespace {

// Drives the browser bar with hand-made mouse, button and dialog events and compares three things:
// the operation list in the document, the tree model, and the labels the tree control really
// shows. Each test gets its own document, frame and bar, while the toolkit is started once for the
// suite and its success is kept in this flag. Changes reach the tree through view hints, so tests
// that add operations directly have to announce a rebuild before they look at labels. Modal sheets
// are answered by a hook that must exist before the sheet opens.
bool g_wxStarted = false;

class BrowserWindow : public ::testing::Test {
protected:
  // Runs once before the first test. It is static and has no fixture object to store its result
  // in, hence the global flag.
  static void SetUpTestSuite() { g_wxStarted = guitest::startWxForSuite<BrowserWindow>(); }

  void SetUp() override {
    // Skipping here leaves out the test body, but TearDown still runs, which is why it tests the
    // same flag before touching the null pointers.
    if (!g_wxStarted) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    doc = new CKeltDoc();
    frame = new wxFrame(nullptr, wxID_ANY, "browser", wxDefaultPosition, wxSize(320, 480));
    bar = new CBrowserBar(frame, doc);
    frame->Show();
    pump();
  }

  void TearDown() override {
    if (!g_wxStarted) return;
    // Destroy only queues the frame for deletion, and the pump carries it out. The document goes
    // last because the bar and its views were built on it.
    frame->Destroy();
    pump();
    delete doc;
  }

  static void pump() { guitest::pumpWx(); }

  // Makes a parallel finishing operation from the manager's default parameters and adds it to the
  // list. The views are not told, so callers follow with Rebuild. Failures are reported with
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  Mop *AddOperation(const char *name) {
    CMopMan *man = doc->OperationManager();
    Mop *op = nullptr;
    EXPECT_EQ(mopCreateMill(MOP_PARALLEL_FINISHING, name, nullptr, man->DefaultCut(MOP_PARALLEL_FINISHING, 0),
                            man->DefaultEngRet(MOP_PARALLEL_FINISHING, 0), &clearance, &feeds, nullptr, nullptr, &op),
              0);
    man->AddOperation(op);
    return op;
  }

  // Reads the order from the document. Compared with TreeLabels it tells whether a change reached
  // the model, the control, or both. The list starts with the part's own "Set MCS".
  std::string List() const {
    std::string s;
    for (Mop *op : doc->OperationManager()->OperationVector()) s += (s.empty() ? "" : " ") + std::string(op->name);
    return s;
  }

  // The order comes from the tree model but the texts come from the control, so a model change
  // that was not carried over to the control is noticed.
  std::string TreeLabels() const {
    CMopsView *view = bar->OperationsView();
    std::string s;
    const MopsTreeModel &m = view->Operations();
    for (int item : m.Children(m.OperationsRoot())) {
      s += (s.empty() ? "" : " ") + std::string(view->Tree()->GetItemText(view->ItemOf(item)).utf8_str());
    }
    return s;
  }

  // The last argument limits the rectangle to the label without the rest of the row. The call
  // fails for an item that is not visible, so the operations page must be in front and laid out
  // first.
  wxPoint LabelCentre(const Mop *op) const {
    CMopsView *view = bar->OperationsView();
    wxRect rect;
    EXPECT_TRUE(view->Tree()->GetBoundingRect(view->ItemOf(view->Operations().ItemOfOperation(op)), rect, true));
    return rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2);
  }

  int LabelWidth(const Mop *op) const {
    CMopsView *view = bar->OperationsView();
    wxRect rect;
    view->Tree()->GetBoundingRect(view->ItemOf(view->Operations().ItemOfOperation(op)), rect, true);
    return rect.width;
  }

  // Hands the event straight to the tree without moving the real pointer. The button state has to
  // be given with each event, as a motion event counts as dragging only while the button is
  // reported down.
  void Mouse(wxEventType type, const wxPoint &at, bool leftDown) {
    wxMouseEvent e(type);
    e.SetPosition(at);
    e.SetLeftDown(leftDown);
    e.SetEventObject(bar->OperationsView()->Tree());
    bar->OperationsView()->Tree()->GetEventHandler()->ProcessEvent(e);
  }

  // The views are updated before UpdateAllViews returns, so the hint can live on the stack. The
  // null sender means that no view is skipped as the origin.
  void Rebuild() {
    ViewHint h(6, nullptr);
    doc->UpdateAllViews(nullptr, &h);
    pump();
  }

  CKeltDoc *doc = nullptr;
  wxFrame *frame = nullptr;
  CBrowserBar *bar = nullptr;
  ClearancePlane clearance{};
  MopFeeds feeds{};
};

TEST_F(BrowserWindow, DraggingAnOperationBehindAnotherReordersTheList) {
  Mop *a = AddOperation("A");
  AddOperation("B");
  Mop *c = AddOperation("C");
  bar->SelectPage(BROWSER_PAGE_OPERATIONS);
  Rebuild();
  ASSERT_EQ(TreeLabels(), "Set MCS A B C");
  // Pressing the current item's label starts editing it: the drag starts on the icon.
  const wxPoint from = LabelCentre(a) - wxSize(LabelWidth(a) / 2 + 8, 0);
  const wxPoint to = LabelCentre(c);
  // The first click selects the item. The second press finds it selected already and stays
  // undecided between a click and a drag until the pointer moves.
  Mouse(wxEVT_LEFT_DOWN, from, true);
  Mouse(wxEVT_LEFT_UP, from, false);
  Mouse(wxEVT_LEFT_DOWN, from, true);   // on the selected item: pending
  EXPECT_TRUE(bar->OperationsView()->Operations().PendingSelect());
  Mouse(wxEVT_MOTION, from + wxSize(0, 20), true);   // past the drag distance: the drag begins
  EXPECT_TRUE(bar->OperationsView()->Operations().Dragging());
  Mouse(wxEVT_MOTION, to, true);
  // While dragging, the item under the pointer becomes the target; on release A is placed behind
  // it, so A B C turns into B C A.
  EXPECT_EQ(bar->OperationsView()->Operations().DropTarget(), bar->OperationsView()->Operations().ItemOfOperation(c));
  Mouse(wxEVT_LEFT_UP, to, false);
  pump();
  EXPECT_EQ(List(), "Set MCS B C A");
  EXPECT_EQ(TreeLabels(), "Set MCS B C A");
  // A capture left behind would keep sending the mouse to the tree after the drop.
  EXPECT_FALSE(bar->OperationsView()->Tree()->HasCapture());
}

TEST_F(BrowserWindow, RenameThroughTheLabelEditor) {
  Mop *a = AddOperation("A");
  AddOperation("B");
  bar->SelectPage(BROWSER_PAGE_OPERATIONS);
  Rebuild();
  CMopsView *view = bar->OperationsView();
  const wxPoint icon = LabelCentre(a) - wxSize(LabelWidth(a) / 2 + 8, 0);
  struct Case {
    const char *text;
    const char *name;
  };
  // The first text is already the name of the other operation, so it is refused and A keeps its
  // name. The second is free and taken. The refused case comes first, so the accepted one also
  // shows that a refusal does not block later renames.
  const Case cases[] = {{"B", "A"}, {"Finishing", "Finishing"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Clicking the icon selects the operation, which is the item the rename command then works on.
    Mouse(wxEVT_LEFT_DOWN, icon, true);
    Mouse(wxEVT_LEFT_UP, icon, false);
    ASSERT_TRUE(view->RunCommand(MOPS_CMD_RENAME));
    wxTextCtrl *edit = view->Tree()->GetEditControl();
    ASSERT_NE(edit, nullptr);
    edit->SetValue(c.text);
    // The false argument means the edit is accepted, as if Enter had been pressed, so a refusal
    // has to come from the view.
    view->Tree()->EndEditLabel(view->ItemOf(view->Operations().ItemOfOperation(a)), false);
    pump();
    EXPECT_STREQ(a->name, c.name);
    EXPECT_FALSE(view->Operations().Updating());
    EXPECT_EQ(TreeLabels(), std::string("Set MCS ") + c.name + " B");
  }
}

TEST_F(BrowserWindow, TheStockPageRestoresLayersGridAndToolpaths) {
  const uint8_t rgb[3] = {10, 20, 30};
  CLayerList *layers = doc->Layers();
  layers->Add("hidden", false, false, rgb, 0, true, false);
  layers->Add("shown", false, true, rgb, 0, true, false);
  layers->Add("also hidden", false, false, rgb, 0, true, false);
  DocSettings &s = doc->Settings();
  // The toolpaths are hidden from the start. Leaving the stock page must therefore bring back the
  // earlier values; simply showing everything again would fail.
  s.doStockViewChange = 1;
  s.hideGrid = 0;
  s.hideToolpath = 1;
  s.hideStock = 1;
  auto visible = [&] {
    std::string v;
    for (int i = 0; i < layers->GetCount(); ++i) v += layers->IsVisible(i) ? '1' : '0';
    return v;
  };
  const std::string before = visible();
  // The new document has one visible layer of its own, followed by the three added above: hidden,
  // shown, hidden.
  ASSERT_EQ(before, "1010");
  // SetSelection sends the page change events that a click on the tab would, and the switches hang
  // on those events.
  bar->Tabs()->SetSelection(BROWSER_PAGE_STOCK);   // as the user picks the tab
  pump();
  EXPECT_TRUE(bar->IsStockTabActive());
  EXPECT_EQ(visible(), "0000");
  EXPECT_EQ(s.hideGrid, 1);
  EXPECT_EQ(s.hideToolpath, 1);
  EXPECT_EQ(s.hideStock, 0);
  EXPECT_EQ(bar->PageToolBarId(), 335);
  bar->Tabs()->SetSelection(BROWSER_PAGE_TOOLS);
  pump();
  // The layers must return one by one to 1010; a restore that turned them all on would give 1111.
  EXPECT_EQ(visible(), before);
  EXPECT_EQ(s.hideGrid, 0);
  EXPECT_EQ(s.hideToolpath, 1);
  EXPECT_EQ(s.hideStock, 1);
  EXPECT_EQ(bar->PageToolBarId(), 522);
  EXPECT_EQ(bar->PageToolBar()->GetToolsCount(), 1u);
}

TEST_F(BrowserWindow, AnAnnouncedOperationGoesBehindTheSelectedOne) {
  AddOperation("A");
  Mop *b = AddOperation("B");
  AddOperation("C");
  bar->SelectPage(BROWSER_PAGE_OPERATIONS);
  Rebuild();
  const wxPoint at = LabelCentre(b);
  Mouse(wxEVT_LEFT_DOWN, at, true);
  Mouse(wxEVT_LEFT_UP, at, false);
  Mop *n = nullptr;
  CMopMan *man = doc->OperationManager();
  // The operation is created but not added to the manager here. The announcement alone has to put
  // it into the list, behind the selected B.
  ASSERT_EQ(mopCreateMill(MOP_PARALLEL_FINISHING, "N", nullptr, man->DefaultCut(MOP_PARALLEL_FINISHING, 0),
                          man->DefaultEngRet(MOP_PARALLEL_FINISHING, 0), &clearance, &feeds, nullptr, nullptr, &n),
            0);
  // Moving to another page first makes the later return to the operations page visible, and shows
  // that the selection in the tree still counts while its page is hidden.
  bar->SelectPage(BROWSER_PAGE_TOOLS);
  doc->OperationDocument()->UpdateAllViews(MOP_HINT_OPERATION_ADDED, n);
  pump();
  EXPECT_EQ(List(), "Set MCS A B N C");
  EXPECT_EQ(TreeLabels(), "Set MCS A B N C");
  EXPECT_TRUE(bar->IsOperationsPage());   // a new operation brings the operations page to the front
  // A changed operation does the same.
  bar->SelectPage(BROWSER_PAGE_SETUP);
  ViewHint changed(MOP_HINT_OPERATION_CHANGED, n);
  doc->UpdateAllViews(nullptr, &changed);
  EXPECT_TRUE(bar->IsOperationsPage());
}

// Answers the clearance sheet: records its page captions, picks "Stock Max + Dist." and types a
// stock distance into the edit given, then presses OK.
class ClearanceAnswer : public wxModalDialogHook {
public:
  // The hook is active exactly as long as the object lives, so each block below gets its own
  // answer and later dialogs are unaffected.
  explicit ClearanceAnswer(int stockEdit) : stockEdit_(stockEdit) { Register(); }
  ~ClearanceAnswer() override { Unregister(); }
  // Stays empty when no sheet opens, which the last case uses as its proof.
  std::vector<std::string> pages;

protected:
  int Enter(wxDialog *dialog) override {
    // Enter runs before the dialog's modal loop starts, so the answer is queued and carried out
    // inside the loop, when the dialog can be closed. The wxID_NONE returned below lets the dialog
    // open as usual.
    dialog->CallAfter([this, dialog] {
      auto *sheet = dynamic_cast<CCutPropertySheet *>(dialog);
      if (sheet) {
        for (int i = 0; i < sheet->GetPageCount(); ++i)
          pages.push_back(sheet->GetBookCtrl()->GetPageText(i).utf8_string());
        wxWindow *page = sheet->GetPage(0);
        if (auto *radio = dynamic_cast<wxRadioButton *>(page->FindWindow(1050))) {
          // SetValue changes the button without sending an event, so the click is sent by hand for
          // the page to react to the new choice.
          radio->SetValue(true);
          wxCommandEvent click(wxEVT_RADIOBUTTON, 1050);
          click.SetEventObject(radio);
          click.SetInt(1);
          radio->ProcessWindowEvent(click);
        }
        // ChangeValue sends no text event, so the 4 arrives in the record only if the sheet reads
        // the edit itself when OK is pressed.
        if (auto *edit = dynamic_cast<wxTextCtrl *>(page->FindWindow(stockEdit_))) edit->ChangeValue("4");
      }
      // A dialog without an OK button is cancelled, since otherwise its modal loop would wait for
      // a user and the test would hang. Other dialogs that have one are simply confirmed.
      auto *ok = dynamic_cast<wxButton *>(dialog->FindWindow(wxID_OK));
      if (!ok) {
        dialog->EndModal(wxID_CANCEL);
        return;
      }
      wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
      press.SetEventObject(ok);
      ok->ProcessWindowEvent(press);
    });
    return wxID_NONE;
  }
  void Exit(wxDialog *) override {}

private:
  int stockEdit_;
};

TEST_F(BrowserWindow, ClearanceItemsOpenTheTurningClearanceSheetOnTheOperationsRecord) {
  CMopMan *man = doc->OperationManager();
  // Finds the clearance entry below an operation; 0 stands for none, which the callers check
  // before double-clicking.
  auto clearanceItem = [&](const Mop *op) {
    const MopsTreeModel &m = bar->OperationsView()->Operations();
    for (int child : m.Children(m.ItemOfOperation(op)))
      if (m.InputKind(child) == MOPS_INPUT_CLEARANCE) return child;
    return 0;
  };
  // A turning operation that machines the inner diameter: the sheet holds the ID page alone,
  // bound to the operation's second record.
  TurnCutParams cut{};
  cut.approachType = 1;
  TurnEngRetParams engRet{};
  ClearancePlane od{}, id{}, face{};
  // All three records start at the same distance, so the 4 typed later shows which one the sheet
  // was bound to.
  od.stockDistance = id.stockDistance = face.stockDistance = 1;
  Mop *bore = nullptr;
  ASSERT_EQ(mopCreateTurn(MOP_TURN_FINISHING, "Bore", nullptr, &cut, &engRet, &od, &id, &face, &feeds, nullptr,
                          nullptr, &bore),
            0);
  man->AddOperation(bore);
  // A turn-drilling operation: the Face page on its one record.
  HoleCycleParams cycle{};
  HoleEngRetParams holeEngRet{};
  Mop *drill = nullptr;
  ASSERT_EQ(mopCreateDrill(MOP_TURN_DRILLING, "Drill", nullptr, &cycle, &holeEngRet, &clearance, &feeds, nullptr,
                           nullptr, &drill),
            0);
  man->AddOperation(drill);
  bar->SelectPage(BROWSER_PAGE_OPERATIONS);
  Rebuild();

  {
    ClearanceAnswer answer(1931);
    const int before = bore->turnClearance->inner.stamp;
    ASSERT_NE(clearanceItem(bore), 0);
    // The call does not return until the sheet has closed, so the captions and the record are
    // final afterwards.
    EXPECT_TRUE(bar->OperationsView()->Operations().DoubleClick(clearanceItem(bore)));
    pump();
    EXPECT_EQ(answer.pages, (std::vector<std::string>{"Turn ID"}));
    EXPECT_EQ(bore->turnClearance->inner.mode, 2);
    EXPECT_DOUBLE_EQ(bore->turnClearance->inner.stockDistance, 4);
    // The stamp must differ from the value saved before the sheet opened, which marks the record
    // as changed. The outer and face records have to keep mode and distance.
    EXPECT_NE(bore->turnClearance->inner.stamp, before);
    EXPECT_EQ(bore->turnClearance->outer.mode, 0);
    EXPECT_DOUBLE_EQ(bore->turnClearance->outer.stockDistance, 1);
    EXPECT_DOUBLE_EQ(bore->turnClearance->face.stockDistance, 1);
  }
  {
    // The face page has its own stock distance edit, hence another id. A drilling operation
    // carries one plain clearance record in place of the three turning ones.
    ClearanceAnswer answer(1934);
    ASSERT_NE(clearanceItem(drill), 0);
    EXPECT_TRUE(bar->OperationsView()->Operations().DoubleClick(clearanceItem(drill)));
    pump();
    EXPECT_EQ(answer.pages, (std::vector<std::string>{"Turn Face"}));
    ASSERT_NE(drill->clearance, nullptr);
    EXPECT_EQ(drill->clearance->mode, 2);
    EXPECT_DOUBLE_EQ(drill->clearance->stockDistance, 4);
  }
  // A machining side outside 0 to 2 opens nothing.
  bore->turnParams->cut.approachType = 3;
  {
    ClearanceAnswer answer(1931);
    bar->OperationsView()->Operations().DoubleClick(clearanceItem(bore));
    pump();
    EXPECT_TRUE(answer.pages.empty());
  }
}

}  // namespace
