#include "app/SheetService.h"

#include "core/status.h"

int AppMopSheets::OpenModeless(const char *caption, MopRequest *request) {
  if (request == nullptr) return ST_BAD_ARGS;
  auto it = factories_.find(request->commandId);
  if (it == factories_.end() || !it->second) return ST_BAD_ARGS;
  CCutPropertySheetModeless *sheet = it->second(caption != nullptr ? caption : "", request);
  if (sheet == nullptr) return ST_NO_MEMORY;
  sheets_.Add(sheet);
  // A sheet that cannot open deletes itself (now or when idle); it leaves the list at once.
  const int status = sheet->Open();
  if (status != 0) sheets_.Remove(sheet);
  return status;
}
