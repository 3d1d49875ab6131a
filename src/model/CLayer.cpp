/*
 * Keeps the document's layers in an ordered list of owned raw pointers and turns them into
 * fixed-size file records and back. CLayer holds one layer's attributes and applies no list rules;
 * CLayerList adds those, passing names through UniqueName in Add, Rename and Merge and moving the
 * active flag with SetActive. Loading takes two steps: the static Read fills a vector that the
 * caller owns, then Merge moves its layers into the list. RemoveEmptyLayers and Merge point the
 * model's objects at a surviving layer before they free the old ones, so that order must stay.
 */
#include "model/CLayer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/status.h"
#include "import/ImportedAttributes.h"
#include "model/CDeleteLayerCmd.h"
#include "model/MDataBase.h"
#include "model/ModelHost.h"

namespace {

constexpr size_t kNameMax = kLayerNameField - 1;
constexpr uint8_t kDefaultColor[3] = {250, 10, 10};

std::string trimmed(const char *text) {
  std::string s = text != nullptr ? text : "";
  // The character goes in as unsigned char because isspace is undefined for negative values, which
  // UTF-8 bytes give where char is signed.
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t start = 0;
  while (start < s.size() && blank(static_cast<unsigned char>(s[start]))) ++start;
  return s.substr(start);
}

// Works byte by byte, so in the default "C" locale only a to z change and the bytes of multi-byte
// UTF-8 characters stay as they are.
std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Bytes to keep of a text of `length` bytes so that at most `limit` remain and no UTF-8
// character is split.
size_t cutLength(const char *text, size_t length, size_t limit) {
  if (length <= limit) return length;
  // text[cut] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the cut
  // lies inside a character and moves back. With a limit of 128 and a two-byte character at bytes
  // 127 and 128, byte 128 is a continuation, so the cut becomes 127 and the whole character goes.
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

// The field is cleared before the name is read, so the name must not point into the same field.
// Clearing it also supplies the NUL and leaves zeros, not old text, behind a shorter name.
void layerCopyName(char (&field)[kLayerNameField], const char *name) {
  std::memset(field, 0, sizeof field);
  if (name == nullptr) return;
  const size_t length = cutLength(name, std::strlen(name), kNameMax);
  std::memcpy(field, name, length);
}

// ---------------------------------------------------------------------------------------------
// CLayer

CLayer::CLayer(const char *name, bool active, bool visible, const uint8_t rgb[3], int value, bool selectable,
               bool imported) {
  SetAttributes(name, active, visible, rgb, value, selectable, imported);
}

void CLayer::SetAttributes(const char *name, bool active, bool visible, const uint8_t rgb[3], int value,
                           bool selectable, bool imported) {
  // The attributes are allocated once and then overwritten in place; this is also how a layer made
  // by the default constructor gets its first set. The colour pointer must give three bytes, as it
  // is copied without a null check.
  if (!m_attributes) m_attributes = std::make_unique<LayerAttributes>(LayerAttributes{});
  layerCopyName(m_attributes->name, name);
  m_attributes->active = active;
  m_attributes->visible = visible;
  std::memcpy(m_attributes->color, rgb, 3);
  m_attributes->value = value;
  m_attributes->selectable = selectable;
  m_attributes->imported = imported;
}

bool CLayer::GetAttributes(LayerAttributes *out) const {
  if (!m_attributes || out == nullptr) return false;
  *out = *m_attributes;
  return true;
}

void CLayer::SetName(const char *name) {
  if (m_attributes) layerCopyName(m_attributes->name, name);
}

const char *CLayer::GetName() const { return m_attributes ? m_attributes->name : ""; }

void CLayer::SetColor(const uint8_t rgb[3]) {
  if (m_attributes) std::memcpy(m_attributes->color, rgb, 3);
}

void CLayer::GetColor(uint8_t rgb[3]) const {
  if (m_attributes) std::memcpy(rgb, m_attributes->color, 3);
}

void CLayer::SetActiveFlag(bool active) {
  if (m_attributes) m_attributes->active = active;
}

void CLayer::SetVisibleFlag(bool visible) {
  if (m_attributes) m_attributes->visible = visible;
}

// The order of the fields is the file format and must match Read; imported comes before selectable
// here, the reverse of the SetAttributes parameters. The first failed write skips the rest, but
// bytes already handed to the writer are not taken back.
int CLayer::Write(SafeWriter *file) const {
  const LayerAttributes none{};
  const LayerAttributes &a = m_attributes ? *m_attributes : none;
  char name[kLayerNameField];
  layerCopyName(name, a.name);
  int st = binWriteBytes(file, name, sizeof name);
  if (st == ST_OK) st = binWriteInt32(file, a.active ? 1 : 0);
  if (st == ST_OK) st = binWriteInt32(file, a.visible ? 1 : 0);
  if (st == ST_OK) st = binWriteBytes(file, a.color, 3);
  if (st == ST_OK) st = binWriteInt32(file, a.value);
  if (st == ST_OK) st = binWriteInt32(file, a.imported ? 1 : 0);
  if (st == ST_OK) st = binWriteInt32(file, a.selectable ? 1 : 0);
  return st == ST_OK ? ST_OK : STATUS_ERR(ST_WRITE_FAILED);
}

int CLayer::Read(BinReader *file) {
  // Dropped first, so that a read which fails halfway leaves a layer without attributes instead of
  // the former ones.
  m_attributes.reset();
  char raw[kLayerNameField];
  int32_t active = 0, visible = 0, value = 0, imported = 0, selectable = 0;
  uint8_t color[3] = {0, 0, 0};
  int st = binReadBytes(file, raw, sizeof raw);
  if (st == ST_OK) st = binReadInt32(file, &active);
  if (st == ST_OK) st = binReadInt32(file, &visible);
  if (st == ST_OK) st = binReadBytes(file, color, 3);
  if (st == ST_OK) st = binReadInt32(file, &value);
  if (st == ST_OK) st = binReadInt32(file, &imported);
  if (st == ST_OK) st = binReadInt32(file, &selectable);
  // Nothing is stored until the whole record has been read. After that, any flag value other than
  // 0 counts as true.
  if (st != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  // The name ends at its NUL or at the field's end, whichever comes first.
  const size_t length = cutLength(raw, strnlen(raw, sizeof raw), kNameMax);
  std::string name(raw, length);
  SetAttributes(name.c_str(), active != 0, visible != 0, color, value, selectable != 0, imported != 0);
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// CLayerList

CLayerList::CLayerList() { Add("Default", true, true, kDefaultColor, 0, true, false); }

CLayerList::~CLayerList() {
  for (CLayer *layer : m_layers) delete layer;
}

// Counts the name itself and its numbered variants. For "Hole", the names "hole" and "HOLE(1)"
// match, while "Holes" and "Hole()" do not: the tail needs at least one character between its
// brackets.
int CLayerList::CountNameMatches(const char *name) const {
  const std::string given = upper(trimmed(name));
  int n = 0;
  for (const CLayer *layer : m_layers) {
    const std::string have = upper(trimmed(layer->GetName()));
    const bool sameLength = have.size() == given.size();
    const bool bracketed = have.size() > given.size() + 2 && have[given.size()] == '(' && have.back() == ')';
    if ((sameLength || bracketed) && have.compare(0, given.size(), given) == 0) ++n;
  }
  return n;
}

// The number in the tail is the count of matches: with "Hole" and "Hole(1)" in the list, "Hole"
// gives n = 2 and becomes "Hole(2)". A name without matches comes back trimmed and cut, but with
// no tail.
std::string CLayerList::UniqueName(const char *name) const {
  std::string result = trimmed(name);
  result.resize(cutLength(result.c_str(), result.size(), kNameMax));   // compared as it is stored
  const int n = CountNameMatches(result.c_str());
  if (n > 0) {
    // The tail must survive the cut to the field, or the name would not be unique.
    const std::string tail = "(" + std::to_string(n) + ")";
    // For a tail of three bytes such as "(2)", the base is cut to at most 125 bytes, so that both
    // fit in the 128 bytes of the field.
    result.resize(cutLength(result.c_str(), result.size(), kNameMax - tail.size()));
    result += tail;
  }
  return result;
}

bool CLayerList::Add(const char *name, bool active, bool visible, const uint8_t rgb[3], int value, bool selectable,
                     bool imported) {
  auto layer = std::make_unique<CLayer>(UniqueName(name).c_str(), active, visible, rgb, value, selectable, imported);
  // Taken before the layer is appended, so the order number equals its position at that moment: 0
  // for the first layer, 2 for the third.
  layer->m_index = GetCount();
  m_layers.push_back(layer.release());
  // SetActive clears the flag of the layer that was active until now. An inactive new layer leaves
  // the active one alone.
  if (active) SetActive(GetCount() - 1);
  return true;
}

CLayer *CLayerList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_layers[size_t(index)] : nullptr;
}

int CLayerList::IndexOf(const CLayer *layer) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (m_layers[size_t(i)] == layer) return i;
  }
  return -1;
}

bool CLayerList::NamesEqual(const char *a, const char *b) { return upper(trimmed(a)) == upper(trimmed(b)); }

int CLayerList::FindByName(const char *name, CLayer **out) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (NamesEqual(m_layers[size_t(i)]->GetName(), name)) {
      if (out != nullptr) *out = m_layers[size_t(i)];
      return i;
    }
  }
  // The output is cleared on a miss, so a caller may test the pointer instead of the index, as
  // AddImportedLayers does.
  if (out != nullptr) *out = nullptr;
  return -1;
}

