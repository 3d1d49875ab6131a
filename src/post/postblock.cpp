#include "post/postblock.h"

#include "core/array.h"
#include "core/fileio.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/postmotion.h"
#include "post/ppg.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A block being formatted never grows past this; the rest stays literal.
constexpr size_t kMaxWorkChars = 64 * 1024;

PostVar *slot(int s) { return g_postVarSlots.var[s]; }

bool isEobKind(int kind) { return kind == BK_EOB || kind == BK_NUMBERED_EOB; }
bool isNumberedKind(int kind) { return kind == BK_NUMBERED || kind == BK_NUMBERED_EOB; }

[[gnu::always_inline]] inline bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         TabSameText(std::string_view(text.data() + (text.size() - tail.size()), tail.size()), tail);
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

// The variable of a name: through its slot for a catalogue name (info, may be null), else by
// looking it up.
PostVar *variableOf(PostVarTable *table, std::string_view name, const NameInfo *info) {
  PostVar *var = info ? g_postVarSlots.var[info->slot] : nullptr;
  if (var) {
    // Each slot holds its own entry: the polar values by their slots.
    if (info->slot == PVS_NEXT_NONMDL_L || info->slot == PVS_NEXT_NONMDL_E) postFlushPolarTexts();
    // The absolute, non-modal and CURR coordinates: their texts may wait in the move.
    static_assert(PVS_NEXT_ABS_Y == PVS_NEXT_ABS_X + 1 && PVS_NEXT_ABS_Z == PVS_NEXT_ABS_X + 2 &&
                  PVS_NEXT_NONMDL_Y == PVS_NEXT_NONMDL_X + 1 && PVS_NEXT_NONMDL_Z == PVS_NEXT_NONMDL_X + 2 &&
                  PVS_CURR_Y == PVS_CURR_X + 1 && PVS_CURR_Z == PVS_CURR_X + 2);
    if (unsigned(info->slot - PVS_NEXT_ABS_X) < 3u || unsigned(info->slot - PVS_NEXT_NONMDL_X) < 3u ||
        unsigned(info->slot - PVS_CURR_X) < 3u)
      postFlushAxisTexts();
    return var;
  }
  TabFind(table, name, &var);
  if (var && (var == g_postVarSlots.var[PVS_NEXT_NONMDL_L] || var == g_postVarSlots.var[PVS_NEXT_NONMDL_E]))
    postFlushPolarTexts();
  return var;
}

void setModal(PostVar *var, int32_t state) {
  if (var) var->modalState = state;
}

// A growing text for the formatter's pieces: appends of short texts without a library call.
class TextBuf {
public:
  void clear() { size_ = 0; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char *data() const { return data_.get(); }
  char operator[](size_t i) const { return data_[i]; }
  std::string_view view() const { return {data_.get(), size_}; }
  void shrink(size_t n) { size_ = n; }  // n <= size()
  [[gnu::always_inline]] void append(std::string_view text) {
    if (text.empty()) return;
    if (text.size() > cap_ - size_) grow(text.size());
    TabCopyChars(data_.get() + size_, text.data(), text.size());
    size_ += text.size();
  }
  void assign(std::string_view text) {
    size_ = 0;
    append(text);
  }

private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0, cap_ = 0;
  [[gnu::noinline]] void grow(size_t more) {
    size_t cap = cap_ < 256 ? 256 : cap_;
    while (cap - size_ < more) cap *= 2;
    std::unique_ptr<char[]> bigger(new char[cap]);
    if (size_) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    cap_ = cap;
  }
};

// The text of a *_BLK variable: empty stays empty, else the delimiter token comes first.
void blockWord(const PostDefinition *post, const PostVar *var, TextBuf *r) {
  if (var->text.empty()) return;
  if (post->GENERAL.Delimiter != 0) r->assign("[DELIMITER]");
  r->append(var->text);
}

// A motion or plane code that is written only when it differs from the last one written.
void modalCode(const PostDefinition *post, const PostVar *var, PostVar *last, TextBuf *r) {
  if (!last || !TabSameText(var->text, last->text)) {
    if (last) TabAssignText(&last->text, var->text);
    r->assign(var->text);
  } else if (post->GENERAL.ModalGCode != 1) {
    r->assign(var->text);
  }
}

// Blocks with the end-of-block character may give the last motion code back: the two are saved
// before the first change.
thread_local PostVar t_savedGcode, t_savedUrmode;

// The state of one formatting pass.
struct Pass {
  const PostDefinition *post;
  int kind;
  PostVarTable *table;
  PostVar *befGcode = slot(PVS_BEF_GCODE);
  PostVar *befUrmode = slot(PVS_BEF_URMODE);
  PostVar *transError = slot(PVS_TRANS_ERROR);
  bool saved = false;
  bool rotary = false;
  int s = 0;  // 1 for a sequence number, 2 for its letter
  int substitutions = 0;

