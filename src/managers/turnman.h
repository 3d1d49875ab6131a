#pragma once
// The turning operation manager: the seven lathe commands (checks, request, modeless sheet), the
// default blocks of their six groups for both unit modes, the generators that run the lathe
// drivers in the lathe frame, the default and in-process stock and the turning output settings.
// The operations themselves are made by CMopMan when a sheet posts back.

#include "machining/mop.h"
#include "managers/MopRequest.h"
#include "managers/MopServices.h"
#include "managers/TurnServices.h"
#include "turning/TPath.h"

class CMopMan;

enum : int {
  CMD_TURN_ROUGHING = 33263,
  CMD_TURN_FINISHING = 33264,
  CMD_TURN_GROOVE_ROUGHING = 33265,
  CMD_TURN_GROOVE_FINISHING = 1198,
  CMD_TURN_FOLLOW_CURVE = 33343,
  CMD_TURN_THREADING = 33274,
  CMD_TURN_PARTING_OFF = 33266,
};

enum TurnDefaultGroup : int {
  TURN_GROUP_ROUGHING,
  TURN_GROUP_FINISHING,
  TURN_GROUP_GROOVING,
  TURN_GROUP_THREADING,
  TURN_GROUP_PARTING_OFF,
  TURN_GROUP_FOLLOW_CURVE,
  TURN_GROUP_COUNT
};

struct TurnDefaultBlocks {
  TurnCutParams cut[2];
  TurnEngRetParams engRet[2];
};

// The lathe frame: origin and axes X' = +Z, Y' = +X, Z' = +Y, so p maps to (p.z, p.x, p.y).
struct TurnFrame {
  PlaneFrame frame;
};

// The part profiles of the regions in the lathe frame, and the frame. 0; -4 for a curve that is
// not planar; -707 for a curve out of an XZ plane that does not start on y = 0; -7.
int BuildTurningPartProfiles(const double clsOrigin[3], const MopRegionList *regions, TurnFrame *frame,
                             TraceList *out);
// Maps the moves of a list back out of the lathe frame; nothing for a null list.
void MapToolpathFromTurningFrame(const TurnFrame *frame, ClsList *cls);
// The group of a turning type, -1 for another type.
int turnDefaultGroupOfType(int type);

class CTurnMan {
public:
  CTurnMan();
  CTurnMan(MopDocument *doc, TurnDocument *turnDoc, MopSheets *sheets, TurnDrivers *drivers);
  CTurnMan(const CTurnMan &) = delete;
  CTurnMan &operator=(const CTurnMan &) = delete;
  void SetMillingManager(CMopMan *mopMan) { mopMan_ = mopMan; }

  void InitDefaultParameters();
  TurnDefaultBlocks &Defaults(int group) { return defaults_[group]; }
  static void SetEngRetDefaults(int group, double d, TurnEngRetParams *engRet);
  static void SetCutDefaults(int group, int unit, double d, TurnCutParams *cut);

  // Command handlers: checks and the create function of the command's type.
  void OnTurnRoughing() { OnTurnCommand(CMD_TURN_ROUGHING); }
  void OnTurnFinishing() { OnTurnCommand(CMD_TURN_FINISHING); }
  void OnTurnGrooveRoughing() { OnTurnCommand(CMD_TURN_GROOVE_ROUGHING); }
  void OnTurnGrooveFinishing() { OnTurnCommand(CMD_TURN_GROOVE_FINISHING); }
  void OnTurnFollowCurve() { OnTurnCommand(CMD_TURN_FOLLOW_CURVE); }
  void OnTurnThreading() { OnTurnCommand(CMD_TURN_THREADING); }
  void OnTurnPartingOff() { OnTurnCommand(CMD_TURN_PARTING_OFF); }
  void OnTurnCommand(int commandId);

  // The create function of a command: 1 when the sheet is open, -2 refused (shown), -7.
  int CreateTurnOperation(int commandId, TurnCutParams *cut, TurnEngRetParams *engRet, ClearancePlane *od,
                          ClearancePlane *id, ClearancePlane *face, MopFeeds *feeds, MopRegionList *regions,
                          Mop **op, int *generated);
  // The message of a refused tool for a type; 0 when the tool serves it.
  static int CheckTool(int type, const ToolRef *tool);

  // Edit of an existing turning operation: its sheet on its own blocks.
  int EditTurnOperation(Mop **op);
  // The generator of the seven types; 0 or a status.
  int GenerateTurnOperation(Mop *op);

  int EnsureStock();
  int GetInProcessStock(int flag, Mop *op, TraceList *out);
  int ApplyOutputSettings(Mop *op);
  void AutoSelectSingleCurve(MopRegionList **regions);
  static void SetToolDependentDefaults(const ToolRef *tool, TurnCutParams *cut);
  // Enabled when not busy and the model holds geometry.
  bool UpdateOperationCommandUI(int geometryCount) const;
  // The command table of the seven commands: false for an id this manager does not serve.
  bool OnCommand(int commandId);
  bool OnUpdate(int commandId, bool *enabled);

  int OpenRequestCount() const { return static_cast<int>(requests_.size()); }
  // Frees a request of this manager once its sheet posted it back or closed.
  void ReleaseRequest(MopRequest *request);

  ~CTurnMan();

private:
  MopDocument *doc_ = nullptr;
  TurnDocument *turnDoc_ = nullptr;
  MopSheets *sheets_ = nullptr;
  TurnDrivers *drivers_ = nullptr;
  CMopMan *mopMan_ = nullptr;
  TurnDefaultBlocks defaults_[TURN_GROUP_COUNT]{};
  std::vector<MopRequest *> requests_;
};
