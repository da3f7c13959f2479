#!/usr/bin/env bash
# A Windows program of ours must run as a single file: it may import only DLLs that every
# Windows has, never a MinGW runtime, OpenSSL or libssh DLL that would have to lie beside it.
#   imports_system_dlls_only.sh PROGRAM.exe
set -euo pipefail
program=$1
dlls=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
if [ -z "$dlls" ]; then
  echo "objdump listed no imported DLL for $program" >&2
  exit 1
fi
# Windows' own libraries, and the API sets that stand for them.
foreign=$(grep -v -E '^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|ws2_32|crypt32|bcrypt|iphlpapi|secur32|shlwapi|userenv|version|winmm|msvcrt|ucrtbase|ntdll|dwmapi|uxtheme|imm32|api-ms-win-.*)\.dll$' <<<"$dlls" || true)
if [ -n "$foreign" ]; then
  echo "$program needs DLLs that Windows does not have:" >&2
  echo "$foreign" >&2
  exit 1
fi
echo "$program imports only Windows' own DLLs: $(echo $dlls)"
