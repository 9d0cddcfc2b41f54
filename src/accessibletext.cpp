// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibletext.h"

#include "accessibility.h"
#include "longlineedit.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Where a field keeps, while it does not have the focus, the selection it
// had when the focus left it, and the length of its text then.
constexpr const char* held_selection_property = "kestrune_held_selection";

// Where the field of an editable choice box keeps the selection that the
// focus made when it came to the box (see FocusAndSelection).
constexpr const char* focus_selection_property = "kestrune_focus_selection";

// Where a field keeps the text that was refused (mark_refused).
constexpr const char* refused_text_property = "kestrune_refused_text";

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

// The stretch [start, end) of a text, as a text interface gives it to a
// screen reader: as it is when it can be said at once; a longer one told by
// its length and beginning (spoken_text). A screen reader asks for the text
// between the old and the new insertion point after a second word move in a
// row, and for the whole selection when it grows, and says all it is given:
// a number of a million digits, read in the time a key press allows, would
// hold the screen reader for seconds.
QString text_stretch(const QString& text, int start, int end)
{
    const int length = int(text.size());
    if (end < 0)
        end = length;
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    if (end - start > spoken_stretch)
        return spoken_text(text.mid(start, end - start));
    return text.mid(start, end - start);
}

// What the text interface needs of a one-line field, whatever its kind: the
// form's QLineEdits and the long field have the same functions under the
// same names, but no common class.
class FieldAdapter {
public:
    virtual ~FieldAdapter() = default;
    virtual QWidget* widget() const = 0;
    // What the field shows: its text, or as many bullets for a password.
    virtual QString shown() const = 0;
    virtual void set_text(const QString& text) = 0;
    virtual bool read_only() const = 0;
    virtual bool password() const = 0;
    virtual int cursor() const = 0;
    // Moves the insertion point, and drops the selection.
    virtual void set_cursor(int position) = 0;
    virtual bool has_selection() const = 0;
    virtual int selection_start() const = 0;
    virtual int selection_end() const = 0;
    virtual void select(int start, int length) = 0;
    virtual void deselect() = 0;
    // As typed: over the selection, or at the insertion point.
    virtual void insert(const QString& text) = 0;
    virtual void delete_selection() = 0;
    // The position between characters nearest to a point of the widget.
    virtual int position_at(const QPoint& point) const = 0;
};

template <class Edit> class FieldOf : public FieldAdapter {
public:
    explicit FieldOf(Edit* edit) : edit(edit) {}

    QWidget* widget() const override { return edit; }
    QString shown() const override
    {
        if constexpr (std::is_same_v<Edit, QLineEdit>)
            return edit->echoMode() == QLineEdit::NoEcho ? QString() : edit->displayText();
        else
            return edit->text();
    }
    void set_text(const QString& text) override { edit->setText(text); }
    bool read_only() const override
    {
        if constexpr (std::is_same_v<Edit, QLineEdit>)
            return edit->isReadOnly();
        else
            return false;
    }
    bool password() const override
    {
        if constexpr (std::is_same_v<Edit, QLineEdit>)
            return edit->echoMode() != QLineEdit::Normal;
        else
            return false;
    }
    int cursor() const override { return edit->cursorPosition(); }
    void set_cursor(int position) override
    {
        edit->deselect();
        edit->setCursorPosition(position);
    }
    bool has_selection() const override { return edit->hasSelectedText(); }
    int selection_start() const override { return edit->selectionStart(); }
    int selection_end() const override { return edit->selectionEnd(); }
    void select(int start, int length) override { edit->setSelection(start, length); }
    void deselect() override { edit->deselect(); }
    void insert(const QString& text) override { edit->insert(text); }
    void delete_selection() override { edit->del(); }
    int position_at(const QPoint& point) const override { return edit->cursorPositionAt(point); }

private:
    Edit* edit;
};

