/*
 * Checks the reading, writing, checking and conversion of post definitions on files made on the
 * spot, plus one stored sample. Four field lists drive both fillAll, which gives the listed fields
 * values other than their defaults, and expectSame, which compares two records, so a round trip
 * covers what the lists name. The fixture supplies a temporary folder and a record with the
 * defaults; readText puts a current header before a few lines and reads them into a record that
 * the test must free.
 */
#include "post/ppg.h"

#include "core/array.h"
#include "core/status.h"
#include "post/Tab.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Every field of a post definition, by kind. Strings carry the length the file allows:
// C one character, E the extension, K a code, B a one-line block.
#define PPG_INT_FIELDS(X)                                                                                      \
  X(GENERAL, UseSequencNo) X(GENERAL, Increment) X(GENERAL, SequenceStartNo) X(GENERAL, ShowLeadingZeros)      \
  X(GENERAL, LeadingZerosNumOfDigit) X(GENERAL, Mode) X(GENERAL, Units) X(GENERAL, ModalGCode)                  \
  X(GENERAL, ModalXYZ) X(GENERAL, ModalFeedrate) X(GENERAL, ModalSpindle) X(GENERAL, Delimiter)                 \
  X(GENERAL, OutputPlusSign) X(GENERAL, CommentOutput) X(GENERAL, CommentSequenceMode) X(MOTION, Order)         \
  X(MOTION, RapidFormat) X(MOTION, NumOfDecimalPlaces) X(MOTION, ShowMotionTrailingZeros)                       \
  X(CIRCLE, ArcCenterCoordinate) X(CIRCLE, Format) X(CIRCLE, Modal) X(CIRCLE, SignedRadius)                     \
  X(CIRCLE, SwitchPlanes) X(CIRCLE, LimitArcs) X(SPINDLE, NumOfDecimalPlaces)                                   \
  X(SPINDLE, ShowSpindleTrailingZeros) X(FEEDRATE, OutputPlace) X(FEEDRATE, NumOfDecimalPlaces)                 \
  X(FEEDRATE, ShowTrailingZeros) X(FEEDRATE, FeedNumOfDecimalPlaces) X(FEEDRATE, FeedShowTrailingZeros)         \
  X(TOOLCHANGE, Use2DigitFormat) X(GENERALMOTION, NumOfDecimalPlaces) X(GENERALMOTION, ShowTrailingZeros)       \
  X(GENERALMOTION, RestrictToPositiveAngles) X(CYCLES, Optimize)

#define PPG_REAL_FIELDS(X)                                                                                     \
  X(MOTION, ScaleFactorX) X(MOTION, ScaleFactorY) X(MOTION, ScaleFactorZ) X(CIRCLE, LimitAngle)                 \
  X(SPINDLE, HighValue) X(SPINDLE, LowValue) X(SPINDLE, ScaleFactor) X(FEEDRATE, HighValue)                     \
  X(FEEDRATE, LowValue) X(FEEDRATE, ScaleFactor) X(FEEDRATE, FeedScaleFactor) X(FEEDRATE, ZScaleFactor)         \
  X(GENERALMOTION, ScaleFactor) X(CYCLES, ScaleFactor) X(INFORMATION, Version) X(INFORMATION, MacroVersion)

// The third argument sets the shape of the value FILL_STRING makes: a one-letter field filled with
// a longer text would come back shortened and fail the comparison. CMP_STRING ignores it.
#define PPG_STRING_FIELDS(X)                                                                                   \
  X(GENERAL, Extension, 'E') X(GENERAL, StartReadingChar, 'C') X(GENERAL, StopReadingChar, 'C')                 \
  X(GENERAL, PrefixLetter, 'C') X(GENERAL, AbsCode, 'K') X(GENERAL, IncCode, 'K') X(GENERAL, AbsCenterCode, 'K') \
  X(GENERAL, InchCode, 'K') X(GENERAL, MetricCode, 'K') X(GENERAL, UserDefinedDelimiter, 'C')                   \
  X(GENERAL, EndBlockCharacter, 'C') X(GENERAL, CommentStartChar, 'K') X(GENERAL, CommentEndChar, 'K')          \
  X(GENERAL, XRegister, 'C') X(GENERAL, YRegister, 'C') X(GENERAL, ZRegister, 'C') X(MOTION, BlockPrefix, 'K')   \
  X(MOTION, LinearMotionCode, 'K') X(MOTION, RapidMotionCode, 'K') X(MOTION, BlockPostfix, 'K')                 \
  X(MOTION, LinearBlock, 'B') X(CIRCLE, ClockwiseArcCode, 'K') X(CIRCLE, CClockwiseArcCode, 'K')                \
  X(CIRCLE, XYPlaneCode, 'K') X(CIRCLE, YZPlaneCode, 'K') X(CIRCLE, ZXPlaneCode, 'K') X(CIRCLE, IRegister, 'K') \
  X(CIRCLE, JRegister, 'K') X(CIRCLE, KRegister, 'K') X(CIRCLE, RRegister, 'K') X(SPINDLE, BlockPrefix, 'K')    \
  X(SPINDLE, Code, 'K') X(SPINDLE, BlockPostfix, 'K') X(SPINDLE, ClockwiseRotationCode, 'K')                    \
  X(SPINDLE, CClockwiseRotationCode, 'K') X(SPINDLE, OffCode, 'K') X(SPINDLE, Block, 'B')                       \
  X(SPINDLE, ConstantRotationSpeed, 'K') X(SPINDLE, ConstantSurfaceSpeed, 'K') X(FEEDRATE, BlockPrefix, 'K')    \
  X(FEEDRATE, Code, 'K') X(FEEDRATE, BlockPostfix, 'K') X(FEEDRATE, Block, 'B')                                 \
  X(FEEDRATE, UnitsPerRevolution, 'K') X(FEEDRATE, UnitsPerMinute, 'K') X(TOOLCHANGE, AdjustRegister, 'C')      \
  X(GENERALMOTION, ClockwiseRotation, 'K') X(GENERALMOTION, CClockwiseRotation, 'K')                            \
  X(GENERALMOTION, Aaxis, 'K') X(GENERALMOTION, Baxis, 'K') X(GENERALMOTION, Caxis, 'K')                        \
  X(MISCELLANEOUS, CoolantOff, 'K') X(MISCELLANEOUS, CoolantOn, 'K') X(MISCELLANEOUS, CoolantMist, 'K')         \
  X(MISCELLANEOUS, CoolantFlood, 'K') X(MISCELLANEOUS, CoolantThru, 'K') X(MISCELLANEOUS, CoolantTap, 'K')      \
  X(MISCELLANEOUS, CompensationOff, 'K') X(MISCELLANEOUS, CompensationLeft, 'K')                                \
  X(MISCELLANEOUS, CompensationRight, 'K') X(MISCELLANEOUS, CompensationLength, 'K')                            \
  X(CYCLES, DrillDwell, 'K') X(CYCLES, DrillNoDwell, 'K') X(CYCLES, Deep, 'K') X(CYCLES, BreakChip, 'K')        \
  X(CYCLES, TapClockwise, 'K') X(CYCLES, TapCClockwise, 'K') X(CYCLES, BoreDragDwell, 'K')                      \
  X(CYCLES, BoreDragNoDwell, 'K') X(CYCLES, BoreNoDragDwellOrient, 'K') X(CYCLES, BoreNoDragNoDwellOrient, 'K') \
  X(CYCLES, BoreNoDragDwellNoOrient, 'K') X(CYCLES, BoreNoDragNoDwellNoOrient, 'K')                             \
  X(CYCLES, BoreManualDwell, 'K') X(CYCLES, BoreManualNoDwell, 'K') X(CYCLES, BoreReverseDwell, 'K')            \
  X(CYCLES, BoreReverseNoDwell, 'K') X(CYCLES, CounterSink, 'K') X(CYCLES, CycleOff, 'K')                       \
  X(CYCLES, RigidTapClockwise, 'K') X(CYCLES, RigidTapCClockwise, 'K') X(CYCLES, UDDrill01, 'K')                \
  X(CYCLES, UDDrill02, 'K') X(CYCLES, UDTap01, 'K') X(CYCLES, UDTap02, 'K') X(CYCLES, UDBore01, 'K')            \
  X(CYCLES, UDBore02, 'K') X(CYCLES, UDRBore01, 'K') X(CYCLES, UDRBore02, 'K')                                  \
  X(CYCLES, TurnCycleThreadAutomatic, 'K') X(CYCLES, TurnCycleThreadBoxCycle, 'K')                              \
  X(CYCLES, TurnCycleThreadSingleBlock, 'K') X(CYCLES, FeedrateRegister, 'C') X(CYCLES, IncRegister, 'C')       \
  X(CYCLES, DwellRegister, 'C') X(CYCLES, OrientRegister, 'C') X(CYCLES, ClearRegister, 'C')                    \
  X(HELIXSPIRAL, ClockwiseArcCodeHelix, 'K') X(HELIXSPIRAL, CClockwiseArcCodeHelix, 'K')                        \
  X(HELIXSPIRAL, ClockwiseArcCodeSpiral, 'K') X(HELIXSPIRAL, CClockwiseArcCodeSpiral, 'K')

