#pragma once

// A start that fails tells the user why: the sentence goes to standard error, and, when a display
// can be opened, into a plain message dialog too, so a program started from a menu does not
// vanish without a word.

#include <filesystem>
#include <string>

namespace veskaro::platform {

class SingleInstance;

// Writes the sentence to standard error and, when GTK can open the display, shows it in a modal
// message dialog naming the data folder, returning when the user closes it or SIGTERM or SIGINT
// comes. With the instance this start holds, a second start meanwhile brings the dialog to the
// front and ends, as it does with the main window; it would only fail the same way. The instance
// stops answering before this returns.
void report_start_failure(std::string const& sentence, std::filesystem::path const& data_folder, SingleInstance* instance = nullptr);

}
