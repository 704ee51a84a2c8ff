#!/usr/bin/env bash
# Each planted include must make the floor check fail; the same tree without it must pass.
set -uo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{app,frame_api,filetools,base,platform,tests/filetools,tests/app}
echo '#include "frame_api/main_frame.h"' > "$tree/filetools/page.cpp"
echo '#include "app/fm_main.h"' > "$tree/tests/app/frame_test.cpp"
"$check" "$tree" >/dev/null || { echo "a clean tree was refused"; exit 1; }

failed=0
plant() {  # plant FILE LINE: the check must refuse the tree with that include
  printf '%s\n' "$2" > "$tree/$1"
  if "$check" "$tree" >/dev/null; then
    echo "not refused: $1 with $2"
    failed=1
  fi
  rm -f "$tree/$1"
}
plant filetools/bad_page.cpp '#include "app/main_frame.h"'
plant filetools/bad_page.h '  #  include "app/frame/logbook.h"'
plant frame_api/bad.h '#include "filetools/explorer_page.h"'
plant base/bad.cpp '#include "frame_api/settings_model.h"'
plant platform/bad.cpp '#include "base/paths.h"'
plant tests/filetools/bad_test.cpp '#include "app/fm_main.h"'
exit $failed
