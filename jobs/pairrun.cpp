#include "jobs/pairrun.h"

#include <climits>
#include <cstdlib>

namespace tandrel {
namespace {

// The job file as one name wherever the program was started from, so the pair finds its
// memory again.
std::string absoluteJobFile(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The kind as the run takes it; one that does not fit is no kind, not its low byte (257
// would be a two-way run).
int8_t runKind(int32_t art) {
    return static_cast<int8_t>(art >= INT8_MIN && art <= INT8_MAX ? art : 0);
}

}  // namespace

VergleicheParams pairRunParams(const TVergleichThread& pair, const RunSettings& settings) {
    VergleicheParams params;
    params.VonVerz = pair.VonDir;
    params.NachVerz = pair.NachDir;
    params.LoeVerz = settings.LoeschVerz;
    params.Wahl = runKind(pair.Art);
    params.W2 = static_cast<int8_t>(pair.Doppelt + (settings.WarnungZeigen ? 0 : 8) +
                                    (settings.FehlerZeigen ? 0 : 16));
    params.LoeArt = settings.LoeschArt;
    params.Letzte = pair.Letzte;
    params.Anz = pair.Anzahl;
    params.AnzArt = pair.AnzHer;
    params.uv = pair.UV;
    params.sn = false;
    return params;
}

Vergleiche* createPairRun(const RunContext& context, const TVergleichThread& pair,
                          const RunSettings& settings, const ProgramPlaces& places) {
    VergleicheParams params = pairRunParams(pair, settings);
    params.programFolder = places.state;
    Vergleiche* run = Vergleiche::Create(context, params);
    const std::string key = runMemoryKey(absoluteJobFile(pair.Vorgang ? pair.Vorgang->Datei : ""),
                                         pair.VonDir, pair.NachDir, pair.Art);
    run->setMemory(runMemoryFile(places.state, key), key);
    return run;
}

}  // namespace tandrel
