#include "post/postblock.h"

#include "core/fileio.h"
#include "core/status.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/ppg.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A run's table over a definition with the defaults, and an NC file in memory.
class BlockTest : public ::testing::Test {
protected:
  PostDefinition *post = nullptr;
  PostVarTable *table = nullptr;
  SafeWriter nc;

  void SetUp() override {
    ASSERT_EQ(ppgCreatePost(&post), ST_OK);
    ppgSetDefaults(post);
    post->GENERAL.UseSequencNo = 0;
    nc.file = std::tmpfile();
    ASSERT_NE(nc.file, nullptr);
  }
  void TearDown() override {
    if (nc.file) std::fclose(nc.file);
    TabFree(&table);
    ppgFreePost(&post);
  }
  // Builds the table from the definition as it is now, as the run does.
  void build() {
    TabFree(&table);
    ASSERT_EQ(PpgTabUtilBuildTable(post, &table, &g_postVarSlots), 1);
    ASSERT_EQ(PpgTabUtilBuildInternal(post, &table, &g_postVarSlots), 1);
    PpgTabUtilUpdateTable(post, PUP_RUN_START, &table);
    postNextSequenceNumber(post);
  }
  PostVar *var(const char *name) {
    PostVar *v = nullptr;
    EXPECT_EQ(TabFind(table, name, &v), 1) << name;
    return v;
  }
  void set(const char *name, const char *text, int32_t modal = 0) {
    PostVar *v = var(name);
    TabSetText(v, text);
    v->modalState = modal;
  }
  int errors() { return var("TRANS_ERROR")->intValue; }
  // Everything written to the NC file so far.
  std::string ncText() {
    std::fflush(nc.file);
    std::rewind(nc.file);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, nc.file)) > 0) out.append(buf, n);
    std::fseek(nc.file, 0, SEEK_END);
    return out;
  }
  // The block as written, or "<none>".
  std::string block(const std::string &format, int kind = BK_PLAIN) {
    const size_t before = ncText().size();
    if (postWriteBlock(format, post, kind, table, &nc, nullptr) == 0) return "<none>";
    std::string text = ncText().substr(before);
    EXPECT_FALSE(text.empty());
    if (!text.empty()) text.pop_back();
    return text;
  }
};

TEST_F(BlockTest, ModalWordsAreLeftOutWithTheBlanksInFrontOfThem) {
  build();
  set("[NEXT_X]", "10.", PV_PENDING);
  set("[NEXT_Y]", "5.", PV_WRITTEN);
  EXPECT_EQ(block("G01 [NEXT_X] [NEXT_Y]"), "G01 X10.");
  EXPECT_EQ(var("[NEXT_X]")->modalState, PV_WRITTEN);
  // Written words are left out until a move marks them pending again; the non-modal copy is not.
  set("[NEXT_NONMDL_Y]", "5.");
  EXPECT_EQ(block("G01 [NEXT_X] [NEXT_Y] R[NEXT_NONMDL_Y]"), "G01 R5.");
}

TEST_F(BlockTest, MotionCodeIsWrittenOnceAndAgainAfterARapidBlock) {
  build();  // ModalGCode 1, [G_CODE] "[LINEAR]"
  set("[NEXT_X]", "1.", PV_PENDING);
  EXPECT_EQ(block("[G_CODE] [NEXT_X]", BK_EOB), "G01 X1.");
  set("[NEXT_X]", "2.", PV_PENDING);
  EXPECT_EQ(block("[G_CODE] [NEXT_X]", BK_EOB), " X2.");
  // A rapid block changes the code for one block, then the linear mode returns.
  set("[G_CODE]", "[RAPID]");
  set("[NEXT_X]", "3.", PV_PENDING);
  EXPECT_EQ(block("[G_CODE] [NEXT_X]", BK_EOB), "G00 X3.");
  EXPECT_EQ(var("[G_CODE]")->text, "[LINEAR]");
  set("[NEXT_X]", "4.", PV_PENDING);
  EXPECT_EQ(block("[G_CODE] [NEXT_X]", BK_EOB), "G01 X4.");
  // A block of nothing but the code (no end-of-block character) is not written and gives the
  // code back, so that the next block carries it.
  set("[NEXT_X]", "4.", PV_WRITTEN);
  set("[G_CODE]", "[RAPID]");
  EXPECT_EQ(block("[G_CODE] [NEXT_X]", BK_EOB), "<none>");
  set("[G_CODE]", "[RAPID]");
  set("[NEXT_X]", "5.", PV_PENDING);
  EXPECT_EQ(block("[G_CODE] [NEXT_X]", BK_EOB), "G00 X5.");
}

