#include "post/postmotion.h"

#include "core/bs.h"
#include "core/numtext.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/postarc.h"
#include "post/postblock.h"
#include "post/postcls.h"
#include "post/ppg.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

PostVar *slot(int s) { return g_postVarSlots.var[s]; }

double realOf(int s) {
  const PostVar *v = slot(s);
  return v ? v->realValue : 0.0;
}

void raiseCounter(PostVar *var) {
  if (var) TabSetInt(var, var->intValue < INT32_MAX ? var->intValue + 1 : INT32_MAX);
}

void setPending(int s) {
  if (PostVar *v = slot(s)) v->modalState = PV_PENDING;
}

bool perRevolution(const char *units) {
  return std::strcmp(units, "MMPR") == 0 || std::strcmp(units, "IPR") == 0;
}

void setUnitsCode(const PostDefinition *post, const char *units) {
  if (PostVar *code = slot(PVS_FEEDRATE_UNITS_CODE)) {
    const PostFeedrate &f = post->FEEDRATE;
    TabSetText(code, perRevolution(units) ? f.UnitsPerRevolution : f.UnitsPerMinute);
  }
}

// Clamps a feed to the definition's limits; the list file gets the message with the asked and
// the written value. True when it was clamped.
enum FeedMessage { FEED_LINEAR, FEED_Z, FEED_ANGULAR };

bool clampFeed(double *value, const PostDefinition *post, FILE *listFile, FeedMessage message) {
  const PostFeedrate &f = post->FEEDRATE;
  double limit;
  if (*value > f.HighValue) {
    limit = f.HighValue;
  } else if (*value < f.LowValue) {
    limit = f.LowValue;
  } else {
    return false;
  }
  if (listFile) {
    switch (message) {
      case FEED_LINEAR: numtextPrint(listFile, "Feedrate Value %f -> %f\n\n", *value, limit); break;
      case FEED_Z: numtextPrint(listFile, "ZFeedrate Value %f -> %f\n\n", *value, limit); break;
      case FEED_ANGULAR: numtextPrint(listFile, "Angular Feedrate Value %f -> %f\n\n", *value, limit); break;
    }
  }
  *value = limit;
  return true;
}

// A string has room for 15 characters and its end at least (its own buffer), so 16 characters
// may be read from and written to its start.
static_assert(std::string().capacity() >= 15);

// *dest becomes the n characters at text, which end with a '\0' and from which 16 may be read (a
// string, a number's buffer): they go over the room of *dest as two words, the end with them.
[[gnu::always_inline]] inline void assignRoomy(std::string *dest, const char *text, size_t n) {
  if (n > 15) {
    TabAssignText(dest, std::string_view(text, n));
    return;
  }
  // A longer text grows the string a character at a time within its room (mostly by one to
  // three), without a library call.
  for (size_t have = dest->size(); have < n; ++have) dest->push_back('\0');
  uint64_t w[2];
  std::memcpy(w, text, 16);
  std::memcpy(dest->data(), w, 16);
  dest->resize(n);  // no longer: the length is set, nothing is allocated
}

// TabCopyVar, with a short text copied inline: a move copies a few variables for each axis.
[[gnu::always_inline]] inline void copyVar(PostVar *dest, const PostVar *src) {
  if (!dest || !src || dest == src) return;
  dest->kind = src->kind;
  dest->intValue = src->intValue;
  dest->realValue = src->realValue;
  assignRoomy(&dest->text, src->text.data(), src->text.size());
}

// The absolute and non-modal coordinates whose text is the text of their NEXT variable, still to
// be copied (0 to 2 absolute X to Z, 3 to 5 non-modal): a move sets their values at once and
// their texts when they are read (block formats, the table's readers through
// g_tabPendingTexts, the end of the run) or before a NEXT text changes another way.
struct AxisText {
  PostVar *var;
  const PostVar *from;
};
AxisText g_axisText[6] = {};
unsigned g_axisPending = 0;  // a bit for each entry of g_axisText whose text is still to be copied
bool g_deferAxisTexts = true;
// The CURR X to Z of the slots whose text waits the same way (a bit for each): the text of their
// NEXT variable while that stays, or (g_currFromValue) the text of their own value in
// g_axisFormat, which is what the NEXT text they took the value of was.
unsigned g_currPending = 0;
unsigned g_currFromValue = 0;

// The number format of the last move's coordinates.
struct AxisFormat {
  int places = INT_MIN;
  int trailingZeros = 0;
  int plusSign = 0;
  char point = '.';
  bool operator==(const AxisFormat &) const = default;
};
AxisFormat g_axisFormat;
// A bit for each of NEXT X to Z whose text the last move made from its value in g_axisFormat,
// and that nothing else wrote since: whoever may write it (through the table's readers, the
// motion formatting) makes the waiting texts first, which clears these.
unsigned g_nextFormatted = 0;

void writeAxisTexts();

// The polar values of the last move whose texts are still to be made, with their format.
struct PolarText {
  int slot;
  PostVar *var;       // the variable the value went to; null when its text is up to date
  int decimals;
  int trailingZeros;
  int plusSign;
};
PolarText g_polar[2] = {{PVS_NEXT_NONMDL_L, nullptr, 0, 0, 0}, {PVS_NEXT_NONMDL_E, nullptr, 0, 0, 0}};

