/*
 * Converts between cutter-location lists and text in three parts: an APT writer for one operation,
 * a reader that builds a new list from CL text, and a CAMM-GL writer. Both writers walk the ring
 * of records, switch on the record type and print through TextOut, which goes quiet after its
 * first failure and reports it at the end. The reader takes a line at a time, splits it with
 * Fields and appends records, filling many empty fields from the last value given. Much of the
 * output and input is modal, so the order of records and statements matters. The CAMM-GL writer
 * keeps its last feed and speed in the caller's variables, which carries them from one call to the
 * next.
 */
#include "machining/clsfile.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/cv.h"
#include "core/numtext.h"
#include "core/status.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/Machine.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/ttool.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegreesPerRadian = 57.29577951308232;

// ---- Checked text output

// Writes formatted text in the C locale and remembers the first failed write.
class TextOut {
public:
  explicit TextOut(FILE *file) : file_(file) {}

  // Formats into a stack buffer first and goes to the heap only for longer text. Failures are not
  // returned: later calls do nothing and status() tells at the end, so callers can print a whole
  // sequence unchecked. The attribute counts `this` as argument 1, hence 2 and 3.
  void print(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    if (failed_) return;
    va_list args;
    va_start(args, format);
    va_list again;
    // The first formatting uses up `args`, so a second pass needs a copy taken before it.
    va_copy(again, args);
    char small[512];
    const int n = numtextFormatV(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
      // A negative length means the text could not be formatted, which counts as a failed write.
      failed_ = true;
    } else if (static_cast<size_t>(n) < sizeof small) {
      // The length excludes the terminator: 511 characters still fit the 512 bytes, 512 do not.
      writeNumbers(format, small, static_cast<size_t>(n));
    } else {
      std::vector<char> big;
      try {
        big.resize(static_cast<size_t>(n) + 1);
      } catch (const std::bad_alloc &) {
        // Caught here so that lack of memory ends up in status() and va_end below still runs.
        failed_ = true;
      }
      if (!failed_) {
        numtextFormatV(big.data(), big.size(), format, again);
        writeNumbers(format, big.data(), static_cast<size_t>(n));
      }
    }
    // Reached on each path after the va_copy; the early return above comes before va_start.
    va_end(again);
  }

  void put(const char *text) { write(text, std::strlen(text)); }
  void put(const std::string &text) { write(text.data(), text.size()); }
  void putChar(char c) { write(&c, 1); }

  // 0, or -17 once a write failed (also when the stream reports an error).
  int status() {
    if (!failed_ && std::ferror(file_)) failed_ = true;
    return failed_ ? STATUS_ERR(ST_WRITE_FAILED) : ST_OK;
  }

private:
  // A line printed with a real-number conversion never shows a negative zero ("-0.000000"): a
  // value that rounds to zero is written as zero. Lines of texts alone go out as they are.
  void writeNumbers(const char *format, const char *data, size_t size) {
    bool reals = false;
    // Looks at each conversion in the format and skips digits and dots after the percent sign, so
    // %f, %.1f and %.3f are found. Flags such as '-' or '+' are not skipped: a format using them
    // with f would need this loop extended.
    for (const char *p = std::strchr(format, '%'); p && !reals; p = std::strchr(p + 1, '%')) {
      const char *q = p + 1;
      while (*q == '.' || (*q >= '0' && *q <= '9')) ++q;
      reals = *q == 'f';
    }
    if (!reals) {
      write(data, size);
      return;
    }
    std::string text(data, size);
    numtextDropNegativeZeros(&text);
    write(text.data(), text.size());
  }

  void write(const char *data, size_t size) {
    // Stopping after a failure keeps later text from following a gap in the file.
    if (failed_ || size == 0) return;
    if (std::fwrite(data, 1, size, file_) != size) failed_ = true;
  }

  FILE *file_;
  bool failed_ = false;
};

