#pragma once
// The command target of the point, curve ("region") and curve-editing commands and of curve file
// import and export. Most rows only start their interactive command (through the context's
// command registry); the bounding-box regions, import, export and region activation are done
// here. The last import kind and folder choose the next import dialog's filter and folder.

#include <string>

#include "model/CInteractiveCommand.h"
#include "trace/trace.h"

class CurveFileReaders;
class TargetDocument;
struct CurveSet;

// Command ids done by the target itself.
enum : int {
  ID_REGION_TEXT = 33218,
  ID_REGION_PART_BOX = 33107,
  ID_REGION_STOCK_BOX = 33106,
  ID_REGION_UNDO = 32937,
  ID_REGION_UNDO_INPUT = 33137,
  ID_REGION_IMPORT = 32854,
  ID_REGION_EXPORT = 32865,
  ID_REGION_SELECT = 32886,
  ID_REGION_CHANGE_Z = 33014,
  ID_REGION_ROUND_CORNERS = 33055,
};

// Import kinds (0 before the first import).
enum : int {
  IMPORT_KIND_NONE = 0,
  IMPORT_KIND_REGION = 1,
  IMPORT_KIND_3DM = 2,
  IMPORT_KIND_IGES = 3,
  IMPORT_KIND_DXF = 4,
  IMPORT_KIND_DWG = 5,
};

// Update rules of the rows.
enum class RegionRule {
  Running,            // not busy; checked while the row's command runs
  SurfaceRunning,     // at least one surface; checked while the row's command runs
  TwoSurfacesRunning, // not busy and at least two surfaces; checked while it runs
  HasSurface,         // at least one surface
  HasObject,          // not busy and at least one curve or surface
  NotBusy,
  HasCurve,           // at least one curve
  HasStock,
  UndoableCommand,    // the active interactor is an undoable command
  NotBusyWithCurves,
};

// One row of the command table: id, short name, the command class it starts and the id that
// command runs under (none: the target does the work), whether it shows the machining regions
// first, its update rule and the id whose running command checks it (0: never checked).
struct RegionCommandRow {
  int id;
  const char *name;
  const char *commandClass;
  int commandId;
  bool showsRegions;
  RegionRule rule;
  int checkId;
};

class CRegionMan {
public:
  // The document may be null (every command disabled, nothing done); readers null: the program's.
  CRegionMan(CommandContext *context, TargetDocument *document, CurveFileReaders *readers = nullptr);
  ~CRegionMan();
  CRegionMan(const CRegionMan &) = delete;
  CRegionMan &operator=(const CRegionMan &) = delete;

  bool OnCommand(int id);
  bool OnUpdate(int id, bool *enabled) const;
  bool IsChecked(int id) const;

  // Reads a curve file into the model by its extension (".mrg"; ".3dm", ".igs", ".dxf", ".dwg"
  // or their capital forms); any other extension does nothing. The messages go to the document.
  void ImportCurves(const std::string &path);
  // The same readers, the traces handed to the caller (appended to *traces) instead of added.
  // 0, or the reader's status.
  int ReadCurves(const std::string &path, TraceList *traces);
  void OnImportCurves();
  void OnExportCurves();
  // The part (true) or stock bounding-box region.
  void OnBoxRegion(bool part);

  int LastImportKind() const { return m_lastImportKind; }
  const std::string &LastImportFolder() const { return m_lastImportFolder; }

  static int RowCount();
  static const RegionCommandRow &Row(int index);
  // The kind of a path's extension, compared exactly; IMPORT_KIND_NONE for any other.
  static int ImportKindOf(const std::string &path);

private:
  void OnSelectRegions();
  void OnUndo();
  bool IsEnabled(const RegionCommandRow &row) const;
  // Builds the curve set's traces into loops, hands the layers to the document and adds the
  // traces as curves with their attributes; the views get hints 27 and 28.
  void AddImportedCurves(CurveSet *curves, const PtrArray *attributes, PtrArray *layers);
  void Import(int kind, const std::string &path);
  void ShowText(const char *text);

  std::string m_lastImportFolder;
  int m_lastImportKind = IMPORT_KIND_NONE;
  CommandContext *m_context;
  TargetDocument *m_document;
  CurveFileReaders *m_readers;
  CurveFileReaders *m_ownReaders = nullptr;
};