bool CLayerList::GetAttributes(int index, LayerAttributes *out) const {
  const CLayer *layer = GetAt(index);
  return layer != nullptr && layer->GetAttributes(out);
}

void CLayerList::SetAttributes(int index, const char *name, bool active, bool visible, const uint8_t rgb[3],
                               int value, bool selectable, bool imported) {
  if (CLayer *layer = GetAt(index)) layer->SetAttributes(name, active, visible, rgb, value, selectable, imported);
}

// The layer's present name is still in the list while matches are counted, so renaming "Top" to
// "top" gives "top(1)".
void CLayerList::Rename(int index, const char *name) {
  if (CLayer *layer = GetAt(index)) layer->SetName(UniqueName(name).c_str());
}

void CLayerList::SetColor(int index, const uint8_t rgb[3]) {
  if (CLayer *layer = GetAt(index)) layer->SetColor(rgb);
}

void CLayerList::SetVisible(int index, bool visible) {
  if (CLayer *layer = GetAt(index)) layer->SetVisibleFlag(visible);
}

bool CLayerList::IsVisible(int index) const {
  const CLayer *layer = GetAt(index);
  return layer != nullptr && layer->IsVisible();
}

int CLayerList::GetActiveIndex() const {
  for (int i = 0; i < GetCount(); ++i) {
    if (m_layers[size_t(i)]->IsActive()) return i;
  }
  return -1;
}