// A text of one statement: at most `size` bytes of the field, control characters (a line end
// would start a statement of its own) as blanks.
std::string oneLine(const char *text, size_t size) {
  // strnlen stops at the field's end, so a field filled to its last byte without a terminator can
  // be read.
  std::string out(text, strnlen(text, size));
  for (char &c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return out;
}

template <size_t N>
std::string oneLine(const char (&field)[N]) {
  // N comes from the array type, so this form takes a struct's char array and not a pointer.
  return oneLine(field, N);
}

// The integer part of a value, held within the int range (NaN gives 0).
int truncToInt(double v) {
  if (std::isnan(v)) return 0;
  // The limits are tested before the cast, because converting a double outside the int range is
  // undefined.
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

bool equalText(const char *field, size_t size, const char *text) {
  const size_t n = std::strlen(text);
  // The text must leave room for its terminator, and the comparison then includes that terminator.
  // This makes it a match of the whole field: "STARTUP" is not equal to "START".
  return n < size && std::strncmp(field, text, size) == 0;
}

template <size_t N>
bool equalText(const char (&field)[N], const char *text) {
  return equalText(field, N, text);
}

// ---- CL statements of one operation

struct ToolValues {
  // Stays false for a missing tool or an unknown kind; the PPRINT tool line is then left out and
  // the coolant word is NONE.
  bool present = false;
  int number = 0;
  double radius = 0.0;
  double fluteLength = 0.0;
  double length = 0.0;
  int coolant = 0;
};

ToolValues toolValuesOf(const ToolRef *ref) {
  ToolValues v;
  if (!ref || !ref->tool) return v;
  // The kind is the only guide to what the untyped tool pointer refers to, so it must match the
  // object.
  switch (ref->kind) {
    case TOOL_KIND_MILL: {
      const auto *t = static_cast<const MillTool *>(ref->tool);
      v = ToolValues{true, t->toolNumber, t->radius, t->fluteLength, t->length, t->coolant};
      break;
    }
    case TOOL_KIND_DRILL: {
      const auto *t = static_cast<const DrillTool *>(ref->tool);
      v = ToolValues{true, t->toolNumber, t->radius, t->fluteLength, t->length, t->coolant};
      break;
    }
    case TOOL_KIND_TURN: {
      const auto *t = static_cast<const TurnTool *>(ref->tool);
      // A turning tool gives its tip radius as the radius, and its flute length and length go out
      // as 0.
      v = ToolValues{true, t->toolNumber, t->tipRadius, 0.0, 0.0, t->coolant};
      break;
    }
    default:
      break;
  }
  return v;
}

const char *coolantWord(int code) {
  switch (code) {
    case 1: return "FLOOD";
    case 2: return "MIST";
    case 3: return "THROUGH";
    default: return "NONE";   // 0, and codes no tool should carry
  }
}

class AptWriter {
public:
  AptWriter(int toolChanged, int metric, int outputFlags, const MachineDef *machine, int toolLines, const Mop *op,
            FILE *file)
      : toolChanged_(toolChanged), outputFlags_(outputFlags), machine_(machine), toolLines_(toolLines), op_(op),
        feeds_(op->feeds), list_(op->cls), out_(file) {
    // The unit word is fixed once for the operation. Without feeds the per-minute word is taken.
    if (metric) unitWord_ = feeds_ && feeds_->feedPerRevolution ? "MMPR" : "MMPM";
    else unitWord_ = feeds_ && feeds_->feedPerRevolution ? "IPR" : "IPM";
  }

  // Writes the header in a fixed order (name, notes, coordinate system, feed table, tool), then
  // the records. A failed write does not stop the loop; the remaining prints do nothing and the
  // status comes back at the end.
  int write() {
    out_.print("MOPNM/%s\n", oneLine(op_->name).c_str());
    writeNotes();
    out_.put("MSYS/");
    // Each origin value brings its own comma, so the matrix can follow directly; in the matrix the
    // comma comes before each number but the first.
    for (double v : list_->origin) out_.print("%f,", v);
    for (int i = 0; i < 9; ++i) out_.print(i ? ",%f" : "%f", list_->matrix[i]);
    out_.put("\n");
    if (feeds_) {
      const struct {
        const char *name;
        double feed;
      } sets[] = {{"PLUNGE", feeds_->plungeFeed},   {"APPROACH", feeds_->approachFeed},
                  {"ENGAGE", feeds_->engageFeed},   {"CUT", feeds_->cutFeed},
                  {"RETRACT", feeds_->retractFeed}, {"DEPART", feeds_->departFeed},
                  {"TRANSFER", feeds_->transferFeed}};
      for (const auto &s : sets) out_.print("FEDSET/%s,%f,%s\n", s.name, s.feed, unitWord_);
    }
    // Read once here and passed down, because the LOADTL post word needs the coolant later.
    const ToolValues tool = toolValuesOf(op_->tool);
    if (toolLines_ && tool.present)
      out_.print("PPRINT/MCUTOOL T%d D%f R%f F%f L%f\n", tool.number, 2.0 * tool.radius, tool.radius,
                 tool.fluteLength, tool.length);
    if (const auto *head = static_cast<const ClsRecord *>(list_->records)) {
      const ClsRecord *r = head;
      do {
        writeRecord(r, tool);
        r = r->next;
      } while (r != head);
    }
    return out_.status();
  }

private:
  // Lines of at most 64 characters after "PPRINT/"; a newline in the notes ends a line. A CR
  // before a newline is dropped, a lone CR counts as a newline.
  void writeNotes() {
    const char *notes = op_->notes;
    // Bounded by the field size, so notes that fill the field need no terminator.
    const size_t size = strnlen(notes, sizeof op_->notes);
    bool open = false;
    int count = 0;
    char last = '\0';
    for (size_t i = 0; i < size; ++i) {
      char c = notes[i];
      if (c == '\r') {
        // Skipping the CR lets the newline after it end the line, so CR LF gives one line end and
        // not two.
        if (i + 1 < size && notes[i + 1] == '\n') continue;
        c = '\n';
      }
      if (!open) {
        out_.put("PPRINT/");
        open = true;
        count = 0;
      } else if (count == 64) {
        // The break waits for the next character, so notes that stop at 64 characters are not
        // followed by an empty PPRINT line. 130 characters without a newline go out as 64, 64 and
        // 2.
        out_.put("\nPPRINT/");
        count = 0;
      }
      out_.putChar(c);
      last = c;
      if (c == '\n') {
        open = false;
      } else {
        ++count;
      }
    }
    // Closes the last line when the notes did not, so the next statement starts on a line of its
    // own.
    if (size > 0 && last != '\n') out_.put("\n");
  }

  double feedOfKind(int kind) const {
    // -1 equals the starting value of lastFeed_, so an operation without feeds gets no FEDRAT line
    // from feedChange.
    if (!feeds_) return -1.0;
    switch (kind) {
      case FEED_ENGAGE: return feeds_->engageFeed;
      case FEED_TRANSFER: return feeds_->transferFeed;
      case FEED_RETRACT: return feeds_->retractFeed;
      case FEED_APPROACH: return feeds_->approachFeed;
      case FEED_PLUNGE: return feeds_->plungeFeed;
      case FEED_DEPART: return feeds_->departFeed;
      default: return feeds_->cutFeed;
    }
  }

  // Writes a feed only when it differs from the last one written here, so a run of motions at one
  // feed gives a single FEDRAT.
  void feedChange(int kind) {
    if (kind == FEED_TRANSFER && feeds_ && feeds_->rapidTransfer) {
      out_.put("RAPID\n");
      // No real feed equals DBL_MAX, so the next feed is written again after a RAPID. Cut at 100,
      // rapid transfer, cut at 100 gives FEDRAT, RAPID, FEDRAT.
      lastFeed_ = DBL_MAX;
      return;
    }
    const double f = feedOfKind(kind);
    if (f != lastFeed_) {
      out_.print("FEDRAT/%s,%f\n", unitWord_, f);
      lastFeed_ = f;
    }
  }

  // Maps the code of a feed mark to a feed kind. Codes not listed, 3 for instance, count as
  // cutting.
  static int feedKindOfColor(int code) {
    switch (code) {
      case 2: return FEED_APPROACH;
      case 4: return FEED_TRANSFER;
      case 5: return FEED_ENGAGE;
      case 6: return FEED_PLUNGE;
      case 7: return FEED_RETRACT;
      case 8: return FEED_DEPART;
      default: return FEED_CUT;
    }
  }

  // Writes only the part after the cycle word; the caller writes the start of the statement and
  // the line end, which lets milling and turning cycles share it. The cycle kind picks the family
  // and the variant the words within it. Kind 100, variant 2, depth 20, feed 100, clearance 2,
  // peck 5 and dwell 0 give DRILL,DEEP,20,IPM,100,CLEAR,2,INCR,5,DWELL,0, each number with six
  // decimals.
  void writeCycleText(const ClsCycle &c) {
    const double feed = feeds_ ? feeds_->cutFeed : -1.0;
    switch (c.kind) {
      case 100:
      case 111:
        out_.put("DRILL,");
        switch (c.variant) {
          case 1: out_.print("%f", c.depth); break;
          case 2: out_.print("DEEP,%f", c.depth); break;
          // Countersinking takes its angle and diameter from the tool data of the list, not from
          // the cycle's depth.
          case 3: out_.print("CSINK,%f,%f", list_->toolTipAngle, 2.0 * list_->toolRadius); break;
          case 4: out_.print("BRKCHP,%f", c.depth); break;
          case 11: out_.print("UD1,%f", c.depth); break;
          case 12: out_.print("UD2,%f", c.depth); break;
          default: break;
        }
        out_.print(",IPM,%f,CLEAR,%f", feed, c.clearance);
        // The peck increment belongs to the DEEP and BRKCHP variants alone.
        if (c.variant == 2 || c.variant == 4) out_.print(",INCR,%f", c.peck);
        out_.print(",DWELL,%f", c.dwell);
        break;
      case 110:
      case 112:
        // Two separate fields shape a tap: tapVariant chooses the UD word and variant the hand, so
        // 14 with 10 gives TAP,UD1,LEFT.
        out_.put(c.tapVariant == 14 ? "TAP,UD1," : c.tapVariant == 15 ? "TAP,UD2," : "TAP,");
        if (c.variant == 9) out_.put("RIGHT,");
        else if (c.variant == 10) out_.put("LEFT,");
        out_.print("%f,TPI,%f,CLEAR,%f", c.depth, c.pitch, c.clearance);
        break;
      case 113:
      case 120:
        out_.put("BORE,");
        switch (c.variant) {
          case 5: out_.put("DRAG,"); break;
          case 6: out_.put("NODRAG,"); break;
          case 7: out_.put("MANUAL,"); break;
          case 8: out_.put("BACK,"); break;
          case 18: out_.put("UD1,"); break;
          case 19: out_.put("UD2,"); break;
          default: break;
        }
        out_.print("%f,IPM,%f,CLEAR,%f,DWELL,%f", c.depth, feed, c.clearance, c.dwell);
        // The spindle orientation is given only for the NODRAG variant of this family.
        if (c.variant == 6) out_.print(",ORIENT,%f", c.orient);
        break;
      case 114:
      case 130:
        if (c.variant == 8) out_.put("BORE,BACK,");
        else if (c.variant == 16) out_.put("BORE,BACK,UD1,");
        else if (c.variant == 17) out_.put("BORE,BACK,UD2,");
        out_.print("%f,IPM,%f,CLEAR,%f,DWELL,%f,ORIENT,%f", c.depth, feed, c.clearance, c.dwell, c.orient);
        break;
      default:
        break;
    }
  }

  void writePoint3(const char *word, const Point3 &p) { out_.print("%s/%f,%f,%f\n", word, p.x, p.y, p.z); }

  // Some post words steer the writer and are not copied out, so the special cases must come before
  // the general print. HELIX and SPIRAL switch record types on and off, MOTION/START becomes a
  // spindle line, and LOADTL depends on a tool change.
  void writePostWord(const ClsPostWord &w, const ToolValues &tool) {
    const bool start = equalText(w.minor, "START"), end = equalText(w.minor, "END");
    // START and END bracket a stretch that the list may hold both as points and as a helix. With
    // the output flag the helix and arcs are written and plain points held back; without it only
    // the points are, so the path does not appear twice. END goes back to points and arcs.
    if (equalText(w.major, "HELIX") && (start || end)) {
      if (start && (outputFlags_ & CLS_OUTPUT_HELIX)) pointsOn_ = false, helixOn_ = true, arcsOn_ = true;
      else if (start) pointsOn_ = true, helixOn_ = false, arcsOn_ = false;
      else helixOn_ = false, pointsOn_ = true, arcsOn_ = true;
      return;
    }
    // Works like the helix bracket, with its own flag and switch.
    if (equalText(w.major, "SPIRAL") && (start || end)) {
      if (start && (outputFlags_ & CLS_OUTPUT_SPIRAL)) pointsOn_ = false, spiralOn_ = true, arcsOn_ = true;
      else if (start) pointsOn_ = true, spiralOn_ = false, arcsOn_ = false;
      else spiralOn_ = false, pointsOn_ = true, arcsOn_ = true;
      return;
    }
    // The cleaned copies are for printing; the bracket and MOTION tests use the raw fields.
    const std::string major = oneLine(w.major), minor = oneLine(w.minor);
    if (equalText(w.major, "MOTION") && start) {
      if (feeds_) {
        // The speed goes out without its sign, since the direction has a word of its own: -1200.7
        // is written as 1200.
        out_.print("SPINDL/%s,%d,%s,MAXRPM,%d\n", feeds_->constantSurfaceSpeed ? "CSS" : "RPM",
                   truncToInt(std::fabs(feeds_->spindleSpeed)), feeds_->spindleDirection ? "CCLW" : "CLW",
                   truncToInt(feeds_->maxSpindleSpeed));
      }
      return;
    }
    if (equalText(w.major, "LOADTL")) {
      // Without a tool change both the load and the coolant line are dropped.
      if (toolChanged_) {
        out_.print("%s/%s\n", major.c_str(), minor.c_str());
        out_.print("COOLNT/%s\n", coolantWord(tool.present ? tool.coolant : 0));
      }
      return;
    }
    // Compares nine characters only, so a minor text that merely begins with OPERATION is dropped
    // too.
    if (std::strncmp(w.minor, "OPERATION", 9) == 0) return;
    out_.print("%s/%s\n", major.c_str(), minor.c_str());
    // The machine description follows directly on the MODE line. Kind 1 adds the A rotary centre
    // and axis, kind 2 the B pair, and other kinds stop after the tool change point.
    if (major == "MODE" && machine_) {
      out_.print("MACHINE/%d\n", machine_->kind);
      writePoint3("TLCHPT", machine_->toolChangePoint);
      if (machine_->kind == 1) {
        writePoint3("ROTCTR", machine_->rotaryCentreA);
        writePoint3("ROTAXS", machine_->rotaryAxisA);
      } else if (machine_->kind == 2) {
        writePoint3("ROTCTR", machine_->rotaryCentreB);
        writePoint3("ROTAXS", machine_->rotaryAxisB);
      }
    }
  }

  // Writes at most one record's statement. The type decides the payload cast, and the switches set
  // by earlier post words decide whether points, arcs, helices and spirals appear.
  void writeRecord(const ClsRecord *r, const ToolValues &tool) {
    switch (r->type) {
      case CLS_GOTO:
        if (pointsOn_) {
          const auto *g = static_cast<const ClsGoto *>(r->payload);
          out_.print("GOTO/%f,%f,%f\n", g->x, g->y, g->z);
        }
        break;
      case CLS_GOTO_AXIS: {
        const auto *g = static_cast<const ClsGotoAxis *>(r->payload);
        // Points with a tool axis ignore pointsOn_ and go out inside helix and spiral brackets as
        // well.
        out_.print("GOTO/%f,%f,%f,%f,%f,%f\n", g->x, g->y, g->z, g->i, g->j, g->k);
        break;
      }
      case CLS_CIRCLE:
        if (arcsOn_) {
          const auto *c = static_cast<const ClsCircle *>(r->payload);
          out_.print("CIRCLE/%f,%f,%f,%f,%f,%f,%f\n", c->centre[0], c->centre[1], c->centre[2], c->axis[0],
                     c->axis[1], c->axis[2], c->radius);
        }
        break;
      case CLS_HELIX:
        if (helixOn_) {
          const auto *h = static_cast<const ClsHelix *>(r->payload);
          out_.print("HELIX/%f,%f\n", h->helixA, h->helixB);
        }
        break;
      case CLS_SPIRAL:
        if (spiralOn_) {
          const auto *s = static_cast<const ClsSpiral *>(r->payload);
          out_.print("SPIRAL/%f,%f\n", s->spiralA, s->spiralB);
        }
        break;
      case CLS_CYCLE:
        out_.put("CYCLE/");
        writeCycleText(*static_cast<const ClsCycle *>(r->payload));
        out_.put("\n");
        break;
      case CLS_TURN_CYCLE:
        out_.put("CYCLE/TURN,");
        // A turning cycle holds an ordinary cycle inside it, so the same text code serves both.
        writeCycleText(static_cast<const ClsTurnCycle *>(r->payload)->cycle);
        out_.put("\n");
        break;
      case CLS_TURN_THREAD:
        out_.put("CYCLE/TURN,THREAD,\n");
        break;
      case CLS_ROTABL: {
        const auto *t = static_cast<const ClsRotabl *>(r->payload);
        out_.put("ROTABL/");
        if (t->axis == 0) out_.put("AAXIS,");
        else if (t->axis == 1) out_.put("BAXIS,");
        else if (t->axis == 2) out_.put("CAXIS,");
        out_.print("%s,%f,%s\n", t->absolute ? "ABS" : "INC", t->angle, t->clockwise ? "CLW" : "CCLW");
        break;
      }
      case CLS_FEED_KIND:
        feedChange(feedKindOfColor(static_cast<const ClsFeedKindMark *>(r->payload)->code));
        break;
      case CLS_MOTION: {
        const int kind = clsMotionTypeToFeedKind(r->motion);
        // -1 marks a motion type that has no feed kind, so the feed stays as it is.
        if (kind != -1) feedChange(kind);
        break;
      }
      case CLS_FEDRAT: {
        const auto *f = static_cast<const ClsFedrat *>(r->payload);
        out_.put("FEDRAT/");
        const std::string unit = oneLine(f->unitWord);
        // The comma belongs to the unit word: without one the statement is just FEDRAT/ and the
        // number.
        if (!unit.empty()) out_.print("%s,", unit.c_str());
        out_.print("%f\n", f->feed);
        break;
      }
      case CLS_DWELL:
        out_.print("DWELL/%f\n", static_cast<const ClsDwell *>(r->payload)->seconds);
        break;
      case CLS_POST_WORD:
        writePostWord(*static_cast<const ClsPostWord *>(r->payload), tool);
        break;
      case CLS_RAPID:
        out_.put("RAPID\n");
        break;
      default:
        break;
    }
  }

  int toolChanged_;
  int outputFlags_;
  const MachineDef *machine_;
  int toolLines_;
  // Borrowed, like the machine, feeds and list pointers below and above; they must stay valid
  // until write() is done.
  const Mop *op_;
  const MopFeeds *feeds_;
  const ClsList *list_;
  TextOut out_;
  const char *unitWord_;
  // Must stay equal to what feedOfKind returns without feeds.
  double lastFeed_ = -1.0;
  // Points and arcs are on from the start; helix and spiral records wait for a START post word.
  bool pointsOn_ = true, arcsOn_ = true, helixOn_ = false, spiralOn_ = false;
};

}  // namespace

int clsWriteApt(int toolChanged, int metric, const void * /*unused*/, int outputFlags, const MachineDef *machine,
                int toolLines, const Mop *op, FILE *file) {
  // An operation without a list is not an error: nothing is written, not even the name line.
  if (!op || !file || !op->cls) return ST_OK;
  AptWriter writer(toolChanged, metric, outputFlags, machine, toolLines, op, file);
  return writer.write();
}

// ---- CL text reader

namespace {

// The fields of one statement after its major word.
class Fields {
public:
  // The first '/' or ',' ends the major word. "GOTO/1,2,3" gives GOTO with three fields, while
  // "RAPID" has no delimiter and so no fields.
  explicit Fields(const std::string &line) : line_(line) {
    const size_t k = line.find_first_of("/,");
    if (k == std::string::npos) {
      major_ = line;
      return;
    }
    major_ = line.substr(0, k);
    pos_ = k + 1;
    // Set even when nothing follows the delimiter, so "DWELL/" has one empty field, which means
    // "as before".
    more_ = true;
  }

  const std::string &major() const { return major_; }
  bool more() const { return more_; }

  // The next field up to one of `delims` or the end of the line; false when none is left.
  bool next(std::string *field, const char *delims = ",") {
    // An empty field between commas counts as a field, and so does one after a trailing comma:
    // "1,2," yields 1, 2 and an empty text.
    if (!more_) return false;
    const size_t k = line_.find_first_of(delims, pos_);
    if (k == std::string::npos) {
      *field = line_.substr(pos_);
      more_ = false;
    } else {
      *field = line_.substr(pos_, k - pos_);
      pos_ = k + 1;
    }
    return true;
  }

  // Everything after the current position (empty when no field is left).
  std::string rest() const { return more_ ? line_.substr(pos_) : std::string(); }

  // The remaining fields, at most `limit` (one more than a statement can use tells that it has
  // too many).
  std::vector<std::string> all(size_t limit) {
    // Takes fields from the current position on and uses them up; a later next() goes on after
    // them.
    std::vector<std::string> out;
    std::string f;
    while (out.size() < limit && next(&f)) out.push_back(f);
    return out;
  }

private:
  // A reference, not a copy: the line must outlive this object, so it must not be built from a
  // temporary string.
  const std::string &line_;
  std::string major_;
  size_t pos_ = 0;
  bool more_ = false;
};

// A field's leading number, 0 when there is none or it is not finite.
double numberOf(const std::string &text) {
  const double v = numtextParseDouble(text.c_str(), nullptr);
  return std::isfinite(v) ? v : 0.0;
}

int integerOf(const std::string &text) {
  // strtol gives 0 for text without a number; the clamp matters where long is wider than int.
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// The value of a field, or `last` when it is empty.
double valueOr(const std::string &field, double last) { return field.empty() ? last : numberOf(field); }

// Cuts the text to size - 1 characters and zeroes the rest, so the field is terminated whatever
// the length: "ABCDEF" in 4 bytes becomes "ABC". The size must be at least 1.
void copyBounded(char *field, size_t size, const std::string &text) {
  const size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, size - n);
}

// The next blank-delimited word of the file; the longest word kept is kMaxWord characters, the
// rest of a longer word is passed over. false at the end of the file before any character.
constexpr size_t kMaxWord = 1023;

bool readWord(FILE *file, std::string *word) {
  word->clear();
  int c = std::fgetc(file);
  while (c != EOF && std::isspace(static_cast<unsigned char>(c))) c = std::fgetc(file);
  if (c == EOF) return false;
  while (c != EOF && !std::isspace(static_cast<unsigned char>(c))) {
    // Reading goes on past the limit without storing, so the tail of a long word is not taken for
    // the next one.
    if (word->size() < kMaxWord) word->push_back(static_cast<char>(c));
    c = std::fgetc(file);
  }
  // Puts back the blank that ended the word, so the next line read starts right after the word.
  if (c != EOF) std::ungetc(c, file);
  return true;
}

class ClsTextParser {
public:
  ClsTextParser(FILE *file, ClsList *list) : file_(file), list_(list) {}

  // Handles one statement per line until the end of the file, the first error or a stop request.
  // Lines without a major word, empty ones among them, are passed over.
  int run() {
    std::string line;
    while (numtextReadLine(file_, &line)) {
      Fields fields(line);
      if (fields.major().empty()) continue;
      bool stop = false;
      const int st = statement(fields, &stop);
      if (st != ST_OK) return st;
      if (stop) break;
    }
    return ST_OK;
  }

private:
  // Allocates a record of the given type and links it at the tail, so the list keeps the order of
  // the file. Linking comes before the payload is filled, so the caller must fill it straight
  // away.
  int append(int type, ClsRecord **out) {
    ClsRecord *r = nullptr;
    const int st = clsAllocRecord(type, list_, &r);
    if (st != ST_OK) return st;
    bslistAppend(r, &list_->records);
    if (out) *out = r;
    return ST_OK;
  }

  // Dispatches on the major word. A statement with missing or unfit fields is ignored and gives
  // ST_OK; errors come only from creating or fitting a record. `stop` is set when the file ends
  // where a tool word was due.
  int statement(Fields &f, bool *stop) {
    const std::string &major = f.major();
    std::string field;
    // TOOL stands alone on its line, and the word it announces is fetched from the file itself,
    // past any blanks and line ends.
    if (major == "TOOL") {
      std::string word;
      if (!readWord(file_, &word)) {
        *stop = true;
        return ST_OK;
      }
      toolWord(word);
      return ST_OK;
    }
    if (major == "TLDATA") {
      if (!f.next(&field) || field != "MILL") return ST_OK;
      double *targets[5] = {&list_->toolRadius, &list_->toolCornerRadius, &list_->toolFluteLength,
                            &list_->toolTaperAngle, &list_->toolTipAngle};
      // Position decides the target, so an empty field is skipped but still counted. The first
      // number is a diameter and is halved: MILL,10,1 sets the radius to 5 and the corner radius
      // to 1.
      for (int i = 0; i < 5 && f.next(&field); ++i) {
        if (field.empty()) continue;
        *targets[i] = i == 0 ? numberOf(field) * 0.5 : numberOf(field);
      }
      return ST_OK;
    }
    if (major == "MSYS") {
      // Fewer than twelve fields change nothing; further ones are not looked at.
      const std::vector<std::string> v = f.all(12);
      if (v.size() < 12) return ST_OK;
      for (int i = 0; i < 3; ++i) list_->origin[i] = valueOr(v[size_t(i)], list_->origin[i]);
      for (int i = 0; i < 9; ++i) list_->matrix[i] = valueOr(v[size_t(i) + 3], list_->matrix[i]);
      double *m = list_->matrix;
      // The third row is the cross product of the first two and replaces the values just read, so
      // this must follow the loops. Rows (1,0,0) and (0,1,0) give (0,0,1).
      m[6] = m[1] * m[5] - m[2] * m[4];
      m[7] = m[2] * m[3] - m[0] * m[5];
      m[8] = m[0] * m[4] - m[1] * m[3];
      return ST_OK;
    }
    if (major == "RAPID") return append(CLS_RAPID, nullptr);
    if (major == "FEDRAT") {
      if (!f.next(&field)) return ST_OK;
      const double first = numberOf(field);
      // A first field with a nonzero number is a feed without a unit word, otherwise it is the
      // unit word. FEDRAT/250 clears the unit, FEDRAT/MMPM,250 sets both, and FEDRAT/MMPM changes
      // the unit and keeps the last feed.
      if (first != 0.0) {
        feed_ = first;
        unitWord_.clear();
      } else {
        unitWord_ = field.substr(0, 11);
        const std::string rest = f.rest();
        if (!rest.empty()) feed_ = numberOf(rest);
      }
      ClsRecord *r = nullptr;
      const int st = append(CLS_FEDRAT, &r);
      if (st != ST_OK) return st;
      auto *p = static_cast<ClsFedrat *>(r->payload);
      p->feed = feed_;
      copyBounded(p->unitWord, sizeof p->unitWord, unitWord_);
      return ST_OK;
    }
    if (major == "DWELL") {
      if (!f.next(&field)) return ST_OK;
      // An empty field repeats the last dwell time.
      dwell_ = valueOr(field, dwell_);
      ClsRecord *r = nullptr;
      const int st = append(CLS_DWELL, &r);
      if (st == ST_OK) static_cast<ClsDwell *>(r->payload)->seconds = dwell_;
      return st;
    }
    if (major == "PAINT") {
      // Only PAINT/COLOR makes a record, a feed mark that carries the number after it.
      if (!f.next(&field) || field != "COLOR") return ST_OK;
      ClsRecord *r = nullptr;
      const int st = append(CLS_FEED_KIND, &r);
      if (st != ST_OK) return st;
      auto *p = static_cast<ClsFeedKindMark *>(r->payload);
      copyBounded(p->word, sizeof p->word, "COLOR");
      p->code = integerOf(f.rest());
      return ST_OK;
    }
    if (major == "GOTO") return gotoStatement(f);
    if (major == "CIRCLE") return circleStatement(f);
    if (major == "ROTATE") return rotateStatement(f);
    if (major == "HELIX" || major == "SPIRAL") {
      // Asking for three fields tells a statement with too many from one with exactly two.
      const std::vector<std::string> v = f.all(3);
      if (v.size() != 2) return ST_OK;
      const bool helix = major == "HELIX";
      // Points at the remembered pair of this word, so an empty field takes the value of the last
      // HELIX or the last SPIRAL, never of the other.
      double *values = helix ? helix_ : spiral_;
      values[0] = valueOr(v[0], values[0]);
      values[1] = valueOr(v[1], values[1]);
      ClsRecord *r = nullptr;
      const int st = append(helix ? CLS_HELIX : CLS_SPIRAL, &r);
      if (st != ST_OK) return st;
      if (helix) {
        auto *h = static_cast<ClsHelix *>(r->payload);
        h->helixA = values[0], h->helixB = values[1];
      } else {
        auto *s = static_cast<ClsSpiral *>(r->payload);
        s->spiralA = values[0], s->spiralB = values[1];
      }
      return ST_OK;
    }
    // Any other statement with text after its word is a post word.
    const std::string minor = f.rest();
    // A lone word without text makes no record.
    if (minor.empty()) return ST_OK;
    ClsRecord *r = nullptr;
    const int st = append(CLS_POST_WORD, &r);
    if (st != ST_OK) return st;
    clsSetPostWord(static_cast<ClsPostWord *>(r->payload), major.c_str(), minor.c_str());
    return clsFitPostWord(r);
  }

  // "PATH/name,TOOL,tool": the name after the first '/', the tool name after a TOOL field.
  void toolWord(const std::string &word) {
    const size_t slash = word.find('/');
    if (slash == std::string::npos) return;
    // Cut from the slash on, so the major word is empty and the first field is the name.
    // PATH/ROUGH,TOOL,EM10 sets the name ROUGH and the tool name EM10. It is a named string
    // because Fields keeps a reference to it.
    const std::string text = word.substr(slash);
    Fields f(text);
    std::string field;
    if (!f.next(&field)) return;
    copyBounded(list_->name, sizeof list_->name, field);
    if (f.next(&field) && field == "TOOL" && f.next(&field))
      copyBounded(list_->toolName, sizeof list_->toolName, field);
  }

  // Three fields make a plain point, six a point with a tool axis, and other counts are ignored.
  int gotoStatement(Fields &f) {
    const std::vector<std::string> v = f.all(7);
    if (v.size() != 3 && v.size() != 6) return ST_OK;
    // Only x and y may be left empty and repeat the last point; z must be given, and so must the
    // last axis component. After GOTO/1,2,3 the line GOTO/,,5 means (1,2,5).
    if (v[2].empty()) return ST_OK;
    if (v.size() == 6 && v[5].empty()) return ST_OK;
    const Point3 p{valueOr(v[0], point_.x), valueOr(v[1], point_.y), numberOf(v[2])};
    ClsRecord *r = nullptr;
    if (v.size() == 3) {
      const int st = append(CLS_GOTO, &r);
      if (st != ST_OK) return st;
      auto *g = static_cast<ClsGoto *>(r->payload);
      g->x = p.x, g->y = p.y, g->z = p.z;
    } else {
      axis_ = Point3{valueOr(v[3], axis_.x), valueOr(v[4], axis_.y), numberOf(v[5])};
      const int st = append(CLS_GOTO_AXIS, &r);
      if (st != ST_OK) return st;
      auto *g = static_cast<ClsGotoAxis *>(r->payload);
      g->x = p.x, g->y = p.y, g->z = p.z;
      g->i = axis_.x, g->j = axis_.y, g->k = axis_.z;
    }
    // Remembered after the record exists; p was worked out from the old point.
    point_ = p;
    return ST_OK;
  }

  int circleStatement(Fields &f) {
    const std::vector<std::string> v = f.all(7);
    // The radius must be present, while the six values before it may be empty and repeat the last
    // arc.
    if (v.size() < 7 || v[6].empty()) return ST_OK;
    for (int i = 0; i < 7; ++i) arc_[i] = valueOr(v[size_t(i)], arc_[i]);
    ClsRecord *r = nullptr;
    const int st = append(CLS_CIRCLE, &r);
    if (st != ST_OK) return st;
    auto *c = static_cast<ClsCircle *>(r->payload);
    // arc_ holds the centre in 0 to 2, the axis in 3 to 5 and the radius in 6.
    for (int i = 0; i < 3; ++i) c->centre[i] = arc_[i], c->axis[i] = arc_[i + 3];
    c->radius = arc_[6];
    return ST_OK;
  }

  // ROTATE/<any>,<axis>,<ABSOL or other> <angle>,<CLW or other>
  int rotateStatement(Fields &f) {
    std::string first, axis, mode, angle, direction;
    if (!f.next(&first) || !f.next(&axis) || axis.empty()) return ST_OK;
    // The mode ends at a blank or a comma, because the angle may follow it after a blank. In
    // ROTATE/TABLE,BAXIS,ABSOL 90,CLW the mode is ABSOL, the angle 90 and the direction CLW.
    if (!f.next(&mode, ", ") || mode.empty()) return ST_OK;
    if (!f.next(&angle) || !f.next(&direction) || direction.empty()) return ST_OK;
    // Another axis word keeps the axis of the last ROTATE, at first A.
    if (axis == "AAXIS") rotaryAxis_ = 0;
    else if (axis == "BAXIS") rotaryAxis_ = 1;
    else if (axis == "CAXIS") rotaryAxis_ = 2;
    rotaryAngle_ = valueOr(angle, rotaryAngle_);
    ClsRecord *r = nullptr;
    const int st = append(CLS_ROTABL, &r);
    if (st != ST_OK) return st;
    auto *t = static_cast<ClsRotabl *>(r->payload);
    t->axis = rotaryAxis_;
    t->absolute = mode == "ABSOL" ? 1 : 0;
    t->angle = rotaryAngle_;
    t->clockwise = direction == "CLW" ? 1 : 0;
    return ST_OK;
  }

  FILE *file_;
  ClsList *list_;
  // From here on, the members hold the last values given; these defaults apply until a statement
  // sets them.
  Point3 point_{0.0, 0.0, 0.0};
  Point3 axis_{0.0, 0.0, 1.0};
  // The axis starts as +Z and the radius as 0.
  double arc_[7] = {0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0};
  double helix_[2] = {0.0, 0.0};
  double spiral_[2] = {0.0, 0.0};
  double feed_ = 0.0;
  std::string unitWord_;
  double dwell_ = 0.0;
  int rotaryAxis_ = 0;
  double rotaryAngle_ = 0.0;
};

}  // namespace

int clsParseText(FILE *file, ClsList **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!file) return STATUS_ERR(ST_BAD_ARGS);
  // Zeroed memory gives an empty record ring, empty names and a zero origin.
  auto *list = static_cast<ClsList *>(std::calloc(1, sizeof(ClsList)));
  if (!list) return STATUS_ERR(ST_NO_MEMORY);
  // Ones on the diagonal give the identity matrix, which holds unless an MSYS statement changes
  // it.
  list->matrix[0] = list->matrix[4] = list->matrix[8] = 1.0;
  int st = ST_OK;
  try {
    st = ClsTextParser(file, list).run();
    // A read error looks like the end of the file to the parser, so the stream is asked
    // afterwards.
    if (st == ST_OK && std::ferror(file)) st = STATUS_ERR(ST_READ_FAILED);
  } catch (const std::bad_alloc &) {
    // The parser's strings and vectors can throw; turning that into a status also lets the partial
    // list be freed below.
    st = STATUS_ERR(ST_NO_MEMORY);
  }
  if (st != ST_OK) {
    clsFree(&list);
    return st;
  }
  *out = list;
  return ST_OK;
}

