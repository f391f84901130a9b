#pragma once
// The objects behind Internet handles and the process-wide table that maps handles to them.
// A handle is a number that is never reused; looking up a closed handle finds nothing, and an
// object stays alive while any thread still holds it, so closing a handle on one thread while
// another uses it is safe.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/url/inet_types.h"

namespace lumexo::inet {

class InternetObject {
  public:
    enum class Kind { kSession, kConnection, kRequest };

    InternetObject(Kind kind, DWORD_PTR context) : m_kind(kind), m_context(context) {}
    virtual ~InternetObject() = default;
    InternetObject(const InternetObject&) = delete;
    InternetObject& operator=(const InternetObject&) = delete;

    Kind kind() const { return m_kind; }
    HINTERNET handle() const { return m_handle; }
    HINTERNET parent() const { return m_parent; }
    DWORD_PTR context() const { return m_context.load(); }
    void SetContext(DWORD_PTR context) { m_context = context; }
    bool closed() const { return m_closed.load(); }

    // Called once, when the handle is closed (directly or with its parent).
    virtual void OnClose() {}

  private:
    friend class HandleTable;
    const Kind m_kind;
    HINTERNET m_handle = kNullHInternet;
    HINTERNET m_parent = kNullHInternet;
    std::atomic<DWORD_PTR> m_context;
    std::atomic<bool> m_closed{false};
};

class HandleTable {
  public:
    static HandleTable& Instance();

    // Gives the object a new handle below `parent` (null for a session).
    HINTERNET Add(std::shared_ptr<InternetObject> object, HINTERNET parent);

    // The open object of a handle, or null.
    std::shared_ptr<InternetObject> Find(HINTERNET handle);
    template <typename T>
    std::shared_ptr<T> FindAs(HINTERNET handle, InternetObject::Kind kind) {
        std::shared_ptr<InternetObject> object = Find(handle);
        if (!object || object->kind() != kind)
            return nullptr;
        return std::static_pointer_cast<T>(object);
    }

    // Closes a handle and every handle below it (children first); false for an unknown handle.
    bool Close(HINTERNET handle);

  private:
    std::vector<std::shared_ptr<InternetObject>> Detach(HINTERNET handle);
};

}  // namespace lumexo::inet
