/*
 * Instantiates CStrSoupTmplt<LessSensitive> once; the header's extern template declaration defers
 * to here.
 */
#include "settings/str_soup.h"

template class CStrSoupTmplt<LessSensitive>;
