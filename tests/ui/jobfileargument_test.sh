#!/bin/sh
# tandrel-desktop FILE, as a desktop entry opens a .kvd file: without a running program it
# loads the file itself; with one it hands the file over and ends. The log says what was
# opened. Runs on the offscreen platform in a folder of its own.
set -u
desktop=$1
dir=$(mktemp -d)
first=
cleanup() {
    [ -n "$first" ] && kill "$first" 2>/dev/null && wait "$first" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
export TANDREL_HOME="$dir/home" QT_QPA_PLATFORM=offscreen
mkdir -p "$dir/home" "$dir/von" "$dir/nach"
printf '[Allgemein]\r\nLLev=3\r\n' >"$dir/home/Main.sda"
for name in eins zwei; do
    printf '[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nHerkunft=%s\nZiel=%s\nArt=1\nDoppelt=1\n' \
        "$dir/von" "$dir/nach" >"$dir/$name.kvd"
done

# The line of the log that says the file was opened, within 20 s.
opened() {
    for _ in $(seq 200); do
        grep -q "$dir/$1.kvd geöffnet" "$dir/home/Main.log" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "not opened: $1.kvd" >&2
    return 1
}

(cd "$dir" && exec "$desktop" eins.kvd) >"$dir/first.out" 2>&1 &
first=$!
opened eins || exit 1
"$desktop" "$dir/zwei.kvd" >"$dir/second.out" 2>&1
status=$?
[ $status -eq 0 ] || { echo "the second start ended with $status" >&2; cat "$dir/second.out" >&2; exit 1; }
opened zwei || exit 1
kill -0 "$first" || { echo "the first program is gone" >&2; exit 1; }
