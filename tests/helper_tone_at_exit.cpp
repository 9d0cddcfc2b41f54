// SPDX-License-Identifier: GPL-3.0-or-later
// Sounds one tone and ends, as the program does when it is closed right
// after a press.

#include "tone.h"

int main()
{
    play_tone(150, 100);
    return 0;
}