// The format of a polar variable's text (0 the radius, 1 the angle), which waits for
// postFlushPolarTexts.
void setPolarFormat(PostVar *var, int which, int decimals, int trailingZeros, int plusSign) {
  PolarText &p = g_polar[which];
  p.var = var;
  p.decimals = decimals;
  p.trailingZeros = trailingZeros;
  p.plusSign = plusSign;
}

// The value of a polar variable; its text waits for postFlushPolarTexts.
void setPolar(PostVar *var, int which, double x, int decimals, int trailingZeros, int plusSign) {
  if (!var) return;
  var->realValue = x;
  var->kind = PV_REAL;
  setPolarFormat(var, which, decimals, trailingZeros, plusSign);
}

// The polar radius of the last move, whose value waits with the texts of the coordinates: the
// position as written and its places (var null once made).
struct PolarRadius {
  PostVar *var;
  double x, y;
  int places;
};
PolarRadius g_radius = {};

bool textsWaiting() { return (g_axisPending | g_currPending) != 0 || g_radius.var; }

// bsRoundNearest(scaled) for |scaled| below 2^52, without the library calls: the nearer of floor
// and ceil within the geometric zero, ties to the lower one; zeros keep the sign of scaled, as the
// library's floor and ceil give them.
[[gnu::always_inline]] inline double roundNearestWhole(double scaled) {
  const double t = std::copysign(double(int64_t(scaled)), scaled);  // towards zero, exact
  if (t == scaled) return scaled;
  const double f = scaled > 0.0 ? t : t - 1.0;
  const double c = scaled > 0.0 ? t + 1.0 : t;
  // The two distances add up to one: they are exact, or (below one) rounded on the far side of a
  // half. A whole number within the geometric zero is the nearer one, so the snapping to it picks
  // what the comparison picks.
  return c - scaled < scaled - f ? c : f;
}

// bsRoundDigits(x, N) bit for bit, N fixed: the same N products by ten, one after the other, the
// same rounding and the same N products by a tenth.
template <int N>
[[gnu::always_inline]] inline double roundFixed(double x) {
  static_assert(N >= 0 && N <= 15);
  // A zero comes out as it went in, with its sign.
  double scaled = x;
  for (int i = 0; i < N; ++i) scaled *= 10.0;
  // Past 2^52 there is no fraction left; NaN, infinity and overflow take the long way too.
  if (!(std::fabs(scaled) < 4503599627370496.0)) return bsRoundDigits(x, N);
  double result = roundNearestWhole(scaled);
  for (int i = 0; i < N; ++i) result *= 0.1;
  return result;
}

// bsRoundDigits(x, n) bit for bit; inline, so that the rounding of the three axes of a move
// overlaps.
[[gnu::always_inline]] inline double roundDigits(double x, int n) {
  if (n < 0 || n > 15 || x == 0.0) return bsRoundDigits(x, n);
  double scaled = x;
  // n products by ten, one after the other as bsRoundDigits makes them (no loop to run).
  switch (n) {
    case 15: scaled *= 10.0; [[fallthrough]];
    case 14: scaled *= 10.0; [[fallthrough]];
    case 13: scaled *= 10.0; [[fallthrough]];
    case 12: scaled *= 10.0; [[fallthrough]];
    case 11: scaled *= 10.0; [[fallthrough]];
    case 10: scaled *= 10.0; [[fallthrough]];
    case 9: scaled *= 10.0; [[fallthrough]];
    case 8: scaled *= 10.0; [[fallthrough]];
    case 7: scaled *= 10.0; [[fallthrough]];
    case 6: scaled *= 10.0; [[fallthrough]];
    case 5: scaled *= 10.0; [[fallthrough]];
    case 4: scaled *= 10.0; [[fallthrough]];
    case 3: scaled *= 10.0; [[fallthrough]];
    case 2: scaled *= 10.0; [[fallthrough]];
    case 1: scaled *= 10.0; [[fallthrough]];
    default: break;
  }
  if (!(std::fabs(scaled) < 4503599627370496.0)) return bsRoundDigits(x, n);
  double result = roundNearestWhole(scaled);
  switch (n) {
    case 15: result *= 0.1; [[fallthrough]];
    case 14: result *= 0.1; [[fallthrough]];
    case 13: result *= 0.1; [[fallthrough]];
    case 12: result *= 0.1; [[fallthrough]];
    case 11: result *= 0.1; [[fallthrough]];
    case 10: result *= 0.1; [[fallthrough]];
    case 9: result *= 0.1; [[fallthrough]];
    case 8: result *= 0.1; [[fallthrough]];
    case 7: result *= 0.1; [[fallthrough]];
    case 6: result *= 0.1; [[fallthrough]];
    case 5: result *= 0.1; [[fallthrough]];
    case 4: result *= 0.1; [[fallthrough]];
    case 3: result *= 0.1; [[fallthrough]];
    case 2: result *= 0.1; [[fallthrough]];
    case 1: result *= 0.1; [[fallthrough]];
    default: break;
  }
  return result;
}

