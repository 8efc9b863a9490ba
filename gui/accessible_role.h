// The role assistive technology announces for the programs' windows. Qt
// reports a top-level plain QWidget as a bare client area ("filler" over
// AT-SPI), which a screen reader need not announce as a window at all; a
// window registered here is reported with its own role instead, named by its
// caption as every window is.
#pragma once

#include <QAccessible>

namespace dartlaunch::gui {

// Windows whose class is `className` (QMetaObject::className(), e.g.
// T::staticMetaObject.className()) are reported with `role` (QAccessible::
// Window for a frame, QAccessible::Dialog for a dialog) from now on. Call it
// before the first window of the class is created: Qt keeps the description
// it made of a window for the window's life.
void SetAccessibleWindowRole(const char* className, QAccessible::Role role);

}  // namespace dartlaunch::gui
