# Shared by the scripts of this folder. Sourcing it moves to the project's root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# need PACKAGE...: installs those of the Debian packages that are missing.
need() {
  command -v dpkg-query >/dev/null || return 0
  local package missing=() as_root=()
  for package; do
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  ((EUID == 0)) || as_root=(sudo)
  echo "Installing ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build DIRECTORY [CMAKE OPTION...]: builds everything, or what the array `targets` names.
build() {
  need g++ make cmake
  cmake -S . -B "$1" -DNEWSDB_WERROR=ON --log-level=WARNING "${@:2}"
  cmake --build "$1" --target "${targets[@]:-all}" --parallel "$(nproc)" -- --no-print-directory --silent
}

# enter_scratch DIRECTORY: moves there, out of reach of the settings and shared segments of a real installation.
enter_scratch() {
  cd "$1"
  unset TALVERON NPDIR BACKUP
  export TALVERON_SHM=$PWD/shm
}
