#!/usr/bin/env bash
# Checks a built Debian package without installing it: unpacks it into a temporary root
# (dpkg-deb -x), validates its desktop entry, AppStream data and file type, divides the sample
# grade with the unpacked zeb, starts the unpacked ZebClient offscreen to its first window as a
# fresh OS account, and runs lintian. Nothing is written outside the temporary folder.
# Usage: scripts/package_check.sh zebclient_<version>_<arch>.deb
set -euo pipefail
deb=$(realpath "$1")
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
root=$tmp/root
dpkg-deb -x "$deb" "$root"
version=$(dpkg-deb -f "$deb" Version)
fail() { echo "package check: $*" >&2; exit 1; }

# Hints (two main categories, Education and Office, as wanted) are not failures.
report=$(desktop-file-validate "$root"/usr/share/applications/org.zebclient.ZebClient.desktop) ||
  { echo "$report" >&2; fail "desktop-file-validate"; }
grep -v ': hint: ' <<<"$report" || true
appstreamcli validate --no-net "$root"/usr/share/metainfo/org.zebclient.ZebClient.metainfo.xml >/dev/null
for size in 16x16 24x24 32x32 48x48 64x64 128x128 256x256 scalable; do
  ls "$root/usr/share/icons/hicolor/$size/apps/"zebclient.* >/dev/null || fail "no icon of size $size"
done
# The file type: its database is built from the package's XML in the temporary folder.
mkdir -p "$tmp/mime/packages"
cp "$root/usr/share/mime/packages/zebclient.xml" "$tmp/mime/packages/"
update-mime-database "$tmp/mime" >"$tmp/mime.log" 2>&1 || { cat "$tmp/mime.log" >&2; fail "update-mime-database"; }
grep -q 'application/x-zebtask:\*\.zebtask' "$tmp/mime/globs2" || fail "no glob for .zebtask"
grep -q 'ZebClient task' "$tmp/mime/magic" || fail "no magic for .zebtask"

# A fresh OS account; the program folder cannot be written, as under /usr.
home=$tmp/home
mkdir -p "$home/data" "$home/config" "$home/run"
chmod 700 "$home/run"
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run
unset ZEB_CULI_KEY_FILE
export QT_QPA_PLATFORM=offscreen
chmod a-w "$root/usr/bin"

[[ $("$root/usr/bin/zeb" --version) == "zeb $version" ]] || fail "zeb --version"
[[ $("$root/usr/bin/ZebClient" --version) == "ZebClient $version" ]] || fail "ZebClient --version"
zcat "$root/usr/share/man/man1/zeb.1.gz" | grep -q -- '--classes' || fail "zeb's manual page lacks its options"

out=$tmp/out
mkdir -p "$out"
"$root/usr/bin/zeb" divide "$root/usr/share/doc/zebclient/examples/grade.xls" --classes 8 --seed 2026 \
  --report "$out/report.json" --output "$out/分班结果.xls" --save "$out/任务.zebtask" >/dev/null 2>"$out/stderr" ||
  { cat "$out/stderr" >&2; fail "zeb divide"; }
[[ -s $out/report.json && -s $out/分班结果.xls ]] || fail "zeb divide wrote no report or workbook"
# The task file zeb wrote is recognised by the file type's magic (bytes 1..21).
[[ $(head -c 22 "$out/任务.zebtask" | tail -c 21) == $'\x65magic\x6eZebClient task' ]] || fail "magic of a task file"

first=$("$root/usr/bin/ZebClient" --first-window "$out/任务.zebtask" 2>"$out/gui-stderr") ||
  { cat "$out/gui-stderr" >&2; fail "ZebClient ended with $?"; }
[[ $first == 创建第一个帐号* ]] || fail "ZebClient's first window: $first"
[[ -f $XDG_CONFIG_HOME/ZebClient/ZebClient.culi && -f $XDG_DATA_HOME/ZebClient/culi.key ]] ||
  fail "the settings are not in the account's own folders"
[[ -z $(ls "$root/usr/bin" | grep -v -x -e ZebClient -e zeb) ]] || fail "something was written beside the programs"

lintian --fail-on error "$deb" 2>/dev/null
echo "package check passed: $(basename "$deb")"
