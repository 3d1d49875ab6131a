/*
 * Turns canned cycles and turning threads into NC blocks, with the variables behind g_postVarSlots
 * as the state shared between calls. postCycle picks a CYCL_TYPE and fills the cycle variables;
 * postCyclePoint reads them back for a hole, together with NEXT_Z, which must be set beforehand,
 * and writes the macro of that type. Switching off takes two steps: postCycle marks it as pending,
 * then postCycleOff writes the macro and resets the type. postCycleLookAhead edits the record list
 * between holes, while postThreadCycle consumes its own records and leaves the reset to
 * postThreadEnd.
 */
#include "post/postcycle.h"

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/numtext.h"
#include "core/status.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/postblock.h"
#include "post/postcls.h"
#include "post/postenv.h"
#include "post/postmotion.h"
#include "post/ppg.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// An entry may be null when the run lacks that variable, which is why put and realOf test it
// first.
PostVar *slot(int s) { return g_postVarSlots.var[s]; }

// A missing variable reads as 0.0, just like a real zero, so postCyclePoint tests its main cycle
// slots before it calculates with them.
double realOf(int s) {
  const PostVar *v = slot(s);
  return v ? v->realValue : 0.0;
}

// These values share the CYCL_TYPE numbering with the table in cycleOf. 26 is a state and not a
// cycle, so its table row is empty; 27 to 29 are the thread kinds 0 to 2 with 27 added.
constexpr int kCycleOffPending = 26;
constexpr int kThreadAutomatic = 27;
constexpr int kThreadBox = 28;
constexpr int kThreadSingle = 29;

// Formats a value (keepPoint a, trailingZeros b, decimals c) into a variable that exists.
void put(int s, double x, int a, int b, int c, const PostDefinition *post) {
  if (PostVar *v = slot(s)) TabFormatReal(v, x, a, b, c, post->GENERAL.OutputPlusSign);
}

// The code text and the hole macro of a cycle type; false for a type without them.
bool cycleOf(int type, const PostDefinition *post, const std::string **code, const PtrArray **macro) {
  const PostCycles &c = post->CYCLES;
  struct Entry {
    const std::string *code;
    const PtrArray *macro;
  };
  // The row number is the CYCL_TYPE, so this order, the numbers returned by cycleType and the
  // constants above must change together. For example, kind 2 becomes type 3, which is the Deep
  // row. The rows point into the definition, so what is handed out lives no longer than the
  // definition does.
  const Entry table[] = {
      {nullptr, nullptr},
      {&c.DrillDwell, c.DrillDwellCode},
      {&c.DrillNoDwell, c.DrillNoDwellCode},
      {&c.Deep, c.DeepCode},
      {&c.BreakChip, c.BreakChipCode},
      {&c.CounterSink, c.CounterSinkCode},
      {&c.BoreDragDwell, c.BoreDragDwellCode},
      {&c.BoreDragNoDwell, c.BoreDragNoDwellCode},
      {&c.BoreNoDragDwellOrient, c.BoreNoDragDOCode},
      {&c.BoreNoDragDwellNoOrient, c.BoreNoDragDNOCode},
      {&c.BoreNoDragNoDwellOrient, c.BoreNoDragNDOCode},
      {&c.BoreNoDragNoDwellNoOrient, c.BoreNoDragNDNOCode},
      {&c.BoreManualDwell, c.BoreManualDwellCode},
      {&c.BoreManualNoDwell, c.BoreManualNoDwellCode},
      {&c.BoreReverseDwell, c.BoreReverseDwellCode},
      {&c.BoreReverseNoDwell, c.BoreReverseNoDwellCode},
      {&c.TapClockwise, c.TapCWCode},
      {&c.TapCClockwise, c.TapCCWode},
      {&c.UDDrill01, c.UDDrill01Code},
      {&c.UDDrill02, c.UDDrill02Code},
      {&c.UDTap01, c.UDTap01Code},
      {&c.UDTap02, c.UDTap02Code},
      {&c.UDBore01, c.UDBore01Code},
      {&c.UDBore02, c.UDBore02Code},
      {&c.UDRBore01, c.UDRBore01Code},
      {&c.UDRBore02, c.UDRBore02Code},
      {nullptr, nullptr},
      {&c.TurnCycleThreadAutomatic, c.TurnCycleThreadAutomaticCode},
      {&c.TurnCycleThreadBoxCycle, c.TurnCycleThreadBoxCycleCode},
      {&c.TurnCycleThreadSingleBlock, c.TurnCycleThreadSingleBlockCode},
  };
  // On false the outputs are left untouched, so a caller that ignores the result has to start them
  // as null, as setCode does.
  if (type < 0 || type >= int(sizeof table / sizeof table[0]) || !table[type].code) return false;
  if (code) *code = table[type].code;
  if (macro) *macro = table[type].macro;
  return true;
}

