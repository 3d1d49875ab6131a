#pragma once
// STEP import: the reader over the translator and the document's open sequence. Sets come in
// millimetres (the translator hands STEP geometry out in millimetres).

#include "import/HWIGESInterface.h"

// Reads a STEP file: surfaces and trimmed surfaces (bit 0) into a new *geometry with their trims
// rebuilt, points and curves (bit 1, when there are curves: points alone give no set) into a new
// *curves; both in millimetres. 0; HW_FAILURE (1002) for an empty path; another kit code; -18, -7.
int HWSTEPInterfaceReadFile(const char *path, int flags, double tolerance, CurveSet **curves, GeomSet **geometry,
                            PtrArray *curveAttributes, PtrArray *surfaceAttributes);
// As HWIGESInterfaceFacetGeometry.
int HWSTEPInterfaceFacetGeometry(double tolerance, CurveSet *curves, GeomSet *geometry);
// The document's STEP open: reads everything (flags 3) with the document's tolerance (metric 1
// millimetre, 0 inch) taken into millimetres, facets both sets at the tolerance, frees a
// set that holds nothing. 0; -56 when the read or the faceting fails or neither set remains
// (nothing handed out). *status (may be null) gets the failing step's own status.
int HWSTEPInterfaceOpen(const char *path, int metric, double tolerance, HWImport *out, int *status);
