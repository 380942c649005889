#!/usr/bin/env bash
# Ctrl-C while `scheme write` runs never leaves the gauge a partial scheme: after interrupts at
# several moments the gauge holds either the scheme it had (2 tasks) or the whole new one (12).
# usage: cliSchemeWriteInterrupted.sh CLI WORKDIR TWO_TASK_SCHEME
set -u
source "$(dirname "$0")/../support/interruptProgram.sh"
cli="$1"; work="$2"; two="$3"
rm -rf "$work"; mkdir -p "$work"
python3 - "$two" "$work/TWELVE.VL.ESCF" <<'PY'
import sys
src = open(sys.argv[1], newline='').read().replace('\r\n', '\n')
common = src[:src.index('[query.1.params]')]
task = src[src.index('[query.1.params]'):src.index('[query.2.params]')]
out = common.replace('Two tasks', 'Twelve tasks')
for n in range(1, 13):
    out += task.replace('query.1.', 'query.%d.' % n).replace('QueryE=192', 'QueryE=192' if n < 12 else 'QueryE=0')
open(sys.argv[2], 'w').write(out)
PY
bench="$work/bench"
noticed=0
# Two moments always; later ones only while no interrupt has reached the program yet (a program
# that starts slowly, under wine on a busy machine, may not be listening after 1.6 s).
for delay in 0.3 1.6 3 6 12; do
  case $delay in 0.3|1.6) ;; *) [ $noticed -gt 0 ] && break ;; esac
  "$cli" scheme write "$two" --virtual="$bench" > /dev/null 2>&1 || { echo "the 2-task scheme was not written"; exit 1; }
  "$cli" scheme write "$work/TWELVE.VL.ESCF" --virtual="$bench" > "$work/out.txt" 2>&1 &
  pid=$!
  sleep "$delay"
  interrupt_program "$pid"
  wait "$pid"
  tasks=$("$cli" scheme read --virtual="$bench" | sed -n 's/^Tasks: //p')
  echo "interrupt after ${delay}s: $(tr '\n' ' ' < "$work/out.txt")-> gauge holds ${tasks} task(s)"
  if [ "$tasks" != 2 ] && [ "$tasks" != 12 ]; then echo "FAILED: a partial scheme"; exit 1; fi
  grep -q "interrupted" "$work/out.txt" && noticed=$((noticed + 1))
done
# An interrupt that never reaches the program would pass the check above for nothing.
[ $noticed -gt 0 ] || { echo "FAILED: no interrupt reached the program"; exit 1; }
echo "no partial scheme"
