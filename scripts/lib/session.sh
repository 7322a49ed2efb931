# shellcheck shell=bash disable=SC2034,SC2154
# Sourced by scripts/run, scripts/screenshot, scripts/demo and bench/run-startup-bench: starts and stops the
# development helpdesk server, a private X display and Telvora, drives the windows and waits on conditions.
# The caller sets $root (the repository's top folder) and runs under `set -euo pipefail`.

bin=$root/build/bin
# use_windows_build switches Telvora (not the development server, a Linux tool) to the Windows build under Wine.
windows=0
windows_bin=$root/build-windows/bin
# How Telvora's Windows build is started: wine, in the session's locale (use_windows_build).
wine_command=(wine)
# The first line of every INI file these scripts write; a file starting otherwise is the user's own.
ini_marker="; Written by Telvora's scripts for the development helpdesk server; remove this line to keep the file."
session_dir=""
session_pids=()
devserver_url=""
devserver_viewer=""
devserver_port=""
devserver_token=""
# Set by make_tls_files: the development server then speaks TLS, and curl and Telvora trust this authority.
devserver_ca=""
devserver_tls_args=()
curl_tls=()
telvora_exe=""
telvora_pid=""
main_window=""
new_window=""

# Loopback must never go through a proxy taken from the environment, neither for curl nor for Telvora.
export no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}"
export NO_PROXY=$no_proxy

die() {
  echo "$(basename "$0"): $*" >&2
  if declare -F on_failure >/dev/null; then
    on_failure || true
  fi
  exit 1
}

session_begin() {
  mkdir -p "$root/build"
  session_dir=$(mktemp -d "$root/build/session.XXXXXX")
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    # Qt wants one, private to the user, and warns without it.
    mkdir -m 700 "$session_dir/runtime"
    export XDG_RUNTIME_DIR=$session_dir/runtime
  fi
}

