#pragma once
// The model's own clipboard of curve and surface objects for copy, cut and paste. It holds
// clones that belong to no database list (they keep the list state of their originals) and are
// never drawn or picked. The database owns one for its whole life.

#include "model/MDataBase.h"

class MDataBaseClipBoard {
public:
  MDataBaseClipBoard() = default;
  ~MDataBaseClipBoard() { Clear(); }
  MDataBaseClipBoard(const MDataBaseClipBoard &) = delete;
  MDataBaseClipBoard &operator=(const MDataBaseClipBoard &) = delete;
  const char *GetRuntimeClassName() const { return "MDataBaseClipBoard"; }

  // Deletes every object of both lists (with its geometry) and empties them.
  void Clear();
  bool IsEmpty() const { return m_curves.empty() && m_surfaces.empty(); }

  ObjectList m_curves;     // owned clones
  ObjectList m_surfaces;   // owned clones
};
