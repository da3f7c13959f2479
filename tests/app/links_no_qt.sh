#!/usr/bin/env bash
# The command-line program must run where Qt is not installed: no Qt library among what it loads.
set -euo pipefail
program=$1
libs=$(ldd "$program")
if ! grep -q 'libc\.so' <<<"$libs"; then
  echo "ldd gave no library list for $program:" >&2
  echo "$libs" >&2
  exit 1
fi
if grep -i qt <<<"$libs"; then
  echo "$program loads Qt" >&2
  exit 1
fi
echo "$program loads no Qt"
