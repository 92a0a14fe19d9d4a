#!/usr/bin/env bash
# Runs a benchmark briefly with every goal missed; passes when it printed a
# MISSED verdict and ended with a non-zero status.
set -u
out=$(BENCH_GOAL_SCALE=0 "$1" --benchmark_min_time=0.001 2>&1)
rc=$?
grep -q MISSED <<<"$out" || { echo "no MISSED verdict in:"; echo "$out"; exit 1; }
[ "$rc" -ne 0 ] || { echo "$1 missed a goal but exited 0:"; echo "$out"; exit 1; }
