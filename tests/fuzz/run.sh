#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build, one after the other, each on a copy
# of its committed corpus (the tree is never written) for SECONDS seconds.
#
#   tests/fuzz/run.sh BUILD_DIR [SECONDS] [TARGET...]     # default: 30 s, every target
#
# A target that finds a fault stops; its input is kept as BUILD_DIR/fuzz-findings/
# crash-*, leak-*, timeout-* or oom-*, and the script exits non-zero once all have run.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: run.sh BUILD_DIR [SECONDS] [TARGET...]}" && pwd)"
seconds="${2:-30}"
shift $(($# < 2 ? $# : 2))

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in "$build"/fuzz/fuzz_*; do targets+=("$(basename "$binary" | sed 's/^fuzz_//')"); done
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/zorvit-fuzz-run-XXXXXX")"
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
mkdir -p "$findings"

failed=()
for name in "${targets[@]}"; do
  corpus="$work/$name"
  mkdir -p "$corpus"
  if [ -d "$here/corpus/$name" ]; then cp "$here/corpus/$name"/* "$corpus"/ 2>/dev/null || true; fi
  log="$work/$name.log"
  # -close_fd_mask=2: the code under test writes usage errors to standard
  # error on every run; the fuzzer's and the sanitizers' reports still appear.
  if "$build/fuzz/fuzz_$name" "$corpus" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=16384 -close_fd_mask=2 -artifact_prefix="$findings/" \
    >"$log" 2>&1; then
    echo "fuzz_$name: $(grep -E '^Done [0-9]+ runs' "$log" || echo done), $(ls "$corpus" | wc -l) inputs in the corpus"
  else
    echo "fuzz_$name: FAILED"
    grep -v -E '^(#[0-9]+|INFO:|\s+NEW_FUNC)' "$log" | tail -60
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $findings)" >&2
  exit 1
fi
