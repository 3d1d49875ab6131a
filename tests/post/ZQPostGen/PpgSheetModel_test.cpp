/*
 * Exercises the post-definition sheet without a real window: a scripted PpgSheetUi supplies the
 * answers and records the calls, and a thin PpgSheetModel subclass can make a text copy fail on
 * demand. A typical test calls Init, sets the path, loads the file into sheet.post, moves it to
 * the pages, edits pages.fields there, and brings it back with PagesToPost or Save. Results are
 * compared as raw file bytes, with the expected bytes written by ppgWriteFile from the same
 * record. Tests that save work on a copy of the sample in a temporary folder, so the shared sample
 * is only read.
 */
#include "post/ZQPostGen/PpgSheetModel.h"

#include "core/array.h"
#include "core/status.h"
#include "post/MStr.h"
#include "post/Tab.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps each "\r\n" as it is on disk, which the byte comparisons and the searches for
// "\r\n" rely on. A file that cannot be opened yields an empty string, not an error.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces any existing file. The stream is flushed and closed when the function returns, so the
// caller can read or resize the file at once.
void spit(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

const std::string kSample = SPINDARA_TEST_DATA "/post/sample.spm";

// The sample file with its two version lines replaced.
std::string withVersions(const std::string &version, const std::string &macro) {
  std::string text = slurp(kSample);
  auto swap = [&](const std::string &key, const std::string &value) {
    // The key has to be in the sample: if it is not, at is npos and the replace throws
    // std::out_of_range, which stops the test instead of letting it run on unchanged text.
    size_t at = text.find(key);
    size_t end = text.find('\n', at);
    // The replaced range ends just before the '\n', so it takes the old '\r' with it and the new
    // text has to put one back. With "2.000" the line becomes "INFORMATION_Version = 2.000\r\n".
    text.replace(at, end - at, key + value + "\r");
  };
  swap("INFORMATION_Version = ", version);
  swap("INFORMATION_MacroVersion = ", macro);
  return text;
}

// A window that records what it was asked and answers from a script.
struct ScriptUi : PpgSheetUi {
  // Both lists grow over the life of the object; a test that counts the questions of a later call
  // clears them first.
  std::vector<std::string> messages, questions;
  bool yes = true;
  bool valid = true;
  bool confirmSaveAs = true;
  std::string saveAsPath;
  std::string caption;
  // -1 means EnableSave was not called yet; after that it holds the last state asked for, 0 or 1.
  int saveEnabled = -1;
  std::string askedFolder;
  void Message(const std::string &text) override { messages.push_back(text); }
  bool AskYesNo(const std::string &text) override {
    questions.push_back(text);
    return yes;
  }
  bool ValidateActivePage() override { return valid; }
  bool AskSaveAsPath(const std::string &folder, const std::string &, std::string *chosen) override {
    // Recorded before the cancel check, so a test can see the proposed folder even when the dialog
    // is cancelled. On cancel *chosen is left untouched.
    askedFolder = folder;
    if (!confirmSaveAs) return false;
    *chosen = saveAsPath;
    return true;
  }
  void SetCaption(const std::string &text) override { caption = text; }
  void EnableSave(bool on) override { saveEnabled = on ? 1 : 0; }
};

struct Sheet : PpgSheetModel {
  int failTextAfter = -1;  // copies allowed before the copy of a text fails
  bool CopyText(PtrArray *target, const std::string &text) override {
    // The counter stops at 0 and stays there: with 3, three copies succeed and the fourth and all
    // later ones fail. A negative value never reaches 0, so the default lets every copy through.
    if (failTextAfter == 0) return false;
    if (failTextAfter > 0) --failTextAfter;
    return PpgSheetModel::CopyText(target, text);
  }
};

// Writes the record to a scratch path, which must not be the sheet's own file since it gets
// overwritten. The check is an EXPECT because an ASSERT cannot be used in a function that returns
// a value.
std::string writtenBytes(const PostDefinition *post, const std::string &path) {
  EXPECT_EQ(ppgWriteFile(path.c_str(), post), 1);
  return slurp(path);
}

TEST(PpgSheetLoad, DecisionTable) {
  testsupport::TempDir dir;
  spit(dir.at("broken_header.spm"), "//not a post definition\r\nGENERAL_Extension = X\r\n");
  spit(dir.at("old_version.spm"), withVersions("2.000", "1.020"));
  spit(dir.at("old_macro.spm"), withVersions("3.000", "1.000"));
  spit(dir.at("both_old.spm"), withVersions("2.500", "1.000"));
  // Too large to be a post definition: the reader refuses it (a sparse file, cheap to make).
  spit(dir.at("damaged.spm"), slurp(kSample));
  // Growing the copy to 65 MiB leaves its valid first lines in place, so the refusal comes from
  // the size and not from the header.
  std::filesystem::resize_file(dir.at("damaged.spm"), std::uintmax_t(65) << 20);
  struct Case {
    const char *file;
    bool yes;
    bool opens;
    int modified;
    std::string message;   // path + this, or nothing
    std::string question;  // the version question, or nothing
  };
  // A missing file still opens, with a message, while a broken one does not. Accepting an old
  // version counts as a change (modified 1), because the record then differs from the file;
  // declining leaves the counter at 0.
  const Case cases[] = {
      {"missing.spm", true, true, 0, "   Cannot Read Default ", ""},
      {"broken_header.spm", true, false, 0, "   is Broken", ""},
      {"damaged.spm", true, false, 0, "   is Broken", ""},
      {"old_version.spm", true, true, 1, "",
       "Version Information\r\nFile Version : 2.00\r\nZQPost Version : 3.00\r\nDefault"},
      {"old_version.spm", false, false, 0, "",
       "Version Information\r\nFile Version : 2.00\r\nZQPost Version : 3.00\r\nDefault"},
      {"old_macro.spm", true, true, 1, "",
       "Version Information\r\nMacro version :1.00\r\nZQPostMacro Version:1.02\r\nDefault"},
      {"both_old.spm", true, true, 1, "",
       "Version Information\r\nFile Version : 2.50\r\nZQPost Version : 3.00\r\nMacro version :1.00\r\n"
       "ZQPostMacro Version:1.02\r\nDefault"},
      {"sample", true, true, 0, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.yes ? " yes" : " no"));
    // A fresh sheet and window for each case, so that no counter, message or question carries over
    // from the one before.
    Sheet sheet;
    ASSERT_EQ(sheet.Init(), ST_OK);
    // "sample" is a marker for the shared sample, not a file in the temporary folder.
    sheet.path = std::string(c.file) == "sample" ? kSample : dir.at(c.file);
    ScriptUi ui;
    ui.yes = c.yes;
    EXPECT_EQ(sheet.LoadFile(&ui), c.opens);
    EXPECT_EQ(sheet.modified, c.modified);
    if (c.message.empty()) {
      EXPECT_TRUE(ui.messages.empty());
    } else {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0], sheet.path + c.message);
    }
    if (c.question.empty()) {
      EXPECT_TRUE(ui.questions.empty());
    } else {
      ASSERT_EQ(ui.questions.size(), 1u);
      EXPECT_EQ(ui.questions[0], c.question);
    }
  }
}