# Ends what this session started, newest first, each by its own process ID.
session_end() {
  local i pid tries
  for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do
    pid=${session_pids[i]}
    kill "$pid" 2>/dev/null || continue
    for ((tries = 0; tries < 50; tries++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  session_pids=()
  # Whatever still runs in the Wine prefix was started by this session (the stand-in included).
  if [ "$windows" = 1 ]; then
    wineserver -k 2>/dev/null || true
  fi
  if [ -n "$session_dir" ]; then
    rm -rf "$session_dir"
    session_dir=""
  fi
}

# wait_for WHAT SECONDS COMMAND...: runs COMMAND until it succeeds; fails the script, naming WHAT, when
# it has not within SECONDS.
wait_for() {
  local what=$1 limit=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || die "step failed: $what did not happen within ${limit} s"
    sleep 0.1
  done
}

# Starts a virtual X server on the first free display and points DISPLAY at it.
start_xvfb() {
  local fdfile=$session_dir/xvfb.display
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" 2>"$session_dir/xvfb.log" &
  session_pids+=($!)
  wait_for "the virtual X server's start" 15 test -s "$fdfile"
  DISPLAY=:$(head -n 1 "$fdfile")
  export DISPLAY
}

devserver_ready() {
  [ "$(wc -l <"$session_dir/devserver.out")" -ge 3 ]
}

# make_tls_files DIR: a throw-away certificate authority and a server certificate for 127.0.0.1 and
# localhost, made anew in DIR on every call; start_devserver then serves HTTPS with them.
make_tls_files() {
  local dir=$1
  mkdir -p "$dir"
  rm -f "$dir"/authority.* "$dir"/server.*
  local curve=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  openssl req -x509 "${curve[@]}" -keyout "$dir/authority.key" -out "$dir/authority.pem" -days 30 \
    -subj "/CN=Telvora development authority" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>"$dir/openssl.log" ||
    die "openssl could not make the certificate authority: $(cat "$dir/openssl.log")"
  openssl req -new "${curve[@]}" -keyout "$dir/server.key" -out "$dir/server.csr" -subj "/CN=localhost" \
    2>"$dir/openssl.log" || die "openssl could not make the server key: $(cat "$dir/openssl.log")"
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
    >"$dir/server.ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/authority.pem" -CAkey "$dir/authority.key" \
    -set_serial "0x$(openssl rand -hex 8)" -days 30 -extfile "$dir/server.ext" -out "$dir/server.pem" \
    2>"$dir/openssl.log" || die "openssl could not sign the server certificate: $(cat "$dir/openssl.log")"
  # Only the server needs the keys; nobody else on the machine should read them.
  chmod 600 "$dir/authority.key" "$dir/server.key"
  devserver_ca=$dir/authority.pem
  devserver_tls_args=(--tls-cert "$dir/server.pem" --tls-key "$dir/server.key")
  curl_tls=(--cacert "$devserver_ca")
}

# start_devserver HTTP_PORT VIEWER_PORT: starts the development server on loopback (0: any free port),
# over TLS after make_tls_files. Returns the server's exit code when it ends before listening (1: a port
# is taken).
start_devserver() {
  : >"$session_dir/devserver.out"
  "$bin/helpdesk-devserver" --host 127.0.0.1 --port "$1" --viewer-port "$2" --prefix /helpdesk/ \
    "${devserver_tls_args[@]}" >"$session_dir/devserver.out" 2>"$session_dir/devserver.log" &
  local pid=$! deadline=$((SECONDS + 15)) status=0
  until devserver_ready; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" || status=$?
      return $((status == 0 ? 1 : status))
    fi
    [ "$SECONDS" -lt "$deadline" ] || die "step failed: the development helpdesk server did not listen within 15 s"
    sleep 0.05
  done
  session_pids+=("$pid")
  devserver_url=$(sed -n 's/^listening //p' "$session_dir/devserver.out")
  devserver_viewer=$(sed -n 's/^viewer //p' "$session_dir/devserver.out")
  devserver_port=${devserver_url%/}
  devserver_port=${devserver_port##*:}
  devserver_token=$(api_state | jq -r .token)
}

# write_ini FILE: the settings that point Telvora at the running development server.
write_ini() {
  local server=127.0.0.1:$devserver_port
  [ -z "$devserver_ca" ] || server=https://$server
  {
    printf '%s\n[CONNECTION]\nSERVER=%s\n' "$ini_marker" "$server"
    [ -z "$devserver_ca" ] || printf 'CA_FILE=%s\n' "$devserver_ca"
    printf 'WEB_PREFIX=/helpdesk/\n[TIMER]\nCONNECT=1000\nOPERATORS=2000\n'
  } >"$1"
}

# use_windows_build: Telvora is build-windows/bin/telvora.exe, run under Wine on the windows platform of the
# session's display, in a Wine prefix of the build folder's that shows windows (build-windows/wineprefix-display;
# the tests' own prefix has no display). Wine takes QT_ variables only as WINEQT_.
use_windows_build() {
  windows=1
  export WINEPREFIX=$root/build-windows/wineprefix-display WINEDEBUG=${WINEDEBUG:--all}
  # Wine's desktop process keeps the display it was started on: start the prefix's programs afresh on ours
  # (called once DISPLAY is set). Whatever runs in this prefix is ours.
  wineserver -k 2>/dev/null || true
  # Wine takes a Windows program's locale and code page from the Linux locale, which must exist: a Czech
  # desktop (use_czech_locale) gets a Czech locale made for Wine alone in the build folder.
  if [[ ${LANG:-} == cs_CZ* ]]; then
    local locales=$root/build-windows/locale
    if [ ! -d "$locales/cs_CZ.UTF-8" ]; then
      mkdir -p "$locales"
      localedef -i cs_CZ -f UTF-8 "$locales/cs_CZ.UTF-8" 2>/dev/null || die "localedef could not make cs_CZ.UTF-8"
    fi
    wine_command=(env "LOCPATH=$locales" LC_CTYPE=cs_CZ.UTF-8 wine)
  fi
  "$root/tests/wine/prepare-prefix" "$WINEPREFIX" || die "the Wine prefix $WINEPREFIX could not be made"
  unset QT_QPA_PLATFORM WINEQT_QPA_PLATFORM
}

# A copy of Telvora of this session's own, with its own INI beside it, so that build/bin/telvora.ini is
# left alone; hard links when possible. The stand-in remote-control server must lie beside it.
private_telvora() {
  local dir=$session_dir/bin name from=$bin program=telvora
  if [ "$windows" = 1 ]; then
    from=$windows_bin
    program=telvora.exe
  fi
  mkdir -p "$dir"
  for name in "$program" Pendrix.dll; do
    [ -f "$from/$name" ] || die "$from/$name is missing: build first (scripts/build $([ "$windows" = 1 ] && echo --windows || echo build))"
    ln "$from/$name" "$dir/$name" 2>/dev/null || cp "$from/$name" "$dir/$name"
  done
  telvora_exe=$dir/$program
  write_ini "$dir/telvora.ini"
}

# start_telvora [inherit]: its output goes into the session's folder, or with "inherit" to the caller's.
start_telvora() {
  local command=("$telvora_exe")
  [ "$windows" = 0 ] || command=("${wine_command[@]}" "$telvora_exe")
  if [ "${1:-}" = inherit ]; then
    "${command[@]}" &
  else
    "${command[@]}" >"$session_dir/telvora.log" 2>&1 &
  fi
  telvora_pid=$!
  session_pids+=("$telvora_pid")
}

# session_forget PID: a process that has ended and been waited for is not to be ended again.
session_forget() {
  local kept=() pid
  for pid in "${session_pids[@]}"; do
    [ "$pid" = "$1" ] || kept+=("$pid")
  done
  session_pids=("${kept[@]}")
}

telvora_running() {
  kill -0 "$telvora_pid" 2>/dev/null
}

# Telvora's windows that show. The Windows build's task bar button belongs to a window of its own, titled
# "Telvora", of no size and under the main window, that is never looked at or typed into: it is left out.
visible_windows() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$telvora_pid" 2>/dev/null); do
    if [ "$windows" = 1 ] && [ "$(xdotool getwindowname "$window" 2>/dev/null)" = Telvora ]; then
      continue
    fi
    echo "$window"
  done
}

# Telvora's main window is the first of its windows to be shown.
main_window_shown() {
  telvora_running || die "Telvora ended unexpectedly; its output: $(cat "$session_dir/telvora.log" 2>/dev/null)"
  main_window=$(visible_windows | head -n 1)
  [ -n "$main_window" ]
}

# A visible window of Telvora's other than the main window: a message box or the information window.
new_window_shown() {
  new_window=$(visible_windows | grep -vx "$main_window" | head -n 1 || true)
  [ -n "$new_window" ]
}

no_new_window() {
  ! new_window_shown
}

# Without a window manager nothing gives focus, so it is set directly; Qt's boxes take only real (XTEST)
# key events, never synthetic ones sent to a window.
press_keys() {
  local window=$1
  shift
  # Wine makes its window the active one, the one keys go to, on a click only: one in its corner, where
  # nothing of Telvora's windows takes clicks.
  [ "$windows" = 0 ] || xdotool mousemove --window "$window" 2 2 click 1
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers "$@"
}

screenshot() {
  import -window "$1" "$2"
}

api_state() {
  curl --silent --show-error --fail-with-body --max-time 5 "${curl_tls[@]}" "${devserver_url}api/state"
}

# api_post ACTION FIELD=VALUE...
api_post() {
  local action=$1 field args=()
  shift
  for field in "token=$devserver_token" "$@"; do
    args+=(--data-urlencode "$field")
  done
  local reply
  reply=$(curl --silent --show-error --fail-with-body --max-time 5 "${curl_tls[@]}" "${args[@]}" \
    "${devserver_url}api/$action") || {
    echo "POST /api/$action $*: $reply" >&2
    return 1
  }
}

# state_has [JQ_OPTIONS...] FILTER: the server's state satisfies the filter.
state_has() {
  api_state | jq -e "$@" >/dev/null 2>&1
}

# Qt paints a change on its next pass through the event loop; nothing outside can see when that is done,
# so a picture waits a moment after the condition it shows.
settle() {
  sleep 0.5
}

# The consent box's Yes: its mnemonic follows the language of Qt's button texts ("&Ano", "&Yes").
yes_key() {
  case "${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}}" in
    cs*) echo alt+a ;;
    *) echo alt+y ;;
  esac
}

# Telvora's texts are Czech, and so are the buttons of its boxes on a Czech desktop. The C.UTF-8 character
# type keeps the C library content where no Czech locale is generated.
use_czech_locale() {
  unset LC_ALL LANGUAGE LC_MESSAGES
  export LANG=cs_CZ.UTF-8 LC_CTYPE=C.UTF-8
}
