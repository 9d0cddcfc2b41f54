// SPDX-License-Identifier: GPL-3.0-or-later
#include "longlineedit.h"

#include "accessibility.h"
#include "freememory.h"
#include "lineeditkeys.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

// QLineEdit's own space between its contents rectangle and its text.
constexpr int horizontal_margin = 2;
constexpr int vertical_margin = 1;

// Around the cursor, how much of the text an input method sees.
constexpr int surrounding_reach = 1024;

} // namespace

LongLineEdit::LongLineEdit(QWidget* parent) : QWidget(parent)
{
    // As QLineEdit sets itself up.
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    setBackgroundRole(QPalette::Base);
    setAttribute(Qt::WA_KeyCompression);
    setMouseTracking(true);
    setAttribute(Qt::WA_MacShowFocusRect);
    mouse_y_threshold = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
    window.set_font(font());

    connect(&line, &LineBuffer::changed, this, &LongLineEdit::changed);
    connect(&line, &LineBuffer::text_changed, this, &LongLineEdit::text_changed);
    connect(&line, &LineBuffer::cursor_moved, this, &LongLineEdit::cursor_moved);
    connect(&line, &LineBuffer::selection_changed, this, &LongLineEdit::selection_changed);
    connect(&line, &LineBuffer::preedit_commit_requested, this,
            [] { QGuiApplication::inputMethod()->commit(); });
    connect(&line, &LineBuffer::preedit_reset_requested, this,
            [] { QGuiApplication::inputMethod()->reset(); });
    connect(&line, &LineBuffer::preedit_changed, this, [this] {
        if (line.preedit().isEmpty())
            window.set_preedit_formats({});
        window.invalidate();
        update();
    });
}

LongLineEdit::~LongLineEdit() = default;

// ---------------------------------------------------------------------------
// Geometry

void LongLineEdit::init_style_option(QStyleOptionFrame* option) const
{
    option->initFrom(this);
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    option->features = QStyleOptionFrame::None;
}

QRect LongLineEdit::contents_rect() const
{
    QStyleOptionFrame option;
    init_style_option(&option);
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

QRect LongLineEdit::line_rect() const
{
    // As tall as the font, or as the text where that is taller (an emoji
    // from a fallback font).
    const QRect r = contents_rect();
    const int height = window.text_height();
    return {r.x() + horizontal_margin, r.y() + (r.height() - height + 1) / 2,
            r.width() - 2 * horizontal_margin, height};
}

int LongLineEdit::view_width() const { return std::max(1, line_rect().width()); }

bool LongLineEdit::reads_left_to_right() const
{
    // A line edit takes its keys' direction from its text; an empty one has
    // none, and no key moves in it.
    return !line.text().isEmpty() && !line.is_right_to_left();
}

int LongLineEdit::cursorPositionAt(const QPoint& pos) const
{
    const int local = pos.x() - (contents_rect().x() + horizontal_margin);
    return window.position_at(local, view_width(), QTextLine::CursorBetweenCharacters);
}

QRect LongLineEdit::cursorRect() const
{
    window.ensure(view_width());
    const int cursor_x = window.cursor_x();
    const int scroll = window.scroll_for(cursor_x, view_width());
    QStyleOptionFrame option;
    init_style_option(&option);
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, this);
    const QRect r = line_rect();
    const int height = qRound(window.layout().lineAt(0).height()) + 1;
    return {r.x() + cursor_x - scroll - LineWindow::caret_reach, r.y(),
            width + 2 * LineWindow::caret_reach - 1, height};
}

// ---------------------------------------------------------------------------
// What the buffer's changes do to the widget

void LongLineEdit::text_changed(bool by_user)
{
    window.text_changed();
    if (by_user) {
        edited = true;
        emit textEdited(line.text());
    }
    emit textChanged(line.text());
    update();
    updateMicroFocus();
}

