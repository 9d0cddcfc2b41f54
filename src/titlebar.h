// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QWidget>

// A title bar that the program draws at the top of one of its own windows:
// the window's icon and title, a minimise button where the window may be
// minimised, a maximise button where it may be maximised, and a close
// button. A press on the bar hands the window to the window system to be
// moved. It is for Wayland, where Qt would otherwise draw its own title bar,
// which offers maximise and minimise on every window: asked to maximise a
// window that cannot change its size, weston ends the program with a
// protocol error, and a modal window once minimised leaves the program
// blocked with nothing on the screen to bring it back.
class TitleBar : public QWidget {
    Q_OBJECT

public:
    enum Button { minimise_button_shown = 1, maximise_button_shown = 2 };

    // Joins `window` as its child, across its top edge; the window's
    // contents start below it (see `fix_window_size`). `buttons` says which
    // buttons the bar has besides close; with none, the bar has the close
    // button alone, as the title bars of dialogs have.
    explicit TitleBar(QWidget* window, int buttons = minimise_button_shown);

    // The bar's height for the desktop's default font.
    static int height_for(const QFont& font);

    // Null where the window may not be minimised or maximised.
    QAbstractButton* minimise_button() const { return minimise; }
    QAbstractButton* maximise_button() const { return maximise; }
    QAbstractButton* close_button() const { return close; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void toggle_maximised();

    QAbstractButton* minimise;
    QAbstractButton* maximise;
    QAbstractButton* close;
};
