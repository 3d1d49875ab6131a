#pragma once
// Layers: every curve and surface lies on one (MGraphic::m_pLayer). The document's CLayerList
// holds at least layer 0 ("Default" or the first layer taken from a file) and at most one
// active layer, which receives new objects. Layer records are the body of the part file's layer
// section: an int32 count, then 152-byte records (name[129], int32 active, int32 visible, R, G,
// B bytes, int32 value, int32 imported, int32 selectable; little-endian).

#include <cstdint>
#include <memory>
#include <vector>

#include "core/fileio.h"
#include "model/MObject.h"

struct ImportedLayer;
struct CommandContext;

// Bytes of one layer record in the file, and the room of a name (128 bytes and a NUL).
constexpr int kLayerRecordBytes = 152;
constexpr int kLayerNameField = 129;

struct LayerAttributes {
  char name[kLayerNameField];   // at most 128 bytes, always NUL-terminated
  bool active;
  bool visible;
  uint8_t color[3];
  int value;
  bool selectable;
  bool imported;
};

// Copies a name into a name field: cut to 128 bytes without splitting a UTF-8 character,
// always NUL-terminated; null gives "".
void layerCopyName(char (&field)[kLayerNameField], const char *name);

class CLayer : public MObject {
public:
  // A record without attributes (the reader fills it).
  CLayer() = default;
  CLayer(const char *name, bool active, bool visible, const uint8_t rgb[3], int value, bool selectable,
         bool imported);
  const char *GetRuntimeClassName() const override { return "CLayer"; }

  void SetAttributes(const char *name, bool active, bool visible, const uint8_t rgb[3], int value,
                     bool selectable, bool imported);
  // False (out untouched) for a record without attributes.
  bool GetAttributes(LayerAttributes *out) const;
  void SetName(const char *name);
  const char *GetName() const;   // "" without attributes
  void SetColor(const uint8_t rgb[3]);
  void GetColor(uint8_t rgb[3]) const;
  bool IsActive() const { return m_attributes && m_attributes->active; }
  bool IsVisible() const { return m_attributes && m_attributes->visible; }
  void SetActiveFlag(bool active);
  void SetVisibleFlag(bool visible);

  // One record. Write: 0 or -17 (a record without attributes writes as an empty, hidden layer).
  // Read: 0, or -18 when the record is short (the layer then keeps no attributes).
  int Write(SafeWriter *file) const;
  int Read(BinReader *file);

  std::unique_ptr<LayerAttributes> m_attributes;
  int m_index = -1;   // order number; -1 for a layer made from attributes or read from a file
};

using LayerVector = std::vector<std::unique_ptr<CLayer>>;

class CLayerList {
public:
  // Makes layer 0: "Default", active, visible, selectable, colour 250, 10, 10.
  CLayerList();
  ~CLayerList();
  CLayerList(const CLayerList &) = delete;
  CLayerList &operator=(const CLayerList &) = delete;

  // Adds a layer at the tail under a unique name; makes it the only active layer when asked.
  bool Add(const char *name, bool active, bool visible, const uint8_t rgb[3], int value, bool selectable,
           bool imported);
  int GetCount() const { return int(m_layers.size()); }
  CLayer *GetAt(int index) const;
  int IndexOf(const CLayer *layer) const;
  // Index of the first layer whose name equals the given one (trimmed, any case); -1 for none.
  int FindByName(const char *name, CLayer **out) const;
  static bool NamesEqual(const char *a, const char *b);

  bool GetAttributes(int index, LayerAttributes *out) const;
  void SetAttributes(int index, const char *name, bool active, bool visible, const uint8_t rgb[3], int value,
                     bool selectable, bool imported);
  // Renames under a unique name, the layer itself counted.
  void Rename(int index, const char *name);
  void SetColor(int index, const uint8_t rgb[3]);
  void SetVisible(int index, bool visible);
  bool IsVisible(int index) const;

  int GetActiveIndex() const;
  CLayer *GetActive() const;
  // Clears every active flag, then sets the one of the layer at the index; returns that layer.
  CLayer *SetActive(int index);

  int GetIndexField(int index) const;
  void SwapIndexFields(int i, int j);

  // Curves and surfaces of the document's model on the layer (0 without a model).
  int CountObjects(const CLayer *layer) const;
  // Layers whose name is the given one, or it with a bracketed tail (trimmed, any case).
  int CountNameMatches(const char *name) const;

  // Takes a layer out (the caller owns it); null for index 0 or an index naming no layer.
  CLayer *RemoveAt(int index);
  bool Remove(CLayer *layer);
  // At the index (true), or at the tail for an index beyond the count (false). Takes the layer.
  bool InsertAt(CLayer *layer, int index);
  void RemoveEmptyLayers();
  // Delete Layer on the rows first..last: one undoable command in the context (whose model holds
  // this list).
  static void OnDeleteLayer(CommandContext *context, int first, int last);

  int Write(SafeWriter *file) const;
  // A new list of the file's layers in file order; no list (0) for a count of 0; -18, with no
  // list, for a damaged section.
  static int Read(BinReader *file, LayerVector *out);
  // Takes the read layers: replace frees the document's layers first (their objects move to the
  // new layer 0); otherwise the read layers lose their active flags. Each gets a unique name.
  int Merge(bool replace, LayerVector *read);
  // New layers for the imported ones whose names are not here; existing ones are updated.
  int AddImportedLayers(const ImportedLayer *layers, int count, LayerVector *out);

private:
  std::string UniqueName(const char *name) const;
  // Moves every object of the model that lies on one of the layers to `to`.
  static void MoveObjectsOff(const std::vector<const CLayer *> &layers, CLayer *to);

  std::vector<CLayer *> m_layers;   // owned
};
