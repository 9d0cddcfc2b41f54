// SPDX-License-Identifier: GPL-3.0-or-later
// How the registration form's fields keep up with pasted texts, each figure
// beside its reference of the same run:
//   name_paste            Ctrl+V of range(0) characters into the empty
//                         "Full Name" field (a LongLineEdit), painted
//   name_key              a typed key and then Backspace at the end of that
//                         text, each painted; median and worst, and the
//                         median against 2 ms (`x_goal`)
//   name_idle_cpu         a core's share used in 3 s with the text in the
//                         focused field, cursor blinking, against 1 %
//   name_memory           resident memory gained by the pasted text, less
//                         the text's own 2 bytes a character (the clipboard's
//                         copy is made before counting)
//   comment_paste, comment_key, comment_idle_cpu, comment_memory
//                         the same in the comment box
//   comment_key_start, qplaintextedit_key_start
//                         the same key and Backspace at the start of the
//                         text (after Ctrl+Home)
//   submit                "Submit" with the text in "Full Name", standard
//                         output to /dev/null
//   comment_submit        the same with the text in the comment box
//   comment_script, qplaintextedit_script
//                         a text of another script pasted (`script`: see
//                         `Script`), then every kind of key the user presses
//                         at its end, start and middle, and a click, each
//                         painted: `paste_ms`, the median of each key
//                         (`<key>_ms`), the slowest of those medians
//                         (`worst_key_ms`, against a 16 ms frame: `x_frame`),
//                         and a core's share in 3 s idle with the box focused
//                         (`idle_cpu_percent`)
// `blanks:1` texts are words of five letters and a blank; `blanks:0` texts
// have no blank at all. The `qlineedit_*` and `qplaintextedit_*` benchmarks
// do the same with the toolkit's QLineEdit (length limit lifted) and a
// QPlainTextEdit that wraps as the comment box did (at word boundaries, or
// anywhere in a word longer than the line), of the same size and place.
// Every benchmark runs with accessibility off and on (`accessible:1`: the
// platform's accessibility active, each change read as the AT-SPI bridge
// reads it). Needs a display: run it through tests/with-display.

#include "accessibility.h"
#include "accessibility_switch.h"
#include "accessiblefactory.h"
#include "commentbox.h"
#include "field_support.h"
#include "form.h"
#include "longlineedit.h"
#include "process_usage.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double key_goal = 0.002;
constexpr double megabyte = 1 << 20;

QString pasted_text(qsizetype count, bool blanks)
{
    QString text;
    text.reserve(count);
    const QString unit = blanks ? QStringLiteral("words ") : QStringLiteral("0123456789");
    while (text.size() < count)
        text += unit;
    text.truncate(count);
    return text;
}

// The texts of other scripts that the comment box is measured with.
enum class Script {
    acute_cluster, // one letter and then U+0301, one grapheme cluster
    marks_cluster, // one letter and then U+0300..U+036F in turn
    arabic_words,  // Arabic words of five letters and a blank
    arabic_run,    // Arabic letters without a blank
    hebrew_words,  // Hebrew words of five letters and a blank
    mixed,         // Latin, Hebrew, digits and Arabic words in turn
    mixed_lines,   // the same, a line break after every tenth word
};

