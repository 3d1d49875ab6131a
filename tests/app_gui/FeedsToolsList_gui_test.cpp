// The tools list and the turning feeds dialogs in windows of this process: the tools browser's
// "&Tools List" prints a few tools on one page into a PostScript file; Set Turning Feeds/Speeds,
// opened by the document's command, converts per-minute feeds to per revolution once and refuses
// a zero cut feed with 62511; Load Feeds/Speeds copies its values and restamps the record.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <wx/dcps.h>
#include <wx/frame.h>
#include <wx/bookctrl.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "app/AppServices.h"
#include "app/BrowserBar.h"
#include "app/CutPropertySheet.h"
#include "app/DocCommands.h"
#include "app/DocOperations.h"
#include "app/ToolView.h"
#include "app/keltDoc1.h"
#include "app_gui/print_to_file.h"
#include "app_gui/wx_session.h"
#include "dialogs/CutTool.h"
#include "dialogs/FeedsSpeedsDlg.h"
#include "dialogs/FeedsSpeedsTable.h"
#include "dialogs/LoadFeedsSpeedsPage.h"
#include "dialogs/SetFeedsSpeedsPage.h"
#include "dialogs/SetTurnFeedsSpeedsDlg.h"
#include "dialogs/TurnLoadFeedsSpeeds.h"
#include "dialogs/TurnToolInfoPage.h"
#include "model/MDataBase.h"
#include "model/tool_build.h"
#include "support/tmpdir.h"

