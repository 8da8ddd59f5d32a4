// A library loaded by path for the lifetime of the object.
#pragma once

#include <windows.h>
#include <atlstr.h>

class CLibrary
{
public:
    // An empty path loads nothing; a failed load throws (Vorlane::DynamicLibrary::Open).
    explicit CLibrary(const CStringW& path);
    ~CLibrary();

    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;

    // Null when the path was empty.
    HMODULE GetHandle() const noexcept { return m_module; }
    const CStringW& GetPath() const noexcept { return m_path; }

private:
    CStringW m_path;
    HMODULE m_module;
    bool m_owns;
};
