// Posting through a stub post-processor: a script named ZQPostC that records its argument vector
// and writes the output only when told to; the built-in posts; the dialog decision; the paths.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/DocPost.h"
#include "app/ProgramLauncher.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/Machine.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/mop_output.h"
#include "support/tmpdir.h"

namespace {

using testsupport::TempDir;

// Runs the posting functions against real folders and real child processes, with a shell script in
// the post-processor's place. PostFixture lays out the folders, settings and one operation,
// FakePostHost answers the dialog and records messages, errors and program starts, and marker
// files beside the script switch what it does. A test changes the fixture, posts, and then
// compares the recorded calls, the script's args.txt and the files left on disk. Settings and
// marker files must be in place before the posting starts, since the script looks for its markers
// as it runs.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits at line ends only, so an argument with blanks stays one entry and an empty argument stays
// an empty entry. The newline after the last line adds no entry.
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

bool exists(const std::string &path) { return std::filesystem::exists(path); }

void writeFile(const std::string &path, const std::string &text, bool executable = false) {
  std::ofstream(path, std::ios::binary) << text;
  // The stream above was a temporary, so the text is written and the file closed before it is made
  // executable.
  if (executable) ::chmod(path.c_str(), 0755);
}

// Records every call; the dialog answers as the test sets it.
struct FakePostHost : PostHost {
  PosixProgramLauncher launcher;
  std::vector<int> messages, errors;
  int dialogShown = 0;
  // 1 stands for OK and 0 for Cancel.
  int dialogAnswer = 1;
  // Copied before choose runs, so it shows what the dialog was opened with and not what the test
  // changed.
  PostSelection seen;
  std::function<void(PostSelection *)> choose;
  std::vector<std::vector<std::string>> started;   // argument vectors of every start
  // Sits between the posting code and the real launcher: it notes the arguments and the hidden
  // flag, then starts the program for real. Both lists grow together, so started[i] and hidden[i]
  // belong to the same start.
  struct Recording : ProgramLauncher {
    FakePostHost *owner = nullptr;
    long Start(const std::vector<std::string> &argv, int hidden) override {
      owner->started.push_back(argv);
      owner->hidden.push_back(hidden);
      return owner->launcher.Start(argv, hidden);
    }
    int Wait(long h, int ms) override { return owner->launcher.Wait(h, ms); }
    void Release(long h) override { owner->launcher.Release(h); }
  } recording;
  std::vector<int> hidden;
  // The last state asked for and the number of requests: a cursor of 0 after a posting means it
  // was put back, and a cursorCalls of 0 means it was never touched.
  int cursor = 0, cursorCalls = 0;

  // The recorder points back at this very object, so a copied host would go on recording into the
  // first one.
  FakePostHost() { recording.owner = this; }
  int SelectPostProcessor(PostSelection *selection) override {
    ++dialogShown;
    seen = *selection;
    if (choose) choose(selection);
    return dialogAnswer;
  }
  void Message(int id) override { messages.push_back(id); }
  void ErrorCode(int status) override { errors.push_back(status); }
  void WaitCursor(int on) override {
    cursor = on;
    ++cursorCalls;
  }
  // Hands out the recorder. Tests that use the launcher member directly leave no entry in started.
  ProgramLauncher *Launcher() override { return &recording; }
};

// Sets the abort flag the first time the wait pumps.
struct AbortingHost : HostServices {
  // Installed as soon as the object exists, keeping the host it replaces; the destructor puts that
  // one back. The object's scope is therefore the stretch in which a wait gets aborted.
  HostServices *previous = hostInstall(this);
  ~AbortingHost() override { hostInstall(previous); }
  void pumpEvents() override { SetUserAbort(); }
};

// The stub post-processor: records its arguments one a line in args.txt beside it; when the file
// "write" is beside it, copies the CL file to the output (and writes the list file when given);
// when "slow" is beside it, first waits for "go" to appear.
const char *kStub =
    "#!/bin/sh\n"
    "dir=$(dirname \"$0\")\n"
    ": > \"$dir/args.txt\"\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$dir/args.txt\"; done\n"
    "if [ -f \"$dir/slow\" ]; then while [ ! -f \"$dir/go\" ]; do sleep 0.05; done; fi\n"
    "if [ -f \"$dir/write\" ]; then cat \"$2\" > \"$3\"; if [ -n \"$5\" ]; then echo list > \"$5\"; fi; fi\n"
    "exit 3\n";

// A folder layout with blanks in every name: program, posts and output folders.
struct PostFixture {
  // Declared first because the paths below are built from it, and so destroyed last, after
  // everything that uses the folder.
  TempDir dir;
  std::string program = dir.at("program files");
  std::string posts = dir.at("post defs");
  std::string out = dir.at("nc out");
  DocSettings settings;
  MopList *ops = nullptr;
  // The ring holds bare pointers; this list is what the destructor deletes the operations from.
  std::vector<Mop *> owned;
  MachineDef machine{};
  FakePostHost host;
  PostJob job;

