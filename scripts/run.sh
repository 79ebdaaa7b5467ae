#!/usr/bin/env bash
# Builds the program and runs it. With arguments they go to the program as they are, e.g.
#   bash scripts/run.sh --run /path/to/job.kvd
# Without arguments it runs a demonstration: two folders under a fresh temporary folder, a
# job file that keeps them in step, and one run of it. The temporary folder is removed
# afterwards unless TANDREL_KEEP_DEMO=1 is set or the only argument is --keep.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tandrel >&2

keep=${TANDREL_KEEP_DEMO:-0}
if [ "$#" -eq 1 ] && [ "$1" = "--keep" ]; then
    keep=1
elif [ "$#" -gt 0 ]; then
    exec ./build/tandrel "$@"
fi

demo=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-demo-XXXXXX")
if [ "$keep" != 1 ]; then
    trap 'rm -rf -- "$demo"' EXIT
fi
mkdir -p "$demo/Herkunft/Briefe" "$demo/Ziel"
echo "Hallo" > "$demo/Herkunft/Briefe/gruss.txt"
echo "Liste" > "$demo/Herkunft/liste.txt"
echo "Nur im Ziel" > "$demo/Ziel/notiz.txt"
printf '[Allgemein]\nLLev=6\n' > "$demo/Main.sda"
cat > "$demo/demo.kvd" <<KVD
[Allgemein]
Anzahl=1
Version=2
[Vorgang 1]
Herkunft=$demo/Herkunft
Ziel=$demo/Ziel
Unterverzeichnisse=1
Art=1
Doppelt=1
ZaehlArt=1
KVD

echo "Demo in $demo" >&2
status=0
TANDREL_HOME="$demo" ./build/tandrel --run "$demo/demo.kvd" || status=$?
echo "--- Herkunft und Ziel danach:" >&2
(cd "$demo" && find Herkunft Ziel | sort) >&2
echo "--- Vorgangsdatei danach:" >&2
cat "$demo/demo.kvd" >&2
if [ "$keep" = 1 ]; then
    echo "--- Log: $demo/Main.log (Demo-Ordner bleibt)" >&2
else
    echo "--- Demo-Ordner wird entfernt (behalten: TANDREL_KEEP_DEMO=1 oder --keep)" >&2
fi
exit "$status"
