#include "post/postblock.h"

#include "core/array.h"
#include "core/fileio.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/postmotion.h"
#include "post/ppg.h"

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// A block being formatted never grows past this; the rest stays literal.
constexpr size_t kMaxWorkChars = 64 * 1024;

PostVar *slot(int s) { return g_postVarSlots.var[s]; }

bool isEobKind(int kind) { return kind == BK_EOB || kind == BK_NUMBERED_EOB; }
bool isNumberedKind(int kind) { return kind == BK_NUMBERED || kind == BK_NUMBERED_EOB; }

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The first `c` at or after `from`, or npos. Blocks are short: a plain loop beats a library
// search's call.
size_t findChar(std::string_view text, char c, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == c) return i;
  }
  return std::string_view::npos;
}

// 1 when the block moves a linear axis and no rotary one.
int linearAxisOf(std::string_view format) {
  static constexpr std::string_view kLinear[] = {"[NEXT_X]",        "[NEXT_Y]",        "[NEXT_Z]",
                                                  "[NEXT_NONMDL_X]", "[NEXT_NONMDL_Y]", "[NEXT_NONMDL_Z]"};
  static constexpr std::string_view kRotary[] = {"[ANGLE]",         "[ABS_ANGLE]",   "[ROTATION_AXIS]",
                                                 "[ROTATION_MODE]", "[ROTATION_DIR]", "[ROTATION_FEEDVALUE]"};
  bool linear = false;
  for (size_t at = findChar(format, '[', 0); at != std::string_view::npos; at = findChar(format, '[', at + 1)) {
    const std::string_view rest = format.substr(at);
    if (rest.size() < 7) break;
    if (rest[1] == 'N') {
      for (std::string_view name : kLinear) linear = linear || rest.starts_with(name);
    } else if (rest[1] == 'A' || rest[1] == 'R') {
      for (std::string_view name : kRotary) {
        if (rest.starts_with(name)) return 0;
      }
    }
  }
  return linear ? 1 : 0;
}

bool hasToken(std::string_view text, std::string_view name) { return text.find(name) != std::string_view::npos; }

void chompNewlines(std::string *text) {
  size_t n = text->size();
  while (n > 0 && ((*text)[n - 1] == '\n' || (*text)[n - 1] == '\r')) --n;
  text->resize(n);
}

void raiseCounter(PostVar *var) {
  if (var) TabSetInt(var, var->intValue < INT32_MAX ? var->intValue + 1 : INT32_MAX);
}

// How a variable is substituted.
enum Rule : uint8_t {
  RULE_OTHER,           // the text (padded)
  RULE_SPINDLE_BLK,
  RULE_SPINDLE_WORD,    // [SPINDLE_SPD], [SPINDLE_ARC]
  RULE_SEQNUM,
  RULE_SEQ_PRECHAR,
  RULE_FEEDRATE_BLK,
  RULE_FEEDRATE_WORD,   // [FEEDRATE], [ZFEEDRATE]
  RULE_UNDERLYING,      // [CYCL_CODE], [LINEAR]
  RULE_ONE_BLOCK_CODE,  // rapid and arc codes
  RULE_CIR_PLANE,
  RULE_NEXT_R,
  RULE_DELIMITER,
  RULE_CLNT_CODE,
  RULE_ROTARY_WORD,     // [ANGLE], [ROTATION_AXIS]
  RULE_PLAIN_TEXT,      // [ROTATION_DIR]
  RULE_FEEDRATE_CODE,
  RULE_ROTATION_FEED,
  RULE_AXIS_X,
  RULE_AXIS_Y,
  RULE_AXIS_Z,
  RULE_OFFSET_I,
  RULE_OFFSET_J,
  RULE_OFFSET_K,
  RULE_NONMODAL_X,
  RULE_NONMODAL_Y,
  RULE_NONMODAL_Z,
};

