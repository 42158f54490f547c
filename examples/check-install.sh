#!/usr/bin/env bash
# Installs a build of the toolkit to a temporary prefix and proves the installed parts work on
# their own: the example programs build against it with find_package and with pkg-config (through
# CMake and through a plain compiler command line), and run their self-tests on the installed
# forms (the menu and the status form; the patient card filled in);
# a program that includes <curses.h> beside every installed header builds and runs; the toolkit's
# libraries hold neither the virtual backend nor the SVG writer; the installed package files name
# no path of the build or source tree and no warning flags.
#
#     examples/check-install.sh BUILD_DIR
#
# CMAKE and CXX name the cmake and the C++ compiler to use (default: from PATH). Exit status 0
# when everything passed, 1 at the first failure (with what failed on stderr).
set -euo pipefail

build=$(cd "${1:?usage: check-install.sh BUILD_DIR}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cmake=${CMAKE:-cmake}
cxx=${CXX:-c++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
    echo "check-install: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log" >&2
    fail "cmake --install failed"
}

for f in bin/medoffice bin/formtool bin/termcheck share/medoffice/forms/pulldown.CFO \
         share/medoffice/forms/card.CFO \
         include/medoffice/ui/console.h include/medoffice/ui/frame.h \
         include/medoffice/ui/virtual_console.h \
         include/medoffice/forms/form.h include/medoffice/values/date.h \
         share/man/man1/medoffice.1 share/man/man1/formtool.1 share/man/man1/termcheck.1; do
    [[ -e $prefix/$f ]] || fail "$f was not installed"
done
[[ -z $(find "$prefix/include" -name "*_int.h") ]] || fail "an internal header was installed"
[[ -z $(find "$prefix/include" -name snapshot.h) ]] || fail "the tools' SVG writer was installed"
pc=$(find "$prefix" -name medoffice.pc)
vc_pc=$(find "$prefix" -name medoffice-virtual-console.pc)
config=$(find "$prefix" -name medofficeConfig.cmake)
[[ -n $pc && -n $vc_pc && -n $config ]] ||
    fail "medoffice.pc, medoffice-virtual-console.pc or medofficeConfig.cmake was not installed"
for lib in ui forms values virtual_console; do
    [[ -n $(find "$prefix" -name "libmedoffice_$lib.a") ]] || fail "libmedoffice_$lib.a was not installed"
done
# The toolkit's libraries define no function of the virtual backend or of the SVG writer.
for lib in ui forms values; do
    if nm --defined-only "$(find "$prefix" -name "libmedoffice_$lib.a")" | grep -E "vconsole_|snapshot_"; then
        fail "libmedoffice_$lib.a holds the test backend or the SVG writer (above)"
    fi
done

# What a consumer reads must not lead back into this tree or force this project's warnings.
package_files=("$pc" "$vc_pc" "$(dirname "$config")"/*.cmake)
if grep -n -e "$build" -e "$source_dir" -e "-W[a-z]" "${package_files[@]}"; then
    fail "the installed package files above name the build tree or warning flags"
fi

# The example from a copy outside this tree, so that only installed headers can be found.
cp "$source_dir/examples/CMakeLists.txt" "$source_dir/examples/menu_form.cpp" \
    "$source_dir/examples/patient_card.cpp" "$work/"
export FORMS=$prefix/share/medoffice/forms
export PKG_CONFIG_PATH=$(dirname "$pc")

run_example() { # NAME PROGRAM SHOWN: the self-test passes and its screen shows the pattern
    if ! "$2" --selftest >"$work/$1.out" 2>&1; then
        cat "$work/$1.out" >&2
        fail "the example $(basename "$2") built with $1 failed its self-test"
    fi
    if ! grep -q "$3" "$work/$1.out"; then
        cat "$work/$1.out" >&2
        fail "the example $(basename "$2") built with $1 did not show its form"
    fi
    echo "check-install: $1: $(basename "$2"): $(tail -n 1 "$work/$1.out")"
}

build_example() { # NAME [CMAKE OPTIONS...]
    local name=$1
    shift
    "$cmake" -S "$work" -B "$work/$name" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$work/$name.log" 2>&1 &&
        "$cmake" --build "$work/$name" >>"$work/$name.log" 2>&1 || {
        cat "$work/$name.log" >&2
        fail "the example did not build with $name"
    }
    run_example "$name" "$work/$name/menu_form" "Option: *2 "
    run_example "$name" "$work/$name/patient_card" "Born: *01.02.50"
}

build_example find_package
# The package's own search for the terminfo library, where pkg-config is not to be had.
build_example find_package-without-pkg-config -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON
build_example pkg-config-cmake -DMEDOFFICE_WITH_PKGCONFIG=ON
# shellcheck disable=SC2046 # pkg-config's flags are meant to be split
"$cxx" -std=c++20 -o "$work/menu_form_direct" "$work/menu_form.cpp" \
    $(pkg-config --cflags --libs medoffice-virtual-console) ||
    fail "the example did not build with pkg-config on the command line"
run_example pkg-config "$work/menu_form_direct" "Option: *2 "

# The toolkit beside curses: the program includes every header that was installed.
curses_example=$source_dir/examples/curses_beside.cpp
for header in "$prefix"/include/medoffice/*/*.h; do
    name=${header#"$prefix/include/medoffice/"}
    grep -q "^#include \"$name\"" "$curses_example" || fail "examples/curses_beside.cpp does not include $name"
done
curses_libs=$(pkg-config --libs ncurses 2>/dev/null || echo -lncurses)
# shellcheck disable=SC2046,SC2086 # the flags are meant to be split
"$cxx" -std=c++20 -Wall -Wextra -Werror -o "$work/curses_beside" "$curses_example" \
    $(pkg-config --cflags --libs medoffice-virtual-console) $curses_libs ||
    fail "the toolkit's headers did not compile or link beside <curses.h>"
"$work/curses_beside" >"$work/curses_beside.out" 2>&1 || {
    cat "$work/curses_beside.out" >&2
    fail "the program beside curses failed"
}
echo "check-install: beside curses: $(cat "$work/curses_beside.out")"

"$prefix/bin/formtool" check "$FORMS/pulldown.CFO" >/dev/null || fail "the installed formtool refused the installed form"
echo "check-install: passed"
