#pragma once
// The document's selection controller: the selection filter (object types and colours), the
// selection modes and their pickers, and the hand-over by which an interactive command borrows
// a picker to ask the user for objects. A command target with a table of id, handler and
// update rule.

#include <memory>
#include <string>

#include "model/CommandTable.h"
#include "model/MDataBase.h"

class CViewInteractor;
class CObjectPicker;
class CSelectAllPicker;
class CSelectNonePicker;
class ModelView;

// Command ids of the selection.
enum : int {
  ID_SELECT_POLYGON = 33029,
  ID_SELECT_RECTANGLE = 33030,
  ID_SELECT_SINGLE = 33031,
  ID_SELECT_ALL = 33032,
  ID_SELECT_NONE = 33033,
  ID_SELECT_HOLES = 33186,
};

// Selection modes.
enum : int {
  SELECT_MODE_NONE = 1,
  SELECT_MODE_SINGLE = 2,
  SELECT_MODE_RECTANGLE = 8,
  SELECT_MODE_POLYGON = 16,
  SELECT_MODE_ALL = 256,
};

// Pick mask bits.
enum : int {
  PICK_ONE = 2,         // one object, then the pick is complete
  PICK_TOGGLE = 4,      // go on picking and toggle, until the right button
  PICK_WINDOW = 8,
  PICK_POLYGON = 16,
  PICK_MODE = 0x10000000,   // a mode picker's mask
};

// Cursor ids of the pickers.
enum : int {
  CURSOR_PICK = 133,
  CURSOR_PICK_WINDOW = 158,
  CURSOR_PICK_POLYGON = 159,
  CURSOR_PICK_CIRCLE = 160,
};

constexpr int SELECTION_COLOURS = 48;
constexpr int SELECTION_ENTRIES = 10;
constexpr int SELECTION_PICKERS = 6;

// What the selection needs of the window side. The headless default has no dialogs: the list
// of candidates answers with the nearest one.
class SelectionUi {
public:
  virtual ~SelectionUi() = default;
  // The command bar's history.
  virtual void appendHistory(const std::string & /*text*/) {}
  // The modal "Selections" list at the cursor: index of the chosen candidate, -1 when closed.
  virtual int chooseCandidate(ModelView * /*view*/, int /*x*/, int /*y*/, const ObjectList & /*candidates*/) {
    return 0;
  }
  // The modeless pick sheet with the Select Holes page.
  virtual void openSelectHoles(int /*captionId*/, int /*helpId*/) {}
  // Restarts the last command of the command history; false when there is none.
  virtual bool repeatLastCommand() { return false; }
};

class CSelectionMan {
public:
  // The hole-selection defaults follow the document's unit.
  explicit CSelectionMan(bool inchDocument = false, SelectionUi *ui = nullptr);
  ~CSelectionMan();
  CSelectionMan(const CSelectionMan &) = delete;
  CSelectionMan &operator=(const CSelectionMan &) = delete;

  // Filter.
  void InitFilter();
  void ClearColorFilter();
  int SetColorMark(int slot);
  // *count <= 0: no colour filter; otherwise flags[slot] = 1 for every marked slot (the caller
  // clears the array) and *count = 48.
  void TakeColorMask(int *count, int flags[SELECTION_COLOURS]) const;
  int ComputeTypeMask();
  void ApplyPickMode();

  // Modes.
  void Init();
  void CreatePickInteractors();
  void SetMode(int mode);
  void SetModeNow(int mode);
  void BeginMode();
  void RestoreMode();

  // Requests of interactive commands.
  void BeginPick(int mask, CViewInteractor *requester);
  void BeginPickFiltered(int mask, int filterMask, CViewInteractor *requester);
  void Activate(int mask);
  void InstallInteractor(CViewInteractor *picker);
  void PickAt(ModelView *view, int x, int y, const Point3 &point);
  void RestoreInteractor();
  // A copy of the current requester picker's pick list; null when it is empty.
  std::unique_ptr<ObjectList> GetPickedObjects() const;
  void EndPick(bool unhighlight);

  bool OnCommand(int id);
  bool OnUpdate(int id, bool *enabled) const;

  SelectionUi *Ui() const { return m_pUi; }
  CObjectPicker *RequesterPicker(int i) const { return m_requesters[i].get(); }
  CObjectPicker *ModePicker(int mode) const;
  CSelectAllPicker *LastSelectAll() const { return m_lastAll.get(); }
  CSelectNonePicker *LastSelectNone() const { return m_lastNone.get(); }

  std::string m_entryNames[SELECTION_ENTRIES];
  int m_entryBits[SELECTION_ENTRIES] = {};
  int m_colourMarks[SELECTION_COLOURS] = {};
  int m_colourCount = -1;
  uint8_t m_entryEnabled[SELECTION_ENTRIES] = {};
  int m_entryCount = 6;
  double m_holeMinRadius = 0.0;
  double m_holeMaxRadius = 6.0;
  int m_holeUseRange = 0;
  int m_reserved = 768;
  int m_holeLocation = 0;   // 0 entire model, 1 co-planar to the machining CSYS
  int m_acceptedMasks[SELECTION_PICKERS] = {};
  int m_previousMode = SELECT_MODE_SINGLE;
  int m_mode = SELECT_MODE_SINGLE;
  int m_activeFilterMask = 0;
  int m_typeMask = 0;
  int m_current = -1;   // requester picker in use
  uint8_t m_initialised = 0;
  CViewInteractor *m_pRemembered = nullptr;

private:
  void OnSelectSingle() { SetMode(SELECT_MODE_SINGLE); }
  void OnSelectRectangle() { SetMode(SELECT_MODE_RECTANGLE); }
  void OnSelectPolygon() { SetMode(SELECT_MODE_POLYGON); }
  void OnSelectAll() { SetModeNow(SELECT_MODE_ALL); }
  void OnSelectNone() { SetModeNow(SELECT_MODE_NONE); }
  void OnSelectHoles();
  bool CanSelectHoles() const;
  void StartMode(bool restore);
  void FreePickers();

  SelectionUi *m_pUi;
  std::unique_ptr<CObjectPicker> m_requesters[SELECTION_PICKERS];
  std::unique_ptr<CObjectPicker> m_modePickers[3];
  std::unique_ptr<CSelectAllPicker> m_lastAll;
  std::unique_ptr<CSelectNonePicker> m_lastNone;

  static const CommandEntry<CSelectionMan> kCommands[6];
};
