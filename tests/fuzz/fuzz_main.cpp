// Runs every fuzz target with a fixed seed. Usage: tqc_fuzz [inputs-per-target]
// (make test runs a short form, make fuzz the long one).
#include "fuzz.h"

#include "server/custommodule.h"
#include "tqcexplorerservices.h"

#include <cstdio>
#include <cstdlib>

namespace {

const FuzzTarget kTargets[] = {
    {"headline-tokenizer", &FuzzHeadlines},
    {"composition", &FuzzComposition},
    {"array-readers", &FuzzArrayReaders},
    // Each input is a whole member call with a DOM parse: a tenth of the count.
    {"response-reading", &FuzzResponses},
};

} // namespace

int main(int argc, char** argv)
{
    const long inputs = argc > 1 ? std::atol(argv[1]) : 20000;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    _Module.Init(g_objectMap, GetModuleHandleW(nullptr), &LIBID_TQCExplorerSvcs);
    int problems = 0;
    for (const FuzzTarget& target : kTargets) {
        FuzzRandom random(20261221u);
        const long count = target.run == &FuzzResponses ? inputs / 10 : inputs;
        const int found = target.run(random, count);
        std::printf("fuzz %s inputs %ld problems %d\n", target.name, count, found);
        problems += found;
    }
    _Module.Term();
    CoUninitialize();
    return problems ? 1 : 0;
}
