#pragma once

// What adding a game answers, wherever the add comes from (the page, the browser link).

#include <core/store/card.hpp>

namespace veskaro {

// The game as it now stands, and whether this request put it into the library.
struct AddResult {
    GameCard card;
    bool added = false;
};

}