// The CYCL_TYPE of a cycle kind, 0 when the kind is not supported.
int cycleType(const PostClsCycle *p) {
  // Dwell and orientation choose between variants of the same kind. Kind 12 with a dwell of 0.5
  // and no orientation gives type 9; with neither it gives 11.
  const bool dwell = p->dwell > 0.0;
  const bool orient = p->orientation > 0.0;
  switch (p->kind) {
    case 2: return 3;
    case 3: return 5;
    case 4: return 4;
    case 5: return 18;
    case 6: return 19;
    case 7: return 16;
    case 8: return 17;
    case 9: return 20;
    case 10: return 21;
    case 11: return dwell ? 6 : 7;
    case 12: return dwell ? (orient ? 8 : 9) : (orient ? 10 : 11);
    case 13: return dwell ? 12 : 13;
    case 14: return 22;
    case 15: return 23;
    case 16: return dwell ? 14 : 15;
    case 17: return 24;
    case 18: return 25;
    // A kind without a case of its own, such as -1, still works in the drill family as type 1 or
    // 2. In another family it gives 0, which postCycle turns into -2.
    default: return p->family == CYCLE_DRILL ? (dwell ? 1 : 2) : 0;
  }
}

// A null macro counts as empty. Null and empty lines are passed over here exactly as the writing
// loops do, so true means that at least one line will reach postWriteBlock.
bool hasLines(const PtrArray *macro) {
  for (int i = 0; macro && i < macro->count; ++i) {
    const char *line = static_cast<const char *>(macro->data[i]);
    if (line && *line) return true;
  }
  return false;
}

// The warning is counted even when there is no list file, and the count stays at INT32_MAX instead
// of overflowing.
void warn(FILE *listFile, const char *text) {
  if (listFile) numtextPrint(listFile, "*** Warning: %s\n", text);
  if (PostVar *w = slot(PVS_TRANS_WARNING)) TabSetInt(w, w->intValue < INT32_MAX ? w->intValue + 1 : INT32_MAX);
}

// Sets [CYCL_CODE] from the code of the type: -3 (with the message) for an empty code, or for a
// cycle without hole block, whose holes would otherwise be lost.
int setCode(PostVar *type, int t, const PostDefinition *post, FILE *listFile) {
  const std::string *code = nullptr;
  const PtrArray *macro = nullptr;
  cycleOf(t, post, &code, &macro);
  // Both failure paths clear CYCL_CODE and set the type to 0, so postCyclePoint turns down the
  // holes that follow. This path, a code without macro lines, also raises the warning count; an
  // empty code is left to the test below, which only writes the message.
  if (code && !code->empty() && !hasLines(macro)) {
    TabSetText(slot(PVS_CYCL_CODE), "");
    TabSetInt(type, 0);
    if (listFile) std::fputs("This cycle operation is not effective.\n\n", listFile);
    warn(listFile, "no block for this cycle: its holes are posted as moves");
    return -3;
  }
  if (PostVar *cyclCode = slot(PVS_CYCL_CODE)) {
    if (!code || code->empty()) {
      TabSetText(cyclCode, "");
      TabSetInt(type, 0);
      if (listFile) std::fputs("This cycle operation is not effective.\n\n", listFile);
      return -3;
    }
    TabSetText(cyclCode, *code);
  }
  // G_CODE gets the token and not the code itself; postThreadEnd later replaces it with [LINEAR]
  // in the same way.
  if (PostVar *gcode = slot(PVS_G_CODE)) TabSetText(gcode, "[CYCL_CODE]");
  return 1;
}