// x rounded to a whole number, halves to even (nearbyint in the default rounding mode), without
// the library call: below 2^52 the sum with 2^52 has no fraction left, and the sum less 2^52 is
// exact.
inline double roundHalfEven(double x) {
  constexpr double kTwo52 = 4503599627370496.0;
  const double a = std::fabs(x);
  if (!(a < kTwo52)) return x;  // no fraction left
  return std::copysign((a + kTwo52) - kTwo52, x);
}

// TabFormatReal's text, made without the general printing for the values of moves and feeds
// (magnitudes below 9e8, where the value times 10^7 and its error are exact doubles): "%.7f" of the
// exact value, halves to even, then TabFormatReal's rules. Larger values go to TabFormatReal.
// The text is built in buf and ends with a '\0' there; false, with buf untouched, for the values
// that take TabFormatReal.
struct NumberBuf {
  char c[48];  // the text starts at c + 1 at the earliest: 16 characters from there can be read
};
[[gnu::always_inline]] inline bool numberText(NumberBuf *buf, double x, int keepPoint, int trailingZeros,
                                              int decimals, int plusSign, char point, std::string_view *out) {
  if (!(std::fabs(x) < 9e8)) return false;
  const double product = x * 1e7;
  double units = roundHalfEven(product);
  const double offset = product - units;
  // A product that ends in a half was rounded itself: the rounding error of the product tells
  // which way the exact value lies.
  if (std::fabs(offset) == 0.5) {
    const double error = std::fma(x, 1e7, -product);
    if (offset == 0.5 && error > 0.0) units += 1.0;
    if (offset == -0.5 && error < 0.0) units -= 1.0;
  }
  const uint64_t n = uint64_t(int64_t(std::fabs(units)));  // below 2^53
  // Room in front for a '+' and a '0' put there below.
  char *const begin = buf->c + 2;
  char *p = begin;
  if (std::signbit(x) && n != 0) *p++ = '-';  // a value that rounds to zero is written as zero
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // The whole part: up to three digits by hand (the most of a move's coordinates), more by
  // to_chars.
  const uint64_t whole = n / 10000000u;
  if (whole < 10) {
    *p++ = char('0' + whole);
  } else if (whole < 100) {
    std::memcpy(p, kPairs + 2 * whole, 2);
    p += 2;
  } else if (whole < 1000) {
    *p++ = char('0' + whole / 100);
    std::memcpy(p, kPairs + 2 * (whole % 100), 2);
    p += 2;
  } else {
    p = std::to_chars(p, buf->c + sizeof buf->c, whole).ptr;
  }
  // The point and the seven decimals as one word, the point in its lowest byte, stored at once.
  // The digits are split in the word's lanes: two of four digits, four of two, eight of one.
  uint64_t word = n - whole * 10000000u;
  word = word / 10000u | (word % 10000u) << 32;
  const uint64_t hundreds = (word * 5243u) >> 19 & 0x0000007F0000007Full;  // each lane / 100
  word = hundreds | (word - hundreds * 100u) << 16;
  const uint64_t tens = (word * 103u) >> 10 & 0x000F000F000F000Full;  // each lane / 10
  word = tens | (word - tens * 10u) << 8;
  // The first of eight digits is the zero in front of the seven decimals: the point goes there.
  word = (word + 0x3030303030303030ull) ^ uint64_t('0' ^ '.');
  const uint64_t stored = std::endian::native == std::endian::little ? word : __builtin_bswap64(word);
  std::memcpy(p, &stored, 8);
  p += 8;
  // Trailing zeros: at most 7 - decimals of them go when they are to be shown, else all.
  int trim = 7;
  if (trailingZeros == 1) trim = decimals < INT_MIN + 7 ? -1 : 7 - decimals;
  // The zeros the seven decimals end with (7 for none but zeros): the last digit is the highest
  // byte of the word; a byte is zero where a '0' stands, and the point's byte never is.
  const int zeros = __builtin_clzll(word ^ 0x3030303030303030ull) / 8;
  // A kept point without trailing zeros, plus sign or another decimal character: the zeros go, the
  // point stays, and a leading zero dropped below one is put back. The text is done.
  if (keepPoint != 0 && trailingZeros == 0 && plusSign == 0 && point == '.') {
    p -= zeros;
    *p = '\0';
    *out = std::string_view(begin, size_t(p - begin));
    return true;
  }
  // A negative limit is none. The point goes too once all seven went and the limit allows more.
  bool hasPoint = true;
  if (trim < 0 || trim > zeros) {
    p -= zeros;
    if (zeros == 7) {
      --p;
      hasPoint = false;
    }
  } else {
    p -= trim;
  }
  char *b = begin;  // the text is [b, p)
  const bool belowOne = std::fabs(x) < 0.99999999999999;
  if (keepPoint != 0) {
    if (!hasPoint) *p++ = '.';
  } else if (p > b && p[-1] == '.') {
    --p;
    if (p == b) *p++ = '0';
  }
  if (decimals != 0 && belowOne && p > b) {
    char *at = b + (x < 0 ? 1 : 0);
    if (at < p && *at == '0') {
      std::memmove(at, at + 1, size_t(p - at - 1));
      --p;
    }
  }
  if (trailingZeros != 0 && p - b == 1 && *b == '.') *p++ = '0';
  if (plusSign != 0 && x > 0) *--b = '+';
  if (belowOne && p > b) {
    if (b[0] == '.') {
      *--b = '0';
    } else if (p - b >= 2 && b[0] == '-' && b[1] == '.') {
      // "-." becomes "-0.": the sign moves one place to the front.
      *--b = '-';
      b[1] = '0';
    }
  }
  if (point != '.') {
    for (char *c = b; c != p; ++c) {
      if (*c == '.') *c = point;
    }
    if (p > b && p[-1] == ',') {
      --p;
      if (p == b) *p++ = '0';
    }
  }
  *p = '\0';
  *out = std::string_view(b, size_t(p - b));
  return true;
}

