#!/usr/bin/env bash
# `vorlane-cli firmware` on a bench of its own: a good file changes the software version `info`
# shows; flawed files fail with their code and leave the old version; Ctrl-C mid-way abandons the
# update (code -200) and a second update then completes.
# usage: cliFirmware.sh CLI GAUGE_SIM WORKDIR
set -u
source "$(dirname "$0")/../support/interruptProgram.sh"
cli="$1"; sim="$2"; work="$3"
rm -rf "$work"; mkdir -p "$work"
bench="$work/bench"
version() { "$cli" info --device=0 --virtual="$bench" | sed -n 's/^ *Версия ПО: //p'; }
fail() { echo "FAILED: $*"; exit 1; }

"$sim" firmware "$work/good.fwu" --model=ZW1 --version=2.3.4.5 --size=3000 > /dev/null || fail "no good file"
"$sim" firmware "$work/big.fwu" --model=ZW1 --version=3.0.0.1 --size=12000 > /dev/null || fail "no big file"
for flaw in bad-crc bad-magic; do
  "$sim" firmware "$work/$flaw.fwu" --model=ZW1 --flaw="$flaw" --size=3000 > /dev/null || fail "no $flaw file"
done

before=$(version)
[ -n "$before" ] || fail "info shows no software version"
for case in "bad-crc:-101" "bad-magic:-4" "absent:-2"; do
  flaw=${case%%:*}; code=${case#*:}
  if "$cli" firmware "$work/$flaw.fwu" --virtual="$bench" > "$work/out.txt" 2>&1; then fail "$flaw succeeded"; fi
  grep -q "^vorlane-cli: firmware failed: code $code " "$work/out.txt" || fail "$flaw: $(cat "$work/out.txt")"
done
[ "$(version)" = "$before" ] || fail "a flawed file changed the version"

"$cli" --json firmware "$work/good.fwu" --virtual="$bench" > "$work/out.txt" 2>&1 || fail "good file: $(cat "$work/out.txt")"
grep -qi '"result": 0' "$work/out.txt" || fail "good file: $(cat "$work/out.txt")"
[ "$(version)" = "2.3.4.5" ] || fail "version after the update: $(version)"

"$cli" firmware "$work/big.fwu" --virtual="$bench" > "$work/out.txt" 2>&1 &
pid=$!
# Ctrl-C once the update has begun (the tool says so), not after a guessed time: a program that
# starts slowly (under wine, on a busy machine) would otherwise get it before it can abandon.
for _ in $(seq 600); do
  grep -q "^Updating the gauge's program" "$work/out.txt" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -q "^Updating the gauge's program" "$work/out.txt" || fail "the update never began: $(cat "$work/out.txt")"
interrupt_program "$pid"
wait "$pid" && fail "the interrupted update succeeded"
grep -q "code -200 " "$work/out.txt" || fail "interrupted: $(cat "$work/out.txt")"
[ "$(version)" = "2.3.4.5" ] || fail "the abandoned update changed the version"
"$cli" firmware "$work/big.fwu" --virtual="$bench" > "$work/out.txt" 2>&1 || fail "second update: $(cat "$work/out.txt")"
[ "$(version)" = "3.0.0.1" ] || fail "version after the second update: $(version)"
echo "firmware road passed"
