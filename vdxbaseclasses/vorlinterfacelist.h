// A list of interface pointers collected by a graph walk; each element holds one reference, released
// when the list goes, so that no path through a caller can leak one.
#pragma once

#include <unknwn.h>

#include <vector>

class CVorlInterfaceList
{
public:
    CVorlInterfaceList() = default;
    CVorlInterfaceList(const CVorlInterfaceList&) = delete;
    CVorlInterfaceList& operator=(const CVorlInterfaceList&) = delete;
    ~CVorlInterfaceList() { Clear(); }

    // Takes over the reference that the caller holds on pInterface (not null).
    void Append(IUnknown* pInterface) { m_items.push_back(pInterface); }
    void Clear()
    {
        for (IUnknown* pItem : m_items)
            pItem->Release();
        m_items.clear();
    }

    size_t Count() const { return m_items.size(); }
    bool Empty() const { return m_items.empty(); }
    // The element at i as the interface that the walk asked for; the list keeps the reference.
    template <typename Interface>
    Interface* At(size_t i) const { return static_cast<Interface*>(m_items[i]); }

private:
    std::vector<IUnknown*> m_items;
};
