#!/bin/sh
# Runs the test programs side by side, and shows their reports one after another.
#
#   run.sh WORK_FOLDER [GOOGLETEST_OPTION...]
set -eu

work=$1
shift
mkdir -p "$work/tests"

# The board's tests spend their time in make and in the emulator, so they are dealt out to several processes, each
# with a folder of its own to build in.
shards='0 1 2 3'

trap 'kill $processes; exit 1' INT TERM
"$work/bin/host_tests" "$@" >"$work/tests/host.log" 2>&1 &
processes=$!
for shard in $shards; do
    GTEST_TOTAL_SHARDS=$(echo "$shards" | wc -w) GTEST_SHARD_INDEX=$shard TEST_FOLDER=$work/tests/$shard \
        "$work/bin/board_tests" "$@" >"$work/tests/$shard.log" 2>&1 &
    processes="$processes $!"
done

failed=''
# shellcheck disable=SC2086 # one word for each process
set -- $processes
for name in host $shards; do
    wait "$1" || failed="$failed $work/tests/$name.log"
    cat "$work/tests/$name.log"
    shift
done

if [ -n "$failed" ]; then
    echo "Tests FAILED; the reports are in$failed" >&2
    exit 1
fi
echo "All tests passed."
