// Entry points of the framework component's DLL.
#include "components/vdxframework/classes.h"
#include "components/vdxframework/classfactory.h"
#include "components/vdxframework/memallocator.h"
#include "components/vdxframework/module.h"
#include "components/vdxframework/pinattachment.h"
#include "include/vdxinterfaces.h"

#include <atomic>

namespace VDxFramework {
namespace {

HMODULE g_module = nullptr;
std::atomic<LONG> g_lockCount{0};
std::atomic<LONG> g_serverLocks{0};   // the part of g_lockCount that LockServer holds

} // namespace

// DllGetClassObject searches this table by class id, so a class without a row here cannot be
// created through the DLL.
const ComponentClass g_componentClasses[] = {
    { CLSID_VDxMemAllocator, L"Vorlane Sample Allocator", &CreateComObject<CVDxMemAllocator> },
    { CLSID_VDxPinAttachment, L"Vorlane Pin Attachment", &CreateComObject<CVDxPinAttachment> },
};
const size_t g_componentClassCount = sizeof(g_componentClasses) / sizeof(g_componentClasses[0]);

HMODULE ModuleHandle()
{
    return g_module;
}

void LockModule()
{
    ++g_lockCount;
}

void UnlockModule()
{
    --g_lockCount;
}

void LockServer()
{
    ++g_serverLocks;
    LockModule();
}

void UnlockServer()
{
    // Only a lock that was taken is given back: an unbalanced call must not release the
    // counts of live objects.
    LONG locks = g_serverLocks.load();
    // A failed exchange reloads locks with the current value, so the test is made on fresh data.
    // If two threads race to give back one lock, the first takes it from 1 to 0 and the other then
    // reads 0 and leaves without touching the module count.
    while (locks > 0) {
        if (g_serverLocks.compare_exchange_weak(locks, locks - 1)) {
            UnlockModule();
            return;
        }
    }
}

LONG ModuleLockCount()
{
    return g_lockCount;
}

} // namespace VDxFramework

using namespace VDxFramework;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    for (size_t i = 0; i < g_componentClassCount; ++i) {
        if (g_componentClasses[i].clsid != rclsid)
            continue;
        CClassFactory* factory = new (std::nothrow) CClassFactory(g_componentClasses[i].createInstance);
        if (factory == nullptr)
            return E_OUTOFMEMORY;
        const HRESULT hr = factory->QueryInterface(riid, ppv);
        // The factory's initial reference is dropped here. After a successful query the caller's
        // reference keeps it alive; after a failed one this call deletes it.
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow()
{
    // A factory counts as a live object through its CModuleLock, so a client holding just a
    // factory already keeps the DLL loaded.
    return ModuleLockCount() == 0 ? S_OK : S_FALSE;
}