#define PPG_TEXT_FIELDS(X)                                                                                     \
  X(STARTUP, ProgramCode) X(MOTION, RapidBlock) X(CIRCLE, BlockXY) X(CIRCLE, BlockZX) X(CIRCLE, BlockYZ)        \
  X(TOOLCHANGE, FirstMacro) X(TOOLCHANGE, Macro) X(TOOLCHANGE, CutComLeft) X(TOOLCHANGE, CutComRight)           \
  X(TOOLCHANGE, CutComOff) X(GENERALMOTION, LinearBlock) X(GENERALMOTION, RapidBlock) X(END, ProgramCode)       \
  X(CYCLES, DrillDwellCode) X(CYCLES, DrillNoDwellCode) X(CYCLES, DeepCode) X(CYCLES, BreakChipCode)            \
  X(CYCLES, TapCWCode) X(CYCLES, TapCCWode) X(CYCLES, BoreDragDwellCode) X(CYCLES, BoreDragNoDwellCode)         \
  X(CYCLES, BoreNoDragDOCode) X(CYCLES, BoreNoDragDNOCode) X(CYCLES, BoreNoDragNDOCode)                         \
  X(CYCLES, BoreNoDragNDNOCode) X(CYCLES, BoreManualDwellCode) X(CYCLES, BoreManualNoDwellCode)                 \
  X(CYCLES, BoreReverseDwellCode) X(CYCLES, BoreReverseNoDwellCode) X(CYCLES, CounterSinkCode)                  \
  X(CYCLES, CycleOffCode) X(CYCLES, RigidTapClockwiseCode) X(CYCLES, RigidTapCClockwiseCode)                    \
  X(CYCLES, UDDrill01Code) X(CYCLES, UDDrill02Code) X(CYCLES, UDTap01Code) X(CYCLES, UDTap02Code)               \
  X(CYCLES, UDBore01Code) X(CYCLES, UDBore02Code) X(CYCLES, UDRBore01Code) X(CYCLES, UDRBore02Code)             \
  X(CYCLES, TurnCycleThreadAutomaticCode) X(CYCLES, TurnCycleThreadBoxCycleCode)                                \
  X(CYCLES, TurnCycleThreadSingleBlockCode) X(HELIXSPIRAL, BlockXYHelix) X(HELIXSPIRAL, BlockZXHelix)           \
  X(HELIXSPIRAL, BlockYZHelix) X(HELIXSPIRAL, BlockXYSpiral) X(HELIXSPIRAL, BlockZXSpiral)                      \
  X(HELIXSPIRAL, BlockYZSpiral)

// Copies the lines, so two texts compare by content and order, not by address. A null array gives
// the same empty result as an array without lines.
std::vector<std::string> lines(const PtrArray *a) {
  std::vector<std::string> out;
  if (!a) return out;
  for (int i = 0; i < a->count; ++i) out.emplace_back(static_cast<const char *>(a->data[i]));
  return out;
}

void addLine(PtrArray *a, const std::string &line) {
  char *copy = static_cast<char *>(std::malloc(line.size() + 1));
  ASSERT_NE(copy, nullptr);
  std::copy(line.begin(), line.end(), copy);
  copy[line.size()] = '\0';
  ASSERT_EQ(arrayAppendPtr(copy, a), ST_OK);
}

// Every field with a distinct value that is not its default.
void fillAll(PostDefinition *p) {
  // One counter runs through the four lists, so fields of the same kind get different values and a
  // key read into the wrong field shows up in expectSame. One-letter fields are the exception: n %
  // 26 repeats after 26 steps.
  int n = 0;
// Starting at 100 keeps the integers away from defaults such as 0, 1 and 3, so a key that is lost
// on the way cannot pass by chance.
#define FILL_INT(g, f) p->g.f = 100 + n++;
  PPG_INT_FIELDS(FILL_INT)
#undef FILL_INT
#define FILL_REAL(g, f) p->g.f = 2.25 + n++;
  PPG_REAL_FIELDS(FILL_REAL)
#undef FILL_REAL
  p->INFORMATION.Version = 3.5;
  p->INFORMATION.MacroVersion = 1.25;
// E makes a letter and two digits, which fills the three characters an extension may have. K ends
// in a blank, and B begins with two and ends with one, so the round trip also proves that these
// blanks survive: B passes only if the reader drops the single blank after the equals sign and no
// more.
#define FILL_STRING(g, f, k)                                                                              \
  ++n;                                                                                                    \
  p->g.f = (k) == 'C' ? std::string(1, char('a' + n % 26))                                                \
         : (k) == 'E' ? "E" + std::to_string(n % 90 + 10)                                                 \
         : (k) == 'K' ? "K" + std::to_string(n) + " "                                                     \
                      : "  [G_CODE] B" + std::to_string(n) + " [NEXT_X] ";
  PPG_STRING_FIELDS(FILL_STRING)
#undef FILL_STRING
#define FILL_TEXT(g, f)                      \
  ++n;                                       \
  addLine(p->g.f, "T" + std::to_string(n));  \
  addLine(p->g.f, "");                       \
  addLine(p->g.f, "[NEXT_X] // kept note");
  PPG_TEXT_FIELDS(FILL_TEXT)
#undef FILL_TEXT
  p->CYCLES.DrillDwell = std::string(31, 'D');  // a code of the longest length
  p->GENERAL.XYZShowLeadingZeros = 1;           // not written
  p->GENERAL.XYZLeadingZerosNumOfDigit = 9;
  p->CIRCLE.ActivePlane = 2;  // never in the file
}

