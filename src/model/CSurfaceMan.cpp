/*
 * Runs the surface menu: it recognises its own command ids, starts the commands and reports
 * whether they are enabled or checked. A fixed list of ids is joined once with the geometry
 * command table, and an id is looked up in the result first, so a foreign one yields false. Most
 * commands are started through the context's command registry, while Bounding Box is built here at
 * once from the model's extents.
 */
#include "model/CSurfaceMan.h"

#include <vector>

#include "core/geom.h"
#include "core/status.h"
#include "model/CCommandRegistry.h"
#include "model/CEditCommands.h"
#include "model/GeometryCommandTable.h"
#include "model/MDataBase.h"
#include "model/TargetDocument.h"

namespace {

// The surface menu: the commands' class, name and the part shown come from the geometry command
// table; Bounding Box is done here.
const struct {
  int id;
  bool checkedWhileRunning;
} kSurfaceRules[] = {
    {ID_SURFACE_RECTANGULAR_PLANE, true}, {ID_SURFACE_PLANE_FROM_CURVES, true}, {ID_SURFACE_EXTRUDED, true},
    {ID_SURFACE_REVOLVED, true},          {ID_SURFACE_RULED, true},             {ID_SURFACE_COONS, true},
    {ID_SURFACE_BILINEAR, true},          {ID_SURFACE_PARTING_PLANE, false},    {ID_SURFACE_BOUNDING_BOX, false},
};

// Built on the first call and then kept unchanged, so the references and pointers handed out by
// Row and findRow stay valid.
const std::vector<SurfaceCommandRow> &surfaceRows() {
  static const std::vector<SurfaceCommandRow> rows = [] {
    std::vector<SurfaceCommandRow> out;
    for (const auto &rule : kSurfaceRules) {
      const GeometryCommandRow *command = GeometryCommandTableFind(rule.id);
      if (command != nullptr && command->target == GEOMETRY_TARGET_SURFACE) {
        out.push_back({rule.id, command->name, command->commandClass, rule.checkedWhileRunning});
      } else {
        // An id that the geometry command table lacks, or files under another target, gets this
        // row, so a new rule needs a surface entry in that table.
        out.push_back({rule.id, "Bounding Box", nullptr, rule.checkedWhileRunning});
      }
    }
    return out;
  }();
  return rows;
}

const SurfaceCommandRow *findRow(int id) {
  for (const SurfaceCommandRow &row : surfaceRows()) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

} // namespace

int CSurfaceMan::RowCount() { return int(surfaceRows().size()); }

// The index must lie between 0 and RowCount() - 1.
const SurfaceCommandRow &CSurfaceMan::Row(int index) { return surfaceRows()[size_t(index)]; }

bool CSurfaceMan::NotBusy() const { return m_document != nullptr && !m_document->IsBusy(); }

bool CSurfaceMan::OnCommand(int id) {
  if (findRow(id) == nullptr) return false;
  // True means that the id belongs to this menu, not that a command was started.
  if (m_document == nullptr || m_context == nullptr) return true;
  if (id == ID_SURFACE_BOUNDING_BOX) {
    AddBoundingBox();
    return true;
  }
  // The part is shown while a surface is built on it; the parting plane leaves it as it is.
  const GeometryCommandRow *command = GeometryCommandTableFind(id);
  if (command != nullptr && command->shows == GEOMETRY_SHOWS_PART) m_document->SetHidePart(0);
  if (m_context->commands != nullptr && command != nullptr) {
    // The registry is asked by the start id taken from the row, the same one that OnUpdate tests
    // with Has.
    m_context->commands->Create(m_context, GeometryCommandTableStartId(*command));
  }
  return true;
}

bool CSurfaceMan::OnUpdate(int id, bool *enabled) const {
  if (findRow(id) == nullptr) return false;
  const MDataBase *db = m_context != nullptr ? m_context->db : nullptr;
  // Starts from the busy state, and the tests below can only switch the command off, never back
  // on. For a foreign id *enabled is left untouched.
  bool on = NotBusy();
  // A command not built yet (nothing registered under its id) stays greyed.
  if (const GeometryCommandRow *command = GeometryCommandTableFind(id);
      command != nullptr && m_context != nullptr && m_context->commands != nullptr &&
      !m_context->commands->Has(GeometryCommandTableStartId(*command))) {
    on = false;
  }
  if (id == ID_SURFACE_PARTING_PLANE) on = on && db != nullptr && db->GetObjectCount() > 0;
  if (id == ID_SURFACE_BOUNDING_BOX) on = on && db != nullptr && db->GetSurfaceCount() > 0;
  *enabled = on;
  return true;
}

bool CSurfaceMan::IsChecked(int id) const {
  const SurfaceCommandRow *row = findRow(id);
  if (row == nullptr || !row->checkedWhileRunning || m_context == nullptr || m_context->frame == nullptr) {
    return false;
  }
  // The check mark follows the interactor active in the frame, so it disappears without further
  // work when another one takes over.
  const CViewInteractor *active = m_context->frame->GetActive();
  return active != nullptr && active->m_commandId == id;
}

// Relies on OnCommand having tested the document and the context. Without a model it returns a
// status silently; a failed block or an empty surface list is also shown to the user.
int CSurfaceMan::AddBoundingBox() {
  MDataBase *db = m_context->db;
  if (db == nullptr) return ST_BAD_ARGS;
  BBox extents;
  db->GetExtents(&extents);
  const Point3 noMargin{0.0, 0.0, 0.0};
  GeomSet *set = nullptr;
  int status = geomCreateBlock(&extents, &noMargin, &set);
  if (status != ST_OK) {
    m_document->ShowErrorCode(status);
    return status;
  }
  const ObjectList surfaces = db->MakeSurfaces(set->meshes);
  // Released before the result is tested, so the success and failure paths both free the set.
  geomFree(&set);
  if (surfaces.empty()) {
    m_document->ShowErrorCode(ST_NO_MEMORY);
    return ST_NO_MEMORY;
  }
  if (m_context->history != nullptr) {
    new CAddObjectsCmd(m_context, &surfaces, nullptr);   // the history owns it
  } else {
    db->AddSurfaces(surfaces);
  }
  return ST_OK;
}
