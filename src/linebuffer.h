// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text of the long field (LongLineEdit) and all that editing does to it:
// the text, the cursor, the selection, the input method's preedit text and
// the undo history, with no widget, font or window in it.
//
// It exists so that the field's editing can be checked without a window or
// a display: the field's widget only turns keys, clicks and input-method
// events into calls here and paints what the buffer holds, and the
// calculator and the plotter, which only need the text, talk to the buffer.
// Each change to the text is reported as what it is (at a position, so many
// characters removed and so many inserted), never as a whole new text, so
// that no listener has to compare or copy a text of millions of characters.
//
// The editing is a line edit's as a user knows it from QLineEdit: the same
// cursor steps (whole characters, words), the same selection anchor, the
// same undo and redo steps, and the same signals in the same order.

#include <QObject>
#include <QString>

#include "textdirection.h"

#include <vector>

class LineBuffer : public QObject {
    Q_OBJECT
public:
    explicit LineBuffer(QObject* parent = nullptr);

    const QString& text() const { return content; }
    int size() const { return static_cast<int>(content.size()); }
    int cursor() const { return cursor_at; }
    bool has_selection() const { return !content.isEmpty() && sel_end > sel_start; }
    // The selection's bounds, [selection_start, selection_end); both 0 when
    // there is none.
    int selection_start() const { return sel_start; }
    int selection_end() const { return sel_end; }
    QString selected_text() const;
    // Where the selection is held while the cursor moves with Shift: the end
    // of the selection away from the cursor, or the cursor itself.
    int anchor() const;
    // Whether the text reads from right to left: its first strong character
    // (outside isolates) is a right-to-left one. Kept up to date by each
    // edit without reading the whole text again.
    bool is_right_to_left() const { return direction.is_right_to_left(); }
    // The characters [from, to) as a line edit shows them: control
    // characters and line or paragraph separators as blanks.
    QString shown(int from, int to) const;

    // The program's edits: a new text (the history starts anew, the cursor
    // goes to the end); text added at the end or the last character taken
    // away, with the cursor kept at its character position.
    void set_text(const QString& text);
    void append(const QString& text);
    void remove_last();
    void clear();

    // The user's edits, as a line edit's keys and menu do them.
    void insert(const QString& text);
    void backspace();
    void del();
    void move_cursor(int position, bool mark);
    void set_cursor_position(int position);
    void set_selection(int start, int length);
    void select_all();
    void deselect();
    void home(bool mark) { move_cursor(0, mark); }
    void end(bool mark) { move_cursor(size(), mark); }
    void cursor_forward(bool mark, int steps);
    void cursor_word_forward(bool mark);
    void cursor_word_backward(bool mark);
    // Ctrl+Delete and Ctrl+Backspace: the selection (or the cursor) extended
    // by a word, then that removed.
    void delete_word(bool forward);
    void remove_selection(); // the menu's "Delete": an undo step of its own
    void select_word_at(int position);
    // A paste is an undo step of its own.
    void paste(const QString& text);

    void undo();
    void redo();
    bool is_undo_available() const { return undo_state > 0; }
    bool is_redo_available() const { return undo_state < static_cast<int>(history.size()); }
    // Ends the current undo step: the next edit begins a new one.
    void separate() { separator_pending = true; }

    // An input method's event: a commit string replacing a stretch around
    // the cursor, a new preedit text, and where it puts the cursor or the
    // selection (selection_start < 0: where the commit leaves it).
    struct InputMethodEdit {
        QString commit;
        int replacement_start = 0;
        int replacement_length = 0;
        QString preedit;
        int preedit_cursor = 0;
        bool sets_selection = false;
        int selection_start = 0;
        int selection_length = 0;
    };
    void input_method_edit(const InputMethodEdit& edit);
    const QString& preedit() const { return preedit_text; }
    int preedit_cursor() const { return preedit_at; }
    // The preedit text dropped (after the input method was asked to commit
    // it, through preedit_commit_requested).
    void commit_preedit();

    // Positions where the cursor may stand: after whole characters
    // (grapheme clusters) or at word starts, found in the text near
    // `position` only.
    enum class Step { character, word };
    int next_position(int position, Step step) const;
    int previous_position(int position, Step step) const;

signals:
    // At `position`, `removed` was taken out and `inserted` put in; sent at
    // once, with the cursor already where the edit leaves it.
    void changed(int position, const QString& removed, const QString& inserted);
    // After an edit is complete: by the user (textEdited) or by the program.
    void text_changed(bool by_user);
    void cursor_moved(int old_position, int new_position);
    void selection_changed();
    // An edit is about to move the cursor while a preedit text is shown:
    // the input method should commit it first.
    void preedit_commit_requested();
    // The program replaces the text while a preedit text is shown: the
    // input method should drop it.
    void preedit_reset_requested();
    void preedit_changed();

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

    void add_command(Command command, int separator_position = -1);
    void internal_insert(const QString& text);
    void internal_delete(bool was_backspace);
    void remove_selected_text();
    void internal_deselect();
    void internal_undo();
    void internal_redo();
    void finish_change(bool by_user = true);
    void emit_cursor_moved();
    void selection_changed_here();
    void report(int position, const QString& removed, const QString& inserted);
    void replace_program_text(int position, int removed, const QString& inserted);

    QString content;
    int cursor_at = 0;
    int sel_start = 0;
    int sel_end = 0;
    // The cursor as last reported: at the start, as a line edit reports it
    // once it is set up (a new one reports its first move from -1 until then).
    int last_cursor = 0;
    bool text_dirty = false;
    bool sel_dirty = false;

    std::vector<Command> history;
    int undo_state = 0;
    bool separator_pending = false;

    QString preedit_text;
    int preedit_at = 0;

    TextDirection direction;
};
