#!/usr/bin/env bash
# Installs the net-snmp comparison's packages (libsnmp-dev, snmpd) when missing, builds dmi_bench
# and runs it: DmiGetAttribute round trips against dmispd beside snmpd, raw round trips and raw
# pairs, each ratio's minimum, median and maximum over the rounds.
# Usage: dmi/bench/run_bench.sh [build folder] [dmi_bench options] (default build/normal).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/normal}
shift || true
scripts/bootstrap --bench
cmake "$build" >/dev/null   # finds net-snmp when it was installed after the first configure
cmake --build "$build" -j "${VELT_JOBS:-$(nproc)}" --target dmi_bench
"$build/dmi/bench/dmi_bench" "$@"
