#!/usr/bin/env bash
# Valgrind stage: the tests that go through the exports and their files run under memcheck
# on a build without sanitizers; any error or lost block fails the stage.
set -euo pipefail
root=${BIZCARD_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
jobs=${BIZCARD_JOBS:-2}
build="$root/build/valgrind"
# The exports' own tests: files written, left and refused, refused memory, the heap budget;
# the locator's, and the trigger's over a work buffer of the caller's.
# The motion measure's API and stages (its drawn pairs take long under memcheck).
filter=${BIZCARD_VALGRIND_FILTER:-'CompareFiles.*:PresenceCourse.*:SaveDebugBmpTest.*:HeapBudget.*:LocateTest.*:ApiTrigger*.*:TriggerStates.*:ApiMotion.*:ReducePlaces.*:BrightnessFit.*:MovedPlaces.*:MovedRegions.*'}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBIZCARD_SANITIZE= \
  -DBIZCARD_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" --target bizcard_tests

valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
  --errors-for-leak-kinds=definite,indirect --track-origins=yes --quiet \
  "$build/tests/bizcard_tests" --gtest_filter="$filter" --gtest_brief=1
