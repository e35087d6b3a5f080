// The two forests of a compiled PPD, with their records.
#pragma once

#include "settings/forests_fwd.h"
#include "settings/key_data.h"
#include "settings/key_forest.h"
#include "settings/opt_constraints.h"
#include "settings/opt_data.h"
