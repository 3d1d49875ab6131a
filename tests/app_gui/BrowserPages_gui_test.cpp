// The geometry page and the operations information page in a window of this process: two curves
// selected in the real tree control are selected in the model and announced to the views; the
// Print button prints the operations over the expected number of pages into a PostScript file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/dcps.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "app/BrowserBar.h"
#include "app/GeomView.h"
#include "app/KeltView.h"
#include "app/MopsInfoPage.h"
#include "app/ToolView.h"
#include "app/keltDoc1.h"
#include "app_gui/print_to_file.h"
#include "app_gui/wx_session.h"
#include "managers/mopman.h"
#include "model/MDataBase.h"
#include "model/tool_build.h"
#include "support/tmpdir.h"
#include "support/trace_build.h"

namespace {

// Tests three browser pages through their real controls: selecting curves in the geometry tree,
// printing the operation table, and renaming a tool. Each test builds its page on a fresh document
// and frame, sends events to the control, and compares the result in the document with what the
// control shows. A recording view attached to the same document notes which hints go round and who
// sent them. The teardown order matters, because that view belongs to the fixture and outlives the
// document.
bool g_wxStarted = false;

// A view of the document that records the hints it receives and their sender.
class RecordingView : public wxView {
public:
  std::vector<std::pair<int, wxView *>> hints;
  void OnDraw(wxDC *) override {}
  // The cast gives null for a missing hint or one of another class, and such updates are not
  // recorded.
  void OnUpdate(wxView *sender, wxObject *hint) override {
    if (const auto *h = dynamic_cast<const ViewHint *>(hint)) hints.emplace_back(h->Hint(), sender);
  }
  bool OnClose(bool) override { return true; }
};

class PagesWindow : public ::testing::Test {
protected:
  static void SetUpTestSuite() { g_wxStarted = guitest::startWxForSuite<PagesWindow>(); }

  void SetUp() override {
    if (!g_wxStarted) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    doc = new CKeltDoc();
    frame = new wxFrame(nullptr, wxID_ANY, "pages", wxDefaultPosition, wxSize(360, 520));
  }

  void TearDown() override {
    if (!g_wxStarted) return;
    if (recorder.GetDocument()) {
      // The recorder is a member of the fixture and must not be left to the document. It is taken
      // from the list directly because wxDocument's RemoveView by default may delete a document
      // that has no views left. Its document pointer is then cleared, as a view's destructor goes
      // back to its document.
      doc->GetViews().DeleteObject(&recorder);
      recorder.SetDocument(nullptr);
    }
    frame->Destroy();
    guitest::pumpWx();
    // The model objects, including those in the trash list, are cleared while the document still
    // exists and after the windows showing them are gone.
    doc->DataBase()->Clear(int(MODEL_ALL_OBJECTS) | int(MODEL_LIST_TRASH), true);
    delete doc;
  }

  // ASSERT leaves this helper only, so a test goes on after a failure here with fewer operations
  // than it asked for.
  void AddOperations(int count) {
    CMopMan *man = doc->OperationManager();
    for (int i = 0; i < count; ++i) {
      Mop *op = nullptr;
      const std::string name = "Op" + std::to_string(i);
      ASSERT_EQ(mopCreateMill(MOP_PARALLEL_FINISHING, name.c_str(), nullptr, man->DefaultCut(MOP_PARALLEL_FINISHING, 0),
                              man->DefaultEngRet(MOP_PARALLEL_FINISHING, 0), &clearance, &feeds, nullptr, nullptr, &op),
                0);
      man->AddOperation(op);
    }
  }

  CKeltDoc *doc = nullptr;
  wxFrame *frame = nullptr;
  RecordingView recorder;
  ClearancePlane clearance{};
  MopFeeds feeds{};
};

// Sends press and release at the same point. The button is reported down for the press alone,
// while Ctrl is held through both.
void Click(wxGenericTreeCtrl *tree, const wxPoint &at, bool ctrl) {
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent e(type);
    e.SetPosition(at);
    e.SetLeftDown(type == wxEVT_LEFT_DOWN);
    e.SetControlDown(ctrl);
    e.SetEventObject(tree);
    tree->GetEventHandler()->ProcessEvent(e);
  }
}