TEST_F(BlockTest, DelimiterRules) {
  post->GENERAL.Delimiter = 3;
  post->GENERAL.UserDefinedDelimiter = ",";
  post->GENERAL.EndBlockCharacter = ";";
  post->GENERAL.Mode = 1;  // equal blocks one after the other are written too
  build();
  const struct {
    const char *format;
    const char *written;
  } cases[] = {
      {"[DELIMITER]X1", "X1"},            // at the start
      {"X1[DELIMITER]", "X1"},            // at the end
      {"X1,[DELIMITER]Y2", "X1,Y2"},      // after another delimiter
      {"X1[DELIMITER][EOB]", "X1;"},      // right before the end-of-block word
      {"X1[DELIMITER]Y2", "X1,Y2"},
      {"X1 [DELIMITER] Y2", "X1 , Y2"},
  };
  for (const auto &c : cases) EXPECT_EQ(block(c.format), c.written) << c.format;
}

TEST_F(BlockTest, UnknownNamesStayAndAreCountedOnce) {
  post->GENERAL.EndBlockCharacter = ";";
  build();
  EXPECT_EQ(block("[FOO] X1"), "[FOO] X1");
  EXPECT_EQ(errors(), 1);
  // The numbered form is substituted once more for its number only.
  post->GENERAL.UseSequencNo = 1;
  EXPECT_EQ(block("[FOO] X1", BK_NUMBERED_EOB), "N001 [FOO] X1;");
  EXPECT_EQ(errors(), 2);
  // A variable that stands for its own name counts the same way.
  post->GENERAL.Delimiter = 0;
  EXPECT_EQ(block("M08 [CLNT_CODE]"), "M08[CLNT_CODE]");
  EXPECT_EQ(errors(), 3);
  // A block without any bracketed name is written as it is.
  EXPECT_EQ(block("G28 U0 W0", BK_EOB), "G28 U0 W0;");
}

TEST_F(BlockTest, TextsThatNameThemselvesEndWithATranslationError) {
  build();
  // [CLNT_CODE] holds its own name after the build; with a delimiter it brings itself back.
  EXPECT_EQ(var("[CLNT_CODE]")->text, "[CLNT_CODE]");
  const std::string looping = block("M08 [CLNT_CODE]");
  EXPECT_EQ(errors(), 1);
  ASSERT_GE(looping.size(), 11u);
  EXPECT_EQ(looping.substr(looping.size() - 11), "[CLNT_CODE]");
  EXPECT_LT(looping.size(), 3000u);
  // Two texts that name each other.
  set("[COMMENT]", "(A [MOP_NAME])");
  set("[MOP_NAME]", "B [COMMENT]");
  const std::string mutual = block("[COMMENT]");
  EXPECT_EQ(errors(), 2);
  EXPECT_EQ(mutual.substr(0, 6), "(A B (");
}

TEST_F(BlockTest, SequenceNumbersPadAndWrapAtTheirDigitCount) {
  post->GENERAL.UseSequencNo = 1;
  post->GENERAL.SequenceStartNo = 10;
  post->GENERAL.Increment = 10;
  post->GENERAL.LeadingZerosNumOfDigit = 4;
  build();
  EXPECT_EQ(block("M03", BK_NUMBERED), "N0010 M03");
  EXPECT_EQ(block("M04", BK_NUMBERED), "N0020 M04");
  TabSetLong(var("[SEQNUM]"), 9990);
  postNextSequenceNumber(post);
  EXPECT_EQ(block("M05", BK_NUMBERED), "N9990 M05");
  EXPECT_EQ(block("M06", BK_NUMBERED), "N0010 M06");  // 10000 wraps to 0, below the start
  // Numbered blocks carry their own numbers, so a repeated block is written again.
  EXPECT_EQ(block("M06", BK_NUMBERED), "N0020 M06");
  // A block that holds nothing but its number is dropped.
  set("[NEXT_X]", "1.", PV_WRITTEN);
  EXPECT_EQ(block("[NEXT_X]", BK_NUMBERED), "<none>");
  EXPECT_EQ(block("[SEQ_PRECHAR][SEQNUM] [NEXT_X]"), "<none>");
}

