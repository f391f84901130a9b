#pragma once
// The owners of the Internet library's root handle. Each connection creates its own
// InternetPrivateC and holds one reference; the last reference closes the handle.

#include <string_view>

#include "platform/base/ref_counted.h"
#include "platform/url/inet_types.h"

namespace lumexo {

class InternetC : public RefCounted<InternetC> {
  public:
    virtual ~InternetC() = default;
    virtual HINTERNET GetInternetHandle() const = 0;

  protected:
    InternetC() = default;
};

class InternetPrivateC final : public InternetC {
  public:
    // Opens an asynchronous session ("Web"): through `proxy` ("host:port") when it is not
    // empty, else with the profile's preconfigured settings; installs the engine's status
    // callback. Null when the session cannot be opened.
    static RefPtr<InternetPrivateC> Open(std::u16string_view proxy);

    HINTERNET GetInternetHandle() const override { return m_handle; }

  private:
    explicit InternetPrivateC(HINTERNET handle) : m_handle(handle) {}
    ~InternetPrivateC() override;

    HINTERNET m_handle;
};

}  // namespace lumexo
