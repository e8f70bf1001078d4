#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and `make lint` need, when any is missing.
# As root it runs apt-get; otherwise it names the packages and stops.
set -euo pipefail

PACKAGES=(
  # Compiler, make, nm (the exported-symbol test) and the module's Python headers and venv.
  build-essential
  binutils
  pkg-config
  python3-dev
  python3-venv
  # Libraries the components link.
  libagg-dev
  libharfbuzz-dev
  libfontconfig1-dev
  zlib1g-dev
  libgif-dev
  libgtest-dev
  # Built-in fonts (found with dpkg-query, or fc-list as a fallback).
  fonts-liberation2
  fonts-dejavu-core
  fontconfig
  # make lint
  clang-format
  # Reader that checks PNG files.
  pngcheck
  # Readers that check PDF files.
  poppler-utils
  mupdf-tools
  qpdf
  # Reader that draws SVG files for the fidelity tests and the gallery's sheets.
  librsvg2-bin
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "These Debian packages are needed and missing: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