// A real value and its text, made in a NumberBuf.
[[gnu::always_inline]] inline void setNumber(PostVar *var, double x, std::string_view text) {
  var->realValue = x;
  var->kind = PV_REAL;
  assignRoomy(&var->text, text.data(), text.size());
}

// The text and value TabFormatReal gives. Inline where a move formats its coordinates.
[[gnu::always_inline]] inline void formatRealInline(PostVar *var, double x, int keepPoint, int trailingZeros,
                                                    int decimals, int plusSign, char point) {
  if (!var) return;
  NumberBuf buf;
  std::string_view text;
  if (numberText(&buf, x, keepPoint, trailingZeros, decimals, plusSign, point, &text))
    setNumber(var, x, text);
  else
    TabFormatReal(var, x, keepPoint, trailingZeros, decimals, plusSign);
}

void formatReal(PostVar *var, double x, int keepPoint, int trailingZeros, int decimals, int plusSign) {
  formatRealInline(var, x, keepPoint, trailingZeros, decimals, plusSign, TabGetDecimalChar());
}

// postFormatMotion, inline.
[[gnu::always_inline]] inline void formatMotion(PostVar *var, double x, const PostDefinition *post) {
  const int n = post->MOTION.NumOfDecimalPlaces;
  formatRealInline(var, x, n, post->MOTION.ShowMotionTrailingZeros, n, post->GENERAL.OutputPlusSign,
                   TabGetDecimalChar());
}

void writeAxisTexts() {
  unsigned pending = g_axisPending;
  g_axisPending = 0;
  g_nextFormatted = 0;
  g_tabPendingTexts = nullptr;
  for (; pending != 0; pending &= pending - 1) {
    const AxisText &t = g_axisText[std::countr_zero(pending)];
    assignRoomy(&t.var->text, t.from->text.data(), t.from->text.size());
  }
  const AxisFormat &f = g_axisFormat;
  for (unsigned curr = g_currPending; curr != 0; curr &= curr - 1) {
    const int a = std::countr_zero(curr);
    PostVar *const var = g_postVarSlots.var[PVS_CURR_X + a];
    const PostVar *const next = g_postVarSlots.var[PVS_NEXT_X + a];
    if ((g_currFromValue >> a & 1u) != 0)
      formatRealInline(var, var->realValue, f.places, f.trailingZeros, f.places, f.plusSign, f.point);
    else
      assignRoomy(&var->text, next->text.data(), next->text.size());
  }
  g_currPending = 0;
  if (PostVar *const radius = g_radius.var) {
    g_radius.var = nullptr;
    radius->realValue = postRoundDigits(std::sqrt(g_radius.x * g_radius.x + g_radius.y * g_radius.y), g_radius.places);
    radius->kind = PV_REAL;
  }
}

}  // namespace

void postFormatReal(PostVar *var, double x, int keepPoint, int trailingZeros, int decimals, int plusSign) {
  formatReal(var, x, keepPoint, trailingZeros, decimals, plusSign);
}

double postRoundTolerance(int n) {
  if (n < 1) return 0.1;
  // Moves and feeds take turns with their places: each count up to 15 keeps its own.
  if (n <= 15) {
    static double known[16];  // 0 until made
    double &t = known[n];
    if (t == 0.0) t = std::pow(10.0, -(double(n) + 1.0));
    return t;
  }
  static int lastN = 0;
  static double last = 0.1;
  if (n != lastN) {
    last = std::pow(10.0, -(double(n) + 1.0));
    lastN = n;
  }
  return last;
}

double postRoundDigits(double x, int n) {
  switch (n) {
    case 3: return roundFixed<3>(x);
    case 4: return roundFixed<4>(x);
    default: return roundDigits(x, n);
  }
}


void postFormatMotion(PostVar *var, double x, const PostDefinition *post) {
  // A coordinate may be about to change.
  if (textsWaiting() || g_nextFormatted != 0) writeAxisTexts();
  formatMotion(var, x, post);
}

void postFormatFeed(PostVar *var, double x, const PostDefinition *post) {
  const PostFeedrate &f = post->FEEDRATE;
  formatReal(var, x, f.NumOfDecimalPlaces, f.ShowTrailingZeros, f.NumOfDecimalPlaces, post->GENERAL.OutputPlusSign);
}

