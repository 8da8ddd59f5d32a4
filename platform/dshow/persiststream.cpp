#include "persiststream.h"

#include <cwchar>

namespace {

// Room for the longest int, -2147483648 with its 11 characters, and the blank.
constexpr int kVersionTextLength = 12;

} // namespace

CPersistStream::CPersistStream(IUnknown*, HRESULT*) : mPS_fDirty(FALSE), mPS_dwFileVersion(0)
{
}

STDMETHODIMP CPersistStream::IsDirty()
{
    return mPS_fDirty ? S_OK : S_FALSE;
}

STDMETHODIMP CPersistStream::Load(LPSTREAM pStm)
{
    if (pStm == nullptr)
        return E_POINTER;
    HRESULT hr = S_OK;
    int version = ReadInt(pStm, hr);
    if (FAILED(hr))
        return hr;
    // Stored first so that ReadFromStream can choose the layout by it.
    mPS_dwFileVersion = static_cast<DWORD>(version);
    return ReadFromStream(pStm);
}

STDMETHODIMP CPersistStream::Save(LPSTREAM pStm, BOOL fClearDirty)
{
    if (pStm == nullptr)
        return E_POINTER;
    HRESULT hr = WriteInt(pStm, static_cast<int>(GetSoftwareVersion()));
    if (FAILED(hr))
        return hr;
    hr = WriteToStream(pStm);
    if (FAILED(hr))
        return hr;
    // Reached only after both writes succeeded; a failed save leaves the flag alone.
    mPS_fDirty = !fClearDirty;
    return hr;
}

STDMETHODIMP CPersistStream::GetSizeMax(ULARGE_INTEGER* pcbSize)
{
    if (pcbSize == nullptr)
        return E_POINTER;
    pcbSize->QuadPart = static_cast<ULONGLONG>(kVersionTextLength * sizeof(WCHAR)) + SizeMax();
    return S_OK;
}

HRESULT CPersistStream::SetDirty(BOOL fDirty)
{
    mPS_fDirty = fDirty;
    return S_OK;
}

HRESULT CPersistStream::WriteToStream(IStream*)
{
    return S_OK;
}

HRESULT CPersistStream::ReadFromStream(IStream*)
{
    return S_OK;
}

HRESULT CPersistStream::WriteInt(IStream* pStream, int n)
{
    WCHAR text[kVersionTextLength + 1];
    // 42 becomes "00000000042 "; the extra element takes the terminating zero, which is not
    // written.
    std::swprintf(text, kVersionTextLength + 1, L"%011d ", n);
    return pStream->Write(text, kVersionTextLength * sizeof(WCHAR), nullptr);
}

int CPersistStream::ReadInt(IStream* pStream, HRESULT& hr)
{
    int unitsRead = 0;
    auto readUnit = [pStream, &hr, &unitsRead](WCHAR& unit) {
        // A stream that never stops giving digits must not keep the load reading.
        if (unitsRead == kMaxVersionTextLength) {
            hr = VFW_E_INVALID_FILE_FORMAT;
            return false;
        }
        ++unitsRead;
        ULONG cbRead = 0;
        hr = pStream->Read(&unit, sizeof(unit), &cbRead);
        if (SUCCEEDED(hr) && cbRead != sizeof(unit))
            hr = VFW_E_INVALID_FILE_FORMAT;
        return SUCCEEDED(hr);
    };
    hr = S_OK;
    WCHAR unit = 0;
    if (!readUnit(unit))
        return 0;
    bool negative = unit == L'-';
    if (negative && !readUnit(unit))
        return 0;
    unsigned int value = 0;
    while (unit >= L'0' && unit <= L'9') {
        value = 10u * value + static_cast<unsigned int>(unit - L'0');
        if (!readUnit(unit))
            return 0;
    }
    if (unit != L' ' && unit != L'\t' && unit != L'\r' && unit != L'\n' && unit != L'\0') {
        hr = VFW_E_INVALID_FILE_FORMAT;
        return 0;
    }
    hr = S_OK;
    // Unsigned negation keeps 0x80000000 as it is.
    return static_cast<int>(negative ? 0u - value : value);
}