// Rebuilds the text from its bracketed tokens; keep(token) gives 0 drop, 1 keep the token alone,
// 2 keep it with the text in front of it. The text after the last token goes.
template <class Keep>
void filterTokens(std::string *text, Keep keep) {
  const std::string in = *text;
  std::string out;
  // Marks the end of the last token, whether that was kept or dropped, so the literal text in
  // front of a dropped token disappears with it. A bracket that is never closed ends the scan and
  // the rest is lost.
  size_t at = 0;
  for (;;) {
    const size_t open = in.find('[', at);
    if (open == std::string::npos) break;
    const size_t close = in.find(']', open + 1);
    if (close == std::string::npos) break;
    const int k = keep(std::string_view(in.data() + open, close + 1 - open));
    if (k != 0) out.append(in, k == 2 ? at : open, close + 1 - (k == 2 ? at : open));
    at = close + 1;
  }
  *text = out;
}

// Without a list file the number does not advance either.
void writeRecordNumber(FILE *list, int32_t *number) {
  if (!list) return;
  // An int32_t takes at most 11 characters, so the 14 offered to to_chars always suffice and the
  // two held back take the tab and the newline.
  char buf[16];
  auto result = std::to_chars(buf, buf + sizeof buf - 2, *number);
  *result.ptr++ = '\t';
  *result.ptr++ = '\n';
  std::fwrite(buf, 1, size_t(result.ptr - buf), list);
  if (*number < INT32_MAX) ++*number;
}

void writePlain(const PtrArray *macro, bool stripFeed, const PostDefinition *post, PostVarTable *table,
                SafeWriter *nc, FILE *listFile) {
  if (!macro) return;
  std::string text;
  for (int i = 0; i < macro->count; ++i) {
    const char *line = static_cast<const char *>(macro->data[i]);
    if (!line || !*line) continue;
    // Works on a copy because the feed words are stripped in place, and the definition's macro is
    // needed again for the next move.
    text.assign(line);
    if (stripFeed) postStripFeedWords(&text);
    postWriteBlock(text, post, BK_PLAIN, table, nc, listFile);
  }
}

bool isPostWord(const PostClsRecord *r, const char *major, const char *minor) {
  if (r->type != PCLS_POST_WORD || !r->payload) return false;
  const auto *w = static_cast<const PostClsPostWord *>(r->payload);
  // A null major accepts any major word, but the minor text must match as a whole: "ON" is found,
  // "ON,CLW" is not.
  return (!major || std::strcmp(w->major, major) == 0) && std::strcmp(w->minor, minor) == 0;
}

bool isCycleOff(const PostClsRecord *r) {
  return r->type == PCLS_CYCLE && r->payload && static_cast<const PostClsCycle *>(r->payload)->active == 0;
}

}  // namespace

