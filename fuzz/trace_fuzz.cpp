// Trace records (both part-file forms) and region files.

#include <cstdint>

#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "fuzz_harnesses.h"
#include "fuzz_support_io.h"
#include "trace/trace_record.h"

namespace {

constexpr const char *kRecord = "trace record";
constexpr const char *kRegion = "region file";
constexpr double kVersions[] = {3.0, 4.0};   // without and with point flags

// A trace list record as the older part files hold it.
int writeList(double version, SafeWriter *w, TraceList list) {
  const auto nodes = bslistRecords<TraceListNode>(list);
  int st = binWriteInt32(w, static_cast<int32_t>(nodes.size()));
  for (const TraceListNode *n : nodes)
    if (st == ST_OK) st = traceWrite(version, w, n->trace);
  return st;
}

// The same version goes into both reads and both writes, so each form is compared with itself; a
// save without point flags is not judged against one that has them.
void oneRecord(double version, const std::string &in) {
  Trace *trace = nullptr;
  int st;
  {
    FuzzBinFile f(in);
    st = traceRead(version, &f.reader, &trace);
  }
  if (st != ST_OK || trace == nullptr) return;
  st = fuzzSave("out", [&](SafeWriter *w) { return traceWrite(version, w, trace); });
  // A Trace is released as a ring; the same variable then takes the second read.
  ringFree(&trace);
  fuzzCheck(st == ST_OK, kRecord, "a trace that was read cannot be written", st);
  {
    FuzzBinFile f(fuzzPath("out"));
    st = traceRead(version, &f.reader, &trace);
  }
  fuzzCheck(st == ST_OK && trace != nullptr, kRecord, "a written trace cannot be read again", st);
  st = fuzzSave("out2", [&](SafeWriter *w) { return traceWrite(version, w, trace); });
  ringFree(&trace);
  fuzzCheck(st == ST_OK && fuzzReadFile(fuzzPath("out")) == fuzzReadFile(fuzzPath("out2")), kRecord,
            "a trace changes when saved again", st);
}

// Follows the steps of oneRecord, except that a read that succeeds with a null list goes on to be
// written, where oneRecord stops.
void listRecord(double version, const std::string &in) {
  TraceList list = nullptr;
  int st;
  {
    FuzzBinFile f(in);
    st = traceListRead(version, &f.reader, &list);
  }
  if (st != ST_OK) return;
  st = fuzzSave("out", [&](SafeWriter *w) { return writeList(version, w, list); });
  traceFreeList(&list);
  fuzzCheck(st == ST_OK, kRecord, "a trace list that was read cannot be written", st);
  {
    FuzzBinFile f(fuzzPath("out"));
    st = traceListRead(version, &f.reader, &list);
  }
  fuzzCheck(st == ST_OK, kRecord, "a written trace list cannot be read again", st);
  st = fuzzSave("out2", [&](SafeWriter *w) { return writeList(version, w, list); });
  traceFreeList(&list);
  fuzzCheck(st == ST_OK && fuzzReadFile(fuzzPath("out")) == fuzzReadFile(fuzzPath("out2")), kRecord,
            "a trace list changes when saved again", st);
}

}  // namespace

int fuzzTraceRecord(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  for (double version : kVersions) {
    // Both calls get the same bytes. They share the names out and out2, and each has compared its
    // two files before the next one overwrites them.
    oneRecord(version, in);
    listRecord(version, in);
  }
  return 0;
}

int fuzzRegionFile(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  TraceList list = nullptr;
  int duplicates = 0;
  int st = traceReadRegionFile(in.c_str(), &list, &duplicates);
  if (st != ST_OK) {
    // A failed read may have left part of the list behind, so it is freed on this path too.
    traceFreeList(&list);
    return 0;
  }
  const std::string out = fuzzPath("out"), out2 = fuzzPath("out2");
  st = traceWriteRegionFile(out.c_str(), list);
  traceFreeList(&list);
  fuzzCheck(st == ST_OK, kRegion, "regions that were read cannot be written", st);
  st = traceReadRegionFile(out.c_str(), &list, &duplicates);
  fuzzCheck(st == ST_OK, kRegion, "a written region file cannot be read again", st);
  st = traceWriteRegionFile(out2.c_str(), list);
  traceFreeList(&list);
  // The input itself is not compared, since a reader may accept forms that the writer puts
  // differently; from the first save on, the bytes have to stay the same.
  fuzzCheck(st == ST_OK && fuzzReadFile(out) == fuzzReadFile(out2), kRegion, "regions change when saved again", st);
  return 0;
}
