/*
 * Checks three converters by exact text: the writer of CL statements, the reader of CL text and
 * the writer of CAMM-GL commands. For the writers a case builds a record list in memory, through
 * the clsAdd calls or by allocating a record, filling its payload and appending it, and then
 * captures the output in a string. For the reader, text goes through a temporary file into a list,
 * and its records are flattened to short strings for comparison. Operation, Parsed and Camm hold
 * what a case needs: the first two own lists that their destructors free, and Camm keeps the feed
 * and speed that one write hands on to the next.
 */
#include "machining/clsfile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/status.h"
#include "machining/ClsHeader.h"
#include "machining/DTool.h"
#include "machining/Machine.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"

namespace {

// What a writer puts into a file, and its status.
std::string captured(const std::function<int(FILE *)> &write, int *status = nullptr) {
  // The C library allocates this buffer with malloc and may move it while the stream grows, so it
  // has to be released with free and not read before the stream is closed.
  char *buffer = nullptr;
  size_t size = 0;
  FILE *file = open_memstream(&buffer, &size);
  const int st = write(file);
  // Closing flushes the stream and settles buffer and size. The string must be built after this
  // line, or it could miss text that is still held back.
  std::fclose(file);
  std::string text(buffer, size);
  std::free(buffer);
  // A caller that passes a status pointer expects a possible failure and checks it itself. Without
  // one, a status other than ST_OK fails the test here.
  if (status) *status = st;
  else EXPECT_EQ(st, ST_OK);
  return text;
}

// Reads CL text through a temporary file.
struct Parsed {
  // Owned by this object. Record pointers obtained through recordsOf point into this list and
  // dangle once the Parsed is gone.
  ClsList *list = nullptr;
  int status = ST_OK;
  explicit Parsed(const std::string &text) {
    FILE *file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    // Writing leaves the position at the end of the file, so without the rewind the reader would
    // meet the end of file at once. C also demands a repositioning between writing and reading on
    // the same stream.
    std::rewind(file);
    status = clsParseText(file, &list);
    std::fclose(file);
  }
  ~Parsed() { clsFree(&list); }
  // A copy would hold the same list pointer and the two destructors would free it twice.
  Parsed(const Parsed &) = delete;
  Parsed &operator=(const Parsed &) = delete;
};

// The records form a ring: the last one's next leads back to the head. The loop therefore tests
// after its step, since a test at the top would stop before the first record. A null list or one
// without records gives an empty vector.
std::vector<const ClsRecord *> recordsOf(const ClsList *list) {
  std::vector<const ClsRecord *> out;
  const auto *head = list ? static_cast<const ClsRecord *>(list->records) : nullptr;
  if (!head) return out;
  const ClsRecord *r = head;
  do {
    out.push_back(r);
    r = r->next;
  } while (r != head);
  return out;
}

// A record as a short text, for comparing lists.
std::string describe(const ClsRecord *r) {
  // snprintf cuts a text that does not fit, so an over-long post word is compared in shortened
  // form and cannot overflow the array.
  char text[1200];
  switch (r->type) {
    case CLS_GOTO: {
      const auto *g = static_cast<const ClsGoto *>(r->payload);
      // %g drops trailing zeros and keeps six significant digits, which lets expected strings read
      // "GOTO 1 2 3". Differences beyond the sixth digit do not show in these comparisons.
      std::snprintf(text, sizeof text, "GOTO %g %g %g", g->x, g->y, g->z);
      break;
    }
    case CLS_GOTO_AXIS: {
      const auto *g = static_cast<const ClsGotoAxis *>(r->payload);
      std::snprintf(text, sizeof text, "GOTOAX %g %g %g %g %g %g", g->x, g->y, g->z, g->i, g->j, g->k);
      break;
    }
    case CLS_CIRCLE: {
      const auto *c = static_cast<const ClsCircle *>(r->payload);
      std::snprintf(text, sizeof text, "CIRCLE %g %g %g %g %g %g %g", c->centre[0], c->centre[1], c->centre[2],
                    c->axis[0], c->axis[1], c->axis[2], c->radius);
      break;
    }
    case CLS_FEDRAT: {
      const auto *f = static_cast<const ClsFedrat *>(r->payload);
      std::snprintf(text, sizeof text, "FEDRAT %s %g", f->unitWord, f->feed);
      break;
    }
    // Statements that the reader keeps as plain words come out as word, slash and the remaining
    // text, for instance "CUTCOM/LEFT", so they can be compared with the CL line itself.
    case CLS_POST_WORD: {
      const auto *w = static_cast<const ClsPostWord *>(r->payload);
      std::snprintf(text, sizeof text, "%s/%s", w->major, w->minor);
      break;
    }
    case CLS_DWELL:
      std::snprintf(text, sizeof text, "DWELL %g", static_cast<const ClsDwell *>(r->payload)->seconds);
      break;
    case CLS_HELIX: {
      const auto *h = static_cast<const ClsHelix *>(r->payload);
      std::snprintf(text, sizeof text, "HELIX %g %g", h->helixA, h->helixB);
      break;
    }
    case CLS_SPIRAL: {
      const auto *s = static_cast<const ClsSpiral *>(r->payload);
      std::snprintf(text, sizeof text, "SPIRAL %g %g", s->spiralA, s->spiralB);
      break;
    }
    case CLS_ROTABL: {
      const auto *t = static_cast<const ClsRotabl *>(r->payload);
      std::snprintf(text, sizeof text, "ROTABL %d %d %g %d", t->axis, t->absolute, t->angle, t->clockwise);
      break;
    }
    case CLS_FEED_KIND: {
      const auto *k = static_cast<const ClsFeedKindMark *>(r->payload);
      std::snprintf(text, sizeof text, "%s %d", k->word, k->code);
      break;
    }
    case CLS_RAPID: return "RAPID";
    case CLS_MOTION: return "MOTION " + std::to_string(r->motion);
    // A record type without its own case still yields a text, so an unexpected record makes the
    // comparison fail instead of disappearing.
    default: return "type " + std::to_string(r->type);
  }
  return text;
}

std::vector<std::string> describeAll(const ClsList *list) {
  std::vector<std::string> out;
  for (const ClsRecord *r : recordsOf(list)) out.push_back(describe(r));
  return out;
}

// An operation with a list, a feeds block and a drill.
struct Operation {
  std::unique_ptr<Mop> op = std::make_unique<Mop>();
  MopFeeds feeds{};
  DrillTool *drill = nullptr;
  ToolRef *tool = nullptr;

  Operation() {
    std::strcpy(op->name, "Drill holes");
    EXPECT_EQ(clsCreate(&op->cls), ST_OK);
    // The nine values are held row by row, so 0, 4 and 8 are the diagonal and the list starts with
    // an unrotated frame.
    op->cls->matrix[0] = op->cls->matrix[4] = op->cls->matrix[8] = 1.0;
    feeds.spindleSpeed = 1200;
    feeds.maxSpindleSpeed = 8000;
    // The seven feeds all differ, so the number in an expected FEDRAT line tells which kind was
    // chosen: 40 is cut, 70 is transfer, 10 is plunge.
    feeds.plungeFeed = 10, feeds.approachFeed = 20, feeds.engageFeed = 30, feeds.cutFeed = 40;
    feeds.retractFeed = 50, feeds.departFeed = 60, feeds.transferFeed = 70;
    // The operation points at the member above and does not get its own copy. Tests can thus
    // change feeds after building the list, or set op->feeds to null for an operation without
    // feeds.
    op->feeds = &feeds;
  }
  ~Operation() {
    clsFree(&op->cls);
    // Tool is still null here in the cases that never called giveDrill. The drill was handed to
    // ToolCreate, and no separate release is made for it.
    ToolFree(&tool);
  }
  // A copy would free the list and the tool a second time.
  Operation(const Operation &) = delete;
  Operation &operator=(const Operation &) = delete;

