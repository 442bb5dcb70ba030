// The array instances the toolkit uses, compiled once here.
#include "engine/lm/array.h"

namespace ngramkit {

template class Array<double>;
template class Array<std::uint32_t>;
template class Array<WordString>;

}  // namespace ngramkit
