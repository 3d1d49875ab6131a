#pragma once
// Import of DWG and DXF drawings: the drawing's layers become ImportedLayer records, the unit
// system comes from MEASUREMENT, and the entities of every layout block except "*PAPER_SPACE"
// become traces (lines, arcs, circles, polylines, ellipses, splines, points) in a CurveSet and
// meshes (3D faces, polyface and polygon meshes) in a GeomSet, each with one
// ImportedObjectAttributes record in the matching array, appended once the object is added.
// Block references are expanded under the insert transform, for traces and meshes alike.

#include <string>

#include "import/DrawingModel.h"

struct CurveSet;
struct GeomSet;
struct PtrArray;

// Outputs of one import. Null members (or a set pointer to null) mean "nothing of that kind".
struct DwgImportOutputs {
  int *unitSystem = nullptr;           // 1 metric, 0 inch
  double tolerance = 0.01;             // stroking of ellipses and splines
  GeomSet **geometry = nullptr;
  CurveSet **curves = nullptr;
  PtrArray *curveAttributes = nullptr;
  PtrArray *geometryAttributes = nullptr;
  PtrArray *layers = nullptr;
};

// Converts a drawing model into the outputs. 0, or -2 for a null argument. Entities that fail
// add nothing (and no attribute record).
int DwgImportDrawing(const Drawing *drawing, const DwgImportOutputs *outputs);

class CDwgImporter {
 public:
  CDwgImporter(int *unitSystem, double tolerance, GeomSet **geometry, CurveSet **curves, PtrArray *curveAttributes,
               PtrArray *geometryAttributes, PtrArray *layers);
  ~CDwgImporter() = default;
  CDwgImporter(const CDwgImporter &) = delete;
  CDwgImporter &operator=(const CDwgImporter &) = delete;

  // Reads a ".dxf" (dxflib) or ".dwg" file (the drawing converter) and fills the outputs. 0; -2
  // for a null path; -8 when the file does not open; -18 when it is damaged, not a drawing or
  // cannot be converted. On failure the outputs stay as they were and Message() says why; the
  // message also goes to standard output and the log.
  int ReadFile(const char *path);
  const std::string &Message() const { return message_; }

 private:
  DwgImportOutputs outputs_;
  std::string message_;
};
