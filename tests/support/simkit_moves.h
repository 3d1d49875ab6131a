#pragma once
// A turn roughing list for the simulation kit's tests and benchmark: passes along -z over a bar
// of radius 50 and length 200 (x the radius, z the axis, the bar's face at z = 0) roughing a taper
// that widens by 1 over the pass, each pass an approach, short feed steps, a 45-degree retract
// and a transfer back, one millimetre deeper each pass, until the list holds `count` moves.

#include <cstdint>
#include <vector>

namespace testsupport {

struct KitMove {
  double x0, z0, x1, z1;
  bool transfer;
};

inline std::vector<KitMove> roughingMoves(int count, int passes = 29) {
  std::vector<KitMove> moves;
  moves.reserve(size_t(count));
  const int steps = count / passes - 3 > 1 ? count / passes - 3 : 1;
  const double taper = 1.0;
  for (int p = 0; int(moves.size()) < count; ++p) {
    const double r = 49.0 - (p % passes);
    const double zEnd = -150.0 + (p % passes);
    moves.push_back({r + 2.0, 2.0, r, 2.0, true});
    for (int k = 0; k < steps; ++k) {
      const double za = 2.0 + (zEnd - 2.0) * k / steps, zb = 2.0 + (zEnd - 2.0) * (k + 1) / steps;
      moves.push_back({r + taper * k / steps, za, r + taper * (k + 1) / steps, zb, false});
    }
    moves.push_back({r + taper, zEnd, r + taper + 1.0, zEnd + 1.0, false});
    moves.push_back({r + taper + 1.0, zEnd + 1.0, r + 1.0, 2.0, true});
  }
  moves.resize(size_t(count));
  return moves;
}

}  // namespace testsupport
