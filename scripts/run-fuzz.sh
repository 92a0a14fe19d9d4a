#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz and runs each for a short
# time (FUZZ_SECONDS, default 30) on a copy of its seed corpus. Inputs stay
# under 64 KB: larger driver and font files are a deliberate run-time error.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-30}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DOMBRIX_FUZZ=ON >/dev/null
cmake --build "$build" --target ombrix_fuzz ombrix_vdi_files -j"$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
# Every fuzz_<name>.cpp is a target, with its seed corpus in corpus/<name>/
# (vdicheck: the driver files of the build).
targets=()
for src in "$root"/tests/fuzz/fuzz_*.cpp; do
  name="$(basename "$src" .cpp)"
  targets+=("${name#fuzz_}")
done
for target in "${targets[@]}"; do
  # Text readers cut lines at 255 characters, so a few KB reach every rule and keep runs fast.
  max_len=65535
  case "$target" in ini | hlp | mkrsc | mktext) max_len=8192 ;; esac
  # The checked-in corpus stays as it is; new inputs go to the work copy.
  mkdir -p "$work/$target" "$work/$target-artifacts"
  # The binding's checks start from the driver files of the build: real modules.
  if [ "$target" = vdicheck ]; then
    cp "$build/bin/"*.VDI "$work/$target/"
  else
    cp "$root/tests/fuzz/corpus/$target/"* "$work/$target/"
  fi
  echo "fuzz_$target: ${seconds}s"
  if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$target-artifacts/" \
      "$work/$target" 2>"$work/$target.log"; then
    status=1
    tail -n 60 "$work/$target.log"
    mkdir -p "$build/fuzz-artifacts"
    cp "$work/$target-artifacts/"* "$build/fuzz-artifacts/" 2>/dev/null || true
    echo "fuzz_$target failed; artifacts in $build/fuzz-artifacts" >&2
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$target.log" || true
  fi
done
exit $status
