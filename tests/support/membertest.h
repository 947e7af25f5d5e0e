// Fixture and helpers for member tests: a fresh service object and recording
// workspace per test, a check that every double was released, and the
// fault-injection sweep over a member's outside steps.
#pragma once

#include "comtest.h"
#include "recordingworkspace.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using Steps = std::vector<std::wstring>;
// The parts one after another, e.g. Join({Primed(method), {L"Execute(0)"}}).
Steps Join(std::initializer_list<Steps> parts);

// An expected step that stands for SetRequestXml with any text, where the
// request's content is checked on its own.
inline const std::wstring kRequestPlaceholder = L"SetRequestXml(<request>)";

// Prints each record on its own line when a sequence differs.
void ExpectRecords(const Steps& expected, const Steps& actual);

class MemberTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ComPtr<ITQCExplorerServices> services;
    std::unique_ptr<RecordingWorkspace> workspace;

private:
    size_t m_taskBlocksBefore = 0;
};

// One member call for the sweep: runs the member on `pWorkspace` with its
// result parameter holding a sentinel; returns the HRESULT; `resultUntouched`
// tells whether the sentinel is still there afterwards.
struct SweepCase
{
    std::function<HRESULT(ITQCExplorerServices* services, IDispatch* pWorkspace, bool& resultUntouched)> call;
    Steps steps;               // the full call record of a successful call (may hold kRequestPlaceholder)
    const wchar_t* activity;   // the error object's expected source
    // Prepares each fresh workspace (responses the member needs), optional.
    std::function<void(RecordingWorkspace&)> prepare;
};

// Fails each step of `sweep.steps` in turn with an HRESULT and an error
// object and checks: that HRESULT comes back, no later step was called, the
// result still holds its sentinel, the error object names the member's
// activity and carries the injected description, and every double is released.
void RunFaultSweep(const SweepCase& sweep);
