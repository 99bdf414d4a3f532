#!/usr/bin/env bash
# Builds the Debian package lumevara_<version>_<arch>.deb into this folder (fresh Debian 12, as
# root, from this folder). Install it with:  apt install ./lumevara_*.deb
# Besides what the build needs, it installs dpkg-dev and file, with which CPack computes the
# package's dependencies from the binary (dpkg-shlibdeps).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh dpkg-dev file
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMEVARA_TESTS=OFF \
  -DLUMEVARA_BENCH=OFF -DLUMEVARA_SANITIZE=OFF
cmake --build build-package
rm -f build-package/lumevara_*.deb
(cd build-package && cpack -G DEB)
rm -f lumevara_*.deb
cp build-package/lumevara_*.deb .
deb=$(ls lumevara_*.deb)
dpkg-deb --field "$deb" Package Version Architecture Depends
echo "built $deb"
