// The document's posting and settings commands on a real document, with fake dialogs and a
// recording launcher.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/CommandRouting.h"
#include "app/DocCommands.h"
#include "app/DocOperations.h"
#include "app/DocStock.h"
#include "app/ProgramLauncher.h"
#include "app/RegistryReader.h"
#include "app/keltDoc1.h"
#include "core/bs.h"
#include "core/status.h"
#include "host/host.h"
#include "managers/mopman.h"
#include "model/CToolMan.h"
#include "support/tmpdir.h"

#include <wx/event.h>
#include <wx/sstream.h>

namespace {

using testsupport::TempDir;

// Stands in for the user: most answers are fixed, 1 for accept and 0 for cancel, and what the
// commands pass in is kept for the tests to inspect.
struct Dialogs : DocDialogs {
  std::vector<int> messages, errors;
  PostOptionsValues options;
  int optionsAnswer = 1;
  std::vector<std::vector<int>> popups;
  int Tolerances(double *, double *, double *, double) override { return 0; }
  // Sets the outer-diameter page to absolute 2; the other pages stay.
  int TurnClearances(ClearancePageValues *o, ClearancePageValues *, ClearancePageValues *) override {
    // A page the caller does not offer arrives as null.
    if (o) {
      o->mode = 3;
      o->absolute = 2;
    }
    return 1;
  }
  int CommandPreferences(int *, int *, int *) override { return 0; }
  int MachiningPreferences(int *, int *) override { return 0; }
  int TurnFeeds(int, MopFeeds *f, int) override {
    // A change of exactly 1 lets a test tell that the edited feeds were stored.
    f->cutFeed += 1;
    return 1;
  }
  int LoadFeeds(const LoadFeedsInputs &, MopFeeds *) override { return 1; }
  int SelectPostProcessor(PostSelection *) override { return 0; }
  int PostOptions(PostOptionsValues *v) override {
    // Swaps the two sets of values: the caller receives the prepared options, and the fake keeps
    // what the caller had passed in. A second call therefore hands back the values of the first,
    // unless the test sets options again.
    const PostOptionsValues seen = *v;
    *v = options;
    options = seen;
    return optionsAnswer;
  }
  int AskAptSourcePath(const std::string &, std::string *) override { return 0; }
  int DisplayPreferences() override { return 0; }
  void TableRotationParams() override { ++tableRotation; }
  // The comma expression counts the call and then returns 1.
  int ObjectProperties() override { return ++properties, 1; }
  int tableRotation = 0, properties = 0;
  void PopupCommands(const char *, const std::vector<std::pair<int, const char *>> &items) override {
    std::vector<int> ids;
    for (const auto &item : items) ids.push_back(item.first);
    popups.push_back(ids);
  }
  void Message(int id) override { messages.push_back(id); }
  void ErrorCode(int status) override { errors.push_back(status); }
};

struct Recording : ProgramLauncher {
  std::vector<std::vector<std::string>> started;
  std::vector<long> released;
  long Start(const std::vector<std::string> &argv, int) override {
    started.push_back(argv);
    // Handles are the running count of starts, so the first one is 1 and never 0.
    return long(started.size());
  }
  int Wait(long, int) override { return 0; }
  void Release(long h) override { released.push_back(h); }
};

// Builds a document whose commands talk to the fakes instead of real windows and processes. The
// commands object belongs to the document, and the fakes are lent to it by pointer.
struct DocFixture {
  TempDir dir;
  CKeltDoc doc;
  Dialogs dialogs;
  Recording launcher;
  DocCommands *commands = doc.Commands();
  DocFixture() {
    commands->SetDialogs(&dialogs);
    commands->SetLauncher(&launcher);
  }
  // The tolerances are global, not part of the document, so a test that switched to metric must
  // not leave them behind for the next one. The argument 0 selects inch.
  ~DocFixture() { bsInitTolerances(0); }
};

TEST(DocUnits, SwitchToMetricReplacesOperationsAndToolsAndSetsTheMetricTolerances) {
  DocFixture f;
  // A null entry is enough to make the tool list non-empty, so that the switch has something to
  // remove.
  f.doc.ToolManager()->m_tools.emplace_back(nullptr);
  f.commands->OnCommand(ID_UNITS_METRIC);
  EXPECT_EQ(f.doc.Settings().modelUnits, 1);
  EXPECT_TRUE(f.doc.Context()->millimetre);
  // With nothing selected this returns every operation, which after the switch is the single new
  // coordinate system.
  const std::vector<Mop *> all = f.commands->SelectedOrAllOperations();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->type, MOP_MACHINING_COORDINATES);
  EXPECT_TRUE(f.doc.ToolManager()->m_tools.empty());
  EXPECT_EQ(bsIsMetric(), 1);
  double machining = 0;
  // The value has to be read before bsInitTolerances(1), which overwrites it with the metric
  // default that it is compared with.
  bsGetTolerance(7, &machining);
  bsInitTolerances(1);
  double metricDefault = 0;
  bsGetTolerance(7, &metricDefault);
  EXPECT_DOUBLE_EQ(machining, metricDefault);
  f.commands->OnCommand(ID_UNITS_INCH);
  EXPECT_EQ(f.doc.Settings().modelUnits, 0);
  EXPECT_EQ(bsIsMetric(), 0);
}

