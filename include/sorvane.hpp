// Everything a caller of the library needs.
#pragma once

#include <sorvane/definitions.hpp>
#include <sorvane/deravuredur.hpp>
#include <sorvane/export/number_styles.hpp>