void LongLineEdit::cursor_moved(int old_position, int new_position)
{
    update();
    emit cursorPositionChanged(old_position, new_position);
    updateMicroFocus();
    if (!hasSelectedText()) { // otherwise the selection event carries the cursor
        QAccessibleTextCursorEvent event(this, new_position);
        QAccessible::updateAccessibility(&event);
    }
}

bool LongLineEdit::cursor_shows_with_selection() const
{
    QStyleOptionFrame option;
    init_style_option(&option);
    return style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &option, this) != 0;
}

void LongLineEdit::selection_changed()
{
    if (line.preedit().isEmpty())
        set_cursor_visible(hasSelectedText() ? cursor_shows_with_selection() : hasFocus());
    update();
    emit selectionChanged();
    updateMicroFocus();
    // Coming to a field selects all its text. A screen reader reads a new
    // selection out whole, besides telling the field when it takes the focus
    // ("selected" included); so a text too long to be read out is left to
    // the field's own presentation, which tells its length and beginning.
    if (selecting_on_focus && line.size() > spoken_length)
        return;
    QAccessibleTextSelectionEvent event(this, selectionStart(), selectionEnd());
    event.setCursorPosition(line.cursor());
    QAccessible::updateAccessibility(&event);
}

// A screen reader learns of a change by the part that changed: one typed
// character is one character, however long the text.
void LongLineEdit::changed(int position, const QString& removed, const QString& inserted)
{
    window.note_change(position, removed, inserted);
    give_back_freed_memory(removed.size() + inserted.size());
    if (!QAccessible::isActive() || (removed.isEmpty() && inserted.isEmpty()))
        return;
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(this, position, inserted);
        event.setCursorPosition(line.cursor());
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, position, removed);
        event.setCursorPosition(line.cursor());
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(this, position, removed, inserted);
        event.setCursorPosition(line.cursor());
        QAccessible::updateAccessibility(&event);
    }
}

// ---------------------------------------------------------------------------
// The clipboard

void LongLineEdit::clear()
{
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
    line.clear();
}

void LongLineEdit::cut()
{
    if (hasSelectedText()) {
        copy();
        del();
    }
}

void LongLineEdit::copy_to(QClipboard::Mode mode) const
{
    const QString selected = selectedText();
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected, mode);
}

void LongLineEdit::paste_from(QClipboard::Mode mode)
{
    line.paste(QGuiApplication::clipboard()->text(mode));
}

void LongLineEdit::delete_selected()
{
    if (!hasSelectedText())
        return;
    QGuiApplication::inputMethod()->reset();
    line.remove_selection();
}

// ---------------------------------------------------------------------------
// The cursor's blink

void LongLineEdit::update_cursor_blinking()
{
    if (blink_timer != 0) {
        killTimer(blink_timer);
        blink_timer = 0;
    }
    if (blinking) {
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        if (flash >= 2)
            blink_timer = startTimer(flash / 2);
    }
    blink_on = true;
    update(cursorRect());
}

void LongLineEdit::set_blinking(bool enabled)
{
    if (blinking == enabled)
        return;
    blinking = enabled;
    update_cursor_blinking();
}

void LongLineEdit::set_cursor_visible(bool visible)
{
    if (cursor_visible == visible)
        return;
    cursor_visible = visible;
    update(cursorRect());
}

void LongLineEdit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == blink_timer) {
        // Only the cursor's rectangle: found in the window, not the text.
        blink_on = !blink_on;
        update(cursorRect());
    } else if (event->timerId() == triple_click_timer.timerId()) {
        triple_click_timer.stop();
    } else {
        QWidget::timerEvent(event);
    }
}

// ---------------------------------------------------------------------------
// Events

