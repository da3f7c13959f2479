#!/usr/bin/env bash
# Fails when a file outside gui/ (and outside the Qt test folders tests/gui and tests/e2e, and
# the Qt benchmark of the door's start) includes a Qt header or a generated form header.
set -euo pipefail
cd "$(dirname "$0")/.."
found=$(git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.hpp' '*.cc' '*.in' |
  grep -v -E '^(gui|tests/gui|tests/e2e|build)/' |
  grep -v -x 'bench/minimal_qt_window.cpp' |
  xargs -r grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*(<Qt?[A-Z][A-Za-z0-9_/]*(\.h)?>|"ui_[^"]*\.h")' || true)
if [ -n "$found" ]; then
  echo "Qt outside gui/:" >&2
  echo "$found" >&2
  exit 1
fi
echo "Qt stays in gui/"
