#include "proxy/proxy_table.h"

#include "platform/base/format.h"
#include "platform/base/text.h"
#include "proxy/proxy.h"
#include "proxy/proxy_manager.h"

namespace lumexo {
namespace {

constexpr const char16_t* kTableHeader[] = {
    u"<table border=0 cellpadding=0 cellspacing=0 style=\"border-collapse: collapse\" "
    u"width=100%%>",
    u"<tr>",
    u"  <td width=6%%>&nbsp;</td>",
    u"  <td><a title=\"Sort by address\" href=proxies.htm/OnSortByAddress "
    u"onmouseover=\"window.status='';return true\">Address:</a></td>",
    u"  <td width=22%% align=right><a title=\"Sort by speed\" href=proxies.htm/OnSortBySpeed "
    u"onmouseover=\"window.status='';return true\">Speed:</a>&nbsp;&nbsp;&nbsp;</td>",
    u"  <td width=5%%>&nbsp;</td>",
    u"  <td width=5%%>&nbsp;</td>",
    u"</tr>",
};

constexpr char16_t kRowStart[] = u"<tr>";
constexpr char16_t kRowEnableCell[] = u"  <td width=8%%><DIV id=Enabled%d>%s</DIV></td>";
constexpr char16_t kRowAddress[] = u"  <td nowrap><p class=proxy>%s</p></td>";
constexpr char16_t kRowSpeedCell[] =
    u"  <td width=22%% align=right nowrap style=\"padding-left: 10; padding-right: 10\">"
    u"<DIV id=Speed%d>%s</DIV></td>";
constexpr char16_t kRowTest[] =
    u"  <td width=5%% align=center><a title=\"Test\" href=proxies.htm/OnTest%d "
    u"onmouseover=\"window.status='';return true\"><img border=0 src=test.gif width=12 "
    u"height=12></a></td>";
constexpr char16_t kRowDelete[] =
    u"  <td width=5%% align=center><a title=\"Delete\" href=proxies.htm/OnDelete%d "
    u"onmouseover=\"window.status='';return true\"><img border=0 src=delete.gif width=12 "
    u"height=12></a></td>";
constexpr char16_t kRowEnd[] = u"</tr>";
constexpr char16_t kTableEnd[] = u"</table>";

constexpr char16_t kCheckedBox[] =
    u"&nbsp;<INPUT type=checkbox id=DisableProxy%d name=DisableProxy%d onclick=OnEnable(id) "
    u"checked>";
constexpr char16_t kUncheckedBox[] =
    u"&nbsp;<INPUT type=checkbox id=EnableProxy%d name=EnableProxy%d onclick=OnEnable(id)>";

constexpr char16_t kRunningCell[] =
    u"<a title=\"Abort\" href=proxies.htm/OnAbort%d onmouseover=\"window.status='';return "
    u"true\"><img align=middle border=0 src=running.gif width=12 height=12></a>";
constexpr char16_t kMeasuredCell[] = u"<p class=proxy>%.1lf</p>";
constexpr char16_t kFailedCell[] = u"<p class=proxy>N/A</p>";

}  // namespace

std::u16string RenderEnableCell(ProxyManagerC& manager, ProxyC& entry) {
    if (entry.IsCurrent()) {
        manager.SetCurrentEntry(&entry);
        return Format(kCheckedBox, entry.Handle(), entry.Handle());
    }
    return Format(kUncheckedBox, entry.Handle(), entry.Handle());
}

std::u16string RenderSpeedCell(const ProxyC& entry) {
    switch (entry.GetState()) {
        case kRunning:
            return Format(kRunningCell, entry.Handle());
        case kMeasured:
            return Format(kMeasuredCell, entry.GetSpeed());
        case kFailed:
            return Format(kFailedCell);
        case kUntested:
        case kQueued:
            break;
    }
    return {};
}

std::u16string EnableCellId(const ProxyC& entry) {
    return Format(u"Enabled%d", entry.Handle());
}

std::u16string SpeedCellId(const ProxyC& entry) {
    return Format(u"Speed%d", entry.Handle());
}

std::u16string RenderProxyTable(ProxyManagerC& manager) {
    std::u16string markup;
    for (const char16_t* line : kTableHeader)
        markup += Format(line);
    for (int i = 0; i < manager.Count(); ++i) {
        ProxyC* entry = manager.At(i);
        if (!entry || !entry->IsLive())
            continue;
        markup += Format(kRowStart);
        markup += Format(kRowEnableCell, entry->Handle(), RenderEnableCell(manager, *entry));
        // Addresses come from the user, the stored list and harvested pages: markup in them
        // is shown as text, never run in the page.
        markup += Format(kRowAddress, EscapeMarkup(entry->GetAddress(), EscapeApostrophe::kYes));
        markup += Format(kRowSpeedCell, entry->Handle(), RenderSpeedCell(*entry));
        markup += Format(kRowTest, entry->Handle());
        markup += Format(kRowDelete, entry->Handle());
        markup += Format(kRowEnd);
    }
    markup += Format(kTableEnd);
    return AnsiToUtf16(Utf16ToAnsi(markup));
}

}  // namespace lumexo
