#pragma once
// Interfaces of the browser host that the toolbar engine holds only by pointer: the browser's
// automation interface, the band object's input-object interface and the band site's.

namespace lumexo {
struct IWebBrowser2;
struct IInputObject;
struct IInputObjectSite;
}  // namespace lumexo
