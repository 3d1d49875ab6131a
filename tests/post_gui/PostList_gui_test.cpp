// The post list on a display: it lists a folder's definitions, Edit needs a selection and opens the
// sheet on the selected file, a Save As in the sheet is listed and selected when the sheet closes,
// Browse lists the chosen file's folder and opens it, a broken file never reaches the sheet.
#include "post/ZQPostGen/wx/PostListDlg.h"
#include "post/ZQPostGen/wx/StartupSplash.h"

#include "core/status.h"
#include "post/ZQPostGen/PpgIds.h"
#include "post/ppg.h"
#include "post_gui/gui_pump.h"
#include "post_gui/sheet_script.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace ppgid;
using testsupport::HelpLog;
using testsupport::pressButton;
using testsupport::ScriptedSheet;

namespace {

// Creates, fills, writes and frees a definition within one call, so nothing is left for the caller
// to release. The ASSERT_EQ leaves only this helper when creation fails; the calling test goes on
// without the file. The two version numbers are set after ppgSetDefaults so that the defaults
// cannot replace them.
void writeDefinition(const std::string &path) {
  PostDefinition *p = nullptr;
  ASSERT_EQ(ppgCreatePost(&p), ST_OK);
  ppgSetDefaults(p);
  p->INFORMATION.Version = 3.0;
  p->INFORMATION.MacroVersion = 1.02;
  EXPECT_NE(ppgWriteFile(path.c_str(), p), 0);
  ppgFreePost(&p);
}

// The real dialog with its blocking parts overridden: message boxes go into a list, the file
// dialog answers from openPath, and the sheet runs without a modal loop. A test can therefore
// press a button and check the result on the next line.
class ScriptedList : public CPostListDlg {
 public:
  explicit ScriptedList(HelpLog *log) : CPostListDlg(std::make_unique<testsupport::RecordingHelp>(log)), log_(log) {}
  std::vector<std::string> messages;
  std::string openPath;  // empty: Browse is cancelled
  // Called by RunSheet once the sheet is shown and initialised, and thus the place to press the
  // sheet's own buttons. Left empty, RunSheet returns with the sheet untouched.
  std::function<void(ScriptedSheet *)> whileOpen;
  std::vector<std::string> opened;  // path and caption of every sheet shown
  // Set as soon as a sheet is made, even if RunSheet never follows; the broken file test depends
  // on that to read the sheet's messages.
  ScriptedSheet *lastSheet = nullptr;

 protected:
  void Message(const std::string &text) override { messages.push_back(text); }
  bool AskOpenPath(std::string *chosen) override {
    if (openPath.empty()) return false;
    *chosen = openPath;
    return true;
  }
  CPPGPropertySheet *MakeSheet() override { return lastSheet = new ScriptedSheet(log_); }
  void RunSheet(CPPGPropertySheet *sheet) override {
    opened.push_back(sheet->model().path + " | " + sheet->GetTitle().utf8_string());
    sheet->Show();
    sheet->InitSheet();
    // The cast holds because MakeSheet creates nothing but ScriptedSheet objects.
    if (whileOpen) whileOpen(static_cast<ScriptedSheet *>(sheet));
  }

