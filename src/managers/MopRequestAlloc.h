// The allocation every operation sheet request starts with, and the opening of its sheet.
#pragma once

#include <cstdlib>
#include <vector>

#include "core/status.h"
#include "managers/MopRequest.h"
#include "managers/MopServices.h"
#include "managers/mopman.h"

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

// Opens the modeless sheet of a request under its command's name. The milling manager keeps the
// open request, or `kept` when there is none; on failure the request is freed and the error shown.
inline int mopRequestOpenModeless(MopDocument *doc, MopSheets *sheets, CMopMan *mopMan,
                                  std::vector<MopRequest *> *kept, int commandId, MopRequest *request) {
  char caption[260];
  CMopMan::GetCommandDefaultName(commandId, caption, sizeof caption);
  const int st = sheets ? sheets->OpenModeless(caption, request) : -2;
  if (st != 0) {
    std::free(request->inputs);
    std::free(request);
    doc->ShowErrorCode(st);
    return st;
  }
  if (mopMan) {
    mopMan->AdoptRequest(request);
  } else {
    kept->push_back(request);
  }
  return 1;
}
