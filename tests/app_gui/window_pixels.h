#pragma once
// A picture of a view read back with glReadPixels (rows from the bottom, RGB), looked at in
// window coordinates counted from the top. Colours match when each channel is within 8.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/DocSettings.h"
#include "app/ViewPick.h"

namespace guitest {

struct WindowPixels {
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  // Pixel at window x, y counted from the top; 0xFFFFFFFF outside.
  ColorRef at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
    const uint8_t *p = &rgb[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3];
    return MakeColorRef(p[0], p[1], p[2]);
  }
  static bool near(ColorRef a, ColorRef b) {
    for (int k = 0; k < 3; ++k)
      if (std::abs(int((a >> (8 * k)) & 0xFF) - int((b >> (8 * k)) & 0xFF)) > 8) return false;
    return true;
  }
  // Pixels of the colour.
  int count(ColorRef c) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += near(at(x, y), c);
    return n;
  }
  // The colour within one pixel of a window point.
  bool nearAt(WindowPoint p, ColorRef c) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (near(at(p.x + dx, p.y + dy), c)) return true;
    return false;
  }
  // Pixels that are none of the given colours.
  int countOther(const std::vector<ColorRef> &known) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        bool any = false;
        for (ColorRef k : known) any = any || near(at(x, y), k);
        n += !any;
      }
    return n;
  }
  // Whether a pixel within one of the point differs from the same pixel of the other picture.
  bool changedNear(const WindowPixels &other, int x, int y) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (!near(at(x + dx, y + dy), other.at(x + dx, y + dy))) return true;
    return false;
  }
  // Of the inner points of the segment (a tenth to nine tenths), how many have a pixel nearby
  // that differs from the other picture.
  int changedAlong(const WindowPixels &other, WindowPoint a, WindowPoint b) const {
    int n = 0;
    for (int i = 1; i <= 9; ++i) n += changedNear(other, a.x + (b.x - a.x) * i / 10, a.y + (b.y - a.y) * i / 10);
    return n;
  }
};

}  // namespace guitest
