#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the main job need.
# The lists live in tools/setup/deps/*.list (one package per line, "#" comments),
# one list per area so that each area adds its own without touching the others.
# `setup.sh dev` also installs the developer-only lists in tools/setup/dev/
# (fuzzing toolchains), which the build and CI never need.
# Idempotent: quiet when everything is present; runs apt-get update only when
# something is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here"/deps/*.list)
for extra in "$@"; do lists+=("$here/$extra"/*.list); done
mapfile -t wanted < <(cat "${lists[@]}" | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "setup: installing ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
