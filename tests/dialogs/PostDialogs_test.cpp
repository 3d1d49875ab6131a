// The posting pages: the fixed post-name and output-path fields are cut and terminated, the list
// selects the post asked for or the first, the output path splits into its three settings, and
// the options page's batch box is the inverse of posting interactively.
#include "dialogs/PostDialogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/DocPost.h"
#include "managers/MillBlocks.h"
#include "support/tmpdir.h"

namespace {

TEST(PostFields, CopiesAreCutToTheFieldAndTerminated) {
  const struct {
    const char *name;
    std::string text;
    std::size_t size;
    std::string kept;
  } cases[] = {
      {"fits", "Fanuc", 32, "Fanuc"},
      {"exactly 31", std::string(31, 'a'), 32, std::string(31, 'a')},
      {"32 is cut to 31", std::string(32, 'b'), 32, std::string(31, 'b')},
      {"a long path", std::string(400, 'p'), 256, std::string(255, 'p')},
      // A two-byte character at bytes 30-31 does not fit whole: it goes.
      {"no half character", std::string(30, 'c') + "\xC3\xA9" + "x", 32, std::string(30, 'c')},
      {"empty", "", 32, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> field(c.size + 8, '#');
    const std::size_t n = PostCopyField(field.data(), c.size, c.text);
    EXPECT_EQ(n, c.kept.size());
    EXPECT_EQ(std::string(field.data()), c.kept);
    EXPECT_EQ(field[c.size], '#') << "nothing written past the field";
  }
}

TEST(PostNamesPage, SelectsThePostAskedForElseTheFirst) {
  const std::vector<std::string> names{kPostAptCls, kPostCammGl, "Fanuc 0T", "Haas Lathe"};
  const struct {
    const char *name;
    std::string asked;
    int selected;
    const char *shown;
  } cases[] = {
      {"a listed post", "Haas Lathe", 3, "Haas Lathe"},
      {"the comparison is exact", "haas lathe", 0, "APT CLS"},
      {"an unknown post selects APT CLS", "Gone After Folder Change", 0, "APT CLS"},
      {"no post", "", 0, "APT CLS"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PostNamesModel m(&names, c.asked, "/out/part.nc", 0);
    ASSERT_TRUE(m.Open());
    EXPECT_EQ(m.Selected(), c.selected);
    EXPECT_STREQ(m.ShownName(), c.shown);
    EXPECT_STREQ(m.OutputPath(), "/out/part.nc");
  }
  // A missing or empty list fills nothing.
  const std::vector<std::string> none;
  PostNamesModel empty(&none, "Fanuc 0T", "", 0);
  EXPECT_FALSE(empty.Open());
  EXPECT_EQ(empty.Selected(), -1);
  PostNamesModel missing(nullptr, "Fanuc 0T", "", 0);
  EXPECT_FALSE(missing.Open());
}

TEST(PostNamesPage, SelectionToggleAndOkKeepTheFieldLimits) {
  const std::string longName(45, 'L');
  const std::vector<std::string> names{kPostAptCls, kPostCammGl, longName};
  PostNamesModel m(&names, longName, std::string(300, 'x'), 1);
  ASSERT_TRUE(m.Open());
  // The name asked for was cut as the list entry is: they still match.
  EXPECT_EQ(m.Selected(), 2);
  EXPECT_EQ(std::strlen(m.ShownName()), std::size_t(POST_NAME_FIELD - 1));
  EXPECT_EQ(std::strlen(m.OutputPath()), std::size_t(POST_PATH_FIELD - 1));
  m.Select(1);
  EXPECT_STREQ(m.PostName(), kPostCammGl);
  EXPECT_STREQ(m.ShownName(), kPostCammGl);
  m.Select(7);   // outside the list: nothing
  EXPECT_EQ(m.Selected(), 1);
  m.ToggleDoNotShow();
  EXPECT_EQ(m.DoNotShow(), 0);
  EXPECT_EQ(m.Selected(), 1) << "filled again with the post now asked for";
  m.OK("/tmp/" + std::string(600, 'y') + ".nc");
  EXPECT_EQ(std::strlen(m.OutputPath()), std::size_t(POST_PATH_FIELD - 1));
}

TEST(PostOutputPath, SplitsIntoFolderNameAndExtension) {
  const struct {
    const char *path;
    PostPathParts parts;
  } cases[] = {
      {"/home/m/out/shaft.nc", {"/home/m/out/", "shaft", ".nc"}},
      {"shaft", {"", "shaft", ""}},
      {"/home/m/out/", {"/home/m/out/", "", ""}},
      {"C:\\NC\\part.tap", {"C:\\NC\\", "part", ".tap"}},
      {"/a.b/shaft", {"/a.b/", "shaft", ""}},
      {"/out/.nc", {"/out/", "", ".nc"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    const PostPathParts p = PostSplitPath(c.path);
    EXPECT_EQ(p.folder, c.parts.folder);
    EXPECT_EQ(p.name, c.parts.name);
    EXPECT_EQ(p.extension, c.parts.extension);
  }
}

// The document's decision with the dialog's answer: empty parts keep their settings, an empty
// output path is error -8, "do not show" turns the dialog off and on.
struct AnsweringHost : PostHost {
  std::string answerPath, answerPost;
  int answerDoNotShow = 0, answer = 1;
  std::vector<int> errors;
  PostSelection shown;
  int SelectPostProcessor(PostSelection *s) override {
    shown = *s;
    PostNamesModel page(&s->posts, s->postName, s->path, s->doNotShowAgain);
    page.Open();
    if (!answerPost.empty()) {
      for (std::size_t i = 0; i < s->posts.size(); ++i)
        if (s->posts[i] == answerPost) page.Select(int(i));
    }
    if (page.DoNotShow() != answerDoNotShow) page.ToggleDoNotShow();
    page.OK(answerPath);
    s->postName = page.ShownName();
    s->path = page.OutputPath();
    s->doNotShowAgain = page.DoNotShow();
    return answer;
  }
  void Message(int) override {}
  void ErrorCode(int status) override { errors.push_back(status); }
  ProgramLauncher *Launcher() override { return nullptr; }
};

TEST(PostSelectDecision, OutputSplitDefaultsAndTheDoNotShowBox) {
  const struct {
    const char *name;
    const char *typed;
    const char *folder, *file, *extension;
    bool goesOn;
  } cases[] = {
      {"all three", "/work/nc/shaft.tap", "/work/nc/", "shaft", ".tap", true},
      {"no extension keeps PostNameExtension", "/work/nc/shaft", "/work/nc/", "shaft", ".txt", true},
      {"no folder keeps OutputFolder", "shaft.nc", "/old/", "shaft", ".nc", true},
      {"empty output is -8", "", "/old/", "part", ".txt", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DocSettings s;
    s.outputFolder = "/old/";
    s.postOutputFile = "part";
    s.postNameExtension = ".txt";
    s.postProcessor = "Not There";
    s.showPostDialog = 1;
    PostJob job;
    job.settings = &s;
    job.posts = {kPostAptCls, kPostCammGl, "Haas Lathe"};
    AnsweringHost host;
    host.answerPath = c.typed;
    host.answerPost = "Haas Lathe";
    EXPECT_EQ(PostShowDialog(&job, &host), c.goesOn);
    EXPECT_EQ(host.shown.path, "/old/part.txt");
    EXPECT_EQ(host.shown.doNotShowAgain, 0);
    EXPECT_EQ(s.outputFolder, c.folder);
    EXPECT_EQ(s.postOutputFile, c.file);
    EXPECT_EQ(s.postNameExtension, c.extension);
    EXPECT_EQ(s.postProcessor, "Haas Lathe");
    if (!c.goesOn) {
      EXPECT_EQ(host.errors, std::vector<int>{-8});
    }
  }
  // Ticking the box turns the dialog off; unticking it next time turns it back on.
  DocSettings s;
  s.outputFolder = "/nowhere-to-write/";
  PostJob job;
  job.settings = &s;
  job.posts = {kPostAptCls, kPostCammGl};
  AnsweringHost host;
  host.answerPath = "/x/y.nc";
  host.answerDoNotShow = 1;
  ASSERT_TRUE(PostShowDialog(&job, &host));
  EXPECT_EQ(s.showPostDialog, 0);
  EXPECT_EQ(s.postProcessor, kPostAptCls) << "the unknown empty name selected the first entry";
  // Built-in post, dialog off: no dialog, the output named after the operation.
  host.shown = {};
  ASSERT_TRUE(PostShowDialog(&job, &host));
  EXPECT_TRUE(host.shown.posts.empty());
  s.showPostDialog = 1;
  host.answerDoNotShow = 0;
  ASSERT_TRUE(PostShowDialog(&job, &host));
  EXPECT_EQ(host.shown.doNotShowAgain, 0);
  EXPECT_EQ(s.showPostDialog, 1);
}

TEST(PostOptionsPage, BatchModeIsTheInverseOfPostingInteractively) {
  PostOptionsModel m;
  EXPECT_TRUE(m.Checked(1272));
  EXPECT_FALSE(m.Checked(1270));
  EXPECT_FALSE(m.Checked(1271));
  m.Toggle(1270);
  EXPECT_EQ(m.interactive, 0);
  EXPECT_TRUE(m.Checked(1270));
  m.Toggle(1271);
  m.Toggle(1272);
  EXPECT_EQ(m.listing, 1);
  EXPECT_EQ(m.showDialog, 0);
}

TEST(PostSelectPage, ListsTheFolderAndSelectsIgnoringCase) {
  testsupport::TempDir dir;
  for (const char *f : {"Lathe.spm", "Mill.spm", "notes.txt"}) std::ofstream(dir.path + "/" + f) << "x";
  PostSelectModel m("/program", dir.path, "lathe");
  const std::vector<std::string> expected{kPostAptCls, kPostCammGl, "Lathe", "Mill"};
  EXPECT_EQ(m.Names(), expected);
  EXPECT_EQ(m.Selected(), 2);
  PostSelectModel first("/program", dir.path, "");
  EXPECT_STREQ(first.PostName(), kPostAptCls);
  EXPECT_EQ(first.Selected(), 0);
  // No folder: "Posts" below the program folder.
  PostSelectModel fallback("/program", "", "");
  EXPECT_EQ(fallback.Folder(), "/program/Posts");
  // A definition browsed in another folder takes that folder and rebuilds the list.
  testsupport::TempDir other;
  std::ofstream(other.path + "/Swiss.spm") << "x";
  m.Browse(other.path + "/Swiss.spm");
  EXPECT_EQ(m.Folder(), other.path);
  EXPECT_STREQ(m.PostName(), "Swiss");
  EXPECT_EQ(m.Names().back(), "Swiss");
  EXPECT_EQ(m.Selected(), 2);
}

}  // namespace

namespace {

TEST(RevPostPage, ValuesComeFromAndGoIntoTheMillingCutBlock) {
  MillCutLayout cut{};
  cut.intol = 0.01;
  cut.outol = 0.02;
  cut.stock = 0.5;
  cut.useModelDepth = 1;
  std::snprintf(cut.toolpathFile, sizeof cut.toolpathFile, "/nc/part.nc");
  cut.angle = 33;   // not on the page
  RevPostValues v = RevPostLoad(cut);
  EXPECT_EQ(v.intol, 0.01);
  EXPECT_EQ(v.outol, 0.02);
  EXPECT_EQ(v.stock, 0.5);
  EXPECT_EQ(v.project, 1);
  EXPECT_EQ(v.toolpathFile, "/nc/part.nc");
  v.project = 0;
  v.toolpathFile = "/nc/" + std::string(400, 'f') + ".cls";
  RevPostStore(v, &cut);
  EXPECT_EQ(cut.useModelDepth, 0);
  EXPECT_EQ(std::strlen(cut.toolpathFile), sizeof cut.toolpathFile - 1) << "cut to the field and terminated";
  EXPECT_EQ(cut.angle, 33);
  // A block whose file name fills the field without a terminator reads as far as the field.
  std::memset(cut.toolpathFile, 'g', sizeof cut.toolpathFile);
  EXPECT_EQ(RevPostLoad(cut).toolpathFile.size(), sizeof cut.toolpathFile);
}

}  // namespace
