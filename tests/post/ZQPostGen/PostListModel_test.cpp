#include "post/ZQPostGen/PostListModel.h"

#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

namespace {

void touch(const std::string &path, const std::string &bytes = "x") { std::ofstream(path, std::ios::binary) << bytes; }

const std::string kSample = SPINDARA_TEST_DATA "/post/sample.spm";

TEST(PostList, ListsTheDefinitionsOfAFolderSortedByTitle) {
  testsupport::TempDir dir;
  for (const char *name : {"lathe.spm", "Mill.SPM", "old.spmx", "notes.txt", "a.spm.bak", "noext"}) touch(dir.at(name));
  std::filesystem::create_directory(dir.at("folder.spm"));
  PostListModel list;
  list.folder = dir.path;  // no "/" at the end
  list.fileTitle = "lathe";
  ASSERT_EQ(list.FillList(), 1);
  EXPECT_EQ(list.titles, (std::vector<std::string>{"Mill", "lathe"}));
  EXPECT_EQ(list.selected, 1);
  list.SelChange(0);
  EXPECT_EQ(list.fileTitle, "Mill");
  EXPECT_EQ(list.fileName, "Mill.spm");
  EXPECT_EQ(list.filePath, dir.path + "/Mill.spm");
  list.folder = dir.path + "/";
  list.SelChange(0);
  EXPECT_EQ(list.filePath, dir.path + "/Mill.spm");

  PostListModel none;
  EXPECT_EQ(none.FillList(), -1);
  none.folder = dir.at("folder.spm");
  EXPECT_EQ(none.FillList(), -2);
  none.folder = dir.at("missing");
  EXPECT_EQ(none.FillList(), -2);
  EXPECT_TRUE(none.titles.empty());
}

TEST(PostList, EditNeedsATitleAndASelection) {
  testsupport::TempDir dir;
  touch(dir.at("lathe.spm"));
  PostListModel list;
  list.folder = dir.path;
  list.FillList();
  std::string message;
  EXPECT_EQ(list.EditPath(&message), "");
  EXPECT_EQ(message, "Input File Name.");
  list.SelChange(0);
  message.clear();
  EXPECT_EQ(list.EditPath(&message), dir.path + "/lathe.spm");
  EXPECT_EQ(message, "");
  // A title left from before but nothing selected: nothing happens, silently.
  list.selected = -1;
  EXPECT_EQ(list.EditPath(&message), "");
  EXPECT_EQ(message, "");
  // Deselecting clears the title.
  list.SelChange(-1);
  EXPECT_EQ(list.fileTitle, "");
}

TEST(PostList, AChosenFileListsItsFolderAndIsSelected) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir.at("other"));
  touch(dir.at("other/b.spm"));
  touch(dir.at("other/new.spm"));
  PostListModel list;
  list.folder = dir.path;
  list.Chosen(dir.at("other/new.spm"));
  EXPECT_EQ(list.folder, dir.at("other"));
  EXPECT_EQ(list.fileTitle, "new");
  EXPECT_EQ(list.fileName, "new.spm");
  EXPECT_EQ(list.titles, (std::vector<std::string>{"b", "new"}));
  EXPECT_EQ(list.selected, 1);
}

TEST(PostGenStart, DecisionTable) {
  testsupport::TempDir dir;
  touch(dir.at("broken.spm"), "//not a post definition\r\n");
  std::filesystem::copy_file(kSample, dir.at("good.spm"));
  struct Case {
    std::string argument;
    PostGenStart::Kind kind;
    std::string message;
  };
  const Case cases[] = {
      {"", PostGenStart::List, ""},
      {dir.path, PostGenStart::List, ""},
      {dir.at("missing.spm"), PostGenStart::List, ""},
      {dir.at("good.spm"), PostGenStart::Sheet, ""},
      {dir.at("broken.spm"), PostGenStart::Refuse, dir.at("broken.spm") + "   is Broken"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.argument);
    const PostGenStart start = PostGenStartFor(c.argument);
    EXPECT_EQ(start.kind, c.kind);
    EXPECT_EQ(start.path, c.argument);
    EXPECT_EQ(start.message, c.message);
  }
}

}  // namespace

namespace {

TEST(PpgSplash, TimeFromTheStringTableAndItsFallback) {
  const std::pair<const char *, int> cases[] = {{"1000", 1000}, {"250", 250}, {"0", 3000}, {"-5", 3000},
                                                {"", 3000},     {"1e3", 3000}, {nullptr, 3000}};
  for (const auto &[text, ms] : cases) EXPECT_EQ(PpgSplashTime(text), ms) << (text ? text : "null");
}

}  // namespace
