#!/usr/bin/env bash
# formtool and special files: -o onto a symlink writes its target and onto a pipe or a device
# writes in place, leaving each what it was; input that is not a regular file (a pipe, a device)
# and a source that would nest too deep are refused with status 1, never waited for; a failed
# write of standard output is an error. Every command runs under `timeout` so that a wait that
# never ends fails the test instead of hanging it.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[[ -n ${E2E_FORMTOOL:-} ]] || e2e_fail "E2E_FORMTOOL is not set"
cd "$E2E_DIR" || e2e_fail "no work folder"

tool() { timeout 10 "$E2E_FORMTOOL" "$@"; }
source_file=$E2E_SOURCE_DIR/app/forms/pulldown.toml
form=$E2E_FORMS_DIR/pulldown.CFO
tool compile "$source_file" -o expected.CFO || e2e_fail "compile to a new file"
tool dump "$form" >expected.toml || e2e_fail "dump to standard output"
tool preview --svg "$form" >expected.svg || e2e_fail "preview --svg to standard output"

# Each command that writes with -o, with the file it must write: "command args..." expected.
writers=(
    "compile $source_file -o|expected.CFO"
    "dump $form -o|expected.toml"
    "preview --svg $form -o|expected.svg"
)
for writer in "${writers[@]}"; do
    read -ra command <<<"${writer%|*}"
    expected=${writer#*|}
    name=${command[0]}

    # A symlink to a regular file, and one to a file not there yet: the link stays a link and
    # its target gets the bytes.
    echo old >"$name.target"
    ln -s "$name.target" "$name.link"
    ln -s "$name.new" "$name.dangling"
    tool "${command[@]}" "$name.link" || e2e_fail "$name -o onto a symlink"
    tool "${command[@]}" "$name.dangling" || e2e_fail "$name -o onto a dangling symlink"
    [[ -L $name.link && -L $name.dangling ]] || e2e_fail "$name -o replaced a symlink"
    cmp -s "$name.target" "$expected" || e2e_fail "$name -o did not write the symlink's target"
    cmp -s "$name.new" "$expected" || e2e_fail "$name -o did not create the dangling symlink's target"

    # A named pipe is written in place, to the process that reads it.
    mkfifo "$name.fifo"
    timeout 10 cat "$name.fifo" >"$name.piped" &
    reader=$!
    tool "${command[@]}" "$name.fifo" || e2e_fail "$name -o onto a named pipe"
    wait "$reader"
    [[ -p $name.fifo ]] || e2e_fail "$name -o replaced a named pipe"
    cmp -s "$name.piped" "$expected" || e2e_fail "$name -o did not write into the named pipe"

    # A link of /proc, as /dev/stdout is, to the pipe that is standard output.
    ln -s /proc/self/fd/1 "$name.stdout"
    tool "${command[@]}" "$name.stdout" >"$name.through" || e2e_fail "$name -o onto /proc/self/fd/1"
    [[ -L $name.stdout ]] || e2e_fail "$name -o replaced a link to standard output"
    cmp -s "$name.through" "$expected" || e2e_fail "$name -o did not write to standard output"
    tool "${command[@]}" "$name.stdout" | cat >"$name.through" || e2e_fail "$name -o onto a pipe"
    cmp -s "$name.through" "$expected" || e2e_fail "$name -o did not write into the pipe"

    # A device node like /dev/null, made here; making it needs root.
    if mknod "$name.null" c 1 3 2>/dev/null; then
        tool "${command[@]}" "$name.null" || e2e_fail "$name -o onto a device node"
        [[ -c $name.null ]] || e2e_fail "$name -o replaced a device node"
    else
        echo "skipped: $name -o onto a device node (mknod needs root)"
    fi

    # Standard output that cannot be written is an error.
    out_command=("${command[@]}")
    unset 'out_command[${#out_command[@]}-1]'
    if [[ $name != compile ]]; then
        tool "${out_command[@]}" >/dev/full 2>err
        status=$?
        ((status == 1)) || e2e_fail "$name to /dev/full gave status $status"
        grep -q "cannot write" err || e2e_fail "$name to /dev/full: $(<err)"
    fi
done
ls ./*.tmp* 2>/dev/null && e2e_fail "temporary files were left behind"

# check's summary, the help text and a usage error's message on a full output.
tool check "$form" >/dev/full 2>err
status=$?
((status == 1)) || e2e_fail "check to /dev/full gave status $status"
grep -q "cannot write" err || e2e_fail "check to /dev/full: $(<err)"
tool --help >/dev/full 2>/dev/null
status=$?
((status == 1)) || e2e_fail "--help to /dev/full gave status $status"
tool compile 2>/dev/full
status=$?
((status == 2)) || e2e_fail "a usage error with a full standard error gave status $status"

# Input that is not a regular file is refused at once: a named pipe nobody writes, a device
# that never ends, a folder.
mkfifo input.fifo
for input in input.fifo /dev/zero "$E2E_DIR"; do
    for command in "check $input" "dump $input" "compile $input -o out.CFO" "preview --svg $input"; do
        read -ra args <<<"$command"
        tool "${args[@]}" >/dev/null 2>err
        status=$?
        ((status == 1)) || e2e_fail "$command gave status $status: $(<err)"
        grep -q "not a regular file" err || e2e_fail "$command: $(<err)"
    done
done
[[ ! -e out.CFO ]] || e2e_fail "a refused input wrote a file"

# A source too large, and one whose dotted key is so long that parsing it would overflow the
# stack: refused with status 1.
head -c 2000000 /dev/zero | tr '\0' '#' >large.toml
{ printf 'a'; printf '.a%.0s' $(seq 40000); printf ' = 1\n'; } >long_key.toml
for source in large.toml long_key.toml; do
    tool compile "$source" -o out.CFO 2>err
    status=$?
    ((status == 1)) || e2e_fail "compile of $source gave status $status"
    [[ -s err ]] || e2e_fail "compile of $source gave no reason"
done
[[ ! -e out.CFO ]] || e2e_fail "a refused source wrote a file"
e2e_pass
