// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessiblefactory.h"

#include "accessibility.h"
#include "accessibletext.h"

#include <QAccessible>
#include <QApplication>

namespace {

QAccessibleInterface* program_accessible(const QString& class_name, QObject* object)
{
    if (QAccessibleInterface* role = role_accessible(class_name, object))
        return role;
    return text_accessible(class_name, object);
}

} // namespace

void install_accessibility()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    QAccessible::installFactory(program_accessible);
    install_focus_mark_style();
    keep_selection_over_focus_changes();
}