// The number in front of a block is put there as if the formatter substituted the number tokens
// in front of the formatted block.
TEST_F(BlockTest, NumberingEqualsSubstitutingTheNumberTokens) {
  const char *prefixes[] = {"N", "", "N "};
  const char *ends[] = {"", ";"};
  const int delimiters[] = {0, 1, 3};
  const char *blocks[] = {"X1", " X1", "X", ";X", "G01", "N", "  "};
  for (int numbers = 0; numbers < 4; ++numbers) {
    const char *prefix = prefixes[numbers % 3];
    for (const char *end : ends) {
      for (int delimiter : delimiters) {
        post->GENERAL.UseSequencNo = numbers < 3 ? 1 : 0;  // comment blocks may ask for none
        post->GENERAL.PrefixLetter = prefix;
        post->GENERAL.EndBlockCharacter = end;
        post->GENERAL.Delimiter = delimiter;
        post->GENERAL.UserDefinedDelimiter = ",";
        post->GENERAL.Mode = 1;
        build();
        for (const char *format : blocks) {
          for (int kind : {BK_NUMBERED, BK_NUMBERED_EOB}) {
            SCOPED_TRACE(std::string("prefix '") + prefix + "' end '" + end + "' delimiter " +
                         std::to_string(delimiter) + " block '" + format + "' kind " + std::to_string(kind));
            const std::string tokens = delimiter != 0 ? "[SEQ_PRECHAR][SEQNUM][DELIMITER]" : "[SEQ_PRECHAR][SEQNUM]";
            TabSetLong(var("[SEQNUM]"), 7);
            postNextSequenceNumber(post);
            set("BEF_GCODE", "G01");
            std::string expected = tokens + format + (kind == BK_NUMBERED_EOB ? end : "");
            postFormatBlock(post, kind, &expected, table);
            TabSetLong(var("[SEQNUM]"), 7);
            postNextSequenceNumber(post);
            set("BEF_GCODE", "G01");
            const std::string written = block(format, kind);
            EXPECT_EQ(written, expected.empty() ? "<none>" : expected);
          }
        }
      }
    }
  }
}

TEST_F(BlockTest, SequenceNumbersFromTheFileCannotOverflow) {
  post->GENERAL.UseSequencNo = 1;
  post->GENERAL.ShowLeadingZeros = 1;
  post->GENERAL.LeadingZerosNumOfDigit = INT_MAX;
  post->GENERAL.SequenceStartNo = INT_MAX - 5;
  post->GENERAL.Increment = INT_MAX;
  build();
  const std::string first = block("M03", BK_NUMBERED);
  EXPECT_EQ(first, "N" + std::string(kPostMaxPadDigits - 10, '0') + "2147483642 M03");
  EXPECT_EQ(var("[SEQNUM]")->intValue, INT_MAX - 5);  // past the range: the start again
  post->GENERAL.ShowLeadingZeros = 0;
  post->GENERAL.Increment = INT_MIN;
  post->GENERAL.SequenceStartNo = INT_MIN;
  TabSetLong(var("[SEQNUM]"), INT_MIN);
  EXPECT_EQ(postNextSequenceNumber(post), INT_MIN);
  EXPECT_EQ(var("[SEQNUM]")->text, "-2147483648");
}

TEST_F(BlockTest, RepeatedBlocksAreDroppedInAbsoluteModeOnly) {
  build();
  EXPECT_EQ(block("M08"), "M08");
  EXPECT_EQ(block("M08"), "<none>");
  post->GENERAL.Mode = 1;
  EXPECT_EQ(block("M08"), "M08");
}

