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

#include <memory>
#include <vector>

class QMenu;
class QStyleOptionFrame;

class LongLineEdit : public QWidget {
    Q_OBJECT
public:
    explicit LongLineEdit(QWidget* parent = nullptr);
    ~LongLineEdit() override;

    // The value: the whole text, shared with the program.
    QString text() const { return content; }
    void setText(const QString& text);
    void clear();

    int cursorPosition() const { return cursor; }
    void setCursorPosition(int position);
    // The position between characters nearest to `pos`, in widget pixels.
    int cursorPositionAt(const QPoint& pos) const;
    QRect cursorRect() const;

    bool hasSelectedText() const { return !content.isEmpty() && sel_end > sel_start; }
    QString selectedText() const;
    int selectionStart() const { return hasSelectedText() ? sel_start : -1; }
    int selectionEnd() const { return hasSelectedText() ? sel_end : -1; }
    int selectionLength() const { return hasSelectedText() ? sel_end - sel_start : -1; }
    void setSelection(int start, int length);
    void selectAll();
    void deselect();

    void insert(const QString& text);
    void backspace();
    void del();
    void home(bool mark);
    void end(bool mark);
    void cursorForward(bool mark, int steps = 1);
    void cursorBackward(bool mark, int steps = 1);
    void cursorWordForward(bool mark);
    void cursorWordBackward(bool mark);

    void undo();
    void redo();
    bool isUndoAvailable() const { return undo_state > 0; }
    bool isRedoAvailable() const { return undo_state < static_cast<int>(history.size()); }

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
    // One step of the undo history. A run of typed, backspaced or deleted
    // characters is one command holding their text; the steps that undo and
    // redo take are those of QLineEdit, which records one per character.
    enum class Command_type {
        separator,
        insert,
        remove,           // backspace
        remove_forward,   // delete
        remove_selection, // a selection removed with the cursor at its end
        delete_selection, // a selection removed with the cursor at its start
        set_selection,
    };
    struct Command {
        Command_type type;
        int position;
        QString text;
        int sel_start;
        int sel_end;
    };

    // The laid-out stretch of the text: characters [start, end).
    struct Window {
        int start = 0;
        int end = 0;
        bool valid = false;
        int ascent = 0;
        QTextLayout layout;
    };

    void init_style_option(QStyleOptionFrame* option) const;
    QRect contents_rect() const;
    QRect line_rect() const;
    int view_width() const;

    // Layout of the window; positions and pixels in the whole text.
    void lay_out(int from, int to) const;
    void ensure_window() const;
    void ensure_window_around(int position, int need) const;
    bool window_covers(int position, int need) const;
    qreal window_x(int position) const;
    int scroll_for(int cursor_x) const;
    int held_scroll() const;
    void remember_scroll(int scroll);
    int position_at(int x, QTextLine::CursorPosition mode) const;
    QString shown_piece(int from, int to) const;
    int next_boundary(int position, QTextLayout::CursorMode mode) const;
    int previous_boundary(int position, QTextLayout::CursorMode mode) const;
    int cursor_x_in_window() const;

    // Editing, as QLineEdit's line control does it.
    void move_cursor(int position, bool mark);
    void internal_insert(const QString& text);
    void internal_delete(bool was_backspace);
    void remove_selected_text();
    void internal_deselect();
    void separate() { separator_pending = true; }
    void add_command(Command command, int separator_position = -1);
    void internal_undo();
    void internal_redo();
    bool finish_change(bool edited = true);
    void emit_cursor_position_changed();
    void text_changed_here(int position, const QString& removed, const QString& inserted);
    void select_word_at(int position);
    void copy_to(QClipboard::Mode mode) const;
    void paste_from(QClipboard::Mode mode);
    void commit_preedit();
    void selection_changed_here();
    void update_cursor_blinking();
    void set_blinking(bool enabled);
    void set_cursor_visible(bool visible);
    void handle_shortcut_override(QKeyEvent* event);
    void process_key(QKeyEvent* event);
    bool take_standard_key(QKeyEvent* event);
    void take_preedit(const QInputMethodEvent* event);
    void delete_selected();

    QString content;
    int cursor = 0;
    int sel_start = 0;
    int sel_end = 0;
    int last_cursor = -1;
    bool text_dirty = false;
    bool sel_dirty = false;
    bool edited = false;
    bool selecting_on_focus = false; // the selection that Tab into the field makes

    std::vector<Command> history;
    int undo_state = 0;
    bool separator_pending = false;

    QString preedit;
    int preedit_cursor = 0;
    bool hide_cursor = false;
    QList<QTextLayout::FormatRange> preedit_formats;

    int blink_timer = 0;
    bool blink_on = false;
    bool blinking = false;
    bool cursor_visible = false;
    QBasicTimer triple_click_timer;
    QPoint triple_click;
    QPoint mouse_press_pos;
    int mouse_y_threshold = 0;

    // The view: the character at the field's left edge and how many pixels
    // of the text before that edge lie left of it, as the last paint left them.
    int view_anchor = 0;
    int view_offset = 0;

    mutable Window window;
};
