# Times windows from outside on the session's private X server: xev watches the root window, so the
# moment a top-level window is mapped is its MapNotify, with no polling interval added.
# Sourced after scripts/lib/session.sh, once the X server runs.

# window_timing_begin: starts watching the root window.
window_timing_begin() {
  coproc XEV { exec stdbuf -oL xev -root -event substructure 2>/dev/null; }
  # xev prints its first events only once it has selected them; give it a moment.
  sleep 0.5
}

window_timing_end() {
  [ -z "${XEV_PID:-}" ] || kill "$XEV_PID" 2>/dev/null || true
}

# wait_mapped PID [EXCEPT_WINDOW]: waits up to 30 s for a top-level window of PID (other than
# EXCEPT_WINDOW) to be mapped; prints "EPOCHREALTIME WINDOW" of that moment.
wait_mapped() {
  local pid=$1 except=${2:-} line window mapped
  while IFS= read -r -t 30 line <&"${XEV[0]}"; do
    [[ $line == MapNotify* ]] || continue
    mapped=$EPOCHREALTIME
    IFS= read -r -t 5 line <&"${XEV[0]}"
    window=$(sed -n 's/.* window \(0x[0-9a-f]*\), override.*/\1/p' <<<"$line")
    [ "$window" != "$except" ] || continue
    [ "$(xdotool getwindowpid "$window" 2>/dev/null)" = "$pid" ] || continue
    echo "$mapped $window"
    return 0
  done
  return 1
}

# milliseconds FROM TO: the time between two EPOCHREALTIME readings.
milliseconds() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }'
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
