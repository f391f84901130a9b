#pragma once
// The view side of a command: controls observe their command and read the new values back
// from it when told that something changed. Nothing is passed with a notification.

namespace lumexo {

class CommandObserverI {
  public:
    virtual ~CommandObserverI() = default;
    virtual void OnEnabledChanged() = 0;
    virtual void OnImageChanged() = 0;
    virtual void OnToolTipChanged() = 0;
    virtual void OnTextChanged() = 0;
    virtual void OnSelectionChanged() = 0;
    virtual void OnCheckedChanged() = 0;
};

}  // namespace lumexo
