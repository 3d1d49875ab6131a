#pragma once
// VRML files (".wrl") read by a word scanner, not a scene-graph parser: the point lists of
// "Coordinate3"/"Coordinate" nodes ("point" field) and the index lists of "IndexedFaceSet" and
// "IndexedTriangleStripSet" nodes ("coordIndex" field). Each index list with the point list in
// force (read before or after it) becomes one mesh; a point list stays in force for every index
// list that follows it. Transforms, materials and every other node are ignored.
//
// Faces: "-1" closes a face; faces of one or two corners are dropped, triangles kept, quadrangles
// split (0, 1, 2) (2, 3, 0), larger faces triangulated; in a strip set the corners pair up and
// every two pairs give two triangles. A face with a corner outside the point list it is built
// with is dropped. The file is never trusted: no list is reserved from a count in the file, and
// nothing half-built is handed out.

struct GeomSet;

// New set of units 0 and kind 9 with one mesh per completed pair, each named after the path; a
// file without meshes gives an empty set. -2 for null arguments, -8 when the file cannot be
// opened, -7, or the failure of a triangulation, mesh or set call (*out stays null).
int VRMLInterfaceReadFile(const char *path, GeomSet **out);
