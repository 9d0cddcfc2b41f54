// SPDX-License-Identifier: GPL-3.0-or-later
#include "longlineeditaccessible.h"

#include "accessibility.h"
#include "accessibletext.h"
#include "longlineedit.h"

#include <QFontMetrics>

#include <algorithm>

LongLineEditAccessible::LongLineEditAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::EditableText)
{
    addControllingSignal(QStringLiteral("returnPressed()"));
}

QAccessibleInterface* LongLineEditAccessible::factory(const QString& class_name, QObject* object)
{
    if (class_name == QLatin1String("LongLineEdit") && object && object->isWidgetType())
        return new LongLineEditAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

LongLineEdit* LongLineEditAccessible::field() const { return static_cast<LongLineEdit*>(widget()); }

QString LongLineEditAccessible::text(QAccessible::Text t) const
{
    QString result;
    if (t == QAccessible::Value)
        result = field()->text();
    if (result.isEmpty())
        result = QAccessibleWidget::text(t);
    // A text too long to be read out is told by its length and beginning
    // first, where a screen reader looks when the user comes to the field.
    if (t == QAccessible::Description && field()->text().size() > spoken_length)
        result = spoken_text(field()->text()) + (result.isEmpty() ? "" : "; " + result);
    return result;
}

void LongLineEditAccessible::setText(QAccessible::Text t, const QString& text)
{
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    field()->setText(text);
}

QAccessible::State LongLineEditAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.selectableText = true;
    return state;
}

void* LongLineEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void LongLineEditAccessible::addSelection(int start_offset, int end_offset)
{
    setSelection(0, start_offset, end_offset);
}

QString LongLineEditAccessible::attributes(int /*offset*/, int* start_offset, int* end_offset) const
{
    // One run of the field's own font over the whole text.
    *start_offset = 0;
    *end_offset = characterCount();
    return {};
}

int LongLineEditAccessible::cursorPosition() const { return field()->cursorPosition(); }

QRect LongLineEditAccessible::characterRect(int offset) const
{
    // Only a character near the view has a place on the screen; one far
    // outside it is not laid out and has none.
    LongLineEdit* edit = field();
    if (offset < 0 || offset >= edit->text().size())
        return {};
    const QRect caret = edit->cursorRect();
    const int here = edit->cursorPosition();
    const QFontMetrics fm(edit->font());
    const int from = std::min(offset, here);
    const int to = std::max(offset, here);
    if (to - from > 4096)
        return {};
    const int span = fm.horizontalAdvance(edit->text().mid(from, to - from));
    const int x = caret.x() + 5 + (offset < here ? -span : span);
    QRect r(x, caret.y(), fm.horizontalAdvance(edit->text().at(offset)), fm.height());
    r.moveTo(edit->mapToGlobal(r.topLeft()));
    return r;
}

int LongLineEditAccessible::selectionCount() const { return field()->hasSelectedText() ? 1 : 0; }

int LongLineEditAccessible::offsetAtPoint(const QPoint& point) const
{
    return field()->cursorPositionAt(field()->mapFromGlobal(point));
}

void LongLineEditAccessible::selection(int selection_index, int* start_offset,
                                       int* end_offset) const
{
    *start_offset = *end_offset = 0;
    if (selection_index != 0 || !field()->hasSelectedText())
        return;
    *start_offset = field()->selectionStart();
    *end_offset = field()->selectionEnd();
}

QString LongLineEditAccessible::text(int start_offset, int end_offset) const
{
    if (start_offset > end_offset)
        return {};
    return field()->text().mid(start_offset, end_offset - start_offset);
}

QString LongLineEditAccessible::textBeforeOffset(int offset,
                                                 QAccessible::TextBoundaryType boundary_type,
                                                 int* start_offset, int* end_offset) const
{
    return text_piece(field()->text(), offset, boundary_type, Piece::before, start_offset,
                      end_offset);
}

QString LongLineEditAccessible::textAfterOffset(int offset,
                                                QAccessible::TextBoundaryType boundary_type,
                                                int* start_offset, int* end_offset) const
{
    return text_piece(field()->text(), offset, boundary_type, Piece::after, start_offset,
                      end_offset);
}

QString LongLineEditAccessible::textAtOffset(int offset,
                                             QAccessible::TextBoundaryType boundary_type,
                                             int* start_offset, int* end_offset) const
{
    return text_piece(field()->text(), offset, boundary_type, Piece::at, start_offset, end_offset);
}

void LongLineEditAccessible::removeSelection(int selection_index)
{
    if (selection_index == 0)
        field()->deselect();
}

void LongLineEditAccessible::setCursorPosition(int position)
{
    field()->setCursorPosition(position);
}

void LongLineEditAccessible::setSelection(int selection_index, int start_offset, int end_offset)
{
    if (selection_index == 0)
        field()->setSelection(start_offset, end_offset - start_offset);
}

int LongLineEditAccessible::characterCount() const
{
    return static_cast<int>(field()->text().size());
}

void LongLineEditAccessible::scrollToSubstring(int start_index, int end_index)
{
    field()->setCursorPosition(end_index);
    field()->setCursorPosition(start_index);
}

void LongLineEditAccessible::deleteText(int start_offset, int end_offset)
{
    replaceText(start_offset, end_offset, QString());
}

void LongLineEditAccessible::insertText(int offset, const QString& text)
{
    replaceText(offset, offset, text);
}

void LongLineEditAccessible::replaceText(int start_offset, int end_offset, const QString& text)
{
    // An edit in place: the rest of the text is not copied, and the change
    // is reported as what it is.
    LongLineEdit* edit = field();
    const int size = static_cast<int>(edit->text().size());
    start_offset = std::clamp(start_offset, 0, size);
    end_offset = std::clamp(end_offset, start_offset, size);
    if (end_offset > start_offset)
        edit->setSelection(start_offset, end_offset - start_offset);
    else
        edit->setCursorPosition(start_offset);
    edit->insert(text);
}
