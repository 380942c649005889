#!/usr/bin/env bash
# One road, walked by the Linux programs and by the Windows programs (under wine), must leave the
# same results: a scheme file made and written to a bench gauge, the gauge's recorded history
# downloaded into the measurement database, then its listing, its dump, its CSV and LAS tables and
# the text of its PDF report. The bench's history is fixed in time, so both roads see the same data.
# Usage: crossRoad.sh LINUX_CLI LINUX_SIM WINDOWS_CLI WINDOWS_SIM WORK
# Exit 77 (skipped, with the reason) when the Linux programs are not built.
set -u
LCLI=$1 LSIM=$2 WCLI=$3 WSIM=$4 WORK=$5
for p in "$LCLI" "$LSIM"; do
  [ -x "$p" ] || { echo "SKIP: the Linux program $p is not built (bash scripts/build.sh release)"; exit 77; }
done
command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null && command -v pdffonts >/dev/null ||
  { echo "SKIP: the PDF tools are missing (poppler-utils)"; exit 77; }
rm -rf "$WORK"
mkdir -p "$WORK"
failures=0

# road NAME CLI SIM: the whole road in WORK/NAME, with its own program and user folders.
road() {
  local name=$1 cli=$2 sim=$3 dir=$WORK/$1
  mkdir -p "$dir/home/run"
  (
    set -e
    export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_DATA_HOME=$dir/home/.local/share
    export XDG_RUNTIME_DIR=$dir/home/run VORLANE_USER_FOLDERS=$dir/home VORLANE_ROOT=$dir/program
    export QT_QPA_PLATFORM=offscreen
    bench=$dir/bench.json
    "$sim" --bench="$bench" reset >/dev/null
    # A wellhead's three days up to a fixed moment, with the gauge stopped: nothing is added later.
    "$sim" --bench="$bench" set 21000001 scenario=wellhead origin=849398400 seed=7 >/dev/null
    "$sim" --bench="$bench" pre-record 21000001 --from=2026-12-01T00:00:00 --to=2026-12-04T00:00:00 --period=60000 >/dev/null
    "$cli" scheme new "$dir/scheme.ini" --kind=wellhead --period=1 --unit=min --name="road" >/dev/null
    # Under wine a rename that only changes the case of a name keeps the old case, so the
    # library's upper-cased SCHEME.INI may stay: the file is found without regard to case.
    made=$(find "$dir" -maxdepth 1 -iname scheme.ini | head -n 1)
    [ -n "$made" ]
    "$cli" scheme write "$made" --virtual="$bench" --device=0 >/dev/null
    # The moment it was made differs between the roads; the rest must not.
    grep -v '^CreateTime=' "$made" >"$dir/scheme.txt"
    "$cli" download --all --virtual="$bench" --device=0 >/dev/null
    "$cli" db list >"$dir/db-list.txt"
    file=$(find "$dir/program/Data" -name '*.vl.data' | sort | head -n 1)
    [ -n "$file" ]
    "$cli" measure dump "$file" >"$dir/dump.txt"
    "$cli" export csv "$file" "$dir/m.csv" >/dev/null
    "$cli" export las "$file" "$dir/m.las" >/dev/null
    "$cli" report "$file" --pdf="$dir/m.pdf" --whole --page-hours=24 >/dev/null
    pdftotext -layout "$dir/m.pdf" "$dir/report.txt"
    # Page sizes and the embedded fonts (name, type, embedded), as poppler reads them.
    pdfinfo -f 1 -l 1000 "$dir/m.pdf" | grep -E '^Page +[0-9]+ size' >"$dir/report-pages.txt"
    pdffonts "$dir/m.pdf" | tail -n +3 | awk '{print $1, $2, $(NF-4)}' >"$dir/report-fonts.txt"
    # The stored file's place below the database, the same on both systems.
    echo "${file#$dir/program/}" >"$dir/stored-as.txt"
  ) >"$WORK/$name.log" 2>&1 || { echo "FAIL: the $name road stopped:"; tail -n 15 "$WORK/$name.log"; failures=$((failures + 1)); }
}
road linux "$LCLI" "$LSIM"
road windows "$WCLI" "$WSIM"
[ $failures -eq 0 ] || exit 1

# The files' own paths differ (/… and Z:\…); the listing and the dump name them, so they are
# compared with the road's folder taken out.
same() {
  local what=$1
  if cmp -s "$WORK/linux/$what" "$WORK/windows/$what"; then echo "ok   $what"; return; fi
  sed -e "s#$WORK/linux/##g" "$WORK/linux/$what" >"$WORK/linux-$what.cmp"
  sed -e "s#$WORK/windows/##g" -e 's#Z:\\\\#/#g' "$WORK/windows/$what" >"$WORK/windows-$what.cmp"
  if cmp -s "$WORK/linux-$what.cmp" "$WORK/windows-$what.cmp"; then echo "ok   $what (apart from the road's folder)"; return; fi
  echo "FAIL $what differs:"; diff "$WORK/linux-$what.cmp" "$WORK/windows-$what.cmp" | head -n 20
  failures=$((failures + 1))
}
for f in scheme.txt stored-as.txt db-list.txt dump.txt m.csv m.las report.txt report-pages.txt report-fonts.txt; do same "$f"; done
[ $failures -eq 0 ] && echo "the Linux and the Windows road agree" || exit 1
