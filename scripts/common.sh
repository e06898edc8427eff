# Shared by the scripts: installs what is missing, then configures and builds into build/.
# Source it; it defines ROOT, BUILD_DIR, ensure_packages and build.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$ROOT/build"

# Every Debian package the project needs, to build, to test and to run headless.
PACKAGES=(
  build-essential cmake ninja-build git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-charts-dev qt6-svg-dev
  xvfb xauth xdotool fonts-dejavu-core sqlite3 libsqlite3-dev
  clang-format python3
  desktop-file-utils appstream lintian dpkg-dev file
  poppler-utils
  postgresql libqt6sql6-psql
)

# Builds run at most as many jobs as the machine has cores unless told otherwise.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

ensure_packages() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  echo "Installing missing packages: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# build [cmake build arguments...]: configures build/ once, then builds. SKR_WERROR=ON in the
# environment (.ci/run sets it) makes every compiler warning an error; SKR_WERROR=OFF turns
# that off again in an existing build/.
build() {
  configure "$BUILD_DIR"
  cmake --build "$BUILD_DIR" "$@"
}

# configure <build folder> [cmake options...]: configures the folder when it is new, or when
# options or SKR_WERROR are given.
configure() {
  local dir="$1"
  shift
  local options=("$@")
  [ -n "${SKR_WERROR:-}" ] && options+=("-DSKR_WERROR=$SKR_WERROR")
  if [ ! -f "$dir/CMakeCache.txt" ] || [ ${#options[@]} -gt 0 ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
  fi
}
