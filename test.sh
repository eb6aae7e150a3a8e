#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless:
#   release  - the optimised build, every test
#   address  - AddressSanitizer + UndefinedBehaviorSanitizer, every test
#   thread   - ThreadSanitizer, the suites named *ThreadTest
# WISP_TEST_VARIANTS="release" ./test.sh runs a subset.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh

variants=${WISP_TEST_VARIANTS:-"release address thread"}
jobs=$(nproc)
export SDL_VIDEODRIVER=dummy ALSOFT_DRIVERS=null
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

for variant in $variants; do
  targets=(all)
  case "$variant" in
    release) sanitize=""; filter=() ;;
    address) sanitize="address"; filter=() ;;
    thread)  sanitize="thread"; filter=(-R 'ThreadTest\.')
             # Only the test programs that hold *ThreadTest suites are built here.
             mapfile -t targets < <(grep -rl --include='*.cpp' 'ThreadTest' tests | xargs -n1 dirname \
                                    | sort -u | sed 's|^tests/|test_|; s|/|_|g') ;;
    *) echo "unknown test variant: $variant" >&2; exit 2 ;;
  esac
  dir="build/$variant"
  echo "=== $variant build ==="
  cmake -S . -B "$dir" -G Ninja -DWISP_SANITIZE="$sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
  echo "=== $variant tests ==="
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 "${filter[@]}"
done
