// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class QPushButton;
class QWidget;

// Draws `count` distinct items from a copy of `pool`, uniformly and in draw
// order: every ordered sequence of distinct items is equally likely. The
// generator behind it is seeded unpredictably once per run.
std::vector<int> draw_distinct(std::vector<int> pool, std::size_t count);

// What the lottery sounds its tones with: plays a tone of the given
// frequency and length and returns when it has ended, as play_tone does.
using TonePlayer = std::function<void(int frequency_hz, int duration_ms)>;

// The lottery number picker: a board of 42 number keys; "Generate" draws six
// numbers, reports them on standard output and marks their keys, "Clear"
// takes the marks away. Each announces itself with a tone, which paces them.
class LotteryPickerGUI {
public:
    // With the audio output's tones (play_tone).
    explicit LotteryPickerGUI(QWidget* root);
    // With another player of the same contract: a test's silent one that
    // takes no time, so that a test of what a draw writes need not wait out
    // every tone.
    LotteryPickerGUI(QWidget* root, TonePlayer tone_player);

    void create_widgets();
    void gen_num();
    void clear_numbers();

    QWidget* root;
    // The draw pool, 1 to 42 ascending, and each number's (row, column) on
    // the board. Filled once by create_widgets and never changed; numbers are
    // inserted in ascending order, so the map's order is insertion order.
    std::vector<int> num_list;
    std::map<int, std::pair<int, int>> num_dict;

private:
    TonePlayer tone_player;

    void reset_board();
    void mark(int number);

    std::vector<QPushButton*> number_keys; // the key of number n at n - 1
};