TEST_F(PagesWindow, SelectingTwoCurvesInTheTreeSelectsThemInTheView) {
  MDataBase *db = doc->DataBase();
  std::vector<MCurve *> curves;
  for (int i = 0; i < 3; ++i) {
    auto *curve = new MCurve(testsupport::traceOf({{0.0, double(i)}, {5.0, double(i)}}), db);
    db->AddCurve(curve);
    curves.push_back(curve);
  }
  auto *bar = new CBrowserBar(frame, doc);
  frame->Show();
  bar->SelectPage(BROWSER_PAGE_SETUP);
  // The document is set before the view is added, and TearDown uses that pointer to tell whether
  // there is anything to detach.
  recorder.SetDocument(doc);
  doc->AddView(&recorder);
  ViewHint rebuild(6, nullptr);
  doc->UpdateAllViews(nullptr, &rebuild);
  CGeomView *view = bar->GeometryView();
  ASSERT_NE(view, nullptr);
  GeomTreeModel &tree = view->Geometry();
  ASSERT_EQ(tree.Children(tree.CurvesGroup()).size(), 3u);
  // Items in a collapsed group have no place on screen. The group is opened in the model, Sync
  // carries this to the control, and then the icons can be located.
  tree.Expand(tree.CurvesGroup());
  view->Sync();
  guitest::pumpWx();
  // The rebuild above has already produced hints; dropping them ties what follows to the clicks.
  recorder.hints.clear();

  auto icon = [&](const MCurve *curve) {
    wxRect rect;
    EXPECT_TRUE(view->Tree()->GetBoundingRect(view->ItemOf(tree.ItemOfObject(curve)), rect, true));
    return wxPoint(rect.x - 8, rect.y + rect.height / 2);   // the item's icon
  };
  // A plain click starts a new selection, and the Ctrl click adds to it. The first and third
  // curves are chosen so that selecting a whole range would wrongly include the second.
  Click(view->Tree(), icon(curves[0]), false);
  Click(view->Tree(), icon(curves[2]), true);
  guitest::pumpWx();

  EXPECT_EQ(db->m_selCurves.Objects(), (ObjectList{curves[0], curves[2]}));
  EXPECT_TRUE(view->Tree()->IsSelected(view->ItemOf(tree.ItemOfObject(curves[0]))));
  EXPECT_TRUE(view->Tree()->IsSelected(view->ItemOf(tree.ItemOfObject(curves[2]))));
  EXPECT_FALSE(view->Tree()->IsSelected(view->ItemOf(tree.ItemOfObject(curves[1]))));
  // The other views hear of it from the page, which itself ignores it.
  ASSERT_FALSE(recorder.hints.empty());
  EXPECT_EQ(recorder.hints.back(), std::make_pair(2002, static_cast<wxView *>(view)));
}