QSize LongLineEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(font());
    const int icon_size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int h = std::max(fm.height(), std::max(14, icon_size - 2)) + 2 * vertical_margin;
    const int w = fm.horizontalAdvance(u'x') * 17 + 2 * horizontal_margin;
    QStyleOptionFrame option;
    init_style_option(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

QSize LongLineEdit::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    const int h = fm.height() + std::max(2 * vertical_margin, fm.leading());
    const int w = fm.maxWidth() + 2 * horizontal_margin;
    QStyleOptionFrame option;
    init_style_option(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

void LongLineEdit::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    QStyleOptionFrame panel;
    init_style_option(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    painter.setClipRect(contents);

    window.ensure(view_width());
    const int cursor_x = window.cursor_x();
    const int scroll = window.scroll_for(cursor_x, view_width());
    window.remember_scroll(scroll);

    const QFontMetrics fm = fontMetrics();
    const QRect r = line_rect();
    // The baseline stays where QLineEdit keeps it.
    const QPoint top_left = r.topLeft() - QPoint(scroll, window.ascent() - fm.ascent());
    const QPalette& colours = palette();
    painter.setPen(colours.text().color());

    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        const int from = std::max(line.selection_start(), window.start());
        const int to = std::min(line.selection_end(), window.end());
        if (from < to) {
            QTextLayout::FormatRange range;
            range.start = window.to_layout(from);
            range.length = window.to_layout(to) - range.start;
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            selections.append(range);
        }
    }
    window.layout().draw(&painter, top_left, selections, contents);
    if (cursor_visible && blink_on && !hide_cursor) {
        const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel, this);
        const int preedit_shift = line.preedit().isEmpty() ? 0 : line.preedit_cursor();
        window.layout().drawCursor(&painter, top_left,
                                   window.to_layout(line.cursor()) + preedit_shift, width);
    }
}

bool LongLineEdit::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        handle_shortcut_override(static_cast<QKeyEvent*>(event));
        break;
    case QEvent::KeyRelease:
        update_cursor_blinking();
        break;
    case QEvent::ContextMenu:
        if (!line.preedit().isEmpty())
            return true;
        break;
    case QEvent::WindowActivate:
        QTimer::singleShot(0, this, [this] {
            if (!hasFocus() && hasSelectedText())
                deselect();
        });
        break;
    case QEvent::Show:
        if (hasFocus()) {
            set_blinking(true);
            if ((!hasSelectedText() && line.preedit().isEmpty()) || cursor_shows_with_selection())
                set_cursor_visible(true);
        }
        break;
    case QEvent::StyleChange:
        mouse_y_threshold = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
        window.invalidate();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void LongLineEdit::handle_shortcut_override(QKeyEvent* event)
{
    if (taken_before_shortcuts(event))
        event->accept();
}

void LongLineEdit::keyPressEvent(QKeyEvent* event)
{
    process_key(event);
    if (event->isAccepted())
        update_cursor_blinking();
}

