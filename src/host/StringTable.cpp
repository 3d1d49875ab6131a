/*
 * Finds texts by numeric id with one binary search, StringTableFind, that the getters run over the
 * built-in table, so the entries must stay sorted by id.
 */
#include "host/StringTable.h"

#include <algorithm>

// Generated from strings.tsv (cmake/GenerateStringTable.cmake).
extern const StringTableEntry spindaraStringTable[];
extern const int spindaraStringTable_count;

const StringTableEntry *StringTableFind(const StringTableEntry *entries, int count, int id) {
  if (entries == nullptr || count <= 0) {
    return nullptr;
  }
  const StringTableEntry *end = entries + count;
  const StringTableEntry *found =
      std::lower_bound(entries, end, id, [](const StringTableEntry &e, int key) { return e.id < key; });
  // lower_bound stops at the first id not below the wanted one: among 10, 20, 30 a search for 25
  // stops at 30, hence the second comparison.
  return found != end && found->id == id ? found : nullptr;
}

const char *StringTableGet(int id) {
  const StringTableEntry *entry = StringTableFind(spindaraStringTable, spindaraStringTable_count, id);
  return entry != nullptr && entry->text != nullptr ? entry->text : "";
}

int StringTableHas(int id) {
  return StringTableFind(spindaraStringTable, spindaraStringTable_count, id) != nullptr ? 1 : 0;
}

const StringTableEntry *StringTableEntries(int *count) {
  if (count != nullptr) {
    *count = spindaraStringTable_count;
  }
  return spindaraStringTable;
}
