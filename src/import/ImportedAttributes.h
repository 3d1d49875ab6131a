#pragma once
// The records a reader of a foreign file hands to the document beside its geometry: one attribute
// record per object added to a geometry or curve set (paired by position), one layer record per
// layer of the file. Plain records; the document frees them.

#include <cstdint>

struct PtrArray;

struct ImportedObjectAttributes {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  int32_t layerIndex;
  char name[254];        // at most 253 characters, NUL-terminated
  char layerName[254];
  int32_t colorByLayer;  // 1: shown in its layer's colour
};

struct ImportedLayer {
  char name[254];
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  int32_t visible;
  int32_t index;
};

// Copies text into a 254-character field, cut at 253 characters.
void importedCopyName(char (&field)[254], const char *text);
// Frees every record of an array of ImportedObjectAttributes or ImportedLayer (new-allocated) and
// empties it; nothing for null.
void importedFreeAttributes(PtrArray *array);
void importedFreeLayers(PtrArray *array);

// A colour component given from 0 to 100 as 0-255: (c x 255) / 100 in integers, so that 100 gives
// 255; values outside 0-100 are held to that range.
uint8_t importedColourFromPercent(int percent);
// The layer name of an IGES or STEP level: "Level (" level ")".
void importedLevelLayerName(int level, char (&field)[254]);
// Names the layer of every record of an array of ImportedObjectAttributes after its level
// (layerIndex); nothing for null.
void importedNameLevelLayers(PtrArray *attributes);