 private:
  HelpLog *log_;
};

struct ListDialog : ::testing::Test {
  testsupport::TempDir dir;
  HelpLog help;
  ScriptedList *dialog = nullptr;
  void SetUp() override {
    writeDefinition(dir.at("mill.spm"));
    // The upper-case extension and the text file below test the filter: the expected list is lathe
    // and mill, so case does not matter and notes.txt stays out.
    writeDefinition(dir.at("lathe.SPM"));
    std::ofstream(dir.at("notes.txt")) << "x";
    dialog = new ScriptedList(&help);
    ASSERT_TRUE(dialog->Create(nullptr, dir.path));
    dialog->Show();
  }
  void TearDown() override {
    if (dialog) dialog->Destroy();
    // The predicate is never true, so this pumps events for the full 100 ms. wx deletes a
    // destroyed top-level window later from the event loop, and that has to happen while help and
    // dir still exist.
    testsupport::pumpUntil([] { return false; }, 100);
  }
  wxListBox *list() { return wxDynamicCast(dialog->FindWindow(kListFiles), wxListBox); }
  std::string pathShown() { return wxDynamicCast(dialog->FindWindow(kListPath), wxTextCtrl)->GetValue().utf8_string(); }
  std::vector<std::string> titles() {
    std::vector<std::string> t;
    for (unsigned i = 0; i < list()->GetCount(); ++i) t.push_back(list()->GetString(i).utf8_string());
    return t;
  }
  void select(const std::string &title) {
    // SetStringSelection sends no event in wx, so the list box event is sent separately to let the
    // dialog react to the new selection.
    list()->SetStringSelection(title);
    testsupport::click(list(), wxEVT_LISTBOX);
  }
};

TEST_F(ListDialog, ListsTheFolderAndEditNeedsASelection) {
  EXPECT_EQ(titles(), (std::vector<std::string>{"lathe", "mill"}));
  EXPECT_EQ(pathShown(), dir.path);
  pressButton(dialog, kListEdit);
  EXPECT_EQ(dialog->messages, std::vector<std::string>{"Input File Name."});
  EXPECT_TRUE(dialog->opened.empty());

  select("mill");
  EXPECT_EQ(pathShown(), dir.at("mill.spm"));
  pressButton(dialog, kListEdit);
  EXPECT_EQ(dialog->opened, std::vector<std::string>{dir.at("mill.spm") + " | Post-Processor Generator   mill.spm"});
  pressButton(dialog, wxID_HELP);
  ASSERT_EQ(help.asked.size(), 1u);
  EXPECT_EQ(help.asked[0].second, kPostList);
}

TEST_F(ListDialog, SaveAsInTheSheetIsListedAndSelectedWhenItCloses) {
  select("mill");
  dialog->whileOpen = [&](ScriptedSheet *sheet) {
    sheet->saveAsPath = dir.at("turret.spm");
    // In this sheet wxID_CANCEL is the Save As button and wxID_APPLY is Close. The path set above
    // makes Save As go through, and closing afterwards raises no question because the change is
    // saved.
    pressButton(sheet, wxID_CANCEL);
    pressButton(sheet, wxID_APPLY);
    EXPECT_TRUE(sheet->closed());
  };
  pressButton(dialog, kListEdit);
  EXPECT_TRUE(std::filesystem::exists(dir.at("turret.spm")));
  EXPECT_EQ(titles(), (std::vector<std::string>{"lathe", "mill", "turret"}));
  EXPECT_EQ(list()->GetStringSelection(), "turret");
  EXPECT_EQ(pathShown(), dir.at("turret.spm"));
}

TEST_F(ListDialog, BrowseListsTheChosenFolderAndOpensTheFile) {
  std::filesystem::create_directory(dir.at("other"));
  writeDefinition(dir.at("other/b.spm"));
  writeDefinition(dir.at("other/a.spm"));
  pressButton(dialog, kListBrowse);  // cancelled: nothing changes
  EXPECT_EQ(titles(), (std::vector<std::string>{"lathe", "mill"}));
  EXPECT_TRUE(dialog->opened.empty());
  dialog->openPath = dir.at("other/b.spm");
  pressButton(dialog, kListBrowse);
  EXPECT_EQ(titles(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(list()->GetStringSelection(), "b");
  EXPECT_EQ(dialog->opened, std::vector<std::string>{dir.at("other/b.spm") + " | Post-Processor Generator   b.spm"});
}

TEST_F(ListDialog, ABrokenDefinitionNeverReachesTheSheet) {
  std::ofstream(dir.at("broken.spm")) << "//not a post definition\r\n";
  // The folder was read before broken.spm was written, so the list has to be filled again before
  // the file can be selected.
  dialog->FillList();
  select("broken");
  pressButton(dialog, kListEdit);
  EXPECT_TRUE(dialog->opened.empty());
  // The sheet object was made and reported the failure itself, but RunSheet was not reached:
  // opened is empty while lastSheet holds the message.
  ASSERT_NE(dialog->lastSheet, nullptr);
  EXPECT_EQ(dialog->lastSheet->messages, std::vector<std::string>{dir.at("broken.spm") + "   is Broken"});
}

}  // namespace

namespace {

// The splash state is static and shared by the whole process, so the test sets the switch first
// and turns it off again at the end. A second ShowSplash within the 150 ms returns false and
// leaves the first window current; the 3000 ms limit only leaves room for a slow display.
TEST(Splash, OneAtATimeAndGoneAfterItsTime) {
  CStartupSplash::EnableSplash(false);
  EXPECT_FALSE(CStartupSplash::ShowSplash(nullptr));
  CStartupSplash::EnableSplash(true);
  CStartupSplash::SetSplashTime(150);
  ASSERT_TRUE(CStartupSplash::ShowSplash(nullptr));
  wxWindow *first = CStartupSplash::Current();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(CStartupSplash::ShowSplash(nullptr));
  EXPECT_EQ(CStartupSplash::Current(), first);
  EXPECT_TRUE(testsupport::pumpUntil([] { return CStartupSplash::Current() == nullptr; }, 3000));
  CStartupSplash::EnableSplash(false);
}

}  // namespace