QString script_text(Script script, qsizetype count)
{
    QString text;
    text.reserve(count + 16);
    static const char16_t arabic[] = u"بتثجحخدذرزسشصضطظعغفقكلمنهوي";
    static const char16_t hebrew[] = u"אבגדהוזחטיכלמנסעפצקרשת";
    unsigned seed = 12345;
    const auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const auto word = [&](const char16_t* letters, unsigned n) {
        for (int i = 0; i < 5; ++i)
            text += QChar(letters[next(n)]);
    };
    switch (script) {
    case Script::acute_cluster:
    case Script::marks_cluster:
        text += u'a';
        for (qsizetype i = 1; i < count; ++i)
            text += QChar(static_cast<char16_t>(
                script == Script::acute_cluster ? 0x301 : 0x300 + (i - 1) % 0x70));
        return text;
    case Script::arabic_words:
    case Script::arabic_run:
        while (text.size() < count) {
            word(arabic, 28);
            if (script == Script::arabic_words)
                text += u' ';
        }
        break;
    case Script::hebrew_words:
        while (text.size() < count) {
            word(hebrew, 22);
            text += u' ';
        }
        break;
    case Script::mixed:
    case Script::mixed_lines:
        for (int i = 0; text.size() < count; ++i) {
            switch (i % 4) {
            case 0:
                text += QStringLiteral("Latin");
                break;
            case 1:
                word(hebrew, 22);
                break;
            case 2:
                text += QString::number(10000 + next(90000));
                break;
            default:
                word(arabic, 28);
                break;
            }
            text += script == Script::mixed_lines && i % 10 == 9 ? u'\n' : u' ';
        }
        break;
    }
    text.truncate(count);
    return text;
}

// The form on screen, one of its text fields focused: the field as it is
// (`Own`), or the toolkit's widget in its place (`Reference`).
enum class Field { name, comment };

struct ShownForm {
    QWidget window{nullptr, Qt::Window};
    RegistrationForm form{&window};
    QWidget* field;

    explicit ShownForm(Field which)
        : field(which == Field::name ? static_cast<QWidget*>(form.name)
                                     : static_cast<QWidget*>(form.comment))
    {
        show_and_focus(&window, field);
    }
    QString text() const
    {
        if (auto* line = qobject_cast<LongLineEdit*>(field))
            return line->text();
        return form.comment_text();
    }
};

struct ShownReference {
    QWidget window{nullptr, Qt::Window};
    QWidget* field;

    explicit ShownReference(Field which)
    {
        QWidget model_window(nullptr, Qt::Window);
        RegistrationForm model(&model_window);
        QWidget* own = which == Field::name ? static_cast<QWidget*>(model.name)
                                            : static_cast<QWidget*>(model.comment);
        if (which == Field::name) {
            auto* line = new QLineEdit(&window);
            line->setMaxLength(INT_MAX);
            field = line;
        } else {
            auto* box = new QPlainTextEdit(&window);
            box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            box->setTabChangesFocus(true);
            field = box;
        }
        field->setFont(own->font());
        field->setGeometry(own->geometry());
        window.resize(model_window.size());
        show_and_focus(&window, field);
    }
    QString text() const
    {
        if (auto* line = qobject_cast<QLineEdit*>(field))
            return line->text();
        return static_cast<QPlainTextEdit*>(field)->toPlainText();
    }
};

class Samples {
public:
    Samples(benchmark::State& state, double goal) : state(state), goal(goal) {}
    Samples(const Samples&) = delete;
    Samples& operator=(const Samples&) = delete;
    ~Samples()
    {
        if (seconds.empty())
            return;
        std::sort(seconds.begin(), seconds.end());
        const double median = seconds[seconds.size() / 2];
        state.counters["median_ms"] = median * 1e3;
        state.counters["worst_ms"] = seconds.back() * 1e3;
        if (goal > 0)
            state.counters["x_goal"] = median / goal;
    }
    template <class Step> void time(Step step)
    {
        const auto start = Clock::now();
        step();
        const double taken = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(taken);
        seconds.push_back(taken);
    }

private:
    benchmark::State& state;
    double goal;
    std::vector<double> seconds;
};

void send_key(QWidget* field, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(field, &release);
}

// Ctrl+V of the clipboard's text into the focused field, painted.
void paste(QWidget* field)
{
    send_key(field, Qt::Key_V, Qt::ControlModifier);
    field->repaint();
    QApplication::processEvents();
}

QWidget* painted(QWidget* field)
{
    if (auto* box = qobject_cast<QPlainTextEdit*>(field))
        return box->viewport();
    return field;
}