TEST(PpgSheetLoad, MissingFileOpensWithTheDefaults) {
  testsupport::TempDir dir;
  Sheet sheet;
  ASSERT_EQ(sheet.Init(), ST_OK);
  sheet.path = dir.at("none.spm");
  ScriptUi ui;
  ASSERT_TRUE(sheet.LoadFile(&ui));
  // The expected values come from a second record filled by ppgSetDefaults, so the test need not
  // be edited when a default changes.
  PostDefinition *defaults = nullptr;
  ASSERT_EQ(ppgCreatePost(&defaults), ST_OK);
  ppgSetDefaults(defaults);
  EXPECT_EQ(sheet.post->GENERAL.Extension, defaults->GENERAL.Extension);
  EXPECT_EQ(sheet.post->MOTION.LinearBlock, defaults->MOTION.LinearBlock);
  ppgFreePost(&defaults);
}

// Every text gets its own lines (one of them empty: no lines); fields keep what they were given.
void fillTexts(PostDefinition *post) {
  for (int n = 0; n < kPpgTextCount; ++n) {
    PtrArray *text = *ppgTextSlot(post, n);
    // Text 7 is left as the sample loaded it.
    if (n == 7) continue;
    // The number of lines cycles through 1, 2 and 3. Text 8 gets 1 + 8 % 3 = 3 lines: "T8.0
    // [NEXT_X]", an empty one and "T8.2 [NEXT_X]". The empty line checks that blank lines inside a
    // text are not dropped.
    for (int line = 0; line < 1 + n % 3; ++line) {
      std::string value = "T" + std::to_string(n) + "." + std::to_string(line) + " [NEXT_X]";
      if (line == 1) value.clear();
      // The array stores pointers, so each line needs its own heap copy; value is gone at the end
      // of the pass.
      ASSERT_EQ(arrayAppendPtr(MStrDup(value), text), ST_OK);
    }
  }
}

