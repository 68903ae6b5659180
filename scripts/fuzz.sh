#!/usr/bin/env bash
# Runs every fuzz target (or those named) for longer than the test suite does.
#   scripts/fuzz.sh [-t SECONDS] [TARGET...]     (default 60 s each)
# Builds the clang build of the fuzz targets in build-fuzz/, keeps what each run finds in
# build-fuzz/novos/TARGET, and prints the executions and time of each run. A crash leaves its
# input as build-fuzz/crash-*: add it to tests/fuzz/corpus/TARGET and a test beside the parser.
set -euo pipefail
cd "$(dirname "$0")/.."
segundos=60
if [ "${1:-}" = "-t" ]; then segundos=$2; shift 2; fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DQUENDOR_FUZZ=ON >/dev/null
cmake --build build-fuzz --target quendor_fuzz
alvos=("$@")
if [ ${#alvos[@]} -eq 0 ]; then
  mapfile -t alvos < <(cd build-fuzz/tests/fuzz && ls fuzz_* | sed 's/^fuzz_//')
fi
for a in "${alvos[@]}"; do
  corpus=$(grep -o "quendor_fuzz_alvo(${a} [^)]*" tests/fuzz/alvos.cmake | grep -o 'CORPUS [a-z_]*' | cut -d' ' -f2 || true)
  [ -n "$corpus" ] || corpus=$a
  limite=10
  case "$a" in
    nfe_*) corpus=nfe_mensagens ;;
    driver_*) corpus=$a; limite=60 ;;  # a driver waits out its printer's silence
    biblioteca_*) limite=30 ;;  # and hands its port to the library and takes it back
  esac
  mkdir -p "build-fuzz/novos/$a"
  echo "== $a"
  QT_QPA_PLATFORM=offscreen "build-fuzz/tests/fuzz/fuzz_$a" -max_total_time="$segundos" -timeout="$limite" \
    -rss_limit_mb=2048 -artifact_prefix=build-fuzz/ -print_final_stats=1 \
    "build-fuzz/novos/$a" "tests/fuzz/corpus/$corpus" 2>&1 | grep -E "stat::number_of_executed_units|stat::average_exec_per_sec|ERROR|SUMMARY|Done" || true
done
