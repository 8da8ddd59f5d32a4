/*
 * Creates the filter through its COM factory function and checks failures that it reports through
 * the thread's error object. A test makes a call, then passes the result to ExpectReported, which
 * takes the error information and compares description, source and help context; ConditionFalse
 * builds the description expected of a failed condition.
 */
#include "tests/transform filter/vdxresample/resamplefilter.h"

#include "tests/support/printers.h"

namespace ResampleTest {

ComRef<IVDxResample> CreateFilter()
{
    ComRef<IVDxResample> filter;
    HRESULT hr = S_OK;
    CUnknown* object = CVDxResample::CreateInstance(nullptr, &hr);
    EXPECT_EQ(hr, S_OK);
    if (object == nullptr)
        return filter;
    // A temporary reference held across the query: on success the interface keeps the object alive
    // after the release, on failure the release destroys it.
    object->NonDelegatingAddRef();
    EXPECT_EQ(object->NonDelegatingQueryInterface(IID_IVDxResample, filter.OutVoid()), S_OK);
    object->NonDelegatingRelease();
    return filter;
}

void ExpectReported(HRESULT hr, HRESULT expected, const std::wstring& descriptionStart,
                    const std::wstring& functionStart, int line, const std::wstring& file)
{
    EXPECT_EQ(hr, expected) << std::hex << hr;
    const TestSupport::ErrorInfoRecord info = TestSupport::TakeErrorInfo();
    ASSERT_TRUE(info.present) << "no error information";
    // Only the start is compared, so a caller may leave out the variable end of the text.
    EXPECT_EQ(info.description.compare(0, descriptionStart.size(), descriptionStart), 0)
        << TestSupport::Utf8(info.description.c_str());
    const std::wstring functionPrefix = L"Function: '" + functionStart;
    EXPECT_EQ(info.source.compare(0, functionPrefix.size(), functionPrefix), 0)
        << TestSupport::Utf8(info.source.c_str());
    if (line != 0) {
        const std::wstring tail = L"File: '" + file + L"'   \nLine: " + std::to_wstring(line);
        EXPECT_NE(info.source.find(tail), std::wstring::npos) << TestSupport::Utf8(info.source.c_str());
    }
    // The reporting code also stores the HRESULT as the help context.
    EXPECT_EQ(info.helpContext, static_cast<DWORD>(expected));
}

std::wstring ConditionFalse(const std::wstring& condition)
{
    return L"This condition is false:\n\n   '" + condition + L"'";
}

} // namespace ResampleTest