template <class Shown> void measure_paste(benchmark::State& state, Field which)
{
    const BridgeAccessibility accessibility(state.range(2) != 0);
    const QString text = pasted_text(state.range(0), state.range(1) != 0);
    QApplication::clipboard()->setText(text);
    Samples samples(state, 0);
    for (auto _ : state) {
        Shown shown(which);
        samples.time([&] { paste(shown.field); });
        if (shown.text().size() != text.size())
            state.SkipWithError("the paste did not arrive whole");
    }
}

enum class Place { end, start };

template <class Shown>
void measure_key(benchmark::State& state, Field which, Place place = Place::end)
{
    const BridgeAccessibility accessibility(state.range(2) != 0);
    Shown shown(which);
    QApplication::clipboard()->setText(pasted_text(state.range(0), state.range(1) != 0));
    paste(shown.field);
    if (place == Place::start) {
        send_key(shown.field, Qt::Key_Home, Qt::ControlModifier);
        painted(shown.field)->repaint();
    }
    Samples samples(state, key_goal);
    int at = 0;
    for (auto _ : state) {
        samples.time([&] {
            if (at++ % 2 == 0)
                send_key(shown.field, Qt::Key_7, Qt::NoModifier, "7");
            else
                send_key(shown.field, Qt::Key_Backspace);
            painted(shown.field)->repaint();
        });
    }
}

template <class Shown> void measure_idle(benchmark::State& state, Field which)
{
    const BridgeAccessibility accessibility(state.range(2) != 0);
    Shown shown(which);
    QApplication::clipboard()->setText(pasted_text(state.range(0), state.range(1) != 0));
    paste(shown.field);
    QApplication::clipboard()->clear();
    if (!shown.field->hasFocus()) {
        state.SkipWithError("the field did not get the keyboard focus");
        return;
    }
    measure_idle_cpu(state);
}

template <class Shown> void measure_memory(benchmark::State& state, Field which)
{
    const BridgeAccessibility accessibility(state.range(2) != 0);
    const QString text = pasted_text(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        Shown shown(which);
        QApplication::clipboard()->setText(text);
        QApplication::processEvents();
        malloc_trim(0);
        const double before = resident_bytes();
        paste(shown.field);
        QApplication::processEvents();
        const double above = resident_bytes() - before - static_cast<double>(text.size()) * 2;
        state.counters["MB_above_text"] = above / megabyte;
        QApplication::clipboard()->clear();
    }
}

void name_paste(benchmark::State& s) { measure_paste<ShownForm>(s, Field::name); }
void qlineedit_paste(benchmark::State& s) { measure_paste<ShownReference>(s, Field::name); }
void name_key(benchmark::State& s) { measure_key<ShownForm>(s, Field::name); }
void qlineedit_key(benchmark::State& s) { measure_key<ShownReference>(s, Field::name); }
void name_idle_cpu(benchmark::State& s) { measure_idle<ShownForm>(s, Field::name); }
void qlineedit_idle_cpu(benchmark::State& s) { measure_idle<ShownReference>(s, Field::name); }
void name_memory(benchmark::State& s) { measure_memory<ShownForm>(s, Field::name); }
void qlineedit_memory(benchmark::State& s) { measure_memory<ShownReference>(s, Field::name); }
void comment_paste(benchmark::State& s) { measure_paste<ShownForm>(s, Field::comment); }
void qplaintextedit_paste(benchmark::State& s) { measure_paste<ShownReference>(s, Field::comment); }
void comment_key(benchmark::State& s) { measure_key<ShownForm>(s, Field::comment); }
void qplaintextedit_key(benchmark::State& s) { measure_key<ShownReference>(s, Field::comment); }
void comment_key_start(benchmark::State& s)
{
    measure_key<ShownForm>(s, Field::comment, Place::start);
}
void qplaintextedit_key_start(benchmark::State& s)
{
    measure_key<ShownReference>(s, Field::comment, Place::start);
}
void comment_idle_cpu(benchmark::State& s) { measure_idle<ShownForm>(s, Field::comment); }
void qplaintextedit_idle_cpu(benchmark::State& s)
{
    measure_idle<ShownReference>(s, Field::comment);
}
void comment_memory(benchmark::State& s) { measure_memory<ShownForm>(s, Field::comment); }
void qplaintextedit_memory(benchmark::State& s)
{
    measure_memory<ShownReference>(s, Field::comment);
}

