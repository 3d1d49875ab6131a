#include "post/postcls.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define SPINDARA_POISON_RECORDS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPINDARA_POISON_RECORDS 1
#endif
#endif
#ifdef SPINDARA_POISON_RECORDS
#include <sanitizer/asan_interface.h>
#endif

#include "core/array.h"
#include "core/numtext.h"
#include "core/status.h"

namespace {

// Longest line taken as a statement; longer ones are skipped whole.
constexpr size_t kMaxLine = 65536;
// Characters of a statement shown in a warning.
constexpr size_t kShownText = 80;
// Statement warnings written into the list file; further ones are only counted.
constexpr int kListedWarnings = 1000;
// pi / 360: half an angle in degrees, in radians.
constexpr double kHalfDegree = 0.008726646259971648;

// ---------------------------------------------------------------------------------------------
// Lines

enum LineRead { LINE_END, LINE_OK, LINE_TOO_LONG };

// Lines of an open file, read in large pieces.
class LineSource {
public:
  // Behind the text read into the buffer lie kPad zero bytes.
  static constexpr size_t kPad = 8;

  explicit LineSource(FILE *file) : file_(file), buffer_(new char[kBufferSize + kPad]()) {}

  // The text of the buffer not yet handed out, [*from, *to): eight bytes can be read from any
  // place of it and from *to, where a zero byte lies. Empty at the end of a piece.
  void unread(const char **from, const char **to) const {
    *from = buffer_.get() + at_;
    *to = buffer_.get() + end_;
  }
  // Hands out the unread text up to `to` (a place of it) as a line, and the line end in front of
  // `to` with it; the caller read it from unread().
  void skipTo(const char *to) { at_ = size_t(to - buffer_.get()); }

  // One line without its end (LF, CR LF or a lone CR), valid until the next call. Characters
  // beyond kMaxLine are read and dropped, and the line is reported as too long.
  LineRead next(std::string_view *line) {
    *line = {};
    spill_.clear();
    if (at_ == end_ && !fill()) return LINE_END;
    bool tooLong = false, spilled = false;
    for (;;) {
      const char *from = buffer_.get() + at_;
      const char *to = buffer_.get() + end_;
      const char *stop = static_cast<const char *>(std::memchr(from, '\n', size_t(to - from)));
      if (!stop) stop = to;
      if (const char *cr = nextCr(from); cr < stop) stop = cr;
      const size_t n = size_t(stop - from);
      if (!spilled && stop != to && n <= kMaxLine) {
        // The whole line lies in the buffer: handed out where it is, unless the buffer must be
        // refilled to see whether a CR is followed by LF.
        *line = std::string_view(from, n);
        at_ = size_t(stop - buffer_.get()) + 1;
        if (*stop == '\r') {
          if (at_ < end_) {
            if (buffer_[at_] == '\n') ++at_;
          } else {
            spill_.assign(from, n);
            *line = spill_;
            if (fill() && buffer_[at_] == '\n') ++at_;
          }
        }
        return LINE_OK;
      }
      spilled = true;
      const size_t room = kMaxLine - spill_.size();
      if (n > room) tooLong = true;
      spill_.append(from, std::min(n, room));
      if (stop == to) {
        at_ = end_;
        if (!fill()) break;
        continue;
      }
      at_ = size_t(stop - buffer_.get()) + 1;
      if (*stop == '\r' && (at_ < end_ || fill()) && buffer_[at_] == '\n') ++at_;
      break;
    }
    *line = spill_;
    return tooLong ? LINE_TOO_LONG : LINE_OK;
  }

private:
  static constexpr size_t kBufferSize = 1 << 16;
  FILE *file_;
  std::unique_ptr<char[]> buffer_;
  size_t at_ = 0, end_ = 0;
  std::string spill_;  // a line that runs across pieces of the file
  size_t crAt_ = 0;     // the first CR at or after the place it was looked for from, or end_
  bool crKnown_ = false;

  // The first CR at or after from in the buffer, or its end: one search serves every line in
  // front of it.
  const char *nextCr(const char *from) {
    const size_t at = size_t(from - buffer_.get());
    if (!crKnown_ || crAt_ < at) {
      const void *cr = std::memchr(from, '\r', end_ - at);
      crAt_ = cr ? size_t(static_cast<const char *>(cr) - buffer_.get()) : end_;
      crKnown_ = true;
    }
    return buffer_.get() + crAt_;
  }

  bool fill() {
    crKnown_ = false;
    at_ = 0;
    end_ = std::fread(buffer_.get(), 1, kBufferSize, file_);
    std::memset(buffer_.get() + end_, 0, kPad);
    return end_ > 0;
  }
};

// Control characters other than tab (NUL among them) mark a line that is no statement.
bool isBinaryChar(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }

bool isBinary(std::string_view text) {
  // Eight characters at a time: a word with no character below 0x20 and no 0x7f is plain text
  // (the borrow tests tell truly whether a word holds such a character); others are looked at
  // one by one, as a tab is no control character here.
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t x = 0;
    std::memcpy(&x, text.data() + i, 8);
    const uint64_t below = (x - kOnes * 0x20) & ~x & kHigh;
    const uint64_t del = x ^ (kOnes * 0x7f);
    if ((below | ((del - kOnes) & ~del & kHigh)) == 0) continue;
    for (size_t k = i; k < i + 8; ++k) {
      if (isBinaryChar(static_cast<unsigned char>(text[k]))) return true;
    }
  }
  for (; i < text.size(); ++i) {
    if (isBinaryChar(static_cast<unsigned char>(text[i]))) return true;
  }
  return false;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Items separated by commas; runs of commas count as one, so no item is empty.
void splitItems(std::string_view text, std::vector<std::string_view> *out) {
  out->clear();
  const char *p = text.data();
  const char *end = p + text.size();
  while (p < end) {
    while (p < end && *p == ',') ++p;
    if (p == end) break;
    const char *start = p;
    while (p < end && *p != ',') ++p;
    out->emplace_back(start, size_t(p - start));
  }
}

// The text from the start of items[index] to the end of `whole` (items point into it).
std::string_view restFrom(std::string_view whole, const std::vector<std::string_view> &items, size_t index) {
  if (index >= items.size()) return {};
  size_t offset = static_cast<size_t>(items[index].data() - whole.data());
  return whole.substr(offset);
}

// ---------------------------------------------------------------------------------------------
// Numbers: the longest prefix of an item that forms a decimal number, leading blanks skipped.

enum NumRead { NUM_VALUE, NUM_WORD, NUM_BAD };

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "nan", "inf" or "infinity" in any case, signed or not, as a whole word.
bool isNonFiniteText(std::string_view s, size_t at) {
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
  if (at == s.size() || ((s[at] | 0x20) != 'n' && (s[at] | 0x20) != 'i')) return false;
  size_t end = at;
  while (end < s.size() && isAlpha(s[end])) ++end;
  std::string letters;
  for (size_t i = at; i < end; ++i) letters.push_back(static_cast<char>(s[i] | 0x20));
  if (letters != "nan" && letters != "inf" && letters != "infinity") return false;
  return end == s.size() || !isDigit(s[end]);
}

// End of the decimal number beginning at `at`, or `at` when there is none.
size_t decimalEnd(std::string_view s, size_t at, bool integerOnly) {
  size_t i = at;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (integerOnly) return digits ? i : at;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  if (!digits) return at;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t e = i + 1;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
    size_t expStart = e;
    while (e < s.size() && isDigit(s[e])) ++e;
    if (e > expStart) i = e;
  }
  return i;
}

