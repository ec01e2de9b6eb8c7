#pragma once

// Reading the `labels` column: a JSON array of strings, anything else giving no labels.

#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

// The stored labels text as a list; anything but a JSON array of strings (white space around it
// allowed) gives no labels. Bytes that are no UTF-8 are decoded lossily first.
[[nodiscard]] std::vector<std::string> parse_labels(std::string_view stored);

// Appends the labels of the stored text as a compact JSON array, as labels_json writes a list.
// The usual text, already a compact array of plain ASCII strings, is copied as it is.
void append_labels_json(std::string& out, std::string_view stored);

}