Rule ruleOfName(std::string_view name) {
  static constexpr struct {
    std::string_view name;
    Rule rule;
  } kRules[] = {
      {"[SPINDLE_BLK]", RULE_SPINDLE_BLK},
      {"[SPINDLE_SPD]", RULE_SPINDLE_WORD},
      {"[SPINDLE_ARC]", RULE_SPINDLE_WORD},
      {"[SEQNUM]", RULE_SEQNUM},
      {"[SEQ_PRECHAR]", RULE_SEQ_PRECHAR},
      {"[FEEDRATE_BLK]", RULE_FEEDRATE_BLK},
      {"[FEEDRATE]", RULE_FEEDRATE_WORD},
      {"[ZFEEDRATE]", RULE_FEEDRATE_WORD},
      {"[CYCL_CODE]", RULE_UNDERLYING},
      {"[LINEAR]", RULE_UNDERLYING},
      {"[RAPID]", RULE_ONE_BLOCK_CODE},
      {"[CCW_ARC]", RULE_ONE_BLOCK_CODE},
      {"[CW_ARC]", RULE_ONE_BLOCK_CODE},
      {"[HELIX_CCW_ARC]", RULE_ONE_BLOCK_CODE},
      {"[HELIX_CW_ARC]", RULE_ONE_BLOCK_CODE},
      {"[SPIRAL_CCW_ARC]", RULE_ONE_BLOCK_CODE},
      {"[SPIRAL_CW_ARC]", RULE_ONE_BLOCK_CODE},
      {"[CIR_PLANE]", RULE_CIR_PLANE},
      {"[NEXT_R]", RULE_NEXT_R},
      {"[DELIMITER]", RULE_DELIMITER},
      {"[CLNT_CODE]", RULE_CLNT_CODE},
      {"[ANGLE]", RULE_ROTARY_WORD},
      {"[ROTATION_AXIS]", RULE_ROTARY_WORD},
      {"[ROTATION_DIR]", RULE_PLAIN_TEXT},
      {"[FEEDRATE_CODE]", RULE_FEEDRATE_CODE},
      {"[ROTATION_FEEDVALUE]", RULE_ROTATION_FEED},
      {"[NEXT_X]", RULE_AXIS_X},
      {"[NEXT_Y]", RULE_AXIS_Y},
      {"[NEXT_Z]", RULE_AXIS_Z},
      {"[NEXT_I]", RULE_OFFSET_I},
      {"[NEXT_J]", RULE_OFFSET_J},
      {"[NEXT_K]", RULE_OFFSET_K},
      {"[NEXT_NONMDL_X]", RULE_NONMODAL_X},
      {"[NEXT_NONMDL_Y]", RULE_NONMODAL_Y},
      {"[NEXT_NONMDL_Z]", RULE_NONMODAL_Z},
  };
  for (const auto &entry : kRules) {
    if (entry.name == name) return entry.rule;
  }
  return RULE_OTHER;
}

// A catalogue name: its slot and its rule.
struct NameInfo {
  int slot;
  Rule rule;
};

// The catalogue names in an open-addressed table: a block looks up several names, so the look-up
// is kept cheap.
class NameIndex {
public:
  NameIndex() {
    for (int s = 0; s < PV_SLOT_COUNT; ++s) {
      const std::string_view n = PpgTabUtilSlotName(s);
      size_t at = hash(n);
      while (entries_[at].name.data()) at = (at + 1) & kMask;
      entries_[at] = Entry{n, NameInfo{s, ruleOfName(n)}};
    }
  }
  const NameInfo *find(std::string_view name) const {
    for (size_t at = hash(name);; at = (at + 1) & kMask) {
      const Entry &e = entries_[at];
      if (!e.name.data()) return nullptr;
      if (e.name == name) return &e.info;
    }
  }

private:
  static constexpr size_t kSize = 1024;  // a power of two, well above the 173 names
  static constexpr size_t kMask = kSize - 1;
  struct Entry {
    std::string_view name;
    NameInfo info;
  };
  static size_t hash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h & kMask;
  }
  Entry entries_[kSize] = {};
};

const NameInfo *nameInfo(std::string_view name) {
  static const NameIndex index;
  return index.find(name);
}

