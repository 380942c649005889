#!/usr/bin/env bash
# The headless demo road on the virtual gauge bench (no display, no gauge needed):
#   1. Vorlane starts off-screen on the bench through its whole start-up and quits;
#   2. for each of the bench's three gauges (ZW1 direct, ZD1 behind a 1-Wire repeater, ZD2 behind a
#      Manchester repeater): a scheme file is made, written to the gauge and the gauge is started;
#      the bench then records three days of history into the gauge's memory (a well test at the
#      wellhead gauge: a day of flow, then two days of build-up; a downhole job: run in, drawdown,
#      build-up, pull out);
#   3. every measurement is downloaded into the measurement database;
#   4. each stored measurement is drawn as a chart picture (PNG), printed as a report (PDF: title page
#      and one chart page per day) and exported as a CSV table; the well test's build-up is marked
#      in its measurement ("КВД") and its analysis (the answers, the log-log and semi-log plots) is
#      written beside its chart as NAME-analysis.png.
# Everything goes into one output folder (VORLANE_DEMO_OUT, default ./demo-output), named at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${VORLANE_BIN:-build/release}"  # the build tree whose programs run (tests use their own)
cli="$bin/tools/vorlane-cli/vorlane-cli"
sim="$bin/tools/vorlane-gauge-sim/vorlane-gauge-sim"
app="$bin/src/app/Vorlane"
# A Windows build's programs run through the wrappers that start them under wine.
if [ -n "${VORLANE_PROGRAMS:-}" ]; then
  cli="$VORLANE_PROGRAMS/vorlane-cli"
  sim="$VORLANE_PROGRAMS/vorlane-gauge-sim"
  app="$VORLANE_PROGRAMS/Vorlane"
fi
out="$(realpath -m "${VORLANE_DEMO_OUT:-demo-output}")"

rm -rf "$out"
mkdir -p "$out/schemes" "$out/charts" "$out/csv"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$out/runtime"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
export VORLANE_ROOT="$out/program"  # the program's folders: configuration, logs, measurement database
bench="$out/bench.json"
virtual="--virtual=$bench"

step() { echo "demo: $*"; }

step "making the virtual bench (one gauge direct, two behind repeaters)"
"$sim" --bench="$bench" reset
"$sim" --bench="$bench" list

step "starting Vorlane off-screen on the bench through its start-up"
"$app" "$virtual" --quit-after-startup
step "Vorlane started and quit cleanly"

# The well test's times: the bench's device time is local wall time in seconds since 2000.
wall_since_2000() { echo $(($(date -u -d "$1" +%s) - 946684800)); }
wall_text() { date -u -d "@$(($1 + 946684800))" +%Y-%m-%dT%H:%M:%S; }
test_origin=$(wall_since_2000 "$(date -d '-72 hours' '+%Y-%m-%d %H:%M:00')")
test_shutin=$(wall_text $((test_origin + 24 * 3600)))
test_end=$(wall_text $((test_origin + 72 * 3600)))
test_serial=21000001

# Device index, scheme kind and serial number of the bench's gauges, in the order they are found.
gauges=("0 wellhead 21000001" "1 downhole 21000002" "2 downhole 21000003")
for g in "${gauges[@]}"; do
  read -r index kind serial <<<"$g"
  scheme="$out/schemes/$serial.ini"
  step "gauge $serial: scheme (every channel once a minute), written to the gauge"
  "$cli" scheme new "$scheme" --kind="$kind" --period=1 --unit=min --name="demo $serial"
  "$cli" scheme write "$scheme" "$virtual" --device="$index"
  # History first: the bench fills the memory with the three days up to now, as if the gauge had
  # worked in the well; then the gauge is started and records on from here.
  # What the sensors saw: at the wellhead gauge a well test (the bench's "buildup": wellbore
  # storage, skin, radial flow) whose day of flow starts with the history, on a whole minute, the
  # shut-in a day later; for a downhole gauge a whole job that began two hours into the history: run
  # in to 2500 m, a day of drawdown, a day of build-up, pull out.
  if [ "$kind" = wellhead ]; then
    "$sim" --bench="$bench" set "$serial" scenario=buildup origin="$test_origin" >/dev/null
  else
    "$sim" --bench="$bench" set "$serial" scenario=downhole origin=now-70h >/dev/null
  fi
  step "gauge $serial: the bench records the last three days ($kind scenario) into its memory"
  "$sim" --bench="$bench" pre-record "$serial" --hours=72
  step "gauge $serial: started"
  "$cli" run "$virtual" --device="$index"
done

for g in "${gauges[@]}"; do
  read -r index kind serial <<<"$g"
  step "gauge $serial: downloading every measurement"
  "$cli" download --all "$virtual" --device="$index"
done

step "the measurement database"
"$cli" db list

count=0
analysed=0
while IFS= read -r -d '' file; do
  name="$(basename "$(dirname "$(dirname "$(dirname "$file")")")")-$(basename "$file" .vl.data)"
  # The well test's build-up: marked in the measurement and analysed with the day of flow as tp (the
  # gauge's later measurements, after it was started, hold no sample of it).
  if [[ "$file" == */$test_serial/* ]] &&
     answer="$("$cli" analyze "$file" --from="$test_shutin" --to="$test_end" --tp=24 --mark="КВД" \
                 --page-png="$out/charts/$name-analysis.png" --png="$out/charts/$name-loglog.png" \
                 --semilog-png="$out/charts/$name-semilog.png" 2>/dev/null)"; then
    step "gauge $test_serial: the build-up from $test_shutin, analysed:"
    echo "$answer" | sed -n 's/^/demo:   /; /Радиальный режим\|Производная на плато\|Прямая/p'
    if echo "$answer" | grep -q "Радиальный режим: с Δt = "; then analysed=$((analysed + 1)); fi
  fi
  "$cli" chart "$file" --png="$out/charts/$name.png" >/dev/null
  # The report a customer receives: title page and one chart page per day of the whole record.
  "$cli" report "$file" --pdf="$out/charts/$name.pdf" --whole --page-hours=24 >/dev/null
  "$cli" export csv "$file" "$out/csv/$name.csv" >/dev/null
  count=$((count + 1))
done < <(find "$VORLANE_ROOT/Data" -name '*.vl.data' -print0 | sort -z)

# Each gauge holds at least its three days of history.
if [ "$count" -lt "${#gauges[@]}" ]; then
  echo "demo: only $count measurement(s) were downloaded from ${#gauges[@]} gauges" >&2
  exit 1
fi
if [ "$analysed" -lt 1 ]; then
  echo "demo: the well test's build-up did not show radial flow" >&2
  exit 1
fi
step "$count measurement(s) drawn and exported"
echo "demo: output folder: $out"
echo "demo:   charts and reports: $out/charts"
echo "demo:   CSV:    $out/csv"
echo "demo:   measurement database: $VORLANE_ROOT/Data"
