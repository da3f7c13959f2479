#!/usr/bin/env bash
# libssh (and the Kerberos libraries it brings) is loaded with the SFTP module, only when an SFTP
# account is used: none of it among what the programs load at start.
set -euo pipefail
for program in "$@"; do
  libs=$(ldd "$program")
  if ! grep -q 'libc\.so' <<<"$libs"; then
    echo "ldd gave no library list for $program:" >&2
    echo "$libs" >&2
    exit 1
  fi
  if grep -E 'libssh|libgssapi|libkrb5' <<<"$libs"; then
    echo "$program loads libssh or Kerberos at start" >&2
    exit 1
  fi
  echo "$program loads no libssh"
done
