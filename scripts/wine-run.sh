#!/usr/bin/env bash
# Runs one Windows program of the test suite under Wine (the cross build's emulator, so ctest runs
# every test through it).
#
# The program writes into files, passed on as they grow, never into the pipe that ctest reads: a
# helper that Wine starts on a program's behalf inherits the program's standard output and error.
# The desktop's explorer.exe is one: the first program that needs a desktop starts it, and it ends
# only a second after the last program using the desktop has gone, which in a busy suite can be
# minutes later. Holding ctest's pipe, it kept ctest waiting for the end of a test that had long
# finished, until the test's time ran out.
#
# Now and then Wine fails to start a program at all: it ends at once with an error and the program
# has printed nothing (every test program prints its first line as it starts). Such a start is tried
# again, up to three times in all, and says so on standard error; a program that printed anything
# has run, and its result stands.
set -uo pipefail
output=$(mktemp "${TMPDIR:-/tmp}/vantrel-wine-run-XXXXXX")
errors=$(mktemp "${TMPDIR:-/tmp}/vantrel-wine-run-XXXXXX")
trap 'rm -f "$output" "$errors"' EXIT
for attempt in 1 2 3; do
  : >"$output"
  : >"$errors"
  wine "$@" >"$output" 2>"$errors" &
  program=$!
  # Prints both files from their start and ends once the program has ended and all of it is out.
  tail -q -n +1 -s 0.05 -f --pid="$program" "$output" "$errors"
  wait "$program"
  status=$?
  if [ "$status" = 0 ] || [ -s "$output" ]; then exit "$status"; fi
  echo "wine-run: $1 did not start (exit code $status, nothing printed); attempt $attempt of 3" >&2
done
exit "$status"
