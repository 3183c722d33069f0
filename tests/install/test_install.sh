#!/usr/bin/env bash
# Installs the built program into a throwaway root, builds the Debian package and unpacks it, and starts
# each installed copy offscreen in fresh folders: it must create its files there and show the main menu.
# Usage: test_install.sh BUILD-FOLDER VERSION CMAKE CPACK
set -euo pipefail
build=$1 version=$2 cmake=$3 cpack=$4
app=org.marrowick.Marrowick
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

installed_files="usr/bin/marrowick
usr/libexec/marrowick/marrowick-jet-reader
usr/share/applications/$app.desktop
usr/share/doc/marrowick/changelog.gz
usr/share/doc/marrowick/copyright
usr/share/icons/hicolor/scalable/apps/$app.svg
usr/share/man/man1/marrowick.1.gz
usr/share/marrowick/Marrowick.desc
usr/share/marrowick/MarrowickHelp.txt
usr/share/metainfo/$app.metainfo.xml"
folder_files=(CurrentOrder.ini CurrentSupplier.ini HeadingAddress.ini HelpModuleItem.ini Marrowick.desc
              MarrowickHelp.txt Stores.mdb StoresPos.ini)

# Every run gets a home of its own, so the per-user folder lies inside the throwaway folder.
home=$work/home
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
program_env=(HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
             XDG_RUNTIME_DIR="$work/runtime" QT_LOGGING_RULES="qt.widgets.painting=true")
per_user=$home/.local/share/Marrowick

# Qt's painting log names every top-level window it puts on screen and every widget it draws into it.
shows_main_menu() {
    grep -q 'Flushing .* of Marrowick::ToolStoreControlMenu(.*name="ToolStoreControlMenu")' "$1" &&
        grep -q 'Drawing .* of QMenuBar(.*name="menubar")' "$1"
}

has_folder_files() {
    local name
    for name in "${folder_files[@]}"; do [ -s "$1/$name" ] || return 1; done
}

# run_program NAME START-FOLDER PROGRAM-FOLDER PROGRAM [ARGUMENTS...]: starts the program in START-FOLDER
# and waits until PROGRAM-FOLDER holds the first-start files and the main menu is on screen, then ends it.
run_program() {
    local name=$1 start=$2 folder=$3
    shift 3
    local log=$work/$name.log
    (cd "$start" && exec env "${program_env[@]}" "$@" >"$log" 2>&1) &
    local pid=$!
    pids+=("$pid")
    for ((i = 0; i < 600; i++)); do
        if has_folder_files "$folder" && shows_main_menu "$log"; then
            kill "$pid"
            wait "$pid" 2>/dev/null || true
            return 0
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            grep -v '^qt.widgets.painting' "$log" >&2 || true
            fail "$name: the program ended before it showed its main menu in $folder"
        fi
        sleep 0.1
    done
    kill "$pid"
    ls -A "$folder" >&2 || true
    fail "$name: no main menu or missing first-start files in $folder after 60 s"
}

check_tree() {
    local actual
    actual=$(cd "$1" && find . -type f -o -type l | sed 's|^\./||' | sort)
    [ "$actual" = "$installed_files" ] || fail "$2 holds:
$actual
expected:
$installed_files"
}

check_desktop_integration() {
    local root=$1
    desktop-file-validate "$root/usr/share/applications/$app.desktop" || fail "desktop entry not valid"
    appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml" || fail "metainfo not valid"
    grep -qx 'Exec=marrowick' "$root/usr/share/applications/$app.desktop" || fail "desktop entry does not start marrowick"
    local icon
    icon=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/$app.desktop")
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "desktop entry names icon $icon, not installed"
    grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$app.metainfo.xml" ||
        fail "metainfo does not name release $version"
    grep -qx "MajorVer=${version%%.*}" <(tr -d '\r' <"$root/usr/share/marrowick/Marrowick.desc") ||
        fail "product descriptor does not carry version $version"
}

# --- cmake --install into a throwaway root ---
root=$work/root
DESTDIR=$root "$cmake" --install "$build" --prefix /usr >/dev/null
check_tree "$root" "the installed tree"
check_desktop_integration "$root"

# --help and --version answer on a terminal without any display.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/marrowick" --version)
[ "$out" = "Marrowick $version" ] || fail "--version printed: $out"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/marrowick" --help | grep -q -- '--folder <folder>' ||
    fail "--help does not offer --folder"
# The manual page names every option --help lists.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/marrowick" --help)
manual=$(gzip -dc "$root/usr/share/man/man1/marrowick.1.gz" | sed 's/\\-/-/g')
for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    grep -q -- "$option" <<<"$manual" || fail "the manual page does not name $option"
done

# The installed program reads a Jet file through the reader installed beside it, told nothing.
env -u MARROWICK_JET_WORKER -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/marrowick" --convert-jet \
    "$MARROWICK_TEST_DATA/jet/StoresJet4.mdb" "$work/converted.mdb" >"$work/convert.log" 2>&1 ||
    { cat "$work/convert.log" >&2; fail "the installed program could not convert a Jet file"; }
grep -qx "Tools: 57 rows" "$work/convert.log" || fail "the installed conversion printed: $(cat "$work/convert.log")"

# The installed program copies the shipped files installed under its prefix, not copies built into it.
printf 'Shipped with this installation\r\n' >>"$root/usr/share/marrowick/MarrowickHelp.txt"

mkdir -p "$work/shop"
run_program terminal "$work/shop" "$work/shop" "$root/usr/bin/marrowick"
cmp "$work/shop/MarrowickHelp.txt" "$root/usr/share/marrowick/MarrowickHelp.txt" ||
    fail "the help text was not copied from the installed data"
cmp "$work/shop/Marrowick.desc" "$root/usr/share/marrowick/Marrowick.desc" ||
    fail "the product descriptor was not copied from the installed data"

run_program named / "$work/named/stores" "$root/usr/bin/marrowick" --folder "$work/named/stores"
[ ! -e "$per_user" ] || fail "a program folder named on the command line also created $per_user"

# Started from the desktop menu the working folder is the home folder: the files go to the per-user folder.
run_program menu "$home" "$per_user" "$root/usr/bin/marrowick"
[ "$(ls -A "$home")" = ".local" ] || fail "the home folder got files of its own: $(ls -A "$home")"

# --- the Debian package ---
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
packages=("$work"/package/marrowick_"$version"_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "expected one package marrowick_${version}_*.deb"
deb=${packages[0]}

[ "$(dpkg-deb -f "$deb" Package)" = marrowick ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g' | sort -u)
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6sql6 libqt6sql6-sqlite libqt6sql6-psql \
    qt6-qpa-plugins libmdb3 fonts-liberation libzint2.11; do
    grep -qx "$needed" <<<"$depends" || fail "package does not depend on $needed: $(dpkg-deb -f "$deb" Depends)"
done
for recommended in qt6-xdgdesktopportal-platformtheme qt6-gtk-platformtheme; do
    dpkg-deb -f "$deb" Recommends | grep -q "$recommended" || fail "package does not recommend $recommended"
done
# Debian's own checks of a package: none may find an error.
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian finds errors in the package"; }
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
[ "$owners" = root/root ] || fail "package files owned by $owners"

unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
check_tree "$unpacked" "the package"
check_desktop_integration "$unpacked"
mkdir -p "$work/store-room"
run_program package "$work/store-room" "$work/store-room" "$unpacked/usr/bin/marrowick"
echo "PASS: installed tree, desktop integration, program folder choice and Debian package"