// The variable of a name: through its slot for a catalogue name, else by looking it up.
PostVar *findVariable(PostVarTable *table, std::string_view name, Rule *rule) {
  PostVar *var = nullptr;
  *rule = RULE_OTHER;
  if (const NameInfo *info = nameInfo(name)) {
    *rule = info->rule;
    var = g_postVarSlots.var[info->slot];
  }
  if (!var) TabFind(table, name, &var);
  if (var && (var == g_postVarSlots.var[PVS_NEXT_NONMDL_L] || var == g_postVarSlots.var[PVS_NEXT_NONMDL_E]))
    postFlushPolarTexts();
  return var;
}

void setModal(PostVar *var, int32_t state) {
  if (var) var->modalState = state;
}

// The text of a *_BLK variable: empty stays empty, else the delimiter token comes first.
void blockWord(const PostDefinition *post, const PostVar *var, std::string *r) {
  if (var->text.empty()) return;
  if (post->GENERAL.Delimiter != 0) r->assign("[DELIMITER]");
  r->append(var->text);
}

// A motion or plane code that is written only when it differs from the last one written.
void modalCode(const PostDefinition *post, const PostVar *var, PostVar *last, std::string *r) {
  if (!last || var->text != last->text) {
    if (last) last->text = var->text;
    r->assign(var->text);
  } else if (post->GENERAL.ModalGCode != 1) {
    r->assign(var->text);
  }
}

