#!/usr/bin/env bash
# Installs a build of the toolkit to a temporary prefix and proves the installed parts work on
# their own: the example programs build against it with find_package and with pkg-config (through
# CMake and through a plain compiler command line), and run their self-tests on the installed
# forms (the menu and the status form; the patient card filled in) and on forms of their own (one
# loaded from its TOML source, one built in code, with the traps of unchecked calls refused);
# the installed headers are exactly the public ones that examples/curses_beside.cpp includes (no
# internal header installed, no public one missing), each compiles on its own from the prefix,
# and none brings a namespace into the global one; a program that includes <curses.h> beside
# every installed header builds and runs; the toolkit's libraries hold neither the virtual
# backend, the terminal backend nor the SVG writer, and need no terminfo; the installed package
# files name no path of the build or source tree and no warning flags.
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

for f in bin/medoffice bin/medoffice-register bin/formtool bin/termcheck \
         share/medoffice/forms/pulldown.CFO \
         share/medoffice/forms/card.CFO \
         include/medoffice/ui/console.h include/medoffice/ui/frame.h \
         include/medoffice/ui/virtual_console.h \
         include/medoffice/forms/form.h include/medoffice/values/date.h \
         include/medoffice/form_source/form_source.h share/doc/medoffice/form-entry.md \
         share/man/man1/medoffice.1 share/man/man1/formtool.1 share/man/man1/termcheck.1 \
         share/man/man1/medoffice-register.1; do
    [[ -e $prefix/$f ]] || fail "$f was not installed"
done

# The installed headers are the public ones, which examples/curses_beside.cpp includes, and no
# others: the insides of modules, the allocator and its test hook, the stored layout stay home.
curses_example=$source_dir/examples/curses_beside.cpp
public=$(sed -n 's/^#include <medoffice\/\(.*\)>$/\1/p' "$curses_example" | sort)
installed=$(cd "$prefix/include/medoffice" && find . -type f | sed 's#^\./##' | sort)
[[ -n $public ]] || fail "examples/curses_beside.cpp includes no toolkit header"
missing=$(comm -23 <(echo "$public") <(echo "$installed"))
extra=$(comm -13 <(echo "$public") <(echo "$installed"))
[[ -z $missing ]] || fail "public headers were not installed: $missing"
[[ -z $extra ]] || fail "headers that examples/curses_beside.cpp does not include were installed: $extra"
for internal in '*_int.h' mem.h form_layout.h 'source_*.h'; do
    [[ -z $(find "$prefix/include" -name "$internal") ]] || fail "an internal header ($internal) was installed"
done
[[ -z $(find "$prefix/include" -name snapshot.h) ]] || fail "the tools' SVG writer was installed"
if grep -n "^using namespace" "$prefix"/include/medoffice/*/*.h; then
    fail "an installed header brings a namespace into the global one (above)"
fi
# Each header compiles on its own, from the prefix alone: its own includes are found there.
for name in $public; do
    echo "#include <medoffice/$name>" | "$cxx" -std=c++20 -fsyntax-only -I"$prefix/include" -x c++ - ||
        fail "the installed header $name does not compile on its own"
done

pc=$(find "$prefix" -name medoffice.pc)
term_pc=$(find "$prefix" -name medoffice-terminal.pc)
vc_pc=$(find "$prefix" -name medoffice-virtual-console.pc)
fs_pc=$(find "$prefix" -name medoffice-form-source.pc)
config=$(find "$prefix" -name medofficeConfig.cmake)
[[ -n $pc && -n $term_pc && -n $vc_pc && -n $fs_pc && -n $config ]] ||
    fail "medoffice.pc, medoffice-terminal.pc, medoffice-virtual-console.pc, medoffice-form-source.pc or medofficeConfig.cmake was not installed"
for lib in ui forms values terminal virtual_console form_source; do
    [[ -n $(find "$prefix" -name "libmedoffice_$lib.a") ]] || fail "libmedoffice_$lib.a was not installed"
done
# The toolkit's libraries define no function of the backends or of the SVG writer, and call no
# function of terminfo: a program that uses only forms links without it.
for lib in ui forms values; do
    archive=$(find "$prefix" -name "libmedoffice_$lib.a")
    if nm --defined-only "$archive" | grep -E "vconsole_|snapshot_|terminal_start"; then
        fail "libmedoffice_$lib.a holds a backend or the SVG writer (above)"
    fi
    if nm --undefined-only "$archive" | grep -wE "setupterm|tigetstr|tigetnum|tigetflag|tiparm|tputs"; then
        fail "libmedoffice_$lib.a needs terminfo (above)"
    fi
done

# What a consumer reads must not lead back into this tree or force this project's warnings.
package_files=("$pc" "$term_pc" "$vc_pc" "$fs_pc" "$(dirname "$config")"/*.cmake)
if grep -n -e "$build" -e "$source_dir" -e "-W[a-z]" "${package_files[@]}"; then
    fail "the installed package files above name the build tree or warning flags"
fi

# The example from a copy outside this tree, so that only installed headers can be found.
cp "$source_dir/examples/CMakeLists.txt" "$source_dir/examples/menu_form.cpp" \
    "$source_dir/examples/patient_card.cpp" "$source_dir/examples/front_desk.cpp" "$work/"
export FORMS=$prefix/share/medoffice/forms
PKG_CONFIG_PATH=$(dirname "$pc")
export PKG_CONFIG_PATH
if pkg-config --libs medoffice | grep -w -e -ltinfo -e -lncurses; then
    fail "the toolkit's pkg-config module asks for terminfo, which only medoffice-terminal needs"
fi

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
    if ! "$cmake" -S "$work" -B "$work/$name" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$work/$name.log" 2>&1 ||
        ! "$cmake" --build "$work/$name" >>"$work/$name.log" 2>&1; then
        cat "$work/$name.log" >&2
        fail "the example did not build with $name"
    fi
    run_example "$name" "$work/$name/menu_form" "Option: *2 "
    run_example "$name" "$work/$name/patient_card" "Born: *01.02.50"
    run_example "$name" "$work/$name/front_desk" "^as expected"
}

build_example find_package
# The package's own search for the terminfo library, where pkg-config is not to be had.
build_example find_package-without-pkg-config -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON
build_example pkg-config-cmake -DMEDOFFICE_WITH_PKGCONFIG=ON
# shellcheck disable=SC2046 # pkg-config's flags are meant to be split
"$cxx" -std=c++20 -o "$work/menu_form_direct" "$work/menu_form.cpp" \
    $(pkg-config --cflags --libs medoffice-terminal medoffice-virtual-console) ||
    fail "the example did not build with pkg-config on the command line"
run_example pkg-config "$work/menu_form_direct" "Option: *2 "
# shellcheck disable=SC2046 # pkg-config's flags are meant to be split
"$cxx" -std=c++20 -o "$work/front_desk_direct" "$work/front_desk.cpp" \
    $(pkg-config --cflags --libs medoffice-terminal medoffice-virtual-console medoffice-form-source) ||
    fail "the example front_desk did not build with pkg-config on the command line"
run_example pkg-config "$work/front_desk_direct" "^as expected"

# The toolkit beside curses: the program includes every header that was installed (above).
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
