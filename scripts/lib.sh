# Shared steps of scripts/run and scripts/test: install what is missing, then build.
# shellcheck shell=bash

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages of the given lists (files in scripts/) that are not installed yet.
# One dpkg-query answers for the whole list, so a start with nothing missing stays quick.
install_packages() {
  local wanted=() missing=() list pkg name status
  for list in "$@"; do
    mapfile -t -O "${#wanted[@]}" wanted < <(grep -vE '^\s*(#|$)' "$root_dir/scripts/$list")
  done
  local -A installed=()
  while read -r name status; do
    if [ "$status" = ii ]; then installed[$name]=1; fi
  done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${wanted[@]}" 2>/dev/null || true)
  for pkg in "${wanted[@]}"; do
    [ -n "${installed[$pkg]:-}" ] || missing+=("$pkg")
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

# Configures a build tree when it is new or its arguments changed, then builds it:
# build_tree <dir> <cmake args...>. Otherwise configuring is left to cmake's build, which redoes
# it when a CMakeLists.txt changed.
build_tree() {
  local dir=$1; shift
  local args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "$@")
  local stamp="$dir/.veskaro-configured"
  if [ ! -f "$dir/CMakeCache.txt" ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "${args[*]}" ]; then
    cmake -S "$root_dir" -B "$dir" "${args[@]}"
    echo "${args[*]}" > "$stamp"
  fi
  cmake --build "$dir" -j "$(nproc)"
}

# One hash of everything the page is built from; the page's own tests don't count.
web_sources_hash() {
  (cd "$root_dir/web" && find index.html package.json package-lock.json tsconfig.json vite.config.ts public src \
      -type f -not -path 'src/__tests__/*' -print0 2>/dev/null | sort -z | xargs -0 sha256sum | sha256sum)
}

# Builds the page into web/dist, which the program embeds, unless it was built from these very
# sources already. The stamp lives outside web/dist: every file there goes into the program.
build_web() {
  [ -f "$root_dir/web/package.json" ] || return 0
  local stamp="$root_dir/web/node_modules/.veskaro-dist" hash
  hash=$(web_sources_hash)
  if [ -f "$root_dir/web/dist/index.html" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$hash" ]; then
    return 0
  fi
  rm -f "$stamp"
  (cd "$root_dir/web" && npm run build)
  echo "$hash" > "$stamp"
}