// Each kind of failure gives null here; use clsParseText where the reason matters. A file without
// statements gives an empty list, not null.
ClsList *clsReadTextFile(const char *path) {
  if (!path) return nullptr;
  FILE *file = std::fopen(path, "r");
  if (!file) return nullptr;
  ClsList *list = nullptr;
  const int st = clsParseText(file, &list);
  std::fclose(file);
  return st == ST_OK ? list : nullptr;
}

// ---- CAMM-GL

namespace {

// Holes closer than this in x and y count as the same place. It applies to list coordinates,
// before scaling.
constexpr double kMoveTolerance = 1e-6;

int speedCode(double speed) {
  // Upper limits in rising order, and the index is the code. 3000 gives 0, 5000 passes three
  // limits and gives 3, and speeds above 11400 give 15. The loop takes the first match, so the
  // order must be kept.
  static const double limits[15] = {3000, 3600, 4700, 5200, 5800, 6400, 7000, 7500,
                                    7800, 8400, 9000, 9600, 10200, 10800, 11400};
  for (int i = 0; i < 15; ++i)
    if (speed <= limits[i]) return i;
  return 15;
}

class CammWriter {
public:
  // lastFeed and lastSpeed point to the caller's variables and are updated while writing, so a
  // value already in force from an earlier call is not written again.
  CammWriter(const ClsList *list, int metric, double scale, const MopFeeds *feeds, double *lastFeed,
             double *lastSpeed, const MachineDef *machine, FILE *file)
      : list_(list), metric_(metric), scale_(scale), feeds_(feeds), lastFeed_(lastFeed), lastSpeed_(lastSpeed),
        machine_(machine), out_(file) {}

