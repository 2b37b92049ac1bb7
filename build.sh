#!/usr/bin/env bash
# Builds and runs ZOLmEval, its tests, sanitizer run, benchmarks and fuzzers.
#
#   ./build.sh example   build the program and evaluate the bundled example
#   ./build.sh test      build everything and run every test: the plain build
#                        and the build under AddressSanitizer + UBSan
#   ./build.sh sanitize  the sanitizer half of the tests alone: every C++ test
#                        under AddressSanitizer + UBSan, every fuzz corpus replayed
#   ./build.sh tsan      the multi-threaded paths under ThreadSanitizer
#   ./build.sh fuzz [S]  build the fuzzers (clang) and replay their corpora;
#                        with S, also fuzz each target for S seconds
#   ./build.sh package   the Debian package (build/release/zolm_VERSION_ARCH.deb)
#   ./build.sh bench     build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "Installing ${missing[*]}" >&2
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Missing packages; run: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
}

configure() {  # configure DIR [cmake args...]
  local dir=$1; shift
  # A folder set up with another compiler starts afresh: told of a new compiler, CMake starts over
  # by itself and forgets the other settings given here (a sanitizer build without sanitizers).
  local want=${CXX:-c++} arg have
  for arg in "$@"; do
    case $arg in -DCMAKE_CXX_COMPILER=*) want=${arg#*=} ;; esac
  done
  if [ -f "$dir/CMakeCache.txt" ]; then
    have=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt")
    if [ "$(readlink -f "$(command -v "$want")")" != "$(readlink -f "$(command -v "$have")")" ]; then
      rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
  fi
  local launcher=()
  # ccache, when installed, makes rebuilds in several build folders cheap.
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
}

# The JSON form of models; the zolm toolkit: argument parsing, Graphviz rendering and the
# model editor's HTTP server.
toolkit_packages=(nlohmann-json3-dev pkg-config libcli11-dev libgraphviz-dev libcpp-httplib-dev)
# clang-format checks the layout of every source; clang checks the annotated locks.
check_packages=(clang-format clang)
# The sanitizer builds use clang: it compiles them in two thirds of the time g++ takes, and its
# runtimes are the fuzzers' too. The programs as shipped are built with g++.
sanitizer_packages=(clang libclang-rt-14-dev)
base_packages=(cmake ninja-build g++ libgtest-dev libgmock-dev "${toolkit_packages[@]}")
# Two tests read numbers in a decimal-comma locale.
test_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  [ "$(id -u)" = 0 ] || return 0
  need_packages locales
  localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
}
# The Python package and its tests (pandas, Dask) run with the test target.
python_packages=(pybind11-dev python3-dev python3-numpy python3-pandas python3-pytest python3-dask
  python3-distributed)
# The model editor's browser test drives Chromium.
browser_packages=(chromium chromium-driver python3-selenium)
# Installing: manual pages, the Debian package, pip into a virtual environment.
install_packages=(help2man dpkg-dev python3-venv python3-pip python3-setuptools python3-wheel)

# Every test runs where it tells most. The plain, optimised build is the programs as shipped: the
# end-to-end tests (sizes, memory and times hold there), the Python package, the editor in a
# browser, installing, the checks of the sources, and the unit tests of xml/ and optdata/ (see
# their CMakeLists.txt). Each folder's unit tests run in the sanitizer build, where every access
# is checked, and the end-to-end tests run there too.
plain_build() {
  configure build/release -DCMAKE_BUILD_TYPE=Release -DZOLM_TESTS=ON -DZOLM_UNIT_TESTS=OFF
  cmake --build build/release -j "$jobs"
}

plain_ctest() {
  ctest --test-dir build/release -j "$jobs" --output-on-failure
}

sanitizer_build() {
  # -O1: the tests run several times faster than at -O0; -g1: the reports keep file and line
  # without the cost of full debug information.
  configure build/sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DZOLM_TESTS=ON -DZOLM_UNIT_TESTS=ON -DZOLM_SANITIZE=ON
  cmake --build build/sanitize -j "$jobs"
}