TEST(PpgSheetPages, FullDefinitionSurvivesPagesAndBack) {
  testsupport::TempDir dir;
  Sheet sheet;
  ASSERT_EQ(sheet.Init(), ST_OK);
  sheet.path = kSample;
  ScriptUi ui;
  ASSERT_TRUE(sheet.LoadFile(&ui));
  fillTexts(sheet.post);
  sheet.post->GENERAL.XRegister = "U";
  sheet.post->CYCLES.ClearRegister = "Q";
  sheet.post->TOOLCHANGE.Use2DigitFormat = 1;
  // Taken before the pages are filled, so a loss in either direction shows up as a difference.
  // PagesToPost also sets the version numbers, so equality needs a sample that already carries the
  // current ones.
  const std::string before = writtenBytes(sheet.post, dir.at("before.spm"));
  sheet.PostToPages();
  ASSERT_EQ(sheet.PagesToPost(), ST_OK);
  EXPECT_EQ(writtenBytes(sheet.post, dir.at("after.spm")), before);
  // The rigid-tap texts are saved like every other cycle text.
  EXPECT_NE(before.find("T31.0 [NEXT_X]"), std::string::npos);
  EXPECT_NE(before.find("T32.0 [NEXT_X]"), std::string::npos);
  // Saving twice without changes writes the same file.
  ASSERT_EQ(sheet.PagesToPost(), ST_OK);
  EXPECT_EQ(writtenBytes(sheet.post, dir.at("again.spm")), before);
}

TEST(PpgSheetPages, StoringCutsToTheFieldsAndSetsTheVersions) {
  Sheet sheet;
  ASSERT_EQ(sheet.Init(), ST_OK);
  sheet.pages.fields.GENERAL.Extension = "ABCDEF";
  sheet.pages.fields.GENERAL.PrefixLetter = "Nxy";
  sheet.pages.fields.GENERAL.EndBlockCharacter = "";
  sheet.pages.fields.GENERAL.AbsCode = std::string(40, 'G');
  sheet.pages.fields.MOTION.LinearBlock = std::string(1500, 'b');
  // The round-trip test shows that 1 survives; a value that is neither 0 nor 1 is expected to be
  // stored as 0.
  sheet.pages.fields.TOOLCHANGE.Use2DigitFormat = 7;
  // The fields no page shows keep the record's values.
  sheet.post->GENERAL.XRegister = "W";
  // Page and record disagree on purpose: "W" must remain, which shows that the page's "V" was not
  // copied.
  sheet.pages.fields.GENERAL.XRegister = "V";
  ASSERT_EQ(sheet.PagesToPost(), ST_OK);
  const PostDefinition &p = *sheet.post;
  EXPECT_EQ(p.GENERAL.Extension, "ABC");
  EXPECT_EQ(p.GENERAL.PrefixLetter, "N");
  EXPECT_EQ(p.GENERAL.EndBlockCharacter, "");
  EXPECT_EQ(p.GENERAL.AbsCode, std::string(31, 'G'));
  EXPECT_EQ(p.MOTION.LinearBlock.size(), 1023u);
  EXPECT_EQ(p.TOOLCHANGE.Use2DigitFormat, 0);
  EXPECT_EQ(p.GENERAL.XRegister, "W");
  EXPECT_DOUBLE_EQ(p.INFORMATION.Version, 3.0);
  EXPECT_DOUBLE_EQ(p.INFORMATION.MacroVersion, 1.02);
}

struct SaveFixture : ::testing::Test {
  testsupport::TempDir dir;
  Sheet sheet;
  ScriptUi ui;
  // Loads a private copy of the sample and leaves one unsaved edit. PostToPages has to come before
  // the edit, since it fills the pages from the record and would overwrite it. Changed then brings
  // the counter to 1, the value the failure tests expect to find unchanged.
  void SetUp() override {
    ASSERT_EQ(sheet.Init(), ST_OK);
    spit(dir.at("post.spm"), slurp(kSample));
    sheet.path = dir.at("post.spm");
    ASSERT_TRUE(sheet.LoadFile(&ui));
    sheet.PostToPages();
    sheet.pages.fields.GENERAL.AbsCode = "G90X";
    sheet.Changed();
  }
};

