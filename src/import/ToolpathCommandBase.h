#pragma once
// The base of the job objects driven by a parameter file: it loads the file and checks that the
// status file the file names ("StatusName" in section "FacetProjectionKernel") can be written.
// Nothing here writes the status file; `valid` only records the outcome. Each failure prints one
// line on standard output (and writes it to the log) and leaves `valid` at 0; construction itself
// always completes and the parameters stay readable.

#include <cstdint>

class ParamFileReader;

class ulmo_toolpath_command_base {
public:
  explicit ulmo_toolpath_command_base(const char *parameterFile);
  virtual ~ulmo_toolpath_command_base();
  ulmo_toolpath_command_base(const ulmo_toolpath_command_base &) = delete;
  ulmo_toolpath_command_base &operator=(const ulmo_toolpath_command_base &) = delete;

  // Operations of the derived jobs; the jobs of this program do nothing in them.
  virtual int Prepare() = 0;
  virtual int Execute() = 0;
  virtual void Finish() {}

  int32_t valid = 0;                   // 1: parameters read and status file name usable
  char *statusFileName = nullptr;      // owned; null until accepted
  ParamFileReader *params = nullptr;   // owned; null only when it could not be made
};

// 1 when the path exists and may be written, or when it does not exist and the current folder
// may be written (a name that does not exist is judged by "." whatever its folder); else 0.
int CheckWriteAccess(const char *path);
