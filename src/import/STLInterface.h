#pragma once
// Stereolithography files (".stl", ".sla"), ASCII or binary, read into a new geometry set that
// holds one mesh; and the assembly of a mesh from loose triangles that every triangle-file reader
// shares: corners that agree within 1e-6 on each axis become one vertex.
//
// The file is never trusted: counts are checked against the bytes the file holds before anything
// is reserved, no reservation grows faster than the file, nothing half-built is handed out and
// every failure frees what was built (*out stays null). Numbers are read in the C locale.
//
// Statuses: 0; -2 malformed file or bad argument; -7 out of memory (also for more triangles than
// a mesh can index); -8 the file cannot be opened; -9 no open file; or a geometry-set failure.

#include <cstdio>

struct GeomSet;
struct Mesh;
struct MeshVertex;

// File types of STLInterfaceGetFileType.
enum : int { STL_TYPE_UNKNOWN = -1, STL_TYPE_ASCII = 0, STL_TYPE_BINARY = 1 };

// Sizes of the merge's former two ways (a search of the kept vertices up to STL_HASH_THRESHOLD
// triangles, a point hash of STL_HASH_BUCKETS buckets above): meshes of every size now merge the
// same way, by exact position first, then within the tolerance.
enum : int { STL_HASH_THRESHOLD = 2500, STL_HASH_BUCKETS = 81397 };

// *type from the first 256 characters (a CR LF pair counts as one line feed): a file that ends
// before them is binary; so is one with a byte at 80 or later that is neither a line feed, a tab
// nor printable; else ASCII when a word is "FACET" or "facet", unknown otherwise. -2 (type -1)
// for null arguments or a read error, -8 (type -1) when the file cannot be opened.
int STLInterfaceGetFileType(const char *path, int *type);

// Read the file as ASCII or binary STL into a new set of units 0 and kind 1 or 2, named after the
// file (name and extension, no folder); its one mesh is named after the path.
int STLInterfaceReadAscii(const char *path, GeomSet **out);
int STLInterfaceReadBinary(const char *path, GeomSet **out);
// Either form, as the type test decides; -2 when it finds neither.
int STLInterfaceRead(const char *path, GeomSet **out);

// The parsing steps over an open file, read from its start; the mesh is named after the path.
// ASCII: the vertices of "vertex"/"VERTEX" keywords in file order, three to a triangle; -2 when
// the first facet is too short to be one or no whole triangle is found. Binary: the counted
// 50-byte records; -2 for a count below 1 or one that promises more records than the file holds.
int STLInterfaceReadAsciiMesh(const char *path, FILE *file, Mesh **out);
int STLInterfaceReadBinaryMesh(const char *path, FILE *file, Mesh **out);

// Assembles a mesh named `name` from the positions of *block, 3 x triangleCount vertices in
// triangle order: coincident corners merged, the kept vertices in a block of their own count,
// which the mesh takes over (*block is freed and nulled in every case).
// Triangles whose corners merged into fewer than three vertices are dropped; the mesh gets a
// fresh stamp. -2 for null arguments, a count below 1 or no triangle with three distinct
// corners; -7.
int STLInterfaceBuildMesh(const char *name, int triangleCount, MeshVertex **block, Mesh **out);

// A word as a decimal number: one leading '+' dropped, then an optional sign, digits, a point and
// an exponent, as far as they fit; a word that does not start with a number gives 0.
double STLInterfaceParseNumber(const char *word);

// The file name of a path: what follows the last '/' or '\'.
const char *STLInterfaceFileName(const char *path);