// One formatting pass. The last `tail` characters of the text are taken as they are: they are
// the text a pass already formatted (the block behind its sequence number).
void formatBlock(const PostDefinition *post, int kind, std::string *t, PostVarTable *table, size_t tail) {
  if (!post || !t || t->empty()) return;
  const PostGeneral &g = post->GENERAL;
  PostVar *befGcode = slot(PVS_BEF_GCODE);
  PostVar *befUrmode = slot(PVS_BEF_URMODE);
  // Blocks with the end-of-block character may give the last motion code back: the two are saved
  // before the first change.
  thread_local PostVar savedGcode, savedUrmode;
  bool saved = false;
  auto save = [&] {
    if (saved || !isEobKind(kind)) return;
    if (befGcode) TabCopyVar(&savedGcode, befGcode);
    if (befUrmode) TabCopyVar(&savedUrmode, befUrmode);
    saved = true;
  };
  PostVar *transError = slot(PVS_TRANS_ERROR);

  thread_local std::string w, out, r;
  w.assign(*t);
  out.clear();
  size_t start = 0;  // w begins here; what lies before went to the output
  size_t from = 0;   // no '[' lies between start and here
  int s = 0;
  bool anyToken = false;
  bool rotary = false;
  int substitutions = 0;
  if (tail > w.size()) tail = w.size();

  for (;;) {
    const size_t open = findChar(w, '[', from);
    if (open == std::string::npos || open >= w.size() - tail) break;
    const size_t close = findChar(w, ']', open + 1);
    if (close == std::string::npos) break;
    anyToken = true;
    if (++substitutions > kPostMaxSubstitutions || w.size() > kMaxWorkChars) {
      raiseCounter(transError);
      break;
    }
    size_t bEnd = open;  // the blanks in front of the token begin here
    while (bEnd > start && w[bEnd - 1] == ' ') --bEnd;
    const std::string_view name(w.data() + open, close + 1 - open);

    Rule rule = RULE_OTHER;
    PostVar *var = findVariable(table, name, &rule);
    bool found = var != nullptr;
    r.clear();
    std::string_view rv;  // the replacement: a variable's text as it is, or r
    if (found) {
      switch (rule) {
        case RULE_SPINDLE_BLK:
          blockWord(post, var, &r);
          var->modalState = PV_WRITTEN;
          break;
        case RULE_SPINDLE_WORD:
          rv = var->text;
          setModal(slot(PVS_SPINDLE_BLK), PV_WRITTEN);
          break;
        case RULE_SEQNUM:
          if (g.UseSequencNo != 0) {
            r = var->text;  // a copy: the advance changes the text
            postNextSequenceNumber(post);
            s += 1;
          }
          break;
        case RULE_SEQ_PRECHAR:
          if (g.UseSequencNo != 0) {
            rv = var->text;
            s += 2;
          }
          break;
        case RULE_FEEDRATE_BLK:
          blockWord(post, var, &r);
          if (g.ModalFeedrate != 0) var->modalState = PV_WRITTEN;
          break;
        case RULE_FEEDRATE_WORD:
          rv = var->text;
          if (g.ModalFeedrate != 0) setModal(slot(PVS_FEEDRATE_BLK), PV_WRITTEN);
          break;
        case RULE_UNDERLYING:
          if (!befGcode || var->text != befGcode->text) {
            save();
            if (befUrmode) befUrmode->text.assign(name);
            if (befGcode) befGcode->text = var->text;
            rv = var->text;
          } else if (g.ModalGCode != 1) {
            rv = var->text;
          }
          break;
        case RULE_ONE_BLOCK_CODE:
          save();
          modalCode(post, var, befGcode, &r);
          if (isEobKind(kind)) {
            if (PostVar *gcode = slot(PVS_G_CODE)) {
              if (befUrmode) gcode->text = befUrmode->text;
            }
          }
          break;
        case RULE_CIR_PLANE: {
          PostVar *last = slot(PVS_BEF_PMODE);
          if (!last || var->text != last->text) {
            if (last) last->text = var->text;
            rv = var->text;
          }
          break;
        }
        case RULE_NEXT_R:
          r = post->CIRCLE.RRegister;
          r += var->text;
          var->modalState = PV_WRITTEN;
          break;
        case RULE_DELIMITER: {
          const std::string_view b(w.data() + start, bEnd - start);
          const std::string_view a(w.data() + close + 1, w.size() - close - 1);
          const bool sameAsLast = !b.empty() && !var->text.empty() && b.back() == var->text[0];
          if (!b.empty() && !sameAsLast && !a.empty() && a != "[EOB]") rv = var->text;
          break;
        }
        case RULE_CLNT_CODE:
          if (g.Delimiter != 0) r.assign("[DELIMITER]");
          r += var->text;
          break;
        case RULE_ROTARY_WORD:
          rv = var->text;
          rotary = true;
          break;
        case RULE_PLAIN_TEXT:
          rv = var->text;
          break;
        case RULE_FEEDRATE_CODE: {
          PostVar *feed = slot(PVS_ROTATION_FEEDVALUE);
          if (!feed || feed->modalState != PV_WRITTEN) rv = var->text;
          break;
        }
        case RULE_ROTATION_FEED:
          if (var->modalState != PV_WRITTEN) rv = var->text;
          if (rotary && g.ModalFeedrate != 0) var->modalState = PV_WRITTEN;
          setModal(slot(PVS_FEEDRATE_BLK), PV_PENDING);
          break;
        case RULE_AXIS_X:
        case RULE_AXIS_Y:
        case RULE_AXIS_Z:
        case RULE_OFFSET_I:
        case RULE_OFFSET_J:
        case RULE_OFFSET_K: {
          if (var->modalState == PV_WRITTEN) break;
          var->modalState = PV_WRITTEN;
          switch (rule) {
            case RULE_AXIS_X: r = g.XRegister; break;
            case RULE_AXIS_Y: r = g.YRegister; break;
            case RULE_AXIS_Z: r = g.ZRegister; break;
            case RULE_OFFSET_I: r = post->CIRCLE.IRegister; break;
            case RULE_OFFSET_J: r = post->CIRCLE.JRegister; break;
            default: r = post->CIRCLE.KRegister; break;
          }
          if (g.XYZShowLeadingZeros != 0) {
            std::string value = var->text;
            postPadIntegerDigits(post, &value);
            r += value;
          } else {
            r += var->text;
          }
          break;
        }
        case RULE_NONMODAL_X:
        case RULE_NONMODAL_Y:
        case RULE_NONMODAL_Z: {
          if (g.XYZShowLeadingZeros != 0) {
            r = var->text;
            postPadIntegerDigits(post, &r);
          } else {
            rv = var->text;
          }
          setModal(slot(rule == RULE_NONMODAL_X ? PVS_NEXT_X : rule == RULE_NONMODAL_Y ? PVS_NEXT_Y : PVS_NEXT_Z),
                   PV_WRITTEN);
          break;
        }
        case RULE_OTHER:
          if (g.XYZShowLeadingZeros != 0) {
            r = var->text;
            postPadIntegerDigits(post, &r);
          } else {
            rv = var->text;
          }
          break;
      }
      if (rv.empty()) rv = r;
      // A variable that stands for its own name cannot be substituted.
      if (rv == name) found = false;
    }
    if (!found) {
      raiseCounter(transError);
      out.append(w, start, bEnd - start);
      out.append(name);
      start = close + 1;
      from = start;
      continue;
    }
    // What the token leaves is searched again from where it stood.
    if (!rv.empty()) {
      w.replace(open, close + 1 - open, rv);
      from = open;
    } else {
      w.erase(bEnd, close + 1 - bEnd);
      from = bEnd;
    }
  }
  if (!anyToken) return;
  out.append(w, start, std::string::npos);


  if (isEobKind(kind) && befGcode && endsWith(out, befGcode->text)) {
    out.resize(out.size() - befGcode->text.size());
    if (saved) {
      TabCopyVar(befGcode, &savedGcode);
      if (befUrmode) TabCopyVar(befUrmode, &savedUrmode);
    }
  }
  const PostVar *seqnum = slot(PVS_SEQNUM);
  const size_t seqLength = seqnum ? seqnum->text.size() : 0;
  if ((s == 1 && out.size() == seqLength) || (s == 2 && out.size() == 1) || (s == 3 && out.size() <= seqLength + 1))
    out.clear();
  if (out == g.EndBlockCharacter || out.find_first_not_of(' ') == std::string::npos) out.clear();
  t->assign(out);
}

