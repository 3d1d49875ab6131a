#pragma once
// What the command bar parsed from a typed line, and the typed-point conversion between the
// construction plane and model coordinates that commands apply to it.

#include <string>

#include "core/bs.h"
#include "model/CPlaneGrid.h"

// Input kinds of the command bar: one number, one parenthesised point, comma-separated numbers,
// several parenthesised points, nothing parsed, text.
enum : int {
  TYPED_NUMBER = 0,
  TYPED_POINT = 1,
  TYPED_VALUES = 2,
  TYPED_VALUES_ALT = 3,
  TYPED_POINTS = 4,
  TYPED_NONE = 5,
  TYPED_TEXT = 6,
};

constexpr int kTypedInputMaxValues = 124;

struct TypedInput {
  int kind = TYPED_NONE;
  int count = 0; // 0 .. kTypedInputMaxValues
  double values[kTypedInputMaxValues] = {};
  std::string text; // kind TYPED_TEXT

  // Appends a value; false (input unchanged) when the record is full.
  bool AddValue(double value);
};

// The model point of a construction-plane point: O + x X + y Y + z N, with Y = N x X (normalised
// when longer than 1e-14).
Point3 TypedPlaneToWorld(const CPlaneGrid &plane, const Point3 &planePoint);
// The plane coordinates (z 0) of a model point projected along the plane normal.
Point3 TypedWorldToPlane(const CPlaneGrid &plane, const Point3 &modelPoint);
// A typed point of kind TYPED_POINT or TYPED_VALUES with exactly two values becomes three values
// once: the plane point (x, y, 0) in model coordinates. Any other input is left alone, so a second
// call changes nothing.
void TypedPointToWorld(const CPlaneGrid &plane, TypedInput *input);
