#!/usr/bin/env bash
# Fails when a source file includes a project header from a folder that is not below its
# own in the layer order, when core/, mods/ or translate/ include a Gui or Widgets header, or
# when updater/ includes a Qt Widgets header.
#   core -> mods, translate -> ui -> settings -> updater, modsui -> app
#
#   check_layers.sh [source root]
#
# The Qt Widgets headers are the names in Qt's QtWidgets include folder: ZEL_QT_WIDGETS_HEADERS
# names it (CTest passes the one the build uses), else qmake is asked.
set -euo pipefail
root=${1:-$(dirname "${BASH_SOURCE[0]}")/../..}
cd "$root"

# updater/ reports through UpdaterOutput; the views, the bar and the boxes are app/'s. The
# environment variable is for the check's own test, which needs both settings.
updater_without_widgets=${ZEL_LAYERS_UPDATER_WITHOUT_WIDGETS:-on}

# The folders each folder may include from, besides itself, in layer order.
layers=(core mods translate ui settings updater modsui app)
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
project_folders=" core mods translate ui settings updater modsui app tests tools resources "
# Folders that link neither Gui nor Widgets. Any header whose name starts with one of these
# is refused (QImageReader, QFontMetrics, QtGui/...), also in a line that only mentions it.
no_gui_folders=" core mods translate "
gui_include='#[[:space:]]*include[[:space:]]+<(QtGui|QtWidgets|QWidget|QApplication|QGuiApplication|QImage|QPixmap|QPainter|QColor|QFont|QIcon|QDesktopServices)'

declare -A widgets_headers=()
if [ "$updater_without_widgets" = on ]; then
    widgets_folder=${ZEL_QT_WIDGETS_HEADERS:-}
    if [ -z "$widgets_folder" ] && command -v qmake >/dev/null; then
        widgets_folder="$(qmake -query QT_INSTALL_HEADERS)/QtWidgets"
    fi
    # Without the list the check would pass whatever updater/ includes.
    if [ -z "$widgets_folder" ] || [ ! -f "$widgets_folder/QWidget" ]; then
        echo "cannot find Qt's QtWidgets headers (${widgets_folder:-no folder}); set ZEL_QT_WIDGETS_HEADERS" >&2
        exit 2
    fi
    for header in "$widgets_folder"/*; do
        widgets_headers[${header##*/}]=1
    done
elif [ "$updater_without_widgets" != off ]; then
    echo "ZEL_LAYERS_UPDATER_WITHOUT_WIDGETS is on or off, not \"$updater_without_widgets\"" >&2
    exit 2
fi

folders=()
for folder in "${layers[@]}"; do
    [ -d "$folder" ] && folders+=("$folder")
done
[ ${#folders[@]} -gt 0 ] || { echo "no layer folder under $PWD" >&2; exit 2; }

quoted='^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)"'
angled='^[[:space:]]*#[[:space:]]*include[[:space:]]+<([^>]+)>'
status=0
declare -A gui_lines=()

# One grep over every folder; each line is "file:number:text".
while IFS= read -r line; do
    file=${line%%:*}
    rest=${line#*:}
    text=${rest#*:}
    folder=${file%%/*}

    if [[ $no_gui_folders == *" $folder "* && $text =~ $gui_include ]]; then
        gui_lines[$folder]+="$line"$'\n'
    fi

    header=
    if [[ $text =~ $quoted ]]; then
        header=${BASH_REMATCH[1]}
        target=${header%%/*}
        if [ "$target" != "$header" ] && [[ $project_folders == *" $target "* ]] && [ "$target" != "$folder" ] \
            && [[ " ${allowed[$folder]} " != *" $target "* ]]; then
            echo "$file includes $header: $folder may not include from $target"
            status=1
        fi
    elif [[ $text =~ $angled ]]; then
        header=${BASH_REMATCH[1]}
    fi

    if [ "$folder" = updater ] && [ "$updater_without_widgets" = on ] && [ -n "$header" ]; then
        name=${header#QtWidgets/}
        if [ "$header" = QtWidgets ] || [ -n "${widgets_headers[$name]:-}" ]; then
            echo "$file includes $header: updater includes no Qt Widgets header"
            status=1
        fi
    fi
done < <(grep -rnE '#[[:space:]]*include[[:space:]]*[<"]' "${folders[@]}" --include='*.h' --include='*.cpp' || true)

for folder in $no_gui_folders; do
    [ -n "${gui_lines[$folder]:-}" ] || continue
    printf '%s' "${gui_lines[$folder]}"
    echo "$folder links no Gui or Widgets"
    status=1
done
exit $status