  PostFixture() {
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(posts);
    std::filesystem::create_directories(out);
    // The script must bear this name, since PostProcess starts a program called ZQPostC from the
    // job's program folder.
    writeFile(program + "/ZQPostC", kStub, true);
    writeFile(posts + "/My Mill.spm", "definition\n");
    settings.outputFolder = out + "/";
    settings.postOutputFile = "part one";
    settings.postNameExtension = ".nc";
    settings.postFolder = posts;
    settings.postProcessor = "My Mill";
    settings.showPostDialog = 0;
    settings.postInteractively = 1;
    settings.postViewer = "";
    // The ring has to exist before add can append to it.
    EXPECT_EQ(mopListCreate(&ops), ST_OK);
    // Both kinds of separator are in the name, so a file named after the operation shows whether
    // they were replaced.
    add("Rough/Finish\\A");
    // The job points at the fixture's settings, so a test can still change them after
    // construction, and changes made by the posting can be read back from them.
    job.settings = &settings;
    job.posts = {kPostAptCls, kPostCammGl, "My Mill"};
    job.operations = ops;
    job.programFolder = program;
    job.metric = 1;
    bsInitBox(&job.box);
    job.machine = &machine;
    job.now = 1766048400;   // a Thursday in December 2025, near noon UTC
  }
  ~PostFixture() {
    // Each operation's CL data goes before the operation that holds it; the ring of pointers goes
    // last.
    for (Mop *op : owned) {
      clsFree(&op->cls);
      delete op;
    }
    ringFree(&ops);
  }
  // A copy would free the same operations and ring a second time, and its job would still point at
  // the first fixture's settings.
  PostFixture(const PostFixture &) = delete;
  PostFixture &operator=(const PostFixture &) = delete;

  // An operation with a short cutting path.
  Mop *add(const char *name) {
    // Zeroed, so outputPath starts as an empty string; the failure tests rely on this to show that
    // nothing was recorded.
    Mop *op = new Mop{};
    std::snprintf(op->name, sizeof op->name, "%s", name);
    op->type = MOP_DRILLING;
    EXPECT_EQ(clsCreate(&op->cls), ST_OK);
    // A transfer to 5 above zero, then two cuts at a depth of 1, which gives the CL file real
    // moves to write.
    const Point3 a{0, 0, 5}, b{10, 0, -1}, c{10, 10, -1};
    EXPECT_EQ(clsAddMove(FEED_TRANSFER, &a, op->cls), ST_OK);
    EXPECT_EQ(clsAddMove(FEED_CUT, &b, op->cls), ST_OK);
    EXPECT_EQ(clsAddMove(FEED_CUT, &c, op->cls), ST_OK);
    owned.push_back(op);
    // Passes the address of a local pointer, which works because the ring keeps the pointer's
    // value.
    EXPECT_EQ(ringAppend(ops, &op), ST_OK);
    return op;
  }
  // The output path as the settings name it (after a posting: the one it used).
  std::string output() const { return PostOutputPath(settings); }
  // Built from the fixture's own folder and not from the settings, so it does not follow a test
  // that changes outputFolder.
  std::string temp() const { return out + "/" + kPostTempClsName; }
  std::vector<std::string> stubArgs() const { return lines(slurp(program + "/args.txt")); }
  // An empty file is enough, because the script only asks whether it exists.
  void stubWrites() { writeFile(program + "/write", ""); }
};

// A backslash at the end of the folder counts as a separator too. With an empty folder or an empty
// file name nothing is put between, so "/nc" with no name gives "/nc.nc".
TEST(PostPaths, OutputJoinAddsOneSeparatorOnlyWhenNeitherSideHasOne) {
  struct Case {
    const char *folder, *file, *ext, *expected;
  } cases[] = {
      {"/nc", "part", ".nc", "/nc/part.nc"},        // the joint that lost its separator
      {"/nc/", "part", ".nc", "/nc/part.nc"},
      {"/nc", "/part", ".nc", "/nc/part.nc"},
      {"/nc\\", "part", ".txt", "/nc\\part.txt"},   // a folder from older settings
      {"", "part", ".nc", "part.nc"},
      {"/nc", "", ".nc", "/nc.nc"},
      {"", "", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.folder) + "|" + c.file);
    DocSettings s;
    s.outputFolder = c.folder, s.postOutputFile = c.file, s.postNameExtension = c.ext;
    EXPECT_EQ(PostOutputPath(s), c.expected);
  }
}