  void save() {
    if (saved || !isEobKind(kind)) return;
    if (befGcode) TabCopyVar(&t_savedGcode, befGcode);
    if (befUrmode) TabCopyVar(&t_savedUrmode, befUrmode);
    saved = true;
  }
};

// The axis and centre words, left out while their variable is written (modal output).
bool isModalAxisRule(Rule rule) {
  return rule == RULE_AXIS_X || rule == RULE_AXIS_Y || rule == RULE_AXIS_Z || rule == RULE_OFFSET_I ||
         rule == RULE_OFFSET_J || rule == RULE_OFFSET_K;
}

// What the token `name` (variable var, found by rule) is replaced by: a view of a variable's text
// or of *r. `before` is the text in front of the token without its blanks, `after` the
// unformatted rest behind it. False when the token cannot be substituted.
// Inline: it runs for every token of every block.
[[gnu::always_inline]] inline bool replacementOf(Pass &p, PostVar *var, Rule rule, std::string_view name,
                                                 std::string_view before, std::string_view after, TextBuf *r,
                                                 std::string_view *out) {
  if (!var) return false;
  const PostDefinition *post = p.post;
  const PostGeneral &g = post->GENERAL;
  r->clear();
  std::string_view rv;
  switch (rule) {
    case RULE_SPINDLE_BLK:
      blockWord(post, var, r);
      var->modalState = PV_WRITTEN;
      break;
    case RULE_SPINDLE_WORD:
      rv = var->text;
      setModal(slot(PVS_SPINDLE_BLK), PV_WRITTEN);
      break;
    case RULE_SEQNUM:
      if (g.UseSequencNo != 0) {
        r->assign(var->text);  // a copy: the advance changes the text
        postNextSequenceNumber(post);
        p.s += 1;
      }
      break;
    case RULE_SEQ_PRECHAR:
      if (g.UseSequencNo != 0) {
        rv = var->text;
        p.s += 2;
      }
      break;
    case RULE_FEEDRATE_BLK:
      blockWord(post, var, r);
      if (g.ModalFeedrate != 0) var->modalState = PV_WRITTEN;
      break;
    case RULE_FEEDRATE_WORD:
      rv = var->text;
      if (g.ModalFeedrate != 0) setModal(slot(PVS_FEEDRATE_BLK), PV_WRITTEN);
      break;
    case RULE_UNDERLYING:
      if (!p.befGcode || !TabSameText(var->text, p.befGcode->text)) {
        p.save();
        if (p.befUrmode) TabAssignText(&p.befUrmode->text, name);
        if (p.befGcode) TabAssignText(&p.befGcode->text, var->text);
        rv = var->text;
      } else if (g.ModalGCode != 1) {
        rv = var->text;
      }
      break;
    case RULE_ONE_BLOCK_CODE:
      p.save();
      modalCode(post, var, p.befGcode, r);
      if (isEobKind(p.kind)) {
        if (PostVar *gcode = slot(PVS_G_CODE)) {
          if (p.befUrmode) gcode->text = p.befUrmode->text;
        }
      }
      break;
    case RULE_CIR_PLANE: {
      PostVar *last = slot(PVS_BEF_PMODE);
      if (!last || !TabSameText(var->text, last->text)) {
        if (last) TabAssignText(&last->text, var->text);
        rv = var->text;
      }
      break;
    }
    case RULE_NEXT_R:
      r->assign(post->CIRCLE.RRegister);
      r->append(var->text);
      var->modalState = PV_WRITTEN;
      break;
    case RULE_DELIMITER: {
      const bool sameAsLast = !before.empty() && !var->text.empty() && before.back() == var->text[0];
      if (!before.empty() && !sameAsLast && !after.empty() && after != "[EOB]") rv = var->text;
      break;
    }
    case RULE_CLNT_CODE:
      if (g.Delimiter != 0) r->assign("[DELIMITER]");
      r->append(var->text);
      break;
    case RULE_ROTARY_WORD:
      rv = var->text;
      p.rotary = true;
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
      if (p.rotary && g.ModalFeedrate != 0) var->modalState = PV_WRITTEN;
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
        case RULE_AXIS_X: r->assign(g.XRegister); break;
        case RULE_AXIS_Y: r->assign(g.YRegister); break;
        case RULE_AXIS_Z: r->assign(g.ZRegister); break;
        case RULE_OFFSET_I: r->assign(post->CIRCLE.IRegister); break;
        case RULE_OFFSET_J: r->assign(post->CIRCLE.JRegister); break;
        default: r->assign(post->CIRCLE.KRegister); break;
      }
      if (g.XYZShowLeadingZeros != 0) {
        std::string value = var->text;
        postPadIntegerDigits(post, &value);
        r->append(value);
      } else {
        r->append(var->text);
      }
      break;
    }
    case RULE_NONMODAL_X:
    case RULE_NONMODAL_Y:
    case RULE_NONMODAL_Z: {
      if (g.XYZShowLeadingZeros != 0) {
        std::string value = var->text;
        postPadIntegerDigits(post, &value);
        r->assign(value);
      } else {
        rv = var->text;
      }
      setModal(slot(rule == RULE_NONMODAL_X ? PVS_NEXT_X : rule == RULE_NONMODAL_Y ? PVS_NEXT_Y : PVS_NEXT_Z),
               PV_WRITTEN);
      break;
    }
    case RULE_OTHER:
      if (g.XYZShowLeadingZeros != 0) {
        std::string value = var->text;
        postPadIntegerDigits(post, &value);
        r->assign(value);
      } else {
        rv = var->text;
      }
      break;
  }
  if (rv.empty()) rv = r->view();
  // A variable that stands for its own name cannot be substituted.
  if (TabSameText(rv, name)) return false;
  *out = rv;
  return true;
}

