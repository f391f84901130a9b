#pragma once
// Who hears about changes of the proxy list: the product context, which saves the list when it
// changes. Watchers are not owned by the manager that notifies them.
//
// User-interface thread only.

namespace lumexo {

class ProxyWatcherI {
  public:
    // An entry was added, removed or revived, the list was sorted, or a test changed an
    // entry's state.
    virtual void OnListChanged() = 0;
    // The browser's proxy was applied or cleared.
    virtual void OnCurrentProxyChanged() = 0;

  protected:
    ~ProxyWatcherI() = default;
};

}  // namespace lumexo
