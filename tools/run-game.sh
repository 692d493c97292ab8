#!/usr/bin/env bash
# Starts the game on the demo data, on the user's display. Without a display it says so and
# prints the command that runs it under a virtual X server instead.
set -euo pipefail

game="$1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "make run: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Run the game under Xvfb instead:" >&2
  echo "  xvfb-run -a -s '-screen 0 1024x768x24' env SDL_VIDEODRIVER=x11 $game" >&2
  exit 1
fi
# The test settings of the Makefile (headless drivers) are not the game's.
exec env -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER "$game"