TEST_F(BlockTest, PendingWordsTravelWithTheNextMove) {
  build();
  var("COOLANT_MODE")->intValue = 2;
  set("[CLNT_CODE]", "M08");
  set("[FEEDRATE_BLK]", "F[FEEDRATE]", PV_PENDING);
  set("[FEEDRATE]", "250.");
  set("[SPINDLE_BLK]", "S[SPINDLE_SPD] [SPINDLE_ARC]", PV_PENDING);
  set("[SPINDLE_SPD]", "1200");
  set("[SPINDLE_ARC]", "M03");
  set("[NEXT_X]", "1.", PV_PENDING);
  EXPECT_EQ(block("[G_CODE] [NEXT_X]", BK_EOB), "G01 X1. M08 F250. S1200 M03");
  EXPECT_EQ(var("COOLANT_MODE")->intValue, 1);
  EXPECT_EQ(var("[FEEDRATE_BLK]")->modalState, PV_WRITTEN);
  EXPECT_EQ(var("[SPINDLE_BLK]")->modalState, PV_WRITTEN);
  // A rapid move takes no feed word.
  set("[FEEDRATE_BLK]", "F[FEEDRATE]", PV_PENDING);
  set("[G_CODE]", "[RAPID]");
  set("[NEXT_X]", "2.", PV_PENDING);
  EXPECT_EQ(block("[G_CODE] [NEXT_X]", BK_EOB), "G00 X2.");
  EXPECT_EQ(var("[FEEDRATE_BLK]")->modalState, PV_PENDING);
  // Nor does a block without a linear axis.
  EXPECT_EQ(block("M01"), "M01");
}

// Each pending word travels alone too, and the block written becomes the last line.
TEST_F(BlockTest, EachPendingWordTravelsAloneAndTheBlockBecomesTheLastLine) {
  const struct {
    int coolantMode;
    int32_t feed, spindle;
    const char *written;
  } cases[] = {
      {2, 0, 0, "G01 X1. M08"},
      {0, PV_PENDING, 0, "G01 X1. F250."},
      {0, 0, PV_PENDING, "G01 X1. S1200"},
      {0, 0, 0, "G01 X1."},
  };
  for (const auto &c : cases) {
    build();
    var("COOLANT_MODE")->intValue = c.coolantMode;
    set("[CLNT_CODE]", "M08");
    set("[FEEDRATE_BLK]", "F[FEEDRATE]", c.feed);
    set("[FEEDRATE]", "250.");
    set("[SPINDLE_BLK]", "S[SPINDLE_SPD]", c.spindle);
    set("[SPINDLE_SPD]", "1200");
    set("[NEXT_X]", "1.", PV_PENDING);
    EXPECT_EQ(block("[G_CODE] [NEXT_X]", BK_EOB), c.written) << c.written;
    EXPECT_EQ(var("PRE_LINE")->text, c.written);
    EXPECT_EQ(block(c.written), "<none>") << "the same line again";
    EXPECT_EQ(block("M01"), "M01");
    EXPECT_EQ(var("PRE_LINE")->text, "M01");
  }
}

TEST_F(BlockTest, BlockScanners) {
  const struct {
    const char *format;
    int linear;
  } axes[] = {{"[G_CODE] [NEXT_X]", 1},         {"[NEXT_NONMDL_Z]", 1},      {"[NEXT_X] [ANGLE]", 0},
              {"[NEXT_Y][ROTATION_FEEDVALUE]", 0}, {"[G_CODE] [NEXT_I]", 0},     {"NEXT_X", 0},
              {"[[NEXT_Z]", 1},                   {"[NEXT_X] [ABS_ANGLE]", 0}};
  for (const auto &c : axes) EXPECT_EQ(postBlockHasLinearAxis(c.format), c.linear) << c.format;

  std::string text = "[G_CODE] [NEXT_X] [NEXT_Z] F[FEEDRATE] ;";
  postStripFeedWords(&text);
  EXPECT_EQ(text, "[G_CODE][NEXT_X][NEXT_Z]");
  text = "[G_CODE] [NEXT_X]";
  postStripFeedWords(&text);
  EXPECT_EQ(text, "[G_CODE] [NEXT_X]");
}

