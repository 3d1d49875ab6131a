/*
 * Fills fixed-size name fields, turns percentages into colour bytes, and deletes the records held
 * by pointer arrays before clearing the arrays.
 */
#include "import/ImportedAttributes.h"

#include <cstdio>
#include <cstring>

#include "core/array.h"

void importedCopyName(char (&field)[254], const char *text) {
  std::memset(field, 0, sizeof field);
  // At most 253 characters are copied, so the zero fill always leaves a terminator; a null text
  // gives an empty field.
  if (text != nullptr) std::strncpy(field, text, sizeof field - 1);
}

void importedFreeAttributes(PtrArray *array) {
  if (array == nullptr) return;
  for (int i = 0; i < array->count; ++i) delete static_cast<ImportedObjectAttributes *>(array->data[i]);
  arrayClearPtr(array);
}

void importedFreeLayers(PtrArray *array) {
  if (array == nullptr) return;
  for (int i = 0; i < array->count; ++i) delete static_cast<ImportedLayer *>(array->data[i]);
  arrayClearPtr(array);
}

uint8_t importedColourFromPercent(int percent) {
  const int c = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  // The division truncates: 50 gives 12750 / 100 = 127, and values outside 0 to 100 are clamped
  // first.
  return static_cast<uint8_t>(c * 255 / 100);
}

void importedLevelLayerName(int level, char (&field)[254]) {
  std::memset(field, 0, sizeof field);
  std::snprintf(field, sizeof field, "Level (%d)", level);
}

void importedNameLevelLayers(PtrArray *attributes) {
  if (attributes == nullptr) return;
  for (int i = 0; i < attributes->count; ++i) {
    auto *record = static_cast<ImportedObjectAttributes *>(attributes->data[i]);
    if (record != nullptr) importedLevelLayerName(record->layerIndex, record->layerName);
  }
}