// A single-line text field (a QLineEdit or the long field), read with whole
// attribute runs and in pieces that end, and edited at the offsets it is
// given, as if typed.
class FieldAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    explicit FieldAccessible(std::unique_ptr<FieldAdapter> adapter)
        : QAccessibleWidget(adapter->widget(), QAccessible::EditableText), field(std::move(adapter))
    {
        addControllingSignal(QStringLiteral("returnPressed()"));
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
        const QString all = field->shown();
        QString text;
        if (type == QAccessible::Value)
            text = all;
        if (text.isEmpty())
            text = QAccessibleWidget::text(type);
        if (type != QAccessible::Description)
            return text;
        if (text.isEmpty())
            if (auto* edit = qobject_cast<QLineEdit*>(widget()))
                text = edit->placeholderText();
        // A text too long to be read out is told by its length and beginning
        // first, where a screen reader looks when the user comes to the field;
        // a refused text by why it was refused.
        if (all.size() > spoken_length)
            text = spoken_text(all) + (text.isEmpty() ? QString() : "; " + text);
        const QVariantList refused = widget()->property(refused_text_property).toList();
        if (refused.size() == 2 && refused[0].toString() == all)
            text = refused[1].toString() + (text.isEmpty() ? QString() : "; " + text);
        return text;
    }
    void setText(QAccessible::Text type, const QString& text) override
    {
        if (type != QAccessible::Value)
            return QAccessibleWidget::setText(type, text);
        if (!field->read_only())
            field->set_text(text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !field->read_only();
        state.readOnly = field->read_only();
        state.selectableText = true;
        state.passwordEdit = field->password();
        // The field of an editable choice box: the box is what has the focus,
        // as the toolkit tells a screen reader. A field that said it had the
        // focus too would have the box's own filling of it with a choice
        // from its list heard a second time ("4." and then "4").
        if (auto* box = qobject_cast<QComboBox*>(widget()->parentWidget());
            box && box->lineEdit() == widget())
            state.focused = false;
        return state;
    }

    // Text
    QString text(int start, int end) const override
    {
        return text_stretch(field->shown(), start, end);
    }
    int characterCount() const override { return int(field->shown().size()); }
    QString attributes(int, int* start, int* end) const override
    {
        return no_attributes(characterCount(), start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override
    {
        return text_piece(field->shown(), offset, boundary, Piece::before, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override
    {
        return text_piece(field->shown(), offset, boundary, Piece::at, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override
    {
        return text_piece(field->shown(), offset, boundary, Piece::after, start, end);
    }

    int cursorPosition() const override { return field->cursor(); }
    void setCursorPosition(int position) override
    {
        field->set_cursor(std::clamp(position, 0, characterCount()));
    }
    int selectionCount() const override
    {
        int start = 0;
        int end = 0;
        return reported_selection(&start, &end) ? 1 : 0;
    }
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || !reported_selection(start, end))
            *start = *end = 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            field->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        const auto [from, to] = span(start, end);
        field->select(from, to - from);
    }

    // Measured with the field's font from the insertion point, which is the
    // middle of the field's caret rectangle, so it follows the field's
    // scrolling; exact for text written left to right, which is all the
    // program's fields hold. A character far from the insertion point lies
    // well outside the field and is not measured.
    QRect characterRect(int offset) const override
    {
        const QString all = field->shown();
        const int here = field->cursor();
        if (offset < 0 || offset >= all.size() || std::abs(offset - here) > measured_reach)
            return {};
        QWidget* edit = widget();
        const QFontMetrics metrics(edit->font());
        const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int caret_x = caret.x() + caret.width() / 2;
        const int from = std::min(offset, here);
        const int between = metrics.horizontalAdvance(all.mid(from, std::max(offset, here) - from));
        const int x = offset < here ? caret_x - between : caret_x + between;
        const int width = metrics.horizontalAdvance(all.mid(
            offset, offset + 1 < all.size() && all.at(offset + 1).isLowSurrogate() ? 2 : 1));
        return {edit->mapToGlobal(QPoint(x, caret.y())), QSize(width, metrics.height())};
    }
    // The character under the point, or -1 where there is none (outside the
    // field, beside the text).
    int offsetAtPoint(const QPoint& point) const override
    {
        QWidget* edit = widget();
        if (!edit->rect().contains(edit->mapFromGlobal(point)))
            return -1;
        const int position = field->position_at(edit->mapFromGlobal(point));
        for (int offset : {position - 1, position})
            if (characterRect(offset).contains(point))
                return offset;
        return -1;
    }
    void scrollToSubstring(int start, int end) override
    {
        field->set_cursor(std::clamp(end, 0, characterCount()));
        field->set_cursor(std::clamp(start, 0, characterCount()));
    }

    // Editable text, as if typed at the offsets given: the field's edit
    // signals follow. The stretch between two offsets is the same in either
    // order; an offset past the end is the end, and a negative end too, as
    // the AT-SPI interface reads it.
    void deleteText(int start, int end) override
    {
        const auto [from, to] = span(start, end);
        if (field->read_only() || from == to)
            return;
        field->select(from, to - from);
        field->delete_selection();
    }
    void insertText(int offset, const QString& text) override
    {
        if (field->read_only())
            return;
        field->set_cursor(std::clamp(offset, 0, characterCount()));
        field->insert(text);
    }
    void replaceText(int start, int end, const QString& text) override
    {
        if (field->read_only())
            return;
        const auto [from, to] = span(start, end);
        if (to > from)
            field->select(from, to - from);
        else
            field->set_cursor(from);
        field->insert(text);
    }

private:
    // The selection a screen reader is told of: the field's own, or while
    // the field does not have the focus, the one it had when the focus left
    // it (see FocusAndSelection).
    bool reported_selection(int* start, int* end) const
    {
        if (field->has_selection()) {
            *start = field->selection_start();
            *end = field->selection_end();
            const QVariantList by_focus = widget()->property(focus_selection_property).toList();
            return !(by_focus.size() == 2 && by_focus[0].toInt() == *start &&
                     by_focus[1].toInt() == *end);
        }
        const QVariantList held = widget()->property(held_selection_property).toList();
        if (widget()->hasFocus() || held.size() != 3 || held[2].toInt() != characterCount())
            return false;
        *start = held[0].toInt();
        *end = held[1].toInt();
        return true;
    }

    // How far from the insertion point a character is measured.
    static constexpr int measured_reach = 4096;

    std::pair<int, int> span(int start, int end) const
    {
        const int length = characterCount();
        if (end < 0)
            end = length;
        start = std::clamp(start, 0, length);
        end = std::clamp(end, 0, length);
        return std::minmax(start, end);
    }

    std::unique_ptr<FieldAdapter> field;
};

// Whether a key pressed on a choice box is being handled: a choice made in
// the opened list is said by the box itself when the focus comes back to it,
// so only a choice that a key makes with the list closed is announced.
class KeyOnBox : public QObject {
public:
    explicit KeyOnBox(QComboBox* box) : QObject(box) { box->installEventFilter(this); }
    bool pressing = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::Wheel) {
            pressing = true;
            QMetaObject::invokeMethod(
                this, [this] { pressing = false; }, Qt::QueuedConnection);
        }
        return false;
    }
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
        auto* keys = new KeyOnBox(box);
        QObject::connect(box, &QComboBox::currentTextChanged, box,
                         [box, keys](const QString& choice) {
                             if (keys->pressing && box->hasFocus() && !box->view()->isVisible() &&
                                 !choice.isEmpty())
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

// A field selects its whole text when Tab brings the focus to it, and drops
// its selection when the focus leaves, each time before the toolkit tells of
// the focus; a screen reader that hears the selection change first says it,
// and then the field with its selection ("12+3", "selected", "Expression
// text.", "12+3 selected."), and on leaving "Text unselected." before the
// next control. So a field's text interface goes on reporting, while the
// field does not have the focus, the selection it had when the focus left
// (while its text keeps its length): leaving changes nothing a screen reader
// hears, and coming back to the same selection neither. And where the
// selection is new, the field tells its selection again once the focus has
// come: a screen reader takes the later of two selection changes of one
// object for both, and by then it has said the field with its selection.
class FocusAndSelection : public QObject {
public:
    using QObject::QObject;

private:
    // An editable choice box hands the focus to its field itself, unseen by
    // this filter, and the field selects its text; a screen reader, which
    // says the box and not its field when the box takes the focus, would
    // hear that selection besides ("2", "selected", "Pen Width editable
    // combo box. 2."). So the field does not report the selection that the
    // focus made, as long as it stands.
    static void note_focus_selection(QLineEdit* field)
    {
        field->setProperty(focus_selection_property, QVariant());
        QMetaObject::invokeMethod(
            field,
            [field] {
                if (field->hasSelectedText())
                    field->setProperty(
                        focus_selection_property,
                        QVariantList{field->selectionStart(), field->selectionEnd()});
            },
            Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::FocusIn && type != QEvent::FocusOut)
            return false;
        if (auto* box = qobject_cast<QComboBox*>(watched)) {
            if (type == QEvent::FocusIn && box->lineEdit())
                note_focus_selection(box->lineEdit());
            return false;
        }
        if (!(qobject_cast<QLineEdit*>(watched) || qobject_cast<LongLineEdit*>(watched)))
            return false;
        auto* field = static_cast<QWidget*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (type == QEvent::FocusOut) {
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                return false;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
            QAccessibleTextInterface* text = iface ? iface->textInterface() : nullptr;
            if (!text || text->selectionCount() == 0) {
                field->setProperty(held_selection_property, QVariant());
                return false;
            }
            int start = 0;
            int end = 0;
            text->selection(0, &start, &end);
            field->setProperty(held_selection_property,
                               QVariantList{start, end, text->characterCount()});
            return false;
        }
        field->setProperty(held_selection_property, QVariant());
        if (QAccessible::isActive())
            QMetaObject::invokeMethod(
                field,
                [field] {
                    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
                    QAccessibleTextInterface* text = iface ? iface->textInterface() : nullptr;
                    if (!field->hasFocus() || !text || text->selectionCount() == 0)
                        return;
                    int start = 0;
                    int end = 0;
                    text->selection(0, &start, &end);
                    QAccessibleTextSelectionEvent told(field, start, end);
                    told.setCursorPosition(text->cursorPosition());
                    QAccessible::updateAccessibility(&told);
                },
                Qt::QueuedConnection);
        return false;
    }
};

} // namespace

void mark_refused(QWidget* field, const QString& why)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        field->setProperty(refused_text_property,
                           QVariantList{FieldOf<QLineEdit>(line).shown(), why});
    else if (auto* long_field = qobject_cast<LongLineEdit*>(field))
        field->setProperty(refused_text_property,
                           QVariantList{FieldOf<LongLineEdit>(long_field).shown(), why});
}

void keep_selection_over_focus_changes()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new FocusAndSelection(qApp));
}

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
    // A line too long to be said at once, which is a whole text, is given as
    // no text at the offset: a screen reader says the line of a field when
    // the user comes to it, and a piece of it would be heard as the whole
    // (the last digits of a number, "selected"); it says the field's
    // description, which tells such a text by its length and beginning.
    // (It reads what it says again by offsets, so the line cannot be told
    // in other words than its own characters.)
    if (type == QTextBoundaryFinder::Line && length > spoken_length) {
        if (which != Piece::at)
            return {};
        *start = *end = offset;
        return {};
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
        return new FieldAccessible(
            std::make_unique<FieldOf<QLineEdit>>(static_cast<QLineEdit*>(object)));
    if (class_name == QLatin1String("LongLineEdit"))
        return new FieldAccessible(
            std::make_unique<FieldOf<LongLineEdit>>(static_cast<LongLineEdit*>(object)));
    if (class_name == QLatin1String("QComboBox")) {
        auto* box = static_cast<QComboBox*>(object);
        if (!box->isEditable())
            return new ChoiceAccessible(box);
    }
    return nullptr;
}
