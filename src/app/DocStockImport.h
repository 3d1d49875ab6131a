#pragma once
// The stock readers of the solid-model and drawing files: each reads one file into a set of
// meshes only (the stock cuts and saves meshes), or fails with STOCK_STATUS_LOAD_FAILED and hands
// nothing out. The solid readers take the set into the document's unit system when the file
// names its unit; a file without a unit is taken as it stands.

struct GeomSet;

// What the readers need of the document: its unit system (0 inch, 1 millimetre) and the part
// tolerance of each unit system.
struct StockImportUnits {
  int documentUnits = 0;
  double partTol[2] = {0.002, 0.04};
};

// IGES (kind "igs") and VDA ("vda") files: the surfaces, faceted at the part tolerance of the
// file's unit system.
int DocStockReadIGES(const char *path, const char *kind, const StockImportUnits &units, GeomSet **out);
// STEP files: the surfaces (read in millimetres), faceted at the millimetre part tolerance.
int DocStockReadSTEP(const char *path, const StockImportUnits &units, GeomSet **out);
// 3DM files: the breps and surfaces, faceted at the part tolerance of the file's unit system (of
// the document's when the file gives none).
int DocStockRead3DM(const char *path, const StockImportUnits &units, GeomSet **out);
// DXF and DWG drawings: their meshes (3D faces, polyface and polygon meshes), read with the
// millimetre part tolerance, in the drawing's own coordinates. When the drawing gives no mesh and
// the path holds the letter x or X, the plain-text mesh reader reads it instead; its failure goes
// to *shownStatus (0 otherwise), which the caller shows.
int DocStockReadDXFDWG(const char *path, const StockImportUnits &units, GeomSet **out, int *shownStatus);

// A new set of the kind in `toUnits` holding copies of the meshes of `from` (in `fromUnits`),
// scaled from one unit system into the other. 0; STOCK_STATUS_LOAD_FAILED when `from` has no mesh;
// a mesh or set failure (nothing handed out).
int DocStockMeshesInUnits(const GeomSet *from, int fromUnits, int toUnits, int kind, GeomSet **out);
