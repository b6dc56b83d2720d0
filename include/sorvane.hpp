// Everything a caller of the library needs.
#pragma once

#include <sorvane/definitions.hpp>
#include <sorvane/export/number_styles.hpp>
#include <sorvane/export/writers.hpp>
