#pragma once
// Raw triangle files (".raw"): text, one triangle a line as nine numbers x1 y1 z1 x2 y2 z2 x3 y3
// z3. A line holding any other number of words (blank, tab or line feed separated) is skipped; a
// line longer than 2047 characters is read as several. Corners merge as in STLInterfaceBuildMesh.
//
// Statuses: 0; -2 bad argument or no nine-word line; -7 out of memory; -9 the file cannot be
// opened; or a geometry-set failure. Nothing half-built is handed out (*out stays null).

struct GeomSet;
struct Mesh;

// New set of units 0 and kind 6, its name empty, holding the one mesh (named after the path).
int RAWInterfaceReadFile(const char *path, GeomSet **out);
// The parsing step: opens the file and assembles its triangles into a mesh named after the path.
int RAWInterfaceReadMesh(const char *path, Mesh **out);
