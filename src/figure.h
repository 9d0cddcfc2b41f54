// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's figure: 5 by 4 inches, shown on screen at 100 dots per inch.
// The window sizes the chart by it and the image files carry its resolution,
// so both take it from here.
#pragma once

// Screen resolution of the figure, and its full size in pixels.
constexpr int figure_dpi = 100;
constexpr int figure_width = 5 * figure_dpi;
constexpr int figure_height = 4 * figure_dpi;