// A field that is missing from the lists is not compared, so a new field of the definition has to
// be added to its list before the round trips cover it.
void expectSame(const PostDefinition *a, const PostDefinition *b) {
#define CMP_INT(g, f) EXPECT_EQ(a->g.f, b->g.f) << #g "_" #f;
  PPG_INT_FIELDS(CMP_INT)
#undef CMP_INT
#define CMP_REAL(g, f) EXPECT_EQ(a->g.f, b->g.f) << #g "_" #f;
  PPG_REAL_FIELDS(CMP_REAL)
#undef CMP_REAL
#define CMP_STRING(g, f, k) EXPECT_EQ(a->g.f, b->g.f) << #g "_" #f;
  PPG_STRING_FIELDS(CMP_STRING)
#undef CMP_STRING
#define CMP_TEXT(g, f) EXPECT_EQ(lines(a->g.f), lines(b->g.f)) << #g "_" #f;
  PPG_TEXT_FIELDS(CMP_TEXT)
#undef CMP_TEXT
}

// Gives a test an empty folder of its own and a record with the defaults. TearDown frees that
// record; records a test creates itself are its own to free.
class PpgTest : public ::testing::Test {
protected:
  std::string dir;
  PostDefinition *post = nullptr;

  void SetUp() override {
    char tmpl[] = "/tmp/spindara_ppgXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(ppgCreatePost(&post), ST_OK);
    ppgSetDefaults(post);
  }
  void TearDown() override {
    ppgFreePost(&post);
    removeTree(dir);
  }
  static void removeTree(const std::string &path) {
    if (DIR *d = opendir(path.c_str())) {
      while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string child = path + "/" + name;
        struct stat info;
        // lstat looks at the entry itself, so a symbolic link to a folder is removed as a link and
        // the folder behind it is left alone.
        if (lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
          removeTree(child);
        } else {
          std::remove(child.c_str());
        }
      }
      closedir(d);
    }
    rmdir(path.c_str());
  }
  std::string path(const std::string &name) const { return dir + "/" + name; }
  std::string write(const std::string &name, const std::string &content) const {
    std::string p = path(name);
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // its path is returned.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  static std::string slurp(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int entriesInDir() const {
    int n = 0;
    if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d)) n += e->d_name[0] != '.';
      closedir(d);
    }
    return n;
  }
  // A fresh record with the defaults, read from text that follows a current INFORMATION section.
  int readText(const std::string &body, PostDefinition **out, int cutComments = 0) {
    // The versions in this prefix are current ones, so the expected result is 1 and no conversion
    // of old formats touches what the body sets. A further call writes t.spm anew.
    std::string p = write("t.spm", std::string(kPpgHeaderLine) +
                                       "\nINFORMATION_Version = 3.000\nINFORMATION_MacroVersion = 1.020\n" + body);
    EXPECT_EQ(ppgCreatePost(out), ST_OK);
    ppgSetDefaults(*out);
    return ppgReadFile(p.c_str(), cutComments, *out);
  }
};

TEST_F(PpgTest, CreateDefaultsClearAndFree) {
  for (PtrArray *t : {post->STARTUP.ProgramCode, post->CYCLES.RigidTapClockwiseCode,
                      post->CYCLES.RigidTapCClockwiseCode, post->HELIXSPIRAL.BlockYZSpiral}) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->count, 0);
    EXPECT_EQ(t->capacity, 25);
    EXPECT_EQ(t->growBy, 5);
  }
  EXPECT_EQ(post->GENERAL.Extension, "NC");
  EXPECT_EQ(post->GENERAL.LeadingZerosNumOfDigit, 3);
  EXPECT_EQ(post->GENERAL.XYZLeadingZerosNumOfDigit, 3);
  EXPECT_EQ(post->SPINDLE.Block, "S[SPINDLE_SPD][SPINDLE_ARC]");
  EXPECT_EQ(post->FEEDRATE.Block, "F[FEEDRATE]");
  EXPECT_EQ(post->GENERALMOTION.ScaleFactor, 57.295779513082);
  EXPECT_EQ(post->CIRCLE.LimitAngle, 180.0);
  EXPECT_EQ(post->CYCLES.RigidTapCClockwise, "T01");
  EXPECT_EQ(post->CYCLES.OrientRegister, "Q");
  EXPECT_EQ(post->MISCELLANEOUS.CoolantTap, "M51");
  EXPECT_EQ(post->INFORMATION.Version, 0.0);  // no default

  // Texts, INFORMATION and the fields without a default keep their values.
  post->MOTION.ShowMotionTrailingZeros = 1;
  post->CYCLES.UDDrill01 = "G181";
  post->INFORMATION.Version = 3;
  // BlockPrefix has a default, an empty text, so the X set here disappears, while the other values
  // set around it outlast the second ppgSetDefaults.
  post->SPINDLE.BlockPrefix = "X";
  addLine(post->END.ProgramCode, "M30");
  ppgSetDefaults(post);
  EXPECT_EQ(post->MOTION.ShowMotionTrailingZeros, 1);
  EXPECT_EQ(post->CYCLES.UDDrill01, "G181");
  EXPECT_EQ(post->INFORMATION.Version, 3.0);
  EXPECT_EQ(post->SPINDLE.BlockPrefix, "");
  EXPECT_EQ(lines(post->END.ProgramCode), std::vector<std::string>{"M30"});

  PtrArray *keep = post->END.ProgramCode;
  EXPECT_EQ(ppgClearPost(post), 0);
  // The array stays at the same address and loses its lines, so a pointer to it can still be used
  // after a clear. UDDrill01 is a single code, not a text, and keeps its value.
  EXPECT_EQ(post->END.ProgramCode, keep);
  EXPECT_EQ(keep->count, 0);
  EXPECT_EQ(post->CYCLES.UDDrill01, "G181");

  EXPECT_EQ(ppgFreePost(&post), 0);
  EXPECT_EQ(post, nullptr);
  // post is null by now, and freeing it again returns 0. TearDown relies on that, as it frees post
  // once more.
  EXPECT_EQ(ppgFreePost(&post), 0);
  EXPECT_EQ(ppgFreePost(nullptr), 0);
  EXPECT_EQ(ppgClearPost(nullptr), 0);
  EXPECT_EQ(ppgCreatePost(nullptr), ST_BAD_ARGS);
}

// Comparing the records finds values lost by writing or reading; comparing the bytes of both files
// also covers what the field lists do not name.
TEST_F(PpgTest, WriteReadWriteKeepsTheRecord) {
  fillAll(post);
  std::string first = path("first.spm");
  ASSERT_EQ(ppgWriteFile(first.c_str(), post), 1);
  PostDefinition *back = nullptr;
  ASSERT_EQ(ppgCreatePost(&back), ST_OK);
  ppgSetDefaults(back);
  EXPECT_EQ(ppgReadFile(first.c_str(), 0, back), 1);

  // The read-only keys are not written and the working plane is not in the file.
  EXPECT_EQ(back->GENERAL.XYZShowLeadingZeros, 0);
  EXPECT_EQ(back->GENERAL.XYZLeadingZerosNumOfDigit, 3);
  EXPECT_EQ(back->CIRCLE.ActivePlane, 0);
  expectSame(post, back);

  std::string second = path("second.spm");
  ASSERT_EQ(ppgWriteFile(second.c_str(), back), 1);
  EXPECT_EQ(slurp(first), slurp(second));
  EXPECT_EQ(entriesInDir(), 2);  // no temporary files left
  ppgFreePost(&back);
}

