/*
 * Saves and loads machining operations and their cutter-location lists as a fixed sequence of
 * binary fields. mopWrite puts out the texts, the part that depends on the operation's class, and
 * a flag that says whether a list follows; mopRead takes the same steps and rebuilds the
 * operation. Both work through Out and In, small wrappers that hold the first error, so a run of
 * fields can be passed through before the status is checked. The order of the calls is the file
 * format, so a field added, moved or resized on one side must change on the other too. Some
 * details of a list are left out on writing and put back on reading, partly by readList and partly
 * from the operation's own blocks by restoreUnstoredFields.
 */
#include "machining/archive.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/TRI.h"
#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/status.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "turning/TPath.h"

namespace {

// Entry tags of the list.
enum : int32_t {
  // These numbers stand in the file and are separate from the CLS_ record types, so they cannot be
  // renumbered without making existing lists unreadable.
  TAG_RAPID = 1,
  TAG_FEDRAT = 2,
  TAG_GOTO = 3,
  TAG_CIRCLE = 4,
  TAG_FEED_KIND = 5,
  TAG_POST_WORD_OLD = 6,
  // The sign separates two layouts of the same record: 6 has two fixed-width texts, -6 has a
  // length before each text. Both are read, but writeEntry puts out just -6.
  TAG_POST_WORD = -6,
  TAG_CYCLE = 7,
  TAG_MOTION = 8,
  TAG_ROTABL = 9,
  TAG_GOTO_AXIS = 10,
  TAG_HELIX = 11,
  TAG_SPIRAL = 12,
  TAG_TURN_CYCLE = 13,
  TAG_DWELL = 14,
};

constexpr size_t kUnitWordStored = 8;     // bytes of a feed's unit word that are kept
constexpr size_t kOldMajorBytes = 32;     // the older fixed post-word form
constexpr size_t kOldMinorBytes = 129;
// 25 doubles of 8 bytes and 25 int32 of 4 bytes: 200 + 100 = 300 bytes after a block.
constexpr size_t kReservedBytes = 25 * 8 + 25 * 4;
// Compared with the kind of a list's cycle record and with the cycleKind of the operation's hole
// block, so both share one numbering.
constexpr int kCycleTap = 110;
constexpr int kCycleTurnTap = 112;

// ---- Field streams. One visitor per block serves writing and reading, so both walk the same
// fields in the same order.

class Out {
 public:
  explicit Out(SafeWriter *writer) : writer_(writer) {}
  void i32(int32_t v) {
    // After a failure the later calls do nothing. The status therefore stays that of the first
    // error, and a caller may send a whole block and look at status() once.
    if (status_ == ST_OK) status_ = binWriteInt32(writer_, v);
  }
  void f64(double v) {
    if (status_ == ST_OK) status_ = binWriteDouble(writer_, v);
  }
  void bytes(const void *data, size_t size) {
    if (status_ == ST_OK) status_ = binWriteBytes(writer_, data, size);
  }
  template <size_t N>
  void i32s(const int32_t (&a)[N]) {
    // The number of elements comes from the array type and is not stored. Changing the size of
    // such an array in its struct changes the file layout.
    for (int32_t v : a) i32(v);
  }
  template <size_t N>
  void f64s(const double (&a)[N]) {
    for (double v : a) f64(v);
  }
  template <size_t N>
  void text(const char (&a)[N]) {
    // Goes out at its full width, with whatever stands after the terminator, so that the field has
    // the same size for a short and a long text.
    bytes(a, N);
  }
  void point(const Point3 &p) {
    f64(p.x), f64(p.y), f64(p.z);
  }
  int status() const { return status_; }

 private:
  SafeWriter *writer_;
  int status_ = ST_OK;
};

// The reading counterpart of Out, with the same rule that the first error sticks. A call skipped
// because of an earlier error leaves its target as it was, so locals such as counts and tags are
// set before they are read.
class In {
 public:
  explicit In(BinReader *reader) : reader_(reader) {}
  void i32(int32_t &v) {
    if (status_ == ST_OK) status_ = binReadInt32(reader_, &v);
  }
  void f64(double &v) {
    if (status_ == ST_OK) status_ = binReadDouble(reader_, &v);
  }
  void bytes(void *data, size_t size) {
    if (status_ == ST_OK) status_ = binReadBytes(reader_, data, size);
  }
  template <size_t N>
  void i32s(int32_t (&a)[N]) {
    for (int32_t &v : a) i32(v);
  }
  template <size_t N>
  void f64s(double (&a)[N]) {
    for (double &v : a) f64(v);
  }
  // A text read at its full width keeps its terminator.
  template <size_t N>
  void text(char (&a)[N]) {
    bytes(a, N);
    // Set even when the read failed or was skipped, so the array holds a terminated string in
    // either case. A stored text that fills the width loses its last byte.
    a[N - 1] = '\0';
  }
  void point(Point3 &p) {
    f64(p.x), f64(p.y), f64(p.z);
  }
  // A stamp outside 0 .. 2^30 is damage; a good one raises the change counter.
  void stamp(int32_t &v) {
    i32(v);
    // The status is tested first so that a value that was not read never reaches the counter. The
    // counter is raised at once, and a failure further on in the stream does not lower it again.
    if (status_ == ST_OK && TRIRaiseStampCounter(v) < 0) status_ = STATUS_ERR(ST_READ_FAILED);
  }
  void skip(uint64_t size) {
    if (status_ == ST_OK) status_ = binSkip(reader_, size);
  }
  void fail(int status) {
    // For damage found by looking at a value that was itself read without error; an error already
    // held is kept.
    if (status_ == ST_OK) status_ = status;
  }
  int status() const { return status_; }
  BinReader *reader() const { return reader_; }

