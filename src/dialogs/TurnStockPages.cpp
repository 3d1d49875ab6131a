#include "dialogs/TurnStockPages.h"

const char *const kTurnCylinderStockTemplate = "TurnCylinderStockPage";
const char *const kPartBoundTurnStockTemplate = "PartBoundTurnStockPage";
const char *const kTurnPartOffsetStockTemplate = "TurnPartOffsetStockPage";
const char *const kTurnCylinderStockCaption = "Turn Cylinder Stock";
const char *const kPartBoundTurnStockCaption = "Part Bound Turn Cylinder Stock";
const char *const kTurnPartOffsetStockCaption = "Part Offset Stock";

namespace {

// Every arrow of the stock dialogs moves its value by this much, in either unit system.
constexpr double kStockStep = 0.1;

PageField edit(const char *control, const char *member, const char *spin, BoundKind bound) {
  PageField f;
  f.control = control;
  f.kind = FieldKind::FloatEdit;
  f.member = member;
  f.spin = spin;
  f.step = StepKind::Fixed;
  f.stepValue = kStockStep;
  f.bound = bound;
  return f;
}

// The dialog's one picture.
PageField picture(const char *control, int number) {
  PageField f;
  f.control = control;
  f.kind = FieldKind::Picture;
  f.member = "picture";
  f.pictures = {{0, number}};
  return f;
}

}  // namespace

std::vector<PageField> TurnCylinderStockFields() {
  return {edit("1441", "R", "2014", BoundKind::PositiveStepFloor),
          edit("1442", "L", "2012", BoundKind::PositiveStepFloor),
          edit("1440", "r", "2105", BoundKind::NotNegative),
          edit("2106", "l", "2107", BoundKind::NotNegative),
          picture("465", 465)};
}

std::vector<PageField> PartBoundTurnStockFields() {
  return {edit("1477", "radial", "2108", BoundKind::None), edit("1440", "axial", "2109", BoundKind::None),
          picture("763", 763)};
}

std::vector<PageField> TurnPartOffsetStockFields() {
  return {edit("2110", "offset", "2111", BoundKind::None), picture("762", 762)};
}

void TurnCylinderStockLoad(ParamPageModel *model, const TurnCylinderStockValues &values) {
  model->Set("R", values.R);
  model->Set("L", values.L);
  model->Set("r", values.r);
  model->Set("l", values.l);
  model->ComputeSteps(UNIT_MODE_MM);
}

TurnCylinderStockValues TurnCylinderStockRead(const ParamPageModel &model) {
  return {model.Get("R"), model.Get("L"), model.Get("r"), model.Get("l")};
}

void PartBoundTurnStockLoad(ParamPageModel *model, double radial, double axial) {
  model->Set("radial", radial);
  model->Set("axial", axial);
  model->ComputeSteps(UNIT_MODE_MM);
}

void PartBoundTurnStockRead(const ParamPageModel &model, double *radial, double *axial) {
  *radial = model.Get("radial");
  *axial = model.Get("axial");
}

void TurnPartOffsetStockLoad(ParamPageModel *model, double offset) {
  model->Set("offset", offset);
  model->ComputeSteps(UNIT_MODE_MM);
}

double TurnPartOffsetStockRead(const ParamPageModel &model) { return model.Get("offset"); }
