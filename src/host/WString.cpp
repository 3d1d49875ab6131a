/*
 * Stores text as UTF-16 units and converts it from and to UTF-8, putting U+FFFD where the input is
 * malformed. Narrow input is decoded by WStringFromUtf8 and then cut, wide input is measured and
 * cut directly; both rely on cutLength for the limit, while Append does its own cut against the
 * room left. GetNarrow goes the other way and keeps its result in narrow_, which the returned
 * pointer needs. Comparing, searching and upper-casing work unit by unit, not by whole characters.
 */
#include "host/WString.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool isSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

std::size_t wideLength(const char16_t *wide) {
  std::size_t n = 0;
  while (wide[n] != 0) ++n;
  return n;
}

// Where a text of `size` units may be cut to stay within the limit without splitting a pair.
std::size_t cutLength(const char16_t *text, std::size_t size) {
  if (size <= WString::kMaxLength) return size;
  std::size_t n = WString::kMaxLength;
  // text[n] can be read because size is above the limit here. With a pair at indexes 65534 and
  // 65535, n drops from 65535 to 65534, so the high half goes too.
  if (isHighSurrogate(text[n - 1]) && isLowSurrogate(text[n])) --n;
  return n;
}

bool isWhite(char16_t u) { return !isSurrogate(u) && std::iswspace(static_cast<wint_t>(u)) != 0; }

}  // namespace

std::u16string WStringFromUtf8(const char *text, std::size_t size) {
  std::u16string out;
  if (text == nullptr) return out;
  // A byte yields at most one unit, so this reservation covers the whole result.
  out.reserve(size);
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  std::size_t i = 0;
  while (i < size) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t cp = 0, least = 0;
    // C0 and C1 could only start overlong forms of ASCII, and F5 and above would pass U+10FFFF, so
    // these lead bytes fall through to the replacement branch.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, cp = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, cp = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, cp = c & 0x07, least = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    int k = 1;   // bytes of the sequence read so far
    for (; k <= extra && i + std::size_t(k) < size; ++k) {
      const unsigned char t = s[i + std::size_t(k)];
      if ((t & 0xC0) != 0x80) break;
      cp = (cp << 6) | (t & 0x3F);
    }
    // k <= extra means the text ended or a byte was no continuation; that byte is not consumed, so
    // E2 41 gives U+FFFD and then 'A'. The other tests refuse overlong forms (E0 80 80 decodes to
    // 0, below 0x800), values past U+10FFFF and encoded surrogates.
    if (k <= extra || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // A cut-short or malformed sequence: one replacement for the bytes it took.
      out.push_back(kReplacement);
      i += std::size_t(k);
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give
      // DE00.
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += std::size_t(extra) + 1;
  }
  return out;
}

