// Runs the console post-processor as a program: its command line, console texts, exit codes and
// the NC and list files it writes, against golden files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kRunDir = std::string(SPINDARA_TEST_DATA) + "/post/run/";
const std::string kExpectedDir = kRunDir + "expected/";
constexpr const char *kTranslating = "\nNow Translating...\n\n";

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void spill(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

struct ProgramRun {
  int exitCode = -1;
  std::string out;  // standard output
};

// Runs the program with the arguments. The post-processor's environment variables are removed;
// `env` sets "NAME=value" entries.
ProgramRun runProgram(const std::vector<std::string> &args, const std::vector<std::string> &env = {}) {
  ProgramRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    for (const char *name : {"ZQPOST_DOT_CHAR", "ZQPOST_ZSCALEFACTOR", "ZQPOST_ANGLE_MODAL", "ZQPOST_WCS", "LINTOL"})
      unsetenv(name);
    for (const std::string &entry : env) {
      const size_t eq = entry.find('=');
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(ZQPOSTC_PATH));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(ZQPOSTC_PATH, argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class ZQPostCTest : public ::testing::Test {
protected:
  std::string dir;

  void SetUp() override {
    char name[] = "/tmp/spindara_zqpostc_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::string at(const std::string &name) const { return dir + "/" + name; }
  // The files of the folder, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// ---- Golden runs

TEST_F(ZQPostCTest, FixturesGiveTheExpectedNcAndListFiles) {
  struct Case {
    const char *name;
    const char *extension;
  } cases[] = {{"mill", "NC"}, {"lathe", "TAP"}, {"arcs", "NC"}, {"cycles", "NC"}, {"rotary", "NC"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = c.name;
    ProgramRun run = runProgram({kRunDir + base + ".spm", kRunDir + base + ".cls", at(base), "ABCD", at(base + ".lis")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, std::string(kTranslating) + "0 variables are failed to translate.\n");
    const std::string nc = base + "." + c.extension;
    EXPECT_EQ(slurp(at(nc)), slurp(kExpectedDir + nc));
    EXPECT_EQ(slurp(at(base + ".lis")), slurp(kExpectedDir + base + ".lis"));
    EXPECT_EQ(slurp(at(nc)).find('\r'), std::string::npos);  // LF line ends
  }
  // No temporary file is left behind.
  EXPECT_EQ(files(), (std::vector<std::string>{"arcs.NC", "arcs.lis", "cycles.NC", "cycles.lis", "lathe.TAP",
                                               "lathe.lis", "mill.NC", "mill.lis", "rotary.NC", "rotary.lis"}));
}

TEST_F(ZQPostCTest, FourArgumentsWriteNoListFileAndExtraArgumentsAreIgnored) {
  ProgramRun four = runProgram({kRunDir + "mill.spm", kRunDir + "mill.cls", at("mill"), "ABCD"});
  EXPECT_EQ(four.exitCode, 0);
  EXPECT_EQ(files(), std::vector<std::string>{"mill.NC"});
  EXPECT_EQ(slurp(at("mill.NC")), slurp(kExpectedDir + "mill.NC"));

  ProgramRun six = runProgram({kRunDir + "mill.spm", kRunDir + "mill.cls", at("six"), "ABCD", at("six.lis"), "extra"});
  EXPECT_EQ(six.exitCode, 0);
  EXPECT_EQ(slurp(at("six.lis")), slurp(kExpectedDir + "mill.lis"));
}

// ---- The command line and the input files

TEST_F(ZQPostCTest, FewerThanFourArgumentsIsAUsageError) {
  for (size_t n = 0; n < 4; ++n) {
    std::vector<std::string> args = {kRunDir + "mill.spm", kRunDir + "mill.cls", at("out"), "ABCD"};
    args.resize(n);
    ProgramRun run = runProgram(args);
    EXPECT_EQ(run.out, "The usage is wrong.\n") << n;
    EXPECT_NE(run.exitCode, 0) << n;
  }
  EXPECT_TRUE(files().empty());
}

TEST_F(ZQPostCTest, UnusableDefinitionFailsBeforeAnyOutput) {
  spill(at("noheader.spm"), "GENERAL_Extension = NC\n");
  spill(at("old.NC"), "keep me\n");
  const std::string missing = at("missing.spm");
  for (const std::string &spm : {missing, at("noheader.spm"), dir}) {
    SCOPED_TRACE(spm);
    ProgramRun run = runProgram({spm, kRunDir + "mill.cls", at("old"), "ABCD", at("old.lis")});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.out, std::string(kTranslating) + "Cannot read SPM file : \n     " + spm + "\n");
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"noheader.spm", "old.NC"}));
  EXPECT_EQ(slurp(at("old.NC")), "keep me\n");
}

TEST_F(ZQPostCTest, UnreadableClFileFailsButTheNcFileIsCompleted) {
  const std::string cls = at("missing.cls");
  ProgramRun run = runProgram({kRunDir + "mill.spm", cls, at("out"), "ABCD", at("out.lis")});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.out, std::string(kTranslating) + "Cannot read CLS file : \n     " + cls + "\n");
  // Only the end macro: the start-up macro belongs to a CL file that was read.
  EXPECT_EQ(slurp(at("out.NC")), "M05\nM09\nG28 G91 Z0.\nM30\n%\n");
  EXPECT_EQ(slurp(at("out.lis")), "\n\n!!!     " + cls +
                                      " cannot be read.    !!!\n\n\t\tM05\n\t\tM09\n\t\tG28 G91 Z0.\n\t\tM30\n\t\t%\n");
}

TEST_F(ZQPostCTest, ClFileThatIsAFolderCannotBeRead) {
  ProgramRun run = runProgram({kRunDir + "mill.spm", dir, at("out"), "ABCD"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.out, std::string(kTranslating) + "Cannot read CLS file : \n     " + dir + "\n");
}

TEST_F(ZQPostCTest, DamagedClStatementsAreWarnedAndCounted) {
  const std::string cls = std::string(SPINDARA_TEST_DATA) + "/post/cls/damaged.cls";
  ProgramRun run = runProgram({kRunDir + "mill.spm", cls, at("out"), "ABCD", at("out.lis")});
  EXPECT_EQ(run.exitCode, 0);
  const std::string warnings = slurp(std::string(SPINDARA_TEST_DATA) + "/post/cls/damaged.warnings");
  const std::string list = slurp(at("out.lis"));
  EXPECT_EQ(list.rfind(warnings, 0), 0u);  // the reader's warnings open the list file
  // Each warning line counts, and the one cycle the file still holds has no hole block in this
  // definition: it is refused with a warning.
  const long count = std::count(warnings.begin(), warnings.end(), '\n') + 1;
  EXPECT_NE(list.find("# of warning is " + std::to_string(count) + "\n\n"), std::string::npos) << list;
  EXPECT_NE(list.find("This cycle operation is not effective.\n\n*** Warning: no block for this cycle: its holes are "
                      "posted as moves\n"),
            std::string::npos)
      << list;
}

TEST_F(ZQPostCTest, NcFileThatCannotBeWrittenFailsWithTheCommandLinePath) {
  // A missing folder: nothing is created, not even the list file.
  const std::string inMissingFolder = at("no/such/folder/out");
  ProgramRun run = runProgram({kRunDir + "mill.spm", kRunDir + "mill.cls", inMissingFolder, "ABCD", at("out.lis")});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.out, std::string(kTranslating) + "Cannot wirte NC file : \n     " + inMissingFolder + "\n");
  EXPECT_TRUE(files().empty());

  // The target is a folder: the run fails when the finished file cannot replace it.
  fs::create_directory(at("busy.NC"));
  ProgramRun busy = runProgram({kRunDir + "mill.spm", kRunDir + "mill.cls", at("busy"), "ABCD"});
  EXPECT_NE(busy.exitCode, 0);
  EXPECT_EQ(busy.out, std::string(kTranslating) + "Cannot wirte NC file : \n     " + at("busy") + "\n");
  EXPECT_EQ(files(), std::vector<std::string>{"busy.NC"});

  // A path too long to be a file name.
  const std::string tooLong = at(std::string(1100, 'n'));
  ProgramRun longPath = runProgram({kRunDir + "mill.spm", kRunDir + "mill.cls", tooLong, "ABCD"});
  EXPECT_NE(longPath.exitCode, 0);
  EXPECT_EQ(longPath.out, std::string(kTranslating) + "Cannot wirte NC file : \n     " + tooLong + "\n");

  // An input of the run is never overwritten, neither by the NC file nor by the list file.
  fs::copy_file(kRunDir + "mill.cls", at("input.cls"));
  ProgramRun overInput = runProgram({kRunDir + "mill.spm", at("input.cls"), at("input.cls"), "ABCD"});
  EXPECT_NE(overInput.exitCode, 0);
  ProgramRun listOverInput =
      runProgram({kRunDir + "mill.spm", at("input.cls"), at("out"), "ABCD", at("input.cls")});
  EXPECT_EQ(listOverInput.exitCode, 0);
  EXPECT_EQ(slurp(at("input.cls")), slurp(kRunDir + "mill.cls"));
  EXPECT_EQ(slurp(at("out.NC")), slurp(kExpectedDir + "mill.NC"));
}

TEST_F(ZQPostCTest, ListFileNamedLikeTheNcFileGetsAListExtension) {
  ProgramRun run = runProgram({kRunDir + "mill.spm", kRunDir + "mill.cls", at("prog"), "ABCD", at("PROG.nc")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, std::string(kTranslating) + "Change the list file name into " + at("PROG.nc") +
                         ".lis\n0 variables are failed to translate.\n");
  EXPECT_EQ(slurp(at("prog.NC")), slurp(kExpectedDir + "mill.NC"));
  EXPECT_EQ(slurp(at("PROG.nc.lis")), slurp(kExpectedDir + "mill.lis"));
}

TEST_F(ZQPostCTest, ListFileThatCannotBeCreatedLeavesTheNcOutputAlone) {
  ProgramRun run = runProgram({kRunDir + "mill.spm", kRunDir + "mill.cls", at("mill"), "ABCD", at("no/folder/x.lis")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(files(), std::vector<std::string>{"mill.NC"});
  EXPECT_EQ(slurp(at("mill.NC")), slurp(kExpectedDir + "mill.NC"));
}

TEST_F(ZQPostCTest, NamesMissingFromTheTableAreCountedOnTheConsole) {
  std::string spm = slurp(kRunDir + "mill.spm");
  const std::string linear = "MOTION_LinearBlock = [G_CODE] [NEXT_X] [NEXT_Y] [NEXT_Z]";
  ASSERT_NE(spm.find(linear), std::string::npos);
  spm.replace(spm.find(linear), linear.size(), "MOTION_LinearBlock = [G_CODE] [NEXT_X] [NEXT_Y] [NEXT_Z] [COOLANT]");
  spill(at("typo.spm"), spm);
  ProgramRun run = runProgram({at("typo.spm"), kRunDir + "mill.cls", at("out"), "ABCD", at("out.lis")});
  // Six linear blocks, each with the unknown word once (the numbered blocks count it once too);
  // the word stays as written, without the blanks in front of it.
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, std::string(kTranslating) + "6 variables are failed to translate.\n");
  const std::string nc = slurp(at("out.NC"));
  EXPECT_NE(nc.find("N0050 G01 Z-1.[COOLANT]F300.\n"), std::string::npos) << nc;
  const std::string list = slurp(at("out.lis"));
  EXPECT_NE(list.find("# of error is 6\n# of warning is 1\n\n\t\tM05\n"), std::string::npos) << list;
}

// ---- Environment variables

TEST_F(ZQPostCTest, DecimalCharacterComesFromTheEnvironment) {
  ProgramRun run = runProgram({kRunDir + "mill.spm", kRunDir + "mill.cls", at("out"), "ABCD"}, {"ZQPOST_DOT_CHAR=,"});
  EXPECT_EQ(run.exitCode, 0);
  const std::string nc = slurp(at("out.NC"));
  // A decimal comma ends no number.
  EXPECT_NE(nc.find("N0030 G00 X0 Y0 Z50\n"), std::string::npos) << nc;
  EXPECT_NE(nc.find("N0140 G01 Z-2,5 F150\n"), std::string::npos) << nc;
}

TEST_F(ZQPostCTest, ModalAnglesLeaveUnchangedRotaryWordsOutOfToolAxisMoves) {
  const std::vector<std::string> args = {kRunDir + "rotary.spm", kRunDir + "rotary.cls", at("out"), "ABCD"};
  ProgramRun run = runProgram(args, {"ZQPOST_ANGLE_MODAL=1"});
  EXPECT_EQ(run.exitCode, 0);
  const std::string nc = slurp(at("out.NC"));
  // The move that only turns the table still writes its angle; an unchanged angle goes.
  EXPECT_NE(nc.find("N009 G01 X10. Z50. F500.0\nN010  A-45.0 F500.0\nN011  X20.\nN012  Z40. A0.0\n"),
            std::string::npos)
      << nc;
  // Table statements keep their words.
  EXPECT_NE(nc.find("N004     A90.0 F1.0\n"), std::string::npos) << nc;
}

TEST_F(ZQPostCTest, LintolSubdividesSweepingMovesAndBadValuesAreWarned) {
  spill(at("sweep.cls"),
        "LOADTL/1\nSPINDL/RPM,1000,CLW\nFEDRAT/MMPM,100\nGOTO/10,0,0\nGOTO/0,10,0\nGOTO/0,20,0\nFINI\n");
  auto blocks = [&](const std::vector<std::string> &env, std::string *list) {
    ProgramRun run = runProgram({kRunDir + "mill.spm", at("sweep.cls"), at("out"), "ABCD", at("out.lis")}, env);
    EXPECT_EQ(run.exitCode, 0);
    *list = slurp(at("out.lis"));
    const std::string nc = slurp(at("out.NC"));
    return std::count(nc.begin(), nc.end(), '\n');
  };
  std::string list;
  const auto plain = blocks({}, &list);
  EXPECT_EQ(list.find("LINTOL"), std::string::npos);
  const auto split = blocks({"LINTOL=0.01"}, &list);
  EXPECT_GT(split, plain + 10);  // the 45-degree sweep at radius 7 to 10 needs chords of about 0.8
  EXPECT_EQ(list.find("*** Warning"), std::string::npos) << list;

  for (const char *bad : {"LINTOL=0", "LINTOL=-1", "LINTOL=abc"}) {
    EXPECT_EQ(blocks({bad}, &list), plain) << bad;
    EXPECT_NE(list.find(std::string("*** Warning: LINTOL ") + (bad + 7) + " ignored: the tolerance must be above 0\n"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("# of warning is 1\n"), std::string::npos) << list;
  }
  const auto tiny = blocks({"LINTOL=1e-30"}, &list);
  EXPECT_GT(tiny, split);
  EXPECT_LT(tiny, 200000);  // raised to the smallest tolerance, not millions of points
  EXPECT_NE(list.find("*** Warning: LINTOL 1e-30 raised to 1e-05\n"), std::string::npos) << list.substr(0, 300);
}

}  // namespace
