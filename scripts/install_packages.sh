#!/usr/bin/env bash
# Installs the Debian packages the project needs that are not there yet.
# Usage: install_packages.sh run|test
set -euo pipefail
what=${1:-test}

build=(cmake ninja-build g++ pkg-config libssl-dev qt6-base-dev)
# The windows' fonts (metrics of the dialogs' faces) and the desktop's
# handler that opens addresses.
runtime=(fonts-liberation2 xdg-utils)
# The Qt smoke tests stand in for a desktop whose icon theme is Adwaita.
testing=(googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
         qemu-utils fdisk ntfs-3g attr dosfstools mtools exfatprogs exfat-fuse sleuthkit e2fsprogs util-linux hfsplus
         adwaita-icon-theme zip foremost testdisk imagemagick openssl time python3)

wanted=("${build[@]}" "${runtime[@]}")
[[ $what == test ]] && wanted+=("${testing[@]}")

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

echo "Installing: ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  sudo=sudo
else
  sudo=
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