TEST(DocPosting, BuiltInPostOfAllOperationsNamesTheOutputAfterTheFirst) {
  DocFixture f;
  f.commands->SwitchUnits(1);   // one "Set MCS" operation
  DocSettings &s = f.doc.Settings();
  s.outputFolder = f.dir.path;
  s.postProcessor = kPostAptCls;
  // With the dialog off, the post processor comes from the settings. The fake selection dialog
  // would answer 0, which is cancel.
  s.showPostDialog = 0;
  s.postNameExtension = ".cls";
  s.postViewer = "my viewer";
  EXPECT_EQ(f.commands->PostProcess(), POST_DONE);
  const std::vector<Mop *> all = f.commands->SelectedOrAllOperations();
  // The file name is the output folder, the name of the first operation and the configured
  // extension; the same path is written back into the operation.
  const std::string output = f.dir.at(std::string(all[0]->name) + ".cls");
  EXPECT_TRUE(std::filesystem::exists(output));
  EXPECT_STREQ(all[0]->outputPath, output.c_str());
  ASSERT_EQ(f.launcher.started.size(), 1u);
  // The viewer setting is split at blanks into program and arguments, and the output path is added
  // as one last argument.
  EXPECT_EQ(f.launcher.started[0], (std::vector<std::string>{"my", "viewer", output}));
  EXPECT_EQ(f.launcher.released, std::vector<long>{1});
}

TEST(DocPosting, PostListOptionsAndGenerator) {
  DocFixture f;
  std::filesystem::create_directories(f.dir.at("posts"));
  // The files are empty because only their names matter. Mill is created before Lathe so that the
  // sorted order below cannot come from the order of creation.
  for (const char *name : {"Mill B.spm", "Lathe A.spm", "notes.txt"}) std::ofstream(f.dir.at("posts/") + name) << "";
  DocSettings &s = f.doc.Settings();
  f.dialogs.options.postFolder = f.dir.at("posts");
  f.dialogs.options.postViewer = "view";
  f.dialogs.options.postInteractively = 0;
  f.dialogs.options.showPostDialog = 0;
  f.dialogs.options.listing = 1;
  s.postViewer = "before";
  f.commands->OnCommand(ID_SET_POST_OPTIONS);
  EXPECT_EQ(f.dialogs.options.postViewer, "before");   // the page got the document's values
  EXPECT_EQ(f.dialogs.options.listing, 0);
  EXPECT_EQ(s.postFolder, f.dir.at("posts"));
  EXPECT_EQ(s.postViewer, "view");
  EXPECT_EQ(s.postInteractively, 0);
  EXPECT_EQ(s.showPostDialog, 0);
  EXPECT_EQ(f.commands->Listing(), 1);
  // The two built-in posts come first, then the .spm files sorted and without their extension;
  // notes.txt is left out.
  EXPECT_EQ(f.commands->ListPostProcessors(),
            (std::vector<std::string>{kPostAptCls, kPostCammGl, "Lathe A", "Mill B"}));
  // Cancel keeps everything.
  f.dialogs.optionsAnswer = 0;
  // After the first swap the fake returns "before" in the values, but with the answer 0. The
  // document must ignore them, so the viewer stays "view".
  f.commands->OnCommand(ID_SET_POST_OPTIONS);
  EXPECT_EQ(s.postViewer, "view");

  // The generator gets the post folder as one argument, blanks and all.
  f.commands->OnCommand(ID_POST_GENERATOR);
  ASSERT_EQ(f.launcher.started.size(), 1u);
  EXPECT_EQ(f.launcher.started[0].size(), 2u);
  EXPECT_EQ(f.launcher.started[0][1], f.dir.at("posts"));
  // Only the last nine characters are compared, since the folder in front depends on where the
  // program is installed.
  EXPECT_EQ(f.launcher.started[0][0].substr(f.launcher.started[0][0].size() - 9), "ZQPostGen");
}

