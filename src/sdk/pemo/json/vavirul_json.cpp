/*
 * Instantiates the codec's four class templates once for the Pemo kit's names.
 */
#include "src/sdk/pemo/json/vavirul_json.h"

namespace ljson {
template class Base<PemoNames>;
template class Parser<PemoNames>;
template class Writer<PemoNames>;
template class Facade<PemoNames>;
}  // namespace ljson
