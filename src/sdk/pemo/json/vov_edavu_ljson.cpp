/*
 * Instantiates the codec's four class templates once for the analytics kit's names.
 */
#include "src/sdk/pemo/json/vov_edavu_ljson.h"

namespace ljson {
template class Base<AnalyticsNames>;
template class Parser<AnalyticsNames>;
template class Writer<AnalyticsNames>;
template class Facade<AnalyticsNames>;
}  // namespace ljson
