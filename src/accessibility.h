// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <optional>

class QEvent;
class QObject;

// The program's interface for a widget of its own role: the launcher and the
// tool windows report the role of a frame (a plain top-level QWidget would
// report a filler), a ControlGroup a grouping, the chart a chart, a widget
// given a role by set_accessible_role that role, a window's announcer a
// notification; null for any other object. One of the answers of the
// program's accessibility factory (accessiblefactory.h).
QAccessibleInterface* role_accessible(const QString& class_name, QObject* object);

// Makes the application's style one whose focus mark on buttons, radio and
// check buttons can be seen.
void install_focus_mark_style();

// Makes `text` heard by a screen reader, wherever the keyboard focus is in
// `context`'s window, and changes nothing on the screen. Qt's AT-SPI bridge
// on Linux drops alert events, and sends a change of a name or description
// with the object in place of the text, which Orca cannot speak; what Orca
// does speak is a notification that becomes showing. So the window holds an
// accessible notification (no size, no focus) that each announcement names
// with the text and shows anew; announcing the same text again is heard
// again.
void announce(QWidget* context, const QString& text);

// Makes a widget report `role` to assistive technologies (a drawing area the
// role of a canvas, where a plain widget would report a filler). Call it
// first, before the widget's accessible name is set: setting a name creates
// the widget's accessible interface, which then keeps its role.
void set_accessible_role(QWidget* widget, QAccessible::Role role);

// Lets Tab reach a widget that the user reads but does not operate, and that
// paints itself whole (the chart): a screen reader then says its name and
// description, and a focus ring, drawn over it, shows where the focus is.
void reach_by_tab(QWidget* widget);

// The longest text that a screen reader is given to say at once: a longer
// one is told by its length and beginning, or read in pieces of this length.
constexpr int spoken_length = 40;

// The longest stretch of a text that a screen reader is given as it is, when
// it asks for one (the text between two places of the insertion point, a
// selection); a longer one is told as spoken_text tells it.
constexpr int spoken_stretch = 5 * spoken_length;

// A text as a screen reader is to say it: in full when short; otherwise how
// long it is and its beginning ("a number of 30103 digits, beginning
// 99900209301438450794"), since a screen reader would spend minutes reading
// an integer of thousands of digits; "empty" when there is nothing.
QString spoken_text(const QString& text);
// The same for a text whose shape is known already: `digits` is how many
// digits it has when it is a number and nothing when it is not, which
// spoken_text(text) finds out by reading all of it.
QString spoken_text(const QString& text, std::optional<qsizetype> digits);
// How many digits a text has when it is one number (a sign, digits, maybe a
// fraction and an exponent); nothing when it is not one.
std::optional<qsizetype> digits_of_number(QStringView text);

// Sets a widget's accessible description: what a screen reader says of it
// after its name and role when the user comes to it.
void set_accessible_description(QWidget* widget, const QString& description);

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
