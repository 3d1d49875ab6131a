/*
 * Formats, prints, scans and parses numbers with the C locale in force, whatever locale the
 * process has set. The printf and scanf wrappers hold a scope object that switches only the
 * calling thread and switches back on exit, while the strict parsers pass the same shared locale
 * straight to strtod_l and strtol_l. Number printing formats into memory first, so that minus
 * signs on zeros can be removed before the text reaches the file.
 */
#include "core/numtext.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace {

// Created on first use and shared by all threads; it is never freed, so a scope can hold it at any
// time.
locale_t cLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Switches this thread to the C locale for the scope.
class CLocaleScope {
public:
  // uselocale returns the locale it replaces, so nested scopes unwind correctly.
  CLocaleScope() : previous_(uselocale(cLocale())) {}
  ~CLocaleScope() { uselocale(previous_); }
  CLocaleScope(const CLocaleScope &) = delete;
  CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
  locale_t previous_;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

int numtextFormatV(char *out, size_t size, const char *format, va_list args) {
  CLocaleScope scope;
  return std::vsnprintf(out, size, format, args);
}

int numtextFormat(char *out, size_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = numtextFormatV(out, size, format, args);
  va_end(args);
  return n;
}

std::string numtextString(const char *format, ...) {
  va_list args;
  va_start(args, format);
  // Formatting consumes args, so a second pass for long text needs its own copy, taken beforehand.
  va_list copy;
  va_copy(copy, args);
  char small[256];
  int n = numtextFormatV(small, sizeof small, format, args);
  va_end(args);
  std::string result;
  if (n < 0) {
    va_end(copy);
    return result;
  }
  // n leaves out the terminator: 255 characters still fit in small, 256 need the second pass with
  // 257 bytes.
  if (static_cast<size_t>(n) < sizeof small) {
    result.assign(small, static_cast<size_t>(n));
  } else {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    numtextFormatV(big.data(), big.size(), format, copy);
    result.assign(big.data(), static_cast<size_t>(n));
  }
  va_end(copy);
  return result;
}

void numtextDropNegativeZeros(std::string *text) {
  if (!text) return;
  std::string &t = *text;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  size_t at = 0;
  // After an erase, at already indexes the character that followed the sign, so it advances only
  // when the sign stays.
  while ((at = t.find('-', at)) != std::string::npos) {
    const char before = at > 0 ? t[at - 1] : ' ';
    size_t end = at + 1;
    bool digits = false, zero = true;
    while (end < t.size() && (isDigit(t[end]) || t[end] == '.')) {
      if (isDigit(t[end])) {
        digits = true;
        zero = zero && t[end] == '0';
      }
      ++end;
    }
    const char after = end < t.size() ? t[end] : ' ';
    // A minus after a digit, point or exponent letter is not a sign: the one in "1-0" or "1e-00"
    // stays.
    const bool number = !isDigit(before) && before != '.' && before != 'e' && before != 'E';
    // "-0.00" loses its sign, "-0.01" has a nonzero digit, and "-0.0e+00" is left alone because an
    // exponent follows.
    if (number && digits && zero && after != 'e' && after != 'E') {
      t.erase(at, 1);
    } else {
      ++at;
    }
  }
}

int numtextPrintNumbers(FILE *file, const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  char small[512];
  const int n = numtextFormatV(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(copy);
    return n;
  }
  std::string text;
  if (static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    numtextFormatV(big.data(), big.size(), format, copy);
    text.assign(big.data(), static_cast<size_t>(n));
  }
  va_end(copy);
  numtextDropNegativeZeros(&text);
  // The count is taken after the signs are removed, so "-0.0" returns 3; a short write gives -1.
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() ? int(text.size()) : -1;
}

int numtextPrint(FILE *file, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n;
  {
    CLocaleScope scope;
    n = std::vfprintf(file, format, args);
  }
  va_end(args);
  return n;
}

int numtextScan(const char *text, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n;
  {
    CLocaleScope scope;
    n = std::vsscanf(text, format, args);
  }
  va_end(args);
  return n;
}

double numtextParseDouble(const char *text, char **end) { return strtod_l(text, end, cLocale()); }

int numtextToDouble(const char *text, double *value) {
  if (!text || !value) return 0;
  char *end = nullptr;
  // strtod_l sets errno on a range error but never clears it, so an old ERANGE would reject a good
  // number.
  errno = 0;
  double v = strtod_l(text, &end, cLocale());
  if (end == text || errno == ERANGE) return 0;
  while (isBlank(*end)) ++end;
  if (*end != '\0') return 0;
  *value = v;
  return 1;
}

int numtextToInt(const char *text, int *value) {
  if (!text || !value) return 0;
  char *end = nullptr;
  errno = 0;
  long v = strtol_l(text, &end, 10, cLocale());
  // long can be wider than int, so the int limits are checked separately from ERANGE.
  if (end == text || errno == ERANGE || v < INT_MIN || v > INT_MAX) return 0;
  while (isBlank(*end)) ++end;
  if (*end != '\0') return 0;
  *value = static_cast<int>(v);
  return 1;
}

int numtextReadLine(FILE *file, std::string *line) {
  line->clear();
  int c = std::fgetc(file);
  if (c == EOF) return 0;
  while (c != EOF) {
    if (c == '\n') break;
    if (c == '\r') {
      int next = std::fgetc(file);
      // A lone CR also ends a line, so the character read past it goes back for the next call.
      if (next != '\n' && next != EOF) std::ungetc(next, file);
      break;
    }
    line->push_back(static_cast<char>(c));
    c = std::fgetc(file);
  }
  return 1;
}
