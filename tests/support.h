#pragma once

// Helpers shared by the test programs: capturing what the program writes to
// standard output or standard error, and clicking as the window system does.

#include <QByteArray>
#include <QTemporaryFile>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <unistd.h>

// Everything written to `fd` between construction and text() (or the end of
// the object's life) lands in a temporary file; text() restores the
// descriptor and returns what was written.
class FdCapture {
public:
    explicit FdCapture(int fd = STDOUT_FILENO) : fd(fd)
    {
        if (!file.open())
            qFatal("cannot create a temporary file");
        std::fflush(nullptr);
        saved = ::dup(fd);
        ::dup2(file.handle(), fd);
    }
    FdCapture(const FdCapture&) = delete;
    FdCapture& operator=(const FdCapture&) = delete;
    ~FdCapture() { restore(); }

    QByteArray text()
    {
        restore();
        file.seek(0);
        return file.readAll();
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(nullptr);
        ::dup2(saved, fd);
        ::close(saved);
        saved = -1;
    }

    int fd;
    int saved = -1;
    QTemporaryFile file;
};

// Runs `action` with `fd` captured and returns what it wrote there.
inline QByteArray capture_fd(int fd, const std::function<void()>& action)
{
    FdCapture capture(fd);
    action();
    return capture.text();
}

inline QByteArray capture_stdout(const std::function<void()>& action)
{
    return capture_fd(STDOUT_FILENO, action);
}

// Clicks a widget the way the window system delivers a click, so that the
// toolkit's modality blocking applies as it does for a real user.
inline void click_through_window(QWidget* widget)
{
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(window, widget->rect().center()));
}
