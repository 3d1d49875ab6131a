#pragma once
// The turning stock dialogs in windows: each runs modally over the program's top window with
// OK, Cancel and Help, and on OK writes its values back (single precision). Cancel leaves them.

bool RunTurnCylinderStockDlg(double *R, double *L, double *r, double *l);
bool RunPartBoundTurnStockDlg(double *radial, double *axial);
bool RunTurnPartOffsetStockDlg(double *offset);