// Covers values that do not come back as they were set, for reasons that lie in the file format: a
// value has one line, // starts a comment there, and a text entry with line ends inside is read as
// several entries.
TEST_F(PpgTest, RoundTripExceptions) {
  post->INFORMATION.Version = 3;
  post->INFORMATION.MacroVersion = 1.02;
  post->GENERAL.AbsCode = "  G90";             // read without the leading blanks
  post->GENERAL.IncCode = "G91 // incremental";  // value lines are cut at "//"
  // Written as it stands, this text would add a second line that sets GENERAL_Units to 1. The
  // value is cut at its first line end instead, so InchCode comes back as G20 and Units stays 0.
  post->GENERAL.InchCode = "G20\r\nGENERAL_Units = 1";  // a value stays on its line
  addLine(post->STARTUP.ProgramCode, "%\r\nO1000\r\n");  // one entry of several lines
  addLine(post->STARTUP.ProgramCode, "G90 // absolute");
  std::string p = path("x.spm");
  ASSERT_EQ(ppgWriteFile(p.c_str(), post), 1);
  EXPECT_NE(slurp(p).find("STARTUP_ProgramCodeStart\r\n%\r\nO1000\r\nG90 // absolute\r\nSTARTUP_ProgramCodeEnd\r\n"),
            std::string::npos);

  PostDefinition *back = nullptr;
  ASSERT_EQ(ppgCreatePost(&back), ST_OK);
  ppgSetDefaults(back);
  ASSERT_EQ(ppgReadFile(p.c_str(), 0, back), 1);
  EXPECT_EQ(back->GENERAL.AbsCode, "G90");
  EXPECT_EQ(back->GENERAL.IncCode, "G91 ");
  EXPECT_EQ(back->GENERAL.InchCode, "G20");
  EXPECT_EQ(back->GENERAL.Units, 0);
  EXPECT_EQ(lines(back->STARTUP.ProgramCode), (std::vector<std::string>{"%", "O1000", "G90 // absolute"}));
  // The second read goes into a record that already holds three lines and still gives three, as
  // reading empties the texts first. G90 keeps the blank that stood before the //.
  ASSERT_EQ(ppgReadFile(p.c_str(), 1, back), 1);
  EXPECT_EQ(lines(back->STARTUP.ProgramCode), (std::vector<std::string>{"%", "O1000", "G90 "}));
  ppgFreePost(&back);
}

// Reads a stored sample, writes it, compares the bytes with a second stored file and then reads
// that file back. A change to the keys, their order or the number formats on the writing side
// therefore needs a new expected file.
TEST_F(PpgTest, GoldenSampleIsRewrittenAsExpected) {
  const std::string data = SPINDARA_TEST_DATA "/post/";
  ASSERT_EQ(ppgReadFile((data + "sample.spm").c_str(), 0, post), 1);
  std::string out = path("rewritten.spm");
  ASSERT_EQ(ppgWriteFile(out.c_str(), post), 1);
  const std::string expected = slurp(data + "sample_rewritten.spm");
  // slurp gives an empty string for a file it cannot open, so this tells a missing sample from a
  // wrong rewrite.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(slurp(out), expected);

  // The rewritten form reads back to the same record.
  PostDefinition *again = nullptr;
  ASSERT_EQ(ppgCreatePost(&again), ST_OK);
  ppgSetDefaults(again);
  ASSERT_EQ(ppgReadFile((data + "sample_rewritten.spm").c_str(), 0, again), 1);
  expectSame(post, again);
  ppgFreePost(&again);

  // A few of the rules the sample exercises.
  EXPECT_EQ(post->GENERAL.Extension, "TAP");
  EXPECT_EQ(post->GENERAL.Units, 1);       // "Units=" loses the key's last letter
  EXPECT_EQ(post->GENERAL.Mode, 0);        // a line that begins with a blank is skipped
  EXPECT_EQ(post->GENERAL.Increment, 10);  // the last value wins
  EXPECT_EQ(post->GENERAL.CommentStartChar, "");
  EXPECT_EQ(post->MOTION.LinearBlock, "  [G_CODE] [NEXT_X] [NEXT_Z]");
  EXPECT_EQ(post->MOTION.ScaleFactorY, 0.0);
  EXPECT_EQ(post->FEEDRATE.FeedScaleFactor, 0.5);
  EXPECT_EQ(lines(post->CIRCLE.BlockXY), std::vector<std::string>{"[G_CODE] [NEXT_R]"});
  EXPECT_EQ(lines(post->TOOLCHANGE.Macro), (std::vector<std::string>{"M05", "T[TOOL_NUM] M06", "M08"}));
  EXPECT_EQ(lines(post->CYCLES.RigidTapClockwiseCode), std::vector<std::string>{"G84 [NEXT_Z] F[CYCL_IPR]"});
  EXPECT_EQ(lines(post->HELIXSPIRAL.BlockXYHelix),
            (std::vector<std::string>{"[HELIX_CW_ARC] [NEXT_X] [NEXT_Y]", "HELIXSPIRAL_BlockXYHelixEnd ", "[NEXT_Z]"}));
  ASSERT_EQ(post->STARTUP.ProgramCode->count, 3);
  // 1308 characters is above the 1023 that a block on a key line may have: the lines of a text are
  // not cut at that limit.
  EXPECT_EQ(std::string(static_cast<const char *>(post->STARTUP.ProgramCode->data[1])).size(), 1308u);
  EXPECT_EQ(lines(post->MOTION.RapidBlock),
            (std::vector<std::string>{"[G_CODE] [NEXT_Z]", "[G_CODE] [NEXT_X] // rapid to X", ""}));

  // ZQPostC cuts the comments from the texts as well.
  ASSERT_EQ(ppgReadFile((data + "sample.spm").c_str(), 1, post), 1);
  EXPECT_EQ(lines(post->MOTION.RapidBlock), (std::vector<std::string>{"[G_CODE] [NEXT_Z]", "[G_CODE] [NEXT_X] ", ""}));
}

