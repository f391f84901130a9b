#pragma once
// The browser's own style sheet: the usual defaults of HTML 4 elements (block elements and
// their margins, headings, lists, tables, form controls, hidden elements), applied before any
// style sheet of the page.

namespace lumexo::host {

const char* UserAgentStyleSheet();

}  // namespace lumexo::host
