#!/usr/bin/env bash
# Runs a test program on a private Xvfb display under the openbox window
# manager: run_under_wm.sh PROGRAM [ARGS...]. The program's exit status is
# the script's. Without Xvfb, openbox, xprop or xdotool it exits 77, which
# ctest counts as skipped, or 1 when VORDA_REQUIRE_ALL_TESTS=1.
set -u
missing=""
for tool in Xvfb openbox xprop xdotool; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
  if [ "${VORDA_REQUIRE_ALL_TESTS:-}" = 1 ]; then
    echo "required but missing:$missing (scripts/setup installs them)" >&2
    exit 1
  fi
  echo "skipped: not installed:$missing" >&2
  exit 77
fi
display_fd_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_fd_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$display_fd_file" ] && break
  sleep 0.05
done
display=$(head -n1 "$display_fd_file")
rm -f "$display_fd_file"
if [ -z "$display" ]; then
  kill "$xvfb_pid" 2>/dev/null
  echo "Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display"
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
# openbox owns the screen once it holds the WM selection.
managed=0
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && { managed=1; break; }
  sleep 0.05
done
if [ $managed -eq 0 ]; then
  kill "$wm_pid" "$xvfb_pid" 2>/dev/null
  echo "openbox did not take the screen" >&2
  exit 1
fi
VORDA_TEST_WM=1 QT_QPA_PLATFORM=xcb "$@"
status=$?
kill "$wm_pid" "$xvfb_pid" 2>/dev/null
wait "$wm_pid" "$xvfb_pid" 2>/dev/null
exit $status
