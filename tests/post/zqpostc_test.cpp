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
#include <cmath>
#include <sstream>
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

// ---- Moves the definition has no block for

// The positions an NC program of the lathe definition (X as a diameter) moves through, in order.
struct LathePosition {
  double x, z;
};
std::vector<LathePosition> lathePositions(const std::string &nc) {
  std::vector<LathePosition> out;
  LathePosition at{0, 0};
  std::istringstream lines(nc);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("G0", 0) != 0 && line.rfind("G1", 0) != 0) continue;
    bool moved = false;
    for (char axis : {'X', 'Z'}) {
      const size_t p = line.find(axis);
      if (p == std::string::npos) continue;
      const double v = std::strtod(line.c_str() + p + 1, nullptr);
      (axis == 'X' ? at.x : at.z) = axis == 'X' ? v / 2 : v;
      moved = true;
    }
    if (moved) out.push_back(at);
  }
  return out;
}

// A fillet through a definition without arc blocks: the arc goes out as chords that stay on it
// within the tolerance, and every move after it is still written (none is lost up to the next
// feed change), with the straight motion code.
TEST_F(ZQPostCTest, ArcWithoutABlockGoesOutAsChordsAndNoMoveIsLost) {
  spill(at("fillet.cls"), "LOADTL/1,LENGTH,0.000000,ADJUST,1\nSPINDL/RPM,800,CLW\nRAPID\nGOTO/15,0,2\n"
                          "FEDRAT/MMPR,0.2\nGOTO/15,0,-20\nCIRCLE/20,0,-20,0,-1,0,5\nGOTO/20,0,-25\n"
                          "GOTO/25,0,-25\nGOTO/25,0,-40\nGOTO/27,0,-40\nFINI\n");
  for (const char *lintol : {"", "LINTOL=0.002"}) {
    SCOPED_TRACE(lintol);
    std::vector<std::string> env;
    if (*lintol) env.push_back(lintol);
    ProgramRun run = runProgram({kRunDir + "lathe.spm", at("fillet.cls"), at("fillet"), "ABCD", at("fillet.lis")}, env);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, std::string(kTranslating) + "0 variables are failed to translate.\n");
    const std::string nc = slurp(at("fillet.TAP"));
    EXPECT_NE(slurp(at("fillet.lis")).find("*** Warning: no arc block for this plane: the arc is written as lines\n"),
              std::string::npos);
    const std::vector<LathePosition> p = lathePositions(nc);
    // Start, the end of the straight cut, the chords, then the three moves after the arc.
    const auto end = std::find_if(p.begin(), p.end(), [](const LathePosition &q) {
      return std::fabs(q.x - 20) < 1e-9 && std::fabs(q.z + 25) < 1e-9;
    });
    ASSERT_NE(end, p.end()) << nc;
    const auto start = std::find_if(p.begin(), p.end(), [](const LathePosition &q) {
      return std::fabs(q.x - 15) < 1e-9 && std::fabs(q.z + 20) < 1e-9;
    });
    ASSERT_LT(start, end) << nc;
    const double tolerance = *lintol ? 0.002 : 0.001;
    EXPECT_GE(end - start, 6) << nc;  // a quarter of radius 5 within 0.001 needs 18 chords
    for (auto q = start; q != end + 1; ++q) {
      EXPECT_NEAR(std::hypot(q->x - 20, q->z + 20), 5.0, 0.001) << q->x << " " << q->z;
      EXPECT_TRUE(q->x >= 15 - 1e-9 && q->x <= 20 + 1e-9 && q->z <= -20 + 1e-9 && q->z >= -25 - 1e-9);
      if (q != start) {
        // The chord's middle keeps the sagitta within the tolerance (plus the output rounding).
        const auto r = q - 1;
        const double mx = (q->x + r->x) / 2, mz = (q->z + r->z) / 2;
        EXPECT_LE(5.0 - std::hypot(mx - 20, mz + 20), tolerance + 0.001);
      }
    }
    ASSERT_EQ(p.end() - end, 5) << nc;  // the three moves after the arc and the end macro's return
    EXPECT_NE(nc.find("G1,X+50.000,;"), std::string::npos) << nc;
    EXPECT_NE(nc.find("G1,Z-40.000;"), std::string::npos) << nc;
    EXPECT_NE(nc.find("G1,X+54.000,;"), std::string::npos) << nc;
  }
}

