#pragma once
// The curve readers of the curve import: region files, 3DM, IGES and DXF/DWG drawings, behind
// one interface so that the command target's dispatch and messages can be driven without files.
// The default readers are the program's own.

#include <string>

#include "core/array.h"
#include "trace/trace.h"

struct CurveSet;

// What one read hands over: the curve set (null when the file gave none), the objects' attribute
// records (ImportedObjectAttributes) paired with the traces, the layer records (ImportedLayer),
// and the reader's own sentence about a failure. All owned; Free releases them.
struct CurveImport {
  CurveImport() = default;
  ~CurveImport() { Free(); }
  CurveImport(const CurveImport &) = delete;
  CurveImport &operator=(const CurveImport &) = delete;
  void Free();

  CurveSet *curves = nullptr;
  PtrArray *attributes = nullptr;
  PtrArray *layers = nullptr;
  std::string message;
};

class CurveFileReaders {
public:
  virtual ~CurveFileReaders() = default;
  // Appends the traces of a region file to *list: 0, -8 unopened, -18 damaged (traces read
  // before a failure stay on the list).
  virtual int ReadRegionFile(const char *path, TraceList *list);
  // The curves of a 3DM file with their attributes and layers, stroked at the tolerance and
  // scaled into the file's units, the set labelled with them (a file without a known unit is
  // labelled with documentUnits). 0; any other status when nothing could be read.
  virtual int Read3dm(const char *path, int documentUnits, double tolerance, CurveImport *out);
  // The curves of an IGES file, stroked, labelled with the file's units, with their attributes.
  // 0; the failing step's status otherwise.
  virtual int ReadIges(const char *path, int metric, double tolerance, CurveImport *out);
  // The curves of a ".dxf" or ".dwg" drawing with their attributes and the drawing's layers.
  // 0; any other status when nothing could be read (out->message says why).
  virtual int ReadDrawing(const char *path, int metric, double tolerance, CurveImport *out);
};