  int write() {
    out_.put("!MC1\n");
    // Compared as integers, so a change from 5000.2 to 5000.9 writes no new speed code.
    if (feeds_ && truncToInt(feeds_->spindleSpeed) != truncToInt(*lastSpeed_)) {
      out_.print("!RC%d\n", speedCode(feeds_->spindleSpeed));
      *lastSpeed_ = feeds_->spindleSpeed;
    }
    out_.put("^PA\n!ZM0\n");
    const auto *head = static_cast<const ClsRecord *>(list_->records);
    const ClsRecord *r = head;
    while (r && status_ == ST_OK) {
      // record() chooses where to go on, since a cycle takes in several records. Coming back to
      // the head ends the walk.
      const ClsRecord *next = record(r, head);
      r = next == head ? nullptr : next;
    }
    const int written = out_.status();
    // A coordinate out of range takes precedence over a write failure.
    return status_ != ST_OK ? status_ : written;
  }

private:
  // Machine steps of a coordinate; false (and -2 for the operation) when they do not fit an int.
  bool steps(double value, int *out) {
    const double s = value * scale_;
    // Truncation goes toward zero, so values just beyond the int limits by less than 1 still fit.
    // The negated test refuses NaN as well. With scale 100, 12.34567 becomes 1234.
    if (!(s > -2147483649.0 && s < 2147483648.0)) {
      // Keeps the first failure; the walk stops on it.
      if (status_ == ST_OK) status_ = STATUS_ERR(ST_BAD_ARGS);
      return false;
    }
    *out = static_cast<int>(s);
    return true;
  }

