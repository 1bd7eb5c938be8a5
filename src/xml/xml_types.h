// libxml2's tree types by name only, for headers that pass documents and nodes on. libxml2's
// own headers (with ICU's conversion headers behind them) cost every file that includes them
// a good part of its compile; the readers that walk the trees include them in their sources.
#pragma once

struct _xmlDoc;
struct _xmlNode;
typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;