sanitizer_ctest() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/sanitize -j "$jobs" --output-on-failure
}

case "${1:-}" in
  example)
    need_packages cmake ninja-build g++ "${toolkit_packages[@]}"
    configure build/release -DCMAKE_BUILD_TYPE=Release -DZOLM_TESTS=OFF
    cmake --build build/release -j "$jobs" --target ZOLmEval zolm_exe
    build/release/ZOLmEval examples/supplier.zlm examples/suppliers.tab -tab -indent /dev/stdout
    ;;
  test)
    need_packages "${base_packages[@]}" "${python_packages[@]}" "${browser_packages[@]}" \
      "${install_packages[@]}" "${check_packages[@]}" "${sanitizer_packages[@]}"
    test_locale
    plain_build
    plain_ctest
    sanitizer_build
    sanitizer_ctest
    ;;
  sanitize)
    need_packages "${base_packages[@]}" "${toolkit_packages[@]}" "${sanitizer_packages[@]}"
    test_locale
    sanitizer_build
    sanitizer_ctest
    ;;
  tsan)
    # The tests that run the bulk option path, the streamed path (its random comparison with
    # small chunks; the end-to-end runs of large files take minutes here and add no thread
    # the comparison does not run), the object registry and the Python package's kernels
    # (one model used from several threads) on several threads.
    need_packages "${base_packages[@]}" "${sanitizer_packages[@]}"
    configure build/tsan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
      "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DZOLM_TESTS=ON -DZOLM_TSAN=ON
    cmake --build build/tsan -j "$jobs" --target ZOLmEval e2e_tests optdata_tests foundation_tests \
      model_tests python_kernel_tests
    TSAN_OPTIONS=halt_on_error=1 ZOLM_THREADS=3 \
      ctest --test-dir build/tsan -j "$jobs" --output-on-failure \
      -R 'ThreadCount|CompactOptions|Parallel|RunSteps|OptData|ZolmRegistry|PythonKernels' -E DeepModel
    ;;
  fuzz)
    need_packages cmake ninja-build clang libclang-rt-14-dev "${toolkit_packages[@]}"
    configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DZOLM_TESTS=OFF -DZOLM_FUZZERS=ON
    # Only the fuzz targets (one per *_fuzz.cpp) and the libraries they link.
    fuzz_targets=$(ls -- */*_fuzz.cpp | xargs -n1 basename | sed 's/\.cpp$//')
    # shellcheck disable=SC2086
    cmake --build build/fuzz -j "$jobs" --target $fuzz_targets
    for bin in build/fuzz/*/*_fuzz; do
      [ -x "$bin" ] || continue
      name=$(basename "$bin")
      corpus=fuzz/corpus/$name
      mkdir -p "$corpus"
      if [ -n "${2:-}" ]; then
        work=$(mktemp -d)
        "$bin" -max_total_time="$2" -max_len=65536 "$work" "$corpus"
        rm -rf "$work"
      else
        "$bin" -runs=0 "$corpus"
      fi
    done
    ;;
  package)
    # The Debian package of the programs, manual pages, documents and Python package.
    need_packages "${base_packages[@]}" "${python_packages[@]}" "${install_packages[@]}"
    configure build/release -DCMAKE_BUILD_TYPE=Release
    cmake --build build/release -j "$jobs"
    (cd build/release && cpack -G DEB)
    ls build/release/zolm_*.deb
    ;;
  bench)
    need_packages "${base_packages[@]}" "${toolkit_packages[@]}" libbenchmark-dev
    configure build/bench -DCMAKE_BUILD_TYPE=Release -DZOLM_TESTS=OFF -DZOLM_BENCHMARKS=ON
    cmake --build build/bench -j "$jobs"
    for bin in build/bench/*/*_bench; do
      [ -x "$bin" ] && "$bin" "${@:2}"
    done
    # End to end: the real executable on generated workloads.
    tests/perf/bench_e2e.sh build/bench/ZOLmEval
    ;;
  *)
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
