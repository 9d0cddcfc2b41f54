// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

class QEvent;
class QObject;

// Installs, once, the program's accessibility factory: the launcher and the
// tool windows report the role of a frame (a plain top-level QWidget would
// report a filler), a ControlGroup a grouping, and the chart a chart; and a
// style whose focus mark on buttons, radio and check buttons can be seen. It
// must run after the application object exists, before any widget is made:
// a factory installed earlier is never asked, since the toolkit's own
// factory answers first.
void install_accessibility();

// Makes `text` heard by a screen reader. Qt's AT-SPI bridge on Linux drops
// alert events, and a screen reader ignores changes on objects without the
// focus; what it does speak is a change of the focused object's description.
// So the text becomes the description of the widget that has the keyboard
// focus (in `context`'s window when the focus lies nowhere else, or
// `context` itself when nothing has the focus), and that widget gets its own
// description back once the focus moves on, when the change is no longer
// spoken. Announcing the same text again is heard again.
void announce(QWidget* context, const QString& text);

// Sets a widget's own accessible description; while an announcement borrows
// that description, the new one is kept for when the announcement ends.
void set_accessible_description(QWidget* widget, const QString& description);

// The widget's own accessible description, also while an announcement
// borrows it.
QString own_accessible_description(const QWidget* widget);

// A container that gathers related controls under one accessible name (the
// form's "Gender" and "Language" choices) and changes nothing on the screen:
// it covers its parent, paints nothing, and takes the mouse only where one of
// its children stands, so its children keep their positions in the parent's
// coordinates and every other widget of the parent stays reachable.
class ControlGroup : public QWidget {
    Q_OBJECT
public:
    ControlGroup(const QString& name, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow_children();
};
