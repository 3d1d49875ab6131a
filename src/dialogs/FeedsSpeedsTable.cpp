/*
 * Turns a feeds and speeds text into three name lists, each with a name-to-index map, and a sparse
 * map of entries keyed by the three indexes, then derives an operation's speeds and feeds from one
 * entry. The constructor splits the stream into token lines once and walks them four times; the
 * three name passes must run before the entry pass, because Find accepts only names already
 * listed. Conversions go through millimetres and millimetres per minute, and FillMopFeeds chains
 * them, cutting surplus digits as it goes. A lookup can add an empty entry even to a const table.
 */
#include "dialogs/FeedsSpeedsTable.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#include "machining/mop.h"

// Each word here also needs a row in kFeedFactors, since a word without one converts as if its
// factor were 1.
const char *const kFeedRateUnitWords[8] = {"ft/min", "ft/sec", "in/min", "in/sec",
                                           "m/min",  "m/sec",  "mm/min", "mm/sec"};
const char *const kLengthUnitWords[4] = {"ft", "in", "m", "mm"};

namespace {

// status_ starts at the same value, so the constructor reports a read failure simply by returning
// early.
constexpr int kStatusDamaged = -18;

// Millimetres per inch and per foot; the foot factors are the double products as written.
constexpr double kInch = 25.4;
constexpr double kFoot = 12 * 25.4;        // 304.79999999999995
constexpr double kFootPerSec = 60 * kFoot;  // 18287.999999999996

struct UnitFactor {
  const char *word;
  double toMm;
};

constexpr UnitFactor kLengthFactors[] = {{"mm", 1}, {"in", kInch}, {"m", 1000}, {"ft", kFoot}};
// Seconds become minutes by a factor of 60: in/sec is 60 x 25.4 = 1524, m/sec is 60 x 1000 =
// 60000. Words are matched exactly, including case.
constexpr UnitFactor kFeedFactors[] = {
    {"mm/min", 1},        {"mmpm", 1},          {"mm/sec", 60},          {"mmps", 60},
    {"mmpsec", 60},       {"m/sec", 60000},     {"mps", 60000},          {"mpsec", 60000},
    {"m/min", 1000},      {"mpm", 1000},        {"in/sec", 1524},        {"ips", 1524},
    {"in/min", kInch},    {"ipm", kInch},       {"ft/sec", kFootPerSec}, {"fps", kFootPerSec},
    {"ft/min", kFoot},    {"fpm", kFoot},
};

// The factor of the word to millimetres (per minute); 0 for an unknown word.
template <std::size_t N>
double factorOf(const UnitFactor (&table)[N], const char *unit) {
  if (!unit) return 0;
  for (const UnitFactor &f : table)
    if (std::strcmp(f.word, unit) == 0) return f.toMm;
  return 0;
}

double toMm(double value, double factor) { return factor != 0 ? value * factor : value; }
// Multiplies by the reciprocal instead of dividing; the two can differ in the last bit, which
// matters when the result is then truncated by cut.
double fromMm(double value, double factor) { return factor != 0 ? value * (1.0 / factor) : value; }

// Integer part toward zero of value x scale, times step.
double cut(double value, double scale, double step) { return std::trunc(value * scale) * step; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Scans the token by hand to find where the number ends, then lets from_chars convert just that
// stretch. "-.5mm" gives -0.5; "12.5e+x" gives 12.5, because an exponent counts only when a digit
// follows it.
double CFeedsSpeedsTable::LeadingNumber(const std::string &token) {
  std::size_t i = 0;
  const std::size_t n = token.size();
  if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && isDigit(token[i])) ++i, ++digits;
  if (i < n && token[i] == '.') {
    ++i;
    while (i < n && isDigit(token[i])) ++i, ++digits;
  }
  // Also turns away "inf" and "nan", which from_chars alone would accept, and an empty token.
  if (digits == 0) return 0;
  std::size_t end = i;
  bool tinyExponent = false;
  if (i < n && (token[i] == 'e' || token[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (token[j] == '+' || token[j] == '-')) ++j;
    const std::size_t start = j;
    while (j < n && isDigit(token[j])) ++j;
    if (j > start) {
      end = j;
      tinyExponent = token[i + 1] == '-';
    }
  }
  const char *first = token.data();
  if (*first == '+') ++first;   // from_chars takes no plus sign
  double value = 0;
  const auto result = std::from_chars(first, token.data() + end, value);
  // from_chars reports too large and too small with the same code and leaves value untouched, so
  // the exponent's sign decides: "1e-999" gives 0, "-1e999" gives -HUGE_VAL.
  if (result.ec == std::errc::result_out_of_range) {
    if (tinyExponent) return 0;
    return token[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  }
  return result.ec == std::errc() ? value : 0;
}

namespace {

// The file's lines as tokens; comment lines and lines without tokens are dropped.
int splitLines(FILE *file, std::vector<std::vector<std::string>> *out) {
  std::string text;
  char buffer[8192];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    text.append(buffer, got);
    // A short read means end of file or an error; ferror below tells them apart, and an error
    // discards all the text read so far.
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file)) return kStatusDamaged;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    std::vector<std::string> tokens;
    std::size_t i = start;
    while (i < stop) {
      while (i < stop && (text[i] == ' ' || text[i] == '\t')) ++i;
      const std::size_t t = i;
      while (i < stop && text[i] != ' ' && text[i] != '\t') ++i;
      if (i > t) tokens.emplace_back(text, t, i - t);
    }
    if (!tokens.empty() && tokens[0][0] != '#') out->push_back(std::move(tokens));
    // For a last line without a line feed this steps past the end of the text and ends the loop.
    start = end + 1;
  }
  return 0;
}

bool isTypeLine(const std::vector<std::string> &line) {
  return line.size() == 1 && line[0] != "{" && line[0] != "}";
}

}  // namespace

