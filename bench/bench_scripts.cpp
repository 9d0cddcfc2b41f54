// SPDX-License-Identifier: GPL-3.0-or-later
// How the program's one-line fields (LongLineEdit) keep up with texts in
// scripts beyond Latin: each key a user presses, painted, and the idle
// focused field, beside a QLineEdit holding the same text in the same place.
//   keys        one run of keys per iteration on a text of `characters`
//               characters of `script`, each key timed with its repaint:
//                 end, type_end, backspace   End, a typed character, Backspace
//                 home, type_start, left, delete, right
//                                            at the start: Home, a typed
//                                            character, Left, Delete, Right
//                 select_end, select_home    Shift+End, then Shift+Home
//                 word_right, word_left      Ctrl+Right, Ctrl+Left from the start
//                 type_middle, backspace_middle
//                                            a character typed in the middle
//                                            of the text, then Backspace
//                 click                      a click in the middle of the field
//               each counter is that key's median in ms; `worst_ms` is the
//               slowest key's median, `x_frame` that against the 16 ms frame
//   idle_cpu    a core's share used in 3 s with the text in the focused
//               field, cursor blinking, in % (`x_goal`: against 1 %)
// Scripts (`script`): 0 one letter with combining acute accents, 1 one letter
// with marks from all of U+0300..U+036F, 2 Arabic words between spaces,
// 3 Arabic without spaces, 4 Hebrew words, 5 Hebrew without spaces, 6 Latin
// words, Hebrew words, digits and Arabic words alternating between spaces,
// 7 the same without spaces, 8 and 9 the same after a Hebrew word (the
// text reads from right to left). Fields (`field`): 0 the plotter's data field,
// 1 the calculator's display, 2 the form's "Full Name", 3 a QLineEdit (its
// length limit lifted) with the plotter field's font, size and place.
// Every benchmark runs with accessibility off and on (`accessible:1`: the
// platform's accessibility active, each change read as the AT-SPI bridge
// reads it); with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 and an AT-SPI bus also
// `accessible:2`, the toolkit's own bridge putting each change on the bus.
// Needs a display: run it through tests/with-display, e.g.
//   tests/with-display build/bench/bench_scripts --benchmark_filter='keys/script:2/'
// KESTRUNE_SCRIPTS_ITERATIONS sets how many runs of the keys each text gets
// (5 unless set; at most 3 for the QLineEdit).

#include "accessibility.h"
#include "accessibility_switch.h"
#include "accessiblefactory.h"
#include "calculator.h"
#include "field_support.h"
#include "form.h"
#include "graph.h"
#include "longlineedit.h"
#include "process_usage.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double frame_budget = 0.016;

enum Script {
    marks_acute,
    marks_mixed,
    arabic_words,
    arabic_solid,
    hebrew_words,
    hebrew_solid,
    mixed_words,
    mixed_solid,
    mixed_words_rtl,
    mixed_solid_rtl,
};

QString letters(char16_t first, char16_t last, int count, int offset)
{
    QString word;
    for (int i = 0; i < count; ++i)
        word += QChar(first + (offset + i * 7) % (last - first + 1));
    return word;
}

QString arabic_word(int n) { return letters(0x0628, 0x063a, 5, n); }
QString hebrew_word(int n) { return letters(0x05d0, 0x05ea, 5, n); }

QString script_text(int script, int count)
{
    QString text;
    text.reserve(count + 16);
    switch (script) {
    case marks_acute:
        text += u'a';
        while (text.size() < count)
            text += QChar(0x0301);
        break;
    case marks_mixed:
        text += u'a';
        for (int i = 0; text.size() < count; ++i)
            text += QChar(0x0300 + (i * 11) % 0x70);
        break;
    case arabic_words:
    case arabic_solid:
    case hebrew_words:
    case hebrew_solid: {
        const bool arabic = script == arabic_words || script == arabic_solid;
        const bool spaces = script == arabic_words || script == hebrew_words;
        for (int n = 0; text.size() < count; ++n) {
            text += arabic ? arabic_word(n) : hebrew_word(n);
            if (spaces)
                text += u' ';
        }
        break;
    }
    case mixed_words:
    case mixed_solid:
    case mixed_words_rtl:
    case mixed_solid_rtl: {
        const bool spaces = script == mixed_words || script == mixed_words_rtl;
        // A Hebrew word first: the text reads from right to left.
        if (script == mixed_words_rtl || script == mixed_solid_rtl)
            text += hebrew_word(0) + (spaces ? QStringLiteral(" ") : QString());
        const QString latin[] = {QStringLiteral("alpha"), QStringLiteral("beta"),
                                 QStringLiteral("gamma")};
        for (int n = 0; text.size() < count; ++n) {
            const QString words[] = {latin[n % 3], hebrew_word(n), QString::number(10000 + n),
                                     arabic_word(n)};
            for (const QString& word : words) {
                text += word;
                if (spaces)
                    text += u' ';
            }
        }
        break;
    }
    default:
        break;
    }
    text.truncate(count);
    return text;
}