void padDigits(std::string *text, size_t digitsEnd, int wanted) {
  size_t first = digitsEnd;
  while (first > 0 && (*text)[first - 1] >= '0' && (*text)[first - 1] <= '9') --first;
  if (wanted > kPostMaxPadDigits) wanted = kPostMaxPadDigits;
  const size_t have = digitsEnd - first;
  if (wanted > 0 && have < size_t(wanted)) text->insert(first, size_t(wanted) - have, '0');
}

// Puts the sequence number in front of a formatted block exactly as the formatter would substitute
// "[SEQ_PRECHAR][SEQNUM][DELIMITER]" there (the formatted block itself is not substituted again).
// False, with nothing done, when one of those texts holds a bracket: the formatter then does it.
bool numberBlock(const PostDefinition *post, int kind, std::string *text) {
  const PostGeneral &g = post->GENERAL;
  PostVar *prechar = slot(PVS_SEQ_PRECHAR);
  PostVar *seqnum = slot(PVS_SEQNUM);
  const PostVar *delimiter = slot(PVS_DELIMITER);
  if (!prechar || !seqnum || (g.Delimiter != 0 && !delimiter)) return false;
  for (const PostVar *v : {static_cast<const PostVar *>(prechar), static_cast<const PostVar *>(seqnum), delimiter}) {
    if (v && v->text.find('[') != std::string::npos) return false;
  }
  chompNewlines(text);
  if (text->size() + prechar->text.size() + seqnum->text.size() + 32 > kMaxWorkChars) return false;
  thread_local std::string out;
  out.clear();
  int s = 0;
  if (g.UseSequencNo != 0) {
    out = prechar->text;
    out += seqnum->text;
    postNextSequenceNumber(post);
    s = 3;
  }
  if (g.Delimiter != 0) {
    const size_t last = out.find_last_not_of(' ');
    const size_t bEnd = last == std::string::npos ? 0 : last + 1;
    const std::string &d = delimiter->text;
    const bool sameAsLast = bEnd > 0 && !d.empty() && out[bEnd - 1] == d[0];
    if (bEnd > 0 && !sameAsLast && !text->empty() && *text != "[EOB]") {
      out += d;
    } else {
      out.resize(bEnd);
    }
  }
  out += *text;
  // The closing steps of a formatting pass.
  const PostVar *befGcode = slot(PVS_BEF_GCODE);
  if (isEobKind(kind) && befGcode && endsWith(out, befGcode->text)) out.resize(out.size() - befGcode->text.size());
  if (s == 3 && out.size() <= seqnum->text.size() + 1) out.clear();
  if (out == g.EndBlockCharacter || out.find_first_not_of(' ') == std::string::npos) out.clear();
  text->assign(out);
  return true;
}

}  // namespace

