#pragma once
// Select Holes: what its page decides. The page selects the curves that stand for holes, the
// circles and other closed curves whose radius (for a curve that is not an arc or circle, the
// distance from its centroid to its start) lies in a range, optionally only the planar curves
// whose normal is parallel to the Z axis of the current machining coordinate system. Its settings
// live in the selection target between uses.

#include <string>

#include "app/ParamPageModel.h"
#include "model/MDataBase.h"

class CSelectionMan;

// Controls of the page template.
extern const char *const kHoleSelectUseRange;      // "1594"
extern const char *const kHoleSelectMinimum;       // "1600"
extern const char *const kHoleSelectMinimumSpin;   // "1601"
extern const char *const kHoleSelectMinimumPick;   // "1604"
extern const char *const kHoleSelectMaximum;       // "1570"
extern const char *const kHoleSelectMaximumSpin;   // "1571"
extern const char *const kHoleSelectMaximumPick;   // "1605"
extern const char *const kHoleSelectEntireModel;   // "1048"
extern const char *const kHoleSelectCoplanar;      // "1049"

enum : int { HOLE_LOCATION_ENTIRE_MODEL = 0, HOLE_LOCATION_COPLANAR = 1 };

class SelectByGeomModel {
public:
  // The page's members.
  float minRadius = 0;
  float maxRadius = 0;
  int useRange = 0;
  int location = HOLE_LOCATION_ENTIRE_MODEL;
  float unitStep = 1.0f;   // 1.0 in millimetres, 0.1 in inches

  // The settings of the selection target and the unit step of the document's unit mode.
  void Init(const CSelectionMan &selection, int unitMode);

  // The edits' texts ("%.6g", C locale) and their reading in the save direction: "" when taken,
  // else the message (the member keeps its value).
  std::string Text(bool maximum) const;
  std::string ReadText(bool maximum, const std::string &text);

  // The check box toggles the flag, the radios set the location.
  void ToggleRange() { useRange = useRange != 0 ? 0 : 1; }
  void SetLocation(int value) { location = value; }
  // A spin works on the member as it is: up adds the unit step; down subtracts it and holds the
  // minimum at 0 or more, the maximum at the minimum or more.
  void Spin(bool maximum, bool up);
  // A curve picked as a bound: its radius (0 for none, or for a curve without one).
  void TakePickedRadius(bool maximum, const ObjectList *picked);

  // Check states and enabling; the page marks itself modified.
  void UpdateControls(PageControls *controls) const;

  // The curves OK selects: those the type filter admits, with the range by radius (bounds
  // widened by 1e-6), with the location parallel to the frame's XY plane (normals only).
  ObjectList Matching(const MDataBase &db, int typeMask, const PlaneFrame &mcs) const;
  // The settings back into the selection target.
  void WriteBack(CSelectionMan *selection) const;
};

// The radius of a picked curve as a bound: its radius or centroid distance, 0 for a curve that
// has neither or for an object that is no curve.
double HoleSelectRadiusOf(const MObject *object);