CFeedsSpeedsTable::CFeedsSpeedsTable(FILE *file) {
  if (!file) return;
  std::vector<Line> lines;
  if (splitLines(file, &lines) != 0) return;
  ReadTypes(lines);
  ReadStockMaterials(lines);
  ReadToolMaterials(lines);
  ReadEntries(lines);
  if (types_.empty() || stockMaterials_.empty() || toolMaterials_.empty()) {
    // Nothing half-built: no lists without all three.
    types_.clear();
    stockMaterials_.clear();
    toolMaterials_.clear();
    typeIndex_.clear();
    stockIndex_.clear();
    toolIndex_.clear();
    entries_.clear();
    return;
  }
  // Reached only with all three lists filled; every earlier return leaves the failure status in
  // place.
  status_ = 0;
}

int CFeedsSpeedsTable::IndexOf(const std::unordered_map<std::string, int> &index, const std::string &name) {
  const auto it = index.find(name);
  return it == index.end() ? -1 : it->second;
}

void CFeedsSpeedsTable::AddName(std::vector<std::string> *list, std::unordered_map<std::string, int> *index,
                                const std::string &name) {
  // The list's size before the push is the new name's index, so map and list stay in step. A
  // repeated name fails to emplace and keeps its first index: A, B, A gives A 0 and B 1.
  if (index->emplace(name, int(list->size())).second) list->push_back(name);
}

void CFeedsSpeedsTable::ReadTypes(const std::vector<Line> &lines) {
  for (const Line &line : lines)
    if (isTypeLine(line)) AddName(&types_, &typeIndex_, line[0]);
}

void CFeedsSpeedsTable::ReadStockMaterials(const std::vector<Line> &lines) {
  bool block = false;
  for (const Line &line : lines) {
    if (line.size() == 1 && line[0] == "{") block = true;
    else if (line.size() == 1 && line[0] == "}") block = false;
    else if (block && line.size() >= 2) AddName(&stockMaterials_, &stockIndex_, line[0]);
  }
}

void CFeedsSpeedsTable::ReadToolMaterials(const std::vector<Line> &lines) {
  bool block = false;
  for (const Line &line : lines) {
    if (line.size() == 1 && line[0] == "{") block = true;
    else if (line.size() == 1 && line[0] == "}") block = false;
    else if (block && line.size() >= 2) AddName(&toolMaterials_, &toolIndex_, line[1]);
  }
}

void CFeedsSpeedsTable::ReadEntries(const std::vector<Line> &lines) {
  // Empty until the first type line. No token is empty, so Find rejects data lines that come
  // before any type and they are skipped.
  std::string type;
  bool block = false;
  for (const Line &line : lines) {
    if (isTypeLine(line)) {
      type = line[0];
    } else if (line.size() == 1) {
      block = line[0] == "{";
    } else if (block && line.size() == 6) {
      const FeedsSpeedsEntry *found = Find(type, line[0], line[1]);
      if (!found) continue;
      // Find creates the entry on its first use; a later data line with the same three names
      // overwrites the values.
      auto *entry = const_cast<FeedsSpeedsEntry *>(found);
      entry->surfaceSpeed = LeadingNumber(line[2]);
      entry->surfaceSpeedUnit = line[3];
      entry->feedPerTooth = LeadingNumber(line[4]);
      entry->feedPerToothUnit = line[5];
    }
  }
}

