#pragma once
// The lathe set-up pages as models over page tables:
// - Turning Machine Setup: the maximum spindle speed, the tool change position and the travel
//   limits of the document's MachineDef (X and Z). The machine changes only on OK, and only
//   when the speed is above 0; Cancel copies back the record as it was when the page opened.
// - Set Machining Coordinate Sytem: places the origin of the "MCS" entry on the lathe's Z axis,
//   live: every choice writes the entry at once and Cancel writes back the frame of the opening.
// - The milling Machine Setup page and the earlier Set MCS page, which no command opens.

#include <vector>

#include "app/ParamPageModel.h"
#include "core/bs.h"
#include "machining/Machine.h"

// Page ids (help topics), templates and texts.
enum : int {
  TURN_MACHINE_SETUP_PAGE = 1407,
  TURN_SET_MCS_PAGE = 1408,
  MACHINE_SETUP_PAGE = 1347,
  TURN_SETUP_MSG_INVALID_INPUTS = 62511,   // "Invalid inputs. Please check parameters for zero and negative values."
  TURN_SETUP_HINT_REDRAW = 0,
  TURN_SETUP_HINT_MACHINE = 156,
};
extern const char *const kTurnMachineSetupTemplate;
extern const char *const kTurnSetMCSTemplate;
extern const char *const kMachineSetupTemplate;
extern const char *const kSetTurnMCSTemplate;
extern const char *const kTurnMachineSetupPageCaption;   // "Turning Machine Setup"
extern const char *const kTurnSetMCSPageCaption;         // "Set Machining Coordinate Sytem"
extern const char *const kMachineSetupPageCaption;       // "Machine Setup"

// ---------------------------------------------------------------------------------------------
// Turning Machine Setup.

std::vector<PageField> TurnMachineSetupFields();

// The page's rules over a model of TurnMachineSetupFields() (the page's own; not owned).
class TurnMachineSetup {
public:
  // Copies the whole record and loads the seven values (single precision, the speed whole).
  TurnMachineSetup(MachineDef *machine, ParamPageModel *model);
  ParamPageModel &Model() { return *model_; }
  const MachineDef &Saved() const { return saved_; }
  // OK after the exchange: 0 with the seven values written, or TURN_SETUP_MSG_INVALID_INPUTS
  // (the record untouched) for a speed of 0 or less.
  int OK();
  // The record as it was when the page opened.
  void Cancel();

private:
  MachineDef *machine_;
  MachineDef saved_;
  ParamPageModel *model_;
};

// ---------------------------------------------------------------------------------------------
// Set Machining Coordinate Sytem.

// Modes and sides of the page.
enum : int { TURN_MCS_STOCK_BOX = 0, TURN_MCS_PART_BOX = 1, TURN_MCS_PICK = 2 };
enum : int { TURN_MCS_RIGHT_MOST = 0, TURN_MCS_LEFT_MOST = 1 };
// Its pictures.
enum : int {
  TURN_MCS_PICTURE_STOCK_RIGHT = 798,
  TURN_MCS_PICTURE_STOCK_LEFT = 799,
  TURN_MCS_PICTURE_PART_RIGHT = 801,
  TURN_MCS_PICTURE_PICK = 802,
  TURN_MCS_PICTURE_PART_LEFT = 803,
};

// What the page is opened on: the frame of the "MCS" entry and the boxes in world coordinates.
struct TurnMcsInputs {
  PlaneFrame mcs{};
  bool hasPart = false;
  BBox part{};
  bool hasStock = false;
  BBox stock{};
};

// Where the page writes: the "MCS" entry and the views.
class TurnMcsTarget {
public:
  virtual ~TurnMcsTarget() = default;
  virtual void SetMcsFrame(const PlaneFrame &frame) = 0;
  virtual void UpdateViews(int hint) = 0;
};

// The smallest and largest Z of a world box in a frame (its eight corners).
void TurnMcsBoxZ(const BBox &box, const PlaneFrame &frame, double *minZ, double *maxZ);

std::vector<PageField> TurnSetMCSFields();

// The page's rules over a model of TurnSetMCSFields() made with Hooks().
class TurnSetMCS {
public:
  // Saved copy and working frame from the entry, the boxes in the working frame.
  TurnSetMCS(const TurnMcsInputs &inputs, TurnMcsTarget *target);
  TurnSetMCS(const TurnSetMCS &) = delete;
  TurnSetMCS &operator=(const TurnSetMCS &) = delete;
  // The hooks the page's model runs with (they call this object).
  PageHooks Hooks();
  // Loads the model: Z = the entry's origin Z, mode Pick. The target is not written.
  void Attach(ParamPageModel *model);
  ParamPageModel &Model() { return *model_; }

  // A box choice or a side: the origin goes to the box's right or left end along the working
  // frame's Z axis; Pick changes nothing.
  void ChooseBox();
  // The Z value (typed, stepped or picked): the origin becomes (0, 0, Z).
  void TakeZ();
  // The entry as it was when the page opened.
  void Cancel();
  const PlaneFrame &Saved() const { return saved_; }

private:
  // The table's change hook: a changed Z is taken, anything else is a choice.
  void changed();
  void setPicture();
  void write(const Point3 &origin);

  TurnMcsTarget *target_;
  PlaneFrame saved_, working_;
  double partMinZ_ = 0, partMaxZ_ = 0, stockMinZ_ = 0, stockMaxZ_ = 0;
  double lastZ_ = 0;
  bool hasPart_ = false, hasStock_ = false;
  ParamPageModel *model_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The milling Machine Setup page (opened by no command): every change goes into the record. Its
// pick buttons are not modelled.

enum : int { MACHINE_AXIS_X = 0, MACHINE_AXIS_Y = 1, MACHINE_AXIS_SPECIFY = 2 };

std::vector<PageField> MachineSetupFields();

// The page's rules over a model of MachineSetupFields() made with Hooks().
class MachineSetup {
public:
  explicit MachineSetup(MachineDef *machine) : machine_(machine) {}
  MachineSetup(const MachineSetup &) = delete;
  MachineSetup &operator=(const MachineSetup &) = delete;
  PageHooks Hooks();
  // Loads the model from the record.
  void Attach(ParamPageModel *model);
  ParamPageModel &Model() { return *model_; }
  // The members into the record: type, tool change point, both rotary centres, the fourth axis
  // by its choice (X, Y or the typed direction) and the fifth axis.
  void Apply();

private:
  MachineDef *machine_;
  ParamPageModel *model_ = nullptr;
};

// The earlier form of the coordinate-system page (opened by no command): a face, a box and a
// typed or picked point X, Y, Z.
std::vector<PageField> SetTurnMCSFields();
