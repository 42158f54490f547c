#!/usr/bin/env bash
# The README's run command: installs the Debian packages the program needs, builds the program
# and its forms with the default preset (no tests) and starts it on the compiled forms.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
setup_packages program
setup_jobs
cmake --workflow --preset default
forms=$(sed -n 's/^MEDOFFICE_FORMS_DIR:[A-Z]*=//p' build/default/CMakeCache.txt)
FORMS=$forms exec build/default/app/medoffice "$@"
