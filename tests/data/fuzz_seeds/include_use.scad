include <lib.scad>;
use<dir/other.scad>;
include /* c */ < a > ;
