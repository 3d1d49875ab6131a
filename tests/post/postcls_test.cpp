/*
 * Drives the CL text reader and the record calls around it with GoogleTest, from golden files to
 * single statements, damaged input and record storage. Text goes through a temporary file into
 * clsParsePostText, which fills a PostClsList and counts warnings in a PostClsReport; readText
 * gathers all of that in a Read. Tests then look at single payloads, or turn the whole list into
 * text with dump and echo and compare it with expected files. A Read owns its list, so record and
 * payload pointers taken from it are valid until it goes out of scope.
 */
#include "post/postcls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/numtext.h"
#include "core/status.h"

namespace {

// SPINDARA_TEST_DATA has to be defined by the build as a string. The path ends in a slash, so
// tests append bare file names to it.
const std::string kDataDir = std::string(SPINDARA_TEST_DATA) + "/post/cls/";

// Binary mode keeps the bytes as stored, which the line-end tests depend on. A file that cannot be
// opened yields an empty string and no error, so a test that builds its input from a file should
// first assert that the text is not empty.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An open temporary file holding `text`, rewound.
FILE *fileWith(const std::string &text) {
  // std::tmpfile opens a binary read and write stream that is removed when closed, so NUL bytes
  // and carriage returns in the text arrive unchanged. The caller closes it.
  FILE *f = std::tmpfile();
  if (!f) return nullptr;
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  return f;
}

// Everything a FILE* received, for list-file output.
std::string contents(FILE *f) {
  // A stream that was just written must be flushed or repositioned before it is read. Reading
  // starts at the beginning, whatever the position was, and leaves the stream at its end, still
  // open for the caller to close.
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  return out;
}

// Collects the records in list order. The list is a ring: records points at the head and the last
// node's next leads back to it, so the walk tests for the end after each step and a single node
// linked to itself gives one entry. The cap of 100000 ends the walk if the links never return to
// the head; it must not fall below the largest statement count a test reads, which is also 100000.
// A null or empty list gives an empty vector.
std::vector<PostClsRecord *> recordsOf(const PostClsList *list) {
  std::vector<PostClsRecord *> out;
  if (!list || !list->records) return out;
  void *at = list->records;
  do {
    auto *r = static_cast<PostClsRecord *>(at);
    out.push_back(r);
    at = r->next;
  } while (at != list->records && out.size() < 100000);
  return out;
}

// Every field of the list and its records, one record a line.
std::string dump(const PostClsList *list) {
  std::string s;
  // Ten significant digits keep the expected files readable, but two doubles that differ further
  // down print alike. Tests that need exact values compare the bytes instead.
  auto g = [](double v) { return numtextString("%.10g", v); };
  s += "name=" + std::string(list->name) + " toolName=" + list->toolName + "\n";
  s += "origin=" + g(list->origin[0]) + "," + g(list->origin[1]) + "," + g(list->origin[2]) + "\n";
  s += "matrix=";
  for (int n = 0; n < 9; ++n) s += g(list->matrix[n]) + (n < 8 ? "," : "\n");
  s += "rotaryAxis=" + g(list->rotaryAxis[0]) + "," + g(list->rotaryAxis[1]) + "," + g(list->rotaryAxis[2]) + "\n";
  s += "rotaryCentre=" + g(list->rotaryCentre[0]) + "," + g(list->rotaryCentre[1]) + "," + g(list->rotaryCentre[2]) +
       "\n";
  for (PostClsRecord *r : recordsOf(list)) {
    // The type decides which struct the untyped payload is cast to, so a wrong pairing here would
    // read foreign memory. A rapid record carries a null payload, and its case therefore never
    // touches p.
    const void *p = r->payload;
    switch (r->type) {
      case PCLS_RAPID: s += "1 rapid"; break;
      case PCLS_FEDRAT: {
        auto *f = static_cast<const PostClsFeedRate *>(p);
        s += "2 fedrat feed=" + g(f->feed) + " units=" + f->units;
        break;
      }
      case PCLS_GOTO:
      case PCLS_TLCHPT: {
        // Both kinds store a PostClsPoint, so they share one case and differ in the leading word
        // alone.
        auto *q = static_cast<const PostClsPoint *>(p);
        s += r->type == PCLS_GOTO ? "3 goto " : "17 tlchpt ";
        s += g(q->x) + "," + g(q->y) + "," + g(q->z);
        break;
      }
      case PCLS_CIRCLE: {
        auto *c = static_cast<const PostClsCircle *>(p);
        s += "4 circle centre=" + g(c->x) + "," + g(c->y) + "," + g(c->z) + " axis=" + g(c->i) + "," + g(c->j) + "," +
             g(c->k) + " radius=" + g(c->radius);
        break;
      }
      case PCLS_PAINT: {
        auto *c = static_cast<const PostClsPaint *>(p);
        s += "5 paint " + std::string(c->word) + " " + std::to_string(c->colour);
        break;
      }
      case PCLS_POST_WORD: {
        auto *w = static_cast<const PostClsPostWord *>(p);
        s += "6 postword major=" + std::string(w->major) + " minor=" + w->minor;
        break;
      }
      case PCLS_CYCLE: {
        auto *c = static_cast<const PostClsCycle *>(p);
        s += "7 cycle active=" + std::to_string(c->active) + " family=" + std::to_string(c->family) +
             " kind=" + std::to_string(c->kind) + " depth=" + g(c->depth) + " toolAngle=" + g(c->toolAngle) +
             " diameter=" + g(c->diameter) + " pitch=" + g(c->pitch) + " feed=" + g(c->feed) +
             " clearance=" + g(c->clearance) + " increment=" + g(c->increment) + " dwell=" + g(c->dwell) +
             " orientation=" + g(c->orientation);
        break;
      }
      case PCLS_GOTO_AXIS: {
        auto *q = static_cast<const PostClsPointAxis *>(p);
        s += "10 gotoaxis " + g(q->x) + "," + g(q->y) + "," + g(q->z) + " axis=" + g(q->i) + "," + g(q->j) + "," +
             g(q->k);
        break;
      }
      case PCLS_HELIX: {
        auto *h = static_cast<const PostClsHelix *>(p);
        s += "11 helix " + g(h->lead) + "," + g(h->depth);
        break;
      }
      case PCLS_SPIRAL: {
        auto *h = static_cast<const PostClsSpiral *>(p);
        s += "12 spiral " + g(h->first) + "," + g(h->second);
        break;
      }
      case PCLS_ROTABL:
      case PCLS_ROTHED: {
        auto *t = static_cast<const PostClsRotary *>(p);
        s += std::to_string(r->type) + " rotary axis=" + t->axis + " mode=" + t->mode + " angle=" + g(t->angle) +
             " direction=" + t->direction + " feed=" + g(t->feed);
        break;
      }
      case PCLS_FEDSET: {
        auto *f = static_cast<const PostClsFeedSet *>(p);
        s += "15 fedset kind=" + std::to_string(f->kind) + " value=" + g(f->value) + " units=" + f->units;
        break;
      }
      case PCLS_STKBOX: {
        auto *b = static_cast<const PostClsStockBox *>(p);
        s += "16 stkbox " + g(b->minX) + "," + g(b->minY) + "," + g(b->minZ) + "," + g(b->maxX) + "," + g(b->maxY) +
             "," + g(b->maxZ);
        break;
      }
      case PCLS_THREAD: {
        auto *t = static_cast<const PostClsThread *>(p);
        s += "19 thread kind=" + std::to_string(t->kind) + " side=" + std::to_string(t->side) +
             " hand=" + std::to_string(t->hand) + " direction=" + std::to_string(t->direction) +
             " infeed=" + std::to_string(t->infeedType) + " finishCuts=" + std::to_string(t->finishCuts) +
             " pitch=" + g(t->pitch) + " angle=" + g(t->angle) + " major=" + g(t->majorDiameter) +
             " minor=" + g(t->minorDiameter) + " depth=" + g(t->depth) + " length=" + g(t->length) +
             " taper=" + g(t->taper) + " firstDepth=" + g(t->firstDepth) + " finishStock=" + g(t->finishStock) +
             " minDepth=" + g(t->minDepth);
        break;
      }
    }
    s += "\n";
  }
  return s;
}

// Echo of every record as the record processing writes it: "%d\t" and the record's writer.
void echo(const PostClsList *list, FILE *out) {
  // Numbers count records from 0 in list order, including records whose kind goes to
  // clsPostEchoNone. The loop adds no line end of its own, so the layout of the result rests
  // entirely on the writers.
  int number = 0;
  for (PostClsRecord *r : recordsOf(list)) {
    numtextPrint(out, "%d\t", number++);
    const void *p = r->payload;
    switch (r->type) {
      case PCLS_RAPID: clsPostEchoRapid(p, out); break;
      case PCLS_FEDRAT: clsPostEchoFedrat(static_cast<const PostClsFeedRate *>(p), out); break;
      case PCLS_GOTO: clsPostEchoGoto(static_cast<const PostClsPoint *>(p), out); break;
      case PCLS_CIRCLE: clsPostEchoCircle(static_cast<const PostClsCircle *>(p), out); break;
      case PCLS_PAINT: clsPostEchoPaint(static_cast<const PostClsPaint *>(p), out); break;
      case PCLS_POST_WORD: clsPostEchoPostWord(static_cast<const PostClsPostWord *>(p), out); break;
      case PCLS_CYCLE: clsPostEchoNone(p, out); break;
      case PCLS_GOTO_AXIS: clsPostEchoGotoAxis(static_cast<const PostClsPointAxis *>(p), out); break;
      case PCLS_HELIX: clsPostEchoHelix(static_cast<const PostClsHelix *>(p), out); break;
      case PCLS_SPIRAL: clsPostEchoSpiral(static_cast<const PostClsSpiral *>(p), out); break;
      case PCLS_ROTABL: clsPostEchoRotabl(static_cast<const PostClsRotary *>(p), out); break;
      case PCLS_ROTHED: clsPostEchoRothed(static_cast<const PostClsRotary *>(p), out); break;
      case PCLS_FEDSET: clsPostEchoFedset(static_cast<const PostClsFeedSet *>(p), out); break;
      case PCLS_STKBOX: clsPostEchoStkbox(static_cast<const PostClsStockBox *>(p), out); break;
      case PCLS_TLCHPT: clsPostEchoTlchpt(static_cast<const PostClsPoint *>(p), out); break;
      case PCLS_THREAD: clsPostEchoThread(static_cast<const PostClsThread *>(p), out); break;
    }
  }
}

// The result of reading a text: status, list, warnings and the list-file text.
struct Read {
  int status = 0;
  PostClsList *list = nullptr;
  int warnings = 0;
  std::string listFile;
  // Borrowed pointers into list, taken once right after reading. They are a snapshot: popping a
  // node from the list later does not change this vector, which lets tests still reach a record by
  // its old index.
  std::vector<PostClsRecord *> records;
  ~Read() { clsPostFree(&list); }
};

// Reads the text and fills out. It returns void and takes an out parameter because ASSERT_TRUE
// leaves the function with a plain return; the caller carries on after such a failure and finds a
// null list and no records. The list-file text is copied out before the stream is closed, since
// closing deletes the file.
void readText(const std::string &text, Read *out) {
  FILE *in = fileWith(text);
  FILE *lis = std::tmpfile();
  ASSERT_TRUE(in && lis);
  PostClsReport report{lis, 0};
  out->status = clsParsePostText(in, &out->list, &report);
  out->warnings = report.warnings;
  out->listFile = contents(lis);
  out->records = recordsOf(out->list);
  std::fclose(in);
  std::fclose(lis);
}

// Records of one statement read on its own (followed by FINI so that no file warning comes).
struct One : Read {
  // The text may hold several statements separated by line ends, but needs no final one. FINI
  // yields no record, so records holds just what the given statements produced and an index
  // matches their order.
  explicit One(const std::string &statement) { readText(statement + "\nFINI\n", this); }
  // The cast is unchecked: T must fit the record's type, so assert the type first where it is in
  // doubt. The result is null for an index past the end, and also for a rapid record, whose
  // payload is null.
  template <typename T>
  const T *payload(size_t n = 0) const {
    return n < records.size() ? static_cast<const T *>(records[n]->payload) : nullptr;
  }
};

// ---------------------------------------------------------------------------------------------

TEST(PostClsGolden, SampleWithEveryStatementKindGivesTheExpectedRecordsAndEcho) {
  // Calls the parser directly instead of going through Read, so that the final clsPostFree and its
  // reset of the pointer can be checked here.
  FILE *in = std::fopen((kDataDir + "sample.cls").c_str(), "r");
  ASSERT_NE(in, nullptr);
  FILE *lis = std::tmpfile();
  PostClsReport report{lis, 0};
  PostClsList *list = nullptr;
  ASSERT_EQ(clsParsePostText(in, &list, &report), ST_OK);
  std::fclose(in);
  // The streamed message is evaluated when the expectation fails, so the list file must still be
  // open at this point.
  EXPECT_EQ(report.warnings, 0) << contents(lis);
  std::fclose(lis);

  // Two expected files separate two causes: the records file shows what was parsed, the lis file
  // shows how the writers print it. If the second alone differs, look at the writers first.
  EXPECT_EQ(dump(list), slurp(kDataDir + "sample.records"));
  FILE *out = std::tmpfile();
  echo(list, out);
  EXPECT_EQ(contents(out), slurp(kDataDir + "sample.lis"));
  std::fclose(out);
  clsPostFree(&list);
  EXPECT_EQ(list, nullptr);
}

TEST(PostClsGolden, CrLfAndLoneCrLineEndsReadLikeLf) {
  const std::string lf = slurp(kDataDir + "sample.cls");
  ASSERT_FALSE(lf.empty());
  std::string crlf, cr;
  for (char c : lf) {
    // Each LF becomes CR LF in one copy and a lone CR in the other, so all three texts hold the
    // same statements and must give the same dump.
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  Read a, b, c;
  readText(lf, &a);
  readText(crlf, &b);
  readText(cr, &c);
  ASSERT_EQ(a.status, ST_OK);
  EXPECT_EQ(dump(b.list), dump(a.list));
  EXPECT_EQ(dump(c.list), dump(a.list));
  EXPECT_EQ(b.warnings + c.warnings, 0);
  // The three kinds mixed in one file read like LF too.
  std::string mixed;
  size_t line = 0;
  for (char ch : lf) {
    if (ch != '\n') {
      mixed += ch;
      continue;
    }
    const size_t kind = line++ % 7;
    mixed += kind == 3 ? "\r\n" : kind == 5 ? "\r" : "\n";
  }
  Read m;
  readText(mixed, &m);
  EXPECT_EQ(dump(m.list), dump(a.list));
  EXPECT_EQ(m.warnings, 0);
}

TEST(PostClsGolden, DamagedFileSkipsEveryBadStatementWithANamedWarning) {
  Read r;
  readText(slurp(kDataDir + "damaged.cls"), &r);
  ASSERT_EQ(r.status, ST_OK);
  EXPECT_EQ(r.listFile, slurp(kDataDir + "damaged.warnings"));
  EXPECT_EQ(dump(r.list), slurp(kDataDir + "damaged.records"));
  // Each warning takes one line of the list file, so the line ends must add up to the count in the
  // report. This holds while the file stays below the limit on listed warnings.
  int lines = 0;
  for (char c : r.listFile) lines += c == '\n';
  EXPECT_EQ(r.warnings, lines);
}

// ---------------------------------------------------------------------------------------------

TEST(PostClsStatements, GotoTakesThreeOrSixValues) {
  One three("GOTO/1,2,3");
  ASSERT_EQ(three.records.size(), 1u);
  EXPECT_EQ(three.records[0]->type, PCLS_GOTO);
  EXPECT_EQ(three.payload<PostClsPoint>()->z, 3.0);

  // Five values are neither a point nor a point with a full axis. The statement is dropped whole
  // rather than read as a three-value move.
  One five("GOTO/1,2,3,0,0");
  EXPECT_TRUE(five.records.empty());
  EXPECT_EQ(five.warnings, 1);

  // The first six values make the point and its axis, here 0,0,1. The seventh is ignored without a
  // warning or a skip.
  One seven("GOTO/1,2,3,0,0,1,9");
  ASSERT_EQ(seven.records.size(), 1u);
  EXPECT_EQ(seven.records[0]->type, PCLS_GOTO_AXIS);
  auto *p = seven.payload<PostClsPointAxis>();
  EXPECT_EQ(p->i, 0.0);
  EXPECT_EQ(p->j, 0.0);
  EXPECT_EQ(p->k, 1.0);

  One runs("GOTO/,5,,3,");  // runs of separators count as one: two items
  EXPECT_TRUE(runs.records.empty());
  EXPECT_EQ(runs.warnings, 1);

  for (const char *bare : {"GOTO", "GOTO\r", "GOTO/"}) {  // no text at all behind the word
    One none(bare);
    EXPECT_TRUE(none.records.empty()) << bare;
    EXPECT_EQ(none.warnings, 1) << bare;
  }
}

// The usual spelling of a move and the spellings that need the general reading (blanks, runs of
// commas, a trailing comma, letters behind a number) give the same record, bit for bit.
TEST(PostClsStatements, GotoSpellingsGiveTheSameRecord) {
  // Each pair spells the same three numbers in two ways. In the third pair, for instance, 1.5mm
  // reads as 1.5 because the letters behind the number are passed over, and +3 reads as 3.
  const struct {
    const char *plain;
    const char *other;
  } cases[] = {
      {"GOTO/1.5,-2.25,3", "GOTO/ 1.5,\t-2.25 ,3"},
      {"GOTO/1.5,-2.25,3", "GOTO/1.5,,-2.25,3,"},
      {"GOTO/1.5,-2.25,3", "GOTO/1.5mm,-2.25,+3"},
      {"GOTO/-0.000000,0.,.5", "GOTO/-0,0.0, 0.5"},
      {"GOTO/123456789012345,-1,2", "GOTO/123456789012345.0,-1,2"},
      {"GOTO/4.875000,155.250000,-0.500000", "GOTO/4.875, 155.25,-0.5"},
  };
  for (const auto &c : cases) {
    One a(c.plain), b(c.other);
    ASSERT_EQ(a.records.size(), 1u) << c.plain;
    ASSERT_EQ(b.records.size(), 1u) << c.other;
    ASSERT_EQ(a.records[0]->type, PCLS_GOTO);
    ASSERT_EQ(b.records[0]->type, PCLS_GOTO);
    EXPECT_EQ(std::memcmp(a.payload<PostClsPoint>(), b.payload<PostClsPoint>(), sizeof(PostClsPoint)), 0)
        << c.plain << " / " << c.other;
  }
  // Negative zero compares equal to zero, so EXPECT_EQ could not see a lost sign; signbit can.
  One negativeZero("GOTO/-0.000000,0,0");
  EXPECT_TRUE(std::signbit(negativeZero.payload<PostClsPoint>()->x));
  One axis("GOTO/1,2,3,0,0,1");
  ASSERT_EQ(axis.records.size(), 1u);
  EXPECT_EQ(axis.records[0]->type, PCLS_GOTO_AXIS);
  EXPECT_EQ(axis.payload<PostClsPointAxis>()->k, 1.0);
}

// A move of short plain numbers followed on its line by anything else reads as the same text in
// any other place: the numbers are not taken before the whole line is known. Plain moves around
// it keep their values, and a skipped line is named by its own line number.
TEST(PostClsStatements, ShortMovesFollowedByMoreTextReadAsAnyLine) {
  // The suffix is glued to GOTO/1.5,-2.25,3. So 5 turns the last number into 35, .25 turns it into
  // 3.25, x leaves it at 3, and ,0,0 makes five values, which is a skip. The NUL needs
  // std::string(1, '\0') because a plain literal would end there and give an empty suffix.
  const struct {
    std::string suffix;
    int type;  // 0: skipped with a warning
    double z;
  } cases[] = {
      {"", PCLS_GOTO, 3.0},   {" ", PCLS_GOTO, 3.0},        {",", PCLS_GOTO, 3.0},
      {"5", PCLS_GOTO, 35.0}, {"x", PCLS_GOTO, 3.0},        {".25", PCLS_GOTO, 3.25},
      {"\r", PCLS_GOTO, 3.0}, {",0,0,1", PCLS_GOTO_AXIS, 3.0}, {",0,0", 0, 0.0},
      {std::string(1, '\0'), 0, 0.0}, {"\x01", 0, 0.0},
  };
  for (const auto &c : cases) {
    // Prints the first character as a number, since several suffixes are control characters that
    // would not show in the output. An empty suffix prints -1.
    SCOPED_TRACE("suffix of " + std::to_string(c.suffix.size()) + " characters, first " +
                 std::to_string(c.suffix.empty() ? -1 : int(c.suffix[0])));
    const bool skipped = c.type == 0;
    std::string text;
    for (int k = 0; k < 40; ++k) text += numtextString("GOTO/%d.5,-%d.25,%d\n", k, k, k);
    text += "GOTO/1.5,-2.25,3" + c.suffix + "\n";
    for (int k = 0; k < 40; ++k) text += numtextString("GOTO/%d,%d,-%d.125\r\n", k, k, k);
    Read r;
    readText(text + "FINI\n", &r);
    ASSERT_EQ(r.status, ST_OK);
    // 40 moves before, 40 after and the one between make 81 records, or 80 when the middle line is
    // skipped. The record after it then moves from index 41 to 40.
    ASSERT_EQ(r.records.size(), skipped ? 80u : 81u);
    EXPECT_EQ(r.warnings, skipped ? 1 : 0) << r.listFile;
    if (skipped) {
      EXPECT_NE(r.listFile.find("CL line 41"), std::string::npos) << r.listFile;
    } else {
      ASSERT_EQ(r.records[40]->type, c.type);
      // Reads a point with axis through PostClsPoint as well, which depends on PostClsPointAxis
      // starting with the same x, y and z.
      const auto *p = static_cast<const PostClsPoint *>(r.records[40]->payload);
      EXPECT_EQ(p->x, 1.5);
      EXPECT_EQ(p->y, -2.25);
      EXPECT_EQ(p->z, c.z);
    }
    const auto *before = static_cast<const PostClsPoint *>(r.records[39]->payload);
    const auto *after = static_cast<const PostClsPoint *>(r.records[skipped ? 40 : 41]->payload);
    EXPECT_EQ(before->y, -39.25);
    EXPECT_EQ(after->z, -0.125);
  }
}

// The last piece of a file may be shorter than the one before it: a move without a line end at
// the very end of the file takes nothing of what the earlier piece left behind it.
TEST(PostClsGolden, LastMoveWithoutLineEndAfterALongerPiece) {
  // Must equal the size of the pieces the file is read in, otherwise the last move no longer
  // starts a new piece and the case tests nothing special.
  constexpr size_t kPiece = 65536;
  const struct {
    const char *last;
    double x, z;
  } cases[] = {{"GOTO/1,2,3", 1.0, 3.0}, {"GOTO/1.5,2.5,3.", 1.5, 3.0}, {"GOTO/7,8,9\r", 7.0, 9.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.last);
    std::string text;
    while (text.size() + 20 < kPiece) text += "GOTO/11,22,33.4444\n";
    // Fills the piece to its last byte with a blank line, which gives no record. The loop stops at
    // 3449 lines of 19 bytes, 65531 in all, so four blanks and a line end make 65536.
    text += std::string(kPiece - text.size() - 1, ' ') + "\n";
    ASSERT_EQ(text.size(), kPiece);
    Read r;
    // The last move is added without a line end, and no FINI follows, so the missing-FINI warning
    // is expected here. If leftover bytes of the first piece were read as part of the line, the
    // last number would come out longer than written.
    readText(text + c.last, &r);
    ASSERT_EQ(r.status, ST_OK);
    ASSERT_FALSE(r.records.empty());
    const auto *p = static_cast<const PostClsPoint *>(r.records.back()->payload);
    EXPECT_EQ(p->x, c.x);
    EXPECT_EQ(p->z, c.z);
    EXPECT_NE(r.listFile.find("ends without FINI"), std::string::npos);
  }
}

// Every decimal spelling reads as the correctly rounded double (what strtod gives in the C
// locale), bit for bit: signs, zeros, leading and trailing points, 15 and more digits, exponents,
// and a sweep of random decimals of up to 17 digits with the point anywhere.
TEST(PostClsStatements, NumbersReadAsTheCorrectlyRoundedDouble) {
  std::vector<std::string> texts = {
      "0",  "-0",  "-0.000000", "+1.5", ".5", "-.5", "5.", "0.1", "0.3", "-2.675", "1e3", "1.5E-2", "2.5e+1",
      "123456789012345", "1234567890123456", "12345678901234567890123", "0.000000000000001", "3.14159265358979",
      "3.141592653589793", "999999999999999.9", "9007199254740993", "0.1000000000000000055511151231257827",
      "4.875000", "-0.500000", "000000000000000000001.25", "1.", "+.000001", "1e-5", "7.e2"};
  // A fixed seed gives the same texts on each run, so a failure can be repeated. The failing text
  // is printed with the message.
  std::mt19937_64 random(35);
  for (int i = 0; i < 5000; ++i) {
    const int digits = 1 + int(random() % 17);
    std::string t = (random() % 3 == 0) ? "-" : "";
    // The point may take any place from 0 to digits, but the loop below stops one short of digits,
    // so that last choice writes none. With three digits, 0 gives .ddd, 1 gives d.dd and 3 gives
    // ddd.
    const int point = int(random() % uint64_t(digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point) t += '.';
      t += char('0' + random() % 10);
    }
    texts.push_back(t);
  }
  std::string text;
  for (const std::string &t : texts) text += "GOTO/" + t + ",1,2\n";
  Read r;
  readText(text + "FINI\n", &r);
  ASSERT_EQ(r.records.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const double expected = numtextParseDouble(texts[i].c_str(), nullptr);
    const double x = static_cast<const PostClsPoint *>(r.records[i]->payload)->x;
    // Comparing bytes also tells -0 from 0 and shows a difference in the last bit, which a
    // tolerance would hide.
    EXPECT_EQ(std::memcmp(&x, &expected, sizeof x), 0) << texts[i] << " read as " << x;
  }
}

// The numbers of a move read the same in each of its three places: the digits run across words
// of eight characters, up to the end of the line.
TEST(PostClsStatements, MoveNumbersReadAsTheCorrectlyRoundedDoubleInEveryPlace) {
  std::vector<std::string> texts = {"7",         "12345678",        "123456789",        "1234567.8",
                                    "0.12345678", "-99999999.9999999", "12345678.1234567", "+87654321.",
                                    "00000000",   "0.00000001",        "1234567890123.45", "-.12345678"};
  std::mt19937_64 random(107);
  for (int i = 0; i < 3000; ++i) {
    const int digits = 1 + int(random() % 15);
    std::string t = (random() % 3 == 0) ? "-" : "";
    const int point = int(random() % uint64_t(digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point) t += '.';
      t += char('0' + random() % 10);
    }
    texts.push_back(t);
  }
  std::string text;
  for (size_t i = 0; i < texts.size(); ++i) {
    // Line i holds texts i, i+1 and i+2, wrapping round at the end. Each text so stands once in
    // each of the three places, with no more lines than texts.
    const std::string &a = texts[i], &b = texts[(i + 1) % texts.size()], &c = texts[(i + 2) % texts.size()];
    text += "GOTO/" + a + "," + b + "," + c + "\n";
  }
  Read r;
  readText(text + "FINI\n", &r);
  ASSERT_EQ(r.records.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto *p = static_cast<const PostClsPoint *>(r.records[i]->payload);
    const double got[3] = {p->x, p->y, p->z};
    for (size_t k = 0; k < 3; ++k) {
      // Undoes the rotation above: place k of record i came from text i + k, wrapped by the same
      // modulus.
      const std::string &t = texts[(i + k) % texts.size()];
      const double expected = numtextParseDouble(t.c_str(), nullptr);
      EXPECT_EQ(std::memcmp(&got[k], &expected, sizeof expected), 0) << t << " in place " << k;
    }
  }
}

// A table of number texts in each place of a move: every length of 1 to 17 digits with the
// point in every place or none, signed or not, with and without leading zeros, values near 2^53,
// and texts that leave the short form (exponents, blanks, long digit runs, words). Each reads as
// the correctly rounded double, bit for bit, whichever reader takes it.
TEST(PostClsStatements, MoveNumberTableReadsAsTheCorrectlyRoundedDouble) {
  // Hand-picked texts come first. Those without a digit, such as x, a lone point or a lone sign,
  // still count as an item and are compared with what numtextParseDouble gives for them, so they
  // yield a record and not a skip.
  std::vector<std::string> texts = {"9007199254740991", "9007199254740992", "9007199254740993", "900719925474099.3",
                                    "900719925474099.25", "4503599627370495.5", "999999999999999", "9999999.9999999",
                                    "-9999999.9999999", "1e3", "-1.5E-2", " 2.5", "2.5 ", "1.5x", "x", ".", "-",
                                    "+", "-.", "12345678", "0.12345678", "12345678.5", "00000000.00000001"};
  std::mt19937_64 random(110);
  for (int length = 1; length <= 17; ++length) {
    // Point places 0 to length - 1 are written inside the digit loop, length is written after it
    // as a trailing point, and length + 1 writes none. With three signs and two zero settings this
    // gives 1122 texts over all lengths.
    for (int point = 0; point <= length + 1; ++point) {  // length + 1: no point
      for (const char *sign : {"", "-", "+"}) {
        for (int zeros = 0; zeros < 2; ++zeros) {
          std::string t = sign;
          for (int d = 0; d < length; ++d) {
            if (d == point) t += '.';
            // With zeros set, the first three digits are 0, so lengths up to three become pure
            // zeros; with a minus sign they test that -0 survives.
            t += (zeros && d < 3) ? '0' : char('0' + random() % 10);
          }
          if (point == length) t += '.';
          texts.push_back(t);
        }
      }
    }
  }
  std::string text;
  // Three lines per text put it in the first, second and third place in turn. Record 3 * i + k
  // therefore holds text i in place k, which the check below relies on.
  for (const std::string &t : texts) text += "GOTO/" + t + ",1.5,-2\nGOTO/3," + t + ",4.25\nGOTO/-.5,6," + t + "\n";
  Read r;
  readText(text + "FINI\n", &r);
  ASSERT_EQ(r.records.size(), 3 * texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const double expected = numtextParseDouble(texts[i].c_str(), nullptr);
    for (size_t k = 0; k < 3; ++k) {
      const auto *p = static_cast<const PostClsPoint *>(r.records[3 * i + k]->payload);
      const double got[3] = {p->x, p->y, p->z};
      EXPECT_EQ(std::memcmp(&got[k], &expected, sizeof expected), 0) << "'" << texts[i] << "' in place " << k;
    }
  }
}

TEST(PostClsStatements, FedratKeepsTheUnitsWordOfThePreviousFedratAndFedsetNeedsAKnownKind) {
  One f("FEDRAT/MMPM,500\nFEDSET/CUT,300,IPM\nFEDRAT/250\nFEDRAT/IPR");
  ASSERT_EQ(f.records.size(), 4u);
  auto *a = f.payload<PostClsFeedRate>(0);
  EXPECT_EQ(a->feed, 500.0);
  EXPECT_STREQ(a->units, "MMPM");
  // The FEDSET in between named IPM. MMPM here shows that the remembered units word comes from the
  // last FEDRAT and is not touched by a FEDSET.
  auto *b = f.payload<PostClsFeedRate>(2);
  EXPECT_EQ(b->feed, 250.0);
  EXPECT_STREQ(b->units, "MMPM");
  auto *c = f.payload<PostClsFeedRate>(3);  // units word alone: the feed carries over
  EXPECT_EQ(c->feed, 250.0);
  EXPECT_STREQ(c->units, "IPR");

  auto *s = f.payload<PostClsFeedSet>(1);
  EXPECT_EQ(s->kind, PCLS_FEED_CUT);
  EXPECT_EQ(s->value, 300.0);
  EXPECT_STREQ(s->units, "IPM");

  One fast("FEDSET/FAST,300,MMPM");
  EXPECT_TRUE(fast.records.empty());
  EXPECT_NE(fast.listFile.find("CL line 1 skipped (unknown feed kind): FEDSET/FAST,300,MMPM"), std::string::npos);
}

TEST(PostClsStatements, MsysTakesTheThirdRowFromTheFirstTwoAndAShortOneKeepsThePreviousFrame) {
  // The first three values are the origin and the next six the first two rows. Row three is their
  // cross product: 0,1,0 with -1,0,0 gives 0,0,1, so the 5,5,5 in the text has no effect. The
  // second statement has too few values; the third has a first row of zeros, which spans no frame.
  One m("MSYS/0,0,0,0,1,0,-1,0,0,5,5,5\nMSYS/7,7,7,1,0,0\nMSYS/1,2,3,0,0,0,0,1,0,0,0,1");
  const double expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  for (int n = 0; n < 9; ++n) EXPECT_EQ(m.list->matrix[n], expected[n]) << n;
  EXPECT_EQ(m.list->origin[0], 0.0);
  EXPECT_EQ(m.warnings, 2);  // too few values, degenerate frame
}

TEST(PostClsStatements, CycleWordsGiveTheirRecords) {
  // One major word leads to two kinds of record: OFF gives a cycle record with active 0, while ON
  // and THREAD,END become post words. For the last one THREAD, not CYCLE, is the major word.
  One on("CYCLE/OFF\nCYCLE/ON\nCYCLE/THREAD,END");
  ASSERT_EQ(on.records.size(), 3u);
  EXPECT_EQ(on.records[0]->type, PCLS_CYCLE);
  EXPECT_EQ(on.payload<PostClsCycle>(0)->active, 0);
  EXPECT_STREQ(on.payload<PostClsPostWord>(1)->major, "CYCLE");
  EXPECT_STREQ(on.payload<PostClsPostWord>(1)->minor, "ON");
  EXPECT_STREQ(on.payload<PostClsPostWord>(2)->major, "THREAD");
  EXPECT_STREQ(on.payload<PostClsPostWord>(2)->minor, "END");

  struct Case {
    const char *text;
    int family, kind;
    double depth, feed, clearance, dwell;
  };
  // An unknown family or kind still gives an active cycle record, marked with -1. In the TURN case
  // the depth stays 0 although 5 was written, and in the last case FOO and its 9 are passed over
  // and IPM without a number behind it leaves the feed at 0.
  const Case cases[] = {
      {"CYCLE/DRILL,10,IPM,100,CLEAR,2", 100, 1, 10, 100, 2, 0},
      {"CYCLE/BORE,BACK,UD1,20,DWELL,1", 130, 17, 20, 0, 0, 1},
      {"CYCLE/BORE,BACK,18,IPM,40", 130, 16, 18, 40, 0, 0},  // the plain back bore as it is written
      {"CYCLE/TURN,DRILL,5", -1, -1, 0, 0, 0, 0},
      {"CYCLE/TAP,SPIRAL,CLEAR,3", 110, -1, 0, 0, 3, 0},  // the unknown word is dropped
      {"CYCLE/DRILL,DEEP,7,INCR,2,FOO,9,IPM", 100, 2, 7, 0, 0, 0},
  };
  for (const Case &c : cases) {
    One r(c.text);
    ASSERT_EQ(r.records.size(), 1u) << c.text;
    auto *p = r.payload<PostClsCycle>();
    EXPECT_EQ(p->active, 1) << c.text;
    EXPECT_EQ(p->family, c.family) << c.text;
    EXPECT_EQ(p->kind, c.kind) << c.text;
    EXPECT_EQ(p->depth, c.depth) << c.text;
    EXPECT_EQ(p->feed, c.feed) << c.text;
    EXPECT_EQ(p->clearance, c.clearance) << c.text;
    EXPECT_EQ(p->dwell, c.dwell) << c.text;
  }
}

TEST(PostClsStatements, OtherWordsWithTextArePostWordsAndFiniIsNothing) {
  // The minor text is kept as written, so the two commas in a,,b are not merged as they are
  // between numbers. PPRINT/ and END have no text behind the word and give neither a record nor a
  // warning.
  One r("SEQNO/OFF\nPPRINT/a,,b\nPPRINT/\nEND");
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_STREQ(r.payload<PostClsPostWord>(0)->major, "SEQNO");
  EXPECT_STREQ(r.payload<PostClsPostWord>(0)->minor, "OFF");
  EXPECT_STREQ(r.payload<PostClsPostWord>(1)->minor, "a,,b");
  EXPECT_EQ(r.warnings, 0);
}

TEST(PostClsStatements, ToolNameComesFromTheNextWordAndTheRestOfItsLineIsReadNext) {
  // The search for the name passes over the empty line and the leading blanks. The tool name ends
  // at the tab, and what follows is read as a statement of its own with the tab still in front.
  One r("TOOL\n\n  P/HOLDER-B,TOOL,DRILL6\tGOTO/1,2,3");
  EXPECT_STREQ(r.list->name, "HOLDER-B");
  EXPECT_STREQ(r.list->toolName, "DRILL6");
  ASSERT_EQ(r.records.size(), 1u);  // "\tGOTO" is not GOTO: a post word
  EXPECT_STREQ(r.payload<PostClsPostWord>()->major, "\tGOTO");

  // Uses Read because One would put its FINI behind TOOL. Here TOOL has to be the last thing in
  // the file, with no later line that could supply a name.
  Read end;
  readText("FINI\nTOOL\n", &end);
  EXPECT_EQ(end.status, ST_OK);
  EXPECT_NE(end.listFile.find("TOOL without a name"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------

TEST(PostClsHostile, OverlongTextsAreCutToTheirFieldsAndReported) {
  const std::string minor(5000, 'x');
  const std::string name(300, 'n');
  One r("PPRINT/" + minor + "\nTOOL\nA/" + name + ",TOOL," + std::string(100, 't') +
        "\nFEDRAT/MILLIMETRES-PER-MINUTE,5\nROTABL/AAXISXYZ,ABS,5,CLW\nVERYLONGMAJORWORDOFMORETHAN31CHARS/1");
  ASSERT_EQ(r.records.size(), 4u);
  EXPECT_EQ(std::string(r.payload<PostClsPostWord>(0)->minor), minor.substr(0, 1023));
  EXPECT_EQ(std::string(r.list->name), name.substr(0, 255));
  EXPECT_EQ(std::strlen(r.list->toolName), 79u);
  EXPECT_STREQ(r.payload<PostClsFeedRate>(1)->units, "MILLIMETRES");
  EXPECT_STREQ(r.payload<PostClsRotary>(2)->axis, "AAXISXY");
  EXPECT_EQ(std::strlen(r.payload<PostClsPostWord>(3)->major), 31u);
  // One warning for each cut: minor text, name, tool name, units, axis and major word. The
  // statements themselves are kept, which is why four records remain.
  EXPECT_EQ(r.warnings, 6);
  EXPECT_NE(r.listFile.find("CL line 1: minor text cut to 1023 characters: PPRINT/xxx"), std::string::npos);

  // A multi-byte character is not split.
  One utf("PPRINT/" + std::string(1022, 'a') + "\xC3\xA9");
  // The text is 1022 letters and one two-byte character, 1024 bytes in all. A plain cut at 1023
  // would keep half of that character, so the text ends before it.
  EXPECT_EQ(std::strlen(utf.payload<PostClsPostWord>()->minor), 1022u);
}

TEST(PostClsHostile, LongLinesAreOneStatementEach) {
  // Lines over 1023 characters are one statement each.
  One padded("GOTO/1,2," + std::string(3000, ' ') + "3\nMOPNM/" + std::string(1500, 'm') + "GOTO/9,9,9");
  // The GOTO/9,9,9 at the end of the long MOPNM text must stay part of it. If the line were broken
  // into shorter ones, it could show up as a third record.
  ASSERT_EQ(padded.records.size(), 2u);
  EXPECT_EQ(padded.records[0]->type, PCLS_GOTO);
  EXPECT_EQ(padded.payload<PostClsPoint>()->z, 3.0);
  EXPECT_EQ(padded.records[1]->type, PCLS_POST_WORD);
  EXPECT_EQ(padded.warnings, 1);  // the minor text is cut, nothing else

  // Beyond any sensible statement: skipped whole, the next line is read as usual.
  One huge("PPRINT/" + std::string(200000, 'y') + "GOTO/5,5,5\nGOTO/1,2,3");
  // The first line is longer than three 64 KiB pieces. Its tail spells a valid move to 5,5,5, so
  // finding a single record with x equal to 1 proves that the line was skipped up to its real end.
  ASSERT_EQ(huge.records.size(), 1u);
  EXPECT_EQ(huge.payload<PostClsPoint>()->x, 1.0);
  EXPECT_EQ(huge.warnings, 1);
  EXPECT_NE(huge.listFile.find("CL line 1 skipped (line too long): PPRINT/yyy"), std::string::npos);
}

TEST(PostClsHostile, NumbersOutOfRangeOrNotFiniteSkipTheStatement) {
  // Each text holds one unusable number, and the whole statement goes with one warning.
  // 99999999999 and 4294967296 are fine as doubles but too large for a 32-bit integer; the second
  // would wrap to 0. 1e308 is a finite double by itself, yet the CSINK case must refuse it too.
  const std::string bad[] = {
      "GOTO/1e999,0,0",         "GOTO/nan,0,0",      "GOTO/0,-inf,0",     "CIRCLE/0,0,0,0,0,1,Infinity",
      "FEDRAT/MMPM,1e400",      "FEDRAT/NaN",        "PAINT/COLOR,99999999999", "MSYS/0,0,0,1,0,0,0,1,0,0,0,1e999",
      "CYCLE/DRILL,1e999",      "CYCLE/DRILL,CSINK,90,1e308",  "STKBOX/0,0,0,1,1," + std::string(400, '9'),
      "CYCLE/THREAD,AUTOMATIC,OD,1,1,1,1,1,1,1,1,RIGHT,CCLW,4294967296,1,1,1",
  };
  for (const std::string &text : bad) {
    One r(text);
    EXPECT_TRUE(r.records.empty()) << text;
    EXPECT_EQ(r.warnings, 1) << text;
    EXPECT_NE(r.listFile.find("number out of range"), std::string::npos) << text;
  }
  // Words read as 0; a hexadecimal text reads its leading decimal digits; tiny values are 0.
  One words("GOTO/X,0x10,1e-400\nPAINT/COLOR,INFO");
  ASSERT_EQ(words.records.size(), 2u);
  auto *p = words.payload<PostClsPoint>();
  EXPECT_EQ(p->x, 0.0);
  EXPECT_EQ(p->y, 0.0);
  EXPECT_EQ(p->z, 0.0);
  EXPECT_EQ(words.payload<PostClsPaint>(1)->colour, 0);
}

TEST(PostClsHostile, MissingValuesSkipTheStatementAndKeepThePreviousValues) {
  // The first ROTAXS is complete: it sets the axis on the list and gives no record. The 14
  // statements after it each lack something they need and account for the 14 warnings.
  One r("ROTAXS/0,0,1\nROTAXS/1,0\nROTCTR/5\nHELIX/1\nSPIRAL/1,2,3\nTLCHPT/1,2\nSTKBOX/1,2,3,4,5\nCIRCLE/1,2,3,4,5,6\n"
        "PAINT/RED,3\nCYCLE\nCYCLE/DRILL\nCYCLE/TAP,UD1,LEFT\nCYCLE/THREAD,AUTOMATIC,OD,1,2\nFEDRAT\nFEDSET/CUT,100");
  EXPECT_TRUE(r.records.empty());
  EXPECT_EQ(r.warnings, 14);
  // ROTAXS/1,0 came later but was skipped whole, so the 1 from the first statement is still there.
  EXPECT_EQ(r.list->rotaryAxis[2], 1.0);
  EXPECT_EQ(r.list->rotaryCentre[0], 0.0);
}

// A control character other than tab anywhere in a line makes it no statement, wherever it falls
// among the eight-character words the line is scanned in; tabs and bytes above 0x7f do not.
TEST(PostClsHostile, ControlCharactersAnywhereInALineAreFound) {
  const struct {
    char c;
    bool binary;
  } kinds[] = {{'\0', true}, {'\x01', true}, {'\x1f', true}, {'\x7f', true}, {'\x0b', true},
               {'\t', false}, {' ', false}, {'\x80', false}, {'\xff', false}, {'~', false}};
  // The character is tried in each of the twenty places behind the slash, more than two full words
  // of eight, so it falls on each position within a word. Line feed and carriage return are not in
  // the table because they would end the line.
  const std::string base = "PPRINT/" + std::string(20, 'a');
  for (const auto &k : kinds) {
    for (size_t at = 7; at < base.size(); ++at) {
      std::string line = base;
      line[at] = k.c;
      // Going through unsigned char prints 0xff as 255, also where plain char is signed.
      SCOPED_TRACE("character " + std::to_string(int(static_cast<unsigned char>(k.c))) + " at " +
                   std::to_string(at));
      One r(line);
      EXPECT_EQ(r.records.size(), k.binary ? 0u : 1u);
      EXPECT_EQ(r.warnings, k.binary ? 1 : 0);
    }
  }
}

// An absent item is an empty text with no data behind it: the word fields are left empty without
// copying from a null pointer (the sanitizer build stopped on the bare word).
TEST(PostClsHostile, RotablWithFewerThanFourItemsCopiesNoNullText) {
  // Unlike statements that are skipped for missing values, ROTABL gives a record with however few
  // items it has. Absent words are empty and an absent feed is 0, so code that uses the record
  // must expect both.
  for (const char *line : {"ROTABL", "ROTABL/AAXIS", "ROTABL/AAXIS,INCR,30"}) {
    SCOPED_TRACE(line);
    One r(line);
    ASSERT_EQ(r.records.size(), 1u);
    ASSERT_EQ(r.records[0]->type, PCLS_ROTABL);
    EXPECT_STREQ(r.payload<PostClsRotary>()->direction, "");
    EXPECT_EQ(r.payload<PostClsRotary>()->feed, 0.0);
  }
}

// A post word's payload ends with its minor text, so short words cost little; a long one keeps
// its whole text up to the field's last byte.
TEST(PostClsRecords, PostWordPayloadsHoldTheirWholeTextsOnly) {
  const std::string longText(2000, 'm');
  One r("COOLNT/ON\nPPRINT/" + longText);
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_STREQ(r.payload<PostClsPostWord>()->major, "COOLNT");
  EXPECT_STREQ(r.payload<PostClsPostWord>()->minor, "ON");
  EXPECT_EQ(std::string(r.payload<PostClsPostWord>(1)->minor), longText.substr(0, 1023));
}

TEST(PostClsHostile, BinaryGarbageNeverCrashesAndIsReported) {
  std::mt19937 random(12345);
  for (int round = 0; round < 20; ++round) {
    std::string junk;
    for (int n = 0; n < 20000; ++n) {
      int c = static_cast<int>(random() % 256);
      // In odd rounds each seventh byte is drawn from characters that occur in statements, line
      // feeds included. The noise is then cut into more lines and reaches further into the
      // statement reading than pure random bytes would.
      if (round % 2 && n % 7 == 0) c = "/,\nGOTOCYCLE0123456789.-"[random() % 23];
      junk.push_back(static_cast<char>(c));
    }
    Read r;
    readText(junk, &r);
    EXPECT_EQ(r.status, ST_OK);
    EXPECT_GT(r.warnings, 0);
  }
  std::string flood;
  // GOTO/1 has one value and is skipped, so there are 1500 warnings. The list file ends up with
  // 1001 lines: 1000 warnings and the note that further ones are not listed.
  for (int n = 0; n < 1500; ++n) flood += "GOTO/1\n";
  One many(flood);  // counted in full, listed up to a limit
  EXPECT_EQ(many.warnings, 1500);
  EXPECT_EQ(std::count(many.listFile.begin(), many.listFile.end(), '\n'), 1001);
  EXPECT_NE(many.listFile.find("further warnings of this CL file are not listed"), std::string::npos);

  // The explicit length carries the NUL in the middle into the string; built from the bare
  // pointer, the text would end at GOTO/1,2,3 and be a valid move. The warning shows the NUL as a
  // question mark.
  One nul(std::string("GOTO/1,2,3\0,4", 14));
  EXPECT_TRUE(nul.records.empty());
  EXPECT_NE(nul.listFile.find("CL line 1 skipped (binary data): GOTO/1,2,3?,4"), std::string::npos);
}

TEST(PostClsHostile, EmptyFilesAndFilesWithoutFiniAreReported) {
  struct Case {
    std::string text;
    const char *warning;
  };
  // Lines of blanks, or of slashes and commas alone, count as no statement. Such a file gets the
  // one warning about holding none, not a second one about FINI, and still returns an empty list
  // with ST_OK.
  const Case cases[] = {
      {"", "*** Warning: the CL file holds no statements\n"},
      {"\n \n//,\n", "*** Warning: the CL file holds no statements\n"},
      {"GOTO/1,2,3\n", "*** Warning: the CL file ends without FINI\n"},
  };
  for (const Case &c : cases) {
    Read r;
    readText(c.text, &r);
    EXPECT_EQ(r.status, ST_OK);
    EXPECT_NE(r.list, nullptr);
    EXPECT_EQ(r.listFile, c.warning);
    EXPECT_EQ(r.warnings, 1);
  }
}

TEST(PostClsHostile, UnreadableFilesGiveErrors) {
  // A pointer value that is not null and is never followed. It shows that the parser sets the
  // output to null itself when it rejects its arguments, instead of leaving the old value.
  PostClsList *list = reinterpret_cast<PostClsList *>(1);
  EXPECT_EQ(clsParsePostText(nullptr, &list), ST_BAD_ARGS);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(clsPostReadTextFile("/nonexistent/dir/x.cls"), nullptr);
  // A folder opens but cannot be read: a read error, not an empty list.
  char tmpl[] = "/tmp/spindara_postclsXXXXXX";
  // mkdtemp writes the chosen name over the X characters, so the template must be a writable array
  // and names the new folder afterwards.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  EXPECT_EQ(clsPostReadTextFile(tmpl), nullptr);
  rmdir(tmpl);

  PostClsReport report{nullptr, 0};  // warnings are counted without a list file
  PostClsList *read = clsPostReadTextFile((kDataDir + "damaged.cls").c_str(), &report);
  ASSERT_NE(read, nullptr);
  EXPECT_GT(report.warnings, 0);
  clsPostFree(&read);
}

// ---------------------------------------------------------------------------------------------

TEST(PostClsRecords, RecycledNodesAreReusedAndFreedWithTheList) {
  One r("GOTO/1,2,3\nRAPID\nCIRCLE/0,0,0,0,0,1,5");
  ASSERT_EQ(r.records.size(), 3u);
  PostClsRecord *linked = r.records[1];
  // A record still linked in the ring is refused and the caller's pointer is left as it was. Take
  // a node off the list with bslistPopHead before recycling it.
  EXPECT_EQ(clsPostRecycleRecord(r.list, &linked), ST_BAD_ARGS);  // still on the list
  EXPECT_NE(linked, nullptr);

  void *node = nullptr;
  ASSERT_EQ(bslistPopHead(&r.list->records, &node), ST_OK);
  auto *first = static_cast<PostClsRecord *>(node);
  // On success the node moves to the list's spare ring and the caller's pointer is cleared, so it
  // can no longer be used by mistake.
  ASSERT_EQ(clsPostRecycleRecord(r.list, &first), ST_OK);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(bslistCount(r.list->spare), 1);

  PostClsRecord *again = nullptr;
  // The spare node is taken before any new one: the address is the same as the popped node, now
  // linked to itself and off the spare ring. Its old GOTO data is gone, and the new payload starts
  // out zeroed.
  ASSERT_EQ(clsPostAllocRecord(PCLS_THREAD, r.list, &again), ST_OK);
  EXPECT_EQ(again, node);
  EXPECT_EQ(again->next, again);
  EXPECT_EQ(again->type, PCLS_THREAD);
  const auto *t = static_cast<const PostClsThread *>(again->payload);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->kind, 0);
  EXPECT_EQ(t->minDepth, 0.0);
  EXPECT_EQ(r.list->spare, nullptr);

  PostClsRecord *rapid = nullptr;
  ASSERT_EQ(clsPostAllocRecord(PCLS_RAPID, r.list, &rapid), ST_OK);
  EXPECT_EQ(rapid->payload, nullptr);
  bslistAppend(again, &r.list->spare);  // the list frees both lists
  bslistAppend(rapid, &r.list->records);

  PostClsRecord *none = nullptr;
  // 8 is no record type. Both rejected calls, this one and the one without a list, leave the
  // output pointer null.
  EXPECT_EQ(clsPostAllocRecord(static_cast<PostClsRecordType>(8), r.list, &none), ST_BAD_ARGS);
  EXPECT_EQ(clsPostAllocRecord(PCLS_GOTO, nullptr, &none), ST_BAD_ARGS);
  EXPECT_EQ(none, nullptr);
}

// A record taken off the list for good gives back a payload of its own (one from a recycled node);
// its node stays with the list's store.
TEST(PostClsRecords, DroppedRecordsFreeTheirOwnPayloads) {
  One r("GOTO/1,2,3\nCIRCLE/0,0,0,0,0,1,5");
  ASSERT_EQ(r.records.size(), 2u);
  PostClsRecord *linked = r.records[0];
  EXPECT_EQ(clsPostDropRecord(&linked), ST_BAD_ARGS);  // still on the list
  EXPECT_EQ(linked, r.records[0]);
  // A null argument is an error, while a pointer that holds null is a valid call with nothing to
  // do.
  EXPECT_EQ(clsPostDropRecord(nullptr), ST_BAD_ARGS);
  PostClsRecord *none = nullptr;
  EXPECT_EQ(clsPostDropRecord(&none), ST_OK);

  // Pop, recycle and allocate again is the way to get a record whose payload is its own and not
  // part of a block. Dropping it has to free that payload, and the list will not do so later
  // because the node is on neither ring.
  void *node = nullptr;
  ASSERT_EQ(bslistPopHead(&r.list->records, &node), ST_OK);
  auto *first = static_cast<PostClsRecord *>(node);
  ASSERT_EQ(clsPostRecycleRecord(r.list, &first), ST_OK);
  PostClsRecord *again = nullptr;
  ASSERT_EQ(clsPostAllocRecord(PCLS_CIRCLE, r.list, &again), ST_OK);
  ASSERT_EQ(again, node);
  ASSERT_NE(again->payload, nullptr);
  EXPECT_EQ(clsPostDropRecord(&again), ST_OK);  // the sanitizer build reports a payload left behind
  EXPECT_EQ(again, nullptr);

  // The second record comes straight from the reader, so its payload lies in a block of the list.
  // The same call has to accept it, and popping the last node leaves records null.
  ASSERT_EQ(bslistPopHead(&r.list->records, &node), ST_OK);
  auto *circle = static_cast<PostClsRecord *>(node);
  EXPECT_EQ(clsPostDropRecord(&circle), ST_OK);
  EXPECT_EQ(r.list->records, nullptr);
}

// Records are cut from blocks of the list: many records of every size keep their own values, in
// file order, each payload aligned for its doubles; also past the first megabytes, where the
// blocks are mapped on their own.
TEST(PostClsRecords, ManyRecordsOfMixedSizesKeepTheirValues) {
  for (const int kStatements : {20000, 100000}) {
    SCOPED_TRACE(kStatements);
    std::string text;
    for (int n = 0; n < kStatements; ++n) {
      switch (n % 4) {
        case 0: text += numtextString("GOTO/%d,%d.5,-%d\n", n, n, n); break;
        // Lengths run from 1 to 37, so payloads of uneven size lie between those that hold
        // doubles; without padding, the next payload would be misaligned. Statement 1, for
        // example, is PPRINT/bb.
        case 1: text += "PPRINT/" + std::string(size_t(n % 37 + 1), char('a' + n % 26)) + "\n"; break;
        case 2: text += numtextString("CIRCLE/%d,0,0,0,0,1,%d\n", n, n % 50 + 1); break;
        default: text += "RAPID\n"; break;
      }
    }
    Read r;
    readText(text + "FINI\n", &r);
    ASSERT_EQ(r.status, ST_OK);
    ASSERT_EQ(r.records.size(), size_t(kStatements));
    for (int n = 0; n < kStatements; ++n) {
      const PostClsRecord *rec = r.records[size_t(n)];
      SCOPED_TRACE(n);
      if (rec->payload) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(rec->payload) % alignof(double), 0u);
      }
      switch (n % 4) {
        case 0: {
          ASSERT_EQ(rec->type, PCLS_GOTO);
          const auto *q = static_cast<const PostClsPoint *>(rec->payload);
          EXPECT_EQ(q->x, double(n));
          EXPECT_EQ(q->y, n + 0.5);
          EXPECT_EQ(q->z, -double(n));
          break;
        }
        case 1: {
          ASSERT_EQ(rec->type, PCLS_POST_WORD);
          const auto *w = static_cast<const PostClsPostWord *>(rec->payload);
          EXPECT_STREQ(w->major, "PPRINT");
          EXPECT_EQ(std::string(w->minor), std::string(size_t(n % 37 + 1), char('a' + n % 26)));
          break;
        }
        case 2: {
          ASSERT_EQ(rec->type, PCLS_CIRCLE);
          const auto *c = static_cast<const PostClsCircle *>(rec->payload);
          EXPECT_EQ(c->x, double(n));
          EXPECT_EQ(c->k, 1.0);
          EXPECT_EQ(c->radius, double(n % 50 + 1));
          break;
        }
        default:
          ASSERT_EQ(rec->type, PCLS_RAPID);
          EXPECT_EQ(rec->payload, nullptr);
          break;
      }
    }
  }
}

#if defined(__SANITIZE_ADDRESS__)
// Records share blocks: a write past a record's payload is still caught as an overrun.
TEST(PostClsRecordsDeathTest, WritingPastARecordIsCaught) {
  Read r;
  readText("GOTO/1,2,3\nGOTO/4,5,6\nFINI\n", &r);
  ASSERT_EQ(r.status, ST_OK);
  ASSERT_EQ(r.records.size(), 2u);
  auto *first = static_cast<unsigned char *>(r.records[0]->payload);
  // Within the record: fine. A few bytes past its end: the sanitizer stops the program.
  volatile unsigned char *p = first;
  // volatile keeps the compiler from removing writes that nothing reads. This one touches the last
  // byte of the point and must pass unnoticed, so the death below can be put down to the write
  // past the end.
  p[sizeof(PostClsPoint) - 1] = 0;
  // EXPECT_DEATH runs the write in a child process, so the test itself goes on. Either report is
  // accepted, depending on whether the sanitizer sees the byte as poisoned inside a block or as
  // lying outside the allocation.
  EXPECT_DEATH(p[sizeof(PostClsPoint) + 8] = 1, "use-after-poison|heap-buffer-overflow");
}
#endif

// The file is read in pieces of 64 KiB: a line, a CR LF pair or TOOL and its name lying across
// the end of a piece read as anywhere else.
TEST(PostClsGolden, StatementsAcrossTheEndOfAReadPiece) {
  constexpr size_t kPiece = 65536;
  for (const char *eol : {"\n", "\r\n", "\r"}) {
    const std::string e(eol);
    const std::string tail = "GOTO/1.5,2.5,3.5" + e + "TOOL" + e + "P/NAME,TOOL,T1" + e + "GOTO/4,5,6" + e + "FINI" + e;
    // Moves the end of the piece through the tail one character at a time, from just before its
    // first character to just after its last, so it also falls between CR and LF and inside TOOL
    // and the name line.
    for (size_t before = 0; before <= tail.size(); ++before) {
      SCOPED_TRACE(std::string(eol == std::string("\n") ? "LF" : eol == std::string("\r") ? "CR" : "CR LF") +
                   " piece ends " + std::to_string(before) + " characters into the statements");
      // RAPID lines, then one post word whose length puts the piece's end where wanted.
      std::string text;
      const size_t fill = kPiece - before;
      while (fill - text.size() > 600) text += "RAPID" + e;
      // Length of the post word line without its line end. With LF and before at 0, 10823 RAPID
      // lines take 64938 bytes, 598 are left and word is 597. Stopping the loop at 600 keeps the
      // text under 1023 characters, where it would be cut with a warning.
      const size_t word = fill - text.size() - e.size();
      // PPRINT/ takes seven characters, and without at least one more the line would give no
      // record and shift all indexes below.
      ASSERT_GE(word, 8u);
      text += "PPRINT/" + std::string(word - 7, 'w') + e;
      ASSERT_EQ(text.size(), fill);
      const size_t rapids = (text.size() - word - e.size()) / (5 + e.size());
      Read r;
      readText(text + tail, &r);
      ASSERT_EQ(r.status, ST_OK);
      EXPECT_EQ(r.warnings, 0) << r.listFile;
      // The three extra records are the post word at index rapids and the two moves behind it.
      // TOOL and its name line set fields of the list and add none.
      ASSERT_EQ(r.records.size(), rapids + 3);
      const auto *first = static_cast<const PostClsPoint *>(r.records[rapids + 1]->payload);
      const auto *second = static_cast<const PostClsPoint *>(r.records[rapids + 2]->payload);
      ASSERT_EQ(r.records[rapids + 1]->type, PCLS_GOTO);
      ASSERT_EQ(r.records[rapids + 2]->type, PCLS_GOTO);
      EXPECT_EQ(first->x, 1.5);
      EXPECT_EQ(first->z, 3.5);
      EXPECT_EQ(second->y, 5.0);
      EXPECT_STREQ(r.list->name, "NAME");
      EXPECT_STREQ(r.list->toolName, "T1");
    }
    // TOOL with no name before the end of the file: the warning shows the TOOL line, although
    // the blank lines searched for the name filled the buffer again.
    std::string text;
    while (text.size() < kPiece - 40) text += "RAPID" + e;
    // TOOL lies close to the end of the first piece, and the blank lines after it run beyond the
    // second. The search for a name thus has to load more of the file before it gives up.
    text += "TOOL" + e;
    while (text.size() < 2 * kPiece + 200) text += "   " + e;
    Read r;
    readText(text, &r);
    ASSERT_EQ(r.status, ST_OK);
    EXPECT_NE(r.listFile.find("skipped (TOOL without a name): TOOL\n"), std::string::npos) << eol;
  }
}

TEST(PostClsRecords, ApplyMsysMapsPointsAxesAndCentresOnce) {
  // MSYS gives no record, so payload 0 is the first GOTO. Points and circle centres are shifted by
  // 10, while the axis is a direction and stays 0,0,1.
  One shift("MSYS/10,0,0,1,0,0,0,1,0,0,0,1\nGOTO/1,2,3\nGOTO/1,2,3,0,0,1\nCIRCLE/0,0,0,0,0,1,5\nTLCHPT/1,1,1");
  ASSERT_EQ(clsPostApplyMsys(shift.list), ST_OK);
  EXPECT_EQ(shift.payload<PostClsPoint>(0)->x, 11.0);
  auto *axis = shift.payload<PostClsPointAxis>(1);
  EXPECT_EQ(axis->x, 11.0);
  EXPECT_EQ(axis->k, 1.0);
  EXPECT_EQ(shift.payload<PostClsCircle>(2)->x, 10.0);
  EXPECT_EQ(shift.payload<PostClsCircle>(2)->radius, 5.0);
  EXPECT_EQ(shift.payload<PostClsPoint>(3)->x, 1.0);  // not a move
  EXPECT_EQ(shift.list->origin[0], 0.0);

  // The point 1,0,0 picks the first row, 0,1,0, and the origin adds 5 in z, giving 0,1,5. The axis
  // is turned by the same rows but takes no origin.
  One turn("MSYS/0,0,5,0,1,0,-1,0,0,0,0,1\nGOTO/1,0,0,1,0,0");
  clsPostApplyMsys(turn.list);
  // If the frame were kept, this call would move the point on to -1,0,10. The checks for 0,1,5
  // show that it has no effect.
  clsPostApplyMsys(turn.list);  // the frame is the identity after the first call
  auto *p = turn.payload<PostClsPointAxis>();
  EXPECT_DOUBLE_EQ(p->x, 0.0);
  EXPECT_DOUBLE_EQ(p->y, 1.0);
  EXPECT_DOUBLE_EQ(p->z, 5.0);
  EXPECT_DOUBLE_EQ(p->j, 1.0);
  EXPECT_DOUBLE_EQ(p->k, 0.0);
  EXPECT_EQ(turn.list->matrix[0], 1.0);
  EXPECT_EQ(clsPostApplyMsys(nullptr), ST_OK);
}

TEST(PostClsEcho, WritersNotInTheSampleAndNullArguments) {
  FILE *out = std::tmpfile();
  PostClsRotary head{"CAXIS", "ABS", 12.5, "CLW", 300.0};
  clsPostEchoRothed(&head, out);
  PostClsThread thread{};
  thread.kind = 2;
  thread.side = 1;
  thread.hand = -1;
  thread.direction = 0;
  thread.finishCuts = 3;
  clsPostEchoThread(&thread, out);
  // The thread writer ends without a line feed, so the bar marks where one text stops and the next
  // begins.
  numtextPrint(out, "|");
  // Kind 7 has no word of its own: the writer leaves the word out with its comma, and ID follows
  // THREAD directly.
  thread.kind = 7;
  clsPostEchoThread(&thread, out);
  numtextPrint(out, "|");
  PostClsFeedSet noUnits{5.0, PCLS_FEED_APPROACH, ""};
  clsPostEchoFedset(&noUnits, out);
  PostClsFeedRate bare{12.0, ""};
  clsPostEchoFedrat(&bare, out);
  // A null payload adds nothing to the expected text, and a null stream must be accepted as well.
  clsPostEchoGoto(nullptr, out);
  clsPostEchoGoto(nullptr, nullptr);
  clsPostEchoRapid(nullptr, nullptr);
  EXPECT_EQ(contents(out),
            "ROTHED/CAXIS,ABS,12.500000,CLW,300.000000\n"
            "CYCLE/THREAD,SINGLE,ID,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
            "LEFTCCLW,3,0.000000,0.000000,0|"
            "CYCLE/THREAD,ID,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
            "LEFTCCLW,3,0.000000,0.000000,0|"
            "FEDSET/ APPROACH,5.000000,FEDRAT/12.000000\n");
  std::fclose(out);
}

}  // namespace
