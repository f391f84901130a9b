#pragma once
// The root interface of every component: identity by interface id and a reference count.
//
// Interfaces are abstract classes whose operations are declared in their original order.
// Each interface names its own id as `kIid`, so that templates (ComPtr::As, Offer) find it.
// A component implementing several interfaces derives from each of them; one override of
// AddRef, Release and QueryInterface serves them all (ComObject below gives the first two).

#include <atomic>

#include "platform/com/com_types.h"

namespace lumexo {

struct IUnknown {
    static constexpr IID kIid{0x00000000,
                              0x0000,
                              0x0000,
                              {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

    // Sets `*object` to this component's `iid` interface with one more reference and answers
    // S_OK, or sets it to null and answers E_NOINTERFACE (E_POINTER when `object` is null).
    // Asking for IUnknown always gives the same pointer: the component's identity.
    [[nodiscard]] virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    // Drops a reference; the component deletes itself when the last one goes.
    virtual ULONG Release() = 0;

  protected:
    ~IUnknown() = default;
};

inline constexpr const IID& IID_IUnknown = IUnknown::kIid;

// The interface id of an interface type.
template <typename Interface>
constexpr const IID& IidOf() {
    return Interface::kIid;
}

// A reference-counted component implementing `Interfaces`. It starts with no reference: the
// first ComPtr that takes it (or the first QueryInterface) holds the first one. Components are
// created with `new` and delete themselves. The count is atomic, so references may be taken
// and dropped on any thread; everything else is the component's own business.
template <typename... Interfaces>
class ComObject : public Interfaces... {
  public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    ULONG AddRef() override { return m_references.fetch_add(1) + 1; }
    ULONG Release() override {
        const ULONG left = m_references.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    ULONG ReferenceCount() const { return m_references.load(); }

  protected:
    virtual ~ComObject() = default;

    // For QueryInterface implementations: when `iid` names `Interface`, hands out `self` as
    // that interface with one more reference.
    template <typename Interface>
    static bool Offer(REFIID iid, Interface* self, void** object) {
        if (iid != IidOf<Interface>())
            return false;
        self->AddRef();
        *object = self;
        return true;
    }

  private:
    std::atomic<ULONG> m_references{0};
};

}  // namespace lumexo
