#!/usr/bin/env bash
# Builds Quorvane with ThreadSanitizer in build-tsan and runs the whole suite there under a
# virtual display. Not part of the default CI: the sanitizer build about doubles the time.
#
#   scripts/test-tsan.sh                 everything
#   scripts/test-tsan.sh -R HostThreads  only the tests whose name matches (ctest's -R)
#
# QUORVANE_TSAN_JOBS sets the build and test parallelism (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${QUORVANE_TSAN_JOBS:-$(nproc)}"

scripts/install-deps.sh
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE_THREAD=ON
cmake --build build-tsan -j "$jobs"

# A report fails its test: the process exits with 66 at the end instead of its own status.
# Reports that come from outside our code (and only those) are listed, with the reason, in
# tests/tsan.supp.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp second_deadlock_stack=1 history_size=4 ${TSAN_OPTIONS:-}"

# ThreadSanitizer expects its program in the address ranges it reserves; where the kernel
# randomises the address space more widely than the runtime allows (a large vm.mmap_rnd_bits
# with an older runtime), every instrumented program dies at start-up with "FATAL:
# ThreadSanitizer: unexpected memory mapping". Such a machine runs the tests with the
# randomisation switched off for this process tree only.
launcher=()
if ! build-tsan/tests/QuorvaneTests --gtest_list_tests > /dev/null 2> build-tsan/tsan-probe.log; then
    if grep -qi "unexpected memory mapping" build-tsan/tsan-probe.log; then
        echo "ThreadSanitizer cannot start under this kernel's address-space randomisation:" \
             "running the tests under 'setarch -R' (randomisation off for them only)."
        launcher=(setarch "$(uname -m)" -R)
    else
        cat build-tsan/tsan-probe.log >&2
        exit 1
    fi
fi

cd build-tsan
# -noreset: the window-manager atoms the test processes intern must outlive each process.
"${launcher[@]}" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$jobs" "$@"
