// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The accessible interface of the long field (LongLineEdit), in a file of its
// own: what a screen reader reads of the field is kept apart from the field's
// editing and painting.

#include <QAccessibleWidget>

class LongLineEdit;

// What a screen reader reads in a LongLineEdit: an editable text whose
// value is the whole text, read in pieces (a character, a word, a sentence
// around an offset is found in the text near that offset, not in all of it).
class LongLineEditAccessible : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
public:
    explicit LongLineEditAccessible(QWidget* widget);

    // Answers for LongLineEdit; installed once by the first field made.
    static QAccessibleInterface* factory(const QString& class_name, QObject* object);

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void addSelection(int start_offset, int end_offset) override;
    QString attributes(int offset, int* start_offset, int* end_offset) const override;
    int cursorPosition() const override;
    QRect characterRect(int offset) const override;
    int selectionCount() const override;
    int offsetAtPoint(const QPoint& point) const override;
    void selection(int selection_index, int* start_offset, int* end_offset) const override;
    QString text(int start_offset, int end_offset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary_type,
                             int* start_offset, int* end_offset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary_type,
                            int* start_offset, int* end_offset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary_type, int* start_offset,
                         int* end_offset) const override;
    void removeSelection(int selection_index) override;
    void setCursorPosition(int position) override;
    void setSelection(int selection_index, int start_offset, int end_offset) override;
    int characterCount() const override;
    void scrollToSubstring(int start_index, int end_index) override;

    // QAccessibleEditableTextInterface
    void deleteText(int start_offset, int end_offset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int start_offset, int end_offset, const QString& text) override;

private:
    LongLineEdit* field() const;
};
