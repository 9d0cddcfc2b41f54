// SPDX-License-Identifier: GPL-3.0-or-later
// The program on scaled displays (QT_SCALE_FACTOR), as X11 client of an
// Xvfb of its own and as Wayland client of weston: the saved drawing has
// the canvas's requested size times the scale on both, its strokes are
// drawn at the device's own pixels and on X11 it equals what the screen
// shows in the canvas's place, and the form's comment box keeps its whole
// frame.

#include "desktop_env.h"

#include <QtTest>

using namespace desktop;

namespace {

// One running program on one scaled desktop.
struct ScaledDesk {
    Xvfb xvfb;
    Weston weston;
    QTemporaryDir runtime;
    Program program;
    Desk desk;

    bool start(QString* error, bool wayland, const QString& factor)
    {
        desk.scale = factor.toDouble();
        QProcessEnvironment environment;
        if (wayland) {
            // Large enough for the tools' windows at twice their size.
            if (!weston.start(error, false, QSize(2400, 1500)))
                return false;
            environment = weston.wayland_environment();
            desk.input = weston.input_environment();
            desk.inside = [this](const QString& title) -> std::optional<QPoint> {
                const std::optional<View> view = weston.view(title);
                if (!view)
                    return std::nullopt;
                return weston.to_input(view->inside(desk.scale));
            };
        } else {
            if (!xvfb.start(error, QSize(2560, 1600)))
                return false;
            environment = xvfb.environment();
            environment.insert("QT_QPA_PLATFORM", "xcb");
            environment.insert("XDG_RUNTIME_DIR", runtime.path());
            desk.input = xvfb.environment();
            const QProcessEnvironment input = desk.input;
            desk.inside = [input](const QString& title) -> std::optional<QPoint> {
                const std::optional<QString> id = x11_window(input, title);
                if (!id)
                    return std::nullopt;
                return x11_client_rect(input, *id).topLeft();
            };
            // No window manager gives the keyboard to a new window here.
            desk.focus = [input](const QString& title) {
                if (const std::optional<QString> id = x11_window(input, title))
                    xdotool(input, {"windowfocus", "--sync", *id});
            };
        }
        environment.insert("QT_SCALE_FACTOR", factor);
        if (!program.start(environment)) {
            *error = "the program did not start";
            return false;
        }
        return true;
    }
};

} // namespace

class TestScaled : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { layout = Layout::measure(); }
    void saved_drawing_data();
    void saved_drawing();
    void comment_box_frame_data();
    void comment_box_frame();

private:
    Layout layout;
};

void TestScaled::saved_drawing_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<QString>("factor");
    QTest::newRow("X11 at 1") << false << "1";
    QTest::newRow("X11 at 1.5") << false << "1.5";
    QTest::newRow("X11 at 2") << false << "2";
    QTest::newRow("Wayland at 1") << true << "1";
    QTest::newRow("Wayland at 2") << true << "2";
}

void TestScaled::saved_drawing()
{
    QFETCH(bool, wayland);
    QFETCH(QString, factor);
    ScaledDesk d;
    QString error;
    QVERIFY2(d.start(&error, wayland, factor), qPrintable(error));
    QTemporaryDir folder;
    const QString path = folder.filePath("scaled.png");
    const SavedDrawing saved =
        save_and_check_drawing(d.desk, layout, d.program, path, path, d.desk.scale);
    const QImage& image = saved.image;
    qInfo("saved drawing: %d x %d at %s dots per metre", image.width(), image.height(),
          qPrintable(QString::number(image.dotsPerMeterX())));
    QVERIFY2(saved.problem.isEmpty(), qPrintable(saved.problem));
    // The file says how large it is meant to be shown: 96 logical pixels an inch.
    QCOMPARE(image.dotsPerMeterX(), qRound(96 / 0.0254 * d.desk.scale));
    QCOMPARE(image.dotsPerMeterY(), image.dotsPerMeterX());
    if (wayland)
        return; // a Wayland client cannot read the screen to compare with

    // The canvas renders itself for the file: exactly the pixels that the
    // screen shows in its place once nothing lies over it.
    const std::optional<QPoint> paint = d.desk.inside("Paint Application");
    QVERIFY(paint);
    const QString difference =
        screen_differs(d.desk.input, d.desk.at(*paint, layout.canvas.topLeft()), image);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestScaled::comment_box_frame_data()
{
    QTest::addColumn<QString>("factor");
    QTest::newRow("1") << "1";
    QTest::newRow("1.5") << "1.5";
    QTest::newRow("2") << "2";
}

void TestScaled::comment_box_frame()
{
    QFETCH(QString, factor);
    ScaledDesk d;
    QString error;
    QVERIFY2(d.start(&error, false, factor), qPrintable(error));
    QVERIFY(press_launcher_button(d.desk, layout, form_button));
    QVERIFY2(d.desk.wait_placed("Registration form"), "no form window");
    const std::optional<QString> id = x11_window(d.desk.input, "Registration form");
    QVERIFY(id);
    QTemporaryDir folder;
    const QString shot = folder.filePath("form.png");
    // The form as painted: the same picture in two screenshots in a row.
    QImage image;
    const bool settled = QTest::qWaitFor(
        [&] {
            run(d.desk.input, "import", {"-window", *id, shot});
            const QImage now = QImage(shot).convertToFormat(QImage::Format_RGB32);
            const bool same = !now.isNull() && now == image;
            image = now;
            return same;
        },
        15000);
    QVERIFY2(!image.isNull(), "no screenshot of the form");
    QVERIFY2(settled, "the form's picture keeps changing");

    // Each side of the box shows a line darker than the window's background
    // within its outermost two device pixels, along the middle of that side.
    const qreal s = d.desk.scale;
    const QRect box = layout.comment;
    const int left = qFloor(box.left() * s), top = qFloor(box.top() * s);
    const int right = qCeil((box.right() + 1) * s) - 1, bottom = qCeil((box.bottom() + 1) * s) - 1;
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 0xd8; };
    auto side_drawn = [&](bool vertical, int at, int from, int to) {
        for (int i = from; i <= to; ++i) {
            bool any = false;
            for (int k = at - 1; k <= at + 1; ++k)
                any = any || (vertical ? dark(k, i) : dark(i, k));
            if (!any)
                return false;
        }
        return true;
    };
    const int mid_top = top + (bottom - top) / 4, mid_bottom = bottom - (bottom - top) / 4;
    const int mid_left = left + (right - left) / 4, mid_right = right - (right - left) / 4;
    QVERIFY2(side_drawn(true, left + 1, mid_top, mid_bottom), "no left border");
    QVERIFY2(side_drawn(true, right - 1, mid_top, mid_bottom), "no right border");
    QVERIFY2(side_drawn(false, top + 1, mid_left, mid_right), "no top border");
    QVERIFY2(side_drawn(false, bottom - 1, mid_left, mid_right), "no bottom border");
}

QTEST_MAIN(TestScaled)
#include "tst_env_scaled.moc"
