include <lib.scad>;
use <flat.scad>;
ring(twice(k));
include <bad.scad>;