TEST_F(SaveFixture, SaveWritesTheRecordAndClearsTheCounter) {
  ASSERT_TRUE(sheet.Save(&ui));
  EXPECT_EQ(sheet.modified, 0);
  EXPECT_EQ(ui.saveEnabled, 0);
  EXPECT_EQ(slurp(sheet.path), writtenBytes(sheet.post, dir.at("expected.spm")));
  EXPECT_NE(slurp(sheet.path).find("GENERAL_AbsCode = G90X\r\n"), std::string::npos);
}

TEST_F(SaveFixture, FailedValidationOrTextCopyWritesNothing) {
  const std::string old = slurp(sheet.path);
  // A failed validation ends both kinds of save without any message, unlike the failed copy below,
  // which reports a writing error.
  ui.valid = false;
  EXPECT_FALSE(sheet.Save(&ui));
  EXPECT_FALSE(sheet.SaveAs(&ui));
  EXPECT_TRUE(ui.messages.empty());
  ui.valid = true;
  // The fourth text copy fails, partway through storing the pages, so the old file must still be
  // whole afterwards.
  sheet.failTextAfter = 3;
  EXPECT_FALSE(sheet.Save(&ui));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], "Writing error!!\n" + sheet.path);
  EXPECT_EQ(sheet.modified, 1);
  EXPECT_EQ(ui.saveEnabled, 1);
  EXPECT_EQ(slurp(sheet.path), old);
}

TEST_F(SaveFixture, WriteFailureReportsAndKeepsTheCounter) {
  // A missing parent folder makes the write fail for every user, even one whom file permissions do
  // not stop.
  sheet.path = dir.at("no_such_folder/post.spm");
  EXPECT_FALSE(sheet.Save(&ui));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], "Writing error!!\n" + sheet.path);
  EXPECT_EQ(sheet.modified, 1);
}

TEST_F(SaveFixture, CancelledSaveAsWritesNothing) {
  const std::string old = slurp(sheet.path);
  ui.confirmSaveAs = false;
  EXPECT_FALSE(sheet.SaveAs(&ui));
  EXPECT_EQ(ui.askedFolder, dir.path);
  EXPECT_EQ(slurp(sheet.path), old);
  EXPECT_EQ(sheet.path, dir.at("post.spm"));
  EXPECT_EQ(sheet.modified, 1);
  // The folder listing also shows that no temporary or half-written file was left behind.
  EXPECT_EQ(dir.files(), std::vector<std::string>{"post.spm"});
}

TEST_F(SaveFixture, SaveAsWritesTheNewFileAndRenamesTheSheet) {
  const std::string old = slurp(sheet.path);
  ui.saveAsPath = dir.at("new name.spm");
  ASSERT_TRUE(sheet.SaveAs(&ui));
  EXPECT_EQ(sheet.path, ui.saveAsPath);
  EXPECT_EQ(ui.caption, "Post-Processor Generator   new name.spm");
  // The file the sheet was loaded from keeps its old bytes; only the new one receives the edit.
  EXPECT_EQ(slurp(dir.at("post.spm")), old);
  EXPECT_NE(slurp(ui.saveAsPath).find("GENERAL_AbsCode = G90X\r\n"), std::string::npos);
  EXPECT_EQ(sheet.modified, 0);
}

TEST_F(SaveFixture, CloseAsksOnlyWhileModified) {
  ui.yes = false;
  EXPECT_FALSE(sheet.Close(&ui));
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0], "Data(s) have changed.\nDo you want to exit?");
  ui.yes = true;
  EXPECT_TRUE(sheet.Close(&ui));
  ASSERT_TRUE(sheet.Save(&ui));
  ui.questions.clear();
  // With the answer set to no, Close can return true only if it did not ask at all.
  ui.yes = false;
  EXPECT_TRUE(sheet.Close(&ui));
  EXPECT_TRUE(ui.questions.empty());
}

