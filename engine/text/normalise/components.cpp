#include "engine/text/normalise/components.h"

fe_component_makers fe_makers{};
