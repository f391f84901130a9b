// The window, document, location and element objects that page scripts see.

#include <string>

#include "platform/base/text.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/script/page_script.h"
#include "platform/script/script_engine.h"

namespace lumexo {

namespace {

constexpr const char* kHandleKey = DUK_HIDDEN_SYMBOL("handle");
constexpr const char* kWrappersKey = DUK_HIDDEN_SYMBOL("wrappers");
constexpr const char* kElementPrototypeKey = DUK_HIDDEN_SYMBOL("elementPrototype");
constexpr const char* kLocationKey = DUK_HIDDEN_SYMBOL("location");

// The element behind `this`; throws a TypeError into the script when there is none.
HtmlElement& ThisElement(duk_context* ctx) {
    duk_push_this(ctx);
    bool has = duk_get_prop_string(ctx, -1, kHandleKey);
    auto handle = static_cast<std::uint32_t>(duk_get_uint(ctx, -1));
    duk_pop_2(ctx);
    ScriptHeapState& state = StateOf(ctx);
    if (!has || handle >= state.elements.size())
        (void)duk_type_error(ctx, "not an element");
    return *state.elements[handle]->AsElement();
}

void DefineAccessor(duk_context* ctx,
                    duk_idx_t object,
                    const char* name,
                    duk_c_function getter,
                    duk_c_function setter) {
    object = duk_normalize_index(ctx, object);
    duk_push_string(ctx, name);
    duk_uint_t flags = DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE;
    duk_push_c_function(ctx, getter, 0);
    if (setter) {
        duk_push_c_function(ctx, setter, 1);
        flags |= DUK_DEFPROP_HAVE_SETTER;
    }
    duk_def_prop(ctx, object, flags);
}

void DefineMethod(duk_context* ctx,
                  duk_idx_t object,
                  const char* name,
                  duk_c_function function,
                  duk_idx_t arguments) {
    object = duk_normalize_index(ctx, object);
    duk_push_c_function(ctx, function, arguments);
    duk_put_prop_string(ctx, object, name);
}

// Element properties.

duk_ret_t GetValue(duk_context* ctx) {
    auto value = ThisElement(ctx).Value();
    if (value)
        PushText(ctx, *value);
    else
        duk_push_undefined(ctx);
    return 1;
}

duk_ret_t SetValue(duk_context* ctx) {
    // As in a browser, a script's assignment that the element cannot take is ignored.
    (void)ThisElement(ctx).SetValue(TextAt(ctx, 0));
    return 0;
}

duk_ret_t GetChecked(duk_context* ctx) {
    duk_push_boolean(ctx, ThisElement(ctx).Checked());
    return 1;
}

duk_ret_t SetChecked(duk_context* ctx) {
    // As in a browser, a script's assignment that the element cannot take is ignored.
    (void)ThisElement(ctx).SetChecked(duk_to_boolean(ctx, 0));
    return 0;
}

duk_ret_t GetSelectedIndex(duk_context* ctx) {
    HtmlElement& element = ThisElement(ctx);
    if (element.Kind() != ElementKind::kSelect)
        duk_push_undefined(ctx);
    else
        duk_push_int(ctx, element.SelectedIndex());
    return 1;
}

duk_ret_t SetSelectedIndex(duk_context* ctx) {
    // As in a browser, a script's assignment that the element cannot take is ignored.
    (void)ThisElement(ctx).SetSelectedIndex(duk_to_int(ctx, 0));
    return 0;
}

duk_ret_t GetInnerHtml(duk_context* ctx) {
    PushText(ctx, ThisElement(ctx).InnerHtml());
    return 1;
}

duk_ret_t SetInnerHtml(duk_context* ctx) {
    if (!ThisElement(ctx).SetInnerHtml(TextAt(ctx, 0)))
        return duk_error(ctx, DUK_ERR_ERROR, "innerHTML cannot be set on this element");
    return 0;
}

duk_ret_t GetInnerText(duk_context* ctx) {
    PushText(ctx, ThisElement(ctx).InnerText());
    return 1;
}

duk_ret_t GetId(duk_context* ctx) {
    PushText(ctx, ThisElement(ctx).Id());
    return 1;
}

duk_ret_t SetId(duk_context* ctx) {
    ThisElement(ctx).SetAttribute(u"id", TextAt(ctx, 0));
    return 0;
}

duk_ret_t GetName(duk_context* ctx) {
    PushText(ctx, ThisElement(ctx).Name());
    return 1;
}

duk_ret_t GetTagName(duk_context* ctx) {
    std::u16string tag = ThisElement(ctx).TagName();
    for (char16_t& c : tag) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    PushText(ctx, tag);
    return 1;
}

duk_ret_t Focus(duk_context* ctx) {
    ThisElement(ctx).Focus();
    return 0;
}

// Window.

duk_ret_t Navigate(duk_context* ctx) {
    StateOf(ctx).owner->Navigate(TextAt(ctx, 0));
    return 0;
}

duk_ret_t Close(duk_context* ctx) {
    StateOf(ctx).owner->Close();
    return 0;
}

duk_ret_t Alert(duk_context* ctx) {
    StateOf(ctx).owner->Alert(duk_is_undefined(ctx, 0) ? u"" : TextAt(ctx, 0));
    return 0;
}

duk_ret_t GetStatus(duk_context* ctx) {
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, DUK_HIDDEN_SYMBOL("status"));
    if (duk_is_undefined(ctx, -1))
        duk_push_string(ctx, "");
    return 1;
}

duk_ret_t SetStatus(duk_context* ctx) {
    std::u16string text = TextAt(ctx, 0);
    duk_push_global_stash(ctx);
    PushText(ctx, text);
    duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("status"));
    StateOf(ctx).owner->SetStatus(text);
    return 0;
}

