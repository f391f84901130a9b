/*
 * Builds automation values and reads them back as strings or integers. Each builder starts from an
 * empty VARIANT and sets the type tag together with the one field that belongs to it. The readers
 * go through Deref first, so a value and a VT_BYREF | VT_VARIANT reference to it read alike.
 */
#include "platform/com/variant.h"

namespace lumexo {

VARIANT VARIANT::Int(std::int32_t value) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT VARIANT::Bool(bool value) {
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

VARIANT VARIANT::String(std::u16string_view value) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = std::u16string(value);
    return v;
}

VARIANT VARIANT::Dispatch(IDispatch* value) {
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = value;
    return v;
}

VARIANT VARIANT::BoolRef(VARIANT_BOOL* target) {
    VARIANT v;
    v.vt = VT_BYREF | VT_BOOL;
    v.pboolVal = target;
    return v;
}

VARIANT VARIANT::VariantRef(VARIANT* target) {
    VARIANT v;
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = target;
    return v;
}

const VARIANT& VARIANT::Deref() const {
    // A reference to a reference comes back still tagged as a reference, so the readers refuse it.
    // A null target yields this value itself.
    if (vt == (VT_BYREF | VT_VARIANT) && pvarVal)
        return *pvarVal;
    return *this;
}

const std::u16string* VARIANT::AsString() const {
    const VARIANT& v = Deref();
    return v.vt == VT_BSTR ? &v.bstrVal : nullptr;
}

bool VARIANT::AsInt(std::int32_t* value) const {
    const VARIANT& v = Deref();
    switch (v.vt) {
        case VT_I4:
        case VT_UI4:
            *value = v.lVal;
            return true;
        // True reads as -1, not 1, so compare the result with zero.
        case VT_BOOL:
            *value = v.boolVal;
            return true;
        case VT_BYREF | VT_BOOL:
            if (!v.pboolVal)
                return false;
            *value = *v.pboolVal;
            return true;
        default:
            // `*value` is left untouched whenever the answer is false.
            return false;
    }
}

}  // namespace lumexo
