/*
 * Turns numbers into block text and keeps named variables in a table that is an ordered array and
 * a name index at once. Both real formatters take one path: print seven places, trim zeros, then
 * settle the point, leading zero and sign. TabFormatReal swaps in the decimal character only after
 * that, because the earlier steps look for '.'. Array and index hold the same pointer to each
 * entry, so adding and freeing must keep the two in step. The decimal character and the
 * pending-text hook are globals shared by all tables.
 */
#include "post/Tab.h"

#include "core/array.h"
#include "core/numtext.h"
#include "core/status.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <new>

namespace {

char g_decimalChar = '.';

// Limit of the below-one test in TabFormatReal; TabFormatRealFixed compares with 1.0 instead.
constexpr double kBelowOne = 0.99999999999999;

// "%.7f" in the C locale; to_chars gives the same digits without a trip through the locale.
std::string printed7(double x) {
  // That length is a sign, 309 whole digits, the point and seven places.
  char buf[400];  // the longest double printed with seven places needs 318 characters
  auto result = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 7);
  if (result.ec != std::errc()) return numtextString("%.7f", x);
  return std::string(buf, result.ptr);
}

// Removes trailing characters at most n times (a negative n has no limit): a '0' goes and the
// step repeats, a '.' goes and the step ends, anything else ends the step.
void trimTrailing(std::string *text, int n) {
  // Without a point the zeros belong to the whole number, so "100" must stay as it is.
  if (text->find('.') == std::string::npos) return;
  for (int i = 0; i != n && !text->empty(); ++i) {
    char last = text->back();
    if (last == '0') {
      text->pop_back();
    } else {
      if (last == '.') text->pop_back();
      break;
    }
  }
}

void trimmed(PostVar *var, double x, int trailingZeros, int decimals) {
  var->realValue = x;
  var->kind = PV_REAL;
  var->text = printed7(x);
  int n = 7;
  // Seven steps can take all seven places but not the point, so 3 becomes "3." and finishReal
  // decides about the point. With trailingZeros 1 and decimals 3 only four steps are allowed:
  // "2.5000000" becomes "2.500". Nothing is rounded to decimals: 2.12345 stays "2.12345", because
  // trimming stops at the 5.
  if (trailingZeros == 1) n = decimals < INT_MIN + 7 ? -1 : 7 - decimals;
  trimTrailing(&var->text, n);
  TabDropNegativeZero(&var->text);
}

// The steps shared by both formatters after the trimmed text is in place.
void finishReal(PostVar *var, double x, int keepPoint, int trailingZeros, int decimals, int plusSign,
                bool belowOne) {
  std::string &t = var->text;
  if (keepPoint != 0) {
    if (t.find('.') == std::string::npos) t.push_back('.');
  } else if (!t.empty() && t.back() == '.') {
    t.pop_back();
    if (t.empty()) t.assign(1, '0');
  }
  // Drop the leading zero ("0.5" -> ".5", "-0.5" -> "-.5"); a value that printed as 1 keeps its digit.
  if (decimals != 0 && belowOne && !t.empty()) {
    // Steps over the minus sign. If a negative value printed as zero, its sign is already gone,
    // index 1 is the point, and nothing is erased.
    size_t at = x < 0 ? 1 : 0;
    if (at < t.size() && t[at] == '0') t.erase(at, 1);
  }
  // For x = 0 with keepPoint 1, trailingZeros 2 and decimals 3, "0." has become "." here; it turns
  // into ".0" and then "0.0" below.
  if (trailingZeros != 0 && t == ".") t.push_back('0');
  // Must come before the leading zero is put back: "+.5" no longer starts with the point, so it
  // stays without a zero, while ".5" becomes "0.5".
  if (plusSign != 0 && x > 0) t.insert(t.begin(), '+');
  if (belowOne && !t.empty()) {
    if (t[0] == '.') {
      t.insert(t.begin(), '0');
    } else if (t.size() >= 2 && t[0] == '-' && t[1] == '.') {
      t.insert(1, 1, '0');
    }
  }
  // Needed again after trimmed: with decimals 0 the fixed formatter cuts "-0.5" to "-0", which has
  // to end as "0".
  TabDropNegativeZero(&t);
}

}  // namespace

void (*g_tabPendingTexts)() = nullptr;

int TabCreate(PostVarTable **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  auto *table = new (std::nothrow) PostVarTable();
  if (!table) return STATUS_ERR(ST_NO_MEMORY);
  int st = arrayCreatePtr(25, 25, &table->entries);
  if (st != ST_OK) {
    delete table;
    return STATUS_ERR(st);
  }
  *out = table;
  return ST_OK;
}

void TabFree(PostVarTable **table) {
  if (!table || !*table) return;
  TabMakePendingTexts();
  PostVarTable *t = *table;
  if (t->entries) {
    for (int i = 0; i < t->entries->count; ++i) delete static_cast<PostVar *>(t->entries->data[i]);
    arrayFree(t->entries);
  }
  delete t;
  *table = nullptr;
}

int TabCount(const PostVarTable *table) { return table && table->entries ? table->entries->count : 0; }

PostVar *TabAt(const PostVarTable *table, int position) {
  // A null table counts 0 entries, so this range test covers it too.
  if (position < 0 || position >= TabCount(table)) return nullptr;
  TabMakePendingTexts();
  return static_cast<PostVar *>(table->entries->data[position]);
}

