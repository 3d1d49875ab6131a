#pragma once
// Before curves that machining operations machine are deleted or changed, the user is asked
// whether to go on; when the geometry is replaced or removed, the operations' region lists
// follow. Reaches the operation list and the message box through the model host.

#include "model/MDataBase.h"

// ConfirmObject(s) answers.
enum : int {
  MOP_CONFIRM_NOT_USED = 0,   // go on without asking
  MOP_CONFIRM_NO = 1,         // leave the used objects alone
  MOP_CONFIRM_YES = 2,        // go on, then remove or replace the curves in the operations
};

// String id of the question.
constexpr int kMopDependencyQuestion = 62077;

class CMopDependencyChecker {
public:
  bool IsTraceUsed(const Trace *trace) const;
  // Curves only: surfaces and other objects are never used.
  bool IsObjectUsed(const MObject *object) const;
  int ConfirmObject(const MObject *object) const;
  // One question for the whole list.
  int ConfirmObjects(const ObjectList &list) const;
  // Operations' regions follow a replaced curve; true when some list changed (hint 59 with notify).
  bool ReplaceCurve(const MObject *oldObject, const MObject *newObject, bool notify) const;
  bool ReplaceCurves(const ObjectList &oldList, const ObjectList &newList) const;
  // A removed curve leaves the operations' regions (and its in-use flag is cleared).
  bool RemoveCurve(MObject *object, bool notify) const;
  bool RemoveCurves(const ObjectList &list) const;

private:
  bool NeedsQuestion(const MObject *object) const;
  int Ask() const;
};