TEST(DocPosting, OutsideProgramsWithoutThePackageAndCommandsWithoutAVerifier) {
  DocFixture f;
  wxStringInputStream empty{wxString()};
  // An empty registry text has no entry for the outside package, so its install folder cannot be
  // found, whatever the machine running the test has.
  f.commands->SetRegistry(std::make_unique<RegistryReader>(empty));
  bool enabled = true;
  ASSERT_EQ(f.commands->OnUpdate(ID_DNC_TO_MACHINE, &enabled), 1);
  EXPECT_FALSE(enabled);
  for (int id : {ID_POST_TO_MCU, ID_GCODE_ANALYSER}) {
    // Set back to true each time, so that a false can only have been written by this OnUpdate
    // call.
    enabled = true;
    f.commands->OnUpdate(id, &enabled);
    EXPECT_FALSE(enabled) << id;
  }
  f.commands->OnCommand(ID_GCODE_EDITOR);   // no install folder: nothing happens
  f.commands->OnCommand(ID_DNC_TO_MACHINE);
  EXPECT_TRUE(f.launcher.started.empty());
  EXPECT_TRUE(f.dialogs.errors.empty());
  f.commands->OnCommand(ID_SHOP_DOCS);
  EXPECT_EQ(f.dialogs.messages, std::vector<int>{POST_MSG_UNDER_CONSTRUCTION});
  f.commands->OnCommand(ID_CAM_UTILITIES);
  ASSERT_EQ(f.dialogs.popups.size(), 1u);
  // The id 0 stands between the generator and the outside programs as a menu separator.
  EXPECT_EQ(f.dialogs.popups[0], (std::vector<int>{ID_POST_GENERATOR, 0, ID_DNC_TO_MACHINE, ID_GCODE_EDITOR,
                                                   ID_GCODE_ANALYSER}));
}

TEST(DocSettingsCommands, ClearanceAndFeedsOfTheUnitMode) {
  DocFixture f;
  f.commands->SwitchUnits(1);
  EXPECT_EQ(f.commands->ClearanceControl(), 1);
  // The first argument is the unit system. The fake changed the outer-diameter page of the metric
  // set to mode 3, and the inch set must stay at 0.
  EXPECT_EQ(f.commands->TurnClearance(1, 0)->mode, 3);
  EXPECT_EQ(f.commands->TurnClearance(0, 0)->mode, 0);
  MopFeeds *current = f.doc.OperationDocument()->CurrentFeeds(1);
  const double cut = current->cutFeed;
  // Whether a feeds table was loaded depends on the program folder of the test run, so both
  // outcomes are accepted: with a table the feed grows by 1, without one it stays and a message
  // appears.
  const int haveTable = f.doc.FeedsTableUnits() >= 0;
  EXPECT_EQ(f.commands->SetFeedsSpeeds(), haveTable);
  EXPECT_DOUBLE_EQ(current->cutFeed, haveTable ? cut + 1 : cut);
  if (!haveTable) {
    EXPECT_EQ(f.dialogs.messages, std::vector<int>{PREF_MSG_NO_FEEDS_TABLE});
  }
}

}  // namespace

