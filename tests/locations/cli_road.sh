#!/usr/bin/env bash
# The bench road of the locations: add a field, pad, well, shop and crew; bind a gauge to them; a
# write that names one level keeps the others; a download stores the gauge's IDs with the
# locations' captions, and `measure dump` shows them. Usage: cli_road.sh CLI SIM WORKDIR
cli="$1"; sim="$2"; work="$3"; road=cli_road
source "$(dirname "$0")/../support/cliBenchRoad.sh"

"$cli" locations add field --number=7 --caption="Южное" >/dev/null
"$cli" locations add pad --number=12f --field=7 --caption="Куст 12" >/dev/null
"$cli" locations add well --number=000123А --pad=000012А --caption="Скв. 123" >/dev/null
"$cli" locations add shop --number=3 --caption="ЦДНГ-3" >/dev/null
"$cli" locations add crew --number=45 --shop=3 --caption="Бригада 45" >/dev/null
if "$cli" locations add field --number=16777216 --caption=big 2>/dev/null; then fail "a number above 16777215 was taken"; fi
list="$("$cli" locations list)"
expect "$list" "000123А  Скв. 123"

"$cli" object write --field=7 --pad=12А --well=000123А "$v" >/dev/null
"$cli" owner write --shop=3 --crew=45 "$v" >/dev/null
# One level given: the other keeps the gauge's value.
out="$("$cli" owner write --shop=5 "$v")"
expect "$out" "crew: 000045  Бригада 45"
out="$("$cli" object write --well=000123А "$v")"
expect "$out" "field: 000007  Южное"
expect "$out" "pad: 000012А  Куст 12"
out="$("$cli" owner write --shop=3 "$v")"
expect "$out" "shop: 000003  ЦДНГ-3"
out="$("$cli" object read "$v")"
expect "$out" "well: 000123А  Скв. 123"
out="$("$cli" owner read "$v")"
expect "$out" "crew: 000045  Бригада 45"

downloadOneHour
dump="$("$cli" measure dump "$file")"
expect "$dump" "shop: 000003 ЦДНГ-3 (ID 3)"
expect "$dump" "crew: 000045 Бригада 45 (ID 45)"
expect "$dump" "area: 000007 Южное (ID 7)"
expect "$dump" "brush: 000012А Куст 12 (ID 16777228)"
expect "$dump" "pore: 000123А Скв. 123 (ID 16777339)"

"$cli" organization set --name="ООО Скважина" --address="г. Уфа" >/dev/null
out="$("$cli" organization show)"
expect "$out" "Name: ООО Скважина"
echo "cli_road: ok"
