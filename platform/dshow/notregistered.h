// Inside the layer's registration: the results that mean there was nothing to remove.
#pragma once

#include <windows.h>

inline bool IsNotRegistered(HRESULT hr)
{
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}
