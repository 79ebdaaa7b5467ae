#pragma once

#include <cstdint>
#include <string>

#include "jobs/model.h"
#include "support/inifile.h"

namespace tandrel {

// Section names of a job file: "Vorgang n" and "Zeit Vn Zk".
std::string pairSection(int32_t n);
std::string timeSection(int32_t n, int32_t k);

// The low 8 bits of a value, as a signed byte ("Version", "Doppelt", "Tag").
int8_t lowByte(int32_t value);

// How many of the pairs that "Anzahl" counts exist as sections, and the same for the time
// points that "Zeiten" of pair n counts: a count far above the sections reaches no further.
int32_t reachablePairs(const IniFile& ini, int32_t anzahl);
int32_t reachableTimePoints(const IniFile& ini, int32_t n);

// The keys of section "Vorgang n" as a pair holds them; its time points are read apart.
void readPairKeys(const IniFile& ini, int32_t n, TVergleichThread& pair);
// Time point k of pair n; false when its hour or minute cannot form a time of day.
bool readTimePoint(const IniFile& ini, int32_t n, int32_t k, TZeitpunkt& zeitpunkt);

// Why a job file or a pair is not loaded, from the raw "Version" or "Art" text.
std::string versionProblem(const std::string& version);
std::string kindProblem(const std::string& kind);

}  // namespace tandrel
