#pragma once
// The markup of the proxies page's list: a table with a header row (the sort links) and one row
// per live entry (enable check box, address, speed cell, Test and Delete links), each row's
// elements and links carrying the entry's handle. Cells can be rendered alone to redraw them.

#include <string>

namespace lumexo {

class ProxyC;
class ProxyManagerC;

// The whole table for the DIV "ProxyList", after the pass through the ANSI code page (a
// character outside it becomes "?"). Records the entry that is the browser's proxy as the
// manager's current entry.
std::u16string RenderProxyTable(ProxyManagerC& manager);
// The check box of one entry: checked when it is the browser's proxy, which then becomes the
// manager's current entry.
std::u16string RenderEnableCell(ProxyManagerC& manager, ProxyC& entry);
// The running image (a link that aborts the test), the speed, "N/A", or nothing.
std::u16string RenderSpeedCell(const ProxyC& entry);

// Ids of the DIVs that hold one entry's cells.
std::u16string EnableCellId(const ProxyC& entry);
std::u16string SpeedCellId(const ProxyC& entry);

}  // namespace lumexo