  void pointLine(double x, double y, double z) {
    int ix = 0, iy = 0, iz = 0;
    // All three numbers are checked before printing, so no partial line is written.
    if (!steps(x, &ix) || !steps(y, &iy) || !steps(z, &iz)) return;
    out_.print("Z%d,%d,%d\n", ix, iy, iz);
  }

  double feedOfKind(int kind) const {
    if (!feeds_) return -1.0;
    switch (kind) {
      case FEED_ENGAGE: return feeds_->engageFeed;
      case FEED_TRANSFER: return feeds_->transferFeed;
      case FEED_RETRACT: return feeds_->retractFeed;
      case FEED_APPROACH: return feeds_->approachFeed;
      case FEED_PLUNGE: return feeds_->plungeFeed;
      case FEED_DEPART: return feeds_->departFeed;
      default: return feeds_->cutFeed;
    }
  }

  // "V;F" when the feed's integer part changes.
  void velocity(double feed) {
    const int f = truncToInt(feed);
    // 250.2 after 250.9 writes nothing, because both go out as 250.
    if (f != truncToInt(*lastFeed_)) {
      out_.print("V%d;F%d\n", f, f);
      *lastFeed_ = feed;
    }
  }

  static bool isCycleOff(const ClsRecord *r) {
    if (r->type != CLS_POST_WORD) return false;
    const auto *w = static_cast<const ClsPostWord *>(r->payload);
    return equalText(w->major, "CYCLE") && equalText(w->minor, "OFF");
  }

