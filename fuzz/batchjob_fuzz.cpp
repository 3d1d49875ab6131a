// The files of batch jobs: sectioned parameter files, binary path files, user level files, and the
// job object's parameter and status-file check.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/status.h"
#include "fuzz_harnesses.h"
#include "fuzz_support.h"
#include "import/BrixBatchJob.h"
#include "import/ParamFileReader.h"
#include "import/PathFile.h"
#include "import/ToolpathCommandBase.h"

namespace {

// Lines longer than the reader's pieces are split when read again, so only files without them
// must come back byte for byte.
bool linesFit(const std::string &text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // The length leaves out the newline: 254 characters pass, 255 do not.
    if (end - start > 254) return false;
    start = end + 1;
  }
  return true;
}

// One record as plain numbers: four points of three doubles each. The memcpy calls in the reader
// and the writer rely on Point3 being exactly three doubles without padding, so that four of them
// fill the twelve values.
struct PathRecord {
  int type;
  double values[12];
};

// Every record of a path file, each read into zeroed points; false when it does not open.
bool readPathRecords(const std::string &path, std::vector<PathRecord> *out) {
  PathFile *f = ulmo_fsls_io_PathOpen(path.c_str(), "r");
  if (!f) return false;
  Point3 p[4];
  int type = 0;
  for (;;) {
    // Cleared before each record, so a point that the reader leaves unset is zero and not left
    // over from the record before. Without this the comparison after a rewrite could fail on stale
    // values.
    std::memset(p, 0, sizeof p);
    // A zero return ends the list whatever its cause, so the records before a damaged one are kept
    // and tested.
    if (!ulmo_fsls_io_PathRead(f, &type, &p[0], &p[1], &p[2], &p[3])) break;
    PathRecord r{type, {}};
    std::memcpy(r.values, p, sizeof r.values);
    out->push_back(r);
    // Turns a reader that never reaches its end into a failure, once 4194304 records have been
    // collected.
    fuzzCheck(out->size() < (size_t{1} << 22), "path_file", "more records than the file can hold");
  }
  fuzzCheck(ulmo_fsls_io_PathClose(f) == 1, "path_file", "a file open for reading does not close");
  return true;
}

bool writePathRecords(const std::string &path, const std::vector<PathRecord> &records) {
  PathFile *f = ulmo_fsls_io_PathOpen(path.c_str(), "w");
  if (!f) return false;
  bool ok = true;
  for (const PathRecord &r : records) {
    Point3 p[4];
    std::memcpy(p, r.values, sizeof p);
    // After the first failed write the remaining records are skipped, but the loop still falls
    // through to the close.
    ok = ok && ulmo_fsls_io_PathWrite(f, r.type, &p[0], &p[1], &p[2], &p[3]) == ST_OK;
  }
  // The close stands first in the condition so that it runs even when a write failed; with the
  // operands swapped, a failed write would leave the file open.
  return ulmo_fsls_io_PathClose(f) == 1 && ok;
}

// Both overrides do nothing, so the harness exercises only what the base class does with the path
// when it is constructed.
class FuzzJob : public ulmo_toolpath_command_base {
public:
  explicit FuzzJob(const char *path) : ulmo_toolpath_command_base(path) {}
  int Prepare() override { return 0; }
  int Execute() override { return 0; }
};

}  // namespace

int fuzzParamFile(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in.prm", data, size);
  ParamFileReader reader;
  fuzzCheck(reader.Load(in.c_str()) == 1, "param_file", "an existing file does not load");
  // The three lookups try one getter each for int, double and string. Their results are ignored
  // because an arbitrary file need not have these entries.
  int i = 0;
  double d = 0;
  const char *text = nullptr;
  reader.GetInt("Tools", "ToolType", &i);
  reader.GetDouble("Stock", "BoxLength", &d);
  reader.GetString("InputOutputFile", "PartFileName", &text);
  const std::string first = fuzzPath("first.prm"), second = fuzzPath("second.prm");
  int status = reader.Write(first.c_str());
  fuzzCheck(status == ST_OK, "param_file", "what was read cannot be written", status);
  ParamFileReader again;
  fuzzCheck(again.Load(first.c_str()) == 1, "param_file", "a written file does not load");
  status = again.Write(second.c_str());
  fuzzCheck(status == ST_OK, "param_file", "what was read back cannot be written", status);
  const std::string a = fuzzReadFile(first);
  // The line test looks at the first saved file, not at the input, since that is the file whose
  // second reading has to match.
  if (linesFit(a)) fuzzCheck(a == fuzzReadFile(second), "param_file", "a second save differs from the first");
  return 0;
}

