// Connection points: advise cookies, delivery order, and sinks that come and go while an
// event is being raised.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/com/connection_point.h"

namespace lumexo {
namespace {

struct IEvents : IDispatch {
    static constexpr IID kIid{0xAAAA0001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

  protected:
    ~IEvents() = default;
};

// A sink answering IDispatch only (as event sinks of dispatch interfaces often do), running a
// hook on every event.
class Sink final : public ComObject<IDispatch> {
  public:
    Sink(std::vector<int>& log, int name) : m_log(log), m_name(name) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (Offer<IDispatch>(iid, this, object) ||
            (iid == IID_IUnknown && Offer<IDispatch>(IID_IDispatch, this, object)))
            return S_OK;
        return E_NOINTERFACE;
    }
    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID dispId, WORD, DISPPARAMS*, VARIANT*) override {
        m_log.push_back(m_name * 1000 + dispId);
        if (onEvent)
            onEvent();
        return S_OK;
    }
    std::function<void()> onEvent;

  private:
    std::vector<int>& m_log;
    int m_name;
};

// A container with one point, standing in for the component that raises the events.
class Source final : public ComObject<IConnectionPointContainer> {
  public:
    explicit Source(ConnectionPointC::Delivery delivery)
        : m_point(new ConnectionPointC(this, IEvents::kIid, delivery)) {}
    ~Source() override { m_point->DetachContainer(); }
    HRESULT QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        if (Offer<IConnectionPointContainer>(iid, this, object) ||
            (iid == IID_IUnknown &&
             Offer<IConnectionPointContainer>(IID_IConnectionPointContainer, this, object)))
            return S_OK;
        return E_NOINTERFACE;
    }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        *point = nullptr;
        if (iid != IEvents::kIid)
            return CONNECT_E_NOCONNECTION;
        *point = m_point.Get();
        (*point)->AddRef();
        return S_OK;
    }
    ConnectionPointC& point() { return *m_point.Get(); }

  private:
    ComPtr<ConnectionPointC> m_point;
};

class ConnectionPointTest : public ::testing::Test {
  protected:
    void Raise(DISPID id) {
        DISPPARAMS none;
        source->point().InvokeAll(id, none);
    }
    std::vector<int> log;
    ComPtr<Source> source{new Source(ConnectionPointC::Delivery::kDispatch)};
};

TEST_F(ConnectionPointTest, FoundByInterfaceAndAnswersItsContainer) {
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(source->FindConnectionPoint(IEvents::kIid, point.Put()), S_OK);
    IID iid;
    ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, IEvents::kIid);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(point->GetConnectionPointContainer(container.Put()), S_OK);
    EXPECT_TRUE(IsSameObject(container.Get(), source.Get()));

    ComPtr<IConnectionPoint> other;
    EXPECT_EQ(source->FindConnectionPoint(IID_IDispatch, other.Put()), CONNECT_E_NOCONNECTION);
}

TEST_F(ConnectionPointTest, CookiesAreDistinctAndDeliveryFollowsAdviseOrder) {
    ComPtr<Sink> a(new Sink(log, 1));
    ComPtr<Sink> b(new Sink(log, 2));
    DWORD cookieA = 0;
    DWORD cookieB = 0;
    ASSERT_EQ(source->point().Advise(a.Get(), &cookieA), S_OK);
    ASSERT_EQ(source->point().Advise(b.Get(), &cookieB), S_OK);
    EXPECT_NE(cookieA, 0u);
    EXPECT_NE(cookieA, cookieB);
    EXPECT_EQ(a->ReferenceCount(), 2u) << "the point holds its sinks";

    Raise(250);
    EXPECT_EQ(log, (std::vector<int>{1250, 2250}));

    EXPECT_EQ(source->point().Unadvise(cookieA), S_OK);
    EXPECT_EQ(source->point().Unadvise(cookieA), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(a->ReferenceCount(), 1u);
    log.clear();
    Raise(259);
    EXPECT_EQ(log, (std::vector<int>{2259}));

    // A new advise never reuses a cookie.
    DWORD cookieC = 0;
    ASSERT_EQ(source->point().Advise(a.Get(), &cookieC), S_OK);
    EXPECT_NE(cookieC, cookieA);
}

TEST_F(ConnectionPointTest, SinksThatDoNotAnswerTheInterfaceAreRefused) {
    ComPtr<Source> strict(new Source(ConnectionPointC::Delivery::kInterface));
    ComPtr<Sink> sink(new Sink(log, 1));
    DWORD cookie = 77;
    EXPECT_EQ(strict->point().Advise(sink.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(strict->point().SinkCount(), 0u);
    EXPECT_EQ(source->point().Advise(nullptr, &cookie), E_POINTER);
}

TEST_F(ConnectionPointTest, SinksMayLeaveOrArriveWhileAnEventIsRaised) {
    ComPtr<Sink> first(new Sink(log, 1));
    ComPtr<Sink> second(new Sink(log, 2));
    ComPtr<Sink> late(new Sink(log, 3));
    DWORD cookieFirst = 0;
    DWORD cookieSecond = 0;
    ASSERT_EQ(source->point().Advise(first.Get(), &cookieFirst), S_OK);
    ASSERT_EQ(source->point().Advise(second.Get(), &cookieSecond), S_OK);
    // The first sink unadvises itself and the second, and advises a third.
    first->onEvent = [&] {
        DWORD cookieLate = 0;
        EXPECT_EQ(source->point().Unadvise(cookieFirst), S_OK);
        EXPECT_EQ(source->point().Unadvise(cookieSecond), S_OK);
        EXPECT_EQ(source->point().Advise(late.Get(), &cookieLate), S_OK);
    };
    // Only the test keeps the first sink now: it must live through its own call.
    first.Reset();
    Raise(253);
    EXPECT_EQ(log, (std::vector<int>{1253})) << "removed sinks are skipped, new ones wait";
    log.clear();
    Raise(104);
    EXPECT_EQ(log, (std::vector<int>{3104}));
}

}  // namespace
}  // namespace lumexo