size_t skipBlanks(std::string_view s) {
  size_t at = 0;
  while (at < s.size() && isSpace(s[at])) ++at;
  return at;
}

// A real: a word reads as 0; overflow, NaN and infinity are bad.
NumRead readReal(std::string_view item, double *value) {
  size_t at = skipBlanks(item);
  // Only a word that begins with n or i (after a sign) can name a non-finite value.
  size_t letter = at;
  if (letter < item.size() && (item[letter] == '+' || item[letter] == '-')) ++letter;
  if (letter < item.size() && ((item[letter] | 0x20) == 'n' || (item[letter] | 0x20) == 'i') &&
      isNonFiniteText(item, at))
    return NUM_BAD;
  // Up to 15 digits and a point, no exponent: the digits as an integer and a power of ten are
  // exact doubles, so their quotient is the correctly rounded value from_chars gives.
  {
    static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char *p = item.data() + at, *stop = item.data() + item.size();
    const bool negative = p < stop && *p == '-';
    if (p < stop && (*p == '+' || *p == '-')) ++p;
    uint64_t m = 0;  // wraps for long digit runs, which are not taken here
    const char *digitsStart = p;
    while (p < stop && isDigit(*p)) m = m * 10 + uint64_t(*p++ - '0');
    size_t digits = size_t(p - digitsStart), fraction = 0;
    if (p < stop && *p == '.') {
      const char *fractionStart = ++p;
      while (p < stop && isDigit(*p)) m = m * 10 + uint64_t(*p++ - '0');
      fraction = size_t(p - fractionStart);
      digits += fraction;
    }
    if (digits > 0 && digits <= 15 && !(p < stop && (*p == 'e' || *p == 'E'))) {
      const double v = double(m) / kTens[fraction];
      *value = negative ? -v : v;
      return NUM_VALUE;
    }
  }
  size_t end = decimalEnd(item, at, false);
  if (end == at) {
    *value = 0.0;
    return NUM_WORD;
  }
  // from_chars rounds as strtod does; it refuses a '+' and leaves values out of range to strtod
  // (an overflow is bad, an underflow reads as strtod gives it).
  const char *first = item.data() + at + (item[at] == '+' ? 1 : 0);
  double v = 0.0;
  const auto parsed = std::from_chars(first, item.data() + end, v);
  if (parsed.ec != std::errc() || parsed.ptr != item.data() + end) {
    const std::string text(item.substr(at, end - at));
    v = numtextParseDouble(text.c_str(), nullptr);
  }
  if (!std::isfinite(v)) return NUM_BAD;
  *value = v;
  return NUM_VALUE;
}

// The numbers of plainNumbers read from [p, stop); `digits(p, stop, &m)` takes the digits at p
// into m (m * 10 + digit each) and gives their end.
template <class Digits>
bool plainNumbersIn(const char *p, const char *stop, size_t count, double *out, Digits digits) {
  static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  for (size_t k = 0; k < count; ++k) {
    if (k > 0) {
      if (p == stop || *p != ',') return false;
      ++p;
    }
    const bool negative = p < stop && *p == '-';
    if (p < stop && (*p == '+' || *p == '-')) ++p;
    uint64_t m = 0;
    const char *digitsStart = p;
    p = digits(p, stop, &m);
    size_t figures = size_t(p - digitsStart), fraction = 0;
    if (p < stop && *p == '.') {
      const char *fractionStart = ++p;
      p = digits(p, stop, &m);
      fraction = size_t(p - fractionStart);
      figures += fraction;
    }
    if (figures == 0 || figures > 15) return false;
    const double v = double(m) / kTens[fraction];
    out[k] = negative ? -v : v;
  }
  return p == stop;
}

// The constants of leadingDigits. A reader of many numbers hides their values from the compiler
// once, so that they stay in registers in place of being built again for each number.
struct DigitConstants {
  uint64_t zeros = 0x3030303030303030ull, carry = 0x7676767676767676ull, high = 0x8080808080808080ull;
  uint64_t pairs = 0x000000FF000000FFull, upper = 0x000F424000000064ull, lower = 0x0000271000000001ull;
  void hide() {
#if defined(__GNUC__)
    asm("" : "+r"(zeros), "+r"(carry), "+r"(high), "+r"(pairs), "+r"(upper), "+r"(lower));
#endif
  }
};

// The digits that begin at p, of which at least eight characters can be read: their number (0 to
// 8), with the value of those digits in *value.
inline int leadingDigits(const char *p, uint64_t *value, const DigitConstants &c = {}) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap64(v);
  // Each character less '0': a digit becomes its value 0 to 9, anything else 10 or more. Bit 7 of
  // a byte is then set for a byte of 10 or more, either by itself or by adding 0x76; a byte's
  // carry only reaches the bytes behind it, so the lowest bit set marks the first non-digit.
  const uint64_t t = v ^ c.zeros;
  const uint64_t other = ((t + c.carry) | t) & c.high;
  const int low = other ? __builtin_ctzll(other) : 71;  // 8 n + 7 for n digits
  const int n = low / 8;
  if (n == 0) {
    *value = 0;
    return 0;
  }
  // The digits' values, the first one in the lowest byte, moved up by 8 (8 - n) bits so that the
  // bytes behind them fall off and leading zeros come in; then combined in pairs, fours and eights.
  uint64_t d = t << (71 - low);
  d = d * 10 + (d >> 8);
  d = (((d & c.pairs) * c.upper) + (((d >> 16) & c.pairs) * c.lower)) >> 32;
  *value = d;
  return n;
}

// m * 10 + digit for each digit at p, eight at a time (the arithmetic of a digit loop, modulo
// 2^64 like it); the end of the digits. Behind the digits there is a character that is no digit,
// and eight can be read from any position up to it.
inline const char *accumulateDigits(const char *p, uint64_t *m) {
  static constexpr uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  for (;;) {
    uint64_t value;
    const int n = leadingDigits(p, &value);
    *m = *m * kScale[n] + value;
    p += n;
    if (n < 8) return p;
  }
}

// True when the text is exactly `count` numbers of readReal's short form (a sign, up to 15 digits
// and a point, no blanks, no exponent) between single commas; out gets the values readReal gives.
// The text is read from a copy with zeros behind it, so that digits can be taken eight at a time.
bool plainNumbers(std::string_view text, size_t count, double *out) {
  constexpr size_t kCopied = 120;
  if (text.size() > kCopied) {
    // Too long to be copied: a digit at a time.
    return plainNumbersIn(text.data(), text.data() + text.size(), count, out,
                          [](const char *p, const char *stop, uint64_t *m) {
                            while (p < stop && isDigit(*p)) *m = *m * 10 + uint64_t(*p++ - '0');
                            return p;
                          });
  }
  char copy[kCopied + 8];
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());  // an absent text has no data at all
  std::memset(copy + text.size(), 0, 8);
  return plainNumbersIn(copy, copy + text.size(), count, out,
                        [](const char *p, const char *, uint64_t *m) { return accumulateDigits(p, m); });
}