// Collects one case per line. A key loses the character before the equals sign and a value the one
// after it, normally both blanks. Codes then drop further leading blanks, while blocks keep them.
TEST_F(PpgTest, KeyAndValueRules) {
  PostDefinition *p = nullptr;
  ASSERT_EQ(readText("GENERAL_Units= 1\n"
                     "GENERAL_Increment = 7\n"
                     " GENERAL_Increment = 8\n"
                     "GENERAL_SequenceStartNo =     20   \n"
                     "GENERAL_Extension = LONGER\n"
                     "GENERAL_PrefixLetter = \n"
                     "GENERAL_StartReadingChar = AB\n"
                     "GENERAL_CommentEndChar = //\n"
                     "GENERAL_AbsCode = \tG90\n"
                     "GENERAL_Mode\n"
                     "MOTION_Order\n"
                     "MOTION_RapidFormat = 3 // note\n"
                     "MOTION_BlockPrefix =  N\n"
                     "MOTION_BlockPostfix = P  \n"
                     "MOTION_LinearBlock =  [G_CODE]\n"
                     "MOTION_LinearMotionCode = " + std::string(40, 'L') + "\n"
                     "SPINDLE_Block =" + std::string(2000, 'S') + "\n"
                     "FEEDRATE_Block =\n"
                     "MISCELLANEOUS_CoolantOn\n"
                     "TOOLCHANGE_Use2DigitFormat\n"
                     "Units = 1\n"
                     "_Units = 1\n"
                     "GENERAL_ = 1\n",
                     &p),
            1);
  // Without a blank before the equals sign the key becomes GENERAL_Unit, which matches no field,
  // so Units keeps its default 0. The lines with "Units", "_Units" and "GENERAL_" do not set it
  // either.
  EXPECT_EQ(p->GENERAL.Units, 0);
  EXPECT_EQ(p->GENERAL.Increment, 7);
  EXPECT_EQ(p->GENERAL.SequenceStartNo, 20);
  EXPECT_EQ(p->GENERAL.Extension, "LON");
  EXPECT_EQ(p->GENERAL.PrefixLetter, "");
  EXPECT_EQ(p->GENERAL.StartReadingChar, "A");
  EXPECT_EQ(p->GENERAL.CommentEndChar, "");
  EXPECT_EQ(p->GENERAL.AbsCode, "\tG90");  // only blanks are skipped
  EXPECT_EQ(p->GENERAL.Mode, 0);
  EXPECT_EQ(p->MOTION.Order, 0);
  EXPECT_EQ(p->MOTION.RapidFormat, 3);
  EXPECT_EQ(p->MOTION.BlockPrefix, "N");
  EXPECT_EQ(p->MOTION.BlockPostfix, "P  ");
  // Two blanks follow the equals sign. The first goes with it and the second stays, while
  // BlockPrefix above, a code with the same two blanks, gives a plain N.
  EXPECT_EQ(p->MOTION.LinearBlock, " [G_CODE]");
  EXPECT_EQ(p->MOTION.LinearMotionCode, std::string(31, 'L'));
  EXPECT_EQ(p->SPINDLE.Block, std::string(1023, 'S'));  // the character after "=" goes, then 1023 at most
  // An equals sign with nothing behind it sets the empty value and so replaces the default
  // F[FEEDRATE]. The CoolantOn line has no equals sign and leaves the default M51.
  EXPECT_EQ(p->FEEDRATE.Block, "");
  EXPECT_EQ(p->MISCELLANEOUS.CoolantOn, "M51");
  EXPECT_EQ(p->TOOLCHANGE.Use2DigitFormat, 0);
  ppgFreePost(&p);

  // Units with the default 0 changed through a correct line.
  ASSERT_EQ(readText("GENERAL_Units   =     1\n", &p), 1);
  EXPECT_EQ(p->GENERAL.Units, 1);
  ppgFreePost(&p);
  // A MOTION line without "=" is a key with an empty value; a GENERAL one is skipped.
  ASSERT_EQ(readText("MOTION_Order = 4\nMOTION_Order\nGENERAL_Units = 1\nGENERAL_Units\n", &p), 1);
  EXPECT_EQ(p->MOTION.Order, 0);
  EXPECT_EQ(p->GENERAL.Units, 1);
  ppgFreePost(&p);
}

// How strictly an End line is matched depends on the text. CIRCLE_BlockXY takes the exact line,
// STARTUP_ProgramCode accepts a blank after it, and some others compare a fixed number of
// characters, so a different word can close them. A line that fails the match becomes part of the
// text, and a text still open at the end of the file keeps what it has.
TEST_F(PpgTest, TextEndLines) {
  PostDefinition *p = nullptr;
  ASSERT_EQ(readText("CIRCLE_BlockXYStart\n"
                     "a\n"
                     "CIRCLE_BlockXYEnd \n"
                     "b\n"
                     "CIRCLE_BlockXYEnd\n"
                     "STARTUP_ProgramCodeStart\n"
                     "%\n"
                     "STARTUP_ProgramCodeEnd \n"
                     "GENERAL_Units = 1\n"
                     "MOTION_RapidBlockStart\n"
                     "r\n"
                     "MOTION_RapidBlockExtra\n"
                     "GENERAL_Mode = 1\n"
                     "TOOLCHANGE_FirstMacroStart\n"
                     "f\n"
                     "TOOLCHANGE_FirstMacXX\n"
                     "TOOLCHANGE_CutComLeftStart\n"
                     "TOOLCHANGE_CutComL\n"
                     "TOOLCHANGE_CutComLeXX\n"
                     "TOOLAXIS_RapidBlockStart\n"
                     "TOOLAXIS_RapidBlockEnd\n"
                     "GENERALMOTION_RapidBlockEnd\n"
                     "TOOLAXIS_HeadCodeStart\n"
                     "h\n"
                     "TOOLAXIS_TableCodeEnd\n"
                     "GENERALMOTION_LinearBlockStart\n"
                     "l\n"
                     "TOOLAXIS_HeadCodeEnd\n"
                     "CYCLES_RigidTapCClockwiseCodeStart\n"
                     "G74\n"
                     "CYCLES_RigidTapCClockwiseCodeEnd\n"
                     "CYCLES_DeepCodeStart\n"
                     "G83 // peck\n"
                     "CYCLES_DeepCodeEnd\r\n"
                     "CYCLES_DeepCodeStart\n"
                     "second\n"
                     "CYCLES_DeepCodeEnd\n"
                     "STARTUP_OperationCodeStart\n"
                     "GENERAL_Increment = 4\n"
                     "END_ProgramCodeStart\n"
                     "M30\n"
                     "\n"
                     "never closed\n",
                     &p),
            1);
  EXPECT_EQ(lines(p->CIRCLE.BlockXY), (std::vector<std::string>{"a", "CIRCLE_BlockXYEnd ", "b"}));
  EXPECT_EQ(lines(p->STARTUP.ProgramCode), std::vector<std::string>{"%"});
  EXPECT_EQ(p->GENERAL.Units, 1);
  EXPECT_EQ(lines(p->MOTION.RapidBlock), std::vector<std::string>{"r"});  // 18 characters of its End line
  EXPECT_EQ(p->GENERAL.Mode, 1);
  EXPECT_EQ(lines(p->TOOLCHANGE.FirstMacro), std::vector<std::string>{"f"});  // 19 characters
  // TOOLCHANGE_CutComL has 18 characters and is kept as text; TOOLCHANGE_CutComLeXX shares 19 with
  // the End line, and that is enough to close it.
  EXPECT_EQ(lines(p->TOOLCHANGE.CutComLeft), std::vector<std::string>{"TOOLCHANGE_CutComL"});
  // TOOLAXIS_RapidBlockStart opens the GENERALMOTION text, but the End line of the same old name
  // does not close it and stays in the text.
  EXPECT_EQ(lines(p->GENERALMOTION.RapidBlock), std::vector<std::string>{"TOOLAXIS_RapidBlockEnd"});
  // h comes from TOOLAXIS_HeadCode and l from GENERALMOTION_LinearBlock. Both go to the same array
  // in file order, as a second start adds to a text instead of replacing it.
  EXPECT_EQ(lines(p->GENERALMOTION.LinearBlock), (std::vector<std::string>{"h", "l"}));
  EXPECT_EQ(lines(p->CYCLES.RigidTapCClockwiseCode), std::vector<std::string>{"G74"});
  EXPECT_EQ(lines(p->CYCLES.DeepCode), (std::vector<std::string>{"G83 // peck", "second"}));
  EXPECT_EQ(p->GENERAL.Increment, 4);
  EXPECT_EQ(lines(p->END.ProgramCode), (std::vector<std::string>{"M30", "", "never closed"}));

  // Reading again empties every text first; the versions stay as they were.
  std::string again = write("again.spm", "GENERAL_Units = 0\n");
  // The file has no INFORMATION lines and gives 1 because the record still holds the versions of
  // the first read. In a fresh record such a file counts as an old one and gives -5.
  EXPECT_EQ(ppgReadFile(again.c_str(), 0, p), 1);
  EXPECT_EQ(p->CYCLES.DeepCode->count, 0);
  EXPECT_EQ(p->CYCLES.RigidTapCClockwiseCode->count, 0);
  ppgFreePost(&p);

  // The single circle block of old files goes to every plane.
  ASSERT_EQ(readText("CIRCLE_BlockStart\n[G_CODE]\n[NEXT_R]\nCIRCLE_BlockEnd\n", &p), 1);
  for (PtrArray *t : {p->CIRCLE.BlockXY, p->CIRCLE.BlockZX, p->CIRCLE.BlockYZ})
    EXPECT_EQ(lines(t), (std::vector<std::string>{"[G_CODE]", "[NEXT_R]"}));
  // Arrays that shared one string would release it more than once when the record is freed.
  EXPECT_NE(p->CIRCLE.BlockXY->data[0], p->CIRCLE.BlockZX->data[0]);  // own copies
  ppgFreePost(&p);
}