CLayer *CLayerList::GetActive() const { return GetAt(GetActiveIndex()); }

CLayer *CLayerList::SetActive(int index) {
  // The flags are cleared before the index is checked: an index that names no layer leaves the
  // list with no active layer and returns null.
  for (CLayer *layer : m_layers) layer->SetActiveFlag(false);
  CLayer *layer = GetAt(index);
  if (layer != nullptr) layer->SetActiveFlag(true);
  return layer;
}

int CLayerList::GetIndexField(int index) const {
  const CLayer *layer = GetAt(index);
  return layer != nullptr ? layer->m_index : -1;
}

void CLayerList::SwapIndexFields(int i, int j) {
  CLayer *a = GetAt(i);
  CLayer *b = GetAt(j);
  if (a != nullptr && b != nullptr) std::swap(a->m_index, b->m_index);
}

int CLayerList::CountObjects(const CLayer *layer) const {
  MDataBase *model = modelHost()->model();
  return model != nullptr ? model->CountObjectsOnLayer(layer) : 0;
}

CLayer *CLayerList::RemoveAt(int index) {
  if (index <= 0 || index >= GetCount()) return nullptr;
  // Done while the layer is still in the list, so its own active flag is cleared too and it leaves
  // inactive.
  if (index == GetActiveIndex()) SetActive(0);
  CLayer *layer = m_layers[size_t(index)];
  m_layers.erase(m_layers.begin() + index);
  return layer;
}

bool CLayerList::Remove(CLayer *layer) {
  const int index = IndexOf(layer);
  if (index < 0) return false;
  // Unlike in RemoveAt, the layer leaves with its active flag as it was, because SetActive reaches
  // only layers still in the list. The layer is not deleted here.
  const bool wasActive = layer->IsActive();
  m_layers.erase(m_layers.begin() + index);
  if (wasActive && GetCount() > 0) SetActive(0);
  return true;
}

bool CLayerList::InsertAt(CLayer *layer, int index) {
  if (layer == nullptr) return false;
  // An index equal to the count is valid and appends with true. Beyond the range the layer is
  // still taken, so false means "not taken" only for a null layer.
  if (index < 0 || index > GetCount()) {
    m_layers.push_back(layer);
    return false;
  }
  m_layers.insert(m_layers.begin() + index, layer);
  return true;
}

void CLayerList::MoveObjectsOff(const std::vector<const CLayer *> &layers, CLayer *to) {
  MDataBase *model = modelHost()->model();
  if (model != nullptr && !layers.empty()) model->MoveObjectsToLayer(layers, to);
}

