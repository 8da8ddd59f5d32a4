// The IUnknown of a COM object that stands alone (no aggregation, deleted with its last reference). The
// object derives from ComObject<its interfaces...> and writes only its own methods: each of the
// interfaces answers its own id (__uuidof), the first one IUnknown as well.
#pragma once

#include "platform/com/interfacetable.h"

#include <atomic>

namespace Platform {

template <typename FirstInterface, typename... OtherInterfaces>
class ComObject : public FirstInterface, public OtherInterfaces...
{
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) final
    {
        using Entry = InterfaceEntry<ComObject>;
        static const Entry kInterfaces[] = {
            {IID_IUnknown, Entry::template As<FirstInterface>},
            {__uuidof(FirstInterface), Entry::template As<FirstInterface>},
            {__uuidof(OtherInterfaces), Entry::template As<OtherInterfaces>}...,
        };
        return QueryInterfaceFromTable(this, kInterfaces, riid, ppv);
    }

    // Safe from any thread.
    STDMETHODIMP_(ULONG) AddRef() final { return ++m_refs; }

    STDMETHODIMP_(ULONG) Release() final
    {
        const ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

protected:
    // A new object holds one reference, its creator's.
    ComObject() = default;
    // Virtual, so that Release deletes the whole object while the object's own destructor stays private.
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

} // namespace Platform
