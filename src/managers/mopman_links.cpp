// The links between the operation managers.

#include "managers/mopman_links.h"

#include "managers/drillman.h"
#include "managers/mopman.h"
#include "managers/turnman.h"

// Routes operations outside the milling manager's own types to the manager of their class, and
// wires the managers together. Generation and editing both switch on mopGetClass and answer -2
// where the matching manager is absent; generation also refuses a null operation and tries the
// fallback for other classes.
int ManagerGenerators::GenerateOther(Mop *op) {
  if (!op) return -2;
  switch (mopGetClass(op)) {
    case MOP_CLASS_TURNING:
      return turn ? turn->GenerateTurnOperation(op) : -2;
    case MOP_CLASS_DRILLING:
      return drill ? drill->GenerateHoleOperation(op) : -2;
    case MOP_CLASS_TURN_DRILLING:
      return turnDrill ? turnDrill->GenerateTurnDrilling(op) : -2;
    default:
      return fallback ? fallback->GenerateOther(op) : -2;
  }
}

void mopLinkManagers(CMopMan *mopMan, CDrillMan *drill, CTurnMan *turn, CTurnDrillMan *turnDrill) {
  if (drill) drill->SetMillingManager(mopMan);
  if (turn) turn->SetMillingManager(mopMan);
  if (turnDrill) turnDrill->SetMillingManager(mopMan);
  if (!mopMan) return;
  mopMan->SetCycleNamer([](const MopRequest *request, char *name, size_t size) {
    CTurnDrillMan::GetCycleOperationName(request, name, size);
  });
  // The editor holds copies of the three pointers, so the managers must outlive it, and linking
  // has to be repeated when one is replaced.
  mopMan->SetOtherEditor([drill, turn, turnDrill](Mop **op) {
    switch (mopGetClass(*op)) {
      case MOP_CLASS_TURNING: return turn ? turn->EditTurnOperation(op) : -2;
      case MOP_CLASS_DRILLING: return drill ? drill->EditHoleOperation(op) : -2;
      case MOP_CLASS_TURN_DRILLING: return turnDrill ? turnDrill->EditHoleOperation(op) : -2;
      default: return -2;
    }
  });
}
