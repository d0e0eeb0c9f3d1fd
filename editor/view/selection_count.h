// How many records of a list are selected, as the shell shows it every frame.
#pragma once

#include <cstdint>

struct EntityList;

// The selected records of the list: chunks unchanged since the last call keep the count they
// had, the others are counted again (on several threads when many). Calling thread only.
uint64_t view_selected_count(const EntityList *list);
