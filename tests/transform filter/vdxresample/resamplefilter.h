// What the resample filter's tests share: a filter made as the class factory makes it, held by its
// IVDxResample; a filter whose state a test can set as a graph would; and the expectation of a failure
// reported to COM with its check text and location.
#pragma once

#include "tests/support/comerrorstate.h"
#include "tests/support/comref.h"
#include "transform filter/vdxresample/vdxresample.h"

#include <gtest/gtest.h>

#include <string>

namespace ResampleTest {

constexpr wchar_t kSourceFile[] = L"transform filter/vdxresample/vdxresample.cpp";

// A new filter through CVDxResample::CreateInstance, with no owner; null when that failed.
ComRef<IVDxResample> CreateFilter();

// The filter class with the state a graph gives it reachable: its state, its transform pair.
class CStateResample : public CVDxResample
{
public:
    CStateResample() : CVDxResample(nullptr) {}
    void SetState(FILTER_STATE state) { m_State = state; }
    // A transform pair for (short in, float out), as a start of streaming for such types makes it.
    HRESULT AllocateShortToFloat() { return AllocateTransformPair<short, float>(); }
    CResampleTransFormBase* Transform() const { return m_pcFilter; }
    double PrerollRemainder() const { return m_prerollRemainder; }
    void SetOutputPreroll(UINT32 count) { m_outputPreroll = count; }
    UINT32 OutputSamplesPerBuffer() const { return m_outputSamplesPerBuffer; }
};

// Expects hr to be the failure expected, with the thread's error object holding a description that
// starts with descriptionStart and a source naming a function that starts with functionStart and,
// unless line is 0, the file and the line.
void ExpectReported(HRESULT hr, HRESULT expected, const std::wstring& descriptionStart,
                    const std::wstring& functionStart, int line, const std::wstring& file = kSourceFile);

// "This condition is false:\n\n   '<condition>'".
std::wstring ConditionFalse(const std::wstring& condition);

} // namespace ResampleTest
