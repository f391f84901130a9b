// Components: reference counts through ComPtr, interface identity, automation values and the
// class factory.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/com/class_factory.h"
#include "platform/com/dispatch.h"

namespace lumexo {
namespace {

struct ICounter : IUnknown {
    static constexpr IID kIid{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
    virtual int Next() = 0;

  protected:
    ~ICounter() = default;
};

// A component with two interfaces that records its own destruction.
class Counter final : public ComObject<ICounter, IDispatch> {
  public:
    explicit Counter(bool* destroyed) : m_destroyed(destroyed) {}
    ~Counter() override { *m_destroyed = true; }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (Offer<ICounter>(iid, this, object) || Offer<IDispatch>(iid, this, object) ||
            (iid == IID_IUnknown && Offer<ICounter>(ICounter::kIid, this, object)))
            return S_OK;
        return E_NOINTERFACE;
    }
    int Next() override { return ++m_value; }
    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, WORD, DISPPARAMS*, VARIANT*) override { return S_OK; }

  private:
    bool* m_destroyed;
    int m_value = 0;
};

TEST(ComPtrTest, CountsReferencesAndDeletesWithTheLast) {
    bool destroyed = false;
    {
        ComPtr<ICounter> first(new Counter(&destroyed));
        EXPECT_EQ(static_cast<Counter*>(first.Get())->ReferenceCount(), 1u);
        ComPtr<ICounter> copy = first;
        EXPECT_EQ(static_cast<Counter*>(first.Get())->ReferenceCount(), 2u);
        ComPtr<ICounter> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(static_cast<Counter*>(first.Get())->ReferenceCount(), 2u);
        moved.Reset();
        EXPECT_FALSE(destroyed);
        ICounter* raw = first.Detach();
        EXPECT_FALSE(destroyed);
        ComPtr<ICounter> adopted = ComPtr<ICounter>::Adopt(raw);
        EXPECT_EQ(adopted->Next(), 1);
    }
    EXPECT_TRUE(destroyed);
}

TEST(ComPtrTest, AsAsksForAnotherInterfaceOfTheSameObject) {
    bool destroyed = false;
    ComPtr<ICounter> counter(new Counter(&destroyed));
    ComPtr<IDispatch> dispatch = counter.As<IDispatch>();
    ASSERT_TRUE(dispatch);
    EXPECT_TRUE(IsSameObject(counter.Get(), dispatch.Get()));
    EXPECT_FALSE(counter.As<IClassFactory>());

    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(counter->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(counter->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    bool otherDestroyed = false;
    ComPtr<ICounter> other(new Counter(&otherDestroyed));
    EXPECT_FALSE(IsSameObject(counter.Get(), other.Get()));
}

TEST(VariantTest, ValuesAndReferencesReadThrough) {
    VARIANT text = VARIANT::String(u"res://x.dll/a.htm");
    VARIANT viaReference = VARIANT::VariantRef(&text);
    ASSERT_NE(viaReference.AsString(), nullptr);
    EXPECT_EQ(*viaReference.AsString(), u"res://x.dll/a.htm");
    EXPECT_EQ(VARIANT::Int(4).AsString(), nullptr);

    std::int32_t value = 0;
    EXPECT_TRUE(VARIANT::Int(283).AsInt(&value));
    EXPECT_EQ(value, 283);
    VARIANT_BOOL cancel = VARIANT_TRUE;
    EXPECT_TRUE(VARIANT::BoolRef(&cancel).AsInt(&value));
    EXPECT_EQ(value, VARIANT_TRUE);
    EXPECT_FALSE(text.AsInt(&value));
    EXPECT_TRUE(VARIANT().IsEmpty());
}

TEST(VariantTest, ArgumentsAreStoredInReverseAndReadInDeclarationOrder) {
    VARIANT reversed[] = {VARIANT::Int(3), VARIANT::Int(2), VARIANT::Int(1)};
    DISPPARAMS params{reversed, 3};
    std::int32_t value = 0;
    for (std::uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(params.Arg(i)->AsInt(&value));
        EXPECT_EQ(value, static_cast<std::int32_t>(i + 1)) << "argument " << i;
    }
    EXPECT_EQ(params.Arg(3), nullptr);
}

TEST(ClassFactoryTest, CreatesComponentsRefusesAggregationAndCountsLocks) {
    std::atomic<long> locks{0};
    bool destroyed = false;
    int created = 0;
    ComPtr<IClassFactory> factory(new ClassFactoryC(
        [&]() -> ComPtr<IUnknown> {
            ++created;
            return ComPtr<IUnknown>(static_cast<ICounter*>(new Counter(&destroyed)));
        },
        locks));

    ComPtr<ICounter> counter;
    ASSERT_EQ(factory->CreateInstance(nullptr, ICounter::kIid, counter.PutVoid()), S_OK);
    EXPECT_EQ(counter->Next(), 1);
    EXPECT_EQ(static_cast<Counter*>(counter.Get())->ReferenceCount(), 1u);

    ComPtr<IClassFactory> unwanted;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, unwanted.PutVoid()),
              E_NOINTERFACE);
    EXPECT_EQ(created, 2);
    EXPECT_TRUE(destroyed) << "the component nobody took was leaked";
    destroyed = false;
    ComPtr<ICounter> aggregated;
    EXPECT_EQ(factory->CreateInstance(counter.Get(), ICounter::kIid, aggregated.PutVoid()),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(created, 2);

    EXPECT_EQ(factory->LockServer(true), S_OK);
    EXPECT_EQ(factory->LockServer(true), S_OK);
    EXPECT_EQ(factory->LockServer(false), S_OK);
    EXPECT_EQ(locks.load(), 1);
    counter.Reset();
    EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace lumexo
