#pragma once
// The owners of the Internet library's root handle. Each connection creates its own
// InternetPrivateC and holds one reference; the last Release closes the handle.

#include <atomic>

#include "platform/url/inet_types.h"

namespace lumexo {

class InternetC {
  public:
    virtual ~InternetC() = default;
    virtual HINTERNET GetInternetHandle() const = 0;

    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

  protected:
    InternetC() = default;

  private:
    std::atomic<int> m_refCount{1};
};

class InternetPrivateC final : public InternetC {
  public:
    // Opens an asynchronous session ("Web"): through `proxy` ("host:port") when it is not
    // empty, else with the profile's preconfigured settings; installs the engine's status
    // callback. Null when the session cannot be opened.
    static InternetPrivateC* Open(std::u16string_view proxy);

    HINTERNET GetInternetHandle() const override { return m_handle; }

  private:
    explicit InternetPrivateC(HINTERNET handle) : m_handle(handle) {}
    ~InternetPrivateC() override;

    HINTERNET m_handle;
};

}  // namespace lumexo
