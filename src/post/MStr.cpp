/*
 * Cuts, trims and copies short texts. The routines that take a view and fill strings build their
 * results in locals and swap them in at the end, so the input may be a view of one of the output
 * strings. The spaced token routine runs the plain one and then moves blanks; the array routine
 * makes its pieces with MStrDup, so they come from malloc.
 */
#include "post/MStr.h"

#include "core/array.h"
#include "core/status.h"

#include <cstdlib>
#include <cstring>

namespace {

bool isWordBreak(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Positions are size_t but results are int, so larger values stop at 0x7fffffff instead of turning
// negative like the error results.
int clampIndex(size_t i) { return i > 0x7fffffff ? 0x7fffffff : static_cast<int>(i); }

}  // namespace

void MStrCopyBefore(std::string_view text, char ch, std::string *out) {
  if (!out) return;
  size_t pos = text.find(ch);
  if (pos == std::string_view::npos) return;
  std::string part(text.substr(0, pos));
  out->swap(part);
}

void MStrCopyAfterLast(std::string_view text, char ch, std::string *out) {
  if (!out) return;
  size_t pos = text.rfind(ch);
  if (pos == std::string_view::npos) return;
  std::string part(text.substr(pos + 1));
  out->swap(part);
}

void MStrSkipLeading(std::string_view text, char ch, std::string *out) {
  if (!out) return;
  size_t pos = text.find_first_not_of(ch);
  std::string part = pos == std::string_view::npos ? std::string() : std::string(text.substr(pos));
  out->swap(part);
}

// "G1;T2" cut at ';' gives head "G1", tail "T2" and result 2. A ch at the very start gives 0 with
// an empty head, distinct from the -1 for no ch.
int MStrSplit(std::string_view text, char ch, std::string *head, std::string *tail) {
  size_t pos = text.find(ch);
  std::string h, t;
  int result = -1;
  if (pos == std::string_view::npos) {
    h.assign(text);
  } else {
    h.assign(text.substr(0, pos));
    t.assign(text.substr(pos + 1));
    result = clampIndex(pos);
  }
  if (head) head->swap(h);
  if (tail) tail->swap(t);
  return result;
}

void MStrCutComment(std::string *text) {
  // The length test comes first because size() - 3 would wrap around for shorter texts, size_t
  // being unsigned.
  if (!text || text->size() < 3) return;
  const size_t last = text->size() - 3;
  for (size_t i = 0; i <= last; ++i) {
    if ((*text)[i] == '/' && (*text)[i + 1] == '/') {
      text->resize(i);
      return;
    }
  }
}

void MStrFirstWord(std::string *text) {
  if (!text) return;
  if (text->empty()) return;
  const size_t end = text->size() - 1;  // the last character is not examined
  size_t i = 0;
  while (i < end && isWordBreak((*text)[i])) ++i;
  size_t j = i;
  while (j < end && !isWordBreak((*text)[j])) ++j;
  *text = text->substr(i, j - i);
}

void MStrChompNewline(std::string *text) {
  if (!text) return;
  size_t n = text->size();
  while (n > 0 && ((*text)[n - 1] == '\n' || (*text)[n - 1] == '\r')) --n;
  text->resize(n);
}

int MStrExtractToken(std::string_view text, char open, char close, std::string *token, std::string *before,
                     std::string *after) {
  std::string t, b, a;
  int result = -2;
  size_t o = text.find(open);
  // The search starts behind open, so open and close may be the same character. "A(12)B" has o = 1
  // and c = 4: before "A", token "12", after "B", result 2.
  size_t c = o == std::string_view::npos ? std::string_view::npos : text.find(close, o + 1);
  if (c == std::string_view::npos) {
    b.assign(text);
  } else {
    b.assign(text.substr(0, o));
    t.assign(text.substr(o + 1, c - o - 1));
    a.assign(text.substr(c + 1));
    result = clampIndex(t.size());
  }
  if (token) token->swap(t);
  if (before) before->swap(b);
  if (after) after->swap(a);
  return result;
}

int MStrExtractTokenSpaced(std::string_view text, char open, char close, std::string *token, std::string *before,
                           std::string *blanks, std::string *after) {
  std::string b;
  int result = MStrExtractToken(text, open, close, token, &b, after);
  std::string s;
  // Only a found token moves blanks; otherwise before keeps the whole text and blanks comes out
  // empty.
  if (result >= 0) {
    size_t n = b.size();
    while (n > 0 && b[n - 1] == ' ') --n;
    s.assign(b.size() - n, ' ');
    b.resize(n);
  }
  if (before) before->swap(b);
  if (blanks) blanks->swap(s);
  return result;
}

int MStrSplitToArray(std::string_view text, char separator, PtrArray *array) {
  if (!array) return STATUS_ERR(ST_BAD_ARGS);
  if (text.empty()) return array->count;
  size_t start = 0;
  for (;;) {
    // After a separator at the end, start equals the text's size: find gives npos and substr an
    // empty piece, so "a," yields "a" and "".
    size_t pos = text.find(separator, start);
    std::string_view piece = text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
    char *copy = MStrDup(piece);
    if (!copy) {
      TraceError(ST_NO_MEMORY, __FILE__, __LINE__);
      return -1;
    }
    // A piece that was not appended is not in the array, so it is freed here.
    if (arrayAppendPtr(copy, array) != ST_OK) {
      std::free(copy);
      TraceError(ST_NO_MEMORY, __FILE__, __LINE__);
      return -1;
    }
    if (pos == std::string_view::npos) break;
    start = pos + 1;
  }
  return array->count;
}

int MStrIsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos ? 1 : 0; }

char *MStrDup(std::string_view text) {
  char *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (!copy) return nullptr;
  // An empty view may have a null data pointer, which memcpy must not get.
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}
