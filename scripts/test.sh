#!/usr/bin/env bash
# The README's test command: installs the Debian packages the tests need, then builds and runs
# the whole suite twice: warnings as errors with the benchmarks (ci), and with the sanitizers (asan).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
setup_packages tests
setup_jobs
cmake --workflow --preset ci
cmake --workflow --preset asan
