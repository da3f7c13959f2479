# Real servers on loopback for tests written in shell; source it. Every server runs until the
# script exits (stop_loopback_servers, also called by the EXIT trap set here).
#
#   make_test_ca DIR               a throwaway CA (DIR/ca.pem) and a certificate for localhost and
#                                  127.0.0.1 signed by it (DIR/server.pem, DIR/server.key)
#   start_vsftpd DIR TLS           vsftpd, anonymous uploads into DIR/root; TLS=1: explicit TLS
#                                  forced on login and data, session reuse required (certificate
#                                  from make_test_ca DIR's parent folder); sets $port
#   start_pyftpdlib DIR USER PASSWORD [TLS]
#                                  pyftpdlib with one user, serving DIR/root; sets $port
#   start_asyncssh DIR USER PASSWORD
#                                  an SFTP server (asyncssh) serving DIR/root with a new host key
#                                  DIR/host_key; sets $port
#   fail MESSAGE                   prints and exits 1

LOOPBACK_PIDS=()
LOOPBACK_SUPPORT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

stop_loopback_servers() {
  local pid
  for pid in "${LOOPBACK_PIDS[@]}"; do
    kill "$pid" 2>/dev/null
  done
  for pid in "${LOOPBACK_PIDS[@]}"; do
    wait "$pid" 2>/dev/null
  done
  LOOPBACK_PIDS=()
}
trap stop_loopback_servers EXIT

make_test_ca() {
  local dir=$1
  mkdir -p "$dir"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$dir/ca.key" \
    -out "$dir/ca.pem" -days 2 -subj "/CN=Velmora Test CA" \
    -addext basicConstraints=critical,CA:TRUE 2>/dev/null || fail "openssl: CA"
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$dir/server.key" \
    -out "$dir/server.csr" -subj /CN=localhost 2>/dev/null || fail "openssl: request"
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$dir/server.ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
    -out "$dir/server.pem" -days 2 -extfile "$dir/server.ext" 2>/dev/null || fail "openssl: certificate"
}

# Waits until something accepts on 127.0.0.1:$1 (10 s).
wait_listening() {
  local i
  for i in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

start_vsftpd() {
  local dir=$1 tls=$2 ca
  ca="$(dirname "$dir")"
  mkdir -p "$dir/root" "$dir/empty"
  port=$(free_port)
  cat >"$dir/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
run_as_launching_user=YES
seccomp_sandbox=NO
anonymous_enable=YES
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_other_write_enable=YES
anon_umask=022
anon_root=$dir/root
secure_chroot_dir=$dir/empty
connect_from_port_20=NO
utf8_filesystem=YES
xferlog_enable=YES
vsftpd_log_file=$dir/vsftpd.log
CONF
  if [[ $tls == 1 ]]; then
    cat >>"$dir/vsftpd.conf" <<CONF
ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
require_ssl_reuse=YES
ssl_ciphers=HIGH
rsa_cert_file=$ca/server.pem
rsa_private_key_file=$ca/server.key
CONF
  fi
  /usr/sbin/vsftpd "$dir/vsftpd.conf" >"$dir/vsftpd.out" 2>&1 &
  LOOPBACK_PIDS+=($!)
  wait_listening "$port" || fail "vsftpd did not start: $(cat "$dir/vsftpd.out")"
}

# Starts a server that prints its port on its first line of output, then waits for that line.
start_printing_port() {
  local dir=$1 name=$2 i
  shift 2
  "$@" >"$dir/$name.port" 2>"$dir/$name.err" &
  LOOPBACK_PIDS+=($!)
  for i in $(seq 100); do
    [ -s "$dir/$name.port" ] && break
    sleep 0.1
  done
  port=$(head -n 1 "$dir/$name.port")
  [ -n "$port" ] || fail "$name did not start: $(cat "$dir/$name.err")"
}

start_pyftpdlib() {
  local dir=$1 user=$2 password=$3 tls=${4:-0} ca
  ca="$(dirname "$dir")"
  mkdir -p "$dir/root"
  local cert=()
  [[ $tls == 1 ]] && cert=(--cert "$ca/server.pem" --key "$ca/server.key")
  start_printing_port "$dir" pyftpdlib /usr/bin/python3 "$LOOPBACK_SUPPORT/pyftpd_server.py" \
    --root "$dir/root" --user "$user" --password "$password" --log "$dir/ftp.log" "${cert[@]}"
}

start_asyncssh() {
  local dir=$1 user=$2 password=$3
  mkdir -p "$dir/root"
  ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key" || fail "ssh-keygen"
  start_printing_port "$dir" asyncssh /usr/bin/python3 "$LOOPBACK_SUPPORT/asyncssh_sftp_server.py" \
    --root "$dir/root" --user "$user" --password "$password" --host-key "$dir/host_key"
}
