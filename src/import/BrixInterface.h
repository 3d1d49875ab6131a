#pragma once
// The two binary mesh files of the VexorQ system (little-endian): FF files hold one mesh as a
// list of loose triangles (corners merged as in STLInterfaceBuildMesh), FX files a sequence of
// indexed meshes (vertices kept as listed). Results are unnamed geometry sets in millimetres whose
// meshes (also in millimetres) are named after the path.
//
// The file is never trusted: every count is checked against the bytes that remain before
// anything is reserved; a block header is text of its own fixed length; corner indexes outside
// their block are refused. Nothing half-built is handed out.
//
// Statuses: 0; -2 malformed file or bad argument; -7 out of memory; -8 the file cannot be
// opened; -9 no open file; or the failure of a mesh or set call.

#include <cstdio>

struct GeomSet;
struct Mesh;

// The extension (without its point) picks the format: exactly "ff"/"FF" for an FF file (set kind
// 13), "fx"/"FX" for an FX file (kind 14); units 1. *out is the new set, or null on failure, for
// any other extension and for an FX file without a block of triangles (those two return 0).
// -2 for a null out or an empty path.
int BrixInterfaceReadFile(const char *path, const char *extension, GeomSet **out);

// The readers over a file open for binary reading, from its start.
// FF: the one mesh; -2 for a short header, a triangle count below 1 or beyond the file.
int BrixInterfaceReadFF(const char *path, FILE *file, Mesh **out);
// FX: a new set with one mesh per block that has triangles, or null (and 0) when none has; -2
// for a short header, a third header field below 1, a block whose counts are negative or
// beyond the file, or a corner index outside its block.
int BrixInterfaceReadFX(const char *path, FILE *file, GeomSet **out);
