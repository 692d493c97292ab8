#!/usr/bin/env bash
# Regenerates every generated file of the demo game under demo/: pictures, bitmap fonts, sounds and
# music, the intro video. The output is the same on every run, so an unchanged script leaves git clean.
# Needs Debian's python3-pil, fonts-dejavu-core, vorbis-tools, g++, pkg-config, libtheora-dev and
# libogg-dev (tools/install-deps.sh installs them).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
demo="$here/../demo"
# Debian's interpreter: the one that has python3-pil.
python="${PYTHON:-/usr/bin/python3}"
dejavu=/usr/share/fonts/truetype/dejavu

for tool in "$python" oggenc g++ pkg-config; do
  command -v "$tool" >/dev/null || { echo "make-demo-assets: $tool is missing (run tools/install-deps.sh)" >&2; exit 1; }
done
"$python" -c 'import PIL' 2>/dev/null || { echo "make-demo-assets: python3-pil is missing (run tools/install-deps.sh)" >&2; exit 1; }
pkg-config --exists theoraenc ogg || { echo "make-demo-assets: libtheora-dev is missing (run tools/install-deps.sh)" >&2; exit 1; }

echo "make-demo-assets: pictures"
"$python" "$here/make-demo-game-images.py" "$demo/Images"
"$python" "$here/make-demo-level-models.py" "$demo"

echo "make-demo-assets: fonts"
"$python" "$here/make-font.py" --font "$dejavu/DejaVuSans-Bold.ttf" --size 40 --page 512x512 "$demo/Fonts/title"
"$python" "$here/make-font.py" --font "$dejavu/DejaVuSans.ttf" --size 24 --page 512x256 "$demo/Fonts/text"
"$python" "$here/make-font.py" --font "$dejavu/DejaVuSans-Bold.ttf" --size 24 --page 512x256 "$demo/Fonts/text_bold"

echo "make-demo-assets: sounds"
"$python" "$here/make-demo-sounds.py" "$demo/Sounds"
# The board plays its swap sound from a fixed path.
mkdir -p "$demo/Match3" && cp "$demo/Sounds/Swap.ogg" "$demo/Match3/ChipSwap.ogg"

echo "make-demo-assets: intro video"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -O2 -std=c++17 "$here/ogv-encode.cpp" $(pkg-config --cflags --libs theoraenc theora ogg) -o "$work/ogv-encode"
"$python" "$here/make-demo-video.py" "$work/ogv-encode" "$demo/Video/Intro.ogv" "$demo/Images"

size_kb="$(du -sk "$demo" | cut -f1)"
echo "make-demo-assets: demo/ is ${size_kb} KB"
if [ "$size_kb" -ge 10240 ]; then
  echo "make-demo-assets: demo/ is over 10 MB" >&2
  exit 1
fi
