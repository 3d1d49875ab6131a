#pragma once
// The hole-making managers: drilling, tapping, boring and reverse boring on the milling side
// (CDrillMan) and on the lathe spindle (CTurnDrillMan). Each keeps a cycle block per type and
// unit mode and an engage/retract block per unit mode, opens the hole sheets on them and computes
// the toolpath of a hole operation. The operations themselves are made by CMopMan.

#include <vector>

#include "machining/mop.h"
#include "managers/MopRequest.h"
#include "managers/MopServices.h"
#include "managers/TurnServices.h"

class CMopMan;

enum : int {
  CMD_DRILLING = 32954,
  CMD_TAPPING = 32955,
  CMD_BORING = 32957,
  CMD_REVERSE_BORING = 32959,
  CMD_DRILLING_METHODS = 32988,
  CMD_TURN_DRILLING = 33324,
  CMD_TURN_TAPPING = 33325,
  CMD_TURN_BORING = 33326,
  CMD_TURN_REVERSE_BORING = 33327,
};

// The Drilling Methods pop-up menu.
enum : int { MOP_MENU_DRILL = 296 };

class CDrillMan {
public:
  CDrillMan();
  CDrillMan(MopDocument *doc, TurnDocument *turnDoc, MopSheets *sheets, TurnDrivers *drivers);
  virtual ~CDrillMan();
  CDrillMan(const CDrillMan &) = delete;
  CDrillMan &operator=(const CDrillMan &) = delete;
  void SetMillingManager(CMopMan *mopMan) { mopMan_ = mopMan; }

  virtual void InitDefaultParameters();
  // The default blocks of a type (100, 110, 120, 130; the lathe manager 111-114) and unit mode:
  // the cycle output is untouched for another type; the engage/retract block always.
  void GetDefaultBlocks(int unit, int type, HoleCycleParams **cycle, HoleEngRetParams **engRet);

  // Command handler of a hole command.
  void OnHoleCommand(int commandId);
  // The Drilling Methods pop-up (milling manager only): the four hole commands.
  void OnDrillingMethods();
  static const MopMenuItem *MethodsMenu(int *count);
  // The command table of this manager's four hole commands (the update handler shared with the
  // turning commands): false for an id this manager does not serve.
  bool OnCommand(int commandId);
  bool OnUpdate(int commandId, bool *enabled);
  // The create function: 1 sheet open, -2 refused (shown), -1 no height of the first region, -7.
  int CreateHoleOperation(int commandId, HoleCycleParams *cycle, HoleEngRetParams *engRet, ClearancePlane *clearance,
                          MopFeeds *feeds, MopRegionList *regions, Mop **op, int *generated);
  int EditHoleOperation(Mop **op);
  // The toolpath of a hole operation of this manager's types; 0 or a status.
  int GenerateHoleOperation(Mop *op);

  // The message of a refused tool for a type; 0 when the tool serves it.
  static int CheckTool(int type, const ToolRef *tool);
  // The name of a new operation by the cycle's sub-type; false (name untouched) for a code
  // without one.
  static bool CycleOperationName(int type, const HoleCycleParams &cycle, char *name, size_t size);
  // The command of this manager's type, 0 for another.
  int CommandOfType(int type) const;
  bool Lathe() const { return lathe_; }
  int OpenRequestCount() const { return static_cast<int>(requests_.size()); }

protected:
  CDrillMan(bool lathe, MopDocument *doc, TurnDocument *turnDoc, MopSheets *sheets, TurnDrivers *drivers);
  void FillDefaults(bool sortFields);
  int TypeIndex(int type) const;

  bool lathe_ = false;
  MopDocument *doc_ = nullptr;
  TurnDocument *turnDoc_ = nullptr;
  MopSheets *sheets_ = nullptr;
  TurnDrivers *drivers_ = nullptr;
  CMopMan *mopMan_ = nullptr;
  HoleCycleParams cycle_[4][2]{};
  HoleEngRetParams engRet_[2]{};
  std::vector<MopRequest *> requests_;
};

class CTurnDrillMan : public CDrillMan {
public:
  CTurnDrillMan();
  CTurnDrillMan(MopDocument *doc, TurnDocument *turnDoc, MopSheets *sheets, TurnDrivers *drivers);
  void InitDefaultParameters() override;
  int GenerateTurnDrilling(Mop *op) { return GenerateHoleOperation(op); }
  // The name of the cycle sub-type chosen in the sheet, written into `name`; untouched for a
  // code without one or a command of another manager.
  static void GetCycleOperationName(const MopRequest *request, char *name, size_t size);
};
