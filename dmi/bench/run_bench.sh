#!/usr/bin/env bash
# DmiGetAttribute round trips per second (1 and 50 client threads) against a local dmispd,
# printed beside net-snmp's snmpget rate against snmpd on loopback for one value, measured in
# the same run. Usage: dmi/bench/run_bench.sh [build folder] (default build/normal).
# The comparison is skipped when snmpd or snmpget (Debian packages snmpd, snmp) is missing.
set -euo pipefail

# Installs snmpd and snmp first when they are missing and the machine can install packages.
"$(dirname "$0")/../../scripts/bootstrap" --bench || echo "run_bench: could not install the comparison's packages"

build=${1:-build/normal}
bench="$build/dmi/bench/dmi_bench"
if [ ! -x "$bench" ]; then
  echo "run_bench: $bench not found; build the dmi_bench target first" >&2
  exit 1
fi

echo "== dmispd: DmiGetAttribute over the local socket"
"$bench" --benchmark_format=console

snmpd_bin=$(command -v snmpd || true)
[ -n "$snmpd_bin" ] || { [ -x /usr/sbin/snmpd ] && snmpd_bin=/usr/sbin/snmpd; } || true
if [ -z "$snmpd_bin" ] || ! command -v snmpget >/dev/null; then
  echo "== net-snmp: snmpd or snmpget is not installed (packages snmpd, snmp); comparison skipped"
  exit 0
fi

work=$(mktemp -d /tmp/dmibench-snmp-XXXXXX)
snmpd_pid=""
cleanup() {
  [ -n "$snmpd_pid" ] && kill "$snmpd_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

port=$(( 20000 + RANDOM % 20000 ))
cat > "$work/snmpd.conf" <<CONF
agentaddress udp:127.0.0.1:$port
rocommunity public 127.0.0.1
CONF
"$snmpd_bin" -f -Lo -C -c "$work/snmpd.conf" -p "$work/snmpd.pid" >"$work/snmpd.log" 2>&1 &
snmpd_pid=$!

get() { snmpget -v2c -c public -On -m '' -t 1 -r 0 "127.0.0.1:$port" .1.3.6.1.2.1.1.3.0 >/dev/null; }
for _ in $(seq 1 50); do get 2>/dev/null && break; sleep 0.1; done
if ! get 2>/dev/null; then
  echo "== net-snmp: snmpd did not answer on 127.0.0.1:$port; comparison skipped"
  exit 0
fi

rate() {  # calls, parallel clients
  local calls=$1 clients=$2 start end
  start=$(date +%s.%N)
  seq 1 "$calls" | xargs -P "$clients" -n 1 sh -c 'snmpget -v2c -c public -On -m "" -t 1 -r 0 "127.0.0.1:'"$port"'" .1.3.6.1.2.1.1.3.0 >/dev/null'
  end=$(date +%s.%N)
  awk -v n="$calls" -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", n / (b - a) }'
}

echo "== net-snmp: snmpget of one value against snmpd on loopback"
printf "snmpget, 1 client:   %s gets/s\n" "$(rate 200 1)"
printf "snmpget, 50 clients: %s gets/s\n" "$(rate 1000 50)"
