/*
 * Dispatches one post word statement by its major word, compared exactly and with case. Each
 * parsed word gets a record with starting values, a PostCommand parser reads the minor text into
 * it, and a PpgTabUtil setter turns it into variables of the table; a parse failure returns at
 * once and skips the setter. PPRINT and MOPNM hand on the minor text unparsed.
 */
#include "post/postword.h"

#include "core/status.h"
#include "post/PostCommand.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/postcls.h"
#include "post/ppg.h"

#include <cstring>

namespace {

// The rotary position starts again from an upright tool axis and the angle 0; texts stay.
void resetToolAxis() {
  static constexpr int kSlots[4] = {PVS_ABS_ANGLE, PVS_PREV_I, PVS_PREV_J, PVS_PREV_K};
  // Pairs with kSlots by index, which gives the axis (0, 0, 1). A slot without a variable is
  // skipped.
  static constexpr double values[4] = {0.0, 0.0, 0.0, 1.0};
  for (int i = 0; i < 4; ++i) {
    if (PostVar *v = g_postVarSlots.var[kSlots[i]]) v->realValue = values[i];
  }
}

}  // namespace

int postPostWord(const ElemArray *toolNumbers, const PostClsPostWord *word, const PostDefinition *post,
                 PostVarTable *table) {
  // A null statement or definition gives the same 1 as an unhandled major word.
  if (!word || !post) return 1;
  const char *major = word->major;
  const char *minor = word->minor;
  if (std::strcmp(major, "LOADTL") == 0) {
    // This update comes before parsing, so it takes place even when the minor text is refused.
    PpgTabUtilUpdateTable(post, PUP_TOOL_LOAD, &table);
    ToolLoadWord load;
    PostCommandInitToolLoad(&load);
    int state = 0;
    int st = PostCommandParseToolLoad(minor, &load, &state);
    if (st != ST_OK) return st;
    return PpgTabUtilSetToolLoad(post->TOOLCHANGE.Use2DigitFormat, toolNumbers, &load, table);
  }
  if (std::strcmp(major, "TLDATA") == 0) {
    resetToolAxis();
    ToolDataWord data;
    PostCommandClearToolData(&data);
    int st = PostCommandParseToolData(minor, &data);
    if (st != ST_OK) return st;
    return PpgTabUtilSetToolData(post->TOOLCHANGE.Use2DigitFormat, &data, table);
  }
  if (std::strcmp(major, "SPINDL") == 0) {
    SpindleWord spindle;
    PostCommandInitSpindle(&spindle);
    int st = PostCommandParseSpindle(minor, &spindle);
    if (st != ST_OK) return st;
    return PpgTabUtilSetSpindle(post, &spindle, table);
  }
  if (std::strcmp(major, "COOLNT") == 0) {
    CoolantWord coolant;
    PostCommandInitCoolant(&coolant);
    int st = PostCommandParseCoolant(minor, &coolant);
    if (st != ST_OK) return st;
    return PpgTabUtilSetCoolant(post, &coolant, table);
  }
  if (std::strcmp(major, "CUTTER") == 0) {
    CutterWord cutter;
    PostCommandClearCutter(&cutter);
    int st = PostCommandParseCutter(minor, &cutter);
    if (st != ST_OK) return st;
    return PpgTabUtilSetCutter(&cutter, table);
  }
  if (std::strcmp(major, "MODE") == 0) {
    UnitsWord units;
    PostCommandInitUnits(&units);
    int st = PostCommandParseUnits(minor, &units);
    if (st != ST_OK) return st;
    return PpgTabUtilSetUnits(post, &units, table);
  }
  if (std::strcmp(major, "PPRINT") == 0) return PpgTabUtilSetComment(post, minor, table);
  if (std::strcmp(major, "MOPNM") == 0) {
    resetToolAxis();
    PpgTabUtilSetMopName(minor, table);
    // The operation name is also set as the comment, and that setter's result is the one returned.
    return PpgTabUtilSetComment(post, minor, table);
  }
  return 1;
}