bool LongLineEdit::take_standard_key(QKeyEvent* event)
{
    // The standard keys of a line edit, in the order QLineEdit tries them.
    using Action = void (*)(LongLineEdit*, QKeyEvent*);
    struct Binding {
        QKeySequence::StandardKey key;
        Action action;
    };
    static constexpr auto forward = [](LongLineEdit* e) {
        return e->reads_left_to_right() ? 1 : -1;
    };
    static constexpr auto word = [](LongLineEdit* e, bool ahead, bool mark) {
        if (ahead == e->reads_left_to_right())
            e->cursorWordForward(mark);
        else
            e->cursorWordBackward(mark);
    };
    static constexpr auto delete_line = [](LongLineEdit* e, int from) {
        e->setSelection(from, e->line.size());
        e->copy();
        e->del();
    };
    static const Binding bindings[] = {
        {QKeySequence::Undo, [](LongLineEdit* e, QKeyEvent*) { e->undo(); }},
        {QKeySequence::Redo, [](LongLineEdit* e, QKeyEvent*) { e->redo(); }},
        {QKeySequence::SelectAll, [](LongLineEdit* e, QKeyEvent*) { e->selectAll(); }},
        {QKeySequence::Copy, [](LongLineEdit* e, QKeyEvent*) { e->copy(); }},
        {QKeySequence::Paste,
         [](LongLineEdit* e, QKeyEvent* k) {
             // Ctrl+Shift+Insert pastes the X11 primary selection (every
             // desktop this program runs on keeps the X11 key bindings).
             const bool primary =
                 k->modifiers() == (Qt::CTRL | Qt::SHIFT) && k->key() == Qt::Key_Insert;
             e->paste_from(primary ? QClipboard::Selection : QClipboard::Clipboard);
         }},
        {QKeySequence::Cut, [](LongLineEdit* e, QKeyEvent*) { e->cut(); }},
        {QKeySequence::DeleteEndOfLine,
         [](LongLineEdit* e, QKeyEvent*) { delete_line(e, e->line.cursor()); }},
        {QKeySequence::MoveToStartOfLine, [](LongLineEdit* e, QKeyEvent*) { e->home(false); }},
        {QKeySequence::MoveToStartOfBlock, [](LongLineEdit* e, QKeyEvent*) { e->home(false); }},
        {QKeySequence::MoveToEndOfLine, [](LongLineEdit* e, QKeyEvent*) { e->end(false); }},
        {QKeySequence::MoveToEndOfBlock, [](LongLineEdit* e, QKeyEvent*) { e->end(false); }},
        {QKeySequence::SelectStartOfLine, [](LongLineEdit* e, QKeyEvent*) { e->home(true); }},
        {QKeySequence::SelectStartOfBlock, [](LongLineEdit* e, QKeyEvent*) { e->home(true); }},
        {QKeySequence::SelectEndOfLine, [](LongLineEdit* e, QKeyEvent*) { e->end(true); }},
        {QKeySequence::SelectEndOfBlock, [](LongLineEdit* e, QKeyEvent*) { e->end(true); }},
        {QKeySequence::MoveToNextChar,
         [](LongLineEdit* e, QKeyEvent*) {
             // With a selection, the arrow goes to its end.
             if (e->hasSelectedText())
                 e->line.move_cursor(e->line.selection_end(), false);
             else
                 e->cursorForward(false, forward(e));
         }},
        {QKeySequence::SelectNextChar,
         [](LongLineEdit* e, QKeyEvent*) { e->cursorForward(true, forward(e)); }},
        {QKeySequence::MoveToPreviousChar,
         [](LongLineEdit* e, QKeyEvent*) {
             if (e->hasSelectedText())
                 e->line.move_cursor(e->line.selection_start(), false);
             else
                 e->cursorForward(false, -forward(e));
         }},
        {QKeySequence::SelectPreviousChar,
         [](LongLineEdit* e, QKeyEvent*) { e->cursorForward(true, -forward(e)); }},
        {QKeySequence::MoveToNextWord, [](LongLineEdit* e, QKeyEvent*) { word(e, true, false); }},
        {QKeySequence::MoveToPreviousWord,
         [](LongLineEdit* e, QKeyEvent*) { word(e, false, false); }},
        {QKeySequence::SelectNextWord, [](LongLineEdit* e, QKeyEvent*) { word(e, true, true); }},
        {QKeySequence::SelectPreviousWord,
         [](LongLineEdit* e, QKeyEvent*) { word(e, false, true); }},
        {QKeySequence::Delete, [](LongLineEdit* e, QKeyEvent*) { e->del(); }},
        {QKeySequence::DeleteEndOfWord,
         [](LongLineEdit* e, QKeyEvent*) { e->line.delete_word(true); }},
        {QKeySequence::DeleteStartOfWord,
         [](LongLineEdit* e, QKeyEvent*) { e->line.delete_word(false); }},
        {QKeySequence::DeleteCompleteLine, [](LongLineEdit* e, QKeyEvent*) { delete_line(e, 0); }},
    };
    for (const Binding& binding : bindings) {
        if (event->matches(binding.key)) {
            binding.action(this, event);
            return true;
        }
    }
    return false;
}

