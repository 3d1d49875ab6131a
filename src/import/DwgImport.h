#pragma once
// Import of DWG and DXF drawings: the drawing's layers become ImportedLayer records, the unit
// system comes from MEASUREMENT, and the entities of every layout block except "*PAPER_SPACE"
// become traces (lines, arcs, circles, polylines, ellipses, splines, points) in a CurveSet and
// meshes (3D faces, polyface and polygon meshes) in a GeomSet, texts (TEXT, MTEXT, RTEXT) become
// the closed outlines of their characters (one trace per outline), each with one
// ImportedObjectAttributes record in the matching array, appended once the object is added.
// Block references are expanded under the insert transform, for traces and meshes alike.

#include <string>

#include "import/DrawingModel.h"

struct CurveSet;
struct GeomSet;
struct PtrArray;
struct TextCurveRequest;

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

// Requests of the text entities (TEXT, MTEXT, RTEXT) for FONTInterfaceTextToCurves: defaults,
// the style's font face (through the font file the drawing's style names), flow and flag, then
// the entity's fields and the layout kind; the text to draw goes to *text. ST_OK; ST_NULL_REF for
// a null entity, request or text. Coordinates are those of the entity's plane.
int DwgTextToRequest(const Drawing *drawing, const DrawingEntity *entity, TextCurveRequest *request, std::string *text);
int DwgMTextToRequest(const Drawing *drawing, const DrawingEntity *entity, TextCurveRequest *request,
                      std::string *text);
int DwgRTextToRequest(const Drawing *drawing, const DrawingEntity *entity, TextCurveRequest *request,
                      std::string *text);

// MTEXT contents: a leading "{" opens a format group up to the first ";" ("\f" face up to "|",
// "|b1" bold, "|i1" italic, "|c" and a digit charset, "|p" and two digits pitch); after it "\L"
// sets underline and is dropped, and a closing "}" is dropped. Every other backslash is dropped
// and the character after it kept. The text goes to *text.
void DwgMTextParse(const std::string &contents, TextCurveRequest *request, std::string *text);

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
