#!/bin/sh
# Checks of the installed tree, run by CTest:
#   check_install.sh install BUILD_DIR PREFIX APP_ID MAN_PAGES_BUILT
#   check_install.sh desktop PREFIX APP_ID
#   check_install.sh metainfo PREFIX APP_ID
#   check_install.sh man-options SOURCE_DIR PREFIX
# Exit status 77 marks a check skipped because its tool is missing.
set -eu

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
skip() {
  echo "SKIP: $*"
  exit 77
}
need_file() {
  [ -f "$1" ] || fail "not installed: $1"
}

mode=$1
shift
case "$mode" in
install)
  build=$1 prefix=$2 app_id=$3 man_pages=$4
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" >/dev/null
  need_file "$prefix/lib/virelle/virelle"
  need_file "$prefix/lib/virelle/virelle-render"
  need_file "$prefix/lib/virelle/LICENSE.txt"
  need_file "$prefix/share/applications/$app_id.desktop"
  need_file "$prefix/share/metainfo/$app_id.metainfo.xml"
  # The entry names an icon that is installed, and the metainfo the entry.
  icon=$(sed -n 's/^Icon=//p' "$prefix/share/applications/$app_id.desktop")
  [ -n "$icon" ] || fail "the desktop entry names no icon"
  need_file "$prefix/share/icons/hicolor/scalable/apps/$icon.svg"
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" \
    "$prefix/share/metainfo/$app_id.metainfo.xml" || fail "the metainfo does not launch $app_id.desktop"
  grep -q '<screenshot type="default">' "$prefix/share/metainfo/$app_id.metainfo.xml" ||
    fail "the metainfo has no screenshot"
  if [ "$man_pages" = ON ]; then
    for page in virelle virelle-render; do
      need_file "$prefix/share/man/man1/$page.1"
      grep -q "^\.TH \"$page\" \"1\"" "$prefix/share/man/man1/$page.1" || fail "$page.1 is not a manual page"
    done
  else
    echo "note: scdoc was not found when configuring, so no manual pages are installed"
  fi
  # The programs start from the installed tree, through their links.
  for prog in virelle virelle-render; do
    [ -L "$prefix/bin/$prog" ] || fail "no link $prefix/bin/$prog"
    version=$("$prefix/bin/$prog" --version) || fail "$prog --version failed"
    case "$version" in
    "$prog "[0-9]*) ;;
    *) fail "$prog --version said: $version" ;;
    esac
  done
  # JPEG, TIFF and SVG come from the formats library beside the programs,
  # found from there and not from the build.
  need_file "$prefix/lib/virelle/libvirelle-formats.so"
  for ext in jpg tif svg; do
    "$prefix/bin/virelle-render" hsv2d --size 200x200 -o "$prefix/check.$ext" ||
      fail "the installed virelle-render cannot write .$ext"
    [ -s "$prefix/check.$ext" ] || fail "the installed virelle-render wrote an empty .$ext"
  done
  ;;
desktop)
  prefix=$1 app_id=$2
  command -v desktop-file-validate >/dev/null || skip "desktop-file-validate is not installed"
  out=$(desktop-file-validate "$prefix/share/applications/$app_id.desktop" 2>&1) || fail "$out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  ;;
metainfo)
  prefix=$1 app_id=$2
  command -v appstreamcli >/dev/null || skip "appstreamcli is not installed"
  appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
  ;;
man-options)
  # Every option that a program's --help lists has its entry in the manual
  # page's list of options, so a new option cannot be left out of it.
  source=$1 prefix=$2
  for prog in virelle virelle-render; do
    page="$source/packaging/man/$prog.1.scd"
    options=$("$prefix/bin/$prog" --help | grep -E '^  -' | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | sed 's/^[ ,]//' | sort -u)
    [ -n "$options" ] || fail "$prog --help lists no options"
    for option in $options; do
      # An entry of the page's option list starts its line with the option.
      grep -qE -- "^(\*-[a-zA-Z]\*, )?\*$option\*([ ,]|\$)" "$page" || fail "$prog.1.scd does not document $option"
    done
  done
  ;;
*)
  fail "unknown check $mode"
  ;;
esac
