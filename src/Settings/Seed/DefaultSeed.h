#pragma once
// Merging the default seed into a configuration record: a new configuration starts with it, and one
// whose seed_version is older receives the seed items it lacks. Existing items are recognised by their
// "seed-" ids (the global group by its is_global flag); a seed trigger that would clash with the
// user's own is dropped. The merge only edits the record; writing it is the caller's business.
//
// Thread: the caller's, on a record no other thread can see (a new one, or a private copy about to be
// published). Takes no lock.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Settings/Seed/DefaultSeedText.h"
#include "Settings/Settings.h"

namespace vn::config {

// Turns a seed text into UTF-8 in the user interface language; may return an empty text.
using SeedTextSource = std::function<std::string(DefaultSeedText)>;

// Adds, in table order, every gesture definition, application group and action of the seed whose
// version is above `seedVersion` and that `settings` lacks, then sets general.seed_version to the
// current seed version (also when nothing was added). Returns how many items were added. Skipped
// silently: an item that exists, a trigger that conflicts, an action left without a trigger or
// without its group. `text` must be callable.
std::size_t ApplyDefaultSeed(Settings& settings, std::uint32_t seedVersion, const SeedTextSource& text);

}  // namespace vn::config
