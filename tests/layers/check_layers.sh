#!/usr/bin/env bash
# Fails when a source file includes a project header from a folder that is not below its
# own in the layer order, or when core/ or mods/ include a Gui or Widgets header.
#   core -> mods, translate -> ui -> settings -> updater, modsui -> app
set -euo pipefail
root=${1:-$(dirname "${BASH_SOURCE[0]}")/../..}
cd "$root"

# The folders each folder may include from, besides itself.
declare -A allowed=(
    [core]=""
    [mods]="core"
    [translate]="core"
    [ui]="core"
    [settings]="core ui"
    [updater]="core mods translate ui settings"
    [modsui]="core mods ui"
    [app]="core mods translate ui settings updater modsui"
)
project_folders="core mods translate ui settings updater modsui app tests tools resources"

status=0
for folder in "${!allowed[@]}"; do
    [ -d "$folder" ] || continue
    while IFS= read -r line; do
        file=${line%%:*}
        header=$(sed -E 's/.*#include[[:space:]]+"([^"]+)".*/\1/' <<<"${line#*:}")
        target=${header%%/*}
        [ "$target" = "$header" ] && continue # a header beside the file
        [[ " $project_folders " == *" $target "* ]] || continue
        [ "$target" = "$folder" ] && continue
        if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
            echo "$file includes $header: $folder may not include from $target"
            status=1
        fi
    done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$folder" --include='*.h' --include='*.cpp' || true)
done

for folder in core mods translate; do
    [ -d "$folder" ] || continue
    if grep -rnE '#[[:space:]]*include[[:space:]]+<(QtGui|QtWidgets|QWidget|QApplication|QGuiApplication|QImage|QPixmap|QPainter|QColor|QFont|QIcon|QDesktopServices)' \
        "$folder" --include='*.h' --include='*.cpp'; then
        echo "$folder links no Gui or Widgets"
        status=1
    fi
done
exit $status
