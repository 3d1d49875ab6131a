#pragma once
// What the region and surface command targets take of the document and the main frame beyond the
// command context: display settings, the stock, the bounding-box region values and dialogs, the
// file dialogs, message boxes, the imported layers and the views. The window layer installs the
// document's own; every call has a headless answer (cancel, no stock, nothing shown).

#include <string>

#include "core/array.h"
#include "core/bs.h"

struct CurveSet;

// Resources of the bounding-box region dialogs.
enum : int {
  DIALOG_PART_BOX_REGION = 1213,
  DIALOG_STOCK_BOX_REGION = 1214,
};

// View hints of a curve import: 27 before, 28 with the list of new objects.
enum : int {
  HINT_CURVES_IMPORTING = 27,
  HINT_CURVES_IMPORTED = 28,
};

class TargetDocument {
public:
  virtual ~TargetDocument() = default;

  // The frame's busy state (commands are disabled while it is set).
  virtual bool IsBusy() const;
  // The HideRegions and HidePart settings (0 shows).
  virtual void SetHideRegions(int /*hide*/) {}
  virtual void SetHidePart(int /*hide*/) {}
  // The stock's box; false without a stock.
  virtual bool GetStockBox(BBox * /*out*/) const { return false; }
  // The three values the bounding-box region dialogs share (X offset, Y offset, unused).
  double boxRegionValues[3] = {0.0, 0.0, 0.0};
  // The modal dialog of a resource (DIALOG_*_BOX_REGION) on the three values; false on Cancel.
  virtual bool RunBoxRegionDialog(int /*resource*/, double /*values*/[3]) { return false; }
  // The modeless "Selected Regions" dialog; clearing the selection of operations.
  virtual void ShowSelectedRegionsDialog() {}
  virtual void ClearActiveOperation() {}
  // The text command's colour button takes the active layer's colour; the text-style bar shows.
  virtual void ShowTextStyleBar() {}
  // A file-open dialog (file must exist, read-only box hidden) on the filter, with the 1-based
  // filter index selected and starting in the folder ("" for the default); false on Cancel.
  virtual bool AskOpenPath(const std::string & /*filter*/, int /*filterIndex*/, const std::string & /*folder*/,
                           std::string * /*path*/) {
    return false;
  }
  // A file-save dialog with an overwrite prompt; false on Cancel.
  virtual bool AskSavePath(const std::string & /*filter*/, const std::string & /*defaultExtension*/,
                           const std::string & /*fileName*/, std::string * /*path*/) {
    return false;
  }
  // A one-button message box with a title ("" for the program's) and an icon (MODEL_ICON_*).
  virtual void ShowMessage(const std::string & /*text*/, const std::string & /*title*/, int /*icon*/) {}
  // The error box of a status code.
  virtual void ShowErrorCode(int code);
  virtual void BeginWaitCursor() {}
  virtual void EndWaitCursor() {}
  // The document's unit system (1 millimetre, 0 inch), its import tolerance, the program folder.
  virtual int UnitSystem() const { return 1; }
  virtual double ImportTolerance() const { return 0.01; }
  virtual std::string ProgramFolder() const { return std::string(); }
  // Imported objects named after their levels, with the missing layers created: from the levels
  // of an IGES curve set, or from an imported layer list (ImportedLayer records) and the objects'
  // attribute records.
  virtual void CreateLevelLayers(CurveSet * /*curves*/, PtrArray * /*attributes*/) {}
  virtual void CreateLevelLayersForList(PtrArray * /*layers*/, PtrArray * /*attributes*/) {}
  // Hands an imported layer list to the document.
  virtual void CopyNames(PtrArray * /*layers*/) {}
  // The update of all views.
  virtual void UpdateAllViews(int /*hint*/, void * /*payload*/) {}
};
