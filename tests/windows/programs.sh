# The programs under test, for scripts that run the command line of either build; source it.
#
#   program_wrapper FILE VELMORA [RUNNER...]
#       writes FILE, a script that runs VELMORA through RUNNER (the Wine runner for velmora.exe;
#       nothing for a Linux build) with the arguments it gets
#   native_path VELMORA PATH
#       PATH as that program must be given it: the Windows form on Wine's drive Z: for a .exe,
#       else PATH itself

program_wrapper() {
  local file=$1 word
  shift
  {
    echo '#!/usr/bin/env bash'
    printf 'exec'
    for word in "$@"; do printf ' %q' "$word"; done
    echo ' "$@"'
  } >"$file"
  chmod +x "$file"
}

native_path() {
  local program=$1 path=$2
  if [[ $program == *.exe ]]; then
    path="${path//\//\\}"
    printf 'Z:%s' "$path"
  else
    printf '%s' "$path"
  fi
}
