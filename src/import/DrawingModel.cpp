#include "import/DrawingModel.h"

#include <cctype>
#include <cmath>
#include <strings.h>

void drawingIndexColour(int index, uint8_t *red, uint8_t *green, uint8_t *blue) {
  static const uint8_t basic[10][3] = {{255, 255, 255}, {255, 0, 0},     {255, 255, 0}, {0, 255, 0},
                                       {0, 255, 255},   {0, 0, 255},     {255, 0, 255}, {255, 255, 255},
                                       {128, 128, 128}, {192, 192, 192}};
  double r = 255, g = 255, b = 255;
  if (index >= 1 && index <= 9) {
    r = basic[index][0];
    g = basic[index][1];
    b = basic[index][2];
  } else if (index >= 250 && index <= 255) {
    static const uint8_t greys[6] = {51, 91, 132, 173, 214, 255};
    r = g = b = greys[index - 250];
  } else if (index >= 10 && index <= 249) {
    // Hue in steps of 15 degrees; the last digit picks value (pairs of 1, .65, .5, .3, .15) and
    // odd digits halve the saturation.
    const double hue = (index / 10 - 1) * 15.0;
    const int shade = index % 10;
    static const double value[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
    const double v = value[shade / 2];
    const double s = (shade % 2) ? 0.5 : 1.0;
    const double h = hue / 60.0;
    const int sector = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double rr = v, gg = t, bb = p;
    switch (sector) {
      case 1: rr = q; gg = v; bb = p; break;
      case 2: rr = p; gg = v; bb = t; break;
      case 3: rr = p; gg = q; bb = v; break;
      case 4: rr = t; gg = p; bb = v; break;
      case 5: rr = v; gg = p; bb = q; break;
      default: break;
    }
    r = rr * 255;
    g = gg * 255;
    b = bb * 255;
  }
  *red = static_cast<uint8_t>(std::lround(r));
  *green = static_cast<uint8_t>(std::lround(g));
  *blue = static_cast<uint8_t>(std::lround(b));
}

bool drawingIsLayoutName(const std::string &name) {
  return strncasecmp(name.c_str(), "*model_space", 12) == 0 || strncasecmp(name.c_str(), "*paper_space", 12) == 0;
}