// The character a user of the script types.
QString typed_character(int script)
{
    switch (script) {
    case arabic_words:
    case arabic_solid:
        return QString(QChar(0x0628));
    case hebrew_words:
    case hebrew_solid:
        return QString(QChar(0x05e9));
    case mixed_words:
    case mixed_solid:
    case mixed_words_rtl:
    case mixed_solid_rtl:
        return QStringLiteral("7");
    default:
        return QStringLiteral("x");
    }
}

// One of the program's fields on its window, or a QLineEdit in the
// plotter field's place; `text`, `cursor` and `set_cursor` reach either.
class Shown {
public:
    explicit Shown(int which)
    {
        window.resize(600, 700);
        switch (which) {
        case 0:
            plotter = std::make_unique<CSVPlotterApp>(&window);
            own = plotter->data_values_entry;
            break;
        case 1:
            calculator = std::make_unique<CalculatorGUI>(&window);
            own = calculator->expression_field;
            break;
        case 2:
            form = std::make_unique<RegistrationForm>(&window);
            own = form->name;
            break;
        default: {
            QWidget model_window(nullptr, Qt::Window);
            model_window.resize(600, 700);
            CSVPlotterApp model(&model_window);
            model_window.show();
            QApplication::processEvents();
            reference = new QLineEdit(&window);
            reference->setMaxLength(INT_MAX);
            reference->setFont(model.data_values_entry->font());
            reference->setGeometry(model.data_values_entry->geometry());
            break;
        }
        }
        show_and_focus(&window, field());
    }

    QWidget* field() const
    {
        return own ? static_cast<QWidget*>(own) : static_cast<QWidget*>(reference);
    }
    void set_text(const QString& text)
    {
        if (own)
            own->setText(text);
        else
            reference->setText(text);
    }
    int size() const
    {
        return static_cast<int>(own ? own->buffer().size() : reference->text().size());
    }
    void set_cursor(int position)
    {
        if (own)
            own->setCursorPosition(position);
        else
            reference->setCursorPosition(position);
    }

private:
    QWidget window{nullptr, Qt::Window};
    std::unique_ptr<CSVPlotterApp> plotter;
    std::unique_ptr<CalculatorGUI> calculator;
    std::unique_ptr<RegistrationForm> form;
    LongLineEdit* own = nullptr;
    QLineEdit* reference = nullptr;
};

void send_key(QWidget* field, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(field, &release);
}

void send_click(QWidget* field, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, field->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, field->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(field, &release);
}

// Accessibility off (0), on with each change read as the AT-SPI bridge
// reads it (1), or on with the toolkit's own AT-SPI bridge on the session's
// accessibility bus (2: only where the program runs with
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 and a bus, as run-bench-atspi does).
struct Accessibility : AccessibilitySwitch {
    explicit Accessibility(qint64 mode)
        : AccessibilitySwitch(mode != 0, mode == 1 ? read_like_the_bridge : nullptr)
    {
    }
};

// Each key's times, by name, in the order first timed.
class KeyTimes {
public:
    explicit KeyTimes(benchmark::State& state) : state(state) {}
    KeyTimes(const KeyTimes&) = delete;
    KeyTimes& operator=(const KeyTimes&) = delete;
    ~KeyTimes()
    {
        double worst = 0;
        for (auto& [name, seconds] : times) {
            std::sort(seconds.begin(), seconds.end());
            const double median = seconds[seconds.size() / 2];
            state.counters[name] = median * 1e3;
            worst = std::max(worst, median);
        }
        if (!times.empty()) {
            state.counters["worst_ms"] = worst * 1e3;
            state.counters["x_frame"] = worst / frame_budget;
        }
    }

    template <class Step> void time(const std::string& name, Step step)
    {
        const auto start = Clock::now();
        step();
        const double taken = std::chrono::duration<double>(Clock::now() - start).count();
        times[name].push_back(taken);
        iteration_total += taken;
    }
    double take_iteration_total() { return std::exchange(iteration_total, 0); }

private:
    benchmark::State& state;
    std::map<std::string, std::vector<double>> times;
    double iteration_total = 0;
};

