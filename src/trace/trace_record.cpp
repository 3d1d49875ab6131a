#include "trace/trace_record.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>
#include <string>
#include <string_view>

#include "core/numtext.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace_join.h"

namespace {

constexpr double kFlagsVersion = 4.0;          // records carry point flags from this version on
constexpr double kListCloseTolerance = 1e-12;  // XY gap closed when reading a trace list
constexpr uint64_t kPointBytes = 3 * 8;
constexpr uint64_t kFlagBytes = 4;
constexpr uint64_t kTraceCountBytes = 4;       // the least a trace record can take

inline TracePoint *record(const RingNode *node) { return static_cast<TracePoint *>(node->data); }
inline RingNode *firstNode(const Trace *trace) { return static_cast<RingNode *>(trace->used); }

// Calls `visit` for every point of the trace in order; stops early when it returns false.
template <typename Visit>
bool forEachPoint(const Trace *trace, Visit visit) {
  RingNode *first = firstNode(trace);
  if (!first) return true;
  RingNode *node = first;
  do {
    if (!visit(*record(node))) return false;
    node = node->next;
  } while (node != first);
  return true;
}

// --- part-file records ---------------------------------------------------------------------

int writePoint(SafeWriter *file, const TracePoint &p, bool withFlags) {
  if (binWriteDouble(file, p.x) != ST_OK || binWriteDouble(file, p.y) != ST_OK || binWriteDouble(file, p.z) != ST_OK)
    return STATUS_ERR(ST_WRITE_FAILED);
  if (withFlags && binWriteInt32(file, p.flags) != ST_OK) return STATUS_ERR(ST_WRITE_FAILED);
  return ST_OK;
}

int readPoint(BinReader *file, bool withFlags, TracePoint *p) {
  if (binReadDouble(file, &p->x) != ST_OK || binReadDouble(file, &p->y) != ST_OK || binReadDouble(file, &p->z) != ST_OK)
    return STATUS_ERR(ST_READ_FAILED);
  if (withFlags && binReadInt32(file, &p->flags) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  // A point off the number line cannot be part of any curve: the record is damaged.
  if (!std::isfinite(p->x) || !std::isfinite(p->y)) return STATUS_ERR(ST_READ_FAILED);
  // Old files store "no height" as NaN or the lowest double; those read as 0.
  if (!std::isfinite(p->z) || !(p->z > -DBL_MAX)) p->z = 0.0;
  return ST_OK;
}

// Repeats the first point when the XY gap between the ends is above 1e-14 and at most `tolerance`.
int closeWithin(double tolerance, Trace *trace) {
  RingNode *first = firstNode(trace);
  if (!first) return ST_OK;
  const TracePoint *a = record(first);
  const TracePoint *b = record(first->prev);
  if (!(std::hypot(b->x - a->x, b->y - a->y) <= tolerance)) return ST_OK;
  return traceClose(trace);
}

// --- region files --------------------------------------------------------------------------

constexpr char kVersionLine[] = "VERSION 2.0\n";
constexpr char kBlockStart[] = "REGION START\n";
constexpr char kBlockEnd[] = "REGION END\n";

int writeText(SafeWriter *file, const char *text, size_t size) {
  if (binWriteBytes(file, text, size) != ST_OK) return STATUS_ERR(ST_DISK_FULL);
  return ST_OK;
}

template <size_t N>
int writeText(SafeWriter *file, const char (&text)[N]) {
  return writeText(file, text, N - 1);
}

int writePointLine(SafeWriter *file, const TracePoint &p) {
  // Three %.6f fields of the largest doubles take under 1000 characters.
  char line[1024];
  const int n = numtextFormat(line, sizeof line, (p.flags & TRACE_POINT_ARC) ? "%.6f,%.6f,%.6f, 1\n" : "%.6f,%.6f,%.6f\n",
                              p.x, p.y, p.z);
  if (n < 0 || static_cast<size_t>(n) >= sizeof line) return STATUS_ERR(ST_DISK_FULL);
  return writeText(file, line, static_cast<size_t>(n));
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// Token of a line in the manner of strtok: leading delimiters are skipped, the token runs up
// to the next delimiter, which is consumed (its character is left in *endedAt, 0 at the end of
// the line). False when only delimiters remain.
bool nextToken(std::string_view line, size_t *pos, std::string_view delimiters, std::string_view *token,
               char *endedAt = nullptr) {
  size_t at = *pos;
  while (at < line.size() && isOneOf(line[at], delimiters)) ++at;
  if (at >= line.size()) {
    *pos = at;
    return false;
  }
  size_t end = at;
  while (end < line.size() && !isOneOf(line[end], delimiters)) ++end;
  *token = line.substr(at, end - at);
  if (endedAt) *endedAt = end < line.size() ? line[end] : '\0';
  *pos = end < line.size() ? end + 1 : end;
  return true;
}

bool isWord(std::string_view token, std::string_view upper, std::string_view lower) {
  return token == upper || token == lower;
}

// A decimal field: leading blanks skipped, text that is no number reads as 0. False for a
// number that is not finite (such a point line is skipped).
bool parseCoordinate(std::string_view field, double *value) {
  const std::string text(field);
  char *end = nullptr;
  const double v = numtextParseDouble(text.c_str(), &end);
  *value = end == text.c_str() ? 0.0 : v;
  return std::isfinite(*value);
}

// Reads a point line "x,y,z[,fourth]". False when it has fewer than three fields or a
// coordinate that is not finite.
bool parsePointLine(std::string_view line, bool version2, TracePoint *point) {
  size_t pos = 0;
  std::string_view x, y, z;
  char endedAt = 0;
  if (!nextToken(line, &pos, " \t,", &x, &endedAt)) return false;
  // "1.0 ,2.0,3.0": the blanks after x and the comma that follows them part x from y.
  if (isBlank(endedAt)) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    if (pos < line.size() && line[pos] == ',') ++pos;
  }
  if (!nextToken(line, &pos, ",", &y) || !nextToken(line, &pos, ",", &z)) return false;
  *point = TracePoint{};
  if (!parseCoordinate(x, &point->x) || !parseCoordinate(y, &point->y) || !parseCoordinate(z, &point->z)) return false;
  if (version2 && pos < line.size()) {
    const std::string fourth(line.substr(pos));
    if (std::strtol(fourth.c_str(), nullptr, 10) == 1) point->flags = TRACE_POINT_ARC;
  }
  return true;
}

// Equal as the region file writes numbers (six decimals): blocks that differ only below that would
// be saved alike and merged on the next read, so they are merged on this one.
bool sameInFile(double a, double b) {
  if (a == b) return true;
  char ta[400], tb[400];
  const int na = numtextFormat(ta, sizeof ta, "%.6f", a);
  const int nb = numtextFormat(tb, sizeof tb, "%.6f", b);
  return na > 0 && na == nb && static_cast<size_t>(na) < sizeof ta && std::memcmp(ta, tb, static_cast<size_t>(na)) == 0;
}

// Same number of points and coordinates equal as written, point by point; walks both only as far
// as they agree.
bool sameCoordinates(const Trace *a, const Trace *b) {
  RingNode *const firstA = firstNode(a);
  RingNode *const firstB = firstNode(b);
  if (!firstA || !firstB) return !firstA && !firstB;
  RingNode *na = firstA;
  RingNode *nb = firstB;
  do {
    const TracePoint *p = record(na);
    const TracePoint *q = record(nb);
    if (!sameInFile(p->x, q->x) || !sameInFile(p->y, q->y) || !sameInFile(p->z, q->z)) return false;
    na = na->next;
    nb = nb->next;
  } while (na != firstA && nb != firstB);
  return na == firstA && nb == firstB;
}

bool listHoldsEqualTrace(TraceList list, const Trace *trace) {
  auto *head = static_cast<TraceListNode *>(list);
  if (!head) return false;
  TraceListNode *node = head;
  do {
    if (node->trace && sameCoordinates(node->trace, trace)) return true;
    node = node->next;
  } while (node != head);
  return false;
}

// The reading state of one region file.
struct RegionReader {
  FILE *file = nullptr;
  TraceList *list = nullptr;
  bool firstLine = true;
  bool version2 = false;
  bool polyline = false;  // block keyword "POLYLINE" instead of "REGION"
  Trace *current = nullptr;
  int duplicates = 0;
};

// The end line of a block: the current trace joins the list unless it repeats one already there.
int finishBlock(RegionReader *r) {
  Trace *trace = r->current;
  r->current = nullptr;
  if (listHoldsEqualTrace(*r->list, trace)) {
    ringFree(&trace);
    ++r->duplicates;
    return ST_OK;
  }
  TraceListNode *node = nullptr;
  const int st = traceListCreateNode(trace, &node);
  if (st != ST_OK) {
    ringFree(&trace);
    return st;
  }
  return bslistAppend(node, r->list);
}

int handleLine(RegionReader *r, std::string_view line) {
  // A NUL ends the line, as it would for any C string reader.
  line = line.substr(0, line.find('\0'));
  size_t pos = 0;
  std::string_view first;
  const bool hasFirst = nextToken(line, &pos, " \t,", &first);
  if (r->firstLine) {
    r->firstLine = false;
    if (hasFirst && isWord(first, "VERSION", "version")) {
      std::string_view number;
      if (!nextToken(line, &pos, " \t", &number) || number != "2.0") return STATUS_ERR(ST_READ_FAILED);
      r->version2 = true;
      return ST_OK;
    }
    r->polyline = !(hasFirst && isWord(first, "REGION", "region"));
  }
  if (hasFirst && (r->polyline ? isWord(first, "POLYLINE", "polyline") : isWord(first, "REGION", "region"))) {
    std::string_view word;
    if (!nextToken(line, &pos, " \t", &word)) return ST_OK;
    if (isWord(word, "START", "start")) {
      ringFree(&r->current);  // a block that never ended is dropped
      return ringCreate(static_cast<int>(sizeof(TracePoint)), &r->current);
    }
    if (isWord(word, "END", "end") && r->current) return finishBlock(r);
    return ST_OK;
  }
  if (!r->current) return ST_OK;
  TracePoint point;
  if (!parsePointLine(line, r->version2, &point)) return ST_OK;
  return ringAppend(r->current, &point);
}

int readRegionLines(RegionReader *r) {
  try {
    std::string line;
    while (numtextReadLine(r->file, &line)) {
      if (r->firstLine && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);  // UTF-8 mark of some editors
      const int st = handleLine(r, line);
      if (st != ST_OK) return st;
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  if (std::ferror(r->file)) return STATUS_ERR(ST_READ_FAILED);
  return ST_OK;
}

// Writes a whole region file through a temporary file; `body` writes the blocks.
template <typename Body>
int writeRegionFile(const char *path, Body body) {
  if (!path || !*path) return STATUS_ERR(ST_BAD_ARGS);
  SafeWriter writer;
  if (safeWriterOpen(path, &writer) != ST_OK) return STATUS_ERR(ST_FILE_NOT_FOUND);
  const int st = body(&writer);
  if (st != ST_OK) {
    safeWriterAbandon(&writer);
    return st;
  }
  return safeWriterCommit(&writer);
}

}  // namespace

int traceWrite(double version, SafeWriter *file, const Trace *trace) {
  if (!trace) return ST_OK;
  if (!file || !file->file) return STATUS_ERR(ST_BAD_ARGS);
  const bool finite = forEachPoint(trace, [](const TracePoint &p) { return std::isfinite(p.x) && std::isfinite(p.y); });
  if (!finite) return STATUS_ERR(ST_BAD_ARGS);
  const bool withFlags = version >= kFlagsVersion;
  if (binWriteInt32(file, ringCount(trace)) != ST_OK) return STATUS_ERR(ST_WRITE_FAILED);
  int st = ST_OK;
  forEachPoint(trace, [&](const TracePoint &p) { return (st = writePoint(file, p, withFlags)) == ST_OK; });
  return st;
}

int traceRead(double version, BinReader *file, Trace **out) {
  if (!file || !file->file) return ST_OK;
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  int32_t count = 0;
  if (binReadInt32(file, &count) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  if (count <= 0) return ST_OK;
  const bool withFlags = version >= kFlagsVersion;
  if (binCheckCount(file, count, kPointBytes + (withFlags ? kFlagBytes : 0)) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  Trace *trace = nullptr;
  int st = ringCreate(static_cast<int>(sizeof(TracePoint)), &trace);
  if (st != ST_OK) return st;
  for (int32_t i = 0; i < count && st == ST_OK; ++i) {
    TracePoint point{};
    st = readPoint(file, withFlags, &point);
    if (st == ST_OK) st = ringAppend(trace, &point);
  }
  if (st != ST_OK) {
    ringFree(&trace);
    return st;
  }
  *out = trace;
  return ST_OK;
}

int traceListRead(double version, BinReader *file, TraceList *out) {
  if (!file || !file->file) return ST_OK;
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  int32_t count = 0;
  if (binReadInt32(file, &count) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  if (count <= 0) return ST_OK;
  if (binCheckCount(file, count, kTraceCountBytes) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  TraceList list = nullptr;
  int st = ST_OK;
  for (int32_t i = 0; i < count && st == ST_OK; ++i) {
    Trace *trace = nullptr;
    st = traceRead(version, file, &trace);
    if (st != ST_OK || !trace) continue;
    TraceListNode *node = nullptr;
    st = closeWithin(kListCloseTolerance, trace);
    if (st == ST_OK) st = traceListCreateNode(trace, &node);
    if (st == ST_OK) st = bslistAppend(node, &list);
    if (st != ST_OK) {
      if (node) std::free(node);
      ringFree(&trace);
    }
  }
  if (st != ST_OK) {
    traceFreeList(&list);
    return st;
  }
  *out = list;
  return ST_OK;
}

int traceWriteRegion(SafeWriter *file, const Trace *trace) {
  if (!trace) return ST_OK;
  if (!file || !file->file) return STATUS_ERR(ST_BAD_ARGS);
  // "nan" or "inf" in the file would be read back as no point at all.
  const bool finite = forEachPoint(
      trace, [](const TracePoint &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); });
  if (!finite) return STATUS_ERR(ST_BAD_ARGS);
  int st = writeText(file, kBlockStart);
  if (st == ST_OK) forEachPoint(trace, [&](const TracePoint &p) { return (st = writePointLine(file, p)) == ST_OK; });
  if (st == ST_OK) st = writeText(file, kBlockEnd);
  return st;
}

int traceWriteRegionFile(const char *path, TraceList list) {
  return writeRegionFile(path, [list](SafeWriter *writer) {
    int st = writeText(writer, kVersionLine);
    auto *head = static_cast<TraceListNode *>(list);
    TraceListNode *node = head;
    while (st == ST_OK && node) {
      if (ringCount(node->trace) > 0) st = traceWriteRegion(writer, node->trace);
      node = node->next == head ? nullptr : node->next;
    }
    return st;
  });
}

int traceWriteRegionToFile(const char *path, const Trace *trace) {
  if (!trace) return ST_OK;
  // The version line makes the reader keep the arc markers.
  return writeRegionFile(path, [trace](SafeWriter *writer) {
    const int st = writeText(writer, kVersionLine);
    return st == ST_OK ? traceWriteRegion(writer, trace) : st;
  });
}

int traceReadRegionFile(const char *path, TraceList *list, int *duplicates) {
  if (!path || !list) return STATUS_ERR(ST_BAD_ARGS);
  RegionReader reader;
  reader.file = std::fopen(path, "rb");
  if (!reader.file) return STATUS_ERR(ST_FILE_NOT_FOUND);
  reader.list = list;
  const int st = readRegionLines(&reader);
  ringFree(&reader.current);
  std::fclose(reader.file);
  if (st != ST_OK) return st;
  if (duplicates) *duplicates = reader.duplicates;
  return ST_OK;
}
