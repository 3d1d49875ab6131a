#include "post/postrecord.h"

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/numtext.h"
#include "core/ring.h"
#include "core/status.h"
#include "post/PostCommand.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/postarc.h"
#include "post/postblock.h"
#include "post/postcycle.h"
#include "post/postcls.h"
#include "post/postenv.h"
#include "post/postmotion.h"
#include "post/postnum.h"
#include "post/postrotary.h"
#include "post/postword.h"
#include "post/ppg.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>

namespace {

PostVar *slot(int s) { return g_postVarSlots.var[s]; }

void raiseCounter(PostVar *var) {
  if (var) TabSetInt(var, var->intValue < INT32_MAX ? var->intValue + 1 : INT32_MAX);
}

void addWarnings(int32_t count) {
  PostVar *warnings = slot(PVS_TRANS_WARNING);
  if (!warnings || count <= 0) return;
  const int64_t sum = int64_t(warnings->intValue) + count;
  TabSetInt(warnings, sum > INT32_MAX ? INT32_MAX : int32_t(sum));
}

void copyText(char *field, size_t size, const char *text) {
  const size_t n = strnlen(text, size - 1);
  std::memcpy(field, text, n);
  field[n] = '\0';
}

// ---- Cycles

// The cycle blocks of a hole (with xyOnly only its X and Y words): the number written minus one,
// -1 when no cycle is active.
int cyclePointOutput(PostClContext *c) {
  const PostVar *type = slot(PVS_CYCL_TYPE);
  if (!type || type->intValue == 0) return -1;  // no cycle: the usual move, without a call
  return postCyclePoint(c->state->xyOnly, c->post, c->table, c->nc, c->listFile);
}

// 0 when the next hole was merged into the active cycle, -1 otherwise.
int cycleLookAhead(PostClContext *c) { return postCycleLookAhead(c->post, c->list); }

// ---- Moves

int writeMotion(PostClContext *c) { return postWriteMotion(c->post, c->table, c->nc, c->listFile); }

int writeToolAxis(PostClContext *c) {
  const PostClsList *l = c->list;
  const Point3 axis = {l->rotaryAxis[0], l->rotaryAxis[1], l->rotaryAxis[2]};
  return postWriteToolAxisBlocks(c->state->angleUnchanged, c->state->angleModal, &axis, c->post, c->table, c->nc,
                                 c->listFile);
}

// The output after a move handler set the coordinates. `changed`: the axes the move changed;
// writeMove writes the move's own blocks. The number of blocks written for the move (a tool change
// counts as one), 0 or less when none; *cycle (may be null) is set when cycle blocks were written.
int moveOutput(PostClContext *c, int changed, int (*writeMove)(PostClContext *), bool *cycle = nullptr) {
  ClFileState *st = c->state;
  if (cycle) *cycle = false;
  const PostVar *tool = slot(PVS_TOOL_NUM);  // the tool-change macro waits for a new tool
  if (tool && tool->modalState == PV_PENDING && postWriteToolChange(c->post, c->table, c->nc, c->listFile) > 0) {
    postForgetModalAxes(c->post);
    postWriteSpindleBlock(c->post, c->table, c->nc, c->listFile);
    writeMove(c);
    return 1;
  }
  if (changed == 0) return 0;
  // The spindle block waits for a move: seldom, so it is asked here first.
  if (const PostVar *spindle = slot(PVS_SPINDLE_BLK); spindle && spindle->modalState == PV_PENDING)
    postWriteSpindleBlock(c->post, c->table, c->nc, c->listFile);
  const int cycleBlocks = cyclePointOutput(c) + 1;
  int written = cycleBlocks;
  if (cycleBlocks < 2) written += writeMove(c);
  if (cycle) *cycle = cycleBlocks > 0;
  if (c->post->CYCLES.Optimize != 0 && st->cycleActive == 1) st->xyOnly = cycleLookAhead(c) == 0 ? 1 : 0;
  return written;
}

// A statement that cannot be posted: warned in the list file, counted and named for the console
// with its record number.
void unposted(PostClContext *c, int32_t number, const std::string &statement, const char *reason) {
  if (c->listFile) numtextPrint(c->listFile, "*** Warning: %s: the statement is not posted\n", reason);
  raiseCounter(slot(PVS_TRANS_WARNING));
  PostUnposted *u = c->unposted;
  if (!u) return;
  if (u->count < INT32_MAX) ++u->count;
  if (u->named.size() < kPostUnpostedNamed)
    u->named.push_back(numtextString("record %d: %s (%s)", int(number), statement.c_str(), reason));
}

// ---- Record handlers

int handleRapid(PostClContext *c, PostClsRecord *) {
  clsPostEchoRapid(nullptr, c->listFile);
  postRapid(c->post);
  return ST_OK;
}

int handleFedrat(PostClContext *c, PostClsRecord *record) {
  const auto *p = static_cast<const PostClsFeedRate *>(record->payload);
  clsPostEchoFedrat(p, c->listFile);
  if (postFeedRate(p, c->post, c->listFile) == 1 || c->post->GENERAL.ModalFeedrate == 0)
    postWriteFeedBlock(c->post, c->table, c->nc, c->listFile);
  return ST_OK;
}

// "%f" of a value, as the C library prints it in the C locale: the exact value rounded to six
// decimals, an exact half to even. Below 1e9 the value times 10^6 is held exactly by a product and
// its error; larger values take the long way.
char *printFixed6(char *at, char *end, double value) {
  if (std::fabs(value) < 1e9) {
    const double product = value * 1e6;
    const double error = std::fma(value, 1e6, -product);
    double n = std::nearbyint(product);  // to nearest, halves to even
    const double offset = product - n;   // exact
    if (offset == 0.5 && error > 0.0) n += 1.0;
    if (offset == -0.5 && error < 0.0) n -= 1.0;
    const int64_t units = int64_t(std::fabs(n));
    char *p = at;
    if (std::signbit(value) && units != 0) *p++ = '-';  // a value that rounds to zero is written as zero
    p = std::to_chars(p, end, units / 1000000).ptr;
    *p++ = '.';
    int64_t fraction = units % 1000000;
    for (int i = 5; i >= 0; --i) {
      p[i] = char('0' + fraction % 10);
      fraction /= 10;
    }
    return p + 6;
  }
  auto result = std::to_chars(at, end, value, std::chars_format::fixed, 6);
  return result.ec == std::errc() ? result.ptr : at;
}

// The echo of a GOTO record (the text of clsPostEchoGoto, without a trip through printf: it is
// the most frequent line of a list file).
void echoGoto(const PostClsPoint *p, FILE *list) {
  if (!list || !p) return;
  const double v[3] = {p->x, p->y, p->z};
  if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
    clsPostEchoGoto(p, list);
    return;
  }
  char buf[3 * 330 + 8];
  char *const end = buf + sizeof buf;
  char *at = buf;
  std::memcpy(at, "GOTO/", 5);
  at += 5;
  for (int i = 0; i < 3; ++i) {
    at = printFixed6(at, end - 2, v[i]);
    *at++ = i < 2 ? ',' : '\n';
  }
  fwrite_unlocked(buf, 1, size_t(at - buf), list);
}

