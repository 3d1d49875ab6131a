/*
 * Construction loads the parameters, looks up the status file name, checks it and copies it, and
 * the first step that fails returns early, so valid becomes 1 only after the last one.
 */
#include "import/ToolpathCommandBase.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/host.h"
#include "import/ParamFileReader.h"

namespace {

// The line on standard output and in the log.
void report(const char *what) {
  std::printf("ulmo_toolpath_command_base::ulmo_toolpath_command_base() : %s\n", what);
  std::fflush(stdout);
  char line[160];
  std::snprintf(line, sizeof line, "ulmo_toolpath_command_base::ulmo_toolpath_command_base() : %s", what);
  WriteLogLine(line);
}

}  // namespace

ulmo_toolpath_command_base::ulmo_toolpath_command_base(const char *parameterFile) {
  params = new (std::nothrow) ParamFileReader;
  if (!params) return;
  if (!params->Load(parameterFile)) {
    report("Parameter restore failed");
    return;
  }
  const char *name = nullptr;
  // The look-up must come first because it fills name; a missing entry and an unwritable file end
  // in the same message.
  if (!params->GetString("FacetProjectionKernel", "StatusName", &name) || !CheckWriteAccess(name)) {
    report("Status file will not write");
    return;
  }
  statusFileName = strdup(name);
  if (!statusFileName) {
    report("strdup(StatusName) failed");
    return;
  }
  valid = 1;
}

ulmo_toolpath_command_base::~ulmo_toolpath_command_base() {
  // strdup allocates with malloc, hence free here but delete for params; both accept the null left
  // by an early return.
  std::free(statusFileName);
  delete params;
}

int CheckWriteAccess(const char *path) {
  if (!path) return 0;
  // An existing read-only file gives 0 even when the current folder is writable.
  if (access(path, F_OK) == 0) return access(path, W_OK) == 0 ? 1 : 0;
  return access(".", W_OK) == 0 ? 1 : 0;
}
