#pragma once

// TRY(expr): evaluates an std::expected; on failure returns its error from the enclosing function,
// otherwise yields the value. Keeps the happy path flat (a GNU statement expression).
#define TRY(expression)                                                \
    __extension__ ({                                                   \
        auto&& _try_result = (expression);                             \
        if (!_try_result.has_value())                                  \
            return std::unexpected(std::move(_try_result).error());    \
        std::move(_try_result).value();                                \
    })

// TRY_VOID(expr): the same for std::expected<void, E>.
#define TRY_VOID(expression)                                           \
    do {                                                               \
        auto&& _try_result = (expression);                             \
        if (!_try_result.has_value())                                  \
            return std::unexpected(std::move(_try_result).error());    \
    } while (false)