// True while the motion code is the arc, helix or spiral code of a CIRCLE not yet written.
bool arcPending() {
  const PostVar *gcode = slot(PVS_G_CODE);
  if (!gcode) return false;
  const std::string_view t = gcode->text;  // a view compares the lengths first
  return t == "[CCW_ARC]" || t == "[CW_ARC]" || t == "[HELIX_CCW_ARC]" || t == "[HELIX_CW_ARC]" ||
         t == "[SPIRAL_CCW_ARC]" || t == "[SPIRAL_CW_ARC]";
}

// The output position of the last move, absolute.
void lastPosition(double out[3]) {
  static constexpr int kAbs[3] = {PVS_NEXT_ABS_X, PVS_NEXT_ABS_Y, PVS_NEXT_ABS_Z};
  for (int a = 0; a < 3; ++a) {
    const PostVar *v = slot(kAbs[a]);
    out[a] = v ? v->realValue : 0.0;
  }
}

// postRoundTolerance of a number of places, kept for the places asked for last: a move asks for
// the same places as the move before.
double roundTolerance(int places) {
  thread_local int lastPlaces = INT_MIN;
  thread_local double last = 0.0;
  if (places != lastPlaces) {
    last = postRoundTolerance(places);
    lastPlaces = places;
  }
  return last;
}

// One point of a straight or circular move: the coordinates, then the blocks. A move that goes
// somewhere and writes no block, or leaves out the word of an axis it moves along, is reported
// (a canned cycle writes its holes in its own words).
void postPoint(PostClContext *c, double x, double y, double z) {
  static constexpr int kNext[3] = {PVS_NEXT_X, PVS_NEXT_Y, PVS_NEXT_Z};
  ClFileState *st = c->state;
  double before[3], after[3];
  lastPosition(before);
  const bool arc = arcPending();
  int changed = postGoto(x, y, z, st->zScale, st->notFirstMove, c->post);
  // The end of a full circle is its start: the arc is a move all the same.
  if (changed == 0 && arc) changed = 1;
  lastPosition(after);
  st->moveFlags = 0;
  bool cycle = false;
  const int written = moveOutput(c, changed, writeMotion, &cycle);
  // Whether an axis moved is asked only where it decides: a move that wrote nothing, or an axis
  // whose word is still pending.
  const PostDefinition *post = c->post;
  auto movedAlong = [&](int a) {
    return std::fabs(after[a] - before[a]) > roundTolerance(post->MOTION.NumOfDecimalPlaces);
  };
  bool lost = false;
  if (written <= 0) {
    lost = arc || movedAlong(0) || movedAlong(1) || movedAlong(2);
  } else {
    for (int a = st->polarXY ? 2 : 0; a < 3 && !lost && !cycle; ++a) {
      const PostVar *next = slot(kNext[a]);
      lost = next && next->modalState == PV_PENDING && movedAlong(a);
    }
  }
  if (st->notFirstMove && lost) {
    unposted(c, st->statement, numtextString("GOTO/%f,%f,%f", x, y, z),
             "no block of the post definition writes this move");
  }
  st->notFirstMove = 1;
  st->lastPoint[0] = x;
  st->lastPoint[1] = y;
  st->lastPoint[2] = z;
  st->havePoint = 1;
}

