// The registry entries of an in-process COM server class, for self-registration:
//   HKEY_CLASSES_ROOT\CLSID\{clsid}                 (default) = class name
//   HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32  (default) = module path, ThreadingModel = "Both"
// None of these throws.
#pragma once

#include <windows.h>

#include <string>

// The module's full path, however long: a truncated path would register a server that does not exist.
HRESULT GetModulePath(HMODULE hModule, std::wstring& path);
HRESULT RegisterInprocServer(REFCLSID clsid, LPCWSTR pName, LPCWSTR pModulePath);
// Removes the class's key with everything below it; a class that is not registered is no failure.
HRESULT UnregisterInprocServer(REFCLSID clsid);
