#pragma once
// The links between the four operation managers: the milling manager's generator of the types it
// does not compute itself, its editor of those types and the namer of lathe hole operations.

#include "managers/MopServices.h"

class CMopMan;
class CDrillMan;
class CTurnMan;
class CTurnDrillMan;

// Drivers that hand the turning and hole types to their managers; other types go to `fallback`
// (or are refused with -2 without one).
class ManagerGenerators : public MopDrivers {
public:
  CDrillMan *drill = nullptr;
  CTurnMan *turn = nullptr;
  CTurnDrillMan *turnDrill = nullptr;
  MopDrivers *fallback = nullptr;
  int GenerateOther(Mop *op) override;
};

// Sets the managers' links to the milling manager and the milling manager's editor and namer.
void mopLinkManagers(CMopMan *mopMan, CDrillMan *drill, CTurnMan *turn, CTurnDrillMan *turnDrill);
