/*
 * Keeps one job's parameter file in g_job from JobParamsLoad until JobParamsRelease or the next
 * load. Lookups without a job return 0.
 */
#include "app/JobParams.h"

#include "import/ParamFileReader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The job object: the parameter file read through the reader; it adds no state.
class CJobParams {
public:
  explicit CJobParams(const char *fileName) {
    if (!reader_.Load(fileName)) std::printf("Could not read the job parameter file %s\n", fileName);
  }
  const ParamFileReader &Reader() const { return reader_; }

private:
  ParamFileReader reader_;
};

std::unique_ptr<CJobParams> g_job;

}  // namespace

void JobParamsLoad(const char *fileName) {
  if (!fileName) return;
  // A failed allocation leaves no job, whereas an unreadable file still leaves one, so
  // JobParamsLoaded then returns 1.
  g_job.reset(new (std::nothrow) CJobParams(fileName));
}

int JobParamsGetString(const char *section, const char *key, std::string *value) {
  const char *text = nullptr;
  if (!g_job || !g_job->Reader().GetString(section, key, &text) || !text) return 0;
  if (value) *value = text;
  return 1;
}

int JobParamsGet(const char *section, const char *key, char *buffer, std::size_t size) {
  if (buffer && size > 0) buffer[0] = '\0';
  std::string value;
  if (!JobParamsGetString(section, key, &value)) return 0;
  // The NUL needs room too: "abcd" fits a buffer of 5, but with 4 the result is
  // JOBPARAMS_TOO_LONG.
  if (!buffer || value.size() + 1 > size) return JOBPARAMS_TOO_LONG;
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return 1;
}

void JobParamsRelease() { g_job.reset(); }

int JobParamsLoaded() { return g_job ? 1 : 0; }