// The CIRCLE waiting in the state, from the last point to p, as straight moves whose chords stay
// within the arc tolerance; false when the arc has no shape (the caller reports it).
bool postArcAsLines(PostClContext *c, const PostClsPoint *p) {
  ClFileState *st = c->state;
  if (!st->havePoint) return false;
  const double *q = st->arc;
  const double cx = q[0], cy = q[1], cz = q[2];
  double nx = q[3], ny = q[4], nz = q[5];
  const double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(nl > 1e-12)) return false;
  nx /= nl, ny /= nl, nz /= nl;
  const double *s = st->lastPoint;
  // Start and end relative to the centre, split into the part along the axis and the part in the
  // plane of the arc.
  const double s0[3] = {s[0] - cx, s[1] - cy, s[2] - cz};
  const double e0[3] = {p->x - cx, p->y - cy, p->z - cz};
  const double hs = s0[0] * nx + s0[1] * ny + s0[2] * nz, he = e0[0] * nx + e0[1] * ny + e0[2] * nz;
  const double u[3] = {s0[0] - hs * nx, s0[1] - hs * ny, s0[2] - hs * nz};
  const double v[3] = {e0[0] - he * nx, e0[1] - he * ny, e0[2] - he * nz};
  const double rs = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const double re = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(rs > 1e-9) || !(re > 1e-9) || !std::isfinite(rs + re + hs + he)) return false;
  const double ux = u[0] / rs, uy = u[1] / rs, uz = u[2] / rs;
  // w = n x u: the direction the arc turns to from its start.
  const double wx = ny * uz - nz * uy, wy = nz * ux - nx * uz, wz = nx * uy - ny * ux;
  double sweep = std::atan2(v[0] * wx + v[1] * wy + v[2] * wz, v[0] * ux + v[1] * uy + v[2] * uz);
  if (sweep <= 1e-9) sweep += 2.0 * std::numbers::pi;  // the end at the start: a full turn
  if ((st->arcFlags & kPostMoveHelix) && st->helix[0] > 1e-12) {
    // Whole turns of a helix that the end point cannot show.
    const double turns = std::floor((2.0 * std::numbers::pi * st->helix[1] / st->helix[0] - sweep) /
                                        (2.0 * std::numbers::pi) + 0.5);
    if (turns > 0.0 && turns < 1e4) sweep += turns * 2.0 * std::numbers::pi;
  }
  const double t = std::min(st->arcTolerance, std::max(rs, re) * 0.5);
  const double step = 2.0 * std::acos(1.0 - t / std::max(rs, re));
  const double pieces = std::ceil(sweep / step);
  const int n = pieces < 1.0 ? 1 : pieces > kPostMaxArcPieces ? int(kPostMaxArcPieces) : int(pieces);
  for (int k = 1; k < n; ++k) {
    const double f = double(k) / n, angle = sweep * f;
    const double r = rs + (re - rs) * f, h = hs + (he - hs) * f;
    const double ca = r * std::cos(angle), sa = r * std::sin(angle);
    postPoint(c, cx + ca * ux + sa * wx + h * nx, cy + ca * uy + sa * wy + h * ny, cz + ca * uz + sa * wz + h * nz);
  }
  return true;
}

// The CIRCLE waiting for its end point p, as straight moves up to it.
[[gnu::noinline]] void linearArcTo(PostClContext *c, const PostClsPoint *p) {
  ClFileState *st = c->state;
  st->linearArc = 0;
  if (!postArcAsLines(c, p)) {
    const double *q = st->arc;
    unposted(c, st->arcStatement,
             numtextString("CIRCLE/%f,%f,%f,%f,%f,%f,%f", q[0], q[1], q[2], q[3], q[4], q[5], q[6]),
             "the arc has no start point or no shape: its end is reached in a straight move");
  }
}

// Inline: the main pass calls it for most records.
[[gnu::always_inline]] inline int handleGoto(PostClContext *c, PostClsRecord *record) {
  const auto *p = static_cast<const PostClsPoint *>(record->payload);
  if (c->listFile) echoGoto(p, c->listFile);
  if (!p) return ST_OK;
  if (c->state->linearArc) linearArcTo(c, p);
  postPoint(c, p->x, p->y, p->z);
  return ST_OK;
}

int handlePaint(PostClContext *c, PostClsRecord *record) {
  clsPostEchoPaint(static_cast<const PostClsPaint *>(record->payload), c->listFile);
  return ST_OK;
}

int handlePostWord(PostClContext *c, PostClsRecord *record) {
  const auto *p = static_cast<const PostClsPostWord *>(record->payload);
  clsPostEchoPostWord(p, c->listFile);
  if (!p) return ST_OK;
  if (std::strcmp(p->major, "CUTCOM") == 0) {
    postCutterCompensation(p, c->post, c->table, c->nc, c->listFile);
    return ST_OK;
  }
  if (postPostWord(c->state->toolNumbers, p, c->post, c->table) == ST_NO_MEMORY) return STATUS_ERR(ST_NO_MEMORY);
  postWriteCoolantNow(c->post, c->table, c->nc, c->listFile);
  postWriteComment(c->post, c->table, c->nc, c->listFile);
  return ST_OK;
}

int handleFedset(PostClContext *c, PostClsRecord *record) {
  const auto *p = static_cast<const PostClsFeedSet *>(record->payload);
  clsPostEchoFedset(p, c->listFile);
  postFeedSet(p, c->post);
  return ST_OK;
}