int fuzzPathFile(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in.pth", data, size);
  std::vector<PathRecord> records;
  // A file that does not open is an acceptable outcome for arbitrary bytes; the checks start once
  // it has opened.
  if (!readPathRecords(in, &records)) return 0;
  const std::string first = fuzzPath("first.pth"), second = fuzzPath("second.pth");
  fuzzCheck(writePathRecords(first, records), "path_file", "what was read cannot be written");
  std::vector<PathRecord> back;
  fuzzCheck(readPathRecords(first, &back), "path_file", "a written file does not open");
  fuzzCheck(back.size() == records.size(), "path_file", "a written file reads back another record count");
  // The values are compared as bytes, not as numbers: a NaN matches itself if its bits are kept,
  // while a zero that changes sign counts as a change.
  for (size_t i = 0; i < back.size(); ++i)
    fuzzCheck(back[i].type == records[i].type && std::memcmp(back[i].values, records[i].values, sizeof back[i].values) == 0,
              "path_file", "a written record reads back changed");
  fuzzCheck(writePathRecords(second, back), "path_file", "what was read back cannot be written");
  fuzzCheck(fuzzReadFile(first) == fuzzReadFile(second), "path_file", "a second save differs from the first");
  // The region reader over the same bytes.
  TraceList regions = nullptr;
  // This reads the original input, not the rewritten copy. PathFile has already opened it, so an
  // error status here would mean that the two readers disagree about the same file.
  const int status = BrixBatchJobReadRegions(in.c_str(), 0.01, &regions);
  fuzzCheck(status == ST_OK, "path_file", "a path file that opens gives no regions", status);
  traceFreeList(&regions);
  return 0;
}

int fuzzLevelFile(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in.lvl", data, size);
  ElemArray *levels = nullptr;
  int status = BrixBatchJobReadLevels(in.c_str(), &levels);
  fuzzCheck(status == ST_OK, "level_file", "a level file fails instead of giving no levels", status);
  // No levels is a valid result and comes back as a null array with ST_OK, so there is nothing to
  // write.
  if (!levels) return 0;
  // Allows one level for every two bytes, plus one: a 10-byte file may have a capacity of at most
  // 6. Testing the capacity and not just the count also catches oversized allocations, and the
  // 64-bit cast keeps the doubling from overflowing.
  fuzzCheck(arrayCountElem(levels) > 0 && static_cast<uint64_t>(levels->capacity) * 2 <= size + 2, "level_file",
            "the levels are more than the file holds");
  const std::string first = fuzzPath("first.lvl"), second = fuzzPath("second.lvl");
  status = BrixBatchJobWriteLevels(first.c_str(), levels);
  fuzzCheck(status == ST_OK, "level_file", "levels that were read cannot be written", status);
  ElemArray *back = nullptr;
  // The status is not looked at here; a failed read that leaves back null is caught by the next
  // check.
  BrixBatchJobReadLevels(first.c_str(), &back);
  fuzzCheck(back && arrayCountElem(back) == arrayCountElem(levels), "level_file", "written levels read back another count");
  // Exact equality is meant: the written form must keep every bit that matters to the value, with
  // no tolerance for rounding.
  for (int i = 0; i < arrayCountElem(levels); ++i)
    fuzzCheck(static_cast<const double *>(back->data)[i] == static_cast<const double *>(levels->data)[i], "level_file",
              "a written level reads back changed");
  status = BrixBatchJobWriteLevels(second.c_str(), back);
  fuzzCheck(status == ST_OK && fuzzReadFile(first) == fuzzReadFile(second), "level_file",
            "a second save differs from the first", status);
  arrayFree(levels);
  arrayFree(back);
  return 0;
}

int fuzzStatusFile(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in.prj", data, size);
  FuzzJob job(in.c_str());
  fuzzCheck(job.params != nullptr, "status_file", "the job has no parameters");
  // The status file name must be present exactly when the job is valid, so neither may be set
  // without the other.
  fuzzCheck((job.valid == 1) == (job.statusFileName != nullptr), "status_file", "valid and the status name disagree");
  const char *name = nullptr;
  if (job.valid) {
    // Looks the name up again in the job's own parameters and compares the characters, as the job
    // may hold a separate copy.
    fuzzCheck(job.params->GetString("FacetProjectionKernel", "StatusName", &name) == 1 &&
                  std::strcmp(name, job.statusFileName) == 0,
              "status_file", "the kept status name is not the file's");
  }
  return 0;
}
