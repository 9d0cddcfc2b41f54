// SPDX-License-Identifier: GPL-3.0-or-later
#include "lottery.h"

#include "accessibility.h"
#include "handlers.h"
#include "keystyle.h"
#include "tone.h"
#include "values.h"

#include <QGridLayout>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <array>
#include <random>
#include <utility>

namespace {

constexpr int lowest_number = 1;
constexpr int highest_number = 42;
constexpr int board_columns = 10;
constexpr std::size_t numbers_drawn = 6;
constexpr const char* marked_background = "#ff5555";

constexpr int generate_tone_hz = 150;
constexpr int generate_tone_ms = 100;
constexpr int clear_tone_hz = 50;
constexpr int clear_tone_ms = 200;

// One generator for the whole run, seeded from the system's entropy source
// when the program starts.
std::mt19937_64 seeded_generator()
{
    std::random_device entropy;
    std::array<std::random_device::result_type, 8> seed_words;
    for (auto& word : seed_words)
        word = entropy();
    std::seed_seq seed(seed_words.begin(), seed_words.end());
    return std::mt19937_64(seed);
}

std::mt19937_64 random_generator = seeded_generator();

QString number_text(int number) { return QString::fromStdString(integer_text(number)); }

} // namespace

std::vector<int> draw_distinct(std::vector<int> pool, std::size_t count)
{
    // The first steps of a Fisher-Yates shuffle: each step takes one of the
    // items not yet drawn, all equally likely, so the order of the draw is
    // uniform too (unlike std::sample, which keeps the pool's order).
    count = std::min(count, pool.size());
    for (std::size_t i = 0; i < count; ++i) {
        std::uniform_int_distribution<std::size_t> next(i, pool.size() - 1);
        std::swap(pool[i], pool[next(random_generator)]);
    }
    pool.resize(count);
    return pool;
}

LotteryPickerGUI::LotteryPickerGUI(QWidget* root) : LotteryPickerGUI(root, play_tone) {}

LotteryPickerGUI::LotteryPickerGUI(QWidget* root, TonePlayer tone_player)
    : root(root), tone_player(std::move(tone_player))
{
    apply_panel_background(root);
    root->setWindowTitle("Zolvane Lottery Number Picker");
    root->resize(850, 200);
    create_widgets();
}

void LotteryPickerGUI::create_widgets()
{
    QGridLayout* grid = add_key_grid(root);

    for (int n = lowest_number; n <= highest_number; ++n) {
        const int row = (n - 1) / board_columns + 1;
        const int column = (n - 1) % board_columns + 1;
        // Number keys have no action of their own.
        number_keys.push_back(add_grid_key(grid, number_text(n), row, column));
        num_list.push_back(n);
        num_dict.emplace(n, std::pair(row, column));
    }

    QPushButton* generate_key = add_grid_key(grid, "Generate", 5, 3);
    generate_key->setAccessibleDescription("Draws six numbers out of 1 to 42 and marks their keys");
    on_click(generate_key, root, "gen_num", [this] { gen_num(); });
    QPushButton* clear_key = add_grid_key(grid, "Clear", 5, 4);
    clear_key->setAccessibleName("Clear the board");
    clear_key->setAccessibleDescription("Takes the marks off the drawn numbers");
    on_click(clear_key, root, "clear_numbers", [this] { clear_numbers(); });
}

// The keys never change their texts; only the background marks a pick, and
// for a screen reader, which cannot see the colour, the description "drawn".
void LotteryPickerGUI::reset_board()
{
    for (QPushButton* key : number_keys) {
        set_key_background(key, key_background);
        set_accessible_description(key, QString());
    }
}

void LotteryPickerGUI::mark(int number)
{
    QPushButton* key = number_keys.at(static_cast<std::size_t>(number - lowest_number));
    set_key_background(key, marked_background);
    set_accessible_description(key, "drawn");
}

void LotteryPickerGUI::gen_num()
{
    reset_board();
    tone_player(generate_tone_hz, generate_tone_ms);
    const std::vector<int> picks = draw_distinct(num_list, numbers_drawn);

    std::vector<Value> pick_values(picks.begin(), picks.end());
    write_console_line({"Picks =", Value::list(std::move(pick_values))});
    std::vector<std::pair<Value, Value>> entries;
    for (const auto& [number, position] : num_dict)
        entries.emplace_back(number, Value::pair(position.first, position.second));
    write_console_line({"Dictionary =", Value::map(entries)});

    for (int pick : picks) {
        const auto& [row, column] = num_dict.at(pick);
        write_console_line(
            {"Picked number: ", pick, "\t", "Position in form: ", Value::pair(row, column)});
        mark(pick);
    }

    QStringList spoken;
    for (int pick : picks)
        spoken << number_text(pick);
    announce(root, "Drawn: " + spoken.join(", "));
}

void LotteryPickerGUI::clear_numbers()
{
    reset_board();
    tone_player(clear_tone_hz, clear_tone_ms);
    announce(root, "The board is empty");
}