int postCycle(const PostClsCycle *payload, const PostDefinition *post, FILE *listFile, int32_t *cycleActive) {
  if (cycleActive) *cycleActive = 0;
  if (!payload || !post) return -1;
  PostVar *type = slot(PVS_CYCL_TYPE);
  if (!type) return -1;
  // Nothing is written here. An active cycle only changes to the pending state, and postCycleOff
  // writes the macro when it is called. Switching off with no cycle active, or twice in a row,
  // leaves the type alone and still counts as handled.
  if (payload->active == 0) {
    if (type->intValue != 0 && type->intValue != kCycleOffPending) {
      TabSetInt(type, kCycleOffPending);
    } else if (listFile) {
      std::fputs("Previous cycle code was not found\n\n", listFile);
    }
    return 1;
  }
  const int t = cycleType(payload);
  if (t == 0) {
    TabSetInt(type, 0);
    return -2;
  }
  // This replaces a pending cycle-off as well, so postCycleOff has to run before the next cycle is
  // switched on or its macro is never written.
  TabSetInt(type, t);
  const int status = setCode(type, t, post, listFile);
  if (status != 1) return status;
  // Only an accepted cycle lets the look-ahead merge holes.
  if (cycleActive) *cycleActive = 1;

  const PostFeedrate &f = post->FEEDRATE;
  const int n = post->MOTION.NumOfDecimalPlaces;
  const int nf = f.NumOfDecimalPlaces;
  const double s = realOf(PVS_SCALE_FOR_UNITS);
  // Lengths are scaled with q, feeds with s and the feed's own factor, and angles not at all.
  // postCycleLookAhead builds the same q to compare later records with the stored values, so the
  // two must stay alike.
  const double q = s * post->MOTION.ScaleFactorZ;
  put(PVS_CYCL_CLEAR, q * payload->clearance, 1, 1, 1, post);
  put(PVS_CYCL_DEPTH, q * payload->depth, 1, 1, 1, post);
  put(PVS_CYCL_TLANGL, payload->toolAngle, 1, 1, 1, post);
  put(PVS_CYCL_DIA, q * payload->diameter, 1, 1, 1, post);
  put(PVS_CYCL_TPI, q * payload->pitch, n, n, n, post);
  if (slot(PVS_CYCL_IPR)) {
    // Guards the division by the pitch; without a pitch both variables are set to zero so that no
    // value of an earlier cycle remains.
    if (payload->pitch != 0.0) {
      put(PVS_CYCL_1_TPI, bsRoundDigits(q / payload->pitch, n), n, n, n, post);
      double feed = bsRoundDigits(realOf(PVS_SPINDLE_SPD) * q * payload->pitch * f.ScaleFactor, nf);
      // The upper limit is applied first and the lower one second. With limits of 1 and 500, a
      // calculated feed of 750 becomes 500 and the change is noted in the list file.
      for (const double limit : {f.HighValue, f.LowValue}) {
        if (limit == f.HighValue ? feed > limit : feed < limit) {
          if (listFile) numtextPrint(listFile, "Feed Rate %f -> %d\n\n", feed, int(limit));
          feed = limit;
        }
      }
      put(PVS_CYCL_IPR, feed, nf, nf, nf, post);
    } else {
      put(PVS_CYCL_IPR, 0.0, nf, nf, nf, post);
      put(PVS_CYCL_1_TPI, 0.0, n, n, n, post);
    }
  }
  // This feed is held to the same limits, but without a note in the list file. The limited value
  // goes to FEEDRATE too, so both variables agree.
  double ipm = bsRoundDigits(s * f.ScaleFactor * payload->feed, nf);
  if (ipm > f.HighValue) ipm = f.HighValue;
  if (ipm < f.LowValue) ipm = f.LowValue;
  put(PVS_CYCL_IPM, ipm, nf, nf, nf, post);
  if (PostVar *feedVar = slot(PVS_FEEDRATE)) postFormatFeed(feedVar, ipm, post);
  put(PVS_CYCL_DWELL, bsRoundDigits(payload->dwell, n), n, n, n, post);
  put(PVS_CYCL_SCALED_DWELL, bsRoundDigits(post->CYCLES.ScaleFactor * payload->dwell, n), n, n, n, post);
  put(PVS_CYCL_ORIENT, bsRoundDigits(payload->orientation, n), n, n, n, post);
  put(PVS_CYCL_INCR, bsRoundDigits(q * payload->increment, n), n, n, n, post);
  // Guards the division. Depth and increment are both unscaled here, since a common factor would
  // cancel out. The quotient need not be whole: depth 10 with increment 4 gives 2.5.
  if (payload->increment > 1e-14)
    put(PVS_CYCL_NUM_STEPS, bsRoundDigits(payload->depth / payload->increment, n), n, n, n, post);
  // The sum is rounded before it is scaled.
  const double clearDepth = bsRoundDigits(payload->clearance + payload->depth, n) * q;
  put(PVS_CYCL_CLEAR_PLUS_DEPTH, clearDepth, n, n, n, post);
  put(PVS_CYCL_NEG_CLEAR_PLUS_DEPTH, -clearDepth, n, n, n, post);
  return 1;
}

void postKeepXYWords(std::string *text) {
  if (!text) return;
  // "[SEQNUM] [G_CODE] X[NEXT_X] Y[NEXT_Y] R[CYCL_CLEAR]" becomes "[SEQNUM] X[NEXT_X] Y[NEXT_Y]":
  // the address letters stay because they stand in front of a kept token, while the R goes with
  // its dropped one.
  filterTokens(text, [](std::string_view t) {
    if (t == "[SEQ_PRECHAR]" || t == "[SEQNUM]") return 1;
    if (t == "[NEXT_X]" || t == "[NEXT_Y]" || t == "[NEXT_NONMDL_X]" || t == "[NEXT_NONMDL_Y]") return 2;
    return 0;
  });
}