void postFormatBlock(const PostDefinition *post, int kind, std::string *text, PostVarTable *table) {
  formatBlock(post, kind, text, table, 0);
}

int32_t postNextSequenceNumber(const PostDefinition *post) {
  if (!post) return 0;
  const PostGeneral &g = post->GENERAL;
  PostVar *seq = slot(PVS_SEQNUM);
  const int64_t n = seq ? seq->intValue : 0;
  const int digits = g.LeadingZerosNumOfDigit;

  std::string text = std::to_string(n < 0 ? -n : n);
  if (g.ShowLeadingZeros != 0) {
    const int width = (digits > kPostMaxPadDigits ? kPostMaxPadDigits : digits) - (n < 0 ? 1 : 0);
    if (width > 0 && text.size() < size_t(width)) text.insert(0, size_t(width) - text.size(), '0');
  }
  if (n < 0) text.insert(text.begin(), '-');

  // 64-bit arithmetic: the start number and the increment come from the definition file.
  int64_t next = n + int64_t(g.Increment);
  if (g.ShowLeadingZeros != 0 && digits > 0 && digits <= 18) {
    int64_t m = 1;
    for (int i = 0; i < digits; ++i) m *= 10;
    if (next >= m) next %= m;
  }
  if (next < g.SequenceStartNo) next = g.SequenceStartNo;
  if (next > INT32_MAX) next = g.SequenceStartNo;  // past the counter's range: start again
  if (seq) {
    seq->intValue = int32_t(next);
    seq->kind = PV_LONG;
    seq->text = std::move(text);
  }
  return int32_t(next);
}

int postBlockHasLinearAxis(std::string_view format) {
  // Moves ask about the same block again and again.
  thread_local std::string lastFormat;
  thread_local int lastAnswer = -1;
  if (lastAnswer >= 0 && format == lastFormat) return lastAnswer;
  lastAnswer = -1;
  lastFormat.assign(format);
  lastAnswer = linearAxisOf(format);
  return lastAnswer;
}

void postAddPendingCoolant(std::string *text) {
  if (!text || text->empty()) return;
  PostVar *mode = slot(PVS_COOLANT_MODE);
  if (mode && mode->intValue == 2) {
    TabSetInt(mode, 1);
    text->append("[CLNT_CODE]");
  }
}

void postAddPendingFeed(std::string *text) {
  if (!text || text->empty()) return;
  const PostVar *block = slot(PVS_FEEDRATE_BLK);
  if (!block || block->modalState != PV_PENDING) return;
  if (hasToken(*text, "[FEEDRATE]") || hasToken(*text, "[FEEDRATE_BLK]")) return;
  const PostVar *gcode = slot(PVS_G_CODE);
  if (gcode) {
    static constexpr std::string_view kFeedCodes[] = {"[LINEAR]",       "[CCW_ARC]",         "[CW_ARC]",
                                                      "[HELIX_CCW_ARC]", "[HELIX_CW_ARC]",   "[SPIRAL_CCW_ARC]",
                                                      "[SPIRAL_CW_ARC]"};
    bool feedMove = false;
    for (std::string_view code : kFeedCodes) feedMove = feedMove || gcode->text == code;
    if (!feedMove) return;
  }
  text->append("[FEEDRATE_BLK]");
}

void postAddPendingSpindle(std::string *text) {
  if (!text || text->empty()) return;
  PostVar *block = slot(PVS_SPINDLE_BLK);
  if (!block || block->modalState != PV_PENDING) return;
  if (hasToken(*text, "[SPINDLE_SPD]") || hasToken(*text, "[SPINDLE_BLK]")) return;
  block->modalState = PV_WRITTEN;
  text->append("[SPINDLE_BLK]");
}

void postAddPendingWords(std::string *text) {
  if (!text || text->empty()) return;
  postAddPendingCoolant(text);
  postAddPendingFeed(text);
  postAddPendingSpindle(text);
}

void postStripFeedWords(std::string *text) {
  if (!text) return;
  if (!hasToken(*text, "[FEEDRATE]") && !hasToken(*text, "[FEEDRATE_BLK]")) return;
  std::string kept;
  size_t at = 0;
  for (;;) {
    const size_t open = text->find('[', at);
    if (open == std::string::npos) break;
    const size_t close = text->find(']', open + 1);
    if (close == std::string::npos) break;
    const std::string_view token(text->data() + open, close + 1 - open);
    if (token != "[FEEDRATE]" && token != "[FEEDRATE_BLK]") kept.append(token);
    at = close + 1;
  }
  text->swap(kept);
}

