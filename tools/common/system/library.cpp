/*
 * Loads a library in the constructor and frees it in the destructor; an empty path leaves both
 * idle.
 */
#include "tools/common/system/library.h"

#include "tools/common/system/dynamiclibrary.h"

CLibrary::CLibrary(const CStringW& path) : m_path(path), m_module(nullptr), m_owns(true)
{
    if (!m_path.IsEmpty())
        m_module = Vorlane::DynamicLibrary::Open(m_path, 0);
}

CLibrary::~CLibrary()
{
    if (m_module != nullptr && m_owns)
        ::FreeLibrary(m_module);
}