void postForgetModalAxes(const PostDefinition *post) {
  if (!post || post->GENERAL.Mode == 1) return;
  static constexpr int kNext[3] = {PVS_NEXT_X, PVS_NEXT_Y, PVS_NEXT_Z};
  for (const int s : kNext) {
    if (PostVar *next = slot(s)) next->modalState = PV_PENDING;
  }
}

namespace {

// A coordinate rounded to the motion format's places: N of them, or n for N below 0.
template <int N>
[[gnu::always_inline]] inline double roundPlaces(double x, int n) {
  if constexpr (N >= 0)
    return roundFixed<N>(x);
  else
    return roundDigits(x, n);
}

// Within the geometric zero of 1, -1 or 0: that value (bsAngleBetweenVectors' snapping).
inline double snapUnit(double v) {
  constexpr double kZero = 1e-14;
  // |v| - 1 is v - 1 or the negated v + 1, exactly; at most one of the three can hold.
  const double a = std::fabs(v);
  if (a <= kZero) return 0.0;
  if (std::fabs(a - 1.0) <= kZero) return std::copysign(1.0, v);
  return v;
}

// bsAngleBetweenVectors(u, v, normal) bit for bit, for u and v in the XY plane (z +0) and a
// normal across it (x and y zeros), all finite: the z terms of its sums are zeros that change
// nothing (a sum of -0 and +0 is +0, which the snapping makes of a cosine of either sign), so
// they are left out.
[[gnu::always_inline]] inline double planarAngle(double ux, double uy, double vx, double vy, double normalZ) {
  constexpr double kNullLength = 1e-6;
  constexpr double kTwoPi = 6.283185307179586;
  const double lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
  if (lu <= kNullLength || lv <= kNullLength) return 0.0;
  const double ax = ux / lu, ay = uy / lu, bx = vx / lv, by = vy / lv;
  const double w = ax * by - ay * bx;
  double sine = std::sqrt(w * w);
  if (w * normalZ < 0.0) sine = -sine;
  double r = std::atan2(snapUnit(sine), snapUnit(ax * bx + ay * by));
  if (std::fabs(r) <= kNullLength)
    r = 0.0;
  else if (r < 0.0)
    r += kTwoPi;
  return r;
}

// The polar angle of a move: the previous one turned on by the angle from c to e about their
// normal (-Z for an arc), with the sign of the normal's z.
[[gnu::always_inline]] inline double turnedAngle(const Point3 &c, const Point3 &e, bool arc, double previous) {
  if (std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(e.x) && std::isfinite(e.y)) {
    // c and e lie in the XY plane: the normal's x and y are zeros, its length that of its z.
    const double z = arc ? -1.0 : c.x * e.y - c.y * e.x;
    const double length = std::sqrt(z * z);
    if (!(length >= 1e-14)) return previous;
    const double unitZ = z / length;
    const double d = planarAngle(c.x, c.y, e.x, e.y, unitZ);
    return previous + (unitZ < 0.0 ? -d : d);
  }
  Point3 normal = {0.0, 0.0, -1.0};
  if (!arc) normal = Point3{c.y * e.z - c.z * e.y, c.z * e.x - c.x * e.z, c.x * e.y - c.y * e.x};
  const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
  if (!(length >= 1e-14)) return previous;
  normal = Point3{normal.x / length, normal.y / length, normal.z / length};
  double d = 0.0;
  bsAngleBetweenVectors(&c, &e, &normal, &d);
  if (normal.z < 0.0) d = -d;
  return previous + d;
}

// postGoto for N decimal places (N below 0: the definition's, read at run time). Plain: absolute
// output without trailing zeros or plus signs, with a decimal point.
template <int N, bool Plain>
[[gnu::flatten]] int gotoMove(double x, double y, double z, double zScale, int notFirstMove, const PostDefinition *post) {
  const PostGeneral &g = post->GENERAL;
  const PostMotion &m = post->MOTION;
  const int n = N >= 0 ? N : m.NumOfDecimalPlaces;
  const double tol = postRoundTolerance(n);
  // Everything the move reads of the definition and the slots, read once: a text written below
  // could alias any of it as far as the compiler knows.
  const int mode = Plain ? 0 : g.Mode, modalXYZ = g.ModalXYZ, plusSign = Plain ? 0 : g.OutputPlusSign;
  const int trailingZeros = Plain ? 0 : m.ShowMotionTrailingZeros;
  const char point = Plain ? '.' : TabGetDecimalChar();
  PostVar *const *vars = g_postVarSlots.var;
  // The slots of X, Y and Z follow each other.
  static_assert(PVS_NEXT_Y == PVS_NEXT_X + 1 && PVS_NEXT_Z == PVS_NEXT_X + 2 && PVS_CURR_Y == PVS_CURR_X + 1 &&
                PVS_CURR_Z == PVS_CURR_X + 2 && PVS_NEXT_ABS_Y == PVS_NEXT_ABS_X + 1 &&
                PVS_NEXT_ABS_Z == PVS_NEXT_ABS_X + 2 && PVS_NEXT_NONMDL_Y == PVS_NEXT_NONMDL_X + 1 &&
                PVS_NEXT_NONMDL_Z == PVS_NEXT_NONMDL_X + 2);
  PostVar *const *const next = vars + PVS_NEXT_X;
  PostVar *const *const curr = vars + PVS_CURR_X;
  PostVar *const *const abs = vars + PVS_NEXT_ABS_X;
  PostVar *const *const nonModal = vars + PVS_NEXT_NONMDL_X;
  const PostVar *const scaleVar = vars[PVS_SCALE_FOR_UNITS], *const zOffsetVar = vars[PVS_TOOL_ZOFFSET];
  const double scale = scaleVar ? scaleVar->realValue : 0.0;
  const double zOffset = zOffsetVar ? zOffsetVar->realValue : 0.0;
  double v[3] = {scale * x * m.ScaleFactorX, scale * y * m.ScaleFactorY, scale * z * m.ScaleFactorZ};
  v[2] = (v[2] + zOffset) * zScale;
  v[0] = roundPlaces<N>(v[0], n);
  v[1] = roundPlaces<N>(v[1], n);
  // Most moves stay at the depth of the last one: Z takes the last rounding of the same value.
  static struct {
    bool valid;
    int places;
    uint64_t raw;
    double rounded;
  } lastZ = {};
  const uint64_t rawZ = std::bit_cast<uint64_t>(v[2]);
  if (lastZ.valid && lastZ.raw == rawZ && (N >= 0 || lastZ.places == n)) {
    v[2] = lastZ.rounded;
  } else {
    v[2] = roundPlaces<N>(v[2], n);
    lastZ = {true, n, rawZ, v[2]};
  }

  int changed = 0;
  // NEXT texts made in another format are no texts of the value in this one.
  const AxisFormat format = {n, trailingZeros, plusSign, point};
  if (!(g_axisFormat == format)) {
    if (textsWaiting()) writeAxisTexts();
    g_nextFormatted = 0;
    g_axisFormat = format;
  }
  unsigned pending = g_axisPending;
  const unsigned formattedBefore = g_nextFormatted;
  unsigned formatted = formattedBefore;
  unsigned withCurr = 0, moved = 0;  // a bit for each axis
  // The values of CURR, NEXT and the absolute coordinate after the move (0 for a missing variable).
  double currValue[3], nextValue[3], absValue[3];
  const auto realOfVar = [](const PostVar *var) { return var ? var->realValue : 0.0; };
  // Each axis with its bits known to the compiler.
  const auto axis = [&]<int a>() {
    PostVar *const to = next[a];
    PostVar *const absolute = abs[a];
    PostVar *const before = curr[a];
    if (!to || !absolute) {
      currValue[a] = realOfVar(before);
      nextValue[a] = realOfVar(to);
      absValue[a] = realOfVar(absolute);
      return;
    }
    // CURR takes the values of NEXT at once and its text when it is read (see g_currPending):
    // only a NEXT text that changes and is not the text of its value is copied here.
    const double value = to->realValue;
    currValue[a] = 0.0;
    if (before) {
      before->kind = to->kind;
      before->intValue = to->intValue;
      before->realValue = value;
      currValue[a] = value;
      withCurr |= 1u << a;
    }
    const double last = absolute->realValue;
    nextValue[a] = value;
    absValue[a] = last;
    if (notFirstMove == 0 || modalXYZ == 0 || std::fabs(v[a] - last) > tol) {
      moved |= 1u << a;
      if (before && (formattedBefore & (1u << a)) == 0) assignRoomy(&before->text, to->text.data(), to->text.size());
      to->modalState = PV_PENDING;
      // The texts of the two below are written here, or left as the NEXT text to be copied.
      pending &= ~(9u << a);
      formatted &= ~(1u << a);
      nextValue[a] = mode == 1 ? v[a] - last : v[a];
      absValue[a] = v[a];
      if (mode == 1) {
        formatRealInline(to, v[a] - last, n, trailingZeros, n, plusSign, point);
        formatRealInline(absolute, v[a], n, trailingZeros, n, plusSign, point);
        copyVar(nonModal[a], to);
      } else {
        // The same value in the same format for all three, made once; the copies of the text wait.
        NumberBuf buf;
        std::string_view text;
        PostVar *const copy = nonModal[a];
        if (numberText(&buf, v[a], n, trailingZeros, n, plusSign, point, &text) && absolute != to && copy != to) {
          setNumber(to, v[a], text);
          formatted |= 1u << a;
          absolute->intValue = to->intValue;
          absolute->realValue = v[a];
          absolute->kind = PV_REAL;
          g_axisText[a] = {absolute, to};
          pending |= 1u << a;
          if (copy) {
            copy->intValue = to->intValue;
            copy->realValue = v[a];
            copy->kind = PV_REAL;
            g_axisText[3 + a] = {copy, to};
            pending |= 8u << a;
          }
        } else {
          formatRealInline(to, v[a], n, trailingZeros, n, plusSign, point);
          copyVar(absolute, to);
          copyVar(copy, to);
        }
      }
      ++changed;
    } else {
      to->modalState = PV_WRITTEN;
    }
  };
  axis.template operator()<0>();
  axis.template operator()<1>();
  axis.template operator()<2>();

  g_axisPending = pending;
  g_nextFormatted = formatted;
  // The CURR texts copied above are made; the others wait, those of the axes left out as they were.
  const unsigned copied = moved & ~formattedBefore;
  g_currPending = (g_currPending & ~withCurr) | (withCurr & ~copied);
  g_currFromValue = (g_currFromValue & ~withCurr) | (withCurr & moved & formattedBefore);

  // Polar values of the XY position.
  const Point3 c = notFirstMove == 0 ? Point3{1.0, 0.0, 0.0} : Point3{currValue[0], currValue[1], 0.0};
  const Point3 e = {nextValue[0], nextValue[1], 0.0};
  const double angleScale = post->GENERALMOTION.ScaleFactor;
  // A zero angle scale writes every angle as 0, so it has no previous angle to continue from.
  PostVar *const radiusVar = vars[PVS_NEXT_NONMDL_L], *const angleVar = vars[PVS_NEXT_NONMDL_E];
  const double previous = angleScale != 0.0 ? realOfVar(angleVar) / angleScale : 0.0;
  const PostVar *gcode = vars[PVS_G_CODE];
  const std::string_view code = gcode ? std::string_view(gcode->text) : std::string_view();
  const bool arc = code == "[CCW_ARC]" || code == "[CW_ARC]";
  const double angle = turnedAngle(c, e, arc, previous);
  // The polar radius of the position as written (already scaled once). Their texts are made when
  // a block asks for them (postFlushPolarTexts), the radius's value with the coordinate texts.
  if (radiusVar) {
    g_radius = {radiusVar, absValue[0], absValue[1], n};
    setPolarFormat(radiusVar, 0, n, trailingZeros, plusSign);
  }
  setPolar(angleVar, 1, roundPlaces<N>(angle * angleScale, n), n, trailingZeros, plusSign);

  const bool waiting = (pending | formatted | g_currPending) != 0 || radiusVar;
  g_tabPendingTexts = waiting ? writeAxisTexts : nullptr;
  if (!g_deferAxisTexts) writeAxisTexts();
  return changed;
}

}  // namespace