const FeedsSpeedsEntry *CFeedsSpeedsTable::Find(const std::string &type, const std::string &stockMaterial,
                                                const std::string &toolMaterial) const {
  const int t = IndexOf(typeIndex_, type), s = IndexOf(stockIndex_, stockMaterial),
            m = IndexOf(toolIndex_, toolMaterial);
  if (t < 0 || s < 0 || m < 0) return nullptr;
  // Map nodes don't move, so a returned pointer stays good while further lookups insert entries.
  auto [it, made] = entries_.try_emplace(std::make_tuple(t, s, m));
  if (made) {
    it->second.stockMaterial = stockMaterial;
    it->second.toolMaterial = toolMaterial;
  }
  return &it->second;
}

double CFeedsSpeedsTable::LengthToMm(double value, const char *unit) {
  return toMm(value, factorOf(kLengthFactors, unit));
}
double CFeedsSpeedsTable::MmToLength(double value, const char *unit) {
  return fromMm(value, factorOf(kLengthFactors, unit));
}
double CFeedsSpeedsTable::FeedToMmPerMin(double value, const char *unit) {
  return toMm(value, factorOf(kFeedFactors, unit));
}
double CFeedsSpeedsTable::MmPerMinToFeed(double value, const char *unit) {
  return fromMm(value, factorOf(kFeedFactors, unit));
}

void CFeedsSpeedsTable::FillMopFeeds(int unitMode, double diameter, int flutes, MopFeeds *feeds) const {
  if (!feeds) return;
  std::memset(static_cast<void *>(feeds), 0, sizeof *feeds);
  if (types_.empty() || stockMaterials_.empty() || toolMaterials_.empty()) return;
  // The names come from the lists themselves, so Find returns an entry here; if no data line set
  // it, its zeros carry through to the speeds and feeds.
  const FeedsSpeedsEntry *e = Find(types_[0], stockMaterials_[0], toolMaterials_[0]);
  const double feedMm = LengthToMmByRef(e->feedPerTooth, e->feedPerToothUnit);
  const double speedMmPerMin = FeedToMmPerMin(e->surfaceSpeed, e->surfaceSpeedUnit.c_str());
  const bool metric = unitMode == 1;
  feeds->surfaceSpeed = cut(MmPerMinToFeed(speedMmPerMin, metric ? "mm/sec" : "ft/min"), 10000, 0.0001);
  feeds->feedPerTooth = cut(MmToLength(feedMm, metric ? "mm" : "in"), 10000, 0.0001);
  double spindle = 0;
  // Revolutions per minute: surface speed per minute, in the diameter's unit, over the
  // circumference. At 100 mm/sec and diameter 10 this is 6000 / 31.416, about 190.986.
  if (diameter > 0) spindle = feeds->surfaceSpeed * (metric ? 60 : 12) / (std::numbers::pi * diameter);
  double feed = feeds->feedPerTooth * spindle * flutes;
  if (metric) feed *= 1.0 / 60;   // mm/sec, like the surface speed
  feeds->spindleSpeed = cut(spindle, 1000, 0.001);
  feeds->cutFeed = cut(feed, 1000, 0.001);
  // Scale 1250 with step 0.001 multiplies by 1.25 and cuts to thousandths in one go; 750 below
  // does the same for 0.75.
  feeds->maxSpindleSpeed = cut(feeds->spindleSpeed, 1250, 0.001);
  feeds->engageFeed = cut(feeds->cutFeed, 750, 0.001);
  feeds->retractFeed = feeds->engageFeed;
  feeds->approachFeed = feeds->cutFeed;
  feeds->departFeed = feeds->cutFeed;
  feeds->plungeFeed = 2 * feeds->cutFeed;
  feeds->transferFeed = cut(2 * feeds->cutFeed, 1000, 0.001);
  feeds->rapidTransfer = 1;
  feeds->constantSurfaceSpeed = 0;
  feeds->feedPerRevolution = 1;
  feeds->ratios[0] = 1.25;
  feeds->ratios[1] = 0.75;
  feeds->ratios[2] = 0.75;
  feeds->ratios[3] = 2.0;
}
