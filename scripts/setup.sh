#!/usr/bin/env bash
# Installs every Debian package that building and testing Spindara needs. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config locales
  libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
  # LinuxCNC's own G-code interpreter (rs274): the tests' judge of the NC programs we post.
  linuxcnc-uspace
  clang libclang-rt-dev   # the fuzz preset: clang with libFuzzer and the sanitizer runtimes
  # Geometry kits: Open CASCADE (NURBS, solids, mesh and CAD exchange) and Clipper (turned-stock profiles).
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev libocct-data-exchange-dev
  libocct-ocaf-dev libocct-visualization-dev   # referenced by the data-exchange package's CMake targets
  libtbb-dev   # Open CASCADE's CMake targets link libtbb.so
  libpolyclipping-dev
  libgl-dev libglu1-mesa-dev   # the model display draws with OpenGL 1.1
  # Drawings: DXF through dxflib; DWG through a Node.js converter whose JSON is read with nlohmann-json.
  libdxflib-dev nlohmann-json3-dev nodejs
  # Text as curves: glyph outlines through FreeType, faces found through fontconfig, and the
  # Liberation faces (metric twins of the common drawing fonts) the tests measure.
  libfreetype-dev libfontconfig-dev fonts-liberation2
  # The window layer: wxWidgets 3.2 on GTK 3 (with its OpenGL canvas and wxrc), OpenGL 1.1 + GLU,
  # FreeType and fontconfig for text in the view; Xvfb and xauth run the window tests headless.
  libwxgtk3.2-dev wx3.2-headers wx-common libwxgtk-gl3.2-1
  libgl-dev libglu1-mesa-dev
  xvfb xauth
  shared-mime-info   # checks the part file type the install registers with the desktop
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# A decimal-comma locale, so the tests can prove that our files never depend on the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  $sudo_cmd localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "setup: could not build the de_DE.UTF-8 locale" >&2
fi
# The DWG converter's npm packages (versions pinned by its lock file). Debian ships npm apart from
# nodejs; other Node builds bring their own.
if ! command -v npm >/dev/null 2>&1; then
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends npm || true
fi
if command -v npm >/dev/null 2>&1; then
  drawing_dir="$(cd "$(dirname "$0")/.." && pwd)/src/platform/drawing"
  if [ ! -d "$drawing_dir/node_modules/@mlightcad/libredwg-web" ]; then
    (cd "$drawing_dir" && npm ci --no-audit --no-fund) || echo "setup: could not install the DWG converter's packages" >&2
  fi
  # The 3DM converter's npm packages, pinned the same way.
  rhino_dir="$(cd "$(dirname "$0")/.." && pwd)/src/platform/rhino"
  if [ ! -d "$rhino_dir/node_modules/rhino3dm" ]; then
    (cd "$rhino_dir" && npm ci --no-audit --no-fund) || echo "setup: could not install the 3DM converter's packages" >&2
  fi
fi
echo "setup: all packages present"
