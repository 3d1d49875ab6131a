// The allocation every operation sheet request starts with.
#pragma once

#include <cstdlib>

#include "core/status.h"
#include "managers/MopRequest.h"
#include "managers/MopServices.h"

// Allocates a zeroed request and its zeroed inputs; on failure frees what it took, shows the
// memory error and returns ST_NO_MEMORY.
inline int mopRequestCreate(MopDocument *doc, MopRequest **request, MopRequestInputs **inputs) {
  *request = static_cast<MopRequest *>(std::calloc(1, sizeof(MopRequest)));
  *inputs = *request ? static_cast<MopRequestInputs *>(std::calloc(1, sizeof(MopRequestInputs))) : nullptr;
  if (!*request || !*inputs) {
    std::free(*request);
    *request = nullptr;
    doc->ShowErrorCode(ST_NO_MEMORY);
    return ST_NO_MEMORY;
  }
  return 0;
}
