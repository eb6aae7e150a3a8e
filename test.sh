#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tests headless, in three builds:
#   address  - AddressSanitizer + UndefinedBehaviorSanitizer: every test, and every fuzz target's
#              seed corpus replayed once in each flavour (label fuzz)
#   release  - the optimised build: the programs and the benchmarks are built; the tests that
#              depend on optimisation run (the software device's fast paths, the game program,
#              and the walkthrough, whose loading and timing are those players meet), and every
#              benchmark once at its smallest size (label bench)
#   thread   - ThreadSanitizer: the suites named *ThreadTest
# The libraries and the test programs compile as unity batches here (a clean build costs half);
# each test program runs as a few shards.
# WISP_TEST_VARIANTS="address" ./test.sh runs a subset.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh

variants=${WISP_TEST_VARIANTS:-"address release thread"}
jobs=$(nproc)
export SDL_VIDEODRIVER=dummy ALSOFT_DRIVERS=null
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
# The compiler cache hits whatever folder the tree was cloned into.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# Each phase's header says how long the run has taken so far, for the CI log.
elapsed() { printf '%d:%02d' $((SECONDS / 60)) $((SECONDS % 60)); }

for variant in $variants; do
  case "$variant" in
    address) sanitize="address"; targets=(all); filter=() ;;
    release) sanitize=""; targets=(Wispvale WispvaleSaver benchmarks test_platform_d3d9 test_game_app test_game)
             filter=(-L '^(platform/d3d9|game/app|game|bench)$') ;;
    thread)  sanitize="thread"; filter=(-R '^test_')
             # Only the test programs that hold *ThreadTest suites are built here.
             mapfile -t targets < <(grep -rl --include='*.cpp' --exclude-dir=support --exclude-dir=fixtures 'ThreadTest' tests | xargs -n1 dirname \
                                    | sort -u | sed 's|^tests/|test_|; s|/|_|g') ;;
    *) echo "unknown test variant: $variant" >&2; exit 2 ;;
  esac
  dir="build/$variant"
  echo "=== $variant build (at $(elapsed)) ==="
  # Line tables are all a failing test's stack needs: full debug info costs the optimised build's
  # compile and links an eighth more (the sanitizer builds take -g1 of their own).
  cmake -S . -B "$dir" -G Ninja -DWISP_SANITIZE="$sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWISP_UNITY_BUILD=ON \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" > /dev/null
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
  echo "=== $variant tests (at $(elapsed)) ==="
  gtestFilter='*'
  if [ "$variant" = thread ]; then gtestFilter='*ThreadTest.*'; fi
  GTEST_FILTER="$gtestFilter" ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900 "${filter[@]}"
done
echo "=== done (at $(elapsed)) ==="