TEST(PpgListPlacement, FollowsTheClicksUntilTheUserMovesIt) {
  PpgListPlacement place;
  // First click: the window goes to the click with its size.
  ASSERT_TRUE(place.Place(0, 0, 300, 200, 50, 60));
  EXPECT_EQ(place.state, 1);
  // The size is kept: 50 + 300 = 350 and 60 + 200 = 260.
  EXPECT_EQ((std::vector<int>{place.left, place.top, place.right, place.bottom}), (std::vector<int>{50, 60, 350, 260}));
  // Still where it was placed: it follows the next click.
  ASSERT_TRUE(place.Place(50, 60, 350, 260, 400, 10));
  EXPECT_EQ((std::vector<int>{place.left, place.top, place.right, place.bottom}), (std::vector<int>{400, 10, 700, 210}));
  // The user moved it: it stays there, now and later.
  ASSERT_TRUE(place.Place(90, 90, 390, 290, 5, 5));
  // The window is at 90, 90 although it was last placed at 400, 10, which is taken as a move by
  // the user. This call still returns true and records that position; later ones return false and
  // ignore the click.
  EXPECT_EQ(place.state, 2);
  EXPECT_EQ((std::vector<int>{place.left, place.top, place.right, place.bottom}), (std::vector<int>{90, 90, 390, 290}));
  EXPECT_FALSE(place.Place(90, 90, 390, 290, 7, 7));
}

TEST(PpgSheetTables, ExplanationsFollowTheCatalogue) {
  Sheet sheet;
  ASSERT_EQ(sheet.Init(), ST_OK);
  ASSERT_EQ(TabCount(sheet.explanationTable), TabCount(sheet.sampleTable));
  // Guards the loop below, which would pass without checking anything if both tables were empty.
  ASSERT_GT(TabCount(sheet.explanationTable), 100);
  for (int n = 0; n < TabCount(sheet.explanationTable); ++n) {
    EXPECT_EQ(TabAt(sheet.explanationTable, n)->name, TabAt(sheet.sampleTable, n)->name);
    EXPECT_EQ(TabAt(sheet.explanationTable, n)->text, PpgTabUtilGetExplanation(n));
  }
  // Filling the tables in Init must not count as an edit, or an untouched sheet would ask before
  // closing.
  EXPECT_EQ(sheet.modified, 0);
  EXPECT_EQ(sheet.helpContext, 107);
}

TEST(PpgStartup, FileNamedAtStartIsCheckedBeforeLoading) {
  testsupport::TempDir dir;
  spit(dir.at("broken.spm"), "//not a post definition\r\n");
  spit(dir.at("locked.spm"), slurp(kSample));
  // Done last, because once the permissions are gone the file can no longer be opened for writing
  // by an ordinary user.
  std::filesystem::permissions(dir.at("locked.spm"), std::filesystem::perms::none);
  // Permissions do not stop every user (root reads anything): that case only where they hold.
  const bool lockHolds = !std::ifstream(dir.at("locked.spm")).is_open();
  struct Case {
    std::string path, message;
  };
  std::vector<Case> cases = {{kSample, ""},
                             {dir.at("missing.spm"), dir.at("missing.spm") + "\nwas not found."},
                             {dir.at("broken.spm"), dir.at("broken.spm") + "   is Broken"}};
  // Added only when the lock works; otherwise the file would open normally and the expected
  // message would be wrong.
  if (lockHolds) cases.push_back({dir.at("locked.spm"), dir.at("locked.spm") + "\nPermission is denied."});
  for (const Case &c : cases) EXPECT_EQ(PpgStartupMessage(c.path), c.message) << c.path;
}

TEST(PpgHelpBook, TheUsersLanguageFirstThenTheCommonBook) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir.at("Help"));
  spit(dir.at("Help/PPGHelpDEU.htb"), "book");
  EXPECT_EQ(PpgHelpFileIn(dir.path, "DEU"), dir.at("Help/PPGHelpDEU.htb"));
  // A trailing slash on the folder must not lead to a doubled one in the result.
  EXPECT_EQ(PpgHelpFileIn(dir.path + "/", "DEU"), dir.at("Help/PPGHelpDEU.htb"));
  // There is no book for FRA, so the common name comes back, even though that file was not created
  // here either.
  EXPECT_EQ(PpgHelpFileIn(dir.path, "FRA"), dir.at("Help/PPGHelp.htb"));
  EXPECT_EQ(PpgHelpFileIn(dir.path, ""), dir.at("Help/PPGHelp.htb"));
}

}  // namespace
