#pragma once
// A command that records its hooks, and an observer that records its notifications, both into
// one shared log so that tests see the order across them.

#include <string>
#include <vector>

#include "toolband/engine/command.h"
#include "toolband/engine/command_observer.h"
#include "toolband/engine/control.h"

namespace lumexo::test {

using EventLog = std::vector<std::string>;

class TestCommand : public CommandC {
  public:
    TestCommand(const char* name, EventLog* log = nullptr) : m_log(log) {
        SetName(name);
        SetEnabled(true);
    }
    void OnExecute() override { Record("execute"); }
    void OnTextEntered(std::u16string_view text) override {
        Record("entered " + std::string(text.begin(), text.end()));
    }
    void OnDropDown() override {
        Record("dropdown");
        if (onDropDown)
            onDropDown(*this);
    }
    void OnCloseUp() override { Record("closeup"); }
    void OnHotEnter(ControlI* control) override {
        Record("hotenter " + std::to_string(control ? control->GetControl()->GetId() : 0));
    }
    void OnHotLeave(ControlI* control) override {
        Record("hotleave " + std::to_string(control ? control->GetControl()->GetId() : 0));
    }
    void OnAttach() override { Record("attach"); }

    std::function<void(TestCommand&)> onDropDown;

  private:
    void Record(const std::string& event) {
        if (m_log)
            m_log->push_back(GetName() + " " + event);
    }
    EventLog* m_log;
};

class RecordingObserver : public CommandObserverI {
  public:
    RecordingObserver(std::string name, EventLog& log) : m_name(std::move(name)), m_log(log) {}
    void OnEnabledChanged() override { Record("enabled"); }
    void OnImageChanged() override { Record("image"); }
    void OnToolTipChanged() override { Record("tooltip"); }
    void OnTextChanged() override { Record("text"); }
    void OnSelectionChanged() override { Record("selection"); }
    void OnCheckedChanged() override { Record("checked"); }

  private:
    void Record(const char* what) { m_log.push_back(m_name + " " + what); }
    std::string m_name;
    EventLog& m_log;
};

}  // namespace lumexo::test