int postCyclePoint(int xyOnly, const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  const PostVar *type = slot(PVS_CYCL_TYPE);
  if (!post || !type || type->intValue == 0 || type->intValue == kCycleOffPending) return -1;
  // realOf would read a missing variable as 0 and the heights below would be wrong without any
  // sign of it, so the hole is refused instead.
  if (!slot(PVS_CYCL_Z_PLUS_DEPTH) || !slot(PVS_CYCL_TLANGL) || !slot(PVS_CYCL_DIA) || !slot(PVS_CYCL_DEPTH) ||
      !slot(PVS_CYCL_CLEAR))
    return -1;
  const PtrArray *macro = nullptr;
  if (!cycleOf(type->intValue, post, nullptr, &macro)) return -2;
  const int n = post->MOTION.NumOfDecimalPlaces;
  const double z = realOf(PVS_NEXT_Z);
  // postCycle has already scaled these, so they are combined with NEXT_Z as they are. With Z 5,
  // depth 20 and clearance 2, Z_MINUS_DEPTH is -15 and Z_PLUS_CLEAR is 7.
  const double depth = realOf(PVS_CYCL_DEPTH), clear = realOf(PVS_CYCL_CLEAR), incr = realOf(PVS_CYCL_INCR);
  put(PVS_CYCL_Z_PLUS_DEPTH, bsRoundDigits(depth + z, n), n, n, n, post);
  put(PVS_CYCL_Z_PLUS_CLEAR, bsRoundDigits(z + clear, n), n, n, n, post);
  put(PVS_CYCL_Z_MINUS_DEPTH, bsRoundDigits(z - depth, n), n, n, n, post);
  put(PVS_CYCL_Z_PLUS_DEPTH_PLUS_CLEAR, bsRoundDigits(depth + z + clear, n), n, n, n, post);
  put(PVS_CYCL_CLEAR_PLUS_INCR, bsRoundDigits(incr + clear, n), n, n, n, post);
  // Finds the depth of the countersink cone from its diameter and included angle, the inverse of
  // diameter = 2 depth tan(angle / 2). For 90 degrees and diameter 10, theta is 45 degrees and the
  // sink is 5.
  const double theta = (90.0 - realOf(PVS_CYCL_TLANGL) * 0.5) * 0.017453292519943295;
  const double sink = std::tan(theta) * realOf(PVS_CYCL_DIA) * 0.5;
  put(PVS_CYCL_CSINK_DEPTH, bsRoundDigits(z - sink, n), n, n, n, post);
  put(PVS_CYCL_CSINK_DEPTH_PLUS_CLEAR, bsRoundDigits(sink + clear, n), n, n, n, post);

  if (!hasLines(macro)) {
    warn(listFile, "no block for this cycle: the hole is not posted");
    return -1;
  }
  int written = 0;
  {
    std::string text;
    for (int i = 0; i < macro->count; ++i) {
      const char *line = static_cast<const char *>(macro->data[i]);
      if (!line || !*line) continue;
      text.assign(line);
      if (xyOnly == 1) postKeepXYWords(&text);
      written += postWriteBlock(text, post, BK_PLAIN, table, nc, listFile);
    }
  }
  // A macro that yields no block therefore returns -1, the same value as a refused hole.
  return written - 1;
}

int postCycleOff(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  PostVar *type = slot(PVS_CYCL_TYPE);
  // Only the pending state passes, so this may be called at any time. The reset through
  // postThreadEnd below makes a second call write nothing.
  if (!post || !type || type->intValue != kCycleOffPending) return 0;
  PostVar *gcode = slot(PVS_G_CODE);
  // Set before the macro is written, so that a block using G_CODE finds the cycle-off code and not
  // the one of the finished cycle.
  if (gcode) TabSetText(gcode, post->CYCLES.CycleOff);
  const int written = postWriteMacro(post->CYCLES.CycleOffCode, post, BK_PLAIN, table, nc, listFile);
  // The cycle-off code is the last motion code on the machine now: a next cycle with the code of
  // the last one, or the next linear move, must write its code again.
  if (PostVar *last = slot(PVS_BEF_GCODE); last && written > 0) TabSetText(last, post->CYCLES.CycleOff);
  postThreadEnd(post, table);
  return written;
}

