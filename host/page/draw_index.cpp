#include "host/page/draw_index.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace lumexo::host {
namespace {

litehtml::element* BodyOf(litehtml::document& layout) {
    litehtml::element::ptr root = layout.root();
    if (!root)
        return nullptr;
    for (std::size_t i = 0; i < root->get_children_count(); ++i) {
        litehtml::element::ptr child = root->get_child(static_cast<int>(i));
        if (child && std::string_view(child->get_tagName()) == "body")
            return child.get();
    }
    return nullptr;
}

}  // namespace

void DrawIndex::Take(litehtml::document& layout) {
    m_children.clear();
    m_stale = false;
    litehtml::element* body = BodyOf(layout);
    if (!body)
        return;
    // Positions are kept relative to the parent's box: each subtree is walked with the page
    // offset of its parent (no recursion: pages nest deeply).
    const litehtml::position bodyPlace = body->get_placement();
    std::vector<std::pair<litehtml::element*, int>> pending;
    for (std::size_t i = 0; i < body->get_children_count(); ++i) {
        litehtml::element::ptr child = body->get_child(static_cast<int>(i));
        Reach reach;
        reach.element = child.get();
        reach.top = bodyPlace.y + child->get_position().y;
        reach.bottom = reach.top;
        pending.assign(1, {child.get(), bodyPlace.y});
        while (!pending.empty() && !reach.anywhere) {
            auto [element, parentY] = pending.back();
            pending.pop_back();
            if (element->is_positioned()) {
                reach.anywhere = true;
                break;
            }
            const litehtml::position& box = element->get_position();
            const int y = parentY + box.y;
            reach.top = std::min(reach.top, y - element->content_margins_top());
            reach.bottom =
                std::max(reach.bottom, y + box.height + element->content_margins_bottom());
            for (std::size_t j = 0; j < element->get_children_count(); ++j)
                pending.emplace_back(element->get_child(static_cast<int>(j)).get(), y);
        }
        m_children.push_back(reach);
    }
}

void DrawIndex::Draw(litehtml::document& layout,
                     litehtml::uint_ptr hdc,
                     const litehtml::position& clip) {
    if (m_stale)
        Take(layout);
    std::vector<litehtml::element*> skipped;
    for (const Reach& reach : m_children) {
        if (reach.anywhere || reach.element->skip())
            continue;
        if (reach.bottom < clip.top() || reach.top > clip.bottom()) {
            reach.element->skip(true);
            skipped.push_back(reach.element);
        }
    }
    layout.draw(hdc, 0, 0, &clip);
    for (litehtml::element* element : skipped)
        element->skip(false);
}

}  // namespace lumexo::host