  // The fatal assertions need a function returning void, and they leave this function but not the
  // calling test. Number and coolant are set on the drill after its creation, and LOADTL and
  // COOLNT are expected to show them.
  void giveDrill(int number = 4, int coolant = 1) {
    ASSERT_EQ(DToolCreate("Drill 6", 0, 6.0, 20.0, 50.0, 118.0, 0.0, 0.0, 0.0, 0.0, 0.0, &drill), ST_OK);
    drill->toolNumber = number;
    drill->coolant = coolant;
    ASSERT_EQ(ToolCreate(TOOL_KIND_DRILL, drill, 0, nullptr, nullptr, nullptr, &tool), ST_OK);
    op->tool = tool;
  }
  ClsList *list() { return op->cls; }
  std::string apt(int toolChanged = 1, int metric = 1, int flags = 0, const MachineDef *machine = nullptr,
                  int toolLines = 0) {
    return captured([&](FILE *f) { return clsWriteApt(toolChanged, metric, nullptr, flags, machine, toolLines, op.get(), f); });
  }
  // The statements after the head lines (MOPNM, notes, MSYS, FEDSET).
  std::string body(int toolChanged = 1, int metric = 1, int flags = 0) {
    const std::string all = apt(toolChanged, metric, flags);
    // FEDSET/TRANSFER is the last of the seven feed lines and so ends the head. An operation
    // without feeds has no such line, and MSYS is then the last one.
    size_t at = all.find("FEDSET/TRANSFER");
    if (at == std::string::npos) at = all.find("MSYS/");
    // If neither mark is found, both searches give npos, and npos + 1 wraps to 0, so the whole
    // text is returned.
    return all.substr(all.find('\n', at) + 1);
  }
};

Point3 P(double x, double y, double z) { return Point3{x, y, z}; }

// ---- CL statements of one operation

TEST(ClsWriteApt, WritesTheHeadFeedsHeaderRecordsAndMoves) {
  Operation o;
  // The CUTTER line below follows from this drill: diameter 6, radius 6 / 2 = 3, flute length 20,
  // and 31 = (180 - 118) / 2 from the tip angle.
  o.giveDrill();
  const Point3 origin{1, 2, 3};
  // A quarter turn about Z. MSYS lists it row by row after the origin, and since the matrix is not
  // symmetric, swapped rows and columns would change the text.
  const Matrix3 m{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  ClsList *list = o.list();
  // The header records have to land in the list passed in, because apt writes op->cls and not this
  // local pointer. The first argument picks the unit code, 1 giving MODE/UNIT,4 and 0 giving
  // MODE/UNIT,1, separately from the metric argument of apt.
  ASSERT_EQ(clsCreateForOperation(1, "Drill holes", "Drill 6", o.tool, &origin, &m, &list), ST_OK);
  const Point3 a = P(1, 2, 30), b = P(1.5, -2.25, 0.1);
  clsAddMove(FEED_TRANSFER, &a, list);
  clsAddMove(FEED_CUT, &b, list);
  // Set after the list was built, yet expected as CCLW in the SPINDL line: the spindle values are
  // taken from the feeds block at the time of writing.
  o.feeds.spindleDirection = 1;
  MachineDef machine{};
  machine.kind = 0;
  machine.toolChangePoint = P(0, 0, 250);
  const std::string expected =
      "MOPNM/Drill holes\n"
      "MSYS/1.000000,2.000000,3.000000,0.000000,1.000000,0.000000,-1.000000,0.000000,0.000000,0.000000,0.000000,"
      "1.000000\n"
      "FEDSET/PLUNGE,10.000000,MMPM\nFEDSET/APPROACH,20.000000,MMPM\nFEDSET/ENGAGE,30.000000,MMPM\n"
      "FEDSET/CUT,40.000000,MMPM\nFEDSET/RETRACT,50.000000,MMPM\nFEDSET/DEPART,60.000000,MMPM\n"
      "FEDSET/TRANSFER,70.000000,MMPM\n"
      "MODE/UNIT,4\nMACHINE/0\nTLCHPT/0.000000,0.000000,250.000000\n"
      "CUTTER/6.000000,0.000000,3.000000,0.000000,31.000000,0.000000,20.000000\n"
      "LOADTL/4\nCOOLNT/FLOOD\n"
      "TLDATA/4,0,0,0,0.000000\n"
      "SPINDL/RPM,1200,CCLW,MAXRPM,8000\n"
      "FEDRAT/MMPM,70.000000\nGOTO/1.000000,2.000000,30.000000\n"
      "FEDRAT/MMPM,40.000000\nGOTO/1.500000,-2.250000,0.100000\n";
  EXPECT_EQ(o.apt(1, 1, 0, &machine), expected);
}

// A coordinate that rounds to zero is written as zero: "-0.000000" would come out of a turned
// frame's -1e-17 and reach the NC program as "X-0.". A minus in a text is left alone.
TEST(ClsWriteApt, NoNegativeZeroInNumbers) {
  Operation o;
  o.giveDrill();
  // The name is text and must come through with its minus, so the sign may not be removed by a
  // search over the finished line.
  std::strcpy(o.op->name, "Face -0.0");
  ClsList *list = o.list();
  // With six decimals -4e-7 rounds to zero and must lose its sign, while -0.0000006 rounds to
  // -0.000001 and must keep it. The pair fixes the decision on the rounded value, not on the size
  // of the input.
  const Point3 a = P(-1e-17, -0.0, -4e-7), b = P(-0.0000006, 2, -1e-300);
  clsAddMove(FEED_CUT, &a, list);
  clsAddMove(FEED_CUT, &b, list);
  const Point3 centre = P(-1e-12, 0, -0.0);
  const Point3 axis = P(0, -0.0, -1);
  ASSERT_EQ(clsAddArc(&centre, &axis, 2.0, list), ST_OK);
  clsAddMove(FEED_CUT, &a, list);
  const std::string text = o.apt();
  EXPECT_NE(text.find("MOPNM/Face -0.0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("GOTO/0.000000,0.000000,0.000000\nGOTO/-0.000001,2.000000,0.000000\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("CIRCLE/0.000000,0.000000,0.000000,0.000000,0.000000,-1.000000,2.000000\n"),
            std::string::npos)
      << text;
  // Covers the MSYS and FEDSET lines too. The legitimate -0.000001 does not match, as its last
  // digit differs.
  EXPECT_EQ(text.find("-0.000000"), std::string::npos) << text;
}

// 130 characters split into 64 + 64 + 2. A newline straight after 64 characters gives one more,
// empty PPRINT line, while a newline that ends a shorter line adds none. CR LF counts as one break
// and a lone CR as a break too, and empty notes write nothing.
TEST(ClsWriteApt, NotesBecomePprintLinesOfAtMost64Characters) {
  const std::string a64(64, 'a');
  const struct {
    std::string notes, expected;
  } cases[] = {
      {a64 + "\n", "PPRINT/" + a64 + "\nPPRINT/\n"},
      {std::string(130, 'b'), "PPRINT/" + std::string(64, 'b') + "\nPPRINT/" + std::string(64, 'b') + "\nPPRINT/bb\n"},
      {"first\nsecond", "PPRINT/first\nPPRINT/second\n"},
      {"first\r\nsecond\r\n", "PPRINT/first\nPPRINT/second\n"},
      {"lone\rcarriage", "PPRINT/lone\nPPRINT/carriage\n"},
      {"", ""},
  };
  for (const auto &c : cases) {
    Operation o;
    // Without feeds there are no FEDSET lines to deal with.
    o.op->feeds = nullptr;
    std::snprintf(o.op->notes, sizeof o.op->notes, "%s", c.notes.c_str());
    const std::string text = o.apt();
    // The first line is MOPNM, so the stretch between its end and MSYS holds nothing but the
    // notes.
    const size_t from = text.find('\n') + 1;
    EXPECT_EQ(text.substr(from, text.find("MSYS/") - from), c.expected) << c.notes;
  }
}

TEST(ClsWriteApt, UnitWordFollowsUnitsAndFeedPerRevolutionButCyclesSayIpm) {
  const struct {
    int metric, perRevolution;
    bool feeds;
    const char *word;
  } cases[] = {{1, 0, true, "MMPM"}, {1, 1, true, "MMPR"}, {0, 0, true, "IPM"},
               {0, 1, true, "IPR"},  {1, 0, false, "MMPM"}, {0, 0, false, "IPM"}};
  for (const auto &c : cases) {
    Operation o;
    o.feeds.feedPerRevolution = c.perRevolution;
    if (!c.feeds) o.op->feeds = nullptr;
    // A motion record without a point is enough to bring out the cut feed, so the FEDRAT line can
    // be checked without any GOTO.
    clsAddMotion(MOTION_CUT, o.list());
    clsAddCycle(100, 1, 0, 5, 0, 0, 2, 0, 0, 0, o.list());
    const std::string text = o.apt(1, c.metric);
    const std::string feed = c.feeds ? "40.000000" : "-1.000000";
    // Compares "was found" with c.feeds, so one check demands the line when there are feeds and
    // its absence when there are none.
    EXPECT_EQ(text.find(std::string("FEDSET/PLUNGE,10.000000,") + c.word + "\n") != std::string::npos, c.feeds)
        << c.word;
    // Without feeds the feed stays -1, the starting value: no FEDRAT line.
    EXPECT_EQ(text.find(std::string("FEDRAT/") + c.word + "," + feed + "\n") != std::string::npos, c.feeds)
        << c.word;
    EXPECT_NE(text.find("CYCLE/DRILL,5.000000,IPM," + feed + ",CLEAR,2.000000,DWELL,0.000000\n"), std::string::npos)
        << text;
  }
}

TEST(ClsWriteApt, FeedLinesOnlyOnChangeAndRapidTransfersForceTheNextOne) {
  Operation o;
  ClsList *list = o.list();
  const Point3 p = P(0, 0, 0);
  clsAddMove(FEED_CUT, &p, list);
  clsAddMove(FEED_CUT, &p, list);        // same feed: no line
  clsAddMotion(MOTION_ZLEVEL, list);     // no feed kind: nothing
  clsAddMove(FEED_TRANSFER, &p, list);
  {
    ClsRecord *r = nullptr;
    clsAllocRecord(CLS_RAPID, list, &r);
    // Appended by hand, so this is a RAPID record of its own, apart from the RAPID that a transfer
    // move may produce.
    bslistAppend(r, &list->records);     // a RAPID record leaves the feed state alone
  }
  clsAddMove(FEED_CUT, &p, list);
  clsAddMove(FEED_CUT, &p, list);
  // The transfer move now writes RAPID in place of FEDRAT 70. The following cut move has to state
  // its feed again, although 40 was the last number written, because a rapid has come in between.
  o.feeds.rapidTransfer = 1;
  const std::string g = "GOTO/0.000000,0.000000,0.000000\n";
  EXPECT_EQ(o.body(), "FEDRAT/MMPM,40.000000\n" + g + g + "RAPID\n" + g + "RAPID\n" + "FEDRAT/MMPM,40.000000\n" + g + g);
  // The same list is written a second time. The text again begins with FEDRAT 40, so the writer
  // neither changes the list nor remembers a feed from the call before.
  o.feeds.rapidTransfer = 0;
  EXPECT_EQ(o.body(), "FEDRAT/MMPM,40.000000\n" + g + g + "FEDRAT/MMPM,70.000000\n" + g + "RAPID\n" +
                          "FEDRAT/MMPM,40.000000\n" + g + g);
}

TEST(ClsWriteApt, ColourMarksAndFeedRecords) {
  Operation o;
  ClsList *list = o.list();
  // In this order the codes select approach 20, transfer 70, engage 30, plunge 10, retract 50,
  // depart 60 and cut 40. The last code, 99, has no feed of its own and falls back to cut.
  const int codes[] = {2, 4, 5, 6, 7, 8, 3, 99};
  for (int code : codes) {
    ClsRecord *r = nullptr;
    clsAllocRecord(CLS_FEED_KIND, list, &r);
    auto *k = static_cast<ClsFeedKindMark *>(r->payload);
    std::strcpy(k->word, "COLOR");
    k->code = code;
    bslistAppend(r, &list->records);
  }
  ClsRecord *f = nullptr;
  clsAllocRecord(CLS_FEDRAT, list, &f);
  // The unit word is left empty here, and the expected line then drops both the word and its
  // comma: FEDRAT/12.500000.
  static_cast<ClsFedrat *>(f->payload)->feed = 12.5;
  bslistAppend(f, &list->records);
  clsAllocRecord(CLS_FEDRAT, list, &f);
  static_cast<ClsFedrat *>(f->payload)->feed = 7;
  std::strcpy(static_cast<ClsFedrat *>(f->payload)->unitWord, "IPM");
  bslistAppend(f, &list->records);
  // 99 and 3 are both cut: one line for the two.
  EXPECT_EQ(o.body(),
            "FEDRAT/MMPM,20.000000\nFEDRAT/MMPM,70.000000\nFEDRAT/MMPM,30.000000\nFEDRAT/MMPM,10.000000\n"
            "FEDRAT/MMPM,50.000000\nFEDRAT/MMPM,60.000000\nFEDRAT/MMPM,40.000000\n"
            "FEDRAT/12.500000\nFEDRAT/IPM,7.000000\n");
}

// Fractions are cut off, not rounded: 3000.9 gives 3000. The speed loses its sign (-1500.7 gives
// 1500), while the maximum keeps it. Values beyond int stop at its limits and NaN gives 0, which
// matters because converting an out-of-range double to int is undefined in C++.
TEST(ClsWriteApt, SpindleLineTruncatesAndClampsTheSpeeds) {
  const struct {
    double speed, maximum;
    int css, ccw;
    const char *line;
  } cases[] = {
      {-1500.7, 3000.9, 0, 1, "SPINDL/RPM,1500,CCLW,MAXRPM,3000\n"},
      {250, 900, 1, 0, "SPINDL/CSS,250,CLW,MAXRPM,900\n"},
      {1e12, -1e12, 0, 0, "SPINDL/RPM,2147483647,CLW,MAXRPM,-2147483648\n"},
      {NAN, INFINITY, 0, 0, "SPINDL/RPM,0,CLW,MAXRPM,2147483647\n"},
  };
  for (const auto &c : cases) {
    Operation o;
    o.feeds.spindleSpeed = c.speed;
    o.feeds.maxSpindleSpeed = c.maximum;
    o.feeds.constantSurfaceSpeed = c.css;
    o.feeds.spindleDirection = c.ccw;
    // The MOTION/START record is the place where the SPINDL line comes out. The record itself
    // leaves no text, as the operation without feeds shows below.
    clsAddPostWord("MOTION", "START", o.list());
    EXPECT_EQ(o.body(), c.line);
  }
  Operation none;
  none.op->feeds = nullptr;
  clsAddPostWord("MOTION", "START", none.list());
  EXPECT_EQ(none.body(), "");
}

TEST(ClsWriteApt, LoadtlAndCoolantOnlyOnAToolChangeAndToolCommentOnRequest) {
  const char *words[] = {"NONE", "FLOOD", "MIST", "THROUGH", "NONE"};
  // Code 4 lies past the named coolants and is expected to read NONE, like code 0.
  for (int code = 0; code <= 4; ++code) {
    Operation o;
    o.giveDrill(9, code);
    clsAddPostWord("LOADTL", "9", o.list());
    clsAddPostWord("CUTTER", "6.000000", o.list());
    // COOLNT has no record in the list: the writer adds it after LOADTL. Without a tool change
    // both lines go, and the CUTTER line stays.
    EXPECT_EQ(o.body(1), std::string("LOADTL/9\nCOOLNT/") + words[code] + "\nCUTTER/6.000000\n");
    EXPECT_EQ(o.body(0), "CUTTER/6.000000\n");
  }
  Operation o;
  o.giveDrill(9, 2);
  const std::string withTool = o.apt(1, 1, 0, nullptr, 1);
  EXPECT_NE(withTool.find("FEDSET/TRANSFER,70.000000,MMPM\nPPRINT/MCUTOOL T9 D6.000000 R3.000000 F20.000000 "
                          "L50.000000\n"),
            std::string::npos)
      << withTool;
  Operation noTool;
  clsAddPostWord("LOADTL", "1", noTool.list());
  // Asking for the tool comment has no effect when the operation has no tool. LOADTL is still
  // written then, with the coolant given as NONE.
  EXPECT_EQ(noTool.apt(1, 1, 0, nullptr, 1).find("MCUTOOL"), std::string::npos);
  EXPECT_EQ(noTool.body(), "LOADTL/1\nCOOLNT/NONE\n");
}

// Between START and END the list holds a curve twice, as statements and as points, and the flags
// decide which form is written. Writing both would describe the same path two times.
TEST(ClsWriteApt, HelixAndSpiralOutputFlagsChooseStatementsOrPoints) {
  Operation o;
  ClsList *list = o.list();
  const Point3 p = P(1, 0, 0), q = P(0, 1, -1), c = P(0, 0, 0), z = P(0, 0, 1);
  clsAddPostWord("HELIX", "START", list);
  clsAddHelix(2.5, 1, list);
  clsAddPoint(&p, list);
  clsAddArc(&c, &z, 1, list);
  clsAddPoint(&q, list);
  // A point with a tool axis is expected in both forms, unlike the plain points around it, which
  // give way to HELIX and CIRCLE when the helix flag is set.
  clsAddPointWithAxis(&q, &z, list);
  clsAddPostWord("HELIX", "END", list);
  clsAddPostWord("SPIRAL", "START", list);
  clsAddSpiral(3, 4, list);
  clsAddPoint(&p, list);
  clsAddPostWord("SPIRAL", "END", list);
  // This arc stands outside the marked ranges and must appear for each flag setting, which shows
  // that the suppression stops at END.
  clsAddArc(&c, &z, 1, list);
  const std::string gp = "GOTO/1.000000,0.000000,0.000000\n", gq = "GOTO/0.000000,1.000000,-1.000000\n";
  const std::string ax = "GOTO/0.000000,1.000000,-1.000000,0.000000,0.000000,1.000000\n";
  const std::string arc = "CIRCLE/0.000000,0.000000,0.000000,0.000000,0.000000,1.000000,1.000000\n";
  // With no flags the HELIX and SPIRAL statements and the arc inside the helix are dropped. What
  // remains is p, q, the axis point, p of the spiral and the last arc.
  EXPECT_EQ(o.body(1, 1, 0), gp + gq + ax + gp + arc);
  EXPECT_EQ(o.body(1, 1, CLS_OUTPUT_HELIX), "HELIX/2.500000,1.000000\n" + arc + ax + gp + arc);
  EXPECT_EQ(o.body(1, 1, CLS_OUTPUT_HELIX | CLS_OUTPUT_SPIRAL),
            "HELIX/2.500000,1.000000\n" + arc + ax + "SPIRAL/3.000000,4.000000\n" + arc);
}

// Kind and variant choose the words together. Variant 8 gives BORE,BACK for both 120 and 130, but
// 130 adds ORIENT,45. For taps, variant 9 or 10 sets RIGHT or LEFT, and the tap variant adds UD1
// or UD2. An unknown kind leaves the text after CYCLE/ empty.
TEST(ClsWriteApt, CycleTexts) {
  const struct {
    int kind, variant, tapVariant;
    const char *text;
  } cases[] = {
      {100, 1, 0, "DRILL,3.000000,IPM,40.000000,CLEAR,0.500000,DWELL,1.500000"},
      {111, 2, 0, "DRILL,DEEP,3.000000,IPM,40.000000,CLEAR,0.500000,INCR,0.750000,DWELL,1.500000"},
      {100, 3, 0, "DRILL,CSINK,118.000000,12.000000,IPM,40.000000,CLEAR,0.500000,DWELL,1.500000"},
      {100, 4, 0, "DRILL,BRKCHP,3.000000,IPM,40.000000,CLEAR,0.500000,INCR,0.750000,DWELL,1.500000"},
      {100, 11, 0, "DRILL,UD1,3.000000,IPM,40.000000,CLEAR,0.500000,DWELL,1.500000"},
      {100, 12, 0, "DRILL,UD2,3.000000,IPM,40.000000,CLEAR,0.500000,DWELL,1.500000"},
      {100, 7, 0, "DRILL,,IPM,40.000000,CLEAR,0.500000,DWELL,1.500000"},
      {110, 9, 13, "TAP,RIGHT,3.000000,TPI,1.250000,CLEAR,0.500000"},
      {112, 10, 14, "TAP,UD1,LEFT,3.000000,TPI,1.250000,CLEAR,0.500000"},
      {110, 0, 15, "TAP,UD2,3.000000,TPI,1.250000,CLEAR,0.500000"},
      {110, 9, 0, "TAP,RIGHT,3.000000,TPI,1.250000,CLEAR,0.500000"},
      {120, 5, 0, "BORE,DRAG,3.000000,IPM,40.000000,CLEAR,0.500000,DWELL,1.500000"},
      {113, 6, 0, "BORE,NODRAG,3.000000,IPM,40.000000,CLEAR,0.500000,DWELL,1.500000,ORIENT,45.000000"},
      {120, 7, 0, "BORE,MANUAL,3.000000,IPM,40.000000,CLEAR,0.500000,DWELL,1.500000"},
      {120, 8, 0, "BORE,BACK,3.000000,IPM,40.000000,CLEAR,0.500000,DWELL,1.500000"},
      {120, 18, 0, "BORE,UD1,3.000000,IPM,40.000000,CLEAR,0.500000,DWELL,1.500000"},
      {120, 19, 0, "BORE,UD2,3.000000,IPM,40.000000,CLEAR,0.500000,DWELL,1.500000"},
      {130, 8, 0, "BORE,BACK,3.000000,IPM,40.000000,CLEAR,0.500000,DWELL,1.500000,ORIENT,45.000000"},
      {114, 16, 0, "BORE,BACK,UD1,3.000000,IPM,40.000000,CLEAR,0.500000,DWELL,1.500000,ORIENT,45.000000"},
      {130, 17, 0, "BORE,BACK,UD2,3.000000,IPM,40.000000,CLEAR,0.500000,DWELL,1.500000,ORIENT,45.000000"},
      {130, 1, 0, "3.000000,IPM,40.000000,CLEAR,0.500000,DWELL,1.500000,ORIENT,45.000000"},
      {999, 1, 0, ""},
  };
  for (const auto &c : cases) {
    Operation o;
    // These two feed the countersink line, which has the tip angle 118 and the diameter 2 * 6 = 12
    // where the other drill cycles have the depth.
    o.list()->toolTipAngle = 118;
    o.list()->toolRadius = 6;
    // The 99 is the cycle's own feed and is expected nowhere in the text: the line shows 40, the
    // cut feed of the operation. The other values are depth 3, pitch 1.25, clearance 0.5,
    // increment 0.75, dwell 1.5 and orientation 45.
    clsAddCycle(c.kind, c.variant, c.tapVariant, 3, 1.25, 99, 0.5, 0.75, 1.5, 45, o.list());
    EXPECT_EQ(o.body(), std::string("CYCLE/") + c.text + "\n") << c.kind << " " << c.variant;
  }
  Operation turn;
  ClsRecord *r = nullptr;
  clsAllocRecord(CLS_TURN_CYCLE, turn.list(), &r);
  auto *t = static_cast<ClsTurnCycle *>(r->payload);
  // Clearance and dwell are not set but are expected as 0, so this relies on clsAllocRecord
  // handing out a zeroed payload.
  t->cycle.kind = 111, t->cycle.variant = 1, t->cycle.depth = 2;
  bslistAppend(r, &turn.list()->records);
  clsAllocRecord(CLS_TURN_THREAD, turn.list(), &r);
  bslistAppend(r, &turn.list()->records);
  EXPECT_EQ(turn.body(), "CYCLE/TURN,DRILL,2.000000,IPM,40.000000,CLEAR,0.000000,DWELL,0.000000\nCYCLE/TURN,THREAD,\n");
}

TEST(ClsWriteApt, TableRotationsAndPostWords) {
  Operation o;
  ClsList *list = o.list();
  // Axes 0, 1 and 2 become AAXIS, BAXIS and CAXIS. For 7 there is no word, and the field is left
  // out altogether: ROTABL/ABS,5.000000,CCLW.
  const struct {
    int axis, absolute, clockwise;
    double angle;
  } tables[] = {{0, 1, 1, 90}, {1, 0, 0, 15}, {2, 1, 0, -30}, {7, 1, 0, 5}};
  for (const auto &t : tables) {
    ClsRecord *r = nullptr;
    clsAllocRecord(CLS_ROTABL, list, &r);
    auto *p = static_cast<ClsRotabl *>(r->payload);
    p->axis = t.axis, p->absolute = t.absolute, p->clockwise = t.clockwise, p->angle = t.angle;
    bslistAppend(r, &list->records);
  }
  clsAddDwell(2.5, list);
  clsAddPostWord("PPRINT", "OPERATION: Drill holes", list);   // the operation name comment is not posted
  clsAddPostWord("CUTCOM", "LEFT", list);
  // The newline has to become a blank, or the second half would stand on a line of its own and
  // read as a separate statement.
  clsAddPostWord("PPRINT", "two\nlines", list);
  clsAddPostWord("CYCLE", "OFF", list);
  EXPECT_EQ(o.body(), "ROTABL/AAXIS,ABS,90.000000,CLW\nROTABL/BAXIS,INC,15.000000,CCLW\n"
                      "ROTABL/CAXIS,ABS,-30.000000,CCLW\nROTABL/ABS,5.000000,CCLW\nDWELL/2.500000\n"
                      "CUTCOM/LEFT\nPPRINT/two lines\nCYCLE/OFF\n");
}

TEST(ClsWriteApt, ModeBringsTheMachineWithItsRotaryAxis) {
  Operation o;
  // The MODE record brings out the machine lines, which is why a list with this one record is
  // enough.
  clsAddPostWord("MODE", "UNIT,1", o.list());
  MachineDef machine{};
  machine.toolChangePoint = P(1, 2, 3);
  machine.rotaryCentreA = P(0, 0, 10), machine.rotaryAxisA = P(1, 0, 0);
  machine.rotaryCentreB = P(0, 5, 0), machine.rotaryAxisB = P(0, 1, 0);
  const std::string head = "MODE/UNIT,1\n";
  const std::string change = "TLCHPT/1.000000,2.000000,3.000000\n";
  // Kind 1 takes centre and axis from the A pair, kind 2 from the B pair. With kind 0, in the
  // first test, no ROTCTR or ROTAXS line is expected.
  machine.kind = 1;
  std::string text = o.apt(1, 0, 0, &machine);
  EXPECT_NE(text.find(head + "MACHINE/1\n" + change + "ROTCTR/0.000000,0.000000,10.000000\n" +
                      "ROTAXS/1.000000,0.000000,0.000000\n"),
            std::string::npos)
      << text;
  machine.kind = 2;
  text = o.apt(1, 0, 0, &machine);
  EXPECT_NE(text.find(head + "MACHINE/2\n" + change + "ROTCTR/0.000000,5.000000,0.000000\n" +
                      "ROTAXS/0.000000,1.000000,0.000000\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(o.body(1, 0), head);   // no machine
}

// A missing operation, list or file counts as nothing to write and returns ST_OK. An error status
// is kept for a write that really fails.
TEST(ClsWriteApt, NothingForAMissingOperationListOrFileAndMinus17WhenAWriteFails) {
  Operation o;
  EXPECT_EQ(captured([&](FILE *f) { return clsWriteApt(1, 1, nullptr, 0, nullptr, 0, nullptr, f); }), "");
  EXPECT_EQ(clsWriteApt(1, 1, nullptr, 0, nullptr, 0, o.op.get(), nullptr), ST_OK);
  // The list is taken out for one call and put back afterwards, so that the destructor of
  // Operation can still free it.
  ClsList *kept = o.op->cls;
  o.op->cls = nullptr;
  EXPECT_EQ(captured([&](FILE *f) { return clsWriteApt(1, 1, nullptr, 0, nullptr, 0, o.op.get(), f); }), "");
  o.op->cls = kept;

  // On Linux this device accepts being opened and answers writes with "no space left".
  FILE *full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // Without buffering the error appears during the call. With a buffer this short text could be
  // held until fclose, after the status was returned.
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(clsWriteApt(1, 1, nullptr, 0, nullptr, 0, o.op.get(), full), ST_WRITE_FAILED);
  std::fclose(full);
}

// ---- CL text reader

TEST(ClsParseText, StatementsByTheirFields) {
  // An empty field repeats the value of the earlier statement: GOTO/,,5 after GOTO/1,2,3 gives 1 2
  // 5. A wrong number of fields, or an empty last field in GOTO, FEDRAT-like lists of coordinates
  // or CIRCLE, drops the statement. Numbers are read as far as they go, so 2x is 2 and abc is 0.
  // Words are case-sensitive: goto/1,2,3 stays a plain word record.
  const struct {
    const char *text;
    std::vector<std::string> records;
  } cases[] = {
      {"GOTO/1,2,3\nGOTO/,,5\n", {"GOTO 1 2 3", "GOTO 1 2 5"}},
      {"GOTO/4,5,\nGOTO/4,5\nGOTO\nGOTO/1,2,3,4\nGOTO/1,2,3,4,5\nGOTO/1,2,3,0,0,1,9\n", {}},
      {"GOTO/1,2,3,0,0,1\nGOTO/4,,6,,1,\nGOTO/4,,6,,1,0\n", {"GOTOAX 1 2 3 0 0 1", "GOTOAX 4 2 6 0 1 0"}},
      {"FEDRAT/IPM,12.5\n", {"FEDRAT IPM 12.5"}},
      {"FEDRAT/20\n", {"FEDRAT  20"}},
      {"FEDRAT/MILLIMETRESPERMINUTE,3\n", {"FEDRAT MILLIMETRES 3"}},
      {"CIRCLE/1,2,3,0,0,1,5\nCIRCLE/,,,,,-1,6\nCIRCLE/1,2,3,0,0,1,\nCIRCLE/1,2,3\n",
       {"CIRCLE 1 2 3 0 0 1 5", "CIRCLE 1 2 3 0 0 -1 6"}},
      {"ROTATE/TABLE,BAXIS,ABSOL,90,CLW\nROTATE/TABLE,OTHER,INCR 15,CCLW\nROTATE/TABLE,AAXIS,ABSOL,,CLW\n"
       "ROTATE/TABLE,AAXIS,ABSOL,90\nROTATE/TABLE,,ABSOL,90,CLW\nROTATE/TABLE,AAXIS,,90,CLW\n",
       {"ROTABL 1 1 90 1", "ROTABL 1 0 15 0", "ROTABL 0 1 15 1"}},
      {"ROTATE/TABLE,XAXIS,INCR,-5,CLW\n", {"ROTABL 0 0 -5 1"}},
      {"HELIX/1,2\nHELIX/,3\nHELIX/4\nHELIX/1,2,3\nSPIRAL/5,6\n", {"HELIX 1 2", "HELIX 1 3", "SPIRAL 5 6"}},
      {"DWELL/2\nDWELL/\nDWELL\n", {"DWELL 2", "DWELL 2"}},
      {"PAINT/COLOR,4\nPAINT/OTHER,4\n", {"COLOR 4"}},
      {"PPRINT/one, two\ngoto/1,2,3\nFINI\nMOPNM/\n/x\n", {"PPRINT/one, two", "goto/1,2,3"}},
      {"RAPID\r\nGOTO/0.5,-1,2\r\n", {"RAPID", "GOTO 0.5 -1 2"}},
      {"GOTO/abc,2x,nan\n", {"GOTO 0 2 0"}},
  };
  for (const auto &c : cases) {
    // A new list for each case, so values carried over by empty fields cannot come from the case
    // before.
    Parsed parsed(c.text);
    // Must be a fatal check, since the lines below dereference the list.
    ASSERT_EQ(parsed.status, ST_OK) << c.text;
    EXPECT_EQ(describeAll(parsed.list), c.records) << c.text;
    EXPECT_EQ(parsed.list->stamp, 0);
  }
}

TEST(ClsParseText, HeaderValuesFromMsysToolAndTldata) {
  Parsed parsed("MSYS/10,20,30,1,0,0,0,1,0,7,7,7\n"
                "TOOL\n  PATH/Rough pocket,TOOL,EM10\n"
                "TLDATA/MILL,10,1,25,3,0\nTLDATA/DRILL,99,99,99,99,99\nTLDATA/4,0,0,0,0.000000\n");
  ASSERT_EQ(parsed.status, ST_OK);
  const ClsList *l = parsed.list;
  EXPECT_EQ(std::vector<double>(l->origin, l->origin + 3), (std::vector<double>{10, 20, 30}));
  // The last three MSYS numbers, 7,7,7, are not taken over. The expected third row 0,0,1 is the
  // cross product of the first two rows, (1,0,0) and (0,1,0).
  EXPECT_EQ(std::vector<double>(l->matrix, l->matrix + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  // Blanks inside the word end it: "PATH/Rough" names the list, "pocket,TOOL,EM10" is the next line.
  EXPECT_STREQ(l->name, "Rough");
  EXPECT_STREQ(l->toolName, "");
  EXPECT_EQ(describeAll(l), std::vector<std::string>{" pocket/TOOL,EM10"});
  // TLDATA/MILL gives the diameter, 10, and the list keeps the radius, 5. The DRILL and number
  // forms that follow must not overwrite the milling values.
  EXPECT_DOUBLE_EQ(l->toolRadius, 5);
  EXPECT_DOUBLE_EQ(l->toolCornerRadius, 1);
  EXPECT_DOUBLE_EQ(l->toolFluteLength, 25);
  EXPECT_DOUBLE_EQ(l->toolTaperAngle, 3);
  EXPECT_DOUBLE_EQ(l->toolTipAngle, 0);

  // Without blanks the PATH word is whole: its first field names the list and the field after TOOL
  // names the tool. Neither line leaves a record behind.
  Parsed named("TOOL\nPATH/Finish,TOOL,Ball6\nGOTO/1,1,1\n");
  EXPECT_STREQ(named.list->name, "Finish");
  EXPECT_STREQ(named.list->toolName, "Ball6");
  EXPECT_EQ(describeAll(named.list), std::vector<std::string>{"GOTO 1 1 1"});

  // A TOOL word at the end of the file ends the reading normally.
  Parsed ended("GOTO/1,1,1\nTOOL\n");
  EXPECT_EQ(ended.status, ST_OK);
  EXPECT_EQ(describeAll(ended.list).size(), 1u);
}

TEST(ClsParseText, LongLinesAndWordsAreReadWholeAndBounded) {
  // The tail of an over-long line never becomes a statement of its own.
  const std::string pprint = "PPRINT/" + std::string(1016, 'A') + "GOTO/1,2,3";
  const std::string longTool = "TOOL\nPATH/" + std::string(5000, 'n') + ",TOOL," + std::string(500, 't') + "\n";
  // The GOTO at the end has to be read as usual, which shows that the rest of both long lines was
  // consumed and the reader is back at the start of a line.
  Parsed parsed(pprint + "\n" + longTool + "GOTO/4,5,6\n");
  ASSERT_EQ(parsed.status, ST_OK);
  const std::vector<const ClsRecord *> records = recordsOf(parsed.list);
  ASSERT_EQ(records.size(), 2u);
  const auto *word = static_cast<const ClsPostWord *>(records[0]->payload);
  EXPECT_EQ(std::string(word->major), "PPRINT");
  // A length of size - 1 means the text fills the array and still has its terminator. strnlen
  // stops at the array's end, so a missing terminator gives another number instead of a read past
  // it.
  EXPECT_EQ(strnlen(word->minor, sizeof word->minor), sizeof word->minor - 1);
  EXPECT_EQ(describe(records[1]), "GOTO 4 5 6");
  EXPECT_EQ(strnlen(parsed.list->name, sizeof parsed.list->name), sizeof parsed.list->name - 1);
  EXPECT_STREQ(parsed.list->toolName, "");   // the word was cut before its TOOL field
}

TEST(ClsParseText, BadArgumentsAndMissingFiles) {
  ClsList *list = nullptr;
  // The list pointer must stay null on this failure, as the next line checks.
  EXPECT_EQ(clsParseText(nullptr, &list), ST_BAD_ARGS);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(clsReadTextFile("/nonexistent/folder/x.cls"), nullptr);
  EXPECT_EQ(clsReadTextFile(nullptr), nullptr);
  // A folder opens but cannot be read.
  EXPECT_EQ(clsReadTextFile("/tmp"), nullptr);
}

TEST(ClsParseText, WrittenOperationReadsBack) {
  Operation o;
  o.giveDrill();
  ClsList *list = o.list();
  ASSERT_EQ(clsCreateForOperation(0, "Drill holes", "Drill 6", o.tool, nullptr, nullptr, &list), ST_OK);
  // Set directly because no origin was passed above. It travels in the MSYS line and is compared
  // after reading.
  list->origin[2] = 5;
  const Point3 a = P(1, 2, 3), b = P(-1, 0.5, 3), c = P(0, 0, 3), z = P(0, 0, 1);
  clsAddMove(FEED_TRANSFER, &a, list);
  clsAddArc(&c, &z, 2.5, list);
  clsAddPoint(&b, list);
  clsAddPointWithAxis(&b, &z, list);
  clsAddDwell(1.25, list);
  clsAddCycle(100, 2, 0, 4, 0, 0, 1, 0.5, 0, 0, list);
  clsAddPostWord("CYCLE", "OFF", list);
  ClsRecord *r = nullptr;
  clsAllocRecord(CLS_RAPID, list, &r);
  bslistAppend(r, &list->records);
  clsAddPostWord("HELIX", "START", list);
  clsAddHelix(1, 2, list);
  clsAddPostWord("HELIX", "END", list);
  clsAddPostWord("SPIRAL", "START", list);
  clsAddSpiral(3, 4, list);
  clsAddPostWord("SPIRAL", "END", list);
  // Both flags are needed for HELIX and SPIRAL to appear as statements. The ranges hold no points,
  // so without the flags nothing of them would be written.
  const std::string text = o.apt(1, 0, CLS_OUTPUT_HELIX | CLS_OUTPUT_SPIRAL);
  Parsed parsed(text + "FINI\n");
  ASSERT_EQ(parsed.status, ST_OK);
  EXPECT_EQ(std::vector<double>(parsed.list->origin, parsed.list->origin + 3), (std::vector<double>{0, 0, 5}));
  // Statements without a record type of their own, such as FEDSET, CUTTER and CYCLE, come back as
  // words with their text unchanged. MSYS and TLDATA go into the list's header or are skipped,
  // FINI ends the text, and the START and END marks are not written, so none of these appears
  // here.
  const std::vector<std::string> expected = {
      "MOPNM/Drill holes",
      "FEDSET/PLUNGE,10.000000,IPM",
      "FEDSET/APPROACH,20.000000,IPM",
      "FEDSET/ENGAGE,30.000000,IPM",
      "FEDSET/CUT,40.000000,IPM",
      "FEDSET/RETRACT,50.000000,IPM",
      "FEDSET/DEPART,60.000000,IPM",
      "FEDSET/TRANSFER,70.000000,IPM",
      "MODE/UNIT,1",
      "CUTTER/6.000000,0.000000,3.000000,0.000000,31.000000,0.000000,20.000000",
      "LOADTL/4",
      "COOLNT/FLOOD",
      "SPINDL/RPM,1200,CLW,MAXRPM,8000",
      "FEDRAT IPM 70",
      "GOTO 1 2 3",
      "CIRCLE 0 0 3 0 0 1 2.5",
      "GOTO -1 0.5 3",
      "GOTOAX -1 0.5 3 0 0 1",
      "DWELL 1.25",
      "CYCLE/DRILL,DEEP,4.000000,IPM,40.000000,CLEAR,1.000000,INCR,0.500000,DWELL,0.000000",
      "CYCLE/OFF",
      "RAPID",
      "HELIX 1 2",
      "SPIRAL 3 4",
  };
  EXPECT_EQ(describeAll(parsed.list), expected);
}

// ---- CAMM-GL

struct Camm {
  // The writer gets both by address and updates them, so one Camm stands for a run of operations
  // written after each other. The start value -1 differs from the real speeds and feeds, so the
  // first one is written.
  double lastFeed = -1.0, lastSpeed = -1.0;
  std::string write(const ClsList *list, const MopFeeds *feeds, const MachineDef *machine = nullptr,
                    double scale = 100, int metric = 1, int *status = nullptr) {
    return captured(
        [&](FILE *f) { return clsWriteCammGl(list, metric, scale, feeds, &lastFeed, &lastSpeed, machine, f); },
        status);
  }
};

TEST(ClsWriteCammGl, PointsInIntegerStepsAndSpeedCodes) {
  Operation o;
  // At 100 steps per unit, 1.23456 becomes 123.456 and is written as 123, while -0.5 becomes -50
  // and 2 becomes 200.
  const Point3 p = P(1.23456, -0.5, 2);
  clsAddPoint(&p, o.list());
  Camm camm;
  EXPECT_EQ(camm.write(o.list(), &o.feeds), "!MC1\n!RC0\n^PA\n!ZM0\nZ123,-50,200\n");
  // The same speed in the next operation: no speed line.
  EXPECT_EQ(camm.write(o.list(), &o.feeds), "!MC1\n^PA\n!ZM0\nZ123,-50,200\n");
  EXPECT_EQ(camm.write(o.list(), nullptr), "!MC1\n^PA\n!ZM0\nZ123,-50,200\n");

  // The upper limit belongs to the lower code: 3000 is still 0 and 3000.5 is already 1, 11400 is
  // 14 and 11401 is 15. Above that the code stays at 15.
  const struct {
    double speed;
    int code;
  } codes[] = {{3000, 0}, {3000.5, 1}, {3600, 1},  {4700, 2},   {5200, 3},   {5800, 4},   {6400, 5},  {7000, 6},
               {7500, 7}, {7800, 8},   {8400, 9},  {9000, 10},  {9600, 11},  {10200, 12}, {10800, 13}, {11400, 14},
               {11401, 15}, {20000, 15}};
  for (const auto &c : codes) {
    // A new state per speed, so the speed line does not depend on what an earlier round wrote.
    Camm fresh;
    o.feeds.spindleSpeed = c.speed;
    const std::string text = fresh.write(o.list(), &o.feeds);
    EXPECT_EQ(text.substr(0, text.find("^PA")), "!MC1\n!RC" + std::to_string(c.code) + "\n") << c.speed;
    // The speed itself is remembered, not its code, so the next operation is compared by the exact
    // value.
    EXPECT_EQ(fresh.lastSpeed, c.speed);
  }
}

TEST(ClsWriteCammGl, FeedsBecomeVelocityLinesOnChange) {
  Operation o;
  ClsList *list = o.list();
  const Point3 p = P(0, 0, 1);
  clsAddMove(FEED_CUT, &p, list);
  clsAddMove(FEED_CUT, &p, list);
  // Has no feed kind, so no velocity line is expected between the cut moves and the plunge.
  clsAddMotion(MOTION_ZLEVEL, list);
  clsAddMove(FEED_PLUNGE, &p, list);
  ClsRecord *r = nullptr;
  clsAllocRecord(CLS_FEDRAT, list, &r);
  static_cast<ClsFedrat *>(r->payload)->feed = 10.9;   // same integer as the plunge feed
  bslistAppend(r, &list->records);
  clsAllocRecord(CLS_FEDRAT, list, &r);
  static_cast<ClsFedrat *>(r->payload)->feed = 25.5;
  bslistAppend(r, &list->records);
  Camm camm;
  EXPECT_EQ(camm.write(list, &o.feeds),
            "!MC1\n!RC0\n^PA\n!ZM0\nV40;F40\nZ0,0,100\nZ0,0,100\nV10;F10\nZ0,0,100\nV25;F25\n");
  // The whole number that was written is stored, not 25.5. That is what makes 10.9 above count as
  // unchanged after 10.
  EXPECT_EQ(camm.lastFeed, 25.0);
}

TEST(ClsWriteCammGl, DrillingCyclesAreExpandedIntoMoves) {
  Operation o;
  ClsList *list = o.list();
  // h1again repeats the position of h1 one unit lower, and h2 lies at another position, so both
  // ways of approaching a hole are covered.
  const Point3 start = P(0, 0, 0), h1 = P(1, 2, 0), h1again = P(1, 2, -1), h2 = P(3, 2, 0);
  clsAddPoint(&start, list);
  for (const Point3 &h : {h1, h1again, h2}) {
    // Depth 4 and clearance 0.5 are counted from the hole's point. At height 0 the tool goes to
    // 50, down to -400 and back to 50. At height -1 the same cycle gives -50, -500 and -50. The
    // third hole is first approached at the height -50 left by the second, then raised to 50.
    clsAddCycle(100, 1, 0, 4, 0, 40, 0.5, 0, 0, 0, list);
    clsAddPoint(&h, list);
    clsAddPostWord("CYCLE", "OFF", list);
  }
  Camm camm;
  EXPECT_EQ(camm.write(list, &o.feeds),
            "!MC1\n!RC0\n^PA\n!ZM0\nZ0,0,0\n"
            "V70;F70\nZ100,200,0\nZ100,200,50\nV40;F40\nZ100,200,-400\nZ100,200,50\n"
            // The same position at another height: no positioning line.
            "V70;F70\nZ100,200,-50\nV40;F40\nZ100,200,-500\nZ100,200,-50\n"
            "V70;F70\nZ300,200,-50\nZ300,200,50\nV40;F40\nZ300,200,-400\nZ300,200,50\n");

  // Without CYCLE/OFF the holes are drilled and the records after the cycle written again.
  Operation open;
  clsAddCycle(100, 1, 0, 1, 0, 0, 0, 0, 0, 0, open.list());
  clsAddPoint(&h1, open.list());
  Camm again;
  // Clearance 0 makes the clearance height equal to the point's height, hence the repeated line.
  // Without a feeds block the drilling feed is written as -1. The last line is the point after the
  // cycle, now as a plain move.
  EXPECT_EQ(again.write(open.list(), nullptr),
            "!MC1\n^PA\n!ZM0\nZ100,200,0\nZ100,200,0\nV-1;F-1\nZ100,200,-100\nZ100,200,0\nZ100,200,0\n");
}

TEST(ClsWriteCammGl, TableRotations) {
  Operation o;
  const struct {
    int axis, absolute, clockwise;
    double angle;
  } tables[] = {{0, 1, 0, 90}, {1, 1, 1, 45.25}, {0, 0, 1, 30}};
  for (const auto &t : tables) {
    ClsRecord *r = nullptr;
    clsAllocRecord(CLS_ROTABL, o.list(), &r);
    auto *p = static_cast<ClsRotabl *>(r->payload);
    p->axis = t.axis, p->absolute = t.absolute, p->clockwise = t.clockwise, p->angle = t.angle;
    bslistAppend(r, &o.list()->records);
  }
  // The speed line ahead of the rotations is V85 in metric and V200 in inches. The angles are the
  // same in both, so the scale does not apply to them. Clockwise turns the sign: 45.25 is written
  // as B-45.250.
  Camm metric, inch;
  EXPECT_EQ(metric.write(o.list(), nullptr), "!MC1\n^PA\n!ZM0\nV85\n!ZE A90.000\n!ZE B-45.250\n!ZE A0.000\n");
  EXPECT_EQ(inch.write(o.list(), nullptr, nullptr, 2540, 0),
            "!MC1\n^PA\n!ZM0\nV200\n!ZE A90.000\n!ZE B-45.250\n!ZE A0.000\n");
}

TEST(ClsWriteCammGl, RotaryMovesKeepTheAAxisContinuous) {
  Operation o;
  MachineDef machine{};
  machine.kind = 1;
  machine.rotaryCentreA = P(0, 1, 2);
  machine.rotaryAxisA = P(1, 0, 0);
  // The tool axis turns about X in steps of 100 degrees, past a full turn.
  for (int k = 0; k <= 5; ++k) {
    // At k = 4 the axis points as it would at 40 degrees, so the direction alone cannot tell 400
    // from 40. The writer has to go on from the angle before, or the table would turn back by 260
    // degrees from 300.
    const double a = k * 100.0 * 3.141592653589793 / 180.0;
    const Point3 axis = P(0, std::sin(a), std::cos(a));
    const Point3 p = P(k, 1, 5);
    clsAddPointWithAxis(&p, &axis, o.list());
  }
  Camm camm;
  // The first point is expected as an approach, with the angle, then X, Y and Z, and then again as
  // a move. The later points give X, Z and the angle.
  const std::string text = camm.write(o.list(), nullptr, &machine);
  EXPECT_EQ(text,
            "!MC1\n^PA\n!ZM0\n!ZE A0.0\n!ZE X0 Y100 Z500\n!ZE X0 Z500 A0.0\n!ZE X100 Z500 A100.0\n"
            "!ZE X200 Z500 A200.0\n!ZE X300 Z500 A300.0\n!ZE X400 Z500 A400.0\n!ZE X500 Z500 A500.0\n")
      << text;
  // Without a machine, points with an axis write nothing.
  Camm plain;
  EXPECT_EQ(plain.write(o.list(), nullptr), "!MC1\n^PA\n!ZM0\n");
}

TEST(ClsWriteCammGl, CoordinatesOutsideTheIntegerRangeFail) {
  // At 100 steps per unit 3e7 becomes 3e9, beyond the int limit of 2147483647. NaN and infinity
  // have no integer form at all.
  for (double bad : {3e7, -3e7, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
    Operation o;
    const Point3 p = P(0, bad, 0), q = P(1, 1, 1);
    clsAddPoint(&p, o.list());
    clsAddPoint(&q, o.list());
    Camm camm;
    int status = 0;
    // Passes a status pointer because the failure is expected; otherwise captured would report it
    // as a test error.
    const std::string text = camm.write(o.list(), nullptr, nullptr, 100, 1, &status);
    EXPECT_EQ(status, ST_BAD_ARGS) << bad;
    EXPECT_EQ(text, "!MC1\n^PA\n!ZM0\n") << bad;   // nothing after the failing point
  }
  Operation o;
  Camm camm;
  // The writer needs both state pointers, so a null one is refused, while a null list simply means
  // there is nothing to write.
  EXPECT_EQ(clsWriteCammGl(o.list(), 1, 100, nullptr, nullptr, &camm.lastSpeed, nullptr, stdout), ST_BAD_ARGS);
  EXPECT_EQ(clsWriteCammGl(nullptr, 1, 100, nullptr, &camm.lastFeed, &camm.lastSpeed, nullptr, stdout), ST_OK);
  FILE *full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(clsWriteCammGl(o.list(), 1, 100, nullptr, &camm.lastFeed, &camm.lastSpeed, nullptr, full),
            ST_WRITE_FAILED);
  std::fclose(full);
}

}  // namespace
