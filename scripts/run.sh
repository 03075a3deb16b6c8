#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the data logger.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVMR_TESTS=ON
exec ./build/release/vmr "$@"
