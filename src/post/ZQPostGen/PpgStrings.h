#pragma once
// The post editor's string table (PpgStrings.tsv, compiled in at build time).

// The text of an id; "" when the table has none.
const char *PpgString(int id);
