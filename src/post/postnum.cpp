#include "post/postnum.h"

#include "core/numtext.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t postnumParseInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) return 0;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

double postnumParseReal(std::string_view text) {
  // strtod needs a terminated text.
  std::string copy(text);
  char *end = nullptr;
  errno = 0;
  double value = numtextParseDouble(copy.c_str(), &end);
  if (end == copy.c_str()) return 0.0;
  if (!std::isfinite(value)) return 0.0;
  if (errno == ERANGE && std::fabs(value) > 1.0) return 0.0;  // overflow; an underflow keeps its tiny value
  return value;
}
