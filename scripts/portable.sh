#!/usr/bin/env bash
# Makes a folder that runs from a USB stick on any desktop Linux machine of
# the same architecture, with nothing installed there:
#
#   scripts/portable.sh DIR      (or ./run --portable DIR)
#   scripts/portable.sh --from BUILD DIR   the programs of a build folder, as built
#
# DIR gets zindora, zindora-cli and zindora-sfx, the shared libraries they
# load that a desktop's base system may lack (lib/), the Qt plugins they
# need (plugins/), Qt's own Chinese texts (translations/), the file-type
# pictures of the icon theme the program falls back to (icons/), qt.conf,
# and the start script zindora.sh. The programs
# find lib/ beside themselves ($ORIGIN run paths); the box is made beside
# them. On a stick that keeps no execute bits (FAT), `sh ./zindora.sh`
# starts the program through the system's dynamic loader.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=""
if [ "${1:-}" = "--from" ] && [ $# -ge 2 ]; then
  build=$2
  shift 2
fi
[ $# -eq 1 ] || { echo "usage: scripts/portable.sh [--from BUILD] DIR" >&2; exit 2; }
dest=$1
[ -n "$build" ] || build=$("$root/scripts/build.sh")
command -v patchelf >/dev/null || { echo "portable: patchelf is missing (scripts/packages.txt installs it)" >&2; exit 1; }
qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
qt_translations=$(qtpaths6 --query QT_INSTALL_TRANSLATIONS 2>/dev/null || echo /usr/share/qt6/translations)
programs=(zindora zindora-cli zindora-sfx)

# What the folder leaves to the machine: a library's name, its version
# after a "-" and ".so" (libpango-1.0.so.0, libc.so.6).
base_names=$(grep -v '^#' "$root/scripts/base_system_libraries.txt" | paste -sd '|')
base_system="^($base_names)(-[0-9.]+)?\\.so"

# The plugins: every platform we may meet (the offscreen one for tests and
# scripts), the input methods, the icon and image formats of icon themes,
# and the desktop's theme.
plugin_globs=(platforms/libqxcb.so platforms/libqwayland-*.so platforms/libqoffscreen.so
  xcbglintegrations/'*.so' wayland-shell-integration/'*.so' wayland-decoration-client/'*.so'
  wayland-graphics-integration-client/'*.so' platforminputcontexts/'*.so' platformthemes/'*.so'
  iconengines/libqsvgicon.so imageformats/libqsvg.so imageformats/libqico.so imageformats/libqgif.so
  imageformats/libqjpeg.so)

rm -rf "$dest/lib" "$dest/plugins" "$dest/translations" "$dest/icons"
mkdir -p "$dest/lib" "$dest/plugins" "$dest/translations" "$dest/icons"
# The sizes the lists show (16 and 32) and the next one up, without the
# cursors and the large sizes: a tenth of the theme.
theme=/usr/share/icons/Adwaita
[ -f "$theme/index.theme" ] || { echo "portable: $theme is missing (scripts/packages.txt installs it)" >&2; exit 1; }
mkdir -p "$dest/icons/Adwaita"
install -m 0644 "$theme/index.theme" "$dest/icons/Adwaita/"
for size in 16x16 32x32 48x48; do cp -r "$theme/$size" "$dest/icons/Adwaita/"; done
# The program speaks Chinese or English; Qt is written in English.
[ -f "$qt_translations/qtbase_zh_CN.qm" ] ||
  { echo "portable: $qt_translations/qtbase_zh_CN.qm is missing (scripts/packages.txt installs it)" >&2; exit 1; }
install -m 0644 "$qt_translations/qtbase_zh_CN.qm" "$dest/translations/"
# Without their debugging sections: a third of the size.
for program in "${programs[@]}"; do
  install -m 0755 "$build/bin/$program" "$dest/$program"
  strip --strip-debug "$dest/$program"
done
plugins=()
for pattern in "${plugin_globs[@]}"; do
  for plugin in "$qt_plugins"/$pattern; do
    [ -f "$plugin" ] || continue
    relative=${plugin#"$qt_plugins"/}
    mkdir -p "$dest/plugins/$(dirname "$relative")"
    install -m 0644 "$plugin" "$dest/plugins/$relative"
    plugins+=("$dest/plugins/$relative")
  done
done

# The libraries the folder's files ask for by name, and theirs in turn; a
# base library brings its own dependencies from the machine. ldd tells where
# the loader finds each name; a library is taken under that name.
bundled=0
queue=("${programs[@]/#/$dest/}" "${plugins[@]}")
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  declare -A found=()
  while read -r name path; do found[$name]=$path; done < <(ldd "$file" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }')
  for name in $(patchelf --print-needed "$file"); do
    [[ $name =~ $base_system ]] && continue
    [ -f "$dest/lib/$name" ] && continue
    [ -n "${found[$name]:-}" ] || { echo "portable: $file needs $name, which is not installed" >&2; exit 1; }
    install -m 0644 "$(readlink -f "${found[$name]}")" "$dest/lib/$name"
    queue+=("$dest/lib/$name")
    bundled=$((bundled + 1))
  done
  unset found
done

for program in "${programs[@]}"; do patchelf --set-rpath '$ORIGIN/lib' "$dest/$program"; done
for library in "$dest"/lib/*.so*; do patchelf --set-rpath '$ORIGIN' "$library"; done
for plugin in "${plugins[@]}"; do patchelf --set-rpath '$ORIGIN/../../lib' "$plugin"; done

printf '[Paths]\nPrefix=.\nPlugins=plugins\nTranslations=translations\n' >"$dest/qt.conf"
loader=$(patchelf --print-interpreter "$dest/zindora")
cat >"$dest/zindora.sh" <<EOF
#!/bin/sh
# Starts the box program of this folder. Where the stick keeps no execute
# bits (FAT), run it as "sh ./zindora.sh": the system's loader starts the
# program, which then learns its folder from ZINDORA_PROGRAM_DIR.
here=\$(cd "\$(dirname "\$0")" && pwd)
export QT_PLUGIN_PATH="\$here/plugins"
export ZINDORA_PROGRAM_DIR="\$here"
if [ -x "\$here/zindora" ]; then exec "\$here/zindora" "\$@"; fi
exec $loader --library-path "\$here/lib" "\$here/zindora" "\$@"
EOF
chmod 0755 "$dest/zindora.sh"
echo "portable: $dest holds ${#programs[@]} programs, ${#plugins[@]} plugins and $bundled libraries ($(du -sh "$dest" | cut -f1))"