// A statement that no block can carry is counted and named on the console, warned in the list
// file, and the run fails: a shorter NC program is never reported as success.
TEST_F(ZQPostCTest, StatementsThatCannotBePostedFailTheRun) {
  struct Case {
    const char *name;
    const char *cls;
    const char *named;
  } cases[] = {
      {"move along an axis the definition has no word for",
       "LOADTL/1\nFEDRAT/MMPR,0.2\nGOTO/15,0,2\nGOTO/15,5,2\nGOTO/10,5,2\nFINI\n",
       "record 3: GOTO/15.000000,5.000000,2.000000 (no block of the post definition writes this move)"},
      {"move that writes one axis and leaves out another it moves along",
       "LOADTL/1\nFEDRAT/MMPR,0.2\nGOTO/15,0,2\nGOTO/20,5,2\nGOTO/10,5,2\nFINI\n",
       "record 3: GOTO/20.000000,5.000000,2.000000 (no block of the post definition writes this move)"},
      {"arc before any position",
       "LOADTL/1\nFEDRAT/MMPR,0.2\nCIRCLE/20,0,-20,0,-1,0,5\nGOTO/20,0,-25\nGOTO/10,0,-25\nFINI\n",
       "record 2: CIRCLE/20.000000,0.000000,-20.000000,0.000000,-1.000000,0.000000,5.000000 (the arc has no "
       "start point or no shape: its end is reached in a straight move)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    spill(at("bad.cls"), c.cls);
    ProgramRun run = runProgram({kRunDir + "lathe.spm", at("bad.cls"), at("bad"), "ABCD", at("bad.lis")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, std::string(kTranslating) + "0 variables are failed to translate.\n1 statements could not be "
                                                   "posted: the NC program lacks them.\n     " + c.named + "\n");
    const std::string list = slurp(at("bad.lis"));
    EXPECT_NE(list.find(": the statement is not posted\n"), std::string::npos) << list;
    EXPECT_NE(list.find("# of statement not posted is 1\n"), std::string::npos) << list;
    // The rest of the program is there.
    EXPECT_NE(slurp(at("bad.TAP")).find("X+20.000"), std::string::npos);
  }
}

// A definition that writes the XY position as polar length and angle has no X or Y word: its
// moves are posted all the same.
TEST_F(ZQPostCTest, PolarWordsPostTheXyPosition) {
  spill(at("polar.spm"), "//This file is Quor Vane Post-Processor Macro File\nINFORMATION_Version = 3.000\n"
                         "INFORMATION_MacroVersion = 1.020\nGENERAL_Extension = NC\nGENERAL_ModalXYZ = 1\n"
                         "MOTION_LinearMotionCode = G01\nMOTION_NumOfDecimalPlaces = 3\n"
                         "MOTION_LinearBlock = [G_CODE] L[NEXT_NONMDL_L] E[NEXT_NONMDL_E] [NEXT_Z]\n");
  spill(at("polar.cls"), "LOADTL/1\nFEDRAT/MMPM,100\nGOTO/10,0,0\nGOTO/0,10,0\nGOTO/0,10,-1\nFINI\n");
  ProgramRun run = runProgram({at("polar.spm"), at("polar.cls"), at("polar"), "ABCD"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out, std::string(kTranslating) + "0 variables are failed to translate.\n");
  EXPECT_NE(slurp(at("polar.NC")).find("L10."), std::string::npos) << slurp(at("polar.NC"));
}

}  // namespace
