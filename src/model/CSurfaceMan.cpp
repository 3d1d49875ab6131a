#include "model/CSurfaceMan.h"

#include <iterator>

#include "core/geom.h"
#include "core/status.h"
#include "model/CCommandRegistry.h"
#include "model/CEditCommands.h"
#include "model/MDataBase.h"
#include "model/TargetDocument.h"

namespace {

const SurfaceCommandRow kSurfaceRows[] = {
    {ID_SURFACE_RECTANGULAR_PLANE, "Rectangular Plane", "CRectangularPlaneCmd", true},
    {ID_SURFACE_PLANE_FROM_CURVES, "Plane from Curves", "CSurfacePlaneFromCurvesCmd", true},
    {ID_SURFACE_EXTRUDED, "Extruded Surface from Curves", "CSurfaceExtrudedCmd", true},
    {ID_SURFACE_REVOLVED, "Surface of Revolution", "CSurfaceRevolvedCmd", true},
    {ID_SURFACE_RULED, "Surface by 2 Curves", "CSurfaceRuledCmd", true},
    {ID_SURFACE_COONS, "Surface by 4 Curves", "CSurfaceCoonsCmd", true},
    {ID_SURFACE_BILINEAR, "Bi-linear Surface from 4 Points", "CSurfaceBilinearCmd", true},
    {ID_SURFACE_PARTING_PLANE, "Parting Plane", "CPartingPlaneCmd", false},
    {ID_SURFACE_BOUNDING_BOX, "Bounding Box", nullptr, false},
};

const SurfaceCommandRow *findRow(int id) {
  for (const SurfaceCommandRow &row : kSurfaceRows) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

} // namespace

int CSurfaceMan::RowCount() { return int(std::size(kSurfaceRows)); }

const SurfaceCommandRow &CSurfaceMan::Row(int index) { return kSurfaceRows[index]; }

bool CSurfaceMan::NotBusy() const { return m_document != nullptr && !m_document->IsBusy(); }

bool CSurfaceMan::OnCommand(int id) {
  if (findRow(id) == nullptr) return false;
  if (m_document == nullptr || m_context == nullptr) return true;
  if (id == ID_SURFACE_BOUNDING_BOX) {
    AddBoundingBox();
    return true;
  }
  // The part is shown while a surface is built on it; the parting plane leaves it as it is.
  if (id != ID_SURFACE_PARTING_PLANE) m_document->SetHidePart(0);
  if (m_context->commands != nullptr) m_context->commands->Create(m_context, id);
  return true;
}

bool CSurfaceMan::OnUpdate(int id, bool *enabled) const {
  if (findRow(id) == nullptr) return false;
  const MDataBase *db = m_context != nullptr ? m_context->db : nullptr;
  bool on = NotBusy();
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
  const CViewInteractor *active = m_context->frame->GetActive();
  return active != nullptr && active->m_commandId == id;
}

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