TEST_F(BlockTest, CoordinatesArePaddedToTheirDigitCount) {
  post->GENERAL.XYZShowLeadingZeros = 1;
  post->GENERAL.XYZLeadingZerosNumOfDigit = 3;
  build();
  const struct {
    const char *in;
    const char *out;
  } cases[] = {{"-1.5", "-001.5"}, {"12.5", "012.5"}, {"1234.5", "1234.5"}, {"+.5", "+000.5"}, {"12", "12"}};
  for (const auto &c : cases) {
    std::string text = c.in;
    postPadIntegerDigits(post, &text);
    EXPECT_EQ(text, c.out) << c.in;
  }
  set("[NEXT_X]", "-1.5", PV_PENDING);
  EXPECT_EQ(block("[NEXT_X]"), "X-001.5");
  post->GENERAL.XYZLeadingZerosNumOfDigit = INT_MAX;
  std::string huge = "1.5";
  postPadIntegerDigits(post, &huge);
  EXPECT_EQ(huge, std::string(kPostMaxPadDigits - 1, '0') + "1.5");
}

// The formatter walks each block text compiled once; searching the text at every substitution is
// the reference. Both must give the same block and leave the same variables behind, for nested
// texts, texts whose '[' closes only behind them, unknown names, texts that name themselves,
// texts that grow past the limits, and delimiters that look past the end of a nested text.
TEST_F(BlockTest, CompiledFormattingEqualsSearchingTheText) {
  struct Setting {
    const char *name;
    const char *text;
    int32_t modal;
  };
  const struct {
    const char *format;
    std::vector<Setting> vars;
  } cases[] = {
      {"[G_CODE] [NEXT_X] [NEXT_Y] [NEXT_Z]",
       {{"[G_CODE]", "[LINEAR]", 0}, {"[NEXT_X]", "1.", PV_PENDING}, {"[NEXT_Y]", "2.", PV_WRITTEN},
        {"[NEXT_Z]", "-3.5", PV_PENDING}}},
      {"[G_CODE] [NEXT_X]", {{"[G_CODE]", "[RAPID]", 0}, {"[NEXT_X]", "1.", PV_PENDING}}},
      {"[G_CODE][CIR_PLANE] [NEXT_X] [NEXT_I] [NEXT_R]",
       {{"[G_CODE]", "[CW_ARC]", 0}, {"[CIR_PLANE]", "G17", 0}, {"[NEXT_I]", "0.5", PV_PENDING},
        {"[NEXT_R]", "2.", PV_PENDING}}},
      {"[G_CODE] [NEXT_X]", {{"[G_CODE]", "[LINEAR]", 0}, {"BEF_GCODE", "G01", 0}, {"[NEXT_X]", "1.", PV_WRITTEN}}},
      {"[MY]_X] Y", {{"[MY]", "Q[NEXT", 0}, {"[NEXT_X]", "4.", PV_PENDING}}},
      {"[MY] [NEXT_X", {{"[MY]", "[NEXT_X]", 0}, {"[NEXT_X]", "4.", PV_PENDING}}},
      {"A [MY] B", {{"[MY]", "x[MY]", 0}}},
      {"A [MY] B", {{"[MY]", "[MY][MY]", 0}}},
      {"A [MY] B", {{"[MY]", "[MY]", 0}}},
      {"X  [NOPE]  [NEXT_X] [ALSO", {{"[NEXT_X]", "1.", PV_PENDING}}},
      {"[MY] Z", {{"[MY]", "A [DELIMITER]", 0}}},
      {"[MY][EOB]", {{"[MY]", "A [DELIMITER]", 0}}},
      {"[MY]", {{"[MY]", "A [DELIMITER]", 0}}},
      {"[MY] [NEXT_X]", {{"[MY]", "M3[DELIMITER]", 0}, {"[NEXT_X]", "1.", PV_WRITTEN}}},
      {"[SPINDLE_BLK][EOB]",
       {{"[SPINDLE_BLK]", "S[SPINDLE_SPD] [SPINDLE_ARC]", PV_PENDING}, {"[SPINDLE_SPD]", "1200", 0},
        {"[SPINDLE_ARC]", "M03", 0}}},
      {"[G_CODE] [NEXT_X][FEEDRATE_BLK][CLNT_CODE]",
       {{"[G_CODE]", "[LINEAR]", 0}, {"[NEXT_X]", "1.", PV_PENDING}, {"[FEEDRATE_BLK]", "F[FEEDRATE]", PV_PENDING},
        {"[FEEDRATE]", "250.", 0}, {"[CLNT_CODE]", "M08", 0}}},
      {"[SEQ_PRECHAR][SEQNUM] [NEXT_X] [CURR_X]", {{"[NEXT_X]", "-1.5", PV_PENDING}, {"[CURR_X]", "12.25", 0}}},
      {"   [NEXT_X]  ", {{"[NEXT_X]", "1.", PV_WRITTEN}}},
      {"[ANGLE] [ROTATION_FEEDVALUE] [FEEDRATE_CODE]",
       {{"[ANGLE]", "A90.", 0}, {"[ROTATION_FEEDVALUE]", "F[FEEDRATE]", 0}, {"[FEEDRATE]", "100.", 0}}},
  };
  // The block and what the formatting leaves in the variables it may change.
  auto state = [&](const std::string &text) {
    std::string s = "'" + text + "'";
    for (const char *name : {"BEF_GCODE", "BEF_URMODE", "[G_CODE]", "BEF_PMODE", "[SEQNUM]"})
      s += std::string(" ") + name + "=" + var(name)->text;
    for (const char *name : {"[NEXT_X]", "[NEXT_Z]", "[NEXT_I]", "[NEXT_R]", "[FEEDRATE_BLK]", "[SPINDLE_BLK]",
                             "[ROTATION_FEEDVALUE]"})
      s += std::string(" ") + name + ":" + std::to_string(var(name)->modalState);
    return s + " errors " + std::to_string(errors());
  };
  for (int delimiter : {0, 1}) {
    for (int numbers : {0, 1}) {
      post->GENERAL.Delimiter = delimiter;
      post->GENERAL.UserDefinedDelimiter = ",";
      post->GENERAL.UseSequencNo = numbers;
      post->GENERAL.XYZShowLeadingZeros = numbers;
      post->GENERAL.XYZLeadingZerosNumOfDigit = 3;
      post->GENERAL.EndBlockCharacter = ";";
      for (const auto &c : cases) {
        for (int kind : {BK_PLAIN, BK_EOB}) {
          SCOPED_TRACE(std::string("'") + c.format + "' delimiter " + std::to_string(delimiter) + " numbers " +
                       std::to_string(numbers) + " kind " + std::to_string(kind));
          std::string results[2];
          for (int reference : {0, 1}) {
            build();
            PostVar my;
            my.name = "[MY]";
            ASSERT_EQ(TabAdd(table, &my), ST_OK);
            for (const Setting &v : c.vars) set(v.name, v.text, v.modal);
            // Twice: the second formatting finds the compiled text and the changed variables.
            for (int round = 0; round < 2; ++round) {
              std::string text = c.format;
              if (kind == BK_EOB) text += post->GENERAL.EndBlockCharacter;
              if (reference) {
                postFormatBlockByText(post, kind, &text, table);
              } else {
                postFormatBlock(post, kind, &text, table);
              }
              results[reference] += state(text) + "\n";
            }
          }
          EXPECT_EQ(results[0], results[1]);
        }
      }
    }
  }
}