// The three numbers of plainNumbers, each of at most seven digits before and after the point,
// read from text behind which eight bytes can be read from any place up to the first character
// that is no digit, sign, point or comma. The end of the numbers with the values plainNumbers
// gives for the text up to it, or null when the text does not begin so (plainNumbers may still
// read it).
const char *shortTriple(const char *p, double *out) {
  static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  static constexpr uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  DigitConstants c;
  c.hide();
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (*p != ',') return nullptr;
      ++p;
    }
    const bool negative = *p == '-';
    p += negative || *p == '+';
    uint64_t m = 0;
    const int whole = leadingDigits(p, &m, c);
    if (whole == 8) return nullptr;
    p += whole;
    int fraction = 0;
    if (*p == '.') {
      uint64_t digits = 0;
      fraction = leadingDigits(++p, &digits, c);
      if (fraction == 8) return nullptr;
      m = m * kScale[fraction] + digits;
      p += fraction;
    }
    if (whole + fraction == 0) return nullptr;
    const double v = double(int64_t(m)) / kTens[fraction];  // m < 10^14: a signed conversion is exact
    out[k] = negative ? -v : v;
  }
  return p;
}

// A 32-bit integer: a word reads as 0; a value out of range is bad.
NumRead readInt(std::string_view item, int32_t *value) {
  size_t at = skipBlanks(item);
  size_t end = decimalEnd(item, at, true);
  if (end == at) {
    if (isNonFiniteText(item, at)) return NUM_BAD;
    *value = 0;
    return NUM_WORD;
  }
  const std::string text(item.substr(at, end - at));
  int v = 0;
  if (!numtextToInt(text.c_str(), &v)) return NUM_BAD;
  *value = v;
  return NUM_VALUE;
}

// ---------------------------------------------------------------------------------------------
// Records

size_t payloadSize(PostClsRecordType type) {
  switch (type) {
    case PCLS_RAPID: return 0;
    case PCLS_FEDRAT: return sizeof(PostClsFeedRate);
    case PCLS_GOTO: return sizeof(PostClsPoint);
    case PCLS_CIRCLE: return sizeof(PostClsCircle);
    case PCLS_PAINT: return sizeof(PostClsPaint);
    case PCLS_POST_WORD: return sizeof(PostClsPostWord);
    case PCLS_CYCLE: return sizeof(PostClsCycle);
    case PCLS_GOTO_AXIS: return sizeof(PostClsPointAxis);
    case PCLS_HELIX: return sizeof(PostClsHelix);
    case PCLS_SPIRAL: return sizeof(PostClsSpiral);
    case PCLS_ROTABL: return sizeof(PostClsRotary);
    case PCLS_ROTHED: return sizeof(PostClsRotary);
    case PCLS_FEDSET: return sizeof(PostClsFeedSet);
    case PCLS_STKBOX: return sizeof(PostClsStockBox);
    case PCLS_TLCHPT: return sizeof(PostClsPoint);
    case PCLS_THREAD: return sizeof(PostClsThread);
  }
  return SIZE_MAX;
}

// A new node is cut from the list's store with its payload right behind the record; a node
// reused from the spare list gets a payload block of its own. Such a block never begins right
// behind its record: the record's room holds at least kInlineRoom payload bytes.
constexpr size_t kInlineRoom = 16;
constexpr size_t kRoomAlign = alignof(PostClsCircle);  // every payload holds doubles at most

void *inlinePayload(PostClsRecord *node) { return reinterpret_cast<char *>(node) + sizeof(PostClsRecord); }

void freePayload(PostClsRecord *node) {
  if (node->payload != inlinePayload(node)) std::free(node->payload);
  node->payload = nullptr;
}

// The header of a block of the store; its room follows at kRoomOffset. Records are cut from the
// room front to back; blocks come zero-filled.
struct StoreBlock {
  StoreBlock *next;
  size_t used;    // bytes of the room handed out
  size_t size;    // bytes of room
  size_t mapped;  // bytes of a block mapped on its own (whole huge pages), else 0 (malloc'd)
};

constexpr size_t kRoomOffset = (sizeof(StoreBlock) + kRoomAlign - 1) & ~(kRoomAlign - 1);
// Under the address sanitizer the room not handed out stays poisoned and every record is
// followed by a gap, so a record overrunning into the next one is caught as a heap overrun was.
#ifdef SPINDARA_POISON_RECORDS
constexpr size_t kRecordGap = 16;
#else
constexpr size_t kRecordGap = 0;
#endif
constexpr size_t kFirstBlock = size_t(64) << 10;
constexpr size_t kLargestBlock = size_t(4) << 20;
constexpr size_t kHugePage = size_t(2) << 20;

// A zero-filled block of `bytes` (whole huge pages) that begins on a huge page, so that all of it
// can be backed by huge pages: a large CL file's records then cost a few page faults instead of
// thousands. Null when the system gives no such mapping.
void *mapHugeBlock(size_t bytes) {
  void *p = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
  const size_t head = aligned - start;
  if (head > 0) munmap(p, head);
  if (kHugePage - head > 0) munmap(reinterpret_cast<void *>(aligned + bytes), kHugePage - head);
  madvise(reinterpret_cast<void *>(aligned), bytes, MADV_HUGEPAGE);  // advice: a refusal changes nothing
  return reinterpret_cast<void *>(aligned);
}

// `bytes` of zero-filled room from what is left in the newest block of the list's store; null
// when it has too little (or there is none).
inline void *storeTakeHere(PostClsList *list, size_t bytes) {
  const size_t rounded = (bytes + kRecordGap + kRoomAlign - 1) & ~(kRoomAlign - 1);
  auto *block = static_cast<StoreBlock *>(list->store);
  if (!block || block->size - block->used < rounded) return nullptr;
  void *at = reinterpret_cast<unsigned char *>(block) + kRoomOffset + block->used;
  block->used += rounded;
#ifdef SPINDARA_POISON_RECORDS
  ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#endif
  return at;
}

// `bytes` of zero-filled room from the list's store (at most kLargestBlock); null without memory.
void *storeTake(PostClsList *list, size_t bytes) {
  if (bytes > kLargestBlock - kRecordGap - kRoomAlign) return nullptr;
  if (void *at = storeTakeHere(list, bytes)) return at;
  const size_t rounded = (bytes + kRecordGap + kRoomAlign - 1) & ~(kRoomAlign - 1);
  auto *block = static_cast<StoreBlock *>(list->store);
  size_t size = block ? std::min(block->size * 2, kLargestBlock) : kFirstBlock;
  StoreBlock *fresh = nullptr;
  if (size >= kLargestBlock && rounded <= kLargestBlock - kRoomOffset) {
    // The header and the room fill the mapping exactly.
    fresh = static_cast<StoreBlock *>(mapHugeBlock(kLargestBlock));
    if (fresh) {
      fresh->mapped = kLargestBlock;
      size = kLargestBlock - kRoomOffset;
    }
  }
  if (!fresh) fresh = static_cast<StoreBlock *>(arrayZeroBlock(1, kRoomOffset + size));
  if (!fresh) return nullptr;
  fresh->size = size;
  fresh->next = block;
  list->store = fresh;
#ifdef SPINDARA_POISON_RECORDS
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<unsigned char *>(fresh) + kRoomOffset, size);
#endif
  return storeTakeHere(list, bytes);
}

void freeStore(PostClsList *list) {
  for (auto *block = static_cast<StoreBlock *>(list->store); block;) {
    StoreBlock *next = block->next;
#ifdef SPINDARA_POISON_RECORDS
    ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<unsigned char *>(block) + kRoomOffset, block->size);
#endif
    if (block->mapped > 0) {
      munmap(block, block->mapped);
    } else {
      std::free(block);
    }
    block = next;
  }
  list->store = nullptr;
}