void postPadIntegerDigits(const PostDefinition *post, std::string *text) {
  if (!post || !text) return;
  const size_t point = text->find(TabGetDecimalChar());
  if (point == std::string::npos) return;
  padDigits(text, point, post->GENERAL.XYZLeadingZerosNumOfDigit);
}

int postNumberedKind(const PostDefinition *post) {
  return post && post->GENERAL.UseSequencNo != 0 ? BK_NUMBERED : BK_PLAIN;
}

int postNumberedEobKind(const PostDefinition *post) {
  return post && post->GENERAL.UseSequencNo != 0 ? BK_NUMBERED_EOB : BK_EOB;
}

int postWriteBlock(std::string_view format, const PostDefinition *post, int kind, PostVarTable *table,
                   SafeWriter *nc, FILE *listFile) {
  if (format.empty() || !post) return 0;
  const PostGeneral &g = post->GENERAL;
  thread_local std::string text, numbered;
  text.assign(format);
  if (postBlockHasLinearAxis(text)) {
    postAddPendingWords(&text);
    setModal(slot(PVS_ROTATION_FEEDVALUE), PV_PENDING);
  }
  if (isEobKind(kind)) text += g.EndBlockCharacter;
  chompNewlines(&text);
  formatBlock(post, kind, &text, table, 0);
  if (!text.empty() && isNumberedKind(kind) && !numberBlock(post, kind, &text)) {
    numbered.assign(g.Delimiter != 0 ? "[SEQ_PRECHAR][SEQNUM][DELIMITER]" : "[SEQ_PRECHAR][SEQNUM]");
    const size_t prefix = numbered.size();
    numbered += text;
    chompNewlines(&numbered);
    // The formatted block behind the number is not substituted again.
    formatBlock(post, kind, &numbered, table, numbered.size() > prefix ? numbered.size() - prefix : 0);
    text.swap(numbered);
  }
  if (text.empty()) return 0;
  PostVar *preLine = slot(PVS_PRE_LINE);
  if (g.Mode == 0 && preLine && text == preLine->text) return 0;
  if (preLine) preLine->text = text;
  if (nc && nc->file && nc->failed == 0) {
    text += '\n';
    const bool ok = fwrite_unlocked(text.data(), 1, text.size(), nc->file) == text.size();
    text.pop_back();
    safeWriterCheck(nc, ok);
  }
  if (listFile) {
    thread_local std::string line;
    line.assign("\t\t");
    line += text;
    line += '\n';
    fwrite_unlocked(line.data(), 1, line.size(), listFile);
  }
  return 1;
}

int postWriteMacro(const PtrArray *lines, const PostDefinition *post, int kind, PostVarTable *table,
                   SafeWriter *nc, FILE *listFile) {
  if (!lines) return 0;
  int written = 0;
  for (int i = 0; i < lines->count; ++i) {
    const char *line = static_cast<const char *>(lines->data[i]);
    if (line && *line) written += postWriteBlock(line, post, kind, table, nc, listFile);
  }
  return written;
}

void postWriteSpindleBlock(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  PostVar *block = slot(PVS_SPINDLE_BLK);
  if (!block || block->modalState != PV_PENDING) return;
  block->modalState = PV_WRITTEN;
  postWriteBlock("[SPINDLE_BLK]", post, postNumberedEobKind(post), table, nc, listFile);
}

void postWriteFeedBlock(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  if (!post || post->FEEDRATE.OutputPlace != 0) return;
  postWriteBlock("[FEEDRATE_BLK]", post, postNumberedEobKind(post), table, nc, listFile);
}

void postWriteStartup(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  if (post) postWriteMacro(post->STARTUP.ProgramCode, post, BK_PLAIN, table, nc, listFile);
}

void postWriteEnd(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  if (post) postWriteMacro(post->END.ProgramCode, post, BK_PLAIN, table, nc, listFile);
}
