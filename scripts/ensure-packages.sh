#!/bin/sh
# ensure-packages.sh PACKAGE... - make sure the Debian packages are installed.
# As root with apt-get they are installed; otherwise the exact apt-get line is printed and
# the script fails, so that nothing half-works.
#
# A word of the form 'a|b|c' takes the first of a, b, c that is installed or that this Debian
# release has, for packages named differently from one release to another. In such a word,
# {clang} stands for the major version of the release's default clang (14 on Debian 12,
# 19 on Debian 13), so that 'libclang-rt-dev|libclang-rt-{clang}-dev' is the compiler
# runtime that matches the clang the fuzz build uses. When no choice fits, or a package is
# not in the release at all, the script says which and fails before installing anything.
set -eu

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# True when the package lists that apt has hold a version of the package to install.
available() {
  candidate=$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: *//p')
  [ -n "$candidate" ] && [ "$candidate" != "(none)" ]
}

# The major version of a package's version ("1:19.0-63" is 19): installed, else candidate.
major() {
  version=$(dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true)
  [ -n "$version" ] || version=$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: *//p')
  version=${version#*:}
  version=${version%%[!0-9]*}
  printf '%s' "$version"
}

release() {
  if [ -r /etc/os-release ]; then
    # shellcheck disable=SC1091
    . /etc/os-release
    printf '%s' "${PRETTY_NAME:-this system}"
  else
    printf 'this system'
  fi
}

# The alternatives of a word, one a line, with {clang} replaced.
alternatives() {
  case $1 in
    *"{clang}"*)
      clang=$(major clang)
      [ -n "$clang" ] || clang=none
      ;;
    *) clang="" ;;
  esac
  printf '%s\n' "$1" | tr '|' '\n' | sed "s/{clang}/$clang/g"
}

# The package a word stands for: the installed choice, else the first the release has (with
# $2 = any: else the first choice). Empty when none fits.
choose() {
  for p in $(alternatives "$1"); do
    if installed "$p"; then echo "$p"; return; fi
  done
  for p in $(alternatives "$1"); do
    if available "$p"; then echo "$p"; return; fi
  done
  if [ "${2:-}" = any ]; then alternatives "$1" | head -n 1; fi
}

missing=""
for word in "$@"; do
  case $word in
    *"|"*)
      chosen=$(choose "$word" any)
      installed "$chosen" || missing="$missing $word"
      ;;
    *) installed "$word" || missing="$missing $word" ;;
  esac
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  packages=""
  for word in $missing; do
    chosen=$(choose "$word")
    if [ -z "$chosen" ] || ! available "$chosen"; then
      echo "ensure-packages: $(release) has no package $(alternatives "$word" | paste -sd '|' | sed 's/|/ or /g'); install its equivalent by hand" >&2
      exit 1
    fi
    packages="$packages $chosen"
  done
  echo "Installing:$packages"
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $packages
else
  packages=""
  for word in $missing; do packages="$packages $(choose "$word" any)"; done
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y$packages" >&2
  exit 1
fi
