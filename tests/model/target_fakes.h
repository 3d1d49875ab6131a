#pragma once
// The document side of the region and surface command targets for tests: settings and dialogs
// recorded and answered from fields, and a command registry whose fake commands just run.

#include <string>
#include <vector>

#include "command_fixture.h"
#include "model/CCommandRegistry.h"
#include "model/TargetDocument.h"

namespace modeltest {

struct Message {
  std::string text;
  std::string title;
  int icon;
};

class FakeTargetDocument : public TargetDocument {
public:
  bool busy = false;
  int hideRegions = 1;
  int hidePart = 1;
  bool hasStock = false;
  BBox stock{};
  // The box-region dialog: its answer and the values it puts in; the resources it was opened with.
  bool dialogOk = true;
  double dialogValues[3] = {0.0, 0.0, 0.0};
  std::vector<int> dialogs;
  int selectedRegionsDialogs = 0;
  int clearedOperations = 0;
  int textStyleBars = 0;
  // The file dialogs: the path they answer ("" cancels) and what they were opened with.
  std::string openPath, savePath;
  std::string openFilter, openFolder, saveFilter, saveExtension, saveName;
  int openFilterIndex = -1;
  int openDialogs = 0, saveDialogs = 0;
  std::vector<Message> messages;
  std::vector<int> errorCodes;
  int units = 1;
  int levelLayers = 0, levelLayersForList = 0, copiedNames = 0;
  std::vector<int> hints;
  std::vector<size_t> importedCounts;   // the list sizes of hint 28

  bool IsBusy() const override { return busy; }
  void SetHideRegions(int hide) override { hideRegions = hide; }
  void SetHidePart(int hide) override { hidePart = hide; }
  bool GetStockBox(BBox *out) const override {
    if (hasStock) *out = stock;
    return hasStock;
  }
  bool RunBoxRegionDialog(int resource, double values[3]) override {
    dialogs.push_back(resource);
    if (!dialogOk) return false;
    for (int i = 0; i < 3; ++i) values[i] = dialogValues[i];
    return true;
  }
  void ShowSelectedRegionsDialog() override { ++selectedRegionsDialogs; }
  void ClearActiveOperation() override { ++clearedOperations; }
  void ShowTextStyleBar() override { ++textStyleBars; }
  bool AskOpenPath(const std::string &filter, int filterIndex, const std::string &folder, std::string *path) override {
    ++openDialogs;
    openFilter = filter;
    openFilterIndex = filterIndex;
    openFolder = folder;
    *path = openPath;
    return !openPath.empty();
  }
  bool AskSavePath(const std::string &filter, const std::string &extension, const std::string &name,
                   std::string *path) override {
    ++saveDialogs;
    saveFilter = filter;
    saveExtension = extension;
    saveName = name;
    *path = savePath;
    return !savePath.empty();
  }
  void ShowMessage(const std::string &text, const std::string &title, int icon) override {
    messages.push_back({text, title, icon});
  }
  void ShowErrorCode(int code) override { errorCodes.push_back(code); }
  int UnitSystem() const override { return units; }
  void CreateLevelLayers(CurveSet *, PtrArray *) override { ++levelLayers; }
  void CreateLevelLayersForList(PtrArray *, PtrArray *) override { ++levelLayersForList; }
  void CopyNames(PtrArray *) override { ++copiedNames; }
  void UpdateAllViews(int hint, void *payload) override {
    hints.push_back(hint);
    if (hint == HINT_CURVES_IMPORTED && payload != nullptr) importedCounts.push_back(static_cast<ObjectList *>(payload)->size());
  }
};

// A command that only runs: it takes the frame's slot under its id and waits.
class RunningCommand : public CInteractiveCommand {
public:
  RunningCommand(CommandContext *context, int id) : CInteractiveCommand(context, id) {
    SetStepCount(1);
    m_steps[0].id = 1;
    m_steps[1].id = 0;
    m_state = COMMAND_STATE_INPUT;
  }
  void Undo() override { ++undos; }
  int undos = 0;
};

// A command document whose registry makes a RunningCommand for every id of `ids`.
struct TargetDocumentFixture : CommandDocument {
  FakeTargetDocument document;
  CCommandRegistry registry;
  std::vector<int> started;   // the ids the registry made commands for

  TargetDocumentFixture() { context.commands = &registry; }
  void registerRunning(int id) {
    registry.Register(id, [this](CommandContext *c, int commandId) -> CInteractiveCommand * {
      started.push_back(commandId);
      return new RunningCommand(c, commandId);
    });
  }
  // The running command's id; 0 when no command runs.
  int runningId() const { return active() != nullptr ? active()->m_commandId : 0; }
};

}  // namespace modeltest
