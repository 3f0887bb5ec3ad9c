#!/usr/bin/env bash
# Installs what building, testing and the demo need on a fresh Debian machine, and the
# further Debian packages named as arguments.
#   scripts/deps.sh [PACKAGE...]
set -euo pipefail
# groff-base renders QUORVEL.DOC; man-db, dpkg-dev (dpkg-shlibdeps), file and lintian serve
# the manual page checks and the Debian package that cpack makes. The file system tools make
# the cells of the drive matrix test (tests/fileops/drive_matrix_test.cpp), which run as root.
packages=(g++ cmake make clang-format libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux procps
          xmp sox groff-base man-db dpkg-dev file lintian
          xfsprogs btrfs-progs dosfstools fusefat exfatprogs exfat-fuse bindfs sshfs "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
