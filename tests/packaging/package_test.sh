#!/usr/bin/env bash
# The install and the .deb as a Debian user gets them:
#   an install into a scratch DESTDIR holds exactly packaging/installed-files.txt;
#   the menu entries and the AppStream file pass their validators and point at
#   files the install holds;
#   CPack builds the .deb with library dependencies, lintian finds no error;
#   the .deb unpacked with dpkg -x starts under a virtual display and shows the
#   login window, with the icon and the WM_CLASS its menu entry names.
# Usage: package_test.sh BUILD SOURCE
# Writes only under one scratch folder in /tmp (HOME too), removed at the end.
set -euo pipefail

build=$(realpath "$1")
source=$(realpath "$2")
export LC_ALL=C.UTF-8

for tool in cpack desktop-file-validate appstreamcli lintian dpkg-deb dpkg-shlibdeps man Xvfb xdotool xprop import setsid; do
  command -v "$tool" >/dev/null || { echo "package_test: $tool is missing (scripts/install-deps installs it)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/quillmere-package-test.XXXXXX)
xvfb_pid=
program_pid=
stop_program() {
  if [ -n "$program_pid" ]; then
    # The browser engine's helpers share the program's process group.
    kill -TERM -- "-$program_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=
  fi
}
cleanup() {
  local status=$?
  stop_program
  if [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; then wait "$xvfb_pid" 2>/dev/null || true; fi
  if [ "$status" -ne 0 ] && [ -d "$work/keep" ]; then
    echo "package_test: screenshots and program output kept in $work/keep" >&2
    find "$work" -mindepth 1 -maxdepth 1 ! -name keep -exec rm -rf {} +
  else
    rm -rf "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
step() { echo "== $* ($SECONDS s)"; }

# Tools and the program keep caches and settings under HOME and XDG folders.
export HOME=$work/home XDG_CACHE_HOME=$work/home/.cache XDG_CONFIG_HOME=$work/home/.config \
  XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/keep"
chmod 700 "$XDG_RUNTIME_DIR"

expected=$work/expected
grep -v -e '^#' -e '^$' "$source/packaging/installed-files.txt" | sort >"$expected"

# Files (and links) under ROOT, relative to it, one a line.
files_under() { (cd "$1" && find . ! -type d | sed 's|^\./||' | sort); }

same_files() {  # what, actual file, expected file
  if ! diff -u --label expected --label "$1" "$3" "$2" >"$work/files.diff"; then
    fail "$1 does not hold exactly packaging/installed-files.txt (- missing, + unexpected):"
    cat "$work/files.diff" >&2
  fi
}

step "install into a scratch DESTDIR"
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" || { cat "$work/install.log" >&2; exit 1; }
[ "$(ls -A "$root")" = usr ] || fail "the install wrote outside the prefix: $(ls -A "$root" | tr '\n' ' ')"
files_under "$root/usr" >"$work/installed"
same_files "the install" "$work/installed" "$expected"

step "menu entries and AppStream metadata"
for entry in "$root"/usr/share/applications/*.desktop; do
  name=$(basename "$entry")
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects $name"
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -x "$root/usr/bin/${exec_line%% *}" ] || fail "$name starts '${exec_line%% *}', which the install does not hold"
  [ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] && [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
    fail "$name names icon '$icon', which the hicolor theme of the install lacks"
  grep -qx "StartupWMClass=${exec_line%% *}" "$entry" || fail "$name: StartupWMClass is not the program name (Qt's WM_CLASS)"
done
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $(basename "$metainfo")"
# One licence, said alike in the metadata, the package's copyright file and the source.
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "the AppStream project_license is not GPL-3.0-or-later"
grep -qx 'License: GPL-3.0-or-later' "$root/usr/share/doc/quillmere/copyright" || fail "the copyright file does not name GPL-3.0-or-later"
cmp -s "$source/LICENSE" /usr/share/common-licenses/GPL-3 || fail "LICENSE is not the full text of the GPL version 3"
for gz in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$gz"): $warnings"
done

step "the .deb"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/deb/*.deb)
version=$(dpkg-deb --field "$deb" Version)
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream release is not the package version $version"
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libc6 libqt6webenginewidgets6 libqt6widgets6 libcurl4 libpcre2-16-0; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib (shlibdeps): $depends"
done
[[ "$depends" == *"qt6-translations-l10n"* ]] || fail "Depends lacks qt6-translations-l10n (Qt's Chinese words): $depends"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | sort >"$work/packaged"
same_files "the .deb" "$work/packaged" "$expected"
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || {
  fail "lintian finds errors in $(basename "$deb"):"
  cat "$work/lintian.log" >&2
}
grep -v -e '^$' -e 'running with root privileges' "$work/lintian.log" | sed 's/^/lintian: /' || true

step "dpkg -x and start under a virtual display"
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
# Xvfb compiles its keymap into /var/lib/xkb when it may write there (as root);
# as nobody it uses /tmp instead.
as_nobody=()
[ "$(id -u)" -ne 0 ] || as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
"${as_nobody[@]}" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# PROGRAM DESKTOP_ID: starts it from the unpacked package and checks its login
# window. On X11 the desktop matches a window to its entry by WM_CLASS (the
# desktop file name Qt is given shows only on Wayland).
check_window() {
  local program=$1 desktop_id=$2 window= wm_class icon entry=$unpacked/usr/share/applications/$2.desktop
  setsid "$unpacked/usr/bin/$program" >"$work/keep/$program.log" 2>&1 &
  program_pid=$!
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --pid "$program_pid" --name '^登录百度帐号$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    fail "$program from the unpacked package shows no login window (its output: $work/keep/$program.log)"
    import -window root "$work/keep/$program.png" 2>/dev/null || true
    stop_program
    return
  fi
  wm_class=$(xprop -id "$window" WM_CLASS)
  [[ "$wm_class" == *", \"$(sed -n 's/^StartupWMClass=//p' "$entry")\"" ]] ||
    fail "$program: $wm_class does not match StartupWMClass in $desktop_id.desktop"
  icon=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ') || true
  [[ "$icon" == *"Icon (48 x 48)"* ]] || fail "$program: the window carries no 48 px icon (sizes: ${icon:-none})"
  echo "$program: window $window, $wm_class, icons: $icon"
  stop_program
}

check_window quillmere-demo io.github.quillmere.Quillmere.Demo
# The real program's login page is on the internet: a proxy that refuses every
# connection keeps the test on this machine; the login window still opens.
QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --disable-component-update --proxy-server=127.0.0.1:9" \
  http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9 no_proxy= check_window quillmere io.github.quillmere.Quillmere

step "done"
[ "$failures" -eq 0 ] || { echo "package_test: $failures failure(s)" >&2; exit 1; }