  // Drills every GOTO up to CYCLE/OFF; the record to go on with.
  const ClsRecord *cycle(const ClsRecord *cycleRecord, const ClsRecord *head) {
    const auto *c = static_cast<const ClsCycle *>(cycleRecord->payload);
    const double cutFeed = feeds_ ? feeds_->cutFeed : -1.0;
    // Each point becomes a traverse at the last height, a move to the clearance height, a feed to
    // depth and a return. For z = 0, clearance 2 and depth 5 the heights are 2, -5 and 2.
    for (const ClsRecord *r = cycleRecord->next; r != head && status_ == ST_OK; r = r->next) {
      if (isCycleOff(r)) return r->next;
      // Other records between the cycle and its end, feed changes included, are passed over.
      if (r->type != CLS_GOTO) continue;
      const auto *g = static_cast<const ClsGoto *>(r->payload);
      velocity(feeds_ ? feeds_->transferFeed : -1.0);
      // No traverse is needed for a hole at the current x and y.
      if (std::fabs(g->x - last_.x) > kMoveTolerance || std::fabs(g->y - last_.y) > kMoveTolerance)
        pointLine(g->x, g->y, last_.z);
      const double top = g->z + c->clearance;
      pointLine(g->x, g->y, top);
      // Written without comparing it to the last feed, so each plunge states its cutting feed.
      out_.print("V%d;F%d\n", truncToInt(cutFeed), truncToInt(cutFeed));
      *lastFeed_ = cutFeed;
      pointLine(g->x, g->y, g->z - c->depth);
      pointLine(g->x, g->y, top);
      // The tool rests at the clearance height, so the next traverse is made there.
      last_ = Point3{g->x, g->y, top};
    }
    // No CYCLE/OFF: the records after the cycle are written as they are.
    return cycleRecord->next;
  }

