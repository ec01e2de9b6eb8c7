# Shared steps of scripts/run and scripts/test: install what is missing, then build.
# shellcheck shell=bash

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages of scripts/packages.txt that are not installed yet.
install_packages() {
  local wanted=() missing=() pkg
  mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$root_dir/scripts/packages.txt")
  for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  # Node comes with the machine on some images; only install Debian's when none is on PATH.
  if command -v node >/dev/null && command -v npm >/dev/null; then
    local filtered=()
    for pkg in "${missing[@]}"; do
      [ "$pkg" = nodejs ] || [ "$pkg" = npm ] || filtered+=("$pkg")
    done
    missing=("${filtered[@]}")
  fi
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# Installs the page's npm packages when its lock file changed since the last install.
install_web() {
  [ -f "$root_dir/web/package-lock.json" ] || return 0
  local stamp="$root_dir/web/node_modules/.veskaro-lock"
  if [ ! -f "$stamp" ] || ! cmp -s "$stamp" "$root_dir/web/package-lock.json"; then
    (cd "$root_dir/web" && npm ci --no-audit --no-fund)
    cp "$root_dir/web/package-lock.json" "$stamp"
  fi
}

# Configures and builds one build tree: build_tree <dir> <cmake args...>
build_tree() {
  local dir=$1; shift
  cmake -S "$root_dir" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$(nproc)"
}

# Builds the page into web/dist, which the program embeds.
build_web() {
  [ -f "$root_dir/web/package.json" ] || return 0
  (cd "$root_dir/web" && npm run build)
}