void CLayerList::RemoveEmptyLayers() {
  std::vector<const CLayer *> freed;
  // Runs from the tail so that erasing does not shift the indexes still to be visited, and stops
  // at 1 to keep layer 0. Without a model each count is 0, so only layer 0 stays.
  for (int i = GetCount() - 1; i >= 1; --i) {
    CLayer *layer = m_layers[size_t(i)];
    if (CountObjects(layer) == 0) {
      m_layers.erase(m_layers.begin() + i);
      freed.push_back(layer);
    }
  }
  // Trashed objects are not counted but still point at their layer.
  MoveObjectsOff(freed, GetAt(0));
  // Freed only after the move above, which needs the old pointers to find the objects lying on
  // these layers.
  for (const CLayer *layer : freed) delete layer;
  if (GetActiveIndex() < 0) SetActive(0);
}

int CLayerList::Write(SafeWriter *file) const {
  if (binWriteInt32(file, GetCount()) != ST_OK) return STATUS_ERR(ST_WRITE_FAILED);
  for (const CLayer *layer : m_layers) {
    if (layer->Write(file) != ST_OK) return STATUS_ERR(ST_WRITE_FAILED);
  }
  return ST_OK;
}

// The output is emptied at once and filled only when all records have been read, so a failure in
// the middle leaves it empty and the partial list is freed with the local vector.
int CLayerList::Read(BinReader *file, LayerVector *out) {
  out->clear();
  int32_t count = 0;
  if (binReadInt32(file, &count) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  if (count == 0) return ST_OK;
  // The count comes from the file, so it is checked against the record size before it sets the
  // size of the reservation.
  if (binCheckCount(file, count, kLayerRecordBytes) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  LayerVector layers;
  layers.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    auto layer = std::make_unique<CLayer>();
    if (layer->Read(file) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
    layers.push_back(std::move(layer));
  }
  *out = std::move(layers);
  return ST_OK;
}

int CLayerList::Merge(bool replace, LayerVector *read) {
  if (read == nullptr || read->empty()) return ST_OK;
  if (replace) {
    // The old pointers are copied because the move needs them before the layers are deleted.
    // Objects go to the first read layer, which heads the list once the loop below has appended
    // it.
    std::vector<const CLayer *> old(m_layers.begin(), m_layers.end());
    // Objects of the model (trashed ones too) must not keep pointers to the freed layers.
    MoveObjectsOff(old, read->front().get());
    for (CLayer *layer : m_layers) delete layer;
    m_layers.clear();
  } else {
    for (auto &layer : *read) layer->SetActiveFlag(false);
  }
  for (auto &layer : *read) {
    if (!layer->m_attributes) continue;
    // Each name is compared with the layers appended so far, so two read layers "A" and "a" end up
    // as "A" and "a(1)" in an otherwise empty list.
    layer->SetName(UniqueName(layer->GetName()).c_str());
    m_layers.push_back(layer.release());
  }
  // Frees the layers skipped for lack of attributes; the slots of those appended are already null.
  read->clear();
  if (GetActiveIndex() < 0) SetActive(0);
  return ST_OK;
}

int CLayerList::AddImportedLayers(const ImportedLayer *layers, int count, LayerVector *out) {
  out->clear();
  for (int i = 0; i < count && layers != nullptr; ++i) {
    const ImportedLayer &in = layers[i];
    const uint8_t rgb[3] = {in.red, in.green, in.blue};
    // One byte longer than the imported field, which may be filled to its end without a NUL.
    char name[sizeof in.name + 1];
    std::memcpy(name, in.name, sizeof in.name);
    name[sizeof in.name] = '\0';
    const bool visible = in.visible == 1;
    CLayer *existing = nullptr;
    const int index = FindByName(name, &existing);
    if (existing != nullptr) {
      // An update overwrites the whole set: the value becomes 0, and the active flag follows the
      // position, set for layer 0 and cleared for others.
      existing->SetAttributes(name, index == 0, visible, rgb, 0, true, true);
    } else {
      // The lookup covers this list but not the output, so two imported layers sharing a new name
      // both land there; Merge then gives the second a tail.
      out->push_back(std::make_unique<CLayer>(name, false, visible, rgb, 0, true, true));
    }
  }
  return ST_OK;
}

void CLayerList::OnDeleteLayer(CommandContext *context, int first, int last) {
  new CDeleteLayerCmd(context, first, last);   // owned by the history once it ends
}
