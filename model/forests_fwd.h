// Declarations of the two forests for headers that only pass them around.
#pragma once

#include "model/soup_slot_id.h"

template <typename Key, typename Data, typename Child>
class KeyForest;
class CKeyData;
class COptData;
class COptConstraints;

// Keys of a compiled PPD with their options.
using KeyOptionForest = KeyForest<SoupSlotID, CKeyData, COptData>;
// Constraints: node (key slot, option slot) with its key slot as record and the
// constrained (key slot, option slot) pairs as children.
using ConstraintForest = KeyForest<SoupSlotPair, SoupSlotID, COptConstraints>;
