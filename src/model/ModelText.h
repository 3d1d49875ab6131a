#pragma once
// Names in fixed text fields of our files. Names are UTF-8 in memory; a field keeps at most
// size - 1 bytes, cut on a character boundary, and always ends in a NUL inside the field. A
// stored name that is not valid UTF-8 (an older file) is read as Windows-1252.

#include <cstddef>
#include <string>

// Fills the whole field: the cut name, then zeros. Null gives "".
void modelCopyNameField(char *field, size_t size, const char *name);
// The text before the first NUL of the field (at most `size` bytes), as UTF-8.
std::string modelNameFromField(const char *field, size_t size);
// True when the bytes are well-formed UTF-8.
bool modelIsUtf8(const char *text, size_t length);
