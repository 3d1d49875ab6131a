#include "model/CEditCmdTarget.h"

#include "model/CEditCommands.h"
#include "model/CTransformCommands.h"
#include "model/MDataBase.h"
#include "model/MDataBaseClipBoard.h"
#include "model/ModelHost.h"

const CommandEntry<CEditCmdTarget> CEditCmdTarget::kCommands[10] = {
    {ID_TRANSFORM_ORIENT, &CEditCmdTarget::OnStart, &CEditCmdTarget::HasObjects},
    {ID_TRANSFORM_LOCATE, &CEditCmdTarget::OnStart, &CEditCmdTarget::HasObjects},
    {ID_TRANSFORM_MOVE, &CEditCmdTarget::OnStart, &CEditCmdTarget::HasObjects},
    {ID_TRANSFORM_ROTATE, &CEditCmdTarget::OnStart, &CEditCmdTarget::HasObjects},
    {ID_TRANSFORM_ROTATE_3_POINTS, &CEditCmdTarget::OnStart, &CEditCmdTarget::HasObjects},
    {ID_TRANSFORM_SCALE, &CEditCmdTarget::OnStart, &CEditCmdTarget::HasObjects},
    {ID_TRANSFORM_MIRROR, &CEditCmdTarget::OnStart, &CEditCmdTarget::HasObjects},
    {ID_EDIT_CUT, &CEditCmdTarget::OnStart, &CEditCmdTarget::HasSelection},
    {ID_EDIT_COPY, &CEditCmdTarget::OnStart, &CEditCmdTarget::HasSelection},
    {ID_EDIT_PASTE, &CEditCmdTarget::OnStart, &CEditCmdTarget::HasClipboard},
};

CEditCmdTarget::CEditCmdTarget(CommandContext *context, TransformPages *pages) : m_context(context), m_pages(pages) {}

bool CEditCmdTarget::OnCommand(int id) {
  m_running = id;
  const bool known = commandRun(*this, kCommands, id);
  m_running = 0;
  return known;
}

bool CEditCmdTarget::OnUpdate(int id, bool *enabled) const { return commandUpdate(*this, kCommands, id, enabled); }

bool CEditCmdTarget::HasObjects() const {
  return !modelHost()->isBusy() && m_context->db != nullptr && m_context->db->GetObjectCount() > 0;
}

bool CEditCmdTarget::HasSelection() const { return !modelHost()->isBusy() && editHasSelection(m_context); }

bool CEditCmdTarget::HasClipboard() const {
  return !modelHost()->isBusy() && m_context->db != nullptr && !m_context->db->GetClipboard()->IsEmpty();
}

CInteractiveCommand *CEditCmdTarget::StartCommand(int id) {
  if (m_context->frame == nullptr || m_context->bar == nullptr) return nullptr;
  switch (id) {
  case ID_TRANSFORM_ORIENT: return new COrientGeometryCmd(m_context, id, m_pages);
  case ID_TRANSFORM_LOCATE: return new CLocateGeometryCmd(m_context, id, m_pages);
  case ID_TRANSFORM_MOVE: return new CMoveCmd(m_context, id, m_pages);
  case ID_TRANSFORM_ROTATE: return new CRotateCmd(m_context, id, m_pages);
  case ID_TRANSFORM_ROTATE_3_POINTS: return new CRotate3PointCmd(m_context, id);
  case ID_TRANSFORM_SCALE: return new CScaleCmd(m_context, id, m_pages);
  case ID_TRANSFORM_MIRROR: return new CMirrorCmd(m_context, id, m_pages);
  case ID_EDIT_CUT: return new CCopyCmd(m_context, 1);
  case ID_EDIT_COPY: return new CCopyCmd(m_context, 0);
  case ID_EDIT_PASTE: return new CPasteCmd(m_context);
  default: return nullptr;
  }
}

void CEditCmdTarget::DeleteSelection() {
  if (m_context->frame == nullptr || m_context->bar == nullptr || !editHasSelection(m_context)) return;
  const ObjectList removed = editSelectedObjects(m_context);
  new CAddObjectsCmd(m_context, nullptr, &removed);
}
