#pragma once
// What the model takes from the document, the main frame and the operation list. The window
// layer installs its own; the headless default has no document: no layer list, no model, no
// operation manager, message boxes answered with their default button, hints dropped.

#include <string>

#include "trace/trace.h"

class CLayerList;
struct ToolRef;
class MDataBase;

// Message box buttons, icons and answers.
enum : int {
  MODEL_BOX_OK = 0,       // one button
  MODEL_BOX_YES_NO = 4,   // Yes and No
  MODEL_ICON_NONE = 0,
  MODEL_ICON_ERROR = 0x10,
  MODEL_ICON_QUESTION = 0x20,
  MODEL_ICON_WARNING = 0x30,
  MODEL_ANSWER_OK = 1,
  MODEL_ANSWER_YES = 6,
  MODEL_ANSWER_NO = 7,
};

// Update hints the model sends to the views.
enum : int {
  MODEL_HINT_TOOLS_CHANGED = 26,
  MODEL_HINT_TOOL_EDITED = 50,
  MODEL_HINT_REGIONS_CHANGED = 59,
  MODEL_HINT_SURFACE_SELECTION = 2001,
  MODEL_HINT_CURVE_SELECTION = 2002,
  MODEL_HINT_SURFACE_HIGHLIGHT = 2003,
  MODEL_HINT_CURVE_HIGHLIGHT = 2004,
};

class ModelHost {
public:
  virtual ~ModelHost() = default;
  // A modal message box; returns the answer (MODEL_ANSWER_*). Headless: OK for one button,
  // No for a question, so nothing is given up without a user.
  virtual int messageBox(const char * /*text*/, int buttons, int /*icon*/) {
    return buttons == MODEL_BOX_YES_NO ? MODEL_ANSWER_NO : MODEL_ANSWER_OK;
  }
  // The document's update of all views.
  virtual void updateAllViews(int /*hint*/, void * /*payload*/) {}
  // The document's layer list and model; null without a document.
  virtual CLayerList *layerList() { return nullptr; }
  virtual MDataBase *model() { return nullptr; }
  // The operation list: whether there is an operation manager, and its region lookups.
  virtual bool hasOperationManager() { return false; }
  virtual bool isRegionUsedByOperations(const Trace * /*trace*/) { return false; }
  virtual bool replaceRegionInOperations(const Trace * /*oldTrace*/, Trace * /*newTrace*/) { return false; }
  virtual bool removeRegionFromOperations(const Trace * /*trace*/) { return false; }
  // The frame: whether a long job runs (commands are disabled then); starting the interactive
  // command of a command id (the commands live with the frame); the CSYS Manager, modal.
  virtual bool isBusy() { return false; }
  virtual void startCommand(int /*id*/) {}
  virtual void showCsysManager() {}
  // A file dialog for tool libraries ("*.sdl"); false when cancelled (headless: always).
  virtual bool askToolLibraryPath(bool /*save*/, std::string * /*path*/) { return false; }
  // The tool dialog of a create/select command on the document's tools; returns the chosen tool
  // and sets *changed when the dialog changed a tool (headless: the active tool, no change).
  virtual ToolRef *editTool(int /*commandId*/, ToolRef *active, bool *changed) {
    *changed = false;
    return active;
  }
  // The same dialog opened on the given tool's kind and item (the tool browser's Edit and double
  // click); by default as the command.
  virtual ToolRef *editToolOn(int commandId, ToolRef *tool, bool *changed) { return editTool(commandId, tool, changed); }
  virtual void setToolStatus(const ToolRef * /*tool*/) {}
  // The document's error box for a status code.
  virtual void showError(int /*status*/) {}
  // The document's construction plane takes a frame (origin, X, Y, Z axes); its HideGrid setting.
  virtual void setConstructionPlaneFrame(const double /*frame*/[12]) {}
  virtual void setHideGrid(int /*hide*/) {}
  // Turns the view: up along `up`, looking along `sight` at `target`.
  virtual void setViewToFrame(const Point3 & /*target*/, const Point3 & /*up*/, const Point3 & /*sight*/) {}
};

// The installed host (never null: the headless one when none is installed).
ModelHost *modelHost();
// Installs a host (null puts the headless one back); returns the one installed before.
ModelHost *modelHostInstall(ModelHost *host);