// Substitutes the tokens of the working text w, whose first `start` characters were dealt with
// (what they gave is in out) and which holds no token between start and `from`. The last `tail`
// characters are taken as they are. `dropped` counts the characters a caller took off the front
// of the working text (for its size limit). Every replacement is searched again for tokens.
// True when a token was found.
bool substituteText(Pass &p, std::string &w, std::string &out, size_t start, size_t from, size_t tail,
                    size_t dropped) {
  thread_local TextBuf r;
  bool anyToken = false;
  if (tail > w.size()) tail = w.size();
  for (;;) {
    const size_t open = findChar(w, '[', from);
    if (open == std::string::npos || open >= w.size() - tail) break;
    const size_t close = findChar(w, ']', open + 1);
    if (close == std::string::npos) break;
    anyToken = true;
    if (++p.substitutions > kPostMaxSubstitutions || w.size() + dropped > kMaxWorkChars) {
      raiseCounter(p.transError);
      break;
    }
    size_t bEnd = open;  // the blanks in front of the token begin here
    while (bEnd > start && w[bEnd - 1] == ' ') --bEnd;
    const std::string_view name(w.data() + open, close + 1 - open);
    const NameInfo *info = nameInfo(name);
    PostVar *var = variableOf(p.table, name, info);
    std::string_view rv;
    if (!replacementOf(p, var, info ? info->rule : RULE_OTHER, name,
                       std::string_view(w.data() + start, bEnd - start),
                       std::string_view(w.data() + close + 1, w.size() - close - 1), &r, &rv)) {
      raiseCounter(p.transError);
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
  out.append(w, start, std::string::npos);
  return anyToken;
}

// The closing steps of a pass over the substituted text out; the result goes to t.
void finishPass(Pass &p, std::string &out, std::string *t) {
  const PostGeneral &g = p.post->GENERAL;
  if (isEobKind(p.kind) && p.befGcode && endsWith(out, p.befGcode->text)) {
    out.resize(out.size() - p.befGcode->text.size());
    if (p.saved) {
      TabCopyVar(p.befGcode, &t_savedGcode);
      if (p.befUrmode) TabCopyVar(p.befUrmode, &t_savedUrmode);
    }
  }
  const PostVar *seqnum = slot(PVS_SEQNUM);
  const size_t seqLength = seqnum ? seqnum->text.size() : 0;
  const int s = p.s;
  if ((s == 1 && out.size() == seqLength) || (s == 2 && out.size() == 1) || (s == 3 && out.size() <= seqLength + 1))
    out.clear();
  if (out.empty() || out[0] == ' ' || out.size() == g.EndBlockCharacter.size()) {
    if (out == g.EndBlockCharacter || out.find_first_not_of(' ') == std::string::npos) out.clear();
  }
  t->swap(out);  // out is a pass's scratch text: the next pass clears it first
}

// One formatting pass. The last `tail` characters of the text are taken as they are: they are
// the text a pass already formatted (the block behind its sequence number).
void formatBlock(const PostDefinition *post, int kind, std::string *t, PostVarTable *table, size_t tail) {
  if (!post || !t || t->empty()) return;
  Pass p{post, kind, table};
  thread_local std::string w, out;
  w.assign(*t);
  out.clear();
  if (!substituteText(p, w, out, 0, 0, tail, 0)) return;
  finishPass(p, out, t);
}

// A block text split once into its literal pieces and tokens, each token with its catalogue
// entry looked up. Formatting walks the pieces; only a replacement that holds a '[' of its own
// hands the rest to substituteText, so the output is the same.
struct CompiledBlock {
  struct Token {
    uint32_t literal;  // the literal text in front of the token begins here
    uint32_t open;     // the token: [open, close]
    uint32_t close;
    bool known;        // a catalogue name: info holds its slot and rule
    NameInfo info;
  };
  std::string text;
  std::vector<Token> tokens;
  uint32_t tail = 0;  // the literal text behind the last token (with any unclosed '[') begins here
};

void compileBlock(std::string_view text, CompiledBlock *c) {
  c->text.assign(text);
  c->tokens.clear();
  size_t from = 0;
  for (;;) {
    const size_t open = findChar(text, '[', from);
    if (open == std::string_view::npos) break;
    const size_t close = findChar(text, ']', open + 1);
    if (close == std::string_view::npos) break;
    CompiledBlock::Token token{uint32_t(from), uint32_t(open), uint32_t(close), false, NameInfo{0, RULE_OTHER}};
    if (const NameInfo *info = nameInfo(text.substr(open, close + 1 - open))) {
      token.known = true;
      token.info = *info;
    }
    c->tokens.push_back(token);
    from = close + 1;
  }
  c->tail = uint32_t(from);
}

// The compiled forms of block texts and of variable texts with tokens. A run writes few different
// texts (its definition's blocks, with or without pending words) among many that are written once
// (comments); a small table indexed by a hash of the text keeps the former without growing with
// the latter. An entry taken by the formatting under way (its stamp) is not replaced: null then.
const CompiledBlock *compiledBlock(std::string_view text, uint64_t stamp) {
  static constexpr size_t kEntries = 64;
  struct Entry {
    uint64_t hash = 0;
    uint64_t stamp = 0;
    bool used = false;
    CompiledBlock block;
  };
  thread_local std::vector<Entry> cache(kEntries);
  // The length and three pieces of eight characters tell the texts of a run apart well enough:
  // texts that meet in one entry are told apart by comparing them.
  uint64_t h = text.size() * 0x9E3779B97F4A7C15ull;
  if (text.size() >= 8) {
    uint64_t a = 0, b = 0, c = 0;
    std::memcpy(&a, text.data(), 8);
    std::memcpy(&b, text.data() + text.size() / 2 - 4, 8);
    std::memcpy(&c, text.data() + text.size() - 8, 8);
    h = (h ^ a) * 0xFF51AFD7ED558CCDull;
    h = (h ^ b) * 0xC4CEB9FE1A85EC53ull;
    h = (h ^ c) * 0xFF51AFD7ED558CCDull;
  } else {
    for (char ch : text) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
  }
  Entry &e = cache[(h ^ (h >> 32)) % kEntries];
  if (!e.used || e.hash != h || !TabSameText(e.block.text, text)) {
    if (e.used && e.stamp == stamp) return nullptr;
    e.used = false;
    compileBlock(text, &e.block);
    e.hash = h;
    e.used = true;
  }
  e.stamp = stamp;
  return &e.block;
}

// The compiled form of a replacement with tokens (the motion code's "[LINEAR]", "[RAPID]"): a
// few recent ones are kept apart from the table of block texts, ahead of it. An entry taken by
// the formatting under way is not replaced; the table is asked then.
const CompiledBlock *compiledReplacement(std::string_view text, uint64_t stamp) {
  struct Entry {
    uint64_t stamp = 0;
    bool used = false;
    CompiledBlock block;
  };
  static constexpr size_t kEntries = 4;
  thread_local Entry entries[kEntries];
  thread_local size_t oldest = 0;
  for (Entry &e : entries) {
    if (e.used && TabSameText(e.block.text, text)) {
      e.stamp = stamp;
      return &e.block;
    }
  }
  Entry &e = entries[oldest];
  if (e.used && e.stamp == stamp) return compiledBlock(text, stamp);
  oldest = (oldest + 1) % kEntries;
  compileBlock(text, &e.block);
  e.used = true;
  e.stamp = stamp;
  return &e.block;
}

// The word of an X, Y or Z token whose variable is to be written, as replacementOf makes it (the
// register and the text), appended to *to when neither holds a '[' and it is not the token's name
// by its length: the number of characters appended, 0 when nothing was done.
size_t axisWord(const PostGeneral &g, Rule rule, std::string_view value, size_t nameSize, TextBuf *to) {
  if (g.XYZShowLeadingZeros != 0) return 0;
  const std::string *reg = nullptr;
  switch (rule) {
    case RULE_AXIS_X: reg = &g.XRegister; break;
    case RULE_AXIS_Y: reg = &g.YRegister; break;
    case RULE_AXIS_Z: reg = &g.ZRegister; break;
    default: return 0;
  }
  const size_t n = reg->size() + value.size();
  if (n == 0 || n == nameSize || findChar(*reg, '[', 0) != std::string_view::npos ||
      findChar(value, '[', 0) != std::string_view::npos)
    return 0;
  to->append(*reg);
  to->append(value);
  return n;
}

// formatBlock with no tail, walking the compiled pieces of the text. A replacement with tokens
// is walked as a block of its own in place of its token; one whose '[' is not closed within it
// (its ']' may lie behind it) hands the rest to substituteText.
void formatCompiledBlock(const PostDefinition *post, int kind, std::string *t, PostVarTable *table) {
  if (!post || !t || t->empty() || t->size() > kMaxWorkChars) {
    formatBlock(post, kind, t, table, 0);
    return;
  }
  thread_local uint64_t stamp = 0;
  ++stamp;
  const CompiledBlock *top = compiledBlock(*t, stamp);
  if (top->tokens.empty()) return;
  Pass p{post, kind, table};
  // A text being walked: the next token to take.
  struct Frame {
    const CompiledBlock *block;
    size_t next;
  };
  struct Buffers {
    std::vector<Frame> frames;
    TextBuf pending, r;
    std::string out, w, after;
  };
  thread_local Buffers buffers;
  Buffers &bf = buffers;  // one look-up of the thread's buffers
  std::vector<Frame> &frames = bf.frames;
  TextBuf &pending = bf.pending, &r = bf.r;
  std::string &out = bf.out, &w = bf.w, &after = bf.after;
  pending.clear();  // formatted text not yet moved to out: it holds no '['
  out.clear();
  frames.clear();
  frames.push_back(Frame{top, 0});
  size_t size = t->size();  // the length the working text of formatBlock would have
  // What follows the token each frame took last, innermost first: the unformatted rest.
  auto appendRest = [&frames](std::string *to) {
    for (size_t i = frames.size(); i-- > 0;) {
      const CompiledBlock &b = *frames[i].block;
      to->append(b.text, b.tokens[frames[i].next - 1].close + 1, std::string::npos);
    }
  };
  while (!frames.empty()) {
    Frame &f = frames.back();
    const CompiledBlock &b = *f.block;
    if (f.next == b.tokens.size()) {
      pending.append(std::string_view(b.text.data() + b.tail, b.text.size() - b.tail));
      frames.pop_back();
      continue;
    }
    const CompiledBlock::Token &token = b.tokens[f.next++];
    // The token's offsets lie within its text: views without the checks of substr.
    const std::string_view text = b.text;
    pending.append(std::string_view(text.data() + token.literal, token.open - token.literal));
    const std::string_view name(text.data() + token.open, token.close + 1 - token.open);
    if (++p.substitutions > kPostMaxSubstitutions || size > kMaxWorkChars) {
      raiseCounter(p.transError);
      out.append(pending.view());
      out.append(name);
      appendRest(&out);
      finishPass(p, out, t);
      return;
    }
    size_t bEnd = pending.size();
    while (bEnd > 0 && pending[bEnd - 1] == ' ') --bEnd;
    PostVar *var = variableOf(table, name, token.known ? &token.info : nullptr);
    const Rule rule = token.known ? token.info.rule : RULE_OTHER;
    std::string_view rest(text.data() + token.close + 1, text.size() - token.close - 1);
    if (rule == RULE_DELIMITER && frames.size() > 1) {
      after.clear();
      appendRest(&after);
      rest = after;
    }
    std::string_view rv;
    if (var && isModalAxisRule(rule) && var->modalState == PV_WRITTEN) {
      // replacementOf's answer for an axis word already written: nothing (the usual case of
      // an axis a move leaves where it was), without the call.
    } else if (const size_t n = var ? axisWord(post->GENERAL, rule, var->text, name.size(), &pending) : 0) {
      // replacementOf's answer for an axis word to write (its register and text), put straight
      // behind the pending text.
      var->modalState = PV_WRITTEN;
      size += n;
      size -= name.size();
      continue;
    } else if (!replacementOf(p, var, rule, name, std::string_view(pending.data(), bEnd), rest, &r, &rv)) {
      raiseCounter(p.transError);
      out.append(pending.data(), bEnd);
      out.append(name);
      pending.clear();
      continue;
    }
    if (rv.empty()) {
      size -= pending.size() - bEnd + name.size();
      pending.shrink(bEnd);
      continue;
    }
    size += rv.size();
    size -= name.size();
    if (findChar(rv, '[', 0) == std::string_view::npos) {
      pending.append(rv);
      continue;
    }
    const CompiledBlock *inner = compiledReplacement(rv, stamp);
    if (inner && findChar(inner->text, '[', inner->tail) == std::string::npos) {
      frames.push_back(Frame{inner, 0});
      continue;
    }
    // The rest is formatted as text.
    w.assign(pending.view());
    w.append(rv);
    appendRest(&w);
    substituteText(p, w, out, 0, pending.size(), 0, size - w.size());
    finishPass(p, out, t);
    return;
  }
  out.append(pending.view());
  finishPass(p, out, t);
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

// A motion block (the linear block, a rapid block's line) split once into its literal pieces and
// its words, when it holds no token but [G_CODE] and the axis words: the block of a plain move is
// then formatted from the pieces without the general walk, with the general walk's rules for
// these words.
struct MotionPlan {
  enum Word : uint8_t { WORD_GCODE, WORD_X, WORD_Y, WORD_Z };
  struct Piece {
    uint32_t literal;  // the literal text in front of the word: [literal, literal + length)
    uint32_t length;
    Word word;
  };
  std::string text;  // the block text the plan was made from
  std::string padded;  // the text with kLiteralPad zeros behind it
  std::vector<Piece> pieces;
  uint32_t tail = 0;    // the literal text behind the last word
  // The held definition (postBlockHoldDefinition) whose block, register texts and end of block
  // the plan was checked against, and the hold it was checked in.
  const PostDefinition *checkedPost = nullptr;
  uint64_t checkedHold = 0;
  bool made = false;
  bool usable = false;
  bool linear = false;  // an axis word: the block takes the pending words (postBlockHasLinearAxis)
};

// Longer blocks, words and texts go the general way; within these the general walk's limits of
// substitutions and size are never reached.
constexpr size_t kPlanMaxBlock = 1024;
constexpr size_t kPlanMaxPieces = 16;
constexpr size_t kPlanMaxText = 64;
// A literal of the plan up to this long is copied as one piece of this many characters.
constexpr size_t kLiteralPad = 16;
// Room for the block, a register and a text for each piece, and the end of block, and for the
// characters a literal's copy writes behind it.
constexpr size_t kPlanMaxOutput = kPlanMaxBlock + kPlanMaxPieces * 3 * kPlanMaxText + kPlanMaxText + kLiteralPad;

// The definition held by postBlockHoldDefinition (null: none), and the count of holds begun or
// ended.
thread_local struct {
  const PostDefinition *post = nullptr;
  uint64_t count = 0;
} t_hold;

void makeMotionPlan(std::string_view text, MotionPlan *plan) {
  plan->text.assign(text);
  plan->padded.assign(text);
  plan->padded.append(kLiteralPad, '\0');
  plan->pieces.clear();
  plan->made = true;
  plan->usable = false;
  plan->linear = false;
  if (text.empty() || text.size() > kPlanMaxBlock || text.back() == '\n' || text.back() == '\r') return;
  static constexpr struct {
    std::string_view name;
    MotionPlan::Word word;
  } kWords[] = {{"[G_CODE]", MotionPlan::WORD_GCODE},
                {"[NEXT_X]", MotionPlan::WORD_X},
                {"[NEXT_Y]", MotionPlan::WORD_Y},
                {"[NEXT_Z]", MotionPlan::WORD_Z}};
  size_t from = 0;
  for (;;) {
    const size_t open = findChar(text, '[', from);
    if (open == std::string_view::npos) break;
    const size_t close = findChar(text, ']', open + 1);
    if (close == std::string_view::npos) return;  // an unclosed '[' in the tail
    const std::string_view name = text.substr(open, close + 1 - open);
    bool known = false;
    for (const auto &w : kWords) {
      if (w.name != name) continue;
      plan->pieces.push_back(MotionPlan::Piece{uint32_t(from), uint32_t(open - from), w.word});
      plan->linear = plan->linear || w.word != MotionPlan::WORD_GCODE;
      known = true;
    }
    if (!known || plan->pieces.size() > kPlanMaxPieces) return;
    from = close + 1;
  }
  plan->tail = uint32_t(from);
  plan->usable = !plan->pieces.empty();
}

// The bytes of w that are '[' have their high bit set; the result is 0 when there is none.
[[gnu::always_inline]] inline uint64_t bracketBits(uint64_t w) {
  const uint64_t x = w ^ 0x5B5B5B5B5B5B5B5Bull;
  return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
}

// A text the plan writes as it is: short, and no token in it. Texts of four to sixteen characters
// are looked at in two words.
[[gnu::always_inline]] inline bool planText(std::string_view text) {
  const size_t n = text.size();
  const char *p = text.data();
  // Up to three characters: the first, the middle and the last are all of them.
  if (n < 4) return n == 0 || (p[0] != '[' && p[n >> 1] != '[' && p[n - 1] != '[');
  if (n > 16) return n <= kPlanMaxText && findChar(text, '[', 0) == std::string_view::npos;
  uint64_t a, b;
  if (n >= 8) {
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + n - 8, 8);
  } else {
    uint32_t a4, b4;
    std::memcpy(&a4, p, 4);
    std::memcpy(&b4, p + n - 4, 4);
    a = a4;
    b = b4;
  }
  return (bracketBits(a) | bracketBits(b)) == 0;
}

// Copies the text to `to` (they do not overlap): its length. The words of a block are mostly a
// character or two (blanks, registers): those are copied without a loop.
[[gnu::always_inline]] inline size_t copyWord(char *to, std::string_view text) {
  const size_t n = text.size();
  if (n >= 4) {
    TabCopyChars(to, text.data(), n);
  } else if (n > 0) {
    to[0] = text[0];
    to[n >> 1] = text[n >> 1];
    to[n - 1] = text[n - 1];
  }
  return n;
}

// Copies a literal of the plan (from its padded text) to `to`: its length. A short one is copied
// as a piece of kLiteralPad characters, of which those behind it are overwritten later or unused.
[[gnu::always_inline]] inline size_t copyLiteral(char *to, const char *from, size_t n) {
  if (n <= kLiteralPad) {
    std::memcpy(to, from, kLiteralPad);
  } else {
    TabCopyChars(to, from, n);
  }
  return n;
}

// postWriteBlock's steps up to the formatted text for a block of the plan of a plain move: the
// linear block ([G_CODE] "[LINEAR]", no coolant, feed or spindle word pending) or, with `rapid`, a
// rapid block of a kind without end of block ([G_CODE] "[RAPID]", no coolant or spindle word
// pending); no leading zeros. True and the text in *result, made in buf (kPlanMaxOutput
// characters); false, with nothing changed, for any other block. KnownLinear: the caller has
// seen [G_CODE] "[LINEAR]"; numberAxes has a bit for each of NEXT X to Z whose text is a number
// without a bracket in it.
template <bool KnownLinear = false>
[[gnu::always_inline]] inline bool formatByPlan(const PostDefinition *post, int kind, std::string_view format,
                                              MotionPlan &plan, bool rapid, char *buf, std::string_view *result,
                                              unsigned numberAxes = 0) {
  const PostGeneral &g = post->GENERAL;
  const std::string *registers[3] = {&g.XRegister, &g.YRegister, &g.ZRegister};
  const bool eob = isEobKind(kind) && !g.EndBlockCharacter.empty();
  // What the plan takes of a held definition is checked once in each hold.
  if (!KnownLinear || plan.checkedHold != t_hold.count || plan.checkedPost != post || t_hold.post != post) {
    if (!plan.made || !TabSameText(plan.text, format)) makeMotionPlan(format, &plan);
    if (!plan.usable || g.XYZShowLeadingZeros != 0) return false;
    if (eob) {
      const std::string &e = g.EndBlockCharacter;
      if (!planText(e) || e.back() == '\n' || e.back() == '\r') return false;
    }
    for (const std::string *r : registers) {
      if (!planText(*r)) return false;
    }
    if (KnownLinear && t_hold.post == post) {
      plan.checkedPost = post;
      plan.checkedHold = t_hold.count;
    }
  }
  PostVar *linear = slot(rapid ? PVS_RAPID : PVS_LINEAR);  // the code [G_CODE] stands for
  PostVar *axes[3] = {slot(PVS_NEXT_X), slot(PVS_NEXT_Y), slot(PVS_NEXT_Z)};
  if (!linear || !axes[0] || !axes[1] || !axes[2] || !planText(linear->text)) return false;
  if (!KnownLinear) {
    const PostVar *gcode = slot(PVS_G_CODE);
    if (!gcode || !TabSameText(gcode->text, rapid ? "[RAPID]" : "[LINEAR]")) return false;
  }
  for (int a = 0; a < 3; ++a) {
    if (axes[a]->modalState != PV_WRITTEN && (numberAxes >> a & 1u) == 0 && !planText(axes[a]->text)) return false;
  }
  if (plan.linear) {
    const PostVar *coolant = slot(PVS_COOLANT_MODE);
    const PostVar *feed = slot(PVS_FEEDRATE_BLK);
    const PostVar *spindle = slot(PVS_SPINDLE_BLK);
    // A rapid move takes no pending feed word.
    if ((coolant && coolant->intValue == 2) || (!rapid && feed && feed->modalState == PV_PENDING) ||
        (spindle && spindle->modalState == PV_PENDING))
      return false;
    setModal(slot(PVS_ROTATION_FEEDVALUE), PV_PENDING);
  }
  // Pass's steps for the words of the plan, on locals.
  PostVar *const befGcode = slot(PVS_BEF_GCODE);
  PostVar *const befUrmode = slot(PVS_BEF_URMODE);
  bool saved = false;
  size_t size = 0;
  // A word that gives nothing takes the blanks in front of it along.
  auto dropBlanks = [&buf, &size] {
    while (size > 0 && buf[size - 1] == ' ') --size;
  };
  const char *const text = plan.padded.data();
  for (const MotionPlan::Piece &piece : plan.pieces) {
    size += copyLiteral(buf + size, text + piece.literal, piece.length);
    if (piece.word == MotionPlan::WORD_GCODE) {
      // The code, written when it differs from the last one; "[LINEAR]" is kept as the last
      // motion mode.
      std::string_view rv;
      if (!befGcode || !TabSameText(linear->text, befGcode->text)) {
        if (!saved && isEobKind(kind)) {
          if (befGcode) TabCopyVar(&t_savedGcode, befGcode);
          if (befUrmode) TabCopyVar(&t_savedUrmode, befUrmode);
          saved = true;
        }
        if (befUrmode && !rapid) TabAssignText(&befUrmode->text, "[LINEAR]");
        if (befGcode) TabAssignText(&befGcode->text, linear->text);
        rv = linear->text;
      } else if (g.ModalGCode != 1) {
        rv = linear->text;
      }
      if (rv.empty()) {
        dropBlanks();
      } else {
        size += copyWord(buf + size, rv);
      }
      continue;
    }
    const int a = piece.word - MotionPlan::WORD_X;
    PostVar *axis = axes[a];
    if (axis->modalState == PV_WRITTEN) {
      dropBlanks();
      continue;
    }
    axis->modalState = PV_WRITTEN;
    if (registers[a]->empty() && axis->text.empty()) {
      dropBlanks();
      continue;
    }
    size += copyWord(buf + size, *registers[a]);
    size += copyWord(buf + size, axis->text);
  }
  size += copyLiteral(buf + size, text + plan.tail, plan.text.size() - plan.tail);
  if (eob) size += copyWord(buf + size, g.EndBlockCharacter);
  // finishPass's closing steps (no sequence number is substituted here).
  std::string_view out(buf, size);
  if (isEobKind(kind) && befGcode && endsWith(out, befGcode->text)) {
    out.remove_suffix(befGcode->text.size());
    if (saved) {
      TabCopyVar(befGcode, &t_savedGcode);
      if (befUrmode) TabCopyVar(befUrmode, &t_savedUrmode);
    }
  }
  if (out.empty() || out[0] == ' ' || out.size() == g.EndBlockCharacter.size()) {
    if (out == g.EndBlockCharacter || out.find_first_not_of(' ') == std::string_view::npos) out = {};
  }
  *result = out;
  return true;
}

}  // namespace

void postFormatBlock(const PostDefinition *post, int kind, std::string *text, PostVarTable *table) {
  formatCompiledBlock(post, kind, text, table);
}

void postFormatBlockByText(const PostDefinition *post, int kind, std::string *text, PostVarTable *table) {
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
  if (lastAnswer >= 0 && TabSameText(format, lastFormat)) return lastAnswer;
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

namespace {

// Writes the text and a line end to the stream; false when not all of it was written. A line
// that fits into the room left in the stream's buffer is copied there, as putc would do it a
// character at a time (a line-buffered or unbuffered stream leaves no such room).
[[gnu::always_inline]] inline bool writeLine(FILE *file, std::string_view text) {
  const size_t n = text.size();
#if defined(__GLIBC__)
  char *at = file->_IO_write_ptr;
  if (at && file->_IO_write_end - at > std::ptrdiff_t(n)) {
    TabCopyChars(at, text.data(), n);
    at[n] = '\n';
    file->_IO_write_ptr = at + n + 1;
    return true;
  }
#endif
  if (fwrite_unlocked(text.data(), 1, n, file) != n) return false;
  return putc_unlocked('\n', file) != EOF;
}

// The list file's line of a block written.
void listBlock(FILE *listFile, std::string_view block) {
  thread_local std::string line;
  line.assign("\t\t");
  line += block;
  line += '\n';
  fwrite_unlocked(line.data(), 1, line.size(), listFile);
}

// *dest = text (not a part of it). Within its room the text is copied inline and the length
// cut inline or grown by one append of the characters it gains, where assign is a call that
// copies it all.
[[gnu::always_inline]] inline void assignLine(std::string *dest, std::string_view text) {
  const size_t n = text.size(), have = dest->size();
  if (n > dest->capacity()) {
    dest->assign(text);
    return;
  }
  if (n > have) {
    // A line mostly grows by a character or two: those are pushed inline, more by one call.
    if (n - have <= 2) {
      for (size_t i = have; i < n; ++i) dest->push_back(text[i]);
    } else {
      dest->append(text.data() + have, n - have);
    }
    TabCopyChars(dest->data(), text.data(), have);
    return;
  }
  if (n < have) dest->erase(n);  // sets the length inline
  TabCopyChars(dest->data(), text.data(), n);
}

// Writes the block unless it is empty or repeats the last line (GENERAL_Mode 0); a block written
// becomes the last line.
[[gnu::always_inline]] inline int writeUnnumbered(const PostDefinition *post, std::string_view text, SafeWriter *nc,
                                                FILE *listFile) {
  if (text.empty()) return 0;
  PostVar *preLine = slot(PVS_PRE_LINE);
  if (preLine) {
    if (post->GENERAL.Mode == 0 && TabSameText(text, preLine->text)) return 0;
    assignLine(&preLine->text, text);  // the block becomes the last line
  }
  if (nc && nc->file && nc->failed == 0 && !writeLine(nc->file, text)) safeWriterCheck(nc, false);
  if (listFile) listBlock(listFile, text);
  return 1;
}

// postWriteBlock's steps behind the formatting: the sequence number, then writeUnnumbered's.
int writeFormatted(const PostDefinition *post, int kind, PostVarTable *table, std::string &text, SafeWriter *nc,
                   FILE *listFile) {
  const PostGeneral &g = post->GENERAL;
  thread_local std::string numbered;
  if (!text.empty() && isNumberedKind(kind) && !numberBlock(post, kind, &text)) {
    numbered.assign(g.Delimiter != 0 ? "[SEQ_PRECHAR][SEQNUM][DELIMITER]" : "[SEQ_PRECHAR][SEQNUM]");
    const size_t prefix = numbered.size();
    numbered += text;
    chompNewlines(&numbered);
    // The formatted block behind the number is not substituted again.
    formatBlock(post, kind, &numbered, table, numbered.size() > prefix ? numbered.size() - prefix : 0);
    text.swap(numbered);
  }
  return writeUnnumbered(post, text, nc, listFile);
}

// Writes a block formatted into a view; a numbered one through a copy its number can grow.
[[gnu::always_inline]] inline int writeView(const PostDefinition *post, int kind, PostVarTable *table,
                                            std::string_view out, SafeWriter *nc, FILE *listFile) {
  if (!isNumberedKind(kind)) return writeUnnumbered(post, out, nc, listFile);
  thread_local std::string text;
  TabAssignText(&text, out);
  return writeFormatted(post, kind, table, text, nc, listFile);
}

}  // namespace

int postWriteBlock(std::string_view format, const PostDefinition *post, int kind, PostVarTable *table,
                   SafeWriter *nc, FILE *listFile) {
  if (format.empty() || !post) return 0;
  const PostGeneral &g = post->GENERAL;
  thread_local std::string text;
  if (const PostVar *gcode = slot(PVS_G_CODE); gcode && !isEobKind(kind) && TabSameText(gcode->text, "[RAPID]")) {
    // A rapid block of a plain move, from its pieces.
    thread_local MotionPlan plan;
    char buf[kPlanMaxOutput];
    std::string_view out;
    if (formatByPlan(post, kind, format, plan, true, buf, &out))
      return writeView(post, kind, table, out, nc, listFile);
  }
  TabAssignText(&text, format);
  if (postBlockHasLinearAxis(text)) {
    postAddPendingWords(&text);
    setModal(slot(PVS_ROTATION_FEEDVALUE), PV_PENDING);
  }
  if (isEobKind(kind) && !g.EndBlockCharacter.empty()) text += g.EndBlockCharacter;
  chompNewlines(&text);
  formatCompiledBlock(post, kind, &text, table);
  return writeFormatted(post, kind, table, text, nc, listFile);
}

int postWriteLinearBlock(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile,
                         int *byPlan) {
  if (byPlan) *byPlan = 0;
  if (!post) return 0;
  const int kind = postNumberedEobKind(post);
  char buf[kPlanMaxOutput];
  std::string_view out;
  thread_local MotionPlan plan;
  if (!formatByPlan(post, kind, post->MOTION.LinearBlock, plan, false, buf, &out))
    return postWriteBlock(post->MOTION.LinearBlock, post, kind, table, nc, listFile);
  if (byPlan) *byPlan = 1;
  return writeView(post, kind, table, out, nc, listFile);
}

void postBlockHoldDefinition(const PostDefinition *post) {
  t_hold.post = post;
  ++t_hold.count;
}

int postWriteLinearMove(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile,
                        unsigned numberAxes) {
  if (!post) return 0;
  const int kind = postNumberedEobKind(post);
  char buf[kPlanMaxOutput];
  std::string_view out;
  thread_local MotionPlan plan;
  if (!formatByPlan<true>(post, kind, post->MOTION.LinearBlock, plan, false, buf, &out, numberAxes))
    return postWriteBlock(post->MOTION.LinearBlock, post, kind, table, nc, listFile);
  return writeView(post, kind, table, out, nc, listFile);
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

namespace {

// postWriteBlock's steps up to the formatted text for "[FEEDRATE_BLK]" whose text is a feed word
// between plain texts ("F[FEEDRATE]"): true and the text in *result, made in buf (kPlanMaxOutput
// characters); false, with nothing changed, for any other feed block.
[[gnu::noinline]] bool formatFeedBlock(const PostDefinition *post, int kind, char *buf, std::string_view *result) {
  static constexpr std::string_view kFeed = "[FEEDRATE]";
  const PostGeneral &g = post->GENERAL;
  PostVar *block = slot(PVS_FEEDRATE_BLK);
  const PostVar *feed = slot(PVS_FEEDRATE);
  if (!block || !feed) return false;
  const std::string_view word = block->text;
  const size_t at = word.find(kFeed);
  if (at == std::string_view::npos || word.size() > kPlanMaxText) return false;
  const std::string_view front = word.substr(0, at), back = word.substr(at + kFeed.size());
  if (!planText(front) || !planText(back) || !planText(feed->text)) return false;
  const bool eobKind = isEobKind(kind);
  const std::string &e = g.EndBlockCharacter;
  const bool eob = eobKind && !e.empty();
  if (eob && (!planText(e) || e.back() == '\n' || e.back() == '\r')) return false;
  // The delimiter in front of the word finds nothing in front of it: it gives nothing.
  size_t size = copyWord(buf, front);
  if (feed->text.empty()) {
    while (size > 0 && buf[size - 1] == ' ') --size;
  } else {
    size += copyWord(buf + size, feed->text);
  }
  size += copyWord(buf + size, back);
  if (eob) size += copyWord(buf + size, e);
  if (g.ModalFeedrate != 0) block->modalState = PV_WRITTEN;
  // finishPass's closing steps.
  std::string_view out(buf, size);
  const PostVar *befGcode = slot(PVS_BEF_GCODE);
  if (eobKind && befGcode && endsWith(out, befGcode->text)) out.remove_suffix(befGcode->text.size());
  if (out.empty() || out[0] == ' ' || out.size() == e.size()) {
    if (out == e || out.find_first_not_of(' ') == std::string_view::npos) out = {};
  }
  *result = out;
  return true;
}

}  // namespace

void postWriteFeedBlock(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  if (!post || post->FEEDRATE.OutputPlace != 0) return;
  const int kind = postNumberedEobKind(post);
  char buf[kPlanMaxOutput];
  std::string_view out;
  if (!formatFeedBlock(post, kind, buf, &out)) {
    postWriteBlock("[FEEDRATE_BLK]", post, kind, table, nc, listFile);
    return;
  }
  writeView(post, kind, table, out, nc, listFile);
}

void postWriteStartup(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  if (post) postWriteMacro(post->STARTUP.ProgramCode, post, BK_PLAIN, table, nc, listFile);
}

void postWriteEnd(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  if (post) postWriteMacro(post->END.ProgramCode, post, BK_PLAIN, table, nc, listFile);
}
