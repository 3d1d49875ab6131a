/*
 * Fills the header of an operation's cutter-location list, both its fixed fields and its leading
 * post words, from the operation's name, frame and tool. One routine turns a tool of any handled
 * kind into list values and ready-made texts. Creation appends those texts as new records, while
 * the update rewrites the matching records in place. The motion records that follow the header are
 * therefore kept when a tool or a name changes.
 */
#include "machining/ClsHeader.h"

#include <cstring>
#include <string>

#include "core/TRI.h"
#include "core/numtext.h"
#include "core/status.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/ttool.h"

namespace {

// A text of one CL line: control characters (a newline would start a statement of its own)
// become blanks.
std::string singleLine(const char *text) {
  // A null text becomes an empty one.
  std::string out = text ? text : "";
  for (char &c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return out;
}

// Cuts the text to size - 1 characters and terminates it; a null source gives an empty string. The
// size must be at least 1, since size - 1 would wrap round at zero.
void copyBounded(char *dst, size_t size, const char *src) {
  const size_t n = src ? strnlen(src, size - 1) : 0;
  if (n) std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// The tool's values into the list header and the texts of its post words.
struct ToolTexts {
  std::string cutter, loadtl, tldata, comments;
  // Borrowed from the tool, so it is valid only as long as the tool is.
  const char *name = nullptr;
};

// Gives false for a missing tool or an unhandled kind, and then neither the list nor the texts
// have been touched. Values that a kind does not set stay zero, so a turning tool reports no
// flutes and no Z offset.
bool toolTexts(const ToolRef *ref, ClsList *list, ToolTexts *out) {
  if (!ref || !ref->tool) return false;
  int number = 0, flutes = 0, adjust = 0, cutcom = 0;
  double zOffset = 0.0;
  double radius = 0, corner = 0, flute = 0, taper = 0, tip = 0, pitch = 0;
  switch (ref->kind) {
    case TOOL_KIND_MILL: {
      const auto *t = static_cast<const MillTool *>(ref->tool);
      radius = t->radius;
      corner = t->cornerRadius;
      flute = t->fluteLength;
      taper = t->taperAngle;
      tip = t->spareValue;
      number = t->toolNumber;
      flutes = t->fluteCount;
      adjust = t->adjustRegister;
      cutcom = t->cutcomRegister;
      zOffset = t->zOffset;
      // The length is bounded by the array, so comments that fill it without a terminator are
      // still read correctly.
      out->comments.assign(t->comments, strnlen(t->comments, sizeof t->comments));
      out->name = t->name;
      break;
    }
    case TOOL_KIND_DRILL: {
      const auto *t = static_cast<const DrillTool *>(ref->tool);
      radius = t->radius;
      corner = t->spareValue;
      flute = t->fluteLength;
      taper = t->taperAngle;
      tip = t->tipAngle;
      pitch = t->pitch;
      number = t->toolNumber;
      flutes = t->fluteCount;
      adjust = t->adjustRegister;
      cutcom = t->cutcomRegister;
      zOffset = t->zOffset;
      out->comments.assign(t->comments, strnlen(t->comments, sizeof t->comments));
      out->name = t->name;
      break;
    }
    case TOOL_KIND_TURN: {
      const auto *t = static_cast<const TurnTool *>(ref->tool);
      radius = t->tipRadius;
      number = t->toolNumber;
      adjust = t->offsetRegister;
      cutcom = t->cutcomRegister;
      out->comments.assign(t->comments, strnlen(t->comments, sizeof t->comments));
      out->name = t->name;
      break;
    }
    default:
      return false;
  }
  list->toolRadius = radius;
  list->toolCornerRadius = corner;
  list->toolFluteLength = flute;
  list->toolTaperAngle = taper;
  list->toolTipAngle = tip;
  list->toolPitch = pitch;
  const bool drill = ref->kind == TOOL_KIND_DRILL;
  // The fifth value is the angle between a drill's cutting edge and the plane across its axis. A
  // drill of radius 5, corner 0 and tip angle 118 starts 10, 0, 5, 0, 31, since (180 - 118) / 2 =
  // 31; a mill of radius 5 and corner 1 starts 10, 1, 4, 1, 0.
  out->cutter = numtextString("%f,%f,%f,%f,%f,%f,%f", 2.0 * radius, corner, radius - corner, drill ? 0.0 : corner,
                              drill ? (180.0 - tip) * 0.5 : 0.0, taper, flute);
  out->loadtl = numtextString("%d", number);
  out->tldata = numtextString("%d,%d,%d,%d,%f", number, flutes, adjust, cutcom, zOffset);
  return true;
}

int writeHeader(int metric, const char *operationName, const char *toolName, const ToolRef *tool,
                const Point3 *origin, const Matrix3 *matrix, ClsList *list) {
  copyBounded(list->name, sizeof list->name, operationName);
  // No frame given: the world frame.
  const Point3 o = origin ? *origin : Point3{0.0, 0.0, 0.0};
  list->origin[0] = o.x;
  list->origin[1] = o.y;
  list->origin[2] = o.z;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) list->matrix[3 * r + c] = matrix ? matrix->m[r][c] : (r == c ? 1.0 : 0.0);
  // From here on the first failing status skips the remaining records and is returned, so the
  // order of these calls is the order of the records in the list.
  int st = clsAddPostWord("MODE", metric ? "UNIT,4" : "UNIT,1", list);
  ToolTexts texts;
  if (st == ST_OK && tool && tool->tool) {
    // A tool of an unhandled kind is no failure: its records are left out and the header still
    // ends with the start of motion.
    if (toolTexts(tool, list, &texts)) {
      copyBounded(list->toolName, sizeof list->toolName, toolName);
      st = clsAddPostWord("CUTTER", texts.cutter.c_str(), list);
      if (st == ST_OK) st = clsAddPostWord("LOADTL", texts.loadtl.c_str(), list);
      if (st == ST_OK && !texts.comments.empty())
        st = clsAddPostWord("PPRINT", singleLine(texts.comments.c_str()).c_str(), list);
      if (st == ST_OK) st = clsAddPostWord("TLDATA", texts.tldata.c_str(), list);
    }
  }
  if (st == ST_OK) st = clsAddPostWord("MOTION", "START", list);
  return st;
}

// Changes a record that is already there. When the list lacks the word nothing is added, so a list
// created without a tool does not gain tool records here.
void rewriteMinor(ClsList *list, const char *major, const std::string &minor) {
  if (ClsRecord *r = clsFindPostWord(list, nullptr, major))
    clsSetPostWordRecord(r, major, minor.c_str());
}

}  // namespace

int clsCreateForOperation(int metric, const char *operationName, const char *toolName, const ToolRef *tool,
                          const Point3 *origin, const Matrix3 *matrix, ClsList **list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  int st = clsCreate(list);
  if (st != ST_OK) return st;
  st = writeHeader(metric, operationName, toolName, tool, origin, matrix, *list);
  if (st != ST_OK) {
    clsFree(list);
    *list = nullptr;
    return st;
  }
  (*list)->stamp = TRINextStamp();
  return ST_OK;
}

int clsUpdateTool(const char *operationName, const ToolRef *tool, ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  ToolTexts texts;
  if (tool && toolTexts(tool, list, &texts)) {
    copyBounded(list->toolName, sizeof list->toolName, texts.name);
    rewriteMinor(list, "CUTTER", texts.cutter);
    rewriteMinor(list, "LOADTL", texts.loadtl);
    rewriteMinor(list, "TLDATA", texts.tldata);
  }
  // Without a name the PPRINT records stay as they are, while the tool's changes above remain.
  if (!operationName) return ST_OK;
  const ClsRecord *head = static_cast<const ClsRecord *>(list->records);
  for (ClsRecord *r = clsFindPostWord(list, nullptr, "PPRINT"); r;) {
    auto *word = static_cast<ClsPostWord *>(r->payload);
    // PPRINT also carries the tool's comments, so a record counts as the operation's only when its
    // text contains OPERATION; the first such record is rewritten and the search ends. The length
    // test comes first because strstr needs a terminated text.
    if (strnlen(word->minor, sizeof word->minor) < sizeof word->minor && std::strstr(word->minor, "OPERATION")) {
      const std::string text = "OPERATION: " + singleLine(operationName);
      clsSetPostWordRecord(r, "PPRINT", text.c_str());
      break;
    }
    // The records form a ring: going on from the last one would start again at the head and might
    // never end.
    if (r->next == head) break;
    r = clsFindPostWord(list, r->next, "PPRINT");
  }
  return ST_OK;
}
