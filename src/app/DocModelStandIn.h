#pragma once
// The least of the model database the document needs until the model library is wired in: an
// empty model, the layer list with "Default" and the coordinate systems "WCS" and "MCS".

#include <string>
#include <vector>

struct DocModelStandIn {
  std::vector<std::string> layers{"Default"};
  std::vector<std::string> coordinateSystems{"WCS", "MCS"};
  int objectCount = 0;
};
