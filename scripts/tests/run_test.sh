#!/usr/bin/env bash
# Tests of scripts/run, the command behind "make run": without a display it says so and neither
# builds nor starts anything; with one it builds only the two programs it starts, starts the
# Service Provider when none answers (keeping its process id for stopping it) and then the
# workbench. The build tools and the programs are stand-ins that note what was asked of them.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velt-run-test-XXXXXX")
failures=0
sp_pid=""
cleanup() {
  [ -n "$sp_pid" ] && kill "$sp_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Stand-ins: the build tools note their arguments; dmispd listens on its socket until killed;
# velt2 notes that it started.
tools="$scratch/tools"
build="$scratch/build"
mkdir -p "$tools" "$build/workbench" "$build/dmi/spd" "$scratch/data"
for tool in cmake dpkg-query apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/asked"\n[ "%s" != dpkg-query ] || echo "install ok installed"\n' \
    "$tool" "$scratch" "$tool" >"$tools/$tool"
  chmod +x "$tools/$tool"
done
cat >"$build/dmi/spd/dmispd" <<PY
#!/usr/bin/env python3
import os, socket, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(os.environ["DMISPD_SOCKET"])
s.listen(4)
s.settimeout(120)  # ends by itself should the test not end it
open("$scratch/asked", "a").write("dmispd\n")
while True:
    c, _ = s.accept()
    c.close()
PY
printf '#!/bin/sh\necho "velt2 $*" >>"%s/asked"\n' "$scratch" >"$build/workbench/velt2"
chmod +x "$build/dmi/spd/dmispd" "$build/workbench/velt2"

run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DMISPD_PORT \
    PATH="$tools:$PATH" VELT_BUILD="$build" XDG_DATA_HOME="$scratch/data" \
    DMISPD_SOCKET="$scratch/sp.sock" DMISPD_PORT=1 "$@"
}

# 1. No display: a message, a failed end, nothing asked of any tool or program.
rm -f "$scratch/asked"
out=$(run "$repo/scripts/run" --build 2>&1)
status=$?
[ "$status" -ne 0 ] || fail "no display: exit status 0"
grep -q "no display" <<<"$out" || fail "no display: no message ($out)"
[ ! -e "$scratch/asked" ] || fail "no display: something ran: $(cat "$scratch/asked")"

# 2. A display: the build asks for velt2 and dmispd only, the SP starts, then the workbench.
rm -f "$scratch/asked"
out=$(run QT_QPA_PLATFORM=offscreen "$repo/scripts/run" --build 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "with a display: exit status $status ($out)"
builds=$(grep '^cmake --build' "$scratch/asked")
grep -q -- '--target velt2 dmispd$' <<<"$builds" || fail "with a display: the build asked for: $builds"
[ "$(wc -l <<<"$builds")" -eq 1 ] || fail "with a display: more than one build: $builds"
grep -q '^dmispd$' "$scratch/asked" || fail "with a display: dmispd did not start"
grep -q '^velt2' "$scratch/asked" || fail "with a display: velt2 did not start"
pidfile="$scratch/data/velt2/dmispd.pid"
if [ -s "$pidfile" ]; then
  sp_pid=$(cat "$pidfile")
  kill -0 "$sp_pid" 2>/dev/null || fail "the pid file names no running SP"
  grep -q "kill \$(cat $pidfile)" <<<"$out" || fail "no word on how to stop the SP ($out)"
else
  fail "no pid file of the SP"
fi

# 3. The SP answers already: it is not started again.
rm -f "$scratch/asked"
run QT_QPA_PLATFORM=offscreen "$repo/scripts/run" >/dev/null 2>&1 || fail "second run failed"
! grep -q '^dmispd$' "$scratch/asked" || fail "a second SP started"
grep -q '^velt2' "$scratch/asked" || fail "second run: velt2 did not start"

# 4. Another user's SP listens on the TCP port, but this user's socket is not there: this user's
#    SP is started (the workbench reaches it through the socket only).
rm -f "$scratch/asked"
port_file="$scratch/other.port"
python3 - "$port_file" <<'PY' &
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
s.bind(("127.0.0.1", 0))
s.listen(4)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
s.settimeout(60)  # ends by itself should the test not end it
try:
    while True:
        s.accept()[0].close()
except OSError:
    pass
PY
other_pid=$!
for _ in $(seq 1 100); do [ -s "$port_file" ] && break; sleep 0.05; done
mine="$scratch/mine"
mkdir -p "$mine" && chmod 700 "$mine"
env -u DISPLAY -u WAYLAND_DISPLAY PATH="$tools:$PATH" VELT_BUILD="$build" XDG_DATA_HOME="$scratch/data4" \
  DMISPD_SOCKET="$mine/sp.sock" DMISPD_PORT="$(cat "$port_file")" QT_QPA_PLATFORM=offscreen \
  "$repo/scripts/run" >/dev/null 2>&1 || fail "another user's SP: the run failed"
grep -q '^dmispd$' "$scratch/asked" || fail "another user's SP on the TCP port was taken for this user's"
[ -s "$scratch/data4/velt2/dmispd.pid" ] && kill "$(cat "$scratch/data4/velt2/dmispd.pid")" 2>/dev/null
kill "$other_pid" 2>/dev/null

[ "$failures" -eq 0 ] && echo "run_test: all passed"
exit $((failures > 0))
