// Several single-threaded apartments use the library at once: instances are
// created through the module's class factory, members fail at the same
// time, and each thread must see only its own error objects while the
// module's lock count stays exact.
#include "core/tracelog.h"
#include "server/custommodule.h"
#include "support/comtest.h"
#include "support/recordingworkspace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const int kThreads = 6;
const int kInstancesPerThread = 4;
const int kRounds = 200;

// Lets every party wait until all have arrived (std::barrier's atomic waits
// are not dependable with this toolchain's thread library).
class Rendezvous
{
public:
    explicit Rendezvous(int parties) : m_waiting(parties) {}
    void ArriveAndWait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (--m_waiting == 0) {
            m_ready.notify_all();
            return;
        }
        m_ready.wait(lock, [this] { return m_waiting == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    int m_waiting;
};

struct ThreadOutcome
{
    int wrongResults = 0;
    int foreignErrors = 0;
    CTraceLog* traceLog = nullptr;
};

void RunApartment(int index, Rendezvous& created, Rendezvous& counted, ThreadOutcome& outcome)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        ComPtr<IClassFactory> factory;
        _Module.GetClassObject(CLSID_TQCExplorerServices, IID_IClassFactory, reinterpret_cast<void**>(factory.Receive()));
        std::vector<ComPtr<ITQCExplorerServices>> instances(kInstancesPerThread);
        for (auto& instance : instances) {
            factory->CreateInstance(nullptr, IID_ITQCExplorerServices, reinterpret_cast<void**>(instance.Receive()));
        }
        created.ArriveAndWait(); // every thread holds its instances now
        counted.ArriveAndWait(); // the main thread has read the lock count

        const std::wstring mine = L"failure of thread " + std::to_wstring(index);
        for (int round = 0; round < kRounds; ++round) {
            RecordingWorkspace workspace;
            workspace.FailOperation(L"Execute", E_FAIL, InjectedError{mine, L"Thread"});
            ScopedBstr sets;
            if (instances[round % kInstancesPerThread]->GetUnitSets(workspace.Dispatch(), sets.Receive()) != E_FAIL) {
                ++outcome.wrongResults;
            }
            const auto error = TakeErrorObject();
            if (!error || error->description.find(mine) == std::wstring::npos ||
                error->source != L"TQCExplorerServices::GetUnitSets") {
                ++outcome.foreignErrors;
            }
        }
        outcome.traceLog = &CTraceLog::Instance();
    }
    CoUninitialize();
}

TEST(Concurrency, ApartmentsKeepTheirOwnErrorsAndTheLockCountIsExact)
{
    const LONG before = _Module.GetLockCount();
    Rendezvous created(kThreads + 1);
    Rendezvous counted(kThreads + 1);
    std::vector<ThreadOutcome> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back(RunApartment, i, std::ref(created), std::ref(counted), std::ref(outcomes[i]));
    }
    created.ArriveAndWait();
    // Every instance counts, and the factory the threads hold counts once.
    EXPECT_EQ(before + kThreads * kInstancesPerThread + 1, _Module.GetLockCount());
    counted.ArriveAndWait();
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(before, _Module.GetLockCount());
    for (const ThreadOutcome& outcome : outcomes) {
        EXPECT_EQ(0, outcome.wrongResults);
        EXPECT_EQ(0, outcome.foreignErrors);
        EXPECT_EQ(&CTraceLog::Instance(), outcome.traceLog);
    }
    EXPECT_EQ(0, LiveTestObjects());
}

} // namespace
