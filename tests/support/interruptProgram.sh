# Sourced by the test scripts (bash) that press Ctrl-C on a program they started in the background.
#
# interrupt_program PID: SIGINT to PID and to every process below it, as a terminal sends Ctrl-C to
# the whole job. A program of a Windows cross-build runs under wine behind a wrapper
# (build/windows/run/...), so PID is the wrapper's shell and the Windows program is a process below
# it; the shells and line-end filters between them ignore SIGINT, as every background command of a
# script does, and wine turns the signal into the console's Ctrl-C event for the program. A native
# program is PID itself.
interrupt_program() {
  local -A children=()
  local stat line pid ppid
  for stat in /proc/[0-9]*/stat; do
    read -r line < "$stat" 2> /dev/null || continue
    pid=${line%% *}
    line=${line##*) }  # after "(command)", which may hold blanks: the state, then the parent
    ppid=${line#* }
    ppid=${ppid%% *}
    children[$ppid]+=" $pid"
  done
  local todo=("$1") all=()
  while [ ${#todo[@]} -gt 0 ]; do
    pid=${todo[0]}
    todo=("${todo[@]:1}")
    all+=("$pid")
    # shellcheck disable=SC2206  # the list is blank-separated numbers
    todo+=(${children[$pid]:-})
  done
  kill -INT "${all[@]}" 2> /dev/null
}
