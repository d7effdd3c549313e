// Checks of the feasibility engine's answers that trust nothing the engine computed: whether a
// witness really is a placement, and, for sets small enough, whether any placement exists at all
// by plain enumeration.
#pragma once

#include <cstdint>
#include <span>

namespace binpack {

// True when bin_of[i] names a room for every item and no room is overfilled.
// Pre: bin_of.size() == sizes.size().
bool is_placement(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms,
                  std::span<const std::int32_t> bin_of);

// Sets up to this many items and rooms are small enough for exists_placement.
inline constexpr std::size_t ENUMERATION_ITEMS_MOST = 12;
inline constexpr std::size_t ENUMERATION_ROOMS_MOST = 32;

// Whether the items fit the rooms, by trying every room for every item in turn (rooms of equal
// room left tried once). Pre: at most ENUMERATION_ITEMS_MOST items
// and ENUMERATION_ROOMS_MOST rooms.
bool exists_placement(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms);

}  // namespace binpack
