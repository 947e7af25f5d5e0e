// Fuzzing with fixed seeds: each target runs a given number of random inputs
// and returns the number of problems found (0 means pass).
#pragma once

#include <cstdint>
#include <random>

using FuzzRandom = std::mt19937;

struct FuzzTarget
{
    const char* name;
    int (*run)(FuzzRandom& random, long inputs);
};

int FuzzHeadlines(FuzzRandom& random, long inputs);
int FuzzComposition(FuzzRandom& random, long inputs);
int FuzzArrayReaders(FuzzRandom& random, long inputs);
int FuzzResponses(FuzzRandom& random, long inputs);