int postGoto(double x, double y, double z, double zScale, int notFirstMove, const PostDefinition *post) {
  if (!post) return 0;
  // The places of the common definitions have a move of their own, with the rounding unrolled.
  const bool plain = post->GENERAL.Mode == 0 && post->GENERAL.OutputPlusSign == 0 &&
                     post->MOTION.ShowMotionTrailingZeros == 0 && TabGetDecimalChar() == '.';
  switch (post->MOTION.NumOfDecimalPlaces) {
    case 3:
      return plain ? gotoMove<3, true>(x, y, z, zScale, notFirstMove, post)
                   : gotoMove<3, false>(x, y, z, zScale, notFirstMove, post);
    case 4:
      return plain ? gotoMove<4, true>(x, y, z, zScale, notFirstMove, post)
                   : gotoMove<4, false>(x, y, z, zScale, notFirstMove, post);
    default: return gotoMove<-1, false>(x, y, z, zScale, notFirstMove, post);
  }
}

void postFlushPolarTexts() {
  if (textsWaiting()) writeAxisTexts();
  for (PolarText &p : g_polar) {
    // A variable of another table (the run's table was built again) is left alone.
    if (p.var && p.var == slot(p.slot))
      formatReal(p.var, p.var->realValue, p.decimals, p.trailingZeros, p.decimals, p.plusSign);
    p.var = nullptr;
  }
}

