# Sourced by the build scripts: installs the Debian packages the project needs, quietly,
# and only those that are missing. qttranslations5-l10n: Qt's own Russian texts (standard
# buttons, the file dialog), embedded in the program at build time. The fonts: DejaVu for
# Latin and Cyrillic, Symbola for the marks of the updater's report lines, which DejaVu lacks.
# Xvfb: the demo's run command shows the launcher there when the machine has no display.
ZEL_PACKAGES=(
    build-essential cmake pkg-config git
    clang libclang-rt-14-dev
    qtbase5-dev qttools5-dev qttools5-dev-tools qt5-image-formats-plugins qttranslations5-l10n
    libzip-dev libssl-dev zlib1g-dev
    fonts-dejavu-core fonts-symbola
    xvfb xauth
    # The reference tools of the benchmarks, which the test command runs once on tiny inputs,
    # and the packers whose archives the mod tests install as players make them (7-Zip's LZMA,
    # Deflate64, PPMd and AES; bsdtar's code pages; Info-ZIP's passwords).
    python3 jq curl zip unzip libarchive-tools time p7zip-full
)

zel_install_packages() {
    local missing=()
    local package
    for package in "${ZEL_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}
