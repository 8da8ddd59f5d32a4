// Vorlane::Held<T>: one reference on an interface obtained through an out pointer, released on every
// path out of the scope. The framework's own code holds what it queries with it.
#pragma once

namespace Vorlane {

template <typename T>
struct Held
{
    T* p = nullptr;

    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (p != nullptr)
            p->Release();
    }

    T** Out() { return &p; }
    void** OutVoid() { return reinterpret_cast<void**>(&p); }
};

} // namespace Vorlane
