# Sourced by the whole-program tests: a private X display with a window manager.
#   start_x_session DIR   starts Xvfb (own display via -displayfd) and openbox, with their own
#                         XDG_RUNTIME_DIR under DIR; exports DISPLAY.
#   stop_x_session        stops them and every process added to E2E_PIDS; call it from the
#                         caller's EXIT trap.
#   wait_window NAME [SECONDS]   prints the id of the first visible window whose title is NAME.
#   gone_window NAME [SECONDS]   succeeds when no visible window has the title NAME.
#   shot FILE             saves the whole screen as PNG.
#   start_ftp_server DIR ROOT USER PASSWORD   starts pyftpdlib on a loopback port the system
#                         picks, serving ROOT, its log in DIR/ftp.log; sets $port.
#   fail MESSAGE          prints and exits 1.

E2E_PIDS=()

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

stop_x_session() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do
    kill "$pid" 2>/dev/null
  done
  for pid in "${E2E_PIDS[@]}"; do
    wait "$pid" 2>/dev/null
  done
}

start_x_session() {
  local dir=$1
  export XDG_RUNTIME_DIR="$dir/xdg"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  local fifo="$dir/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >"$dir/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  local display
  read -r -t 20 display <"$fifo" || fail "Xvfb did not start (see $dir/xvfb.log)"
  export DISPLAY=":$display"
  # On a loaded machine openbox now and then never comes up: it gets two more chances.
  local i attempt pid
  for attempt in 1 2 3; do
    openbox --sm-disable >>"$dir/openbox.log" 2>&1 &
    pid=$!
    E2E_PIDS+=($pid)
    for i in $(seq 150); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      sleep 0.1
    done
    kill "$pid" 2>/dev/null
    echo "(openbox did not come up, attempt $attempt)" >>"$dir/openbox.log"
  done
  fail "openbox did not start: $(cat "$dir/openbox.log")"
}

wait_window() {
  local name=$1 seconds=${2:-20} id i
  for i in $(seq $((seconds * 10))); do
    id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

gone_window() {
  local name=$1 seconds=${2:-10} i
  for i in $(seq $((seconds * 10))); do
    xdotool search --onlyvisible --name "^${name}\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Focuses the window and sends keys to it through the X server, as a user would.
keys_to() {
  local id=$1
  shift
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus --sync "$id"
  sleep 0.2
  xdotool key --clearmodifiers --delay 80 "$@"
}

shot() {
  sleep 0.4 # let the window be drawn
  import -window root "$1" || fail "screenshot $1"
}

# drag_onto_door FILE...   a real XDND drag of the files from another program ($drag_source) onto
#                          the door at the screen's centre (or at $DROP_X, $DROP_Y); the source's
#                          pid is left in DRAG_PID.
drag_onto_door() {
  "$drag_source" "$@" >"$work/drag.out" 2>"$work/drag.err" &
  DRAG_PID=$!
  E2E_PIDS+=($DRAG_PID)
  local source_window step to_x=${DROP_X:-512} to_y=${DROP_Y:-384}
  source_window=$(wait_window velmora-drag-source 20) || fail "the drag source did not appear"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$source_window")"
  xdotool mousemove $((X + 40)) $((Y + 40))
  sleep 0.2
  xdotool mousedown 1
  sleep 0.3
  # Move in steps, as a hand does: drag and drop protocols follow the pointer's motion.
  for step in $(seq 1 20); do
    xdotool mousemove $((X + 40 + (to_x - X - 40) * step / 20)) $((Y + 40 + (to_y - Y - 40) * step / 20))
    sleep 0.05
  done
  sleep 0.5
  xdotool mouseup 1
}

# drag_was_copy   waits for the drag source to end and fails unless the door took a copy.
drag_was_copy() {
  local i
  for i in $(seq 100); do
    kill -0 "$DRAG_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ "$(cat "$work/drag.out")" = copy ] || fail "the drop was not taken as a copy: '$(cat "$work/drag.out")'"
}

# start_ftp_server DIR ROOT USER PASSWORD [OPTION...]   pyftpdlib on a loopback port ($port);
#                          the options go to the server (--cert FILE --key FILE: explicit TLS).
start_ftp_server() {
  local dir=$1 root=$2 user=$3 password=$4 i
  shift 4
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../support/pyftpd_server.py" --root "$root" \
    --user "$user" --password "$password" --log "$dir/ftp.log" "$@" >"$dir/ftp.port" 2>"$dir/ftp.err" &
  E2E_PIDS+=($!)
  for i in $(seq 100); do
    [ -s "$dir/ftp.port" ] && break
    sleep 0.1
  done
  port=$(head -n 1 "$dir/ftp.port")
  [ -n "$port" ] || fail "the FTP server did not start: $(cat "$dir/ftp.err")"
}

# set_ftp_account PASSWORD USER URL [OPTION...]   writes the account "e2e" for the FTP server on
#                          $port (passive, the server's root) with $velmora into $VELMORA_HOME.
set_ftp_account() {
  local password=$1 user=$2 url=$3
  shift 3
  printf '%s' "$password" | "$velmora" account set e2e --host "127.0.0.1:$port" --user "$user" \
    --password-stdin --passive --dir "" --url "$url" "$@" >"$work/account.log" 2>&1 \
    || fail "could not write the account: $(cat "$work/account.log")"
}

# start_door   starts the door next to its pictures, as ./run starts it, and waits for its window:
#              its pid in door_pid, its window in door; a door started again adds to its log.
start_door() {
  (cd "$(dirname "$velmora")" && exec "$velmora") >>"$work/velmora.log" 2>&1 &
  door_pid=$!
  E2E_PIDS+=($door_pid)
  door=$(wait_window Velmora 20) || fail "the door did not appear ($(cat "$work/velmora.log"))"
  sleep 0.5
}

# An SFTP server (asyncssh) on loopback with the host key $dir/host_key (made here); its port in
# `port`.
start_sftp_server() {
  local dir=$1 root=$2 user=$3 password=$4 i
  ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key" || fail "ssh-keygen"
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../support/asyncssh_sftp_server.py" --root "$root" \
    --user "$user" --password "$password" --host-key "$dir/host_key" >"$dir/ssh.port" 2>"$dir/ssh.err" &
  E2E_PIDS+=($!)
  for i in $(seq 100); do
    [ -s "$dir/ssh.port" ] && break
    sleep 0.1
  done
  port=$(head -n 1 "$dir/ssh.port")
  [ -n "$port" ] || fail "the SSH server did not start: $(cat "$dir/ssh.err")"
}

# Waits until the clipboard holds exactly TEXT (5 s); on failure says what it holds.
clipboard_is() {
  local i clip
  for i in $(seq 50); do
    clip=$(xclip -o -selection clipboard 2>/dev/null)
    [ "$clip" = "$1" ] && return 0
    sleep 0.1
  done
  echo "clipboard: '$clip'" >&2
  return 1
}
