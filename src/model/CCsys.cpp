/*
 * Keeps the document's coordinate systems as a list of named, coloured frames, edits them by index
 * and moves them to and from the part file. The machine frame is found by position, two back from
 * the end, so later insertions go to the head or just before the last two entries. Loading takes
 * two steps: the static Read fills a separate vector and Merge then moves its entries into the
 * list, so a damaged section leaves the document as it was.
 */
#include "model/CCsys.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "core/status.h"
#include "model/ModelHost.h"
#include "model/ModelText.h"

const CsysFrame kCsysIdentity = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

namespace {

// The casts matter: isspace is undefined for a negative char. A name of blanks only gives an empty
// string.
std::string trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string upper(std::string s) {
  for (char &c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool isStandardName(const std::string &name) {
  return name == CCsysList::kWorldName || name == CCsysList::kMachineName;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CCsys

CCsys::CCsys(const char *name, bool visible, const uint8_t rgb[3], bool reserved, const double frame[12]) {
  m_type = MODEL_TYPE_CSYS;
  SetAttributes(name, visible, rgb, reserved, frame);
}

// A null frame leaves the stored one as it is; a new entry then holds twelve zeros, not the
// identity.
void CCsys::SetAttributes(const char *name, bool visible, const uint8_t rgb[3], bool reserved, const double *frame) {
  if (!m_frame) m_frame = std::make_unique<CsysFrame>(CsysFrame{});
  SetName(name);
  m_visible = visible;
  std::memcpy(m_color, rgb, 3);
  m_reserved = reserved;
  if (frame != nullptr) SetFrame(frame);
}

void CCsys::SetFrame(const double frame[12]) {
  if (!m_frame) m_frame = std::make_unique<CsysFrame>(CsysFrame{});
  std::copy(frame, frame + 12, m_frame->begin());
}

// Passing through the fixed field cuts a long name here already, so memory holds no more than a
// record can.
void CCsys::SetName(const char *name) {
  char field[kCsysNameField];
  modelCopyNameField(field, sizeof field, name);
  m_name = field;
}

int CCsys::Write(SafeWriter *file) const {
  char name[kCsysNameField];
  modelCopyNameField(name, sizeof name, m_name.c_str());
  // An entry without a frame is written with twelve zeros, which keeps the record at 129 + 4 + 3 +
  // 4 + 96 = 236 bytes.
  const CsysFrame &frame = m_frame ? *m_frame : CsysFrame{};
  int st = binWriteBytes(file, name, sizeof name);
  if (st == ST_OK) st = binWriteInt32(file, m_visible ? 1 : 0);
  if (st == ST_OK) st = binWriteBytes(file, m_color, 3);
  if (st == ST_OK) st = binWriteInt32(file, m_reserved ? 1 : 0);
  for (size_t i = 0; i < frame.size() && st == ST_OK; ++i) st = binWriteDouble(file, frame[i]);
  return st == ST_OK ? ST_OK : STATUS_ERR(ST_WRITE_FAILED);
}

// All values land in locals first; the members change only after the last double has passed, so a
// failed read leaves the entry untouched.
int CCsys::Read(BinReader *file) {
  char name[kCsysNameField];
  int32_t visible = 0, reserved = 0;
  uint8_t rgb[3];
  CsysFrame frame{};
  if (binReadBytes(file, name, sizeof name) != ST_OK || binReadInt32(file, &visible) != ST_OK ||
      binReadBytes(file, rgb, 3) != ST_OK || binReadInt32(file, &reserved) != ST_OK) {
    return STATUS_ERR(ST_READ_FAILED);
  }
  for (double &v : frame) {
    if (binReadDouble(file, &v) != ST_OK || !std::isfinite(v)) return STATUS_ERR(ST_READ_FAILED);
  }
  m_frame = std::make_unique<CsysFrame>(frame);
  m_name = modelNameFromField(name, sizeof name);
  m_visible = visible != 0;
  std::memcpy(m_color, rgb, 3);
  m_reserved = reserved != 0;
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// CCsysList

CCsysList::CCsysList(const uint8_t worldColor[3]) {
  std::memcpy(m_worldColor, worldColor, 3);
  // Each Add inserts at the head, so "WCS" must come first: "MCS" then lands at 0 and "WCS" at 1,
  // where GetMcsIndex gives 2 - 2 = 0.
  if (!Add(kWorldName, true, m_worldColor, false, kCsysIdentity.data()) ||
      !Add(kMachineName, true, kMachineColor, false, kCsysIdentity.data())) {
    modelHost()->messageBox("Failed to create World Coordinate System!", MODEL_BOX_OK, MODEL_ICON_ERROR);
  }
}

// The range check the index-based methods share: for a bad index the getters return a fallback and
// the setters do nothing.
CCsys *CCsysList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_entries[size_t(index)].get() : nullptr;
}

// Counts the entries that have this name, ignoring case, or this name plus a bracketed suffix. For
// "top", "Top" matches by its length 3 and "Top(1)" by the '(' at position 3; "Topside" fails both
// tests.
int CCsysList::CountNameMatches(const char *name) const {
  const std::string given = name != nullptr ? name : "";
  const std::string key = upper(trim(given));
  int n = 0;
  for (const auto &entry : m_entries) {
    const std::string &other = entry->GetName();
    const bool sameLength = other.size() == given.size();
    const bool bracketed = other.size() > given.size() + 2 && other[given.size()] == '(' && other.back() == ')';
    if (!sameLength && !bracketed) continue;
    if (upper(trim(other)).rfind(key, 0) == 0) ++n;
  }
  return n;
}

// The match count becomes the suffix: with "Top" and "Top(1)" present, "Top" turns into "Top(2)".
// Without a match the trimmed name stays bare.
std::string CCsysList::UniqueName(const char *name) const {
  std::string base = trim(name != nullptr ? name : "");
  const int n = CountNameMatches(base.c_str());
  if (n > 0) base += "(" + std::to_string(n) + ")";
  return base;
}

bool CCsysList::Add(const char *name, bool visible, const uint8_t rgb[3], bool reserved, const double frame[12]) {
  auto entry = std::make_unique<CCsys>(UniqueName(name).c_str(), visible, rgb, reserved, frame);
  // Every existing index moves up by one, while CCsys pointers stay valid because the vector holds
  // owners, not objects.
  m_entries.insert(m_entries.begin(), std::move(entry));
  return true;
}

bool CCsysList::AddFromCPlane(const char *name, const uint8_t *rgb, const double frame[12]) {
  return Add(name, true, rgb != nullptr ? rgb : m_worldColor, false, frame);
}

void CCsysList::Remove(int index) {
  const CCsys *entry = GetAt(index);
  if (entry == nullptr) return;
  if (isStandardName(entry->GetName())) {
    modelHost()->messageBox("Cannot delete the World Coordinate System!", MODEL_BOX_OK, MODEL_ICON_WARNING);
    return;
  }
  // Read before the erase, which frees the entry.
  const bool visible = entry->m_visible;
  m_entries.erase(m_entries.begin() + index);
  if (visible) modelHost()->updateAllViews(0, nullptr);
}

void CCsysList::Rename(int index, const char *name) {
  if (CCsys *entry = GetAt(index)) entry->SetName(UniqueName(name).c_str());
}

std::string CCsysList::GetName(int index) const {
  const CCsys *entry = GetAt(index);
  return entry != nullptr ? entry->GetName() : std::string();
}

bool CCsysList::GetColor(int index, uint8_t rgb[3]) const {
  const CCsys *entry = GetAt(index);
  if (entry == nullptr) return false;
  std::memcpy(rgb, entry->m_color, 3);
  return true;
}

void CCsysList::SetColor(int index, const uint8_t rgb[3]) {
  if (CCsys *entry = GetAt(index)) std::memcpy(entry->m_color, rgb, 3);
}

bool CCsysList::IsVisible(int index) const {
  const CCsys *entry = GetAt(index);
  return entry != nullptr && entry->m_visible;
}

void CCsysList::SetVisible(int index, bool visible) {
  if (CCsys *entry = GetAt(index)) entry->m_visible = visible;
}

void CCsysList::AlignWithCPlane(int index) {
  CCsys *entry = GetAt(index);
  if (entry == nullptr) return;
  entry->m_visible = true;
  ModelHost *host = modelHost();
  host->setHideGrid(0);
  host->setConstructionPlaneFrame(entry->GetFrame());
  host->updateAllViews(0, nullptr);
}

void CCsysList::SetViewToCsys(int index) {
  const CCsys *entry = GetAt(index);
  if (entry == nullptr) return;
  const double *f = entry->GetFrame();
  // Passes the origin, Y as the up vector and the reversed Z as the line of sight: (0, 1, 0) and
  // (0, 0, -1) for the identity frame.
  modelHost()->setViewToFrame({f[0], f[1], f[2]}, {f[6], f[7], f[8]}, {-f[9], -f[10], -f[11]});
}

const double *CCsysList::GetFrame(int index) const {
  const CCsys *entry = GetAt(index);
  return entry != nullptr ? entry->GetFrame() : nullptr;
}

void CCsysList::SetFrame(int index, const double frame[12]) {
  if (CCsys *entry = GetAt(index)) entry->SetFrame(frame);
}

void CCsysList::ResetMcs() { SetFrame(GetMcsIndex(), kCsysIdentity.data()); }

int CCsysList::Write(SafeWriter *file) const {
  if (binWriteInt32(file, GetCount()) != ST_OK) return STATUS_ERR(ST_WRITE_FAILED);
  for (const auto &entry : m_entries) {
    if (entry->Write(file) != ST_OK) return STATUS_ERR(ST_WRITE_FAILED);
  }
  return ST_OK;
}

int CCsysList::Read(BinReader *file, CsysVector *out) {
  // Emptied at once and filled only after the last record, so a failure midway hands over nothing.
  out->clear();
  int32_t count = 0;
  if (binReadInt32(file, &count) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  if (count == 0) return ST_OK;
  if (binCheckCount(file, count, kCsysRecordBytes) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  CsysVector read;
  read.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    auto entry = std::make_unique<CCsys>();
    if (entry->Read(file) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
    read.push_back(std::move(entry));
  }
  *out = std::move(read);
  return ST_OK;
}

std::unique_ptr<CCsys> CCsysList::MakeStandard(const char *name) const {
  const bool world = std::strcmp(name, kWorldName) == 0;
  return std::make_unique<CCsys>(name, true, world ? m_worldColor : kMachineColor, false, kCsysIdentity.data());
}

int CCsysList::Merge(bool replace, CsysVector *read) {
  // Comes before the clear below: even a replace keeps the present entries when the file brought
  // none.
  if (read == nullptr || read->empty()) return ST_OK;
  if (replace) {
    std::unique_ptr<CCsys> world, machine;
    m_entries.clear();
    for (auto &entry : *read) {
      // Taking an entry leaves a null slot. Only the first of each name is taken; a second "WCS"
      // stays and becomes "WCS(1)" below.
      if (entry->GetName() == kWorldName && !world) world = std::move(entry);
      else if (entry->GetName() == kMachineName && !machine) machine = std::move(entry);
    }
    // The operations take the machine frame from the entry before the last.
    m_entries.push_back(machine ? std::move(machine) : MakeStandard(kMachineName));
    m_entries.push_back(world ? std::move(world) : MakeStandard(kWorldName));
    for (auto &entry : *read) {
      if (!entry) continue;
      entry->SetName(UniqueName(entry->GetName().c_str()).c_str());
      // Inserting before the last two keeps file order: A, B gives A, B, "MCS", "WCS".
      m_entries.insert(m_entries.end() - 2, std::move(entry));
    }
  } else {
    for (auto &entry : *read) {
      if (isStandardName(entry->GetName())) continue;
      entry->SetName(UniqueName(entry->GetName().c_str()).c_str());
      // Head insertion reverses the file order: A, B ends as B, A, then the old entries.
      m_entries.insert(m_entries.begin(), std::move(entry));
    }
  }
  read->clear();
  return ST_OK;
}
