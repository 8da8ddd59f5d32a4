/*
 * Sets up COM around the test run and gives the tests two helpers: one creates and optionally
 * commits a framework allocator, the other asks the loaded component whether it could be unloaded.
 */
#include "tests/components/vdxframework/comtest.h"

#include "include/vdxinterfaces.h"

namespace ComTest {
namespace {

// COM for the whole test process, multithreaded: the allocator is used from several threads.
class ComEnvironment : public testing::Environment
{
public:
    // S_FALSE would mean that this thread had COM already, so only S_OK passes.
    void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
    void TearDown() override { CoUninitialize(); }
};

// Registered during static initialisation, before the tests run; GoogleTest takes ownership and
// deletes it.
const testing::Environment* const g_comEnvironment = testing::AddGlobalTestEnvironment(new ComEnvironment);

} // namespace

ComRef<IMemAllocator> CreateAllocator(LONG count, LONG size)
{
    ComRef<IMemAllocator> allocator = Create<IMemAllocator>(CLSID_VDxMemAllocator, IID_IMemAllocator);
    if (allocator.Get() == nullptr || count == 0)
        return allocator;
    ALLOCATOR_PROPERTIES request = { count, size, 1, 0 };
    ALLOCATOR_PROPERTIES actual = {};
    EXPECT_EQ(allocator->SetProperties(&request, &actual), S_OK);
    EXPECT_EQ(allocator->Commit(), S_OK);
    return allocator;
}

HRESULT ComponentCanUnloadNow()
{
    // Looks the module up without loading it or adding a reference, so asking does not itself keep
    // it in memory.
    const HMODULE module = GetModuleHandleW(L"vdxframework.dll");
    if (module == nullptr)
        return E_FAIL;
    using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
    const auto canUnloadNow = reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    return canUnloadNow != nullptr ? canUnloadNow() : E_FAIL;
}

} // namespace ComTest
