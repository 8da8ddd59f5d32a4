/*
 * Tests object lifetime, aggregation and locking in the DirectShow base classes. One small object
 * is created first without an owner, where its interface calls reach its own count, and then with
 * a counting outer object, where the same calls must reach the outer one. The non-delegating
 * methods address the object's own count in both cases. The lock test lets one thread enter twice
 * while a second thread has to wait.
 */
#include "comtestsupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The smallest aggregatable object: IPersist on a CUnknown.
class CPersistObject final : public CUnknown, public IPersist
{
public:
    // A null pUnk makes the object its own owner; otherwise its interface calls go to pUnk.
    CPersistObject(LPUNKNOWN pUnk, bool* pDestroyed) : CUnknown(L"CPersistObject", pUnk), m_pDestroyed(pDestroyed) {}
    ~CPersistObject() override { *m_pDestroyed = true; }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // The cast selects the IPersist base, whose address differs from that of the CUnknown
        // part.
        if (riid == IID_IPersist)
            return GetInterface(static_cast<IPersist*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP GetClassID(CLSID* pClsid) override
    {
        *pClsid = CLSID_NULL;
        return S_OK;
    }

private:
    bool* m_pDestroyed;
};

TEST(CUnknownTest, StandaloneObjectIsItsOwnOwnerAndDiesAtTheLastRelease)
{
    // The count covers the whole process, so the test compares against its starting value, not
    // zero.
    LONG before = CBaseObject::ObjectsActive();
    bool destroyed = false;
    auto* pObject = new CPersistObject(nullptr, &destroyed);
    EXPECT_EQ(CBaseObject::ObjectsActive(), before + 1);
    // A new CUnknown has no references; this first one keeps the object alive during the queries.
    pObject->NonDelegatingAddRef();

    IPersist* pPersist = nullptr;
    ASSERT_EQ(pObject->NonDelegatingQueryInterface(IID_IPersist, reinterpret_cast<void**>(&pPersist)), S_OK);
    IUnknown* pIdentity = nullptr;
    ASSERT_EQ(pPersist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pIdentity)), S_OK);
    // A standalone object's identity is its non-delegating interface, seen as an IUnknown.
    EXPECT_EQ(static_cast<void*>(pIdentity), static_cast<void*>(static_cast<INonDelegatingUnknown*>(pObject)));
    EXPECT_EQ(pPersist->QueryInterface(IID_IStream, reinterpret_cast<void**>(&pIdentity)), E_NOINTERFACE);
    EXPECT_EQ(pIdentity, nullptr);
    EXPECT_EQ(pObject->NonDelegatingQueryInterface(IID_IPersist, nullptr), E_POINTER);

    // The count was 3: the first reference plus two successful queries. All pointers share it, so
    // the identity's reference can be released through pPersist.
    EXPECT_EQ(pPersist->Release(), 2u);
    EXPECT_EQ(pObject->NonDelegatingRelease(), 1u);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(pPersist->Release(), 0u);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(CBaseObject::ObjectsActive(), before);
}

TEST(CUnknownTest, AggregatedObjectDelegatesItsInterfacesToTheOwner)
{
    CCountingOuter outer;
    bool destroyed = false;
    auto* pInner = new CPersistObject(&outer, &destroyed);
    EXPECT_EQ(pInner->GetOwner(), &outer);
    pInner->NonDelegatingAddRef();
    // INonDelegatingUnknown declares its three methods in the order of IUnknown, so the outer
    // object can call it through an IUnknown pointer.
    outer.m_pInner = reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(pInner));

    IPersist* pPersist = nullptr;
    ASSERT_EQ(pInner->NonDelegatingQueryInterface(IID_IPersist, reinterpret_cast<void**>(&pPersist)), S_OK);
    EXPECT_EQ(outer.m_refs, 2);   // the reference went to the owner
    pPersist->AddRef();
    EXPECT_EQ(outer.m_refs, 3);
    IUnknown* pOuterIdentity = nullptr;
    ASSERT_EQ(pPersist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pOuterIdentity)), S_OK);
    EXPECT_EQ(pOuterIdentity, &outer);
    EXPECT_EQ(outer.m_queries, 1);
    // Three releases undo the query, the AddRef and the identity query, taking the outer count
    // from 4 to 1.
    pOuterIdentity->Release();
    pPersist->Release();
    pPersist->Release();
    EXPECT_EQ(outer.m_refs, 1);

    EXPECT_FALSE(destroyed);
    // The outer count has no say in the inner object's lifetime; dropping the inner's own last
    // reference deletes it.
    pInner->NonDelegatingRelease();
    EXPECT_TRUE(destroyed);
}

TEST(CCritSecTest, IsRecursiveAndExcludesOtherThreads)
{
    CCritSec section;
    std::atomic<bool> otherEntered{false};
    std::thread other;
    {
        CAutoLock outerLock(&section);
        CAutoLock innerLock(&section);   // the same thread enters again
        other = std::thread([&] {
            CAutoLock lock(&section);
            otherEntered = true;
        });
        // Gives the other thread time to reach the lock while it is still held.
        Sleep(50);
        EXPECT_FALSE(otherEntered);
    }
    // Joined after the block has released both entries; joining inside it would deadlock.
    other.join();
    EXPECT_TRUE(otherEntered);
}

} // namespace