  void tableRotation(const ClsRotabl *t) {
    double angle = t->absolute ? t->angle : 0.0;
    if (t->clockwise) angle = -angle;
    if (angle == 0.0) angle = 0.0;   // no "-0.000"
    // The feed line for the table is needed only before the first rotation.
    if (!tableRotated_) {
      out_.put(metric_ ? "V85\n" : "V200\n");
      tableRotated_ = true;
    }
    // The sign carries the direction: an absolute 90 degrees clockwise on axis 0 gives "!ZE
    // A-90.000".
    out_.print("!ZE %s%.3f\n", t->axis == 0 ? "A" : "B", angle);
  }

  // Turns a point with a tool axis into moves of X, Z and the rotary axis A. The angle comes from
  // the tool axis, the height from the point's projection on the rotary axis, and Y is set to the
  // rotary centre. It needs machine_, which record() checks.
  void rotaryMove(const ClsGotoAxis *g) {
    const double *m = list_->matrix;
    // Combines the matrix rows with i, j and k as weights: (0,0,1) gives the third row.
    const Point3 v{m[0] * g->i + m[3] * g->j + m[6] * g->k, m[1] * g->i + m[4] * g->j + m[7] * g->k,
                   m[2] * g->i + m[5] * g->j + m[8] * g->k};
    const Point3 up{0.0, 0.0, 1.0};
    const Point3 &o = machine_->rotaryCentreA;
    const Point3 &d = machine_->rotaryAxisA;
    double theta = 0.0;
    bsAngleBetweenVectors(&up, &v, &d, &theta);
    // The table turns against the tool's tilt, so the angle is taken from a full turn; a result
    // that is a full turn within 1e-6 becomes 0.
    double a = kTwoPi - theta;
    if (std::fabs(a - kTwoPi) <= 1e-6) a = 0.0;
    // The turn of this direction nearest the last angle keeps the axis continuous.
    a += kTwoPi * std::round((lastAngle_ - a) / kTwoPi);
    lastAngle_ = a;
    const Point3 p{g->x, g->y, g->z};
    const Point3 along{o.x + d.x, o.y + d.y, o.z + d.z};
    Point3 foot{};
    double t = 0.0, radius = 0.0;
    cvProjectOnLine(&p, &o, &along, &foot, &t, &radius);
    const double height = o.z + radius;
    int ix = 0, iy = 0, iz = 0;
    if (!steps(g->x, &ix) || !steps(o.y, &iy) || !steps(height, &iz)) return;
    const double degrees = a * kDegreesPerRadian;
    // The first move turns the axis by itself and then goes to X, Y and Z. Later lines give X, Z
    // and A together, with Y unchanged.
    if (firstRotary_) {
      out_.print("!ZE A%.1f\n", degrees);
      out_.print("!ZE X%d Y%d Z%d\n", ix, iy, iz);
      firstRotary_ = false;
    }
    out_.print("!ZE X%d Z%d A%.1f\n", ix, iz, degrees);
  }

