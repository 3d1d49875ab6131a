/*
 * Looks an id up in the generated table; a missing entry and a null text both give "", never null.
 */
#include "post/ZQPostGen/PpgStrings.h"

#include "host/StringTable.h"

// Generated from PpgStrings.tsv (cmake/GenerateStringTable.cmake).
extern const StringTableEntry ppgStringTable[];
extern const int ppgStringTable_count;

const char *PpgString(int id) {
  const StringTableEntry *entry = StringTableFind(ppgStringTable, ppgStringTable_count, id);
  return entry != nullptr && entry->text != nullptr ? entry->text : "";
}
