// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A one-line text field for texts of any length: the calculator's display,
// which may hold a result of a million digits, and the plotter's number list.
//
// QLineEdit lays out its whole text again on every change and walks every
// glyph when it paints, asks the whole layout where the cursor is on every
// blink, and holds some 44 bytes of layout per character: at a million
// characters a keystroke costs over 100 ms, an idle focused field with
// 10 MB keeps a core busy, and showing a large result can run the program out
// of memory. This field keeps the whole text as its value, exactly as a
// QLineEdit does, but lays out and paints only a window of it around the
// insertion point, a few widths of the field wide. A keystroke then costs the
// window plus the edit of the text itself, whatever the length.
//
// It behaves as a QLineEdit does where a user can tell: the same look (the
// style's line-edit panel and focus frame), insertion point, horizontal
// scrolling, keys, mouse selection, double and triple clicks, clipboard and
// X11 primary selection, undo and redo in the same steps, context menu and
// input methods; its public functions and signals carry QLineEdit's names.
// It reports each change to a screen reader by the part that changed, not by
// the old and the new whole text; its accessible interface is the program's
// one for every text field (accessibletext.h).

#include <QBasicTimer>
#include <QClipboard>
#include <QPoint>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include "linebuffer.h"
#include "linewindow.h"

class QMenu;
class QStyleOptionFrame;

// The widget of the field: it turns keys, clicks and input-method events
// into calls on its buffer (linebuffer.h), and paints the window of the text
// laid out around the cursor (linewindow.h).
class LongLineEdit : public QWidget {
    Q_OBJECT
public:
    explicit LongLineEdit(QWidget* parent = nullptr);
    ~LongLineEdit() override;

    // The text and its editing, for whoever needs the text and not the widget.
    LineBuffer& buffer() { return line; }
    const LineBuffer& buffer() const { return line; }

    // The value: the whole text, shared with the program.
    QString text() const { return line.text(); }
    void setText(const QString& text) { line.set_text(text); }
    void clear();

    int cursorPosition() const { return line.cursor(); }
    void setCursorPosition(int position) { line.set_cursor_position(position); }
    // The position between characters nearest to `pos`, in widget pixels.
    int cursorPositionAt(const QPoint& pos) const;
    QRect cursorRect() const;

    bool hasSelectedText() const { return line.has_selection(); }
    QString selectedText() const { return line.selected_text(); }
    int selectionStart() const { return hasSelectedText() ? line.selection_start() : -1; }
    int selectionEnd() const { return hasSelectedText() ? line.selection_end() : -1; }
    int selectionLength() const
    {
        return hasSelectedText() ? selectionEnd() - selectionStart() : -1;
    }
    void setSelection(int start, int length) { line.set_selection(start, length); }
    void selectAll() { line.select_all(); }
    void deselect() { line.deselect(); }

    void insert(const QString& text) { line.insert(text); }
    void backspace() { line.backspace(); }
    void del() { line.del(); }
    void home(bool mark) { line.home(mark); }
    void end(bool mark) { line.end(mark); }
    void cursorForward(bool mark, int steps = 1) { line.cursor_forward(mark, steps); }
    void cursorBackward(bool mark, int steps = 1) { line.cursor_forward(mark, -steps); }
    void cursorWordForward(bool mark) { line.cursor_word_forward(mark); }
    void cursorWordBackward(bool mark) { line.cursor_word_backward(mark); }

    void undo() { line.undo(); }
    void redo() { line.redo(); }
    bool isUndoAvailable() const { return line.is_undo_available(); }
    bool isRedoAvailable() const { return line.is_redo_available(); }

    void copy() const { copy_to(QClipboard::Clipboard); }
    void cut();
    void paste() { paste_from(QClipboard::Clipboard); }

    QMenu* createStandardContextMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void textChanged(const QString& text);
    void textEdited(const QString& text);
    void cursorPositionChanged(int old_position, int new_position);
    void selectionChanged();
    void returnPressed();
    void editingFinished();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void init_style_option(QStyleOptionFrame* option) const;
    QRect contents_rect() const;
    QRect line_rect() const;
    int view_width() const;
    // Whether the keys' "forward" is the text's reading direction
    // rightwards, as a line edit takes it from its text.
    bool reads_left_to_right() const;

    // What the buffer's changes do to the widget.
    void text_changed(bool by_user);
    void cursor_moved(int old_position, int new_position);
    void selection_changed();
    void changed(int position, const QString& removed, const QString& inserted);

    void copy_to(QClipboard::Mode mode) const;
    void paste_from(QClipboard::Mode mode);
    void delete_selected();
    void update_cursor_blinking();
    void set_blinking(bool enabled);
    void set_cursor_visible(bool visible);
    bool cursor_shows_with_selection() const;
    void handle_shortcut_override(QKeyEvent* event);
    void process_key(QKeyEvent* event);
    bool take_standard_key(QKeyEvent* event);

    LineBuffer line;
    // Laid out on demand, also while the widget is only asked where things are.
    mutable LineWindow window{line};

    bool edited = false;
    bool selecting_on_focus = false; // the selection that Tab into the field makes

    bool hide_cursor = false;
    int blink_timer = 0;
    bool blink_on = false;
    bool blinking = false;
    bool cursor_visible = false;
    QBasicTimer triple_click_timer;
    QPoint triple_click;
    QPoint mouse_press_pos;
    int mouse_y_threshold = 0;
};
