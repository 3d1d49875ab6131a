#pragma once
// The faces of a plain-text DXF file read without the drawing kit: every 3DFACE entity goes into
// one mesh, every POLYLINE that is a polyface mesh (flags 64 set, 8 clear) into a mesh of its
// own. Everything else is skipped.
//
// Grammar as read: lines of at most 1023 characters (a longer line reads as several), a line's
// token is its first run of characters other than blank, tab, CR and LF; groups are a code line
// and a value line; an entity name is recognised on any line whose token is "3DFACE" or
// "POLYLINE". A 3DFACE takes its corners from the first uninterrupted run of the groups 10 20 30
// 11 21 31 12 22 32 13 23 33 that follows it. A polyface mesh takes its vertex count (71) and
// face count (72) after its flags (70), then that many VERTEX records of positions (10 20 30)
// and of faces (vertex numbers 71 72 73 and an optional 74, 1-based, negative for hidden edges).
//
// The file is never trusted: buffers grow with what was read, never with a count in the file;
// vertex numbers are range-checked, and a face triangle with one outside its mesh is skipped.

struct GeomSet;

// New set of units 0 and kind 8: one mesh per polyface mesh in file order, then one for all 3D
// faces, each named after the path (cut to 131 characters); a file with neither gives an empty
// set. On failure *out stays null: -2 for null arguments or a negative polyface count, -7, -8 when
// the file cannot be opened, -19 when the file ends inside a polyface mesh, -9 for a polyface
// mesh without a usable triangle, or a mesh or set failure.
int DXFGeomReadFile(const char *path, GeomSet **out);

// The token of a line: its first run of characters other than blank, tab, CR and LF, copied into
// `token` (cut to size - 1 characters). Empty for a line without one.
void DXFGeomToken(const char *line, char *token, int size);
