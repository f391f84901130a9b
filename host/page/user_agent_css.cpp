#include "host/page/user_agent_css.h"

namespace lumexo::host {

const char* UserAgentStyleSheet() {
    return R"css(
html { display: block; }
head, script, style, title, meta, link, base, noscript, noframes, param, map, area, option,
optgroup { display: none; }
body { display: block; margin: 8px; }
address, blockquote, center, dd, dir, div, dl, dt, fieldset, form, frameset, h1, h2, h3, h4,
h5, h6, hr, menu, ol, p, pre, ul, li { display: block; }
li { display: list-item; }
p, dl, ul, ol, dir, menu, blockquote, pre { margin-top: 1em; margin-bottom: 1em; }
form { margin-bottom: 1em; }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: .83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { margin: 1.33em 0; font-weight: bold; }
h5 { font-size: .83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: .67em; margin: 2.33em 0; font-weight: bold; }
blockquote { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
ul, ol, dir, menu { padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; }
ul ul, ul ol, ol ol, ol ul { margin-top: 0; margin-bottom: 0; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
pre, tt, code, kbd, samp, listing, xmp, plaintext { font-family: monospace; }
pre, xmp, plaintext, listing { white-space: pre; }
big { font-size: 1.17em; }
small, sub, sup { font-size: .83em; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
center { text-align: center; }
hr { border: 1px inset; margin: .5em auto; height: 0; }
a { cursor: pointer; }
a:link, a:visited { color: #0000ee; text-decoration: underline; }
table { display: table; border-spacing: 2px; border-collapse: separate; text-indent: 0; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
col { display: table-column; }
colgroup { display: table-column-group; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
img { display: inline-block; }
input, select, textarea, button, iframe, object, embed { display: inline-block; }
input, select, button { vertical-align: middle; }
iframe { border: 2px inset; }
br { display: block; }
)css";
}

}  // namespace lumexo::host
