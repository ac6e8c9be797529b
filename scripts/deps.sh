#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Tamsel needs,
# plus the build-tree assets that are not committed (Dear ImGui source, icon font).
# Idempotent: quiet and quick when everything is already present.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git dpkg-dev ca-certificates
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev libmypaint-dev
  # the scripted sessions: drive the real program under Xvfb, read its screen
  xdotool imagemagick xclip
  clang-16 libclang-rt-16-dev
  # window, input, GPU
  libsdl2-dev libx11-dev libxi-dev libvulkan-dev mesa-vulkan-drivers vulkan-validationlayers
  vulkan-tools glslc libshaderc-dev spirv-tools xvfb xauth
  # GUI
  libimgui-dev fonts-dejavu-core fonts-noto-cjk
  # 2D, text, colour
  libcairo2-dev libfreetype-dev libharfbuzz-dev libfribidi-dev libfontconfig-dev liblcms2-dev
  # image and media codecs
  libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev libtiff-dev libheif-dev libstb-dev
  libopenh264-dev libavformat-dev libavcodec-dev libswresample-dev
  # data, compression, geometry, parallelism, network, files
  zlib1g-dev libdeflate-dev libtomlplusplus-dev libpugixml-dev libpolyclipping-dev
  libtbb-dev libssl-dev libcurl4-openssl-dev libacl1-dev libdw-dev
)

# The icon font comes from the npm registry; a machine that already has npm (some
# Node.js distributions bundle it, and conflict with Debian's npm) keeps its own.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${#missing[@]} package(s): ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Dear ImGui is compiled from Debian's source package with our own configuration
# (32-bit characters), so the binary package's 16-bit build is not used by the UI.
third=$here/build/third_party
imgui_dir=$third/imgui
if [ ! -f "$imgui_dir/imgui.cpp" ]; then
  sources=/etc/apt/sources.list.d/debian.sources
  src_list=/etc/apt/sources.list.d/tamsel-deb-src.sources
  if [ ! -f "$src_list" ]; then
    if [ -f "$sources" ]; then
      # The deb-src twin of the entry the machine already uses; no mirror is named here.
      sed 's/^Types: deb$/Types: deb-src/' "$sources" | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
    elif [ -f /etc/apt/sources.list ]; then
      grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | "${sudo_cmd[@]}" tee "$src_list.list" >/dev/null
    fi
    "${sudo_cmd[@]}" apt-get update -qq
  fi
  mkdir -p "$third"
  tmp=$(mktemp -d "$third/imgui-src.XXXXXX")
  (cd "$tmp" && apt-get source -qq --download-only imgui >/dev/null 2>&1 && dpkg-source -x ./imgui_*.dsc src >/dev/null 2>&1)
  rm -rf "$imgui_dir"
  mv "$tmp/src" "$imgui_dir"
  rm -rf "$tmp"
fi

# The icon font (MIT) comes from the npm registry into the build tree.
font_dir=$third/phosphor
if [ ! -f "$font_dir/Phosphor.ttf" ]; then
  if command -v npm >/dev/null 2>&1; then
    mkdir -p "$font_dir"
    tmp=$(mktemp -d)
    if (cd "$tmp" && npm pack --silent @phosphor-icons/web >/dev/null 2>&1); then
      tar -xzf "$tmp"/phosphor-icons-web-*.tgz -C "$tmp"
      f=$(find "$tmp/package" -path '*regular*' -name '*.ttf' | head -n 1)
      [ -n "$f" ] && cp "$f" "$font_dir/Phosphor.ttf"
    fi
    rm -rf "$tmp"
  fi
  [ -f "$font_dir/Phosphor.ttf" ] || echo "deps: note: icon font not fetched (npm unavailable); icons will be missing"
fi
