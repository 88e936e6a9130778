#!/bin/sh
# Line coverage of the whole-program fuzz target over a corpus: a clang
# build with coverage mapping (build-cov/ by default), the target's replay
# over the seeds, and llvm-cov's report for the parts the target is there to
# reach: the load, the save and its change check, the rescue, and the
# headless input reader.
#
#   fuzz/coverage.sh                         # over fuzz/corpus/program
#   fuzz/coverage.sh /tmp/corpus fuzz/corpus/program   # over other folders too
#   BUILD=build-cov JOBS=4 fuzz/coverage.sh
#   SHOW=1 fuzz/coverage.sh                  # and the lines never run
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$SRC/build-cov}
JOBS=${JOBS:-4}
CLANG=${CLANG:-clang++}
PROFDATA=${LLVM_PROFDATA:-llvm-profdata}
COV=${LLVM_COV:-llvm-cov}

FILES="src/directory/load.cpp src/directory/disk_file.cpp src/commands/save.cpp
src/app/rescue.cpp src/terminal/key_reader.cpp src/terminal/key_decoder.cpp
src/terminal/terminal_probe.cpp"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$SRC" -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER="$CLANG" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
    -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
fi
cmake --build "$BUILD" -j "$JOBS" --target test_fuzz_program sample

# The seeds the replay reads: the folders given, else the target's own.
if [ $# -gt 0 ]; then
  SEEDS=$(printf '%s|' "$@")
  export DRX_FUZZ_SEEDS="$SEEDS"
fi
rm -f "$BUILD"/program-*.profraw
LLVM_PROFILE_FILE="$BUILD/program-%p.profraw" "$BUILD/fuzz/test_fuzz_program" >/dev/null
"$PROFDATA" merge -sparse "$BUILD"/program-*.profraw -o "$BUILD/program.profdata"

cd "$SRC"
# shellcheck disable=SC2086
"$COV" report "$BUILD/fuzz/test_fuzz_program" -instr-profile="$BUILD/program.profdata" $FILES
if [ -n "${SHOW:-}" ]; then
  # shellcheck disable=SC2086
  "$COV" show "$BUILD/fuzz/test_fuzz_program" -instr-profile="$BUILD/program.profdata" \
    -show-line-counts-or-regions -format=text $FILES | grep -E '^ +[0-9]+\| +0\|' || true
fi
