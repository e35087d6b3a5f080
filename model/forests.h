// The two forests of a compiled PPD, with their records.
#pragma once

#include "model/forests_fwd.h"
#include "model/key_data.h"
#include "model/key_forest.h"
#include "model/opt_constraints.h"
#include "model/opt_data.h"