// STKBOX and TLCHPT (handled by the first pass) and any other record: an empty line.
int handleOther(PostClContext *c, PostClsRecord *) {
  if (c->listFile) std::fputc('\n', c->listFile);
  return ST_OK;
}

void warn(FILE *list, const char *text) {
  if (list) numtextPrint(list, "*** Warning: %s\n", text);
  raiseCounter(slot(PVS_TRANS_WARNING));
}

// True when the post definition has a block for the arc of this CIRCLE (its plane as the CIRCLE
// handler will choose it; a helix or a spiral with the move flags).
bool hasArcBlock(const PostDefinition *post, int moveFlags, const PostClsCircle *circle) {
  int plane = post->CIRCLE.ActivePlane;
  if (slot(PVS_CIR_PLANE)) plane = circle->i != 0.0 ? 2 : circle->j != 0.0 ? 1 : 0;
  const PostHelixSpiral &h = post->HELIXSPIRAL;
  const PostCircle &ci = post->CIRCLE;
  const PtrArray *const helix[3] = {h.BlockXYHelix, h.BlockZXHelix, h.BlockYZHelix};
  const PtrArray *const spiral[3] = {h.BlockXYSpiral, h.BlockZXSpiral, h.BlockYZSpiral};
  const PtrArray *const arc[3] = {ci.BlockXY, ci.BlockZX, ci.BlockYZ};
  const int at = plane == 1 || plane == 2 ? plane : 0;
  const PtrArray *macro = (moveFlags & kPostMoveHelix)    ? helix[at]
                          : (moveFlags & kPostMoveSpiral) ? spiral[at]
                                                          : arc[at];
  for (int i = 0; macro && i < macro->count; ++i) {
    const char *line = static_cast<const char *>(macro->data[i]);
    if (line && *line) return true;
  }
  return false;
}

int handleCircle(PostClContext *c, PostClsRecord *record) {
  const auto *p = static_cast<const PostClsCircle *>(record->payload);
  clsPostEchoCircle(p, c->listFile);
  ClFileState *st = c->state;
  st->linearArc = 0;
  if (p && !hasArcBlock(c->post, st->moveFlags, p)) {
    // The arc goes out as straight moves with the GOTO of its end; the motion code stays.
    st->linearArc = 1;
    const double q[7] = {p->x, p->y, p->z, p->i, p->j, p->k, p->radius};
    std::memcpy(st->arc, q, sizeof q);
    st->arcFlags = st->moveFlags;
    st->arcStatement = st->statement;
    if (c->listFile)
      numtextPrint(c->listFile, "*** Warning: no arc block for this plane: the arc is written as lines\n");
    raiseCounter(slot(PVS_TRANS_WARNING));
    return ST_OK;
  }
  postCircle(st->moveFlags, p, c->post);
  return ST_OK;
}

// The echo of HELIX, SPIRAL and CYCLE/THREAD leaves its line open; it is closed here.
void closeLine(FILE *list) {
  if (list) std::fputc('\n', list);
}

int handleHelix(PostClContext *c, PostClsRecord *record) {
  const auto *p = static_cast<const PostClsHelix *>(record->payload);
  clsPostEchoHelix(p, c->listFile);
  closeLine(c->listFile);
  postHelix(p, c->post, c->listFile);
  c->state->moveFlags |= kPostMoveHelix;
  if (p) {
    c->state->helix[0] = p->lead;
    c->state->helix[1] = p->depth;
  }
  return ST_OK;
}

int handleSpiral(PostClContext *c, PostClsRecord *record) {
  const auto *p = static_cast<const PostClsSpiral *>(record->payload);
  clsPostEchoSpiral(p, c->listFile);
  closeLine(c->listFile);
  postSpiral(p, c->post, c->listFile);
  c->state->moveFlags |= kPostMoveSpiral;
  return ST_OK;
}

int handleGotoAxis(PostClContext *c, PostClsRecord *record) {
  const auto *p = static_cast<const PostClsPointAxis *>(record->payload);
  clsPostEchoGotoAxis(p, c->listFile);
  if (!p) return ST_OK;
  ClFileState *st = c->state;
  int changed = postGotoToolAxis(p, c->list, st->notFirstMove, c->post, &st->angleUnchanged);
  st->notFirstMove = 1;
  st->lastPoint[0] = p->x;
  st->lastPoint[1] = p->y;
  st->lastPoint[2] = p->z;
  st->havePoint = 1;
  // A move that only turns the tool axis is a move all the same.
  if (changed == 0 && st->angleUnchanged == 0) changed = 1;
  moveOutput(c, changed, writeToolAxis);
  return ST_OK;
}

int handleRotabl(PostClContext *c, PostClsRecord *record) {
  const auto *p = static_cast<const PostClsRotary *>(record->payload);
  clsPostEchoRotabl(p, c->listFile);
  if (!p) return ST_OK;
  postRotaryTable(p, c->post);
  postWriteRotaryTableBlocks(c->post, c->table, c->nc, c->listFile);
  return ST_OK;
}

