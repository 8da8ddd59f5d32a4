// The framework component's module: its handle and the count that says whether it may be unloaded.
#pragma once

#include <windows.h>

namespace VDxFramework {

HMODULE ModuleHandle();

// Every live COM object of the component and every IClassFactory::LockServer(TRUE) holds one count.
void LockModule();
void UnlockModule();
// IClassFactory::LockServer; unlocking without a lock taken does nothing.
void LockServer();
void UnlockServer();
LONG ModuleLockCount();

// Holds one module count for the life of the object that has it as a member or base.
class CModuleLock
{
public:
    CModuleLock() { LockModule(); }
    CModuleLock(const CModuleLock&) { LockModule(); }
    CModuleLock& operator=(const CModuleLock&) = default;
    ~CModuleLock() { UnlockModule(); }
};

} // namespace VDxFramework
