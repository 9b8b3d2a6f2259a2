#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang into build-fuzz/ and runs each for the given number of
# seconds (default 60), one after the other, on a copy of its seed corpus in fuzz/corpus/.
# Findings (crash-*, leak-*, oom-*, timeout-* files) land in build-fuzz/findings/<target>/.
#   scripts/fuzz.sh [seconds] [target...]     e.g. scripts/fuzz.sh 600 fuzz_page_image
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=(fuzz_page_image fuzz_zip_archive fuzz_archive fuzz_entry_names)

CXX=${CXX:-clang++} CC=${CC:-clang} cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release \
  -DKIVARO_FUZZ=ON >/dev/null
nice cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  corpus=build-fuzz/corpus/$name
  findings=build-fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  # New inputs go to the build folder's corpus; the checked-in seeds stay as they are.
  echo "== $target for ${seconds}s"
  if ! nice "build-fuzz/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=3072 \
      -timeout=30 -print_final_stats=1 -artifact_prefix="$findings/" \
      "$corpus" "fuzz/corpus/$name"; then
    echo "!! $target found a fault: see $findings" >&2
    status=1
  fi
done
exit $status
