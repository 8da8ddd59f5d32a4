// Table-driven QueryInterface: an object lists the interfaces it answers, each with the id that asks for
// it, and hands any other id to its base (a CUnknown, a base filter or pin) or refuses it.
#pragma once

#include <unknwn.h>

#include <cstddef>

namespace Platform {

// One row: the id a caller asks for and the object's view as the interface that answers it. Where an id
// is answered by an interface derived from it (IUnknown, IMediaSample by IMediaSample2), the row names
// the derived one, so that every id of one interface gives the same pointer.
template <typename Object>
struct InterfaceEntry
{
    // The view of a row: {IID_IPin, Entry::As<IPin>}.
    template <typename Interface>
    static IUnknown* As(Object* object)
    {
        return static_cast<Interface*>(object);
    }

    const IID& iid;
    IUnknown* (*view)(Object* object);
};

// QueryInterface over the table: E_POINTER for a null ppv; for an id of the table its interface in *ppv
// with one reference taken through it (S_OK); for any other id what notFound() answers.
template <typename Object, std::size_t N, typename NotFound>
HRESULT QueryInterfaceFromTable(Object* object, const InterfaceEntry<Object> (&table)[N], REFIID riid,
                                void** ppv, NotFound notFound)
{
    if (ppv == nullptr)
        return E_POINTER;
    for (const InterfaceEntry<Object>& entry : table) {
        if (IsEqualIID(entry.iid, riid)) {
            IUnknown* found = entry.view(object);
            found->AddRef();
            *ppv = found;
            return S_OK;
        }
    }
    return notFound();
}

// The same for an object with no base to ask: any other id is E_NOINTERFACE with *ppv null.
template <typename Object, std::size_t N>
HRESULT QueryInterfaceFromTable(Object* object, const InterfaceEntry<Object> (&table)[N], REFIID riid,
                                void** ppv)
{
    return QueryInterfaceFromTable(object, table, riid, ppv, [ppv] {
        *ppv = nullptr;
        return E_NOINTERFACE;
    });
}

} // namespace Platform
