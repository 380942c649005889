#!/usr/bin/env bash
# `download` shows the read of each measurement as one line redrawn in place on a terminal (bytes,
# percent; rate and time left once a moment has passed), and nothing of it in a pipe or with --json;
# on a terminal `firmware` shows its update the same way.
# Usage: cliDownloadProgress.sh CLI SIM WORKDIR [terminal]  ("terminal": also run it on a
# pseudo-terminal through script(1))
cli="$1"; sim="$2"; work="$3"; terminal="${4:-}"; road=cliDownloadProgress
source "$(dirname "$0")/../support/cliBenchRoad.sh"

"$cli" scheme new "$work/s.ini" --kind=wellhead --period=1 --unit=min --name="$road" >/dev/null
"$cli" scheme write "$work/s.ini" "$v" >/dev/null
"$sim" --bench="$work/bench.json" pre-record 21000001 --hours=24 >/dev/null

line='[0-9]+ / [0-9]+ bytes  [0-9]+\.[0-9]%'
"$cli" download --all "$v" >"$work/out" 2>"$work/err" || fail "download failed: $(cat "$work/err")"
grep -qF "stored 1" "$work/out" || fail "nothing stored: $(cat "$work/out")"
if grep -q $'\r' "$work/err" || grep -qE "$line" "$work/err"; then fail "a progress line went into a pipe: $(cat -A "$work/err")"; fi
"$cli" --json download --all "$v" >"$work/out" 2>"$work/err" || fail "download --json failed: $(cat "$work/err")"
if grep -q $'\r' "$work/err" "$work/out" || grep -qE "$line" "$work/err" "$work/out"; then fail "a progress line with --json: $(cat -A "$work/err")"; fi

if [ "$terminal" = terminal ] && command -v script >/dev/null; then
  # On a terminal the line is drawn after a carriage return (the terminal's own line ends are CR LF).
  script -qec "'$cli' download --all '$v'" /dev/null >"$work/tty" </dev/null || fail "download on a terminal failed: $(cat -A "$work/tty")"
  grep -qaE $'\r'"$line" "$work/tty" || fail "no progress line on a terminal: $(cat -A "$work/tty")"
  grep -qaF "stored 1" "$work/tty" || fail "nothing stored on a terminal: $(cat -A "$work/tty")"
  # The firmware update the same way.
  "$sim" firmware "$work/fw.fwu" --model=ZW1 --version=2.3.4.5 --size=6000 >/dev/null || fail "no firmware file"
  script -qec "'$cli' firmware '$work/fw.fwu' '$v'" /dev/null >"$work/tty" </dev/null || fail "firmware on a terminal failed: $(cat -A "$work/tty")"
  grep -qaE $'\r'"$line" "$work/tty" || fail "no firmware progress line on a terminal: $(cat -A "$work/tty")"
fi
echo "$road: ok"
