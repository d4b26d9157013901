#!/usr/bin/env bash
# Writes the generated 10 MB MIF, times `wc -w` on it, then runs the front-half benchmark, which
# times itself and `wc -w` again in the same run.
#   mif/bench/front_bench.sh [build-folder]
set -euo pipefail
build=${1:-build/normal}
bench="$build/mif/mif_bench"
[ -x "$bench" ] || { echo "front_bench: build mif_bench first ($bench)" >&2; exit 2; }
mif=$(mktemp --suffix=.mif)
trap 'rm -f "$mif"' EXIT
"$bench" --write-mif="$mif"
echo "MIF: $mif ($(stat -c %s "$mif") bytes)"
echo "wc -w:"
time wc -w "$mif"
"$bench"