int handleRothed(PostClContext *c, PostClsRecord *record) {
  const auto *p = static_cast<const PostClsRotary *>(record->payload);
  clsPostEchoRothed(p, c->listFile);
  if (!p) return ST_OK;
  postRotaryHead(p, c->post);
  postWriteRotaryHeadBlocks(c->post, c->table, c->nc, c->listFile);
  return ST_OK;
}

int handleCycle(PostClContext *c, PostClsRecord *record) {
  const auto *p = static_cast<const PostClsCycle *>(record->payload);
  closeLine(c->listFile);  // the record number only
  if (!p) return ST_OK;
  if (postCycle(p, c->post, c->listFile, &c->state->cycleActive) == -2)
    warn(c->listFile, "cycle kind not supported: its holes are posted as moves");
  postCycleOff(c->post, c->table, c->nc, c->listFile);
  return ST_OK;
}

int handleThread(PostClContext *c, PostClsRecord *record) {
  const auto *p = static_cast<const PostClsThread *>(record->payload);
  clsPostEchoThread(p, c->listFile);
  closeLine(c->listFile);
  if (!p) return ST_OK;
  if (postThreadCycle(&c->state->recordNumber, c->list, p, c->post, c->table, c->nc, c->listFile) == -2)
    warn(c->listFile, "thread kind not supported: its moves are posted as they are");
  postThreadEnd(c->post, c->table);
  return ST_OK;
}

// The handler of each record type.
PostRecordHandler handlerOf(int type) {
  switch (type) {
    case PCLS_RAPID: return handleRapid;
    case PCLS_FEDRAT: return handleFedrat;
    case PCLS_GOTO: return handleGoto;
    case PCLS_PAINT: return handlePaint;
    case PCLS_POST_WORD: return handlePostWord;
    case PCLS_FEDSET: return handleFedset;
    case PCLS_CIRCLE: return handleCircle;
    case PCLS_HELIX: return handleHelix;
    case PCLS_SPIRAL: return handleSpiral;
    case PCLS_GOTO_AXIS: return handleGotoAxis;
    case PCLS_ROTABL: return handleRotabl;
    case PCLS_ROTHED: return handleRothed;
    case PCLS_CYCLE: return handleCycle;
    case PCLS_THREAD: return handleThread;
    default: return handleOther;
  }
}

// ---- The per-file steps

// Reads the LINTOL tolerance: values at or below 0 are ignored and very small ones raised, each
// with a warning. 0 when there is nothing to subdivide.
double lintolTolerance(FILE *list) {
  std::string text;
  if (!postEnvGet("LINTOL", &text)) return 0.0;
  double t = postnumParseReal(text);
  if (!(t > 0.0)) {
    if (list) numtextPrint(list, "*** Warning: LINTOL %s ignored: the tolerance must be above 0\n", text.c_str());
    raiseCounter(slot(PVS_TRANS_WARNING));
    return 0.0;
  }
  if (t < kPostMinLintol) {
    if (list) numtextPrint(list, "*** Warning: LINTOL %s raised to %g\n", text.c_str(), kPostMinLintol);
    raiseCounter(slot(PVS_TRANS_WARNING));
    t = kPostMinLintol;
  }
  return t;
}

template <class F>
void forEachRecord(PostClsList *list, F f) {
  void *head = list->records;
  if (!head) return;
  void *at = head;
  do {
    auto *record = static_cast<PostClsRecord *>(at);
    at = record->next;
    f(record);
  } while (at != head);
}

int firstPass(PostClContext *c) {
  ClFileState *st = c->state;
  int status = ST_OK;
  forEachRecord(c->list, [&](PostClsRecord *record) {
    // Most records are moves: the type is asked first.
    const int type = record->type;
    if (type != PCLS_STKBOX && type != PCLS_TLCHPT && type != PCLS_POST_WORD) return;
    if (status != ST_OK || !record->payload) return;
    switch (type) {
      case PCLS_STKBOX: {
        const auto *box = static_cast<const PostClsStockBox *>(record->payload);
        clsPostEchoStkbox(box, c->listFile);
        postSetStock(box, c->post);
        break;
      }
      case PCLS_TLCHPT: {
        const auto *point = static_cast<const PostClsPoint *>(record->payload);
        clsPostEchoTlchpt(point, c->listFile);
        postSetToolChangePoint(point, c->post);
        break;
      }
      case PCLS_POST_WORD: {
        const auto *word = static_cast<const PostClsPostWord *>(record->payload);
        if (std::strcmp(word->major, "PARTNO") == 0) {
          copyText(st->partNumber, sizeof st->partNumber, word->minor);
          PpgTabUtilSetPartNo(word->minor, c->table);
        } else if (std::strcmp(word->major, "PARTNM") == 0) {
          copyText(st->partName, sizeof st->partName, word->minor);
          PpgTabUtilSetPartName(word->minor, c->table);
          PpgTabUtilSetPartFile(word->minor, c->table);
        } else if (std::strcmp(word->major, "LOADTL") == 0) {
          PpgTabUtilUpdateTable(c->post, PUP_TOOL_LOAD, &c->table);
          ToolLoadWord load;
          PostCommandInitToolLoad(&load);
          int state = 0;
          status = PostCommandParseToolLoad(word->minor, &load, &state);
          if (status != ST_OK) return;
          if (st->firstToolSeen == 0) {
            PpgTabUtilSetFirstTool(load.toolNumber, c->table);
            st->firstToolSeen = 1;
          }
          const int32_t tool = load.toolNumber;
          status = arrayAppendElem(&tool, st->toolNumbers);
        }
        break;
      }
      default:
        break;
    }
  });
  return status;
}

