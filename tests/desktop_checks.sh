#!/usr/bin/env bash
# Checks of the installed program as a desktop sees it.
#   desktop_checks.sh layout|entry|metainfo|launcher|package BUILD_DIR SOURCE_DIR
# Exit status 77 means "skipped": a tool the check needs is not on this machine.
set -euo pipefail

check="$1"
build="$2"
source="$3"
cmake="${CMAKE_COMMAND:-cmake}"
cpack="${CPACK_COMMAND:-cpack}"

work="$(mktemp -d)"
pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

skip_without() {
    if ! command -v "$1" >/dev/null; then
        echo "SKIP: $1 is not installed"
        exit 77
    fi
}

# A part of a check that needs a tool the machine lacks is left out, with a note.
skip_part_without() {
    if ! command -v "$1" >/dev/null; then
        echo "NOTE: $1 is not installed; that part is not checked"
        return 1
    fi
}

prefix="$work/usr"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
bin="$prefix/bin"
share="$prefix/share"

shopt -s nullglob
entries=("$share"/applications/*.desktop)
shopt -u nullglob
[ "${#entries[@]}" -eq 1 ] || fail "expected one desktop entry, found ${#entries[@]}"
entry="${entries[0]}"
app_id="$(basename "$entry" .desktop)"

entry_value() {
    sed -n "s/^$1=//p" "$entry"
}

# Width and height from a PNG's header, e.g. "48x48".
png_size() {
    local w h
    w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    echo "${w}x${h}"
}

check_layout() {
    for program in DoranDiary doran-diary; do
        [ -x "$bin/$program" ] || fail "$bin/$program is missing or not executable"
    done

    # The entry's programs are found on the PATH, so they must be the installed ones.
    [ "$(entry_value TryExec)" = "doran-diary" ] || fail "TryExec is '$(entry_value TryExec)'"
    local -a exec_words
    read -r -a exec_words <<<"$(entry_value Exec)"
    [ -x "$bin/${exec_words[0]}" ] || fail "Exec names '${exec_words[0]}', which is not installed"

    [ "$(entry_value Icon)" = "$app_id" ] || fail "Icon is '$(entry_value Icon)', not the entry's id"
    [ -f "$share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no scalable icon"
    local size png
    for size in 16 24 32 48 64 128 256 512; do
        png="$share/icons/hicolor/${size}x${size}/apps/$app_id.png"
        [ -f "$png" ] || fail "no ${size}px icon"
        [ "$(png_size "$png")" = "${size}x${size}" ] || fail "$png is $(png_size "$png")"
    done

    local meta="$share/metainfo/$app_id.metainfo.xml"
    [ -f "$meta" ] || fail "no AppStream file $meta"
    grep -q "<id>$app_id</id>" "$meta" || fail "AppStream id differs from the entry's"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$meta" ||
        fail "AppStream file does not launch $app_id.desktop"
}

check_entry() {
    skip_without desktop-file-validate
    local report
    report="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate: $report"
    # Hints are advice; warnings and errors are not accepted.
    if grep -v ': hint: ' <<<"$report" | grep -q .; then
        fail "desktop-file-validate: $report"
    fi
}

check_metainfo() {
    skip_without appstreamcli
    local meta="$share/metainfo/$app_id.metainfo.xml"
    appstreamcli validate --no-net "$meta" || fail "installed AppStream file is not valid"

    # With the address where docs/ is published, the four screenshots are listed and still valid.
    local generate=("$cmake" -DMETA_IN="$source/packaging/doran-diary.metainfo.xml.in"
        -DDORAN_APP_ID="$app_id" -DMETA_VERSION=1.0.0)
    "${generate[@]}" -DMETA_OUT="$work/shots.xml" \
        -DMETA_SCREENSHOT_BASE_URL=https://diary.example/docs/ \
        -DMETA_HOMEPAGE_URL=https://diary.example/ \
        "-DMETA_DEVELOPER_NAME=Kim & Lee <family>" \
        -P "$source/packaging/metainfo.cmake" || fail "could not write the AppStream file with screenshots"
    appstreamcli validate --no-net "$work/shots.xml" || fail "AppStream file with screenshots is not valid"
    local name
    for name in main-window calendar statistics pdf-page; do
        grep -q "<image>https://diary.example/docs/$name.png</image>" "$work/shots.xml" ||
            fail "screenshot $name.png is not listed"
    done
    [ "$(grep -c '<screenshot type="default">' "$work/shots.xml")" -eq 1 ] || fail "not exactly one default screenshot"

    # A local path would make an invalid file that software centres reject: refuse it at once.
    if "${generate[@]}" -DMETA_OUT="$work/local.xml" -DMETA_SCREENSHOT_BASE_URL=docs \
        -P "$source/packaging/metainfo.cmake" >/dev/null 2>&1; then
        fail "a screenshot address that is not a web address was accepted"
    fi
}

# Starts the entry's own command the way a desktop does (no shell, PATH lookup), from CWD with
# HOME ("-" for none), in the background, on the offscreen platform unless PLATFORM is empty;
# further arguments are appended to the command.
platform=offscreen
start_entry() {
    local home="$1" cwd="$2"
    shift 2
    local -a exec_words
    read -r -a exec_words <<<"$(entry_value Exec)"
    [[ "${exec_words[*]}" != *%* ]] || fail "Exec carries field codes this check does not expand"
    # env takes the variables to remove before the ones to set.
    local -a unset_args=(-u DISPLAY -u WAYLAND_DISPLAY) set_args=(PATH="$bin:$PATH")
    if [ "$home" = "-" ]; then unset_args+=(-u HOME); else set_args+=(HOME="$home"); fi
    if [ -n "$platform" ]; then set_args+=(QT_QPA_PLATFORM="$platform"); else unset_args+=(-u QT_QPA_PLATFORM); fi
    (cd "$cwd" && exec env "${unset_args[@]}" "${set_args[@]}" "${exec_words[@]}" "$@") >"$work/out" 2>"$work/err" &
    pid=$!
}

# Waits until the diary file has content while the program keeps running, then stops it.
expect_diary() {
    local diary="$1" tries=0
    until [ -s "$diary" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended before writing $diary: $(cat "$work/err")"
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || fail "no diary at $diary after 30 s"
        sleep 0.1
    done
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "the program stopped after opening its diary: $(cat "$work/err")"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
}

# Waits for the launcher to give up; its message must name the folder problem in Korean.
expect_refusal() {
    local status=0 tries=0
    while kill -0 "$pid" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -lt 100 ] || fail "the launcher started the program instead of refusing"
        sleep 0.1
    done
    wait "$pid" || status=$?
    pid=""
    [ "$status" -ne 0 ] || fail "the launcher reported success"
    grep -q "도란일기:" "$work/err" || fail "no message from the launcher: $(cat "$work/err")"
}

check_launcher() {
    local elsewhere="$work/elsewhere"
    mkdir -p "$elsewhere"

    # Started from another folder, the diary still goes to its own folder, and nowhere else.
    local home="$work/home"
    mkdir -p "$home"
    start_entry "$home" "$elsewhere"
    expect_diary "$home/도란일기/DoranDiary.db"
    [ ! -e "$elsewhere/DoranDiary.db" ] || fail "a diary was left in the starting folder"
    [ ! -e "$home/DoranDiary.db" ] || fail "a diary was left in the home folder"

    # Started again, the same folder and diary are used.
    local before
    before="$(stat -c %i "$home/도란일기/DoranDiary.db")"
    start_entry "$home" "$elsewhere"
    expect_diary "$home/도란일기/DoranDiary.db"
    [ "$(stat -c %i "$home/도란일기/DoranDiary.db")" = "$before" ] || fail "the diary file was replaced"

    # A home path with blanks and Hangul, in a C locale.
    local odd_home="$work/우리 집/home dir"
    mkdir -p "$odd_home"
    LC_ALL=C start_entry "$odd_home" "$elsewhere"
    expect_diary "$odd_home/도란일기/DoranDiary.db"

    # Arguments reach the toolkit unchanged: without a display it only starts with them.
    local arg_home="$work/arg-home"
    mkdir -p "$arg_home"
    platform="" start_entry "$arg_home" "$elsewhere" -platform offscreen
    expect_diary "$arg_home/도란일기/DoranDiary.db"

    # Reached through a link in another folder, the launcher still finds the program.
    mkdir -p "$work/links"
    ln -s "$bin/doran-diary" "$work/links/doran-diary"
    local link_home="$work/link-home"
    mkdir -p "$link_home"
    (cd "$elsewhere" && exec env -u DISPLAY -u WAYLAND_DISPLAY HOME="$link_home" QT_QPA_PLATFORM=offscreen \
        "$work/links/doran-diary") >"$work/out" 2>"$work/err" &
    pid=$!
    expect_diary "$link_home/도란일기/DoranDiary.db"

    # The diary's folder name is taken by a file: refuse, leave the file alone, write no diary.
    local blocked_home="$work/blocked-home"
    mkdir -p "$blocked_home"
    printf 'not a folder\n' >"$blocked_home/도란일기"
    start_entry "$blocked_home" "$elsewhere"
    expect_refusal
    [ "$(cat "$blocked_home/도란일기")" = "not a folder" ] || fail "the file in the folder's place was changed"
    if [ -e "$elsewhere/DoranDiary.db" ] || [ -e "$blocked_home/DoranDiary.db" ]; then
        fail "a diary was written somewhere else instead"
    fi

    # No home folder at all: refuse rather than guess.
    start_entry - "$elsewhere"
    expect_refusal
    [ ! -e "$elsewhere/DoranDiary.db" ] || fail "a diary was written in the starting folder"
}

check_package() {
    skip_without dpkg-deb
    skip_without dpkg-shlibdeps
    "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
        fail "cpack failed: $(cat "$work/cpack.log")"
    shopt -s nullglob
    local debs=("$work/package"/*.deb)
    shopt -u nullglob
    [ "${#debs[@]}" -eq 1 ] || fail "expected one package, found ${#debs[@]}"
    local deb="${debs[0]}"
    local arch
    arch="$(dpkg --print-architecture)"
    [ "$(basename "$deb")" = "doran-diary_1.0.0_$arch.deb" ] || fail "package file is $(basename "$deb")"
    [ "$(dpkg-deb -f "$deb" Package)" = "doran-diary" ] || fail "package name"
    [ "$(dpkg-deb -f "$deb" Version)" = "1.0.0" ] || fail "package version"

    # Each dependency as a group of alternatives, versions stripped: "a (>= 1) | b" -> "a | b".
    local depends groups
    depends="$(dpkg-deb -f "$deb" Depends)"
    groups="$(tr ',' '\n' <<<"$depends" | sed -E 's/\([^)]*\)//g; s/[[:space:]]+/ /g; s/^ //; s/ $//')"
    local needed
    while IFS= read -r needed; do
        grep -qxF "$needed" <<<"$groups" || fail "Depends lacks '$needed': $depends"
    done <<'EOF'
libqt6core6
libqt6gui6
libqt6widgets6
libsqlite3-0
fonts-nanum | fonts-noto-cjk
fonts-noto-color-emoji
qt6-translations-l10n
EOF
    # The library versions come from the libraries the program was linked against.
    local library
    for library in libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0; do
        grep -qE "(^|, )$library \(>= [^)]+\)" <<<"$depends" || fail "$library has no minimum version: $depends"
    done
    # Saving uses an SQL form that older SQLite versions reject although they have every symbol.
    grep -qF "libsqlite3-0 (>= 3.24)" <<<"$depends" || fail "SQLite older than 3.24 is accepted: $depends"
    local name
    for name in $(grep -oE '^[a-z0-9.+-]+' <<<"$groups" | sort | uniq -d); do
        fail "Depends names $name more than once: $depends"
    done

    local listing
    listing="$(dpkg-deb -c "$deb")"
    local path
    for path in usr/bin/DoranDiary usr/bin/doran-diary; do
        grep -qE "^-rwxr-xr-x .* \./$path\$" <<<"$listing" || fail "package lacks the program $path"
    done
    for path in "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
        "usr/share/icons/hicolor/scalable/apps/$app_id.svg" "usr/share/icons/hicolor/48x48/apps/$app_id.png"; do
        grep -qE "^-rw-r--r-- .* \./$path\$" <<<"$listing" || fail "package lacks $path"
    done
    if grep -vE ' \./(usr/?|usr/(bin|share)(/.*)?)$' <<<"$listing" | grep -q .; then
        fail "package installs outside /usr/bin and /usr/share: $listing"
    fi

    check_package_contents "$deb"
    check_lintian "$deb"
}

# Gzip without the file name and time stamp (gzip -n): byte 3 holds no flags, bytes 4-7 are zero.
expect_reproducible_gzip() {
    [ "$(od -An -tx1 -j3 -N5 "$1" | tr -d ' \n')" = "0000000000" ] || fail "$1 carries a name or time stamp"
    gzip -t "$1" || fail "$1 is not a whole gzip file"
}

# What Debian asks of every package: a copyright file, a changelog, manual pages, and a
# hardened, stripped program.
check_package_contents() {
    local root="$work/unpacked"
    dpkg-deb -x "$1" "$root"
    local doc="$root/usr/share/doc/doran-diary"
    [ -f "$doc/copyright" ] || fail "no copyright file"
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
        fail "copyright file is not machine-readable"
    grep -qx 'License: GPL-3+' "$doc/copyright" || fail "copyright file names no GPL-3+ licence"
    grep -q '<project_license>GPL-3.0-or-later</project_license>' \
        "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "AppStream file names another licence"

    expect_reproducible_gzip "$doc/changelog.gz"
    local changelog
    changelog="$(zcat "$doc/changelog.gz")"
    [[ "${changelog%%$'\n'*}" == "doran-diary (1.0.0) "* ]] ||
        fail "changelog does not start with this version: ${changelog%%$'\n'*}"
    local page
    for page in DoranDiary doran-diary; do
        local man="$root/usr/share/man/man1/$page.1.gz"
        [ -f "$man" ] || fail "no manual page for $page"
        expect_reproducible_gzip "$man"
        local text name_line
        text="$(zcat "$man")"
        name_line="$(sed -n '/^\.SH NAME/{n;s/\\-/-/g;p;q}' <<<"$text")"
        [[ "$name_line" == "$page - "* ]] || fail "manual page of $page names '$name_line'"
    done

    local program="$root/usr/bin/DoranDiary"
    skip_part_without readelf || return 0
    # Read whole before matching: grep -q stopping early would fail the pipe under pipefail.
    local dynamic segments header symbols sections
    dynamic="$(readelf -d "$program")"
    segments="$(readelf -l "$program")"
    header="$(readelf -h "$program")"
    symbols="$(readelf -s --wide "$program")"
    sections="$(readelf -S --wide "$program")"
    grep -qE 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "program is not bound at start (-z now)"
    grep -q 'GNU_RELRO' <<<"$segments" || fail "program has no read-only relocations (-z relro)"
    grep -qE 'Type: +DYN' <<<"$header" || fail "program is not position-independent"
    grep -qE '__[a-z]+_chk@' <<<"$symbols" || fail "program calls no checked functions (fortify)"
    if grep -qE ' \.(comment|note|symtab) ' <<<"$sections"; then
        fail "program keeps sections a package leaves out: $(grep -oE ' \.(comment|note|symtab) ' <<<"$sections")"
    fi
}

# Lintian, where it is installed, must find nothing worse than information.
check_lintian() {
    skip_part_without lintian || return 0
    local report
    report="$(lintian --fail-on error,warning "$1" 2>&1)" || fail "lintian: $report"
}

"check_$check"
