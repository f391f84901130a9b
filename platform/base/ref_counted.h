#pragma once
// One intrusive reference count for objects shared between owners that may sit on different
// threads (an option value copied between pages, a download body read by the monitor while the
// reader appends, the Internet library's root handle held by every connection). The object
// starts with one reference, which `RefPtr::Adopt` takes over; the last release destroys it.

#include <atomic>
#include <cstddef>
#include <utility>

namespace lumexo {

template <typename Derived>
class RefCounted {
  public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    void AddRef() const { m_references.fetch_add(1, std::memory_order_relaxed); }
    // The acquire-release order makes every write of an earlier owner visible to the destructor.
    void Release() const {
        if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete static_cast<const Derived*>(this);
    }
    // How many owners there are; exact only while no other thread changes it (tests, asserts).
    int ReferenceCount() const { return m_references.load(std::memory_order_acquire); }

  protected:
    RefCounted() = default;
    ~RefCounted() = default;

  private:
    mutable std::atomic<int> m_references{1};
};

template <typename T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Takes a new reference of `pointer`.
    explicit RefPtr(T* pointer) : m_pointer(pointer) {
        if (m_pointer)
            m_pointer->AddRef();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.m_pointer) {}
    RefPtr(RefPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    template <typename U>
    RefPtr(RefPtr<U> other) noexcept : m_pointer(other.Detach()) {}
    ~RefPtr() { Reset(); }

    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(m_pointer, other.m_pointer);
        return *this;
    }

    // Takes over the reference the caller holds (the one a new object starts with).
    static RefPtr Adopt(T* pointer) {
        RefPtr result;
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
    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.m_pointer == b.m_pointer; }

  private:
    T* m_pointer = nullptr;
};

// Makes a new shared object and adopts its first reference.
template <typename T, typename... Args>
RefPtr<T> MakeRef(Args&&... args) {
    return RefPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}

}  // namespace lumexo
