#!/usr/bin/env bash
# Runs a test program on a private Xvfb display under the openbox window
# manager: run_under_wm.sh PROGRAM [ARGS...]. The program's exit status is
# the script's.
set -u
for tool in Xvfb openbox xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    # No window manager to run under: the programs' tests say so and skip.
    echo "$tool is not installed: running offscreen" >&2
    VORDA_NO_WINDOW_MANAGER=1 QT_QPA_PLATFORM=offscreen "$@"
    exit $?
  fi
done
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
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
QT_QPA_PLATFORM=xcb "$@"
status=$?
kill "$wm_pid" "$xvfb_pid" 2>/dev/null
wait "$wm_pid" "$xvfb_pid" 2>/dev/null
exit $status
