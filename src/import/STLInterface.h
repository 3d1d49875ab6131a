#pragma once
// STL files in both forms: binary (80-byte header, uint32 triangle count, 50 bytes a triangle)
// and ASCII ("solid" ... "facet normal" / "outer loop" / three "vertex" lines ...). The result
// is a new geometry set (units 0) holding one mesh named after the file's base name.
//
// Readers never trust the file: a binary count that does not match the file's size, a vertex
// line without three numbers, non-finite coordinates or a facet without three vertices are
// damage (-18); nothing is stored on failure.

struct GeomSet;

// Binary STL (kind 2). 0; -2 for null arguments; -8 when the file cannot be opened; -18; -7.
int STLInterfaceReadBinary(const char *path, GeomSet **out);
// ASCII STL (kind 1), numbers in the C locale, keywords in any case, lines ending in LF or CR LF.
int STLInterfaceReadAscii(const char *path, GeomSet **out);
// Either form: binary when the size matches the stored count, else ASCII when the file begins
// with "solid".
int STLInterfaceRead(const char *path, GeomSet **out);