// A press and release of the mouse's left button at `at` in the viewport.
void click(QWidget* field, QPoint at)
{
    QWidget* viewport = painted(field);
    const QPointF global = viewport->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

// A script's text pasted, then each kind of key (and a click) timed with
// its painting, `repeats` times each; every pair of keys leaves the text as
// it was. Arguments: script, characters, accessible.
template <class Shown> void measure_script(benchmark::State& state, int repeats)
{
    const BridgeAccessibility accessibility(state.range(2) != 0);
    const QString text = script_text(static_cast<Script>(state.range(0)), state.range(1));
    for (auto _ : state) {
        Shown shown(Field::comment);
        auto* box = static_cast<QPlainTextEdit*>(shown.field);
        QApplication::clipboard()->setText(text);
        QApplication::processEvents();
        const auto paste_start = Clock::now();
        paste(box);
        const double paste_seconds =
            std::chrono::duration<double>(Clock::now() - paste_start).count();
        state.SetIterationTime(paste_seconds);
        state.counters["paste_ms"] = paste_seconds * 1e3;
        if (shown.text() != text) {
            state.SkipWithError("the paste did not arrive whole");
            return;
        }
        QApplication::clipboard()->clear();
        std::map<std::string, std::vector<double>> taken;
        const auto key = [&](const char* name, Qt::Key k, Qt::KeyboardModifiers modifiers = {},
                             const QString& typed = {}) {
            const auto start = Clock::now();
            send_key(box, k, modifiers, typed);
            box->viewport()->repaint();
            QApplication::processEvents();
            taken[name].push_back(std::chrono::duration<double>(Clock::now() - start).count());
        };
        const auto clicked = [&](const char* name, QPoint at) {
            const auto start = Clock::now();
            click(box, at);
            box->viewport()->repaint();
            QApplication::processEvents();
            taken[name].push_back(std::chrono::duration<double>(Clock::now() - start).count());
        };
        // Where the text's middle is, in the box's own positions.
        const auto to_middle = [&] {
            QTextCursor cursor = box->textCursor();
            cursor.setPosition(box->document()->characterCount() / 2);
            box->setTextCursor(cursor);
            box->viewport()->repaint();
            QApplication::processEvents();
        };
        for (int i = 0; i < repeats; ++i) {
            key("type_end", Qt::Key_7, {}, "7");
            key("backspace_end", Qt::Key_Backspace);
            key("left_end", Qt::Key_Left);
            key("right_end", Qt::Key_Right);
            key("home_end", Qt::Key_Home);
            key("end_end", Qt::Key_End);
        }
        for (int i = 0; i < repeats; ++i) {
            key("ctrl_home", Qt::Key_Home, Qt::ControlModifier);
            key("type_start", Qt::Key_7, {}, "7");
            key("ctrl_home_start", Qt::Key_Home, Qt::ControlModifier);
            key("delete_start", Qt::Key_Delete);
            key("shift_end_start", Qt::Key_End, Qt::ShiftModifier);
            key("ctrl_home_collapse_start", Qt::Key_Home, Qt::ControlModifier);
            key("page_down_start", Qt::Key_PageDown);
            key("page_up_start", Qt::Key_PageUp);
        }
        to_middle();
        for (int i = 0; i < repeats; ++i) {
            key("type_middle", Qt::Key_7, {}, "7");
            key("backspace_middle", Qt::Key_Backspace);
            key("right_middle", Qt::Key_Right);
            key("left_middle", Qt::Key_Left);
            key("down_middle", Qt::Key_Down);
            key("up_middle", Qt::Key_Up);
            key("end_middle", Qt::Key_End);
            key("home_middle", Qt::Key_Home);
            key("ctrl_right_middle", Qt::Key_Right, Qt::ControlModifier);
            key("ctrl_left_middle", Qt::Key_Left, Qt::ControlModifier);
            key("shift_end_middle", Qt::Key_End, Qt::ShiftModifier);
            key("left_collapse_middle", Qt::Key_Left);
            key("page_down_middle", Qt::Key_PageDown);
            key("page_up_middle", Qt::Key_PageUp);
            clicked("click_middle", box->viewport()->rect().center());
            clicked("click_top", QPoint(10, 5));
        }
        to_middle();
        for (int i = 0; i < repeats; ++i) {
            key("left_before_delete", Qt::Key_Left);
            key("delete_middle", Qt::Key_Delete);
            // Put back what Delete took, for the next round.
            box->undo();
            box->viewport()->repaint();
            QApplication::processEvents();
        }
        double worst = 0;
        for (auto& [name, seconds] : taken) {
            std::sort(seconds.begin(), seconds.end());
            const double median = seconds[seconds.size() / 2];
            state.counters[name + "_ms"] = median * 1e3;
            worst = std::max(worst, median);
        }
        state.counters["worst_key_ms"] = worst * 1e3;
        state.counters["x_frame"] = worst / 0.016;
        if (const QString after = shown.text(); after != text) {
            qsizetype at = 0;
            while (at < std::min(after.size(), text.size()) && after[at] == text[at])
                ++at;
            const std::string message = "the keys did not leave the text as it was (" +
                                        std::to_string(after.size()) + " characters for " +
                                        std::to_string(text.size()) + ", the first difference at " +
                                        std::to_string(at) + ")";
            state.SkipWithError(message.c_str());
        }

        // Idle, the box focused and its cursor blinking.
        if (!box->hasFocus())
            state.SkipWithError("the box did not get the keyboard focus");
        const double cpu_start = cpu_seconds();
        const auto idle_start = Clock::now();
        QEventLoop idle;
        QTimer::singleShot(3000, &idle, &QEventLoop::quit);
        idle.exec();
        const double wall = std::chrono::duration<double>(Clock::now() - idle_start).count();
        state.counters["idle_cpu_percent"] = (cpu_seconds() - cpu_start) / wall * 100;
    }
}
void comment_script(benchmark::State& s) { measure_script<ShownForm>(s, 5); }
void qplaintextedit_script(benchmark::State& s) { measure_script<ShownReference>(s, 3); }

// "Submit" with range(0) characters in "Full Name" (or the comment box)
// and a good address.
void measure_submit(benchmark::State& state, Field which)
{
    const BridgeAccessibility accessibility(state.range(2) != 0);
    ShownForm shown(which);
    QApplication::clipboard()->setText(pasted_text(state.range(0), state.range(1) != 0));
    paste(shown.field);
    shown.form.email->setText("a@b.cd");
    auto* button = shown.window.findChild<QPushButton*>("submit");
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    Samples samples(state, 0);
    for (auto _ : state)
        samples.time([&] {
            button->click();
            std::fflush(stdout);
        });
    dup2(saved, STDOUT_FILENO);
    close(null);
    close(saved);
}
void submit(benchmark::State& s) { measure_submit(s, Field::name); }
void comment_submit(benchmark::State& s) { measure_submit(s, Field::comment); }

// Arguments: characters, blanks (0 or 1), accessible (0 or 1).
void sizes(benchmark::internal::Benchmark* b, std::initializer_list<int> counts)
{
    b->ArgNames({"characters", "blanks", "accessible"});
    for (const int accessible : {0, 1})
        for (const int blanks : {0, 1})
            for (const int count : counts)
                b->Args({count, blanks, accessible});
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}
void large(benchmark::internal::Benchmark* b) { sizes(b, {1'000'000, 10'000'000}); }
void ten_million(benchmark::internal::Benchmark* b) { sizes(b, {10'000'000}); }
void one_million(benchmark::internal::Benchmark* b) { sizes(b, {1'000'000}); }
void box_reference_size(benchmark::internal::Benchmark* b) { sizes(b, {160'000}); }
// The toolkit's text box is quadratic without blanks: smaller texts.
void reference_box(benchmark::internal::Benchmark* b) { sizes(b, {10'000, 40'000, 160'000}); }

// Arguments: script, characters, accessible.
void scripts(benchmark::internal::Benchmark* b, bool reference)
{
    b->ArgNames({"script", "characters", "accessible"});
    // The toolkit's box lays a cluster out whole on every key: a smaller one.
    const int cluster = reference ? 10'001 : 100'001;
    const std::vector<std::pair<Script, int>> texts{
        {Script::acute_cluster, cluster}, {Script::marks_cluster, cluster},
        {Script::arabic_words, 300'000},  {Script::arabic_run, 300'000},
        {Script::hebrew_words, 300'000},  {Script::mixed, 300'000},
        {Script::mixed, 1'000'000},       {Script::mixed_lines, 300'000},
    };
    for (const int accessible : {0, 1})
        for (const auto& [script, count] : texts)
            if (!reference || count <= 300'000)
                b->Args({static_cast<int>(script), count, accessible});
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}
void own_scripts(benchmark::internal::Benchmark* b) { scripts(b, false); }
void reference_scripts(benchmark::internal::Benchmark* b) { scripts(b, true); }

} // namespace

// Memory first, before the other benchmarks have grown the heap.
BENCHMARK(name_memory)->Apply(ten_million)->Iterations(1);
BENCHMARK(qlineedit_memory)->Apply(one_million)->Iterations(1);
BENCHMARK(comment_memory)->Apply(ten_million)->Iterations(1);
BENCHMARK(qplaintextedit_memory)->Apply(box_reference_size)->Iterations(1);
BENCHMARK(name_paste)->Apply(large)->Iterations(3);
BENCHMARK(qlineedit_paste)->Apply(one_million)->Iterations(3);
BENCHMARK(name_key)->Apply(large)->Iterations(100);
BENCHMARK(qlineedit_key)->Apply(one_million)->Iterations(6);
BENCHMARK(name_idle_cpu)->Apply(ten_million)->Iterations(1);
BENCHMARK(qlineedit_idle_cpu)->Apply(one_million)->Iterations(1);
BENCHMARK(submit)->Apply(ten_million)->Iterations(5);
BENCHMARK(comment_paste)->Apply(reference_box)->Iterations(3);
BENCHMARK(comment_paste)->Apply(large)->Iterations(1);
BENCHMARK(qplaintextedit_paste)->Apply(reference_box)->Iterations(1);
BENCHMARK(comment_key)->Apply(reference_box)->Iterations(20);
BENCHMARK(comment_key)->Apply(large)->Iterations(4);
BENCHMARK(qplaintextedit_key)->Apply(reference_box)->Iterations(4);
BENCHMARK(comment_key_start)->Apply(large)->Iterations(20);
BENCHMARK(qplaintextedit_key_start)->Apply(reference_box)->Iterations(4);
BENCHMARK(comment_submit)->Apply(ten_million)->Iterations(5);
BENCHMARK(comment_idle_cpu)->Apply(ten_million)->Iterations(1);
BENCHMARK(qplaintextedit_idle_cpu)->Apply(box_reference_size)->Iterations(1);
BENCHMARK(comment_script)->Apply(own_scripts)->Iterations(1);
BENCHMARK(qplaintextedit_script)->Apply(reference_scripts)->Iterations(1);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    install_accessibility();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
