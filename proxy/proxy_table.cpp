#include "proxy/proxy_table.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "platform/base/format.h"
#include "platform/base/text.h"
#include "proxy/proxy.h"
#include "proxy/proxy_manager.h"

namespace lumexo {
namespace {

// The markup is written piece by piece into one buffer: the fixed text as it stands, the entry
// handles in decimal between the pieces.

constexpr std::u16string_view kTableHeader =
    u"<table border=0 cellpadding=0 cellspacing=0 style=\"border-collapse: collapse\" "
    u"width=100%>"
    u"<tr>"
    u"  <td width=6%>&nbsp;</td>"
    u"  <td><a title=\"Sort by address\" href=proxies.htm/OnSortByAddress "
    u"onmouseover=\"window.status='';return true\">Address:</a></td>"
    u"  <td width=22% align=right><a title=\"Sort by speed\" href=proxies.htm/OnSortBySpeed "
    u"onmouseover=\"window.status='';return true\">Speed:</a>&nbsp;&nbsp;&nbsp;</td>"
    u"  <td width=5%>&nbsp;</td>"
    u"  <td width=5%>&nbsp;</td>"
    u"</tr>";
constexpr std::u16string_view kTableEnd = u"</table>";

// One row: "<tr>", the enable cell's DIV, the address, the speed cell's DIV, the Test and
// Delete links, "</tr>". The pieces end where the handle or a cell's content goes.
constexpr std::u16string_view kRowEnableStart = u"<tr>  <td width=8%><DIV id=Enabled";
constexpr std::u16string_view kDivIdEnd = u">";
constexpr std::u16string_view kRowAddressStart = u"</DIV></td>  <td nowrap><p class=proxy>";
constexpr std::u16string_view kRowSpeedStart =
    u"</p></td>"
    u"  <td width=22% align=right nowrap style=\"padding-left: 10; padding-right: 10\">"
    u"<DIV id=Speed";
constexpr std::u16string_view kRowTestStart =
    u"</DIV></td>"
    u"  <td width=5% align=center><a title=\"Test\" href=proxies.htm/OnTest";
constexpr std::u16string_view kRowDeleteStart =
    u" onmouseover=\"window.status='';return true\"><img border=0 src=test.gif width=12 "
    u"height=12></a></td>"
    u"  <td width=5% align=center><a title=\"Delete\" href=proxies.htm/OnDelete";
constexpr std::u16string_view kRowEnd =
    u" onmouseover=\"window.status='';return true\"><img border=0 src=delete.gif width=12 "
    u"height=12></a></td>"
    u"</tr>";

// The enable cell: the check box, its id and name made of the handle.
constexpr std::u16string_view kCheckedBoxId = u"&nbsp;<INPUT type=checkbox id=DisableProxy";
constexpr std::u16string_view kCheckedBoxName = u" name=DisableProxy";
constexpr std::u16string_view kCheckedBoxEnd = u" onclick=OnEnable(id) checked>";
constexpr std::u16string_view kUncheckedBoxId = u"&nbsp;<INPUT type=checkbox id=EnableProxy";
constexpr std::u16string_view kUncheckedBoxName = u" name=EnableProxy";
constexpr std::u16string_view kUncheckedBoxEnd = u" onclick=OnEnable(id)>";

// The speed cell by the entry's state.
constexpr std::u16string_view kRunningCellStart = u"<a title=\"Abort\" href=proxies.htm/OnAbort";
constexpr std::u16string_view kRunningCellEnd =
    u" onmouseover=\"window.status='';return true\"><img align=middle border=0 src=running.gif "
    u"width=12 height=12></a>";
constexpr std::u16string_view kMeasuredCellStart = u"<p class=proxy>";
constexpr std::u16string_view kMeasuredCellEnd = u"</p>";
constexpr std::u16string_view kFailedCell = u"<p class=proxy>N/A</p>";

constexpr size_t kHandleDigits = 11;  // an int's decimal digits and sign

// What a row takes besides its address, at most, so the table is built in one allocation.
constexpr size_t kRowRoom =
    kRowEnableStart.size() + kDivIdEnd.size() + kCheckedBoxId.size() + kCheckedBoxName.size() +
    kCheckedBoxEnd.size() + kRowAddressStart.size() + kRowSpeedStart.size() + kDivIdEnd.size() +
    kRunningCellStart.size() + kRunningCellEnd.size() + kRowTestStart.size() +
    kRowDeleteStart.size() + kRowEnd.size() + 6 * kHandleDigits;

void AppendHandle(std::u16string& out, int handle) {
    char digits[kHandleDigits];
    const char* end = std::to_chars(std::begin(digits), std::end(digits), handle).ptr;
    char16_t wide[kHandleDigits];
    std::copy(static_cast<const char*>(digits), end, wide);
    out.append(wide, static_cast<size_t>(end - digits));
}

void AppendEnableCell(std::u16string& out, ProxyManagerC& manager, ProxyC& entry) {
    const bool current = entry.IsCurrent();
    if (current)
        manager.SetCurrentEntry(&entry);
    out += current ? kCheckedBoxId : kUncheckedBoxId;
    AppendHandle(out, entry.Handle());
    out += current ? kCheckedBoxName : kUncheckedBoxName;
    AppendHandle(out, entry.Handle());
    out += current ? kCheckedBoxEnd : kUncheckedBoxEnd;
}

void AppendSpeedCell(std::u16string& out, const ProxyC& entry) {
    switch (entry.GetState()) {
        case kRunning:
            out += kRunningCellStart;
            AppendHandle(out, entry.Handle());
            out += kRunningCellEnd;
            break;
        case kMeasured:
            out += kMeasuredCellStart;
            out += Format(u"%.1lf", entry.GetSpeed());
            out += kMeasuredCellEnd;
            break;
        case kFailed:
            out += kFailedCell;
            break;
        case kUntested:
        case kQueued:
            break;
    }
}

// The address as the table shows it. Addresses come from the user, the stored list and
// harvested pages: markup in them is escaped so it shows as text and never runs in the page.
// The page takes the table through the ANSI code page; the fixed markup is ASCII, which that
// pass keeps as it is, so only an address with other characters has to make the trip.
void AppendShownAddress(std::u16string& out, std::u16string_view address) {
    const bool plain = std::all_of(address.begin(), address.end(), [](char16_t c) {
        return c < 0x80 && c != u'&' && c != u'<' && c != u'>' && c != u'"' && c != u'\'';
    });
    if (plain) {
        out += address;
        return;
    }
    out += AnsiToUtf16(Utf16ToAnsi(EscapeMarkup(address, EscapeApostrophe::kYes)));
}

}  // namespace

std::u16string RenderEnableCell(ProxyManagerC& manager, ProxyC& entry) {
    std::u16string cell;
    AppendEnableCell(cell, manager, entry);
    return cell;
}

std::u16string RenderSpeedCell(const ProxyC& entry) {
    std::u16string cell;
    AppendSpeedCell(cell, entry);
    return cell;
}

std::u16string EnableCellId(const ProxyC& entry) {
    return Format(u"Enabled%d", entry.Handle());
}

std::u16string SpeedCellId(const ProxyC& entry) {
    return Format(u"Speed%d", entry.Handle());
}

std::u16string RenderProxyTable(ProxyManagerC& manager) {
    // Every entry asks whether it is the browser's proxy: one read of the settings answers all.
    const ProxyManagerC::BrowserProxySnapshot snapshot(manager);
    size_t room = kTableHeader.size() + kTableEnd.size();
    for (int i = 0; i < manager.Count(); ++i) {
        if (const ProxyC* entry = manager.At(i); entry && entry->IsLive())
            room += kRowRoom + entry->GetAddress().size();
    }
    std::u16string markup;
    markup.reserve(room);
    markup += kTableHeader;
    for (int i = 0; i < manager.Count(); ++i) {
        ProxyC* entry = manager.At(i);
        if (!entry || !entry->IsLive())
            continue;
        markup += kRowEnableStart;
        AppendHandle(markup, entry->Handle());
        markup += kDivIdEnd;
        AppendEnableCell(markup, manager, *entry);
        markup += kRowAddressStart;
        AppendShownAddress(markup, entry->GetAddress());
        markup += kRowSpeedStart;
        AppendHandle(markup, entry->Handle());
        markup += kDivIdEnd;
        AppendSpeedCell(markup, *entry);
        markup += kRowTestStart;
        AppendHandle(markup, entry->Handle());
        markup += kRowDeleteStart;
        AppendHandle(markup, entry->Handle());
        markup += kRowEnd;
    }
    markup += kTableEnd;
    return markup;
}

}  // namespace lumexo