// Blocks go into the stream's buffer while they fit; a stream of any buffering gets the same bytes,
// with blocks that fill its buffer exactly, overrun it or are longer than it.
TEST_F(BlockTest, BlocksReachStreamsOfEveryBuffering) {
  build();
  const struct {
    const char *name;
    int mode;
    size_t size;
  } kStreams[] = {
      {"fully buffered, 8 bytes", _IOFBF, 8},   {"fully buffered, 13 bytes", _IOFBF, 13},
      {"fully buffered, 64 bytes", _IOFBF, 64}, {"line buffered", _IOLBF, 32},
      {"unbuffered", _IONBF, 0},
  };
  std::string expected;
  for (int n = 1; n <= 20; ++n) expected += std::string(size_t(n), char('A' + n % 26)) + '\n';
  for (const auto &s : kStreams) {
    SCOPED_TRACE(s.name);
    FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::vector<char> buffer(s.size);  // exactly the stream's room: a write past it is caught
    ASSERT_EQ(std::setvbuf(file, s.size ? buffer.data() : nullptr, s.mode, s.size), 0);
    SafeWriter writer;
    writer.file = file;
    for (int n = 1; n <= 20; ++n) {
      const std::string text(size_t(n), char('A' + n % 26));
      EXPECT_EQ(postWriteBlock(text, post, BK_PLAIN, table, &writer, nullptr), 1);
    }
    EXPECT_EQ(writer.failed, ST_OK);
    std::fflush(file);
    std::rewind(file);
    std::string out(expected.size() + 8, '\0');
    out.resize(std::fread(out.data(), 1, out.size(), file));
    EXPECT_EQ(out, expected);
    std::fclose(file);
  }
}

