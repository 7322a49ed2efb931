# Qt for Windows, cross-built once from Debian's own qt6-base source (the same version as the host tools the
# Linux build uses) and cached outside the build folders. The cache folder's name carries the version and a
# hash of the options and toolchain file, so it is reused until one of them changes.
#
#   windows_qt_prefix         prints the cache folder (whether built or not)
#   windows_qt_ensure         builds it when it is missing; prints the folder
windows_qt_root=${TELVORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/telvora}
windows_qt_toolchain="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/cmake/mingw-w64-x86_64.cmake"
windows_qt_options=(
  -release -static -opensource -confirm-license -nomake examples -nomake tests
  -xplatform win32-g++ -qt-host-path /usr
  -schannel -no-openssl -no-dbus -no-opengl -no-feature-direct2d1_1
  -qt-zlib -qt-pcre -qt-libpng -qt-freetype -qt-harfbuzz -no-fontconfig
  -no-feature-sql -no-feature-printsupport -no-feature-concurrent -no-feature-xml -no-feature-tabletevent
  -no-feature-testlib_selfcover
  # Optimised for size, and without what Telvora never uses, which shortens the first build: no GIF, JPEG
  # or TUIO input, PDF, movies, Markdown, ODF or undo stacks, no graphics view, MDI, dock, calendar,
  # date-time, file, font or colour dialogs, wizards and a few other widgets, no disk cache or DNS lookups.
  -optimize-size -no-gif -no-libjpeg -no-feature-tuiotouch
  -no-feature-pdf -no-feature-movie -no-feature-textodfwriter -no-feature-textmarkdownreader
  -no-feature-textmarkdownwriter -no-feature-undocommand -no-feature-undostack -no-feature-undogroup
  -no-feature-undoview -no-feature-graphicsview -no-feature-mdiarea -no-feature-dockwidget
  -no-feature-calendarwidget -no-feature-datetimeedit -no-feature-fontcombobox -no-feature-fontdialog
  -no-feature-colordialog -no-feature-filedialog -no-feature-wizard -no-feature-columnview
  -no-feature-lcdnumber -no-feature-dial -no-feature-toolbox -no-feature-splashscreen
  -no-feature-keysequenceedit -no-feature-syntaxhighlighter -no-feature-datawidgetmapper
  -no-feature-networkdiskcache -no-feature-dnslookup
)

windows_qt_version() {
  dpkg-query -W -f='${source:Upstream-Version}' qt6-base-dev-tools 2>/dev/null || echo unknown
}

windows_qt_prefix() {
  local key
  key=$( { printf '%s\n' "${windows_qt_options[@]}"; cat "$windows_qt_toolchain"; } | sha256sum | cut -c1-12)
  echo "$windows_qt_root/qt-$(windows_qt_version)-mingw64-static-$key"
}

windows_qt_ensure() {
  local prefix work
  prefix=$(windows_qt_prefix)
  if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    return
  fi
  mkdir -p "$windows_qt_root"
  # One build at a time: a second caller waits for the first one's result.
  exec 9>"$windows_qt_root/.lock"
  flock 9
  if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    return
  fi
  work="$windows_qt_root/work"
  local started=$SECONDS
  rm -rf "$work" "$prefix"
  mkdir -p "$work"
  echo "Building Qt $(windows_qt_version) for Windows into $prefix (the first time only; about 20 minutes on 2 idle cores)" >&2
  (
    cd "$work"
    apt-get source --download-only -q qt6-base >&2 2>&1 || { echo "apt-get source qt6-base failed" >&2; exit 1; }
    dpkg-source -x qt6-base_*.dsc src >&2
    mkdir build
    cd build
    ../src/configure -prefix "$prefix" "${windows_qt_options[@]}" -- \
      -DCMAKE_TOOLCHAIN_FILE="$windows_qt_toolchain" \
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -G Ninja >&2
    # One job more than cores: a compiler waiting for the disk leaves none idle.
    cmake --build . --parallel "$(($(nproc) + 1))" >&2
    cmake --install . >&2
  ) || { echo "The Windows Qt build failed; its work folder is $work" >&2; return 1; }
  touch "$prefix/.complete"
  rm -rf "$work"
  echo "Qt for Windows built in $((SECONDS - started)) s" >&2
  echo "$prefix"
}
