/*
 * Sorts the added objects into two freshly cleared lists before finishing the command immediately.
 */
#include "model/CAddObjectsStep.h"

CAddObjectsStep::CAddObjectsStep(CommandContext *context, const ObjectList &added) : CInteractiveCommand(context, 0) {
  ClearAllLists();
  MDataBase::SortByType(added, &m_addedCurves, &m_addedSurfaces);
  FinishWithOperations(false);
}