// A rapid block of a plain move is formatted from its pieces: it writes what the general
// formatting writes, here made to take the block by a leading name that gives nothing.
TEST_F(BlockTest, RapidBlockByItsPiecesWritesWhatTheGeneralFormattingWrites) {
  const struct {
    const char *name;
    const char *format;
    int modalGCode, numbers, delimiter;
  } cases[] = {
      {"modal code", "[G_CODE] [NEXT_X] [NEXT_Y] [NEXT_Z]", 1, 0, 0},
      {"code in every block", "[G_CODE] [NEXT_X] [NEXT_Y] [NEXT_Z]", 0, 0, 0},
      {"numbers and delimiter", "[G_CODE] [NEXT_X] [NEXT_Y] [NEXT_Z]", 1, 1, 3},
      {"words twice, in another order", "  [NEXT_Z][NEXT_Y] ([G_CODE])[NEXT_X] [G_CODE] ", 1, 0, 0},
      {"no axis word", "[G_CODE] ", 0, 1, 0},
      {"literals of sixteen characters and longer",
       "[G_CODE] (sixteen chars)[NEXT_X]                 [NEXT_Y] [NEXT_Z] (and a tail longer than sixteen)", 1, 0,
       0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string transcript[2];
    for (int general : {0, 1}) {
      ppgSetDefaults(post);
      post->GENERAL.ModalGCode = c.modalGCode;
      post->GENERAL.UseSequencNo = c.numbers;
      post->GENERAL.Delimiter = c.delimiter;
      post->GENERAL.UserDefinedDelimiter = ",";
      post->GENERAL.YRegister.clear();
      build();
      PostVar my;
      my.name = "[MY]";
      ASSERT_EQ(TabAdd(table, &my), ST_OK);
      set("[CLNT_CODE]", "M08");
      set("[FEEDRATE_BLK]", "F[FEEDRATE]");
      set("[FEEDRATE]", "250.");
      set("[SPINDLE_BLK]", "S[SPINDLE_SPD]");
      set("[SPINDLE_SPD]", "1200");
      const std::string rapid = (general ? "[MY]" : "") + std::string(c.format);
      const std::string linear = "[MY]" + std::string(c.format);
      uint32_t random = 7;
      auto pick = [&random](uint32_t n) {
        random = random * 1103515245u + 12345u;
        return (random >> 16) % n;
      };
      for (int step = 0; step < 300; ++step) {
        const uint32_t r = pick(20);
        if (r == 0) var("COOLANT_MODE")->intValue = 2;
        if (r == 1) var("[SPINDLE_BLK]")->modalState = PV_PENDING;
        if (r == 2) var("[FEEDRATE_BLK]")->modalState = PV_PENDING;
        if (r == 3) set("BEF_URMODE", "[CW_ARC]");
        if (r == 4) set("BEF_GCODE", "G02");
        for (const char *axis : {"[NEXT_X]", "[NEXT_Y]", "[NEXT_Z]"}) {
          const uint32_t k = pick(4);
          if (k == 0) set(axis, std::to_string(step % 7).c_str(), PV_PENDING);
          if (k == 1) set(axis, "", PV_PENDING);
        }
        const bool fast = pick(4) != 0;
        set("[G_CODE]", fast ? "[RAPID]" : "[LINEAR]");
        const int kind = fast ? postNumberedKind(post) : postNumberedEobKind(post);
        transcript[general] += block(fast ? rapid : linear, kind);
        for (const char *name : {"BEF_GCODE", "BEF_URMODE", "[G_CODE]", "[SEQNUM]", "PRE_LINE"})
          transcript[general] += std::string(" ") + name + "=" + var(name)->text;
        for (const char *name : {"[NEXT_X]", "[NEXT_Y]", "[NEXT_Z]", "[FEEDRATE_BLK]", "[SPINDLE_BLK]",
                                 "[ROTATION_FEEDVALUE]"})
          transcript[general] += std::string(" ") + name + ":" + std::to_string(var(name)->modalState);
        transcript[general] += " " + std::to_string(var("COOLANT_MODE")->intValue) + " " +
                               std::to_string(errors()) + "\n";
      }
    }
    EXPECT_EQ(transcript[0], transcript[1]);
  }
}

// The feed block of a feed word between plain texts is formatted from its pieces: it writes what
// the general formatting writes, made to take the block by a leading name that gives nothing.
TEST_F(BlockTest, FeedBlockByItsPiecesWritesWhatTheGeneralFormattingWrites) {
  const struct {
    const char *block, *feed, *lastCode;
    int numbers, delimiter, modal;
    const char *end;
  } cases[] = {
      {"F[FEEDRATE]", "250.", "G01", 0, 1, 1, ""},
      {"F[FEEDRATE]", "250.", "G01", 1, 3, 0, ";"},
      {" F [FEEDRATE] ", "", "G01", 0, 0, 1, ""},
      {" F [FEEDRATE] ", "", "G01", 1, 1, 1, ";"},
      {"F[FEEDRATE] (feed)", "12.5", "", 0, 2, 1, ";"},
      {"F[FEEDRATE]", "250.", "0.", 0, 1, 1, ""},  // the last code's text ends the block
      {"F[FEEDRATE]", "250.", "0.;", 0, 1, 1, ";"},
      {"[FEEDRATE]", "", "G01", 0, 0, 1, ""},
      {"", "250.", "G01", 1, 1, 1, ";"},
      {"F[FEEDRATE] M[FEEDRATE]", "250.", "G01", 0, 1, 1, ""},
      {"F[FEEDRATE] [NEXT_X]", "250.", "G01", 0, 1, 1, ""},
      {"F[FEEDRATE]", "[NEXT_X]", "G01", 0, 1, 1, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.block) + " / " + c.feed + " / " + c.lastCode + " / " + c.end);
    std::string results[2];
    for (int general : {0, 1}) {
      ppgSetDefaults(post);
      post->GENERAL.UseSequencNo = c.numbers;
      post->GENERAL.Delimiter = c.delimiter;
      post->GENERAL.UserDefinedDelimiter = ",";
      post->GENERAL.ModalFeedrate = c.modal;
      post->FEEDRATE.OutputPlace = 0;  // the feed in a block of its own
      post->GENERAL.EndBlockCharacter = c.end;
      build();
      PostVar my;
      my.name = "[MY]";
      ASSERT_EQ(TabAdd(table, &my), ST_OK);
      set("[NEXT_X]", "1.", PV_PENDING);
      for (int round = 0; round < 3; ++round) {
        set("[FEEDRATE_BLK]", c.block, PV_PENDING);
        set("[FEEDRATE]", c.feed);
        set("BEF_GCODE", c.lastCode);
        const size_t before = ncText().size();
        if (general) {
          postWriteBlock("[MY][FEEDRATE_BLK]", post, postNumberedEobKind(post), table, &nc, nullptr);
        } else {
          postWriteFeedBlock(post, table, &nc, nullptr);
        }
        results[general] += "'" + ncText().substr(before) + "' PRE_LINE=" + var("PRE_LINE")->text +
                            " [SEQNUM]=" + var("[SEQNUM]")->text + " [NEXT_X]:" +
                            std::to_string(var("[NEXT_X]")->modalState) + " [FEEDRATE_BLK]:" +
                            std::to_string(var("[FEEDRATE_BLK]")->modalState) + " " + std::to_string(errors()) +
                            "\n";
      }
    }
    EXPECT_EQ(results[0], results[1]);
  }
}

TEST_F(BlockTest, FailedNcWritesAreRecorded) {
  build();
  FILE *full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  std::setvbuf(full, nullptr, _IONBF, 0);
  SafeWriter writer;
  writer.file = full;
  EXPECT_EQ(postWriteBlock("M30", post, BK_PLAIN, table, &writer, nullptr), 1);
  EXPECT_EQ(writer.failed, ST_DISK_FULL);
  std::fclose(full);
}

}  // namespace
