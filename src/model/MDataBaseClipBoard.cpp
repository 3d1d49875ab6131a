#include "model/MDataBaseClipBoard.h"

#include "model/CMopDependencyChecker.h"

void MDataBaseClipBoard::Clear() {
  for (ObjectList *list : {&m_curves, &m_surfaces}) {
    for (MObject *object : *list) delete object;
    list->clear();
  }
}

// ---------------------------------------------------------------------------------------------
// The database's side: copy, cut and paste through its clipboard.

namespace {

// Clones of the objects onto the clipboard list; the sources whose clone went there are
// appended to `sources` when given. Objects without copyable geometry are left out.
void cloneOnto(const ObjectList &objects, ObjectList *clipboard, ObjectList *sources) {
  for (MObject *object : objects) {
    auto *graphic = dynamic_cast<MGraphic *>(object);
    MGraphic *clone = graphic != nullptr ? graphic->Clone() : nullptr;
    if (clone == nullptr) continue;
    clipboard->push_back(clone);
    if (sources != nullptr) sources->push_back(object);
  }
}

}  // namespace

MDataBaseClipBoard *MDataBase::GetClipboard() {
  if (!m_pClipboard) m_pClipboard = std::make_unique<MDataBaseClipBoard>();
  return m_pClipboard.get();
}

void MDataBase::CopyToClipboard() {
  MDataBaseClipBoard *clipboard = GetClipboard();
  clipboard->Clear();
  cloneOnto(m_selCurves.Objects(), &clipboard->m_curves, nullptr);
  cloneOnto(m_selSurfaces.Objects(), &clipboard->m_surfaces, nullptr);
}

void MDataBase::CopySelectionToClipboard(bool force, ObjectList *curves, ObjectList *surfaces) {
  MDataBaseClipBoard *clipboard = GetClipboard();
  clipboard->Clear();
  curves->clear();
  surfaces->clear();
  const struct {
    ObjectList selected;
    ObjectList *clipboard;
    ObjectList *sources;
    bool curves;
  } kinds[] = {{m_selCurves.Objects(), &clipboard->m_curves, curves, true},
               {m_selSurfaces.Objects(), &clipboard->m_surfaces, surfaces, false}};
  for (const auto &kind : kinds) {
    if (kind.curves) {
      SetHighlightSetB(nullptr, nullptr, &kind.selected);
    } else {
      SetHighlightSetA(nullptr, nullptr, &kind.selected);
    }
    ObjectList taken;
    for (MObject *object : kind.selected) {
      if (force || !m_pDependency->IsObjectUsed(object)) taken.push_back(object);
    }
    cloneOnto(taken, kind.clipboard, kind.sources);
  }
}

void MDataBase::PasteFromClipboard(ObjectList *curves, ObjectList *surfaces) {
  curves->clear();
  surfaces->clear();
  MDataBaseClipBoard *clipboard = GetClipboard();
  CLayer *active = GetActiveLayer();
  const struct {
    const ObjectList &held;
    ObjectList *out;
    bool curves;
  } kinds[] = {{clipboard->m_curves, curves, true}, {clipboard->m_surfaces, surfaces, false}};
  for (const auto &kind : kinds) {
    cloneOnto(kind.held, kind.out, nullptr);
    for (MObject *clone : *kind.out) static_cast<MGraphic *>(clone)->m_pLayer = active;
    if (kind.curves) {
      SetHighlightSetB(nullptr, nullptr, &kind.held);
    } else {
      SetHighlightSetA(nullptr, nullptr, &kind.held);
    }
  }
}
