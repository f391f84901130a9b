#pragma once
// IIEHook: the band object's dual interface. It declares nothing of its own; its Invoke (the
// one of IDispatch) receives the browser's events.

#include "platform/com/dispatch.h"
#include "toolband/product/product_ids.h"

namespace lumexo {

struct IIEHook : IDispatch {
    static constexpr IID kIid = IID_IIEHook;

  protected:
    ~IIEHook() = default;
};

}  // namespace lumexo
