// One way of spelling the framework's identifiers: each is a constant of its own with one definition
// for the whole program (an inline variable), so no translation unit has to be chosen to define them.
#pragma once

#include <windows.h>

#define VDX_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline constexpr GUID name = { l, w1, w2, { b1, b2, b3, b4, b5, b6, b7, b8 } }
