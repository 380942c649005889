#!/usr/bin/env bash
# `db list` over a store with downloaded measurements beside a retired one ("-name") and a backup
# ("*.orig"): neither is listed nor counted, and the counts are the rows' own.
# Usage: cliDbList.sh CLI SIM WORKDIR
cli="$1"; sim="$2"; work="$3"; road=cliDbList
source "$(dirname "$0")/../support/cliBenchRoad.sh"

downloadOneHour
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
