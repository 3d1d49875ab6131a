#pragma once
// Bitmap glyphs of the view's two fonts: a sans face found by fontconfig, rendered by FreeType
// at a pixel height, 256 glyphs each as a 1-bit bitmap (rows bottom-up, 4-byte aligned, high bit
// left) with its origin and advance, ready for glBitmap display lists.

#include <cstdint>
#include <string>
#include <vector>

struct ViewGlyph {
  int width = 0, height = 0;      // bitmap size in pixels
  float originX = 0, originY = 0;  // glBitmap's xorig, yorig
  float advance = 0;
  std::vector<uint8_t> bits;      // rows of (width + 31) / 32 * 4 bytes, bottom row first
};

// The file of a sans face of the wanted weight; "" when fontconfig finds none.
std::string viewFontFile(bool bold);
// Glyphs 0..255 of the font file at the pixel height; false (and none) when the face cannot be
// loaded. Glyph 255 is left empty, as the lists leave it.
bool viewRenderGlyphs(const std::string &file, int pixelHeight, std::vector<ViewGlyph> *out);
