#pragma once
// The parameters of the running batch job: one parameter file, loaded at the job's start and
// released at its end, so at most one job's parameters exist.

#include <cstddef>
#include <string>

// Status of JobParamsGet besides 0 (missing) and 1 (copied).
constexpr int JOBPARAMS_TOO_LONG = -1;

// Loads the file as the current job (nothing for a null name). A file that cannot be read
// prints one line to standard output and leaves a job without parameters.
void JobParamsLoad(const char *fileName);
// Empties the buffer; copies the value of section/key with its NUL and returns 1; returns 0
// when there is no job or no such key; returns JOBPARAMS_TOO_LONG, the buffer left empty, when
// the value does not fit: a value is never cut.
int JobParamsGet(const char *section, const char *key, char *buffer, std::size_t size);
// The whole value, any length: 1, or 0 as above.
int JobParamsGetString(const char *section, const char *key, std::string *value);
void JobParamsRelease();
// 1 while a job's parameters are loaded.
int JobParamsLoaded();