TEST(PostPaths, ListFileReplacesTheLastExtensionOfTheName) {
  struct Case {
    const char *output, *expected;
  } cases[] = {
      {"/out/part.nc", "/out/part.lis"},
      {"/out/part", "/out/part.lis"},
      {"/out/v1.2/part", "/out/v1.2/part.lis"},   // a dot in a folder is not the extension's
      {"/out/part.a.b", "/out/part.a.lis"},
      {"part.", "part.lis"},
  };
  for (const Case &c : cases) EXPECT_EQ(PostListFilePath(c.output), c.expected) << c.output;
}

// A run of blanks separates words once and double quotes keep a word with blanks together. The
// output path is added after the split, so its own blanks never divide it.
TEST(PostPaths, ViewerCommandLineIsSplitOnceAndThePathIsOneWord) {
  EXPECT_EQ(PostViewerArgs("xdg-open", "/a b/c d.nc"), (std::vector<std::string>{"xdg-open", "/a b/c d.nc"}));
  EXPECT_EQ(PostViewerArgs("gedit  --new-window", "/x.nc"),
            (std::vector<std::string>{"gedit", "--new-window", "/x.nc"}));
  EXPECT_EQ(PostViewerArgs("\"/opt/my viewer/view\" -r", "/x.nc"),
            (std::vector<std::string>{"/opt/my viewer/view", "-r", "/x.nc"}));
  // A viewer setting of blanks only gives no words at all, so there is no program to start.
  EXPECT_TRUE(PostViewerArgs("   ", "/x.nc").empty());
}

TEST(PostPaths, DateIsEnglishWhateverTheLocale) {
  // The stamp is 09:00 UTC, so in a zone ten hours behind the date would be the day before; the
  // zone is fixed to keep the expected text stable.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(PostDateText(1766048400), "Thursday, December 18, 2025");
}

