# Sourced by the command-line road tests (bash). Given cli, sim, work and road (the test's name for
# its messages): a fresh work folder whose home and program folders hold everything the programs
# write, the bench file in it ($v for the gauge commands), fail/expect, and downloadOneHour.
set -euo pipefail
rm -rf "$work"; mkdir -p "$work/home"
export HOME="$work/home" VORLANE_ROOT="$work/program" QT_QPA_PLATFORM=offscreen
v="--virtual=$work/bench.json"
fail() { echo "$road: $*" >&2; exit 1; }
expect() { grep -qF -- "$2" <<<"$1" || fail "expected '$2' in: $1"; }

# The direct gauge gets a one-minute scheme, the bench records an hour into it, and everything is
# downloaded; $file is a stored measurement.
downloadOneHour() {
  "$cli" scheme new "$work/s.ini" --kind=wellhead --period=1 --unit=min --name="$road" >/dev/null
  "$cli" scheme write "$work/s.ini" "$v" >/dev/null
  "$sim" --bench="$work/bench.json" pre-record 21000001 --hours=1 >/dev/null
  "$cli" download --all "$v" >/dev/null
  file="$(find "$VORLANE_ROOT/Data" -name '*.vl.data' | head -1)"
  [ -n "$file" ] || fail "nothing was downloaded"
}