namespace {

// Runs the feeds and tools windows modally and works them from callbacks queued before the
// blocking call. A callback finds the open window by its type, sends control events, copies what
// it sees into locals of the test and closes the window; the call then returns and the test
// compares those locals with the feeds record, the printed file or the message log. The fixture
// points the program folder at a temporary directory holding small feeds tables, so the document
// has to be created after that.
bool g_wxStarted = false;

template <class Window>
Window *openWindow() {
  for (wxWindow *w : wxTopLevelWindows)
    if (auto *found = dynamic_cast<Window *>(w); found && found->IsShown()) return found;
  return nullptr;
}

void press(wxWindow *owner, int id) {
  wxWindow *button = owner->FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  // A command event climbs from the button to its parents, so a handler on the page or on the
  // sheet gets it. The button's enabled state is not looked at.
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

void choose(wxWindow *radio) {
  auto *button = dynamic_cast<wxRadioButton *>(radio);
  ASSERT_NE(button, nullptr);
  // SetValue() selects the button silently, so the event a click would send is built by hand
  // below.
  button->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
  event.SetEventObject(button);
  event.SetInt(1);
  button->GetEventHandler()->ProcessEvent(event);
}

// A file that cannot be opened reads as an empty string, which the callers' checks then catch.
std::string readFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FeedsToolsWindows : public ::testing::Test {
protected:
  static void SetUpTestSuite() { g_wxStarted = guitest::startWxForSuite<FeedsToolsWindows>(); }

  void SetUp() override {
    if (!g_wxStarted) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    std::filesystem::create_directory(dir.at("data"));
    const std::string table = "Turning\r\n{\r\nSteel Carbide 300 ft/min 0.004 in\r\n}\r\n";
    // Both tables get the same text, so the tests do not depend on which one the document's units
    // pick. Binary mode keeps the \r\n line ends as written.
    for (const char *name : {"data/SDFeedsSpeedsEng.txt", "data/SDFeedsSpeedsMet.txt"}) {
      std::ofstream out(dir.at(name), std::ios::binary);
      out << table;
    }
    // The folder and the environment variable belong to the whole process; TearDown puts the
    // folder back and removes the variable.
    savedFolder = AppProgramFolder();
    AppSetProgramFolder(dir.path);
    setenv("SPINDARA_MESSAGE_LOG", dir.at("messages.log").c_str(), 1);
    doc = new CKeltDoc();
    frame = new wxFrame(nullptr, wxID_ANY, "feeds and tools", wxDefaultPosition, wxSize(360, 520));
  }

  void TearDown() override {
    if (!g_wxStarted) return;
    // The frame and the windows in it go first, because the browser bar was given the document and
    // must not outlive it.
    frame->Destroy();
    guitest::pumpWx();
    doc->DataBase()->Clear(int(MODEL_ALL_OBJECTS) | int(MODEL_LIST_TRASH), true);
    delete doc;
    unsetenv("SPINDARA_MESSAGE_LOG");
    AppSetProgramFolder(savedFolder);
  }

  MopFeeds *currentFeeds() { return doc->OperationDocument()->CurrentFeeds(doc->Settings().modelUnits == 1 ? 1 : 0); }

  testsupport::TempDir dir;
  std::string savedFolder;
  CKeltDoc *doc = nullptr;
  wxFrame *frame = nullptr;
};

TEST_F(FeedsToolsWindows, ToolsListPrintsAFewToolsOnOnePage) {
  modeltest::fillTools(doc->ToolManager());
  auto *bar = new CBrowserBar(frame, doc);
  frame->Show();
  bar->SelectPage(BROWSER_PAGE_TOOLS);
  guitest::pumpWx();
  CToolView *view = bar->ToolsView();
  ASSERT_NE(view, nullptr);

  const std::string path = dir.at("tools.ps");
  bool sawSheet = false;
  // Start values that cannot pass the checks below, in case the callback never gets this far.
  int rows = -1, helpId = 0;
  wxString radius, orientation;
  wxColour background;
  TurnToolInfoPages layout;
  // Queued before RunCommand(), which does not return until the sheet is closed.
  wxTheApp->CallAfter([&] {
    auto *sheet = openWindow<CCutPropertySheet>();
    ASSERT_NE(sheet, nullptr);
    sawSheet = true;
    helpId = sheet->GetHelpId();
    auto *page = dynamic_cast<CTurnToolInfoPage *>(sheet->GetPage(0));
    ASSERT_NE(page, nullptr);
    rows = page->List()->GetItemCount();
    radius = page->List()->GetItemText(0, 3);
    orientation = page->List()->GetItemText(1, 2);
    background = page->List()->GetBackgroundColour();
    // Replaces the page's print step with one that writes to a file, so no printer is needed.
    page->print = [&](wxPrintout *printout) { return guitest::printToFile(printout, path); };
    press(page, TURN_TOOL_INFO_PRINT_ID);
    // Read before the sheet is cancelled, while the page still exists.
    layout = page->LastPages();
    press(sheet, wxID_CANCEL);
  });
  view->RunCommand(TOOLS_CMD_INFORMATION);
  ASSERT_TRUE(sawSheet) << "no sheet opened";
  EXPECT_EQ(helpId, 1219);
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(radius, "5.0000 in");
  EXPECT_EQ(orientation, "0 deg");
  EXPECT_EQ(background, wxColour(255, 248, 157));
  EXPECT_EQ(layout.pageCount, 1);

  const std::string text = readFile(path);
  ASSERT_FALSE(text.empty()) << "nothing printed";
  int pages = 0;
  // PostScript marks the start of a page with this comment. The colon keeps the page total,
  // written as %%Pages:, from being counted.
  for (size_t at = text.find("%%Page:"); at != std::string::npos; at = text.find("%%Page:", at + 1)) ++pages;
  EXPECT_EQ(pages, 1);
  // The last match is the footer; the space after the word skips the %%Page: marks. 11 is the
  // length of the text expected.
  const size_t footer = text.rfind("Page ");
  ASSERT_NE(footer, std::string::npos);
  EXPECT_EQ(text.substr(footer, 11), "Page 1 of 1");
  EXPECT_NE(text.find("CNMG"), std::string::npos);
}

TEST_F(FeedsToolsWindows, SetTurningFeedsConvertsOnceAndRefusesAZeroCutFeed) {
  ASSERT_NE(doc->FeedsTable(), nullptr);
  MopFeeds *feeds = currentFeeds();
  ASSERT_NE(feeds, nullptr);
  // Starts as feed per minute. At 1000 turns per minute a feed of 10 becomes 10 / 1000 = 0.01 per
  // revolution.
  feeds->feedPerRevolution = 0;
  feeds->constantSurfaceSpeed = 0;
  feeds->rapidTransfer = 1;
  feeds->spindleSpeed = 1000;
  feeds->maxSpindleSpeed = 3000;
  feeds->plungeFeed = feeds->approachFeed = feeds->engageFeed = feeds->cutFeed = feeds->retractFeed =
      feeds->departFeed = feeds->transferFeed = 10;
  const int stamp = feeds->stamp;
  frame->Show();

  bool sawDialog = false;
  wxString unit, firstClick, secondClick, afterRefusal;
  bool stillOpen = false;
  wxTheApp->CallAfter([&] {
    auto *dialog = openWindow<CSetTurnFeedsSpeedsDlg>();
    ASSERT_NE(dialog, nullptr);
    sawDialog = true;
    auto *cut = dynamic_cast<wxTextCtrl *>(dialog->Control(kSetTurnFeedsFeedIds[TURN_FEED_CUT]));
    choose(dialog->Control(SET_TURN_FEEDS_ID_PER_REV));
    firstClick = cut->GetValue();
    unit = dialog->FindWindow(SET_TURN_FEEDS_ID_PER_REV)->GetLabel();
    // Choosing the unit already in force must leave the values alone; a second division would give
    // 0.00001.
    choose(dialog->Control(SET_TURN_FEEDS_ID_PER_REV));
    secondClick = cut->GetValue();
    cut->ChangeValue("0");
    press(dialog, wxID_OK);
    // Still modal means that OK was refused. The zero also stays in the box for the user to
    // correct.
    stillOpen = dialog->IsModal();
    afterRefusal = cut->GetValue();
    // A valid value lets the second OK through, which ends the dialog and lets SetFeedsSpeeds()
    // return 1.
    cut->ChangeValue("0.01");
    press(dialog, wxID_OK);
  });
  EXPECT_EQ(doc->Commands()->SetFeedsSpeeds(), 1);
  ASSERT_TRUE(sawDialog) << "no dialog opened";
  EXPECT_EQ(firstClick, "0.01");
  EXPECT_EQ(secondClick, "0.01");
  EXPECT_EQ(unit, doc->Settings().modelUnits == 1 ? "MMPR" : "IPR");
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(afterRefusal, "0");
  // The expected message is looked up by its number, so its wording can change without breaking
  // the test.
  EXPECT_NE(readFile(dir.at("messages.log")).find(AppString(62511)), std::string::npos);
  EXPECT_EQ(feeds->feedPerRevolution, 1);
  EXPECT_DOUBLE_EQ(feeds->cutFeed, 0.01);
  // The cut feed was typed in, but this one is the result of the conversion, so a small tolerance
  // is allowed.
  EXPECT_NEAR(feeds->plungeFeed, 0.01, 1e-8);
  EXPECT_NE(feeds->stamp, stamp);
}

TEST_F(FeedsToolsWindows, LoadFeedsCopiesAndRestampsTheDefaults) {
  ASSERT_NE(doc->FeedsTable(), nullptr);
  MopFeeds *feeds = currentFeeds();
  ASSERT_NE(feeds, nullptr);
  const int stamp = feeds->stamp;
  frame->Show();
  bool sawPage = false, sawFeedsDialog = false;
  int stampAfterCopy = stamp;
  wxTheApp->CallAfter([&] {
    auto *sheet = openWindow<CCutPropertySheet>();
    ASSERT_NE(sheet, nullptr);
    auto *page = dynamic_cast<CTurnLoadFeedsSpeeds *>(sheet->GetPage(0));
    ASSERT_NE(page, nullptr);
    sawPage = true;
    // The feeds dialog opens on the copied record; it closes with Cancel.
    wxTheApp->CallAfter([&] {
      if (auto *dialog = openWindow<CSetTurnFeedsSpeedsDlg>()) {
        sawFeedsDialog = true;
        // Taken while the feeds dialog is still open, which shows that the copy itself changed the
        // stamp and not the dialog's OK.
        stampAfterCopy = feeds->stamp;
        press(dialog, wxID_CANCEL);
      }
    });
    // Copy opens the feeds dialog and waits for it, so the inner callback had to be queued first.
    // The sheet is cancelled once that dialog has gone.
    press(page, LOAD_FEEDS_ID_COPY);
    press(sheet, wxID_CANCEL);
  });
  doc->Commands()->LoadFeedsSpeeds();
  ASSERT_TRUE(sawPage);
  EXPECT_TRUE(sawFeedsDialog);
  EXPECT_NE(stampAfterCopy, stamp);
  // Cancelling the feeds dialog does not undo the copy: the record keeps the loaded values.
  EXPECT_EQ(feeds->feedPerRevolution, 1);
  EXPECT_GT(feeds->cutFeed, 0);
}

TEST_F(FeedsToolsWindows, TheWindowsNoCommandOpensWorkOverTheirModels) {
  frame->Show();
  // Set Feeds/Speeds: plunge 0 shows as twice the cut feed; OK writes and the procedure restamps.
  MopFeeds record{};
  record.cutFeed = 5;
  record.engageFeed = 3;
  record.spindleSpeed = 800;
  const int stamp = record.stamp;
  wxString plunge;
  wxTheApp->CallAfter([&] {
    auto *dialog = openWindow<CFeedsSpeedsDlg>();
    ASSERT_NE(dialog, nullptr);
    // Read before anything is edited: the cut feed of 5 gives 10 here.
    plunge = dialog->Controls().Edit(1196)->GetValue();
    dialog->Controls().Edit(1094)->ChangeValue("900");
    press(dialog, wxID_OK);
  });
  EXPECT_EQ(EditFeedsSpeeds(frame, &record, 0), 1);
  EXPECT_EQ(plunge, "10");
  EXPECT_EQ(record.spindleSpeed, 900);
  // Nobody typed a plunge feed; OK wrote the value the box was showing in place of the zero.
  EXPECT_EQ(record.plungeFeed, 10);
  EXPECT_NE(record.stamp, stamp);

  // The milling load page and the ratio page in one sheet; the tool page beside them.
  FILE *file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const std::string text = "Milling\n{\nSteel Carbide 300 ft/min 0.004 in\n}\n";
  std::fwrite(text.data(), 1, text.size(), file);
  // Writing left the position at the end, and the table would find nothing to read from there.
  std::rewind(file);
  // The table reads the file while it is constructed, so the file can be closed at once although
  // the table is used later.
  CFeedsSpeedsTable table(file);
  std::fclose(file);
  // The tools, like the table and the feeds record, are handed to the pages as plain pointers and
  // have to live until the sheet is done.
  ToolPtr mill = modeltest::millTool("Mill 10");
  ToolPtr mill8 = modeltest::millTool("Mill 8", 8);
  MopFeeds milling{};
  milling.cutFeed = 10;
  CCutPropertySheet sheet("Feeds");
  auto *load = new CLoadFeedsSpeedsPage(&table, 0, 0.5, 2, &milling);
  auto *ratios = new CSetFeedsSpeedsPage(&milling);
  auto *tool = new CCutTool({mill.get(), mill8.get()});
  // The order of adding gives the page numbers used by SetSelection() below: load 0, ratios 1,
  // tool 2.
  sheet.AddPage(load);
  sheet.AddPage(ratios);
  sheet.AddPage(tool);
  wxString cutFeed, engage, radius;
  wxTheApp->CallAfter([&] {
    cutFeed = load->Controls().Edit(1046)->GetValue();
    sheet.GetBookCtrl()->SetSelection(1);
    // SetValue() sends the text event that recalculates the feed: 0.33333 times the cut feed of 10
    // shows as 3.333.
    ratios->Controls().Edit(2189)->SetValue("0.33333");
    engage = ratios->Controls().Edit(1189)->GetValue();
    sheet.GetBookCtrl()->SetSelection(2);
    tool->List()->SetSelection(1);
    // Selecting a list entry from code sends no event, so the page is told to refresh. Entry 1 is
    // the second tool, made with 8, and its radius shows as 4.
    tool->ShowSelected();
    radius = dynamic_cast<wxStaticText *>(tool->FindWindow(1079))->GetLabel();
    press(&sheet, wxID_CANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(cutFeed, "18.0");
  EXPECT_EQ(engage, "3.333");
  EXPECT_EQ(radius, "4.000000");
}

}  // namespace