// A record whose payload has `size` bytes (zero-filled).
int allocRecord(PostClsRecordType type, size_t size, PostClsList *list, PostClsRecord **record) {
  static_assert(sizeof(PostClsRecord) % alignof(PostClsCircle) == 0);
  if (!record) return STATUS_ERR(ST_BAD_ARGS);
  *record = nullptr;
  if (!list || size == SIZE_MAX) return STATUS_ERR(ST_BAD_ARGS);
  PostClsRecord *node = nullptr;
  if (list->spare) {
    void *taken = nullptr;
    bslistPopHead(&list->spare, &taken);
    node = static_cast<PostClsRecord *>(taken);
    node->payload = nullptr;
    if (size > 0) {
      node->payload = std::calloc(1, size);
      if (!node->payload) {
        bslistAppend(node, &list->spare);
        return STATUS_ERR(ST_NO_MEMORY);
      }
    }
  } else {
    if (size > kLargestBlock) return STATUS_ERR(ST_NO_MEMORY);
    const size_t room = sizeof(PostClsRecord) + std::max(size, kInlineRoom);
    void *block = storeTake(list, room);
    if (!block) return STATUS_ERR(ST_NO_MEMORY);
    node = static_cast<PostClsRecord *>(block);
    node->payload = size > 0 ? inlinePayload(node) : nullptr;
  }
  node->next = node;
  node->prev = node;
  node->type = type;
  *record = node;
  return ST_OK;
}

// The room of a GOTO record cut from the store: the record and its payload behind it.
constexpr size_t kPointRoom = sizeof(PostClsRecord) + std::max(sizeof(PostClsPoint), kInlineRoom);

// bslistAppend of a node not on any list.
inline void appendNode(PostClsRecord *node, BsList *list) {
  if (auto *head = static_cast<PostClsRecord *>(*list)) {
    auto *tail = static_cast<PostClsRecord *>(head->prev);
    node->prev = tail;
    node->next = head;
    tail->next = node;
    head->prev = node;
  } else {
    node->next = node;
    node->prev = node;
    *list = node;
  }
}

// Frees the payloads of the records; the records themselves go with the store.
void freeRecords(BsList *list) {
  while (*list) {
    void *node = nullptr;
    if (bslistPopHead(list, &node) != ST_OK) break;
    freePayload(static_cast<PostClsRecord *>(node));
  }
}

void mapPoint(const PostClsList *list, double *x, double *y, double *z) {
  const double *m = list->matrix;
  const double *o = list->origin;
  double px = *x, py = *y, pz = *z;
  *x = o[0] + px * m[0] + py * m[3] + pz * m[6];
  *y = o[1] + px * m[1] + py * m[4] + pz * m[7];
  *z = o[2] + px * m[2] + py * m[5] + pz * m[8];
}

void mapDirection(const PostClsList *list, double *i, double *j, double *k) {
  const double *m = list->matrix;
  double vi = *i, vj = *j, vk = *k;
  *i = vi * m[0] + vj * m[3] + vk * m[6];
  *j = vi * m[1] + vj * m[4] + vk * m[7];
  *k = vi * m[2] + vj * m[5] + vk * m[8];
}

void setIdentity(PostClsList *list) {
  for (double &v : list->origin) v = 0.0;
  for (int n = 0; n < 9; ++n) list->matrix[n] = (n % 4 == 0) ? 1.0 : 0.0;
}

// ---------------------------------------------------------------------------------------------
// The reader

struct Statement {
  int line;                             // line number in the file, from 1
  std::string_view text;                // the whole line
  std::string_view word;                // statement word
  std::string_view rest;                // text after the word's separator
  std::vector<std::string_view> items;  // rest split at ','
};

class Reader {
public:
  Reader(FILE *file, PostClsList *list, PostClsReport *report)
      : file_(file), lines_(file), list_(list), report_(report) {}

  int run() {
    std::string held;  // the pending rest of a line while it is read
    std::string_view line;
    while (true) {
      int number;
      if (!hasPending_ && shortGoto()) continue;
      if (hasPending_) {
        held.swap(pending_);
        line = held;
        hasPending_ = false;
        number = pendingLine_;
      } else {
        LineRead r = lines_.next(&line);
        if (r == LINE_END) break;
        number = nextLineNumber();
        if (r == LINE_TOO_LONG) {
          skipped(number, "line too long", line);
          continue;
        }
      }
      // Most lines are moves of three plain numbers: such a line holds no control character and
      // gives its record at once.
      double v[3];
      if (line.size() > 5 && std::memcmp(line.data(), "GOTO/", 5) == 0 && plainNumbers(line.substr(5), 3, v)) {
        sawStatement_ = true;
        const int status = addPoint(v);
        if (status != ST_OK) return status;
        continue;
      }
      if (isBinary(line)) {
        skipped(number, "binary data", line);
        continue;
      }
      int status = statement(number, line);
      if (status != ST_OK) return status;
    }
    if (std::ferror(file_)) return STATUS_ERR(ST_READ_FAILED);
    if (!sawStatement_)
      fileWarning("the CL file holds no statements");
    else if (!sawFini_)
      fileWarning("the CL file ends without FINI");
    return ST_OK;
  }

private:
  FILE *file_;
  LineSource lines_;
  Statement current_;  // the statement being read; its item list keeps its room
  PostClsList *list_;
  PostClsReport *report_;
  int lineCount_ = 0;
  int listed_ = 0;  // statement warnings met so far
  std::string pending_;  // the rest of the line that held TOOL's word
  bool hasPending_ = false;
  int pendingLine_ = 0;
  bool sawStatement_ = false;
  bool sawFini_ = false;
  double lastFeed_ = 0.0;  // FEDRAT feed and units carry over to the next FEDRAT
  std::string lastUnits_;

  // The next line read where it lies, when it is a GOTO of three short plain numbers whose line
  // end is in the buffer: its record is added (true). False when the line is not of that form or
  // its record cannot be had; the line is then read again as any other.
  bool shortGoto() {
    const char *from, *to;
    lines_.unread(&from, &to);
    if (to - from < 6 || std::memcmp(from, "GOTO/", 5) != 0) return false;
    double v[3];
    const char *end = shortTriple(from + 5, v);
    if (!end || end >= to) return false;
    if (*end == '\r') {
      if (end + 1 == to) return false;  // a LF may follow in the next piece
      if (end[1] == '\n') ++end;
    } else if (*end != '\n') {
      return false;
    }
    if (addPoint(v) != ST_OK) return false;
    lines_.skipTo(end + 1);
    nextLineNumber();
    sawStatement_ = true;
    return true;
  }

  int nextLineNumber() {
    if (lineCount_ < INT_MAX) ++lineCount_;
    return lineCount_;
  }

  // --- warnings