void keys(benchmark::State& state)
{
    const int script = static_cast<int>(state.range(0));
    const QString text = script_text(script, static_cast<int>(state.range(1)));
    const QString typed = typed_character(script);
    const Accessibility accessibility(state.range(3));
    Shown shown(static_cast<int>(state.range(2)));
    QWidget* field = shown.field();
    shown.set_text(text);
    field->repaint();
    KeyTimes times(state);
    auto key = [&](const std::string& name, Qt::Key k, Qt::KeyboardModifiers modifiers = {},
                   const QString& with = {}) {
        times.time(name, [&] {
            send_key(field, k, modifiers, with);
            field->repaint();
        });
    };
    for (auto _ : state) {
        key("end", Qt::Key_End);
        key("type_end", Qt::Key_unknown, {}, typed);
        key("backspace", Qt::Key_Backspace);
        key("home", Qt::Key_Home);
        key("type_start", Qt::Key_unknown, {}, typed);
        // Back over the typed character (to the left in either direction
        // of the text: Left moves visually) and Delete it.
        key("left", text.isRightToLeft() ? Qt::Key_Right : Qt::Key_Left);
        key("delete", Qt::Key_Delete);
        key("right", text.isRightToLeft() ? Qt::Key_Left : Qt::Key_Right);
        key("select_end", Qt::Key_End, Qt::ShiftModifier);
        key("select_home", Qt::Key_Home, Qt::ShiftModifier);
        key("home", Qt::Key_Home);
        key("word_right", Qt::Key_Right, Qt::ControlModifier);
        key("word_left", Qt::Key_Left, Qt::ControlModifier);
        shown.set_cursor(shown.size() / 2);
        field->repaint();
        key("type_middle", Qt::Key_unknown, {}, typed);
        key("backspace_middle", Qt::Key_Backspace);
        times.time("click", [&] {
            send_click(field, field->rect().center());
            field->repaint();
        });
        state.SetIterationTime(times.take_iteration_total());
        if (shown.size() != text.size()) {
            state.SkipWithError("the keys did not leave the text's length");
            break;
        }
    }
}

void idle_cpu(benchmark::State& state)
{
    const int script = static_cast<int>(state.range(0));
    const Accessibility accessibility(state.range(3));
    Shown shown(static_cast<int>(state.range(2)));
    shown.set_text(script_text(script, static_cast<int>(state.range(1))));
    QApplication::processEvents();
    if (!shown.field()->hasFocus()) {
        state.SkipWithError("the field did not get the keyboard focus");
        return;
    }
    measure_idle_cpu(state);
}

// Arguments: script, characters, field, accessible.
void texts(benchmark::internal::Benchmark* b, std::initializer_list<int> fields)
{
    b->ArgNames({"script", "characters", "field", "accessible"});
    const std::pair<int, int> cases[] = {
        {marks_acute, 100'001},       {marks_mixed, 100'001},      {arabic_words, 300'000},
        {arabic_solid, 300'000},      {hebrew_words, 300'000},     {hebrew_solid, 300'000},
        {mixed_words, 300'000},       {mixed_solid, 300'000},      {mixed_words, 1'000'000},
        {mixed_solid, 1'000'000},     {mixed_words_rtl, 300'000},  {mixed_solid_rtl, 300'000},
        {mixed_words_rtl, 1'000'000}, {mixed_solid_rtl, 1'000'000}};
    std::vector<int> modes{0, 1};
    if (qEnvironmentVariableIntValue("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") == 1)
        modes.push_back(2);
    for (const int accessible : modes)
        for (const int field : fields)
            for (const auto& [script, count] : cases)
                b->Args({script, count, field, accessible});
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}
void own_fields(benchmark::internal::Benchmark* b) { texts(b, {0, 1, 2}); }
void line_edit(benchmark::internal::Benchmark* b) { texts(b, {3}); }

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    install_accessibility();
    // KESTRUNE_SCRIPTS_ITERATIONS: how many runs of the keys each text gets
    // (5 unless set; 3 for the QLineEdit, which may take seconds a key).
    const int runs = qEnvironmentVariableIsSet("KESTRUNE_SCRIPTS_ITERATIONS")
                         ? qEnvironmentVariableIntValue("KESTRUNE_SCRIPTS_ITERATIONS")
                         : 5;
    benchmark::RegisterBenchmark("keys", keys)->Apply(own_fields)->Iterations(runs);
    benchmark::RegisterBenchmark("keys", keys)->Apply(line_edit)->Iterations(std::min(runs, 3));
    benchmark::RegisterBenchmark("idle_cpu", idle_cpu)->Apply(own_fields)->Iterations(1);
    benchmark::RegisterBenchmark("idle_cpu", idle_cpu)->Apply(line_edit)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