duk_ret_t GetLocation(duk_context* ctx) {
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kLocationKey);
    return 1;
}

duk_ret_t GetHref(duk_context* ctx) {
    PushText(ctx, StateOf(ctx).document->Url());
    return 1;
}

// document.

duk_ret_t GetElementById(duk_context* ctx) {
    PushElement(ctx, StateOf(ctx).document->GetElementById(TextAt(ctx, 0)));
    return 1;
}

// The native side of document.all: all(index), all(name), all(name, index).
duk_ret_t AllItem(duk_context* ctx) {
    HtmlElementCollection all = StateOf(ctx).document->All();
    if (duk_is_number(ctx, 0)) {
        double index = duk_get_number(ctx, 0);
        PushElement(ctx, index >= 0 ? all.Item(static_cast<std::size_t>(index)) : nullptr);
        return 1;
    }
    if (duk_is_undefined(ctx, 0)) {
        duk_push_null(ctx);
        return 1;
    }
    int index = duk_is_undefined(ctx, 1) ? 0 : duk_to_int(ctx, 1);
    PushElement(ctx,
                index >= 0 ? all.Item(TextAt(ctx, 0), static_cast<std::size_t>(index)) : nullptr);
    return 1;
}

duk_ret_t AllLength(duk_context* ctx) {
    duk_push_uint(ctx, static_cast<duk_uint_t>(StateOf(ctx).document->All().Length()));
    return 1;
}

// document.all is callable and indexable: a proxy over a function that answers both.
constexpr const char* kMakeAll = R"JS(
(function (item, length) {
    var all = function (name, index) { return item(name, index); };
    return new Proxy(all, {
        get: function (target, key) {
            if (key === 'length') return length();
            if (key === 'item') return all;
            if (typeof key === 'number') return item(key);
            if (typeof key !== 'string') return undefined;
            if (/^[0-9]+$/.test(key)) return item(Number(key));
            return item(key);
        }
    });
})
)JS";

}  // namespace

void PushElement(duk_context* ctx, HtmlElement* element) {
    if (!element) {
        duk_push_null(ctx);
        return;
    }
    ScriptHeapState& state = StateOf(ctx);
    auto found = state.handles.find(element);
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kWrappersKey);
    if (found != state.handles.end()) {
        duk_get_prop_index(ctx, -1, found->second);
        duk_remove(ctx, -2);
        duk_remove(ctx, -2);
        return;
    }
    auto handle = static_cast<std::uint32_t>(state.elements.size());
    state.elements.push_back(element->shared_from_this());
    state.handles.emplace(element, handle);
    duk_push_object(ctx);
    duk_get_prop_string(ctx, -3, kElementPrototypeKey);
    duk_set_prototype(ctx, -2);
    duk_push_uint(ctx, handle);
    duk_put_prop_string(ctx, -2, kHandleKey);
    duk_dup(ctx, -1);
    duk_put_prop_index(ctx, -3, handle);
    duk_remove(ctx, -2);
    duk_remove(ctx, -2);
}

void InstallBindings(duk_context* ctx) {
    duk_push_global_stash(ctx);
    duk_push_array(ctx);
    duk_put_prop_string(ctx, -2, kWrappersKey);

    // The element prototype.
    duk_push_object(ctx);
    DefineAccessor(ctx, -1, "value", GetValue, SetValue);
    DefineAccessor(ctx, -1, "checked", GetChecked, SetChecked);
    DefineAccessor(ctx, -1, "selectedIndex", GetSelectedIndex, SetSelectedIndex);
    DefineAccessor(ctx, -1, "innerHTML", GetInnerHtml, SetInnerHtml);
    DefineAccessor(ctx, -1, "innerText", GetInnerText, nullptr);
    DefineAccessor(ctx, -1, "id", GetId, SetId);
    DefineAccessor(ctx, -1, "name", GetName, nullptr);
    DefineAccessor(ctx, -1, "tagName", GetTagName, nullptr);
    DefineMethod(ctx, -1, "focus", Focus, 0);
    duk_put_prop_string(ctx, -2, kElementPrototypeKey);

    // The location object.
    duk_push_object(ctx);
    DefineAccessor(ctx, -1, "href", GetHref, Navigate);
    DefineMethod(ctx, -1, "toString", GetHref, 0);
    DefineMethod(ctx, -1, "assign", Navigate, 1);
    DefineMethod(ctx, -1, "replace", Navigate, 1);
    duk_put_prop_string(ctx, -2, kLocationKey);
    duk_pop(ctx);  // stash

    // The window is the global object.
    duk_push_global_object(ctx);
    DefineMethod(ctx, -1, "navigate", Navigate, 1);
    DefineMethod(ctx, -1, "close", Close, 0);
    DefineMethod(ctx, -1, "alert", Alert, 1);
    DefineAccessor(ctx, -1, "status", GetStatus, SetStatus);
    DefineAccessor(ctx, -1, "location", GetLocation, Navigate);
    duk_push_global_object(ctx);
    duk_put_prop_string(ctx, -2, "window");
    duk_push_global_object(ctx);
    duk_put_prop_string(ctx, -2, "self");

    // The document.
    duk_push_object(ctx);
    DefineMethod(ctx, -1, "getElementById", GetElementById, 1);
    DefineAccessor(ctx, -1, "location", GetLocation, Navigate);
    DefineAccessor(ctx, -1, "URL", GetHref, nullptr);
    duk_eval_string(ctx, kMakeAll);
    duk_push_c_function(ctx, AllItem, 2);
    duk_push_c_function(ctx, AllLength, 0);
    duk_call(ctx, 2);
    duk_put_prop_string(ctx, -2, "all");
    duk_put_prop_string(ctx, -2, "document");
    duk_pop(ctx);  // global
}

}  // namespace lumexo
