// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibletext.h"

#include "accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace {

// Where the pieces of the stretch [from, to) of `text` begin and end, in
// order: `from`, each boundary that starts or ends an item of `type` (each
// boundary, for characters), and `to`. A piece longer than `spoken_length`
// is cut where the offset is a multiple of that length (a surrogate pair
// stays whole), so that a number of thousands of digits is read a few dozen
// digits at a time, and the cuts do not depend on where the stretch begins.
std::vector<int> piece_bounds(const QString& text, int from, int to,
                              QTextBoundaryFinder::BoundaryType type)
{
    std::vector<int> bounds{from};
    auto add = [&](int bound) {
        if (bound - bounds.back() > spoken_length) {
            for (int cut = (bounds.back() / spoken_length + 1) * spoken_length; cut < bound;
                 cut += spoken_length) {
                const int whole = text.at(cut).isLowSurrogate() ? cut - 1 : cut;
                if (whole > bounds.back())
                    bounds.push_back(whole);
            }
        }
        bounds.push_back(bound);
    };
    if (type == QTextBoundaryFinder::Line) { // one line: the whole text
        if (to > from)
            add(to);
        return bounds;
    }
    QTextBoundaryFinder finder(type, text.constData() + from, to - from);
    for (auto position = finder.toNextBoundary(); position > 0;
         position = finder.toNextBoundary()) {
        if (type == QTextBoundaryFinder::Grapheme ||
            (finder.boundaryReasons() &
             (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)))
            add(from + int(position));
    }
    if (bounds.back() != to)
        add(to);
    return bounds;
}

// The text of one line: the whole text as one run with no attributes. Every
// field and box here shows its text in one font, in one colour.
QString no_attributes(int length, int* start, int* end)
{
    *start = 0;
    *end = length;
    return {};
}

