#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) in
# build-fuzz and runs each for a while, one after the other.
#
#   scripts/fuzz.sh SECONDS [TARGET...]     e.g. scripts/fuzz.sh 60
#                                                scripts/fuzz.sh 300 streamed_reply midi_file
#
# TARGET is a name of tests/fuzz/<name>.cpp (default: all). Each target starts from its
# seeds in tests/fuzz/corpus/<name>/ (only read) and writes what it learns to
# build-fuzz/fuzzing/<name>/corpus/; a crash, sanitizer report, leak, timeout or
# out-of-memory input lands in build-fuzz/fuzzing/<name>/ as crash-*, leak-*, timeout-*
# or oom-*. Nothing is written into the repository: see docs/DEVELOPING.md for keeping
# an input as a seed.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
    echo "usage: $0 SECONDS [TARGET...]" >&2
    exit 2
fi
seconds=$1
shift

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
need=()
command -v clang++-14 >/dev/null 2>&1 || need+=(clang-14)
dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed" || need+=(libclang-rt-14-dev)
if [ ${#need[@]} -gt 0 ]; then
    echo "Installing: ${need[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

jobs=${QUORVANE_FUZZ_BUILD_JOBS:-2}
if [ -f build-fuzz/CMakeCache.txt ]; then
    cmake -S . -B build-fuzz >/dev/null   # keeps the compiler it was set up with
else
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_FUZZ=ON >/dev/null
fi

if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for source in tests/fuzz/*.cpp; do
        name=$(basename "$source" .cpp)
        [ "$name" = ReplayMain ] || targets+=("$name")
    done
fi

build_targets=()
for name in "${targets[@]}"; do
    if [ ! -f "tests/fuzz/$name.cpp" ]; then
        echo "No fuzz target $name (tests/fuzz/$name.cpp)" >&2
        exit 2
    fi
    build_targets+=("fuzz_$name")
done
cmake --build build-fuzz -j "$jobs" --target "${build_targets[@]}"

# Per-target options: the JSON and XML parsers get their dictionaries; the decoders
# larger inputs and more time per input.
options_for() {
    case "$1" in
        provider_reply|streamed_reply|model_list|web_search|chat_history|generated_midi)
            echo "-dict=tests/fuzz/json.dict -max_len=4096 -timeout=10" ;;
        host_state|settings_file)
            echo "-dict=tests/fuzz/xml.dict -max_len=4096 -timeout=10" ;;
        midi_file)
            echo "-max_len=4096 -timeout=10" ;;
        audio_file|image_file)
            echo "-max_len=16384 -timeout=30" ;;
        *)
            echo "-timeout=10" ;;
    esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

failed=0
summary=()
for name in "${targets[@]}"; do
    work="build-fuzz/fuzzing/$name"
    mkdir -p "$work/corpus" "$work/tmp"
    log="$work/last-run.log"

    started=$SECONDS
    # shellcheck disable=SC2046
    set +e
    TMPDIR="$PWD/$work/tmp" build-fuzz/tests/fuzz/fuzz_"$name" \
        $(options_for "$name") \
        -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/" \
        "$work/corpus" "tests/fuzz/corpus/$name" >"$log" 2>&1
    status=$?
    set -e

    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
    took=$((SECONDS - started))
    corpus=$(find "$work/corpus" -type f | wc -l)
    if [ $status -eq 0 ]; then
        result="ok"
    else
        failed=1
        artifact=$(grep -o 'Test unit written to [^ ]*' "$log" | tail -1 | sed 's/Test unit written to //' || true)
        reason=$(grep -m1 -oE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer|UndefinedBehaviorSanitizer)[^(]*|runtime error: .*|Broken promise: .*' "$log" | head -1 || true)
        result="FAILED (${reason:-exit $status}) ${artifact:-} - see $log"
    fi
    line=$(printf '%-16s %10s runs %6ss  %5s new corpus files  %s' "$name" "${runs:-?}" "$took" "$corpus" "$result")
    echo "$line"
    summary+=("$line")
done

echo
echo "Summary"
printf '%s\n' "${summary[@]}"
exit $failed
