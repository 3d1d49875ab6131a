#include "import/ImportedAttributes.h"

#include <cstring>

#include "core/array.h"

void importedCopyName(char (&field)[254], const char *text) {
  std::memset(field, 0, sizeof field);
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