// Serves postCycleOff as well as the thread cycles. Setting the type to 0 is what makes
// postCyclePoint refuse further holes.
int postThreadEnd(const PostDefinition *post, PostVarTable *table) {
  if (!post) return 0;
  TabSetInt(slot(PVS_CYCL_TYPE), 0);
  if (PostVar *gcode = slot(PVS_G_CODE)) TabSetText(gcode, "[LINEAR]");
  if (table) PpgTabUtilUpdateTable(post, PUP_AFTER_CYCLE, &table);
  if (PostVar *mode = slot(PVS_BEF_URMODE)) TabSetText(mode, "[LINEAR]");
  return 0;
}

int postCycleLookAhead(const PostDefinition *post, PostClsList *list) {
  if (!post || !list) return -1;
  const int n = post->MOTION.NumOfDecimalPlaces;
  // One unit of the last decimal written: with three decimals, heights up to 0.001 apart count as
  // equal.
  const double tol = std::pow(10.0, -double(n));
  const double q = realOf(PVS_SCALE_FOR_UNITS) * post->MOTION.ScaleFactorZ;
  BsList aside = nullptr;
  // True between a cycle-off and the next matching cycle record. GOTOs met in that time are
  // stepped over and not taken as holes.
  bool interrupted = false;
  PostClsRecord *hole = nullptr;
  for (;;) {
    void *node = nullptr;
    if (!list->records || bslistPopHead(&list->records, &node) != ST_OK || !node) break;
    auto *r = static_cast<PostClsRecord *>(node);
    bool goOn = false;
    switch (r->type) {
      case PCLS_RAPID: goOn = true; break;
      case PCLS_CYCLE: {
        const auto *c = static_cast<const PostClsCycle *>(r->payload);
        // This break leaves only the switch; goOn stays false, so the search ends. A null GOTO
        // payload below works the same way.
        if (!c) break;
        if (c->active == 0) {
          interrupted = true;
          goOn = true;
        } else if (std::fabs(realOf(PVS_CYCL_CLEAR) - q * c->clearance) <= tol &&
                   std::fabs(realOf(PVS_CYCL_DEPTH) - q * c->depth) <= tol) {
          interrupted = false;
          goOn = true;
        }
        break;
      }
      // While the cycle is on, the first GOTO decides: at the current height it is the hole, at
      // another height the search fails.
      case PCLS_GOTO: {
        const auto *p = static_cast<const PostClsPoint *>(r->payload);
        if (!p) break;
        if (interrupted) {
          goOn = true;
        } else if (std::fabs(realOf(PVS_NEXT_Z) - q * p->z) <= tol) {
          hole = r;
        }
        break;
      }
      default: break;
    }
    // The record that stops the search is set aside too, so that both endings below find every
    // popped record in one list and in its old order.
    bslistAppend(r, &aside);
    if (hole || !goOn) break;
  }
  if (hole) {
    // The hole goes back to the head; what lay between is dropped.
    bslistUnlink(hole, &aside);
    while (aside) {
      void *node = nullptr;
      if (bslistPopHead(&aside, &node) != ST_OK || !node) break;
      auto *r = static_cast<PostClsRecord *>(node);
      clsPostRecycleRecord(list, &r);
    }
    bslistInsertHead(hole, &list->records);
    return 0;
  }
  // The unread rest goes behind the records set aside and the joined list becomes the head again,
  // which restores the order from before the search.
  bslistAppendList(list->records, &aside);
  list->records = aside;
  return -1;
}

