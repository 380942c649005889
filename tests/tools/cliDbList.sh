#!/usr/bin/env bash
# `db list` over a store with downloaded measurements beside a retired one ("-name") and a backup
# ("*.orig"): neither is listed nor counted, the rows come in start order, and the counts are the
# rows' own. Usage: cliDbList.sh CLI SIM WORKDIR
set -euo pipefail
cli="$1"; sim="$2"; work="$3"
rm -rf "$work"; mkdir -p "$work/home"
export HOME="$work/home" VORLANE_ROOT="$work/program" QT_QPA_PLATFORM=offscreen
v="--virtual=$work/bench.json"
fail() { echo "cliDbList: $*" >&2; exit 1; }

"$cli" scheme new "$work/s.ini" --kind=wellhead --period=1 --unit=min --name=list >/dev/null
"$cli" scheme write "$work/s.ini" "$v" >/dev/null
"$sim" --bench="$work/bench.json" pre-record 21000001 --hours=1 >/dev/null
"$cli" download --all "$v" >/dev/null
file="$(find "$VORLANE_ROOT/Data" -name '*.vl.data' | head -1)"
[ -n "$file" ] || fail "nothing was downloaded"
cp "$file" "$file.orig"
cp "$file" "$(dirname "$file")/-$(basename "$file")"

json="$("$cli" --json db list)"
grep -qE '"total": 1,?$' <<<"$json" || fail "total is not the 1 listed: $json"
grep -qE '"new": 1,?$' <<<"$json" || fail "new is not 1 (no picture yet): $json"
[ "$(grep -c '"path":' <<<"$json")" = 1 ] || fail "not exactly one measurement listed: $json"
text="$("$cli" db list)"
grep -qF "measurements: 1 new / 1 total" <<<"$text" || fail "counts in the text: $text"
[ "$(grep -c '^    ' <<<"$text")" = 1 ] || fail "not exactly one measurement row: $text"
if grep -qF ".orig" <<<"$text$json" || grep -qF "/-" <<<"$json"; then fail "a backup or retired file was listed: $text"; fi
echo "cliDbList: ok"
