/*
 * Finds out through the model host whether machining operations use an object's trace, asks the
 * user about it, and passes replaced or removed curves on to the operations. The class keeps no
 * state: each call looks the use up again, so a curve has to be replaced or removed while its old
 * trace still exists. The list versions work object by object and send one hint to the views at
 * the end.
 */
#include "model/CMopDependencyChecker.h"

#include "host/StringTable.h"
#include "model/ModelHost.h"

namespace {

const MCurve *asCurve(const MObject *object) {
  if (object == nullptr || (object->GetType() & MODEL_TYPE_CURVE) == 0) return nullptr;
  return dynamic_cast<const MCurve *>(object);
}

void notifyRegionsChanged() { modelHost()->updateAllViews(MODEL_HINT_REGIONS_CHANGED, nullptr); }

}  // namespace

bool CMopDependencyChecker::IsTraceUsed(const Trace *trace) const {
  ModelHost *host = modelHost();
  return trace != nullptr && host->hasOperationManager() && host->isRegionUsedByOperations(trace);
}

bool CMopDependencyChecker::IsObjectUsed(const MObject *object) const {
  const MCurve *curve = asCurve(object);
  return curve != nullptr && IsTraceUsed(curve->GetTrace());
}

// The object's own in-use flag is enough, even when the host reports no operation for it; this
// lets graphic objects other than curves raise the question too.
bool CMopDependencyChecker::NeedsQuestion(const MObject *object) const {
  const auto *graphic = dynamic_cast<const MGraphic *>(object);
  return (graphic != nullptr && graphic->m_inUse) || IsObjectUsed(object);
}

int CMopDependencyChecker::Ask() const {
  const int answer = modelHost()->messageBox(StringTableGet(kMopDependencyQuestion), MODEL_BOX_YES_NO,
                                             MODEL_ICON_QUESTION);
  return answer == MODEL_ANSWER_YES ? MOP_CONFIRM_YES : MOP_CONFIRM_NO;
}

int CMopDependencyChecker::ConfirmObject(const MObject *object) const {
  return NeedsQuestion(object) ? Ask() : MOP_CONFIRM_NOT_USED;
}

int CMopDependencyChecker::ConfirmObjects(const ObjectList &list) const {
  for (const MObject *object : list) {
    if (NeedsQuestion(object)) return Ask();
  }
  return MOP_CONFIRM_NOT_USED;
}

bool CMopDependencyChecker::ReplaceCurve(const MObject *oldObject, const MObject *newObject, bool notify) const {
  const MCurve *newCurve = asCurve(newObject);
  // A used old object is certain to be a curve, which is why asCurve needs no null check below.
  if (!IsObjectUsed(oldObject) || newCurve == nullptr) return false;
  const bool changed =
      modelHost()->replaceRegionInOperations(asCurve(oldObject)->GetTrace(), newCurve->GetTrace());
  if (changed && notify) notifyRegionsChanged();
  return changed;
}

bool CMopDependencyChecker::ReplaceCurves(const ObjectList &oldList, const ObjectList &newList) const {
  bool changed = false;
  // Objects are paired by position; the surplus of the longer list is ignored.
  for (size_t i = 0; i < oldList.size() && i < newList.size(); ++i) {
    // The call stands left of the || so that it runs for each pair, even after an earlier one
    // changed something.
    changed = ReplaceCurve(oldList[i], newList[i], false) || changed;
  }
  if (changed) notifyRegionsChanged();
  return changed;
}

bool CMopDependencyChecker::RemoveCurve(MObject *object, bool notify) const {
  if (!IsObjectUsed(object)) return false;
  auto *curve = dynamic_cast<MCurve *>(object);
  // The flag is cleared even if the host then reports that no operation changed.
  curve->m_inUse = false;
  const bool changed = modelHost()->removeRegionFromOperations(curve->GetTrace());
  if (changed && notify) notifyRegionsChanged();
  return changed;
}

bool CMopDependencyChecker::RemoveCurves(const ObjectList &list) const {
  bool changed = false;
  for (MObject *object : list) changed = RemoveCurve(object, false) || changed;
  if (changed) notifyRegionsChanged();
  return changed;
}
