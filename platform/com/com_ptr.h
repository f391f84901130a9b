#pragma once
// The reference-counting pointer of the component model: holds one reference of a component
// through one of its interfaces and drops it when reset or destroyed.

#include <cstddef>
#include <utility>

#include "platform/com/unknown.h"

namespace lumexo {

template <typename T>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference of `pointer`.
    ComPtr(T* pointer) : m_pointer(pointer) {
        if (m_pointer)
            m_pointer->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_pointer) {}
    ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    template <typename U>
    ComPtr(const ComPtr<U>& other) : ComPtr(static_cast<T*>(other.Get())) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(m_pointer, other.m_pointer);
        return *this;
    }

    // Adopts a reference that the caller already holds (one from QueryInterface, say).
    static ComPtr Adopt(T* pointer) {
        ComPtr result;
        result.m_pointer = pointer;
        return result;
    }
    // Gives the reference up to the caller without dropping it.
    [[nodiscard]] T* Detach() { return std::exchange(m_pointer, nullptr); }

    void Reset() {
        if (T* old = std::exchange(m_pointer, nullptr))
            old->Release();
    }

    T* Get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    T& operator*() const { return *m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

    // Drops the current reference and answers the place where a function that hands out a
    // reference (QueryInterface, CreateInstance, FindConnectionPoint) writes it.
    T** Put() {
        Reset();
        return &m_pointer;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    // Asks the component for another of its interfaces; null when it has none.
    template <typename U>
    ComPtr<U> As() const {
        ComPtr<U> result;
        // A refusal answers null even when the component wrote something before failing.
        if (m_pointer && FAILED(m_pointer->QueryInterface(IidOf<U>(), result.PutVoid())))
            result.Reset();
        return result;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.m_pointer == b.m_pointer; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.m_pointer == nullptr; }

  private:
    T* m_pointer = nullptr;
};

// Whether two interface pointers belong to the same component (their IUnknown is the same).
bool IsSameObject(IUnknown* a, IUnknown* b);

}  // namespace lumexo
