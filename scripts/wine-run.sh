#!/usr/bin/env bash
# Runs one Windows program of the test suite under Wine (the cross build's emulator, so ctest runs
# every test through it). Now and then Wine fails to start a program at all: it ends at once with
# an error and the program has printed nothing (every test program prints its first line as it
# starts). Such a start is tried again, up to three times in all, and says so on standard error; a
# program that printed anything has run, and its result stands.
set -uo pipefail
output=$(mktemp "${TMPDIR:-/tmp}/vantrel-wine-run-XXXXXX")
trap 'rm -f "$output"' EXIT
for attempt in 1 2 3; do
  wine "$@" | tee "$output"
  status=${PIPESTATUS[0]}
  if [ "$status" = 0 ] || [ -s "$output" ]; then exit "$status"; fi
  echo "wine-run: $1 did not start (exit code $status, nothing printed); attempt $attempt of 3" >&2
done
exit "$status"