int postThreadCycle(int32_t *recordNumber, PostClsList *list, const PostClsThread *thread, const PostDefinition *post,
                    PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  if (!list || !thread || !post) return -2;
  const int n = post->MOTION.NumOfDecimalPlaces;
  const double s = realOf(PVS_SCALE_FOR_UNITS);
  const struct {
    int slot;
    double value;
  } values[] = {{PVS_THREAD_DEPTH, thread->depth},          {PVS_THREAD_FIRST_DEPTH, thread->firstDepth},
                {PVS_THREAD_MIN_DEPTH, thread->minDepth},    {PVS_THREAD_MAJOR_DIA, thread->majorDiameter},
                {PVS_THREAD_MINOR_DIA, thread->minorDiameter}, {PVS_THREAD_ANGLE, thread->angle},
                {PVS_THREAD_PITCH, thread->pitch},           {PVS_THREAD_LENGTH, thread->length},
                {PVS_THREAD_TAPER, thread->taper},           {PVS_THREAD_FINISH_STOCK, thread->finishStock}};
  for (const auto &v : values) {
    if (PostVar *var = slot(v.slot)) postFormatMotion(var, bsRoundDigits(s * v.value, n), post);
  }
  TabSetInt(slot(PVS_THREAD_DIR), thread->direction);
  TabSetInt(slot(PVS_THREAD_FINISH_NUMCUTS), thread->finishCuts);
  TabSetInt(slot(PVS_THREAD_INFEED_TYPE), thread->infeedType);

  PostVar *type = slot(PVS_CYCL_TYPE);
  // On this and the next failure no record has been taken yet, so the records of the thread are
  // still on the list for the caller.
  if (thread->kind < 0 || thread->kind > 2) {
    TabSetInt(type, 0);
    return -2;
  }
  const int t = kThreadAutomatic + thread->kind;
  TabSetInt(type, t);
  const int status = setCode(type, t, post, listFile);
  if (status != 1) return status;
  const PtrArray *macro = nullptr;
  cycleOf(t, post, nullptr, &macro);

  double zScale = 1.0;
  double env = 1.0;
  // The Z scale stays 1 unless the environment supplies a number.
  if (postEnvGetReal("ZQPOST_ZSCALEFACTOR", &env)) zScale = env;
  PostVar *gcode = slot(PVS_G_CODE);
  bool on = false, rapidWritten = false, macroWritten = false, firstGoto = true, done = false;
  while (!done && list->records) {
    void *node = nullptr;
    if (bslistPopHead(&list->records, &node) != ST_OK || !node) break;
    auto *r = static_cast<PostClsRecord *>(node);
    if (recordNumber) writeRecordNumber(listFile, recordNumber);
    // An automatic thread writes a motion for its first GOTO only, its macro at each ON word, and
    // ends at the cycle-off. The other kinds write the macro at the GOTOs that follow ON; for them
    // a cycle-off only ends the pass and THREAD/END ends the thread.
    if (t == kThreadAutomatic) {
      if (r->type == PCLS_GOTO && r->payload && firstGoto) {
        const auto *p = static_cast<const PostClsPoint *>(r->payload);
        postGoto(p->x, p->y, p->z, zScale, 0, post);
        postWriteMotion(post, table, nc, listFile);
        firstGoto = false;
      } else if (isPostWord(r, nullptr, "ON")) {
        writePlain(macro, false, post, table, nc, listFile);
      } else if (isCycleOff(r)) {
        done = true;
      }
    } else if (r->type == PCLS_GOTO && r->payload) {
      const auto *p = static_cast<const PostClsPoint *>(r->payload);
      if (on) {
        postGoto(p->x, p->y, p->z, zScale, t == kThreadSingle ? 0 : int(rapidWritten), post);
        TabSetText(gcode, "[CYCL_CODE]");
        // The first macro goes out complete, later ones without their feed words. The flag is not
        // cleared by a cycle-off, so this holds for later passes too.
        writePlain(macro, macroWritten, post, table, nc, listFile);
        macroWritten = true;
      } else {
        TabSetText(gcode, "[RAPID]");
        // Before ON, a single-block thread writes each positioning move, while a box cycle writes
        // only the first one of the whole thread.
        if (t == kThreadSingle || !rapidWritten) {
          postGoto(p->x, p->y, p->z, zScale, 0, post);
          postWriteMotion(post, table, nc, listFile);
          rapidWritten = true;
        }
      }
    } else if (isPostWord(r, nullptr, "ON")) {
      on = true;
    } else if (isPostWord(r, "THREAD", "END")) {
      done = true;
    } else if (isCycleOff(r)) {
      on = false;
    }
    // Runs for each popped record, used or not, including the one that ends the thread, so no node
    // is lost from the list.
    clsPostRecycleRecord(list, &r);
  }
  // Also reached when the list runs out before an end record. CYCL_TYPE still holds the thread
  // type here until postThreadEnd clears it.
  return 1;
}
