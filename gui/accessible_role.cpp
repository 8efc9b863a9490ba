#include "gui/accessible_role.h"

#include <QAccessibleWidget>
#include <QByteArray>
#include <QHash>
#include <QWidget>

namespace dartlaunch::gui {
namespace {

QHash<QByteArray, QAccessible::Role>& Roles() {
  static QHash<QByteArray, QAccessible::Role> roles;
  return roles;
}

// Qt asks the factories with the object's class name first, then with its
// base classes' names: ours answer only for the registered classes.
QAccessibleInterface* WindowWithRole(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (!widget->isWindow()) return nullptr;
  const auto found = Roles().constFind(className.toLatin1());
  if (found == Roles().constEnd()) return nullptr;
  return new QAccessibleWidget(widget, found.value());
}

}  // namespace

void SetAccessibleWindowRole(const char* className, QAccessible::Role role) {
  if (Roles().isEmpty()) QAccessible::installFactory(&WindowWithRole);
  Roles().insert(QByteArray(className), role);
}

}  // namespace dartlaunch::gui
