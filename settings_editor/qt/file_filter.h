// File-open dialog filters, from the "name|pattern|name|pattern" form the
// settings editor describes them in, to Qt's name filters.
#pragma once

#include <QString>
#include <QStringList>

namespace dartlaunch {

// Each name and pattern pair becomes "name (patterns)". Patterns separated by
// ';' are separated by blanks, and "*.*" (every file, with or without a dot)
// becomes "*". A trailing name without a pattern is dropped.
// "INIファイル(.ini)|*.ini|全てのファイル(.*)|*.*" gives
// {"INIファイル(.ini) (*.ini)", "全てのファイル(.*) (*)"}.
QStringList QtNameFilters(const QString& filter);

}  // namespace dartlaunch
