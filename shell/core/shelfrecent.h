#pragma once

#include <QStringList>

// The recent list as the settings keep it: Recentfile1..8 of the common group, most recent
// first, paths kept exactly as given.

// The recorded paths that still name a file, in order.
QStringList StoredRecentBooks();