namespace {

TEST(DocSettingsCommands, FaceClearanceAloneAndTheDialogsOfOtherPartsAreReached) {
  DocFixture f;
  // Zeroed first, so that a stamp other than 0 proves that the call wrote it.
  ClearancePlane face{};
  EXPECT_EQ(f.commands->EditFaceClearancePlane(&face), 0);   // unchanged, still restamped
  EXPECT_NE(face.stamp, 0);
  f.commands->OnCommand(ID_TABLE_ROTATION_PARAMS);
  f.commands->OnCommand(ID_OBJECT_PROPERTIES);
  EXPECT_EQ(f.dialogs.tableRotation, 1);
  EXPECT_EQ(f.dialogs.properties, 1);
  bool enabled = true;
  f.commands->OnUpdate(ID_OBJECT_PROPERTIES, &enabled);
  EXPECT_FALSE(enabled);   // nothing selected
  f.commands->OnUpdate(ID_TABLE_ROTATION_PARAMS, &enabled);
  EXPECT_FALSE(enabled);   // no objects
}

TEST(DocSettingsCommands, ClearanceControlNeedsObjectsOrAStock) {
  DocFixture f;
  const std::string previous = AppTempFolder();
  // The temp folder is a setting of the whole process. It points into the fixture's own directory
  // while the stock exists, and the old value is put back once the stock is freed.
  AppSetTempFolder(f.dir.path + "/");
  bool enabled = true;
  f.commands->OnUpdate(ID_CLEARANCE_CONTROL, &enabled);
  EXPECT_FALSE(enabled) << "an empty part without stock";
  ASSERT_EQ(f.doc.StockCommands()->CreateStockAroundBox({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 20, 5), 0);
  // The flag is still false from the first query, so true must come from this call; the next query
  // then has to turn it back to false.
  f.commands->OnUpdate(ID_CLEARANCE_CONTROL, &enabled);
  EXPECT_TRUE(enabled) << "a stock alone";
  f.commands->OnUpdate(ID_TABLE_ROTATION_PARAMS, &enabled);
  EXPECT_FALSE(enabled);
  f.doc.StockCommands()->FreeStock();
  AppSetTempFolder(previous);
}

TEST(DocSettingsCommands, ClearanceMaximaFromTheModelAndTheStock) {
  ClearancePlane c{};
  c.partMaximum = c.stockMaximum = -1;
  BBox empty;
  // An initialised box without points counts as empty. The -1 must survive, because an empty model
  // has no height to offer.
  bsInitBox(&empty);
  PrefSetClearanceMaxima(&c, &empty, nullptr);
  EXPECT_DOUBLE_EQ(c.partMaximum, -1);
  // A box lists its minimum corner before its maximum, so the tops are 3 and 4.5. Without a stock,
  // the stock maximum falls back to the model's 3.
  const BBox model{0, 0, -5, 10, 10, 3}, stock{-1, -1, -6, 11, 11, 4.5};
  PrefSetClearanceMaxima(&c, &model, nullptr);
  EXPECT_DOUBLE_EQ(c.partMaximum, 3);
  EXPECT_DOUBLE_EQ(c.stockMaximum, 3);
  PrefSetClearanceMaxima(&c, &model, &stock);
  EXPECT_DOUBLE_EQ(c.stockMaximum, 4.5);
}

TEST(DocPosting, ViewerDefaultsToTheDesktopOpener) {
  std::string viewer = "old";
  // The old value is replaced, not kept as a preference.
  DocDefaultPostViewer(&viewer);
  EXPECT_EQ(viewer, "xdg-open");   // no DNC package in the program folder
}

}  // namespace

namespace {

TEST(DocCommandBinding, MenuAndUpdateEventsOfTheDocumentReachTheCommands) {
  DocFixture f;
  // Events carry the translated wx id, so the document has to map it back before its commands
  // recognise it.
  wxCommandEvent menu(wxEVT_MENU, WxCommandId(ID_SHOP_DOCS));
  EXPECT_TRUE(f.doc.ProcessEvent(menu));
  EXPECT_EQ(f.dialogs.messages, std::vector<int>{POST_MSG_UNDER_CONSTRUCTION});
  struct Case {
    int id;
    bool enabled;
  } cases[] = {{ID_TOLERANCES, true}, {ID_POST_TO_MCU, false}, {ID_APT_CL_SOURCE, false}, {ID_CAM_UTILITIES, true}};
  for (const Case &c : cases) {
    wxUpdateUIEvent update(WxCommandId(c.id));
    EXPECT_TRUE(f.doc.ProcessEvent(update)) << c.id;
    // The enabled flag of a new update event is already false, so this check is what tells a
    // command that was disabled from one that nobody answered.
    EXPECT_TRUE(update.GetSetEnabled()) << c.id;
    EXPECT_EQ(update.GetEnabled(), c.enabled) << c.id;
  }
  // Busy: only the commands that need nothing more stay enabled.
  BeginBusy();
  wxUpdateUIEvent feeds(WxCommandId(ID_SET_FEEDS_SPEEDS));
  f.doc.ProcessEvent(feeds);
  EXPECT_FALSE(feeds.GetEnabled());
  EndBusy();
}

}  // namespace