TEST_F(PagesWindow, ThePrintButtonPrintsTheOperationsOverTheExpectedPages) {
  AddOperations(70);
  auto *page = new CMopsInfoPage(frame, doc);
  frame->Show();
  guitest::pumpWx();
  // The operations (the new part's "Set MCS" too), the empty row, "Total".
  const int rows = static_cast<int>(doc->OperationManager()->OperationVector().size()) + 2;
  ASSERT_EQ(page->List()->GetItemCount(), rows);
  EXPECT_EQ(page->List()->GetItemText(rows - 1, 4), "Total");
  EXPECT_EQ(page->List()->GetBackgroundColour(), wxColour(255, 248, 157));

  testsupport::TempDir dir;
  const std::string path = dir.at("operations.ps");
  // Replaces the page's print step with one that writes to a file, so no print dialog appears and
  // the button's own handler is still used.
  page->print = [&](wxPrintout *printout) { return guitest::printToFile(printout, path); };
  wxCommandEvent press(wxEVT_BUTTON, MOPS_INFO_PRINT_ID);
  press.SetEventObject(page->PrintButton());
  page->PrintButton()->GetEventHandler()->ProcessEvent(press);

  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << "no file printed";
  std::stringstream text;
  text << in.rdbuf();
  int pages = 0;
  // PostScript output marks each page with "%%Page:". The colon matters, as it keeps the
  // "%%Pages:" line with the total from being counted.
  for (size_t at = text.str().find("%%Page:"); at != std::string::npos; at = text.str().find("%%Page:", at + 1))
    ++pages;
  const MopsInfoPages layout = page->LastPages();
  // Guards the division below against zero rows per page.
  ASSERT_GT(layout.rowsPerPage, 0);
  EXPECT_GE(layout.pageCount, 2) << rows << " rows do not fit one page";
  // Rounds up: if 30 rows fitted a page, 73 rows would need (73 + 29) / 30 = 3 pages. The next
  // check compares this count with the pages really found in the file.
  EXPECT_EQ(layout.pageCount, (rows + layout.rowsPerPage - 1) / layout.rowsPerPage);
  EXPECT_EQ(pages, layout.pageCount);
  EXPECT_NE(text.str().find("Page 1 of " + std::to_string(layout.pageCount)), std::string::npos);
}

TEST_F(PagesWindow, RenamingAToolInTheTreeRefusesANameInTheList) {
  modeltest::fillTools(doc->ToolManager());
  auto *bar = new CBrowserBar(frame, doc);
  frame->Show();
  bar->SelectPage(BROWSER_PAGE_TOOLS);
  ViewHint rebuild(6, nullptr);
  doc->UpdateAllViews(nullptr, &rebuild);
  guitest::pumpWx();
  CToolView *view = bar->ToolsView();
  ASSERT_NE(view, nullptr);
  ToolsTreeModel &tree = view->Tools();
  auto names = [&] {
    std::string s;
    for (const ToolPtr &t : doc->ToolManager()->m_tools) s += (s.empty() ? "" : " ") + std::string(toolNameOf(t.get()));
    return s;
  };
  ASSERT_EQ(names(), "Mill 10 Drill 6 CNMG Mill 8");
  // The first text already belongs to another tool, so list and tree must both stay as they were;
  // the second is free and must appear in both.
  const struct {
    const char *text;
    const char *list;
    const char *third;   // the tree's third tool item
  } cases[] = {{"Mill 10", "Mill 10 Drill 6 CNMG Mill 8", "CNMG"},
               {"Roughing insert", "Mill 10 Drill 6 Roughing insert Mill 8", "Roughing insert"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const int handle = tree.Children(tree.Root())[2];
    wxRect rect;
    ASSERT_TRUE(view->Tree()->GetBoundingRect(view->ItemOf(handle), rect, true));
    // The click lands on the icon, left of the label, and selects the tool the rename command
    // applies to.
    Click(view->Tree(), wxPoint(rect.x - 8, rect.y + rect.height / 2), false);
    view->RunCommand(TOOLS_CMD_RENAME);
    wxTextCtrl *edit = view->Tree()->GetEditControl();
    ASSERT_NE(edit, nullptr);
    edit->SetValue(c.text);
    // False accepts the text, so the refusal of a taken name comes from the view and not from a
    // cancelled edit.
    view->Tree()->EndEditLabel(view->ItemOf(handle), false);
    guitest::pumpWx();
    EXPECT_EQ(names(), c.list);
    // The third item is looked up again, so the check also holds if the rename has rebuilt the
    // tree with new handles.
    EXPECT_EQ(view->Tree()->GetItemText(view->ItemOf(tree.Children(tree.Root())[2])), c.third);
  }
}

}  // namespace
