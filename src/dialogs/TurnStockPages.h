#pragma once
// The turning stock dialogs as page tables: Turn Cylinder Stock (outer radius R, length L, bore
// radius r, bore depth l), Part Bound Turn Cylinder Stock (radial and axial offsets) and Part
// Offset Stock (offset distance). Members are single precision; every arrow steps 0.1, the up
// arrow adds. R and L never go to 0 or below (they become 0.1), r and l never below 0; the
// offsets have no bounds. The document's stock commands check the values and make the stock.

#include <vector>

#include "app/ParamPageModel.h"

// Dialog ids (help topics) and the templates of the three dialogs.
enum : int { TURN_STOCK_CYLINDER_DLG = 676, TURN_STOCK_PART_BOUND_DLG = 760, TURN_STOCK_PART_OFFSET_DLG = 761 };
extern const char *const kTurnCylinderStockTemplate;
extern const char *const kPartBoundTurnStockTemplate;
extern const char *const kTurnPartOffsetStockTemplate;
// Captions.
extern const char *const kTurnCylinderStockCaption;    // "Turn Cylinder Stock"
extern const char *const kPartBoundTurnStockCaption;   // "Part Bound Turn Cylinder Stock"
extern const char *const kTurnPartOffsetStockCaption;  // "Part Offset Stock"

// The four values of Turn Cylinder Stock.
struct TurnCylinderStockValues {
  double R = 0, L = 0, r = 0, l = 0;
};

std::vector<PageField> TurnCylinderStockFields();
std::vector<PageField> PartBoundTurnStockFields();
std::vector<PageField> TurnPartOffsetStockFields();

// Values into the members (narrowed to single precision) and back.
void TurnCylinderStockLoad(ParamPageModel *model, const TurnCylinderStockValues &values);
TurnCylinderStockValues TurnCylinderStockRead(const ParamPageModel &model);
void PartBoundTurnStockLoad(ParamPageModel *model, double radial, double axial);
void PartBoundTurnStockRead(const ParamPageModel &model, double *radial, double *axial);
void TurnPartOffsetStockLoad(ParamPageModel *model, double offset);
double TurnPartOffsetStockRead(const ParamPageModel &model);
