// CPersistStream: IPersistStream framing for a filter's settings. Save writes the software
// version as twelve wide characters ("%011d "), then the filter's own WriteToStream; Load reads
// the version back into mPS_dwFileVersion, then calls ReadFromStream. The IUnknown and
// GetClassID of the interface are the owning object's.
#pragma once

#include "dshowsdk.h"

class CPersistStream : public IPersistStream
{
public:
    CPersistStream(IUnknown* punk, HRESULT* phr);
    virtual ~CPersistStream() = default;

    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(LPSTREAM pStm) override;
    STDMETHODIMP Save(LPSTREAM pStm, BOOL fClearDirty) override;
    // The version text and SizeMax.
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* pcbSize) override;

    HRESULT SetDirty(BOOL fDirty);

    virtual HRESULT WriteToStream(IStream* pStream);
    virtual HRESULT ReadFromStream(IStream* pStream);
    // The number of bytes that WriteToStream writes at most.
    virtual int SizeMax() { return 0; }
    virtual DWORD GetSoftwareVersion() { return 0; }

    // The version text: twelve wide characters, eleven digits (or a sign and ten) and a space.
    static HRESULT WriteInt(IStream* pStream, int n);
    // The most wide characters ReadInt takes, the ending one included. Save writes twelve for any
    // int; thirty-two take any text Save writes, with room for leading zeros and a sign, and end an
    // endless run of digits after 64 bytes.
    static constexpr int kMaxVersionTextLength = 32;
    // A decimal number with an optional "-", ended by a blank, tab, line end or NUL, read one
    // wide character at a time; VFW_E_INVALID_FILE_FORMAT for anything else, an early end, or no
    // ending character within kMaxVersionTextLength. A failing Read gives its own code.
    static int ReadInt(IStream* pStream, HRESULT& hr);

protected:
    BOOL mPS_fDirty;
    DWORD mPS_dwFileVersion;
};
