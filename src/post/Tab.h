#pragma once
// The post variable table: every named value that a block format can substitute ([NEXT_X],
// [FEEDRATE] ...) and the internal state variables of the post-processor (TRANS_ERROR ...).
// Each entry keeps its value as computed (integer or real) and the text written into blocks,
// and the rules that turn a real number into the text an NC controller expects.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

struct PtrArray;

enum PostVarKind : uint32_t {
  PV_INTEGER = 1,
  PV_REAL = 2,
  PV_TEXT = 4,
  PV_LONG = 5,
};

enum PostVarModal : int32_t {
  PV_WRITTEN = 1,  // written; modal output leaves it out until it changes
  PV_PENDING = 2,  // to be written at its next use
};

struct PostVar {
  uint32_t kind = 0;        // PostVarKind
  int32_t modalState = 0;   // 0, PV_WRITTEN or PV_PENDING
  int32_t useCount = 0;     // successful look-ups of the entry (stops at INT32_MAX)
  std::string name;         // "[NEXT_X]", or an internal name such as "TRANS_ERROR"
  int32_t intValue = 0;     // PV_INTEGER and PV_LONG
  double realValue = 0.0;   // PV_REAL
  std::string text;         // substituted into blocks
};

// Hash of names that also takes views, so look-ups need no temporary string.
struct PostVarNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};

// Entries in insertion order (a name at most once), owned by the table, and an index by name kept
// in step with them. A name must not change once its entry is in the table.
struct PostVarTable {
  PtrArray *entries = nullptr;  // PostVar pointers
  std::unordered_map<std::string, PostVar *, PostVarNameHash, std::equal_to<>> index;
};

// A writer that leaves texts of entries to be made later sets this to the function that makes them
// (which sets it back to null). TabFind, TabAt and TabFree call it first, so that whoever reads
// the table by name or by position, or frees it, finds the texts in place.
extern void (*g_tabPendingTexts)();
inline void TabMakePendingTexts() {
  if (void (*make)() = g_tabPendingTexts) make();
}

// 0, or -7 without memory.
int TabCreate(PostVarTable **out);
// Frees every entry and the table; nulls the pointer. Null does nothing.
void TabFree(PostVarTable **table);
int TabCount(const PostVarTable *table);                 // 0 for null
PostVar *TabAt(const PostVarTable *table, int position);  // null outside 0 .. count-1
// 1 and the entry when the name exists (its useCount rises by one), else 0 with out unchanged.
int TabFind(PostVarTable *table, std::string_view name, PostVar **out);
// Copies the variable onto the entry of its name (0; name and modalState of the entry stay), or
// into a new entry appended at the end (0). -2 for a null table or variable, -7 without memory.
int TabAdd(PostVarTable *table, const PostVar *var);
// Copies n characters (the two may not overlap); short copies stay inline: a word of a block is
// a few characters.
[[gnu::always_inline]] inline void TabCopyChars(char *to, const char *from, size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    uint64_t a = 0, b = 0;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a = 0, b = 0;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + n - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}
// *dest becomes the text (which lies outside *dest). A short text no longer than *dest is copied
// inline into its room; anything else is assigned.
[[gnu::always_inline]] inline void TabAssignText(std::string *dest, std::string_view text) {
  const size_t n = text.size();
  if (n > 16 || n > dest->size()) {
    dest->assign(text);
    return;
  }
  TabCopyChars(dest->data(), text.data(), n);
  dest->resize(n);  // no longer: the length is set, nothing is allocated
}
// True when the texts are equal; short ones are compared inline.
[[gnu::always_inline]] inline bool TabSameText(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  if (n > 64) return std::memcmp(a.data(), b.data(), n) == 0;
  if (n > 16) {
    // Eight characters at a time, the last eight overlapping.
    uint64_t diff = 0;
    for (size_t i = 0; i + 8 < n; i += 8) {
      uint64_t x, y;
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      diff |= x ^ y;
    }
    uint64_t x, y;
    std::memcpy(&x, a.data() + n - 8, 8);
    std::memcpy(&y, b.data() + n - 8, 8);
    return (diff | (x ^ y)) == 0;
  }
  if (n >= 8) {
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a.data(), 8);
    std::memcpy(&a1, a.data() + n - 8, 8);
    std::memcpy(&b0, b.data(), 8);
    std::memcpy(&b1, b.data() + n - 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  if (n >= 4) {
    uint32_t a0, a1, b0, b1;
    std::memcpy(&a0, a.data(), 4);
    std::memcpy(&a1, a.data() + n - 4, 4);
    std::memcpy(&b0, b.data(), 4);
    std::memcpy(&b1, b.data() + n - 4, 4);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  // Up to three characters: the first, the middle and the last are all of them.
  return n == 0 || (a[0] == b[0] && a[n >> 1] == b[n >> 1] && a[n - 1] == b[n - 1]);
}
// Kind, both values and text. Inline: moves copy a few variables each.
inline void TabCopyVar(PostVar *dest, const PostVar *src) {
  if (!dest || !src || dest == src) return;
  dest->kind = src->kind;
  dest->intValue = src->intValue;
  dest->realValue = src->realValue;
  dest->text = src->text;
}

// Setters: each writes the kind, the one value it is given and the text. Null does nothing.
void TabSetText(PostVar *var, std::string_view text);
void TabSetInt(PostVar *var, int32_t n);
void TabSetInt2Digit(PostVar *var, int32_t n);   // at least two digits: 07, 12, -07
void TabSetLong(PostVar *var, int32_t n);
void TabSetReal(PostVar *var, double x);          // "%.7f" without trailing zeros: 2.5, 3
// Number text for NC output. keepPoint keeps a decimal point on whole numbers, trailingZeros
// pads to `decimals` places (the switch counts only when it is 1), plusSign puts "+" in front of
// positive values. Values below 1 get a leading zero except with a plus sign (+.5). The point is
// written as the decimal character.
void TabFormatReal(PostVar *var, double x, int keepPoint, int trailingZeros, int decimals, int plusSign);
// As TabFormatReal, but decimals 0 gives the whole digits only and the point is always '.'.
void TabFormatRealFixed(PostVar *var, double x, int keepPoint, int trailingZeros, int decimals, int plusSign);
// The first steps of the two formatters: "%.7f" with the trailing zeros removed.
void TabSetRealTrimmed(PostVar *var, double x, int trailingZeros, int decimals);
void TabSetRealTrimmedFixed(PostVar *var, double x, int trailingZeros, int decimals);

// The decimal character of every real written: '.' until set. Its first character becomes
// the decimal character; a null or empty text changes nothing.
void TabSetDecimalChar(const char *text);
char TabGetDecimalChar();
// A number's text that rounded to zero loses its minus sign ("-0.000" -> "0.000"): a value that
// rounds to zero is written as zero.
void TabDropNegativeZero(std::string *text);
