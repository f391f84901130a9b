#include "platform/registry/key_path.h"

#include "platform/base/text.h"

namespace lumexo::registry_internal {

LSTATUS SplitKeyPath(std::u16string_view path, std::vector<std::u16string_view>* names) {
    names->clear();
    if (path.empty())
        return ERROR_SUCCESS;
    if (path.front() == u'\\')
        return ERROR_INVALID_PARAMETER;
    if (path.back() == u'\\')
        path.remove_suffix(1);
    while (true) {
        std::size_t separator = path.find(u'\\');
        std::u16string_view name = path.substr(0, separator);
        if (name.empty() || name.size() > kMaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
        names->push_back(name);
        if (separator == std::u16string_view::npos)
            return ERROR_SUCCESS;
        path.remove_prefix(separator + 1);
    }
}

namespace {

template <typename Names>
std::u16string Join(std::u16string_view base, const Names& names) {
    std::u16string path(base);
    for (const auto& name : names) {
        if (!path.empty())
            path += u'\\';
        path += name;
    }
    return path;
}

}  // namespace

std::u16string JoinKeyPath(std::u16string_view base, const std::vector<std::u16string>& names) {
    return Join(base, names);
}

std::u16string JoinKeyPath(std::u16string_view base,
                           const std::vector<std::u16string_view>& names) {
    return Join(base, names);
}

bool IsAtOrBelow(std::u16string_view path, std::u16string_view ancestor) {
    if (path.size() < ancestor.size())
        return false;
    if (!EqualsIgnoreCase(path.substr(0, ancestor.size()), ancestor))
        return false;
    return path.size() == ancestor.size() || ancestor.empty() || path[ancestor.size()] == u'\\';
}

}  // namespace lumexo::registry_internal
