#pragma once

// The forum module's front door: the client with its errors and configuration, the name search
// and its entries, thread links and lookups by title, game details, and the version checker.

#include "core/f95/client.hpp"
#include "core/f95/config.hpp"
#include "core/f95/cover.hpp"
#include "core/f95/details.hpp"
#include "core/f95/error.hpp"
#include "core/f95/feed_entry.hpp"
#include "core/f95/search.hpp"
#include "core/f95/thread_link.hpp"
#include "core/f95/version_checker.hpp"