bool isIdentityFrame(const PostClsList *list) {
  for (int i = 0; i < 9; ++i) {
    if (std::fabs(list->matrix[i] - (i % 4 == 0 ? 1.0 : 0.0)) > 1e-6) return false;
  }
  for (double o : list->origin) {
    if (std::fabs(o) > 1e-6) return false;
  }
  return true;
}

// Moves every point, tool-axis point and circle centre of the list by d.
void shiftPoints(PostClsList *list, double dx, double dy, double dz) {
  forEachRecord(list, [&](PostClsRecord *record) {
    if (!record->payload) return;
    double *p = nullptr;
    switch (record->type) {
      case PCLS_GOTO: p = &static_cast<PostClsPoint *>(record->payload)->x; break;
      case PCLS_GOTO_AXIS: p = &static_cast<PostClsPointAxis *>(record->payload)->x; break;
      case PCLS_CIRCLE: p = &static_cast<PostClsCircle *>(record->payload)->x; break;
      default: return;
    }
    p[0] += dx;
    p[1] += dy;
    p[2] += dz;
  });
}

// ZQPOST_WCS: the moves are brought through the file's MSYS frame with the tool length.
void applyWorkFrame(PostClsList *list) {
  if (!postEnvGet("ZQPOST_WCS", nullptr) || isIdentityFrame(list)) return;
  const PostVar *length = slot(PVS_TOOL_LENGTH);
  const double l = length && length->realValue >= 0.0 ? length->realValue : 0.0;
  const double axis[3] = {list->matrix[6], list->matrix[7], list->matrix[8]};
  shiftPoints(list, 0.0, 0.0, -l);
  clsPostApplyMsys(list);
  shiftPoints(list, l * axis[0], l * axis[1], l * axis[2]);
}

void writeRecordNumber(FILE *list, int32_t number) {
  char buf[16];
  auto result = std::to_chars(buf, buf + sizeof buf - 1, number);
  *result.ptr++ = '\t';
  fwrite_unlocked(buf, 1, size_t(result.ptr - buf), list);
}

