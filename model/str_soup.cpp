/*
 * Holds the one explicit instantiation of the case-sensitive soup, which the header declares
 * extern.
 */
#include "model/str_soup.h"

template class CStrSoupTmplt<LessSensitive>;
