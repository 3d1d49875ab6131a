/*
 * Moves names between UTF-8 strings and fixed-size char fields. Writing and validating share one
 * decoder, utf8Length, so a name is cut at the same character boundaries that the reader later
 * checks. Reading tests the whole text first and converts byte by byte only when that test fails.
 */
#include "model/ModelText.h"

#include <cstring>

namespace {

// Windows-1252 code points of the bytes 0x80..0x9F; 0 where the code page has none.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes at most three bytes, so c must stay below 0x10000; the table and single bytes do. For
// example 0x20AC becomes E2 82 AC.
void appendUtf8(std::string &out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Length of the UTF-8 character starting at text[i]; 0 when it is malformed.
size_t utf8Length(const unsigned char *text, size_t i, size_t length) {
  const unsigned char c = text[i];
  size_t n = 0;
  char32_t min = 0;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) n = 2, min = 0x80;
  else if ((c & 0xF0) == 0xE0) n = 3, min = 0x800;
  else if ((c & 0xF8) == 0xF0) n = 4, min = 0x10000;
  else return 0;
  // Checked before the continuation bytes are read, so a sequence cut off by the end counts as
  // malformed.
  if (i + n > length) return 0;
  // Strips the length marker from the lead byte: the mask is 0x1F, 0x0F or 0x07 for n = 2, 3 or 4.
  char32_t code = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((text[i + k] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (text[i + k] & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below 0x80), surrogates and values past the
  // Unicode range.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

bool modelIsUtf8(const char *text, size_t length) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  for (size_t i = 0; i < length;) {
    const size_t n = utf8Length(bytes, i, length);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void modelCopyNameField(char *field, size_t size, const char *name) {
  if (field == nullptr || size == 0) return;
  std::memset(field, 0, size);
  if (name == nullptr) return;
  const auto *bytes = reinterpret_cast<const unsigned char *>(name);
  const size_t length = std::strlen(name);
  size_t keep = 0;
  while (keep < length) {
    size_t n = utf8Length(bytes, keep, length);
    if (n == 0) n = 1;   // a stray byte counts as one character
    // One byte is reserved for the NUL. With size 4, "ab" plus a three-byte character keeps only
    // "ab", since 2 + 3 > 3.
    if (keep + n > size - 1) break;
    keep += n;
  }
  std::memcpy(field, name, keep);
}

std::string modelNameFromField(const char *field, size_t size) {
  const size_t length = strnlen(field, size);
  if (modelIsUtf8(field, length)) return std::string(field, length);
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c >= 0x80 && c < 0xA0) {
      // Bytes without an assignment keep their own value, so 0x81 becomes U+0081.
      appendUtf8(out, kCp1252High[c - 0x80] != 0 ? kCp1252High[c - 0x80] : char32_t(c));
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}
