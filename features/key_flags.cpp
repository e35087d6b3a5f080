/*
 * Looks up one parameter flag of a key through COptionUtil over the context's soup and key forest,
 * optionally searching the *PPXFlags list.
 */
#include "features/key_flags.h"

#include "features/feature_context.h"
#include "model/base_soup.h"
#include "model/option_util.h"

bool KeyHasFlag(FeatureContext* context, SoupSlotID key, int32_t flagProperty, FlagPlace place) {
  if (!context || !context->soup || !context->forest) return false;
  CBaseSoup& soup = *context->soup;
  // kPPXFlagsOrOwn passes the *PPXFlags property slot as the list to search; otherwise an empty
  // id.
  const SoupSlotID list = place == FlagPlace::kPPXFlagsOrOwn
                              ? soup.GetPropertySlot(ZQ_PROP_PPXFLAGS, true)
                              : SoupSlotID();
  return COptionUtil(&soup, context->forest)
      .HasFlag(list, key, soup.GetPropertySlot(flagProperty, true));
}