  // Writes one record; the record to go on with.
  const ClsRecord *record(const ClsRecord *r, const ClsRecord *head) {
    switch (r->type) {
      case CLS_GOTO: {
        const auto *g = static_cast<const ClsGoto *>(r->payload);
        pointLine(g->x, g->y, g->z);
        // Kept in unscaled list coordinates, because a drilling cycle traverses at this height.
        last_ = Point3{g->x, g->y, g->z};
        break;
      }
      case CLS_GOTO_AXIS: {
        const auto *g = static_cast<const ClsGotoAxis *>(r->payload);
        // Without a machine there is no rotary axis to aim, so the point is only remembered.
        if (machine_) rotaryMove(g);
        last_ = Point3{g->x, g->y, g->z};
        break;
      }
      case CLS_MOTION: {
        const int kind = clsMotionTypeToFeedKind(r->motion);
        if (kind != -1) velocity(feedOfKind(kind));
        break;
      }
      case CLS_FEDRAT: {
        const double feed = static_cast<const ClsFedrat *>(r->payload)->feed;
        const int f = truncToInt(feed);
        if (f != truncToInt(*lastFeed_)) {
          out_.print("V%d;F%d\n", f, f);
          *lastFeed_ = f;
        }
        break;
      }
      case CLS_CYCLE:
        // Returns the record after CYCLE/OFF, or the one after the cycle when there is no such
        // end.
        return cycle(r, head);
      case CLS_ROTABL:
        tableRotation(static_cast<const ClsRotabl *>(r->payload));
        break;
      default:
        break;
    }
    return r->next;
  }

  const ClsList *list_;
  int metric_;
  double scale_;
  const MopFeeds *feeds_;
  double *lastFeed_;
  double *lastSpeed_;
  const MachineDef *machine_;
  TextOut out_;
  // The first coordinate error; write() and cycle() both stop when it is set.
  int status_ = ST_OK;
  Point3 last_{0.0, 0.0, 0.0};
  // In radians and not reduced to one turn, so it can grow beyond 2 pi.
  double lastAngle_ = 0.0;
  bool firstRotary_ = true;
  bool tableRotated_ = false;
};

}  // namespace

int clsWriteCammGl(const ClsList *list, int metric, double scale, const MopFeeds *feeds, double *lastFeed,
                   double *lastSpeed, const MachineDef *machine, FILE *file) {
  // A missing list or file is not an error and comes before the check of the feed and speed
  // pointers, which write() needs without a test of its own.
  if (!list || !file) return ST_OK;
  if (!lastFeed || !lastSpeed) return STATUS_ERR(ST_BAD_ARGS);
  CammWriter writer(list, metric, scale, feeds, lastFeed, lastSpeed, machine, file);
  return writer.write();
}