// The dialog comes up when the setting asks for it. Otherwise a built-in post goes ahead without
// it, and another post needs both a readable definition and a folder that takes a probe file.
TEST(PostDialog, DecisionTable) {
  struct Case {
    const char *name;
    int showSetting;
    const char *post;
    bool definitionReadable, folderWritable;
    bool shown;
  } cases[] = {
      {"asked for", 1, "My Mill", true, true, true},
      {"asked for with a built-in post", 1, kPostAptCls, true, true, true},
      {"built-in post never probes", 0, kPostCammGl, false, false, false},
      {"readable definition, writable folder", 0, "My Mill", true, true, false},
      {"missing definition", 0, "My Mill", false, true, true},
      {"folder takes no probe file", 0, "My Mill", true, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PostFixture f;
    f.settings.showPostDialog = c.showSetting;
    f.settings.postProcessor = c.post;
    if (!c.definitionReadable) std::filesystem::remove(f.posts + "/My Mill.spm");
    if (!c.folderWritable) f.settings.outputFolder = f.dir.at("no such folder/");
    // With Cancel as the answer, a true result can only mean that the dialog was passed over.
    f.host.dialogAnswer = 0;
    const bool goOn = PostShowDialog(&f.job, &f.host);
    EXPECT_EQ(f.host.dialogShown, c.shown ? 1 : 0);
    EXPECT_EQ(goOn, !c.shown);
    if (!c.shown) {
      // Named after the first operation, separators made dashes.
      EXPECT_EQ(f.settings.postOutputFile, "Rough-Finish-A");
    } else {
      EXPECT_EQ(f.settings.postOutputFile, "part one");   // Cancel changes nothing
    }
    // The probe's name is "test." followed by the extension ".nc", hence the two dots. It is
    // looked for only where the post is not built in and the folder took the file.
    if (!c.shown && !PostIsBuiltIn(c.post)) {
      EXPECT_TRUE(exists(f.out + "/test..nc"));   // the probe stays
    }
  }
}

// A part missing from the chosen path leaves its setting alone: "/jobs/new/shaft" keeps the
// extension ".nc", and "shaft.ngc" keeps the old folder.
TEST(PostDialog, OkSplitsThePathAndKeepsEmptyParts) {
  struct Case {
    const char *path;
    const char *folder, *file, *ext;
  } cases[] = {
      {"/jobs/new/shaft.ngc", "/jobs/new/", "shaft", ".ngc"},
      {"/jobs/new/shaft", "/jobs/new/", "shaft", ".nc"},
      {"shaft.ngc", "", "shaft", ".ngc"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    PostFixture f;
    f.settings.showPostDialog = 1;
    const std::string oldFolder = f.settings.outputFolder;
    // Taken before the call, which rewrites the settings this path is built from.
    const std::string oldOutput = f.output();
    f.host.choose = [&](PostSelection *s) {
      s->path = c.path;
      s->postName = "Other";
      s->doNotShowAgain = 1;
    };
    EXPECT_TRUE(PostShowDialog(&f.job, &f.host));
    EXPECT_EQ(f.host.seen.path, oldOutput);
    EXPECT_EQ(f.host.seen.doNotShowAgain, 0);
    EXPECT_EQ(f.host.seen.posts, f.job.posts);
    EXPECT_EQ(f.settings.outputFolder, *c.folder ? std::string(c.folder) : oldFolder);
    EXPECT_EQ(f.settings.postOutputFile, c.file);
    EXPECT_EQ(f.settings.postNameExtension, c.ext);
    EXPECT_EQ(f.settings.postProcessor, "Other");
    // Ticking "do not show again" comes back as the setting turned off.
    EXPECT_EQ(f.settings.showPostDialog, 0);
  }
}

// OK with no path stops the posting like Cancel does, but also reports an error code.
TEST(PostDialog, OkWithAnEmptyPathIsFileNotFound) {
  PostFixture f;
  f.settings.showPostDialog = 1;
  f.host.choose = [](PostSelection *s) { s->path.clear(); };
  EXPECT_FALSE(PostShowDialog(&f.job, &f.host));
  EXPECT_EQ(f.host.errors, std::vector<int>{ST_FILE_NOT_FOUND});
}

TEST(PostProcess, InteractiveRunPassesEveryPathAsOneArgumentAndRecordsTheResult) {
  for (int listing : {0, 1}) {
    SCOPED_TRACE(listing);
    PostFixture f;
    f.stubWrites();
    f.job.listing = listing;
    f.settings.postViewer = "true --viewer";
    // With the dialog off, the output would be named after the operation instead of "part one".
    f.settings.showPostDialog = 1;   // keeps the output name
    f.host.choose = [](PostSelection *) {};
    ASSERT_EQ(PostProcess(&f.job, &f.host), POST_DONE);
    // The order the script relies on: the definition, the CL file as its second argument, the
    // output as its third, the fixed code, and the list file as its fifth when a listing is
    // wanted.
    std::vector<std::string> expected{f.posts + "/My Mill.spm", f.temp(), f.output(), kPostFixedCode};
    if (listing) expected.push_back(f.out + "/part one.lis");
    EXPECT_EQ(f.stubArgs(), expected);
    // Stops the test before the first start is indexed, should there be none.
    ASSERT_GE(f.host.started.size(), 1u);
    EXPECT_EQ(f.host.started[0][0], f.program + "/ZQPostC");
    EXPECT_EQ(f.host.hidden[0], 1);
    // The output is the CL file as written (the stub copies it); the CL file is gone.
    const std::string nc = slurp(f.output());
    EXPECT_NE(nc.find("STKBOX/"), std::string::npos);
    EXPECT_NE(nc.find("FINI"), std::string::npos);
    EXPECT_EQ(nc.find("SEQNO/OFF"), std::string::npos);
    EXPECT_FALSE(exists(f.temp()));
    EXPECT_EQ(exists(f.out + "/part one.lis"), listing == 1);
    // The viewer gets the output path as one more word, shown normally.
    ASSERT_EQ(f.host.started.size(), 2u);
    EXPECT_EQ(f.host.started[1], (std::vector<std::string>{"true", "--viewer", f.output()}));
    EXPECT_EQ(f.host.hidden[1], 0);
    EXPECT_EQ(std::string(f.owned[0]->outputPath), f.output());
    // Despite its name, postName receives the date text of the posting.
    EXPECT_EQ(std::string(f.owned[0]->postName), PostDateText(f.job.now));
    EXPECT_TRUE(f.host.messages.empty());
    EXPECT_TRUE(f.host.errors.empty());
    EXPECT_EQ(f.host.cursor, 0);
    EXPECT_FALSE(IsBusy());
  }
}

// Success is judged by whether the output file exists. The script ends with code 3 in the
// successful runs as well, so the exit code cannot tell the two apart.
TEST(PostProcess, PostProcessorWithoutOutputIsAnErrorAndKeepsTheClFile) {
  PostFixture f;   // the stub writes nothing (and exits non-zero, which is not looked at)
  f.settings.postViewer = "true";
  EXPECT_EQ(PostProcess(&f.job, &f.host), POST_FAILED);
  EXPECT_EQ(f.host.messages, std::vector<int>{POST_MSG_FAILED});
  EXPECT_TRUE(exists(f.temp()));
  EXPECT_EQ(f.host.started.size(), 1u);   // no viewer
  EXPECT_STREQ(f.owned[0]->outputPath, "");
}

TEST(PostProcess, BatchJobReturnsAtOnceAndLeavesTheClFile) {
  PostFixture f;
  f.stubWrites();
  // Holds the script back until "go" appears, so the checks below run while the post-processor is
  // surely still at work.
  writeFile(f.program + "/slow", "");
  f.settings.postInteractively = 0;
  EXPECT_EQ(PostProcess(&f.job, &f.host), POST_DONE);
  EXPECT_EQ(f.host.messages, std::vector<int>{POST_MSG_BATCH_SUBMITTED});
  EXPECT_TRUE(exists(f.temp()));
  EXPECT_FALSE(exists(f.output()));   // still waiting for "go"
  // A batch job records its output path on submission, before the file exists.
  EXPECT_STREQ(f.owned[0]->outputPath, f.output().c_str());
  EXPECT_EQ(f.host.launcher.PendingCount(), 1);
  // Without this the script would go on waiting after the test has ended.
  writeFile(f.program + "/go", "");
  // Waits at most 200 times 20 ms, about 4 seconds, so a child that hangs fails the test instead
  // of blocking it.
  for (int i = 0; i < 200 && f.host.launcher.PendingCount() > 0; ++i) {
    usleep(20000);
    f.host.launcher.Start({"true"}, 1);   // any later call reaps what has ended
  }
  EXPECT_EQ(f.host.launcher.PendingCount(), 0);
}

TEST(PostProcess, AbortLeavesThePostProcessorRunningAndRecordsNothing) {
  PostFixture f;
  f.stubWrites();
  writeFile(f.program + "/slow", "");
  {
    // Lives only for this call, so the earlier host services are back before the results are
    // checked.
    AbortingHost aborting;
    EXPECT_EQ(PostProcess(&f.job, &f.host), POST_FAILED);
  }
  EXPECT_EQ(f.host.errors, std::vector<int>{ST_ABORTED});
  // The script still has to read the CL file, so an abort must not remove it.
  EXPECT_TRUE(exists(f.temp()));
  EXPECT_STREQ(f.owned[0]->outputPath, "");
  EXPECT_FALSE(IsBusy());
  // It runs on and writes its output once released.
  EXPECT_EQ(f.host.launcher.PendingCount(), 1);
  writeFile(f.program + "/go", "");
  for (int i = 0; i < 200 && !exists(f.output()); ++i) usleep(20000);
  EXPECT_TRUE(exists(f.output()));
}

// Each row breaks one thing and names how it is reported, as a message or as an error code, and
// whether the temporary CL file was already written by then.
TEST(PostProcess, FailuresBeforeThePostProcessorStarts) {
  struct Case {
    const char *name;
    std::function<void(PostFixture &)> setUp;
    std::vector<int> messages, errors;
    bool tempLeft;
  } cases[] = {
      {"missing definition (dialog answered OK)",
       [](PostFixture &f) {
         // The missing definition brings up the dialog, which is answered OK without a change, so
         // the posting goes on and meets the same missing file.
         std::filesystem::remove(f.posts + "/My Mill.spm");
         f.host.choose = [](PostSelection *) {};
       },
       {}, {ST_FILE_NOT_FOUND}, true},
      {"no program folder", [](PostFixture &f) { f.job.programFolder.clear(); }, {}, {ST_WRITE_FAILED}, true},
      {"post-processor cannot start", [](PostFixture &f) { std::filesystem::remove(f.program + "/ZQPostC"); },
       {POST_MSG_FAILED}, {}, true},
      {"temporary CL file cannot be made",
       [](PostFixture &f) {
         // The dialog moves the output into a folder that does not exist, so the temporary file
         // cannot be made there.
         f.settings.showPostDialog = 1;
         f.host.choose = [&f](PostSelection *s) { s->path = f.dir.at("gone/part.nc"); };
       },
       {}, {ST_WRITE_FAILED}, false},
      {"empty output path ends the command",
       [](PostFixture &f) {
         // A built-in post keeps the dialog away. With folder, extension and operation name all
         // empty, the joined output path is empty too.
         f.settings.postProcessor = kPostAptCls;
         f.settings.outputFolder.clear();
         f.settings.postNameExtension.clear();
         f.owned[0]->name[0] = '\0';   // the output is named after it
       },
       {POST_MSG_NAME_NOT_FOUND}, {}, false},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    PostFixture f;
    c.setUp(f);
    EXPECT_EQ(PostProcess(&f.job, &f.host), POST_FAILED);
    EXPECT_EQ(f.host.messages, c.messages);
    EXPECT_EQ(f.host.errors, c.errors);
    EXPECT_EQ(exists(f.temp()), c.tempLeft);
    EXPECT_FALSE(exists(f.output()));
    EXPECT_STREQ(f.owned[0]->outputPath, "");
    EXPECT_EQ(f.host.cursor, 0);
  }
}

// An empty operation list and a cancelled dialog end alike, before the wait cursor is set or a
// program is started.
TEST(PostProcess, NothingToPostOrCancelledDoesNothing) {
  PostFixture f;
  MopList *none = nullptr;
  ASSERT_EQ(mopListCreate(&none), ST_OK);
  f.job.operations = none;
  EXPECT_EQ(PostProcess(&f.job, &f.host), POST_NOTHING);
  ringFree(&none);
  f.job.operations = f.ops;
  f.settings.showPostDialog = 1;
  f.host.dialogAnswer = 0;
  EXPECT_EQ(PostProcess(&f.job, &f.host), POST_NOTHING);
  EXPECT_EQ(f.host.cursorCalls, 0);
  EXPECT_TRUE(f.host.started.empty());
  EXPECT_TRUE(f.dir.files().size() == 3u);   // the three folders only
}

TEST(PostProcess, BuiltInPostsKeepTheWrittenFileAsTheResult) {
  for (const char *post : {kPostAptCls, kPostCammGl}) {
    for (int interactive : {0, 1}) {
      SCOPED_TRACE(std::string(post) + (interactive ? " interactive" : " batch"));
      PostFixture f;
      f.settings.postProcessor = post;
      f.settings.postInteractively = interactive;
      f.settings.postViewer = "true";
      ASSERT_EQ(PostProcess(&f.job, &f.host), POST_DONE);
      const std::string text = slurp(f.output());
      // Compared as a string, because two char pointers would be compared by address.
      if (post == std::string(kPostAptCls)) {
        // "FINI\n" is 5 characters long, so its last occurrence must start 5 before the end:
        // nothing follows it.
        EXPECT_EQ(text.rfind("FINI\n"), text.size() - 5);
      } else {
        EXPECT_EQ(text.front(), 'H');
        EXPECT_EQ(text.find("STKBOX"), std::string::npos);
      }
      EXPECT_FALSE(exists(f.temp()));
      // No post-processor; the viewer only when posting interactively, the path one word.
      ASSERT_EQ(f.host.started.size(), interactive ? 1u : 0u);
      if (interactive) {
      EXPECT_EQ(f.host.started[0], (std::vector<std::string>{"true", f.output()}));
    }
      EXPECT_STREQ(f.owned[0]->outputPath, f.output().c_str());
    }
  }
}

TEST(PostProcess, BuiltInPostWhoseRenameFailsKeepsTheTemporaryFile) {
  PostFixture f;
  f.settings.postProcessor = kPostAptCls;
  f.settings.showPostDialog = 1;
  // The output path is an empty folder: it is not deleted and the rename of a file over it fails.
  f.host.choose = [&f](PostSelection *s) { s->path = f.out + "/blocked.nc"; };
  // Made after the dialog's answer is set up but before the posting, which is when that answer is
  // used. A file cannot be renamed over a folder, so the last step fails.
  std::filesystem::create_directories(f.out + "/blocked.nc");
  EXPECT_EQ(PostProcess(&f.job, &f.host), POST_FAILED);
  EXPECT_EQ(f.host.errors, std::vector<int>{ST_WRITE_FAILED});
  // The finished text is still in the temporary file, so a failed rename loses nothing.
  EXPECT_TRUE(exists(f.temp()));
  EXPECT_STREQ(f.owned[0]->outputPath, "");
}

// The variable gives the scale for metric output, and other output multiplies it by 25.4: "100"
// gives 100 * 25.4 = 2540. Unset, zero, negative or unreadable values fall back to 100 before that
// step, so "abc" without metric also gives 2540.
TEST(PostProcess, CammGlScaleFollowsTheEnvironment) {
  struct Case {
    const char *value;
    int metric;
    double scale;
  } cases[] = {
      {nullptr, 1, 100}, {nullptr, 0, 2540}, {"100", 0, 2540}, {"40", 1, 40},
      {"0", 1, 100},     {"abc", 0, 2540},   {"-5", 1, 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) setenv("TELVOR_OUTPUTSCALE", c.value, 1);
    else unsetenv("TELVOR_OUTPUTSCALE");
    double scale = 0;
    EXPECT_EQ(mopGetCammGlScale(c.metric, &scale), ST_OK);
    EXPECT_DOUBLE_EQ(scale, c.scale);
  }
  // The environment belongs to the whole process, so the last row's value is removed for the tests
  // that follow.
  unsetenv("TELVOR_OUTPUTSCALE");
}

TEST(PostAptSource, WritesTheOperationThenFiniAndReportsAFileThatCannotBeMade) {
  PostFixture f;
  const std::string path = f.out + "/op one.cls";
  EXPECT_EQ(PostWriteAptSource(f.owned[0], path, 1, 0, &f.host), ST_OK);
  const std::string text = slurp(path);
  EXPECT_EQ(text.find("STKBOX"), std::string::npos);
  EXPECT_EQ(text.find("PARTNO"), std::string::npos);
  EXPECT_NE(text.find("GOTO"), std::string::npos);
  EXPECT_EQ(text.rfind("FINI\n"), text.size() - 5);
  // The failure is both returned and passed to the host. The single entry expected below also
  // shows that the first, successful call reported nothing.
  EXPECT_EQ(PostWriteAptSource(f.owned[0], f.dir.at("gone/x.cls"), 1, 0, &f.host), ST_WRITE_FAILED);
  EXPECT_EQ(f.host.errors, std::vector<int>{ST_WRITE_FAILED});
}

}  // namespace