// A single-line text field (QLineEdit), as the toolkit's own interface shows
// it, with whole attribute runs and words and sentences that end.
class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit LineEditAccessible(QLineEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        QString text;
        if (type == QAccessible::Value && edit()->echoMode() != QLineEdit::NoEcho)
            text = shown();
        if (text.isEmpty())
            text = QAccessibleWidget::text(type);
        if (text.isEmpty() && type == QAccessible::Description)
            text = edit()->placeholderText();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !edit()->isReadOnly();
        state.readOnly = edit()->isReadOnly();
        state.selectableText = true;
        state.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        return state;
    }

    // Text
    QString text(int start, int end) const override
    {
        const QString all = shown();
        start = std::clamp(start, 0, int(all.size()));
        end = std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(shown().size()); }
    QString attributes(int, int* start, int* end) const override
    {
        return no_attributes(characterCount(), start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override
    {
        return text_piece(shown(), offset, boundary, Piece::before, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override
    {
        return text_piece(shown(), offset, boundary, Piece::at, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override
    {
        return text_piece(shown(), offset, boundary, Piece::after, start, end);
    }

    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || !edit()->hasSelectedText())
            return;
        *start = edit()->selectionStart();
        *end = edit()->selectionEnd();
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            edit()->setSelection(start, end - start);
    }

    // Measured with the field's font from where the insertion point stands
    // now, so it follows the field's scrolling; exact for text written left
    // to right, which is all the program's fields hold.
    QRect characterRect(int offset) const override
    {
        const QString all = shown();
        if (offset < 0 || offset >= all.size())
            return {};
        const QFontMetrics metrics(edit()->font());
        const QRect cursor = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int origin = cursor.x() - metrics.horizontalAdvance(all.left(cursorPosition()));
        const QPoint corner(origin + metrics.horizontalAdvance(all.left(offset)), cursor.y());
        return {edit()->mapToGlobal(corner),
                QSize(metrics.horizontalAdvance(all.mid(offset, 1)), cursor.height())};
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = edit()->mapFromGlobal(point);
        if (!edit()->rect().contains(local))
            return -1;
        return edit()->cursorPositionAt(local);
    }
    void scrollToSubstring(int start, int end) override
    {
        edit()->setCursorPosition(end);
        edit()->setCursorPosition(start);
    }

    // Editable text, as if typed: the field's edit signals follow.
    void deleteText(int start, int end) override
    {
        if (edit()->isReadOnly())
            return;
        edit()->setSelection(start, end - start);
        edit()->del();
    }
    void insertText(int offset, const QString& text) override
    {
        if (edit()->isReadOnly())
            return;
        edit()->setCursorPosition(offset);
        edit()->insert(text);
    }
    void replaceText(int start, int end, const QString& text) override
    {
        if (edit()->isReadOnly())
            return;
        edit()->setSelection(start, end - start);
        edit()->insert(text);
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
    // What the field shows: its text, or as many bullets for a password.
    QString shown() const { return edit()->displayText(); }
};

// A choice box that cannot be typed in (QComboBox): its name is its current
// choice, as in the toolkit's own interface, its one child the list it pops
// up; and its current choice is also its text, which is where a screen
// reader looks for the value of such a box. When the user changes the choice
// with the list closed, the box tells the new one, since neither a name
// change of a box nor its selection, which the toolkit does not offer, is
// spoken.
class ChoiceAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ChoiceAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox)
    {
        QObject::connect(box, &QComboBox::currentTextChanged, box, [box](const QString& choice) {
            if (box->hasFocus() && !box->view()->isVisible() && !choice.isEmpty())
                announce(box, choice);
        });
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Name || type == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const bool open = box()->view()->isVisible();
        state.expandable = true;
        state.expanded = open;
        state.collapsed = !open;
        state.hasPopup = true;
        return state;
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return {QAccessibleActionInterface::showMenuAction(),
                QAccessibleActionInterface::pressAction()};
    }
    void doAction(const QString& action) override
    {
        if (action != QAccessibleActionInterface::showMenuAction() &&
            action != QAccessibleActionInterface::pressAction())
            return QAccessibleWidget::doAction(action);
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    // Text: the current choice, read only.
    QString text(int start, int end) const override
    {
        const QString all = box()->currentText();
        start = std::clamp(start, 0, int(all.size()));
        end = std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(box()->currentText().size()); }
    QString attributes(int, int* start, int* end) const override
    {
        return no_attributes(characterCount(), start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override
    {
        return text_piece(box()->currentText(), offset, boundary, Piece::before, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override
    {
        return text_piece(box()->currentText(), offset, boundary, Piece::at, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override
    {
        return text_piece(box()->currentText(), offset, boundary, Piece::after, start, end);
    }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    int selectionCount() const override { return 0; }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

} // namespace

QString text_piece(const QString& text, int offset, QAccessible::TextBoundaryType boundary,
                   Piece which, int* start, int* end)
{
    const int length = int(text.size());
    *start = *end = -1;
    if (offset < 0 || offset > length)
        return {};
    // Only the text near the offset is looked at, however long the text is:
    // no piece is longer than spoken_length, so the few pieces around the
    // offset lie well inside this stretch, clear of its cut ends.
    constexpr int reach = 8 * spoken_length;
    const int from = std::max(0, offset - reach);
    const int to = std::min(length, offset + reach);
    QTextBoundaryFinder::BoundaryType type = QTextBoundaryFinder::Line;
    switch (boundary) {
    case QAccessible::CharBoundary:
        type = QTextBoundaryFinder::Grapheme;
        break;
    case QAccessible::WordBoundary:
        type = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        type = QTextBoundaryFinder::Sentence;
        break;
    default: // a line, a paragraph, the whole text: one line
        break;
    }
    const std::vector<int> bounds = piece_bounds(text, from, to, type);
    const int pieces = int(bounds.size()) - 1;
    // The piece that holds the offset; at the end of the text, none (the
    // index after the last).
    const int holding =
        int(std::upper_bound(bounds.begin(), bounds.end(), offset) - bounds.begin()) - 1;
    int index = holding;
    if (which == Piece::before)
        index = holding - 1;
    else if (which == Piece::after)
        index = holding + 1;
    else if (holding == pieces && boundary != QAccessible::CharBoundary)
        index = pieces - 1; // the word at the end is the last one
    if (index < 0 || index >= pieces)
        return {}; // nothing there: both bounds -1, as in the toolkit's own reading
    *start = bounds[index];
    *end = bounds[index + 1];
    return text.mid(*start, *end - *start);
}

QAccessibleInterface* text_accessible(const QString& class_name, QObject* object)
{
    if (class_name == QLatin1String("QLineEdit"))
        return new LineEditAccessible(static_cast<QLineEdit*>(object));
    if (class_name == QLatin1String("QComboBox")) {
        auto* box = static_cast<QComboBox*>(object);
        if (!box->isEditable())
            return new ChoiceAccessible(box);
    }
    return nullptr;
}
