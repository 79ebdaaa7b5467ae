#!/usr/bin/env bash
# Builds the program and runs it.
#   bash scripts/run.sh               the desktop program with a demonstration program folder
#   bash scripts/run.sh --demo-run    the command-line demonstration (one run, then the result)
#   bash scripts/run.sh ARGS...       the program with these arguments, e.g. --run job.kvd
# The demonstration folders live under a fresh temporary folder, removed afterwards unless
# TANDREL_KEEP_DEMO=1 is set or --keep follows --demo-run (or stands alone for the desktop).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The editor too: the main window offers it only when it lies beside the program.
cmake --build build -j "$(nproc)" --target tandrel TandrelEdit >&2

keep=${TANDREL_KEEP_DEMO:-0}
mode=desktop
if [ "$#" -ge 1 ] && [ "$1" = "--demo-run" ]; then
    mode=run
    shift
fi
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

# One pair section: number, source, target, kind, policy.
pair() {
    printf '[Vorgang %s]\nHerkunft=%s\nZiel=%s\nUnterverzeichnisse=1\nArt=%s\nDoppelt=%s\nZaehlArt=1\n' \
        "$1" "$2" "$3" "$4" "$5"
}

if [ "$mode" = desktop ]; then
    # Two pairs over demo folders, one job file listed as start file: the main window shows
    # them at once; "Alles synchronisieren" runs both.
    mkdir -p "$demo/Bilder/Urlaub" "$demo/Archiv"
    echo "Strand" > "$demo/Bilder/Urlaub/strand.txt"
    printf '[Allgemein]\nLLev=6\n[Start]\nAnzahl=1\nVorgang 1 Datei=%s\n' "$demo/demo.kvd" \
        > "$demo/Main.sda"
    { printf '[Allgemein]\nAnzahl=2\nVersion=2\n'
      pair 1 "$demo/Herkunft" "$demo/Ziel" 1 1
      pair 2 "$demo/Bilder" "$demo/Archiv" 3 0; } > "$demo/demo.kvd"
    echo "Demo in $demo (Programmordner; Log: $demo/Main.log)" >&2
    status=0
    TANDREL_HOME="$demo" ./build/tandrel || status=$?
    exit "$status"
fi

printf '[Allgemein]\nLLev=6\n' > "$demo/Main.sda"
{ printf '[Allgemein]\nAnzahl=1\nVersion=2\n'
  pair 1 "$demo/Herkunft" "$demo/Ziel" 1 1; } > "$demo/demo.kvd"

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
