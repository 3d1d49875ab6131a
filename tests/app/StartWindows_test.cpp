/*
 * Checks three start-up decisions without opening a window: whether a command line allows the
 * splash, what a getting-started button opens, and how its check box changes a stored int.
 * Requests to the desktop go through the StartLauncher interface. The tests pass a recording
 * version of it, then compare the lists and counter it filled.
 */
#include "app/StartWindows.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The word counts as a switch only behind '-' or '/', in either letter case shown and also after a
// file name. A leading slash alone proves nothing, since absolute paths start with one too.
TEST(StartWindows, AStartForAutomationOrEmbeddingShowsNoSplash) {
  struct Case {
    const char *line;
    bool allowed;
  } cases[] = {
      {"", true},
      {"/home/me/part.zqp", true},
      {"-i /tmp/job.txt", true},
      {"-Embedding", false},
      {"/Embedding", false},
      {"-automation", false},
      {"/Automation", false},
      {"/home/me/automation.zqp", true},   // a name, not a switch
      {"part.zqp -Embedding", false},
  };
  for (const Case &c : cases) EXPECT_EQ(SplashAllowedFor(c.line), c.allowed) << c.line;
}

// FileExists answers from the files set alone, so an empty set means every file is missing. Both
// open calls report success.
class RecordingLauncher : public StartLauncher {
public:
  std::set<std::string> files;
  std::vector<std::string> opened, addresses;
  int helps = 0;
  bool FileExists(const std::string &path) override { return files.count(path) != 0; }
  bool OpenDocument(const std::string &path) override {
    opened.push_back(path);
    return true;
  }
  bool OpenAddress(const std::string &address) override {
    addresses.push_back(address);
    return true;
  }
  void ShowHelp() override { ++helps; }
};

TEST(StartWindows, GettingStartedButtonsOpenWhatTheyNameWhenItIsThere) {
  RecordingLauncher none;
  const std::string folder = "/opt/spindara", help = "/opt/spindara/Help/HelpFile.htb";
  // The result 1 means the id is one of the buttons, not that something opened: tutorial and help
  // return 1 here although both files are missing. The unknown id 1 gives 0 below.
  for (int id : {ID_GS_FEATURES, ID_GS_TUTORIAL, ID_GS_HELP, ID_GS_WEB, ID_GS_MAIL})
    EXPECT_EQ(GettingStartedPress(id, folder, help, &none, nullptr), 1) << id;
  // Missing tutorial and help: nothing; the presentation goes to the desktop, which reports it.
  EXPECT_EQ(none.opened, std::vector<std::string>{folder + "/FeaturePresentation/SpindaraFeaturePresentation.htm"});
  EXPECT_EQ(none.helps, 0);
  EXPECT_EQ(none.addresses, (std::vector<std::string>{MakerHomePage(), std::string("mailto:") + MakerSupportMail()}));

  RecordingLauncher all;
  all.files = {folder + "/Tutorials/SpindaraGettingStartedGuide.pdf", help};
  GettingStartedPress(ID_GS_TUTORIAL, folder, help, &all, nullptr);
  GettingStartedPress(ID_GS_HELP, folder, help, &all, nullptr);
  EXPECT_EQ(all.opened, std::vector<std::string>{folder + "/Tutorials/SpindaraGettingStartedGuide.pdf"});
  EXPECT_EQ(all.helps, 1);
  EXPECT_EQ(GettingStartedPress(1, folder, help, &all, nullptr), 0);
}

TEST(StartWindows, TheCheckBoxFlipsTheSettingBetweenZeroAndOne) {
  struct Case {
    int before, after;
  } cases[] = {{0, 1}, {1, 0}, {5, 1}};   // a stray value counts as "show"
  for (const Case &c : cases) {
    int off = c.before;
    // This button needs no launcher and no paths, hence the null and the empty strings. Only 1
    // turns into 0; 5 becomes 1, where a plain logical not would give 0.
    EXPECT_EQ(GettingStartedPress(ID_GS_DONT_SHOW, "", "", nullptr, &off), 1);
    EXPECT_EQ(off, c.after) << c.before;
  }
}

}  // namespace