int postRapid(const PostDefinition *post) {
  if (!post) return 1;
  const PostFeedrate &f = post->FEEDRATE;
  const int nf = f.NumOfDecimalPlaces;
  const double tol = postRoundTolerance(nf);
  const bool modal = post->GENERAL.ModalFeedrate != 0;
  if (PostVar *gcode = slot(PVS_G_CODE)) TabSetText(gcode, "[RAPID]");
  double r = f.HighValue;
  if (PostVar *feed = slot(PVS_FEEDRATE)) {
    r = roundDigits(f.HighValue, nf);
    if (std::fabs(r - feed->realValue) >= tol || !modal) setPending(PVS_FEEDRATE_BLK);
    postFormatFeed(feed, r, post);
  }
  if (PostVar *zfeed = slot(PVS_ZFEEDRATE)) {
    const double zr = roundDigits(r * f.ZScaleFactor, nf);
    if (std::fabs(zr - zfeed->realValue) >= tol || !modal) setPending(PVS_FEEDRATE_BLK);
    postFormatFeed(zfeed, zr, post);
  }
  return 1;
}

int postFeedRate(const PostClsFeedRate *payload, const PostDefinition *post, FILE *listFile) {
  if (!payload || !post) return 0;
  const PostFeedrate &f = post->FEEDRATE;
  const int nf = f.NumOfDecimalPlaces;
  const double tol = postRoundTolerance(nf);
  const bool modal = post->GENERAL.ModalFeedrate != 0;
  const double scale = realOf(PVS_SCALE_FOR_UNITS);
  const double v = payload->feed;
  int result = 0;

  if (PostVar *gcode = slot(PVS_G_CODE)) {
    const PostVar *underlying = slot(PVS_BEF_URMODE);
    TabSetText(gcode, underlying ? underlying->text : std::string());
    if (std::fabs(v + 1.0) <= 1e-14) TabSetText(gcode, "[RAPID]");
  }
  double feedValue = v;
  if (PostVar *feed = slot(PVS_FEEDRATE)) {
    double value = roundDigits(scale * f.ScaleFactor * v, nf);
    if (std::fabs(value - feed->realValue) >= tol || !modal) {
      setPending(PVS_FEEDRATE_BLK);
      result = 1;
    }
    if (clampFeed(&value, post, listFile, FEED_LINEAR)) raiseCounter(slot(PVS_TRANS_WARNING));
    postFormatFeed(feed, value, post);
    feedValue = value;
  }
  if (PostVar *zfeed = slot(PVS_ZFEEDRATE)) {
    double value = roundDigits(feedValue * f.ZScaleFactor, nf);
    if (std::fabs(value - zfeed->realValue) >= tol || !modal) {
      setPending(PVS_FEEDRATE_BLK);
      result = 1;
    }
    clampFeed(&value, post, listFile, FEED_Z);
    postFormatFeed(zfeed, value, post);
  }
  if (PostVar *angular = slot(PVS_ROTATION_FEEDVALUE)) {
    const int nr = f.FeedNumOfDecimalPlaces;
    double value = roundDigits(scale * f.FeedScaleFactor * v, nr);
    angular->modalState = PV_PENDING;
    clampFeed(&value, post, listFile, FEED_ANGULAR);
    TabFormatReal(angular, value, nr, f.FeedShowTrailingZeros, nr, post->GENERAL.OutputPlusSign);
  }
  setUnitsCode(post, payload->units);
  return result;
}