std::string WStringToUtf8(const std::u16string &text) {
  std::string out;
  out.reserve(text.size() * 3);   // at most 3 bytes a unit (a pair of units gives 4)
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (isSurrogate(text[i])) {
      // Half a pair on its own has no valid UTF-8 form.
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

WString::WString(const char *narrow) { *this = narrow; }

WString::WString(const char16_t *wide) { *this = wide; }

void WString::assignCut(std::u16string text) {
  text.resize(cutLength(text.data(), text.size()));
  text_ = std::move(text);
}

WString &WString::operator=(const char16_t *wide) {
  if (wide == nullptr) {
    Empty();
    return *this;
  }
  const std::size_t n = wideLength(wide);
  text_.assign(wide, cutLength(wide, n));
  return *this;
}

WString &WString::operator=(const char *narrow) {
  if (narrow == nullptr) {
    Empty();
    return *this;
  }
  // A unit takes 1 to 3 bytes (a pair 4), so this many bytes give more units than are kept: a
  // long text is decoded only that far (a sequence cut there lies beyond the kept part).
  constexpr std::size_t kMaxDecodedBytes = 4 * (kMaxLength + 1);
  // The worst case is four bytes for one unit (F4 90 80 80 becomes a single U+FFFD): 262144 bytes
  // still give 65536 units, one more than is kept.
  const std::size_t size = ::strnlen(narrow, kMaxDecodedBytes);
  assignCut(WStringFromUtf8(narrow, size));
  return *this;
}

WString &WString::operator=(const WString &other) {
  if (this != &other) {
    narrow_.clear();
    narrow_.shrink_to_fit();
    text_ = other.text_;
  }
  return *this;
}

WString &WString::operator=(WString &&other) noexcept {
  // Without this test a self-move would end with clear() wiping the string's own text.
  if (this != &other) {
    narrow_.clear();
    text_ = std::move(other.text_);
    // A moved-from string has an unspecified value; clearing it leaves the source definitely
    // empty.
    other.text_.clear();
  }
  return *this;
}

void WString::Append(const WString &other) {
  if (&other == this) {
    const std::u16string copy = text_;
    Append(copy.c_str());
    return;
  }
  Append(other.text_.c_str());
}

void WString::Append(const char16_t *wide) {
  if (wide == nullptr) return;
  const std::size_t room = kMaxLength - text_.size();
  std::size_t n = 0;
  while (n <= room && wide[n] != 0) ++n;   // never walks further than what can be kept
  // n above room means wide[room] is a unit and not the terminator, so the pair test may read it.
  // With 65534 units held and a pair to add, room is 1 and n falls to 0: nothing is appended.
  if (n > room) {
    n = room;
    if (n > 0 && isHighSurrogate(wide[n - 1]) && isLowSurrogate(wide[n])) --n;
  }
  text_.append(wide, n);
}

WString WString::Mid(int start, int count) const {
  WString out;
  const int length = GetLength();
  start = std::max(start, 0);
  if (start >= length || count <= 0) return out;
  // Comparing with what remains avoids start + count, which could overflow for a huge count.
  // Mid(3, 10) on five units gives the last two.
  count = std::min(count, length - start);
  out.text_.assign(text_, std::size_t(start), std::size_t(count));
  return out;
}

void WString::Allocate(int n) {
  narrow_.clear();
  // The zero units count as text: GetLength gives n, and IsEmpty is false for n above 0.
  text_.assign(std::size_t(std::clamp(n, 0, int(kMaxLength))), u'\0');
}

char16_t WString::GetAt(int index) const {
  return index >= 0 && index < GetLength() ? text_[std::size_t(index)] : char16_t(0);
}

void WString::Empty() {
  text_.clear();
  text_.shrink_to_fit();
  narrow_.clear();
  narrow_.shrink_to_fit();
}

int WString::Compare(const char16_t *wide) const {
  const std::u16string_view other = wide != nullptr ? std::u16string_view(wide) : std::u16string_view();
  const int c = std::u16string_view(text_).compare(other);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void WString::MakeUpper() {
  for (char16_t &u : text_) {
    if (isSurrogate(u)) continue;
    const wint_t up = std::towupper(static_cast<wint_t>(u));
    // One unit is replaced by one unit, so the length stays the same; a mapping that does not fit
    // a single unit leaves the original in place.
    if (up <= 0xFFFF && !isSurrogate(char16_t(up))) u = char16_t(up);
  }
}

void WString::TrimLeft() {
  std::size_t n = 0;
  while (n < text_.size() && isWhite(text_[n])) ++n;
  text_.erase(0, n);
}

void WString::TrimRight() {
  std::size_t n = text_.size();
  while (n > 0 && isWhite(text_[n - 1])) --n;
  text_.resize(n);
}

int WString::Find(const char *narrow, int start) const {
  const std::u16string wide = WStringFromUtf8(narrow, narrow ? std::char_traits<char>::length(narrow) : 0);
  return Find(wide.c_str(), start);
}

int WString::Find(const char16_t *wide, int start) const {
  // A start equal to the length is accepted: an empty needle is found there, any other gives -1.
  if (start < 0 || start > GetLength()) return -1;
  const std::u16string_view needle = wide != nullptr ? std::u16string_view(wide) : std::u16string_view();
  const std::size_t at = std::u16string_view(text_).find(needle, std::size_t(start));
  return at == std::u16string_view::npos ? -1 : int(at);
}

const char *WString::GetNarrow() {
  // Converted afresh on each call, since changes to text_ do not update narrow_.
  narrow_ = WStringToUtf8(text_);
  return narrow_.c_str();
}