 private:
  BinReader *reader_;
  int status_ = ST_OK;
};

// Stamps are plain fields when written and checked when read.
void stampField(Out &io, int32_t v) { io.i32(v); }
// The visitors call stampField without knowing the direction, and the type of the stream picks the
// overload. A stamp passed to io.i32 instead would be read without the range check and without
// raising the counter.
void stampField(In &io, int32_t &v) { io.stamp(v); }

// B is deduced as const when a stored block is written and as non-const when one is read, which
// lets one body serve both. The same holds for the visitors below.
template <class IO, class B>
void visitClearance(IO &io, B &c) {
  stampField(io, c.stamp);
  io.i32(c.mode);
  io.f64(c.value);
  io.f64(c.absolute);
  io.f64(c.partDistance);
  io.f64(c.stockDistance);
  io.f64(c.partMaximum);
  io.f64(c.stockMaximum);
}

template <class IO, class B>
void visitFeeds(IO &io, B &f) {
  stampField(io, f.stamp);
  // The reserved words here and in the other visitors are stored like named fields, so their
  // values survive reading and writing again and the fields after them keep their places.
  io.i32(f.reserved4);
  io.f64(f.surfaceSpeed);
  io.text(f.surfaceSpeedText);
  io.f64(f.feedPerTooth);
  io.text(f.feedPerToothText);
  io.f64(f.spindleSpeed);
  io.f64(f.maxSpindleSpeed);
  io.f64(f.plungeFeed);
  io.f64(f.approachFeed);
  io.f64(f.engageFeed);
  io.f64(f.cutFeed);
  io.f64(f.retractFeed);
  io.f64(f.departFeed);
  io.f64(f.transferFeed);
  io.i32(f.rapidTransfer);
  io.i32(f.constantSurfaceSpeed);
  io.i32(f.feedPerRevolution);
  io.i32(f.reserved172);
  io.f64s(f.ratios);
  io.f64(f.furtherValue);
  io.text(f.furtherText);
  io.f64s(f.furtherValues);
  io.f64s(f.reserved272);
  io.i32(f.spindleDirection);
  io.i32s(f.reserved468);
}

template <class IO, class B>
void visitHoleCycle(IO &io, B &h) {
  stampField(io, h.stamp);
  io.i32(h.cycleKind);
  io.f64(h.depth);
  io.i32(h.dwellMode);
  io.i32(h.reserved20);
  io.f64(h.dwellTime);
  io.i32(h.dwellRevolutions);
  io.i32(h.drillType);
  io.f64(h.counterSinkDiameter);
  io.f64(h.peckIncrement);
  io.i32(h.addTipLength);
  io.i32(h.tapType);
  io.i32(h.tapDirection);
  io.i32(h.boreType);
  io.f64(h.orientAngle);
  io.i32(h.orientOn);
  io.i32(h.reserved84);
  io.f64(h.sortStartAngle);
  io.i32(h.sortOrder);
  io.i32(h.sortPattern);
  io.i32(h.sortOn);
  io.i32(h.removeDuplicates);
}

template <class IO, class B>
void visitHoleEngRet(IO &io, B &h) {
  stampField(io, h.stamp);
  io.i32(h.transferMode);
  io.f64(h.approachDistance);
  io.f64(h.skimDistance);
}

// Both milling blocks: the words after the stamp belong to the milling pages; they are kept as bytes.
template <class IO, class B>
void visitMillBlock(IO &io, B &m) {
  stampField(io, m.stamp);
  io.i32(m.reserved4);
  // Copied as one run of bytes, so the size of body is part of the format and its inner layout is
  // not interpreted here.
  io.bytes(m.body, sizeof m.body);
}

template <class IO, class B>
void visitEntryExitMove(IO &io, B &m) {
  io.i32(m.kind);
  // The pad word is in the file as well: 4 + 4 + 8 + 8 = 24 bytes for a move, and 96 for the four
  // moves of a group.
  io.i32(m.pad);
  io.f64(m.length);
  io.f64(m.angle);
}

template <class IO, class B>
void visitEntryExitMoves(IO &io, B &m) {
  visitEntryExitMove(io, m.approach);
  visitEntryExitMove(io, m.engage);
  visitEntryExitMove(io, m.retract);
  visitEntryExitMove(io, m.depart);
}

template <class IO, class B>
void visitTurnEngRet(IO &io, B &t) {
  stampField(io, t.stamp);
  io.i32(t.cutTransfer);
  io.f64(t.skimClearance);
  io.f64(t.spare);
  // The groups go outer, face, inner, while the turning clearances in writeBlocks go outer, inner,
  // face. Both orders are fixed by the file, so neither can be brought into line with the other.
  visitEntryExitMoves(io, t.outerMoves);
  visitEntryExitMoves(io, t.faceMoves);
  visitEntryExitMoves(io, t.innerMoves);
}

template <class IO, class B>
void visitTurnCut(IO &io, B &t) {
  stampField(io, t.stamp);
  io.i32(t.reserved4);
  io.f64(t.tolerance);
  io.f64(t.stockAllowance);
  io.f64(t.stockAllowance2);
  io.i32(t.compensation);
  io.i32(t.cutPattern);
  io.i32s(t.reserved40);
  io.i32(t.zigZag);
  io.i32(t.approachType);
  io.i32s(t.reserved56);
  io.i32(t.cutDirection);
  io.i32s(t.reserved68);
  // The containment limits that follow are stored whether or not this switch is on. The same goes
  // for the grooving, threading and dwell values further down: no field depends on another, which
  // keeps the block at one size.
  io.i32(t.useContainment);
  io.f64(t.containZ1);
  io.f64(t.containX1);
  io.f64(t.containZ2);
  io.f64(t.containX2);
  io.f64(t.snapEndZ);
  io.f64(t.snapEndX);
  io.f64s(t.reserved136);
  io.f64(t.grooveOverlap);
  io.f64(t.grooveTolerance);
  io.f64(t.grooveAllowance);
  io.f64(t.grooveAllowance2);
  io.i32(t.multiplePasses);
  io.i32(t.topOfCutMode);
  io.f64(t.topOfCut);
  io.i32(t.totalDepthMode);
  io.i32(t.reserved244);
  io.f64(t.totalDepth);
  io.f64s(t.reserved256);
  io.i32(t.depthPerCutMode);
  io.i32(t.numberOfPasses);
  io.f64(t.depthPerCut);
  io.f64s(t.reserved288);
  io.i32(t.linearPatternOption);
  io.i32s(t.reserved308);
  io.i32(t.grooveStepOverMode);
  io.i32(t.passCount);
  io.f64(t.grooveStepPercent);
  io.f64(t.finishTotalDepth);
  io.f64(t.finishDepthPerCut);
  io.f64(t.grooveTotalWidth);
  io.f64(t.grooveStepPerCut);
  io.f64(t.grooveFirstPlunge);
  io.f64(t.grooveNextPlunge);
  io.f64(t.stubRadius);
  io.i32(t.reserved400);
  io.i32(t.threadCycle);
  io.i32(t.threadHand);
  io.i32(t.reserved412);
  io.i32(t.threadDepthMode);
  io.i32(t.threadFlag420);
  io.i32(t.threadInfeed);
  io.i32(t.threadFlag428);
  io.i32(t.springPasses);
  io.i32(t.threadFlag436);
  io.i32s(t.reserved440);
  io.f64(t.threadPitch);
  io.f64(t.threadTipAngle);
  io.f64(t.threadMajorDiameter);
  io.f64(t.threadMinorDiameter);
  io.f64(t.threadDepth);
  io.f64(t.threadLength);
  io.f64(t.threadTaperAngle);
  io.f64(t.threadPullOut);
  io.f64(t.threadFirstDepth);
  io.f64(t.threadZClearance);
  io.f64(t.threadXClearance);
  io.f64(t.threadFinishAllowance);
  io.f64(t.threadMinDepth);
  io.f64s(t.reserved552);
  io.f64(t.partOffZ);
  io.f64(t.reserved592);
  io.i32(t.dwellMode);
  io.i32(t.reserved604);
  io.f64(t.dwellTime);
  io.f64(t.dwellRevolutions);
  io.f64(t.reserved624);
  io.f64(t.peckRetract);
  io.f64s(t.reserved640);
}

template <class IO, class B>
void visitFrame(IO &io, B &f) {
  // Twelve doubles, 96 bytes. Unlike the other blocks, a frame has no stamp.
  io.point(f.origin);
  io.point(f.xAxis);
  io.point(f.yAxis);
  io.point(f.zAxis);
}

// The reserved area after a block: 25 doubles and 25 int32, all zero.
void reservedArea(Out &io) {
  static const unsigned char kZero[kReservedBytes] = {};
  io.bytes(kZero, sizeof kZero);
}

// The bytes are passed over without a look, so values other than zero do not fail the read, and
// they go out as zeros when the operation is written again.
void reservedArea(In &io) { io.skip(kReservedBytes); }

// ---- Cutter-location list

ClsRecord *headOf(const ClsList *list) { return static_cast<ClsRecord *>(list->records); }

// A fixed text field equal to the literal (within the field's width).
bool fieldEquals(const char *field, size_t width, const char *literal) {
  // strnlen keeps the search inside a field that has no terminator. Comparing the lengths first
  // makes this a match of the whole text: "STARTED" has 7 characters and "START" has 5, so the
  // bytes are not compared at all.
  const size_t n = std::strlen(literal);
  return strnlen(field, width) == n && std::memcmp(field, literal, n) == 0;
}

// Recognises the one post word that lists are stored without: writeEntry drops it, and readList
// puts one in ahead of the first move.
bool isMotionStart(const ClsRecord *r) {
  if (r->type != CLS_POST_WORD || !r->payload) return false;
  const auto *w = static_cast<const ClsPostWord *>(r->payload);
  return fieldEquals(w->major, sizeof w->major, "MOTION") && fieldEquals(w->minor, sizeof w->minor, "START");
}

// A text of a post word as stored: its length (cut to leave room for the terminator), its bytes.
void writeCountedText(Out &io, const char *field, size_t width) {
  // A text that fills the field without a terminator is cut to width - 1 bytes. readCountedText
  // refuses a length equal to the width, so this keeps what is written readable.
  const size_t n = strnlen(field, width - 1);
  io.i32(static_cast<int32_t>(n));
  io.bytes(field, n);
}

// Paired by hand with readCycle, not by a shared visitor, so the two must be changed together.
// tapVariant is not among the fields; restoreUnstoredFields sets it from the operation after
// reading.
void writeCycle(Out &io, const ClsCycle &c) {
  io.i32(c.kind);
  io.i32(c.variant);
  io.f64(c.depth);
  io.f64(c.pitch);
  io.f64(c.cycleValue);
  io.f64(c.clearance);
  io.f64(c.peck);
  io.f64(c.dwell);
  io.f64(c.orient);
}

void readCycle(In &io, ClsCycle &c) {
  io.i32(c.kind);
  io.i32(c.variant);
  io.f64(c.depth);
  io.f64(c.pitch);
  io.f64(c.cycleValue);
  io.f64(c.clearance);
  io.f64(c.peck);
  io.f64(c.dwell);
  io.f64(c.orient);
}

// Writes the record's entry; *written is false for the records the list does not keep.
void writeEntry(Out &io, const ClsRecord *r, bool *written) {
  *written = true;
  // These two carry no payload and must be dealt with before the payload test below, which would
  // otherwise drop them from the file.
  switch (r->type) {
    case CLS_RAPID:
      io.i32(TAG_RAPID);
      return;
    case CLS_MOTION:
      io.i32(TAG_MOTION);
      io.i32(r->motion);
      return;
    default:
      break;
  }
  // Nothing has been put on the stream when *written becomes false, so clsWriteBinary can leave
  // the record out of its count and the entries still match the number stored.
  if (!r->payload || r->type == CLS_TURN_THREAD || isMotionStart(r)) {
    *written = false;
    return;
  }
  switch (r->type) {
    case CLS_FEDRAT: {
      const auto *f = static_cast<const ClsFedrat *>(r->payload);
      io.i32(TAG_FEDRAT);
      io.f64(f->feed);
      // Cut to a fixed 8 bytes. On reading, whatever unitWord has beyond them is zero, because the
      // entry is read into cleared memory.
      io.bytes(f->unitWord, kUnitWordStored);
      return;
    }
    case CLS_GOTO: {
      const auto *g = static_cast<const ClsGoto *>(r->payload);
      io.i32(TAG_GOTO);
      io.f64(g->x), io.f64(g->y), io.f64(g->z);
      return;
    }
    case CLS_CIRCLE: {
      const auto *c = static_cast<const ClsCircle *>(r->payload);
      io.i32(TAG_CIRCLE);
      io.f64s(c->centre);
      io.f64s(c->axis);
      io.f64(c->radius);
      io.f64(c->reserved);
      return;
    }
    case CLS_FEED_KIND: {
      const auto *k = static_cast<const ClsFeedKindMark *>(r->payload);
      io.i32(TAG_FEED_KIND);
      io.text(k->word);
      io.i32(k->code);
      io.bytes(k->reserved, sizeof k->reserved);
      return;
    }
    case CLS_POST_WORD: {
      const auto *w = static_cast<const ClsPostWord *>(r->payload);
      io.i32(TAG_POST_WORD);
      writeCountedText(io, w->major, sizeof w->major);
      writeCountedText(io, w->minor, sizeof w->minor);
      return;
    }
    case CLS_CYCLE:
      io.i32(TAG_CYCLE);
      writeCycle(io, *static_cast<const ClsCycle *>(r->payload));
      return;
    case CLS_ROTABL: {
      const auto *t = static_cast<const ClsRotabl *>(r->payload);
      io.i32(TAG_ROTABL);
      // The record's clockwise field is not stored. It comes back from the direction of the
      // rotate-table block in restoreUnstoredFields.
      io.i32(t->axis);
      io.f64s(t->centre);
      io.i32(t->absolute);
      io.f64(t->angle);
      return;
    }
    case CLS_GOTO_AXIS: {
      const auto *g = static_cast<const ClsGotoAxis *>(r->payload);
      io.i32(TAG_GOTO_AXIS);
      io.f64(g->x), io.f64(g->y), io.f64(g->z);
      io.f64(g->i), io.f64(g->j), io.f64(g->k);
      return;
    }
    case CLS_HELIX: {
      const auto *h = static_cast<const ClsHelix *>(r->payload);
      io.i32(TAG_HELIX);
      io.f64(h->helixA), io.f64(h->helixB);
      return;
    }
    case CLS_SPIRAL: {
      const auto *s = static_cast<const ClsSpiral *>(r->payload);
      io.i32(TAG_SPIRAL);
      io.f64(s->spiralA), io.f64(s->spiralB);
      return;
    }
    case CLS_TURN_CYCLE:
      io.i32(TAG_TURN_CYCLE);
      // Just the cycle part of a turning cycle is stored, in the same layout as a plain cycle; any
      // further field of the record reads back as zero.
      writeCycle(io, static_cast<const ClsTurnCycle *>(r->payload)->cycle);
      return;
    case CLS_DWELL:
      io.i32(TAG_DWELL);
      io.f64(static_cast<const ClsDwell *>(r->payload)->seconds);
      return;
    default:
      *written = false;   // a type no file form exists for
      return;
  }
}

// The record type an entry tag makes; false for a tag no list knows.
bool recordTypeOfTag(int32_t tag, int *type) {
  // The two post-word tags lead to one record type, which is why readEntryFields has to switch on
  // the tag and not on the type. CLS_TURN_THREAD has no tag, since writeEntry leaves such records
  // out.
  switch (tag) {
    case TAG_RAPID: *type = CLS_RAPID; return true;
    case TAG_FEDRAT: *type = CLS_FEDRAT; return true;
    case TAG_GOTO: *type = CLS_GOTO; return true;
    case TAG_CIRCLE: *type = CLS_CIRCLE; return true;
    case TAG_FEED_KIND: *type = CLS_FEED_KIND; return true;
    case TAG_POST_WORD:
    case TAG_POST_WORD_OLD: *type = CLS_POST_WORD; return true;
    case TAG_CYCLE: *type = CLS_CYCLE; return true;
    case TAG_MOTION: *type = CLS_MOTION; return true;
    case TAG_ROTABL: *type = CLS_ROTABL; return true;
    case TAG_GOTO_AXIS: *type = CLS_GOTO_AXIS; return true;
    case TAG_HELIX: *type = CLS_HELIX; return true;
    case TAG_SPIRAL: *type = CLS_SPIRAL; return true;
    case TAG_TURN_CYCLE: *type = CLS_TURN_CYCLE; return true;
    case TAG_DWELL: *type = CLS_DWELL; return true;
    default: return false;
  }
}

// Moves before which MOTION/START is put back.
bool startsMotion(int type) {
  // A feed-kind mark counts as a move here, so when a mark stands ahead of the first GOTO,
  // MOTION/START goes before the mark and not between the two. Rapids, cycles and table turns do
  // not bring it in.
  return type == CLS_GOTO || type == CLS_CIRCLE || type == CLS_FEED_KIND || type == CLS_GOTO_AXIS ||
         type == CLS_HELIX || type == CLS_SPIRAL;
}

// A counted post-word text; a length outside 0 .. width - 1 is damage.
void readCountedText(In &io, char *field, size_t width) {
  // Starts at 0 because a failed read leaves it unset.
  int32_t n = 0;
  io.i32(n);
  if (io.status() != ST_OK) return;
  if (n < 0 || static_cast<size_t>(n) >= width) {
    io.fail(STATUS_ERR(ST_READ_FAILED));
    return;
  }
  // No terminator is stored or added. The field must be zero beforehand, and a length below the
  // width leaves at least one zero byte: for "START" the length 5 fills bytes 0 to 4, and byte 5
  // ends the text.
  io.bytes(field, static_cast<size_t>(n));
}

// Mirrors writeEntry field by field. The payload of r must already be cleared and be of the type
// that recordTypeOfTag gives for the tag; readList sees to both.
void readEntryFields(In &io, int32_t tag, ClsRecord *r) {
  switch (tag) {
    case TAG_RAPID:
      return;
    case TAG_MOTION:
      io.i32(r->motion);
      return;
    case TAG_FEDRAT: {
      auto *f = static_cast<ClsFedrat *>(r->payload);
      io.f64(f->feed);
      io.bytes(f->unitWord, kUnitWordStored);
      return;
    }
    case TAG_GOTO: {
      auto *g = static_cast<ClsGoto *>(r->payload);
      io.f64(g->x), io.f64(g->y), io.f64(g->z);
      return;
    }
    case TAG_CIRCLE: {
      auto *c = static_cast<ClsCircle *>(r->payload);
      io.f64s(c->centre);
      io.f64s(c->axis);
      io.f64(c->radius);
      io.f64(c->reserved);
      return;
    }
    case TAG_FEED_KIND: {
      auto *k = static_cast<ClsFeedKindMark *>(r->payload);
      io.text(k->word);
      io.i32(k->code);
      io.bytes(k->reserved, sizeof k->reserved);
      return;
    }
    case TAG_POST_WORD: {
      auto *w = static_cast<ClsPostWord *>(r->payload);
      readCountedText(io, w->major, sizeof w->major);
      readCountedText(io, w->minor, sizeof w->minor);
      return;
    }
    case TAG_POST_WORD_OLD: {
      auto *w = static_cast<ClsPostWord *>(r->payload);
      // This form takes 32 + 129 = 161 bytes whatever the texts are. The last byte of the first
      // text is overwritten with 0 because the stored field may be full.
      io.bytes(w->major, kOldMajorBytes);
      w->major[kOldMajorBytes - 1] = '\0';
      io.bytes(w->minor, kOldMinorBytes);   // the byte after it stays 0
      return;
    }
    case TAG_CYCLE:
      readCycle(io, *static_cast<ClsCycle *>(r->payload));
      return;
    case TAG_TURN_CYCLE:
      readCycle(io, static_cast<ClsTurnCycle *>(r->payload)->cycle);
      return;
    case TAG_ROTABL: {
      auto *t = static_cast<ClsRotabl *>(r->payload);
      io.i32(t->axis);
      io.f64s(t->centre);
      io.i32(t->absolute);
      io.f64(t->angle);
      return;
    }
    case TAG_GOTO_AXIS: {
      auto *g = static_cast<ClsGotoAxis *>(r->payload);
      io.f64(g->x), io.f64(g->y), io.f64(g->z);
      io.f64(g->i), io.f64(g->j), io.f64(g->k);
      return;
    }
    case TAG_HELIX: {
      auto *h = static_cast<ClsHelix *>(r->payload);
      io.f64(h->helixA), io.f64(h->helixB);
      return;
    }
    case TAG_SPIRAL: {
      auto *s = static_cast<ClsSpiral *>(r->payload);
      io.f64(s->spiralA), io.f64(s->spiralB);
      return;
    }
    case TAG_DWELL:
      io.f64(static_cast<ClsDwell *>(r->payload)->seconds);
      return;
    default:
      // readList turns unknown tags away before coming here, so this catches a tag that was added
      // to recordTypeOfTag without a case in this switch.
      io.fail(STATUS_ERR(ST_READ_FAILED));
      return;
  }
}

// A move or table turn with a coordinate that is not a finite number.
bool nonFiniteMove(int32_t tag, const void *payload) {
  // True as soon as one value is a NaN or an infinity. Feeds, dwell times, cycle values and the
  // circle's reserved field are not looked at.
  const auto bad = [](std::initializer_list<double> values) {
    for (double v : values)
      if (!std::isfinite(v)) return true;
    return false;
  };
  switch (tag) {
    case TAG_GOTO: {
      const auto *g = static_cast<const ClsGoto *>(payload);
      return bad({g->x, g->y, g->z});
    }
    case TAG_GOTO_AXIS: {
      const auto *g = static_cast<const ClsGotoAxis *>(payload);
      return bad({g->x, g->y, g->z, g->i, g->j, g->k});
    }
    case TAG_CIRCLE: {
      const auto *c = static_cast<const ClsCircle *>(payload);
      return bad({c->centre[0], c->centre[1], c->centre[2], c->axis[0], c->axis[1], c->axis[2], c->radius});
    }
    case TAG_HELIX: {
      const auto *h = static_cast<const ClsHelix *>(payload);
      return bad({h->helixA, h->helixB});
    }
    case TAG_SPIRAL: {
      const auto *p = static_cast<const ClsSpiral *>(payload);
      return bad({p->spiralA, p->spiralB});
    }
    case TAG_ROTABL: {
      const auto *t = static_cast<const ClsRotabl *>(payload);
      return bad({t->centre[0], t->centre[1], t->centre[2], t->angle});
    }
    default:
      return false;
  }
}

// A new record of the type at the tail of the list.
int appendNewRecord(int type, ClsList *list, ClsRecord **out) {
  ClsRecord *r = nullptr;
  const int status = clsAllocRecord(type, list, &r);
  // Running out of memory is reported as such. Any other refusal is taken as damage in the file,
  // since the type asked for came from a stored tag.
  if (status != ST_OK) return status == ST_NO_MEMORY ? status : STATUS_ERR(ST_READ_FAILED);
  // From here the list holds the record, so a failure later in readList needs no cleanup of its
  // own: clsReadBinary frees the list with what has been appended so far.
  bslistAppend(r, &list->records);
  *out = r;
  return ST_OK;
}

int appendMotionStart(ClsList *list) {
  ClsRecord *r = nullptr;
  const int status = appendNewRecord(CLS_POST_WORD, list, &r);
  if (status != ST_OK) return status;
  auto *w = static_cast<ClsPostWord *>(r->payload);
  // sizeof of the literal counts the terminator, so 7 bytes are copied here and 6 for "START".
  std::memcpy(w->major, "MOTION", sizeof "MOTION");
  std::memcpy(w->minor, "START", sizeof "START");
  return ST_OK;
}

// Room for the payload of any entry.
union EntryPayload {
  // A record type whose payload is larger than this union is refused by the size check in
  // readList, so a new payload type needs a member here.
  ClsFedrat fedrat;
  ClsGoto go;
  ClsCircle circle;
  ClsFeedKindMark feedKind;
  ClsPostWord postWord;
  ClsCycle cycle;
  ClsTurnCycle turnCycle;
  ClsRotabl rotabl;
  ClsGotoAxis gotoAxis;
  ClsHelix helix;
  ClsSpiral spiral;
  ClsDwell dwell;
};

// Fills a zeroed list from the stream, header first and then the entries. On an error it returns
// with the list partly filled, and the caller has to free it.
int readList(In &io, ClsList *list) {
  stampField(io, list->stamp);
  io.i32(list->flags);
  io.text(list->name);
  io.f64s(list->origin);
  io.f64s(list->matrix);
  io.text(list->toolName);
  io.f64(list->toolRadius);
  io.f64(list->toolCornerRadius);
  io.f64(list->toolFluteLength);
  io.f64(list->toolTaperAngle);
  io.f64(list->toolTipAngle);
  int32_t count = 0;
  io.i32(count);
  if (io.status() != ST_OK) return io.status();
  // 4 bytes is the least an entry can take, a bare tag such as that of a rapid. The count is
  // tested against that before the loop relies on it.
  if (binCheckCount(io.reader(), count, 4) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  // Lets MOTION/START be put back at most once. Stored entries rapid, feed rate, GOTO, GOTO become
  // rapid, feed rate, MOTION/START, GOTO, GOTO: a count of 4 gives 5 records.
  bool motionStarted = false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t tag = 0;
    io.i32(tag);
    if (io.status() != ST_OK) return io.status();
    int type = 0;
    if (!recordTypeOfTag(tag, &type)) return STATUS_ERR(ST_READ_FAILED);
    if (!motionStarted && startsMotion(type)) {
      const int status = appendMotionStart(list);
      if (status != ST_OK) return status;
      motionStarted = true;
    }
    // The fields are read into a local payload first, so a record is allocated only for what
    // the stream really held, and a damaged move builds nothing.
    size_t payloadBytes = 0;
    // The size is needed twice, to keep the entry inside the local union and as the length copied
    // into the new record below.
    if (clsPayloadBytes(type, &payloadBytes) != ST_OK || payloadBytes > sizeof(EntryPayload))
      return STATUS_ERR(ST_READ_FAILED);
    EntryPayload local;
    std::memset(&local, 0, sizeof local);   // fields a file form does not hold read as zero
    ClsRecord read{};
    read.type = type;
    // Points at the local on the stack, so read is just a carrier for readEntryFields and is never
    // linked into the list. With no payload bytes the pointer stays null and the value arrives in
    // read.motion.
    if (payloadBytes > 0) read.payload = &local;
    readEntryFields(io, tag, &read);
    if (io.status() != ST_OK) return io.status();
    // Tested before the record is made. One bad coordinate makes the whole list fail, not just
    // this entry.
    if (payloadBytes > 0 && nonFiniteMove(tag, &local)) return STATUS_ERR(ST_READ_FAILED);
    ClsRecord *r = nullptr;
    const int status = appendNewRecord(type, list, &r);
    if (status != ST_OK) return status;
    if (payloadBytes > 0)
      std::memcpy(r->payload, &local, payloadBytes);
    else
      r->motion = read.motion;
    // A post word keeps only the bytes its text needs.
    if (r->type == CLS_POST_WORD) clsFitPostWord(r);
    // A start word that was stored in the file counts too, so no second one is put in before the
    // next move.
    if (isMotionStart(r)) motionStarted = true;
  }
  return ST_OK;
}

// ---- Operation record

template <typename T>
int allocZeroed(T **out) {
  *out = static_cast<T *>(std::calloc(1, sizeof(T)));
  // The callers in readBlocks and readClassPart pass a member of the operation itself, so a block
  // belongs to the operation as soon as it exists. When a later step fails, mopRead gives the
  // partly built operation to mopFree.
  return *out ? ST_OK : STATUS_ERR(ST_NO_MEMORY);
}

void writeTexts(Out &io, const Mop *mop) {
  io.i32(mop->stamp);
  io.text(mop->name);
  io.i32(mop->type);
  io.text(mop->notes);
  io.text(mop->partName);
  io.text(mop->outputPath);
  io.text(mop->postName);
}

void readTexts(In &io, Mop *mop) {
  // Written as a plain number by writeTexts, but checked here. Otherwise the two functions must
  // list the same fields in the same order.
  stampField(io, mop->stamp);
  io.text(mop->name);
  // The type has to be in place before readClassPart runs, because the layout of the rest of the
  // record is chosen from it.
  io.i32(mop->type);
  io.text(mop->notes);
  io.text(mop->partName);
  io.text(mop->outputPath);
  io.text(mop->postName);
}

// The blocks of a tooled class, each followed by its reserved area. A missing block goes out as
// a zero image.
void writeBlocks(Out &io, int mopClass, const Mop *mop) {
  // Zero images keep the record the same length with or without the block, since the file has no
  // mark for a missing one. After reading, the operation therefore has a zeroed block where it had
  // a null pointer.
  static const MillParamsBlock kNoMill{};
  static const HoleCycleParams kNoHoleCycle{};
  static const HoleEngRetParams kNoHoleEngRet{};
  static const ClearancePlane kNoClearance{};
  static const TurnParamsBlock kNoTurn{};
  static const TurnClearances kNoTurnClearances{};
  switch (mopClass) {
    case MOP_CLASS_MILLING: {
      const MillParamsBlock &m = mop->millParams ? *mop->millParams : kNoMill;
      visitMillBlock(io, m.cut);
      reservedArea(io);
      visitMillBlock(io, m.engRet);
      reservedArea(io);
      visitClearance(io, mop->clearance ? *mop->clearance : kNoClearance);
      reservedArea(io);
      return;
    }
    case MOP_CLASS_DRILLING:
    case MOP_CLASS_TURN_DRILLING:
      visitHoleCycle(io, mop->holeCycle ? *mop->holeCycle : kNoHoleCycle);
      reservedArea(io);
      visitHoleEngRet(io, mop->holeEngRet ? *mop->holeEngRet : kNoHoleEngRet);
      reservedArea(io);
      visitClearance(io, mop->clearance ? *mop->clearance : kNoClearance);
      reservedArea(io);
      return;
    case MOP_CLASS_TURNING: {
      const TurnParamsBlock &t = mop->turnParams ? *mop->turnParams : kNoTurn;
      const TurnClearances &c = mop->turnClearance ? *mop->turnClearance : kNoTurnClearances;
      visitTurnCut(io, t.cut);
      // The cutting and the engage/retract parts follow each other directly; the first reserved
      // area comes after the pair, unlike in milling, where each part has its own.
      visitTurnEngRet(io, t.engRet);
      reservedArea(io);
      visitClearance(io, c.outer);
      reservedArea(io);
      visitClearance(io, c.inner);
      reservedArea(io);
      visitClearance(io, c.face);
      reservedArea(io);
      return;
    }
    default:
      return;
  }
}

int readBlocks(In &io, int mopClass, Mop *mop) {
  int status = ST_OK;
  switch (mopClass) {
    case MOP_CLASS_MILLING:
      // Both blocks are made before the first field is read, so the visitors below never meet a
      // null pointer. Errors of the stream itself are picked up once, at the end of the function.
      if ((status = allocZeroed(&mop->millParams)) != ST_OK || (status = allocZeroed(&mop->clearance)) != ST_OK)
        return status;
      visitMillBlock(io, mop->millParams->cut);
      reservedArea(io);
      visitMillBlock(io, mop->millParams->engRet);
      reservedArea(io);
      visitClearance(io, *mop->clearance);
      reservedArea(io);
      break;
    case MOP_CLASS_DRILLING:
    case MOP_CLASS_TURN_DRILLING:
      if ((status = allocZeroed(&mop->holeCycle)) != ST_OK || (status = allocZeroed(&mop->holeEngRet)) != ST_OK ||
          (status = allocZeroed(&mop->clearance)) != ST_OK)
        return status;
      visitHoleCycle(io, *mop->holeCycle);
      reservedArea(io);
      visitHoleEngRet(io, *mop->holeEngRet);
      reservedArea(io);
      visitClearance(io, *mop->clearance);
      reservedArea(io);
      break;
    case MOP_CLASS_TURNING:
      if ((status = allocZeroed(&mop->turnParams)) != ST_OK || (status = allocZeroed(&mop->turnClearance)) != ST_OK)
        return status;
      // Must keep the sequence of the turning case in writeBlocks, including the single reserved
      // area after the first two parts.
      visitTurnCut(io, mop->turnParams->cut);
      visitTurnEngRet(io, mop->turnParams->engRet);
      reservedArea(io);
      visitClearance(io, mop->turnClearance->outer);
      reservedArea(io);
      visitClearance(io, mop->turnClearance->inner);
      reservedArea(io);
      visitClearance(io, mop->turnClearance->face);
      reservedArea(io);
      break;
    default:
      break;
  }
  return io.status();
}

// Reads the stored region indices into `indices` (null: skipped).
int readRegionIndices(In &io, ElemArray *indices) {
  int32_t count = 0;
  io.i32(count);
  if (io.status() != ST_OK) return io.status();
  if (binCheckCount(io.reader(), count, 4) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  if (!indices) {
    // The indices are passed over and not left unread, so that the regions stamp after them is
    // found where it belongs.
    io.skip(static_cast<uint64_t>(count) * 4);
    return io.status();
  }
  // Elements wider than 4 bytes get the index in their first 4 bytes, the rest zero.
  const size_t width = static_cast<size_t>(indices->elemSize);
  // One cleared element is reused for each index. mopRead has refused element sizes below 4, so
  // the copy of the index fits; with elements of 8 bytes it takes bytes 0 to 3 and bytes 4 to 7
  // stay zero.
  auto *element = static_cast<unsigned char *>(std::calloc(1, width));
  if (!element) return STATUS_ERR(ST_NO_MEMORY);
  int status = ST_OK;
  for (int32_t i = 0; i < count && status == ST_OK; ++i) {
    int32_t index = 0;
    io.i32(index);
    status = io.status();
    // Leaves the loop and does not return, so that the element is freed on this path as well.
    if (status != ST_OK) break;
    std::memcpy(element, &index, sizeof index);
    status = arrayAppendElem(element, indices);
  }
  std::free(element);
  return status;
}

int readClassPart(In &io, int32_t *toolIndex, ElemArray *indices, Mop *mop) {
  // The class follows from the stored type alone. mopWrite asks mopGetClass for it, and the two
  // must agree for a given operation or the parts after the texts would be read in the wrong
  // layout.
  const int mopClass = mopGetClassOfType(mop->type);
  switch (mopClass) {
    case MOP_CLASS_MILLING:
    case MOP_CLASS_DRILLING:
    case MOP_CLASS_TURNING:
    case MOP_CLASS_TURN_DRILLING: {
      // Set for the four tooled classes and no others. In the remaining cases the caller's -1
      // stays.
      io.i32(*toolIndex);
      stampField(io, mop->toolStamp);
      if (io.status() != ST_OK) return io.status();
      int status = readBlocks(io, mopClass, mop);
      if (status != ST_OK) return status;
      if ((status = allocZeroed(&mop->feeds)) != ST_OK) return status;
      visitFeeds(io, *mop->feeds);
      if (io.status() != ST_OK) return io.status();
      if ((status = readRegionIndices(io, indices)) != ST_OK) return status;
      if ((status = allocZeroed(&mop->regions)) != ST_OK) return status;
      // The stamp is all the record holds of the regions, so the rest of this block stays zero
      // here.
      stampField(io, mop->regions->stamp);
      return io.status();
    }
    case MOP_CLASS_SETUP: {
      int status = ST_OK;
      if (mop->type == MOP_ROTATE_TABLE) {
        if ((status = allocZeroed(&mop->rotateTable)) != ST_OK) return status;
        stampField(io, mop->rotateTable->stamp);
        io.i32(mop->rotateTable->direction);
        io.f64(mop->rotateTable->angle);
      } else if (mop->type == MOP_MACHINING_COORDINATES || mop->type == MOP_TURN_MACHINE_ZERO) {
        if ((status = allocZeroed(&mop->frame)) != ST_OK) return status;
        visitFrame(io, *mop->frame);
      }
      // Follows for each setup type, including those that store nothing else.
      reservedArea(io);
      return io.status();
    }
    default:
      // Operations of any other class have no part between the texts and the list flag, not even a
      // reserved area; mopWrite does the same.
      return ST_OK;
  }
}

bool isTapCycle(int kind) { return kind == kCycleTap || kind == kCycleTurnTap; }

// Puts back what the list does not keep from the operation's own blocks: the table direction of
// a rotate-table operation and the tap type of a tapping operation. A list that needs them from
// an operation without such a block is marked out of date.
void restoreUnstoredFields(Mop *mop) {
  ClsList *list = mop->cls;
  ClsRecord *head = list ? headOf(list) : nullptr;
  if (!head) return;
  const HoleCycleParams *hole = mop->holeCycle;
  // The operation's tap type counts only if its own cycle is a tapping one. With another cycle
  // kind in the block, a tapping record in the list is treated as if there were no block.
  const bool tapping = hole && isTapCycle(hole->cycleKind);
  bool lost = false;
  ClsRecord *r = head;
  do {
    if (r->type == CLS_ROTABL && r->payload) {
      if (mop->rotateTable)
        static_cast<ClsRotabl *>(r->payload)->clockwise = mop->rotateTable->direction;
      else
        lost = true;
    } else if ((r->type == CLS_CYCLE || r->type == CLS_TURN_CYCLE) && r->payload) {
      // A turning cycle begins with the fields of a cycle.
      auto *c = static_cast<ClsCycle *>(r->payload);
      if (isTapCycle(c->kind)) {
        if (tapping)
          c->tapVariant = hole->tapType;
        else
          lost = true;
      }
    }
    // The records form a ring that leads back to the head, hence a do loop that ends there. An
    // empty list has no head and has returned above.
    r = r->next;
  } while (r != head);
  // A list whose stamp already differs from the operation's is left alone; the change is needed
  // just where equal stamps would make the list pass as current.
  if (lost && list->stamp == mop->stamp) {
    // One older than the operation (stamps start at 0).
    list->stamp = mop->stamp > 0 ? mop->stamp - 1 : 1;
    // Keeps the change counter in step with the stamp just given, which matters when 0 was turned
    // into 1.
    TRIRaiseStampCounter(list->stamp);
  }
}

}  // namespace

// ---- Cutter-location list

int clsWriteBinary(const ClsList *list, SafeWriter *file) {
  // No list or no open file counts as nothing to do and is reported as success.
  if (!list || !file || !file->file) return ST_OK;
  Out io(file);
  io.i32(list->stamp);
  io.i32(list->flags);
  io.text(list->name);
  io.f64s(list->origin);
  io.f64s(list->matrix);
  io.text(list->toolName);
  io.f64(list->toolRadius);
  io.f64(list->toolCornerRadius);
  io.f64(list->toolFluteLength);
  io.f64(list->toolTaperAngle);
  io.f64(list->toolTipAngle);
  if (io.status() != ST_OK) return STATUS_ERR(io.status());

  // The count goes in as 0 and is patched once the entries are out.
  auto failWrite = [file]() {
    // Failures of ftell and fseek do not pass through the bin functions, so they are noted in the
    // writer here. A failure it already holds is kept.
    if (file->failed == ST_OK) file->failed = ST_WRITE_FAILED;
    return STATUS_ERR(ST_WRITE_FAILED);
  };
  // The position is needed to come back to the count, so the stream must be one that can seek.
  const long countAt = std::ftell(file->file);
  if (countAt < 0) return failWrite();
  io.i32(0);
  int64_t count = 0;
  if (ClsRecord *head = headOf(list)) {
    const ClsRecord *r = head;
    do {
      bool written = false;
      writeEntry(io, r, &written);
      if (io.status() != ST_OK) return STATUS_ERR(io.status());
      // The stored count is an int32. Counting in 64 bits lets the limit be tested without the
      // counter itself overflowing. A record that writeEntry left out does not count: 5 records
      // with one MOTION/START give 4.
      if (written && ++count > INT32_MAX) return failWrite();
      r = r->next;
    } while (r != head);
  }
  if (io.status() != ST_OK) return STATUS_ERR(io.status());
  const long endAt = std::ftell(file->file);
  if (endAt < 0 || std::fseek(file->file, countAt, SEEK_SET) != 0) return failWrite();
  // Overwrites the 0 put there before the entries, with a field of the same size, so the first
  // entry is not touched.
  io.i32(static_cast<int32_t>(count));
  if (io.status() != ST_OK) return STATUS_ERR(io.status());
  // Back to the end of the list, or whatever the caller writes next would land on top of the
  // entries.
  if (std::fseek(file->file, endAt, SEEK_SET) != 0) return failWrite();
  return ST_OK;
}

int clsReadBinary(BinReader *file, ClsList **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // Success without a list: *out is not touched, so a caller has to set it to null beforehand, as
  // mopRead does.
  if (!file || !file->file) return ST_OK;
  auto *list = static_cast<ClsList *>(std::calloc(1, sizeof(ClsList)));
  if (!list) return STATUS_ERR(ST_NO_MEMORY);
  In io(file);
  const int status = readList(io, list);
  if (status != ST_OK) {
    // Releases the header and the records appended before the error; *out is set only after a
    // complete read.
    clsFree(&list);
    return STATUS_ERR(status);
  }
  *out = list;
  return ST_OK;
}

// ---- Operation record

int mopWrite(SafeWriter *stream, int withToolpath, const Mop *mop, int toolIndex, const ElemArray *regionIndices) {
  if (!mop || !stream || !stream->file) return STATUS_ERR(ST_BAD_ARGS);
  const int32_t indexCount = arrayCountElem(regionIndices);
  // Each element must hold an int32 at its start. This is tested before the first byte goes out,
  // so bad arguments leave the stream as it was.
  if (indexCount > 0 && (regionIndices->elemSize < 4 || !regionIndices->data)) return STATUS_ERR(ST_BAD_ARGS);
  Out io(stream);
  writeTexts(io, mop);
  const int mopClass = mopGetClass(mop);
  switch (mopClass) {
    case MOP_CLASS_MILLING:
    case MOP_CLASS_DRILLING:
    case MOP_CLASS_TURNING:
    case MOP_CLASS_TURN_DRILLING: {
      static const MopFeeds kNoFeeds{};
      io.i32(toolIndex);
      io.i32(mop->toolStamp);
      writeBlocks(io, mopClass, mop);
      visitFeeds(io, mop->feeds ? *mop->feeds : kNoFeeds);
      io.i32(indexCount);
      const auto *data = static_cast<const unsigned char *>(indexCount > 0 ? regionIndices->data : nullptr);
      for (int32_t i = 0; i < indexCount; ++i) {
        int32_t index = 0;
        // Steps by the element size and takes the first 4 bytes: with elements of 16 bytes, index
        // 2 is read at offset 32. Copying avoids any demand on alignment.
        std::memcpy(&index, data + static_cast<size_t>(i) * static_cast<size_t>(regionIndices->elemSize),
                    sizeof index);
        io.i32(index);
      }
      // A missing regions block is stored as stamp 0 and comes back as a block with that stamp.
      io.i32(mop->regions ? mop->regions->stamp : 0);
      break;
    }
    case MOP_CLASS_SETUP:
      if (mop->type == MOP_ROTATE_TABLE) {
        static const RotateTableParams kNoRotate{};
        const RotateTableParams &t = mop->rotateTable ? *mop->rotateTable : kNoRotate;
        io.i32(t.stamp);
        io.i32(t.direction);
        io.f64(t.angle);
      } else if (mop->type == MOP_MACHINING_COORDINATES || mop->type == MOP_TURN_MACHINE_ZERO) {
        static const PlaneFrame kNoFrame{};
        visitFrame(io, mop->frame ? *mop->frame : kNoFrame);
      }
      reservedArea(io);
      break;
    default:
      break;
  }
  // The flag is 0 both when the list was not asked for and when there is none; a reader cannot
  // tell the two apart.
  const bool withList = withToolpath && mop->cls;
  io.i32(withList ? 1 : 0);
  // clsWriteBinary starts an Out of its own with a fresh status, so an error held by this one must
  // be returned before the list is begun.
  if (io.status() != ST_OK) return STATUS_ERR(io.status());
  return withList ? clsWriteBinary(mop->cls, stream) : ST_OK;
}

int mopRead(BinReader *stream, int withToolpath, int *toolIndex, ElemArray *regionIndices, Mop **out) {
  if (!stream || !stream->file || !out) return STATUS_ERR(ST_BAD_ARGS);
  if (regionIndices && regionIndices->elemSize < 4) return STATUS_ERR(ST_BAD_ARGS);
  Mop *mop = nullptr;
  int status = allocZeroed(&mop);
  if (status != ST_OK) return status;
  // Emptied before the first field is read, so the caller's earlier content is gone even if the
  // read fails.
  if (regionIndices) arrayClearElem(regionIndices);
  In io(stream);
  int32_t storedToolIndex = -1;   // records without a tool index name no tool
  readTexts(io, mop);
  status = io.status();
  if (status == ST_OK) status = readClassPart(io, &storedToolIndex, regionIndices, mop);
  int32_t hasList = 0;
  if (status == ST_OK) {
    io.i32(hasList);
    status = io.status();
    // The flag is written as 0 or 1, so another value means that the stream is damaged or was read
    // out of step, and no list is attempted.
    if (status == ST_OK && hasList != 0 && hasList != 1) status = STATUS_ERR(ST_READ_FAILED);
  }
  if (status == ST_OK && hasList == 1) {
    // A list stored without being wanted is still read, so the stream stays in step.
    ClsList *list = nullptr;
    status = clsReadBinary(stream, &list);
    if (status == ST_OK && withToolpath)
      mop->cls = list;
    else
      clsFree(&list);
  }
  if (status == ST_OK) status = stockSnapshotCreate(&mop->snapshot);
  // Failures after the operation was allocated meet here: the indices gathered so far are dropped,
  // the operation is freed, and *out and *toolIndex stay as the caller left them.
  if (status != ST_OK) {
    if (regionIndices) arrayClearElem(regionIndices);
    mopFree(&mop);
    return STATUS_ERR(status);
  }
  // Has to come after the list has been attached and the operation's own blocks have been read,
  // since it copies from the blocks into the list. Without a list it does nothing.
  restoreUnstoredFields(mop);
  if (toolIndex) *toolIndex = storedToolIndex;
  *out = mop;
  return ST_OK;
}
