include <self.scad>;
cube(1);
