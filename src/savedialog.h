#pragma once

#include <QString>

// The save dialog of the tools that write an image: ".png" is added to a
// name typed without an extension, and the file-type filters are "PNG files"
// then "All files". The dialog has no owner, title or start folder of its
// caller's own. Returns the chosen path, or an empty text when the user
// cancels.
QString ask_png_save_path();