int postFeedSet(const PostClsFeedSet *payload, const PostDefinition *post) {
  if (!payload || !post) return 0;
  const PostFeedrate &f = post->FEEDRATE;
  double v = payload->value;
  if (v > f.HighValue) v = f.HighValue;
  if (v < f.LowValue) v = f.LowValue;
  const double value = roundDigits(v * realOf(PVS_SCALE_FOR_UNITS) * f.ScaleFactor, f.NumOfDecimalPlaces);
  static constexpr int kKinds[7] = {PVS_PLUNGE_FEED,  PVS_APPROACH_FEED, PVS_ENGAGE_FEED, PVS_CUT_FEED,
                                    PVS_RETRACT_FEED, PVS_DEPART_FEED,   PVS_RAPID_FEED};
  if (payload->kind >= 1 && payload->kind <= 7) {
    if (PostVar *var = slot(kKinds[payload->kind - 1])) postFormatFeed(var, value, post);
  }
  setUnitsCode(post, payload->units);
  return 0;
}

int postWriteMotion(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  const PostVar *gcode = slot(PVS_G_CODE);
  if (!post || !gcode) return 0;
  const std::string_view code = gcode->text;
  if (code == "[RAPID]") return postWriteMacro(post->MOTION.RapidBlock, post, postNumberedKind(post), table, nc, listFile);
  if (code == "[LINEAR]") {
    // The NEXT texts the last move made from their values are numbers: a bracket in them can only
    // be the decimal character.
    const unsigned numbers = g_axisFormat.point != '[' ? g_nextFormatted : 0u;
    return postWriteLinearMove(post, table, nc, listFile, numbers);
  }
  if (code == "[CCW_ARC]" || code == "[CW_ARC]") {
    const PostCircle &c = post->CIRCLE;
    if (c.LimitArcs == 0) return postWriteArc(post, table, nc, listFile);
    const Point3 centre = {realOf(PVS_CENTER_X), realOf(PVS_CENTER_Y), realOf(PVS_CENTER_Z)};
    Point3 start, end;
    if (post->GENERAL.Mode == 1) {
      // Incremental values are no positions: the pieces are split from the absolute ones.
      postArcStart(&start);
      end = Point3{realOf(PVS_NEXT_ABS_X), realOf(PVS_NEXT_ABS_Y), realOf(PVS_NEXT_ABS_Z)};
    } else {
      start = Point3{realOf(PVS_CURR_X), realOf(PVS_CURR_Y), realOf(PVS_CURR_Z)};
      end = Point3{realOf(PVS_NEXT_X), realOf(PVS_NEXT_Y), realOf(PVS_NEXT_Z)};
    }
    return postWriteLimitedArc(c.LimitAngle, code == "[CW_ARC]", &centre, &start, &end, post, table, nc, listFile);
  }
  if (code == "[HELIX_CCW_ARC]" || code == "[HELIX_CW_ARC]") return postWriteHelix(post, table, nc, listFile);
  if (code == "[SPIRAL_CCW_ARC]" || code == "[SPIRAL_CW_ARC]") return postWriteSpiral(post, table, nc, listFile);
  // Any other code (a cycle's among them) writes nothing here.
  return 0;
}

void postFlushAxisTexts() {
  if (textsWaiting()) writeAxisTexts();
}

void postSetDeferredAxisTexts(int deferred) {
  writeAxisTexts();
  g_deferAxisTexts = deferred != 0;
}
