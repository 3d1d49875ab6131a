/*
 * Keeps the hole selection's radius range and location, and filters the database's curves by them.
 * Init loads the values from the selection manager, the edits, spins and picks change them, and
 * WriteBack returns them. Radii are held as float in between and as double in the manager.
 */
#include "dialogs/SelectByGeomModel.h"

#include <cmath>

#include "core/numtext.h"
#include "model/CSelectionMan.h"
#include "model/MObject.h"

const char *const kHoleSelectUseRange = "1594";
const char *const kHoleSelectMinimum = "1600";
const char *const kHoleSelectMinimumSpin = "1601";
const char *const kHoleSelectMinimumPick = "1604";
const char *const kHoleSelectMaximum = "1570";
const char *const kHoleSelectMaximumSpin = "1571";
const char *const kHoleSelectMaximumPick = "1605";
const char *const kHoleSelectEntireModel = "1048";
const char *const kHoleSelectCoplanar = "1049";

void SelectByGeomModel::Init(const CSelectionMan &selection, int unitMode) {
  minRadius = ParamToFloat(selection.m_holeMinRadius);
  maxRadius = ParamToFloat(selection.m_holeMaxRadius);
  useRange = selection.m_holeUseRange;
  location = selection.m_holeLocation;
  unitStep = float(ParamUnitStep(unitMode));
}

std::string SelectByGeomModel::Text(bool maximum) const {
  // Six significant digits: 12.3456789 is shown as "12.3457".
  return numtextString("%.6g", double(maximum ? maxRadius : minRadius));
}

std::string SelectByGeomModel::ReadText(bool maximum, const std::string &text) {
  double v = 0;
  // Infinity and NaN are refused too. The radius is then unchanged; an empty result means success.
  if (!numtextToDouble(text.c_str(), &v) || !std::isfinite(v)) return kEnterNumberText;
  (maximum ? maxRadius : minRadius) = ParamToFloat(v);
  return {};
}

void SelectByGeomModel::Spin(bool maximum, bool up) {
  float &value = maximum ? maxRadius : minRadius;
  if (up) {
    value += unitStep;
    return;
  }
  value -= unitStep;
  // Steps down are limited: a minimum of 0.05 less 0.1 becomes 0, and a maximum stops at the
  // minimum.
  if (!maximum && value < 0.0f) value = 0.0f;
  if (maximum && value < minRadius) value = minRadius;
}

double HoleSelectRadiusOf(const MObject *object) {
  // The type bit must be tested before the cast below, which is unchecked.
  if (object == nullptr || (object->GetType() & MODEL_TYPE_CURVE) == 0) return 0.0;
  Point3 centre{};
  const double r = static_cast<const MCurve *>(object)->GetCenterAndRadius(&centre);
  // The test is also false for NaN, so that gives 0 as well.
  return r > 0.0 ? r : 0.0;
}

void SelectByGeomModel::TakePickedRadius(bool maximum, const ObjectList *picked) {
  // Nothing picked keeps the old radius; otherwise only the first object counts, and one that is
  // no curve sets 0.
  if (picked == nullptr || picked->empty()) return;
  (maximum ? maxRadius : minRadius) = ParamToFloat(HoleSelectRadiusOf(picked->front()));
}

void SelectByGeomModel::UpdateControls(PageControls *controls) const {
  if (controls == nullptr) return;
  const bool range = useRange != 0;
  controls->SetChecked(kHoleSelectUseRange, range);
  for (const char *c : {kHoleSelectMinimum, kHoleSelectMinimumSpin, kHoleSelectMinimumPick, kHoleSelectMaximum,
                        kHoleSelectMaximumSpin, kHoleSelectMaximumPick}) {
    controls->EnableControl(c, range);
  }
  controls->SetChecked(kHoleSelectEntireModel, location == HOLE_LOCATION_ENTIRE_MODEL);
  // The complement of the line above, so exactly one of the two is ticked.
  controls->SetChecked(kHoleSelectCoplanar, location != HOLE_LOCATION_ENTIRE_MODEL);
  controls->SetModified();
}

ObjectList SelectByGeomModel::Matching(const MDataBase &db, int typeMask, const PlaneFrame &mcs) const {
  ObjectList curves = db.CurvesMatchingFilter(typeMask);
  // Each filter narrows the previous result; mcs matters only for the coplanar case.
  if (useRange != 0) curves = MDataBase::FindCurvesByRadius(double(minRadius), double(maxRadius), curves);
  if (location == HOLE_LOCATION_COPLANAR) curves = MDataBase::FindCurvesParallelToPlane(&mcs, curves);
  return curves;
}

void SelectByGeomModel::WriteBack(CSelectionMan *selection) const {
  if (selection == nullptr) return;
  selection->m_holeMinRadius = double(minRadius);
  selection->m_holeMaxRadius = double(maxRadius);
  selection->m_holeUseRange = useRange;
  selection->m_holeLocation = location;
}