// Reads the same body with LF, CR LF and CR ends. It has an empty line inside a text, where taking
// CR LF for two ends would add a line and skipping empty lines would lose one.
TEST_F(PpgTest, LineEndsDoNotMatter) {
  const std::string body =
      "GENERAL_Units = 1\nMOTION_LinearBlock = [G_CODE]\nMOTION_RapidBlockStart\nG00\n\nMOTION_RapidBlockEnd\n"
      "CYCLES_DeepCodeStart\nG83\nCYCLES_DeepCodeEnd\nCYCLES_DeepCode = x\nMOTION_Order\n";
  auto convert = [](std::string text, const char *eol) {
    std::string out;
    for (char c : text) {
      if (c == '\n') {
        out += eol;
      } else {
        out += c;
      }
    }
    return out;
  };
  PostDefinition *lf = nullptr, *crlf = nullptr, *cr = nullptr;
  ASSERT_EQ(readText(body, &lf), 1);
  ASSERT_EQ(readText(convert(body, "\r\n"), &crlf), 1);
  ASSERT_EQ(readText(convert(body, "\r"), &cr), 1);
  EXPECT_EQ(lf->GENERAL.Units, 1);
  EXPECT_EQ(lf->MOTION.LinearBlock, "[G_CODE]");
  EXPECT_EQ(lines(lf->MOTION.RapidBlock), (std::vector<std::string>{"G00", ""}));
  expectSame(lf, crlf);
  expectSame(lf, cr);
  ppgFreePost(&lf);
  ppgFreePost(&crlf);
  ppgFreePost(&cr);
}

// -3 means an old Version with a current MacroVersion, -4 the reverse and -5 both old. A negative
// result is not a failed read: OldFilesAreConverted gets -5 and still finds its values in the
// record.
TEST_F(PpgTest, VersionResults) {
  struct Case {
    const char *version;
    const char *macro;
    int result;
  } cases[] = {{"3.000", "1.020", 1}, {"2.000", "1.020", -3}, {"3.000", "1.000", -4}, {"1.100", "1.000", -5},
               {"4", "2", 1}};
  for (const Case &c : cases) {
    std::string p = write("v.spm", std::string("INFORMATION_Version = ") + c.version + "\nINFORMATION_MacroVersion = " +
                                       c.macro + "\n");
    PostDefinition *d = nullptr;
    ASSERT_EQ(ppgCreatePost(&d), ST_OK);
    ppgSetDefaults(d);
    EXPECT_EQ(ppgReadFile(p.c_str(), 1, d), c.result) << c.version << " " << c.macro;
    // The files have no rapid block, so a count above 0 could come only from a conversion. Version
    // 1.1 gives -5 just as 1.0 does, but is not converted.
    EXPECT_EQ(d->MOTION.RapidBlock->count, 0);  // 1.1 and later are not converted
    ppgFreePost(&d);
  }
}

// Old files describe a move by an order number and a few switches, which the conversion turns into
// block texts. Order 2 gives the axis words Y, X, Z and Order 5 gives Z, Y, X; circle Format 1
// adds I, J and K, and Format 2 adds R.
TEST_F(PpgTest, OldFilesAreConverted) {
  std::string p = write("old.spm",
                        "INFORMATION_Version = 1.000\nINFORMATION_MacroVersion = 1.000\nMOTION_Order = 2\n"
                        "CIRCLE_Format = 1\nGENERAL_ModalGCode = 1\nMOTION_LinearBlock = ignored\n");
  EXPECT_EQ(ppgReadFile(p.c_str(), 1, post), -5);
  EXPECT_EQ(post->MOTION.LinearBlock, "[G_CODE][NEXT_Y][NEXT_X][NEXT_Z]");
  const std::string circle = "[CIR_PLANE]\r\n[G_CODE][NEXT_Y][NEXT_X][NEXT_Z][NEXT_I][NEXT_J][NEXT_K]";
  for (PtrArray *t : {post->CIRCLE.BlockXY, post->CIRCLE.BlockZX, post->CIRCLE.BlockYZ})
    EXPECT_EQ(lines(t), std::vector<std::string>{circle});
  // The rapid move has two lines, Z first and then X and Y. With ModalGCode 1 the second line has
  // no [G_CODE]; with 0, as in the next file, both lines carry it.
  EXPECT_EQ(lines(post->MOTION.RapidBlock), std::vector<std::string>{"[G_CODE][NEXT_Z]\r\n[NEXT_X][NEXT_Y]"});
  EXPECT_EQ(post->INFORMATION.Version, 1.0);

  // A file without INFORMATION is converted too.
  std::string none = write("none.spm", "MOTION_BlockPrefix = N\nMOTION_BlockPostfix = ;\nMOTION_Order = 5\n"
                                       "CIRCLE_Format = 2\nGENERAL_ModalGCode = 0\n");
  PostDefinition *d = nullptr;
  ASSERT_EQ(ppgCreatePost(&d), ST_OK);
  ppgSetDefaults(d);
  EXPECT_EQ(ppgReadFile(none.c_str(), 0, d), -5);
  EXPECT_EQ(d->MOTION.LinearBlock, "N[G_CODE][NEXT_Z][NEXT_Y][NEXT_X];");
  EXPECT_EQ(lines(d->CIRCLE.BlockZX), std::vector<std::string>{"[CIR_PLANE]\r\n[G_CODE][NEXT_Z][NEXT_Y][NEXT_X][NEXT_R]"});
  EXPECT_EQ(lines(d->MOTION.RapidBlock), std::vector<std::string>{"[G_CODE][NEXT_Z]\r\n[G_CODE][NEXT_X][NEXT_Y]"});

  // Format 0 writes all four arc words; an unknown order writes no axis words.
  d->CIRCLE.Format = 0;
  d->MOTION.Order = 9;
  d->MOTION.BlockPrefix.clear();
  d->MOTION.BlockPostfix.clear();
  // d still holds the texts of the last read. They are emptied, as a read would do, before the
  // conversion is called by itself.
  ppgClearPost(d);
  ppgConvertOldFormats(d);
  EXPECT_EQ(d->MOTION.LinearBlock, "[G_CODE]");
  EXPECT_EQ(lines(d->CIRCLE.BlockYZ), std::vector<std::string>{"[CIR_PLANE]\r\n[G_CODE][NEXT_I][NEXT_J][NEXT_K][NEXT_R]"});

  // A converted definition is written as separate lines and keeps its blocks when read again.
  d->INFORMATION.Version = 1.0;
  std::string out = path("converted.spm");
  // ppgWriteFile needs a Version other than 0, and this record came from a file without one, hence
  // the 1.0 above. The rapid text is a single entry with a line end inside and comes out as two
  // lines.
  ASSERT_EQ(ppgWriteFile(out.c_str(), d), 1);
  EXPECT_NE(slurp(out).find("MOTION_RapidBlockStart\r\n[G_CODE][NEXT_Z]\r\n[G_CODE][NEXT_X][NEXT_Y]\r\nMOTION_RapidBlockEnd"),
            std::string::npos);
  ppgFreePost(&d);
}

