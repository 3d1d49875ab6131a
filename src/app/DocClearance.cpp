// The document's turning clearance sheets: the rules run in DocCommands (reopening on negative
// values, restamping, hint 54 on a change).
#include "app/DocCommands.h"
#include "app/keltDoc1.h"

int CKeltDoc::EditTurnClearance(ClearancePlane *od, ClearancePlane *id, ClearancePlane *face) {
  return Commands()->EditTurnClearancePlanes(od, id, face);
}

int CKeltDoc::EditTurnFaceClearance(ClearancePlane *face) { return Commands()->EditFaceClearancePlane(face); }
