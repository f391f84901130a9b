#include "proxy/proxy.h"

#include <chrono>
#include <utility>

#include "broker/client/broker_client.h"
#include "proxy/browser_proxy.h"
#include "proxy/proxy_manager.h"

namespace lumexo {

ProxyC::ProxyC(ProxyManagerC* manager, std::u16string address, double speed, int handle)
    : m_manager(manager),
      m_address(std::move(address)),
      m_speed(speed),
      m_state(speed != 0 ? kMeasured : kUntested),
      m_handle(handle) {}

ProxyC::~ProxyC() {
    while (GetState() == kRunning)
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitPollMs));
    if (m_testThread.joinable())
        m_testThread.join();
}

double ProxyC::GetSpeed() const {
    std::lock_guard lock(m_lock);
    return m_state == kMeasured ? m_speed : 0;
}

ProxyTestState ProxyC::GetState() const {
    std::lock_guard lock(m_lock);
    return m_state;
}

void ProxyC::SetState(ProxyTestState state) {
    std::lock_guard lock(m_lock);
    if (state != m_state) {
        m_state = state;
        m_changed = true;
    }
}

bool ProxyC::TakeChanged() {
    std::lock_guard lock(m_lock);
    return std::exchange(m_changed, false);
}

void ProxyC::SetRemoval(RemovalMark mark) {
    if (mark == m_removal)
        return;
    if (mark != kLive && (GetState() == kRunning || IsCurrent()))
        return;
    m_removal = mark;
    m_manager->NotifyListChanged();
}

bool ProxyC::IsCurrent() const {
    return m_removal == kLive && m_manager->MatchesBrowserProxy(m_address);
}

bool ProxyC::Apply() {
    if (m_removal == kRemoved)
        return false;
    // Even a refused switch may have changed part of the settings.
    const bool applied = SetBrowserProxy(m_address, kBrokerId);
    m_manager->ForgetBrowserProxyReading();
    if (!applied)
        return false;
    m_manager->NotifyCurrentProxyChanged();
    return true;
}

ProxyC::TestOutcome ProxyC::LastOutcome() const {
    std::lock_guard lock(m_lock);
    return m_outcome;
}

void ProxyC::UpdateSpeed(double speed) {
    std::lock_guard lock(m_lock);
    if (m_state == kUntested || m_state == kMeasured) {
        m_speed = speed;
        const ProxyTestState state = speed != 0 ? kMeasured : kUntested;
        if (state != m_state) {
            m_state = state;
            m_changed = true;
        }
    } else {
        m_speed = 0;
    }
}

}  // namespace lumexo
