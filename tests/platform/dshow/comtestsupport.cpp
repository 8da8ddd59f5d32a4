/*
 * Sets up COM around the whole test run and provides helpers that build media types, read their
 * format value back and fetch a filter's first pin.
 */
#include "comtestsupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every test runs in the multithreaded apartment of the main thread.
class ComEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

// Initialised before main runs, so the environment is registered before the tests start; the
// framework takes ownership and deletes it.
const auto* const g_comEnvironment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

} // namespace

CMediaType TestType(const GUID& major, const GUID& subtype, const GUID& format, DWORD formatByte)
{
    CMediaType mt;
    mt.SetType(&major);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&format);
    // Zero means no format block at all, which FormatByteOf also reports as 0.
    if (formatByte != 0)
        mt.SetFormat(reinterpret_cast<const BYTE*>(&formatByte), sizeof(formatByte));
    return mt;
}

DWORD FormatByteOf(const AM_MEDIA_TYPE& mt)
{
    DWORD value = 0;
    // Copied instead of cast, as a byte buffer promises no alignment for a DWORD.
    if (mt.cbFormat == sizeof(value) && mt.pbFormat != nullptr)
        std::memcpy(&value, mt.pbFormat, sizeof(value));
    return value;
}

ComRef<IPin> FirstPin(IBaseFilter* pFilter)
{
    ComRef<IEnumPins> pins;
    ComRef<IPin> pin;
    // If enumeration fails or yields no pin, the returned reference stays empty.
    if (SUCCEEDED(pFilter->EnumPins(pins.Out())))
        pins->Next(1, pin.Out(), nullptr);
    return pin;
}