int TabFind(PostVarTable *table, std::string_view name, PostVar **out) {
  if (!table) return 0;
  TabMakePendingTexts();
  auto it = table->index.find(name);
  if (it == table->index.end()) return 0;
  PostVar *var = it->second;
  // The look-up counts even when the caller passes no out.
  if (var->useCount < INT32_MAX) ++var->useCount;
  if (out) *out = var;
  return 1;
}

int TabAdd(PostVarTable *table, const PostVar *var) {
  if (!table || !table->entries || !var) return STATUS_ERR(ST_BAD_ARGS);
  PostVar *existing = nullptr;
  // Updating goes through TabFind, so it raises the useCount of the entry as any look-up does.
  if (TabFind(table, var->name, &existing)) {
    try {
      TabCopyVar(existing, var);
    } catch (const std::bad_alloc &) {
      return STATUS_ERR(ST_NO_MEMORY);
    }
    return ST_OK;
  }
  PostVar *entry = nullptr;
  try {
    // A new entry also takes modalState and useCount from var; an update copies neither.
    entry = new PostVar(*var);
    table->index.emplace(entry->name, entry);  // inserts nothing when it throws
  } catch (const std::bad_alloc &) {
    delete entry;
    return STATUS_ERR(ST_NO_MEMORY);
  }
  int st = arrayAppendPtr(entry, table->entries);
  if (st != ST_OK) {
    // The index entry goes first, because the key is read from the entry that is deleted next.
    table->index.erase(entry->name);
    delete entry;
    return STATUS_ERR(st);
  }
  return ST_OK;
}

// Leaves intValue and realValue at their old contents; kind tells readers that only the text
// counts.
void TabSetText(PostVar *var, std::string_view text) {
  if (!var) return;
  var->text.assign(text);
  var->kind = PV_TEXT;
}

void TabSetInt(PostVar *var, int32_t n) {
  if (!var) return;
  var->intValue = n;
  var->text = std::to_string(n);
  var->kind = PV_INTEGER;
}

// The sign is not counted as a digit, so -7 gives "-07" and -12 gives "-12". The magnitude is
// taken in 64 bits because the negated INT32_MIN does not fit in 32.
void TabSetInt2Digit(PostVar *var, int32_t n) {
  if (!var) return;
  var->intValue = n;
  if (n >= 10) {
    var->text = std::to_string(n);
  } else if (n >= 0) {
    var->text = std::to_string(n);
    var->text.insert(var->text.begin(), '0');
  } else {
    // Negative numbers keep their sign in front of the two digits.
    int64_t magnitude = -static_cast<int64_t>(n);
    var->text = std::to_string(magnitude);
    var->text.insert(0, magnitude < 10 ? "-0" : "-");
  }
  var->kind = PV_INTEGER;
}

void TabSetLong(PostVar *var, int32_t n) {
  if (!var) return;
  var->intValue = n;
  var->text = std::to_string(n);
  var->kind = PV_LONG;
}

void TabSetReal(PostVar *var, double x) {
  if (!var) return;
  var->realValue = x;
  var->text = printed7(x);
  // No limit here, so the point goes after the last zero: "3.0000000" ends as "3".
  trimTrailing(&var->text, -1);
  var->kind = PV_REAL;
}

void TabSetRealTrimmed(PostVar *var, double x, int trailingZeros, int decimals) {
  if (!var) return;
  trimmed(var, x, trailingZeros, decimals);
}

void TabSetRealTrimmedFixed(PostVar *var, double x, int trailingZeros, int decimals) {
  if (!var) return;
  trimmed(var, x, trailingZeros, decimals);
  // Cuts the text without rounding to a whole number: 2.7 gives "2". realValue keeps 2.7.
  if (decimals == 0) {
    size_t point = var->text.find('.');
    if (point != std::string::npos) var->text.resize(point);
  }
}

void TabFormatReal(PostVar *var, double x, int keepPoint, int trailingZeros, int decimals, int plusSign) {
  if (!var) return;
  trimmed(var, x, trailingZeros, decimals);
  finishReal(var, x, keepPoint, trailingZeros, decimals, plusSign, std::fabs(x) < kBelowOne);
  if (g_decimalChar != '.') {
    std::string &t = var->text;
    for (char &c : t) {
      if (c == '.') c = g_decimalChar;
    }
    // A comma at the end is dropped even if keepPoint asked for it, so "3," becomes "3"; other
    // decimal characters stay.
    if (!t.empty() && t.back() == ',') {
      t.pop_back();
      if (t.empty()) t.assign(1, '0');
    }
  }
}

void TabFormatRealFixed(PostVar *var, double x, int keepPoint, int trailingZeros, int decimals, int plusSign) {
  if (!var) return;
  TabSetRealTrimmedFixed(var, x, trailingZeros, decimals);
  finishReal(var, x, keepPoint, trailingZeros, decimals, plusSign, std::fabs(x) < 1.0);
}

void TabSetDecimalChar(const char *text) {
  if (!text || text[0] == '\0') return;
  g_decimalChar = text[0];
}

char TabGetDecimalChar() { return g_decimalChar; }

// A digit from 1 to 9 anywhere keeps the sign, so "-0.050" is left alone.
void TabDropNegativeZero(std::string *text) {
  if (!text) return;
  const size_t minus = text->find('-');
  if (minus == std::string::npos || text->find_first_of("123456789") != std::string::npos) return;
  text->erase(minus, 1);
}
