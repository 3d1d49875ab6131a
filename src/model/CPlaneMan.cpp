/*
 * Routes the construction plane's command ids through one table and carries the plane to and from
 * its binary record. OnCommand looks the id up and runs its handler, while OnUpdate asks the row's
 * NotBusy, so the commands are greyed while the host is busy. WritePlane and ReadPlane must keep
 * the same field order. ReadPlane builds a separate plane, which reaches m_current only through
 * SetPlane.
 */
#include "model/CPlaneMan.h"

#include <cmath>

#include "core/status.h"
#include "model/ModelHost.h"

const CommandEntry<CPlaneMan> CPlaneMan::kCommands[10] = {
    {ID_CPLANE_ORIGIN, &CPlaneMan::StartCommand, &CPlaneMan::NotBusy},
    {ID_CPLANE_ELEVATION, &CPlaneMan::StartCommand, &CPlaneMan::NotBusy},
    {ID_CPLANE_ROTATE, &CPlaneMan::StartCommand, &CPlaneMan::NotBusy},
    {ID_CPLANE_TO_VIEW, &CPlaneMan::StartCommand, &CPlaneMan::NotBusy},
    {ID_CPLANE_3_POINTS, &CPlaneMan::StartCommand, &CPlaneMan::NotBusy},
    {ID_CSYS_FROM_CPLANE, &CPlaneMan::StartCommand, &CPlaneMan::NotBusy},
    {ID_CPLANE_TO_OBJECT, &CPlaneMan::StartCommand, &CPlaneMan::NotBusy},
    {ID_CPLANE_X_AXIS, &CPlaneMan::StartCommand, &CPlaneMan::NotBusy},
    {ID_CSYS_MANAGER, &CPlaneMan::OnCsysManager, &CPlaneMan::NotBusy},
    {ID_CPLANE, &CPlaneMan::OnNothing, &CPlaneMan::NotBusy},
};

CPlaneMan::CPlaneMan(bool setDefault) {
  if (setDefault) {
    // Origin first, then the axes X (0,0,1), Y (1,0,0) and Z (0,1,0); Z is X cross Y, so the frame
    // stays right-handed.
    const double zx[12] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0};
    m_current.SetFrame(zx);
  }
}

int CPlaneMan::WritePlane(SafeWriter *file) const {
  double frame[12];
  m_current.GetFrame(frame);
  // The record is 8 + 4 + 8 + 8 + 12 * 8 = 124 bytes; the first failure stops the later writes.
  int st = binWriteDouble(file, m_current.m_spacing);
  if (st == ST_OK) st = binWriteInt32(file, m_current.m_divisions);
  if (st == ST_OK) st = binWriteDouble(file, m_current.m_extentX);
  if (st == ST_OK) st = binWriteDouble(file, m_current.m_extentY);
  for (int i = 0; i < 12 && st == ST_OK; ++i) st = binWriteDouble(file, frame[i]);
  return st == ST_OK ? ST_OK : STATUS_ERR(ST_WRITE_FAILED);
}

int CPlaneMan::ReadPlane(BinReader *file, std::unique_ptr<CPlaneGrid> *out) {
  auto plane = std::make_unique<CPlaneGrid>();
  double values[15];
  int32_t divisions = 0;
  int st = binReadDouble(file, &values[0]);
  if (st == ST_OK) st = binReadInt32(file, &divisions);
  // The divisions sit between values[0] and values[1] in the file, so the slots are spacing 0,
  // extents 1 and 2, frame 3 to 14.
  for (int i = 1; i < 15 && st == ST_OK; ++i) st = binReadDouble(file, &values[i]);
  if (st != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  for (double v : values) {
    // One NaN or infinity rejects the whole record before the plane is filled, and *out keeps what
    // it had.
    if (!std::isfinite(v)) return STATUS_ERR(ST_READ_FAILED);
  }
  plane->m_spacing = values[0];
  plane->m_divisions = divisions;
  plane->m_extentX = values[1];
  plane->m_extentY = values[2];
  plane->SetFrame(values + 3);
  *out = std::move(plane);
  return ST_OK;
}

void CPlaneMan::SetPlane(const CPlaneGrid *plane) {
  if (plane != nullptr) m_current = *plane;
}

bool CPlaneMan::OnCommand(int id) {
  // Handlers take no argument, so StartCommand reads the id from here; it is valid only during
  // commandRun.
  m_running = id;
  const bool known = commandRun(*this, kCommands, id);
  m_running = 0;
  return known;
}

bool CPlaneMan::OnUpdate(int id, bool *enabled) const { return commandUpdate(*this, kCommands, id, enabled); }

void CPlaneMan::StartCommand() { modelHost()->startCommand(m_running); }
void CPlaneMan::OnCsysManager() { modelHost()->showCsysManager(); }
bool CPlaneMan::NotBusy() const { return !modelHost()->isBusy(); }
