#pragma once
// The main program's string table: texts by numeric id, from the data file src/host/strings.tsv
// compiled in at build time. GUI-free; safe to call from any thread once main has started.

struct StringTableEntry {
  int id;
  const char *text;   // escapes already decoded by the compiler
};

// The text of an id; "" (never null) when the table has no such id.
const char *StringTableGet(int id);
// 1 when the table holds the id, else 0.
int StringTableHas(int id);
// The whole table, sorted by increasing id; *count receives the number of entries.
const StringTableEntry *StringTableEntries(int *count);
// Looks an id up in any table sorted by increasing id (null for none); the lookup behind
// StringTableGet, open for tables generated in tests.
const StringTableEntry *StringTableFind(const StringTableEntry *entries, int count, int id);