int mainPass(PostClContext *c) {
  ClFileState *st = c->state;
  PostClsList *list = c->list;
  while (list->records) {
    // The head taken off the list (bslistPopHead's steps, inline: one for every statement).
    auto *record = static_cast<PostClsRecord *>(list->records);
    auto *next = static_cast<PostClsRecord *>(record->next);
    if (next == record) {
      list->records = nullptr;
    } else {
      auto *prev = static_cast<PostClsRecord *>(record->prev);
      prev->next = next;
      next->prev = prev;
      list->records = next;
      record->next = record;
      record->prev = record;
    }
    if (c->listFile) {
      writeRecordNumber(c->listFile, st->recordNumber);
      if (st->recordNumber < INT32_MAX) ++st->recordNumber;
    }
    // Nothing makes records once the main pass runs: a handled record's node is left unused.
    const int status = record->type == PCLS_GOTO ? handleGoto(c, record) : handlerOf(record->type)(c, record);
    if (st->statement < INT32_MAX) ++st->statement;
    if (!clsPostPayloadInline(record)) clsPostDropRecord(&record);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// Rounded and scaled coordinate of a stock or tool-change value, in the motion format.
void setScaled(int s, double value, double factor, const PostDefinition *post) {
  PostVar *var = slot(s);
  if (!var) return;
  const PostVar *units = slot(PVS_SCALE_FOR_UNITS);
  const double scale = units ? units->realValue : 0.0;
  const int n = post->MOTION.NumOfDecimalPlaces;
  postFormatMotion(var, bsRoundDigits(scale * factor * value, n), post);
}

// True when a motion block writes the XY position in polar words (length and angle).
bool polarBlocks(const PostDefinition *post) {
  auto polar = [](const char *text) {
    return text && (std::strstr(text, "[NEXT_NONMDL_L]") || std::strstr(text, "[NEXT_NONMDL_E]"));
  };
  if (polar(post->MOTION.LinearBlock.c_str())) return true;
  for (const PtrArray *macro : {post->MOTION.RapidBlock, post->CIRCLE.BlockXY, post->CIRCLE.BlockZX,
                                post->CIRCLE.BlockYZ}) {
    for (int i = 0; macro && i < macro->count; ++i) {
      if (polar(static_cast<const char *>(macro->data[i]))) return true;
    }
  }
  return false;
}

// atan(y / x) as the quotient gives it: a point at x = 0 has +-90 degrees (by the signs of the
// infinite quotient), the origin no angle at all.
double quotientAngle(double x, double y) {
  if (x != 0.0) return std::atan(y / x);
  if (y == 0.0) return std::numeric_limits<double>::quiet_NaN();
  return ((y > 0.0) != std::signbit(x)) ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0;
}

}  // namespace

int postProcessClFile(const char *path, PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile,
                      PostUnposted *unposted) {
  if (!path || !post) return 0;
  auto *st = static_cast<ClFileState *>(std::calloc(1, sizeof(ClFileState)));
  if (!st) return STATUS_ERR(ST_NO_MEMORY);
  if (arrayCreateElem(int(sizeof(int32_t)), 25, 25, &st->toolNumbers) != ST_OK) {
    std::free(st);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  PostClsReport report = {listFile, 0};
  PostClsList *list = clsPostReadTextFile(path, &report);
  addWarnings(report.warnings);
  if (!list) {
    if (listFile) numtextPrint(listFile, "\n\n!!!     %s cannot be read.    !!!\n\n", path);
    arrayFree(st->toolNumbers);
    std::free(st);
    return 0;
  }

  st->zScale = 1.0;
  double zScale = 1.0;
  if (postEnvGetReal("ZQPOST_ZSCALEFACTOR", &zScale)) st->zScale = zScale;
  int32_t angleModal = 0;
  if (postEnvGetInt("ZQPOST_ANGLE_MODAL", &angleModal)) st->angleModal = angleModal;
  int status = ST_OK;
  const double tolerance = lintolTolerance(listFile);
  if (tolerance > 0.0) status = postLinearizeSweeps(tolerance, list);

  // Arcs without a block go out as chords within LINTOL, else within the definition's resolution.
  const PostVar *units = slot(PVS_SCALE_FOR_UNITS);
  const double resolution = std::pow(10.0, -double(std::clamp(post->MOTION.NumOfDecimalPlaces, 0, 9))) /
                            (units && units->realValue > 0.0 ? units->realValue : 1.0);
  st->arcTolerance = tolerance > 0.0 ? tolerance : std::clamp(resolution, kPostMinLintol, kPostArcTolerance);
  PostClContext context = {st, list, post, table, nc, listFile, unposted};
  // Nothing changes the definition while its file is processed.
  postBlockHoldDefinition(post);
  st->polarXY = polarBlocks(post) ? 1 : 0;
  if (status == ST_OK) status = firstPass(&context);
  if (status == ST_OK) {
    applyWorkFrame(list);
    postWriteStartup(post, table, nc, listFile);
    if (PostVar *angular = slot(PVS_ROTATION_FEEDVALUE)) {
      const PostFeedrate &f = post->FEEDRATE;
      TabFormatReal(angular, f.LowValue, f.FeedNumOfDecimalPlaces, f.FeedShowTrailingZeros, f.FeedNumOfDecimalPlaces,
                    post->GENERAL.OutputPlusSign);
    }
    status = mainPass(&context);
  }
  postBlockHoldDefinition(nullptr);
  postFlushPolarTexts();
  clsPostFree(&list);
  arrayFree(st->toolNumbers);
  std::free(st);
  return status == ST_OK ? 1 : STATUS_ERR(ST_NO_MEMORY);
}

int postWriteToolChange(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  const PostVar *times = slot(PVS_FLG_TLCHANGETIMES);
  if (!post || !times) return 0;
  int written = 0;
  PostVar *tool = slot(PVS_TOOL_NUM);
  if (tool && tool->modalState == PV_PENDING) {
    const PtrArray *macro = times->intValue == 1 ? post->TOOLCHANGE.FirstMacro : post->TOOLCHANGE.Macro;
    written = postWriteMacro(macro, post, BK_PLAIN, table, nc, listFile);
    tool->modalState = PV_WRITTEN;
  }
  PostVar *coolant = slot(PVS_COOLANT_MODE);
  if (written > 0 && coolant && coolant->intValue == 2) {
    TabSetInt(coolant, 1);
    postWriteBlock("[CLNT_CODE]", post, postNumberedKind(post), table, nc, listFile);
  }
  return written;
}

int postWriteCoolantNow(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  PostVar *mode = slot(PVS_COOLANT_MODE);
  const PostVar *code = slot(PVS_CLNT_CODE);
  if (post && mode && mode->intValue == 3 && code) {
    TabSetInt(mode, 0);
    const std::string text = code->text;
    postWriteBlock(text, post, postNumberedEobKind(post), table, nc, listFile);
  }
  return 1;
}

int postWriteComment(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  PostVar *comment = slot(PVS_COMMENT);
  if (post && post->GENERAL.CommentOutput != 0 && comment && !comment->text.empty()) {
    const std::string text = comment->text;
    postWriteBlock(text, post, post->GENERAL.CommentSequenceMode != 0 ? BK_NUMBERED : BK_PLAIN, table, nc, listFile);
    comment->text.clear();
  }
  return 1;
}

int postCutterCompensation(const PostClsPostWord *word, const PostDefinition *post, PostVarTable *table,
                           SafeWriter *nc, FILE *listFile) {
  if (!word || !post) return 0;
  const PostToolChange &t = post->TOOLCHANGE;
  const PtrArray *macro = std::strcmp(word->minor, "LEFT") == 0    ? t.CutComLeft
                          : std::strcmp(word->minor, "RIGHT") == 0 ? t.CutComRight
                                                                   : t.CutComOff;
  postWriteMacro(macro, post, BK_EOB, table, nc, listFile);
  return 0;
}

void postSetStock(const PostClsStockBox *box, const PostDefinition *post) {
  if (!box || !post) return;
  const PostMotion &m = post->MOTION;
  const double minimum[3] = {box->minX, box->minY, box->minZ};
  const double maximum[3] = {box->maxX, box->maxY, box->maxZ};
  const double factor[3] = {m.ScaleFactorX, m.ScaleFactorY, m.ScaleFactorZ};
  static constexpr int kMin[3] = {PVS_STOCK_MIN_X, PVS_STOCK_MIN_Y, PVS_STOCK_MIN_Z};
  static constexpr int kMax[3] = {PVS_STOCK_MAX_X, PVS_STOCK_MAX_Y, PVS_STOCK_MAX_Z};
  static constexpr int kLength[3] = {PVS_STOCK_LENGTH_X, PVS_STOCK_LENGTH_Y, PVS_STOCK_LENGTH_Z};
  for (int a = 0; a < 3; ++a) {
    setScaled(kMin[a], minimum[a], factor[a], post);
    setScaled(kMax[a], maximum[a], factor[a], post);
    setScaled(kLength[a], maximum[a] - minimum[a], factor[a], post);
  }
}

void postSetToolChangePoint(const PostClsPoint *point, const PostDefinition *post) {
  if (!point || !post) return;
  const PostMotion &m = post->MOTION;
  setScaled(PVS_TOOL_CHG_PT_X, point->x, m.ScaleFactorX, post);
  setScaled(PVS_TOOL_CHG_PT_Y, point->y, m.ScaleFactorY, post);
  setScaled(PVS_TOOL_CHG_PT_Z, point->z, m.ScaleFactorZ, post);
}

int postSplitBySagitta(double tolerance, const Point3 *p, const Point3 *q, Ring *points) {
  if (!p || !q || !points) return STATUS_ERR(ST_BAD_ARGS);
  const double t = tolerance;
  Point3 at = *p;
  for (;;) {
    const double r = std::hypot(at.x, at.y);
    const double dx = q->x - at.x, dy = q->y - at.y, dz = q->z - at.z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double h2 = 2.0 * r * t - t * t;
    if (!(h2 > 0.0) || !(length > 0.0)) break;
    const double f = 2.0 * std::sqrt(h2) / length;
    if (!(f + 1e-6 <= 1.0)) break;
    at = Point3{at.x + f * dx, at.y + f * dy, at.z + f * dz};
    if (ringAppend(points, &at) != ST_OK) return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

int postSplitSegment(double tolerance, const Point3 *a, const Point3 *b, Ring **out) {
  if (!a || !b || !out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  Ring *points = nullptr;
  if (ringCreate(int(sizeof(Point3)), &points) != ST_OK) return STATUS_ERR(ST_NO_MEMORY);
  int status = ST_OK;
  const bool sameZ = std::fabs(a->z - b->z) <= 1e-6;
  const bool apart = std::hypot(b->x - a->x, b->y - a->y) > 1e-6;
  const bool turns = std::fabs(quotientAngle(a->x, a->y) - quotientAngle(b->x, b->y)) > 1e-6;
  if (sameZ && apart && turns) {
    if (std::hypot(a->x, a->y) >= std::hypot(b->x, b->y)) {
      status = postSplitBySagitta(tolerance, b, a, points);
      if (status == ST_OK) ringReverse(points);
    } else {
      status = postSplitBySagitta(tolerance, a, b, points);
    }
  }
  if (status == ST_OK && ringAppend(points, b) != ST_OK) status = STATUS_ERR(ST_NO_MEMORY);
  if (status != ST_OK) {
    ringFree(&points);
    return status;
  }
  *out = points;
  return ST_OK;
}

int postLinearizeSweeps(double tolerance, PostClsList *list) {
  if (!list) return ST_OK;
  BsList done = nullptr;
  const int count = bslistCount(list->records);
  bool runOpen = false;
  Point3 previous = {0.0, 0.0, 0.0};
  int status = ST_OK;
  for (int i = 0; i < count; ++i) {
    void *node = nullptr;
    if (bslistPopHead(&list->records, &node) != ST_OK) break;
    auto *record = static_cast<PostClsRecord *>(node);
    if (record->type != PCLS_GOTO || !record->payload) {
      bslistAppend(record, &done);
      if (record->type != PCLS_FEDRAT) runOpen = false;
      continue;
    }
    const auto *p = static_cast<const PostClsPoint *>(record->payload);
    const Point3 here = {p->x, p->y, p->z};
    if (runOpen && status == ST_OK) {
      Ring *points = nullptr;
      status = postSplitSegment(tolerance, &previous, &here, &points);
      // Every point but the last (this move's own end) becomes a new move in front of it.
      const int n = ringCount(points);
      auto *at = points ? static_cast<RingNode *>(points->used) : nullptr;
      for (int k = 0; k + 1 < n && status == ST_OK; ++k, at = at->next) {
        PostClsRecord *added = nullptr;
        status = clsPostAllocRecord(PCLS_GOTO, list, &added);
        if (status != ST_OK) break;
        const auto *q = static_cast<const Point3 *>(at->data);
        auto *payload = static_cast<PostClsPoint *>(added->payload);
        payload->x = q->x;
        payload->y = q->y;
        payload->z = q->z;
        bslistAppend(added, &done);
      }
      ringFree(&points);
    }
    runOpen = true;
    previous = here;
    bslistAppend(record, &done);
  }
  bslistAppendList(done, &list->records);
  return status == ST_OK ? ST_OK : STATUS_ERR(ST_NO_MEMORY);
}
