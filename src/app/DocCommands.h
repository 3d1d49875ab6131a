#pragma once
// The document's posting, outside-program and settings commands: the menu and update handlers
// bound on the document, over the rules of DocPost and DocPreferences. The dialogs of other parts
// of the program come through DocDialogs (tests give fakes); outside programs start through a
// ProgramLauncher (wxExecute in the program).

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/DocPost.h"
#include "app/DocPreferences.h"

class CKeltDoc;
class ProgramLauncher;
class RegistryReader;

// Command ids of these commands.
enum : int {
  ID_POST_PROCESS = 61471,
  ID_POST_TO_MCU = 33255,
  ID_APT_CL_SOURCE = 32780,
  ID_SET_POST_OPTIONS = 32947,
  ID_POST_GENERATOR = 32965,
  ID_GCODE_EDITOR = 33245,
  ID_DNC_TO_MACHINE = 33246,
  ID_GCODE_ANALYSER = 33253,
  ID_SHOP_DOCS = 61470,
  ID_CAM_UTILITIES = 33334,
  ID_UNITS_INCH = 31235,
  ID_UNITS_METRIC = 31236,
  ID_TOLERANCES = 32876,
  ID_CLEARANCE_CONTROL = 32836,
  ID_COMMAND_PREFERENCES = 33250,
  ID_DISPLAY_PREFERENCES = 32877,
  ID_MACHINING_PREFERENCES = 33066,
  ID_CAM_PREFERENCES = 33336,
  ID_COLOR_PREFERENCES = 33007,
  ID_SET_FEEDS_SPEEDS = 32831,
  ID_LOAD_FEEDS_SPEEDS = 32921,
  ID_TABLE_ROTATION_PARAMS = 33051,
  ID_OBJECT_PROPERTIES = 33209,
};

// The Set Post-Processor Options page's values.
struct PostOptionsValues {
  std::string postFolder, postViewer;
  int postInteractively = 1, showPostDialog = 1, listing = 0;
};

class DocDialogs : public PreferenceDialogs {
public:
  virtual int SelectPostProcessor(PostSelection *selection) = 0;
  virtual int PostOptions(PostOptionsValues *values) = 0;
  // The save dialog of Output APT CL source file ("*.cls"), starting in `folder` when not empty.
  virtual int AskAptSourcePath(const std::string &folder, std::string *path) = 0;
  virtual int DisplayPreferences() = 0;
  // The table-rotation parameters' pick sheet (modeless) and the objects' properties (modal).
  virtual void TableRotationParams() = 0;
  virtual int ObjectProperties() = 0;
  // A pop-up menu of commands at the cursor: ids with their labels (id 0: a separator).
  virtual void PopupCommands(const char *title, const std::vector<std::pair<int, const char *>> &items) = 0;
  virtual void ErrorCode(int status) = 0;
};

class DocCommands : public PostHost {
public:
  explicit DocCommands(CKeltDoc *doc);
  ~DocCommands() override;
  DocCommands(const DocCommands &) = delete;
  DocCommands &operator=(const DocCommands &) = delete;

  // Binds the menu and update handlers on the document.
  void BindTo(CKeltDoc *doc);
  // Replaces the dialogs or the launcher (not owned; null puts the program's own back).
  void SetDialogs(DocDialogs *dialogs);
  void SetLauncher(ProgramLauncher *launcher);
  void SetRegistry(std::unique_ptr<RegistryReader> registry);

  // 1 when the command ran (or was refused by its own test), 0 for an id of another target.
  int OnCommand(int id);
  // 1 and the enabled state for an id of these commands.
  int OnUpdate(int id, bool *enabled);

  // The commands.
  int PostProcess();
  void AptClSource();
  void SetPostOptions();
  void PostGenerator();
  void GCodeEditor();
  void DncToMachine();
  void SwitchUnits(int unit);
  int ClearanceControl();
  int EditTurnClearancePlanes(ClearancePlane *od, ClearancePlane *id, ClearancePlane *face);
  int EditFaceClearancePlane(ClearancePlane *face) { return EditTurnClearancePlanes(nullptr, nullptr, face); }
  int EditTurnFeeds(const Mop *op, MopFeeds *feeds);
  int SetFeedsSpeeds();
  int LoadFeedsSpeeds();

  // The post list: "APT CLS", "ROLAND CAMM-GL", then the titles of the ".spm" files of the post
  // folder, sorted.
  std::vector<std::string> ListPostProcessors() const;
  // The operations a posting takes: the selected ones, or all when none is selected.
  std::vector<Mop *> SelectedOrAllOperations() const;
  int Listing() const { return listing_; }
  // The document's turning clearance records of a unit mode: outer diameter, inner diameter, face.
  ClearancePlane *TurnClearance(int unit, int which) { return &turnClearance_[unit == 1 ? 1 : 0][which]; }
  std::time_t (*clock)(std::time_t *) = &std::time;

  // PostHost
  int SelectPostProcessor(PostSelection *selection) override;
  void Message(int stringId) override;
  void ErrorCode(int status) override;
  void WaitCursor(int on) override;
  ProgramLauncher *Launcher() override { return launcher_; }

private:
  DocDialogs *Dialogs();
  int HasFeedsTable() const;

  CKeltDoc *doc_;
  std::unique_ptr<DocDialogs> ownDialogs_;
  std::unique_ptr<ProgramLauncher> ownLauncher_;
  std::unique_ptr<RegistryReader> registry_;
  DocDialogs *dialogs_ = nullptr;
  ProgramLauncher *launcher_ = nullptr;
  int listing_ = 0;
  std::array<std::array<ClearancePlane, 3>, 2> turnClearance_{};
};

// The default of the PostViewer setting: the DNC package's G-code editor when it is installed,
// else "xdg-open".
void DocDefaultPostViewer(std::string *viewer);

// The program's launcher: wxExecute with an argument vector, ends seen through wxProcess.
std::unique_ptr<ProgramLauncher> NewWxProgramLauncher();
