#!/usr/bin/env bash
# The headless demo road on the virtual gauge bench (no display, no gauge needed):
#   1. Vorlane starts off-screen on the bench through its whole start-up and quits;
#   2. for each of the bench's three gauges (ZW1 direct, ZD1 behind a 1-Wire repeater, ZD2 behind a
#      Manchester repeater): a scheme file is made, written to the gauge and the gauge is started;
#      the bench then records three days of history into the gauge's memory (a wellhead's days
#      with a shut-in; a downhole job: run in, drawdown, build-up, pull out);
#   3. every measurement is downloaded into the measurement database;
#   4. each stored measurement is drawn as a chart picture (PNG), printed as a report (PDF: title page
#      and one chart page per day) and exported as a CSV table.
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
  # What the sensors saw: a wellhead's daily swing with a shut-in build-up every three days; for a
  # downhole gauge a whole job that began two hours into the history: run in to 2500 m, a day of
  # drawdown, a day of build-up, pull out.
  if [ "$kind" = wellhead ]; then
    "$sim" --bench="$bench" set "$serial" scenario=wellhead origin=now-72h >/dev/null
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
while IFS= read -r -d '' file; do
  name="$(basename "$(dirname "$(dirname "$(dirname "$file")")")")-$(basename "$file" .vl.data)"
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
step "$count measurement(s) drawn and exported"
echo "demo: output folder: $out"
echo "demo:   charts and reports: $out/charts"
echo "demo:   CSV:    $out/csv"
echo "demo:   measurement database: $VORLANE_ROOT/Data"
