#!/usr/bin/env bash
# tools/check_layers over a small tree of its own: allowed includes pass, an include of a higher
# layer fails and is named, a file outside every unit and a system header are ignored.
set -euo pipefail
check="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/low" "$tree/high/sub" "$tree/other"
cat > "$tree/README.md" <<'TABLE'
<!-- layers begin -->
| unit | may include |
|---|---|
| `low` | |
| `high` | `low` |
| `high/sub` | `high` `low` |
<!-- layers end -->
TABLE
printf '#include <vector>\n#include "low/a.h"\n' > "$tree/low/a.h"
printf '#include "low/a.h"\n' > "$tree/high/b.h"
printf '#include "high/b.h"\n#include "low/a.h"\n' > "$tree/high/sub/c.h"
printf '#include "high/sub/c.h"\n' > "$tree/other/d.h"

"$check" "$tree" || { echo "FAIL: an allowed tree was refused"; exit 1; }

printf '#include "high/b.h"\n' > "$tree/low/planted.h"
if out=$("$check" "$tree"); then
    echo "FAIL: an include of a higher layer passed"; exit 1
fi
grep -q 'low/planted.h: includes high/b.h (low may not include high)' <<<"$out" ||
    { echo "FAIL: the offence was not named: $out"; exit 1; }
rm "$tree/low/planted.h"

# A unit nested in another is a unit of its own: high may not include high/sub.
printf '#include "high/sub/c.h"\n' > "$tree/high/e.h"
if "$check" "$tree" >/dev/null; then echo "FAIL: high included high/sub"; exit 1; fi
echo "check_layers: all cases passed"
