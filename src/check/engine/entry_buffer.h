// A growing sequence of entries that is not copied as it grows.
#pragma once

#include "check/engine/entry_index.h"
#include "check/engine/realloc_array.h"

namespace check {

/// The entries of a list as token ids, in list order.
using EntryBuffer = ReallocArray<EntryIndex::EntryIds>;

}  // namespace check