  static std::string shown(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size() && i < kShownText; ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      out.push_back((c < 0x20 || c == 0x7f) ? '?' : text[i]);
    }
    if (text.size() > kShownText) out += "...";
    return out;
  }

  // Counts a warning; true when it is to be written into the list file.
  bool warning() {
    if (!report_) return false;
    if (report_->warnings < INT32_MAX) ++report_->warnings;
    if (!report_->listFile) return false;
    if (++listed_ <= kListedWarnings) return true;
    if (listed_ == kListedWarnings + 1)
      numtextPrint(report_->listFile, "*** Warning: further warnings of this CL file are not listed\n");
    return false;
  }

  void skipped(int line, const char *reason, std::string_view text) {
    if (warning())
      numtextPrint(report_->listFile, "*** Warning: CL line %d skipped (%s): %s\n", line, reason,
                   shown(text).c_str());
  }

  void cut(const Statement &s, const char *what, size_t kept) {
    if (warning())
      numtextPrint(report_->listFile, "*** Warning: CL line %d: %s cut to %d characters: %s\n", s.line, what,
                   static_cast<int>(kept), shown(s.text).c_str());
  }

  // A statement read in part.
  void note(const Statement &s, const char *text) {
    if (warning())
      numtextPrint(report_->listFile, "*** Warning: CL line %d: %s: %s\n", s.line, text, shown(s.text).c_str());
  }

  // File-level warnings are always listed.
  void fileWarning(const char *text) {
    if (!report_) return;
    if (report_->warnings < INT32_MAX) ++report_->warnings;
    if (report_->listFile) numtextPrint(report_->listFile, "*** Warning: %s\n", text);
  }

  int skip(const Statement &s, const char *reason) {
    skipped(s.line, reason, s.text);
    return ST_OK;
  }

  // Copies text into a field of `size` bytes; a longer text is cut (never inside a UTF-8
  // sequence) and reported.
  void copyText(const Statement &s, const char *what, char *field, size_t size, std::string_view text) {
    size_t n = text.size();
    if (n >= size) {
      n = size - 1;
      while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
      cut(s, what, n);
    }
    if (n > 0) std::memcpy(field, text.data(), n);   // an absent item has no data at all
    field[n] = '\0';
  }

  // --- records

  template <typename Payload>
  int add(PostClsRecordType type, Payload **payload) {
    PostClsRecord *record = nullptr;
    int status = clsPostAllocRecord(type, list_, &record);
    if (status != ST_OK) return status;
    bslistAppend(record, &list_->records);
    *payload = static_cast<Payload *>(record->payload);
    return ST_OK;
  }

  // A GOTO record of the point: cut from the room left in the store's block when no spare node
  // waits, as allocRecord would cut it; otherwise through allocRecord.
  int addPoint(const double *v) {
    PostClsRecord *node = nullptr;
    if (!list_->spare) node = static_cast<PostClsRecord *>(storeTakeHere(list_, kPointRoom));
    if (!node) {
      PostClsPoint *p = nullptr;
      const int status = add(PCLS_GOTO, &p);
      if (status == ST_OK) *p = PostClsPoint{v[0], v[1], v[2]};
      return status;
    }
    node->type = PCLS_GOTO;
    node->payload = inlinePayload(node);
    *static_cast<PostClsPoint *>(node->payload) = PostClsPoint{v[0], v[1], v[2]};
    appendNode(node, &list_->records);
    return ST_OK;
  }

  // The payload ends with the minor text's terminator: a post word costs what it holds, not the
  // whole minor field, so memory stays a small multiple of the file's size.
  int addPostWord(const Statement &s, std::string_view major, std::string_view minor) {
    const size_t minorBytes = std::min(minor.size() + 1, sizeof(PostClsPostWord::minor));
    PostClsRecord *record = nullptr;
    int status = allocRecord(PCLS_POST_WORD, offsetof(PostClsPostWord, minor) + minorBytes, list_, &record);
    if (status != ST_OK) return status;
    bslistAppend(record, &list_->records);
    auto *p = static_cast<PostClsPostWord *>(record->payload);
    copyText(s, "major word", p->major, sizeof p->major, major);
    copyText(s, "minor text", p->minor, minorBytes, minor);
    return ST_OK;
  }

  // `count` reals from items[first] on. Sets `reason` and returns false when there are too few
  // items or one is out of range.
  static bool reals(const Statement &s, size_t first, size_t count, double *out, const char **reason) {
    if (s.items.size() < first + count) {
      *reason = "too few values";
      return false;
    }
    for (size_t n = 0; n < count; ++n) {
      if (readReal(s.items[first + n], &out[n]) == NUM_BAD) {
        *reason = "number out of range";
        return false;
      }
    }
    return true;
  }

  // --- statements

  int statement(int number, std::string_view text) {
    // Plain loops: the library's searches call memchr on the set for every character.
    const auto isSeparator = [](char c) { return c == '/' || c == ','; };
    size_t start = 0;
    while (start < text.size() && (isSeparator(text[start]) || text[start] == ' ' || text[start] == '\t')) ++start;
    if (start == text.size()) return ST_OK;  // no word
    sawStatement_ = true;
    start = 0;
    while (start < text.size() && isSeparator(text[start])) ++start;
    Statement &s = current_;
    s.line = number;
    s.text = text;
    size_t sep = start;
    while (sep < text.size() && !isSeparator(text[sep])) ++sep;
    if (sep == text.size()) sep = std::string_view::npos;
    s.word = text.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
    s.rest = sep != std::string_view::npos ? text.substr(sep + 1) : std::string_view();
    const std::string_view w = s.word;
    if (w == "GOTO") return gotoStatement(s);  // most statements are moves: no item list
    splitItems(s.rest, &s.items);

    if (w == "TOOL") return tool(s);
    if (w == "MSYS") return msys(s);
    if (w == "ROTAXS") return vector3(s, list_->rotaryAxis);
    if (w == "ROTCTR") return vector3(s, list_->rotaryCentre);
    if (w == "RAPID") {
      PostClsRecord *record = nullptr;
      int status = clsPostAllocRecord(PCLS_RAPID, list_, &record);
      if (status == ST_OK) bslistAppend(record, &list_->records);
      return status;
    }
    if (w == "FEDRAT") return fedrat(s);
    if (w == "FEDSET") return fedset(s);
    if (w == "TLCHPT") return tlchpt(s);
    if (w == "STKBOX") return stkbox(s);
    if (w == "PAINT") return paint(s);
    if (w == "CIRCLE" || w == "HPARMS" || w == "SPARMS") return circle(s);
    if (w == "ROTABL") return rotabl(s);
    if (w == "HELIX" || w == "SPIRAL") return helixSpiral(s);
    if (w == "CYCLE") return cycle(s);
    if (w == "FINI") sawFini_ = true;
    if (!s.rest.empty()) return addPostWord(s, s.word, s.rest);
    return ST_OK;
  }

  // TOOL takes the next whitespace-separated word of the file, "<any>/<name>,TOOL,<tool name>";
  // the rest of the line that holds it is read as the next line.
  int tool(const Statement &statement) {
    // The lines read below may take the room the TOOL line was read into.
    const std::string toolText(statement.text);
    Statement s;
    s.line = statement.line;
    s.text = toolText;
    std::string_view line;
    std::string_view word;
    int wordLine = 0;
    while (word.empty()) {
      LineRead r = lines_.next(&line);
      if (r == LINE_END) break;
      wordLine = nextLineNumber();
      if (r == LINE_TOO_LONG) {
        skipped(wordLine, "line too long", line);
        continue;
      }
      if (isBinary(line)) {
        skipped(wordLine, "binary data", line);
        continue;
      }
      std::string_view view(line);
      size_t start = 0;
      while (start < view.size() && isSpace(view[start])) ++start;
      if (start == view.size()) continue;
      size_t end = start;
      while (end < view.size() && !isSpace(view[end])) ++end;
      word = view.substr(start, end - start);
      if (end < view.size()) {
        pending_.assign(view.substr(end));
        hasPending_ = true;
        pendingLine_ = wordLine;
      }
    }
    if (word.empty()) return skip(s, "TOOL without a name");

    Statement t;
    t.line = wordLine;
    t.text = word;
    size_t slash = word.find('/');
    if (slash == std::string_view::npos) return skip(t, "TOOL name without '/'");
    std::vector<std::string_view> items;
    splitItems(word.substr(slash + 1), &items);
    if (items.empty()) return skip(t, "TOOL without a name");
    copyText(t, "name", list_->name, sizeof list_->name, items[0]);
    if (items.size() >= 2 && items[1] == "TOOL") {
      if (items.size() >= 3)
        copyText(t, "tool name", list_->toolName, sizeof list_->toolName, items[2]);
      else
        note(t, "no tool name after TOOL");
    }
    return ST_OK;
  }

  int msys(const Statement &s) {
    double v[12];
    const char *reason = nullptr;
    if (!reals(s, 0, 12, v, &reason)) return skip(s, reason);
    const double *x = v + 3;
    const double *y = v + 6;
    double z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    if (std::hypot(z[0], z[1], z[2]) < 1e-6) return skip(s, "degenerate frame");
    for (int n = 0; n < 3; ++n) {
      list_->origin[n] = v[n];
      list_->matrix[n] = x[n];
      list_->matrix[3 + n] = y[n];
      list_->matrix[6 + n] = z[n] + 0.0;  // no negative zero
    }
    return ST_OK;
  }

  int vector3(const Statement &s, double *target) {
    double v[3];
    const char *reason = nullptr;
    if (!reals(s, 0, 3, v, &reason)) return skip(s, reason);
    for (int n = 0; n < 3; ++n) target[n] = v[n];
    return ST_OK;
  }

  int fedrat(const Statement &s) {
    if (s.items.empty()) return skip(s, "no feed");
    double first = 0.0;
    NumRead r = readReal(s.items[0], &first);
    if (r == NUM_BAD) return skip(s, "number out of range");
    double feed = lastFeed_;
    std::string_view units = lastUnits_;
    if (r == NUM_VALUE && first != 0.0) {
      feed = first;
    } else {
      units = s.items[0];
      std::string_view rest = restFrom(s.rest, s.items, 1);
      if (!rest.empty() && readReal(rest, &feed) == NUM_BAD) return skip(s, "number out of range");
    }
    PostClsFeedRate *p = nullptr;
    int status = add(PCLS_FEDRAT, &p);
    if (status != ST_OK) return status;
    p->feed = feed;
    copyText(s, "units word", p->units, sizeof p->units, units);
    lastFeed_ = feed;
    lastUnits_ = p->units;
    return ST_OK;
  }

  int fedset(const Statement &s) {
    static const char *const kinds[] = {"PLUNGE", "APPROACH", "ENGAGE", "CUT", "RETRACT", "DEPART", "TRANSFER"};
    if (s.items.empty()) return skip(s, "too few values");
    int kind = 0;
    for (int n = 0; n < 7; ++n)
      if (s.items[0] == kinds[n]) kind = n + 1;
    if (!kind) return skip(s, "unknown feed kind");
    if (s.items.size() < 3) return skip(s, "too few values");
    double value = 0.0;
    if (readReal(s.items[1], &value) == NUM_BAD) return skip(s, "number out of range");
    PostClsFeedSet *p = nullptr;
    int status = add(PCLS_FEDSET, &p);
    if (status != ST_OK) return status;
    p->value = value;
    p->kind = kind;
    copyText(s, "units word", p->units, sizeof p->units, restFrom(s.rest, s.items, 2));
    return ST_OK;
  }

  int tlchpt(const Statement &s) {
    double v[3];
    const char *reason = nullptr;
    if (!reals(s, 0, 3, v, &reason)) return skip(s, reason);
    PostClsPoint *p = nullptr;
    int status = add(PCLS_TLCHPT, &p);
    if (status != ST_OK) return status;
    *p = PostClsPoint{v[0], v[1], v[2]};
    return ST_OK;
  }

  int stkbox(const Statement &s) {
    double v[6];
    const char *reason = nullptr;
    if (!reals(s, 0, 6, v, &reason)) return skip(s, reason);
    PostClsStockBox *p = nullptr;
    int status = add(PCLS_STKBOX, &p);
    if (status != ST_OK) return status;
    *p = PostClsStockBox{v[0], v[1], v[2], v[3], v[4], v[5]};
    return ST_OK;
  }

  int paint(const Statement &s) {
    if (s.items.empty() || s.items[0] != "COLOR") return skip(s, "PAINT without COLOR");
    int32_t colour = 0;
    std::string_view rest = restFrom(s.rest, s.items, 1);
    if (!rest.empty() && readInt(rest, &colour) == NUM_BAD) return skip(s, "number out of range");
    PostClsPaint *p = nullptr;
    int status = add(PCLS_PAINT, &p);
    if (status != ST_OK) return status;
    std::strcpy(p->word, "COLOR");
    p->colour = colour;
    return ST_OK;
  }

  // The items are split here, the first seven at most: more say nothing new. The usual form,
  // three plain numbers between single commas, is read in one sweep.
  int gotoStatement(const Statement &s) {
    double v[6];
    if (plainNumbers(s.rest, 3, v)) {
      PostClsPoint *p = nullptr;
      const int status = add(PCLS_GOTO, &p);
      if (status == ST_OK) *p = PostClsPoint{v[0], v[1], v[2]};
      return status;
    }
    std::string_view items[7];
    size_t n = 0;
    const char *at = s.rest.data();
    const char *end = at + s.rest.size();
    while (at < end && n < 7) {
      while (at < end && *at == ',') ++at;
      if (at == end) break;
      const char *start = at;
      while (at < end && *at != ',') ++at;
      items[n++] = std::string_view(start, size_t(at - start));
    }
    if (n < 3) return skip(s, "too few values");
    if (n < 6 && n != 3) return skip(s, "GOTO needs 3 or 6 values");
    const size_t count = n == 3 ? 3 : 6;
    for (size_t k = 0; k < count; ++k) {
      if (readReal(items[k], &v[k]) == NUM_BAD) return skip(s, "number out of range");
    }
    int status;
    if (n == 3) {
      PostClsPoint *p = nullptr;
      status = add(PCLS_GOTO, &p);
      if (status == ST_OK) *p = PostClsPoint{v[0], v[1], v[2]};
    } else {
      PostClsPointAxis *p = nullptr;
      status = add(PCLS_GOTO_AXIS, &p);
      if (status == ST_OK) *p = PostClsPointAxis{v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    return status;
  }

  int circle(const Statement &s) {
    double v[7];
    const char *reason = nullptr;
    if (!reals(s, 0, 7, v, &reason)) return skip(s, reason);
    PostClsCircle *p = nullptr;
    int status = add(PCLS_CIRCLE, &p);
    if (status != ST_OK) return status;
    *p = PostClsCircle{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    return ST_OK;
  }

  // Axis word, mode word, angle, direction word, feed; missing items stay empty or 0.
  int rotabl(const Statement &s) {
    auto item = [&s](size_t n) { return n < s.items.size() ? s.items[n] : std::string_view(); };
    double angle = 0.0, feed = 0.0;
    if (readReal(item(2), &angle) == NUM_BAD || readReal(item(4), &feed) == NUM_BAD)
      return skip(s, "number out of range");
    PostClsRotary *p = nullptr;
    int status = add(PCLS_ROTABL, &p);
    if (status != ST_OK) return status;
    copyText(s, "axis word", p->axis, sizeof p->axis, item(0));
    copyText(s, "mode word", p->mode, sizeof p->mode, item(1));
    p->angle = angle;
    copyText(s, "direction word", p->direction, sizeof p->direction, item(3));
    p->feed = feed;
    return ST_OK;
  }

  int helixSpiral(const Statement &s) {
    if (s.items.size() != 2) return skip(s, "2 values needed");
    double v[2];
    const char *reason = nullptr;
    if (!reals(s, 0, 2, v, &reason)) return skip(s, reason);
    int status;
    if (s.word == "HELIX") {
      PostClsHelix *p = nullptr;
      status = add(PCLS_HELIX, &p);
      if (status == ST_OK) *p = PostClsHelix{v[0], v[1]};
    } else {
      PostClsSpiral *p = nullptr;
      status = add(PCLS_SPIRAL, &p);
      if (status == ST_OK) *p = PostClsSpiral{v[0], v[1]};
    }
    return status;
  }

  int cycle(const Statement &s) {
    const std::vector<std::string_view> &items = s.items;
    if (items.empty()) return skip(s, "no cycle word");
    const std::string_view word = items[0];
    if (word == "OFF") {
      PostClsCycle *p = nullptr;
      return add(PCLS_CYCLE, &p);
    }
    if (word == "ON") return addPostWord(s, "CYCLE", "ON");
    if (word == "THREAD") return thread(s);
    return drillCycle(s);
  }

  // CYCLE/THREAD,kind,side,major,minor,length,angle,pitch,taper,depth,first depth,hand,
  // direction,finish cuts,minimum depth,finish stock,infeed type; or CYCLE/THREAD,END.
  int thread(const Statement &s) {
    const std::vector<std::string_view> &items = s.items;
    if (items.size() < 2) return skip(s, "too few values");
    const std::string_view kindWord = items[1];
    if (kindWord == "END") return addPostWord(s, "THREAD", "END");
    if (items.size() < 17) return skip(s, "too few values");
    PostClsThread t{};
    t.kind = kindWord == "BOXCYCLE" ? 1 : kindWord == "SINGLEBLOCK" ? 2 : 0;
    t.side = items[2] == "OD" ? 0 : 1;
    double *const fields[] = {&t.majorDiameter, &t.minorDiameter, &t.length, &t.angle,
                              &t.pitch,         &t.taper,         &t.depth,  &t.firstDepth};
    for (size_t n = 0; n < 8; ++n)
      if (readReal(items[3 + n], fields[n]) == NUM_BAD) return skip(s, "number out of range");
    t.hand = items[11] == "RIGHT" ? 1 : -1;
    t.direction = items[12] == "CCLW" ? 0 : 1;
    if (readInt(items[13], &t.finishCuts) == NUM_BAD || readReal(items[14], &t.minDepth) == NUM_BAD ||
        readReal(items[15], &t.finishStock) == NUM_BAD || readInt(items[16], &t.infeedType) == NUM_BAD)
      return skip(s, "number out of range");
    PostClsThread *p = nullptr;
    int status = add(PCLS_THREAD, &p);
    if (status == ST_OK) *p = t;
    return status;
  }

  // DRILL, TAP, BORE (BORE,BACK) or another cycle word, the kind word and depth, then pairs of
  // keyword and value.
  int drillCycle(const Statement &s) {
    const std::vector<std::string_view> &items = s.items;
    const size_t count = items.size();
    PostClsCycle c{};
    c.active = 1;
    c.kind = -1;
    const std::string_view word = items[0];
    size_t at = 1;
    c.family = word == "DRILL" ? CYCLE_DRILL : word == "TAP" ? CYCLE_TAP : word == "BORE" ? CYCLE_BORE : CYCLE_OTHER;
    if (c.family == CYCLE_BORE && at < count && items[at] == "BACK") {
      c.family = CYCLE_BACK_BORE;
      ++at;
    }
    if (at >= count && c.family != CYCLE_OTHER) return skip(s, "no depth");

    // The next item as a real; false when missing or out of range.
    const char *reason = nullptr;
    auto next = [&](double *value) {
      if (at >= count) {
        reason = "no depth";
        return false;
      }
      if (readReal(items[at++], value) == NUM_BAD) {
        reason = "number out of range";
        return false;
      }
      return true;
    };

    if (at < count) {
      const std::string_view kw = items[at++];
      bool ok = true;
      switch (c.family) {
        case CYCLE_DRILL:
          if (kw == "DEEP" || kw == "BRKCHP" || kw == "UD1" || kw == "UD2") {
            c.kind = kw == "DEEP" ? 2 : kw == "BRKCHP" ? 4 : kw == "UD1" ? 5 : 6;
            ok = next(&c.depth);
          } else if (kw == "CSINK") {
            c.kind = 3;
            ok = next(&c.toolAngle) && next(&c.depth);
            if (ok) {
              c.diameter = 2.0 * c.depth * std::tan(c.toolAngle * kHalfDegree);
              if (!std::isfinite(c.diameter)) {
                ok = false;
                reason = "number out of range";
              }
            }
          } else {
            c.kind = 1;
            --at;
            ok = next(&c.depth);
          }
          break;
        case CYCLE_TAP:
          if (kw == "RIGHT" || kw == "LEFT") {
            c.kind = kw == "RIGHT" ? 7 : 8;
            ok = next(&c.depth);
          } else if (kw == "UD1" || kw == "UD2") {
            c.kind = kw == "UD1" ? 9 : 10;
            if (at < count) ++at;  // the hand word
            ok = next(&c.depth);
          }
          break;
        case CYCLE_BORE:
          if (kw == "DRAG" || kw == "NODRAG" || kw == "MANUAL" || kw == "UD1" || kw == "UD2") {
            c.kind = kw == "DRAG" ? 11 : kw == "NODRAG" ? 12 : kw == "MANUAL" ? 13 : kw == "UD1" ? 14 : 15;
            ok = next(&c.depth);
          }
          break;
        case CYCLE_BACK_BORE:
          // BORE,BACK,<depth> is the plain back bore: the word is the depth itself.
          if (kw == "UD1" || kw == "UD2") {
            c.kind = kw == "UD1" ? 17 : 18;
          } else {
            c.kind = 16;
            --at;
          }
          ok = next(&c.depth);
          break;
        default:
          break;  // another cycle word: the kind word is dropped
      }
      if (!ok) return skip(s, reason);
    }

    while (at < count) {
      const std::string_view key = items[at++];
      double *field = key == "IPM"      ? &c.feed
                      : key == "TPI"    ? &c.pitch
                      : key == "CLEAR"  ? &c.clearance
                      : key == "INCR"   ? &c.increment
                      : key == "DWELL"  ? &c.dwell
                      : key == "ORIENT" ? &c.orientation
                                        : nullptr;
      if (at >= count) {
        if (field) note(s, "cycle keyword without a value ignored");
        break;
      }
      double value = 0.0;
      if (readReal(items[at++], &value) == NUM_BAD) return skip(s, "number out of range");
      if (field) *field = value;
    }

    PostClsCycle *p = nullptr;
    int status = add(PCLS_CYCLE, &p);
    if (status == ST_OK) *p = c;
    return status;
  }
};

}  // namespace

// -----------------------------------------------------------------------------------------------

int clsParsePostText(FILE *file, PostClsList **list, PostClsReport *report) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  *list = nullptr;
  if (!file) return STATUS_ERR(ST_BAD_ARGS);
  auto *header = static_cast<PostClsList *>(std::calloc(1, sizeof(PostClsList)));
  if (!header) return STATUS_ERR(ST_NO_MEMORY);
  setIdentity(header);
  *list = header;
  try {
    Reader reader(file, header, report);
    return reader.run();
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

PostClsList *clsPostReadTextFile(const char *path, PostClsReport *report) {
  if (!path) return nullptr;
  FILE *file = std::fopen(path, "r");
  if (!file) return nullptr;
  PostClsList *list = nullptr;
  int status = clsParsePostText(file, &list, report);
  std::fclose(file);
  if (status != ST_OK) clsPostFree(&list);
  return list;
}

int clsPostAllocRecord(PostClsRecordType type, PostClsList *list, PostClsRecord **record) {
  return allocRecord(type, payloadSize(type), list, record);
}

int clsPostRecycleRecord(PostClsList *list, PostClsRecord **record) {
  if (!record) return STATUS_ERR(ST_BAD_ARGS);
  PostClsRecord *node = *record;
  if (!node) return ST_OK;
  if (node->next != node || node->prev != node) return STATUS_ERR(ST_BAD_ARGS);  // still on a list
  freePayload(node);
  *record = nullptr;
  if (!list) return STATUS_ERR(ST_BAD_ARGS);  // the node stays in its list's store
  return bslistAppend(node, &list->spare);
}

int clsPostDropRecord(PostClsRecord **record) {
  if (!record) return STATUS_ERR(ST_BAD_ARGS);
  PostClsRecord *node = *record;
  if (!node) return ST_OK;
  if (node->next != node || node->prev != node) return STATUS_ERR(ST_BAD_ARGS);  // still on a list
  if (node->payload != inlinePayload(node)) std::free(node->payload);
  *record = nullptr;
  return ST_OK;
}

int clsPostFree(PostClsList **list) {
  if (!list || !*list) return ST_OK;
  freeRecords(&(*list)->records);
  freeRecords(&(*list)->spare);
  freeStore(*list);
  std::free(*list);
  *list = nullptr;
  return ST_OK;
}

int clsPostApplyMsys(PostClsList *list) {
  if (!list) return ST_OK;
  if (void *head = list->records) {
    void *at = head;
    do {
      auto *record = static_cast<PostClsRecord *>(at);
      if (record->payload) {
        switch (record->type) {
          case PCLS_GOTO: {
            auto *p = static_cast<PostClsPoint *>(record->payload);
            mapPoint(list, &p->x, &p->y, &p->z);
            break;
          }
          case PCLS_GOTO_AXIS: {
            auto *p = static_cast<PostClsPointAxis *>(record->payload);
            mapPoint(list, &p->x, &p->y, &p->z);
            mapDirection(list, &p->i, &p->j, &p->k);
            break;
          }
          case PCLS_CIRCLE: {
            auto *p = static_cast<PostClsCircle *>(record->payload);
            mapPoint(list, &p->x, &p->y, &p->z);
            mapDirection(list, &p->i, &p->j, &p->k);
            break;
          }
          default:
            break;
        }
      }
      at = record->next;
    } while (at != head);
  }
  setIdentity(list);
  return ST_OK;
}

// -----------------------------------------------------------------------------------------------
// Echo

void clsPostEchoRapid(const void *, FILE *listFile) {
  if (listFile) numtextPrint(listFile, "RAPID\n");
}

void clsPostEchoFedrat(const PostClsFeedRate *p, FILE *listFile) {
  if (!listFile || !p) return;
  numtextPrint(listFile, "FEDRAT/");
  if (p->units[0]) numtextPrint(listFile, "%s,", p->units);
  numtextPrintNumbers(listFile, "%f\n", p->feed);
}

void clsPostEchoGoto(const PostClsPoint *p, FILE *listFile) {
  if (!listFile || !p) return;
  numtextPrintNumbers(listFile, "GOTO/%f,%f,%f\n", p->x, p->y, p->z);
}

void clsPostEchoCircle(const PostClsCircle *p, FILE *listFile) {
  if (!listFile || !p) return;
  numtextPrintNumbers(listFile, "CIRCLE/%f,%f,%f,%f,%f,%f,%f\n", p->x, p->y, p->z, p->i, p->j, p->k, p->radius);
}

void clsPostEchoPaint(const PostClsPaint *p, FILE *listFile) {
  if (!listFile || !p) return;
  numtextPrint(listFile, "\n");
}

void clsPostEchoPostWord(const PostClsPostWord *p, FILE *listFile) {
  if (!listFile || !p) return;
  numtextPrint(listFile, "%s/%s\n", p->major, p->minor);
}

void clsPostEchoNone(const void *, FILE *) {}

void clsPostEchoGotoAxis(const PostClsPointAxis *p, FILE *listFile) {
  if (!listFile || !p) return;
  numtextPrintNumbers(listFile, "GOTO/%f,%f,%f,%f,%f,%f\n", p->x, p->y, p->z, p->i, p->j, p->k);
}

void clsPostEchoHelix(const PostClsHelix *p, FILE *listFile) {
  if (!listFile || !p) return;
  numtextPrintNumbers(listFile, "HELIX/%f,%f,", p->lead, p->depth);
}

void clsPostEchoSpiral(const PostClsSpiral *p, FILE *listFile) {
  if (!listFile || !p) return;
  numtextPrintNumbers(listFile, "SPIRAL/%f,%f,", p->first, p->second);
}

namespace {
void echoRotary(const char *word, const PostClsRotary *p, FILE *listFile) {
  if (!listFile || !p) return;
  numtextPrintNumbers(listFile, "%s/%s,%s,%f,%s,%f\n", word, p->axis, p->mode, p->angle, p->direction, p->feed);
}
}  // namespace

void clsPostEchoRotabl(const PostClsRotary *p, FILE *listFile) { echoRotary("ROTABL", p, listFile); }

void clsPostEchoRothed(const PostClsRotary *p, FILE *listFile) { echoRotary("ROTHED", p, listFile); }

void clsPostEchoFedset(const PostClsFeedSet *p, FILE *listFile) {
  if (!listFile || !p) return;
  static const char *const kinds[] = {"PLUNGE,", " APPROACH,", "ENGAGE,", "CUT,", "RETRACT,", "DEPART,", "TRANSFER,"};
  numtextPrint(listFile, "FEDSET/");
  if (p->kind >= 1 && p->kind <= 7) numtextPrint(listFile, "%s", kinds[p->kind - 1]);
  numtextPrintNumbers(listFile, "%f,", p->value);
  if (p->units[0]) numtextPrint(listFile, "%s\n", p->units);
}

void clsPostEchoStkbox(const PostClsStockBox *p, FILE *listFile) {
  if (!listFile || !p) return;
  numtextPrintNumbers(listFile, "STKBOX/%f,%f,%f,%f,%f,%f\n", p->minX, p->minY, p->minZ, p->maxX, p->maxY, p->maxZ);
}

void clsPostEchoTlchpt(const PostClsPoint *p, FILE *listFile) {
  if (!listFile || !p) return;
  numtextPrintNumbers(listFile, "TLCHPT/%f,%f,%f\n", p->x, p->y, p->z);
}

void clsPostEchoThread(const PostClsThread *p, FILE *listFile) {
  if (!listFile || !p) return;
  numtextPrint(listFile, "CYCLE/THREAD,");
  if (p->kind == 0)
    numtextPrint(listFile, "AUTOMATIC,");
  else if (p->kind == 1)
    numtextPrint(listFile, "BOXCYCLE,");
  else if (p->kind == 2)
    numtextPrint(listFile, "SINGLE,");
  numtextPrint(listFile, "%s", p->side != 0 ? "ID," : "OD,");
  numtextPrintNumbers(listFile, "%f,%f,%f,%f,%f,%f,%f,%f,", p->majorDiameter, p->minorDiameter, p->length, p->angle,
               p->pitch, p->taper, p->depth, p->firstDepth);
  numtextPrint(listFile, "%s", p->hand == 1 ? "RIGHT" : "LEFT");
  numtextPrint(listFile, "%s", p->direction != 0 ? "CLW," : "CCLW,");
  numtextPrintNumbers(listFile, "%d,%f,%f,%d", p->finishCuts, p->minDepth, p->finishStock, p->infeedType);
}