void LongLineEdit::process_key(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
        QInputMethod* input_method = QGuiApplication::inputMethod();
        input_method->commit();
        input_method->hide();
        emit returnPressed();
        emit editingFinished();
        event->ignore();
        return;
    }

    bool known = take_standard_key(event);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!known && event->key() == Qt::Key_Backspace) {
        known = true;
        if (modifiers & Qt::ControlModifier)
            line.delete_word(false);
        else
            backspace();
    }
    // Ctrl with Up or Down (Shift too) moves nothing in one line, but is a
    // line edit's key all the same: the selection goes to the primary one.
    if (!known && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) &&
        (modifiers & ~Qt::ShiftModifier) == Qt::ControlModifier)
        known = true;
    if (!known) {
        if (types_text(event)) {
            insert(event->text());
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    if (QGuiApplication::clipboard()->supportsSelection())
        copy_to(QClipboard::Selection);
    event->accept();
}

void LongLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    LineBuffer::InputMethodEdit edit;
    edit.commit = event->commitString();
    edit.replacement_start = event->replacementStart();
    edit.replacement_length = event->replacementLength();
    edit.preedit = event->preeditString();
    edit.preedit_cursor = static_cast<int>(edit.preedit.size());
    hide_cursor = false;
    QList<QTextLayout::FormatRange> formats;
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            edit.preedit_cursor = a.start;
            hide_cursor = a.length == 0;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (format.isValid()) {
                QTextLayout::FormatRange range;
                range.start = a.start;
                range.length = a.length;
                range.format = format;
                formats.append(range);
            }
        } else if (a.type == QInputMethodEvent::Selection) {
            edit.sets_selection = true;
            edit.selection_start = a.start;
            edit.selection_length = a.length;
        }
    }
    window.set_preedit_formats(formats);
    line.input_method_edit(edit);
    updateMicroFocus();
}

QVariant LongLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The text around the cursor, not all of it: an input method asks on
    // every move of the cursor.
    const int cursor = line.cursor();
    const int from = std::max(0, cursor - surrounding_reach);
    const int to = std::min(line.size(), cursor + surrounding_reach);
    switch (query) {
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        return cursorRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return cursor - from;
    case Qt::ImSurroundingText:
        return line.text().mid(from, to - from);
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImMaximumTextLength:
        return INT_MAX;
    case Qt::ImAnchorPosition:
        return std::clamp(line.anchor(), from, to) - from;
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void LongLineEdit::mousePressEvent(QMouseEvent* event)
{
    mouse_press_pos = event->position().toPoint();
    if (!line.preedit().isEmpty()) {
        const int offset = cursorPositionAt(mouse_press_pos) - line.cursor();
        if (offset >= 0 && offset <= line.preedit().size())
            return;
    }
    if (event->button() == Qt::RightButton)
        return;
    if (triple_click_timer.isActive() &&
        (mouse_press_pos - triple_click).manhattanLength() < QApplication::startDragDistance()) {
        selectAll();
        return;
    }
    const bool mark = event->modifiers().testFlag(Qt::ShiftModifier);
    line.move_cursor(cursorPositionAt(mouse_press_pos), mark);
}

void LongLineEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    if (mouse_y_threshold > 0 && pos.y() > mouse_press_pos.y() + mouse_y_threshold) {
        end(true);
    } else if (mouse_y_threshold > 0 && pos.y() + mouse_y_threshold < mouse_press_pos.y()) {
        home(true);
    } else if (!line.preedit().isEmpty()) {
        const int start = cursorPositionAt(mouse_press_pos);
        const int current = cursorPositionAt(pos);
        if (start != current)
            setSelection(start, current - start);
    } else {
        // Beyond either edge the cursor goes past the view, which then
        // scrolls to it: dragging scrolls.
        line.move_cursor(cursorPositionAt(pos), true);
    }
}

void LongLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (!line.preedit().isEmpty()) {
        const int offset = cursorPositionAt(event->position().toPoint()) - line.cursor();
        if (offset >= 0 && offset <= line.preedit().size()) {
            QGuiApplication::inputMethod()->invokeAction(QInputMethod::Click, offset);
            return;
        }
    }
    if (QGuiApplication::clipboard()->supportsSelection()) {
        if (event->button() == Qt::LeftButton) {
            copy_to(QClipboard::Selection);
        } else if (event->button() == Qt::MiddleButton) {
            deselect();
            paste_from(QClipboard::Selection);
        }
    }
}

void LongLineEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    int position = cursorPositionAt(event->position().toPoint());
    if (!line.preedit().isEmpty()) {
        const int preedit_at = line.cursor();
        const int in_preedit = position - preedit_at;
        const int preedit_length = static_cast<int>(line.preedit().size());
        const int length_before = line.size();
        line.commit_preedit();
        const int grown = line.size() - length_before;
        if (in_preedit >= 0 && in_preedit <= preedit_length)
            position = grown == 0 ? -1 : std::clamp(position, preedit_at, preedit_at + grown);
        else if (position > preedit_at)
            position += grown - preedit_length;
    }
    if (position >= 0)
        line.select_word_at(position);
    triple_click_timer.start(QApplication::doubleClickInterval(), this);
    triple_click = event->position().toPoint();
}

void LongLineEdit::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason) &&
        !hasSelectedText()) {
        selecting_on_focus = true;
        selectAll();
        selecting_on_focus = false;
    }
    set_blinking(true);
    if ((!hasSelectedText() && line.preedit().isEmpty()) || cursor_shows_with_selection())
        set_cursor_visible(true);
    update();
}

void LongLineEdit::focusOutEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        deselect();
    set_cursor_visible(false);
    set_blinking(false);
    if (reason != Qt::PopupFocusReason ||
        !(QApplication::activePopupWidget() &&
          QApplication::activePopupWidget()->parentWidget() == this)) {
        if (edited) {
            edited = false;
            emit editingFinished();
        }
    }
    QWidget::focusOutEvent(event);
}

QMenu* LongLineEdit::createStandardContextMenu()
{
    // QLineEdit's menu, in its words (and so in its translations).
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    auto add = [&](const char* text, const QString& shortcut, bool enabled, const char* icon,
                   auto action) {
        QAction* item = menu->addAction(QLineEdit::tr(text) + shortcut);
        item->setEnabled(enabled);
        const QIcon themed = QIcon::fromTheme(QLatin1String(icon));
        if (!themed.isNull())
            item->setIcon(themed);
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    add("&Undo", shortcut_text(QKeySequence::Undo), isUndoAvailable(), "edit-undo",
        [this] { undo(); });
    add("&Redo", shortcut_text(QKeySequence::Redo), isRedoAvailable(), "edit-redo",
        [this] { redo(); });
    menu->addSeparator();
    add("Cu&t", shortcut_text(QKeySequence::Cut), hasSelectedText(), "edit-cut", [this] { cut(); });
    add("&Copy", shortcut_text(QKeySequence::Copy), hasSelectedText(), "edit-copy",
        [this] { copy(); });
    add("&Paste", shortcut_text(QKeySequence::Paste),
        !QGuiApplication::clipboard()->text().isEmpty(), "edit-paste", [this] { paste(); });
    add("Delete", QString(), hasSelectedText(), "edit-delete", [this] { delete_selected(); });
    menu->addSeparator();
    const bool all_selected =
        hasSelectedText() && line.selection_start() == 0 && line.selection_end() == line.size();
    add("Select All", shortcut_text(QKeySequence::SelectAll),
        !line.text().isEmpty() && !all_selected, "edit-select-all", [this] { selectAll(); });
    return menu;
}

void LongLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LongLineEdit::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
        window.set_font(font());
        update();
        break;
    case QEvent::ActivationChange:
        if (!palette().isEqual(QPalette::Active, QPalette::Inactive))
            update();
        break;
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        window.invalidate();
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}
