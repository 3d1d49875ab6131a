#pragma once
// Delete Layer: takes a range of layers out of the document's layer list together with the
// objects on them, as one undoable command. Layers are handled from the last to the first; the
// dependency question is asked once per layer that holds objects; a layer keeps its place while
// objects that operations use stay on it; layer 0 is never taken out (its objects go). Each layer
// taken out is kept, with the list position it left, until undo puts it back there. Recall does
// not repeat the command.

#include <vector>

#include "model/CInteractiveCommand.h"

class CLayer;
class CLayerList;

constexpr int ID_DELETE_LAYER = 33179;

class CDeleteLayerCmd : public CInteractiveCommand {
public:
  // Deletes the layers first..last of the model's layer list at once (the range is clipped to
  // the list; first above last deletes nothing). The history owns the command when it recorded
  // a change.
  CDeleteLayerCmd(CommandContext *context, int first, int last);
  // Frees the layers it holds out of the list.
  ~CDeleteLayerCmd() override;

  // Layers back at their positions (last taken out first), then the objects.
  void Undo() override;
  // The objects to the trash again, then the layers out again.
  void Redo() override;

  int GetRemovedLayerCount() const { return m_removedLayers; }

private:
  struct LayerRecord {
    CLayer *layer;
    int position;   // the list position it left
    bool out;       // out of the list (owned here)
  };

  void Reset();
  void Execute();
  CLayerList *Layers() const;

  int m_first;
  int m_last;
  int m_removedLayers = 0;
  std::vector<LayerRecord> m_layerRecords;   // in the order the layers were taken out
};
