// Everything a caller of the library needs.
#pragma once

#include <sorvane/definitions.hpp>
#include <sorvane/export/number_styles.hpp>
#include <sorvane/export/picture_writers.hpp>
#include <sorvane/export/png.hpp>
#include <sorvane/export/render_picture.hpp>