// The record gets a line and a changed number first, so a read that resets it before finding the
// path to be bad would be seen.
TEST_F(PpgTest, FilesThatCannotBeRead) {
  addLine(post->END.ProgramCode, "M30");
  post->GENERAL.Units = 1;
  EXPECT_EQ(ppgReadFile(path("missing.spm").c_str(), 0, post), 0);
  EXPECT_EQ(ppgReadFile(dir.c_str(), 0, post), 0);  // a folder is no file
  EXPECT_EQ(ppgReadFile("/dev/zero", 0, post), 0);  // nor is an endless device
  EXPECT_EQ(ppgReadFile(nullptr, 0, post), 0);
  EXPECT_EQ(ppgReadFile("", 0, post), 0);
  EXPECT_EQ(post->END.ProgramCode->count, 1);  // untouched
  EXPECT_EQ(post->GENERAL.Units, 1);
  EXPECT_EQ(ppgReadFile(path("missing.spm").c_str(), 0, nullptr), ST_BAD_ARGS);

  // Far larger than any post definition: refused before anything changes.
  std::string huge = path("huge.spm");
  FILE *f = std::fopen(huge.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // Stretches the empty file to 100 shifted left by 20, or 104857600 bytes, without writing any
  // content. It exists but is refused for its size, so the result is ST_READ_FAILED and not the 0
  // of the paths above.
  ASSERT_EQ(truncate(huge.c_str(), off_t(100) << 20), 0);
  EXPECT_EQ(ppgReadFile(huge.c_str(), 0, post), ST_READ_FAILED);
  EXPECT_EQ(post->END.ProgramCode->count, 1);
}

TEST_F(PpgTest, HostileContentGivesNoCrash) {
  // Long lines, huge numbers, missing values.
  std::string longLine(200000, 'x');
  PostDefinition *p = nullptr;
  ASSERT_EQ(readText("GENERAL_Increment = 99999999999999999999\n"
                     "GENERAL_SequenceStartNo = -99999999999\n"
                     "GENERAL_LeadingZerosNumOfDigit =\n"
                     "MOTION_ScaleFactorX = 1e99999\n"
                     "MOTION_ScaleFactorY = nan\n"
                     "MOTION_ScaleFactorZ = -inf\n"
                     "SPINDLE_HighValue = \n"
                     "GENERAL_Extension" + longLine + " = x\n"
                     "MOTION_BlockPrefix = " + longLine + "\n"
                     "MOTION_RapidBlockStart\n" + longLine + "\nMOTION_RapidBlockEnd\n"
                     "GENERAL_" + longLine + "\n" +
                     longLine + "_x = 1\n"
                     "=\n_\n__\n==_==\n//\n///\n[\n]\n",
                     &p),
            1);
  // The number does not fit an int and becomes 0, neither the largest int nor the default. The
  // real values out of range, nan and inf below end in the same way.
  EXPECT_EQ(p->GENERAL.Increment, 0);
  EXPECT_EQ(p->GENERAL.SequenceStartNo, 0);
  EXPECT_EQ(p->GENERAL.LeadingZerosNumOfDigit, 0);
  EXPECT_EQ(p->MOTION.ScaleFactorX, 0.0);
  EXPECT_EQ(p->MOTION.ScaleFactorY, 0.0);
  EXPECT_EQ(p->MOTION.ScaleFactorZ, 0.0);
  EXPECT_EQ(p->SPINDLE.HighValue, 0.0);
  EXPECT_EQ(p->GENERAL.Extension, "NC");
  EXPECT_EQ(p->MOTION.BlockPrefix, std::string(31, 'x'));
  EXPECT_EQ(lines(p->MOTION.RapidBlock), std::vector<std::string>{longLine});
  ppgFreePost(&p);

  // Binary garbage, NUL bytes included, with and without a header.
  std::mt19937 rng(12345);
  for (int round = 0; round < 20; ++round) {
    std::string junk(size_t(1 + rng() % 20000), '\0');
    for (char &c : junk) c = char(rng() % 256);
    // Odd rounds put a good header line before the garbage, and every third round ends inside an
    // open text, so the reader meets the end of the file while it is still collecting lines.
    if (round % 2) junk = std::string(kPpgHeaderLine) + "\n" + junk;
    if (round % 3 == 0) junk += "\nCIRCLE_BlockXYStart\n";  // an open text at the end
    std::string path = write("junk.spm", junk);
    PostDefinition *d = nullptr;
    ASSERT_EQ(ppgCreatePost(&d), ST_OK);
    ppgSetDefaults(d);
    int r = ppgReadFile(path.c_str(), round % 2, d);
    // These are the results of a file that was read, whatever its version. Neither 0 nor
    // ST_READ_FAILED is accepted, because the file is there and small.
    EXPECT_TRUE(r == 1 || r == -3 || r == -4 || r == -5) << r;
    ppgFreePost(&d);
  }

  // A NUL ends a line's text.
  const char withNul[] = "GENERAL_Units = 1\0junk\nMOTION_RapidBlockStart\nG0\0x\nMOTION_RapidBlockEnd\n";
  // The length is passed because a string made from the bare pointer would end at the first NUL;
  // sizeof also counts the closing NUL, hence the minus one.
  ASSERT_EQ(readText(std::string(withNul, sizeof withNul - 1), &p), 1);
  EXPECT_EQ(p->GENERAL.Units, 1);
  EXPECT_EQ(lines(p->MOTION.RapidBlock), std::vector<std::string>{"G0"});
  ppgFreePost(&p);
}

TEST_F(PpgTest, WritingRules) {
  std::string target = path("post.spm");
  EXPECT_EQ(ppgWriteFile(target.c_str(), post), -1);  // Version 0: nothing written
  EXPECT_EQ(entriesInDir(), 0);
  post->INFORMATION.Version = 3;
  post->INFORMATION.MacroVersion = 1.02;
  EXPECT_EQ(ppgWriteFile(path("no/such/folder/post.spm").c_str(), post), 0);
  EXPECT_EQ(ppgWriteFile(nullptr, post), 0);
  EXPECT_EQ(ppgWriteFile(target.c_str(), nullptr), 0);

  ASSERT_EQ(ppgWriteFile(target.c_str(), post), 1);
  const std::string text = slurp(target);
  EXPECT_EQ(text.rfind(std::string(kPpgHeaderLine) + "\r\n//" + std::string(98, '*') + "\r\n", 0), 0u);
  // The number formats stand side by side here: three decimals for versions, six for a scale
  // factor and twelve for the rotary one. Empty codes and texts are written too, with the blank
  // after the equals sign or with both marker lines.
  for (const char *line : {"INFORMATION_Version = 3.000\r\n", "INFORMATION_MacroVersion = 1.020\r\n",
                           "GENERAL_Extension = NC\r\n", "MOTION_ScaleFactorX = 1.000000\r\n",
                           "GENERALMOTION_ScaleFactor = 57.295779513082\r\n", "MOTION_BlockPrefix = \r\n",
                           "// 4AXIS MOTION DEFINITION SECTION\r\n", "CYCLES_TapCCWodeStart\r\nCYCLES_TapCCWodeEnd\r\n",
                           "CYCLES_RigidTapClockwiseCodeStart\r\nCYCLES_RigidTapClockwiseCodeEnd\r\n",
                           "GENERAL_UseSequencNo = 1\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(text.find("XYZShowLeadingZeros"), std::string::npos);
  EXPECT_EQ(text.find("ActivePlane"), std::string::npos);
  EXPECT_EQ(text.find("TOOLAXIS"), std::string::npos);
  // Every line ends with CR LF.
  for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) ASSERT_EQ(text[i - 1], '\r');

  // A target that cannot be replaced: the old one stays and no temporary file is left.
  std::string folder = path("folder.spm");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(std::fclose(std::fopen((folder + "/inside").c_str(), "wb")), 0);
  EXPECT_EQ(ppgWriteFile(folder.c_str(), post), 0);
  struct stat info;
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The two are post.spm from the successful write and folder.spm, which holds a file and so
  // cannot simply be replaced.
  EXPECT_EQ(entriesInDir(), 2);
}

TEST_F(PpgTest, FailedWriteKeepsTheOldFile) {
  post->INFORMATION.Version = 3;
  std::string target = write("post.spm", "old content\n");
  // 2000 lines of 39 characters and their line ends make 82000 bytes, far above the 4096 allowed
  // below, so the limit is reached in the middle of the program text.
  for (int i = 0; i < 2000; ++i) addLine(post->STARTUP.ProgramCode, "G01 X1 Y2 Z3 F100 (a long program line)");
  // Writes beyond 4 KB fail as on a full disk.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored the write fails with an error instead, and ppgWriteFile can report it.
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int result = ppgWriteFile(target.c_str(), post);
  // Limit and signal handler are put back before the first check, as output of the test run itself
  // is under the same limit and an early return would leave it to the tests that follow.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(slurp(target), "old content\n");
  EXPECT_EQ(entriesInDir(), 1);
  // Without the limit the same record is written.
  EXPECT_EQ(ppgWriteFile(target.c_str(), post), 1);
  EXPECT_GT(slurp(target).size(), 4096u);
}

// ppgCheckFile reports through three flags, ppgFileExists through its result. The header passes if
// the file begins with the expected text, so a remark after it is accepted; an empty line before
// it, a shortened header and an empty file are not.
TEST_F(PpgTest, CheckFileAndExists) {
  int missing = 0, unreadable = 0, badHeader = 0;
  ppgCheckFile(path("missing.spm").c_str(), &missing, &unreadable, &badHeader);
  EXPECT_EQ(missing + unreadable + badHeader, 3);
  EXPECT_EQ(ppgFileExists(path("missing.spm").c_str()), 0);
  ppgCheckFile(dir.c_str(), &missing, &unreadable, &badHeader);
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(ppgFileExists(dir.c_str()), 0);

  struct Case {
    std::string content;
    int badHeader;
  } cases[] = {
      {std::string(kPpgHeaderLine) + "\r\nGENERAL_Units = 1\r\n", 0},
      {std::string(kPpgHeaderLine) + " (edited)\n", 0},
      {std::string(kPpgHeaderLine), 0},
      {std::string(kPpgHeaderLine).substr(0, 20), 1},
      {"\n" + std::string(kPpgHeaderLine) + "\n", 1},
      {"//This file is Quor Vane Post-Processor Macro Fil\n", 1},
      {"", 1},
  };
  for (const Case &c : cases) {
    std::string p = write("c.spm", c.content);
    // The flags still hold the 1s of the calls above, so the 0s expected next show that
    // ppgCheckFile also clears them.
    ppgCheckFile(p.c_str(), &missing, &unreadable, &badHeader);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(badHeader, c.badHeader) << c.content;
    EXPECT_EQ(ppgFileExists(p.c_str()), 1);
  }
  ppgCheckFile(nullptr, nullptr, nullptr, nullptr);
}

// A bracketed name found in the table is replaced by its text; an unknown name stays, brackets
// included. The search goes from left to right and ends at an empty pair or an unclosed bracket,
// so in "[] [NEXT_X]" the known name is not replaced.
TEST_F(PpgTest, ExpandVariables) {
  PostVarTable *table = nullptr;
  ASSERT_EQ(TabCreate(&table), ST_OK);
  PostVar x;
  x.name = "[NEXT_X]";
  TabSetText(&x, "X1.5");
  ASSERT_EQ(TabAdd(table, &x), ST_OK);
  struct Case {
    const char *in;
    const char *out;
  } cases[] = {
      {"G01 [NEXT_X] [NEXT_Y]", "G01 X1.5 [NEXT_Y]"},
      {"[NEXT_X][NEXT_X]", "X1.5X1.5"},
      {"no brackets", "no brackets"},
      {"[] [NEXT_X]", "[] [NEXT_X]"},  // an empty first pair stops at once
      {"[NEXT_X] [] [ tail", "X1.5 [] [ tail"},
      {"[NEXT_X] [NEXT_X", "X1.5 [NEXT_X"},
      {"open [NEXT_X", "open [NEXT_X"},
      {"", ""},
  };
  for (const Case &c : cases) {
    std::string text = c.in;
    ppgExpandVariables(&text, table);
    EXPECT_EQ(text, c.out) << c.in;
  }
  PostVar *entry = nullptr;
  TabFind(table, "[NEXT_X]", &entry);
  // The first case looks [NEXT_X] up once, the second twice, and the two cases where it comes
  // before an empty pair or an open bracket once each, which is five.
  EXPECT_EQ(entry->useCount, 6);  // the five look-ups above and this one

  // Long texts are kept whole.
  std::string longText;
  for (int i = 0; i < 500; ++i) longText += "[NEXT_X] ";
  ppgExpandVariables(&longText, table);
  // [NEXT_X] and its blank are 9 characters, X1.5 and its blank are 5, so 4500 characters become
  // 2500.
  EXPECT_EQ(longText.size(), 500u * 5);
  ppgExpandVariables(nullptr, table);
  TabFree(&table);
}

}  // namespace
